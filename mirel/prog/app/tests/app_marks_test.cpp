// Every command that changes a model marks it, through the main window as a modeller meets it:
// the Save button lights up and closing the model asks before the change is lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/frame/qt/MdlFrame.h"
#include "mirel/prog/ui/model/JointsEditDialog.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/views/ColorMapDlg.h"
#include "mirel/prog/views/ColorView.h"
#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/MdlTxt.h"
#include "mirel/prog/views/MinMaxSelect.h"
#include "mirel/prog/views/ModelLibView.h"
#include "mirel/prog/views/MotionLibView.h"
#include "mirel/prog/views/ModelPropEditDialog.h"
#include "mirel/prog/views/ObjEdt.h"
#include "mirel/prog/views/SceneEditor.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "mirel/prog/views/TrackView.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/model/Mdl.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

// Adds helpers that drive the window as a modeller would: pop-up items, in-place tree editors,
// line edits, selections and page switches. The static helpers reach the viewers by name
// (SceneViewer, SkinGroupViewer and the like) and the hub through orvik::MDLEditor(), not through
// the window. They only work after open has started the window.
class MarksTest : public ModelWindowFixture<> {
protected:
    // Starts the shown application with the model path as its one argument and returns the window
    // the fixture holds. The caller still checks errors, because a model that failed to load
    // leaves the window open.
    TModelViewer& open(const fs::path& model)
    {
        startShown({QString::fromStdString(model.string())});
        return *window;
    }
    // An item of a pop-up as it shows when opened: it must be there and enabled.
    static void popup(QMenu* menu, QAction* item)
    {
        // An ASSERT in a helper returns only from the helper. A missing or disabled item records a
        // failure and skips the trigger, but the calling case carries on and is then judged on the
        // mark as well.
        ASSERT_NE(item, nullptr);
        // Emitting aboutToShow gives the menu's owner its usual chance to enable or fill items for
        // the current selection, so the enabled check below sees the menu as a user would see it.
        emit menu->aboutToShow();
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        // trigger runs the item's handler directly; processEvents then lets any queued follow-up
        // work finish before the case checks the mark.
        item->trigger();
        QApplication::processEvents();
    }
    // Finds an item by exact text, depth first, descending into submenus, and returns the first
    // match or null. Mnemonic ampersands are part of the text, so the durations item has to be
    // asked for as "&Edit duration of Frames for Scene".
    static QAction* itemIn(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                if (QAction* sub = itemIn(a->menu(), text))
                    return sub;
        }
        return nullptr;
    }
    // Selecting all before typing makes the new text replace the old value instead of being added
    // to it. Return then commits it the way a user's Enter does, which is what the edit's handler
    // reacts to.
    static void typeOver(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Types a new name into the in-place editor a tree opened, and Enter.
    static void renameInTree(QTreeWidget* tree, const QString& name)
    {
        // Lets an editor whose opening is still pending appear before the viewport is searched for
        // it.
        QApplication::processEvents();
        QLineEdit* editor = nullptr;
        // The last visible line edit in the viewport is taken. Hidden editors left over from
        // earlier edits are skipped.
        for (QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        // With no editor found, the helper stops here. The rename then never happens, and the case
        // fails on its mark.
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Sets the flags directly on the model, wrapped in the hub's
    // BeginSelectionUpdate/EndSelectionUpdate pair. Nothing is cleared first, so an earlier
    // selection stays. Indexes are not checked, so each one given must name an existing triangle.
    static void selectTriangles(std::initializer_list<int> triangles)
    {
        orvik::TMDLEditor& h = orvik::MDLEditor();
        h.BeginSelectionUpdate();
        for (int t : triangles)
            (*h.Model->Triangles)[t].Selected = 1;
        h.EndSelectionUpdate();
    }
    // Same as selectTriangles, but for vertices reached through VertexInfo. Each index must be
    // below the model's vertex count.
    static void selectVertices(std::initializer_list<int> vertices)
    {
        orvik::TMDLEditor& h = orvik::MDLEditor();
        h.BeginSelectionUpdate();
        for (int v : vertices)
            h.Model->Frames->VertexInfo(v).Selected = 1;
        h.EndSelectionUpdate();
    }
    // Page indexes go straight to the window. Each case's prepare calls one of these helpers so
    // that the viewer it then drives is the one being shown.
    void showScenes() { window->SetLeftPage(0); }
    void showObjects() { window->SetLeftPage(1); }
    void showSkins() { window->SetLeftPage(2); }
    void showSkinTexture()
    {
        // The centre page holding the skin texture surface must exist before its zoom can be set.
        // The fixed zoom keeps the fixed points that the skin-surface cases press at, and the
        // skin-vertex point, in the same place on every run.
        window->SetCenterPage(1);
        ASSERT_NE(SkinViewer, nullptr);
        SkinViewer->SkinImage->SetZoom(100);
        QApplication::processEvents();
    }
    void showToolBox() { window->SetRightPage(0); }
    void showTracks() { window->SetBottomPage(0); }
    // The skin tree's node of a skin.
    static QTreeWidgetItem* skinNode(int skin)
    {
        // The hub's current skin is set first, and the viewer is then asked to select it.
        // Expanding the tree beforehand makes sure the skin's node is shown under its group. The
        // returned item may be null if no node was made current. The cases call this helper only
        // for its selection.
        orvik::MDLEditor().SetCurrentSkin(skin);
        SkinGroupViewer->TreeView->expandAll();
        SkinGroupViewer->SelectCurrentSkin();
        QApplication::processEvents();
        return SkinGroupViewer->TreeView->currentItem();
    }
    static void selectSceneNode(QTreeWidgetItem* node)
    {
        // processEvents lets the scene viewer react to the new current node before the pop-up is
        // opened for it.
        SceneViewer->TreeView->setCurrentItem(node);
        QApplication::processEvents();
    }
    static void selectObjectNode(int object)
    {
        // Both the hub's current object and the tree's current item are set, so the pop-up's
        // handlers, which may read either one, see the same object.
        orvik::MDLEditor().SetCurrentObject(object);
        ObjectViewer->TreeView->setCurrentItem(ObjectViewer->ObjectNode(object));
        QApplication::processEvents();
    }
    static void trackCell(int row, int column)
    {
        // UpdateButtons is called right after the cell changes, so the Key, Tween and other
        // buttons the track cases click reflect this cell.
        TrackViewer->Grid->setCurrentCell(row, column);
        TrackViewer->UpdateButtons();
    }
};

} // namespace

// Each command runs on a model just saved and opened again; the table's last part lists the
// commands that rightly leave the model unmarked (they change nothing that is saved).
TEST_F(MarksTest, EveryCommandThatChangesTheModelMarksItAndClosingAsks)
{
    // armor is the fixture's sample model. The test then reshapes it, saves it, and reopens that
    // saved copy before every case.
    TModelViewer& w = open(armor);
    // errors collects what the application reported. It must be empty before the model is edited,
    // or every later check would be meaningless.
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_NE(SceneViewer, nullptr);
    orvik::TMDLEditor& h = hub();

    // The model saved once: two scenes, the first of three frames; skins 0 and 1 in one group;
    // the root's channel 3 animatable and limited, a key in the first frame.
    h.SetCurrentFrame(0);
    // Frame and scene duplication builds the saved state that the comment above describes. The
    // assertions after it check the counts the cases rely on: at least two scenes, and three
    // frames in the first one.
    h.DuplicateFrame(2);
    h.DuplicateScene(1);
    ASSERT_GE(h.SceneCount(), 2);
    ASSERT_EQ(h.Model->Frames->SceneFrameCount(0), 3);
    // Scenes are made from the frames' names when the model is read.
    for (int f = 0; f < 6; ++f)
        h.Model->Frames->Frames(f)->SetName((f < 3 ? "stand" : "run") + std::to_string(f % 3 + 1));
    // After the renaming loop, frames 0 to 2 are stand1 to stand3 and frames 3 to 5 are run1 to
    // run3; for example, f = 4 gives "run" plus 4 % 3 + 1, which is "run2". Frame 5, the last of
    // the second group, is made current for one more duplicate.
    h.SetCurrentFrame(5);
    h.DuplicateFrame(1);
    h.SetCurrentSkin(1);
    // The append runs only when skins 0 and 1 are still apart. The assertions then require skin 2
    // to stay in another group, which the skin split, append and drag cases depend on.
    if (h.Model->Skins->GroupOfSkin(1) != h.Model->Skins->GroupOfSkin(0))
        h.AppendSkinGroupToPrevious();
    ASSERT_EQ(h.Model->Skins->GroupOfSkin(1), h.Model->Skins->GroupOfSkin(0));
    ASSERT_NE(h.Model->Skins->GroupOfSkin(2), h.Model->Skins->GroupOfSkin(0));
    ASSERT_GE(h.ObjectCount(), 2);
    // With nine channels per object, only channel 3 stays animatable. The tool-box limit and lock
    // cases press button 3.
    orvik::TMDLObject* root = h.Model->Objects->Root();
    for (int c = 0; c < 9; ++c)
        root->SetAnimatable(c, c == 3);
    // The limits span −90 to 90, so the later typed minimum of −40 lies inside them and is a real
    // change.
    root->SetMinLimit(3, -90);
    root->SetMaxLimit(3, 90);
    root->GetMesh(0)->SetKey(3, true);
    // Save As takes its file name from prompts.files. The next open, in every case, reads this
    // file.
    const fs::path saved = temp / "saved.mdo";
    prompts.files = {saved.string()};
    w.SaveModelAs1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Saving must clear the mark. Every case starts from this unmarked state.
    ASSERT_FALSE(h.Modified);

    // Files the commands take in.
    const fs::path mesh = temp / "mesh.dxf";
    h.SetCurrentFrame(0);
    // Frame 0 is written as a mesh file, which the Import Frames and mesh-drop cases read back.
    h.ExportFrame(mesh.string());
    // The tracks file is written only inside the prepare of the track-import cases, after frame 6
    // is renamed.
    const fs::path tracks = temp / "saved.jtr";
    const fs::path picture = temp / "red.bmp";
    // A plain 16×16 red image serves as the imported skin, the dropped picture and the clipboard
    // content for Paste Skin.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(picture.string())));
    // Turning off the import-options question and skin replacement lets the import commands run
    // without opening another dialog.
    w.ImpExpPage->SetAskImportOptions(false);
    w.ImpExpPage->SetReplaceSkins(false);

    QMenu* triangleMenu = FrameViewer->TriangleMenu;
    QMenu* vertexMenu = FrameViewer->VertexMenu;
    QMenu* objectMenu = FrameViewer->ObjectMenu;
    // Pane menu items are looked up through the frame viewer's own MenuItem. The other viewers'
    // items are found by text with itemIn.
    auto frameItem = [&](QMenu* menu, const char* caption) { return FrameViewer->MenuItem(menu, caption); };
    auto sceneItem = [&](const char* caption) { return itemIn(SceneViewer->SceneMenu, caption); };
    auto objectItem = [&](const char* caption) { return itemIn(ObjectViewer->ObjectMenu, caption); };
    auto skinItem = [&](const char* caption) { return itemIn(SkinGroupViewer->SkinMenu, caption); };
    // Stands in for the durations dialog of the skin viewer. It sets every line to "0.25" and
    // returns true, as if the user accepted, so the skin group gets new durations.
    auto durations = [](std::vector<std::string>& lines) {
        for (std::string& l : lines)
            l = "0.25";
        return true;
    };
    // A press, a move and a release on a control, as the mouse gives them.
    auto drag = [](QWidget* control, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(control, Qt::LeftButton, mods, from);
        // The move is sent as a raw event whose held buttons include the left button, so a handler
        // that reads buttons() sees a drag in progress rather than a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(control->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, mods);
        QApplication::sendEvent(control, &move);
        QTest::mouseRelease(control, Qt::LeftButton, mods, to);
        QApplication::processEvents();
    };
    // A point of the current skin whose colour is not the current one.
    auto otherColourAt = [&](int x, int y) {
        const std::uint8_t here = h.GetCurrentSkin()->Pixels(x, y);
        h.SetCurrentColor(here == 251 ? 250 : 251);
    };
    // A triangle whose two corners are one vertex, as a merge leaves it; its third corner's
    // vertex then serves no triangle once it is gone.
    auto degenerate = [&] {
        orvik::TMDLTriangle& t = (*h.Model->Triangles)[0];
        t.Vertices[1] = t.Vertices[0];
        h.SetModified(false);
    };
    // Skin vertex 0's S and T are used as they are, as a point on the skin surface, which relies
    // on the zoom showSkinTexture sets.
    auto skinVertexPoint = [&] {
        const orvik::TMDLSkinVertex& v = (*h.Model->SkinVertices)[0];
        return QPoint(v.S, v.T);
    };

    // command labels failures through SCOPED_TRACE. prepare runs on the freshly opened model and
    // must leave it unmarked. act is the command under check. marks is whether the command must
    // mark the model.
    struct Case {
        const char* command;
        std::function<void()> prepare, act;
        bool marks = true;
    };
    // Cases run in order, but each one reopens the saved file, so none sees another's changes.
    const std::vector<Case> cases = {
        // ---- the main window's menus and drops
        {"File > Import Objects", [] {}, [&] { prompts.files = {armor.string()}; w.ImportObjects1->trigger(); }},
        {"File > Import Skin", [] {}, [&] { prompts.files = {picture.string()}; w.ImportSkin1->trigger(); }},
        {"File > Import Frames", [] {}, [&] { prompts.files = {mesh.string()}; w.ImportFrames1->trigger(); }},
        {"File > Import Tracks",
         [&] {
             // Track files go in through the base frame "scene".
             h.Model->Frames->Frames(6)->SetName("scene");
             // The renamed frame 6 and the written file are what the import reads back. The rename
             // marked the model, so the mark is cleared afterwards.
             h.ExportTracks(tracks.string());
             h.SetModified(false);
         }, [&] { prompts.files = {tracks.string()}; w.ImportTracks1->trigger(); }},
        {"Utilities > Contstruct single Object for Mesh", [] {}, [&] { w.UtilityItems[0]->trigger(); }},
        {"Utilities > Reconstruct Objects from Mesh", [] {}, [&] { w.UtilityItems[1]->trigger(); }},
        {"Utilities > Cut Away Unsused Skin", [] {}, [&] { w.UtilityItems[2]->trigger(); }},
        {"Utilities > Recalculate Skin Vertices and Skin Size", [] {}, [&] { w.UtilityItems[3]->trigger(); }},
        {"Utilities > Recalculate Skin Vertices, keep Skin Size", [] {}, [&] { w.UtilityItems[4]->trigger(); }},
        {"Utilities > Reconstruct Skin Base Frame", [] {}, [&] { w.UtilityItems[5]->trigger(); }},
        {"Utilities > Remove Dangling Vertices",
         [&] {
             // A vertex no triangle uses, added by Alt+click in a pane.
             showToolBox();
             // The same tool button and Alt+click as the "pane: Alt+click adds a vertex" case,
             // used here to leave a vertex that no triangle uses.
             ToolBoxViewer->ToolButton2->click();
             QTest::mouseClick(FrameViewer->CurrentPane(), Qt::LeftButton, Qt::AltModifier, QPoint(8, 8));
             h.SetModified(false);
         },
         [&] { w.UtilityItems[6]->trigger(); }},
        {"Utilities > Remove Degenerate Triangles", [&] { degenerate(); }, [&] { w.UtilityItems[9]->trigger(); }},
        {"Model Properties dialog",
         [] {},
         [&] {
             // The handler is registered before the trigger, because the trigger opens the dialog
             // and this handler is what fills it in and closes it.
             OnNextModal([](QWidget* dlg) {
                 auto* props = qobject_cast<TModelPropEditDlg*>(dlg);
                 ASSERT_NE(props, nullptr);
                 props->XEdt->setFocus();
                 props->XEdt->selectAll();
                 // typeOver is not used here: the text is typed and OK is clicked without Return,
                 // the way a user would leave the field.
                 QTest::keyClicks(props->XEdt, "17");
                 QTest::mouseClick(props->OKBtn, Qt::LeftButton);
             });
             w.ModelProperties1->trigger();
         }},
        {"model library: a model used", [] {},
         [&] {
             // The library viewer is found among the window's children. SelectedFile is set
             // directly, and Use is called without going through any file picker.
             auto* library = w.findChild<TModelLibViewer*>();
             ASSERT_NE(library, nullptr);
             library->SelectedFile = armor.string();
             library->Use();
         }},
        {"motion library: tracks used",
         [&] {
             // Same preparation as the File > Import Tracks case: frame 6 named "scene", the
             // tracks written, and the mark cleared.
             h.Model->Frames->Frames(6)->SetName("scene");
             h.ExportTracks(tracks.string());
             h.SetModified(false);
         },
         [&] {
             ASSERT_NE(MotionLibViewer, nullptr);
             MotionLibViewer->SelectedFile = tracks.string();
             MotionLibViewer->Use();
         }},
        {"picture dropped on the window", [] {}, [&] { AppWrapper()->FilesDropped({QString::fromStdString(picture.string())}, 10, 10); }},
        {"mesh dropped on the window", [] {}, [&] { AppWrapper()->FilesDropped({QString::fromStdString(mesh.string())}, 10, 10); }},

        // ---- the scene viewer's pop-up and drags
        {"scenes: Duplicate 1x (frame)",
         [&] { showScenes(); selectSceneNode(SceneViewer->FrameNode(1)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Duplicate 1x")); }},
        {"scenes: Duplicate 1x (scene)",
         [&] { showScenes(); selectSceneNode(SceneViewer->SceneNode(0)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Duplicate 1x")); }},
        {"scenes: Delete frame",
         [&] { showScenes(); selectSceneNode(SceneViewer->FrameNode(1)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Delete")); }},
        {"scenes: Delete scene",
         [&] { showScenes(); selectSceneNode(SceneViewer->SceneNode(1)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Delete")); }},
        {"scenes: Rename Scene",
         [&] { showScenes(); selectSceneNode(SceneViewer->SceneNode(0)); },
         [&] {
             // The menu item only opens the tree's in-place editor. The rename itself happens when
             // renameInTree commits a new name.
             popup(SceneViewer->SceneMenu, sceneItem("Rename Scene"));
             renameInTree(SceneViewer->TreeView, "walk");
         }},
        {"scenes: Renumber Scene",
         [&] {
             showScenes();
             // Giving frame 1 a name outside its scene's pattern leaves Renumber Scene something
             // to change. The rename's own mark is cleared right after.
             h.Model->Frames->Frames(1)->SetName("oddname");
             h.SetModified(false);
             selectSceneNode(SceneViewer->SceneNode(0));
         },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Renumber Scene")); }},
        {"scenes: Split Scene at Frame",
         [&] { showScenes(); selectSceneNode(SceneViewer->FrameNode(1)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Split Scene at Frame")); }},
        {"scenes: Append Scene to Previous Scene",
         [&] { showScenes(); selectSceneNode(SceneViewer->SceneNode(1)); },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("Append Scene to Previous Scene")); }},
        {"scenes: Edit duration of Frames for Scene",
         [&] {
             showScenes();
             selectSceneNode(SceneViewer->SceneNode(0));
             // The scene's frames are set to be grouped before the durations item is used, and
             // that step's mark is cleared.
             h.SetCurrentSceneFrameGroup(true);
             h.SetModified(false);
             // Stands in for the durations dialog. It sets every entry to "0.25" and returns true,
             // as an accepting user would.
             SceneViewer->EditDurations = [](const QString&, QStringList& list) {
                 for (QString& s : list)
                     s = "0.25";
                 return true;
             };
         },
         [&] { popup(SceneViewer->SceneMenu, sceneItem("&Edit duration of Frames for Scene")); }},
        {"scenes: Group Frames for Scene",
         [&] { showScenes(); selectSceneNode(SceneViewer->SceneNode(0)); },
         [&] { popup(SceneViewer->SceneMenu, SceneViewer->MenuItem(12)); }},
        {"scenes: frame dragged onto another scene",
         [&] { showScenes(); },
         [&] { SceneViewer->DropNode(SceneViewer->FrameNode(1), SceneViewer->SceneNode(1)); }},

        // ---- the object viewer's pop-up and drags
        {"objects: New Object", [&] { showObjects(); selectObjectNode(0); },
         [&] { popup(ObjectViewer->ObjectMenu, objectItem("New Object")); }},
        {"objects: Rename Object",
         [&] { showObjects(); selectObjectNode(1); },
         [&] {
             // As with scenes, the item only opens the editor. The new name "body" is what changes
             // the model.
             popup(ObjectViewer->ObjectMenu, objectItem("Rename Object"));
             renameInTree(ObjectViewer->TreeView, "body");
         }},
        {"objects: Delete Object", [&] { showObjects(); selectObjectNode(1); },
         [&] { popup(ObjectViewer->ObjectMenu, objectItem("Delete Object")); }},
        {"objects: Delete Object and Children",
         [&] { showObjects(); selectObjectNode(1); },
         [&] { popup(ObjectViewer->ObjectMenu, objectItem("Delete Object and Children")); }},
        {"objects: Edit Object Joint dialog",
         [&] { showObjects(); selectObjectNode(1); },
         [&] {
             OnNextModal([](QWidget* dlg) {
                 auto* joints = qobject_cast<TJointsEditDlg*>(dlg);
                 ASSERT_NE(joints, nullptr);
                 // Pressing one of the dialog's buttons is the change. Closing the dialog then
                 // returns control to the pop-up's handler.
                 joints->Buttons[0]->click();
                 joints->CloseBtn->click();
             });
             popup(ObjectViewer->ObjectMenu, objectItem("Edit Object Joint"));
         }},
        {"objects: Reset Object Joints in All Frames",
         [&] { showObjects(); selectObjectNode(0); },
         [&] { popup(ObjectViewer->ObjectMenu, objectItem("Reset Object Joints in All Frames")); }},
        {"objects: Assign Object Vertices to Object",
         [&] {
             showObjects();
             // A new object is made from frame 0 and its mark cleared, so the model has at least
             // one more object to receive vertices.
             h.SetCurrentFrame(0);
             h.NewObject();
             h.SetModified(false);
             selectObjectNode(1);
         },
         [&] {
             // The submenu is filled when the menu is about to show. The assertion checks that it
             // lists objects, and the handler is then called directly with the last object's
             // index.
             emit ObjectViewer->ObjectMenu->aboutToShow();
             QAction* sub = itemIn(ObjectViewer->ObjectMenu, "Assign Object Vertices to Object");
             ASSERT_TRUE(sub && sub->menu() && !sub->menu()->actions().isEmpty());
             ObjectViewer->ReassignToObjectClick(h.ObjectCount() - 1);
         }},
        {"objects: object dragged onto another",
         [&] {
             showObjects();
             // The new object gives the drag a second, separate node to move under object 1.
             h.NewObject();
             h.SetModified(false);
         },
         [&] { ObjectViewer->DropNode(ObjectViewer->ObjectNode(h.ObjectCount() - 1), ObjectViewer->ObjectNode(1)); }},

        // ---- the skin viewer's pop-up and drags
        {"skins: Duplicate 1x", [&] { showSkins(); skinNode(0); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Duplicate 1x")); }},
        {"skins: New Skin", [&] { showSkins(); skinNode(0); }, [&] { popup(SkinGroupViewer->SkinMenu, skinItem("New Skin")); }},
        {"skins: Cut Skin", [&] { showSkins(); skinNode(2); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Cut Skin")); }},
        {"skins: Paste Skin",
         [&] { showSkins(); QApplication::clipboard()->setImage(red); skinNode(0); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Paste Skin")); }},
        {"skins: Delete", [&] { showSkins(); skinNode(2); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Delete")); }},
        {"skins: Import Skin...", [&] { showSkins(); skinNode(0); },
         [&] { prompts.files = {picture.string()}; popup(SkinGroupViewer->SkinMenu, skinItem("Import Skin...")); }},
        {"skins: Rename Skin",
         [&] { showSkins(); skinNode(0); },
         [&] {
             // As with scenes and objects, the item opens the editor, and the new name "shiny"
             // makes the change.
             popup(SkinGroupViewer->SkinMenu, skinItem("Rename Skin"));
             renameInTree(SkinGroupViewer->TreeView, "shiny");
         }},
        {"skins: Split Skingroup at Skin", [&] { showSkins(); skinNode(1); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Split Skingroup at Skin")); }},
        {"skins: Append Skingroup to Previous Skingroup", [&] { showSkins(); skinNode(2); },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Append Skingroup to Previous Skingroup")); }},
        {"skins: Edit duration of Skins for Skingroup",
         [&] { showSkins(); skinNode(0); SkinGroupViewer->EditDurations = [&](const QString&, std::vector<std::string>& l) { return durations(l); }; },
         [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Edit duration of Skins for Skingroup")); }},
        {"skins: skin dragged onto another group",
         [&] { showSkins(); skinNode(0); },
         [&] {
             // The last top-level node is the last skin group. The current skin, skin 0 from
             // prepare, is dropped onto it, which moves it out of its own group.
             QTreeWidgetItem* lastGroup = SkinGroupViewer->TreeView->topLevelItem(SkinGroupViewer->TreeView->topLevelItemCount() - 1);
             SkinGroupViewer->DropOn(lastGroup);
         }},

        // ---- the frame editor's panes and their pop-ups
        {"pane: Flip Triangles",
         [&] { showToolBox(); ToolBoxViewer->ToolButton3->click(); selectTriangles({0, 1}); },
         [&] { popup(triangleMenu, frameItem(triangleMenu, "Flip Triangles")); }},
        {"pane: Flood Align Triangles",
         [&] {
             // Triangle mode is chosen in the tool box, and triangle 0 is made current for the
             // flood.
             showToolBox();
             ToolBoxViewer->ToolButton3->click();
             h.SetCurrentTriangle(0);
             // Swapping two corners of triangle 0 reverses its winding, which gives Flood Align
             // something to turn back. The swap's mark is cleared.
             std::swap((*h.Model->Triangles)[0].Vertices[0], (*h.Model->Triangles)[0].Vertices[1]);
             h.SetModified(false);
         },
         [&] { popup(triangleMenu, frameItem(triangleMenu, "Flood Align Triangles")); }},
        {"pane: Delete Triangles",
         [&] { showToolBox(); ToolBoxViewer->ToolButton3->click(); selectTriangles({0}); },
         [&] { popup(triangleMenu, frameItem(triangleMenu, "Delete Triangles")); }},
        {"pane: Assign Triangle Vertices to New Object",
         [&] { showToolBox(); ToolBoxViewer->ToolButton3->click(); selectTriangles({0}); },
         [&] { popup(triangleMenu, frameItem(triangleMenu, "Assign Triangle Vertices to New Object")); }},
        {"pane: Assign Triangle Vertices to Object",
         [&] { showToolBox(); ToolBoxViewer->ToolButton3->click(); selectTriangles({0}); },
         [&] {
             // The triangle menu's submenu is prepared as on a real pop-up, and its handler is
             // then called directly for object 0.
             emit triangleMenu->aboutToShow();
             FrameViewer->AssignToObjectClick(0);
         }},
        {"pane: Alt+click adds a vertex",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); },
         [&] { QTest::mouseClick(FrameViewer->CurrentPane(), Qt::LeftButton, Qt::AltModifier, QPoint(8, 8)); }},
        {"pane: New Vertex",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "New Vertex")); }},
        {"pane: Split Vertices",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); selectVertices({0}); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "Split Vertices")); }},
        {"pane: Merge Vertices",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); h.SetCurrentVertex(0); selectVertices({0, 1}); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "Merge Vertices")); }},
        {"pane: Make Triangle",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); selectVertices({0, 5, 9}); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "Make Triangle")); }},
        {"pane: Delete Vertices",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); selectVertices({0}); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "Delete Vertices")); }},
        {"pane: Assign Vertices to New Object",
         [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); selectVertices({0, 1}); },
         [&] { popup(vertexMenu, frameItem(vertexMenu, "Assign Vertices to New Object")); }},
        {"pane: New Object",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); ToolBoxViewer->ToolButton10->click(); },
         [&] { popup(objectMenu, frameItem(objectMenu, "New Object")); }},
        {"pane: Delete Object",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); ToolBoxViewer->ToolButton10->click(); h.SetCurrentObject(1); },
         [&] { popup(objectMenu, frameItem(objectMenu, "Delete Object")); }},
        {"pane: Delete Object and Children",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); ToolBoxViewer->ToolButton10->click(); h.SetCurrentObject(1); },
         [&] { popup(objectMenu, frameItem(objectMenu, "Delete Object and Children")); }},
        {"pane: Edit Object Joints dialog",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); ToolBoxViewer->ToolButton10->click(); h.SetCurrentObject(1); },
         [&] {
             // Same flow as the object viewer's joint case, but through the pane's object menu,
             // pressing a different button of the dialog.
             OnNextModal([](QWidget* dlg) {
                 auto* joints = qobject_cast<TJointsEditDlg*>(dlg);
                 ASSERT_NE(joints, nullptr);
                 joints->Buttons[4]->click();
                 joints->CloseBtn->click();
             });
             popup(objectMenu, frameItem(objectMenu, "Edit Object Joints"));
         }},
        {"pane: vertex dragged",
         [&] {
             showToolBox();
             ToolBoxViewer->ToolButton2->click();
             // The pane is repainted before the act looks for a vertex on it.
             FrameViewer->CurrentPane()->update();
             QApplication::processEvents();
         },
         [&] {
             // Every vertex selected, so a press anywhere near one drags them all.
             TMDLFramePaintBox* pane = FrameViewer->CurrentPane();
             // Every vertex is selected, then the mark is cleared, so a mark caused by the
             // selection itself cannot pass for the drag's.
             h.BeginSelectionUpdate();
             for (int i = 0; i < h.Model->Frames->ModelVertexCount(); ++i)
                 h.Model->Frames->VertexInfo(i).Selected = 1;
             h.EndSelectionUpdate();
             h.SetModified(false);
             // A point of the pane over a vertex.
             QPoint at(-1, -1);
             // Scans the pane in 4-pixel steps, x fastest, so the points tried are (4,4), (8,4)
             // and so on, then the next row. Each point is mapped to bitmap coordinates. The first
             // point whose pick hits a vertex ends both loops.
             for (int y = 4; y < pane->height() && at.x() < 0; y += 4)
                 for (int x = 4; x < pane->width() && at.x() < 0; x += 4) {
                     const orvik::TPoint b = pane->ControlToBitmap(x, y);
                     int nearest = -1;
                     // A hit is any result of 0 or more. The nearest output is not used.
                     if (pane->PickVertex(b.X, b.Y, nearest) >= 0)
                         at = QPoint(x, y);
                 }
             // No point over a vertex means the model shows nothing to drag in this pane, so the
             // case stops here.
             ASSERT_GE(at.x(), 0);
             // Moving 20 pixels right and 10 down is far enough to change the selected vertices'
             // positions.
             drag(pane, at, at + QPoint(20, 10));
         }},
        {"pane: object moved with the move tool",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); ToolBoxViewer->ToolButton10->click(); h.SetCurrentObject(1); },
         [&] {
             TMDLFramePaintBox* pane = FrameViewer->CurrentPane();
             // The move tool drags the current object, object 1 from prepare, from the pane's
             // centre.
             const QPoint c = pane->rect().center();
             drag(pane, c, c + QPoint(20, 10));
         }},

        // ---- the tool box
        {"tool box: vertex X", [&] { showToolBox(); ToolBoxViewer->ToolButton2->click(); h.SetCurrentVertex(0); ToolBoxViewer->UpdateControlTimer(); },
         [&] { typeOver(ToolBoxViewer->VertexEdits[0], "3"); }},
        {"tool box: object name", [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); h.SetCurrentObject(1); ToolBoxViewer->UpdateControlTimer(); },
         [&] { typeOver(ToolBoxViewer->ObjectNameEdt, "torso"); }},
        {"tool box: object channel", [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); h.SetCurrentObject(1); ToolBoxViewer->UpdateControlTimer(); },
         [&] { typeOver(ToolBoxViewer->ChannelEdits[0], "4"); }},
        {"tool box: pivot made animatable", [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); h.SetCurrentObject(1); ToolBoxViewer->UpdateControlTimer(); },
         [&] { ToolBoxViewer->PivotBtns[0]->click(); }},
        {"tool box: pivot limits",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); h.SetCurrentObject(0); ToolBoxViewer->UpdateControlTimer(); },
         [&] {
             // The limit button for channel 3 opens the min/max form, which must exist before its
             // edit is typed into.
             ToolBoxViewer->LimitBtns[3]->click();
             ASSERT_NE(MinMaxSelectForm, nullptr);
             QApplication::processEvents();
             // −40 lies inside the saved −90 to 90, so committing it with Return changes the
             // stored limit. The form is then hidden instead of closed.
             typeOver(MinMaxSelectForm->MinEdt, "-40");
             MinMaxSelectForm->hide();
         }},
        {"tool box: Paint triangles on skin", [&] { showToolBox(); ToolBoxViewer->ToolButton4->click(); },
         [&] { ToolBoxViewer->PaintTrianglesBtn->click(); }},
        {"tool box: skin colours replaced",
         [&] { showToolBox(); ToolBoxViewer->ToolButton4->click(); h.SetCurrentColor(h.GetCurrentSkin()->Pixels(0, 0)); },
         [&] {
             // used is the colour at pixel (0,0), which prepare also made the current colour.
             // target is any other index: a used value of 200 gives 201, and anything else gives
             // 200.
             const std::uint8_t used = h.GetCurrentSkin()->Pixels(0, 0);
             const std::uint8_t target = used == 200 ? 201 : 200;
             OnNextModal([&, used, target](QWidget* dlg) {
                 if (auto* viewer = qobject_cast<TColorViewer*>(dlg)) {
                     // Gives the viewer time to show before its palette cells are measured.
                     QTest::qWait(50);
                     const orvik::TRect c = viewer->QuakePalette->CellRect(used);
                     QTest::mouseDClick(viewer->QuakePalette, Qt::LeftButton, {}, QPoint(c.Left + 3, c.Top + 3));
                     // The colour chosen for replacement comes from the second dialog when it
                     // opens. Without it, only the double-click acts.
                     if (SelectColorDlg && SelectColorDlg->isVisible()) {
                         const orvik::TRect t = SelectColorDlg->QuakePalette->CellRect(target);
                         QTest::mouseClick(SelectColorDlg->QuakePalette, Qt::LeftButton, {}, QPoint(t.Left + 3, t.Top + 3));
                     }
                 }
                 // The OK button is found by object name on whichever dialog opened, so the
                 // handler also closes a dialog that is not the colour viewer.
                 dlg->findChild<QPushButton*>("OKBtn")->click();
             });
             ToolBoxViewer->SkinColorsBtn->click();
         }},

        // ---- the paint tools on the skin texture surface
        {"skin surface: pen stroke",
         [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton4->click(); ToolBoxViewer->ToolButton8->click(); otherColourAt(10, 10); },
         [&] { drag(SkinViewer->SkinImage, QPoint(10, 10), QPoint(20, 12)); }},
        {"skin surface: fill",
         [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton4->click(); ToolBoxViewer->ToolButton14->click(); otherColourAt(10, 10); },
         [&] { QTest::mouseClick(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"skin surface: dropper Alt+click replaces",
         [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton4->click(); ToolBoxViewer->ToolButton9->click(); otherColourAt(10, 10); },
         [&] { QTest::mouseClick(SkinViewer->SkinImage, Qt::LeftButton, Qt::AltModifier, QPoint(10, 10)); }},
        {"skin surface: skin vertex dragged",
         [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton2->click(); },
         [&] { drag(SkinViewer->SkinImage, skinVertexPoint(), skinVertexPoint() + QPoint(3, 2)); }},

        // ---- the track grid
        {"tracks: Key", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 2); }, [&] { TrackViewer->LinearBtn->click(); }},
        {"tracks: Tween", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); }, [&] { TrackViewer->TweenBtn->click(); }},
        {"tracks: double-click", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 2); },
         [&] {
             QTableWidget* grid = TrackViewer->Grid;
             // Click and double-click land at the centre of cell (1,2), the same cell the Key case
             // uses.
             const QPoint p = grid->visualRect(grid->model()->index(1, 2)).center();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
         }},
        {"tracks: value typed into a key cell", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); },
         [&] {
             TrackViewer->Grid->setFocus();
             // Keys are sent to the grid itself, with focus on its current cell (1,1). Return
             // commits the typed value.
             QTest::keyClicks(TrackViewer->Grid, "12");
             QTest::keyClick(TrackViewer->Grid, Qt::Key_Return);
         }},
        {"tracks: value box", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); },
         [&] { typeOver(TrackViewer->ValueEdit, "-12"); }},
        {"tracks: Recalculate all", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); }, [&] { TrackViewer->RecalcAllBtn->click(); }},
        {"tracks: Recalculate rows", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); }, [&] { TrackViewer->RecalcRowsBtn->click(); }},
        {"tracks: New frame", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); }, [&] { TrackViewer->NewFrameBtn->click(); }},
        {"tracks: Delete frame", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 2); }, [&] { TrackViewer->DeleteFrameBtn->click(); }},

        // ---- dialogs
        {"Colormap Editor: a skin's own map calculated and kept",
         [&] {
             // A palette per skin, saved so.
             h.Model->Properties->GlobalPalette = false;
             // A per-skin palette is what makes the map this dialog calculates part of the saved
             // model. Changing the setting marked the model, so the mark is cleared.
             h.SetModified(false);
         },
         [&] {
             OnNextModal([](QWidget* dlg) {
                 auto* map = qobject_cast<TColormapDialog*>(dlg);
                 ASSERT_NE(map, nullptr);
                 map->RangeEdit->setFocus();
                 map->RangeEdit->selectAll();
                 QTest::keyClicks(map->RangeEdit, "1.5");
                 // Apply and then OK: the range is changed, applied, and kept.
                 QTest::mouseClick(map->ApplyBtn, Qt::LeftButton);
                 QTest::mouseClick(map->OKBtn, Qt::LeftButton);
             });
             w.ColormapEditor1->trigger();
         }},

        // ---- commands that rightly leave the model unmarked
        {"skins: Copy Skin", [&] { showSkins(); skinNode(0); }, [&] { popup(SkinGroupViewer->SkinMenu, skinItem("Copy Skin")); }, false},
        {"skins: Export Skin", [] {}, [&] { prompts.files = {(temp / "skin.bmp").string()}; w.ExportSkin1->trigger(); }, false},
        {"File > Export Frame", [] {}, [&] { prompts.files = {(temp / "out.dxf").string()}; w.ExportFrame1->trigger(); }, false},
        {"File > Export Tracks", [] {}, [&] { prompts.files = {(temp / "out.jtr").string()}; w.ExportTracks1->trigger(); }, false},
        {"objects: hidden (not saved)", [&] { showObjects(); },
         [&] { ObjectViewer->ToggleVisibility(ObjectViewer->ObjectNode(1)); }, false},
        {"tool box: pivot lock (not saved)",
         [&] { showToolBox(); ToolBoxViewer->ToolButton7->click(); h.SetCurrentObject(0); ToolBoxViewer->UpdateControlTimer(); },
         [&] { ToolBoxViewer->LockBtns[3]->click(); }, false},
        {"skin surface: dropper pick", [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton4->click(); ToolBoxViewer->ToolButton9->click(); },
         [&] { QTest::mouseClick(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(10, 10)); }, false},
        {"skin surface: fill picks with the right button",
         [&] { showSkinTexture(); showToolBox(); ToolBoxViewer->ToolButton4->click(); ToolBoxViewer->ToolButton14->click(); },
         [&] { QTest::mouseClick(SkinViewer->SkinImage, Qt::RightButton, {}, QPoint(10, 10)); }, false},
        {"tracks: Key on a key", [&] { showTracks(); TrackViewer->Fill(); trackCell(1, 1); }, [&] { TrackViewer->LinearBtn->click(); }, false},
        {"Colormap Editor: global map (not saved with the model)",
         [] {},
         [&] {
             OnNextModal([](QWidget* dlg) {
                 auto* map = qobject_cast<TColormapDialog*>(dlg);
                 ASSERT_NE(map, nullptr);
                 // Apply and OK with nothing typed, on the global palette, so nothing that is
                 // saved changes.
                 QTest::mouseClick(map->ApplyBtn, Qt::LeftButton);
                 QTest::mouseClick(map->OKBtn, Qt::LeftButton);
             });
             w.ColormapEditor1->trigger();
         },
         false},
    };

    for (const Case& c : cases) {
        // Every failure inside this iteration is labelled with the case's command.
        SCOPED_TRACE(c.command);
        // The saved model, opened afresh.
        prompts.answers = {plat::PromptAnswer::No};
        prompts.files = {saved.string()};
        // Each case reopens the saved file, so it starts from the same model.
        w.OpenModel1->trigger();
        ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        ASSERT_EQ(w.ModelFile(), saved.string());
        prompts.answers.clear(); // not asked when the last command left nothing to save
        // Questions of the commands (delete this? reconstruct that?) are answered Yes.
        prompts.defaultAnswer = plat::PromptAnswer::Yes;
        c.prepare();
        QApplication::processEvents();
        // These are ASSERTs in the test body. A prepare that marks the model ends the whole test,
        // not just its case.
        ASSERT_FALSE(h.Modified);
        ASSERT_FALSE(w.SaveBtn->isEnabled());

        // The checks after act are EXPECTs, so a command that fails to mark, or marks wrongly,
        // still lets the remaining cases run.
        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // Errors are cleared, so one case's reports do not fail the next case's checks.
        errors.clear();
        EXPECT_EQ(h.Modified, c.marks);
        EXPECT_EQ(w.SaveBtn->isEnabled(), c.marks);
        // Closing the model asks exactly when it is marked; Cancel keeps it and its mark.
        const std::size_t asked = prompts.asked.size();
        prompts.answers = {plat::PromptAnswer::Cancel};
        w.CloseModel1->trigger();
        QApplication::processEvents();
        EXPECT_EQ(prompts.asked.size(), asked + (c.marks ? 1 : 0));
        if (prompts.asked.size() > asked) {
            // After Cancel, the same file is still open and still marked.
            EXPECT_EQ(prompts.asked.back().text, "Model modified, save changes ?");
            EXPECT_EQ(w.ModelFile(), saved.string());
            EXPECT_TRUE(h.Modified);
        }
        // An unused Cancel, left when closing asked nothing, is dropped so that no later question
        // receives it.
        prompts.answers.clear();
    }
}
