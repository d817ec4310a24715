#pragma once
// The arithmetic and the pointer tracking of the zoomable bitmap surface, apart from any
// window: how big the picture is for a fitting mode, where a pointer lands in the picture,
// which part of the window a dirty picture rectangle covers, and the press-drag-release
// sequence reported as hit events.
#include <cstdint>
#include <functional>

#include "orvik/foundation/core/OrvikTypes.h"

namespace orvik {

enum TBitmapFitting { bfNone, bfFit, bfGrow };

// Shift and button state of a pointer event.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                             ssDouble = 64;
inline constexpr TShiftState ssButtons = ssLeft | ssRight | ssMiddle | ssDouble;

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// The picture size for a fitting mode: the requested size (width down to a multiple of 4)
// for bfNone; for bfFit the largest size inside the requested one with the control's
// proportions; for bfGrow the control's size (width down to a multiple of 4). A control
// without area leaves bfFit at the requested size.
TSize FittedBitmapSize(TBitmapFitting fitting, int bitmapWidth, int bitmapHeight, int controlWidth,
                       int controlHeight);

// A control point in picture coordinates (truncating); 0 on an axis without extent.
TPoint SurfaceToPicture(int x, int y, int pictureWidth, int pictureHeight, int controlWidth, int controlHeight);

// A picture rectangle scaled to the client area, each edge rounded half to even.
TRect PictureToClientRect(const TRect& picture, int pictureWidth, int pictureHeight, int clientWidth,
                          int clientHeight);

// The smallest rectangle holding both; an empty one adds nothing.
TRect UnionRect(const TRect& a, const TRect& b);

// The size a surface takes with AutoSize on: the requested picture size times the zoom.
TSize AutoSizeExtent(int bitmapWidth, int bitmapHeight, int zoomPercent);

// Press, drag and release as hit events in picture coordinates.
class TSurfaceHitTracker {
public:
    using THitSurface = std::function<void(TShiftState shift, int x, int y, bool& captureMove)>;
    using THitMove = std::function<void(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture)>;
    using THitRelease = std::function<void(TShiftState shift, int x, int y)>;

    THitSurface HitSurface;
    THitMove HitMove;
    THitRelease HitRelease;

    // The press point becomes the last hit point; the handler may capture the moves.
    void Press(TShiftState shift, TPoint p);
    // While captured: with a button held, a move from the last point (which then follows
    // the pointer); without one, the capture ends with a release at the new point.
    void Move(TShiftState shift, TPoint p);
    // While captured: the capture ends with a release at the last point a move reached.
    void Release(TShiftState shift);

    bool Captured() const { return capture_; }
    TPoint LastHit() const { return last_; }

private:
    bool capture_ = false;
    TPoint last_;
};

} // namespace orvik
