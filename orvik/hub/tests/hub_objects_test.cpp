// Object and pose operations of the hub: names, visibility, creating, deleting and
// rebuilding objects, merging model files, the object tools and inverse kinematics.
#include <gtest/gtest.h>

#include <cmath>

#include "orvik/hub/tests/hub_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;

namespace {

// Each test gets a fresh hub holding six vertices and a six-frame scene. The arm object (index 1)
// owns vertices 0 to 3, and two triangles split across the arm and the root. THubFixture supplies
// the hub, model(), frames(), the event recorder and the scripted prompts used below.
class HubObjects : public ::testing::Test, public THubFixture {
protected:
    // skin | walk1 .. walk6 (flat 1 to 6); vertices 0-3 owned by object 1, a child of
    // the root; vertices 4-5 by the root.
    void SetUp() override
    {
        addVertices(6);
        addScene("walk", 6);
        // AddObject returns the new index: the root is 0, so the arm is 1 and later objects start
        // at 2.
        obj = model().Objects->AddObject(model().Objects->Root());
        model().Objects->Objects(obj)->Name = "arm";
        for (int v = 0; v < 4; ++v)
            frames().VertexInfo(v).Owner = std::uint32_t(obj);
        // Six skin vertices, so each triangle below can use its own skin corners 0 to 5.
        for (int i = 0; i < 6; ++i)
            model().SkinVertices->Add(MakeSkinVertex(0, 0, 0));
        // Triangle 0 lies wholly on the arm, while triangle 1 has only vertex 3 on the arm and
        // vertices 4 and 5 on the root. The visibility, deletion and reconstruction tests depend
        // on this split.
        addTriangle(0, 1, 2, 0, 1, 2);
        addTriangle(3, 4, 5, 3, 4, 5);
        // Frame 3 is current, so the tool tests read pose(3, ...) and use frame 4 to see what was
        // left alone.
        hub.SetCurrentFrame(3);
        // Setup edits are not part of any test, so the modified mark and the recorded events start
        // empty.
        hub.Modified = false;
        recorder.clear();
    }
    TMDLObject& object(int i) { return *model().Objects->Objects(i); }
    TMDLMesh& pose(int frame, int i) { return *frames().Frames(frame)->Meshes(i); }
    // Queues a Yes for the next confirmation, which DeleteObject and ReconstructObjects ask for.
    void yes() { prompts.answers.push_back(plat::PromptAnswer::Yes); }

    int obj = 0;
};

// A default editor has no model, so each query falls back to an empty answer and NewObject reports
// -1.
TEST(HubObjectQueries, NothingWhileTheModelIsUnusable)
{
    TMDLEditor hub;
    EXPECT_EQ(hub.ObjectCount(), 0);
    EXPECT_EQ(hub.GetObjectName(0), "");
    EXPECT_FALSE(hub.ObjectVisible(0));
    EXPECT_FALSE(hub.ObjectHasAnimatableChannels(0));
    EXPECT_EQ(hub.NewObject(), -1);
}

TEST_F(HubObjects, NamesAndVisibility)
{
    hub.SetObjectName(obj, "leg");
    EXPECT_EQ(hub.GetObjectName(obj), "leg");
    EXPECT_EQ(recorder.events(), (Events{"Modify", "ObjectNames"}));
    EXPECT_TRUE(hub.Modified);

    recorder.clear();
    hub.Modified = false;
    // Hiding is a view change only: the test expects no Modify event and leaves the mark false.
    hub.SetObjectVisible(obj, false);
    EXPECT_FALSE(hub.ObjectVisible(obj));
    EXPECT_TRUE(frames().VertexInfo(2).Hidden);
    EXPECT_FALSE(frames().VertexInfo(4).Hidden);
    EXPECT_TRUE((*model().Triangles)[0].Hidden);  // all three corners hidden
    EXPECT_FALSE((*model().Triangles)[1].Hidden); // only one corner hidden
    EXPECT_EQ(recorder.events(), Events{"ObjectVisibility"});
    EXPECT_FALSE(hub.Modified);

    // A tree: one event for the whole subtree.
    const int child = model().Objects->AddObject(&object(obj));
    recorder.clear();
    // Showing from the root reaches the arm again because the arm sits below it.
    hub.ShowObjectTree(0);
    EXPECT_TRUE(hub.ObjectVisible(obj));
    EXPECT_FALSE(frames().VertexInfo(2).Hidden);
    hub.HideObjectTree(obj);
    EXPECT_FALSE(hub.ObjectVisible(child));
    // Hiding the arm's tree reaches its child but never its parent.
    EXPECT_TRUE(hub.ObjectVisible(0));
    EXPECT_EQ(recorder.events(), (Events{"ObjectVisibility", "ObjectVisibility"}));
}

TEST_F(HubObjects, NewObjectsSitOnTheCurrentObject)
{
    hub.CurrentObjectIndex = obj;
    // The new object goes under the current object, arm, and takes the next index 2. The current
    // object stays arm.
    const int a = hub.NewObject();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(object(a).Parent(), &object(obj));
    EXPECT_EQ(hub.CurrentObjectIndex, obj);
    EXPECT_EQ(recorder.events(), (Events{"ObjectCount", "Modify"}));

    // Placed relative to its parent, which sits 5 along x.
    for (int f = 0; f < frames().FrameCount; ++f)
        pose(f, obj).ChangePose(5, 0, 0, 0, 0, 0, 1, 1, 1);
    recorder.clear();
    // NewObjectAt also makes the new object current, hence the extra CurrentObject event. The
    // local x is 1, and with the parent at x = 5 the world column gives 5 + 1 = 6.
    const int b = hub.NewObjectAt(1, 2, 3);
    EXPECT_EQ(hub.CurrentObjectIndex, b);
    EXPECT_EQ(recorder.events(), (Events{"ObjectCount", "CurrentObject", "Modify"}));
    for (int f = 0; f < frames().FrameCount; ++f) {
        EXPECT_FLOAT_EQ(pose(f, b).Position[0], 1);
        EXPECT_FLOAT_EQ(pose(f, b).Transform.at(0, 3), 6) << f;
        EXPECT_FLOAT_EQ(pose(f, b).Transform.at(2, 3), 3) << f;
    }
}

TEST_F(HubObjects, ObjectsFromTheSelectionAndReassigning)
{
    selectVertices({4});
    // Vertex 4 belonged to the root and now belongs to the new object 2.
    hub.NewObjectFromSelectedVertices();
    EXPECT_EQ(frames().VertexInfo(4).Owner, 2u);
    EXPECT_EQ(recorder.events(), Events{"ObjectCount"});
    EXPECT_TRUE(hub.Modified);

    (*model().Triangles)[1].Selected = 1;
    recorder.clear();
    // Selecting triangle 1 takes all of its corners, 3, 4 and 5, into object 3.
    hub.NewObjectFromSelectedTriangles();
    for (int v : {3, 4, 5})
        EXPECT_EQ(frames().VertexInfo(v).Owner, 3u);
    EXPECT_EQ(recorder.events(), Events{"ObjectCount"});

    recorder.clear();
    hub.Modified = false;
    hub.CurrentObjectIndex = 3;
    // The current object is 3, and its vertex 5 ends up owned by the arm.
    hub.ReassignObjectVertices(obj);
    EXPECT_EQ(frames().VertexInfo(5).Owner, std::uint32_t(obj));
    selectVertices({0});
    hub.AssignSelectedVerticesToObject(0);
    EXPECT_EQ(frames().VertexInfo(0).Owner, 0u);
    // New owners are an edit, and the joint views follow.
    EXPECT_EQ(recorder.events(), (Events{"Modify", "Joints", "Modify", "Joints"}));
    EXPECT_TRUE(hub.Modified);
}

TEST_F(HubObjects, DeletingObjects)
{
    // The root is never deleted: no question is asked and both objects remain.
    hub.CurrentObjectIndex = 0;
    hub.DeleteObject();
    hub.DeleteObjectAndChildren();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(model().Objects->Count(), 2);

    const int child = model().Objects->AddObject(&object(obj));
    const int grandchild = model().Objects->AddObject(&object(child));
    ASSERT_EQ(grandchild, 3);
    object(child).Name = "elbow";
    hub.CurrentObjectIndex = child;
    // Answering No leaves the tree as it was and records nothing.
    prompts.answers.push_back(plat::PromptAnswer::No);
    hub.DeleteObject();
    EXPECT_EQ(prompts.asked.back().text, "Delete object 'elbow'");
    EXPECT_EQ(model().Objects->Count(), 4);
    EXPECT_TRUE(recorder.events().empty());

    yes();
    hub.DeleteObject();
    EXPECT_EQ(model().Objects->Count(), 3);
    EXPECT_EQ(object(2).Parent(), &object(obj)); // the grandchild moved up
    // Removing index 2 shifts the grandchild from 3 to 2, and it becomes the current object. The
    // current vertex is cleared.
    EXPECT_EQ(hub.CurrentObjectIndex, 2);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    EXPECT_EQ(recorder.events(), (Events{"ObjectCount", "Modify"}));

    recorder.clear();
    hub.CurrentObjectIndex = obj;
    yes();
    hub.DeleteObjectAndChildren();
    EXPECT_EQ(prompts.asked.back().text, "Delete object 'arm' and children");
    EXPECT_EQ(model().Objects->Count(), 1);
    EXPECT_EQ(hub.CurrentObjectIndex, 0);
    // Triangle 1 touches the arm only through vertex 3, yet the count still falls to zero.
    EXPECT_EQ(model().Triangles->Count(), 0); // the arm's geometry went with it
    EXPECT_EQ(recorder.events(), (Events{"ObjectCount", "Modify"}));
}

TEST_F(HubObjects, RebuildingObjectsFromTheMesh)
{
    hub.CurrentObjectIndex = 1;
    prompts.answers.push_back(plat::PromptAnswer::No);
    hub.ReconstructObjects();
    EXPECT_EQ(prompts.asked.back().text, "Reconstruct objects");
    EXPECT_EQ(model().Objects->Count(), 2);

    yes();
    hub.ReconstructObjects();
    // Triangles 0 and 1 share no vertex, so they rebuild as two parts under the root. The events
    // arrive as Modify then ObjectCount, the reverse of NewObject.
    EXPECT_EQ(model().Objects->Count(), 3); // root and two separate parts
    EXPECT_EQ(hub.CurrentObjectIndex, 0);
    EXPECT_TRUE(hub.ModelValid);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "ObjectCount"}));

    yes();
    // Asks the same way, then folds everything back into one object under the root.
    hub.ConstructSingleObject();
    EXPECT_EQ(prompts.asked.back().text, "Construct single object");
    EXPECT_EQ(model().Objects->Count(), 2);
}

TEST_F(HubObjects, ScopeAndModeOfTheObjectTools)
{
    struct Case {
        int scope, mode;
        // Frames 0 to 2 start at x = 0 and frames 3 to 6 at 10, 20, 30 and 40. Frame 3 is current
        // and the delta in x is 5.
        float expected[7]; // x in frames 0 to 6
    } cases[] = {
        {0, 0, {0, 0, 0, 15, 20, 30, 40}},  {1, 1, {0, 0, 0, 15, 15, 15, 15}},
        {1, 0, {0, 0, 0, 15, 25, 35, 45}},  {2, 1, {0, 5, 5, 5, 5, 5, 5}},
        {3, 0, {5, 5, 5, 15, 25, 35, 45}},
    };
    for (const Case& c : cases) {
        // The trace id packs the pair into two digits: scope 3 with mode 0 reads 30.
        SCOPED_TRACE(c.scope * 10 + c.mode);
        for (int f = 0; f < 7; ++f)
            pose(f, obj).SetPose(f >= 3 ? float(10 * (f - 2)) : 0, 0, 0, 0, 0, 0, 1, 1, 1);
        hub.ToolScope = c.scope;
        hub.ToolMode = c.mode;
        hub.ApplyObjectDelta(obj, 1, 5, 7, 0, 0, 0, 0, 0, 0, 0);
        for (int f = 0; f < 7; ++f) {
            EXPECT_FLOAT_EQ(pose(f, obj).Position[0], c.expected[f]) << f;
            EXPECT_FLOAT_EQ(pose(f, obj).Position[1], 0) << f; // not in the mask
        }
    }
    EXPECT_TRUE(hub.Modified);
}

TEST_F(HubObjects, SubjectObjectMovesVerticesSubjectPivotDoesNot)
{
    hub.ToolScope = 0;
    const float before = frames().Frames(3)->Vertex(1).x;
    // Both moves shift the pose 2 along x, from 0 to 4. Only the first one, with subject 0,
    // carries the arm's vertices; the root's vertex 4 stays where it is.
    hub.MoveObject(obj, 7, 2, 0, 0);
    EXPECT_FLOAT_EQ(frames().Frames(3)->Vertex(1).x, before + 2);
    EXPECT_FLOAT_EQ(frames().Frames(4)->Vertex(1).x, before);
    EXPECT_FLOAT_EQ(frames().Frames(3)->Vertex(4).x, 4); // the root's vertex stays

    hub.ToolSubject = 1;
    hub.MoveObject(obj, 7, 2, 0, 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Position[0], 4);
    EXPECT_FLOAT_EQ(frames().Frames(3)->Vertex(1).x, before + 2);
}

TEST_F(HubObjects, LockedChannelsAndLimits)
{
    object(obj).SetLocked(0, true);
    // Mask 0x1FF covers all nine channels, but locked channel 0 keeps x at 0 while y takes the 5.
    hub.ApplyObjectDelta(obj, 0x1FF, 5, 5, 5, 0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Position[0], 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Position[1], 5);

    // An animatable scale stops at its limit; any scale keeps 0.1 in magnitude.
    object(obj).SetAnimatable(6, true);
    object(obj).SetMaxLimit(6, 1.05f);
    // Bits 64 and 128 are the x and y scale channels. Starting from 1, +1 on x stops at the 1.05
    // limit and -1 on y lands at 0.9.
    hub.ScaleObject(obj, 64 | 128, 1, -1, 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Scale[0], 1.05f);
    EXPECT_FLOAT_EQ(pose(3, obj).Scale[1], 0.9f);
    // Twelve more steps of -1 would carry y past zero, so the check takes the magnitude and
    // accepts 0.1 of either sign.
    for (int i = 0; i < 12; ++i)
        hub.ScaleObject(obj, 128, 0, -1, 0);
    EXPECT_NEAR(std::fabs(pose(3, obj).Scale[1]), 0.1f, 1e-4);
}

TEST_F(HubObjects, RotateAndMoveInTheObjectsOwnAxes)
{
    // Bit 16 is the y rotation channel. With zero amounts each call still turns it by 10 degrees,
    // so two calls give 10 and then 20.
    hub.RotateObject(obj, 16, 0, 0, 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Rotation[1], 10);
    EXPECT_FLOAT_EQ(pose(3, obj).Rotation[0], 0);
    hub.RotateObject(obj, 16, 0, 0, 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Rotation[1], 20);

    // Turned 45 degrees about z, the object's own x axis is (1, -1, 0) / sqrt 2: of the
    // move (3, 4, 0) only (-0.5, 0.5, 0) remains, of which the masked channel x is taken.
    pose(3, obj).SetPose(0, 0, 0, 0, 0, 45, 1, 1, 1);
    hub.MoveObject(obj, 1, 3, 4, 0);
    EXPECT_NEAR(pose(3, obj).Position[0], -0.5, 1e-4);
    EXPECT_NEAR(pose(3, obj).Position[1], 0, 1e-4);
    // All three bits: the model-space move as it is.
    hub.MoveObject(obj, 7, 3, 4, 0);
    EXPECT_NEAR(pose(3, obj).Position[0], 2.5, 1e-4);
    EXPECT_NEAR(pose(3, obj).Position[1], 4, 1e-4);
}

TEST_F(HubObjects, ResetObjectPoseCentresThePivot)
{
    // Vertices 0-3 of the arm lie at x = 0..3 (y = z = 0): centre (1.5, 0, 0).
    pose(3, obj).SetPose(0, 0, 0, 10, 20, 30, 2, 2, 2);
    hub.CurrentObjectIndex = obj;
    // The pivot goes to the centre of the arm's vertices and rotation and scale are reset, while
    // the vertex positions stay as they were.
    hub.ResetObjectPose();
    EXPECT_NEAR(pose(3, obj).Position[0], 1.5f, 1e-4);
    EXPECT_FLOAT_EQ(pose(3, obj).Rotation[2], 0);
    EXPECT_FLOAT_EQ(pose(3, obj).Scale[0], 1);
    EXPECT_FLOAT_EQ(frames().Frames(3)->Vertex(3).x, 3); // no vertex moved
    EXPECT_EQ(recorder.events(), (Events{"Modify", "Joints"}));
}

TEST_F(HubObjects, InverseKinematicsTurnsTheChainTowardsTheTarget)
{
    // No channel is animatable yet, so the chain cannot turn: nothing is marked modified and
    // nothing is recorded.
    hub.IKMoveObject(obj, 0, -10, 0); // no free channel anywhere
    EXPECT_FALSE(hub.Modified);
    EXPECT_TRUE(recorder.events().empty());

    // arm at the origin turning about z; hand 10 along x on the arm.
    hub.CurrentObjectIndex = obj;
    // With arm current, the hand becomes arm's child at (10, 0, 0). Only arm's z rotation, channel
    // 5, is then freed.
    const int hand = hub.NewObjectAt(10, 0, 0);
    frames().VertexInfo(5).Owner = std::uint32_t(hand);
    object(obj).SetAnimatable(5, true);
    hub.Modified = false;
    hub.IKMoveObject(hand, 0, -10, 0);
    EXPECT_TRUE(hub.Modified);
    // A turn of 90 brings the hand from (10, 0) to the target (0, -10).
    EXPECT_NEAR(pose(3, obj).Rotation[2], 90, 1e-3);
    EXPECT_NEAR(pose(3, hand).Transform.at(0, 3), 0, 1e-3);
    EXPECT_NEAR(pose(3, hand).Transform.at(1, 3), -10, 1e-3);
    EXPECT_FLOAT_EQ(pose(4, obj).Rotation[2], 0); // the current frame only

    // A limit stops the turn short of the target.
    object(obj).SetMaxLimit(5, 120);
    object(obj).SetMinLimit(5, 45);
    // Reaching (10, 0, 0) would need a turn back to 0, below the minimum of 45. The result, 46,
    // stays inside 45 to 120.
    hub.IKMoveObject(hand, 10, 0, 0);
    EXPECT_NEAR(pose(3, obj).Rotation[2], 46, 1e-3);
}

TEST(HubMerge, ModelFilesMergeAndFailuresStillAnnounce)
{
    testsupport::TempDir dir;
    const auto armor = dir.copyFixture("mdl/armor.mdl");
    plat::ScriptedPrompts prompts;
    TMDLEditor hub;
    hub.SetPrompts(&prompts);
    hub.ImportByFileName(armor.string());
    const int triangles = hub.Model->Triangles->Count();
    const int objects = hub.Model->Objects->Count();
    hub_test::TRecorder r;
    hub.AddObserver(&r.observer);

    // The copy's vertices follow the originals. Vertex half is therefore the copy of vertex 0 and
    // sits 100 higher in z.
    hub.MergeFileAt(armor.string(), 0, 0, 100);
    EXPECT_EQ(hub.Model->Triangles->Count(), 2 * triangles);
    EXPECT_GT(hub.Model->Objects->Count(), objects);
    EXPECT_EQ(r.events(), (Events{"ObjectCount", "Modify"}));
    // The merged copy sits 100 higher.
    const TMDLFrame& f = *hub.Model->Frames->Frames(0);
    const int half = hub.Model->Frames->ModelVertexCount() / 2;
    EXPECT_NEAR(f.Vertex(half).z - f.Vertex(0).z, 100, 0.01);

    r.clear();
    const int before = hub.Model->Triangles->Count();
    testsupport::writeText(dir / "model.xyz", "x");
    // The unknown format throws, yet the views still get ObjectCount and Modify. Nothing is added
    // and the model stays usable.
    EXPECT_THROW(hub.MergeFile((dir / "model.xyz").string()), EImpExpError);
    EXPECT_EQ(r.events(), (Events{"ObjectCount", "Modify"}));
    EXPECT_EQ(hub.Model->Triangles->Count(), before);
    EXPECT_TRUE(hub.ModelUsable());

    r.clear();
    const auto broken = dir.copyFixture("mdl/invalid.mdl");
    // A broken model file throws too, and notifications are not left suspended afterwards.
    EXPECT_THROW(hub.MergeFile(broken.string()), Exception);
    EXPECT_EQ(r.events(), (Events{"ObjectCount", "Modify"}));
    EXPECT_EQ(hub.Model->Triangles->Count(), before);
    EXPECT_FALSE(hub.NotificationsSuspended);
}

} // namespace
