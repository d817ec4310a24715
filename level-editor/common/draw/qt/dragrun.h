#pragma once
// Drags the level editors start themselves (a template or a map node carried to another control
// of the same window) run through one place, so that the control a drop lands on can tell where
// the drag came from even when the platform's drag loop is replaced.
#include <Qt>

#include <functional>

class QDrag;
class QDropEvent;
class QObject;

namespace vantor {

// Runs the drag and answers the action it ended with: the platform's drag loop, or the loop
// given to SetDragLoop.
Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction);

// The control the event's drag started from: the platform's answer, or else the source of the
// drag ExecDrag is running.
QObject* DragSource(const QDropEvent& event);

// Replaces the platform's drag loop; an empty loop restores it. The offscreen platform carries
// no drag to any control, so window tests give a loop that delivers the drag's events.
using TDragLoop = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction)>;
void SetDragLoop(TDragLoop loop);

} // namespace vantor
