#pragma once
// A tree of the scene and object viewers: nodes are dragged within the tree only (a drag carries
// the tree's own mark, so a drop from anywhere else is refused), renamed in place, and a drop
// goes to DropNode; Qt never moves the nodes itself, the viewer changes the model and rebuilds.
#include "mirel/prog/ui/qt/HETreeView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace mirel {

class TOwnDragTree : public THETreeView {
public:
    explicit TOwnDragTree(QWidget* parent) : THETreeView(parent)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setHeaderHidden(true);
        setIndentation(19);
        setEditTriggers(QAbstractItemView::EditKeyPressed);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    // The dragged node (the current one) dropped on `target` (none: below the last node).
    virtual void DropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target) = 0;

    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        QMimeData* data = THETreeView::mimeData(items);
        if (data)
            data->setData(DragFormat, ownMark());
        return data;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (fromHere(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (fromHere(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!fromHere(event)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        DropNode(currentItem(), itemAt(event->position().toPoint()));
    }

public:
    static constexpr const char* DragFormat = "application/x-mirel-tree-node";

private:
    bool fromHere(const QDropEvent* event) const
    {
        return event->source() == this || (event->mimeData() && event->mimeData()->data(DragFormat) == ownMark());
    }
    QByteArray ownMark() const { return QByteArray::number(quintptr(this)); }
};

} // namespace mirel
