// Frame and scene operations of the hub, with the exact events each sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "orvik/hub/tests/hub_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;
using Names = std::vector<std::string>;

namespace {

// Drives the hub's frame and scene commands against a small model and checks the frames left
// behind, the current frame and scene range, the prompts asked and the exact order of recorded
// event names. SetUp builds the mesh and the skin, walk and run scenes, makes frame 0 current and
// clears the recorder, so each test sees only the events of its own calls. A yes or no answer is
// queued with answer() before the call that will ask, and prompts.asked keeps each question in
// order. The mesh-file tests write into a temporary folder and read those files back, so export
// naming and import grouping are checked together.
class HubFrames : public ::testing::Test, public THubFixture {
protected:
    // skin | walk1 walk2 walk3 | run1 run2 (flat 0 | 1 2 3 | 4 5), a small mesh so that
    // frames can go out as mesh files and come back.
    void SetUp() override
    {
        addVertices(4);
        for (int i = 0; i < 4; ++i)
            model().SkinVertices->Add(MakeSkinVertex(i * 4, i * 2, 0));
        addTriangle(0, 1, 2, 0, 1, 2);
        addTriangle(0, 2, 3, 0, 2, 3);
        // Frame 0 gets distinct y and z values before the scenes are added, so a later round trip
        // through mesh files shows whether those coordinates survive.
        frames().Frames(0)->Vertex(1).y = 3;
        frames().Frames(0)->Vertex(3).z = 2;
        addScene("walk", 3);
        addScene("run", 2);
        hub.SetCurrentFrame(0);
        // Setting the current frame may itself send events, so the recorder is emptied last;
        // otherwise every test's event list would start with the fixture's own events.
        recorder.clear();
    }
    void answer(plat::PromptAnswer a) { prompts.answers.push_back(a); }
};

TEST_F(HubFrames, DeleteFrameChoosesTheNextCurrentFrame)
{
    // Each case gives the frame made current before the delete, and the index, name and events
    // expected after it.
    struct Case {
        int current, expectedIndex;
        const char* expectedName;
        Events events;
    } cases[] = {
        // The old index names run1 by the time the frame is set: a scene change.
        {3, 2, "walk2", {"CurrentScene", "FrameCount", "Modify"}},
        {2, 2, "walk3", {"CurrentFrame", "FrameCount", "Modify"}},
        {0, 0, "walk1", {"CurrentFrame", "SceneCount", "Modify"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Every case needs the untouched six-frame model, so the fixture is torn down, a new model
        // is made and SetUp rebuilds the scenes before the chosen frame is made current.
        HubFrames::TearDown();
        hub.NewModel();
        SetUp();
        hub.SetCurrentFrame(c.current);
        const std::string name = hub.GetCurrentFrame()->GetName();
        recorder.clear();
        // Cleared so that the check below shows the delete itself marks the model.
        hub.Modified = false;
        answer(plat::PromptAnswer::Yes);
        hub.DeleteFrame();
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked.back().text, "Delete frame '" + name + "'");
        EXPECT_EQ(prompts.asked.back().buttons, plat::PromptButtons::YesNo);
        // One of the six frames is gone, whichever frame was current.
        EXPECT_EQ(frames().FrameCount, 5);
        EXPECT_EQ(hub.CurrentFrameIndex, c.expectedIndex);
        EXPECT_EQ(hub.GetCurrentFrame()->GetName(), c.expectedName);
        EXPECT_EQ(recorder.events(), c.events);
        EXPECT_TRUE(hub.Modified);
    }
    // Only the last case deletes skin, the only frame of its scene, which leaves walk and run.
    EXPECT_EQ(frames().SceneCount(), 2);
}

TEST_F(HubFrames, DeletingAnsweredNoOrTheLastFrameChangesNothing)
{
    hub.SetCurrentFrame(2);
    recorder.clear();
    answer(plat::PromptAnswer::No);
    // Both questions are answered No, so neither delete may remove a frame or send an event.
    hub.DeleteFrame();
    answer(plat::PromptAnswer::No);
    hub.DeleteScene();
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, "Delete scene 'walk'");
    EXPECT_EQ(frames().FrameCount, 6);
    EXPECT_TRUE(recorder.events().empty());

    // A model of one frame: nothing is asked, nothing deleted.
    hub.NewModel();
    recorder.clear();
    prompts.asked.clear();
    // With one frame, neither call asks a question: prompts.asked is empty below.
    hub.DeleteFrame();
    hub.DeleteScene();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(frames().FrameCount, 1);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubFrames, DeleteSceneRemovesItsFramesAndSendsOneEvent)
{
    // Frame 5 is run2, so the run scene (frames 4 and 5) is the one deleted.
    hub.SetCurrentFrame(5);
    recorder.clear();
    answer(plat::PromptAnswer::Yes);
    hub.DeleteScene();
    EXPECT_EQ(prompts.asked.back().text, "Delete scene 'run'");
    EXPECT_EQ(frameNames(), (Names{"skin", "walk1", "walk2", "walk3"}));
    // The current frame falls back to walk3, the last frame left, and the cached range starts at
    // walk1.
    EXPECT_EQ(hub.CurrentFrameIndex, 3);
    EXPECT_EQ(hub.SceneFirstFrame, 1);
    EXPECT_EQ(recorder.events(), (Events{"SceneCount", "Modify"}));
}

TEST_F(HubFrames, DeleteSceneAfterAJoinDeletesTheJoinedScene)
{
    // Joining leaves the cached range of the old scene; the whole joined scene goes.
    hub.SetCurrentFrame(4);
    // With run1 current, run is joined onto walk, and the cached first frame still points at 4.
    hub.AppendSceneToPrevious();
    ASSERT_EQ(hub.SceneFirstFrame, 4);
    answer(plat::PromptAnswer::Yes);
    // The prompt names walk and all five frames of the joined scene go, so only skin is left and
    // it becomes current.
    hub.DeleteScene();
    EXPECT_EQ(prompts.asked.back().text, "Delete scene 'walk'");
    EXPECT_EQ(frameNames(), Names{"skin"});
    EXPECT_EQ(hub.CurrentFrameIndex, 0);
}

TEST_F(HubFrames, TheLastSceneStays)
{
    hub.SetCurrentFrame(0);
    answer(plat::PromptAnswer::Yes);
    // The second delete also uses frame 0, because once skin is gone frame 0 is walk1.
    hub.DeleteScene(); // skin goes
    hub.SetCurrentFrame(0);
    answer(plat::PromptAnswer::Yes);
    hub.DeleteScene(); // walk goes
    ASSERT_EQ(frames().SceneCount(), 1);
    recorder.clear();
    const std::size_t asked = prompts.asked.size();
    // With one scene left the delete neither asks nor removes, so the model still has a usable
    // scene.
    hub.DeleteScene();
    EXPECT_EQ(prompts.asked.size(), asked);
    EXPECT_EQ(frameNames(), (Names{"run1", "run2"}));
    EXPECT_TRUE(hub.ModelUsable());
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubFrames, DuplicateFrameRenumbersTheScene)
{
    hub.SetCurrentFrame(3); // walk3
    recorder.clear();
    // Two copies of walk3 go in after it, and the whole walk scene is renumbered from walk1 to
    // walk5 while the current index stays on the original.
    hub.DuplicateFrame(2);
    EXPECT_EQ(frameNames(), (Names{"skin", "walk1", "walk2", "walk3", "walk4", "walk5", "run1", "run2"}));
    EXPECT_EQ(hub.CurrentFrameIndex, 3);
    // The cached scene range grows with the copies: walk now ends at frame 5.
    EXPECT_EQ(hub.SceneLastFrame, 5);
    EXPECT_EQ(recorder.events(), (Events{"FrameCount", "Modify"}));
    // Copies have their own poses that move their own vertices.
    EXPECT_NE(frames().Frames(3)->Meshes(0), frames().Frames(4)->Meshes(0));
}

TEST_F(HubFrames, DuplicateSceneKeepsTheCurrentIndex)
{
    // Frame 4 is run1, in scene 2; the grouped flag and an interval are set on that scene so the
    // copies can be checked for them.
    hub.SetCurrentFrame(4);
    frames().Scenes(2)->Grouped = 1;
    frames().Scenes(2)->SetInterval(1, 0.5f);
    recorder.clear();
    hub.DuplicateScene(2);
    EXPECT_EQ(frames().SceneCount(), 5);
    // Two copies of the two-frame run scene: 3 + 2 scenes and 6 + 2 * 2 frames.
    EXPECT_EQ(frames().FrameCount, 10);
    EXPECT_EQ(hub.CurrentFrameIndex, 4);
    // Scene 3 is the first copy, carrying the grouped flag and the 0.5 interval of scene 2.
    EXPECT_EQ(frames().Scenes(3)->Grouped, 1u);
    EXPECT_FLOAT_EQ(frames().Scenes(3)->Intervals(1), 0.5f);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "SceneCount"}));
}

TEST_F(HubFrames, FrameLimitIsEnforcedWithAMessage)
{
    hub.SetCurrentFrame(1);
    // Both requests would go past MaxFrames; each is refused with an EMDLError and adds no frame.
    EXPECT_THROW(hub.DuplicateFrame(MaxFrames), EMDLError);
    EXPECT_THROW(hub.DuplicateScene(300), EMDLError);
    EXPECT_EQ(frames().FrameCount, 6);
    // Six existing frames plus MaxFrames - 6 copies reach exactly MaxFrames, which is still
    // accepted.
    hub.DuplicateFrame(MaxFrames - 6);
    EXPECT_EQ(frames().FrameCount, MaxFrames);
}

TEST_F(HubFrames, ClipboardCopyCutAndPaste)
{
    // An empty clipboard pastes nothing but still announces.
    hub.SetCurrentFrame(2);
    recorder.clear();
    // The clipboard is still empty here, so no frame is added, yet the same three events as a real
    // paste are sent.
    hub.PasteFrame();
    EXPECT_EQ(frames().FrameCount, 6);
    EXPECT_EQ(recorder.events(), (Events{"CurrentFrame", "FrameCount", "Modify"}));

    hub.SetCurrentFrame(5);
    frames().Frames(5)->Vertex(0).x = 42;
    recorder.clear();
    hub.CopyFrame();
    // Copying only fills the clipboard; it changes neither the model nor the current frame, so no
    // event is sent.
    EXPECT_TRUE(recorder.events().empty());
    hub.SetCurrentFrame(2);
    recorder.clear();
    // The clipboard copy of run2 goes in at the current index 2 and walk2 and the frames after it
    // move up by one.
    hub.PasteFrame();
    EXPECT_EQ(frameNames(), (Names{"skin", "walk1", "run2", "walk2", "walk3", "run1", "run2"}));
    EXPECT_EQ(hub.CurrentFrameIndex, 2);
    // The pasted frame carries the edited vertex, x = 42, from run2 at the time of the copy.
    EXPECT_FLOAT_EQ(hub.GetCurrentFrame()->Vertex(0).x, 42);
    EXPECT_EQ(recorder.events(), (Events{"CurrentFrame", "FrameCount", "Modify"}));

    // Cut: copied, then deleted after the question.
    hub.SetCurrentFrame(1);
    answer(plat::PromptAnswer::Yes);
    // Seven frames before the cut, six after, with walk1 held in the clipboard.
    hub.CutFrame();
    EXPECT_EQ(frames().FrameCount, 6);
    EXPECT_EQ(frames().ClipboardFrame->GetName(), "walk1");
}

TEST_F(HubFrames, PastedFrameOfAnotherVertexCountIsRefused)
{
    hub.SetCurrentFrame(1);
    hub.CopyFrame();
    // The copy has the old vertex count, which no longer matches the model.
    addVertices(1); // the model grows after the copy
    hub.PasteFrame();
    EXPECT_EQ(frames().FrameCount, 6);
    // The refused paste leaves every frame with the model's vertex count.
    for (int i = 0; i < frames().FrameCount; ++i)
        EXPECT_EQ(frames().Frames(i)->VertexCount(), frames().ModelVertexCount());
}

TEST_F(HubFrames, MovingFramesAndScenes)
{
    recorder.clear();
    // A move onto its own place returns false, yet frame 3 becomes current and the model is
    // marked, with the events shown.
    EXPECT_FALSE(hub.MoveFrame(3, 3));
    EXPECT_EQ(hub.CurrentFrameIndex, 3);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(recorder.events(), (Events{"CurrentScene", "Modify"}));

    // The only frame of "skin" moves into run: its scene goes.
    recorder.clear();
    // Moving skin to index 5 empties its scene, so that scene is removed and skin joins the end of
    // run.
    EXPECT_TRUE(hub.MoveFrame(0, 5));
    EXPECT_EQ(frameNames(), (Names{"walk1", "walk2", "walk3", "run1", "run2", "skin"}));
    EXPECT_EQ(frames().SceneCount(), 2);
    EXPECT_EQ(recorder.events(), (Events{"CurrentFrame", "Modify", "SceneCount"}));

    // Scene 0 (walk) is moved to target 9, beyond the last scene, and the frames show it ends up
    // last.
    EXPECT_TRUE(hub.MoveScene(0, 9));
    EXPECT_EQ(frameNames(), (Names{"run1", "run2", "skin", "walk1", "walk2", "walk3"}));
    EXPECT_EQ(hub.CurrentFrameIndex, 3);
    // A move of a scene onto itself returns false, but the test expects frame 0 to become current.
    EXPECT_FALSE(hub.MoveScene(0, 0));
    EXPECT_EQ(hub.CurrentFrameIndex, 0);
}

TEST_F(HubFrames, SplitAndJoinScenes)
{
    hub.SetCurrentFrame(2); // walk2
    recorder.clear();
    frames().Scenes(1)->Grouped = 1;
    // Splitting at walk2 leaves walk1 as a one-frame scene 1 that keeps its grouped flag and
    // starts a new scene at frame 2.
    hub.SplitSceneAtFrame();
    EXPECT_EQ(frames().SceneCount(), 4);
    EXPECT_EQ(frames().SceneFrameCount(1), 1);
    EXPECT_EQ(frames().Scenes(1)->Grouped, 1u);
    EXPECT_EQ(hub.SceneFirstFrame, 2);
    EXPECT_EQ(recorder.events(), (Events{"CurrentFrame", "SceneCount", "Modify"}));

    // The first frame of a scene: nothing split, still announced.
    recorder.clear();
    // walk2 now heads its own scene, so there is nothing to split and the count stays 4.
    hub.SplitSceneAtFrame();
    EXPECT_EQ(frames().SceneCount(), 4);
    EXPECT_EQ(recorder.events(), (Events{"CurrentFrame", "SceneCount", "Modify"}));

    recorder.clear();
    // The scene holding walk2 and walk3 is joined onto the one-frame scene before it, giving a
    // three-frame scene 1 again.
    hub.AppendSceneToPrevious();
    EXPECT_EQ(frames().SceneCount(), 3);
    EXPECT_EQ(frames().SceneFrameCount(1), 3);
    EXPECT_EQ(recorder.events(), (Events{"SceneCount", "Modify"}));
}

TEST_F(HubFrames, SceneNamesKeepLettersAndDifferFromNeighbours)
{
    // run | walk: renaming walk to "run 2!" clashes with the scene before it.
    frames().MoveScene(2, 1);
    hub.SetCurrentFrame(4);
    ASSERT_EQ(hub.GetCurrentSceneName(), "walk");
    recorder.clear();
    hub.Modified = false;
    hub.SetCurrentSceneName("run 2!");
    // The test expects the digit and the punctuation to be dropped and the clash with run to give
    // "ruo", and walk2 to be renamed ruo2.
    EXPECT_EQ(hub.GetCurrentSceneName(), "ruo");
    EXPECT_EQ(frames().Frames(4)->GetName(), "ruo2");
    // A new name is an edit to save.
    EXPECT_EQ(recorder.events(), (Events{"Modify", "CurrentSceneName"}));
    EXPECT_TRUE(hub.Modified);

    hub.SetCurrentSceneName("jump");
    EXPECT_EQ(hub.GetCurrentSceneName(), "jump");

    frames().Frames(4)->SetName("jump7");
    recorder.clear();
    // The renumbering gives frame 4 the number 2 from its place in the scene, whatever number its
    // name had.
    hub.RenumberCurrentScene();
    EXPECT_EQ(frames().Frames(4)->GetName(), "jump2");
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    hub.SetCurrentSceneFrameGroup(true);
    EXPECT_TRUE(hub.CurrentSceneIsFrameGroup());
    hub.SetCurrentSceneFrameGroup(false);
    EXPECT_FALSE(hub.CurrentSceneIsFrameGroup());
}

TEST_F(HubFrames, IntervalsUseAPointWhateverTheLocale)
{
    {
        // Under a locale whose decimal separator is a comma, the texts are still read and written
        // with a point, and the padded " 2 " is accepted.
        testsupport::ScopedCommaLocale comma;
        hub.SetCurrentFrame(4);
        recorder.clear();
        hub.SetCurrentSceneIntervals({"0.1", " 2 "});
        // Each stored duration is shown with two decimals.
        EXPECT_EQ(hub.GetCurrentSceneIntervals(), (Names{"0.10", "2.00"}));

        // A comma is refused with EConvertError and too few lines for the scene's two frames with
        // EListError.
        EXPECT_THROW(hub.SetCurrentSceneIntervals({"0,5", "1"}), EConvertError);
        EXPECT_THROW(hub.SetCurrentSceneIntervals({"0.25"}), EListError);
        EXPECT_FLOAT_EQ(frames().Scenes(2)->Intervals(0), 0.1f); // a missing line stores none
    }
    // Stored durations mark the model modified; refused ones change nothing.
    EXPECT_EQ(recorder.events(), (Events{"Modify"}));
}

// The games refuse an interval that is not above 0: such a duration, or one no float holds, is
// refused with the duration named, and none of the lines is stored.
TEST_F(HubFrames, DurationsNotAboveZeroOrNotFiniteAreRefusedWhole)
{
    hub.SetCurrentFrame(4);
    hub.SetCurrentSceneIntervals({"0.1", "2"});
    model().Skins->AddSkinAfter(0);
    hub.SetCurrentSkin(0);
    ASSERT_EQ(model().Skins->Groups(0)->Count(), 2);
    hub.SetCurrentSkinGroupIntervals({"0.5", "1"});
    recorder.clear();
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"-1", "Duration 2 must be a number of seconds above 0, not '-1'"},
        {"0", "Duration 2 must be a number of seconds above 0, not '0'"},
        {"0.00", "Duration 2 must be a number of seconds above 0, not '0.00'"},
        {"1e39", "Duration 2 must be a number of seconds above 0, not '1e39'"},
        {"nan", "Duration 2 must be a number of seconds above 0, not 'nan'"},
        {"inf", "Duration 2 must be a number of seconds above 0, not 'inf'"},
        {"abc", "'abc' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same text is tried on the scene intervals and on the skin-group intervals.
        for (bool skins : {false, true}) {
            try {
                if (skins)
                    hub.SetCurrentSkinGroupIntervals({"3", c.text});
                else
                    hub.SetCurrentSceneIntervals({"3", c.text});
                // Reached only when the call throws nothing, which is counted as a failure.
                ADD_FAILURE() << "stored";
            } catch (const EConvertError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // After each refusal both lists still show their earlier values.
        EXPECT_EQ(hub.GetCurrentSceneIntervals(), (Names{"0.10", "2.00"}));
        EXPECT_EQ(hub.GetCurrentSkinGroupIntervals(), (Names{"0.50", "1.00"}));
    }
    EXPECT_TRUE(recorder.events().empty());

    // A duration left as shown keeps its exact value, even one that shows as 0.00.
    frames().Scenes(2)->SetInterval(0, 0.004f);
    // The first line matches the two-decimal display of 0.004 and keeps the exact 0.004; the
    // second line is parsed as typed.
    hub.SetCurrentSceneIntervals({"0.00", "0.004"});
    EXPECT_FLOAT_EQ(frames().Scenes(2)->Intervals(0), 0.004f);
    EXPECT_FLOAT_EQ(frames().Scenes(2)->Intervals(1), 0.004f);
}

TEST_F(HubFrames, SkinBaseFrameIsRebuilt)
{
    recorder.clear();
    // Rebuilding returns the model's skin frame, leaves frame 0 current and sends SceneCount among
    // its events, with Modify last.
    TMDLFrame* skin = hub.ReconstructSkinBaseFrame();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin, model().SkinFrame());
    EXPECT_EQ(hub.CurrentFrameIndex, 0);
    EXPECT_EQ(recorder.events().back(), "Modify");
    EXPECT_NE(std::find(recorder.events().begin(), recorder.events().end(), "SceneCount"),
              recorder.events().end());

    TMDLEditor idle;
    // An editor with no model loaded has no skin frame to rebuild and returns nullptr.
    EXPECT_EQ(idle.ReconstructSkinBaseFrame(), nullptr);
}

TEST(HubFrameNames, NamesAndSequencesOfMeshFiles)
{
    struct Case {
        const char* file;
        const char* frame;
        int number;
    } cases[] = {
        {"/m/walk1.obj", "walk1", 1},    {"/m/run_01.lwo", "01", 1},   {"/m/Big_Jump_12.x.lwo", "jump_12", -1},
        {"/m/stand.dxf", "stand", -1},   {"/m/a.b/pose20.hrc", "pose20", 20},
        {"/m/averyveryverylongname.lwo", "averyveryverylo", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameNameFromFile(c.file), c.frame) << c.file;
        EXPECT_EQ(SequenceNumber(c.file), c.number) << c.file;
    }
    // Names in the same folder that differ only in letter case and the trailing number share a
    // sequence; another folder or another stem does not.
    EXPECT_TRUE(SameSequence("/m/Walk1.lwo", "/m/WALK22.lwo"));
    EXPECT_FALSE(SameSequence("/m/walk1.lwo", "/n/walk1.lwo"));
    EXPECT_FALSE(SameSequence("/m/walk1.lwo", "/m/run1.lwo"));
    std::vector<std::string> names{"w10.lwo", "w2.lwo", "w.lwo", "w1.lwo"};
    // A name without a number (-1) sorts first, and the numbers compare as numbers, so 10 comes
    // after 2.
    SortBySequenceNumber(names);
    EXPECT_EQ(names, (Names{"w.lwo", "w1.lwo", "w2.lwo", "w10.lwo"}));
}

TEST_F(HubFrames, FramesGoOutAsMeshFilesAndComeBackAsScenes)
{
    testsupport::TempDir dir;
    hub.SetCurrentFrame(2);
    for (int i = 1; i <= 3; ++i)
        frames().Frames(i)->Vertex(2).x = float(10 * i);
    // Exporting the walk scene writes one numbered file per frame, counted from 0.
    hub.ExportScene((dir / "walk.lwo").string());
    for (const char* f : {"walk0.lwo", "walk1.lwo", "walk2.lwo"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
    hub.SetCurrentFrame(5);
    frames().Frames(5)->Vertex(2).x = 99;
    recorder.clear();
    // Exporting only writes files: no event is recorded for either call.
    hub.ExportFrame((dir / "run_01.lwo").string());
    hub.ExportAllFrames((dir / "all.lwo").string());
    // The all-frames export names each file after the chosen name, the scene name and the frame's
    // number within its scene.
    for (const char* f : {"all_skin0.lwo", "all_walk2.lwo", "all_run1.lwo"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
    EXPECT_TRUE(recorder.events().empty());

    hub.SetCurrentFrame(2);
    recorder.clear();
    // The five paths are given out of order; the expected names show that they come back as a
    // scene 01 from run_01 and a scene walk0 to walk2 sorted by number, with the WALK1 path adding
    // no frame of its own.
    hub.ImportFrames({(dir / "walk2.lwo").string(), (dir / "run_01.lwo").string(), (dir / "walk0.lwo").string(),
                      (dir / "walk1.lwo").string(), (dir / "WALK1.lwo").string()});
    EXPECT_EQ(recorder.events(), (Events{"Modify", "SceneCount"}));
    EXPECT_EQ(frameNames(), (Names{"skin", "walk1", "walk2", "walk3", "run1", "run2", "01", "walk0", "walk1",
                                   "walk2"}));
    // The imported frames go after the existing ones, so the current frame stays walk2.
    EXPECT_EQ(hub.CurrentFrameIndex, 2);
    // Frame 6 is run_01, exported from run2 after its x was set to 99; frames 7 and 9 are walk0
    // and walk2 with x 10 and 30.
    EXPECT_FLOAT_EQ(frames().Frames(6)->Vertex(2).x, 99);
    EXPECT_FLOAT_EQ(frames().Frames(7)->Vertex(2).x, 10);
    EXPECT_FLOAT_EQ(frames().Frames(9)->Vertex(2).x, 30);
    EXPECT_FLOAT_EQ(frames().Frames(9)->Vertex(1).y, 3);
}

TEST_F(HubFrames, NumberedMeshFilesAlreadyThereAreReplacedOnlyWhenTheUserSaysSo)
{
    // The save dialog asks about the name chosen; the files written are numbered ones.
    testsupport::TempDir dir;
    // keep writes a placeholder file that is not a mesh of this model, and kept checks whether its
    // text is still unchanged.
    auto keep = [&](const char* name) {
        std::ofstream(dir / name, std::ios::binary) << "not a mesh of this model";
    };
    auto kept = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == "not a mesh of this model";
    };
    keep("walk1.lwo");
    keep("all_run0.lwo");
    hub.SetCurrentFrame(2);
    struct Case { std::function<void()> run; const char* file; const char* fresh; };
    // In each case the existing file is one of the numbered names the export would write, not the
    // name passed in, and fresh is another file that export would create.
    const Case cases[] = {
        {[&] { hub.ExportScene((dir / "walk.lwo").string()); }, "walk1.lwo", "walk0.lwo"},
        {[&] { hub.ExportAllFrames((dir / "all.lwo").string()); }, "all_run0.lwo", "all_skin0.lwo"},
    };
    for (const Case& c : cases) {
        prompts.asked.clear();
        answer(plat::PromptAnswer::No);
        // The answer No must leave the existing file untouched and write no other file either.
        c.run();
        ASSERT_EQ(prompts.asked.size(), 1u) << c.file;
        EXPECT_NE(prompts.asked[0].text.find(c.file), std::string::npos) << prompts.asked[0].text;
        EXPECT_TRUE(kept(c.file)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(dir / c.fresh)) << c.fresh;

        answer(plat::PromptAnswer::Yes);
        // The answer Yes replaces the existing file and writes the rest.
        c.run();
        EXPECT_FALSE(kept(c.file)) << c.file;
        EXPECT_TRUE(std::filesystem::exists(dir / c.fresh)) << c.fresh;
    }
}

TEST_F(HubFrames, SceneNamesFromAFileCannotLeadFramesOutOfTheFolder)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "out");
    // Scene names taken from frame names such as ../x1 contain a path step.
    frames().Frames(4)->SetName("../x1");
    frames().Frames(5)->SetName("../x2");
    hub.ExportAllFrames((dir / "out" / "all.lwo").string());
    // The slash is turned into an underscore, so the file stays in the out folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "all_.._x0.lwo"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x0.lwo"));
    int outside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        outside += e.is_regular_file() ? 1 : 0;
    // No file may appear in the parent folder.
    EXPECT_EQ(outside, 0);
}

TEST_F(HubFrames, ImportStopsAtAMeshOfAnotherTriangleCount)
{
    testsupport::TempDir dir;
    hub.SetCurrentFrame(1);
    // a1 holds the mesh with the fixture's two triangles; b1 is written after a third triangle is
    // added.
    hub.ExportFrame((dir / "a1.lwo").string());
    addTriangle(1, 2, 3);
    hub.ExportFrame((dir / "b1.lwo").string());
    // Removing the added triangle brings the model back to two triangles, so a1 matches and b1
    // does not.
    model().Triangles->Delete(2);
    recorder.clear();
    hub.ImportFrames({(dir / "a1.lwo").string(), (dir / "b1.lwo").string()});
    // a1 is kept, b1's scene is dropped, the user was told, and no scene event follows.
    EXPECT_EQ(frames().SceneCount(), 4);
    EXPECT_EQ(frames().Frames(frames().FrameCount - 1)->GetName(), "a1");
    EXPECT_EQ(recorder.events(), Events{"Modify"});
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_NE(prompts.asked.back().text.find("does not match"), std::string::npos);

    recorder.clear();
    // A missing file throws; the scene count stays 4, Modify is still recorded and notifications
    // are not left suspended.
    EXPECT_THROW(hub.ImportFrames({(dir / "missing1.lwo").string()}), Exception);
    EXPECT_EQ(frames().SceneCount(), 4);
    EXPECT_EQ(recorder.events(), Events{"Modify"});
    EXPECT_FALSE(hub.NotificationsSuspended);
}

} // namespace
