#pragma once
// The scene viewer: the model's frames as a two-level tree of scenes and their frames.
// Selecting a node makes its frame current; scenes and frames are reordered by dragging,
// scenes renamed in place, and a pop-up menu duplicates, deletes, renumbers, splits,
// appends, groups, edits durations and imports or exports frames and motion tracks.
#include <functional>
#include <string>

#include "mirel/prog/ui/qt/Filedlgs.h"
#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/HETreeView.h"
#include "mirel/prog/ui/qt/TimersQt.h"
#include "orvik/hub/MDLEdit.h"

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace mirel {

class TDurationEditForm;

class TSceneViewer : public TFormEx {
    Q_OBJECT
public:
    explicit TSceneViewer(QWidget* parent = nullptr, orvik::TMDLEditor* hub = nullptr);
    ~TSceneViewer() override;

    orvik::TMDLEditor& Hub() const { return *hub_; }

    THETreeView* TreeView = nullptr;
    orvik::TMDLObserver MDLObserver;
    QMenu* SceneMenu = nullptr;
    TFileDialog* FrameOpenDialog = nullptr;
    TFileDialog* FrameSaveDialog = nullptr;
    TFileDialogs* FrameDialogs = nullptr;
    TFileDialog* TrackOpenDialog = nullptr;
    TFileDialog* TrackSaveDialog = nullptr;
    TFileDialogs* TrackDialogs = nullptr;
    TDelayTimer EnablePopupTimer;
    // Runs the duration editor on the scene's durations; true when accepted. The
    // "Duration Editor" dialog unless replaced.
    std::function<bool(const QString& caption, QStringList& durations)> EditDurations;

    // ---- operations for the main window and the menu
    void ImportFrames();
    void ExportFrame();
    void ExportScene();
    void ExportAllFrames();
    void ImportTracks();
    void ExportTracks();

    // ---- the tree
    void BuildTree();
    void RefreshNames();
    void SelectCurrentFrame();
    void BeginTreeUpdate();
    void EndTreeUpdate();
    int TreeUpdateCount() const { return updateCount_; }
    // The tree's node of a scene (top level) or of a frame (its scene's child).
    QTreeWidgetItem* SceneNode(int scene) const;
    QTreeWidgetItem* FrameNode(int frame) const;
    // Drops the dragged node on a node (null: below the last node).
    void DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    // ---- the menu
    void SceneMenuPopup();
    void SceneMenuClick(QAction* item);
    // The menu item with this tag (the first one when several share it).
    QAction* MenuItem(int tag) const;
    // Starts renaming the selected scene in place.
    void RenameScene();

    // The dialogs' results.
    void FrameDialogsLoad(const std::string& fileName);
    void FrameDialogsStore(const std::string& fileName);
    void TrackDialogsLoad(const std::string& fileName);
    void TrackDialogsStore(const std::string& fileName);

    // Questions and file choices; the frame and track dialogs use them.
    void SetPrompts(plat::UserPrompts* prompts);

private:
    void treeViewChange();
    void treeViewEdited(QTreeWidgetItem* item);
    void selectFrameFromTree();
    void editDurations();
    void guarded(const std::function<void()>& action);
    bool eventFilter(QObject* watched, QEvent* event) override;

    orvik::TMDLEditor* hub_;
    int updateCount_ = 0;
    bool editing_ = false;
    std::vector<std::string> openedFiles_;
};

// The one scene viewer, or null.
extern TSceneViewer* SceneViewer;

} // namespace mirel
