/*
 * Ties Qt tree widgets and the event loop to the viewer code. It keeps node values in item data,
 * saves and restores tree-view state keyed by those values, and posts animation ticks to the main
 * thread. Save runs before a tree is rebuilt and Restore after.
 */
#include "orvik/mesh/qt/CtrlsExQt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>

namespace orvik {

// A node without data yields 0, since an empty QVariant converts to 0.
std::int32_t NodeData(const QTreeWidgetItem* item) { return std::int32_t(item->data(0, Qt::UserRole).toInt()); }

void SetNodeData(QTreeWidgetItem* item, std::int32_t data) { item->setData(0, Qt::UserRole, int(data)); }

namespace {
// Each node, then its children, then its next sibling; collapsed branches included.
void walk(QTreeWidget& tree, const std::function<void(QTreeWidgetItem*)>& visit)
{
    std::function<void(QTreeWidgetItem*)> rec = [&](QTreeWidgetItem* item) {
        visit(item);
        for (int i = 0; i < item->childCount(); ++i)
            rec(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        rec(tree.topLevelItem(i));
}
} // namespace

void TTreeViewState::Save(QTreeWidget& tree)
{
    expanded_.clear();
    SelectedData = 0;
    SelectedNode = nullptr;
    TopData = 0;
    TopNode = nullptr;
    if (QTreeWidgetItem* sel = tree.currentItem())
        SelectedData = NodeData(sel);
    // itemAt takes viewport coordinates, so this is the node at the top of the visible area.
    if (QTreeWidgetItem* top = tree.itemAt(0, 0))
        TopData = NodeData(top);
    walk(tree, [&](QTreeWidgetItem* item) {
        if (item->isExpanded()) {
            const std::int32_t d = NodeData(item);
            expanded_.emplace(std::to_string(d), d);
        }
    });
}

// Nodes are only expanded, never collapsed. When several nodes share a value, the last one visited
// becomes TopNode or SelectedNode.
void TTreeViewState::Restore(QTreeWidget& tree)
{
    TopNode = nullptr;
    SelectedNode = nullptr;
    walk(tree, [&](QTreeWidgetItem* item) {
        const std::int32_t d = NodeData(item);
        if (expanded_.count(std::to_string(d)))
            item->setExpanded(true);
        if (d == TopData)
            TopNode = item;
        if (d == SelectedData)
            SelectedNode = item;
    });
    if (TopNode)
        tree.scrollToItem(TopNode, QAbstractItemView::PositionAtTop);
    if (SelectedNode)
        tree.setCurrentItem(SelectedNode);
}

TAnimationTimerThread::TPost MainThreadPost()
{
    return [](std::function<void()> call) {
        // A queued call on the application object runs later in the main thread's event loop; the
        // poster does not wait for it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    };
}

} // namespace orvik
