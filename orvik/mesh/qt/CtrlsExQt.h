#pragma once
// The Qt side of the small control utilities: the tree-view state that survives a rebuild
// of a tree, and the hand-over of the animation thread's ticks to the main thread.
#include <QTreeWidget>
#include <cstdint>
#include <map>
#include <string>

#include "orvik/mesh/core/CtrlsEx.h"

namespace orvik {

// The 32-bit value a viewer attaches to a node (column 0, Qt::UserRole).
std::int32_t NodeData(const QTreeWidgetItem* item);
void SetNodeData(QTreeWidgetItem* item, std::int32_t data);

// Remembers which nodes are expanded, which is selected and which is the top visible
// one, by their data values alone, so the state survives a rebuild of the tree.
class TTreeViewState {
public:
    void Save(QTreeWidget& tree);
    void Restore(QTreeWidget& tree);

    // Expanded nodes: the decimal text of the data value and the value; a value already
    // listed is not added again.
    const std::map<std::string, std::int32_t>& Expanded() const { return expanded_; }
    std::int32_t SelectedData = 0;
    QTreeWidgetItem* SelectedNode = nullptr;
    std::int32_t TopData = 0;
    QTreeWidgetItem* TopNode = nullptr;

private:
    std::map<std::string, std::int32_t> expanded_;
};

// Runs the animation thread's tick calls on the application's main thread.
TAnimationTimerThread::TPost MainThreadPost();

} // namespace orvik
