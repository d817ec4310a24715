#pragma once
// The faces of the frame editor's tool buttons, drawn in code: the view sides as a cube
// with the seen face coloured, the paint modes as a pyramid from wire to textured, and
// the usual pictures for playing, looking, lighting, zoom, resolution and snapshots.
#include <QPixmap>
#include <QString>

namespace mirel {

// The picture of the tool button with this object name ("StopBtn", "ToolButton1", ...);
// an empty transparent picture for a name without one.
QPixmap FrameToolPicture(const QString& buttonName, int size = 18);

} // namespace mirel
