// Several levels open in the real frame, the focus moving between the frame, its panels and
// dialogs as a user moves it: every command, the tree panel and the status bar act on the
// level shown, and no save writes over a level another window holds.
#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/sketa.h"
#include "level-editor-mdi/v1core/map.h"

#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/tree2view.h"

#include "platform/core/prompts.h"
#include "level-editor-mdi/gui/tests/frame_support.h"
#include "testsupport/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

// The file choosers stand for the real ones: a modal window takes the activation from the frame
// while the user picks, and gives it back when it closes.
class DialogPrompts : public plat::ScriptedPrompts {
public:
    std::optional<std::string> chooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir) override
    {
        pick();
        return ScriptedPrompts::chooseOpenFile(caption, filter, initialDir);
    }
    std::optional<std::string> chooseSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir, const std::string& name) override
    {
        pick();
        return ScriptedPrompts::chooseSaveFile(caption, filter, initialDir, name);
    }

private:
    static void pick()
    {
        QDialog chooser;
        chooser.setWindowTitle("file chooser");
        chooser.resize(300, 200);
        QTimer::singleShot(50, &chooser, &QDialog::accept);
        chooser.exec();
    }
};

// Closes the next modal dialog with its "ok" button, as the user does.
void okTheNextDialog()
{
    QTimer::singleShot(50, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no dialog opened";
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (QString(b->text()).remove('&') == "ok") {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the dialog has no \"ok\"";
        modal->close();
    });
}

struct LevelsFrame : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    DialogPrompts prompts;
    std::unique_ptr<TSketa> frame;
    fs::path levelA, levelC;

    void SetUp() override
    {
        WriteFoundGame(dir);
        fs::create_directories(dir / "maps");
        frame = std::make_unique<TSketa>(prompts, dir / "vantor1.INI");
        ASSERT_TRUE(frame->SketaCreate());
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        // Two levels on disk, made and saved by the frame itself.
        levelA = dir / "maps" / "a.Vantor";
        levelC = dir / "maps" / "c.Vantor";
        for (const fs::path& level : {levelA, levelC}) {
            frame->mNewClick();
            prompts.files = {level.string()};
            ASSERT_TRUE(frame->sbSaveClick());
            frame->mCloseClick();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_EQ(frame->ChildCount(), 0);
    }
    void TearDown() override
    {
        for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
            if (auto* child = qobject_cast<TfMdi*>(sub->widget()))
                child->Map().SetModified(false);
        frame.reset();
    }
    void trigger(const QString& path)
    {
        QAction* a = MenuAction(*frame, path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        a->trigger();
    }
    TfMdi* childOf(const fs::path& level)
    {
        for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
            if (auto* child = qobject_cast<TfMdi*>(sub->widget()); child && child->Map().FileName() == level.string())
                return child;
        return nullptr;
    }
    // Opened from the File menu as the user opens it.
    TfMdi* open(const fs::path& level)
    {
        prompts.files = {level.string()};
        trigger("File/Open...");
        QTest::qWait(20);
        if (!childOf(level))
            ADD_FAILURE() << "not opened: " << frame->ChildCount() << " windows, " << prompts.chooserCaptions.size()
                          << " choosers, focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
                          << ", active " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        return childOf(level);
    }
    // What the frame shows: the window on top, the tree on the tree panel, status panel 1.
    void expectShown(TfMdi* child)
    {
        const QList<QMdiSubWindow*> stack = frame->mdiArea->subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stack.isEmpty());
        EXPECT_EQ(stack.last()->widget(), child) << "the window on top";
        EXPECT_EQ(frame->ActiveChild(), child);
        EXPECT_TRUE(child->Tree()->isVisible()) << "its tree on the tree panel";
        for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
            if (auto* other = qobject_cast<TfMdi*>(sub->widget()); other && other != child) {
                EXPECT_FALSE(other->Tree()->isVisible()) << other->Map().FileName();
            }
        EXPECT_EQ(frame->StatusText(1), child->Map().FileName());
    }
};

void doubleClick(QListWidget* list, int row)
{
    const QPoint p = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
}

vantor::TTree2Node* nodeNamed(TfMdi* child, const std::string& text)
{
    for (vantor::TTree2Node* n = child->Tree()->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == text)
            return n;
    return nullptr;
}

} // namespace

// Open a.Vantor, then c.Vantor; in c, the face dialog and the attribute dialog are
// opened and closed with "ok", a page tab is clicked: c stays the level shown, and New Group,
// Save and Close act on c alone.
TEST_F(LevelsFrame, EveryCommandReachesTheLevelShownAfterDialogs)
{
    TfMdi* a = open(levelA);
    ASSERT_NE(a, nullptr);
    TfMdi* c = open(levelC);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(a, c);
    expectShown(c);

    // The face dialog: a brush of c, a double click on its first face, "ok".
    vantor::TTree2Node* wall = nodeNamed(c, "west wall");
    ASSERT_NE(wall, nullptr);
    QTest::mouseClick(c->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      (c->Tree()->scrollToItem(wall), c->Tree()->visualItemRect(wall).center()));
    ASSERT_EQ(frame->ActiveMap()->SelectedObject(), static_cast<vantor::TQMovable*>(wall->Data()));
    frame->pgLevel->setCurrentWidget(frame->tbtex);
    ASSERT_GT(frame->lbPlanes->count(), 1);
    okTheNextDialog();
    doubleClick(frame->lbPlanes, 1);
    QTest::qWait(20);
    expectShown(c);

    // A page tab.
    QTabBar* tabs = frame->pgLevel->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    QTest::qWait(20);
    expectShown(c);

    // The attribute dialog of c's player start, "ok".
    vantor::TTree2Node* start = nodeNamed(c, "info_player_start");
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(c->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      (c->Tree()->scrollToItem(start), c->Tree()->visualItemRect(start).center()));
    ASSERT_GT(frame->lbAttributes->count(), 0);
    okTheNextDialog();
    doubleClick(frame->lbAttributes, 0);
    QTest::qWait(20);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QTest::qWait(20);
    expectShown(c);

    // Edits, Save and Close reach c, never a.
    const std::string aBefore = testsupport::readText(levelA);
    trigger("Group/New Group");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(c->Map().Modified());
    EXPECT_FALSE(a->Map().Modified());
    const std::string cBefore = testsupport::readText(levelC);
    trigger("File/Save...");
    EXPECT_EQ(frame->StatusText(0), levelC.string() + " saved.");
    EXPECT_NE(testsupport::readText(levelC), cBefore) << "c has its new group";
    EXPECT_EQ(testsupport::readText(levelA), aBefore);
    EXPECT_FALSE(c->Map().Modified());
    const std::size_t asked = prompts.asked.size();
    trigger("File/Close");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    EXPECT_EQ(prompts.asked.size(), asked) << "c was saved: no question";
    EXPECT_EQ(childOf(levelC), nullptr) << "c closed";
    ASSERT_EQ(childOf(levelA), a) << "a stays open";
    expectShown(a);
}

// Save As onto a level another window holds is refused and names the file: both windows keep
// their levels and names, and the file on disk stays the other window's. The first save after
// an import, named beside its map source where an open level is, is refused the same way.
TEST_F(LevelsFrame, NoSaveWritesOverALevelAnotherWindowHolds)
{
    TfMdi* a = open(levelA);
    ASSERT_NE(a, nullptr);
    TfMdi* fresh = frame->mNewClick();
    ASSERT_EQ(frame->ActiveChild(), fresh);
    fresh->Map().SetModified(true);
    const std::string aBefore = testsupport::readText(levelA);
    prompts.asked.clear();
    prompts.files = {levelA.string()};
    trigger("File/Save As...");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text.rfind("Cannot save to " + levelA.string() + ": that level is open in another window", 0),
              0u)
        << prompts.asked[0].text;
    EXPECT_EQ(testsupport::readText(levelA), aBefore);
    EXPECT_EQ(fresh->Map().FileName(), "untitled.vantor");
    EXPECT_TRUE(fresh->Map().Modified());
    EXPECT_EQ(a->Map().FileName(), levelA.string());

    // The untitled level's first Save is a Save As too.
    prompts.asked.clear();
    prompts.files = {levelA.string()};
    trigger("File/Save...");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(testsupport::readText(levelA), aBefore);

    // An imported map source named like the open level.
    testsupport::writeText(dir / "maps" / "a.map", "{\n\"classname\" \"worldspawn\"\n}\n");
    ASSERT_TRUE(frame->ImportMap((dir / "maps" / "a.map").string()));
    TfMdi* imported = frame->ActiveChild();
    ASSERT_NE(imported, a);
    imported->Map().SetModified(true);
    prompts.asked.clear();
    trigger("File/Save...");
    ASSERT_EQ(prompts.asked.size(), 1u) << "refused before any question about replacing";
    EXPECT_NE(prompts.asked[0].text.find("open in another window"), std::string::npos) << prompts.asked[0].text;
    EXPECT_EQ(testsupport::readText(levelA), aBefore);
    EXPECT_TRUE(imported->Map().Modified());
}

// The user's own choices of level: an entry of the Window menu, and a click into a window of
// the tiled levels. Each becomes the level shown, and commands follow it.
TEST_F(LevelsFrame, TheWindowMenuAndAClickChooseTheLevel)
{
    TfMdi* a = open(levelA);
    TfMdi* c = open(levelC);
    ASSERT_TRUE(a && c);
    expectShown(c);
    frame->RefreshWindowMenu();
    for (QAction* item : frame->mWindow->actions())
        if (item->property("childWindow").toBool() && item->text().endsWith("a.Vantor"))
            item->trigger();
    expectShown(a);
    trigger("Group/New Group");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(a->Map().Modified());
    EXPECT_FALSE(c->Map().Modified());

    trigger("Window/Tile");
    QApplication::processEvents();
    QTest::mouseClick(c->dpTop, Qt::LeftButton, Qt::NoModifier, c->dpTop->rect().center());
    QTest::qWait(20);
    expectShown(c);
}
