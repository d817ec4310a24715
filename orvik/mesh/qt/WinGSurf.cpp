/*
 * Qt implementation of the picture surface and its two containers that do not erase behind their
 * children. Pointer events become shift states and picture coordinates for a TSurfaceHitTracker,
 * whose callbacks reach the virtual Hit methods and from there the On events, so a subclass may
 * override either layer. A repaint sizes the bitmap, erases it, lets PaintSurface draw, copies the
 * whole picture or only the dirty part scaled to the control, then calls PaintAdornments and
 * records the time taken. Size changes go through UpdateBounds, which alone applies AutoSize.
 */
#include "orvik/mesh/qt/WinGSurf.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "orvik/mesh/core/CtrlsEx.h"
#include "orvik/foundation/qt/WinGQt.h"

namespace orvik {

TWinGSurface::TWinGSurface(QWidget* parent) : QWidget(parent), bitmap_(std::make_unique<TWinGBitmap>())
{
    // Opaque: every pixel of the area is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button still reach the surface, so a drag whose release was lost ends.
    setMouseTracking(true);
    tracker_.HitSurface = [this](TShiftState s, int x, int y, bool& c) { HitSurface(s, x, y, c); };
    tracker_.HitMove = [this](TShiftState s, int x1, int y1, int x2, int y2, bool& r) { HitMove(s, x1, y1, x2, y2, r); };
    tracker_.HitRelease = [this](TShiftState s, int x, int y) { HitRelease(s, x, y); };
}

TWinGSurface::~TWinGSurface() = default;

// Turning AutoSize off keeps the current size; only turning it on resizes at once.
void TWinGSurface::SetAutoSize(bool value)
{
    autoSize_ = value;
    if (value)
        reapplyBounds();
}

void TWinGSurface::SetAutoSizeZoomPctg(int value)
{
    zoom_ = value;
    reapplyBounds();
}

void TWinGSurface::SetBitmapFitting(TBitmapFitting value)
{
    fitting_ = value;
    update();
}

void TWinGSurface::SetBitmapHeight(int value)
{
    bitmapHeight_ = value;
    reapplyBounds();
}

void TWinGSurface::SetBitmapWidth(int value)
{
    bitmapWidth_ = value;
    reapplyBounds();
}

void TWinGSurface::SetEraseBackground(bool value)
{
    erase_ = value;
    update();
}

// Joining the previous rectangle with the new one covers both where something was and where it now
// is, so the next dirty repaint also redraws the old place.
void TWinGSurface::AddDirtyRect(const TRect& rect)
{
    dirty_ = UnionRect(lastRect_, rect);
    lastRect_ = rect;
}

// A dimension is set only when it differs from the bitmap's current one.
void TWinGSurface::UpdateBitmapSize()
{
    const TSize s = FittedBitmapSize(fitting_, bitmapWidth_, bitmapHeight_, width(), height());
    if (bitmap_->Width() != s.cx)
        bitmap_->SetWidth(s.cx);
    if (bitmap_->Height() != s.cy)
        bitmap_->SetHeight(s.cy);
}

void TWinGSurface::UpdateBounds(int left, int top, int w, int h)
{
    // A control placed by a layout keeps the size the layout gives it.
    const bool aligned = parentWidget() && parentWidget()->layout() && parentWidget()->layout()->indexOf(this) >= 0;
    // AutoSize applies only with bfNone and outside a layout; e.g. 320×200 at 150 % gives 480×300.
    if (autoSize_ && fitting_ == bfNone && !aligned) {
        const TSize s = AutoSizeExtent(bitmapWidth_, bitmapHeight_, zoom_);
        w = s.cx;
        h = s.cy;
    }
    setGeometry(left, top, w, h);
    // After a move or resize the previous rectangle is the whole control, so the next AddDirtyRect
    // also covers all of it.
    lastRect_ = Rect(0, 0, w, h);
}

void TWinGSurface::HitMove(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture)
{
    if (OnHitMove)
        OnHitMove(this, shift, x1, y1, x2, y2, releaseCapture);
}

void TWinGSurface::HitRelease(TShiftState shift, int x, int y)
{
    if (OnHitRelease)
        OnHitRelease(this, shift, x, y);
}

void TWinGSurface::HitSurface(TShiftState shift, int x, int y, bool& captureMove)
{
    if (OnHitSurface)
        OnHitSurface(this, shift, x, y, captureMove);
}

void TWinGSurface::PaintAdornments(TWinGBitmap& surf)
{
    if (OnPaintAdornments)
        OnPaintAdornments(this, surf);
}

void TWinGSurface::PaintSurface(TWinGBitmap& surf)
{
    if (OnPaintSurface)
        OnPaintSurface(this, surf);
}

void TWinGSurface::paintEvent(QPaintEvent*)
{
    const std::uint32_t start = TAnimationTimerThread::MilliClock();
    try {
        UpdateBitmapSize();
    } catch (const Exception&) {
        // A requested size the bitmap cannot hold: show nothing rather than let the error
        // leave the event loop.
        bitmap_->SetSize(0, 0);
    }
    TWinGBitmap& bmp = *bitmap_;
    // Erasing runs before PaintSurface so that views draw over a filled background; without it,
    // PaintSurface draws over whatever the bitmap holds.
    if (erase_) {
        if (BackgroundBitmap)
            bmp.DrawBitmap(*BackgroundBitmap, true, false);
        else {
            bmp.Canvas().Brush.Color = BackgroundColor;
            bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
        }
    }
    PaintSurface(bmp);
    {
        QPainter painter(this);
        // With the opaque attribute every pixel must be painted here, so a bitmap without area is
        // shown as black.
        if (bmp.Width() <= 0 || bmp.Height() <= 0) {
            painter.fillRect(rect(), Qt::black);
        } else if (!DirtyPending) {
            PaintBitmap(painter, rect(), bmp, QRect(0, 0, bmp.Width(), bmp.Height()));
        } else {
            const TRect c = PictureToClientRect(dirty_, bmp.Width(), bmp.Height(), width(), height());
            PaintBitmap(painter, QRect(c.Left, c.Top, c.Width(), c.Height()), bmp,
                        QRect(dirty_.Left, dirty_.Top, dirty_.Width(), dirty_.Height()));
            DirtyPending = false;
        }
    }
    PaintAdornments(bmp);
    paintTime_ = TickDifference(start, TAnimationTimerThread::MilliClock());
}

void TWinGSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lastRect_ = Rect(0, 0, width(), height());
}

TShiftState TWinGSurface::shiftOf(QMouseEvent* event, bool dbl) const
{
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    // buttons() is the state after the event, so a release event carries no bit for the button
    // released.
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton)
        s |= ssLeft;
    if (b & Qt::RightButton)
        s |= ssRight;
    // Window managers take Alt with the left button for moving windows, so the middle
    // button stands for Alt + left button, as in the level editors' views.
    if (b & Qt::MiddleButton)
        s |= ssMiddle | ssAlt | ssLeft;
    if (dbl)
        s |= ssDouble;
    return s;
}

TPoint TWinGSurface::toPicture(QMouseEvent* event) const
{
    const QPoint p = event->position().toPoint();
    return SurfaceToPicture(p.x(), p.y(), bitmap_->Width(), bitmap_->Height(), width(), height());
}

void TWinGSurface::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    tracker_.Press(shiftOf(event), toPicture(event));
}

void TWinGSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    tracker_.Press(shiftOf(event, true), toPicture(event));
}

void TWinGSurface::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    tracker_.Move(shiftOf(event), toPicture(event));
}

void TWinGSurface::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Ends a capture at the last point a move reached, even if another button is still held.
    tracker_.Release(shiftOf(event));
}

TWinGBackPanel::TWinGBackPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

TWinGScrollBox::TWinGScrollBox(QWidget* parent) : QScrollArea(parent)
{
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TWinGScrollBox::viewportEvent(QEvent* event)
{
    // Paints the viewport itself and returns true, so QScrollArea's own paint handling does not
    // run; only the region that no visible child covers is filled with Color.
    if (event->type() == QEvent::Paint) {
        QRegion uncovered(viewport()->rect());
        for (QObject* o : viewport()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
                uncovered -= w->geometry();
        QPainter painter(viewport());
        const QColor c(GetRValue(Color), GetGValue(Color), GetBValue(Color));
        for (const QRect& r : uncovered)
            painter.fillRect(r, c);
        return true;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace orvik
