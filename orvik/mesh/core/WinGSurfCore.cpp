/*
 * Window-free arithmetic and pointer state for the bitmap surface: the picture size per fitting
 * mode, control-to-picture and picture-to-client conversions, rectangle union, and the capture
 * state machine. 64-bit intermediates keep the product of two int sizes from overflowing before
 * the division.
 */
#include "orvik/mesh/core/WinGSurfCore.h"

#include <algorithm>
#include <cmath>

namespace orvik {

namespace {
// Clamps negatives to 0 and clears the two low bits, e.g. 103 becomes 100.
int down4(int v) { return v < 0 ? 0 : v & ~3; }
int nonNegative(int v) { return v < 0 ? 0 : v; }
// Round half to even, as the platform's Round does.
int roundEven(double v) { return int(std::nearbyint(v)); }
} // namespace

TSize FittedBitmapSize(TBitmapFitting fitting, int bitmapWidth, int bitmapHeight, int controlWidth,
                       int controlHeight)
{
    const int W = nonNegative(controlWidth), H = nonNegative(controlHeight);
    switch (fitting) {
    case bfGrow: return {down4(W), H};
    case bfFit: {
        const int w = down4(bitmapWidth), h = nonNegative(bitmapHeight);
        if (W == 0 || H == 0)
            return {w, h};
        // w2 is the width the control's proportions give at the requested height, and h2 the
        // height they give at the requested width; the smaller area fits inside the requested
        // size. Example: requested 400×300 in a 200×100 control gives w2 = 600 and h2 = 200, and
        // since 600·300 > 400·200 the result is 400×200.
        const int w2 = down4(int(std::int64_t(W) * h / H));
        const int h2 = int(std::int64_t(H) * w / W);
        if (std::int64_t(w2) * h <= std::int64_t(w) * h2)
            return {w2, h};
        return {w, h2};
    }
    case bfNone:
    default: return {down4(bitmapWidth), nonNegative(bitmapHeight)};
    }
}

TPoint SurfaceToPicture(int x, int y, int pictureWidth, int pictureHeight, int controlWidth, int controlHeight)
{
    TPoint p;
    // Truncates toward zero: x 150 in a 200-wide control over a 400-wide picture gives 300.
    p.X = controlWidth > 0 ? int(std::int64_t(x) * pictureWidth / controlWidth) : 0;
    p.Y = controlHeight > 0 ? int(std::int64_t(y) * pictureHeight / controlHeight) : 0;
    return p;
}

TRect PictureToClientRect(const TRect& r, int pictureWidth, int pictureHeight, int clientWidth, int clientHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const double sx = double(clientWidth) / pictureWidth, sy = double(clientHeight) / pictureHeight;
    return {roundEven(r.Left * sx), roundEven(r.Top * sy), roundEven(r.Right * sx), roundEven(r.Bottom * sy)};
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TSize AutoSizeExtent(int bitmapWidth, int bitmapHeight, int zoomPercent)
{
    return {int(std::int64_t(bitmapWidth) * zoomPercent / 100), int(std::int64_t(bitmapHeight) * zoomPercent / 100)};
}

void TSurfaceHitTracker::Press(TShiftState shift, TPoint p)
{
    // The handler must set captureMove for later moves to be reported. last_ is set first so that
    // a drag starts from the press point.
    capture_ = false;
    last_ = p;
    if (HitSurface)
        HitSurface(shift, p.X, p.Y, capture_);
}

void TSurfaceHitTracker::Move(TShiftState shift, TPoint p)
{
    if (!capture_)
        return;
    if (shift & ssButtons) {
        bool release = false;
        const TPoint from = last_;
        last_ = p;
        if (HitMove)
            HitMove(shift, from.X, from.Y, p.X, p.Y, release);
        if (release) {
            capture_ = false;
            if (HitRelease)
                HitRelease(shift, last_.X, last_.Y);
        }
    } else {
        capture_ = false;
        if (HitRelease)
            HitRelease(shift, p.X, p.Y);
    }
}

// The release event's own position is not used; the release goes out at the last point a press or
// move recorded.
void TSurfaceHitTracker::Release(TShiftState shift)
{
    if (!capture_)
        return;
    capture_ = false;
    if (HitRelease)
        HitRelease(shift, last_.X, last_.Y);
}

} // namespace orvik
