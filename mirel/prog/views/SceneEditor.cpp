/*
 * Shows the model's scenes as top-level tree nodes with their frames as children, and each node
 * stores its level and its model object's address in item data roles. Changes flow both ways
 * through the hub. The observer's callbacks rebuild the tree, retitle nodes or move the selection.
 * Selection changes, drops, in-place renames and menu commands call the hub with that observer
 * switched off, so the form does not react to its own edits. An update counter, raised by the
 * TreeUpdate bracket around programmatic tree changes, makes the tree's own signal handlers ignore
 * those changes. Export commands set a save dialog's title and filter before opening it, and the
 * store callback picks the export by that title.
 */
#include "mirel/prog/views/SceneEditor.h"
#include "mirel/prog/views/OwnDragTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/IntervalEdit.h"
#include "orvik/mesh/core/MeshFiler.h"

namespace mirel {

using namespace orvik;

// The first viewer constructed registers itself here, and its destructor clears it; later viewers
// leave it as it is.
TSceneViewer* SceneViewer = nullptr;

namespace {

// True while a node's name is being edited in place.
bool treeEditing(const QTreeWidget* tree)
{
    // The in-place editor is a QLineEdit child of the tree, and only a visible one counts as
    // editing.
    const auto* editor = tree->findChild<QLineEdit*>();
    return editor && editor->isVisible();
}

// LevelRole holds 0 for a scene node and 1 for a frame node. ObjectRole holds the model object's
// address as a quintptr, which dataOf reads back.
enum { LevelRole = Qt::UserRole, ObjectRole = Qt::UserRole + 1 };

// The scene tree: the viewer moves frames and scenes in the model and rebuilds.
class TSceneTree : public TOwnDragTree {
public:
    explicit TSceneTree(TSceneViewer* viewer) : TOwnDragTree(viewer), viewer_(viewer) {}

protected:
    // Drops go to the viewer, which moves the scene or frame in the model and then rebuilds the
    // tree from it.
    void DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target) override { viewer_->DropNode(dragged, target); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The right button selects the node under the mouse, so the menu acts on it.
        if (event->button() == Qt::RightButton)
            if (QTreeWidgetItem* node = itemAt(event->position().toPoint()))
                setCurrentItem(node);
        THETreeView::mousePressEvent(event);
    }

private:
    TSceneViewer* viewer_;
};

// BuildTree gives every node LevelRole 0 or 1. A null item is neither, so callers can pass
// currentItem() without checking it first.
bool isFrame(const QTreeWidgetItem* item) { return item && item->data(0, LevelRole).toInt() == 1; }
bool isScene(const QTreeWidgetItem* item) { return item && item->data(0, LevelRole).toInt() == 0; }

void* dataOf(const QTreeWidgetItem* item)
{
    // Turns the stored quintptr back into the model pointer; a null item yields null, so comparing
    // it with a model pointer fails unless that pointer is null too.
    return item ? reinterpret_cast<void*>(item->data(0, ObjectRole).value<quintptr>()) : nullptr;
}

// Keeps the viewer's update counter raised for the bracket's lifetime, so the counter comes back
// down even when the bracketed code throws.
struct TreeUpdate {
    explicit TreeUpdate(TSceneViewer* v) : v_(v) { v_->BeginTreeUpdate(); }
    ~TreeUpdate() { v_->EndTreeUpdate(); }
    TSceneViewer* v_;
};

// The form's observer off while it changes the hub itself; back on whatever happens.
struct ObserverOff {
    // Restores the earlier Enabled value rather than true, so nested brackets leave the outer
    // state intact.
    explicit ObserverOff(TMDLObserver& o) : o_(o), was_(o.Enabled) { o_.Enabled = false; }
    ~ObserverOff() { o_.Enabled = was_; }
    TMDLObserver& o_;
    bool was_;
};

// Kind 2 draws the frame icon, 1 a frame-group scene with two vertical bars, anything else a plain
// scene; callers pass 1 or 0 according to IsFrameGroup.
QIcon sceneIcon(int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (kind == 2) {
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::white);
        p.drawRect(3, 2, 10, 12);
    } else {
        p.setPen(Qt::black);
        p.setBrush(kind == 1 ? QColor(255, 200, 0) : QColor(90, 140, 220));
        p.drawRect(1, 3, 13, 10);
        if (kind == 1) {
            p.drawLine(5, 3, 5, 13);
            p.drawLine(9, 3, 9, 13);
        }
    }
    return QIcon(pm);
}

} // namespace

// A null hub falls back to the global MDLEditor(), and the observer is attached to whichever hub
// is chosen.
TSceneViewer::TSceneViewer(QWidget* parent, TMDLEditor* hub) : TFormEx(parent), hub_(hub ? hub : &MDLEditor())
{
    setObjectName("SceneViewer");
    setWindowTitle("Scene Editor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TreeView = new TSceneTree(this);
    TreeView->setObjectName("TreeView");
    layout->addWidget(TreeView);

    SceneMenu = new QMenu(this);
    SceneMenu->setObjectName("SceneMenu");
    QMenu* dup = SceneMenu->addMenu("Duplicate");
    dup->menuAction()->setData(0);
    // Duplicate counts are stored as negative tags from -1 to -20, so SceneMenuClick tells them
    // from the command tags, all positive, by sign alone; the submenu's own action holds 0.
    for (int n : {1, 2, 3, 4, 5, 10, 20})
        dup->addAction(QString("Duplicate %1x").arg(n))->setData(-n);
    // An action given a key is also added to the form with a widget-with-children context, so the
    // key works while the tree has focus without the menu being open.
    auto add = [this](const char* caption, int tag, const QKeySequence& key = {}) {
        QAction* a = SceneMenu->addAction(caption);
        a->setData(tag);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    add("Delete", 4, QKeySequence(Qt::Key_Delete));
    add("Rename Scene", 24);
    // Separators carry 0; SceneMenuPopup disables them and MenuItem skips them.
    SceneMenu->addSeparator()->setData(0);
    add("Renumber Scene", 7);
    add("Split Scene at Frame", 8);
    add("Append Scene to Previous Scene", 9);
    SceneMenu->addSeparator()->setData(0);
    add("Import Frames...", 5);
    add("Export Frame...", 6);
    add("Export Scene...", 22);
    add("Export All Frames...", 23);
    SceneMenu->addSeparator()->setData(0);
    add("Import Tracks...", 25);
    add("Export Tracks...", 26);
    SceneMenu->addSeparator()->setData(0);
    add("&Edit duration of Frames for Scene", 10);
    add("Group Frames for Scene", 12);
    connect(SceneMenu, &QMenu::aboutToShow, this, [this] { SceneMenuPopup(); });
    // Commands run inside guarded, so an exception from the hub goes to the application's handler
    // instead of leaving the signal handler.
    connect(SceneMenu, &QMenu::triggered, this, [this](QAction* a) { guarded([this, a] { SceneMenuClick(a); }); });
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // While a scene name is being edited the menu is not shown; only EnablePopupTimer clears
        // editing_, once the line editor has gone.
        if (!editing_)
            SceneMenu->popup(TreeView->viewport()->mapToGlobal(p));
    });

    FrameOpenDialog = new TFileDialog(this);
    FrameOpenDialog->DefaultExt = "lwo";
    FrameOpenDialog->Title = "Open Frame Mesh";
    FrameOpenDialog->Filter = "Frame Mesh Files|*.lwo";
    // Several files may be chosen at once; FrameDialogsLoad imports them all when the loaded name
    // is the first one chosen.
    FrameOpenDialog->AllowMultiSelect = true;
    FrameSaveDialog = new TFileDialog(this);
    FrameSaveDialog->DefaultExt = "lwo";
    FrameSaveDialog->Title = "Save Frame Mesh";
    FrameSaveDialog->Filter = "Frame Mesh Files|*.lwo";
    FrameDialogs = new TFileDialogs(this);
    FrameDialogs->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
    FrameDialogs->AutoSaveKey = "Frame Files";
    FrameDialogs->SetDescription("Frame Mesh");
    FrameDialogs->SetExtension("lwo");
    FrameDialogs->SetOpenDialog(FrameOpenDialog);
    FrameDialogs->SetSaveDialog(FrameSaveDialog);
    // Loading and storing come back to this form with the chosen file name.
    FrameDialogs->OnLoad = [this](QObject*, const std::string& f) { FrameDialogsLoad(f); };
    FrameDialogs->OnStore = [this](QObject*, const std::string& f) { FrameDialogsStore(f); };
    FrameDialogs->Loaded();

    TrackOpenDialog = new TFileDialog(this);
    TrackOpenDialog->DefaultExt = "jtr";
    TrackOpenDialog->Title = "Open Joint Track";
    TrackOpenDialog->Filter = "Joint Track Files|*.jtr";
    TrackSaveDialog = new TFileDialog(this);
    TrackSaveDialog->DefaultExt = "jtr";
    TrackSaveDialog->Title = "Save Joint Track";
    TrackSaveDialog->Filter = "Joint Track Files|*.jtr";
    TrackDialogs = new TFileDialogs(this);
    TrackDialogs->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
    TrackDialogs->AutoSaveKey = "Track Files";
    TrackDialogs->SetDescription("Joint Track");
    TrackDialogs->SetExtension("jtr");
    TrackDialogs->SetOpenDialog(TrackOpenDialog);
    TrackDialogs->SetSaveDialog(TrackSaveDialog);
    TrackDialogs->OnLoad = [this](QObject*, const std::string& f) { TrackDialogsLoad(f); };
    TrackDialogs->OnStore = [this](QObject*, const std::string& f) { TrackDialogsStore(f); };
    TrackDialogs->Loaded();

    // editDurations goes only through this function object, so assigning another one replaces the
    // dialog.
    EditDurations = [this](const QString& caption, QStringList& durations) {
        TDurationEditForm form(this);
        form.setWindowTitle(caption);
        return form.Execute(durations);
    };

    EnablePopupTimer.SetInterval(500);
    // Checks every 500 ms after RenameScene starts an edit. Once the line editor is hidden, it
    // stops itself and lets the context menu and Delete act again.
    EnablePopupTimer.OnTimer = [this](TTimerPoolComponent*) {
        if (!treeEditing(TreeView)) {
            EnablePopupTimer.SetEnabled(false);
            editing_ = false;
        }
    };

    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { treeViewChange(); });
    // Expanding or collapsing changes whether the current frame shows as itself or as its scene,
    // so the selection is redone unless a rebuild caused the change.
    auto expandedCollapsed = [this] {
        if (updateCount_ == 0)
            SelectCurrentFrame();
    };
    connect(TreeView, &QTreeWidget::itemExpanded, this, expandedCollapsed);
    connect(TreeView, &QTreeWidget::itemCollapsed, this, expandedCollapsed);
    connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { treeViewEdited(item); });
    TreeView->installEventFilter(this);

    MDLObserver.Owner = this;
    // Current-frame and current-scene changes only move the selection, a scene-name change only
    // retitles nodes, and count or model changes rebuild the whole tree.
    MDLObserver.OnCurrentFrameChange = [this](TMDLObserver*) { SelectCurrentFrame(); };
    MDLObserver.OnCurrentSceneChange = [this](TMDLObserver*) { SelectCurrentFrame(); };
    MDLObserver.OnCurrentSceneNameChange = [this](TMDLObserver*) { RefreshNames(); };
    MDLObserver.OnFrameCountChange = [this](TMDLObserver*) { BuildTree(); };
    MDLObserver.OnMDLChange = [this](TMDLObserver*) { BuildTree(); };
    MDLObserver.OnSceneCountChange = [this](TMDLObserver*) { BuildTree(); };
    MDLObserver.Enabled = true;
    // The destructor removes the observer again, so the hub stops calling into this form once it
    // is gone.
    hub_->AddObserver(&MDLObserver);

    // Fills the tree once now, since the observer only reacts to later changes.
    BuildTree();
    if (!SceneViewer)
        SceneViewer = this;
}

TSceneViewer::~TSceneViewer()
{
    hub_->RemoveObserver(&MDLObserver);
    if (SceneViewer == this)
        SceneViewer = nullptr;
}

// Both dialog sets share the same prompts object.
void TSceneViewer::SetPrompts(plat::UserPrompts* prompts)
{
    FrameDialogs->Prompts = prompts;
    TrackDialogs->Prompts = prompts;
}

// Exceptions derived from std::exception go to the application's handler with this form as
// context; any other exception propagates.
void TSceneViewer::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
}

bool TSceneViewer::eventFilter(QObject* watched, QEvent* event)
{
    return TFormEx::eventFilter(watched, event);
}

void TSceneViewer::BeginTreeUpdate() { ++updateCount_; }

void TSceneViewer::EndTreeUpdate()
{
    // Every BeginTreeUpdate needs a matching EndTreeUpdate; a count below zero is reset to 0 and
    // raised as a logic_error.
    --updateCount_;
    if (updateCount_ < 0) {
        updateCount_ = 0;
        throw std::logic_error("Unbalanced enable/disable of treeview");
    }
}

// ---- the tree

QTreeWidgetItem* TSceneViewer::SceneNode(int scene) const
{
    // The scene index maps directly to the top-level row because BuildTree adds scenes in model
    // order; an index out of range gives null.
    return scene >= 0 && scene < TreeView->topLevelItemCount() ? TreeView->topLevelItem(scene) : nullptr;
}

// Takes the frame object at that model index and searches every scene's children for the node
// holding the same pointer. This is linear in the number of frames, and it gives null when the
// model is unusable or no node holds the frame.
QTreeWidgetItem* TSceneViewer::FrameNode(int frame) const
{
    if (!hub_->ModelUsable())
        return nullptr;
    TMDLFrame* f = hub_->Model->Frames->Frames(frame);
    for (int s = 0; s < TreeView->topLevelItemCount(); ++s) {
        QTreeWidgetItem* scene = TreeView->topLevelItem(s);
        for (int k = 0; k < scene->childCount(); ++k)
            if (dataOf(scene->child(k)) == f)
                return scene->child(k);
    }
    return nullptr;
}

void TSceneViewer::BuildTree()
{
    // Clears and refills the tree while keeping the user's view: expanded scenes, the top visible
    // scene and the selected frame survive as long as the same objects still exist.
    TreeUpdate bracket(this);
    // Expanded scenes are remembered by their first frame, the top and the selected node
    // by what they hold.
    std::vector<void*> expanded;
    // A scene is matched by its first frame's pointer. It keeps its expansion after being moved,
    // but not if a different frame becomes its first.
    for (int s = 0; s < TreeView->topLevelItemCount(); ++s) {
        QTreeWidgetItem* scene = TreeView->topLevelItem(s);
        if (scene->isExpanded() && scene->childCount() > 0)
            expanded.push_back(dataOf(scene->child(0)));
    }
    QTreeWidgetItem* sel = TreeView->currentItem();
    void* selectedData = dataOf(sel);
    const bool selectedWasFrame = isFrame(sel); // the node itself goes with the clearing
    // itemAt(0, 0) may be a frame node or null, and then indexOfTopLevelItem gives -1 and no
    // scrolling happens afterwards.
    const int topRow = TreeView->topLevelItemCount() ? TreeView->indexOfTopLevelItem(TreeView->itemAt(0, 0)) : -1;

    // Blocking signals keeps the clear, the refill and the final setCurrentItem from reaching
    // selectFrameFromTree or treeViewEdited.
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    // An unusable model leaves the tree empty.
    if (!hub_->ModelUsable())
        return;
    TMDLFrameList& frames = *hub_->Model->Frames;
    TMDLFrame* current = hub_->GetCurrentFrame();
    QTreeWidgetItem* currentNode = nullptr;
    QTreeWidgetItem* restored = nullptr;
    for (int s = 0; s < frames.SceneCount(); ++s) {
        auto* node = new QTreeWidgetItem(TreeView, QStringList(QString::fromStdString(frames.GetSceneName(s))));
        node->setData(0, LevelRole, 0);
        node->setData(0, ObjectRole, quintptr(frames.Scenes(s)));
        // Scene names can be edited in place; frame names cannot.
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        node->setIcon(0, sceneIcon(frames.IsFrameGroup(s) ? 1 : 0));
        const int first = frames.FirstFrameOfScene(s);
        // Scene s owns the contiguous frames from FirstFrameOfScene(s) up to that plus
        // SceneFrameCount(s) minus one; first 4 and count 3 give frames 4, 5 and 6.
        for (int f = first; f < first + frames.SceneFrameCount(s); ++f) {
            TMDLFrame* frame = frames.Frames(f);
            auto* child = new QTreeWidgetItem(node, QStringList(QString::fromStdString(frame->GetName())));
            child->setData(0, LevelRole, 1);
            child->setData(0, ObjectRole, quintptr(frame));
            child->setFlags(child->flags() & ~Qt::ItemIsEditable);
            child->setIcon(0, sceneIcon(2));
            if (frame == current)
                currentNode = child;
            if (frame == selectedData && selectedWasFrame)
                restored = child;
        }
        if (node->childCount() > 0)
            for (void* e : expanded)
                if (dataOf(node->child(0)) == e)
                    node->setExpanded(true);
    }
    if (topRow >= 0 && topRow < TreeView->topLevelItemCount())
        TreeView->scrollToItem(TreeView->topLevelItem(topRow), QAbstractItemView::PositionAtTop);
    // The earlier selection wins only when it is the current frame and its scene is expanded.
    // Otherwise the current frame is shown, or its scene when collapsed. With no current frame,
    // nothing is selected.
    if (restored && dataOf(restored) == current && (!restored->parent() || restored->parent()->isExpanded())) {
        TreeView->setCurrentItem(restored);
    } else if (currentNode) {
        TreeView->setCurrentItem(currentNode->parent()->isExpanded() ? currentNode : currentNode->parent());
    }
}

void TSceneViewer::RefreshNames()
{
    if (!hub_->ModelUsable())
        return;
    TreeUpdate bracket(this);
    const QSignalBlocker block(TreeView);
    TMDLFrameList& frames = *hub_->Model->Frames;
    TMDLFrame* current = hub_->GetCurrentFrame();
    // Walks tree and model side by side by index and changes only texts that differ, so it assumes
    // the tree already has the model's structure; the bounds stop at whichever side is shorter.
    for (int s = 0; s < TreeView->topLevelItemCount() && s < frames.SceneCount(); ++s) {
        QTreeWidgetItem* scene = TreeView->topLevelItem(s);
        const QString name = QString::fromStdString(frames.GetSceneName(s));
        if (scene->text(0) != name)
            scene->setText(0, name);
        const int first = frames.FirstFrameOfScene(s);
        for (int k = 0; k < scene->childCount() && first + k < frames.FrameCount; ++k) {
            QTreeWidgetItem* child = scene->child(k);
            const QString fname = QString::fromStdString(frames.Frames(first + k)->GetName());
            if (child->text(0) != fname)
                child->setText(0, fname);
            // Also puts the selection on the current frame, or on its scene when collapsed,
            // setting it only when it differs.
            if (dataOf(child) == current) {
                QTreeWidgetItem* show = scene->isExpanded() ? child : scene;
                if (TreeView->currentItem() != show)
                    TreeView->setCurrentItem(show);
            }
        }
    }
}

void TSceneViewer::SelectCurrentFrame()
{
    if (!hub_->ModelUsable())
        return;
    TreeUpdate bracket(this);
    const QSignalBlocker block(TreeView);
    // Selects the current frame's node, or its scene when collapsed; signals are blocked, so this
    // does not go back to the hub.
    if (QTreeWidgetItem* node = FrameNode(hub_->CurrentFrameIndex))
        TreeView->setCurrentItem(node->parent()->isExpanded() ? node : node->parent());
}

void TSceneViewer::treeViewChange()
{
    // Selection changes the viewer makes itself happen inside a TreeUpdate bracket and are ignored
    // here, so only the user's changes reach the hub.
    if (updateCount_ == 0)
        guarded([this] { selectFrameFromTree(); });
}

void TSceneViewer::selectFrameFromTree()
{
    if (!hub_->ModelUsable())
        return;
    // With the observer off, the hub's current-frame notification does not call SelectCurrentFrame
    // back into this form.
    ObserverOff off(MDLObserver);
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node) {
        // No selection makes frame 0 current.
        hub_->SetCurrentFrame(0);
        return;
    }
    // A selected scene stands for its first frame; selecting an empty scene changes nothing.
    if (isScene(node)) {
        if (node->childCount() == 0)
            return;
        node = node->child(0);
    }
    const int index = hub_->IndexOfFrame(static_cast<TMDLFrame*>(dataOf(node)));
    // Set only when the frame is found and differs from the current one.
    if (index >= 0 && index != hub_->CurrentFrameIndex)
        hub_->SetCurrentFrame(index);
}

void TSceneViewer::DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!hub_->ModelUsable() || !dragged || dragged == target)
        return;
    TMDLFrameList& frames = *hub_->Model->Frames;
    bool moved = false;
    {
        TreeUpdate bracket(this);
        ObserverOff off(MDLObserver);
        // The scene row of the dragged node, or of its parent for a frame; only scene moves use
        // it.
        const int draggedScene = TreeView->indexOfTopLevelItem(isScene(dragged) ? dragged : dragged->parent());
        // Four cases: a scene dropped below the last node goes to the row count, so scene 0 of 3
        // gives MoveScene(0, 3); a frame on a scene goes to that scene's first frame index; a
        // frame on a frame goes to the target's index; a scene on a scene goes to the target's
        // row. Any other pairing does nothing.
        if (!target) {
            if (isScene(dragged))
                moved = hub_->MoveScene(draggedScene, TreeView->topLevelItemCount());
        } else if (isFrame(dragged) && isScene(target)) {
            const int from = hub_->IndexOfFrame(static_cast<TMDLFrame*>(dataOf(dragged)));
            moved = hub_->MoveFrame(from, frames.FirstFrameOfScene(TreeView->indexOfTopLevelItem(target)));
        } else if (isFrame(dragged) && isFrame(target)) {
            moved = hub_->MoveFrame(hub_->IndexOfFrame(static_cast<TMDLFrame*>(dataOf(dragged))),
                                    hub_->IndexOfFrame(static_cast<TMDLFrame*>(dataOf(target))));
        } else if (isScene(dragged) && isScene(target)) {
            moved = hub_->MoveScene(draggedScene, TreeView->indexOfTopLevelItem(target));
        }
    }
    // The tree shows where the model put things, not where the drop pointed.
    if (moved) {
        // Runs after the bracket and observer switch have closed, since the observer was off
        // during the move and did not report it.
        BuildTree();
        SelectCurrentFrame();
    }
}

// ---- renaming

void TSceneViewer::RenameScene()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!isScene(node))
        return;
    // editing_ keeps the context menu and Delete away during the edit; the timer clears it once
    // the editor has gone.
    editing_ = true;
    EnablePopupTimer.SetEnabled(true);
    TreeView->editItem(node, 0);
}

void TSceneViewer::treeViewEdited(QTreeWidgetItem* item)
{
    // Only the user's edits of scene names count; renames the viewer makes itself are bracketed or
    // happen with signals blocked.
    if (updateCount_ > 0 || !isScene(item) || !hub_->ModelUsable())
        return;
    const int scene = TreeView->indexOfTopLevelItem(item);
    const TMDLFrameList& frames = *hub_->Model->Frames;
    // A node no longer at the top level, or an unchanged name, is ignored.
    if (scene < 0 || item->text(0).toStdString() == frames.GetSceneName(scene))
        return;
    guarded([this, item, scene] {
        TreeUpdate bracket(this);
        {
            ObserverOff off(MDLObserver);
            // The name goes to the scene edited, which becomes the current one.
            const int first = hub_->Model->Frames->FirstFrameOfScene(scene);
            if (hub_->Model->Frames->SceneOfFrame(hub_->CurrentFrameIndex) != scene)
                hub_->SetCurrentFrame(first);
            hub_->SetCurrentSceneName(item->text(0).toStdString());
        }
        const QSignalBlocker block(TreeView);
        // The node then shows the name the hub stored, which may differ from what was typed.
        item->setText(0, QString::fromStdString(hub_->GetCurrentSceneName()));
    });
    // Runs outside guarded, so the tree is brought back in line with the model even when renaming
    // threw.
    RefreshNames();
}

// ---- the menu

QAction* TSceneViewer::MenuItem(int tag) const
{
    // Top-level actions that are not submenus match directly, while a submenu's children are
    // searched. The Duplicate submenu's own action is never returned.
    for (QAction* a : SceneMenu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->data().toInt() == tag && !a->menu())
            return a;
        if (a->menu())
            for (QAction* b : a->menu()->actions())
                if (b->data().toInt() == tag)
                    return b;
    }
    return nullptr;
}

void TSceneViewer::SceneMenuPopup()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    const bool any = hub_->ModelUsable() && node;
    // Separators are always disabled, and without a usable model and a selected node every action
    // is disabled.
    for (QAction* a : SceneMenu->actions()) {
        if (a->isSeparator()) {
            a->setEnabled(false);
            continue;
        }
        if (!any) {
            a->setEnabled(false);
            continue;
        }
        // Rename and track import and export need a scene node; editing durations needs a scene
        // node and a current scene that is a frame group. Other commands stay enabled for any
        // node.
        switch (a->data().toInt()) {
        case 24:
        case 25:
        case 26: a->setEnabled(isScene(node)); break;
        case 10: a->setEnabled(isScene(node) && hub_->CurrentSceneIsFrameGroup()); break;
        case 12: a->setEnabled(isScene(node)); break;
        default: a->setEnabled(true); break;
        }
    }
    // The group toggle's caption follows the current scene's state; the constructor always adds
    // tag 12, so MenuItem finds it.
    if (any)
        MenuItem(12)->setText(hub_->CurrentSceneIsFrameGroup() ? "&Ungroup Frames for Scene" : "&Group Frames for Scene");
}

void TSceneViewer::SceneMenuClick(QAction* item)
{
    if (!item || !hub_->ModelUsable())
        return;
    QTreeWidgetItem* node = TreeView->currentItem();
    const int tag = item->data().toInt();
    // The whole command runs inside the bracket, so selection changes caused by hub notifications
    // are not taken as the user's choice.
    TreeUpdate bracket(this);
    // Negative tags come from the Duplicate submenu: tag -3 duplicates the selected frame or scene
    // 3 times.
    if (tag <= -1) {
        if (isFrame(node))
            hub_->DuplicateFrame(-tag);
        else if (isScene(node))
            hub_->DuplicateScene(-tag);
        return;
    }
    switch (tag) {
    case 4:
        // Refused while a name is being edited, so a Delete key meant for the line editor does not
        // delete the node.
        if (editing_)
            return;
        if (isFrame(node))
            hub_->DeleteFrame();
        else if (isScene(node))
            hub_->DeleteScene();
        return;
    case 24: RenameScene(); return;
    case 7:
        hub_->RenumberCurrentScene();
        RefreshNames();
        return;
    case 8: hub_->SplitSceneAtFrame(); return;
    case 9: hub_->AppendSceneToPrevious(); return;
    case 5: ImportFrames(); return;
    case 6: ExportFrame(); return;
    case 22: ExportScene(); return;
    case 23: ExportAllFrames(); return;
    case 25: ImportTracks(); return;
    case 26: ExportTracks(); return;
    case 10: editDurations(); return;
    case 12:
        hub_->SetCurrentSceneFrameGroup(!hub_->CurrentSceneIsFrameGroup());
        // After the toggle only the current scene's icon is redrawn, instead of the tree being
        // rebuilt.
        if (QTreeWidgetItem* scene = SceneNode(hub_->Model->Frames->SceneOfFrame(hub_->CurrentFrameIndex)))
            scene->setIcon(0, sceneIcon(hub_->CurrentSceneIsFrameGroup() ? 1 : 0));
        TreeView->viewport()->update();
        return;
    default:
        // Any tag without a case throws, and guarded reports it.
        throw std::runtime_error("Menu item '" + item->text().toStdString() + "' not supported");
    }
}

void TSceneViewer::editDurations()
{
    // Durations go to the editor one string per line and come back the same way; nothing is
    // written when the editor is cancelled.
    const std::vector<std::string>& intervals = hub_->GetCurrentSceneIntervals();
    QStringList list;
    for (const std::string& s : intervals)
        list << QString::fromStdString(s);
    if (!EditDurations(QString::fromStdString(hub_->GetCurrentSceneName()), list))
        return;
    std::vector<std::string> lines;
    for (const QString& s : list)
        lines.push_back(s.toStdString());
    hub_->SetCurrentSceneIntervals(lines);
}

// ---- file commands

void TSceneViewer::ImportFrames()
{
    FrameOpenDialog->Title = "Import Frames";
    // The open dialog's filter is replaced with the mesh filer's import formats each time.
    FrameOpenDialog->Filter = TMeshFiler::Instance().ImportFilter();
    FrameDialogs->Open();
}

void TSceneViewer::ExportFrame()
{
    // FrameDialogsStore picks the export by this exact title, so the three titles here must stay
    // equal to the strings compared there.
    FrameSaveDialog->Title = "Export Frame";
    FrameSaveDialog->Filter = TMeshFiler::Instance().ExportFilter();
    FrameDialogs->SaveAs();
}

void TSceneViewer::ExportScene()
{
    FrameSaveDialog->Title = "Export Scene";
    FrameSaveDialog->Filter = TMeshFiler::Instance().ExportFilter();
    FrameDialogs->SaveAs();
}

void TSceneViewer::ExportAllFrames()
{
    FrameSaveDialog->Title = "Export All Frames";
    FrameSaveDialog->Filter = TMeshFiler::Instance().ExportFilter();
    FrameDialogs->SaveAs();
}

// Track dialogs keep the titles and filters set in the constructor.
void TSceneViewer::ImportTracks() { TrackDialogs->Open(); }

void TSceneViewer::ExportTracks() { TrackDialogs->SaveAs(); }

void TSceneViewer::FrameDialogsLoad(const std::string& fileName)
{
    // Imports fail routinely: the tree is rebuilt from the model whatever happens.
    struct Rebuild {
        TSceneViewer* v;
        ~Rebuild() { v->BuildTree(); }
    } rebuild{this};
    ObserverOff off(MDLObserver);
    // Every file chosen in the dialog; a name from elsewhere (the recent list) alone.
    const std::vector<std::string>& chosen = FrameOpenDialog->Files;
    // The dialog's list is used only when it starts with the loaded name: choosing a.lwo and b.lwo
    // imports both, while a name from the recent list imports just that file.
    if (!chosen.empty() && chosen.front() == fileName)
        hub_->ImportFrames(chosen);
    else
        hub_->ImportFrames({fileName});
}

void TSceneViewer::FrameDialogsStore(const std::string& fileName)
{
    const std::string& title = FrameSaveDialog->Title;
    // Any other title stores nothing.
    if (title == "Export Frame")
        hub_->ExportFrame(fileName);
    else if (title == "Export Scene")
        hub_->ExportScene(fileName);
    else if (title == "Export All Frames")
        hub_->ExportAllFrames(fileName);
}

void TSceneViewer::TrackDialogsLoad(const std::string& fileName)
{
    struct Rebuild {
        TSceneViewer* v;
        ~Rebuild() { v->BuildTree(); }
    } rebuild{this};
    ObserverOff off(MDLObserver);
    // Same pattern as frame import: observer off during the import, tree rebuilt on exit.
    hub_->ImportTracks(fileName);
}

void TSceneViewer::TrackDialogsStore(const std::string& fileName) { hub_->ExportTracks(fileName); }

} // namespace mirel
