#pragma once
// A tree view with its own sorting setting: by text, by the owner's compare handler
// (data) or both, applied to every level at once.
#include <QTreeWidget>
#include <functional>

namespace mirel {

enum TSortType { stNone, stData, stText, stBoth };

class THETreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit THETreeView(QWidget* parent = nullptr);

    using TCompare = std::function<int(QTreeWidgetItem* a, QTreeWidgetItem* b, long data)>;
    // The tree's compare handler, used for stData and stBoth.
    TCompare OnCompare;
    TSortType SortType() const { return sortType_; }
    void SetSortType(TSortType t);
    bool AlphaSort();
    bool CustomSort(const TCompare& compare, long data);

private:
    TSortType sortType_ = stNone;
};

} // namespace mirel
