/*
 * Extends QTreeWidget into a node tree steered by program handlers. TTree2Nodes inserts TTree2Node
 * items at their sort position, and the view asks OnChanging, OnExpanding, OnCollapsing and
 * OnEditing before a change and reports OnChange, OnExpanded, OnCollapsed, OnEdited and OnDeletion
 * after it. Expansion changes from the node API and from the view's own signals meet there, with
 * per-node lock counters so one change is asked about only once. Sorting lends a comparator to the
 * view through sortCompare_ for one Qt sort, which reaches compareNodes through operator<. Drags
 * move a highlight and scroll at the scroll bar, and drops go to OnDragDrop.
 */
#include "level-editor/common/widgets/tree2view.h"

#include "level-editor/common/draw/qt/dragrun.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

namespace vantor {

namespace {

QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string stext(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Raises a node's lock for the lifetime of the guard, also when a handler throws.
class LockGuard {
public:
    // Guards nest: a guard inside another keeps the lock raised until both have ended.
    explicit LockGuard(std::uint16_t& lock) : lock_(lock) { ++lock_; }
    ~LockGuard() { --lock_; }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    std::uint16_t& lock_;
};

// Every item the view holds is taken to be a TTree2Node without a check. A null item stays null,
// which GetParent and GetNext rely on at the top and the end of the tree.
TTree2Node* nodeOf(QTreeWidgetItem* item) { return static_cast<TTree2Node*>(item); }

// Drags carry this format with an empty payload, so the data names no node.
const char* const kDragFormat = "application/x-vantor-tree-node";

} // namespace

// In-place editing goes through the view's OnEdited and the node's own text.
class TTree2EditDelegate : public QStyledItemDelegate {
public:
    explicit TTree2EditDelegate(TCustomTree2View* view) : QStyledItemDelegate(view), view_(view) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The editor is recorded so that dropEditor and EndEdit can close it from outside the
        // delegate.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        view_->editor_ = editor;
        return editor;
    }
    // Nothing is written to the model directly: the text goes to OnEdited and then to SetText,
    // which keeps text_ and the shown text alike and may re-sort.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        TTree2Node* node = nodeOf(view_->itemFromIndex(index));
        if (!line || !node || node->Deleting())
            return;
        std::string text = stext(line->text());
        // The program may sort or change nodes as the name is taken: that is this edit's own end.
        const bool committing = view_->committing_;
        // While committing_ is set, dropEditor and EndEdit do nothing, so a re-sort in SetText or
        // a selection change in a handler cannot close or commit this editor again. The old value
        // comes back on every exit, a throw included.
        view_->committing_ = true;
        try {
            if (view_->OnEdited)
                view_->OnEdited(view_, node, text);
            node->SetText(text);
        } catch (...) {
            view_->committing_ = committing;
            throw;
        }
        view_->committing_ = committing;
    }

private:
    TCustomTree2View* view_;
};

// ---- TTree2Node ----

TTree2Node::TTree2Node(TTree2Nodes* owner, const std::string& text, void* data)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), owner_(owner), text_(text), data_(data)
{
    // text_ keeps the caller's bytes, and column 0 shows their local 8-bit decoding.
    QTreeWidgetItem::setText(0, qtext(text));
}

TTree2Node::~TTree2Node()
{
    // A node deleted with its parent (or by clearing) leaves the parent alone; children of a
    // node being deleted are marked before they go, so none looks at a parent that is gone.
    bool parentGoing = deleting_;
    // A node deleted on its own closes any open editor. If it is its parent's last child, the
    // parent collapses through collapseOne, so OnCollapsing and OnCollapsed run. None of this
    // happens while the view is destroyed, while nodes are cleared, or when the parent is going
    // too.
    TCustomTree2View* view = TreeView();
    if (view && !view->destroying_ && !parentGoing && !owner_->Clearing())
        view->dropEditor();
    deleting_ = true;
    if (view && !view->destroying_ && !parentGoing && !owner_->Clearing()) {
        QTreeWidgetItem* p = QTreeWidgetItem::parent();
        if (p && p->childCount() == 1 && p->child(0) == this)
            nodeOf(p)->collapseOne();
    }
    // Qt's item destructor deletes the children after this body, so they are marked now and skip
    // the parent work above.
    for (int i = 0; i < childCount(); ++i)
        nodeOf(child(i))->deleting_ = true;
    // The view forgets this node as current item and as drop target, and OnDeletion sees it while
    // data_ is still set.
    if (view)
        view->nodeDestroyed(this);
    data_ = nullptr;
}

TCustomTree2View* TTree2Node::TreeView() const { return owner_ ? owner_->Owner() : nullptr; }

void TTree2Node::SetText(const std::string& text)
{
    text_ = text;
    QTreeWidgetItem::setText(0, qtext(text));
    TCustomTree2View* view = TreeView();
    // Only this node's sibling level is re-sorted, and only in a view sorting by text; a top-level
    // node re-sorts the top level.
    if (view && treeWidget() && (view->SortType() == stText || view->SortType() == stBoth)) {
        if (TTree2Node* parent = GetParent())
            parent->CustomSort(nullptr, 0);
        else
            view->SortChildren(nullptr);
    }
}

void TTree2Node::SetImageIndex(int index)
{
    imageIndex_ = index;
    updateIcon();
}

void TTree2Node::SetSelectedIndex(int index)
{
    selectedIndex_ = index;
    updateIcon();
}

void TTree2Node::updateIcon()
{
    TCustomTree2View* view = TreeView();
    if (!view)
        return;
    const auto& images = view->Images();
    // The current node shows selectedIndex_ and any other node shows imageIndex_. An index outside
    // the image list, -1 for example, leaves no icon.
    int index = Selected() ? selectedIndex_ : imageIndex_;
    if (index >= 0 && index < static_cast<int>(images.size()))
        setIcon(0, images[static_cast<std::size_t>(index)]);
    else
        setIcon(0, QIcon());
}

// Selected means being the view's current item; the selection model is not consulted.
bool TTree2Node::Selected() const
{
    TCustomTree2View* view = TreeView();
    return view && view->GetSelection() == this;
}

bool TTree2Node::DropTarget() const
{
    TCustomTree2View* view = TreeView();
    return view && view->DropTarget() == this;
}

void TTree2Node::expandOne()
{
    TCustomTree2View* view = TreeView();
    // The lock is raised before setExpanded, so the itemExpanded signal reaches itemExpandedByView
    // locked, and the question and the report happen only here. A refusal from OnExpanding leaves
    // the node collapsed.
    LockGuard guard(expandLock_);
    if (!view || isExpanded())
        return;
    if (!view->askExpanding(this))
        return;
    setExpanded(true);
    if (view->OnExpanded)
        view->OnExpanded(view, this);
}

void TTree2Node::collapseOne()
{
    TCustomTree2View* view = TreeView();
    // Mirrors expandOne: the collapse lock silences itemCollapsedByView for this node's own
    // signal.
    LockGuard guard(collapseLock_);
    if (!view || !isExpanded())
        return;
    if (!view->askCollapsing(this))
        return;
    setExpanded(false);
    if (view->OnCollapsed)
        view->OnCollapsed(view, this);
}

void TTree2Node::SetExpanded(bool expand)
{
    if (expand)
        expandOne();
    else
        collapseOne();
}

void TTree2Node::Expand(bool recurse)
{
    if (!recurse) {
        expandOne();
        return;
    }
    // Walks the whole subtree in pre-order, collapsed branches included, and stops at the first
    // item that is neither this node nor below it. A refused expansion does not stop its
    // descendants from being asked.
    QTreeWidgetItemIterator it(this);
    while (*it && (*it == this || nodeOf(*it)->IsBelow(this))) {
        nodeOf(*it)->expandOne();
        ++it;
    }
}

void TTree2Node::Collapse(bool recurse)
{
    if (!recurse) {
        collapseOne();
        return;
    }
    QTreeWidgetItemIterator it(this);
    while (*it && (*it == this || nodeOf(*it)->IsBelow(this))) {
        nodeOf(*it)->collapseOne();
        ++it;
    }
}

TTree2Node* TTree2Node::GetParent() const { return nodeOf(QTreeWidgetItem::parent()); }

TTree2Node* TTree2Node::GetNextSibling() const
{
    // Top-level nodes have no parent item, so their siblings come from the view's top-level list;
    // a node outside any view has no siblings.
    QTreeWidgetItem* p = QTreeWidgetItem::parent();
    if (!p) {
        QTreeWidget* w = treeWidget();
        if (!w)
            return nullptr;
        int i = w->indexOfTopLevelItem(const_cast<TTree2Node*>(this));
        return i >= 0 && i + 1 < w->topLevelItemCount() ? nodeOf(w->topLevelItem(i + 1)) : nullptr;
    }
    int i = p->indexOfChild(const_cast<TTree2Node*>(this));
    return i >= 0 && i + 1 < p->childCount() ? nodeOf(p->child(i + 1)) : nullptr;
}

TTree2Node* TTree2Node::GetPrevSibling() const
{
    QTreeWidgetItem* p = QTreeWidgetItem::parent();
    if (!p) {
        QTreeWidget* w = treeWidget();
        if (!w)
            return nullptr;
        int i = w->indexOfTopLevelItem(const_cast<TTree2Node*>(this));
        return i > 0 ? nodeOf(w->topLevelItem(i - 1)) : nullptr;
    }
    int i = p->indexOfChild(const_cast<TTree2Node*>(this));
    return i > 0 ? nodeOf(p->child(i - 1)) : nullptr;
}

TTree2Node* TTree2Node::GetFirstChild() const { return childCount() > 0 ? nodeOf(child(0)) : nullptr; }

// Ignores the node it is called on and returns the next sibling of child.
TTree2Node* TTree2Node::GetNextChild(TTree2Node* child) const { return child ? child->GetNextSibling() : nullptr; }

TTree2Node* TTree2Node::GetNext() const
{
    // Returns the next node in pre-order over the whole tree, expanded or not, and null after the
    // last.
    QTreeWidgetItemIterator it(const_cast<TTree2Node*>(this));
    ++it;
    return nodeOf(*it);
}

int TTree2Node::Level() const
{
    // Top-level nodes are level 0.
    int level = 0;
    for (QTreeWidgetItem* p = QTreeWidgetItem::parent(); p; p = p->parent())
        ++level;
    return level;
}

bool TTree2Node::IsBelow(const TTree2Node* ancestor) const
{
    for (QTreeWidgetItem* p = QTreeWidgetItem::parent(); p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

int TTree2Node::GetAbsoluteIndex() const
{
    // Uses the same pre-order walk as GetNodeFromIndex: with top-level A holding B and C, then
    // top-level D, D is at 3. Outside a view the result is -1.
    QTreeWidget* w = treeWidget();
    if (!w)
        return -1;
    int index = 0;
    for (QTreeWidgetItemIterator it(w); *it; ++it, ++index)
        if (*it == this)
            return index;
    return -1;
}

bool TTree2Node::EditText()
{
    TCustomTree2View* view = TreeView();
    if (!view || view->ReadOnly())
        return false;
    // editItem goes through the edit override, where OnEditing may refuse, so the result tells
    // whether an editor really opened.
    view->editItem(this, 0);
    return view->state() == QAbstractItemView::EditingState;
}

bool TTree2Node::CustomSort(const TCompare& compare, long user)
{
    TCustomTree2View* view = TreeView();
    if (!view)
        return false;
    // Sorting moves items under an open editor, so it is closed first without commit. The
    // comparator is lent only for this sort, and an empty one falls back to OnCompare and then to
    // text in compareNodes.
    view->dropEditor();
    view->sortCompare_ = &compare;
    view->sortUser_ = user;
    sortChildren(0, Qt::AscendingOrder);
    view->sortCompare_ = nullptr;
    return true;
}

void TTree2Node::Delete()
{
    // A node already inside its destructor, such as one going with its parent or reached from
    // OnDeletion, is not deleted again.
    if (deleting_)
        return;
    delete this;
}

bool TTree2Node::operator<(const QTreeWidgetItem& other) const
{
    TCustomTree2View* view = TreeView();
    auto* b = const_cast<TTree2Node*>(static_cast<const TTree2Node*>(&other));
    // Qt's sort calls this; a node outside any view compares its text_ as std::string.
    if (!view)
        return text_ < b->text_;
    return view->compareNodes(const_cast<TTree2Node*>(this), b) < 0;
}

// ---- TTree2Nodes ----

TTree2Node* TTree2Nodes::insert(QTreeWidgetItem* parent, const std::string& text, void* data)
{
    // An open editor is closed first, because inserting can move rows under it.
    owner_->dropEditor();
    auto* node = new TTree2Node(this, text, data);
    if (!owner_->ReadOnly())
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    QTreeWidgetItem* container = parent ? parent : owner_->invisibleRootItem();
    int at = container->childCount();
    // The binary search finds the first sibling that sorts strictly after the new node, so a node
    // goes after its equals. With siblings a, b, b, c and a new b, lo ends at 3 and the node goes
    // before c; unsorted nodes are appended.
    if (owner_->SortType() != stNone) {
        // After the last sibling that does not sort behind the new node.
        int lo = 0;
        int hi = at;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (owner_->compareNodes(node, nodeOf(container->child(mid))) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    container->insertChild(at, node);
    // Under a parent outside any view the node has no view, so it is deleted and the insert fails
    // with ETree2ViewError.
    if (!node->treeWidget()) {
        delete node;
        throw ETree2ViewError("Unable to insert an item");
    }
    node->updateIcon();
    return node;
}

TTree2Node* TTree2Nodes::AddObject(TTree2Node* node, const std::string& text, void* data)
{
    // Adds a sibling of node, or a top-level node when node is null.
    return insert(node ? node->QTreeWidgetItem::parent() : nullptr, text, data);
}

TTree2Node* TTree2Nodes::AddChildObject(TTree2Node* node, const std::string& text, void* data)
{
    return insert(node, text, data);
}

void TTree2Nodes::BeginUpdate()
{
    // Calls nest: only the first BeginUpdate stops painting, and only the matching last EndUpdate
    // restores it and repaints. An unmatched EndUpdate is ignored.
    if (updateCount_++ == 0)
        owner_->setUpdatesEnabled(false);
}

void TTree2Nodes::EndUpdate()
{
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0) {
        owner_->setUpdatesEnabled(true);
        owner_->viewport()->update();
    }
}

void TTree2Nodes::Clear()
{
    owner_->dropEditor();
    // While the clearing count is raised, node destructors skip closing the editor and collapsing
    // the parent. The count comes back down even when clear throws.
    ++clearingCount_;
    try {
        owner_->clear();
    } catch (...) {
        --clearingCount_;
        throw;
    }
    --clearingCount_;
}

int TTree2Nodes::GetCount() const
{
    int count = 0;
    // Counts every node at every depth, expanded or not, by walking the whole tree.
    for (QTreeWidgetItemIterator it(owner_); *it; ++it)
        ++count;
    return count;
}

TTree2Node* TTree2Nodes::GetNodeFromIndex(int index) const
{
    // Walks to the index in pre-order; a negative index, or one at or past the count, throws
    // ETree2ViewError.
    if (index >= 0) {
        int i = 0;
        for (QTreeWidgetItemIterator it(owner_); *it; ++it, ++i)
            if (i == index)
                return nodeOf(*it);
    }
    throw ETree2ViewError("Invalid index");
}

TTree2Node* TTree2Nodes::GetFirstNode() const
{
    return owner_->topLevelItemCount() > 0 ? nodeOf(owner_->topLevelItem(0)) : nullptr;
}

// ---- TCustomTree2View ----

TCustomTree2View::TCustomTree2View(QWidget* parent) : QTreeWidget(parent), nodes_(this)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts with the edit key or a click on the node already selected, and the delegate
    // routes its result to OnEdited.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TTree2EditDelegate(this));
    setAnimated(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Drags start only after SetAutoDrag enables them; drops are accepted either way.
    setDragEnabled(false);
    // Dragging over the vertical scroll bar scrolls the tree: the bar takes drags and hands
    // them to the tree.
    verticalScrollBar()->setAcceptDrops(true);
    verticalScrollBar()->installEventFilter(this);
    connect(this, &QTreeWidget::itemExpanded, this, &TCustomTree2View::itemExpandedByView);
    connect(this, &QTreeWidget::itemCollapsed, this, &TCustomTree2View::itemCollapsedByView);
    connect(this, &QTreeWidget::currentItemChanged, this, &TCustomTree2View::currentNodeChanged);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
        if (OnClick)
            OnClick(this);
    });
}

TCustomTree2View::~TCustomTree2View()
{
    // Nodes go while the view is whole, so OnDeletion still frees their payloads.
    OnChange = nullptr;
    // Neither OnChange nor the current-item slot runs while the nodes go. The clearing count stays
    // raised for good, so no node collapses its parent. destroying_ is set only after clear, so
    // node destructors still reach nodeDestroyed and OnDeletion.
    disconnect(this, &QTreeWidget::currentItemChanged, this, &TCustomTree2View::currentNodeChanged);
    dropEditor();
    ++nodes_.clearingCount_;
    clear();
    destroying_ = true;
}

void TCustomTree2View::dropEditor()
{
    // Closes the open editor without saving its text. It does nothing during a commit, with no
    // recorded editor, or outside editing. editor_ is cleared before closing, so a nested call
    // finds nothing to close.
    if (committing_ || !editor_ || state() != EditingState)
        return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TCustomTree2View::EndEdit()
{
    if (committing_ || !editor_ || state() != EditingState)
        return;
    QWidget* editor = editor_;
    editor_ = nullptr;
    // Unlike dropEditor, EndEdit commits first, which runs the delegate's setModelData and so
    // OnEdited.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TCustomTree2View::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The view takes an open edit when the current node moves; only a user's click may move
    // it so. A move by the program (or by a node going) ends the edit without its text.
    if (!userSelects_)
        dropEditor();
    QTreeWidget::currentChanged(current, previous);
}

void TCustomTree2View::nodeDestroyed(TTree2Node* node)
{
    // dyingCurrent_ stops currentNodeChanged from updating the icon of a node mid-destruction. The
    // drop-target pointers are cleared so that no highlight refers to this node later.
    if (currentItem() == node)
        dyingCurrent_ = node;
    if (dropTarget_ == node)
        dropTarget_ = nullptr;
    if (dropTargetBeforeDrag_ == node)
        dropTargetBeforeDrag_ = nullptr;
    if (OnDeletion)
        OnDeletion(this, node);
}

bool TCustomTree2View::askChanging(TTree2Node* node)
{
    // No question is asked for no node, for the current node itself, or when there is no handler.
    if (!node || node == currentItem() || !OnChanging)
        return true;
    bool allow = true;
    OnChanging(this, node, allow);
    return allow;
}

QModelIndex TCustomTree2View::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTreeWidget::moveCursor(cursorAction, modifiers);
    // Keyboard moves ask OnChanging, and a refusal leaves the cursor where it is.
    if (next.isValid() && !askChanging(nodeOf(itemFromIndex(next))))
        return currentIndex();
    return next;
}

bool TCustomTree2View::askExpanding(TTree2Node* node)
{
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

bool TCustomTree2View::askCollapsing(TTree2Node* node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allow);
    return allow;
}

void TCustomTree2View::itemExpandedByView(QTreeWidgetItem* item)
{
    TTree2Node* node = nodeOf(item);
    // A set lock means expandOne caused this signal and does the asking itself. An expansion the
    // view made alone is asked about afterwards.
    if (!node || node->expandLock_ != 0)
        return;
    if (!askExpanding(node)) {
        // The view has no question before it expands: a refusal takes the expansion back
        // without telling anyone of a collapse.
        LockGuard guard(node->collapseLock_);
        node->setExpanded(false);
        return;
    }
    if (OnExpanded)
        OnExpanded(this, node);
}

void TCustomTree2View::itemCollapsedByView(QTreeWidgetItem* item)
{
    TTree2Node* node = nodeOf(item);
    if (!node || node->collapseLock_ != 0)
        return;
    // A refused collapse is undone under the expand lock, so no expansion is reported either.
    if (!askCollapsing(node)) {
        LockGuard guard(node->expandLock_);
        node->setExpanded(true);
        return;
    }
    if (OnCollapsed)
        OnCollapsed(this, node);
}

void TCustomTree2View::currentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (destroying_)
        return;
    // The previous node's icon goes back to imageIndex_ unless that node is being destroyed;
    // dyingCurrent_ covers the node whose destruction moved the current item.
    if (previous && previous != dyingCurrent_ && !nodeOf(previous)->Deleting())
        nodeOf(previous)->updateIcon();
    dyingCurrent_ = nullptr;
    if (current)
        nodeOf(current)->updateIcon();
    // OnChange receives null when no node is current.
    if (OnChange)
        OnChange(this, nodeOf(current));
}

TTree2Node* TCustomTree2View::GetNodeAt(int x, int y) const
{
    // Points outside the viewport hit no node.
    if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height())
        return nullptr;
    return nodeOf(itemAt(x, y));
}

THitTests TCustomTree2View::GetHitTestInfoAt(int x, int y) const
{
    THitTests result = 0;
    const int w = viewport()->width();
    const int h = viewport()->height();
    // Outside the viewport the result holds only direction bits, two at a corner: x of -1 with y
    // past the bottom gives htBelow and htToLeft.
    if (y < 0)
        result |= 1u << htAbove;
    else if (y >= h)
        result |= 1u << htBelow;
    if (x < 0)
        result |= 1u << htToLeft;
    else if (x >= w)
        result |= 1u << htToRight;
    if (result)
        return result;
    QTreeWidgetItem* item = itemAt(x, y);
    if (!item)
        return 1u << htNowhere;
    QRect r = visualItemRect(item);
    const int indent = indentation();
    // For an item at left 40 with indentation 20, x from 20 to 39 is its button when it has
    // children and indent otherwise, and x under 20 is indent.
    if (x < r.left()) {
        // The last indentation step before the item holds its expand button.
        if (item->childCount() > 0 && x >= r.left() - indent)
            return 1u << htOnButton;
        return 1u << htOnIndent;
    }
    // Icon and label widths are estimates, the icon size plus 4 and the text advance plus 8;
    // anything past both is htOnRight.
    int iconWidth = item->icon(0).isNull() ? 0 : iconSize().width() + 4;
    if (x < r.left() + iconWidth)
        return (1u << htOnIcon) | (1u << htOnItem);
    int textWidth = fontMetrics().horizontalAdvance(item->text(0)) + 8;
    if (x < r.left() + iconWidth + textWidth)
        return (1u << htOnLabel) | (1u << htOnItem);
    return 1u << htOnRight;
}

// itemAt takes viewport coordinates, so 0,0 gives the first row that is at least partly shown.
TTree2Node* TCustomTree2View::GetTopItem() const { return nodeOf(itemAt(0, 0)); }

void TCustomTree2View::SetTopItem(TTree2Node* node)
{
    if (node)
        scrollToItem(node, QAbstractItemView::PositionAtTop);
}

TTree2Node* TCustomTree2View::GetSelection() const { return nodeOf(currentItem()); }

void TCustomTree2View::SetSelection(TTree2Node* node)
{
    // A null node clears the current item and the selection without asking OnChanging.
    if (!node) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    if (!askChanging(node))
        return;
    // Reveal the node as the native control does: its collapsed ancestors expand, each one
    // asking and telling the program as a user's expansion would.
    std::vector<TTree2Node*> chain;
    for (TTree2Node* p = node->GetParent(); p; p = p->GetParent())
        chain.push_back(p);
    // Ancestors open outermost first through setExpanded, whose signal reaches itemExpandedByView.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(*it)->isExpanded())
            (*it)->setExpanded(true);
    setCurrentItem(node);
    scrollToItem(node);
    // The selected node also becomes the drop target, so the highlight follows the selection.
    SetDropTarget(node);
}

void TCustomTree2View::SetDropTarget(TTree2Node* node)
{
    if (node == dropTarget_)
        return;
    // The highlight is a translucent background, the palette's highlight colour at alpha 80,
    // stored in the node's data and removed from the previous target.
    if (dropTarget_)
        dropTarget_->setData(0, Qt::BackgroundRole, QVariant());
    dropTarget_ = node;
    if (dropTarget_) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlpha(80);
        dropTarget_->setData(0, Qt::BackgroundRole, QBrush(c));
    }
}

int TCustomTree2View::compareNodes(TTree2Node* a, TTree2Node* b) const
{
    // A non-empty lent comparator wins, then OnCompare, then locale-aware text order; the first
    // two receive sortUser_.
    if (sortCompare_ && *sortCompare_)
        return (*sortCompare_)(a, b, sortUser_);
    if (OnCompare)
        return OnCompare(a, b, sortUser_);
    return QString::localeAwareCompare(a->QTreeWidgetItem::text(0), b->QTreeWidgetItem::text(0));
}

bool TCustomTree2View::CustomSort(const TTree2Node::TCompare& compare, long user)
{
    dropEditor();
    sortCompare_ = &compare;
    sortUser_ = user;
    // One sort of every level: the top level, then every node's children.
    sortItems(0, Qt::AscendingOrder);
    sortCompare_ = nullptr;
    return true;
}

void TCustomTree2View::SetSortType(TSortType type)
{
    sortType_ = type;
    // stNone only stops insert and SetText from sorting; it leaves the current order as it is.
    if (type != stNone)
        CustomSort(nullptr, 0);
}

void TCustomTree2View::SetImages(const std::vector<QIcon>& images)
{
    images_ = images;
    // Every node's icon is refreshed against the new list.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        nodeOf(*it)->updateIcon();
}

void TCustomTree2View::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        // Existing nodes gain or lose the editable flag, and nodes inserted later take it from
        // readOnly_. While the view is read-only, edit refuses every request.
        Qt::ItemFlags f = (*it)->flags();
        (*it)->setFlags(readOnly ? (f & ~Qt::ItemIsEditable) : (f | Qt::ItemIsEditable));
    }
}

void TCustomTree2View::SetAutoDrag(bool automatic)
{
    autoDrag_ = automatic;
    setDragEnabled(automatic);
}

TTreeNodeRef* TCustomTree2View::AddChildObject(TTreeNodeRef* parent, const std::string& text, TQMovable* data)
{
    // A parent that is not a TTree2Node, null included, adds a top-level node.
    return nodes_.AddChildObject(dynamic_cast<TTree2Node*>(parent), text, data);
}

void TCustomTree2View::SortChildren(TTreeNodeRef* parent)
{
    // A null parent sorts only the top-level items. The empty comparator lent here falls through
    // in compareNodes, so they sort by OnCompare or by text.
    if (auto* node = dynamic_cast<TTree2Node*>(parent)) {
        node->CustomSort(nullptr, 0);
        return;
    }
    dropEditor();
    TTree2Node::TCompare none;
    sortCompare_ = &none;
    invisibleRootItem()->sortChildren(0, Qt::AscendingOrder);
    sortCompare_ = nullptr;
}

void TCustomTree2View::scrollStep(int y)
{
    QScrollBar* bar = verticalScrollBar();
    // In a viewport 200 high: y 3 jumps to the top, y 10 steps one up, y 190 steps one down, y 198
    // jumps to the bottom, y 100 pages down and y 60 pages up.
    const int h = viewport()->height();
    if (y < 5)
        bar->setValue(bar->minimum());
    else if (y > h - 5)
        bar->setValue(bar->maximum());
    else if (y < 16)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (y > h - 16)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (y < h / 2)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

bool TCustomTree2View::DragOverAt(QObject* source, int x, int y)
{
    // The row under the pointer becomes the drop target, and points right of the viewport, over
    // the scroll bar, scroll the tree. Without OnDragOver the drag is refused.
    if (TTree2Node* node = GetNodeAt(x, y))
        SetDropTarget(node);
    if (GetHitTestInfoAt(x, y) & (1u << htToRight))
        scrollStep(y);
    return OnDragOver ? OnDragOver(this, source, x, y) : false;
}

void TCustomTree2View::dragEntered()
{
    // Entering the scroll bar and entering the viewport both call this; only the first call of a
    // drag records the target to restore.
    if (dragOver_)
        return;
    dragOver_ = true;
    dropTargetBeforeDrag_ = dropTarget_;
}

void TCustomTree2View::dragEnded()
{
    // A drag that entered restores the target it found, which SetSelection makes the selected
    // node. Otherwise no row keeps a highlight.
    SetDropTarget(dragOver_ ? dropTargetBeforeDrag_ : nullptr);
    dragOver_ = false;
    dropTargetBeforeDrag_ = nullptr;
}

void TCustomTree2View::dragEnterEvent(QDragEnterEvent* event)
{
    QPoint p = event->position().toPoint();
    dragEntered();
    if (DragOverAt(DragSource(*event), p.x(), p.y())) {
        event->acceptProposedAction();
    } else {
        // A refused drag brings no further moves and no leave: no row keeps its highlight.
        event->ignore();
        dragEnded();
    }
}

void TCustomTree2View::dragMoveEvent(QDragMoveEvent* event)
{
    QPoint p = event->position().toPoint();
    if (DragOverAt(DragSource(*event), p.x(), p.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCustomTree2View::dragLeaveEvent(QDragLeaveEvent* event)
{
    // No row keeps the drop highlight once the drag has gone elsewhere.
    dragEnded();
    QTreeWidget::dragLeaveEvent(event);
}

void TCustomTree2View::dropEvent(QDropEvent* event)
{
    // The program decides what a drop means; the view never moves its own items.
    QPoint p = event->position().toPoint();
    event->acceptProposedAction();
    // The highlight the drag moved goes back first; the drop may then select another node.
    dragEnded();
    if (OnDragDrop)
        OnDragDrop(this, DragSource(*event), p.x(), p.y());
}

bool TCustomTree2View::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Converted to viewport coordinates, so x lies at or past the viewport width and
            // DragOverAt scrolls.
            QPoint p = viewport()->mapFromGlobal(verticalScrollBar()->mapToGlobal(e->position().toPoint()));
            dragEntered();
            if (DragOverAt(DragSource(*e), p.x(), p.y()) || event->type() == QEvent::DragEnter)
                // The bar takes every drag in: a refused enter would bring it no further moves,
                // and the tree would scroll once at most. Over no node a drop there does nothing.
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::DragLeave:
            dragEnded();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QPoint p = viewport()->mapFromGlobal(verticalScrollBar()->mapToGlobal(e->position().toPoint()));
            e->acceptProposedAction();
            dragEnded();
            if (OnDragDrop)
                OnDragDrop(this, DragSource(*e), p.x(), p.y());
            return true;
        }
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

// The actions startDrag receives are ignored: the drag always carries move and copy with move as
// the default, and OnEndDrag runs once ExecDrag returns.
void TCustomTree2View::BeginDrag() { startDrag(Qt::MoveAction | Qt::CopyAction); }

void TCustomTree2View::startDrag(Qt::DropActions)
{
    if (!currentItem())
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kDragFormat, QByteArray());
    drag->setMimeData(mime);
    ExecDrag(*drag, Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (OnEndDrag)
        OnEndDrag(this);
}

void TCustomTree2View::mousePressEvent(QMouseEvent* event)
{
    QPoint at = event->position().toPoint();
    // A click that would select another node asks first; a refused one selects nothing.
    TTree2Node* target = nodeOf(itemAt(at));
    // Presses on a node's expand button go on to the view without asking OnChanging.
    bool onButton = target && (GetHitTestInfoAt(at.x(), at.y()) & (1u << htOnButton));
    if (target && !onButton && !askChanging(target)) {
        event->accept();
    } else {
        // userSelects_ marks the press as the user's, so currentChanged lets the view take the
        // open edit rather than dropping it.
        userSelects_ = true;
        QTreeWidget::mousePressEvent(event);
        userSelects_ = false;
    }
    // OnMouseDown hears of every press, refused ones included.
    if (OnMouseDown) {
        QPoint p = event->position().toPoint();
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TCustomTree2View::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (OnMouseUp) {
        QPoint p = event->position().toPoint();
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TCustomTree2View::mouseMoveEvent(QMouseEvent* event)
{
    // As in the native tree, the press alone selects: a held button that starts no drag does
    // not carry the selection to the nodes the pointer passes.
    if (autoDrag_ || !(event->buttons() & Qt::LeftButton))
        QTreeWidget::mouseMoveEvent(event);
    if (OnMouseMove) {
        QPoint p = event->position().toPoint();
        OnMouseMove(this, event->modifiers(), p.x(), p.y());
    }
}

void TCustomTree2View::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

void TCustomTree2View::keyPressEvent(QKeyEvent* event)
{
    // OnKeyDown sees the key before the view acts on it, and OnKeyPress follows only for keys that
    // produce text.
    if (OnKeyDown)
        OnKeyDown(this, event->key(), event->modifiers());
    QTreeWidget::keyPressEvent(event);
    if (OnKeyPress && !event->text().isEmpty())
        OnKeyPress(this, event->text());
}

bool TCustomTree2View::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A read-only view opens no editor at all.
    if (readOnly_)
        return false;
    // Triggers this view does not enable go straight to Qt, which turns them down; editItem's
    // AllEditTriggers passes through.
    if (trigger != AllEditTriggers && !(editTriggers() & trigger))
        return QTreeWidget::edit(index, trigger, event);
    TTree2Node* node = nodeOf(itemFromIndex(index));
    // OnEditing is asked only when no edit is open yet, and it may refuse.
    if (node && state() != EditingState) {
        bool allow = true;
        if (OnEditing)
            OnEditing(this, node, allow);
        if (!allow)
            return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

} // namespace vantor
