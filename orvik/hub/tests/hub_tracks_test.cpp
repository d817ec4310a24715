// The hub's track file operations: writing the current scene's motion and reading it back
// as a new scene, with one summary event.
#include <gtest/gtest.h>

#include "orvik/hub/tests/hub_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;

namespace {

class HubTracks : public ::testing::Test, public THubFixture {
protected:
    // scene | walk1 walk2 walk3; object "arm" turning about z by 10 degrees a frame.
    void SetUp() override
    {
        addVertices(3);
        frames().Frames(0)->SetName("scene");
        addScene("walk", 3);
        // The object index under the root is kept for reaching its mesh in each frame.
        arm = model().Objects->AddObject(model().Objects->Root());
        TMDLObject& o = *model().Objects->Objects(arm);
        o.Name = "arm";
        o.SetAnimatable(5, true);
        for (int k = 0; k < 3; ++k) {
            // Frames 1 to 3 are the walk frames after frame 0; the sixth pose value, 10 * k, is
            // the z rotation later read as Rotation[2].
            TMDLMesh& pose = *frames().Frames(1 + k)->Meshes(arm);
            pose.SetPose(0, 0, 0, 0, 0, float(10 * k), 1, 1, 1);
            pose.SetKey(5, true);
        }
        hub.SetCurrentFrame(2);
        recorder.clear();
    }
    int arm = 0;
};

TEST_F(HubTracks, WrittenAndReadBackAsANewScene)
{
    testsupport::TempDir dir;
    const auto file = dir / "Swing.jtr";
    // Exporting sends no event; rfind at position 0 tests only that the text starts with MRLJ.
    hub.ExportTracks(file.string());
    EXPECT_TRUE(recorder.events().empty());
    const std::string text = testsupport::readText(file);
    EXPECT_EQ(text.rfind("MRLJ", 0), 0u);
    EXPECT_NE(text.find("arm rz"), std::string::npos);

    // The file Swing.jtr becomes a third scene of three frames at indices 4 to 6, the first named
    // swing, with one Modify and one SceneCount and the current frame left at 2.
    hub.ImportTracks(file.string());
    EXPECT_EQ(recorder.events(), (Events{"Modify", "SceneCount"}));
    ASSERT_EQ(frames().SceneCount(), 3);
    EXPECT_EQ(frames().SceneFrameCount(2), 3);
    EXPECT_EQ(frames().Frames(4)->GetName(), "swing");
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(frames().Frames(4 + k)->Meshes(arm)->Rotation[2], float(10 * k)) << k;
    EXPECT_EQ(hub.CurrentFrameIndex, 2);
    EXPECT_FALSE(hub.NotificationsSuspended);
}

TEST_F(HubTracks, AFileWithoutMatchingObjectsAddsNothing)
{
    testsupport::TempDir dir;
    const auto file = dir / "other.jtr";
    hub.ExportTracks(file.string());
    // After the rename no object matches the exported arm track.
    model().Objects->Objects(arm)->Name = "leg";
    try {
        hub.ImportTracks(file.string());
        FAIL() << "no exception";
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "No matching pivots found for tracks in the imported file");
    }
    // No scene is added, yet Modify is still logged and notifications are resumed after the error.
    EXPECT_EQ(frames().SceneCount(), 2);
    EXPECT_EQ(recorder.events(), Events{"Modify"});
    EXPECT_FALSE(hub.NotificationsSuspended);
}

} // namespace
