// Roads on which a mapper could lose work, driven through the frame's menus, fields, panes
// and help key: map source imported and exported over, damaged level files, property fields
// with Enter and Escape, entities turned in rotate mode, template drops and context help.
#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/sketa.h"
#include "level-editor-mdi/gui/vpic.h"
#include "level-editor-mdi/v1core/map.h"

#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/vcore/vector.h"
#include "level-editor/common/widgets/tree2view.h"

#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "testsupport/fonts.h"
#include "level-editor-mdi/gui/tests/frame_support.h"
#include "testsupport/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

// The new level's player start, wherever the start room keeps it.
TQEntity* playerStart(TQMap& map)
{
    // Each match reassigns found, so when there are several starts the last one visited wins; the
    // result is null when there is none.
    TQEntity* found = nullptr;
    // std::function lets the lambda call itself for nested groups.
    std::function<void(TQGroup*)> walk = [&](TQGroup* g) {
        for (TQEntity* e : g->Entities())
            found = e->ClassName() == "info_player_start" ? e : found;
        for (TQGroup* s : g->Groups())
            walk(s);
    };
    for (TQEntity* e : map.Entities())
        found = e->ClassName() == "info_player_start" ? e : found;
    for (TQGroup* g : map.Groups())
        walk(g);
    return found;
}

// Level files in the folder, whatever the case of their extension.
int levelFilesIn(const fs::path& folder)
{
    int n = 0;
    // The bool adds 0 or 1, and lowercasing makes ".Vantor" and ".VANTOR" both count.
    for (const auto& e : fs::directory_iterator(folder))
        n += plat::lowerCase(e.path().extension().string()) == ".vantor";
    return n;
}

// dynamic_cast gives null if the object's tree node is not a TTree2Node.
vantor::TTree2Node* treeNodeOf(const vantor::TQMovable* o) { return dynamic_cast<vantor::TTree2Node*>(o->TreeNode()); }

// Each test gets a fresh temporary program folder, the variable pointing the program at it,
// prompts that record questions and hand out scripted answers and file names, and a shown frame.
struct KeepWorkTest : ::testing::Test {
    testsupport::TempDir dir;
    // Members are built in order, so dir exists before its path is read here, and the variable is
    // set before SetUp creates the frame.
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> frame;

    void SetUp() override
    {
        WriteFoundGame(dir);
        fs::create_directories(dir / "entity");
        // A single entity definition supplies info_player_start with its bounds, so new levels and
        // the entity tree have that class to use.
        testsupport::writeText(dir / "entity" / "Players.qet",
                               "[info_player_start]\r\nDescription=Start\r\nBoundMin=-16 -16 -24\r\n"
                               "BoundMax=16 16 32\r\n");
        frame = std::make_unique<TSketa>(prompts, dir / "vantor1.INI");
        ASSERT_TRUE(frame->SketaCreate());
        frame->resize(1000, 700);
        frame->show();
        // Waiting for exposure lets later key and mouse events reach shown widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override
    {
        // Clearing every child's modified flag means the frame is destroyed with no unsaved level
        // in it.
        for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
            if (auto* child = qobject_cast<TfMdi*>(sub->widget()))
                child->Map().SetModified(false);
        frame.reset();
    }
    void trigger(const QString& path)
    {
        // An ASSERT inside this helper returns only from trigger, not from the calling test.
        QAction* a = MenuAction(*frame, path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        a->trigger();
    }
    // Selection is made by setting the tree's current item, so it takes the same route as a click
    // in the tree.
    void select(TfMdi* child, vantor::TQMovable* o) { child->Tree()->setCurrentItem(treeNodeOf(o)); }
};

} // namespace

TEST_F(KeepWorkTest, ImportThenExportTwiceKeepsTheOriginalMapSource)
{
    const fs::path source = dir.copyFixture("map/q1_sealing.map", "Sealing.map");
    const std::string original = testsupport::readText(source);
    const fs::path kept = dir / "Sealing.orig.map";
    // prompts.files gives the file name that the next file dialog returns.
    prompts.files = {source.string()};
    trigger("File/Import MAP...");
    ASSERT_NE(frame->ActiveMap(), nullptr);

    // Declined: the file stays as it was.
    prompts.answers = {plat::PromptAnswer::No};
    // With the answer No, the question names the Sealing.orig.map copy, and neither the source nor
    // the copy changes.
    trigger("File/Export...");
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_NE(prompts.asked.back().text.find(kept.string()), std::string::npos) << prompts.asked.back().text;
    EXPECT_EQ(testsupport::readText(source), original);
    EXPECT_FALSE(fs::exists(kept));

    prompts.answers = {plat::PromptAnswer::Yes};
    // With Yes, the original source is kept as Sealing.orig.map, the export overwrites
    // Sealing.map, and the status line names the kept copy.
    trigger("File/Export...");
    EXPECT_EQ(testsupport::readText(kept), original);
    EXPECT_NE(frame->StatusText(0).find(kept.string()), std::string::npos) << frame->StatusText(0);
    const std::string first = testsupport::readText(source);
    EXPECT_NE(first, original);

    // The second Export writes over the editor's own export: no question, ".~ma" as always.
    const std::size_t questions = prompts.asked.size();
    trigger("File/Export...");
    for (std::size_t i = questions; i < prompts.asked.size(); ++i)
        EXPECT_EQ(prompts.asked[i].buttons, plat::PromptButtons::Ok) << prompts.asked[i].text;
    EXPECT_EQ(testsupport::readText(dir / "Sealing.~ma"), first);
    EXPECT_EQ(testsupport::readText(kept), original);
    EXPECT_EQ(frame->StatusText(0), source.string() + " exported.");
}

TEST_F(KeepWorkTest, ADamagedLevelFileIsReportedAndTheOpenLevelStays)
{
    // mNewClick opens a new level child, whose start room holds the player start.
    TfMdi* child = frame->mNewClick();
    const fs::path level = dir / "Hall.Vantor";
    prompts.files = {level.string()};
    trigger("File/Save As...");
    ASSERT_TRUE(fs::exists(level));
    const std::string text = testsupport::readText(level);
    const int entities = child->Map().Entities().Count();

    const fs::path cut = dir / "Cut.Vantor";
    // Keeping only the first half of the saved text makes the first damaged file.
    testsupport::writeText(cut, text.substr(0, text.size() / 2));
    std::string hugeText = text;
    // A zero-length replace inserts nine zeros right before the "//entity count" marker,
    // lengthening what precedes it, to make the second damaged file.
    hugeText.replace(hugeText.find("    //entity count"), 0, "000000000");
    const fs::path huge = dir / "Huge.Vantor";
    testsupport::writeText(huge, hugeText);
    for (const fs::path& bad : {cut, huge}) {
        SCOPED_TRACE(bad.string());
        prompts.files = {bad.string()};
        const std::size_t questions = prompts.asked.size();
        trigger("File/Open...");
        // Each bad file yields exactly one message, which names the file and a line. The open
        // level stays the only child and is unchanged.
        ASSERT_EQ(prompts.asked.size(), questions + 1);
        EXPECT_NE(prompts.asked.back().text.find(bad.string()), std::string::npos) << prompts.asked.back().text;
        EXPECT_NE(prompts.asked.back().text.find("(line "), std::string::npos) << prompts.asked.back().text;
        EXPECT_EQ(frame->ChildCount(), 1);
        EXPECT_EQ(frame->ActiveMap(), &child->Map());
        EXPECT_EQ(child->Map().Entities().Count(), entities);
    }

    // Revert to a file that was damaged since: the level is kept whole, and so are its tree (as
    // far as it was opened), the selection and the property page, whose fields still apply.
    TQGroup* room = child->Map().Groups()[0];
    TQEntity* start = room->Entities()[0];
    select(child, start);
    vantor::TTree2Node* startNode = child->Tree()->Selected();
    ASSERT_NE(startNode, nullptr);
    ASSERT_EQ(child->Map().SelectedObject(), start);
    ASSERT_TRUE(frame->enPropPanel->isVisibleTo(frame.get()));
    // Expanded nodes are counted before the revert; the ASSERT below makes sure there is more than
    // one, so the later equality means something.
    const int openNodes = [&] {
        int open = 0;
        for (QTreeWidgetItemIterator it(child->Tree()); *it; ++it)
            open += (*it)->isExpanded() ? 1 : 0;
        return open;
    }();
    ASSERT_GT(openNodes, 1);
    // Cutting the file to a third makes the revert fail; the Ok answer acknowledges the error
    // message.
    testsupport::writeText(level, text.substr(0, text.size() / 3));
    prompts.answers = {plat::PromptAnswer::Ok};
    trigger("File/Revert");
    EXPECT_NE(prompts.asked.back().text.find(level.string()), std::string::npos) << prompts.asked.back().text;
    EXPECT_EQ(child->Map().Entities().Count(), entities);
    ASSERT_GT(child->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(child->Map().SelectedObject(), start);
    EXPECT_EQ(child->Tree()->Selected(), startNode);
    int openAfter = 0;
    for (QTreeWidgetItemIterator it(child->Tree()); *it; ++it)
        openAfter += (*it)->isExpanded() ? 1 : 0;
    EXPECT_EQ(openAfter, openNodes);
    EXPECT_TRUE(frame->enPropPanel->isVisibleTo(frame.get()));
    frame->tbEtz->setFocus();
    frame->tbEtz->selectAll();
    // Enter in the entity's z field still moves the kept start to 48, so the property page still
    // points at the live entity after the failed revert.
    QTest::keyClicks(frame->tbEtz, "48");
    QTest::keyClick(frame->tbEtz, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(start->Origin().z, 48.0);
    child->Map().SetModified(false);
}

TEST_F(KeepWorkTest, ASaveWhoseBackupCannotBeWrittenSaysTheLevelWasNotSaved)
{
    TfMdi* child = frame->mNewClick();
    const fs::path level = dir / "room.Vantor";
    prompts.files = {level.string()};
    trigger("File/Save As...");
    const std::string saved = testsupport::readText(level);
    // Something that is no file already holds the backup's name.
    fs::create_directories(dir / "room.~va" / "inside");
    child->Map().SetModified(true);
    const std::size_t messages = prompts.asked.size();
    trigger("File/Save...");
    ASSERT_EQ(prompts.asked.size(), messages + 1);
    const std::string text = prompts.asked.back().text;
    // The message must start with the not-saved text and name the backup; the level stays modified
    // and its file keeps the earlier save.
    EXPECT_EQ(text.rfind(level.string() + " was not saved", 0), 0u) << text;
    EXPECT_NE(text.find("room.~va"), std::string::npos) << text;
    EXPECT_TRUE(child->Map().Modified());
    EXPECT_EQ(testsupport::readText(level), saved);
    child->Map().SetModified(false);
}

TEST_F(KeepWorkTest, EnterAppliesAPropertyFieldAndEscapeRestoresIt)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    select(child, room);
    ASSERT_EQ(map.SelectedGroup(), room);
    // The flag is cleared so that Modified below reflects only the Enter.
    map.SetModified(false);
    // An active window is needed for focus and key clicks to reach the line edits.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    QLineEdit* tz = frame->tbtz;
    tz->setFocus();
    ASSERT_TRUE(tz->hasFocus());
    tz->selectAll();
    QTest::keyClicks(tz, "40");
    QTest::keyClick(tz, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(room->Origin().z, 40.0);
    EXPECT_TRUE(map.Modified());
    EXPECT_EQ(tz->text(), "40");

    QLineEdit* tx = frame->tbtx;
    const QString shown = tx->text();
    const double x = room->Origin().x;
    tx->setFocus();
    tx->selectAll();
    QTest::keyClicks(tx, "999");
    QTest::keyClick(tx, Qt::Key_Escape);
    EXPECT_EQ(tx->text(), shown);
    // Focus leaves the field after Escape, and the origin still keeps its old x, so neither Escape
    // nor leaving applies the typed 999.
    child->Tree()->setFocus();
    EXPECT_DOUBLE_EQ(room->Origin().x, x);
}

TEST_F(KeepWorkTest, TurningAnEntityInRotateModeSetsItsAngle)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQEntity* start = playerStart(map);
    ASSERT_NE(start, nullptr);
    // The start faces 90 before the turn.
    start->AddAttribute("angle", "90");
    TVPic& top = child->Top();
    vantor::TPaintPanel* panel = child->dpTop;
    // A press away from the handles in the top view, a drag to the right, a release.
    const QPoint from = panel->rect().center() + QPoint(-panel->width() / 8, panel->height() / 8);
    auto drag = [&] {
        top.vPicMouseDown(0, 0, from.x(), from.y());
        // These ASSERTs return only from the lambda, so a failure skips the rest of the drag but
        // not the test.
        ASSERT_EQ(top.DragOperation(), 1);
        ASSERT_FALSE(map.SizingHandle().HasActiveHandle());
        top.vPicMouseMove(0, from.x() + 30, from.y());
        top.vPicMouseUp(0, 0, from.x() + 30, from.y());
    };

    // sbRot puts the views into rotate mode before the entity is selected.
    QTest::mouseClick(frame->sbRot, Qt::LeftButton);
    select(child, start);
    ASSERT_EQ(map.SelectedEntity(), start);
    const double before = map.SizingHandle().Rotation().z;
    drag();
    // The turn is read from the sizing handle. The expected angle is 90 + turn, rounded and
    // brought into 0..359 by ((n % 360) + 360) % 360: a turn of -120 gives -30, and then 330.
    const double turn = map.SizingHandle().Rotation().z - before;
    // A turn that is a whole multiple of 360 would leave the angle unchanged and prove nothing.
    ASSERT_NE(vantor::RoundCoord(turn) % 360, 0);
    const std::int64_t facing = ((vantor::RoundCoord(90 + turn) % 360) + 360) % 360;
    const std::string angle = std::to_string(facing);
    EXPECT_EQ(start->Value("angle"), angle);
    EXPECT_DOUBLE_EQ(start->Rotation().z, double(facing));
    EXPECT_TRUE(map.Modified());

    // The same drag in scale mode turns nothing: the angle stays.
    QTest::mouseClick(frame->sbScale, Qt::LeftButton);
    select(child, start);
    drag();
    EXPECT_EQ(start->Value("angle"), angle);
}

TEST_F(KeepWorkTest, AnEntityDroppedWithoutASelectionLandsWhereTheViewLooks)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // Look somewhere other than the origin: at the player start.
    TQEntity* start = playerStart(map);
    ASSERT_NE(start, nullptr);
    select(child, start);
    // The view is centred on the start so that the camera target is away from the origin.
    // Selecting the tree's top item then clears the selected object, as asserted.
    frame->pmCenterViewClick();
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    ASSERT_EQ(map.SelectedObject(), nullptr);
    TVec3 target;
    child->Top().Camera().TargetPoint(target);
    ASSERT_FALSE(target.x == 0 && target.y == 0 && target.z == 0);

    vantor::TTree2View* tree = frame->tvEntity;
    auto* category = dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(0));
    ASSERT_NE(category, nullptr);
    // The first child of the first category is the only definition written in SetUp,
    // info_player_start.
    tree->setCurrentItem(category->child(0));
    const int entities = map.Entities().Count();
    vantor::TPaintPanel* top = child->dpTop;
    // The drop is offered at (20,20), yet with nothing selected the entity lands at the camera's
    // target point.
    ASSERT_TRUE(top->OnDragOver(top, tree, 20, 20));
    top->OnDragDrop(top, tree, 20, 20);
    ASSERT_EQ(map.Entities().Count(), entities + 1);
    // The new entity is appended after the existing ones.
    TQEntity* dropped = map.Entities()[entities];
    EXPECT_EQ(dropped->ClassName(), "info_player_start");
    EXPECT_DOUBLE_EQ(dropped->Origin().x, target.x);
    EXPECT_DOUBLE_EQ(dropped->Origin().y, target.y);
    EXPECT_DOUBLE_EQ(dropped->Origin().z, target.z);
}

TEST_F(KeepWorkTest, F1OnALevelsPagesAsksForThePagesTopics)
{
    int opened = 0;
    // Replacing OpenHelpFile counts each open and reports success, so no real help file is needed.
    frame->OpenHelpFile = [&] {
        ++opened;
        return true;
    };
    TfMdi* child = frame->mNewClick();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    struct Case {
        QWidget* page;
        const char* status;
    } cases[] = {
        {child->ts2D, "help topic 91"},
        {child->tsIso, "help topic 92"},
        {child->tsWThru, "help topic 92"},
        {child->tsFlat, "help topic 92"},
        {child->tsTex, "help topic 92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        child->cPage->setCurrentWidget(c.page);
        // Focus in the page's view, and on the page's tab (which has no context of its own).
        for (QWidget* focus : {static_cast<QWidget*>(c.page->findChild<vantor::TPaintPanel*>()),
                               static_cast<QWidget*>(child->cPage->tabBar())}) {
            ASSERT_NE(focus, nullptr);
            // StrongFocus lets setFocus take effect on widgets that might not accept focus
            // otherwise.
            focus->setFocusPolicy(Qt::StrongFocus);
            focus->setFocus();
            // The status is cleared so each check sees only this F1's text.
            frame->SetStatus("");
            QTest::keyClick(focus, Qt::Key_F1);
            EXPECT_EQ(frame->StatusText(0), c.status);
        }
    }
    // 5 pages with 2 focus widgets each make 10 opens.
    EXPECT_EQ(opened, 10);
}

// An imported level is named beside its map source; a level file already there under that name,
// or one differing only in case, is replaced only after a question, and then no second level
// appears beside it.
TEST_F(KeepWorkTest, TheFirstSaveAfterAnImportAsksBeforeItReplacesALevelFileThere)
{
    // Two spellings of an existing level, either of which must still prompt the question, while
    // the imported level is always named Sealing.VANTOR.
    for (const std::string existingName : {"Sealing.VANTOR", "Sealing.Vantor"}) {
        SCOPED_TRACE(existingName);
        // A fresh folder per pass keeps files from carrying over; the prompts persist, so counts
        // are taken relative to asked.
        testsupport::TempDir work;
        const fs::path source = work.copyFixture("map/q1_sealing.map", "Sealing.map");
        const fs::path existing = work / existingName;
        const std::string before = "another level's bytes\r\n";
        testsupport::writeText(existing, before);
        prompts.files = {source.string()};
        trigger("File/Import MAP...");
        TQMap* map = frame->ActiveMap();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->FileName(), (work / "Sealing.VANTOR").string());
        map->SetModified(true);

        prompts.answers = {plat::PromptAnswer::No};
        const std::size_t asked = prompts.asked.size();
        trigger("File/Save...");
        ASSERT_EQ(prompts.asked.size(), asked + 1);
        // The question names the existing file with its own spelling of the name, and offers Yes
        // and No.
        EXPECT_EQ(prompts.asked.back().text, existing.string() + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(prompts.asked.back().buttons, plat::PromptButtons::YesNo);
        EXPECT_EQ(testsupport::readText(existing), before);
        EXPECT_TRUE(map->Modified());
        EXPECT_EQ(levelFilesIn(work.path()), 1);

        prompts.answers = {plat::PromptAnswer::Yes};
        trigger("File/Save...");
        ASSERT_EQ(prompts.asked.size(), asked + 2);
        EXPECT_NE(testsupport::readText(existing), before);
        EXPECT_FALSE(map->Modified());
        // After Yes the level takes the existing file's spelling, so no second file appears.
        EXPECT_EQ(map->FileName(), existing.string());
        // No second level of the same name.
        EXPECT_EQ(levelFilesIn(work.path()), 1);

        // The level now lives there: the next Save asks nothing.
        map->SetModified(true);
        // The name is now the level's own file, so this save asks nothing.
        trigger("File/Save...");
        EXPECT_EQ(prompts.asked.size(), asked + 2);
        EXPECT_FALSE(map->Modified());
        // The imported level is closed before the next pass imports again.
        trigger("File/Close");
    }
}

// The attribute list shows every key and value whole: every character one width, the values in
// one column just past the longest key (the start's values fit the column as it is), a long key
// not cut to 16 characters, and a sideways scroll to a long value's end.
TEST_F(KeepWorkTest, TheAttributeListShowsKeysAndValuesWhole)
{
    TfMdi* child = frame->mNewClick();
    TQEntity* start = playerStart(child->Map());
    ASSERT_NE(start, nullptr);
    select(child, start);
    QApplication::processEvents();
    QListWidget* list = frame->lbAttributes;
    ASSERT_TRUE(list->isVisible());
    // Every character having one width lets padded keys line the values up in one column.
    EXPECT_TRUE(testsupport::everyCharacterOneWidth(list->font())) << list->fontInfo().family().toStdString();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    ASSERT_GT(list->count(), 0);
    // Before the long attributes are added, every line fits in the visible width.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(list->sizeHintForIndex(list->model()->index(i, 0)).width(), list->viewport()->width())
            << list->item(i)->text().toStdString();

    const std::string longValue = "A long message that runs on well past the column's edge, to its very end";
    start->AddAttribute("message", longValue);
    start->AddAttribute("a_rather_long_key_name", "12345");
    select(child, child->Map().Worldspawn());
    // Selecting worldspawn and then the start again rebuilds the list with the new attributes.
    select(child, start);
    QApplication::processEvents();
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->item(i)->text().toStdString());
    // Keys are padded to 16 characters before the tab: "classname" is 9, plus 7 spaces. The
    // 22-character key is kept whole with no padding.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "classname       \tinfo_player_start"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a_rather_long_key_name\t12345"), lines.end());
    const auto message = std::find(lines.begin(), lines.end(), "message         \t" + longValue);
    ASSERT_NE(message, lines.end());
    // The line's room reaches past the longest key and the whole value, and scrolling reaches it.
    const QFontMetrics fm(list->font());
    // The room needed is the width of the longest key plus the whole long value.
    const int needed = fm.horizontalAdvance("a_rather_long_key_name") + fm.horizontalAdvance(QString::fromStdString(longValue));
    EXPECT_GE(list->sizeHintForIndex(list->model()->index(int(message - lines.begin()), 0)).width(), needed);
    // The scroll maximum plus the visible width reaching that room means scrolling reaches the
    // value's end.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), needed);
    child->Map().SetModified(false);
}
