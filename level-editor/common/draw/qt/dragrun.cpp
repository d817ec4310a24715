/*
 * Keeps two process-wide slots, the replacement drag loop and the source of the drag now running,
 * so that ExecDrag can record a drag's source for as long as it runs and DragSource can fall back
 * to it when the platform names none.
 */
#include "level-editor/common/draw/qt/dragrun.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>

namespace vantor {

namespace {

TDragLoop& dragLoop()
{
    static TDragLoop loop;
    return loop;
}

// The source of the drag being run; cleared when its control goes.
QPointer<QObject>& runningSource()
{
    static QPointer<QObject> source;
    return source;
}

} // namespace

Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    // Saves the outer source and puts it back on exit, even by exception, so a drag run inside
    // another leaves the outer one's source in place.
    struct Running {
        QPointer<QObject> outer = runningSource();
        explicit Running(QObject* source) { runningSource() = source; }
        ~Running() { runningSource() = outer; }
    } running(drag.source());
    return dragLoop() ? dragLoop()(drag, actions, defaultAction) : drag.exec(actions, defaultAction);
}

QObject* DragSource(const QDropEvent& event)
{
    if (QObject* s = event.source())
        return s;
    return runningSource().data();
}

void SetDragLoop(TDragLoop loop) { dragLoop() = std::move(loop); }

} // namespace vantor
