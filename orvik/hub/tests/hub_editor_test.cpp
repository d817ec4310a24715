// The hub itself: access, current items and their events, settings, observers, loading
// and resetting, the editor's palette.
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "orvik/colour/DefPal.h"
#include "orvik/hub/tests/hub_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;
using hub_test::TRecorder;

namespace {

class HubEditor : public ::testing::Test, public THubFixture {
protected:
    // skin(1) walk(3) run(2): flat frames 0 | 1 2 3 | 4 5
    void SetUp() override
    {
        addScene("walk", 3);
        addScene("run", 2);
        // Cleared last, so each test's event checks see only what its own calls cause and not the
        // events from building the scenes.
        recorder.clear();
    }
};

// Request 1 makes the hub and request 0 returns the one that exists, which is also what
// MDLEditor() returns. Any other request, 3 here, throws an Exception whose text names the
// request.
TEST(HubAccess, RoutineMakesForgetsAndRefuses)
{
    TMDLEditor* made = AccessInstance(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AccessInstance(0), made);
    EXPECT_EQ(&MDLEditor(), made);
    try {
        AccessInstance(3);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Illegal request 3 in AccessInstance");
    }
    // An observer made in code registers through Attach with the one hub, and leaves it
    // when it goes.
    {
        TRecorder r;
        r.observer.Attach();
        // A count of 1 shows that Attach registered the observer with the instance AccessInstance
        // made, with no hub passed to it.
        EXPECT_EQ(made->ObserverCount(), 1);
        made->SetCurrentColor(7);
        EXPECT_EQ(r.events(), Events{"CurrentColor"});
    }
    // The recorder's scope has ended, so its destruction has already taken it off the hub.
    EXPECT_EQ(made->ObserverCount(), 0);
    // Deleted only after the observer has gone, so that request 0 can then show the forgotten
    // instance as nullptr.
    delete made; // its destructor forgets it
    EXPECT_EQ(AccessInstance(0), nullptr);
}

TEST(HubLife, StartsUnusableAndNewModelHasDefaults)
{
    // A hub with no model is unusable: it has no current frame, it has no scenes, and AddSkin
    // refuses with -1. Its colour and pen defaults are still set.
    TMDLEditor hub;
    EXPECT_FALSE(hub.ModelUsable());
    EXPECT_EQ(hub.GetCurrentFrame(), nullptr);
    EXPECT_EQ(hub.SceneCount(), 0);
    EXPECT_EQ(hub.AddSkin(), -1);
    EXPECT_EQ(hub.PantsColor, 6);
    EXPECT_EQ(hub.ShirtColor, 1);
    EXPECT_EQ(hub.PenSize, -1);
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);

    TRecorder r;
    hub.AddObserver(&r.observer);
    hub.SetGamma(3); // unusable: stored, not announced
    EXPECT_EQ(hub.Gamma, 3);
    // Set true beforehand so the test can see that NewModel clears it.
    hub.Modified = true;
    hub.NewModel();
    // The order is checked: NewModel sends Modify first and MDL after it.
    EXPECT_EQ(r.events(), (Events{"Modify", "MDL"}));
    EXPECT_FALSE(hub.Modified);
    ASSERT_TRUE(hub.ModelUsable());
    // The default model has one frame named "skin", one skin and one object.
    EXPECT_EQ(hub.Model->Frames->FrameCount, 1);
    EXPECT_EQ(hub.GetCurrentFrame()->GetName(), "skin");
    EXPECT_EQ(hub.SkinCount(), 1);
    EXPECT_EQ(hub.ObjectCount(), 1);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    EXPECT_EQ(hub.CurrentSkinVertexIndex, -1);
}

TEST_F(HubEditor, SetCurrentFrameClampsAndSendsExactlyOneEvent)
{
    // Each case gives a start frame, a target, the index expected after clamping, and the single
    // event expected. With the flat frames 0 | 1 2 3 | 4 5, -5 clamps to 0 and 1000 clamps to 5. A
    // move within the walk scene (1 to 2) is a CurrentFrame event, while 3 to 4 crosses into run
    // and is a CurrentScene event. A call that keeps the same frame still sends CurrentFrame.
    struct Case {
        int from, to, expected;
        const char* event;
    } cases[] = {
        {2, -5, 0, "CurrentScene"},  {0, 1000, 5, "CurrentScene"}, {1, 2, 2, "CurrentFrame"},
        {3, 4, 4, "CurrentScene"},   {2, 2, 2, "CurrentFrame"},    {5, 5, 5, "CurrentFrame"},
    };
    for (const Case& c : cases) {
        hub.SetCurrentFrame(c.from);
        // Cleared between the two calls, so only the event of the move under test is compared.
        recorder.clear();
        hub.SetCurrentFrame(c.to);
        EXPECT_EQ(hub.CurrentFrameIndex, c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(recorder.events(), Events{c.event}) << c.from << "->" << c.to;
    }
    // Frame 2 lies in walk, frames 1 to 3, so the scene bounds are 1 and 3 and the current scene
    // is Scenes(1).
    hub.SetCurrentFrame(2);
    EXPECT_EQ(hub.SceneFirstFrame, 1);
    EXPECT_EQ(hub.SceneLastFrame, 3);
    EXPECT_EQ(hub.SceneFrameCount, 3);
    EXPECT_EQ(hub.CurrentSceneFrameCount(), 3);
    EXPECT_EQ(hub.GetCurrentScene(), frames().Scenes(1));
}

TEST_F(HubEditor, CurrentObjectAndItsPose)
{
    // Adding an object under the root gives the highest object index, so 99 clamps to arm and -3
    // clamps to 0. Each call sends CurrentObject.
    const int arm = model().Objects->AddObject(model().Objects->Root());
    hub.SetCurrentFrame(4);
    recorder.clear();
    hub.SetCurrentObject(99);
    EXPECT_EQ(hub.CurrentObjectIndex, arm);
    hub.SetCurrentObject(-3);
    EXPECT_EQ(hub.CurrentObjectIndex, 0);
    EXPECT_EQ(recorder.events(), (Events{"CurrentObject", "CurrentObject"}));
    hub.SetCurrentObject(arm);
    EXPECT_EQ(hub.GetCurrentObject(), model().Objects->Objects(arm));
    // The current mesh is the current frame's mesh for the current object.
    EXPECT_EQ(hub.GetCurrentMesh(), frames().Frames(4)->Meshes(arm));
    EXPECT_EQ(hub.IndexOfFrame(frames().Frames(4)), 4);
    EXPECT_EQ(hub.IndexOfSkin(model().Skins->Skins(0)), 0);
    // The count is three: the skin scene plus walk and run.
    EXPECT_EQ(hub.SceneCount(), 3);
}

TEST_F(HubEditor, SetCurrentSkinFollowsThePaletteMode)
{
    // The model now has skins 0, 1 and 2, so 9 clamps to 2 and -1 clamps to 0.
    model().Skins->AddSkinAfter(0);
    model().Skins->AddSkinAfter(1);
    model().Properties->GlobalPalette = false;
    hub.SetCurrentSkin(9);
    EXPECT_EQ(hub.CurrentSkinIndex, 2);
    // With per-skin palettes a skin change is announced as Palette. Under the global palette it is
    // announced as CurrentSkin.
    EXPECT_EQ(recorder.events(), Events{"Palette"});

    recorder.clear();
    model().Properties->GlobalPalette = true;
    hub.SetCurrentSkin(-1);
    EXPECT_EQ(hub.CurrentSkinIndex, 0);
    EXPECT_EQ(recorder.events(), Events{"CurrentSkin"});
}

TEST_F(HubEditor, CurrentVertexKeepsOrReplacesTheSelection)
{
    addVertices(6);
    selectVertices({1, 3, 4});
    // Vertex 3 is already selected, so the selection of three is kept. Unselected vertex 5
    // replaces the selection with itself alone, and -1 clears it. Each call sends one
    // CurrentVertex event.
    hub.SetCurrentVertex(3);
    EXPECT_EQ(hub.SelectedVertexCount(), 3);
    EXPECT_EQ(hub.CurrentVertexIndex, 3);
    hub.SetCurrentVertex(5);
    EXPECT_EQ(hub.SelectedVertexCount(), 1);
    EXPECT_TRUE(frames().VertexInfo(5).Selected);
    hub.SetCurrentVertex(-1);
    EXPECT_EQ(hub.SelectedVertexCount(), 0);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    EXPECT_EQ(recorder.events(), (Events{"CurrentVertex", "CurrentVertex", "CurrentVertex"}));

    // The same rules for skin vertices.
    for (int i = 0; i < 3; ++i)
        model().SkinVertices->Add(MakeSkinVertex(i, i, 0));
    (*model().SkinVertices)[0].Selected = 1;
    (*model().SkinVertices)[1].Selected = 1;
    recorder.clear();
    // Skin vertex 1 was selected, so 0 stays selected. Skin vertex 2 was not, so the selection is
    // replaced and 0 drops out.
    hub.SetCurrentSkinVertex(1);
    EXPECT_TRUE((*model().SkinVertices)[0].Selected);
    hub.SetCurrentSkinVertex(2);
    EXPECT_FALSE((*model().SkinVertices)[0].Selected);
    EXPECT_EQ(hub.CurrentSkinVertexIndex, 2);
    EXPECT_EQ(recorder.events(), (Events{"CurrentSkinVertex", "CurrentSkinVertex"}));
}

TEST_F(HubEditor, CurrentTriangleSelectsItsCornersQuietly)
{
    addVertices(5);
    addTriangle(0, 1, 2);
    addTriangle(4, 2, 3);
    // Triangle 1 has corners 4, 2 and 3. All three become selected and its first corner, 4,
    // becomes the current vertex. Only CurrentTriangle is sent, with no CurrentVertex. Vertex 0
    // belongs only to triangle 0, so it stays unselected.
    hub.SetCurrentTriangle(1);
    EXPECT_EQ(recorder.events(), Events{"CurrentTriangle"});
    EXPECT_EQ(hub.CurrentVertexIndex, 4);
    EXPECT_EQ(hub.SelectedVertexCount(), 3);
    EXPECT_FALSE(frames().VertexInfo(0).Selected);
    EXPECT_TRUE((*model().Triangles)[1].Selected);

    // Tool 2 to 1 drops the triangle selection; 1 to 2 leaves it.
    hub.CurrentTool = ToolTriangle;
    recorder.clear();
    hub.SetCurrentTool(ToolVertex);
    // Going from the triangle tool to the vertex tool sends CurrentTriangle before CurrentTool. It
    // clears the current triangle, the triangle selection and the vertex selection.
    EXPECT_EQ(recorder.events(), (Events{"CurrentTriangle", "CurrentTool"}));
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);
    EXPECT_EQ(hub.SelectedTriangleCount(), 0);
    EXPECT_EQ(hub.SelectedVertexCount(), 0);

    hub.SetCurrentTriangle(0);
    recorder.clear();
    hub.SetCurrentTool(ToolTriangle);
    EXPECT_EQ(recorder.events(), Events{"CurrentTool"});
    EXPECT_EQ(hub.CurrentTriangleIndex, 0);
}

TEST_F(HubEditor, SettingsAndModifiedAnnounceEveryCall)
{
    // The second call changes nothing and is still announced. The events come in call order.
    hub.SetModified(false);
    hub.SetModified(false);
    hub.SetGamma(2);
    hub.SetPantsColor(3);
    hub.SetShirtColor(4);
    hub.SetCurrentColor(200);
    EXPECT_EQ(recorder.events(),
              (Events{"Modify", "Modify", "Gamma", "PantsColor", "ShirtColor", "CurrentColor"}));
    EXPECT_EQ(hub.CurrentColor, 200);
    EXPECT_EQ(hub.PantsColor, 3);
}

TEST_F(HubEditor, NestedSelectionUpdatesSendOneEventAtTheOutermostEnd)
{
    hub.BeginSelectionUpdate();
    hub.BeginSelectionUpdate();
    hub.EndSelectionUpdate();
    EXPECT_TRUE(recorder.events().empty());
    hub.EndSelectionUpdate();
    // Only the outermost End sends Selection, and the depth counter is back to 0.
    EXPECT_EQ(recorder.events(), Events{"Selection"});
    EXPECT_EQ(hub.SelectionUpdateCount, 0);
}

TEST_F(HubEditor, NewFillColorTakesTheNearestPaletteEntry)
{
    const TWinGPalette& palette = hub.GetCurrentColorMap().Palette();
    // Squared RGB distance over all 256 entries. A strict less-than keeps the first of equal
    // candidates.
    auto nearest = [&](int r, int g, int b) {
        int best = 0;
        long bestD = -1;
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t q = palette.Entries(i);
            const long dr = QuadRed(q) - r, dg = QuadGreen(q) - g, db = QuadBlue(q) - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD)
                best = i, bestD = d;
        }
        return best;
    };
    struct Case {
        TColor colour;
        int r, g, b;
    } cases[] = {
        {RGB(200, 30, 20), 200, 30, 20},
        {RGB(0, 0, 0), 0, 0, 0},
        {0x80000005u, 255, 255, 255}, // the system's window colour
    };
    // The palette colours are compared rather than the indices, because another index with the
    // same colour is also a correct match.
    for (const Case& c : cases) {
        hub.SetNewFillColor(c.colour);
        std::uint8_t fill = 0;
        // Reads back the fill index that SetNewFillColor gave the bitmap.
        TMDLBitmap::AccessFillColor(0, fill);
        const std::uint32_t got = palette.Entries(fill), want = palette.Entries(nearest(c.r, c.g, c.b));
        EXPECT_EQ(got, want) << std::hex << c.colour;
        // The hub keeps the colour as requested, not the palette match.
        EXPECT_EQ(hub.NewFillColor, c.colour);
    }
}

TEST_F(HubEditor, EditorPaletteKeepsBrightColoursAndReservesSystemColours)
{
    hub.UpdatePalette();
    TWinGColorMap& source = hub.GetCurrentColorMap();
    TWinGColorMap& editor = *hub.ColorMap;
    // An identity palette with the system colours at entries 0 and 255.
    EXPECT_TRUE(editor.Palette().Identity());
    EXPECT_EQ(editor.Palette().Entries(0), TWinGPalette::SystemColor(0));
    EXPECT_EQ(editor.Palette().Entries(255), TWinGPalette::SystemColor(255));
    // The test samples rows 0, 9, …, 63 and every fifth column. Colours with brightness below 20
    // are skipped, so only brighter ones must keep their exact RGB. The count of more than 100
    // checked makes sure the skipping has not emptied the test.
    int checked = 0;
    for (int row = 0; row < 64; row += 9)
        for (int c = 0; c < 256; c += 5) {
            const std::uint32_t want = source.Palette().Entries(source.Light(row, c));
            if (TWinGPalette::Brightness(want) < 20)
                continue;
            EXPECT_EQ(editor.Palette().Entries(editor.Light(row, c)), want) << row << "," << c;
            ++checked;
        }
    EXPECT_GT(checked, 100);
    for (int a = 0; a < 256; a += 17)
        for (int b = 0; b < 256; b += 13) {
            const std::uint32_t want = source.Palette().Entries(source.Blend(a, b));
            if (TWinGPalette::Brightness(want) >= 20) {
                EXPECT_EQ(editor.Palette().Entries(editor.Blend(a, b)), want);
            }
        }
}

TEST(HubEditorSkinPalette, EditorBlendTableTakesTheSameRemapAsItsLightRows)
{
    // A Quake II skin brings its own palette, whose tables are worked out as it is read.
    DropCalculatedColorTables();
    TMDLEditor hub;
    hub.ImportByFileName(testsupport::fixture("md2/sydney.md2"));
    hub.ImportSkinReplace(testsupport::fixture("md2/sydney.bmp"), true);
    ASSERT_FALSE(hub.Model->Properties->GlobalPalette);
    TWinGColorMap& source = hub.GetCurrentColorMap();
    ASSERT_NE(&source, &DefaultColorMap());
    TWinGColorMap& editor = *hub.ColorMap;
    // Which editor entry each source entry became, as the light rows show it.
    std::array<int, 256> remap;
    remap.fill(-1);
    int moved = 0;
    // Builds the map from each source index to the editor index it became across all 64 light
    // rows. The assert requires each source index to go to a single editor index. moved counts the
    // distinct indices that were sent elsewhere.
    for (int i = 0; i < 64 * 256; ++i) {
        const int from = source.LightTable()[i], to = editor.LightTable()[i];
        ASSERT_TRUE(remap[std::size_t(from)] < 0 || remap[std::size_t(from)] == to) << from;
        moved += remap[std::size_t(from)] < 0 && from != to;
        remap[std::size_t(from)] = to;
    }
    EXPECT_GT(moved, 0); // the editor's palette is not the skin's
    int checked = 0;
    // Each blend result whose index appears in the light rows must come out through the same
    // remap. More than 60000 of the 65536 pairs have to be covered.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const int want = remap[source.Blend(a, b)];
            if (want >= 0) {
                ASSERT_EQ(editor.Blend(a, b), want) << a << "," << b;
                ++checked;
            }
        }
    EXPECT_GT(checked, 60000);
}

// ---- observers

TEST_F(HubEditor, SuspendedDisabledAndDoubleRegistration)
{
    // While suspended, nothing is delivered, and nothing is replayed after the flag is cleared.
    hub.NotificationsSuspended = true;
    hub.SetCurrentColor(1);
    hub.SetModified(true);
    hub.NotificationsSuspended = false;
    EXPECT_TRUE(recorder.events().empty());

    // A disabled observer misses the event for good. It receives only events sent after it is
    // enabled again.
    recorder.observer.Enabled = false;
    hub.SetCurrentColor(2);
    recorder.observer.Enabled = true;
    hub.SetCurrentColor(3);
    EXPECT_EQ(recorder.events(), Events{"CurrentColor"});

    // Registering the same observer twice still counts it once, so it gets one Joints event.
    hub.AddObserver(&recorder.observer);
    EXPECT_EQ(hub.ObserverCount(), 1);
    recorder.clear();
    hub.NotifyJointsChange();
    EXPECT_EQ(recorder.events(), Events{"Joints"});
    ASSERT_FALSE(recorder.senders.empty());
    // The handler's argument is the observer itself.
    EXPECT_EQ(recorder.senders.back(), &recorder.observer);
}

TEST_F(HubEditor, ObserversAreCalledInRegistrationOrder)
{
    Events log;
    TRecorder a(&log, "a:"), b(&log, "b:");
    // Taken off so the log holds only a and b, which are called in the order they were added (b
    // first).
    hub.RemoveObserver(&recorder.observer);
    hub.AddObserver(&b.observer);
    hub.AddObserver(&a.observer);
    hub.SetGamma(1);
    EXPECT_EQ(log, (Events{"b:Gamma", "a:Gamma"}));
    hub.RemoveObserver(&b.observer);
    log.clear();
    hub.SetGamma(2);
    EXPECT_EQ(log, Events{"a:Gamma"});
}

TEST_F(HubEditor, HandlersThatRegisterOrUnregisterDuringABroadcast)
{
    Events log;
    TRecorder late(&log, "late:");
    auto victim = std::make_unique<TRecorder>(&log, "victim:");
    TRecorder first(&log, "first:");
    hub.RemoveObserver(&recorder.observer);
    // Replacing the handler drops the recorder's own logging of Gamma, so it logs by hand. During
    // this broadcast, late is added and victim is destroyed. late misses the current Gamma event
    // and victim receives nothing. The next broadcast reaches first and then late.
    first.observer.OnGammaChange = [&](TMDLObserver*) {
        log.push_back("first:Gamma");
        hub.AddObserver(&late.observer);
        victim.reset(); // unregisters itself from the hub as it goes
    };
    hub.AddObserver(&first.observer);
    hub.AddObserver(&victim->observer);
    hub.SetGamma(5);
    EXPECT_EQ(log, Events{"first:Gamma"});
    log.clear();
    hub.SetPantsColor(2);
    EXPECT_EQ(log, (Events{"first:PantsColor", "late:PantsColor"}));
}

TEST(HubObserverLife, AnObserverOutlivingItsHubIsHarmless)
{
    // The hub is destroyed first, and then the observer that was registered with it. The test
    // passes if that later destruction goes through.
    auto observer = std::make_unique<TRecorder>();
    {
        TMDLEditor hub;
        hub.AddObserver(&observer->observer);
    }
    observer.reset();
    SUCCEED();
}

// ---- loading

// A format of the test's own: reads one byte; "F" fails, anything else makes a model of
// three frames in two scenes.
class TTinyFormat : public TImpExpFormat {
public:
    explicit TTinyFormat(TMDLEditor& hub) : hub_(hub) {}
    bool CanImport() override { return true; }
    void GetDescription(std::string& t) override { t = "Tiny"; }
    void GetExtension(std::string& t) override { t = "tny"; }
    // One byte 'F' raises the error with this text. Any other byte builds scene 0 with frame "a"
    // and scene 1 with "b1" and "b2", so the flat frames are 0 | 1 2.
    void ImportFromStream(TStream& s) override
    {
        char c = 0;
        s.Read(&c, 1);
        if (c == 'F')
            Error("Tiny file is broken");
        TMDL& m = hub_.CurrentModel();
        m.Clear();
        for (int g = 0; g < 2; ++g) {
            TMDLFrameGroup* scene = m.Frames->AddScene();
            for (int k = 0; k <= g; ++k)
                scene->NewFrame()->SetName(g ? "b" + std::to_string(k + 1) : "a");
        }
        // After the scenes are filled, the flat frame index is rebuilt, the objects are
        // reconstructed and a skin is ensured, before the hub takes the model.
        m.Frames->RebuildIndex();
        m.Objects->ReconstructObjects(false);
        m.Skins->EnsureSkin();
    }

private:
    TMDLEditor& hub_;
};

TEST(HubLoad, AFailingReaderLeavesTheDefaultModelAndOneEvent)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "bad.tny", "F");
    testsupport::writeText(dir / "good.tny", "G");
    TMDLEditor hub;
    RegisterFormat(hub, new TTinyFormat(hub));
    TRecorder r;
    hub.AddObserver(&r.observer);

    // Set out of range before loading. The good load clamps it to 2, the last of the three frames,
    // and frame 2 lies in the scene that starts at 1.
    hub.CurrentFrameIndex = 50;
    hub.ImportByFileName((dir / "good.tny").string());
    EXPECT_EQ(r.events(), Events{"MDL"});
    EXPECT_EQ(hub.CurrentFrameIndex, 2); // the old index clamped to the new model
    EXPECT_EQ(hub.SceneFirstFrame, 1);
    EXPECT_EQ(hub.CurrentVertexIndex, -1);
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);

    r.clear();
    try {
        // A failed read still sends one MDL event. It leaves the default model, with one frame
        // named "skin" and one skin, and does not leave notifications suspended.
        hub.ImportByFileName((dir / "bad.tny").string());
        FAIL() << "no exception";
    } catch (const EImpExpError& e) {
        EXPECT_STREQ(e.what(), "Tiny file is broken");
    }
    EXPECT_EQ(r.events(), Events{"MDL"});
    EXPECT_TRUE(hub.ModelValid);
    ASSERT_TRUE(hub.ModelUsable());
    EXPECT_EQ(hub.Model->Frames->FrameCount, 1);
    EXPECT_EQ(hub.Model->Frames->Frames(0)->GetName(), "skin");
    EXPECT_EQ(hub.SkinCount(), 1);
    EXPECT_FALSE(hub.NotificationsSuspended);

    r.clear();
    // A file whose extension no registered format takes also throws EImpExpError. It sends MDL and
    // leaves a usable model.
    EXPECT_THROW(hub.ImportByFileName((dir / "model.xyz").string()), EImpExpError);
    EXPECT_EQ(r.events(), Events{"MDL"});
    EXPECT_TRUE(hub.ModelUsable());
}

TEST(HubLoad, RealQuakeModelThroughTheRegisteredFormats)
{
    testsupport::TempDir dir;
    const auto path = dir.copyFixture("mdl/armor.mdl");
    TMDLEditor hub;
    TRecorder r;
    hub.AddObserver(&r.observer);
    hub.ImportByFileName(path.string());
    EXPECT_EQ(r.events(), Events{"MDL"});
    ASSERT_TRUE(hub.ModelUsable());
    EXPECT_GT(hub.Model->Triangles->Count(), 0);
    // Frame 0 holds a vertex for each of the model's vertices.
    EXPECT_EQ(hub.Model->Frames->Frames(0)->VertexCount(), hub.Model->Frames->ModelVertexCount());

    // Saved under another format and read back: the same mesh.
    const int triangles = hub.Model->Triangles->Count();
    const int vertices = hub.Model->Frames->ModelVertexCount();
    hub.ExportByFileName((dir / "copy.mdo").string());
    // The hub is emptied before the reimport, so the counts compared below come from the saved
    // file.
    hub.NewModel();
    hub.ImportByFileName((dir / "copy.mdo").string());
    EXPECT_EQ(hub.Model->Triangles->Count(), triangles);
    EXPECT_EQ(hub.Model->Frames->ModelVertexCount(), vertices);
}

} // namespace
