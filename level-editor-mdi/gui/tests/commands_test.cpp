// The frame's commands driven through its menus, short cuts, pop-ups and drops, each checked
// on the active level's map.
#include "platform/qt/batch_console.h"
#include "level-editor-mdi/gui/fbuild.h"
#include "level-editor-mdi/gui/iebutton.h"
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/sketa.h"
#include "level-editor-mdi/gui/v1texviewer.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/tagloaders.h"

#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/lineprompt.h"
#include "level-editor/common/widgets/tests/drag_loop.h"
#include "level-editor/common/widgets/tree2view.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor-mdi/gui/tests/frame_support.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QTimer>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

// Box template text in the library's sectioned form. It has a [brushdef] header with name Box,
// category Basic and a scale of 16 on every axis, then eight vertices at ±0.5, then six
// four-vertex faces listed by vertex index. The drop tests check the added brush's class name
// "Box" and its x scale of 16 against this text. Every line ends in CRLF, like the other template
// files written in SetUp.
const char* const boxTemplate =
    "[brushdef]\r\nname=Box\r\ncategory=Basic\r\nscale=16 16 16\r\nvertices=8\r\nfaces=6\r\n[vertices]\r\n"
    "v0=-0.5 -0.5 -0.5\r\nv1=-0.5 -0.5 0.5\r\nv2=-0.5 0.5 -0.5\r\nv3=-0.5 0.5 0.5\r\n"
    "v4=0.5 -0.5 -0.5\r\nv5=0.5 -0.5 0.5\r\nv6=0.5 0.5 -0.5\r\nv7=0.5 0.5 0.5\r\n"
    "[face0]\r\nvList=0 1 3 2\r\n[face1]\r\nvList=6 7 5 4\r\n[face2]\r\nvList=3 7 6 2\r\n"
    "[face3]\r\nvList=0 4 5 1\r\n[face4]\r\nvList=1 5 7 3\r\n[face5]\r\nvList=2 6 4 0\r\n";

// Menu texts carry '&' mnemonics, so "&Paste" and "Paste" compare equal only after this. The
// parameter is a by-value copy, so remove() edits the copy and leaves the caller's string as it
// was.
QString plain(QString text)
{
    return text.remove('&');
}

// Looks only at the menu's own actions, not inside submenus, and compares mnemonic-free text
// exactly. The first match wins. A missing item gives nullptr, which callers either assert against
// or expect when an item must be absent.
QAction* itemOf(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (plain(a->text()) == text)
            return a;
    return nullptr;
}

// Turns a map object into its tree item through TreeNode(). The dynamic_cast gives nullptr if that
// node is not a TTree2Node, and o itself must not be null.
vantor::TTree2Node* nodeOf(const vantor::TQMovable* o)
{
    return dynamic_cast<vantor::TTree2Node*>(o->TreeNode());
}

// Inverse of nodeOf: a node's Data() holds the object it shows. A null node gives null. The
// static_cast assumes that whatever Data() holds is a TQMovable. The rename helper near the end
// treats a null result as a node with no object of its own.
vantor::TQMovable* objectOf(const vantor::TTree2Node* node)
{
    return node ? static_cast<vantor::TQMovable*>(node->Data()) : nullptr;
}

// Each test gets a fresh temporary directory that serves as the program directory, prompts
// scripted from queued values, and a frame built over both. Members are constructed in declaration
// order, so dir exists before programDir reads its path, and prompts exists before frame is given
// it. TearDown destroys the frame explicitly before the other members go.
struct CommandsTest : ::testing::Test {
    testsupport::TempDir dir;
    // SUITE_PROGRAM_DIR is set before SetUp builds the frame, so the frame reads its templates,
    // game files and internet.ini from the temporary directory.
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    // Tests queue chooser results in files and dialog answers in answers. They read back what was
    // shown through asked, chooserFolders and chooserCaptions.
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> frame;

    // Every file the frame reads is written before it is constructed. The brush and entity
    // templates are only read when the frame is built or when LoadTemplateLibraries runs again, as
    // the damaged-template test does after writing more files. The window is sized, shown and
    // waited on because the drag and geometry checks use real item and panel rectangles.
    void SetUp() override
    {
        WriteFoundGame(dir);
        fs::create_directories(dir / "brush");
        fs::create_directories(dir / "entity");
        testsupport::writeText(dir / "brush" / "box.qbt", boxTemplate);
        // Wedge template: six vertices and five faces, two of them triangles. It has no category
        // and no scale line. OpenedLevelsBuildTemplateBrushesFromTheTemplates finds it at category
        // index 1, item 0, after the box's "basic" category at index 0.
        testsupport::writeText(dir / "brush" / "wedge.qbt",
                               "[brushdef]\r\nname=wedge\r\nvertices=6\r\nfaces=5\r\n[vertices]\r\n"
                               "v0=-0.5 -0.5 -0.5\r\nv1=0.5 -0.5 -0.5\r\nv2=-0.5 0.5 -0.5\r\nv3=0.5 0.5 -0.5\r\n"
                               "v4=-0.5 -0.5 0.5\r\nv5=-0.5 0.5 0.5\r\n"
                               "[face0]\r\nvList=0 2 3 1\r\n[face1]\r\nvList=0 1 4\r\n[face2]\r\nvList=2 5 3\r\n"
                               "[face3]\r\nvList=0 4 5 2\r\n[face4]\r\nvList=1 3 5 4\r\n");
        // One entity class, light, with bounds from -8 to 8 on each axis. That gives a 16-unit
        // box, which the import test reads back as a BoundsBox scale of 16. Its single attribute,
        // light=300, is what dropped entities are checked to carry.
        testsupport::writeText(dir / "entity" / "Lights.qet",
                               "[light]\r\nDescription=A lamp\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\n"
                               "Attributes=1\r\nAttr0=light|300\r\n");
        // Only url0 has the "label|target" form. TextureManagerLinksAndWindowList expects exactly
        // one Internet item, labelled "Home page", so url1, which has no '|', gives no link.
        testsupport::writeText(dir / "internet.ini", "[Net]\r\nurl0=Home page|https://example.org/\r\nurl1=nobar\r\n");
        frame = std::make_unique<TSketa>(prompts, dir / "vantor1.INI");
        // An ASSERT failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(frame->SketaCreate());
        frame->resize(1000, 700);
        frame->show();
        // The drag and grab checks need the window really mapped; a window that is shown but not
        // yet exposed has no usable geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override { frame.reset(); }
    // Finds a menu action by its "Menu/Item" path and fires it synchronously, so the command has
    // finished when this returns. The ASSERT only leaves this helper, so after a missing path the
    // calling test carries on.
    void trigger(const QString& path)
    {
        QAction* a = MenuAction(*frame, path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        a->trigger();
    }
    // Selection goes through the tree's current item. The tests rely on the frame copying it into
    // the map's SelectedObject, as the drop test's checks show.
    void select(TfMdi* child, vantor::TQMovable* o) { child->Tree()->setCurrentItem(nodeOf(o)); }
    // A fresh pop-up is built each time because its items and their enabled state follow the
    // selection at build time. The item must be present and enabled. The menu is destroyed only
    // after trigger() has run, on leaving the helper.
    void popup(const QString& item)
    {
        std::unique_ptr<QMenu> menu = frame->MakeTreeMenu();
        QAction* a = itemOf(*menu, item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        ASSERT_TRUE(a->isEnabled()) << item.toStdString();
        a->trigger();
    }
    // Two-level lookup into a template tree: a category at the top level, then an item within it.
    // An index out of range at either level yields nullptr, because Qt returns null for such
    // indices.
    vantor::TTree2Node* templateNode(vantor::TTree2View* tree, int category, int item)
    {
        auto* parent = dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(category));
        return parent ? dynamic_cast<vantor::TTree2Node*>(parent->child(item)) : nullptr;
    }
    // Scrolls first so the item's rectangle lies inside the viewport. The returned point is in
    // viewport coordinates, which both OnDragOver/OnDragDrop and drags into tree->viewport()
    // expect.
    QPoint centreOf(vantor::TTree2View* tree, vantor::TQMovable* o)
    {
        tree->scrollToItem(nodeOf(o));
        return tree->visualItemRect(nodeOf(o)).center();
    }
};

} // namespace

// Drops here are made by calling OnDragOver and OnDragDrop directly with a source widget and
// coordinates, without real mouse events.
TEST_F(CommandsTest, TemplateTabsAreFilledAndDropsAddTheTemplates)
{
    // The tree shows template names in lower case ("basic", "box") while the added brush keeps the
    // template's own "Box" as its class name.
    auto* box = templateNode(frame->twBrushLoader, 0, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent()->Text(), "basic");
    EXPECT_EQ(box->Text(), "box");
    auto* light = templateNode(frame->tvEntity, 0, 0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetParent()->Text(), "lights");

    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // A brush template dropped on the top view without a selection lands in worldspawn where
    // the view looks.
    select(child, map.Worldspawn());
    // Selecting the level's own node leaves the map with no selected object, which is the
    // no-selection case the drop below needs.
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    ASSERT_EQ(map.SelectedObject(), nullptr);
    frame->twBrushLoader->setCurrentItem(box);
    vantor::TPaintPanel* top = child->dpTop;
    // The view accepts a drag from the brush-template tree but refuses one from the face list.
    ASSERT_TRUE(top->OnDragOver(top, frame->twBrushLoader, 20, 20));
    EXPECT_FALSE(top->OnDragOver(top, frame->lbPlanes, 20, 20));
    // Dropped at pixel (20, 20), the brush's x and y are checked against the camera's target
    // point, not against that pixel.
    top->OnDragDrop(top, frame->twBrushLoader, 20, 20);
    ASSERT_EQ(map.Worldspawn()->Brushes().Count(), 1);
    TQBrush* added = map.Worldspawn()->Brushes().GetBrush(0);
    EXPECT_EQ(added->ClassName(), "Box");
    EXPECT_EQ(added->Scale().x, 16);
    EXPECT_EQ(map.SelectedObject(), added);
    TVec3 target;
    child->Top().Camera().TargetPoint(target);
    EXPECT_EQ(added->Origin().x, target.x);
    EXPECT_EQ(added->Origin().y, target.y);
    // A view that looks beyond the world: neither a brush nor an entity is placed there, and
    // the status bar says why.
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    ASSERT_EQ(map.SelectedObject(), nullptr);
    // Moving the camera 20000 units sideways puts its target outside the world. Both the brush
    // drop and the entity drop are then refused with unchanged counts. rfind(prefix, 0) == 0 is
    // the starts-with check used throughout.
    child->Top().Camera().MoveSideways(20000);
    child->Top().Camera().Update();
    const int entities = map.Entities().Count();
    top->OnDragDrop(top, frame->twBrushLoader, 20, 20);
    EXPECT_EQ(map.Worldspawn()->Brushes().Count(), 1);
    EXPECT_EQ(frame->StatusText(0).rfind("Refused: the brush ", 0), 0u) << frame->StatusText(0);
    frame->tvEntity->setCurrentItem(light);
    top->OnDragDrop(top, frame->tvEntity, 20, 20);
    EXPECT_EQ(map.Entities().Count(), entities);
    EXPECT_EQ(frame->StatusText(0).rfind("Refused: ", 0), 0u) << frame->StatusText(0);
    // Moving back by the same amount restores the view before the tree drops. Reselecting the
    // added brush leaves the map with a selection again.
    child->Top().Camera().MoveSideways(-20000);
    child->Top().Camera().Update();
    select(child, added);

    // Dropped on a brush node of the start room, a brush joins that brush's group.
    TQGroup* room = map.Groups()[0];
    const int roomBrushes = room->Brushes().Count();
    vantor::TTree2View* tree = child->Tree();
    const QPoint onBrush = centreOf(tree, room->Brushes().GetBrush(0));
    ASSERT_TRUE(tree->OnDragOver(tree, frame->twBrushLoader, onBrush.x(), onBrush.y()));
    // The drop lands on a brush node, and the room gains one brush: a template dropped on a brush
    // joins that brush's group.
    tree->OnDragDrop(tree, frame->twBrushLoader, onBrush.x(), onBrush.y());
    EXPECT_EQ(room->Brushes().Count(), roomBrushes + 1);

    // An entity template dropped on the group's node joins the group.
    frame->tvEntity->setCurrentItem(light);
    const int roomEntities = room->Entities().Count();
    const QPoint onGroup = centreOf(tree, room);
    tree->OnDragDrop(tree, frame->tvEntity, onGroup.x(), onGroup.y());
    ASSERT_EQ(room->Entities().Count(), roomEntities + 1);
    // The new entity is appended, so it sits at the old count's index.
    TQEntity* lamp = room->Entities()[roomEntities];
    EXPECT_EQ(lamp->ClassName(), "light");
    EXPECT_EQ(lamp->Value("light"), "300");
    EXPECT_TRUE(map.Modified());
    // Clearing the mark leaves no unsaved level when the fixture destroys the frame; a marked
    // level makes closing ask, as the last tests show.
    map.SetModified(false);
}

// The same drops as above, made with real mouse drags through DragLoop. drag() returns the drop
// action taken, and loop.source records which widget started the drag.
TEST_F(CommandsTest, TemplatesDraggedWithTheMouseOntoTheMapTreeAndTheViews)
{
    dragtest::DragLoop loop;
    TfMdi* child = frame->mNewClick();
    // Lets the new window lay out its tree and views before item rectangles and panel centres are
    // read.
    QApplication::processEvents();
    TQMap& map = child->Map();
    vantor::TTree2View* tree = child->Tree();
    TQGroup* room = map.Groups()[0];
    auto* box = templateNode(frame->twBrushLoader, 0, 0);
    auto* light = templateNode(frame->tvEntity, 0, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(light, nullptr);
    auto at = [](vantor::TTree2View* t, vantor::TTree2Node* n) {
        t->scrollToItem(n);
        return t->visualItemRect(n).center();
    };
    // toNode drags a template onto a map object's node in the level tree; toView drags it onto the
    // centre of one of the level's paint panels.
    auto toNode = [&](vantor::TTree2View* from, vantor::TTree2Node* n, vantor::TQMovable* onto) {
        return loop.drag(from->viewport(), at(from, n), tree->viewport(), centreOf(tree, onto));
    };
    auto toView = [&](vantor::TTree2View* from, vantor::TTree2Node* n, vantor::TPaintPanel* view) {
        return loop.drag(from->viewport(), at(from, n), view, view->rect().center());
    };

    // The brush page: the box onto a brush of the start room joins the room.
    frame->pgLevel->setCurrentWidget(frame->tsBrush);
    QApplication::processEvents();
    const int roomBrushes = room->Brushes().Count();
    EXPECT_NE(toNode(frame->twBrushLoader, box, room->Brushes().GetBrush(0)), Qt::IgnoreAction);
    EXPECT_EQ(loop.source, frame->twBrushLoader);
    ASSERT_EQ(room->Brushes().Count(), roomBrushes + 1);
    EXPECT_EQ(room->Brushes().GetBrush(roomBrushes)->ClassName(), "Box");
    // Onto the top view with nothing selected: into worldspawn where the view looks.
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(map.SelectedObject(), nullptr);
    EXPECT_NE(toView(frame->twBrushLoader, box, child->dpTop), Qt::IgnoreAction);
    ASSERT_EQ(map.Worldspawn()->Brushes().Count(), 1);
    TVec3 target;
    child->Top().Camera().TargetPoint(target);
    EXPECT_EQ(map.Worldspawn()->Brushes().GetBrush(0)->Origin().x, target.x);
    // The box in the preview panel is dragged the same way.
    tree->setCurrentItem(tree->topLevelItem(0));
    frame->twBrushLoader->setCurrentItem(box);
    vantor::TPaintPanel* preview = frame->pbBrushLoader;
    EXPECT_NE(loop.drag(preview, preview->rect().center() - QPoint(20, 0), child->dpFront, child->dpFront->rect().center()),
              Qt::IgnoreAction);
    EXPECT_EQ(loop.source, preview);
    ASSERT_EQ(map.Worldspawn()->Brushes().Count(), 2);
    // A category node carries no template: dropped, it adds nothing.
    const int worldBrushes = map.Worldspawn()->Brushes().Count();
    tree->setCurrentItem(tree->topLevelItem(0));
    // The drag's result is not checked, only that nothing was added: a category node carries no
    // template.
    toView(frame->twBrushLoader, box->GetParent(), child->dpSide);
    EXPECT_EQ(map.Worldspawn()->Brushes().Count(), worldBrushes);

    // The entity page: the light onto the room's node joins the room, onto a view the level.
    frame->pgLevel->setCurrentWidget(frame->tsEntity);
    QApplication::processEvents();
    const int roomEntities = room->Entities().Count();
    EXPECT_NE(toNode(frame->tvEntity, light, room), Qt::IgnoreAction);
    EXPECT_EQ(loop.source, frame->tvEntity);
    ASSERT_EQ(room->Entities().Count(), roomEntities + 1);
    EXPECT_EQ(room->Entities()[roomEntities]->Value("light"), "300");
    const int entities = map.Entities().Count();
    tree->setCurrentItem(tree->topLevelItem(0));
    // With nothing selected, a dropped entity goes into the level's entity list and is appended at
    // the old count's index.
    EXPECT_NE(toView(frame->tvEntity, light, child->dpFront), Qt::IgnoreAction);
    ASSERT_EQ(map.Entities().Count(), entities + 1);
    EXPECT_EQ(map.Entities()[entities]->ClassName(), "light");
    // A template carried onto the status bar changes nothing.
    QWidget* bar = frame->statusBar();
    // The status bar takes no drop, so the action is IgnoreAction and the entity count is
    // unchanged.
    EXPECT_EQ(loop.drag(frame->tvEntity->viewport(), at(frame->tvEntity, light), bar, bar->rect().center()),
              Qt::IgnoreAction);
    EXPECT_EQ(map.Entities().Count(), entities + 1);
    EXPECT_TRUE(map.Modified());
    map.SetModified(false);
}

TEST_F(CommandsTest, ImportedEntitiesTakeTheirTemplateBounds)
{
    const fs::path source = dir / "lamp.map";
    // A .map source whose light has an origin but no bounds. The importer takes the bounds from
    // the light template's ±8, giving the scale of 16 checked below.
    testsupport::writeText(source, "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n");
    // The queued path answers the Import chooser.
    prompts.files = {source.string()};
    trigger("File/Import MAP...");
    TQMap* map = frame->ActiveMap();
    ASSERT_NE(map, nullptr);
    // Worldspawn is counted among the entities, so the light is at index 1.
    ASSERT_EQ(map->Entities().Count(), 2);
    const TQBrush* bounds = map->Entities()[1]->BoundsBox();
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->Scale().x, 16);
    // The tree opens on the level's first level of nodes.
    EXPECT_TRUE(frame->ActiveChild()->Tree()->topLevelItem(0)->isExpanded());
}

// Every listed button must have a picture and a tooltip, and no two buttons may share a picture;
// the loop compares each new glyph with every earlier one. Buttons without bsUnfocusedColoured
// must also render three different faces.
TEST_F(CommandsTest, ToolButtonsShowPicturesGreyUntilThePointerIsOverThem)
{
    frame->mNewClick();
    const std::vector<TIEButton*> buttons = {frame->sbNew, frame->sbOpen, frame->sbSave, frame->sbExprot,
                                             frame->sbBuild, frame->sbCut, frame->sbCopy, frame->sbPaste,
                                             frame->sbGrpAdd, frame->sbGrid, frame->sbScale, frame->sbRot,
                                             frame->sbShear};
    std::vector<QImage> pictures;
    for (TIEButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_FALSE(b->Glyph().isNull());
        EXPECT_FALSE(b->toolTip().isEmpty());
        // Each its own picture.
        for (const QImage& other : pictures)
            EXPECT_NE(b->Glyph(), other);
        pictures.push_back(b->Glyph());
        // Grey at rest, in colour under the pointer, embossed when disabled: three faces.
        if (b->Style() & bsUnfocusedColoured)
            continue;
        const QImage rest = b->grab().toImage();
        // The grey picture is seen at rest: enough of it stands out from the button's face.
        const int face = qGray(rest.pixel(1, 1));
        int seen = 0;
        for (int y = 0; y < rest.height(); ++y)
            for (int x = 0; x < rest.width(); ++x)
                seen += std::abs(qGray(rest.pixel(x, y)) - face) >= 64;
        EXPECT_GE(seen, 16) << "the picture at rest is almost invisible";
        // A synthetic enter event at (5, 5) gives the hover state without moving the real cursor.
        // The leave event and the disabled grab follow, and the button is enabled again before the
        // next one is checked.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(b->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(b, &enter);
        const QImage over = b->grab().toImage();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        b->setEnabled(false);
        const QImage off = b->grab().toImage();
        b->setEnabled(true);
        EXPECT_NE(rest, over);
        EXPECT_NE(rest, off);
        EXPECT_NE(over, off);
    }
}

TEST_F(CommandsTest, FindEntityAtShowsItsWholeTitleAndSelectsTheNearest)
{
    TfMdi* child = frame->mNewClick();
    QString title;
    int width = 0, needed = 0;
    // The FillLinePrompt hook gets the dialog before it runs. It is shown and events are processed
    // so its final width can be measured against LinePromptWidth for the title. The hook then
    // enters a point as three numbers and returns true to accept.
    frame->FillLinePrompt = [&](QInputDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        title = dialog.windowTitle();
        width = dialog.width();
        needed = vantor::LinePromptWidth(dialog, title);
        dialog.setTextValue("-200 200 40");
        return true;
    };
    trigger("Edit/Find Entity At...");
    EXPECT_EQ(title, "Find Entity Closest To");
    EXPECT_GE(width, needed);
    ASSERT_NE(child->Map().SelectedEntity(), nullptr);
    // The entity nearest to the entered point is the new level's info_player_start.
    EXPECT_EQ(child->Map().SelectedEntity()->ClassName(), "info_player_start");
}

TEST_F(CommandsTest, TheFindDialogStaysOpenForTheNextSearch)
{
    TfMdi* child = frame->mNewClick();
    // Selecting the level's node makes the search start from the top of the tree.
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    trigger("Edit/Find...");
    ASSERT_NE(frame->findDialog, nullptr);
    ASSERT_TRUE(frame->findDialog->isVisible());
    auto* next = frame->findDialog->findChild<QPushButton*>("FindNext");
    ASSERT_NE(next, nullptr);
    QTest::keyClicks(frame->findText, "W");
    // Each search finds the next node beginning with the text and leaves the dialog open for
    // the one after.
    std::vector<std::string> found;
    // Two Find Next clicks. Each must leave the modeless dialog visible and select a node whose
    // lower-cased text starts with "w", and the two finds must differ.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(frame->findDialog->isVisible());
        ASSERT_NE(child->Tree()->Selected(), nullptr);
        found.push_back(child->Tree()->Selected()->Text());
    }
    EXPECT_EQ(plat::lowerCase(found[0]).rfind("w", 0), 0u) << found[0];
    EXPECT_EQ(plat::lowerCase(found[1]).rfind("w", 0), 0u) << found[1];
    EXPECT_NE(found[0], found[1]);
    // Menu again: the same dialog comes forward.
    QDialog* first = frame->findDialog;
    trigger("Edit/Find...");
    EXPECT_EQ(frame->findDialog, first);
    frame->findDialog->close();
    // The find moved the selection; the mark is cleared so teardown meets no unsaved level.
    child->Map().SetModified(false);
}

TEST_F(CommandsTest, SaveAsAfterAnImportStartsBesideTheMapSource)
{
    fs::create_directories(dir / "maps");
    const fs::path source = dir / "maps" / "lamp.map";
    testsupport::writeText(source, "{\n\"classname\" \"worldspawn\"\n}\n");
    prompts.files = {source.string()};
    trigger("File/Import MAP...");
    ASSERT_NE(frame->ActiveMap(), nullptr);
    // A null entry answers the Save As chooser with no file, so only the folder it opened in is
    // checked. excludeTrailingSlash evens out a trailing separator before the comparison with the
    // source's "maps" folder.
    prompts.files = {std::nullopt};
    trigger("File/Save As...");
    ASSERT_FALSE(prompts.chooserFolders.empty());
    EXPECT_EQ(plat::excludeTrailingSlash(prompts.chooserFolders.back()), (dir / "maps").string());
}

TEST_F(CommandsTest, OpenedLevelsBuildTemplateBrushesFromTheTemplates)
{
    TfMdi* child = frame->mNewClick();
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    auto* wedge = templateNode(frame->twBrushLoader, 1, 0);
    ASSERT_NE(wedge, nullptr);
    ASSERT_EQ(wedge->Text(), "wedge");
    frame->twBrushLoader->setCurrentItem(wedge);
    // With the level node selected, the wedge is dropped into worldspawn.
    child->dpTop->OnDragDrop(child->dpTop, frame->twBrushLoader, 10, 10);
    const fs::path level = dir / "Wedge.Vantor";
    prompts.files = {level.string()};
    trigger("File/Save...");
    trigger("File/Close");
    // Runs the pending deleteLater calls so the closed window is really gone before Open makes the
    // next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompts.files = {level.string()};
    trigger("File/Open...");
    TQMap* map = frame->ActiveMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Worldspawn()->Brushes().Count(), 1);
    const TQBrush* back = map->Worldspawn()->Brushes().GetBrush(0);
    // Six vertices and five faces can come only from the wedge template. The status check then
    // shows that no message quoting "wedge" was given while opening.
    EXPECT_EQ(back->VertexCount(), 6) << "not the unit cube";
    EXPECT_EQ(back->FaceCount(), 5);
    EXPECT_EQ(frame->StatusText(0).find("\"wedge\""), std::string::npos) << frame->StatusText(0);
}

TEST_F(CommandsTest, AdditivePasteStepsEachCopyByTheOffset)
{
    // Additive paste with an offset of (0, 0, 64): each paste steps by the offset again. The first
    // copy lands at z + 64, the second at z + 128, and x stays put.
    TPrefValues v = frame->PrefValues();
    v.pasteAdditive = true;
    v.pasteX = 0;
    v.pasteY = 0;
    v.pasteZ = 64;
    frame->ApplyPreferences(v, false, false);
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    TQBrush* floor = room->Brushes().GetBrush(0);
    const TVec3 o = floor->Origin();
    select(child, floor);
    trigger("Edit/Copy");
    // The count is taken before the pastes, so the two copies land in the floor's own group at
    // indices n and n + 1.
    const int n = room->Brushes().Count();
    trigger("Edit/Paste");
    trigger("Edit/Paste");
    ASSERT_EQ(room->Brushes().Count(), n + 2);
    EXPECT_EQ(room->Brushes().GetBrush(n)->Origin().z, o.z + 64);
    EXPECT_EQ(room->Brushes().GetBrush(n + 1)->Origin().z, o.z + 128);
    EXPECT_EQ(room->Brushes().GetBrush(n + 1)->Origin().x, o.x);
    map.SetModified(false);
}

// A group copied in one level and pasted into another lands at the top of that level: its node
// goes under the level's own node, beside the other groups, not beside the level's node.
TEST_F(CommandsTest, PastedTopLevelObjectsGoUnderTheLevelsNode)
{
    // Copy the first level's room group, then paste into a second, fresh level, which the paste is
    // made in because it was just made active.
    TfMdi* first = frame->mNewClick();
    select(first, first->Map().Groups()[0]);
    trigger("Edit/Copy");
    TfMdi* second = frame->mNewClick();
    trigger("Edit/Paste");
    TQMap& map = second->Map();
    ASSERT_EQ(map.Groups().Count(), 2);
    vantor::TTree2View* tree = second->Tree();
    // The pasted group's node must hang under the level's node, not become a second top-level
    // node.
    ASSERT_EQ(tree->topLevelItemCount(), 1) << "the level's node stays the tree's only top node";
    auto* pasted = dynamic_cast<QTreeWidgetItem*>(map.Groups()[1]->TreeNode());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->parent(), tree->topLevelItem(0));
    first->Map().SetModified(false);
    map.SetModified(false);
}

TEST_F(CommandsTest, BuildRunsTheChosenStagesAndShowsTheirOutput)
{
    // Stand-in compilers on PATH that say what they were given.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"qbsp", "light", "vis"}) {
        testsupport::writeText(bin / tool, std::string("#!/bin/sh\necho \"") + tool + " ran on [$1]\"\n");
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    testsupport::ScopedEnv path("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    // The interpreter beside the program.
    fs::create_symlink(fs::path(SUITE_BIN_DIR) / "batrun", dir / "batrun");

    TfMdi* child = frame->mNewClick();
    // A folder with spaces and '&' checks that the level's path reaches the tools intact.
    const fs::path level = dir / "my maps & more" / "Room.Vantor";
    fs::create_directories(level.parent_path());
    prompts.files = {level.string()};
    // sbSaveClick returns true once the level is saved; after that the build button must be
    // enabled.
    ASSERT_TRUE(frame->sbSaveClick());
    EXPECT_TRUE(frame->sbBuild->isEnabled());

    bool shown = false;
    // The ExecBuildDialog hook runs in place of the dialog's own exec. It turns vis off, picks
    // light option 1 and sets the vis level to 3, which the label must show as "level: 3". It then
    // clicks OK, which must accept. The settings checked at the end show that the vis level is
    // kept even with vis off.
    frame->ExecBuildDialog = [&](TFBuild& dlg) {
        shown = true;
        EXPECT_EQ(dlg.windowTitle(), "build options");
        // The dialog offers the .map beside the level: Room.Vantor becomes Room.map in the same
        // folder.
        EXPECT_EQ(dlg.tbFile->text().toStdString(), (level.parent_path() / "Room.map").string());
        dlg.rbVis0->setChecked(true);
        dlg.rblight1->setChecked(true);
        dlg.tbVis->setValue(3);
        EXPECT_EQ(dlg.lbLevel->text(), "level: 3");
        QTest::mouseClick(dlg.cbok, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    };
    // The batch runs in the suite's own console, as without a terminal emulator.
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", "none");
    // F9 reaches the build command through the frame's shortcut; shown proves that the dialog hook
    // ran.
    QTest::keyClick(frame.get(), Qt::Key_F9);
    ASSERT_TRUE(shown) << "F9";
    plat::BatchConsole* console = nullptr;
    bool answered = false;
    // Polls for up to 400 × 50 ms, about 20 seconds, for a visible BatchConsole among the
    // top-level windows. exitCode() returns an optional, so an exit code of 0 still ends the loop.
    // The batch's final pause is answered with a single Return.
    for (int i = 0; i < 400 && !(console && console->exitCode()); ++i) {
        QTest::qWait(50);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<plat::BatchConsole*>(top); c && c->isVisible())
                console = c;
        // The batch ends with "pause": answered from the console.
        if (console && !answered && console->transcript().contains("Press any key")) {
            QTest::keyClick(console->input, Qt::Key_Return);
            answered = true;
        }
    }
    ASSERT_NE(console, nullptr) << "the build shows its output in a console";
    ASSERT_TRUE(console->exitCode().has_value()) << console->transcript().toStdString();
    const std::string output = console->transcript().toStdString();
    console->close();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(fs::exists(level.parent_path() / "Room.map")) << "the level was exported first";
    // Each tool gets the level's path without an extension, here ".../my maps & more/Room", as its
    // first argument. vis must not appear at all because rbVis0 turned it off.
    const std::string b = (level.parent_path() / "Room").string();
    EXPECT_NE(output.find("qbsp ran on [" + b + "]"), std::string::npos) << output;
    EXPECT_NE(output.find("light ran on [" + b + "]"), std::string::npos) << output;
    EXPECT_EQ(output.find("vis ran"), std::string::npos) << output;
    EXPECT_EQ(frame->Settings().build.vis, 0);
    EXPECT_EQ(frame->Settings().build.visLevel, 3);
    (void)child;
}

TEST_F(CommandsTest, BuildRefusesANameTheBatchCannotHold)
{
    frame->mNewClick();
    // A folder named with '%'. The RunBatch hook records whether a batch would run, and cbokClick
    // is called directly so the dialog's own checks decide.
    const fs::path level = dir / "100%" / "Room.Vantor";
    fs::create_directories(level.parent_path());
    prompts.files = {level.string()};
    ASSERT_TRUE(frame->sbSaveClick());
    bool ran = false;
    frame->RunBatch = [&](const fs::path&, const fs::path&) { ran = true; };
    frame->ExecBuildDialog = [&](TFBuild& dlg) {
        dlg.cbokClick();
        // Refusing the name keeps the dialog from accepting, no batch runs, and the last prompt
        // names the problem.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    };
    trigger("File/Build Level...");
    EXPECT_FALSE(ran);
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_NE(prompts.asked.back().text.find("cannot be used in a build"), std::string::npos);
}

TEST_F(CommandsTest, NegativeBrushAndSubtraction)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    TQBrush* wall = room->Brushes().GetBrush(0);
    select(child, wall);
    // The pop-up toggles the brush to negative, which also changes its node's icon to index 4. The
    // next pop-up offers the opposite item, "positive brush".
    popup("negative brush");
    EXPECT_TRUE(wall->Negative());
    EXPECT_EQ(nodeOf(wall)->ImageIndex(), 4);
    {
        std::unique_ptr<QMenu> menu = frame->MakeTreeMenu();
        EXPECT_NE(itemOf(*menu, "positive brush"), nullptr);
    }
    // The group cuts its negative brush out of its other brushes.
    select(child, room);
    // Subtracting on the group leaves no negative brush, at least one positive one, and a first
    // brush of class "custom". The group stays selected.
    popup("subtract brushes");
    int positive = 0, negative = 0, visible = 0;
    room->Brushes().CountBrushes(false, positive, negative, visible);
    EXPECT_EQ(negative, 0);
    EXPECT_GT(positive, 0);
    EXPECT_EQ(room->Brushes().GetBrush(0)->ClassName(), "custom");
    EXPECT_EQ(map.SelectedObject(), room);
    map.SetModified(false);
}

TEST_F(CommandsTest, MovingByDragAndByF3StaysInItsWindow)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    vantor::TTree2View* tree = child->Tree();
    TQGroup* room = map.Groups()[0];
    // A second group to move things into.
    trigger("Group/New Group");
    TQGroup* box = map.SelectedGroup();
    ASSERT_NE(box, nullptr);
    box->SetName("box");

    // A brush dragged onto the group's node moves there; the copy is selected.
    TQBrush* first = room->Brushes().GetBrush(0);
    const int roomBrushes = room->Brushes().Count();
    select(child, first);
    const QPoint onBox = centreOf(tree, box);
    // Tree to tree is a move, not a copy: the room loses the brush, the box group gains it, and
    // the moved brush is selected. The group becomes the frame's move target.
    ASSERT_TRUE(tree->OnDragOver(tree, tree, onBox.x(), onBox.y()));
    tree->OnDragDrop(tree, tree, onBox.x(), onBox.y());
    EXPECT_EQ(room->Brushes().Count(), roomBrushes - 1);
    ASSERT_EQ(box->Brushes().Count(), 1);
    EXPECT_EQ(map.SelectedObject(), box->Brushes().GetBrush(0));
    EXPECT_EQ(frame->MoveTarget(), box);

    // F3 moves the next selection to the remembered target.
    select(child, room->Brushes().GetBrush(0));
    // F3 moves whatever is now selected to the remembered target, so the box holds 2 and the room
    // is down by 2.
    QTest::keyClick(frame.get(), Qt::Key_F3);
    EXPECT_EQ(box->Brushes().Count(), 2);
    EXPECT_EQ(room->Brushes().Count(), roomBrushes - 2);
    {
        select(child, room->Brushes().GetBrush(0));
        std::unique_ptr<QMenu> menu = frame->MakeTreeMenu();
        // The pop-up names the target in quotes.
        EXPECT_NE(itemOf(*menu, QString::fromStdString("move to \"" + box->Name() + "\"")), nullptr);
    }

    // Another window never moves into this window's target.
    TfMdi* other = frame->mNewClick();
    ASSERT_NE(other, child);
    EXPECT_EQ(frame->MoveTarget(), nullptr);
    TQGroup* otherRoom = other->Map().Groups()[0];
    const int otherBrushes = otherRoom->Brushes().Count();
    select(other, otherRoom->Brushes().GetBrush(0));
    frame->pmMoveToClick();
    EXPECT_EQ(otherRoom->Brushes().Count(), otherBrushes);
    EXPECT_EQ(box->Brushes().Count(), 2);

    // Deleting the target clears it. The first window comes back through the Window menu.
    frame->RefreshWindowMenu();
    for (QAction* a : frame->mWindow->actions())
        if (a->property("childWindow").toBool() && a->text().startsWith("&1 "))
            a->trigger();
    ASSERT_EQ(frame->ActiveChild(), child);
    EXPECT_EQ(frame->MoveTarget(), box);
    select(child, box);
    // Deleting the target group clears the target, so the pop-up then has no item starting with
    // "move to".
    trigger("Edit/Delete");
    EXPECT_FALSE(map.Contains(box));
    EXPECT_EQ(frame->MoveTarget(), nullptr);
    select(child, room->Brushes().GetBrush(0));
    {
        std::unique_ptr<QMenu> menu = frame->MakeTreeMenu();
        for (QAction* a : menu->actions())
            EXPECT_FALSE(a->text().startsWith("move to")) << a->text().toStdString();
    }

    // Reverting the level forgets the target as well.
    const fs::path level = dir / "Moves.Vantor";
    // Revert needs a saved file. The target is set to worldspawn by its node, and the queued Ok
    // answers the revert confirmation. Reverting clears the target.
    prompts.files = {level.string()};
    trigger("File/Save...");
    select(child, room->Brushes().GetBrush(0));
    frame->SetMoveTarget(nodeOf(map.Worldspawn()));
    ASSERT_EQ(frame->MoveTarget(), map.Worldspawn());
    prompts.answers = {plat::PromptAnswer::Ok};
    trigger("File/Revert");
    EXPECT_EQ(frame->MoveTarget(), nullptr);
    map.SetModified(false);
    other->Map().SetModified(false);
}

TEST_F(CommandsTest, PasteHereAndTexturePopup)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    TQBrush* brush = room->Brushes().GetBrush(0);
    select(child, brush);
    trigger("Edit/Copy");
    // "paste here..." on an entity takes the brush into it.
    TQEntity* start = room->Entities()[0];
    const int before = start->Brushes().Count();
    select(child, start);
    popup("paste here...");
    EXPECT_EQ(start->Brushes().Count(), before + 1);

    // The selected face's alignment goes to the brush's other faces.
    select(child, brush);
    // Plane 1 gets a different texture before the row click. The expectations below treat plane 0
    // as the current face: only it carries offset 5.
    brush->GetPlane(1)->SetTexture("other");
    frame->lbPlanesClick(1);
    vantor::TQPlane* face = brush->GetPlane(0);
    face->xOffset = 5;
    face->yOffset = 7;
    face->rotation = 90;
    face->SetXScale(2);
    QAction* like = itemOf(*frame->pmTexture, "copy current to like textured faces");
    ASSERT_NE(like, nullptr);
    // Emitting aboutToShow updates the texture menu's enabled state without popping it up.
    emit frame->pmTexture->aboutToShow();
    ASSERT_TRUE(like->isEnabled());
    like->trigger();
    // "like textured" reaches plane 2, which shares plane 0's texture, and skips plane 1. "all
    // faces" then copies offsets, rotation and scale to plane 1 but leaves its texture "other".
    EXPECT_EQ(brush->GetPlane(2)->xOffset, 5);
    EXPECT_EQ(brush->GetPlane(1)->xOffset, 0) << "another texture keeps its alignment";
    itemOf(*frame->pmTexture, "copy current to all faces")->trigger();
    EXPECT_EQ(brush->GetPlane(1)->xOffset, 5);
    EXPECT_EQ(brush->GetPlane(1)->rotation, 90);
    EXPECT_EQ(brush->GetPlane(1)->XScale(), 2);
    EXPECT_EQ(brush->GetPlane(1)->Texture(), "other");
    map.SetModified(false);
}

TEST_F(CommandsTest, GroupLibrarySaveAndLoad)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    QAction* save = MenuAction(*frame, "Group/Save Current to Library");
    ASSERT_NE(save, nullptr);
    // Saving to the library is disabled while worldspawn is selected and enabled for a group.
    select(child, map.Worldspawn());
    EXPECT_FALSE(save->isEnabled());
    TQGroup* room = map.Groups()[0];
    select(child, room);
    EXPECT_TRUE(save->isEnabled());
    const fs::path file = dir / "room.qGP";
    prompts.files = {file.string()};
    save->trigger();
    ASSERT_TRUE(fs::exists(file));
    const int groups = map.Groups().Count();
    prompts.files = {file.string()};
    trigger("Group/Load From Library");
    // Loading appends a new group with the saved group's brush count and selects it. The last
    // chooser caption shows which dialog asked for the file.
    ASSERT_EQ(map.Groups().Count(), groups + 1);
    EXPECT_EQ(map.Groups()[groups]->Brushes().Count(), room->Brushes().Count());
    EXPECT_EQ(map.SelectedObject(), map.Groups()[groups]);
    EXPECT_EQ(prompts.chooserCaptions.back(), "Load Group...");
    map.SetModified(false);
}

// A damaged brush template or group file is named to the user, and neither a drop nor the group
// command adds anything (a template of three faces once became an open brush in the level).
TEST_F(CommandsTest, DamagedTemplatesAndGroupFilesAreRefusedAndAddNothing)
{
    // Pseudo-random bytes from a linear congruential step with a fixed seed, so every run writes
    // the same file. Each character is the top byte of the state, except that every 60th position
    // (i % 60 == 59) is a newline. That gives 3000 characters on 50 lines.
    std::string noise;
    std::uint32_t seed = 31337;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += (i % 60 == 59) ? '\n' : static_cast<char>(seed >> 24);
    }
    // A closed four-vertex shape with only three faces, listed in category "damaged".
    testsupport::writeText(dir / "brush" / "three.qbt",
                           "[brushdef]\r\nname=three\r\ncategory=damaged\r\nvertices=4\r\nfaces=3\r\n[vertices]\r\n"
                           "v0=0 0 0\r\nv1=1 0 0\r\nv2=0 1 0\r\nv3=0 0 1\r\n"
                           "[face0]\r\nvList=0 2 1\r\n[face1]\r\nvList=0 1 3\r\n[face2]\r\nvList=0 3 2\r\n");
    testsupport::writeText(dir / "brush" / "noise.qbt", noise);
    // These templates were written after the frame was built, so the libraries are read again.
    frame->LoadTemplateLibraries();
    // Searches every category for an item with the given text and returns nullptr when none has
    // it.
    auto find = [&](const std::string& text) -> vantor::TTree2Node* {
        for (int i = 0; i < frame->twBrushLoader->topLevelItemCount(); ++i) {
            auto* category = dynamic_cast<vantor::TTree2Node*>(frame->twBrushLoader->topLevelItem(i));
            for (int k = 0; category && k < category->childCount(); ++k) {
                auto* n = dynamic_cast<vantor::TTree2Node*>(category->child(k));
                if (n && n->Text() == text)
                    return n;
            }
        }
        return nullptr;
    };
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // Sums the brushes held by every entity, worldspawn included, so a brush placed anywhere in
    // the level changes the total.
    auto entityBrushes = [&]() {
        int n = 0;
        for (TQEntity* e : map.Entities())
            n += e->Brushes().Count();
        return n;
    };
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    // The level node is selected and the mark cleared, so any change from the damaged drops would
    // show in Modified().
    map.SetModified(false);
    struct Case {
        const char* node;
        const char* file;
        const char* why;
    } const cases[] = {
        {"three", "three.qbt", "it has 3 faces, and a brush needs at least four."},
        // Random bytes hold no name: the library lists them under the default one.
        {"xxx", "noise.qbt", "it holds no [brushdef] section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        vantor::TTree2Node* node = find(c.node);
        ASSERT_NE(node, nullptr);
        const std::string message =
            "The brush template \"" + (dir / "brush" / c.file).string() + "\" is damaged: " + c.why;
        prompts.asked.clear();
        // Merely making the damaged node current reports it, with the error icon and the file's
        // full path.
        frame->twBrushLoader->setCurrentItem(node);
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked.back().text, message);
        EXPECT_EQ(prompts.asked.back().icon, plat::PromptIcon::Error);
        // Dropped on a view and on the map tree: named again, nothing placed.
        const int brushes = entityBrushes();
        prompts.asked.clear();
        // A drop on a view names the damage again. The drop on worldspawn's node then checks that
        // neither drop added a brush.
        child->dpTop->OnDragDrop(child->dpTop, frame->twBrushLoader, 20, 20);
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked.back().text, message);
        vantor::TTree2View* tree = child->Tree();
        const QPoint onWorld = centreOf(tree, map.Worldspawn());
        tree->OnDragDrop(tree, frame->twBrushLoader, onWorld.x(), onWorld.y());
        EXPECT_EQ(entityBrushes(), brushes);
        int grouped = 0;
        for (TQGroup* g : map.Groups())
            grouped += g->Brushes().Count();
        // A new level's groups hold 6 brushes in all; the refused drops must leave that total.
        EXPECT_EQ(grouped, 6);
        EXPECT_FALSE(map.Modified());
    }

    // A group file of random bytes: named, and no empty nameless group added.
    testsupport::writeText(dir / "noise.qgp", noise);
    const int groups = map.Groups().Count();
    prompts.asked.clear();
    prompts.files = {(dir / "noise.qgp").string()};
    trigger("Group/Load From Library");
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().text, "The group file \"" + (dir / "noise.qgp").string() +
                                             "\" is damaged: line 2 does not begin a group (\"Group {\") block.");
    EXPECT_EQ(map.Groups().Count(), groups);
    EXPECT_FALSE(map.Modified());
}

TEST_F(CommandsTest, TextureManagerLinksAndWindowList)
{
    TfMdi* child = frame->mNewClick();
    int rows = -1;
    // The ExecTextureManager hook replaces running the dialog and counts the rows of its first
    // tree widget.
    frame->ExecTextureManager = [&](QDialog& dlg) {
        if (auto* list = dlg.findChild<QTreeWidget*>())
            rows = list->topLevelItemCount();
    };
    trigger("Edit/Texture Manager...");
    EXPECT_GT(rows, 0) << "the start room's textures are listed";

    // Only values with "|" give a link; the menu shows while any value was read.
    QAction* internet = MenuAction(*frame, "File/Internet");
    ASSERT_NE(internet, nullptr);
    EXPECT_TRUE(internet->isVisible());
    // Of the two internet.ini entries, only the one with '|' becomes an item, and the Internet
    // menu shows because a value was read.
    ASSERT_EQ(internet->menu()->actions().size(), 1);
    EXPECT_EQ(internet->menu()->actions()[0]->text(), "Home page");

    frame->mNewClick();
    // Emitting aboutToShow fills the Window menu. Its entries flagged childWindow list exactly the
    // two open levels.
    emit frame->mWindow->aboutToShow();
    QStringList listed;
    for (QAction* a : frame->mWindow->actions())
        if (a->property("childWindow").toBool())
            listed << a->text();
    EXPECT_EQ(listed.size(), 2);
    (void)child;
}

TEST_F(CommandsTest, IntegrityPageChecksTheLevel)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // A lamp with a link nobody answers.
    auto* lamp = new TQEntity;
    // The target names door1, but no entity in the level has targetname door1, which is what the
    // integrity list reports.
    lamp->AddAttribute("classname", "light");
    lamp->AddAttribute("target", "door1");
    map.AddEntity(lamp);
    frame->pgLevel->setCurrentWidget(frame->tsInteg);
    // Clicking the check button on the integrity page fills lbInteg, whose lines are compared as
    // exact strings.
    QTest::mouseClick(frame->cbInteg, Qt::LeftButton);
    QStringList lines;
    for (int i = 0; i < frame->lbInteg->count(); ++i)
        lines << frame->lbInteg->item(i)->text();
    EXPECT_TRUE(lines.contains("\"target\" found with no \"targetname\": door1")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("no \"trigger_changelevel\" entity found (exits map)"));
    // A new level has an info_player_start, so that warning is absent, while a level with no
    // trigger_changelevel is reported.
    EXPECT_FALSE(lines.contains("no \"info_player_start\" entity found"));
    // A click on the lamp's line selects it.
    lamp->AddToTree(*child->Tree(), dynamic_cast<vantor::TTree2Node*>(child->Tree()->topLevelItem(0)), true);
    frame->lbIntegClick(int(lines.indexOf("\"target\" found with no \"targetname\": door1")));
    EXPECT_EQ(map.SelectedObject(), lamp);
    map.SetModified(false);
}

TEST_F(CommandsTest, HiddenObjectsSortWithTheirKindAndViewsCarryLabels)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    select(child, room);
    // Hiding the group sets its icon to index 5. The frame's image list must have at least nine
    // images for the icon indices used.
    popup("hide");
    EXPECT_EQ(nodeOf(room)->ImageIndex(), 5);
    ASSERT_GE(frame->TreeImages().size(), 9u);
    // A hidden group sorts with the groups, before the entities.
    EXPECT_LT(TSketa::CompareTreeNodes(nodeOf(room), nodeOf(map.Worldspawn())), 0);

    QFontMetrics metrics(frame->font());
    // With 200 and 100 as the size given, north sits at x = 100, half of 200. East is
    // right-aligned, ending 4 pixels in from 200. The Side, Iso and zero-argument calls show how
    // the label count and text depend on the first argument.
    auto labels = child->Top().Labels(2, 200, 100, metrics);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, "top");
    EXPECT_EQ(labels[1].text, "north");
    EXPECT_EQ(labels[1].x, 100);
    EXPECT_EQ(labels[2].text, "east");
    EXPECT_EQ(labels[2].x, 200 - metrics.horizontalAdvance("east") - 4);
    EXPECT_EQ(child->Side().Labels(1, 200, 100, metrics)[2].text, "y");
    EXPECT_EQ(child->Iso().Labels(3, 200, 100, metrics).size(), 0u);
    EXPECT_EQ(child->Top().Labels(0, 200, 100, metrics).size(), 1u);
    map.SetModified(false);
}

TEST_F(CommandsTest, MenuItemsReachTheirCommands)
{
    trigger("File/New");
    TfMdi* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    TQMap& map = child->Map();
    TQGroup* room = map.Groups()[0];
    // After New the first node is open on every level.
    EXPECT_TRUE(child->Tree()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(nodeOf(room)->isExpanded());

    struct Case {
        const char* item;
        std::function<void()> before;
        std::function<bool()> done;
    };
    const int groups = map.Groups().Count();
    int brushes = 0;
    // Each case sets a known state, runs the menu item and checks the result. Grid Bigger from 64
    // gives 128 and Grid Smaller gives 32. The order matters: Paste counts on the clipboard that
    // Cut filled just before it.
    const Case cases[] = {
        {"Grid/Grid On", [&] { frame->SetGrid(false); }, [&] { return frame->GridIsOn(); }},
        {"Grid/Snap To Grid", [&] { frame->SetSnap(false); }, [&] { return frame->SnapOn(); }},
        {"Grid/Grid Bigger", [&] { frame->SetGridSize(64); }, [&] { return frame->GridSize() == 128; }},
        {"Grid/Grid Smaller", [&] { frame->SetGridSize(64); }, [&] { return frame->GridSize() == 32; }},
        {"Group/New Group", [] {}, [&] { return map.Groups().Count() == groups + 1; }},
        {"Edit/Cut",
         [&] {
             brushes = room->Brushes().Count();
             select(child, room->Brushes().GetBrush(0));
         },
         [&] { return room->Brushes().Count() == brushes - 1 && !frame->ClipBoard().Empty(); }},
        {"Edit/Paste", [&] { brushes = room->Brushes().Count(); }, [&] { return room->Brushes().Count() == brushes + 1; }},
        {"Edit/Delete",
         [&] {
             brushes = room->Brushes().Count();
             select(child, room->Brushes().GetBrush(0));
         },
         [&] { return room->Brushes().Count() == brushes - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        c.before();
        trigger(c.item);
        EXPECT_TRUE(c.done());
    }

    // The tree pop-up's expand and collapse take every level.
    select(child, room);
    popup("collapse");
    EXPECT_FALSE(nodeOf(room)->isExpanded());
    popup("expand");
    EXPECT_TRUE(nodeOf(room)->isExpanded());
    // F2 starts renaming the selected node; the level's own node cannot be renamed.
    QTest::keyClick(frame.get(), Qt::Key_F2);
    auto editing = [child] {
        for (QLineEdit* e : child->Tree()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(editing());
    child->Tree()->setFocus();
    QTest::keyClick(child->Tree(), Qt::Key_Escape);
    child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0));
    frame->findChild<QAction*>("pmrename")->trigger();
    EXPECT_FALSE(editing());

    // Save, change, and Revert to the saved level: the tree opens again on its first level.
    const fs::path level = dir / "Room.Vantor";
    prompts.files = {level.string()};
    trigger("File/Save...");
    ASSERT_TRUE(fs::exists(level));
    brushes = room->Brushes().Count();
    select(child, room->Brushes().GetBrush(0));
    trigger("Edit/Delete");
    prompts.answers = {plat::PromptAnswer::Ok};
    trigger("File/Revert");
    ASSERT_GT(map.Groups().Count(), 0);
    EXPECT_EQ(map.Groups()[0]->Brushes().Count(), brushes);
    EXPECT_TRUE(child->Tree()->topLevelItem(0)->isExpanded());

    // The mode buttons give the sizing handle its mode.
    QTest::mouseClick(frame->sbRot, Qt::LeftButton);
    EXPECT_EQ(frame->Settings().mode, 1);
    map.SetModified(false);
    // The level is unmarked, so Close asks nothing. Running the deferred deletes lets the child
    // count reach 0.
    trigger("File/Close");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->ChildCount(), 0);
}

// An in-place edit of a node that ends with the name it had (a click on the selected node starts
// one; leaving it ends it) changes nothing: the level stays unmodified and the tree's order as
// it was. A real rename still marks the level.
TEST_F(CommandsTest, RenameToTheSameNameChangesNothing)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    map.SetModified(false);
    TQBrush* floor = map.Groups()[0]->Brushes().GetBrush(0);
    select(child, floor);
    vantor::TTree2View* tree = child->Tree();
    QTreeWidgetItem* room = nodeOf(map.Groups()[0]);
    // The room's child order is recorded before the edit, so any re-sorting caused by the
    // same-name edit would show.
    QStringList order;
    for (int i = 0; i < room->childCount(); ++i)
        order << room->child(i)->text(0);
    // Reselects the floor, starts an in-place edit through the pmrename action, takes the visible
    // line editor in the tree, and confirms the given text with Return. The ASSERT only leaves
    // this lambda.
    auto finishEdit = [&](const QString& text) {
        select(child, floor);
        frame->findChild<QAction*>("pmrename")->trigger();
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : tree->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    finishEdit(QString::fromStdString(floor->Name()));
    EXPECT_FALSE(map.Modified());
    QStringList after;
    for (int i = 0; i < room->childCount(); ++i)
        after << room->child(i)->text(0);
    EXPECT_EQ(after, order);

    // An entity without a name shows its class: that text, left as it was, names nothing.
    TQEntity* start = map.Groups()[0]->Entities()[0];
    ASSERT_TRUE(start->Name().empty());
    select(child, start);
    frame->findChild<QAction*>("pmrename")->trigger();
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
        if (e->isVisible())
            QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(map.Modified());
    EXPECT_TRUE(start->Name().empty());
    EXPECT_EQ(nodeOf(start)->Text(), "info_player_start");

    // A different name is taken and marks the level.
    finishEdit("ground");
    EXPECT_EQ(floor->Name(), "ground");
    EXPECT_TRUE(map.Modified());
    map.SetModified(false);
}

// A name typed into a rename box and not yet confirmed is work: closing the level asks about it.
TEST_F(CommandsTest, ClosingAsksAboutANameBeingTyped)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    map.SetModified(false);
    TQBrush* floor = map.Groups()[0]->Brushes().GetBrush(0);
    select(child, floor);
    frame->findChild<QAction*>("pmrename")->trigger();
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : child->Tree()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // The new name is typed but not confirmed. With Cancel queued, mdiCloseQuery returns false
    // after asking exactly once. By then the typed name has reached the brush and marked the
    // level.
    editor->setText("ground");
    const std::size_t asked = prompts.asked.size();
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(child->mdiCloseQuery());
    ASSERT_EQ(prompts.asked.size(), asked + 1);
    EXPECT_EQ(prompts.asked.back().text, "Save changes to " + map.FileName() + "?");
    EXPECT_EQ(floor->Name(), "ground");
    EXPECT_TRUE(map.Modified());
    map.SetModified(false);
}

TEST_F(CommandsTest, PropertyFieldsShowFourDigitValuesWhole)
{
    TfMdi* child = frame->mNewClick();
    select(child, child->Map().Groups()[0]->Brushes().GetBrush(0));
    // A four-digit negative value must fit in the field with more than 6 pixels to spare. tbsz is
    // checked against the same text's width.
    frame->tbtx->setText("-2528");
    const int needed = frame->tbtx->fontMetrics().horizontalAdvance("-2528");
    EXPECT_GT(frame->tbtx->width(), needed + 6) << "the field cuts the value";
    EXPECT_GT(frame->tbsz->width(), needed + 6);
    child->Map().SetModified(false);
}

namespace {

// Answers the next modal dialog once it shows: `answer` gets it and closes it.
void whenModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* w = QApplication::activeModalWidget())
            answer(w);
    });
}

} // namespace

// The frame takes the keys back when a dialog closes, with or without a window manager to
// activate it: Ctrl+N after Preferences makes a new level without a click first.
TEST_F(CommandsTest, KeysReachTheFrameAfterADialog)
{
    // The frame must be the active window before the dialog opens, so the check afterwards shows
    // it became active again.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    whenModal([](QWidget* w) { w->close(); });
    trigger("Edit/Preferences...");
    // Waits up to 2000 ms for the frame to be active again after the dialog closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, 2000));
    const int before = frame->ChildCount();
    // Ctrl+N goes to the widget with focus, or else to the active window. A new child in the count
    // shows that the key reached the frame's shortcut.
    if (QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow())
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->ChildCount(), before + 1);
    if (TQMap* map = frame->ActiveMap())
        map->SetModified(false);
}

TEST_F(CommandsTest, FileEditWindowAndHelpMenus)
{
    TfMdi* child = frame->mNewClick();
    TQMap& map = child->Map();
    // Save As names the level; Export writes its map source beside it.
    const fs::path level = dir / "Hall.Vantor";
    // Save As takes the queued path, writes the file and gives the level that name. Export then
    // writes Hall.map beside it, and the status shows the exported path exactly, with its case.
    prompts.files = {level.string()};
    trigger("File/Save As...");
    ASSERT_TRUE(fs::exists(level));
    EXPECT_EQ(map.FileName(), level.string());
    trigger("File/Export...");
    EXPECT_TRUE(fs::exists(dir / "Hall.map"));
    EXPECT_EQ(frame->StatusText(0), (dir / "Hall.map").string() + " exported.") << "the name keeps its case";
    const fs::path other = dir / "other.map";
    prompts.files = {other.string()};
    trigger("File/Export As...");
    EXPECT_TRUE(fs::exists(other));

    // Find: the next node whose text begins with the typed text.
    trigger("Edit/Find...");
    ASSERT_NE(frame->findDialog, nullptr);
    // The typed "West" finds "west wall", so the prefix match ignores case.
    frame->findText->setText("West");
    frame->findDialog->findChild<QPushButton*>("FindNext")->click();
    frame->findDialog->close();
    ASSERT_NE(map.SelectedObject(), nullptr);
    EXPECT_EQ(map.SelectedObject()->Name(), "west wall");
    // Preferences and About show and close.
    whenModal([](QWidget* w) { w->close(); });
    trigger("Edit/Preferences...");
    whenModal([](QWidget* w) { w->close(); });
    trigger("Help/About");

    // Open the saved level: the lone unmodified level window stays, a second one opens.
    map.SetModified(false);
    prompts.files = {level.string()};
    trigger("File/Open...");
    EXPECT_EQ(frame->ChildCount(), 2);
    trigger("Window/Tile");
    for (QMdiSubWindow* sub : frame->mdiArea->subWindowList())
        EXPECT_FALSE(sub->isMaximized());
    frame->ActiveMap()->SetModified(false);
    map.SetModified(false);
}

TEST_F(CommandsTest, ContextHelpOnTheEntityPageAsksForTheSelectedTemplatesTopic)
{
    // A second entity library with a HelpID of 40, read in by reloading the libraries.
    testsupport::writeText(dir / "entity" / "Monsters.qet", "[monster_army]\r\nHelpID=40\r\nDescription=A grunt\r\n");
    frame->LoadTemplateLibraries();
    bool helpThere = true;
    int opened = 0;
    // The OpenHelpFile hook counts each attempt to open help. Its return value is whether the file
    // opened, which helpThere controls.
    frame->OpenHelpFile = [&] {
        ++opened;
        return helpThere;
    };
    frame->mNewClick()->Map().SetModified(false);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // The user picks the "entity" tab, then a template in its tree, and presses F1.
    QTabBar* tabs = frame->pgLevel->tabBar();
    // Tab 3 is clicked with the mouse, as a user does, and must bring up the entity page.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    ASSERT_EQ(frame->pgLevel->currentWidget(), frame->tsEntity);
    vantor::TTree2View* tree = frame->tvEntity;
    ASSERT_EQ(tree->topLevelItem(1)->text(0), "monsters");
    struct Case {
        vantor::TTree2Node* node;
        QWidget* focus;
        const char* status;
    } cases[] = {
        {templateNode(tree, 1, 0), tree, "help topic 40"},     // the template's HelpID
        {templateNode(tree, 0, 0), tree, "help topic 16"},     // none given: 16
        {dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(1)), tree, "help topic 54"}, // a category
        {nullptr, tree, "help topic 54"},
        {templateNode(tree, 1, 0), tabs, "help topic 40"},     // the page control's tabs
    };
    for (const Case& c : cases) {
        tree->setCurrentItem(c.node);
        // clearSelection is called as well, so no selected item is left once the current item is
        // removed.
        if (!c.node)
            tree->clearSelection();
        // The status is cleared before each press, so a topic left from the case before cannot be
        // read as this one's.
        frame->SetStatus("");
        c.focus->setFocus();
        const int before = opened;
        QTest::keyClick(c.focus, Qt::Key_F1);
        EXPECT_EQ(opened, before + 1);
        EXPECT_EQ(frame->StatusText(0), c.status) << c.status;
    }

    // Elsewhere no context is asked for: the help file opens at its start.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    tree->setCurrentItem(templateNode(tree, 1, 0));
    frame->SetStatus("");
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_F1);
    EXPECT_EQ(frame->StatusText(0), "");
    // A help file that cannot be opened names no topic (ShowHelp has said why).
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    // When the help file does not open, the attempt is still counted but no topic is shown.
    helpThere = false;
    const int before = opened;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F1);
    EXPECT_EQ(opened, before + 1);
    EXPECT_EQ(frame->StatusText(0), "");
    frame->ActiveMap()->SetModified(false);
}

// Every command that changes a level marks it, so that closing its window asks before the
// change is lost: menus, tool buttons, the tree's pop-up, the property page and its dialogs,
// the face list, the texture browser and drags, each on a level just saved.
TEST_F(CommandsTest, EveryChangeMarksTheLevelAndClosingAsks)
{
    dragtest::DragLoop loop;
    const fs::path level = dir / "room.Vantor";
    fs::create_directories(dir / "group");
    {
        // Saves a new level's room as hall.qgp for the Load From Library case, then closes that
        // level's window.
        TfMdi* source = frame->mNewClick();
        source->Map().Groups()[0]->SaveToFile((dir / "group" / "hall.qgp").string());
        frame->mdiArea->closeActiveSubWindow();
    }
    TfMdi* child = nullptr;
    // These lambdas look up child each time they are called. Each loop turn makes a new level and
    // reassigns child, so every case works on the current level.
    auto map = [&]() -> TQMap& { return child->Map(); };
    auto room = [&] { return map().Groups()[0]; };
    auto floor = [&] { return room()->Brushes().GetBrush(0); };
    auto start = [&] { return room()->Entities()[0]; };
    auto at = [](vantor::TTree2View* t, vantor::TTree2Node* n) {
        t->scrollToItem(n);
        return t->visualItemRect(n).center();
    };
    // The clear buttons are named cbClear followed by a tag number, and the one used must exist
    // and be visible on the panel.
    auto clear = [&](QWidget* panel, int tag) {
        auto* b = panel->findChild<QPushButton*>(QString("cbClear%1").arg(tag));
        ASSERT_TRUE(b && b->isVisible()) << tag;
        b->click();
    };
    auto toolButton = [&](TIEButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); };
    // A click followed by a double-click at the item's centre, the event sequence of a real
    // double-click.
    auto doubleClick = [](QListWidget* list, int row) {
        const QPoint p = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    };
    // Installs an ExecAttrDialog hook that fills in the key and value and accepts. It is called
    // inside act, so the hook is in place when the button or the double-click opens the dialog.
    auto attributeDialog = [&](const char* key, const char* value) {
        frame->ExecAttrDialog = [key, value](vantor::TfAttrEdit& dialog) {
            dialog.tbAttr->setText(key);
            dialog.tbValue->setText(value);
            return true;
        };
    };
    // Row of the first attribute line starting with the key, or -1 when there is none.
    auto attributeRow = [&](const char* key) {
        const auto rows = frame->lbAttributes->findItems(key, Qt::MatchStartsWith);
        return rows.empty() ? -1 : frame->lbAttributes->row(rows[0]);
    };
    // Switches to the texture page, lets it lay out, and clicks the given row of the face list.
    auto faceRow = [&](int row) {
        frame->pgLevel->setCurrentWidget(frame->tbtex);
        QApplication::processEvents();
        QTest::mouseClick(frame->lbPlanes->viewport(), Qt::LeftButton, {},
                          frame->lbPlanes->visualItemRect(frame->lbPlanes->item(row)).center());
    };
    auto propertyPage = [&] {
        frame->pgLevel->setCurrentWidget(frame->tsProp);
        QApplication::processEvents();
    };
    auto selectRoot = [&] { child->Tree()->setCurrentItem(child->Tree()->topLevelItem(0)); };
    struct Case {
        const char* command;
        std::function<void()> prepare, act;
    };
    // prepare runs before the level is saved, so changes it makes, such as hiding before "show",
    // are saved. act must then produce the one change that marks the level again.
    const std::vector<Case> cases = {
        {"Edit > Cut", [&] { select(child, floor()); }, [&] { trigger("Edit/Cut"); }},
        {"Edit > Paste", [&] { select(child, floor()); trigger("Edit/Copy"); }, [&] { trigger("Edit/Paste"); }},
        {"Edit > Delete", [&] { select(child, floor()); }, [&] { trigger("Edit/Delete"); }},
        {"Group > New Group", [&] { selectRoot(); }, [&] { trigger("Group/New Group"); }},
        {"Group > Load From Library", [] {},
         [&] {
             prompts.files = {(dir / "group" / "hall.qgp").string()};
             trigger("Group/Load From Library");
         }},
        {"tool button cut", [&] { select(child, floor()); }, [&] { toolButton(frame->sbCut); }},
        {"tool button paste", [&] { select(child, floor()); toolButton(frame->sbCopy); }, [&] { toolButton(frame->sbPaste); }},
        {"tool button new group", [&] { selectRoot(); }, [&] { toolButton(frame->sbGrpAdd); }},
        {"pop-up hide", [&] { select(child, floor()); }, [&] { popup("hide"); }},
        {"pop-up show", [&] { select(child, floor()); popup("hide"); }, [&] { popup("show"); }},
        {"pop-up hide all", [&] { selectRoot(); }, [&] { popup("hide all"); }},
        {"pop-up show all", [&] { selectRoot(); popup("hide all"); }, [&] { popup("show all"); }},
        {"pop-up negative brush", [&] { select(child, floor()); }, [&] { popup("negative brush"); }},
        {"pop-up subtract brushes", [&] { select(child, floor()); popup("negative brush"); select(child, room()); },
         [&] { popup("subtract brushes"); }},
        {"pop-up cut", [&] { select(child, floor()); }, [&] { popup("cut"); }},
        {"pop-up paste", [&] { select(child, floor()); popup("copy"); }, [&] { popup("paste"); }},
        {"pop-up paste here", [&] { select(child, floor()); popup("copy"); select(child, room()); },
         [&] { popup("paste here..."); }},
        {"pop-up delete", [&] { select(child, floor()); }, [&] { popup("delete"); }},
        {"pop-up move to",
         [&] {
             selectRoot();
             trigger("Group/New Group");
             QApplication::processEvents();
             frame->SetMoveTarget(nodeOf(map().SelectedGroup()));
             select(child, floor());
         },
         [&] {
             std::unique_ptr<QMenu> menu = frame->MakeTreeMenu();
             QAction* move = nullptr;
             for (QAction* a : menu->actions())
                 if (a->text().startsWith("move to \""))
                     move = a;
             ASSERT_TRUE(move && move->isEnabled());
             move->trigger();
         }},
        {"pop-up rename",
         [&] { select(child, floor()); },
         [&] {
             popup("rename");
             QLineEdit* editor = nullptr;
             for (QLineEdit* e : child->Tree()->viewport()->findChildren<QLineEdit*>())
                 if (e->isVisible())
                     editor = e;
             ASSERT_NE(editor, nullptr);
             editor->setText("ground");
             QTest::keyClick(editor, Qt::Key_Return);
             QApplication::processEvents();
         }},
        {"brush size field",
         [&] { select(child, floor()); propertyPage(); },
         [&] {
             frame->tbsx->setFocus();
             QApplication::processEvents();
             frame->tbsx->selectAll();
             QTest::keyClicks(frame->tbsx, "3");
             frame->tbsy->setFocus();
             QApplication::processEvents();
         }},
        {"brush size clear", [&] { select(child, floor()); propertyPage(); }, [&] { clear(frame->brPropPanel, 0); }},
        {"brush rotate clear", [&] { select(child, floor()); propertyPage(); }, [&] { clear(frame->brPropPanel, 1); }},
        {"brush translate clear", [&] { select(child, floor()); propertyPage(); }, [&] { clear(frame->brPropPanel, 2); }},
        {"brush shear clear", [&] { select(child, floor()); propertyPage(); }, [&] { clear(frame->brPropPanel, 4); }},
        {"group size clear", [&] { select(child, room()); propertyPage(); }, [&] { clear(frame->brPropPanel, 0); }},
        {"group rotate clear", [&] { select(child, room()); propertyPage(); }, [&] { clear(frame->brPropPanel, 1); }},
        {"group translate clear", [&] { select(child, room()); propertyPage(); }, [&] { clear(frame->brPropPanel, 2); }},
        {"entity translate clear", [&] { select(child, start()); propertyPage(); }, [&] { clear(frame->enPropPanel, 3); }},
        {"attribute new",
         [&] { select(child, start()); propertyPage(); },
         [&] {
             attributeDialog("target", "t1");
             frame->enPropPanel->findChild<QPushButton*>("cbENew")->click();
         }},
        {"attribute edit",
         [&] { select(child, start()); propertyPage(); },
         [&] {
             attributeDialog("angle", "90");
             const int row = attributeRow("angle");
             ASSERT_GE(row, 0);
             doubleClick(frame->lbAttributes, row);
         }},
        {"attribute del",
         [&] { select(child, start()); propertyPage(); },
         [&] {
             const int row = attributeRow("angle");
             ASSERT_GE(row, 0);
             frame->lbAttributes->setCurrentRow(row);
             frame->enPropPanel->findChild<QPushButton*>("cbEDel")->click();
         }},
        {"face dialog",
         [&] { select(child, floor()); faceRow(1); },
         [&] {
             // The ExecPlaneDialog hook changes the face's x offset to 8 and accepts when the face
             // row is double-clicked.
             frame->ExecPlaneDialog = [](TfPlane& dialog) {
                 dialog.tbPxOff->setText("8");
                 return true;
             };
             doubleClick(frame->lbPlanes, 1);
         }},
        {"face list pop-up copy to all faces",
         [&] { select(child, floor()); faceRow(1); },
         [&] {
             emit frame->pmTexture->aboutToShow();
             QAction* item = itemOf(*frame->pmTexture, "copy current to all faces");
             ASSERT_TRUE(item && item->isEnabled());
             item->trigger();
         }},
        {"texture double-clicked in the browser", [&] { select(child, floor()); },
         [&] { frame->TexView()->OnDblClick(frame->TexView()); }},
        {"brush template dragged onto the map tree",
         [&] {
             frame->pgLevel->setCurrentWidget(frame->tsBrush);
             QApplication::processEvents();
         },
         [&] {
             auto* box = templateNode(frame->twBrushLoader, 0, 0);
             ASSERT_NE(box, nullptr);
             EXPECT_NE(loop.drag(frame->twBrushLoader->viewport(), at(frame->twBrushLoader, box),
                                 child->Tree()->viewport(), centreOf(child->Tree(), room())),
                       Qt::IgnoreAction);
         }},
        {"entity template dragged onto a view",
         [&] {
             selectRoot();
             frame->pgLevel->setCurrentWidget(frame->tsEntity);
             QApplication::processEvents();
         },
         [&] {
             auto* light = templateNode(frame->tvEntity, 0, 0);
             ASSERT_NE(light, nullptr);
             EXPECT_NE(loop.drag(frame->tvEntity->viewport(), at(frame->tvEntity, light), child->dpTop,
                                 child->dpTop->rect().center()),
                       Qt::IgnoreAction);
         }},
        {"map tree node dragged onto a group",
         [&] {
             selectRoot();
             trigger("Group/New Group");
             QApplication::processEvents();
         },
         [&] {
             // The tree starts its own drags only a moment after the press: the drop comes straight.
             select(child, floor());
             // Of the two groups, the one that is not the room is the drop target. The drop is
             // made by direct calls, because the tree starts its own mouse drags only after a
             // delay.
             TQGroup* box = map().Groups()[1] == room() ? map().Groups()[0] : map().Groups()[1];
             vantor::TTree2View* tree = child->Tree();
             const QPoint onBox = centreOf(tree, box);
             ASSERT_TRUE(tree->OnDragOver(tree, tree, onBox.x(), onBox.y()));
             tree->OnDragDrop(tree, tree, onBox.x(), onBox.y());
         }},
        {"box dragged in a view",
         [&] {
             // Mode 1 is set in prepare. The loop resets mode 0 after each case so later cases
             // start as usual.
             frame->sbModeClick(1);
             select(child, floor());
         },
         [&] {
             // Away from every handle of the floor's box, as a user turns it.
             vantor::TPaintPanel* panel = child->dpTop;
             // Presses at the centre plus a third of the panel's width and height, moves 10 pixels
             // right with the button held, then releases. The events go straight to the panel.
             const QPoint from = panel->rect().center() + QPoint(panel->width() / 3, panel->height() / 3);
             auto send = [panel](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
                 QMouseEvent e(type, QPointF(p), QPointF(panel->mapToGlobal(p)), button, buttons, Qt::NoModifier);
                 QApplication::sendEvent(panel, &e);
             };
             send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
             send(QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
             send(QEvent::MouseButtonRelease, from + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
         }},
    };

    // First visible line editor in the tree's viewport, or nullptr when no rename box is open.
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : child->Tree()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    // A rename box opened as a user does, by F2 on the selected node, with a new name typed but
    // not yet confirmed. Where the selection has no name (the level's node) the box opens on the
    // floor, the selection kept.
    auto openRename = [&] {
        vantor::TTree2View* tree = child->Tree();
        auto* node = dynamic_cast<vantor::TTree2Node*>(tree->currentItem());
        if (node && objectOf(node)) {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_F2);
        } else {
            tree->editItem(nodeOf(floor()));
        }
        QApplication::processEvents();
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
    };
    // Whatever the command left, the box (if still open) confirms on a node that is there, and
    // every node shows its object's name.
    auto endRename = [&] {
        if (QLineEdit* editor = openEditor())
            QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        for (QTreeWidgetItemIterator it(child->Tree()); *it; ++it)
            if (vantor::TQMovable* o = objectOf(static_cast<vantor::TTree2Node*>(*it))) {
                EXPECT_EQ(static_cast<vantor::TTree2Node*>(*it)->Text(), o->Name().empty() ? o->ClassName() : o->Name());
            }
    };
    // Each command runs once as it is and once while a rename box is open in the map tree.
    for (const bool renaming : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (renaming ? ", a rename open" : ""));
        trigger("File/New");
        child = frame->ActiveChild();
        ASSERT_NE(child, nullptr);
        QApplication::processEvents();
        c.prepare();
        // The path is appended to the file queue, so the Save As chooser takes it. Saving after
        // prepare means only act's change can leave the level marked.
        prompts.files.push_back(level.string());
        trigger("File/Save As...");
        ASSERT_FALSE(map().Modified());
        ASSERT_EQ(map().FileName(), level.string());
        if (renaming)
            openRename();

        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(map().Modified());
        if (renaming)
            endRename();
        // Closing asks; Cancel keeps the window, No closes it.
        const std::size_t asked = prompts.asked.size();
        // With Cancel queued, Close must ask once with the level's path in the question and keep
        // the window. The QPointer becomes null if the window is deleted, and the ASSERT ties a
        // kept window to the question having been asked.
        prompts.answers = {plat::PromptAnswer::Cancel};
        QPointer<TfMdi> kept = child;
        trigger("File/Close");
        QApplication::processEvents();
        EXPECT_EQ(prompts.asked.size(), asked + 1);
        if (prompts.asked.size() > asked) {
            EXPECT_EQ(prompts.asked.back().text, "Save changes to " + level.string() + "?");
        }
        ASSERT_EQ(kept.isNull(), prompts.asked.size() == asked);
        // The kept level is unmarked so closeAllSubWindows closes it without asking. The queues
        // are then emptied for the next case.
        if (kept)
            map().SetModified(false);
        frame->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
        prompts.answers.clear();
        prompts.files.clear();
        frame->sbModeClick(0);
    }
}

// Help opens its files with the desktop's opener: a file that is there but that no program can
// open is not called missing; a missing one is.
TEST_F(CommandsTest, HelpSaysWhyItsFileDidNotOpen)
{
    fs::create_directories(dir / "help");
    testsupport::writeText(dir / "help" / "Vantor.Hlp", "help");
    testsupport::writeText(dir / "help" / "Tutor.Hlp", "help");
    fs::create_directories(dir / "no programs");
    // PATH points at an empty folder, so no program is found to open the help files that do exist.
    // Both of those messages say so instead of calling the file missing.
    testsupport::ScopedEnv path("PATH", (dir / "no programs").string());
    // Each pair is a Help menu path and the file that item opens.
    for (const auto& [item, file] : {std::pair{"Help/Topics", "Vantor.Hlp"}, std::pair{"Help/Tutorial", "Tutor.Hlp"}}) {
        SCOPED_TRACE(item);
        prompts.asked.clear();
        trigger(item);
        ASSERT_EQ(prompts.asked.size(), 1u);
        const std::string& text = prompts.asked[0].text;
        EXPECT_EQ(text.rfind("Cannot open the help file " + (dir / "help" / file).string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find("no program to open it"), std::string::npos) << text;
    }
    prompts.asked.clear();
    // primer.hlp is never written, so this message says that the file does not exist.
    trigger("Help/Primer");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Cannot open the help file " + (dir / "help" / "primer.hlp").string() + ": the file does not exist.");
}

// Delete from the Edit menu and from the tree's pop-up: the node the tree selects next is the
// level's selection, and its property page shows its values.
TEST_F(CommandsTest, DeleteLeavesTheNextNodeSelectedWithItsProperties)
{
    TfMdi* child = frame->mNewClick();
    TQGroup* room = child->Map().Groups()[0];
    for (const char* way : {"menu", "pop-up"}) {
        SCOPED_TRACE(way);
        // Each turn deletes the room's first brush, so at least two brushes must be left at the
        // start of each turn.
        ASSERT_GE(room->Brushes().Count(), 2);
        TQBrush* gone = room->Brushes().GetBrush(0);
        select(child, gone);
        ASSERT_EQ(child->Map().SelectedObject(), gone);
        if (std::string(way) == "menu")
            trigger("Edit/Delete");
        else
            popup("delete");
        // The node the tree selects after the delete must show an object, and that object must be
        // the map's selection.
        vantor::TTree2Node* next = child->Tree()->Selected();
        ASSERT_NE(next, nullptr);
        auto* shown = static_cast<vantor::TQMovable*>(next->Data());
        ASSERT_NE(shown, nullptr) << next->Text();
        EXPECT_EQ(child->Map().SelectedObject(), shown);
        // Entities use the entity panel and its name field; every other kind uses the brush panel.
        // The chosen panel must be shown and its name field must hold the object's name.
        const bool entity = shown->Kind() == vantor::TMovableKind::Entity;
        EXPECT_FALSE((entity ? frame->enPropPanel : frame->brPropPanel)->isHidden()) << "the page shows";
        EXPECT_EQ((entity ? frame->tbEName : frame->tbBName)->text().toStdString(), shown->Name());
    }
    child->Map().SetModified(false);
}
