/*
 * Sorts THETreeView items itself with Qt's sorting turned off. Each level's children are taken
 * out, stable-sorted with a compare function and put back, then the same is done for every item
 * that has children.
 */
#include "mirel/prog/ui/qt/HETreeView.h"

#include <algorithm>

namespace mirel {

namespace {
void sortChildren(QTreeWidgetItem* parent, const THETreeView::TCompare& cmp, long data)
{
    QList<QTreeWidgetItem*> kids = parent->takeChildren();
    // The sort is stable, so for stBoth ties under OnCompare keep the text order from the sort
    // before.
    std::stable_sort(kids.begin(), kids.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return cmp(a, b, data) < 0; });
    parent->addChildren(kids);
    for (QTreeWidgetItem* k : kids)
        if (k->childCount() > 0)
            sortChildren(k, cmp, data);
}
} // namespace

THETreeView::THETreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setSortingEnabled(false);
}

void THETreeView::SetSortType(TSortType t)
{
    // Setting the same type again does not re-sort; stNone only records the type.
    if (t == sortType_)
        return;
    sortType_ = t;
    if (t == stText || t == stBoth)
        AlphaSort();
    else if (t == stData && OnCompare)
        CustomSort(OnCompare, 0);
    if (t == stBoth && OnCompare)
        CustomSort(OnCompare, 0);
}

bool THETreeView::AlphaSort() { return CustomSort({}, 0); }

bool THETreeView::CustomSort(const TCompare& compare, long data)
{
    // An empty compare means a locale-aware comparison of column 0 texts.
    TCompare cmp = compare ? compare : [](QTreeWidgetItem* a, QTreeWidgetItem* b, long) {
        return QString::localeAwareCompare(a->text(0), b->text(0));
    };
    // Expansion survives the re-ordering.
    QList<QTreeWidgetItem*> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->isExpanded())
            expanded << *it;
    sortChildren(invisibleRootItem(), cmp, data);
    for (QTreeWidgetItem* i : expanded)
        i->setExpanded(true);
    // The result is always true.
    return true;
}

} // namespace mirel
