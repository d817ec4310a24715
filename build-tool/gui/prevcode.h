#pragma once
// One running copy: a second start brings the first copy's main window to the
// front and ends.
#include <QString>

class QWidget;

namespace tolvh2 {

// True when another copy runs; that copy is then asked to show its window titled `caption`.
// Otherwise this copy becomes the running one for the rest of its life.
bool IsPreviousInstance(const QString& caption);

// Restores a minimised window, else brings it to the front.
void BringToFront(QWidget* window);

} // namespace tolvh2
