#pragma once
// How map objects reach the object tree of a window without knowing the widget: the Qt
// tree view (or a test) implements these two interfaces.
#include <string>

namespace vantor {

class TQMovable;

class TTreeNodeRef {
public:
    virtual ~TTreeNodeRef() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetImageIndex(int index) = 0;
    virtual void SetSelectedIndex(int index) = 0;
};

class TObjectTree {
public:
    virtual ~TObjectTree() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // A new node as the last child of `parent` (at the top level for none); the tree owns it.
    virtual TTreeNodeRef* AddChildObject(TTreeNodeRef* parent, const std::string& text, TQMovable* data) = 0;
    // Sorts the children of `parent` in the map tree's node order.
    virtual void SortChildren(TTreeNodeRef* parent) = 0;
};

} // namespace vantor
