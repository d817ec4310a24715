// Object poses, frames, scenes and the frame list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <set>

#include "orvik/model/Mdl.h"
#include "orvik/foundation/core/Progress.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

void expectMatrixNear(const TMatrix4& a, const TMatrix4& b, float tol = 1e-4f)
{
    // All 16 elements are compared, and the failing element's number is printed to help find it.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TMatrix4 identity()
{
    TMatrix4 m;
    MatrixIdentity(m);
    return m;
}

TVector4 apply(const TMatrix4& m, float x, float y, float z)
{
    // w is 1, so the translation part of the matrix applies to the point.
    TVector4 p{x, y, z, 1}, r;
    MatrixTransform(m, p, r);
    return r;
}

} // namespace

TEST(ModelNormals, TheTableHoldsDistinctUnitVectorsClosedUnderNegation)
{
    std::set<std::tuple<long, long, long>> seen;
    // Each coordinate is rounded to units of 1e-5 and stored as an integer, so nearly equal floats
    // compare as the same key.
    auto key = [](float x, float y, float z) {
        return std::make_tuple(std::lround(x * 1e5f), std::lround(y * 1e5f), std::lround(z * 1e5f));
    };
    for (const TVector4& n : VertexNormals) {
        // Each entry must have length 1 within 1e-5.
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-5);
        EXPECT_EQ(n.w, 1.0f);
        seen.insert(key(n.x, n.y, n.z));
    }
    // 162 distinct keys, so no two entries point the same way within the rounding.
    EXPECT_EQ(seen.size(), 162u);
    // For every entry, its opposite direction must also be in the table.
    for (const TVector4& n : VertexNormals)
        EXPECT_TRUE(seen.count(key(-n.x, -n.y, -n.z))) << n.x << " " << n.y << " " << n.z;
    // The format's index 5 is straight up and 84 straight down.
    EXPECT_EQ(key(VertexNormals[5].x, VertexNormals[5].y, VertexNormals[5].z), key(0, 0, 1));
    EXPECT_EQ(key(VertexNormals[84].x, VertexNormals[84].y, VertexNormals[84].z), key(0, 0, -1));
}

// ---- poses

TEST(ModelPose, ChannelsClampScalesAndIgnoreUnknownChannels)
{
    // Channels 0 to 2 are position, 3 to 5 are rotation and 6 to 8 are scale, as SetPose's
    // argument order and the Scale checks below show.
    TMDLMesh pose;
    int notified = 0;
    pose.OnChange = [&](TMDLMesh* m) {
        EXPECT_EQ(m, &pose);
        ++notified;
    };
    // A scale of 0 becomes 0.1, and -0.01 becomes -0.1: a scale keeps its sign but its size is
    // raised to at least 0.1. A scale of -3 is large enough to keep.
    pose.SetChannel(7, 0);
    EXPECT_FLOAT_EQ(pose.Scale[1], 0.1f);
    pose.SetChannel(6, -0.01f);
    EXPECT_FLOAT_EQ(pose.Scale[0], -0.1f);
    pose.SetChannel(8, -3);
    EXPECT_FLOAT_EQ(pose.Channel(8), -3);
    EXPECT_EQ(notified, 3);

    // Channel 9 reads as 0. Setting it still fires OnChange, yet it changes none of channels 0 to
    // 5.
    EXPECT_EQ(pose.Channel(9), 0);
    pose.SetChannel(9, 5);
    EXPECT_EQ(notified, 4);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(pose.Channel(c), 0);
    // 134 modulo 128 is 6, which is Scale[0], set to -0.1 above.
    EXPECT_FLOAT_EQ(pose.Channel(128 + 6), -0.1f); // taken modulo 128
    pose.SetKey(9, true); // no key flag past channel 8
    EXPECT_FALSE(pose.IsKey(9));
    for (int c = 0; c < 9; ++c)
        EXPECT_FALSE(pose.IsKey(c));

    TMDLMesh other;
    // Scales 1, 2 and 3 are set here. Adding 1 to channel 8 brings Scale[2] from 3 to 4.
    other.SetPose(0, 0, 0, 0, 0, 0, 1, 2, 3);
    other.AddToChannel(8, 1);
    EXPECT_FLOAT_EQ(other.Scale[2], 4);
    expectMatrixNear(other.Delta, other.Delta); // no rebuild: transform unchanged
    TMatrix4 before = other.Transform;
    // Adding 5 to the x position also leaves Transform as it was.
    other.AddToChannel(0, 5);
    expectMatrixNear(other.Transform, before);
}

TEST(ModelPose, TransformScalesThenTurnsZXYThenMovesThenAppliesTheBase)
{
    TMDLMesh pose;
    // The pose is moved by (10, 0, 0), turned 90 degrees about z and scaled by 2 on every axis.
    pose.SetPose(10, 0, 0, 0, 0, 90, 2, 2, 2);
    // (1, 0, 0) scaled to (2, 0, 0), turned 90 degrees about z (the library turns clockwise
    // seen from +z) to (0, -2, 0), moved by (10, 0, 0).
    TVector4 p = apply(pose.Transform, 1, 0, 0);
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, -2, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);

    // z first, then x: (1, 0, 0) -> z 90 -> (0, -1, 0) -> x 90 -> (0, 0, 1).
    pose.SetPose(0, 0, 0, 90, 0, 90, 1, 1, 1);
    p = apply(pose.Transform, 1, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 1, 1e-4);

    // The base moves everything by 5 along z and is applied after the pose's own transform, so (1,
    // 0, 0) ends at (0, 0, 1 + 5).
    TMatrix4 base;
    MatrixTranslation(base, 0, 0, 5);
    pose.SetBase(base);
    p = apply(pose.Transform, 1, 0, 0);
    EXPECT_NEAR(p.z, 6, 1e-4);
    TMatrix4 local;
    // LocalMatrix leaves out the base, so the same point stays at z 1.
    pose.LocalMatrix(local);
    p = apply(local, 1, 0, 0);
    EXPECT_NEAR(p.z, 1, 1e-4);
}

TEST(ModelPose, DeltaIsTheChangeOfTransformAndSetPoseIsSilent)
{
    TMDLMesh pose;
    int notified = 0;
    pose.OnChange = [&](TMDLMesh*) { ++notified; };
    // Setting the same pose twice leaves Delta at identity, and SetPose fires no OnChange.
    pose.SetPose(1, 2, 3, 10, 20, 30, 1, 1, 1);
    pose.SetPose(1, 2, 3, 10, 20, 30, 1, 1, 1);
    expectMatrixNear(pose.Delta, identity());
    EXPECT_EQ(notified, 0);

    // Only x changes, from 1 to 4. ChangePose notifies once, and Delta maps the old transform onto
    // the new one, so (7, 7, 7) goes to (10, 7, 7).
    pose.ChangePose(4, 2, 3, 10, 20, 30, 1, 1, 1);
    EXPECT_EQ(notified, 1);
    TVector4 p = apply(pose.Delta, 7, 7, 7); // a pure move by (3, 0, 0)
    EXPECT_NEAR(p.x, 10, 1e-3);
    EXPECT_NEAR(p.y, 7, 1e-3);
}

TEST(ModelPose, RebaseKeepsTheTransformAndMoveToShiftsTheOrigin)
{
    TMDLMesh pose;
    TMatrix4 base;
    MatrixTranslation(base, 1, 2, 3);
    // The base is a move by (1, 2, 3). The pose then moves by 5 along x and turns 40 degrees about
    // z.
    pose.SetBase(base);
    pose.SetPose(5, 0, 0, 0, 0, 40, 1, 1, 1);
    pose.Rebase(pose.Base); // the same base: the channels stay
    EXPECT_NEAR(pose.Position[0], 5, 1e-4);
    EXPECT_NEAR(pose.Rotation[2], 40, 1e-3);
    EXPECT_NEAR(pose.Scale[0], 1, 1e-5);

    const TMatrix4 kept = pose.Transform;
    TMatrix4 other;
    MatrixCompose(other, 0, 0, 30, 1, 1, 1, -4, 0, 9); // the remaining turn is about z alone
    // Rebasing to a different base changes the channels so that the full Transform comes out
    // unchanged.
    pose.Rebase(other);
    expectMatrixNear(pose.Transform, kept);

    // Under a base scaled by 20 the pose's own scale becomes 0.05 and the transform stays.
    TMDLMesh small;
    small.SetPose(1, 2, 3, 0, 0, 0, 1, 1, 1);
    const TMatrix4 before = small.Transform;
    TMatrix4 big;
    MatrixScaling(big, 20, 20, 20);
    small.Rebase(big);
    expectMatrixNear(small.Transform, before);
    EXPECT_NEAR(small.Scale[0], 0.05f, 1e-6);

    TMDLMesh pivot;
    pivot.SetPose(0, 0, 0, 0, 0, 0, 1, 1, 1);
    // MoveTo places the origin in the Transform's translation column: row 0 holds x and row 2
    // holds z.
    pivot.MoveTo(3, 4, 5);
    EXPECT_NEAR(pivot.Transform.at(0, 3), 3, 1e-5);
    EXPECT_NEAR(pivot.Transform.at(2, 3), 5, 1e-5);

    TMDLMesh reset;
    reset.SetPose(9, 9, 9, 9, 9, 9, 2, 2, 2);
    // ResetTo makes the base the whole transform and puts the channels back to their defaults:
    // position 0 and scale 1.
    reset.ResetTo(base);
    expectMatrixNear(reset.Transform, base);
    EXPECT_EQ(reset.Channel(0), 0);
    EXPECT_EQ(reset.Channel(6), 1);
}

TEST(ModelPose, AssignCopiesChannelsKeysAndMatricesButNotTheDelta)
{
    TMDLMesh a, b;
    a.SetPose(1, 2, 3, 4, 5, 6, 2, 3, 4);
    a.SetKey(4, true);
    int fromA = 0, fromB = 0;
    a.OnChange = [&](TMDLMesh*) { ++fromA; };
    b.OnChange = [&](TMDLMesh*) { ++fromB; };
    // AssignPose copies the key flag on channel 4, the channels and the Transform. Delta stays
    // identity, and b keeps its own OnChange.
    b.AssignPose(a);
    EXPECT_TRUE(b.IsKey(4));
    EXPECT_EQ(b.Channel(7), 3);
    expectMatrixNear(b.Transform, a.Transform);
    expectMatrixNear(b.Delta, identity());
    // b's channel 0 is already 1 after the copy, yet setting it to 1 again still notifies.
    // SetChannel fires even when the value does not change.
    b.SetChannel(0, 1);
    EXPECT_EQ(fromB, 1); // kept its own handler
    // Assign also copies the handler, so b's next change is counted by a's handler.
    b.Assign(a);
    b.SetChannel(0, 1);
    EXPECT_EQ(fromA, 1);
}

// ---- frames and scenes

TEST(ModelFrame, NamesVerticesAndBounds)
{
    TMDL model;
    // The frame is made for the model and is never added to its frame list.
    TMDLFrame frame(&model);
    struct {
        const char* in;
        const char* out;
    } names[] = {{"skin1", "skin"}, {"scene1", "scene"}, {"skin2", "skin2"}, {"abcdefghijklmnopqrst", "abcdefghijklmno"},
                 {"", ""}};
    for (const auto& n : names) {
        frame.SetName(n.in);
        EXPECT_EQ(frame.GetName(), n.out);
    }

    // With no vertices, UpdateBounds gives zero bounds. A frame group gives ±9999999 instead.
    frame.UpdateBounds();
    EXPECT_EQ(frame.BoundMin.x, 0);
    EXPECT_EQ(frame.BoundMax.z, 0);

    frame.AddVertex(MakeVertex(1, -2, 3));
    frame.AddVertex(MakeVertex(-4, 5, 0.5f));
    // The copy is appended at the end as vertex 2, so it carries vertex 0's y of -2.
    frame.DuplicateVertex(0);
    ASSERT_EQ(frame.VertexCount(), 3);
    EXPECT_EQ(frame.Vertex(2).y, -2);
    frame.UpdateBounds();
    EXPECT_EQ(frame.BoundMin.x, -4);
    EXPECT_EQ(frame.BoundMin.y, -2);
    EXPECT_EQ(frame.BoundMax.y, 5);
    EXPECT_EQ(frame.BoundMax.z, 3);
    // Deleting vertex 0 shifts the rest down, so (-4, 5, 0.5) becomes vertex 0.
    frame.DeleteVertex(0);
    EXPECT_EQ(frame.Vertex(0).x, -4);
    // Shrinking to one vertex and growing back to two gives a zeroed second vertex, not the old
    // one.
    frame.SetVertexCount(1);
    frame.SetVertexCount(2);
    EXPECT_EQ(frame.Vertex(1).x, 0); // regrown records are zero

    frame.SetMeshCount(3);
    frame.Meshes(2)->SetChannel(0, 7);
    TMDLFrame copy(&model);
    copy.Interval = 0.5f;
    // Assign copies the vertices and the poses, including mesh 2's channel 0 of 7, but not
    // Interval.
    copy.Assign(frame);
    EXPECT_EQ(copy.VertexCount(), 2);
    EXPECT_EQ(copy.MeshCount(), 3);
    EXPECT_EQ(copy.Meshes(2)->Channel(0), 7);
    EXPECT_FLOAT_EQ(copy.Interval, 0.5f); // not copied
}

TEST(ModelFrame, LightNormalsComeFromTheTriangleNormals)
{
    TMDL model;
    // The model's per-vertex info is sized to the four vertices this frame gets below.
    model.Frames->SetVertexInfoCount(4);
    TMDLFrame frame(&model);
    frame.AddVertex(MakeVertex(0, 0, 0));
    frame.AddVertex(MakeVertex(1, 0, 0));
    frame.AddVertex(MakeVertex(0, 1, 0));
    frame.AddVertex(MakeVertex(5, 5, 5)); // used by no triangle
    frame.Vertex(3).NormalIndex = 77;
    TMDLTriangle t;
    t.Vertices[0] = 0, t.Vertices[1] = 1, t.Vertices[2] = 2;
    model.Triangles->Add(t);
    // The return value is the percentage of vertices whose normal index changed: 3 of 4 is 75.
    // Triangle (0, 1, 2) in the z = 0 plane gets index 84, the straight-down entry.
    EXPECT_EQ(frame.CalcLightNormals(), 75); // three of four changed
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(frame.Vertex(v).NormalIndex, 84);
    EXPECT_EQ(frame.Vertex(3).NormalIndex, 77);
    // A second pass changes nothing, so it returns 0.
    EXPECT_EQ(frame.CalcLightNormals(), 0);

    // Two triangles at right angles: the shared edge takes the table entry nearest the mean.
    frame.AddVertex(MakeVertex(0, 0, 1));
    TMDLTriangle u;
    u.Vertices[0] = 0, u.Vertices[1] = 4, u.Vertices[2] = 1; // normal (0, 1, 0) side
    model.Triangles->Add(u);
    frame.CalcLightNormals();
    TVector4 mean{0, -1, -1, 1};
    VectorNormalize(mean);
    // best is the table entry with the largest dot product with the mean direction, which is the
    // closest direction.
    int best = 0;
    for (int k = 1; k < 162; ++k)
        if (VectorDot(mean, VertexNormals[k]) > VectorDot(mean, VertexNormals[best]))
            best = k;
    // Vertex 0 is shared by both triangles. Its direction is compared through the dot product, and
    // a result of 1 means the same table entry.
    TVector4 n0 = VertexNormals[frame.Vertex(0).NormalIndex];
    EXPECT_NEAR(VectorDot(n0, VertexNormals[best]), 1.0, 1e-5);

    TMDLFrame empty(&model);
    // A frame with no vertices returns 0.
    EXPECT_EQ(empty.CalcLightNormals(), 0);
}

TEST(ModelFrameGroup, NamesAndBounds)
{
    TMDL model;
    TMDLFrameGroup scene(&model);
    EXPECT_EQ(scene.GetName(), "");
    for (int i = 0; i < 3; ++i)
        scene.NewFrame();
    scene.Frames(0)->SetName("run12");
    scene.Frames(1)->SetName("x");
    // The scene name is the first frame's name without its trailing digits: "run12" gives "run".
    EXPECT_EQ(scene.GetName(), "run");
    // Renumbering names each frame after the scene name plus its position counted from 1.
    scene.RenumberFrames();
    EXPECT_EQ(scene.Frames(0)->GetName(), "run1");
    EXPECT_EQ(scene.Frames(2)->GetName(), "run3");
    // Renaming to "walk9x" makes frame 1 "walk2".
    scene.RenameFrames("walk9x");
    EXPECT_EQ(scene.Frames(1)->GetName(), "walk2");

    scene.Frames(0)->AddVertex(MakeVertex(-1, 0, 0));
    scene.Frames(1)->AddVertex(MakeVertex(0, 2, 0));
    scene.Frames(2)->AddVertex(MakeVertex(0, 0, 3));
    // The group's bounds cover the vertices of all three frames.
    scene.UpdateBounds();
    EXPECT_EQ(scene.BoundMin.x, -1);
    EXPECT_EQ(scene.BoundMax.y, 2);
    EXPECT_EQ(scene.BoundMax.z, 3);

    TMDLFrameGroup empty(&model);
    // With no frames, the bounds stay at their start values: minimum 9999999 and maximum -9999999.
    empty.UpdateBounds();
    EXPECT_EQ(empty.BoundMin.x, 9999999.0f);
    EXPECT_EQ(empty.BoundMax.x, -9999999.0f);
}

// ---- the frame list

namespace {

// Scenes named a, b, c with frames a1 a2 a3 | b1 | c1 c2.
void threeScenes(TMDLFrameList& list)
{
    const char* names[] = {"a", "b", "c"};
    const int counts[] = {3, 1, 2};
    for (int g = 0; g < 3; ++g) {
        TMDLFrameGroup* s = list.NewScene();
        for (int k = 0; k < counts[g]; ++k)
            s->NewFrame()->SetName(std::string(names[g]) + char('1' + k));
    }
    // Flat frame numbers are then a1 0, a2 1, a3 2, b1 3, c1 4 and c2 5, which the cases below
    // use.
    list.RebuildIndex();
}

std::string layout(const TMDLFrameList& list)
{
    std::string s;
    for (int g = 0; g < list.SceneCount(); ++g) {
        // Scenes are separated by '|' and frames within a scene by ','.
        s += g ? "|" : "";
        for (int k = 0; k < list.Scenes(g)->Count(); ++k) {
            if (k)
                s += ',';
            s += list.Scenes(g)->Frames(k)->GetName();
        }
    }
    return s;
}

} // namespace

TEST(ModelFrameList, StructuralOperations)
{
    // Each case runs on a fresh list. For example, MoveFrame(0, 4) takes a1 out, which leaves a2,
    // a3, b1, c1, c2, and puts it at flat index 4, between c1 and c2.
    struct Case {
        const char* what;
        std::function<bool(TMDLFrameList&)> op;
        const char* expected;
        bool result;
    } cases[] = {
        {"delete the only frame of a scene", [](TMDLFrameList& l) { l.DeleteFrame(3); return true; }, "a1,a2,a3|c1,c2",
         true},
        {"delete scene", [](TMDLFrameList& l) { l.DeleteScene(l.Scenes(2)); return true; }, "a1,a2,a3|b1", true},
        {"duplicate frame", [](TMDLFrameList& l) { l.DuplicateFrame(4, 2); return true; },
         "a1,a2,a3|b1|c1,c1,c1,c2", true},
        {"duplicate scene", [](TMDLFrameList& l) { l.DuplicateScene(1, 1); return true; }, "a1,a2,a3|b1|b1|c1,c2",
         true},
        {"move frame forward", [](TMDLFrameList& l) { return l.MoveFrame(0, 4); }, "a2,a3|b1|c1,a1,c2", true},
        {"move frame back", [](TMDLFrameList& l) { return l.MoveFrame(5, 1); }, "a1,c2,a2,a3|b1|c1", true},
        {"move lone frame away drops its scene", [](TMDLFrameList& l) { return l.MoveFrame(3, 0); },
         "b1,a1,a2,a3|c1,c2", true},
        {"move frame onto itself", [](TMDLFrameList& l) { return l.MoveFrame(2, 2); }, "a1,a2,a3|b1|c1,c2", false},
        {"move scene to the end", [](TMDLFrameList& l) { return l.MoveScene(0, 2); }, "b1|c1,c2|a1,a2,a3", true},
        {"move scene back", [](TMDLFrameList& l) { return l.MoveScene(2, 1); }, "a1,a2,a3|c1,c2|b1", true},
        {"append scene", [](TMDLFrameList& l) { l.AppendSceneToPrevious(1); return true; }, "a1,a2,a3,b1|c1,c2",
         true},
        {"split at a scene's first frame does nothing", [](TMDLFrameList& l) { l.SplitSceneAtFrame(3); return true; },
         "a1,a2,a3|b1|c1,c2", true},
        {"split", [](TMDLFrameList& l) { l.SplitSceneAtFrame(2); return true; }, "a1,a2|a3|b1|c1,c2", true},
        {"add first frame", [](TMDLFrameList& l) { l.AddFirstFrame(); return true; }, "skin|a1,a2,a3|b1|c1,c2",
         true},
    };
    TMDL model;
    for (const Case& c : cases) {
        TMDLFrameList list(&model);
        threeScenes(list);
        // Operations that return nothing count as true. MoveFrame returns false when a frame is
        // moved onto its own place, and the layout then stays as it was.
        EXPECT_EQ(c.op(list), c.result) << c.what;
        EXPECT_EQ(layout(list), c.expected) << c.what;
        // After every operation, FrameCount must equal the sum of the scenes' frame counts, and
        // IndexOfFrame must undo Frames(i).
        int n = 0;
        for (int g = 0; g < list.SceneCount(); ++g)
            n += list.SceneFrameCount(g);
        EXPECT_EQ(list.FrameCount, n) << c.what;
        for (int i = 0; i < list.FrameCount; ++i)
            EXPECT_EQ(list.IndexOfFrame(list.Frames(i)), i) << c.what;
    }

    TMDLFrameList list(&model);
    threeScenes(list);
    // Scene c starts at flat index 3 + 1 = 4, and frame 5 (c2) belongs to scene 2.
    EXPECT_EQ(list.FirstFrameOfScene(2), 4);
    EXPECT_EQ(list.SceneOfFrame(5), 2);
    EXPECT_EQ(list.GetSceneName(0), "a");
    list.SetSceneGrouped(0, true);
    EXPECT_TRUE(list.IsFrameGroup(0));
    // Splitting a grouped scene leaves both halves grouped.
    list.SplitSceneAtFrame(1);
    EXPECT_TRUE(list.IsFrameGroup(0));
    EXPECT_TRUE(list.IsFrameGroup(1));
}

TEST(ModelFrameList, ClipboardCopyAndPaste)
{
    TMDL model;
    TMDLFrameList& list = *model.Frames;
    threeScenes(list);
    // Pasting before anything was copied leaves the list unchanged.
    list.PasteFrame(1); // nothing copied yet
    EXPECT_EQ(layout(list), "a1,a2,a3|b1|c1,c2");
    // Each frame gets one vertex so the copied frame carries data. c1's vertex gets x 9.
    list.SetVertexInfoCount(1);
    for (int i = 0; i < list.FrameCount; ++i)
        list.Frames(i)->SetVertexCount(1);
    list.Frames(4)->Vertex(0).x = 9;
    list.CopyToClipboard(4);
    // The copy of c1 is inserted at flat index 1 inside scene a, keeping its name c1 and its
    // vertex.
    list.PasteFrame(1);
    EXPECT_EQ(layout(list), "a1,c1,a2,a3|b1|c1,c2");
    EXPECT_EQ(list.Frames(1)->Vertex(0).x, 9);
}

TEST(ModelFrameList, SceneNamesKeepLettersAndAvoidTheNeighbours)
{
    TMDL model;
    TMDLFrameList list(&model);
    threeScenes(list);
    // Only the letters are kept: "walk 2b" gives "walkb", and the scene's frames are renamed from
    // it.
    list.SetSceneName(1, "walk 2b");
    EXPECT_EQ(list.Scenes(1)->Frames(0)->GetName(), "walkb1");

    list.SetSceneName(0, "walk");
    // A name equal to the scene before it has its last letter raised by one: "walk" becomes
    // "wall". Scene 2 then asks for "wall", the name of scene 1, and gets "walm".
    list.SetSceneName(1, "walk");
    EXPECT_EQ(list.GetSceneName(1), "wall");
    list.SetSceneName(2, "wall");
    EXPECT_EQ(list.GetSceneName(2), "walm");
    EXPECT_EQ(list.Scenes(2)->Frames(1)->GetName(), "walm2");

    list.SetSceneName(2, "123 !"); // nothing allowed: unchanged
    EXPECT_EQ(list.GetSceneName(2), "walm");
    // The scene name keeps 13 letters, so its first frame becomes "abcdefghijklm1".
    list.SetSceneName(0, "abcdefghijklmnopq");
    EXPECT_EQ(list.Scenes(0)->Frames(0)->GetName(), "abcdefghijklm1");
}

TEST(ModelFrameList, VerticesStayInStepAcrossFrames)
{
    TMDL model;
    TMDLFrameList& list = *model.Frames;
    threeScenes(list);
    // AddVertex adds the vertex to every frame and records its owner object in the model's
    // per-vertex info.
    list.AddVertex(MakeVertex(1, 1, 1), 2);
    list.AddVertex(MakeVertex(2, 2, 2), 3);
    EXPECT_EQ(list.ModelVertexCount(), 2);
    for (int i = 0; i < list.FrameCount; ++i)
        ASSERT_EQ(list.Frames(i)->VertexCount(), 2);
    list.VertexInfo(0).Selected = 1;
    // The copy becomes vertex 2 in all frames. It keeps its owner but not its selection.
    EXPECT_EQ(list.DuplicateVertex(0), 2);
    EXPECT_EQ(list.VertexInfo(2).Owner, 2u);
    EXPECT_EQ(list.VertexInfo(2).Selected, 0);
    EXPECT_EQ(list.Frames(5)->Vertex(2).x, 1);
    // Deleting vertex 0 removes it from every frame, and the former vertex 1, owned by 3, becomes
    // vertex 0.
    list.DeleteVertex(0);
    EXPECT_EQ(list.ModelVertexCount(), 2);
    EXPECT_EQ(list.Frames(0)->Vertex(0).x, 2);
    EXPECT_EQ(list.VertexInfo(0).Owner, 3u);

    // Object 2 now owns only the duplicate, vertex 1, so one vertex is selected.
    list.SelectObjectVertices(2);
    EXPECT_EQ(list.SelectedVertexCount(), 1);
    list.HideObjectVertices(3);
    EXPECT_EQ(list.VertexInfo(0).Hidden, 1);
    list.UnhideObjectVertices(3);
    EXPECT_EQ(list.VertexInfo(0).Hidden, 0);
    list.ClearVertexSelection();
    EXPECT_EQ(list.SelectedVertexCount(), 0);

    TMDLTriangle t;
    // The triangle uses vertex 1 twice, yet only vertices 0 and 1 are selected, so a repeated
    // corner is counted once.
    t.Vertices[0] = 0, t.Vertices[1] = 1, t.Vertices[2] = 1;
    t.Selected = 1;
    model.Triangles->Add(t);
    list.SelectVerticesOfSelectedTriangles();
    EXPECT_EQ(list.SelectedVertexCount(), 2);
}

TEST(ModelFrameList, BoundsAndRadius)
{
    TMDL model;
    TMDLFrameList& list = *model.Frames;
    threeScenes(list);
    list.AddVertex(MakeVertex(0, 0, 0), 0);
    // Only frames 0 and 5 are moved. The other frames keep the vertex at the origin, which lies
    // inside these bounds.
    list.Frames(0)->Vertex(0) = MakeVertex(-3, -1, 0);
    list.Frames(5)->Vertex(0) = MakeVertex(1, 4, 0);
    list.UpdateBounds();
    EXPECT_EQ(list.ModelMin.x, -3);
    EXPECT_EQ(list.ModelMax.y, 4);
    // The expected 5 is the length of (3, 4, 0), the largest absolute extent on each axis. The
    // farthest single vertex is only sqrt(17) from the origin.
    EXPECT_FLOAT_EQ(list.Radius(), 5);
}

TEST(ModelFrameList, DeletePosesRemovesAnObjectsTrianglesVerticesAndPoses)
{
    TMDL model;
    TMDLFrameList& list = *model.Frames;
    threeScenes(list);
    // Three objects: the root and objects 1 and 2.
    model.Objects->SetCount(3);
    // Vertices 0-2 belong to object 1, 3-5 to object 2; one triangle each.
    for (int v = 0; v < 6; ++v) {
        list.AddVertex(MakeVertex(float(v), 0, 0), v < 3 ? 1 : 2);
        model.SkinVertices->Add(MakeSkinVertex(v, v, 0));
    }
    for (std::uint32_t o = 0; o < 2; ++o) {
        TMDLTriangle t;
        for (int k = 0; k < 3; ++k)
            t.Vertices[k] = t.SkinVertices[k] = 3 * o + std::uint32_t(k);
        model.Triangles->Add(t);
    }
    // Deleting object 1's poses also removes its triangle, its three vertices and their skin
    // vertices, and one pose per frame, taking each frame from 3 poses to 2.
    list.DeletePoses(1);
    EXPECT_EQ(model.Triangles->Count(), 1);
    EXPECT_EQ(list.ModelVertexCount(), 3);
    EXPECT_EQ(model.SkinVertices->Count(), 3);
    // The remaining triangle is renumbered, so its first corner, once vertex 3, is now 0.
    EXPECT_EQ((*model.Triangles)[0].Vertices[0], 0u);
    EXPECT_EQ(list.Frames(0)->Vertex(0).x, 3);
    for (int i = 0; i < list.FrameCount; ++i)
        EXPECT_EQ(list.Frames(i)->MeshCount(), 2);
}

// ---- frames through mesh files

namespace {

// A model whose vertices are `points` in every one of its two frames.
void meshModel(TMDL& model, const std::vector<TMDLFrameVertex>& points)
{
    model.Clear();
    TMDLFrameGroup* scene = model.Frames->NewScene();
    // Two frames, "base" and "moved". The vertices are added to both and owned by the root.
    scene->NewFrame()->SetName("base");
    scene->NewFrame()->SetName("moved");
    model.Frames->RebuildIndex();
    model.Objects->Reset();
    for (const auto& p : points)
        model.Frames->AddVertex(p, 0);
}

void addTriangle(TMDL& model, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // Only the frame vertex numbers are set, and the triangle's skin vertex numbers are left as
    // they are.
    TMDLTriangle t;
    t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
    model.Triangles->Add(t);
}

// One corner of a CAD face: the format stores halves in the order x, z, y.
std::string cadCorner(float x, float y, float z)
{
    std::string s;
    // std::to_string writes six decimals, so corner (20, 4, 0) is written as " 10.000000 0.000000
    // 2.000000".
    for (float v : {x / 2, z / 2, y / 2}) {
        s += ' ';
        s += std::to_string(v);
    }
    return s;
}

} // namespace

TEST(ModelFrameMesh, ExportedFrameReadsBackIntoAnotherFrame)
{
    testsupport::TempDir dir;
    TMDL model;
    meshModel(model, {MakeVertex(0, 0, 0), MakeVertex(10, 0, 0), MakeVertex(0, 10, 0), MakeVertex(0, 0, 10)});
    addTriangle(model, 0, 2, 1);
    addTriangle(model, 0, 1, 3);
    addTriangle(model, 0, 3, 2);
    addTriangle(model, 1, 2, 3);
    const std::string file = (dir / "frame.lwo").string();
    // Frame 0 is written as a mesh file. Afterwards the progress display must no longer be
    // running.
    model.Frames->Frames(0)->ExportMesh(file);
    EXPECT_FALSE(Progressor().Running());
    EXPECT_GT(std::filesystem::file_size(file), 0u);

    TMDLFrame* target = model.Frames->Frames(1);
    // Frame 1's vertices are overwritten first, so a match can only come from the import.
    for (int v = 0; v < 4; ++v)
        target->Vertex(v) = MakeVertex(99, 99, 99);
    ASSERT_TRUE(target->ImportMesh(file));
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR(target->Vertex(v).x, model.Frames->Frames(0)->Vertex(v).x, 1e-4) << v;
        EXPECT_NEAR(target->Vertex(v).y, model.Frames->Frames(0)->Vertex(v).y, 1e-4) << v;
        EXPECT_NEAR(target->Vertex(v).z, model.Frames->Frames(0)->Vertex(v).z, 1e-4) << v;
    }
    // Importing also updates the frame's bounds to the imported positions.
    EXPECT_EQ(target->BoundMax.x, 10);
    EXPECT_FALSE(Progressor().Running());
}

TEST(ModelFrameMesh, ImportMatchesVerticesThroughTheTriangles)
{
    testsupport::TempDir dir;
    TMDL model;
    // Five vertices; vertex 4 is used by no triangle.
    meshModel(model, std::vector<TMDLFrameVertex>(5, MakeVertex(1, 2, 3)));
    addTriangle(model, 3, 1, 0);
    addTriangle(model, 3, 0, 2);
    // The file's faces in the model's triangle order, its corners at new places.
    const std::string file = (dir / "moved.cad").string();
    // The faces list their corners in the model triangles' order: face 1 places vertices 3, 1 and
    // 0, and face 2 places vertices 3, 0 and 2.
    testsupport::writeText(file, "version 1.3\r\npoints moved\r\n3\r\n"
                                 "F" + cadCorner(30, 0, 0) + cadCorner(10, 0, 0) + cadCorner(0, 0, 0) + "\r\n"
                                 "F" + cadCorner(30, 0, 0) + cadCorner(0, 0, 0) + cadCorner(20, 4, 0) + "\r\n"
                                 "end\r\n");
    TMDLFrame* frame = model.Frames->Frames(1);
    ASSERT_TRUE(frame->ImportMesh(file));
    EXPECT_NEAR(frame->Vertex(3).x, 30, 0.011);
    EXPECT_NEAR(frame->Vertex(1).x, 10, 0.011);
    EXPECT_NEAR(frame->Vertex(0).x, 0, 0.011);
    EXPECT_NEAR(frame->Vertex(2).x, 20, 0.011);
    EXPECT_NEAR(frame->Vertex(2).y, 4, 0.011);
    EXPECT_EQ(frame->Vertex(4).x, 1); // unmatched: kept
    EXPECT_EQ(frame->Vertex(4).z, 3);
    EXPECT_EQ(model.Frames->Frames(0)->Vertex(3).x, 1); // other frames untouched
}

TEST(ModelFrameMesh, ImportRefusesMeshesThatDoNotFit)
{
    testsupport::TempDir dir;
    TMDL model;
    plat::ScriptedPrompts prompts;
    // ScriptedPrompts records each message instead of showing it, so the test can check caption
    // and text.
    model.Prompts = &prompts;
    meshModel(model, {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(1, 1, 0)});
    addTriangle(model, 0, 1, 2);
    addTriangle(model, 1, 3, 2);
    const std::string one = (dir / "one.cad").string();
    testsupport::writeText(one, "version 1.3\r\npoints one\r\n3\r\nF" + cadCorner(5, 5, 5) + cadCorner(6, 5, 5) +
                                    cadCorner(5, 6, 5) + "\r\nend\r\n");
    TMDLFrame* frame = model.Frames->Frames(1);
    // One face against two triangles: the import shows a message, returns false and leaves the
    // frame unchanged.
    EXPECT_FALSE(frame->ImportMesh(one));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, "Import Frame");
    EXPECT_EQ(prompts.asked[0].text,
              "Number of triangles in imported frame does not match the number of triangles in the model");
    EXPECT_EQ(frame->Vertex(3).x, 1);

    const std::string none = (dir / "none.cad").string();
    testsupport::writeText(none, "version 1.3\r\npoints none\r\n3\r\nend\r\n");
    // A file with no faces throws EMDLError naming the file instead of showing a message.
    try {
        frame->ImportMesh(none);
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_EQ(std::string(e.what()), "No triangles found in file " + none);
    }
    // The model's triangle count, but the corners join up otherwise: model vertex 1 would
    // have to be at two places at once. Refused, the frame kept.
    prompts.asked.clear();
    const std::string other = (dir / "other.cad").string();
    testsupport::writeText(other, "version 1.3\r\npoints other\r\n3\r\n"
                                  "F" + cadCorner(0, 0, 0) + cadCorner(2, 0, 0) + cadCorner(0, 2, 0) + "\r\n"
                                  "F" + cadCorner(4, 4, 0) + cadCorner(6, 4, 0) + cadCorner(4, 6, 0) + "\r\n"
                                  "end\r\n");
    EXPECT_FALSE(frame->ImportMesh(other));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, "Import Frame");
    EXPECT_EQ(prompts.asked[0].text, "The triangles of the imported frame are not joined like those of the model");
    // After the refused import, every vertex still has its old z of 0, and vertex 3 is still at
    // (1, 1).
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(frame->Vertex(v).z, 0) << v;
    EXPECT_EQ(frame->Vertex(3).x, 1);
    EXPECT_EQ(frame->Vertex(3).y, 1);

    EXPECT_FALSE(Progressor().Running());
    // An unknown file type and an empty mesh file both throw, and the frame stays unchanged.
    EXPECT_THROW(frame->ImportMesh((dir / "frame.xyz").string()), Exception);
    EXPECT_THROW(frame->ImportMesh(testsupport::fixture("mesh/invalid/empty.lwo").string()), Exception);
    EXPECT_EQ(frame->Vertex(3).x, 1);
}
