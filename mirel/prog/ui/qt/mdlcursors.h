#pragma once
// The model editor's tool cursors, numbered 1 to 21 as the views set them, and the
// cycle-count formatter of the about box.
#include <QCursor>
#include <QString>
#include <cstdint>

namespace mirel {

enum TMdlCursor {
    crCopyDrag = 1, crHand, crHotSpotGo, crHotSpotPt, crZoom, crZoomIn, crZoomOut, crPaintEdt, crPencil, crBrush,
    crCrFill, crEmptyPipet, crFullPipet, crMshEdt, crMshMove, crObjEdt, crObjSel, crObjMove, crObjRot, crObjScale,
    crObjIK
};

struct TCursorInfo {
    const char* name;
    int hotX, hotY;
};
// Name and hot spot of cursor n (1..21).
const TCursorInfo& CursorInfo(int n);
// The loaded cursor n; numbers outside 1..21 give the arrow. Needs a running application.
QCursor ScreenCursor(int n);
// Builds the table once; called at start-up before any window exists.
void LoadCursors();

QString FormatCycleCount(std::int64_t count);

} // namespace mirel
