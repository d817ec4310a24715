// Vertex, triangle and selection operations of the hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "orvik/hub/tests/hub_support.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;

namespace {

using Corners = std::array<std::uint32_t, 3>;

// Drives the hub's vertex, triangle and selection commands on a model of one walk scene, ten
// vertices and a hundred skin vertices. The tests build triangles with the fixture's addTriangle
// and read them back through tri, vertices and skins, which return a triangle's vertex and
// skin-vertex corners in order. Each test checks the corners and counts left behind, the current
// vertex or triangle, the prompts asked and the recorded event names in order. A free test also
// pins down the return codes of SharedEdge, the edge comparison that the hub's winding checks are
// tested against. SetUp makes frame 1 current and clears the recorder before each test.
class HubMesh : public ::testing::Test, public THubFixture {
protected:
    void SetUp() override
    {
        addScene("walk", 2);
        addVertices(10);
        for (int i = 0; i < 100; ++i)
            model().SkinVertices->Add(MakeSkinVertex(i, i, 0));
        hub.SetCurrentFrame(1);
        recorder.clear();
    }
    TMDLTriangle& tri(int i) { return (*model().Triangles)[i]; }
    Corners vertices(int i) { return {tri(i).Vertices[0], tri(i).Vertices[1], tri(i).Vertices[2]}; }
    Corners skins(int i) { return {tri(i).SkinVertices[0], tri(i).SkinVertices[1], tri(i).SkinVertices[2]}; }
    static TMDLTriangle make(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        TMDLTriangle t;
        t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
        return t;
    }
};

TEST(HubSharedEdge, CodesAndDirections)
{
    auto make = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        TMDLTriangle t;
        t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
        return t;
    };
    const TMDLTriangle t = make(1, 2, 3);
    struct Case {
        TMDLTriangle u;
        int code;
        bool same;
    } cases[] = {
        {make(1, 2, 9), 1, true},   {make(9, 1, 2), 2, true},   {make(3, 1, 9), 7, true},
        {make(2, 1, 9), 11, false}, {make(9, 2, 1), 12, false}, {make(1, 3, 9), 17, false},
        {make(7, 8, 9), 0, false},  {make(65537, 2, 9), 1, true}, // vertex numbers compare as 16-bit values
    };
    for (const Case& c : cases) {
        // The flag starts opposite to the expected value, so the check below shows that SharedEdge
        // wrote it.
        bool same = !c.same;
        EXPECT_EQ(SharedEdge(t, c.u, same), c.code) << c.u.Vertices[0] << c.u.Vertices[1] << c.u.Vertices[2];
        EXPECT_EQ(same, c.same) << c.code;
    }
}

TEST_F(HubMesh, TriangleFromTheSelectionInAscendingOrder)
{
    selectVertices({7, 2, 5});
    bool shared = true;
    // No triangle touches 2, 5 or 7, so the corners are sorted ascending and nothing is shared.
    const int index = hub.AddTriangleFromSelection(shared);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(shared);
    EXPECT_EQ(vertices(0), (Corners{2, 5, 7}));
    EXPECT_EQ(skins(0), (Corners{100, 101, 102})); // three new skin vertices at (0, 0)
    EXPECT_EQ((*model().SkinVertices)[101].S, 0);
    EXPECT_EQ(hub.SelectedVertexCount(), 0);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "CurrentVertex"}));

    selectVertices({1, 3});
    recorder.clear();
    // Two selected vertices cannot make a triangle: -1 is returned, nothing is added, and the
    // selection is still cleared with a CurrentVertex event.
    EXPECT_EQ(hub.AddTriangleFromSelection(shared), -1);
    EXPECT_EQ(model().Triangles->Count(), 1);
    EXPECT_EQ(hub.SelectedVertexCount(), 0);
    EXPECT_EQ(recorder.events(), Events{"CurrentVertex"});
}

TEST_F(HubMesh, TriangleNextToANeighbourTakesItsWindingAndSkinVertices)
{
    addTriangle(2, 5, 9, 20, 50, 90);
    addTriangle(7, 8, 9, 70, 80, 90);
    selectVertices({2, 5, 7});
    bool shared = false;
    // The ascending corners (2, 5, 7) run along edge 2-5 in the same direction as neighbour (2, 5,
    // 9), so the new triangle is reversed to (7, 5, 2) and takes the neighbours' skin vertices,
    // adding none.
    const int index = hub.AddTriangleFromSelection(shared);
    EXPECT_TRUE(shared);
    EXPECT_EQ(vertices(index), (Corners{7, 5, 2}));
    EXPECT_EQ(skins(index), (Corners{70, 50, 20}));
    EXPECT_EQ(model().SkinVertices->Count(), 100);

    // The neighbour runs the other way along the edge of corners 1 and 2: no flip.
    addTriangle(6, 4, 8, 60, 40, 80);
    selectVertices({1, 4, 6});
    const int next = hub.AddTriangleFromSelection(shared);
    EXPECT_TRUE(shared);
    EXPECT_EQ(vertices(next), (Corners{1, 4, 6}));
    // Vertex 1 touches no triangle, so its corner gets a new skin vertex, index 100, while 4 and 6
    // reuse 40 and 60.
    EXPECT_EQ(skins(next), (Corners{100, 40, 60}));
}

TEST_F(HubMesh, FloodAlignFlipsOnlyTheWrongTriangle)
{
    addTriangle(0, 1, 2, 10, 11, 12);
    addTriangle(1, 2, 3, 11, 12, 13); // wrong way round
    addTriangle(2, 3, 4, 12, 13, 14);
    addTriangle(4, 3, 5, 14, 13, 15);
    hub.CurrentTriangleIndex = 0;
    // The flood starts at triangle 0 and spreads through shared edges; only triangle 1 is
    // reversed, together with its skin corners.
    hub.FloodAlignFromCurrentTriangle();
    EXPECT_EQ(vertices(0), (Corners{0, 1, 2}));
    EXPECT_EQ(vertices(1), (Corners{3, 2, 1}));
    EXPECT_EQ(skins(1), (Corners{13, 12, 11}));
    EXPECT_EQ(vertices(2), (Corners{2, 3, 4}));
    EXPECT_EQ(vertices(3), (Corners{4, 3, 5}));
    // The current triangle is cleared afterwards.
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    // Every pair of neighbours now runs along its shared edge in opposite directions.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            bool same = false;
            if (SharedEdge(tri(a), tri(b), same) != 0) {
                EXPECT_FALSE(same) << a << "," << b;
            }
        }

    recorder.clear();
    hub.FloodAlignFromCurrentTriangle(); // no current triangle: nothing
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubMesh, FlipAndDeleteSelectedTriangles)
{
    addTriangle(0, 1, 2, 10, 11, 12);
    addTriangle(3, 4, 5, 13, 14, 15);
    addTriangle(6, 7, 8);
    tri(0).Selected = 1;
    tri(2).Selected = 1;
    hub.FlipSelectedTriangles();
    // Only selected triangles 0 and 2 are reversed, and triangle 2 has no skin corners set; the
    // selection is cleared afterwards.
    EXPECT_EQ(vertices(0), (Corners{2, 1, 0}));
    EXPECT_EQ(skins(0), (Corners{12, 11, 10}));
    EXPECT_EQ(vertices(1), (Corners{3, 4, 5}));
    EXPECT_EQ(recorder.events(), (Events{"Modify", "CurrentTriangle"}));
    EXPECT_EQ(hub.SelectedTriangleCount(), 0);

    tri(0).Selected = 1;
    tri(2).Selected = 1;
    recorder.clear();
    prompts.answers.push_back(plat::PromptAnswer::No);
    // The answer No leaves all three triangles and sends no event.
    hub.DeleteSelectedTriangles();
    EXPECT_EQ(model().Triangles->Count(), 3);
    EXPECT_TRUE(recorder.events().empty());

    prompts.answers.push_back(plat::PromptAnswer::Yes);
    hub.DeleteSelectedTriangles();
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked.back().text, "Delete selected triangles ?");
    ASSERT_EQ(model().Triangles->Count(), 1);
    EXPECT_EQ(vertices(0), (Corners{3, 4, 5}));
    EXPECT_EQ(frames().ModelVertexCount(), 10); // unused vertices stay
    EXPECT_EQ(recorder.events(), (Events{"Modify", "CurrentTriangle"}));
}

TEST_F(HubMesh, DeleteSelectedVerticesPacksTheModel)
{
    addTriangle(0, 1, 2, 0, 1, 2);
    addTriangle(2, 3, 4, 2, 3, 4);
    // Nothing selected: unused vertices still go.
    hub.DeleteSelectedVertices();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(frames().ModelVertexCount(), 5);
    EXPECT_EQ(frames().Frames(2)->VertexCount(), 5);
    EXPECT_EQ(model().SkinVertices->Count(), 5);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "CurrentVertex", "CurrentSkinVertex"}));

    selectVertices({0});
    prompts.answers.push_back(plat::PromptAnswer::Yes);
    // Deleting vertex 0 removes triangle (0, 1, 2), and the now unused vertices 0 and 1 go too, so
    // (2, 3, 4) is renumbered from 0.
    hub.DeleteSelectedVertices();
    EXPECT_EQ(prompts.asked.back().text, "Delete selected vertices ?");
    ASSERT_EQ(model().Triangles->Count(), 1);
    EXPECT_EQ(frames().ModelVertexCount(), 3);
    EXPECT_FLOAT_EQ(frames().Frames(1)->Vertex(0).x, 2); // former vertex 2 first
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
}

TEST_F(HubMesh, MergeSelectedVerticesIntoTheCurrentOne)
{
    addTriangle(0, 1, 2);
    addTriangle(1, 3, 2);
    addTriangle(3, 4, 5);
    selectVertices({1, 3});
    hub.CurrentVertexIndex = 1;
    // Selected vertex 3 is merged into current vertex 1: (1, 3, 2) collapses to (1, 1, 2) and is
    // removed, (3, 4, 5) becomes (1, 4, 5), and unused vertices go, leaving 0, 1, 2, 4 and 5.
    hub.MergeSelectedVertices();
    // (1, 3, 2) became (1, 1, 2) and went; 3 is no longer used.
    ASSERT_EQ(model().Triangles->Count(), 2);
    EXPECT_EQ(frames().ModelVertexCount(), 5);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    EXPECT_FLOAT_EQ(frames().Frames(0)->Vertex(tri(1).Vertices[0]).x, 1); // (3,4,5) now starts at old 1

    recorder.clear();
    hub.CurrentVertexIndex = -1;
    // With no current vertex the merge does nothing and sends no event.
    hub.MergeSelectedVertices();
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubMesh, SplitAVertexSharedByFourTriangles)
{
    // Vertex 0 gets owner 0 and a distinct position in frame 2 so that the copies can be checked
    // for both.
    frames().VertexInfo(0).Owner = 0;
    frames().Frames(2)->Vertex(0) = MakeVertex(7, 8, 9);
    addTriangle(0, 1, 2, 0, 1, 2);
    addTriangle(0, 2, 3, 0, 2, 3);
    addTriangle(0, 3, 4, 0, 3, 4);
    addTriangle(0, 4, 1, 0, 4, 1);
    selectVertices({0});
    hub.CurrentVertexIndex = 0;
    // Each triangle around vertex 0 gets its own copy of it; unused vertices 5 to 9 go, giving 4 +
    // 4 vertices.
    hub.SplitSelectedVertices();
    // 1-4 stay, the split vertex goes and four copies come.
    EXPECT_EQ(frames().ModelVertexCount(), 8);
    std::set<std::uint32_t> corners;
    for (int i = 0; i < 4; ++i) {
        corners.insert(tri(i).Vertices[0]);
        EXPECT_FLOAT_EQ(frames().Frames(2)->Vertex(int(tri(i).Vertices[0])).z, 9);
        EXPECT_FALSE(frames().VertexInfo(int(tri(i).Vertices[0])).Selected);
    }
    EXPECT_EQ(corners.size(), 4u);
    EXPECT_EQ(model().SkinVertices->Count(), 8);
    EXPECT_EQ(hub.CurrentVertexIndex, 0);
    EXPECT_EQ(recorder.events(), Events{"Modify"});
}

TEST_F(HubMesh, TransformSelectedVerticesInTheCurrentFrame)
{
    selectVertices({2, 4});
    // Mask 5 takes x and z; mode 0 adds the offsets, so vertex 2 moves from (2, 0, 0) to (3, 0, 3)
    // in the current frame only, and the y offset is ignored.
    hub.TransformSelectedVertices(5, 0, 1, 2, 3);
    const TMDLFrame& f = *frames().Frames(1);
    EXPECT_FLOAT_EQ(f.Vertex(2).x, 3);
    EXPECT_FLOAT_EQ(f.Vertex(2).y, 0);
    EXPECT_FLOAT_EQ(f.Vertex(2).z, 3);
    EXPECT_FLOAT_EQ(frames().Frames(2)->Vertex(2).x, 2); // other frames stay
    EXPECT_FLOAT_EQ(f.Vertex(3).x, 3);

    hub.CurrentVertexIndex = 4;
    // Current vertex 4 is at x = 5 after the first move, so x becomes 15 for both selected
    // vertices.
    hub.TransformSelectedVertices(1, 1, 10, 0, 0); // x := current vertex's x + 10
    EXPECT_FLOAT_EQ(f.Vertex(2).x, 15);
    EXPECT_FLOAT_EQ(f.Vertex(4).x, 15);
    EXPECT_FLOAT_EQ(f.Vertex(2).z, 3);

    recorder.clear();
    // Mode 7 moves nothing, yet a Modify event is still sent.
    hub.TransformSelectedVertices(7, 2, 1, 1, 1); // unknown mode: nothing moves
    EXPECT_FLOAT_EQ(f.Vertex(2).x, 15);
    EXPECT_EQ(recorder.events(), Events{"Modify"});
}

// Every selected vertex moves, so every one is held to the model's coordinates, not only the
// current one; a refused move moves none and leaves the model unmarked.
TEST_F(HubMesh, TransformSelectedVerticesKeepsEverySelectedVertexWithinTheModel)
{
    TMDLFrame& f = *frames().Frames(1);
    f.Vertex(2).z = -8000;
    f.Vertex(4).z = 100;
    selectVertices({2, 4});
    hub.CurrentVertexIndex = 4;
    hub.Modified = false;
    recorder.clear();
    const struct {
        std::uint8_t mask;
        int mode;
        float x, y, z;
        const char* message;
    } cases[] = {
        {4, 0, 0, 0, -228, "Vertex Z would move selected vertex 2 past -8192 to 8192: nothing was moved"},
        {1, 0, 1e30f, 0, 0, "Vertex X would move selected vertex 2 past -8192 to 8192: nothing was moved"},
        {2, 0, 0, std::numeric_limits<float>::infinity(), 0,
         "Vertex Y would move selected vertex 2 past -8192 to 8192: nothing was moved"},
        {2, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0,
         "Vertex Y would move selected vertex 2 past -8192 to 8192: nothing was moved"},
        {4, 1, 0, 0, 9000, "Vertex Z must be a number from -8192 to 8192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            hub.TransformSelectedVertices(c.mask, c.mode, c.x, c.y, c.z);
            ADD_FAILURE() << "moved";
        } catch (const EMDLError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FLOAT_EQ(f.Vertex(2).z, -8000);
        EXPECT_FLOAT_EQ(f.Vertex(4).z, 100);
        EXPECT_FLOAT_EQ(f.Vertex(2).x, 2);
    }
    EXPECT_FALSE(hub.Modified);
    EXPECT_TRUE(recorder.events().empty());
    // -8000 - 192 reaches exactly -8192, which is accepted, so the range includes its ends.
    hub.TransformSelectedVertices(4, 0, 0, 0, -192);
    EXPECT_FLOAT_EQ(f.Vertex(2).z, -8192);
}

TEST_F(HubMesh, AddVertexAndCleanUp)
{
    // The new vertex is added to every frame at the same position.
    hub.AddVertex(MakeVertex(1, 2, 3), 0);
    EXPECT_EQ(frames().ModelVertexCount(), 11);
    for (int i = 0; i < frames().FrameCount; ++i)
        EXPECT_FLOAT_EQ(frames().Frames(i)->Vertex(10).z, 3);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    addTriangle(0, 1, 1);
    addTriangle(0, 1, 2);
    // A clean-up that removes something is an edit: marked, and the current items past the new end go.
    hub.SetCurrentTriangle(1);
    hub.SetModified(false);
    recorder.clear();
    // (0, 1, 1) has a repeated corner and is removed; current triangle 1 is past the new end and
    // is cleared.
    hub.RemoveDegenerateTriangles();
    EXPECT_EQ(model().Triangles->Count(), 1);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);
    EXPECT_NE(std::find(recorder.events().begin(), recorder.events().end(), "Modify"), recorder.events().end());
    hub.SetCurrentVertex(9);
    hub.SetModified(false);
    // Only vertices 0, 1 and 2 are used by the remaining triangle, so eight go and current vertex
    // 9 is cleared.
    hub.RemoveDanglingVertices();
    EXPECT_EQ(frames().ModelVertexCount(), 3);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    // Nothing left to remove: nothing changes, nothing is said.
    hub.SetModified(false);
    recorder.clear();
    hub.RemoveDegenerateTriangles();
    hub.RemoveDanglingVertices();
    EXPECT_FALSE(hub.Modified);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubMesh, SelectingAnObjectsVerticesAndTriangles)
{
    const int object = model().Objects->AddObject(model().Objects->Root());
    for (int v : {3, 4, 5, 8})
        frames().VertexInfo(v).Owner = std::uint32_t(object);
    addTriangle(0, 1, 2);
    addTriangle(3, 4, 8);
    addTriangle(3, 4, 6);
    addTriangle(5, 8, 4);
    selectVertices({0});
    hub.CurrentObjectIndex = object;
    // The object's vertices 3, 4, 5 and 8 replace the earlier selection of vertex 0, and the
    // lowest of them becomes current.
    hub.SelectObjectVertices();
    EXPECT_EQ(recorder.events(), Events{"Selection"});
    EXPECT_EQ(hub.SelectedVertexCount(), 4);
    EXPECT_EQ(hub.CurrentVertexIndex, 3);

    recorder.clear();
    // Only triangles whose three corners belong to the object are selected: (3, 4, 8) and (5, 8,
    // 4), not (3, 4, 6), and the first of them becomes current.
    hub.SelectObjectTriangles();
    EXPECT_EQ(recorder.events(), Events{"Selection"});
    EXPECT_EQ(hub.SelectedTriangleCount(), 2);
    EXPECT_EQ(hub.CurrentTriangleIndex, 1);
    EXPECT_TRUE(tri(3).Selected);
    EXPECT_EQ(hub.SelectionUpdateCount, 0);
}

} // namespace
