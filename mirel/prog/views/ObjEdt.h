#pragma once
// The object viewer: the model's object (joint) hierarchy as a tree rooted at object 0.
// Selecting a node makes its object current, the state icon shows and toggles the
// visibility of the object and its descendants, the icon opens the joint dialog,
// dragging a node onto another re-parents the object, and a pop-up menu creates,
// renames and deletes objects, resets their joints and moves vertices between objects.
#include <functional>

#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/HETreeView.h"
#include "mirel/prog/ui/qt/TimersQt.h"
#include "orvik/hub/MDLEdit.h"

class QAction;
class QMenu;
class QToolButton;
class QTreeWidgetItem;

namespace mirel {

class TObjectViewer : public TFormEx {
    Q_OBJECT
public:
    explicit TObjectViewer(QWidget* parent = nullptr, orvik::TMDLEditor* hub = nullptr);
    ~TObjectViewer() override;

    orvik::TMDLEditor& Hub() const { return *hub_; }

    THETreeView* TreeView = nullptr;
    QToolButton* SpeedButton2 = nullptr; // expand tree
    QToolButton* SpeedButton1 = nullptr; // delete object
    QToolButton* SpeedButton4 = nullptr; // edit object joint
    orvik::TMDLObserver MDLObserver;
    QMenu* ObjectMenu = nullptr;
    TDelayTimer EnablePopupTimer;
    // Runs the joint dialog on an object; the "Edit Joint" dialog unless replaced.
    std::function<void(orvik::TMDLObject& object)> RunJointDialog;

    void BuildTree();
    void RefreshNodes();
    void SelectCurrentObject();
    bool TreeReady() const { return treeReady_; }
    // The node of an object, or null.
    QTreeWidgetItem* ObjectNode(int object) const;
    // Drops the dragged node on a node (null: outside every node).
    void DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // A left click on a node's state icon: hides or shows the object with its descendants.
    void ToggleVisibility(QTreeWidgetItem* node);
    void EditObjectJoints(int object);
    void ExpandTree();

    void ObjectMenuPopup();
    void ObjectMenuClick(QAction* item);
    void ReassignToObjectClick(int object);
    QAction* MenuItem(int tag) const;
    void RenameObject();

private:
    void addChildNodes(QTreeWidgetItem* node, const orvik::TMDLObject& object);
    void treeViewChange();
    void treeViewEdited(QTreeWidgetItem* item);
    void guarded(const std::function<void()>& action);
    bool eventFilter(QObject* watched, QEvent* event) override;

    orvik::TMDLEditor* hub_;
    bool treeReady_ = true;
    bool editing_ = false;
};

// The one object viewer, or null.
extern TObjectViewer* ObjectViewer;

} // namespace mirel
