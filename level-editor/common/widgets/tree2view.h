#pragma once
// The tree of the level editors' map and template pages: a Qt tree widget whose nodes carry
// an untyped data reference and images from an image list, with the level tree's own rules:
// expanding and collapsing from the program asks and notifies once, clearing touches no
// parent, selecting from the program also drop-highlights, and dragging over the vertical
// scroll bar scrolls the tree.
#include "level-editor/common/vcore/treeref.h"

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor {

class TTree2Nodes;
class TCustomTree2View;

class ETree2ViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum THitTest { htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel,
                htOnRight, htOnStateIcon, htToLeft, htToRight };
using THitTests = std::uint32_t; // bit (1 << THitTest)

enum TSortType { stNone, stData, stText, stBoth };

class TTree2Node : public QTreeWidgetItem, public TTreeNodeRef {
public:
    ~TTree2Node() override;

    TTree2Nodes* Owner() const { return owner_; }
    TCustomTree2View* TreeView() const;

    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override;
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) override;
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index) override;
    int OverlayIndex() const { return overlayIndex_; }
    int StateIndex() const { return stateIndex_; }
    bool Deleting() const { return deleting_; }

    bool Expanded() const { return isExpanded(); }
    void SetExpanded(bool expand);
    void Expand(bool recurse);
    void Collapse(bool recurse);

    TTree2Node* GetParent() const;
    TTree2Node* GetNextSibling() const;
    TTree2Node* GetPrevSibling() const;
    TTree2Node* GetFirstChild() const;
    TTree2Node* GetNextChild(TTree2Node* child) const;
    // Next node of the depth-first walk of the whole tree, or none.
    TTree2Node* GetNext() const;
    int Count() const { return childCount(); }
    bool HasChildren() const { return childCount() > 0; }
    int Level() const;
    bool IsBelow(const TTree2Node* ancestor) const;
    int GetAbsoluteIndex() const;
    bool Selected() const;
    bool DropTarget() const;

    bool EditText();
    // Sorts the children (not their children) with the compare function, or the default.
    using TCompare = std::function<int(TTree2Node* a, TTree2Node* b, long user)>;
    bool CustomSort(const TCompare& compare, long user);
    void Delete();

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    friend class TTree2Nodes;
    friend class TCustomTree2View;
    TTree2Node(TTree2Nodes* owner, const std::string& text, void* data);
    void expandOne();
    void collapseOne();
    void updateIcon();

    TTree2Nodes* owner_;
    std::string text_;
    void* data_;
    int imageIndex_ = 0;
    int selectedIndex_ = 0;
    int overlayIndex_ = -1;
    int stateIndex_ = -1;
    bool deleting_ = false;
    std::uint16_t expandLock_ = 0;
    std::uint16_t collapseLock_ = 0;
};

class TTree2Nodes {
public:
    explicit TTree2Nodes(TCustomTree2View* owner) : owner_(owner) {}
    TCustomTree2View* Owner() const { return owner_; }

    TTree2Node* AddObject(TTree2Node* node, const std::string& text, void* data);
    TTree2Node* AddChildObject(TTree2Node* node, const std::string& text, void* data);
    TTree2Node* Add(TTree2Node* node, const std::string& text) { return AddObject(node, text, nullptr); }
    TTree2Node* AddChild(TTree2Node* node, const std::string& text) { return AddChildObject(node, text, nullptr); }
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void Clear();
    int GetCount() const;
    int Count() const { return GetCount(); }
    TTree2Node* GetNodeFromIndex(int index) const;
    TTree2Node* Item(int index) const { return GetNodeFromIndex(index); }
    TTree2Node* GetFirstNode() const;
    bool Clearing() const { return clearingCount_ != 0; }

private:
    friend class TCustomTree2View;
    TTree2Node* insert(QTreeWidgetItem* parent, const std::string& text, void* data);

    TCustomTree2View* owner_;
    std::int32_t updateCount_ = 0;
    std::int32_t clearingCount_ = 0;
};

class TCustomTree2View : public QTreeWidget, public TObjectTree {
    Q_OBJECT
public:
    explicit TCustomTree2View(QWidget* parent = nullptr);
    ~TCustomTree2View() override;

    TTree2Nodes* Items() { return &nodes_; }

    TTree2Node* GetNodeAt(int x, int y) const;
    THitTests GetHitTestInfoAt(int x, int y) const;
    TTree2Node* GetTopItem() const;
    void SetTopItem(TTree2Node* node);
    TTree2Node* GetSelection() const;
    void SetSelection(TTree2Node* node);
    TTree2Node* Selected() const { return GetSelection(); }
    TTree2Node* DropTarget() const { return dropTarget_; }
    void SetDropTarget(TTree2Node* node);
    bool CustomSort(const TTree2Node::TCompare& compare, long user);

    // The image list the node images index (none: no images).
    void SetImages(const std::vector<QIcon>& images);
    const std::vector<QIcon>& Images() const { return images_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Drags start by themselves when the user drags a node.
    bool AutoDrag() const { return autoDrag_; }
    void SetAutoDrag(bool automatic);
    TSortType SortType() const { return sortType_; }
    // Other than stNone: the tree keeps sibling nodes sorted (OnCompare, else by text) as
    // nodes are added and, for stText and stBoth, as texts change.
    void SetSortType(TSortType type);

    // Ends an open rename as Enter does: its text goes to the node through OnEdited. A command
    // that asks about unsaved work calls it first, so that the answer covers the new name.
    void EndEdit();

    // Starts dragging the selected node with the tree as the source (drags the program starts
    // itself, as the map tree does once the mouse moves).
    void BeginDrag();

    // The drag-over handling at a point in client coordinates (the vertical scroll bar lies to
    // the right of the client area): drop highlight and scroll-bar scrolling, then OnDragOver.
    bool DragOverAt(QObject* source, int x, int y);

    // Map-tree use through the object interfaces.
    void BeginUpdate() override { nodes_.BeginUpdate(); }
    void EndUpdate() override { nodes_.EndUpdate(); }
    TTreeNodeRef* AddChildObject(TTreeNodeRef* parent, const std::string& text, TQMovable* data) override;
    void SortChildren(TTreeNodeRef* parent) override;

    // Events (all optional).
    std::function<void(TCustomTree2View*, TTree2Node*)> OnChange;
    // Asked before the selection moves to another node; a refusal keeps the old one.
    std::function<void(TCustomTree2View*, TTree2Node*, bool& allow)> OnChanging;
    std::function<void(TCustomTree2View*)> OnClick;
    std::function<void(TCustomTree2View*)> OnDblClick;
    std::function<void(TCustomTree2View*, TTree2Node*, bool& allow)> OnExpanding;
    std::function<void(TCustomTree2View*, TTree2Node*)> OnExpanded;
    std::function<void(TCustomTree2View*, TTree2Node*, bool& allow)> OnCollapsing;
    std::function<void(TCustomTree2View*, TTree2Node*)> OnCollapsed;
    std::function<void(TCustomTree2View*, TTree2Node*)> OnDeletion;
    std::function<int(TTree2Node*, TTree2Node*, long user)> OnCompare;
    std::function<void(TCustomTree2View*, TTree2Node*, bool& allow)> OnEditing;
    std::function<void(TCustomTree2View*, TTree2Node*, std::string& text)> OnEdited;
    std::function<bool(TCustomTree2View*, QObject* source, int x, int y)> OnDragOver;
    std::function<void(TCustomTree2View*, QObject* source, int x, int y)> OnDragDrop;
    std::function<void(TCustomTree2View*)> OnEndDrag;
    std::function<void(TCustomTree2View*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(TCustomTree2View*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(TCustomTree2View*, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TCustomTree2View*, int key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TCustomTree2View*, const QString& text)> OnKeyPress;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TTree2Node;
    friend class TTree2Nodes;
    friend class TTree2EditDelegate;
    void itemExpandedByView(QTreeWidgetItem* item);
    void itemCollapsedByView(QTreeWidgetItem* item);
    void currentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool askChanging(TTree2Node* node);
    bool askExpanding(TTree2Node* node);
    bool askCollapsing(TTree2Node* node);
    void nodeDestroyed(TTree2Node* node);
    int compareNodes(TTree2Node* a, TTree2Node* b) const;
    void scrollStep(int y);
    // Closes an open in-place editor without taking its text. Every change of the nodes
    // (removal, insertion, sorting, clearing, selection by the program) comes here first: the
    // node being renamed, or its object, may not outlive the change.
    void dropEditor();
    void dragEntered();
    void dragEnded();

    TTree2Nodes nodes_;
    std::vector<QIcon> images_;
    TTree2Node* dropTarget_ = nullptr;
    // While a drag is over the tree: where the drop highlight was before it came, and where it
    // goes back to when the drag drops, leaves or is refused.
    bool dragOver_ = false;
    TTree2Node* dropTargetBeforeDrag_ = nullptr;
    // The current node while it is being destroyed: the view names it as the previous item
    // once only its Qt part is left.
    QTreeWidgetItem* dyingCurrent_ = nullptr;
    bool readOnly_ = false;
    bool autoDrag_ = false;
    TSortType sortType_ = stNone;
    // Set while a sort runs: the comparison the nodes' operator< uses.
    const TTree2Node::TCompare* sortCompare_ = nullptr;
    long sortUser_ = 0;
    bool destroying_ = false;
    // The in-place editor last opened; set while its text is written to its node.
    QPointer<QWidget> editor_;
    bool committing_ = false;
    // Set while the user's mouse press moves the selection: that change takes the edit.
    bool userSelects_ = false;
};

class TTree2View : public TCustomTree2View {
    Q_OBJECT
public:
    using TCustomTree2View::TCustomTree2View;
};

} // namespace vantor
