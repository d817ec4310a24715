/*
 * Drives the level editor's main frame through its public slots and fields: start-up checks of the
 * settings file and game program, grid and snap keys, opening, saving, importing and reverting
 * levels, the property page for the tree's selection, entity attributes, the face dialog and the
 * close questions. Most tests use FrameTest, which writes a found game with grid size 48 into a
 * temporary program folder, then builds and shows the frame. Prompts are scripted: file choices
 * and answers are queued in prompts.files and prompts.answers before the call that asks, and each
 * question is recorded in prompts.asked. Closed windows are deleted later, so posted
 * DeferredDelete events are sent before child counts are checked.
 */
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/sketa.h"

#include "platform/core/profile.h"
#include "platform/core/strings.h"
#include "platform/core/prompts.h"
#include "testsupport/screenshot.h"
#include "level-editor-mdi/gui/tests/frame_support.h"
#include "testsupport/testsupport.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/gui/v1texviewer.h"
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/menulist.h"
#include "level-editor/common/widgets/tree2view.h"
#include "level-editor/common/widgets/tests/wadbuilder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

// The exact warning raised by a new level or an export when the settings list no texture archive.
// The fixture's settings have no [wad] section, so the frame always gives it there. Its lines are
// joined by carriage returns.
const char* const noTextures =
    "Warning: you currently have no textures available.\rYour level will not build correctly. To make textures\r"
    "available, select \"Texture Wads\" from the Preferences menu.";

// Fresh program folder and frame for each test. Members are built in declaration order, so dir
// exists before programDir reads its path, and prompts exists before the frame that is handed it.
struct FrameTest : ::testing::Test {
    testsupport::TempDir dir;
    // Points SUITE_PROGRAM_DIR at the temporary folder, so the program folder the frame uses is
    // this one.
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    // Held by pointer so that a test can destroy the frame early with reset() and then read what
    // it wrote to the settings file.
    std::unique_ptr<TSketa> frame;

    void SetUp() override
    {
        // 48 is not a power of two, and the grid-key cases depend on this: from 48, '+' gives 64
        // and '-' gives 16.
        WriteFoundGame(dir, "GridSize=48\r\n");
        frame = std::make_unique<TSketa>(prompts, dir / "vantor1.INI");
        // Start must succeed, because the settings name an existing game program. An ASSERT here
        // ends the test before its body runs.
        ASSERT_TRUE(frame->SketaCreate());
        frame->resize(1000, 700);
        frame->show();
    }
    void TearDown() override { frame.reset(); }
};

} // namespace

// A first start beside the installed starter library: the game program has no extension, its
// maps folder is made as the engine names it, and both template trees show the library.
TEST(FrameStart, ProgramWithoutExtensionAndTheInstalledLibrary)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    // Copies the installed brush, entity and group template folders from the build folder, so the
    // trees are filled from the real starter library.
    for (const char* folder : {"brush", "entity", "group"})
        fs::copy(fs::path(SUITE_BIN_DIR) / folder, dir / folder, fs::copy_options::recursive);
    dir.copyFixture("palette/palette.lmp", "palette.lmp");
    fs::create_directories(dir / "games/quake");
    testsupport::writeText(dir / "games/quake/quakespasm", "program");
    plat::ScriptedPrompts prompts;
    // The settings file does not exist yet, so the frame asks for the program. This queued path
    // answers the file chooser.
    prompts.files = {(dir / "games/quake/quakespasm").string()};
    {
        TSketa frame(prompts, dir / "vantor1.INI");
        ASSERT_TRUE(frame.SketaCreate());
        // One open dialog was shown, and its filter list starts with "All files|*.*|" so that a
        // program with no extension can be picked.
        ASSERT_EQ(prompts.openFilters.size(), 1u);
        EXPECT_EQ(prompts.openFilters[0].rfind("All files|*.*|", 0), 0u) << "every file is offered first";
        EXPECT_TRUE(fs::is_directory(dir / "games/quake/id1/maps"));
        // Walks every node of a tree in order and collects the text of each node whose parent has
        // the given text. Any parent with that text matches, at any depth.
        auto children = [](vantor::TTree2View* tree, const std::string& text) {
            std::vector<std::string> names;
            for (vantor::TTree2Node* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
                if (n->GetParent() && n->GetParent()->Text() == text)
                    names.push_back(n->Text());
            return names;
        };
        const std::vector<std::string> monsters = children(frame.tvEntity, "monsters");
        EXPECT_GE(monsters.size(), 15u);
        EXPECT_NE(std::find(monsters.begin(), monsters.end(), "monster_shambler"), monsters.end());
        EXPECT_FALSE(children(frame.tvEntity, "doors").empty());
        const std::vector<std::string> basic = children(frame.twBrushLoader, "basic");
        EXPECT_NE(std::find(basic.begin(), basic.end(), "wedge"), basic.end());
    }
}

TEST(FrameStart, MissingGameProgramThatIsNotPickedEndsTheStart)
{
    testsupport::TempDir dir;
    plat::ScriptedPrompts prompts;
    // nullopt stands for a cancelled chooser: start then fails, and the locate prompt is the only
    // chooser caption recorded.
    prompts.files = {std::nullopt};
    TSketa frame(prompts, dir / "vantor1.INI");
    EXPECT_FALSE(frame.SketaCreate());
    EXPECT_EQ(prompts.chooserCaptions, (std::vector<std::string>{"Please Locate QUAKE.EXE..."}));
}

// At start the texture a mapper last used is current, or else the archives' first ordinary one:
// most archives begin with a liquid ("*slime0"), and the first brush made would be slime.
TEST(FrameStart, TheLastTextureIsCurrentElseTheFirstOrdinaryOne)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    fs::create_directories(dir / "quake");
    testsupport::writeText(dir / "quake" / "QUAKE.EXE", "program");
    dir.copyFixture("palette/palette.lmp", "palette.lmp");
    const fs::path wad = dir / "start.wad";
    // Five 16×16 textures in this order: a liquid, a button, "clip", then the ordinary "brick1"
    // and "wall2". In every expected result, a LastTex that is missing, liquid, "clip" or absent
    // from the archive falls to brick1, so each of the first three entries is passed over.
    testsupport::writeBytes(wad, wadtest::buildWad({{"*slime0", 16, 16, 1},
                                                   {"+0button", 16, 16, 2},
                                                   {"clip", 16, 16, 4},
                                                   {"brick1", 16, 16, 5},
                                                   {"wall2", 16, 16, 6}}));
    struct Case {
        const char* lastTex; // none: the key is missing
        const char* current;
    } const cases[] = {
        {nullptr, "brick1"}, {"wall2", "wall2"}, {"*slime0", "brick1"}, {"clip", "brick1"}, {"gone", "brick1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTex ? c.lastTex : "no LastTex");
        // The settings are rewritten for each case: the game path, one archive under [wad], and a
        // LastTex line only when the case has one.
        testsupport::writeText(dir / "vantor1.INI",
                               "[setup]\r\nQuakeLocation=" + (dir / "quake" / "QUAKE.EXE").string() +
                                   "\r\n[wad]\r\nnum=1\r\nfile0=" + wad.string() + "\r\n" +
                                   (c.lastTex ? "LastTex=" + std::string(c.lastTex) + "\r\n" : ""));
        plat::ScriptedPrompts prompts;
        TSketa frame(prompts, dir / "vantor1.INI");
        ASSERT_TRUE(frame.SketaCreate());
        frame.show();
        // Starts with an empty command line. Pending events are processed before the current
        // texture is read.
        frame.SketaShow("");
        QApplication::processEvents();
        EXPECT_EQ(frame.TexView()->CurrentPic(), c.current);
    }
}

TEST_F(FrameTest, StartsWithoutLevelsAndCreatesTheMapsFolder)
{
    EXPECT_EQ(frame->ChildCount(), 0);
    EXPECT_EQ(frame->ActiveMap(), nullptr);
    EXPECT_FALSE(frame->pgLevel->isVisible());
    // Named as the engines look for it.
    EXPECT_TRUE(fs::is_directory(dir / "quake" / "id1" / "maps"));
    EXPECT_FALSE(fs::exists(dir / "quake" / "ID1"));
    // The grid panel reads "off" until the grid is turned on; it then shows the size 48 read from
    // the settings.
    EXPECT_EQ(frame->StatusText(2), "grid: off");
    EXPECT_EQ(frame->StatusText(3), "snap: off");
    frame->SetGrid(true);
    EXPECT_EQ(frame->StatusText(2), "grid: 48");
}

TEST_F(FrameTest, GridKeysStayWithinTwoAnd2048)
{
    struct Case {
        int size;
        char key;
        int expected;
    } cases[] = {{48, '+', 64}, {48, '-', 16}, {48, '=', 64}, {2048, '+', 2048}, {2, '-', 2}, {4, '-', 2}, {1024, '+', 2048}};
    for (const Case& c : cases) {
        frame->SetGridSize(c.size);
        EXPECT_TRUE(frame->SketaKeyPress(QChar(c.key)));
        EXPECT_EQ(frame->GridSize(), c.expected) << c.size << c.key;
    }
    // Any other key is not handled, and the call returns false.
    EXPECT_FALSE(frame->SketaKeyPress(QChar('x')));
    // A size of 0 gives 32. An oversized value is clamped: 5000 becomes 2048.
    frame->SetGridSize(0);
    EXPECT_EQ(frame->GridSize(), 32);
    frame->SetGridSize(5000);
    EXPECT_EQ(frame->GridSize(), 2048);
}

TEST_F(FrameTest, LevelsComeAndGoWithThePages)
{
    TfMdi* first = frame->mNewClick();
    ASSERT_NE(first, nullptr);
    // The first new level raises the no-textures warning, because the settings name no archive.
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().text, noTextures);
    EXPECT_TRUE(frame->pgLevel->isVisible());
    TfMdi* second = frame->mNewClick();
    EXPECT_EQ(frame->ChildCount(), 2);
    EXPECT_EQ(frame->ActiveChild(), second);
    // Closes the first sub window directly. The child is gone only after the deferred delete has
    // run, so posted DeferredDelete events are sent before counting.
    EXPECT_TRUE(frame->mdiArea->subWindowList().first()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->ChildCount(), 1);
    EXPECT_TRUE(frame->pgLevel->isVisible()) << "closing one of two keeps the pages";
    // Closes the active level. It is the last one, so the level pages hide again.
    frame->mCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->ChildCount(), 0);
    EXPECT_FALSE(frame->pgLevel->isVisible());
}

TEST_F(FrameTest, SaveOpenAndReplaceTheLoneUntitledLevel)
{
    TfMdi* child = frame->mNewClick();
    const fs::path level = dir / "maps" / "Room.Vantor";
    fs::create_directories(level.parent_path());
    // Saving an untitled level asks for a name, and the queued path answers. The status line then
    // reports the save, and the level takes the new name.
    prompts.files = {level.string()};
    EXPECT_TRUE(frame->sbSaveClick());
    EXPECT_TRUE(fs::exists(level));
    EXPECT_EQ(frame->StatusText(0), level.string() + " saved.");
    EXPECT_EQ(child->Map().FileName(), level.string());

    // The saved level opens in place of a lone untitled, unmodified level.
    frame->mCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->mNewClick();
    ASSERT_TRUE(frame->OpenFile(level.string()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(frame->ActiveMap()->FileName(), level.string());
    EXPECT_EQ(frame->StatusText(1), level.string());
    // With a modified untitled level, or with two levels, another window is added.
    frame->mNewClick()->Map().SetModified(true);
    ASSERT_TRUE(frame->OpenFile(level.string()));
    EXPECT_EQ(frame->ChildCount(), 3);

    // A level that cannot be read leaves no window behind.
    fs::create_directories(dir / "bad.Vantor");
    const std::size_t asked = prompts.asked.size();
    EXPECT_FALSE(frame->OpenFile((dir / "bad.Vantor").string()));
    EXPECT_EQ(frame->ChildCount(), 3);
    EXPECT_GT(prompts.asked.size(), asked);
    EXPECT_TRUE(testsupport::saveScreenshot(frame.get(), testsupport::screenshotDir() + "/vantor1_frame.png"));
    // Every open level is marked unmodified before the fixture destroys the frame, so no close
    // question is left over for modified levels.
    frame->ActiveMap()->SetModified(false);
    for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
        qobject_cast<TfMdi*>(sub->widget())->Map().SetModified(false);
}

TEST_F(FrameTest, CommandLineLevelIsLookedUpBesideTheProgram)
{
    // The level is saved as start.Vantor beside the program. It is then asked for as
    // "START.VANTOR" and found, and it keeps the file's own name, start.Vantor.
    prompts.files = {(dir / "start.Vantor").string()};
    frame->mNewClick();
    ASSERT_TRUE(frame->sbSaveClick());
    frame->mCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->ChildCount(), 0);
    frame->SketaShow("START.VANTOR");
    ASSERT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(fs::path(frame->ActiveMap()->FileName()).filename(), "start.Vantor");
}

// A step back on the command line is taken: the level, its window and the recent files name the
// file one way, and opening it again adds no second entry.
TEST_F(FrameTest, CommandLineLevelWithAStepBackIsNamedWithoutIt)
{
    // The maps folder must exist for "maps/../start" to resolve. The name has no extension, and
    // the file found is start.Vantor.
    fs::create_directories(dir / "maps");
    const std::string level = (dir / "start.Vantor").string();
    prompts.files = {level};
    frame->mNewClick();
    ASSERT_TRUE(frame->sbSaveClick());
    frame->mCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->ChildCount(), 0);
    frame->SketaShow("maps/../start");
    ASSERT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(frame->ActiveMap()->FileName(), level);
    // The first recent entry is the plain path, and no entry in the list contains "..". So
    // reopening the file matches the same entry and adds no second one.
    const vantor::TCaseStringList& recent = frame->mHist->Entries();
    ASSERT_GT(recent.Count(), 0);
    EXPECT_EQ(recent[0], level);
    for (int i = 0; i < recent.Count(); ++i)
        EXPECT_EQ(recent[i].find(".."), std::string::npos) << recent[i];
}

TEST_F(FrameTest, MissingCommandLineLevelGivesANewOne)
{
    // A command-line name that matches no file gives a new untitled level instead.
    frame->SketaShow("nothere");
    ASSERT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(frame->ActiveMap()->FileName(), "untitled.vantor");
}

TEST_F(FrameTest, SettingsWrittenAtExit)
{
    // Destroying the frame writes these values. num under [wad] is 0 because no archive was
    // configured.
    frame->SetGridSize(256);
    frame->SetSnap(true);
    frame.reset();
    plat::ProfileFile ini(dir / "vantor1.INI");
    EXPECT_EQ(ini.readInteger("setup", "GridSize", 0), 256);
    EXPECT_TRUE(ini.readBool("setup", "Snap", false));
    EXPECT_EQ(ini.readInteger("wad", "num", -1), 0);
}

TEST_F(FrameTest, TreeSelectionFillsAndAppliesThePropertyPage)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    ASSERT_GT(map.Groups().Count(), 0);
    TQGroup* group = map.Groups()[0];
    // The tree node stands for the group. Selecting it through TreeChange is what fills the
    // property page.
    auto* node = dynamic_cast<vantor::TTree2Node*>(group->TreeNode());
    ASSERT_NE(node, nullptr);
    frame->TreeChange(node);
    EXPECT_EQ(map.SelectedGroup(), group);
    EXPECT_FALSE(frame->brPropPanel->isHidden());
    EXPECT_TRUE(frame->enPropPanel->isHidden());
    EXPECT_TRUE(frame->shearRow->isHidden()) << "no shear row for a group";
    // The size field shows scale / 64 to three places, so a scale of 64 shows as "1.000".
    EXPECT_EQ(frame->tbsx->text().toStdString(),
              QString::number(group->Scale().x / 64.0, 'f', 3).toStdString());

    // Typed values are taken by ApplyProperties: size 2 gives scale 128 (2 × 64), translate z
    // gives the origin's z, and the name also renames the tree node.
    frame->tbsx->setText("2");
    frame->tbtz->setText("16");
    frame->tbBName->setText("room");
    frame->ApplyProperties();
    EXPECT_DOUBLE_EQ(group->Scale().x, 128.0);
    EXPECT_DOUBLE_EQ(group->Origin().z, 16.0);
    EXPECT_EQ(group->Name(), "room");
    EXPECT_EQ(node->Text(), "room");

    // "clear" on a group's size row gives the scale 64, shown as 1.000.
    for (QPushButton* b : frame->brPropPanel->findChildren<QPushButton*>())
        if (b->property("tag").toInt() == 0)
            QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(group->Scale().x, 64.0);
    EXPECT_EQ(frame->tbsx->text(), "1.000");

    auto* worldNode = dynamic_cast<vantor::TTree2Node*>(map.Worldspawn()->TreeNode());
    ASSERT_NE(worldNode, nullptr);
    frame->TreeChange(worldNode);
    EXPECT_EQ(map.SelectedEntity(), map.Worldspawn());
    EXPECT_FALSE(frame->enPropPanel->isHidden());
    EXPECT_TRUE(frame->brPropPanel->isHidden());
    ASSERT_GT(frame->lbAttributes->count(), 0);
    // The attribute row pads the key to 16 characters and then adds a tab: "classname" is 9
    // letters plus 7 spaces.
    EXPECT_EQ(frame->lbAttributes->item(0)->text(), "classname       \tworldspawn");
}

TEST_F(FrameTest, EditingCommandsOnTheSelection)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // worldspawn is never cut, copied or deleted.
    map.SelectEntity(map.Worldspawn());
    // Argument 0 copies and 1 cuts: below, 0 leaves the group in place and 1 removes it. Both are
    // refused for worldspawn with the same message.
    frame->mCutClick(0);
    EXPECT_EQ(frame->StatusText(0), "cannot cut/copy worldspawn entity");
    frame->mCutClick(1);
    EXPECT_EQ(frame->StatusText(0), "cannot cut/copy worldspawn entity");
    frame->DeleteSelection();
    EXPECT_EQ(frame->StatusText(0), "cannot delete worldspawn entity");
    EXPECT_TRUE(frame->ClipBoard().Empty());
    EXPECT_NE(map.Worldspawn(), nullptr);

    // Nothing selected: no texture to apply.
    map.ClearSelection();
    frame->TexViewDblClick();
    EXPECT_EQ(frame->StatusText(0), "cannot add texture to this object");

    // Copy and paste a group, then cut the copy.
    TQGroup* room = map.Groups()[0];
    const int groups = map.Groups().Count();
    map.SelectGroup(room);
    frame->mCutClick(0);
    EXPECT_FALSE(frame->ClipBoard().Empty());
    // The pasted copy is appended to the top-level groups, at index groups, which is the one
    // selected next.
    frame->Paste1Click();
    EXPECT_EQ(map.Groups().Count(), groups + 1);
    map.SelectGroup(map.Groups()[groups]);
    frame->mCutClick(1);
    EXPECT_EQ(map.Groups().Count(), groups);
    // After a cut, nothing stays selected.
    EXPECT_EQ(map.SelectedObject(), nullptr);

    // A brush of the room is deleted from its group.
    ASSERT_GT(room->Brushes().Count(), 0);
    const int brushes = room->Brushes().Count();
    map.SelectBrush(room->Brushes().GetBrush(0));
    frame->DeleteSelection();
    EXPECT_EQ(room->Brushes().Count(), brushes - 1);

    // A new group joins the top level, selected.
    frame->mNewBrushGroupClick();
    EXPECT_EQ(map.Groups().Count(), groups + 1);
    ASSERT_NE(map.SelectedGroup(), nullptr);
    EXPECT_EQ(map.SelectedGroup()->Name(), "<new group>");
    EXPECT_TRUE(map.Modified());
    map.SetModified(false);
}

TEST_F(FrameTest, ARefusedImportLeavesTheOpenLevel)
{
    TfMdi* child = frame->mNewClick();
    ASSERT_EQ(frame->ChildCount(), 1);
    const std::string text = testsupport::readText(testsupport::fixture("map/testrotators.map"));
    // Only the first half of a valid map file is written, so the parser runs out before a closing
    // brace.
    testsupport::writeText(dir / "cut.map", text.substr(0, text.size() / 2));
    // The refused import reports the parse error and opens no window. The existing level stays
    // active and unmodified.
    EXPECT_FALSE(frame->ImportMap((dir / "cut.map").string()));
    EXPECT_EQ(prompts.asked.back().text, "bad map data. missing right brace");
    ASSERT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(frame->ActiveMap(), &child->Map());
    EXPECT_FALSE(child->Map().Modified());
}

TEST_F(FrameTest, ImportExportAndRevert)
{
    const fs::path source = dir.copyFixture("map/cube.map", "Cube.map");
    // Cube.map opens as a level named Cube.VANTOR: the same stem with the level extension.
    ASSERT_TRUE(frame->ImportMap(source.string()));
    TQMap* map = frame->ActiveMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(fs::path(map->FileName()).filename(), "Cube.VANTOR");
    EXPECT_GT(map->Entities().Count(), 0);
    EXPECT_EQ(map->Entities()[0]->ClassName(), "worldspawn");

    // Export As writes the map source and tells where.
    const fs::path out = dir / "out.map";
    prompts.files = {out.string()};
    ASSERT_TRUE(frame->mExportAsClick());
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(frame->StatusText(0), out.string() + " exported");
    // Exporting with no archive configured raises the no-textures warning again.
    EXPECT_EQ(prompts.asked.back().text, noTextures);

    // A missing source file opens nothing.
    EXPECT_FALSE(frame->ImportMap((dir / "nothere.map").string()));
    EXPECT_EQ(frame->ChildCount(), 1);

    // Revert reads the saved level again after the question.
    const fs::path level = dir / "cube.Vantor";
    prompts.files = {level.string()};
    // The level is saved under a name so that Revert has a file to read back.
    ASSERT_TRUE(frame->mSaveAsClick());
    const int entities = map->Entities().Count();
    // Changes the level by deleting its last entity, unless that entity is worldspawn.
    map->SelectEntity(map->Entities()[entities - 1]);
    if (!map->SelectedObject()->IsWorldspawn())
        frame->DeleteSelection();
    // The first Revert is answered Cancel and changes nothing. The second is answered Ok and reads
    // the file, so the entity count is back to the saved one.
    prompts.answers = {plat::PromptAnswer::Cancel, plat::PromptAnswer::Ok};
    frame->mRevertClick();
    frame->mRevertClick();
    EXPECT_EQ(prompts.asked.back().text, "Revert to previous saved version?");
    EXPECT_EQ(frame->ActiveMap()->Entities().Count(), entities);
    frame->ActiveMap()->SetModified(false);
}

// The status line names the level the active window holds: after Save As the new name, not
// "untitled.vantor"; a Save As that cannot write leaves name, caption and status as they were.
TEST_F(FrameTest, SaveAsShowsTheNewNameOnTheStatusLine)
{
    TfMdi* child = frame->mNewClick();
    // The sub window that holds the only level; its title is checked along with the status line.
    QMdiSubWindow* sub = frame->mdiArea->subWindowList().first();
    EXPECT_EQ(frame->StatusText(1), "untitled.vantor");
    const fs::path level = dir / "room.Vantor";
    prompts.files = {level.string()};
    ASSERT_TRUE(frame->mSaveAsClick());
    EXPECT_EQ(frame->StatusText(1), level.string());
    EXPECT_EQ(sub->windowTitle().toStdString(), "room.Vantor");

    // The folder does not exist, so the save fails. File name, status line and window title keep
    // the earlier name.
    prompts.files = {(dir / "no such folder" / "other.Vantor").string()};
    EXPECT_FALSE(frame->mSaveAsClick());
    EXPECT_EQ(child->Map().FileName(), level.string());
    EXPECT_EQ(frame->StatusText(1), level.string());
    EXPECT_EQ(sub->windowTitle().toStdString(), "room.Vantor");
}

TEST_F(FrameTest, StatusPanelsSwitchGridAndSnapAndRecentLevelsAreKept)
{
    // The grid and snap status panels are labels named sbStat2 and sbStat3. A click on either
    // switches it.
    QTest::mouseClick(frame->findChild<QLabel*>("sbStat2"), Qt::LeftButton);
    EXPECT_TRUE(frame->GridIsOn());
    EXPECT_EQ(frame->StatusText(2), "grid: 48");
    QTest::mouseClick(frame->findChild<QLabel*>("sbStat3"), Qt::LeftButton);
    EXPECT_TRUE(frame->SnapOn());
    EXPECT_EQ(frame->StatusText(3), "snap: on");

    frame->mNewClick();
    const fs::path level = dir / "kept.Vantor";
    prompts.files = {level.string()};
    ASSERT_TRUE(frame->sbSaveClick());
    // A save adds the level once to the recent list. Destroying the frame writes it as File0 under
    // [Recent Files].
    ASSERT_EQ(frame->mHist->Entries().Count(), 1);
    frame.reset();
    plat::ProfileFile ini(dir / "vantor1.INI");
    EXPECT_EQ(ini.readString("Recent Files", "File0", ""), level.string());
}

TEST_F(FrameTest, FaceListAndTheFaceDialog)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // The first brush of the first group. Selecting a brush shows the shear row, which a group
    // does not get.
    TQBrush* brush = map.Groups()[0]->Brushes().GetBrush(0);
    auto* node = dynamic_cast<vantor::TTree2Node*>(brush->TreeNode());
    ASSERT_NE(node, nullptr);
    frame->TreeChange(node);
    ASSERT_EQ(map.SelectedBrush(), brush);
    EXPECT_FALSE(frame->shearRow->isHidden());
    // The face list has one row per entry of FillFaceList. Row 0 is the brush itself, so row n is
    // face n - 1.
    ASSERT_EQ(frame->lbPlanes->count(), int(brush->FillFaceList().size()));
    ASSERT_GT(brush->PlaneCount(), 0);

    int shown = 0;
    bool answer = false;
    // Stands in for running the face dialog. It counts calls, types a name, a scale of "0" and a
    // non-number offset, and returns answer as the dialog's result.
    frame->ExecPlaneDialog = [&](TfPlane& dlg) {
        ++shown;
        dlg.tbPName->setText("north");
        dlg.tbPxScl->setText("0");
        dlg.tbPxOff->setText("x");
        return answer;
    };
    frame->lbPlanesDblClick(0);  // item 0 is the brush, no face
    EXPECT_EQ(shown, 0);
    const double before = brush->GetPlane(0)->XScale();
    frame->lbPlanesDblClick(1);  // cancelled: nothing changes
    EXPECT_EQ(shown, 1);
    EXPECT_DOUBLE_EQ(brush->GetPlane(0)->XScale(), before);
    answer = true;
    // The scale is set to 3 first, so the result shows the typed values were applied: scale "0"
    // gives 1.0, and offset "x" gives 0.
    brush->GetPlane(0)->SetXScale(3);
    frame->lbPlanesDblClick(1);
    EXPECT_EQ(brush->GetPlane(0)->Name(), "north");
    EXPECT_DOUBLE_EQ(brush->GetPlane(0)->XScale(), 1.0);
    EXPECT_EQ(brush->GetPlane(0)->xOffset, 0);

    // A texture goes onto the selected face only.
    frame->lbPlanesClick(1);
    EXPECT_EQ(frame->SelectedFace(), 0);
    const std::string other = brush->GetPlane(1)->Texture();
    frame->TexViewDblClick();
    EXPECT_NE(frame->StatusText(0).find(", Plane north"), std::string::npos);
    EXPECT_EQ(brush->GetPlane(1)->Texture(), other);
    map.SetModified(false);
}

TEST_F(FrameTest, EntityAttributes)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQEntity* world = map.Worldspawn();
    frame->TreeChange(dynamic_cast<vantor::TTree2Node*>(world->TreeNode()));
    const int count = world->AttributeCount();

    // "classname" itself cannot be deleted.
    frame->lbAttributes->setCurrentRow(world->IndexOfKey("classname"));
    frame->cbEDelClick();
    EXPECT_EQ(frame->StatusText(0), "Cannot Delete <classname> attribute");
    EXPECT_EQ(world->AttributeCount(), count);

    std::string key = "ClassName", value = "x";
    // Stands in for the attribute dialog. It fills key and value from the captured variables at
    // call time and confirms.
    frame->ExecAttrDialog = [&](vantor::TfAttrEdit& dlg) {
        dlg.tbAttr->setText(QString::fromStdString(key));
        dlg.tbValue->setText(QString::fromStdString(value));
        return true;
    };
    // A new attribute whose key differs from "classname" only in case is added, and can be deleted.
    key = "sounds";
    value = "4";
    frame->cbENewClick();
    ASSERT_EQ(world->AttributeCount(), count + 1);
    EXPECT_EQ(world->Value("sounds"), "4");
    // The new attribute is appended as row count and becomes the current row.
    EXPECT_EQ(frame->lbAttributes->currentRow(), count);
    frame->lbAttributes->setCurrentRow(count);
    // A key of spaces only is refused as blank.
    key = "  ";
    frame->lbDblClick();
    EXPECT_EQ(frame->StatusText(0), "entity attribute cannot have blank entries");
    // Editing the row with key "SOUNDS" leaves the count at count + 1, and the value reads 2 under
    // "sounds".
    key = "SOUNDS";
    value = "2";
    frame->lbDblClick();
    EXPECT_EQ(world->AttributeCount(), count + 1);
    EXPECT_EQ(world->Value("sounds"), "2");
    frame->lbAttributes->setCurrentRow(count);
    frame->cbEDelClick();
    EXPECT_EQ(world->AttributeCount(), count);
    map.SetModified(false);
}

TEST_F(FrameTest, AttributesWithQuotesOrLineBreaksAreRefused)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQEntity* world = map.Worldspawn();
    frame->TreeChange(dynamic_cast<vantor::TTree2Node*>(world->TreeNode()));
    const int count = world->AttributeCount();
    std::string key, value;
    bool accepted = false;
    QString fault;
    // The dialog's own OK is clicked first, to record whether it accepted and what its fault label
    // says. The hook then confirms in any case.
    frame->ExecAttrDialog = [&](vantor::TfAttrEdit& dlg) {
        dlg.tbAttr->setText(QString::fromStdString(key));
        dlg.tbValue->setText(QString::fromStdString(value));
        dlg.cbOk->click();
        accepted = dlg.result() == QDialog::Accepted;
        fault = dlg.lbFault->isHidden() ? QString() : dlg.lbFault->text();
        return true; // confirmed even so: the frame checks again
    };
    struct Case {
        std::string key, value;
    } refused[] = {{"message", "hello \"world\" } {"}, {"mes\"sage", "x"}, {"message", "a\r\nb"}};
    for (const Case& c : refused) {
        key = c.key;
        value = c.value;
        frame->cbENewClick();
        EXPECT_FALSE(accepted) << c.value;
        EXPECT_FALSE(fault.isEmpty());
        EXPECT_EQ(world->AttributeCount(), count);
        EXPECT_NE(frame->StatusText(0).find("cannot hold"), std::string::npos) << frame->StatusText(0);
    }
    // Editing an existing line into a quote is refused the same way.
    frame->lbAttributes->setCurrentRow(0);
    const std::string before = world->Attribute(0)->value;
    key = world->Attribute(0)->key;
    value = "a\"b";
    frame->lbDblClick();
    EXPECT_EQ(world->Attribute(0)->value, before);
    // A plain value is accepted by the dialog and the frame alike.
    key = "message";
    value = "hello world";
    frame->cbENewClick();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(world->Value("message"), "hello world");
    map.SetModified(false);
}

TEST_F(FrameTest, FindInTheTreeNeverWraps)
{
    TfMdi* child = frame->mNewClick();
    vantor::TTree2View* tree = child->Tree();
    tree->expandAll();
    // The last node in the tree's order.
    QTreeWidgetItem* last = nullptr;
    // The iterator walks the tree in display order, so the final item is the last node.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        last = *it;
    ASSERT_NE(last, nullptr);
    const std::string worldText = dynamic_cast<vantor::TTree2Node*>(child->Map().Worldspawn()->TreeNode())->Text();
    tree->setCurrentItem(last);
    // The search starts at the last node. Nothing follows it and the search does not wrap, so the
    // selection stays and the status reports "not found".
    frame->FindInTree(worldText.substr(0, 3));
    EXPECT_EQ(tree->currentItem(), last);
    EXPECT_EQ(frame->StatusText(0), "\"" + worldText.substr(0, 3) + "\" not found");

    tree->setCurrentItem(tree->topLevelItem(0));
    // From the top, the upper-case prefix still finds a node whose text starts with it, compared
    // in lower case.
    frame->FindInTree(plat::upperCase(worldText.substr(0, 3)));
    auto* found = dynamic_cast<vantor::TTree2Node*>(tree->currentItem());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(plat::lowerCase(found->Text()).rfind(plat::lowerCase(worldText.substr(0, 3)), 0), 0u);
}

TEST_F(FrameTest, HideAndShowTheSelectionOrEverything)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    map.SelectGroup(room);
    // false hides the selection only. With nothing selected, true shows everything and false hides
    // everything, worldspawn included.
    frame->pmhideClick(false);
    EXPECT_FALSE(room->Visible());
    EXPECT_TRUE(map.Worldspawn()->Visible());
    map.ClearSelection();
    frame->pmhideClick(true);
    EXPECT_TRUE(room->Visible());
    frame->pmhideClick(false);
    EXPECT_FALSE(map.Worldspawn()->Visible());
    EXPECT_FALSE(room->Visible());
    // Shows everything again, so the test leaves the level visible.
    frame->pmhideClick(true);
}

TEST_F(FrameTest, FindEntityClosestToAPoint)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TVec3 start{};
    ASSERT_TRUE(map.PlayerStartOrigin(start));
    // Empty text names no point and selects nothing.
    frame->FindEntityAt("");
    EXPECT_EQ(map.SelectedObject(), nullptr);
    // The player start's coordinates are cut to integers. The entity closest to that point is the
    // player start itself.
    frame->FindEntityAt(std::to_string(int(start.x)) + " " + std::to_string(int(start.y)) + " " +
                        std::to_string(int(start.z)));
    ASSERT_NE(map.SelectedEntity(), nullptr);
    EXPECT_EQ(map.SelectedEntity()->ClassName(), "info_player_start");
}

// Closing the frame asks about every level before it closes any: Cancel in a later question
// keeps the levels already asked about, and the unmodified ones, open as they were.
TEST_F(FrameTest, CancelInALaterQuestionKeepsEveryLevelOpen)
{
    // Two modified levels and one unmodified one. Only the modified ones are asked about, so the
    // two answers are used up by these two questions.
    frame->mNewClick()->Map().SetModified(true);
    frame->mNewClick()->Map().SetModified(true);
    TfMdi* untouched = frame->mNewClick();
    ASSERT_FALSE(untouched->Map().Modified());
    ASSERT_EQ(frame->ChildCount(), 3);
    const size_t before = prompts.asked.size();
    prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Cancel};
    // No to the first and Cancel to the second calls off the whole close. The level answered No
    // stays open and still modified.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->ChildCount(), 3);
    EXPECT_EQ(prompts.asked.size(), before + 2);
    int modified = 0;
    for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
        modified += qobject_cast<TfMdi*>(sub->widget())->Map().Modified() ? 1 : 0;
    EXPECT_EQ(modified, 2) << "No to one level keeps its changes while the close is called off";
    // Once every question is answered the frame closes, each level asked once.
    prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::No};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(prompts.asked.size(), before + 4);
    EXPECT_EQ(frame->ChildCount(), 0);
}

TEST_F(FrameTest, CancelInALevelsQuestionStopsTheFramesClose)
{
    frame->mNewClick()->Map().SetModified(true);
    // Cancel keeps the level and the frame open; the question names the level's file name.
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->ChildCount(), 1);
    EXPECT_EQ(prompts.asked.back().text, "Save changes to untitled.vantor?");
    prompts.answers = {plat::PromptAnswer::No};
    EXPECT_TRUE(frame->close());
}

namespace {

// A text typed into a property field as a user does: focus in, the text replaces the field's,
// focus out.
void typeInto(QLineEdit* field, const QString& text)
{
    // Focus in, select all so that the keys typed replace the text, then focus out. The tests
    // expect the value to be taken at the focus-out.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(field, &in);
    field->selectAll();
    QTest::keyClicks(field, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

} // namespace

TEST_F(FrameTest, TypedNumbersOutsideWhatTheLevelTakesAreRefusedAndNamed)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* group = map.Groups()[0];
    TQBrush* floor = group->Brushes().GetBrush(0);
    ASSERT_EQ(floor->Name(), "floor");
    TQEntity* start = nullptr;
    // The group's last entity is used as the player start.
    for (TQEntity* e : group->Entities())
        start = e;
    ASSERT_NE(start, nullptr);
    const TVec3 size = floor->Scale(), origin = floor->Origin(), startAt = start->Origin();
    // Selects which of the object's vectors is read back after typing.
    enum class Value { Scale, Origin, Rotation, Shear };
    // The cases run in order and build on each other: the group's z scale is 128 after "2", the
    // floor's origin z is 0 after "abc", and the start's x is 100 before "4097" is refused. The
    // group's 128 on x is in range but refused because a brush would leave the world. The floor at
    // x 4000 would reach 4150.
    struct Case {
        vantor::TQMovable* object;
        QLineEdit* field;
        const char* text;
        const char* refusal; // the field named on the status bar; empty: taken
        Value value;
        TVec3 after;
    } cases[] = {
        {floor, frame->tbsx, "1e30", "size x must be", Value::Scale, size},
        {floor, frame->tbsy, "abc", "size y must be", Value::Scale, size},
        {floor, frame->tbsz, "0", "size z must be", Value::Scale, size},
        {floor, frame->tbsx, "1.5", "size x must be a size from 2 to 8192", Value::Scale, size},
        {floor, frame->tbsx, "300", "", Value::Scale, {300, size.y, size.z}},
        {floor, frame->tbtx, "1e300", "translate x must be", Value::Origin, origin},
        {floor, frame->tbtz, "abc", "", Value::Origin, {origin.x, origin.y, 0}}, // no number is 0
        {floor, frame->tbrz, "1e400", "rotate z must be", Value::Rotation, {0, 0, 0}},
        {floor, frame->tbhx, "65", "shear x must be", Value::Shear, {0, 0, 0}},
        {group, frame->tbsx, "1e308", "size x must be", Value::Scale, {64, 64, 64}},
        {group, frame->tbsy, "0", "size y must be", Value::Scale, {64, 64, 64}},
        {group, frame->tbsz, "2", "", Value::Scale, {64, 64, 128}},
        {start, frame->tbEty, "-5000", "translate y must be", Value::Origin, startAt},
        {start, frame->tbEtx, "100", "", Value::Origin, {100, startAt.y, startAt.z}},
        // In range, but what holds the value would leave the world: refused and named.
        {group, frame->tbsx, "128", "Refused: the brush", Value::Scale, {64, 64, 128}},
        {floor, frame->tbtx, "4000", "Refused: the brush \"floor\" reaches x = 4150, outside the world", Value::Origin,
         {origin.x, origin.y, 0}},
        {start, frame->tbEtx, "4097", "translate x must be", Value::Origin, {100, startAt.y, startAt.z}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString() + " \"" + c.text + "\"");
        frame->TreeChange(dynamic_cast<vantor::TTree2Node*>(c.object->TreeNode()));
        ASSERT_EQ(map.SelectedObject(), c.object);
        // The field's text before typing, which must be shown again after a refusal.
        const QString shown = c.field->text();
        // The refusal before stays on the status bar until a value is taken.
        map.SetModified(false);
        typeInto(c.field, c.text);
        const TVec3 v = c.value == Value::Scale      ? c.object->Scale()
                        : c.value == Value::Origin   ? c.object->Origin()
                        : c.value == Value::Rotation ? c.object->Rotation()
                                                     : c.object->Shear();
        EXPECT_DOUBLE_EQ(v.x, c.after.x);
        EXPECT_DOUBLE_EQ(v.y, c.after.y);
        EXPECT_DOUBLE_EQ(v.z, c.after.z);
        // On a refusal the status line begins with the refusal text, the old value is shown again,
        // and the level is unmodified. A taken value clears the status line and marks the level
        // modified.
        if (*c.refusal) {
            EXPECT_EQ(frame->StatusText(0).rfind(c.refusal, 0), 0u) << frame->StatusText(0);
            EXPECT_EQ(c.field->text(), shown) << "the shown value is back";
            EXPECT_FALSE(map.Modified());
        } else {
            EXPECT_EQ(frame->StatusText(0), "");
            EXPECT_TRUE(map.Modified());
        }
    }

    // The face dialog: OK refuses what the face cannot take and names it; the dialog stays open.
    frame->TreeChange(dynamic_cast<vantor::TTree2Node*>(floor->TreeNode()));
    vantor::TQPlane* face = floor->GetPlane(0);
    // A known starting face: scale 1, offset 4. The face cases are cumulative, so after "2" is
    // taken the scale stays 2 for the last case.
    face->SetXScale(1);
    face->xOffset = 4;
    struct FaceCase {
        const char* field;
        const char* text;
        const char* refusal;
        double xScale;
        std::int32_t xOffset;
    } faceCases[] = {
        {"tbPxScl", "1E300", "texture scale h must be", 1, 4},
        {"tbPxOff", "99999999999", "texture offset h must be", 1, 4},
        {"tbPxScl", "2", "", 2, 4},
        {"tbPxOff", "abc", "", 2, 0},
    };
    for (const FaceCase& c : faceCases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text + "\"");
        bool closed = false;
        QString fault, restored, shown;
        // Types into one named field of the dialog and clicks OK. It records whether the dialog
        // closed, its fault text and the field's text afterwards, and returns whether it closed.
        frame->ExecPlaneDialog = [&](TfPlane& dlg) {
            auto* field = dlg.findChild<QLineEdit*>(c.field);
            shown = field->text();
            field->setText(c.text);
            dlg.cbOk->click();
            closed = dlg.result() == QDialog::Accepted;
            fault = dlg.lbFault->isHidden() ? QString() : dlg.lbFault->text();
            restored = field->text();
            return closed;
        };
        frame->lbPlanesDblClick(1);
        // The dialog closes only when nothing is refused. When refusal is empty, rfind("", 0) is
        // 0, so the fault check passes for an empty fault as well.
        EXPECT_EQ(closed, !*c.refusal);
        EXPECT_EQ(fault.toStdString().rfind(c.refusal, 0), 0u) << fault.toStdString();
        if (*c.refusal) {
            EXPECT_EQ(restored, shown);
        }
        EXPECT_DOUBLE_EQ(face->XScale(), c.xScale);
        EXPECT_EQ(face->xOffset, c.xOffset);
    }
}
