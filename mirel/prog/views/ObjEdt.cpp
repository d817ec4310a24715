/*
 * Implements the object viewer as a tree of the hub's model objects. Each node stores its object
 * index under ObjectRole, and every lookup and command goes through that index. An observer keeps
 * the tree in step with the hub: a count or model change rebuilds it, and other changes refresh
 * names, icons and the selection. User actions (selecting, clicking the icons, dragging, renaming
 * and the menu) call the hub with the observer switched off and the ready flag cleared. The viewer
 * then redraws the tree itself, so its own changes do not re-enter its handlers. Exceptions from
 * commands go through guarded to the application's handler.
 */
#include "mirel/prog/views/ObjEdt.h"
#include "mirel/prog/views/OwnDragTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "mirel/prog/ui/model/JointsEditDialog.h"
#include "mirel/prog/ui/qt/AppWrap.h"

namespace mirel {

using namespace orvik;

// Set by the first viewer that is built and cleared only when that same viewer is destroyed.
TObjectViewer* ObjectViewer = nullptr;

namespace {

// True while a node's name is being edited in place.
bool treeEditing(const QTreeWidget* tree)
{
    // The in-place editor is a QLineEdit child of the tree; it exists but is hidden when no edit
    // is running.
    const auto* editor = tree->findChild<QLineEdit*>();
    return editor && editor->isVisible();
}

// ObjectRole holds the object index (0 is the root), StateRole holds 2 for visible and 3 for
// hidden, and ImageRole holds 1 for animatable and 2 for not.
enum { ObjectRole = Qt::UserRole, StateRole = Qt::UserRole + 1, ImageRole = Qt::UserRole + 2 };

// A null item answers -1, which every caller treats as no object.
int objectOf(const QTreeWidgetItem* item) { return item ? item->data(0, ObjectRole).toInt() : -1; }

QIcon stateIcon(bool visible)
{
    // A 16x16 eye: white with a black pupil when visible, grey and struck through by a diagonal
    // when hidden.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(visible ? QColor(255, 255, 255) : QColor(128, 128, 128));
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    if (visible) {
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    } else {
        p.drawLine(2, 14, 14, 2);
    }
    return QIcon(pm);
}

QIcon jointIcon(bool animatable)
{
    // A green disk for an object with animatable channels, grey otherwise.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(animatable ? QColor(0, 180, 0) : QColor(200, 200, 200));
    p.drawEllipse(3, 3, 10, 10);
    return QIcon(pm);
}

// The object tree: its nodes carry the state icon (visibility) before the object's
// icon (animatable channels).
class TObjectTree : public TOwnDragTree {
public:
    explicit TObjectTree(TObjectViewer* viewer) : TOwnDragTree(viewer), viewer_(viewer)
    {
        setColumnCount(2);
        setColumnWidth(0, 200);
    }

    // Where a point lies on a node: 1 the state icon, 2 the object's icon, 0 elsewhere.
    int HitPart(QTreeWidgetItem* item, const QPoint& pos) const
    {
        // x is measured from the node's visual left edge. Example: a click 20 px in lands in
        // 16..33, the object icon. This matches the 34 px composite icon from showImages, which
        // draws the state icon at 0 and the object icon at 18.
        const QRect r = visualItemRect(item);
        const int x = pos.x() - r.left();
        if (x >= 0 && x < 16)
            return 1;
        if (x >= 16 && x < 34)
            return 2;
        return 0;
    }

protected:
    void DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target) override { viewer_->DropNode(dragged, target); }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        QTreeWidgetItem* node = itemAt(pos);
        // Icon clicks are handled here and return early, so they neither change the selection nor
        // start a drag.
        if (node && event->button() == Qt::LeftButton) {
            const int part = HitPart(node, pos);
            if (part == 1) {
                viewer_->ToggleVisibility(node);
                return;
            }
            if (part == 2) {
                viewer_->EditObjectJoints(objectOf(node));
                setFocus();
                viewport()->update(visualItemRect(node));
                return;
            }
        }
        // Makes the right-clicked node current before the context menu opens, because
        // ObjectMenuPopup and ObjectMenuClick act on the current item.
        if (node && event->button() == Qt::RightButton)
            setCurrentItem(node);
        THETreeView::mousePressEvent(event);
    }
    // Only objects with an index above 0 can be dragged; the root (0) and a missing node (-1) are
    // refused.
    void startDrag(Qt::DropActions actions) override
    {
        // The root stays where it is.
        if (currentItem() && objectOf(currentItem()) > 0)
            THETreeView::startDrag(actions);
    }

private:
    TObjectViewer* viewer_;
};

// The tree-ready flag false while the form changes the tree or runs a command.
struct NotReady {
    // Clears the flag on entry and sets it back to true on exit, whatever it held before.
    explicit NotReady(bool& flag) : f(flag) { f = false; }
    ~NotReady() { f = true; }
    bool& f;
};

struct ObserverOff {
    // Saves the observer's Enabled state and restores that saved value, so nesting puts back the
    // outer state.
    explicit ObserverOff(TMDLObserver& o) : o_(o), was_(o.Enabled) { o_.Enabled = false; }
    ~ObserverOff() { o_.Enabled = was_; }
    TMDLObserver& o_;
    bool was_;
};

} // namespace

// With no hub given, the viewer works on the application's MDLEditor().
TObjectViewer::TObjectViewer(QWidget* parent, TMDLEditor* hub) : TFormEx(parent), hub_(hub ? hub : &MDLEditor())
{
    setObjectName("ObjectViewer");
    setWindowTitle("Object Editor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(2, 2, 2, 2);
    auto button = [panel, pl](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(panel);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        pl->addWidget(b);
        return b;
    };
    SpeedButton2 = button("SpeedButton2", "+", "Expand Tree");
    SpeedButton1 = button("SpeedButton1", "Del", "Delete Object");
    // The tag matches the menu's Delete Object tag, and SpeedButton4's tag matches Edit Object
    // Joint.
    SpeedButton1->setProperty("tag", 4);
    SpeedButton4 = button("SpeedButton4", "J", "Edit Object Joint");
    SpeedButton4->setProperty("tag", 20);
    pl->addStretch(1);
    layout->addWidget(panel);
    TreeView = new TObjectTree(this);
    TreeView->setObjectName("TreeView");
    layout->addWidget(TreeView, 1);

    ObjectMenu = new QMenu(this);
    ObjectMenu->setObjectName("ObjectMenu");
    // The tag stored as action data selects the command in ObjectMenuClick. An action with a
    // shortcut is also added to the viewer, so its key works while focus is inside the viewer even
    // when the menu is closed.
    auto add = [this](const char* caption, int tag, const QKeySequence& key = {}) {
        QAction* a = ObjectMenu->addAction(caption);
        a->setData(tag);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    add("New Object", 17, QKeySequence(Qt::Key_Insert));
    add("Rename Object", 21);
    add("Delete Object", 4, QKeySequence(Qt::Key_Delete));
    add("Delete Object and Children", 5, QKeySequence("Ctrl+Del"));
    // The separator and the submenu get data 0, which matches no command tag.
    ObjectMenu->addSeparator()->setData(0);
    add("Edit Object Joint", 20, QKeySequence("Ctrl+J"));
    add("Reset Object Joints in All Frames", 19);
    ObjectMenu->addMenu("Assign Object Vertices to Object")->menuAction()->setData(0);
    connect(ObjectMenu, &QMenu::aboutToShow, this, [this] { ObjectMenuPopup(); });
    // Only plain actions are connected here; ObjectMenuPopup connects the submenu's entries when
    // it creates them.
    for (QAction* a : ObjectMenu->actions())
        if (!a->menu() && !a->isSeparator())
            connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { ObjectMenuClick(a); }); });
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // No menu opens while a rename is in progress.
        if (!editing_)
            ObjectMenu->popup(TreeView->viewport()->mapToGlobal(p));
    });

    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ExpandTree(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { ObjectMenuClick(MenuItem(4)); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { ObjectMenuClick(MenuItem(20)); }); });

    // The default runs the joint dialog modally on the object; EditObjectJoints calls whatever
    // function is stored here.
    RunJointDialog = [this](TMDLObject& object) {
        TJointsEditDlg dlg(this);
        dlg.Object = &object;
        dlg.exec();
    };

    // While a rename runs, the timer polls every 500 ms until the editor is hidden, then clears
    // editing_ and stops itself.
    EnablePopupTimer.SetInterval(500);
    EnablePopupTimer.OnTimer = [this](TTimerPoolComponent*) {
        if (!treeEditing(TreeView)) {
            EnablePopupTimer.SetEnabled(false);
            editing_ = false;
        }
    };

    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { treeViewChange(); });
    connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { treeViewEdited(item); });

    // Count and model changes rebuild the whole tree; name, joint and visibility changes only
    // refresh the existing nodes.
    MDLObserver.Owner = this;
    MDLObserver.OnCurrentObjectChange = [this](TMDLObserver*) { SelectCurrentObject(); };
    auto refresh = [this](TMDLObserver*) { RefreshNodes(); };
    MDLObserver.OnJointsChange = refresh;
    MDLObserver.OnObjectNamesChange = refresh;
    MDLObserver.OnObjectVisibilityChange = refresh;
    MDLObserver.OnMDLChange = [this](TMDLObserver*) { BuildTree(); };
    MDLObserver.OnObjectCountChange = [this](TMDLObserver*) { BuildTree(); };
    MDLObserver.Enabled = true;
    // Registered for the viewer's lifetime; the destructor removes it.
    hub_->AddObserver(&MDLObserver);

    BuildTree();
    if (!ObjectViewer)
        ObjectViewer = this;
}

TObjectViewer::~TObjectViewer()
{
    hub_->RemoveObserver(&MDLObserver);
    if (ObjectViewer == this)
        ObjectViewer = nullptr;
}

void TObjectViewer::guarded(const std::function<void()>& action)
{
    // Only std::exception is caught; any other exception propagates to the caller.
    try {
        action();
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
}

bool TObjectViewer::eventFilter(QObject* watched, QEvent* event) { return TFormEx::eventFilter(watched, event); }

// ---- the tree

QTreeWidgetItem* TObjectViewer::ObjectNode(int object) const
{
    // A linear walk over every node, so each lookup costs one pass over the tree.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (objectOf(*it) == object)
            return *it;
    return nullptr;
}

void TObjectViewer::addChildNodes(QTreeWidgetItem* node, const TMDLObject& object)
{
    // These role values are overwritten by showImages once BuildTree has built the whole tree.
    const bool animatable = object.HasAnimatableChannels();
    node->setData(0, ImageRole, animatable ? 1 : 2);
    node->setData(0, StateRole, 2);
    // Recursion mirrors the model's hierarchy; each child node stores its own Index() and can be
    // renamed in place.
    for (int i = 0; i < object.ChildCount(); ++i) {
        const TMDLObject* child = object.Children(i);
        auto* c = new QTreeWidgetItem(node, QStringList(QString::fromStdString(child->Name)));
        c->setData(0, ObjectRole, child->Index());
        c->setFlags(c->flags() | Qt::ItemIsEditable);
        addChildNodes(c, *child);
    }
}

namespace {
void showImages(QTreeWidgetItem* node, bool visible, bool animatable)
{
    // Stores the states in the roles and also draws them into one 34x16 icon, which the tree shows
    // because BuildTree sets that icon size.
    node->setData(0, StateRole, visible ? 2 : 3);
    node->setData(0, ImageRole, animatable ? 1 : 2);
    // The state icon first, then the object's icon.
    QPixmap pm(34, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.drawPixmap(0, 0, stateIcon(visible).pixmap(16, 16));
    p.drawPixmap(18, 0, jointIcon(animatable).pixmap(16, 16));
    p.end();
    node->setIcon(0, QIcon(pm));
}
} // namespace

void TObjectViewer::BuildTree()
{
    // Expansion is remembered by object index rather than by node, because clear() destroys the
    // nodes. Signals are blocked so that clearing the tree and re-selecting a node do not reach
    // treeViewChange or treeViewEdited.
    NotReady busy(treeReady_);
    std::vector<int> expanded;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if ((*it)->isExpanded())
            expanded.push_back(objectOf(*it));
    const int selected = objectOf(TreeView->currentItem());
    const QSignalBlocker block(TreeView);
    TreeView->setIconSize(QSize(34, 16));
    TreeView->clear();
    // An unusable or empty model leaves the tree empty.
    if (!hub_->ModelUsable() || hub_->ObjectCount() < 1)
        return;
    TMDLObject* root = hub_->Model->Objects->Root();
    auto* node = new QTreeWidgetItem(TreeView, QStringList(QString::fromStdString(hub_->GetObjectName(0))));
    node->setData(0, ObjectRole, 0);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    addChildNodes(node, *root);
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        const int o = objectOf(*it);
        showImages(*it, hub_->ObjectVisible(o), hub_->ObjectHasAnimatableChannels(o));
        if (std::find(expanded.begin(), expanded.end(), o) != expanded.end())
            (*it)->setExpanded(true);
    }
    // Nothing was expanded, as on the first build, so only the root is opened.
    if (expanded.empty())
        node->setExpanded(true);
    // Example: with no current node, selected is -1 and the hub's current object is selected; if
    // the old selection no longer exists, no node is selected.
    if (QTreeWidgetItem* s = ObjectNode(selected >= 0 ? selected : hub_->CurrentObjectIndex))
        TreeView->setCurrentItem(s);
}

void TObjectViewer::RefreshNodes()
{
    if (!hub_->ModelUsable())
        return;
    NotReady busy(treeReady_);
    const QSignalBlocker block(TreeView);
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        const int o = objectOf(*it);
        // Skips indices that are out of range, such as a node left over from a deleted object
        // before the next rebuild.
        if (o < 0 || o >= hub_->ObjectCount())
            continue;
        // Example: "Arm" in the tree against "ARM" from the hub keeps "Arm".
        const QString name = QString::fromStdString(hub_->GetObjectName(o));
        // A change of letter case alone keeps the node's text.
        if (QString::compare((*it)->text(0), name, Qt::CaseInsensitive) != 0)
            (*it)->setText(0, name);
        showImages(*it, hub_->ObjectVisible(o), hub_->ObjectHasAnimatableChannels(o));
    }
    if (QTreeWidgetItem* s = ObjectNode(hub_->CurrentObjectIndex))
        TreeView->setCurrentItem(s);
}

void TObjectViewer::SelectCurrentObject()
{
    if (!hub_->ModelUsable())
        return;
    NotReady busy(treeReady_);
    const QSignalBlocker block(TreeView);
    if (QTreeWidgetItem* s = ObjectNode(hub_->CurrentObjectIndex))
        TreeView->setCurrentItem(s);
}

void TObjectViewer::treeViewChange()
{
    // Selection changes made while the form is busy are ignored, so only the user's choices reach
    // the hub.
    if (!treeReady_ || !hub_->ModelUsable())
        return;
    guarded([this] {
        // Keeps the hub's current-object notification from coming back into SelectCurrentObject.
        ObserverOff off(MDLObserver);
        const int o = objectOf(TreeView->currentItem());
        // The root (0) is the fallback for any index that is not positive.
        const int target = o > 0 ? o : 0;
        if (target != hub_->CurrentObjectIndex)
            hub_->SetCurrentObject(target);
    });
}

void TObjectViewer::ToggleVisibility(QTreeWidgetItem* node)
{
    // The observer is off during the change; RefreshNodes then redraws the icons once for the
    // whole subtree.
    const int o = objectOf(node);
    if (!hub_->ModelUsable() || o < 0 || o >= hub_->ObjectCount())
        return;
    {
        ObserverOff off(MDLObserver);
        if (hub_->ObjectVisible(o))
            hub_->HideObjectTree(o);
        else
            hub_->ShowObjectTree(o);
    }
    RefreshNodes();
}

void TObjectViewer::EditObjectJoints(int object)
{
    if (!hub_->ModelUsable() || object < 0 || object >= hub_->ObjectCount())
        return;
    {
        ObserverOff off(MDLObserver);
        // The dialog runs with the observer off; afterwards focus returns to the tree and the
        // refresh shows any change to animatable channels.
        RunJointDialog(*hub_->Model->Objects->Objects(object));
    }
    TreeView->setFocus();
    RefreshNodes();
}

void TObjectViewer::ExpandTree()
{
    // Opens the root and all its descendants.
    if (QTreeWidgetItem* first = TreeView->topLevelItem(0))
        TreeView->expandRecursively(TreeView->indexFromItem(first));
}

void TObjectViewer::DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!hub_->ModelUsable() || !dragged || !target)
        return;
    // Refuses a root or missing source, a missing target, a drop onto itself, an index out of
    // range, and any drop for which objects.IsAncestor(s, d) holds.
    const int s = objectOf(dragged), d = objectOf(target);
    TMDLObjectList& objects = *hub_->Model->Objects;
    if (s <= 0 || d < 0 || s == d || s >= objects.Count() || d >= objects.Count() || objects.IsAncestor(s, d))
        return;
    {
        NotReady busy(treeReady_);
        ObserverOff off(MDLObserver);
        objects.Objects(s)->SetParent(d);
        // A new parent is an edit like any other: the model must be saved, and the
        // panes redraw the skeleton.
        hub_->SetModified(true);
        hub_->NotifyJointsChange();
    }
    // Rebuilt after the guards close, so the tree shows the new hierarchy.
    BuildTree();
}

// ---- renaming

void TObjectViewer::RenameObject()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node)
        return;
    // editing_ blocks the context menu until the timer sees that the editor has closed.
    editing_ = true;
    EnablePopupTimer.SetEnabled(true);
    TreeView->editItem(node, 0);
}

void TObjectViewer::treeViewEdited(QTreeWidgetItem* item)
{
    // itemChanged also fires for role and icon changes, but those happen under a signal blocker or
    // with the flag cleared. An unchanged name returns here.
    if (!treeReady_ || !item || !hub_->ModelUsable())
        return;
    const int o = objectOf(item);
    if (o < 0 || o >= hub_->ObjectCount() || item->text(0).toStdString() == hub_->GetObjectName(o))
        return;
    guarded([this, item, o] {
        NotReady busy(treeReady_);
        ObserverOff off(MDLObserver);
        // The node is set back to the name the hub stored, with signals blocked so that this
        // setText does not run the handler again.
        hub_->SetObjectName(o, item->text(0).toStdString());
        const QSignalBlocker block(TreeView);
        item->setText(0, QString::fromStdString(hub_->GetObjectName(o)));
    });
}

// ---- the menu

QAction* TObjectViewer::MenuItem(int tag) const
{
    // Returns the first plain action carrying the tag, or null when no action carries it.
    for (QAction* a : ObjectMenu->actions())
        if (!a->isSeparator() && !a->menu() && a->data().toInt() == tag)
            return a;
    return nullptr;
}

void TObjectViewer::ObjectMenuPopup()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    const bool any = hub_->ModelUsable() && node;
    for (QAction* a : ObjectMenu->actions()) {
        if (a->isSeparator()) {
            a->setEnabled(false);
            continue;
        }
        const int tag = a->data().toInt();
        // Every entry needs a usable model and a current node, and the two delete entries also
        // need a node other than the root. Example: with the root selected, object 0 disables tags
        // 4 and 5 only.
        a->setEnabled(any && ((tag != 4 && tag != 5) || objectOf(node) > 0));
        if (QMenu* sub = a->menu()) {
            // The submenu is rebuilt on each opening, with one entry per object whose data is that
            // object's index.
            sub->clear();
            const int count = any ? hub_->ObjectCount() : 0;
            for (int i = 0; i < count; ++i) {
                QAction* o = sub->addAction(QString::fromStdString(hub_->GetObjectName(i)));
                o->setData(i);
                connect(o, &QAction::triggered, this, [this, i] { guarded([this, i] { ReassignToObjectClick(i); }); });
            }
        }
    }
}

void TObjectViewer::ObjectMenuClick(QAction* item)
{
    if (!item || !hub_->ModelUsable())
        return;
    NotReady busy(treeReady_);
    const int tag = item->data().toInt();
    // A missing current node gives -1, so it also counts as root and blocks both deletes.
    const bool root = objectOf(TreeView->currentItem()) <= 0;
    switch (tag) {
    case 17: hub_->NewObject(); return;
    case 21: RenameObject(); return;
    case 4:
        if (!root)
            hub_->DeleteObject();
        return;
    case 5:
        if (!root)
            hub_->DeleteObjectAndChildren();
        return;
    // Acts on the hub's current object, not on the node under the cursor.
    case 20: EditObjectJoints(hub_->CurrentObjectIndex); return;
    case 19: hub_->ResetObjectPose(); return;
    // Any other tag throws; the callers run this inside guarded, which passes the error to the
    // application handler.
    default: throw std::runtime_error("Menu item '" + item->text().toStdString() + "' not supported");
    }
}

void TObjectViewer::ReassignToObjectClick(int object)
{
    // Moves the assigned vertices to the object chosen in the submenu.
    if (hub_->ModelUsable())
        hub_->ReassignObjectVertices(object);
}

} // namespace mirel
