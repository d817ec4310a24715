// The model's operations across sections and its object tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "orvik/model/Mdl.h"
#include "orvik/foundation/core/Progress.h"

using namespace orvik;

namespace {

TMDLTriangle tri(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    TMDLTriangle t;
    // Each corner uses the same number for its frame vertex and its skin vertex.
    t.Vertices[0] = t.SkinVertices[0] = a;
    t.Vertices[1] = t.SkinVertices[1] = b;
    t.Vertices[2] = t.SkinVertices[2] = c;
    return t;
}

// A model with one scene of `frames` frames, the root object and the given vertices,
// each with a skin vertex of the same number.
void build(TMDL& model, const std::vector<TMDLFrameVertex>& vertices, int frames = 1)
{
    // The model is cleared, then gets one scene with frames named frame1, frame2 and so on, only
    // the root object, and one skin vertex at (0, 0) per vertex, all owned by the root.
    model.Clear();
    TMDLFrameGroup* scene = model.Frames->NewScene();
    for (int f = 0; f < frames; ++f)
        scene->NewFrame()->SetName("frame" + std::to_string(f + 1));
    model.Frames->RebuildIndex();
    model.Objects->SetCount(0);
    model.Objects->Reset();
    for (const auto& v : vertices) {
        model.Frames->AddVertex(v, 0);
        model.SkinVertices->Add(MakeSkinVertex(0, 0, 0));
    }
}

// Triangles decoded from the GL command stream, each as (vertex, vertex, vertex) in its
// drawing order; strips alternate their winding.
std::vector<std::array<std::uint32_t, 3>> decodeCommands(const TMDLGLCommandList& gl, bool& terminated)
{
    // Each command is a count followed by that many records of three items, the third being the
    // vertex number. A negative count is a fan and a positive count a strip. A zero count ends the
    // list.
    std::vector<std::array<std::uint32_t, 3>> out;
    int i = 0;
    terminated = false;
    while (i < gl.Count()) {
        const int n = gl.Items(i++);
        if (n == 0) {
            // The list counts as ended properly only if the zero is its last item.
            terminated = i == gl.Count();
            break;
        }
        const int count = std::abs(n);
        std::vector<std::uint32_t> v;
        for (int k = 0; k < count; ++k) {
            v.push_back(std::uint32_t(gl.Items(i + 2)));
            i += 3;
        }
        // In a strip, every odd triangle swaps its first two vertices to keep the winding. Strip
        // 0..5 gives (0, 1, 2), (2, 1, 3), (2, 3, 4) and (4, 3, 5).
        for (int k = 2; k < count; ++k) {
            if (n < 0)
                out.push_back({v[0], v[std::size_t(k - 1)], v[std::size_t(k)]});
            else if (k % 2 == 0)
                out.push_back({v[std::size_t(k - 2)], v[std::size_t(k - 1)], v[std::size_t(k)]});
            else
                out.push_back({v[std::size_t(k - 1)], v[std::size_t(k - 2)], v[std::size_t(k)]});
        }
    }
    return out;
}

std::array<std::uint32_t, 3> canonical(std::array<std::uint32_t, 3> t)
{
    // The triangle is rotated until its smallest vertex comes first. This keeps the winding but
    // ignores the starting corner: (2, 1, 3) becomes (1, 3, 2).
    while (t[0] != std::min({t[0], t[1], t[2]}))
        std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
}

float bitsToFloat(std::int32_t bits)
{
    float f;
    // The item's 32 bits are read as a float without conversion. The first two items of each
    // record hold the texture coordinates this way.
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

// ---- GL commands

TEST(ModelGLCommands, FanIsPreferredOverAStripOfTheSameLength)
{
    TMDL model;
    build(model, std::vector<TMDLFrameVertex>(4));
    // Both triangles share vertex 0. A fan 0, 1, 2, 3 and a 4-vertex strip would both draw them,
    // and the fan is chosen.
    model.Triangles->Add(tri(0, 1, 2));
    model.Triangles->Add(tri(0, 2, 3));
    model.BuildGLCommands();
    const TMDLGLCommandList& gl = *model.GLCommands;
    // 1 count, 4 records of 3 items and 1 end marker make 14 items.
    ASSERT_EQ(gl.Count(), 1 + 4 * 3 + 1);
    EXPECT_EQ(gl.Items(0), -4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(gl.Items(1 + 3 * k + 2), k);
    EXPECT_EQ(gl.Items(13), 0);
    // The command list's capacity grows in steps of 256 items.
    EXPECT_EQ(gl.Capacity() % 256, 0);
}

TEST(ModelGLCommands, LoneTriangleAndTexelCentres)
{
    TMDL model;
    build(model, std::vector<TMDLFrameVertex>(3));
    model.Skins->SkinWidth = 2;
    model.Skins->SkinHeight = 2;
    (*model.SkinVertices)[1] = MakeSkinVertex(1, 0, 0);
    model.Triangles->Add(tri(0, 1, 2));
    model.BuildGLCommands();
    const TMDLGLCommandList& gl = *model.GLCommands;
    // 1 + 3 * 3 + 1 = 11 items.
    ASSERT_EQ(gl.Count(), 11);
    EXPECT_EQ(gl.Items(0), -3);
    // Each coordinate is taken at the texel centre, (S + 0.5) / width. On a 2-wide skin, S = 0
    // gives 0.25, and vertex 1's S = 1 gives 0.75 at item 4, where the second record starts.
    EXPECT_EQ(bitsToFloat(gl.Items(1)), 0.25f);
    EXPECT_EQ(bitsToFloat(gl.Items(2)), 0.25f);
    EXPECT_EQ(bitsToFloat(gl.Items(4)), 0.75f);
    EXPECT_EQ(gl.Items(10), 0);
}

TEST(ModelGLCommands, AStrictlyLongerStripWinsAndEveryTriangleIsDrawnOnceWithItsWinding)
{
    TMDL model;
    build(model, std::vector<TMDLFrameVertex>(6));
    // The four triangles chain into the strip 0, 1, 2, 3, 4, 5, which is longer than any fan here,
    // so a single strip with count 6 is written.
    for (auto t : {tri(0, 1, 2), tri(1, 3, 2), tri(2, 3, 4), tri(3, 5, 4)})
        model.Triangles->Add(t);
    model.BuildGLCommands();
    const TMDLGLCommandList& gl = *model.GLCommands;
    ASSERT_GE(gl.Count(), 1);
    EXPECT_EQ(gl.Items(0), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(gl.Items(1 + 3 * k + 2), k);

    // A grid of 6 x 5 quads split into triangles: decode the stream as the game draws it.
    TMDL grid;
    const int W = 7, H = 6;
    build(grid, std::vector<TMDLFrameVertex>(W * H));
    for (int y = 0; y + 1 < H; ++y)
        for (int x = 0; x + 1 < W; ++x) {
            const std::uint32_t a = std::uint32_t(y * W + x), b = a + 1, c = a + W, d = c + 1;
            grid.Triangles->Add(tri(a, c, b));
            grid.Triangles->Add(tri(b, c, d));
        }
    grid.BuildGLCommands();
    bool terminated = false;
    auto drawn = decodeCommands(*grid.GLCommands, terminated);
    EXPECT_TRUE(terminated);
    std::map<std::array<std::uint32_t, 3>, int> expected, got;
    for (int i = 0; i < grid.Triangles->Count(); ++i) {
        const TMDLTriangle& t = (*grid.Triangles)[i];
        ++expected[canonical({t.Vertices[0], t.Vertices[1], t.Vertices[2]})];
    }
    for (auto t : drawn)
        ++got[canonical(t)];
    // The drawn and expected triangles are compared as counted sets after canonical rotation, so
    // each triangle must be drawn exactly once and with its own winding.
    EXPECT_EQ(got, expected);
}

// ---- packing, seams, merging

TEST(ModelPack, RemovesUnusedVerticesAndRenumbers)
{
    TMDL model;
    std::vector<TMDLFrameVertex> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(MakeVertex(float(i), 0, 0));
    build(model, v, 2);
    // Only vertices 1, 3 and 5 are used. Corner 2's skin vertex is changed to 4, so skin vertices
    // 1, 3 and 4 are used.
    model.Triangles->Add(tri(1, 3, 5));
    (*model.Triangles)[0].SkinVertices[2] = 4;
    model.Frames->VertexInfo(5).Owner = 0;
    model.PackVertices();
    EXPECT_EQ(model.Frames->ModelVertexCount(), 3);
    EXPECT_EQ(model.SkinVertices->Count(), 3);
    const TMDLTriangle& t = (*model.Triangles)[0];
    EXPECT_EQ(t.Vertices[0], 0u);
    EXPECT_EQ(t.Vertices[2], 2u);
    // Skin vertex 4 is the third one kept, so it becomes 2.
    EXPECT_EQ(t.SkinVertices[2], 2u);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(model.Frames->Frames(f)->VertexCount(), 3);
        // Every frame keeps its used vertices in order: x values 1, 3 and 5 become vertices 0, 1
        // and 2.
        EXPECT_EQ(model.Frames->Frames(f)->Vertex(1).x, 3);
        EXPECT_EQ(model.Frames->Frames(f)->Vertex(2).x, 5);
    }

    model.PackVertices(); // everything used: unchanged
    EXPECT_EQ(model.Frames->ModelVertexCount(), 3);
    EXPECT_EQ((*model.Triangles)[0].Vertices[1], 1u);
}

TEST(ModelSeams, SplitSeamVerticesGivesBackTrianglesTheirOwnSkinVertices)
{
    TMDL model;
    build(model, std::vector<TMDLFrameVertex>(3));
    // Half the skin width is 20. Skin vertices 0 and 2 are on the seam.
    model.Skins->SkinWidth = 40;
    (*model.SkinVertices)[0] = MakeSkinVertex(5, 5, 1);
    (*model.SkinVertices)[1] = MakeSkinVertex(10, 5, 0);
    (*model.SkinVertices)[2] = MakeSkinVertex(5, 9, 1);
    model.Triangles->Add(tri(0, 1, 2));
    TMDLTriangle back = tri(0, 1, 2);
    back.BackSkin = 1;
    model.Triangles->Add(back);
    model.Triangles->Add(back);
    // The two back triangles share the new skin vertices 3 and 4, placed half a width to the
    // right: 5 + 20 = 25. Vertex 1 is not on the seam, so they keep sharing it with the front
    // triangle.
    model.SplitSeamVertices();
    ASSERT_EQ(model.SkinVertices->Count(), 5);
    EXPECT_EQ((*model.SkinVertices)[3].S, 25);
    EXPECT_EQ((*model.SkinVertices)[4].T, 9);
    for (int i = 1; i < 3; ++i) {
        const TMDLTriangle& t = (*model.Triangles)[i];
        EXPECT_EQ(t.BackSkin, 0);
        EXPECT_EQ(t.SkinVertices[0], 3u);
        EXPECT_EQ(t.SkinVertices[1], 1u);
        EXPECT_EQ(t.SkinVertices[2], 4u);
    }
    EXPECT_EQ((*model.Triangles)[0].SkinVertices[0], 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((*model.SkinVertices)[i].OnSeam, 0);
}

TEST(ModelMerge, LimitsAreCheckedBeforeAnythingChanges)
{
    TMDL a, b;
    build(a, {});
    build(b, {});
    // 20000 + 19999 = 39999 skin vertices reach the limit, so the merge is refused.
    a.SkinVertices->SetCount(20000);
    b.SkinVertices->SetCount(19999);
    try {
        a.Merge(b);
        FAIL() << "merged past the vertex limit";
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "Vertex limit of 39999 reached, aborting merge");
    }
    // After the refusal, a still has its 20000 skin vertices.
    EXPECT_EQ(a.SkinVertices->Count(), 20000);
    b.SkinVertices->SetCount(0);
    // The triangle limit works the same way: 39998 + 1 is refused.
    a.Triangles->SetCount(39998);
    b.Triangles->SetCount(1);
    EXPECT_THROW(a.Merge(b), EMDLError);
    a.Triangles->SetCount(0);

    // 2000 + 1073 = 3073 is past 3072. The merge then works at 1072, for a total of exactly 3072.
    a.Skins->SkinWidth = 2000;
    b.Skins->SkinWidth = 1073;
    try {
        a.Merge(b);
        FAIL() << "merged past the skin width";
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "Maximum skin width of 3072 reached");
    }
    b.Skins->SkinWidth = 1072;
    EXPECT_NO_THROW(a.Merge(b));
}

TEST(ModelMerge, AppendsGeometryPairsFramesAndShiftsSkinVertices)
{
    TMDL a, b;
    build(a, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)}, 3);
    a.Triangles->Add(tri(0, 1, 2));
    a.Skins->SkinWidth = 20;
    a.Skins->SkinHeight = 10;
    a.Skins->EnsureSkin();
    (*a.SkinVertices)[0] = MakeSkinVertex(3, 1, 0);  // front
    (*a.SkinVertices)[1] = MakeSkinVertex(14, 1, 0); // back half: moves by (W - WA) / 2
    (*a.SkinVertices)[2] = MakeSkinVertex(12, 1, 1); // on the seam: stays

    build(b, {MakeVertex(5, 5, 5), MakeVertex(6, 5, 5), MakeVertex(5, 6, 5)}, 2);
    b.Triangles->Add(tri(0, 2, 1));
    b.Skins->SkinWidth = 30;
    b.Skins->SkinHeight = 12;
    b.Skins->EnsureSkin();
    (*b.SkinVertices)[0] = MakeSkinVertex(4, 2, 0);  // front: + WA / 2
    (*b.SkinVertices)[1] = MakeSkinVertex(20, 2, 0); // back: + WA / 2 + (W - WB) / 2
    (*b.SkinVertices)[2] = MakeSkinVertex(20, 2, 1); // back but on the seam: + WA / 2
    for (int f = 0; f < 2; ++f)
        b.Frames->Frames(f)->Vertex(0).z = float(10 + f);

    a.Merge(b);
    // The merged width is 20 + 30 = 50, and the height is the larger height, 12.
    EXPECT_EQ(a.Skins->SkinWidth, 50);
    EXPECT_EQ(a.Skins->SkinHeight, 12);
    const TMDLVertexList& sv = *a.SkinVertices;
    ASSERT_EQ(sv.Count(), 6);
    EXPECT_EQ(sv[0].S, 3);
    // With W = 50, WA = 20 and WB = 30: a's back vertex moves by 15, b's front vertices by 10 and
    // b's back vertex by 10 + 10.
    EXPECT_EQ(sv[1].S, 14 + 15);
    EXPECT_EQ(sv[2].S, 12);
    EXPECT_EQ(sv[3].S, 4 + 10);
    EXPECT_EQ(sv[4].S, 20 + 10 + 10);
    EXPECT_EQ(sv[5].S, 20 + 10);

    ASSERT_EQ(a.Triangles->Count(), 2);
    const TMDLTriangle& t = (*a.Triangles)[1];
    // b's triangle (0, 2, 1) is shifted past a's 3 vertices to (3, 5, 4).
    EXPECT_EQ(t.Vertices[1], 5u);
    EXPECT_EQ(t.SkinVertices[2], 4u);

    // Frames 0 and 1 take b's frames 0 and 1; frame 2 takes b's last frame again.
    ASSERT_EQ(a.Frames->ModelVertexCount(), 6);
    for (int f = 0; f < 3; ++f) {
        ASSERT_EQ(a.Frames->Frames(f)->VertexCount(), 6);
        // b's frame 0 has z 10 for its vertex 0, and its frame 1 has z 11, which is reused for a's
        // third frame.
        EXPECT_EQ(a.Frames->Frames(f)->Vertex(3).z, f == 0 ? 10 : 11);
        EXPECT_EQ(a.Frames->Frames(f)->Vertex(4).x, 6);
    }
    EXPECT_EQ(a.Objects->Count(), 1); // b had only its root
    EXPECT_EQ(a.Frames->VertexInfo(4).Owner, 0u);
}

TEST(ModelMerge, OtherObjectsFollowWithTheirParentsAndSettings)
{
    TMDL a, b;
    build(a, {MakeVertex(0, 0, 0)}, 1);
    // a now has the root and object1, so b's objects start at index 2.
    a.Objects->AddObject(a.Objects->Root()); // a: root, object1
    build(b, {MakeVertex(1, 1, 1), MakeVertex(2, 2, 2)}, 2);
    const int arm = b.Objects->AddObject(b.Objects->Root());
    const int hand = b.Objects->AddObject(b.Objects->Objects(arm));
    b.Objects->Objects(arm)->Name = "arm";
    b.Objects->Objects(hand)->Name = "hand";
    b.Objects->Objects(hand)->SetAnimatable(3, true);
    b.Frames->VertexInfo(1).Owner = std::uint32_t(hand);
    // b's root merges into a's root. arm becomes 2 and hand becomes 3, and their parents are
    // renumbered.
    a.Merge(b);
    ASSERT_EQ(a.Objects->Count(), 4);
    EXPECT_EQ(a.Objects->Objects(2)->Name, "arm");
    EXPECT_EQ(a.Objects->Objects(3)->Name, "hand");
    EXPECT_EQ(a.Objects->Objects(2)->ParentIndex(), 0);
    EXPECT_EQ(a.Objects->Objects(3)->ParentIndex(), 2);
    EXPECT_TRUE(a.Objects->Objects(3)->Animatable(3));
    // b's vertex 0 (root) becomes a's vertex 1, still owned by the root. b's vertex 1 (hand)
    // becomes vertex 2, owned by 3.
    EXPECT_EQ(a.Frames->VertexInfo(1).Owner, 0u);
    EXPECT_EQ(a.Frames->VertexInfo(2).Owner, 3u);
    for (int f = 0; f < a.Frames->FrameCount; ++f)
        EXPECT_EQ(a.Frames->Frames(f)->MeshCount(), 4);
}

// ---- the skin base frame and skin layout

TEST(ModelSkinFrame, FoundByExactNameOnly)
{
    TMDL model;
    build(model, {}, 2);
    EXPECT_EQ(model.SkinFrame(), nullptr);
    // "Skin" with a capital letter does not count as the skin frame.
    model.Frames->Frames(1)->SetName("Skin");
    EXPECT_EQ(model.SkinFrame(), nullptr);
    model.Frames->Frames(0)->SetName("scene");
    model.Frames->Frames(1)->SetName("skin");
    EXPECT_EQ(model.SkinFrame(), model.Frames->Frames(1));
    EXPECT_EQ(model.SceneFrame(), model.Frames->Frames(0));
}

TEST(ModelSkinFrame, BuildSkinFrameRefusesAndBuildsFromSkinVertices)
{
    TMDL model;
    model.Clear();
    try {
        model.BuildSkinFrame();
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "No frames in model");
    }
    build(model, {MakeVertex(0, 0, 0), MakeVertex(0, 20, 0), MakeVertex(0, 0, 10)}, 2);
    // Four skin vertices against three vertices means the model is not one skin vertex per vertex,
    // so it is refused and no frame is added.
    model.SkinVertices->Add(MakeSkinVertex(0, 0, 0));
    try {
        model.BuildSkinFrame();
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "This operation is only supported for Quake 1 compatible models");
    }
    EXPECT_EQ(model.Frames->FrameCount, 2);
    model.SkinVertices->SetCount(3);

    model.Skins->SkinWidth = 100;
    (*model.SkinVertices)[0] = MakeSkinVertex(2, 2, 0);   // front, not on the seam
    (*model.SkinVertices)[1] = MakeSkinVertex(60, 2, 0);  // back half
    (*model.SkinVertices)[2] = MakeSkinVertex(10, 42, 1); // front, on the seam
    model.Triangles->Add(tri(0, 1, 2));
    // After the build, the skin frame sits alone in a new first scene, and flat frame 0 reports as
    // grouped.
    model.Frames->Scenes(0)->SetGrouped(true);
    model.BuildSkinFrame();
    ASSERT_EQ(model.Frames->FrameCount, 3);
    ASSERT_EQ(model.Frames->SceneCount(), 2);
    EXPECT_EQ(model.Frames->SceneFrameCount(0), 1);
    EXPECT_TRUE(model.Frames->IsFrameGroup(0));
    TMDLFrame* skin = model.Frames->Frames(0);
    EXPECT_EQ(skin->GetName(), "skin");
    // Last frame: y 0..20, z 0..10; width 20 -> scale 8 (160 >= 150 -> 7.5); depth 20 / 6.
    const float scale = 7.5f, depth = 20.0f / 6;
    // The front vertex goes to x = +depth, the back vertex to -depth and the seam vertex to 0.
    EXPECT_NEAR(skin->Vertex(0).x, depth, 1e-4);
    EXPECT_NEAR(skin->Vertex(0).y, 0, 1e-4);
    EXPECT_NEAR(skin->Vertex(0).z, 10, 1e-4);
    EXPECT_NEAR(skin->Vertex(1).x, -depth, 1e-4);
    EXPECT_NEAR(skin->Vertex(1).y, 10 / scale, 1e-4);
    EXPECT_NEAR(skin->Vertex(2).x, 0, 1e-4);
    EXPECT_NEAR(skin->Vertex(2).z, 10 - 40 / scale, 1e-4);
    EXPECT_NEAR(skin->BoundMin.x, -depth, 1e-4);
}

TEST(ModelSkinFrame, CoincidentCornersAreSeparated)
{
    TMDL model;
    build(model, std::vector<TMDLFrameVertex>(3, MakeVertex(0, 0, 0)), 1);
    model.Skins->SkinWidth = 100;
    for (int i = 0; i < 3; ++i)
        (*model.SkinVertices)[i] = MakeSkinVertex(5, 5, 0);
    model.Triangles->Add(tri(0, 1, 2));
    model.BuildSkinFrame();
    TMDLFrame* skin = model.SkinFrame();
    ASSERT_NE(skin, nullptr);
    const float x0 = skin->Vertex(0).x, x1 = skin->Vertex(1).x, x2 = skin->Vertex(2).x;
    // Corner 1 equals corner 0 and moves; corner 2 then differs from the moved corner 1 but
    // equals corner 0, which moves in turn.
    EXPECT_NEAR(x2 - x1, 0.1f, 1e-5);
    EXPECT_NEAR(x2 - x0, 0.1f, 1e-5);
}

TEST(ModelSkinLayout, CalcSkinVerticesScalesAndMarksSeams)
{
    TMDL model;
    // A flat frame: every vertex at y 3, z 7: width and height 1 after the +1.
    build(model, {MakeVertex(0, 3, 7), MakeVertex(1, 3, 7), MakeVertex(2, 3, 7)}, 1);
    model.Frames->Frames(0)->SetName("skin");
    model.Skins->EnsureSkin();
    model.Triangles->Add(tri(0, 1, 2));
    model.CalcSkinVertices(false);
    // 1 * 8 + 4 = 12 high, and the width doubles that for a front half and a back half: 24. The
    // skin's image is resized to match.
    EXPECT_EQ(model.Skins->SkinWidth, 24);
    EXPECT_EQ(model.Skins->SkinHeight, 12);
    EXPECT_EQ(model.Skins->Skins(0)->Width(), 24);

    // A square front face (normal +x) and a back face sharing vertex 1 and 2.
    TMDL m;
    build(m, {MakeVertex(0, 0, 0), MakeVertex(0, 10, 0), MakeVertex(0, 0, 10), MakeVertex(0, 10, 10)}, 1);
    m.Frames->Frames(0)->SetName("skin");
    m.Skins->EnsureSkin();
    m.Triangles->Add(tri(0, 2, 1)); // (a - b) x (c - b) has x > 0: front
    m.Triangles->Add(tri(3, 2, 1)); // x < 0: back
    m.CalcSkinVertices(false);
    // width = height = 11; 11 * 8 = 88 below 150 and 190: scale 8; W = 88 + 4 = 92.
    EXPECT_EQ(m.Skins->SkinWidth, 184);
    EXPECT_EQ(m.Skins->SkinHeight, 92);
    const TMDLVertexList& sv = *m.SkinVertices;
    ASSERT_EQ(sv.Count(), 4);
    EXPECT_EQ((*m.Triangles)[0].BackSkin, 0);
    EXPECT_EQ((*m.Triangles)[1].BackSkin, 1);
    // Front positions start at a margin of 2. Vertex 0 at y 0, z 0 gets S = 2 and T = 2 + 10 * 8 =
    // 82, so T grows as z falls.
    EXPECT_EQ(sv[0].S, 2);
    EXPECT_EQ(sv[0].T, 82);
    // Vertex 1 at y 10 gets S = 2 + 10 * 8 = 82.
    EXPECT_EQ(sv[1].S, 82); // shared: keeps the front position
    EXPECT_EQ(sv[1].OnSeam, 1);
    EXPECT_EQ(sv[2].OnSeam, 1);
    EXPECT_EQ(sv[3].OnSeam, 0);
    EXPECT_EQ(sv[3].S, 80 + 94); // only on a back triangle: offset W + 2
    EXPECT_EQ(sv[3].T, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sv[i].Selected, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ((*m.Triangles)[1].SkinVertices[k], (*m.Triangles)[1].Vertices[k]);

    // Keeping the skin size: the scales fit the existing skin.
    m.Skins->SetSkinSize(64, 40);
    m.CalcSkinVertices(true);
    EXPECT_EQ(m.Skins->SkinWidth, 64);
    // The scales fit the 64 by 40 skin: (32 - 4) / 11 across and (40 - 4) / 11 down. Vertex 3:
    // trunc(25.45) = 25 plus 32 + 2 gives 59. Vertex 0: trunc(32.7) = 32 plus 2 gives 34.
    EXPECT_EQ(sv[3].S, int(std::trunc(10 * (28.0 / 11))) + 34);
    EXPECT_EQ(sv[0].T, int(std::trunc(10 * (36.0 / 11))) + 2);

    TMDL none;
    build(none, {}, 1);
    // A model with no vertices throws.
    EXPECT_THROW(none.CalcSkinVertices(false), EMDLError);
}

// ---- the object tree

namespace {
// Two separate triangles (vertices 0-2 around x = 0, 3-5 around x = 10), three frames.
void twoParts(TMDL& model)
{
    build(model,
          {MakeVertex(-1, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 2, 0), MakeVertex(9, 0, 4), MakeVertex(11, 0, 4),
           MakeVertex(10, 2, 6)},
          3);
    model.Triangles->Add(tri(0, 1, 2));
    model.Triangles->Add(tri(3, 4, 5));
    // Frames 1 and 2 raise every vertex's y by 1 and 2.
    for (int f = 1; f < 3; ++f)
        for (int v = 0; v < 6; ++v)
            model.Frames->Frames(f)->Vertex(v).y += float(f);
}
} // namespace

TEST(ModelObjects, ResetAddAndNames)
{
    TMDL model;
    build(model, {}, 2);
    TMDLObjectList& objects = *model.Objects;
    ASSERT_EQ(objects.Count(), 1);
    EXPECT_EQ(objects.Root()->Name, "root");
    EXPECT_EQ(objects.Root()->Parent(), nullptr);
    EXPECT_EQ(objects.Root()->ParentIndex(), -1);
    // Root's frame 1 pose is changed before the objects are added.
    objects.Root()->GetMesh(1)->ChangePose(1, 2, 3, 0, 0, 30, 1, 1, 1);
    const int a = objects.AddObject(objects.Root());
    const int b = objects.AddObject(objects.Objects(a));
    EXPECT_EQ(objects.ObjectName(b), "object2");
    EXPECT_EQ(objects.Objects(b)->Parent(), objects.Objects(a));
    EXPECT_EQ(objects.Objects(a)->ChildCount(), 1);
    EXPECT_TRUE(objects.IsAncestor(0, b));
    EXPECT_TRUE(objects.IsAncestor(a, b));
    // IsAncestor is strict: an object is not its own ancestor.
    EXPECT_FALSE(objects.IsAncestor(b, b));
    EXPECT_FALSE(objects.IsAncestor(b, a));
    // A new object starts with default channels but the same Transform as the root in each frame,
    // including frame 1's changed root pose.
    for (int f = 0; f < 2; ++f) {
        TMDLMesh* pose = objects.Objects(b)->GetMesh(f);
        TMDLMesh* rootPose = objects.Root()->GetMesh(f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pose->Transform.m[i], rootPose->Transform.m[i], 1e-5);
        EXPECT_EQ(pose->Channel(0), 0);
        EXPECT_EQ(pose->Channel(6), 1);
    }
}

TEST(ModelObjects, SettingsTrackNamesClampAndLocks)
{
    TMDL model;
    build(model, {}, 1);
    TMDLObject& o = *model.Objects->Objects(model.Objects->AddObject(model.Objects->Root()));
    o.Name = "arm";
    // TrackName is empty until the channel is animatable, and then it is the name plus "rx" for
    // channel 3.
    EXPECT_EQ(o.TrackName(3), "");
    EXPECT_FALSE(o.HasAnimatableChannels());
    o.SetAnimatable(3, true);
    EXPECT_EQ(o.TrackName(3), "arm rx");
    EXPECT_TRUE(o.HasAnimatableChannels());
    // Default limits seen here: 180 for a rotation, -1000 for a position minimum and 20 for a
    // scale maximum.
    EXPECT_EQ(o.MaxLimit(3), 180);
    EXPECT_EQ(o.MinLimit(0), -1000);
    EXPECT_EQ(o.MaxLimit(8), 20);
    EXPECT_TRUE(o.Animatable(128 + 3)); // channel numbers modulo 128
    // 100 modulo 128 is still 100, which is no channel, so both calls are ignored.
    o.SetAnimatable(100, true);         // no such channel: nothing set, nothing overwritten
    o.SetMaxLimit(50, 1);
    EXPECT_FALSE(o.Animatable(100));
    EXPECT_EQ(o.MaxLimit(50), 0);
    EXPECT_EQ(o.MinLimit(0), -1000);

    float values[9] = {5000, 0, 0, 500, -500, 0, 1, 1, 1};
    o.SetAnimatable(4, true);
    o.ClampToLimits(values);
    EXPECT_EQ(values[0], 5000); // not animatable: left alone
    // Only animatable channels are clamped: 500 becomes 180 and -500 becomes -180.
    EXPECT_EQ(values[3], 180);
    EXPECT_EQ(values[4], -180);

    o.SetLocked(1, true);
    o.SetLocked(8, true);
    std::uint16_t mask = 0x1FF;
    o.ClearLockedBits(mask);
    // Locks on channels 1 and 8 clear bits 0x002 and 0x100.
    EXPECT_EQ(mask, 0x1FF & ~0x102);

    TMDLObject& p = *model.Objects->Objects(model.Objects->AddObject(model.Objects->Root()));
    // CopySettings copies the name and the animatable flags but not the locks.
    p.CopySettings(o);
    EXPECT_EQ(p.Name, "arm");
    EXPECT_TRUE(p.Animatable(4));
    EXPECT_FALSE(p.Locked(1));
}

TEST(ModelObjects, ReconstructOnePerPartPutsPivotsAtTheCentres)
{
    TMDL model;
    twoParts(model);
    TProgressObserver observer;
    std::vector<std::string> texts;
    std::vector<int> positions;
    // An accuracy of 1 reports every percent step, and the final position must be 100.
    observer.SetAccuracy(1);
    observer.OnDescriptionChange = [&](TProgressObserver* o) { texts.push_back(o->GetDescription()); };
    observer.OnProgressChange = [&](TProgressObserver* o) { positions.push_back(o->GetPosition()); };
    model.Objects->ReconstructObjects(true);
    TMDLObjectList& objects = *model.Objects;
    ASSERT_EQ(objects.Count(), 3);
    EXPECT_NE(std::find(texts.begin(), texts.end(), ">Scanning object 2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), ">Reconstructing pivots for object 2"), texts.end());
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Each separate part becomes its own object, leaving the root with no vertices.
    EXPECT_EQ(objects.Root()->VertexCount(), 0);
    EXPECT_EQ(objects.Objects(1)->VertexCount(), 3);
    EXPECT_EQ(objects.Objects(1)->VertexIndices()[0], 0);
    EXPECT_EQ(objects.ObjectName(2), "object2");
    for (int f = 0; f < 3; ++f) {
        const TMatrix4& m1 = objects.Objects(1)->GetMesh(f)->Transform;
        EXPECT_NEAR(m1.at(0, 3), 0, 1e-5);
        // The pivot is the centre of the part's bounds, not the mean of its vertices. Part 1 spans
        // y 0 to 2, so 1, plus the frame's shift f. Part 2 spans z 4 to 6, so 5, where the mean
        // would be 4.67.
        EXPECT_NEAR(m1.at(1, 3), 1 + f, 1e-5);
        const TMatrix4& m2 = objects.Objects(2)->GetMesh(f)->Transform;
        EXPECT_NEAR(m2.at(0, 3), 10, 1e-5);
        EXPECT_NEAR(m2.at(2, 3), 5, 1e-5);
        // The vertices did not move.
        EXPECT_EQ(model.Frames->Frames(f)->Vertex(5).z, 6);
    }
    EXPECT_FALSE(Progressor().Running());

    // Without separate parts, all 6 vertices go to a single object beside the root.
    model.Objects->ReconstructObjects(false);
    ASSERT_EQ(objects.Count(), 2);
    EXPECT_EQ(objects.Objects(1)->VertexCount(), 6);
}

TEST(ModelObjects, ChangingAPoseMovesItsVerticesAndDescendantsInThatFrameOnly)
{
    TMDL model;
    twoParts(model);
    model.Objects->ReconstructObjects(true);
    TMDLObjectList& objects = *model.Objects;
    // Object 2 becomes a child of object 1, so changes to object 1's pose carry object 2's
    // vertices along.
    objects.Objects(2)->SetParent(1);
    EXPECT_EQ(objects.Objects(1)->ChildCount(), 1);

    TMDLFrame* f1 = model.Frames->Frames(1);
    const TMDLFrameVertex before0 = f1->Vertex(0), before3 = f1->Vertex(3);
    const TMDLFrameVertex other3 = model.Frames->Frames(2)->Vertex(3);
    TMDLMesh* pose = objects.Objects(1)->GetMesh(1);
    const float px = pose->Position[0], py = pose->Position[1], pz = pose->Position[2];
    // Only frame 1's pose moves, by 5 along x. Frame 2's vertices stay put.
    pose->ChangePose(px + 5, py, pz, 0, 0, 0, 1, 1, 1);
    EXPECT_NEAR(f1->Vertex(0).x, before0.x + 5, 1e-4);
    EXPECT_NEAR(f1->Vertex(3).x, before3.x + 5, 1e-4); // the child followed
    EXPECT_NEAR(f1->Vertex(3).z, before3.z, 1e-4);
    EXPECT_EQ(model.Frames->Frames(2)->Vertex(3).x, other3.x);

    // A turn of the parent carries the child's vertices around the parent's pivot.
    const TMDLFrameVertex p = f1->Vertex(4);
    const float cx = pose->Transform.at(0, 3), cy = pose->Transform.at(1, 3);
    // A half turn about z around the pivot (cx, cy) maps x to 2cx - x and y to 2cy - y, and keeps
    // z.
    pose->SetChannel(5, 180);
    EXPECT_NEAR(f1->Vertex(4).x, 2 * cx - p.x, 1e-3);
    EXPECT_NEAR(f1->Vertex(4).y, 2 * cy - p.y, 1e-3);
    EXPECT_NEAR(f1->Vertex(4).z, p.z, 1e-3);

    // A silent change moves nothing.
    const TMDLFrameVertex still = f1->Vertex(0);
    pose->SetPose(px + 20, py, pz, 0, 0, 0, 1, 1, 1);
    EXPECT_EQ(f1->Vertex(0).x, still.x);
    EXPECT_EQ(f1->Vertex(0).y, still.y);
}

TEST(ModelObjects, DeleteObjectReparentsChildrenAndRenumbersOwners)
{
    TMDL model;
    build(model,
          {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(5, 0, 0), MakeVertex(6, 0, 0),
           MakeVertex(5, 1, 0)},
          2);
    model.Triangles->Add(tri(0, 1, 2));
    model.Triangles->Add(tri(3, 4, 5));
    TMDLObjectList& objects = *model.Objects;
    const int a = objects.AddObject(objects.Root());
    const int b = objects.AddObject(objects.Objects(a));
    for (int v = 0; v < 3; ++v)
        model.Frames->VertexInfo(v).Owner = std::uint32_t(a);
    for (int v = 3; v < 6; ++v)
        model.Frames->VertexInfo(v).Owner = std::uint32_t(b);

    // The root cannot be deleted, so the count stays 3.
    objects.DeleteObject(0);
    EXPECT_EQ(objects.Count(), 3);

    // Deleting a removes its triangle and vertices. b becomes index 1, keeps the name object2,
    // moves under the root, and its vertices' owner goes from 2 to 1.
    objects.DeleteObject(a);
    ASSERT_EQ(objects.Count(), 2);
    EXPECT_EQ(objects.Objects(1)->Name, "object2");
    EXPECT_EQ(objects.Objects(1)->Index(), 1);
    EXPECT_EQ(objects.Objects(1)->Parent(), objects.Root());
    EXPECT_EQ(objects.Root()->ChildCount(), 1);
    EXPECT_EQ(model.Triangles->Count(), 1);
    EXPECT_EQ(model.Frames->ModelVertexCount(), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(model.Frames->VertexInfo(v).Owner, 1u);
    EXPECT_EQ(model.Frames->Frames(1)->Vertex(0).x, 5);
    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(model.Frames->Frames(f)->MeshCount(), 2);
}

TEST(ModelObjects, PendingParentsAndCycles)
{
    TMDL model;
    build(model, {}, 1);
    TMDLObjectList& objects = *model.Objects;
    const int a = objects.AddObject(objects.Root());
    const int b = objects.AddObject(objects.Objects(a));
    objects.Objects(a)->SetParent(objects.Count()); // a pending index while reading
    // ParentIndex reports the out-of-range index 3, while the parent pointer is still the root.
    EXPECT_EQ(objects.Objects(a)->ParentIndex(), 3);
    EXPECT_EQ(objects.Objects(a)->Parent(), objects.Root());
    objects.Objects(a)->SetParent(b); // under its own child: refused, the tree stays a tree
    EXPECT_EQ(objects.Objects(a)->Parent(), objects.Root());
    // -1 detaches the object, so the root has no children left.
    objects.Objects(a)->SetParent(-1);
    EXPECT_EQ(objects.Objects(a)->Parent(), nullptr);
    EXPECT_EQ(objects.Root()->ChildCount(), 0);

    // Shrinking the list leaves no child pointing at a freed object.
    objects.SetCount(2);
    EXPECT_EQ(objects.Objects(1)->ChildCount(), 0);
    objects.SetCount(1);
    EXPECT_EQ(objects.Root()->ChildCount(), 0);
}

TEST(ModelObjects, MoveRootToMovesTheRootsVerticesInEveryFrame)
{
    TMDL model;
    twoParts(model);
    // Vertex 0 starts at z 0 and ends at z 10 in every frame, and the root's position becomes z
    // 10.
    model.MoveRootTo(0, 0, 10);
    for (int f = 0; f < 3; ++f) {
        EXPECT_NEAR(model.Frames->Frames(f)->Vertex(0).z, 10, 1e-4);
        EXPECT_NEAR(model.Objects->Root()->GetMesh(f)->Position[2], 10, 1e-5);
    }
}

TEST(ModelObjects, ClipboardPosesOutliveTheirObjects)
{
    TMDL model;
    twoParts(model);
    model.Objects->ReconstructObjects(true);
    model.Frames->CopyToClipboard(1);
    model.Objects->DeleteObject(2);
    // Only the root is left.
    model.Objects->SetCount(1);
    // The clipboard frame's poses still carry the old handlers: changing them is harmless.
    TMDLFrame& clip = *model.Frames->ClipboardFrame;
    ASSERT_GE(clip.MeshCount(), 2);
    clip.Meshes(1)->SetChannel(0, 4);

    // Pasted, the frame has one pose per present object, and those poses move its vertices.
    for (int v = 0; v < model.Frames->ModelVertexCount(); ++v)
        model.Frames->VertexInfo(v).Owner = 0; // the root takes the vertices of the freed objects
    model.Frames->PasteFrame(0);
    TMDLFrame* pasted = model.Frames->Frames(0);
    ASSERT_EQ(pasted->MeshCount(), 1);
    // Moving pose 0 by 3 along z moves vertex 0 by 3.
    const float z = pasted->Vertex(0).z;
    pasted->Meshes(0)->SetChannel(2, 3);
    EXPECT_NEAR(pasted->Vertex(0).z, z + 3, 1e-4);

    // So does a new skin frame.
    model.Frames->AddFirstFrame();
    TMDLFrame* skin = model.Frames->Frames(0);
    ASSERT_EQ(skin->MeshCount(), 1);
    ASSERT_EQ(skin->VertexCount(), 3); // object 2 went with its geometry
    skin->Meshes(0)->SetChannel(0, 2);
    // Vertex 2 starts at x 0 in the new frame and moves by the channel's 2.
    EXPECT_NEAR(skin->Vertex(2).x, 2, 1e-4);
}

TEST(ModelClear, EmptiesEverySection)
{
    TMDL model;
    twoParts(model);
    model.Objects->ReconstructObjects(true);
    model.Objects->Root()->Name = "body";
    model.Skins->EnsureSkin();
    model.Properties->SyncType = 0;
    model.Properties->GlobalPalette = true;
    model.BuildGLCommands();
    model.Clear();
    EXPECT_EQ(model.Skins->SkinCount, 0);
    // Clear brings back defaults: a skin width of 2, a single root named "root" and SyncType 1.
    EXPECT_EQ(model.Skins->SkinWidth, 2);
    EXPECT_EQ(model.SkinVertices->Count(), 0);
    EXPECT_EQ(model.Triangles->Count(), 0);
    EXPECT_EQ(model.Frames->FrameCount, 0);
    EXPECT_EQ(model.Frames->ModelVertexCount(), 0);
    EXPECT_EQ(model.Objects->Count(), 1);
    EXPECT_EQ(model.Objects->Root()->Name, "root");
    EXPECT_EQ(model.GLCommands->Count(), 0);
    EXPECT_EQ(model.Properties->SyncType, 1);
    EXPECT_FALSE(model.Properties->GlobalPalette);
}
