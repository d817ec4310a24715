#pragma once
// Window tests' drag and drop. The offscreen platform carries no drag anywhere, so this loop
// stands in for the platform's: while it is installed, a drag the program starts is carried to
// the control under the point where the mouse is released, as the platform does it: an enter
// and a move event there, and a drop only when the control accepted the move. The mouse itself
// goes through the window as a user's does (press, moves until the program starts its drag,
// release), so the press handlers decide whether a drag starts at all.
#include "level-editor/common/draw/qt/dragrun.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>


namespace dragtest {

class DragLoop {
public:
    DragLoop()
    {
        vantor::SetDragLoop([this](QDrag& drag, Qt::DropActions actions, Qt::DropAction) {
            ++started;
            source = drag.source();
            return carry(drag, actions);
        });
    }
    ~DragLoop() { vantor::SetDragLoop({}); }
    DragLoop(const DragLoop&) = delete;
    DragLoop& operator=(const DragLoop&) = delete;

    // Presses the left button on `from` at `start`, moves right until the program starts a drag
    // (at most 40 pixels), carries it to `to` at `end` and releases there. The result is the
    // drop's action: IgnoreAction when no drag started, nothing accepted it or nothing was there.
    Qt::DropAction drag(QWidget* from, QPoint start, QWidget* to, QPoint end)
    {
        QWindow* window = from->window()->windowHandle();
        auto inWindow = [&](QWidget* w, QPoint p) { return window->mapFromGlobal(w->mapToGlobal(p)); };
        target_ = to->mapToGlobal(end);
        result_ = Qt::IgnoreAction;
        const int before = started;
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from, start));
        for (int dx = 4; dx <= 40 && started == before; dx += 4)
            QTest::mouseMove(window, inWindow(from, start + QPoint(dx, 0)));
        const bool carried = started != before;
        QTest::mouseRelease(window, Qt::LeftButton, {}, carried ? inWindow(to, end) : inWindow(from, start + QPoint(40, 0)));
        QApplication::processEvents();
        return result_;
    }

    int started = 0;
    QObject* source = nullptr;
    // The control the drag was carried to, and whether it took the drag over.
    QWidget* reached = nullptr;
    bool accepted = false;

private:
    Qt::DropAction carry(QDrag& drag, Qt::DropActions actions)
    {
        reached = nullptr;
        accepted = false;
        // As the platform finds it: the control under the point that takes drops. The offscreen
        // screen is smaller than the test windows, so windows are searched beyond it too.
        QWidget* w = QApplication::widgetAt(target_);
        if (!w)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowType() != Qt::ToolTip && top->geometry().contains(target_)) {
                    QWidget* child = top->childAt(top->mapFromGlobal(target_));
                    w = child ? child : top;
                    break;
                }
        while (w && !w->acceptDrops())
            w = w->parentWidget();
        if (!w || !drag.mimeData())
            return result_;
        reached = w;
        const QPoint at = w->mapFromGlobal(target_);
        QDragEnterEvent enter(at, actions, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(w, &enter);
        if (!enter.isAccepted())
            return result_;
        QDragMoveEvent move(at, actions, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(w, &leave);
            return result_;
        }
        accepted = true;
        QDropEvent drop(at, actions, drag.mimeData(), Qt::NoButton, {});
        drop.setDropAction(move.dropAction());
        QApplication::sendEvent(w, &drop);
        if (drop.isAccepted())
            result_ = drop.dropAction();
        return result_;
    }

    QPoint target_;
    Qt::DropAction result_ = Qt::IgnoreAction;
};

} // namespace dragtest
