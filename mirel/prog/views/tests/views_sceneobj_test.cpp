// The scene and object viewers with real models: their trees against the model, the tree
// following the current frame and object, drags that reorder frames and scenes and
// re-parent objects, renames, the pop-up menus, file commands, and every edit leaving the
// model marked modified.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QMimeData>
#include <QToolButton>
#include <memory>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/views/ObjEdt.h"
#include "mirel/prog/views/SceneEditor.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

using namespace mirel;
using namespace orvik;

namespace {

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub.SetPrompts(&prompts);
        Application().ExceptionBox = [this](const QString& m) { errors << m; };
    }
    void TearDown() override
    {
        scenes.reset();
        objects.reset();
        Application().ExceptionBox = nullptr;
    }
    void load(const std::string& fixture)
    {
        hub.ImportByFileName(temp.copyFixture(fixture).string());
        hub.SetModified(false);
    }
    TSceneViewer& sceneViewer()
    {
        scenes = std::make_unique<TSceneViewer>(nullptr, &hub);
        scenes->SetPrompts(&prompts);
        scenes->resize(250, 500);
        scenes->show();
        return *scenes;
    }
    TObjectViewer& objectViewer()
    {
        objects = std::make_unique<TObjectViewer>(nullptr, &hub);
        objects->resize(250, 400);
        objects->show();
        return *objects;
    }
    // The tree as "scene:frame,frame|scene:..." and the model the same way.
    std::string treeText() const
    {
        std::string s;
        for (int i = 0; i < scenes->TreeView->topLevelItemCount(); ++i) {
            QTreeWidgetItem* n = scenes->TreeView->topLevelItem(i);
            s += n->text(0).toStdString() + ":";
            for (int k = 0; k < n->childCount(); ++k)
                s += n->child(k)->text(0).toStdString() + ",";
            s += "|";
        }
        return s;
    }
    std::string modelText() const
    {
        const TMDLFrameList& f = *hub.Model->Frames;
        std::string s;
        for (int g = 0; g < f.SceneCount(); ++g) {
            s += f.GetSceneName(g) + ":";
            for (int i = f.FirstFrameOfScene(g); i < f.FirstFrameOfScene(g) + f.SceneFrameCount(g); ++i)
                s += f.Frames(i)->GetName() + ",";
            s += "|";
        }
        return s;
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", temp.path().string()};
    plat::ScriptedPrompts prompts;
    TMDLEditor hub;
    std::unique_ptr<TSceneViewer> scenes;
    std::unique_ptr<TObjectViewer> objects;
    QStringList errors;
};

} // namespace

// ---- scene viewer

TEST_F(TreeTest, SceneTreeShowsTheModelAndFollowsTheCurrentFrame)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    ASSERT_GT(hub.SceneCount(), 1);
    EXPECT_EQ(treeText(), modelText());
    // Selecting a scene makes its first frame current.
    v.TreeView->setCurrentItem(v.SceneNode(1));
    EXPECT_EQ(hub.CurrentFrameIndex, hub.Model->Frames->FirstFrameOfScene(1));
    // A frame chosen elsewhere is selected; inside a collapsed scene its scene is.
    const int frame = hub.Model->Frames->FirstFrameOfScene(1) + 1;
    v.SceneNode(1)->setExpanded(true);
    hub.SetCurrentFrame(frame);
    EXPECT_EQ(v.TreeView->currentItem(), v.FrameNode(frame));
    v.SceneNode(1)->setExpanded(false);
    EXPECT_EQ(v.TreeView->currentItem(), v.SceneNode(1));
    EXPECT_EQ(v.TreeUpdateCount(), 0);
}

TEST_F(TreeTest, DraggingFramesAndScenesKeepsTreeAndModelAlike)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    TMDLFrameList& f = *hub.Model->Frames;
    const int scenesBefore = hub.SceneCount();
    // A frame onto another scene lands where the model puts it, and the labels agree.
    const int from = f.FirstFrameOfScene(0) + 1;
    v.DropNode(v.FrameNode(from), v.SceneNode(2));
    EXPECT_EQ(treeText(), modelText());
    EXPECT_TRUE(hub.Modified);
    // A frame onto a frame.
    v.DropNode(v.FrameNode(f.FirstFrameOfScene(1)), v.FrameNode(f.FirstFrameOfScene(1) + 2));
    EXPECT_EQ(treeText(), modelText());
    // A scene dropped below the last node becomes the last scene.
    const std::string first = f.GetSceneName(0);
    v.DropNode(v.SceneNode(0), nullptr);
    EXPECT_EQ(f.GetSceneName(hub.SceneCount() - 1), first);
    EXPECT_EQ(treeText(), modelText());
    // A scene onto a frame does nothing.
    const std::string before = modelText();
    v.DropNode(v.SceneNode(0), v.FrameNode(f.FirstFrameOfScene(1)));
    EXPECT_EQ(modelText(), before);
    // The only frame of a scene dragged away leaves one scene fewer.
    prompts.defaultAnswer = plat::PromptAnswer::Yes;
    hub.SetCurrentFrame(f.FirstFrameOfScene(0));
    for (int guard = 0; hub.CurrentSceneFrameCount() > 1 && guard < 500; ++guard)
        hub.DeleteFrame();
    ASSERT_EQ(hub.CurrentSceneFrameCount(), 1);
    const int scenesNow = hub.SceneCount();
    v.DropNode(v.FrameNode(f.FirstFrameOfScene(0)), v.SceneNode(1));
    EXPECT_EQ(hub.SceneCount(), scenesNow - 1);
    EXPECT_EQ(treeText(), modelText());
    EXPECT_LE(hub.SceneCount(), scenesBefore);
    EXPECT_EQ(v.TreeUpdateCount(), 0);
    EXPECT_TRUE(v.MDLObserver.Enabled);
}

TEST_F(TreeTest, SceneMenuEnablesAndRunsItsCommands)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    // On a frame node: no renaming, no tracks.
    v.SceneNode(0)->setExpanded(true);
    v.TreeView->setCurrentItem(v.FrameNode(1));
    v.SceneMenuPopup();
    EXPECT_FALSE(v.MenuItem(24)->isEnabled());
    EXPECT_FALSE(v.MenuItem(25)->isEnabled());
    EXPECT_TRUE(v.MenuItem(4)->isEnabled());
    const int frames = hub.Model->Frames->FrameCount;
    v.SceneMenuClick(v.MenuItem(-10));
    EXPECT_EQ(hub.Model->Frames->FrameCount, frames + 10);
    EXPECT_EQ(treeText(), modelText());
    // On a scene node: the scene is duplicated, the group item names what it does.
    v.TreeView->setCurrentItem(v.SceneNode(1));
    const int scenes = hub.SceneCount();
    v.SceneMenuClick(v.MenuItem(-2));
    EXPECT_EQ(hub.SceneCount(), scenes + 2);
    v.TreeView->setCurrentItem(v.SceneNode(1));
    v.SceneMenuPopup();
    EXPECT_TRUE(v.MenuItem(24)->isEnabled());
    EXPECT_EQ(v.MenuItem(12)->text(), "&Group Frames for Scene");
    EXPECT_FALSE(v.MenuItem(10)->isEnabled());
    v.SceneMenuClick(v.MenuItem(12));
    v.SceneMenuPopup();
    EXPECT_EQ(v.MenuItem(12)->text(), "&Ungroup Frames for Scene");
    EXPECT_TRUE(v.MenuItem(10)->isEnabled());
    // Without a selected node everything is off.
    v.TreeView->setCurrentItem(nullptr);
    v.SceneMenuPopup();
    for (QAction* a : v.SceneMenu->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(TreeTest, SceneRenameAndDurationsMarkTheModelModified)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    v.TreeView->setCurrentItem(v.SceneNode(1));
    v.SceneMenuClick(v.MenuItem(24));
    QApplication::processEvents();
    auto* editor = v.TreeView->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("walk");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(hub.Model->Frames->GetSceneName(1), "walk");
    EXPECT_EQ(v.SceneNode(1)->text(0).toStdString(), "walk");
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(treeText(), modelText());

    // Durations of a frame group.
    hub.SetModified(false);
    v.TreeView->setCurrentItem(v.SceneNode(1));
    v.SceneMenuClick(v.MenuItem(12));
    hub.SetModified(false);
    QString caption;
    v.EditDurations = [&](const QString& c, QStringList& d) {
        caption = c;
        for (QString& s : d)
            s = "0.25";
        return true;
    };
    v.SceneMenuPopup();
    v.SceneMenuClick(v.MenuItem(10));
    EXPECT_EQ(caption, "walk");
    EXPECT_TRUE(hub.Modified);
    EXPECT_FLOAT_EQ(hub.GetCurrentScene()->Interval(0), 0.25f);
}

TEST_F(TreeTest, FailedImportsLeaveTheTreeFollowingTheModel)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    const auto bad = temp / "broken.jtr";
    testsupport::writeText(bad, "this is no track file\n");
    v.TreeView->setCurrentItem(v.SceneNode(0));
    prompts.files.push_back(bad.string());
    v.MenuItem(25)->trigger();
    prompts.files.push_back((temp / "missing.lwo").string());
    v.MenuItem(5)->trigger();
    // Both failures reach the user.
    EXPECT_EQ(errors.size(), 2) << errors.join(";").toStdString();
    EXPECT_EQ(v.TreeUpdateCount(), 0);
    EXPECT_TRUE(v.MDLObserver.Enabled);
    // The tree still follows the model.
    hub.SetCurrentFrame(hub.Model->Frames->FirstFrameOfScene(2));
    QTreeWidgetItem* cur = v.TreeView->currentItem();
    ASSERT_TRUE(cur);
    EXPECT_TRUE(cur == v.SceneNode(2) || cur == v.FrameNode(hub.CurrentFrameIndex));
}

TEST_F(TreeTest, ExportSceneWritesTheChosenFormat)
{
    load("md2/sydney.md2");
    TSceneViewer& v = sceneViewer();
    v.TreeView->setCurrentItem(v.SceneNode(0));
    const auto file = temp / "scene.lwo";
    prompts.files.push_back(file.string());
    v.MenuItem(22)->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(";").toStdString();
    // One numbered file per frame of the scene, each a LightWave object.
    const int frames = hub.CurrentSceneFrameCount();
    ASSERT_GT(frames, 1);
    for (int k = 0; k < frames; ++k) {
        const auto bytes = testsupport::readBytes(temp / ("scene" + std::to_string(k) + ".lwo"));
        ASSERT_GE(bytes.size(), 12u) << k;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "LWOB");
    }
    EXPECT_FALSE(std::filesystem::exists(temp / ("scene" + std::to_string(frames) + ".lwo")));
}

// ---- object viewer

TEST_F(TreeTest, ObjectTreeVisibilityAndRootRules)
{
    load("mdl/armor.mdl");
    const int a = hub.NewObject();
    hub.SetCurrentObject(a);
    const int b = hub.NewObject(); // a child of a
    TObjectViewer& v = objectViewer();
    ASSERT_TRUE(v.ObjectNode(0));
    ASSERT_TRUE(v.ObjectNode(b));
    EXPECT_EQ(v.ObjectNode(b)->parent(), v.ObjectNode(hub.Model->Objects->Objects(b)->Parent()->Index()));
    // The root cannot be deleted.
    v.TreeView->setCurrentItem(v.ObjectNode(0));
    EXPECT_EQ(hub.CurrentObjectIndex, 0);
    v.ObjectMenuPopup();
    EXPECT_FALSE(v.MenuItem(4)->isEnabled());
    EXPECT_FALSE(v.MenuItem(5)->isEnabled());
    v.TreeView->setCurrentItem(v.ObjectNode(a));
    EXPECT_EQ(hub.CurrentObjectIndex, a);
    v.ObjectMenuPopup();
    EXPECT_TRUE(v.MenuItem(4)->isEnabled());
    // Hiding an object hides its descendants.
    v.ToggleVisibility(v.ObjectNode(a));
    EXPECT_FALSE(hub.ObjectVisible(a));
    EXPECT_FALSE(hub.ObjectVisible(b));
    EXPECT_EQ(v.ObjectNode(b)->data(0, Qt::UserRole + 1).toInt(), 3);
    v.ToggleVisibility(v.ObjectNode(a));
    EXPECT_TRUE(hub.ObjectVisible(b));
    // The same with the mouse on the node's state icon; its other icon opens the joints.
    v.ExpandTree();
    QWidget* vp = v.TreeView->viewport();
    const QRect r = v.TreeView->visualItemRect(v.ObjectNode(a));
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    EXPECT_FALSE(hub.ObjectVisible(b));
    EXPECT_EQ(v.ObjectNode(b)->data(0, Qt::UserRole + 1).toInt(), 3);
    TMDLObject* edited = nullptr;
    v.RunJointDialog = [&](TMDLObject& o) { edited = &o; };
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(r.left() + 26, r.center().y()));
    EXPECT_EQ(edited, hub.Model->Objects->Objects(a));
}

TEST_F(TreeTest, ReparentingByDropIsAnEditAndRefusesCycles)
{
    load("mdl/armor.mdl");
    const int a = hub.NewObject();
    hub.SetCurrentObject(0);
    const int c = hub.NewObject();
    hub.SetCurrentObject(a);
    const int b = hub.NewObject();
    hub.SetModified(false);
    TObjectViewer& v = objectViewer();
    TMDLObjectList& objs = *hub.Model->Objects;
    // Onto its own descendant: refused.
    v.DropNode(v.ObjectNode(a), v.ObjectNode(b));
    EXPECT_EQ(objs.Objects(b)->Parent()->Index(), a);
    EXPECT_FALSE(hub.Modified);
    // Onto a sibling: the sibling's child, the tree rebuilt, the model modified.
    int joints = 0;
    TMDLObserver watch;
    watch.Enabled = true;
    watch.OnJointsChange = [&](TMDLObserver*) { ++joints; };
    hub.AddObserver(&watch);
    v.DropNode(v.ObjectNode(a), v.ObjectNode(c));
    hub.RemoveObserver(&watch);
    EXPECT_EQ(objs.Objects(a)->Parent()->Index(), c);
    EXPECT_EQ(v.ObjectNode(a)->parent(), v.ObjectNode(c));
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(joints, 1);
    EXPECT_TRUE(v.TreeReady());
}

TEST_F(TreeTest, ObjectRenameAndResetMarkTheModelModified)
{
    load("mdl/armor.mdl");
    const int a = hub.NewObject();
    hub.SetModified(false);
    TObjectViewer& v = objectViewer();
    v.TreeView->setCurrentItem(v.ObjectNode(a));
    v.ObjectMenuClick(v.MenuItem(21));
    QApplication::processEvents();
    auto* editor = v.TreeView->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("arm");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(hub.GetObjectName(a), "arm");
    EXPECT_EQ(v.ObjectNode(a)->text(0), "arm");
    EXPECT_TRUE(hub.Modified);
    // A change of letter case made elsewhere keeps the node's text.
    hub.SetObjectName(a, "ARM");
    EXPECT_EQ(v.ObjectNode(a)->text(0), "arm");
    // Resetting the joints broadcasts a joints change.
    int joints = 0;
    TMDLObserver watch;
    watch.Enabled = true;
    watch.OnJointsChange = [&](TMDLObserver*) { ++joints; };
    hub.AddObserver(&watch);
    hub.SetModified(false);
    v.ObjectMenuClick(v.MenuItem(19));
    hub.RemoveObserver(&watch);
    EXPECT_EQ(joints, 1);
    EXPECT_TRUE(hub.Modified);
    // Moving the current object's vertices to another object through the submenu.
    hub.Model->Frames->VertexInfo(0).Owner = std::uint32_t(a);
    hub.SetCurrentObject(a);
    hub.SetModified(false);
    v.ObjectMenuPopup();
    QMenu* sub = nullptr;
    for (QAction* x : v.ObjectMenu->actions())
        if (x->menu())
            sub = x->menu();
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->actions().size(), hub.ObjectCount());
    sub->actions()[0]->trigger();
    EXPECT_EQ(hub.Model->Frames->VertexInfo(0).Owner, 0u);
    EXPECT_TRUE(hub.Modified);
}

// Drags as the tree delivers them: the dragged node is pressed (so it is the current
// one), the tree's own drag data goes with the enter, move and drop events to the node
// under the drop point. (The offscreen platform runs no real drag loop.)
namespace {
bool dragNode(QTreeWidget* tree, QTreeWidgetItem* node, QPoint to)
{
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {},
                      QPoint(tree->visualItemRect(node).left() + 50, tree->visualItemRect(node).center().y()));
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {},
                        QPoint(tree->visualItemRect(node).left() + 50, tree->visualItemRect(node).center().y()));
    if (tree->currentItem() != node)
        return false;
    QModelIndex index;
    if (QTreeWidgetItem* parent = node->parent())
        index = tree->model()->index(parent->indexOfChild(node), 0,
                                     parent->parent() ? QModelIndex() : tree->model()->index(tree->indexOfTopLevelItem(parent), 0));
    else
        index = tree->model()->index(tree->indexOfTopLevelItem(node), 0);
    std::unique_ptr<QMimeData> data(tree->model()->mimeData({index}));
    if (!data)
        return false;
    QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted();
}
} // namespace

TEST_F(TreeTest, DragsReorderFramesAndReparentObjectsAndRefuseForeignData)
{
    load("md2/sydney.md2");
    TSceneViewer& s = sceneViewer();
    TMDLFrameList& f = *hub.Model->Frames;
    s.SceneNode(1)->setExpanded(true);
    const int first = f.FirstFrameOfScene(1);
    TMDLFrame* moved = f.Frames(first);
    ASSERT_TRUE(dragNode(s.TreeView, s.FrameNode(first), s.TreeView->visualItemRect(s.FrameNode(first + 2)).center()));
    EXPECT_EQ(f.Frames(first + 2), moved);
    EXPECT_EQ(treeText(), modelText());
    EXPECT_TRUE(hub.Modified);
    // Data from elsewhere is refused.
    QMimeData foreign;
    foreign.setText("frame");
    QDragMoveEvent move(s.TreeView->visualItemRect(s.SceneNode(0)).center(), Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(s.TreeView->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    scenes.reset();

    const int x = hub.NewObject();
    hub.SetCurrentObject(0);
    const int y = hub.NewObject();
    hub.SetModified(false);
    TObjectViewer& o = objectViewer();
    o.ExpandTree();
    const QRect to = o.TreeView->visualItemRect(o.ObjectNode(y));
    ASSERT_TRUE(dragNode(o.TreeView, o.ObjectNode(x), QPoint(to.left() + 50, to.center().y())));
    EXPECT_EQ(hub.Model->Objects->Objects(x)->Parent()->Index(), y);
    EXPECT_EQ(o.ObjectNode(x)->parent(), o.ObjectNode(y));
    EXPECT_TRUE(hub.Modified);
    // So closing asks whether to save, as the program's model documents do.
    TFileDialogs documents;
    documents.Prompts = &prompts;
    documents.SetDescription("Model");
    documents.OnCheckModified = [&](QObject*, bool& modified) { modified = hub.Modified; };
    prompts.asked.clear();
    prompts.answers.push_back(plat::PromptAnswer::Cancel);
    EXPECT_EQ(documents.CheckModified(), TFileDialogs::mrCancel);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Model modified, save changes ?");
}
