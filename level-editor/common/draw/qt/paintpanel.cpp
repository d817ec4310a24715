/*
 * Joins the platform's widgets and painting to the editor's handlers and drawing types. The paint
 * panel turns each widget event into a call of the matching handler, turning buttons and modifiers
 * into the editor's shift state, and runs its own drags through ExecDrag so drop targets can name
 * it with DragSource. Indexed 8-bit pictures become images whose colour table comes from palette
 * colours, and the canvas target draws the selection box with a painter, keeping its own pen
 * position.
 */
#include "level-editor/common/draw/qt/paintpanel.h"

#include "level-editor/common/draw/qt/dragrun.h"
#include "level-editor/common/vcore/errors.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace vantor {

namespace {

TMouseButton buttonOf(Qt::MouseButton b)
{
    if (b == Qt::RightButton)
        return mbRight;
    // The middle button stands for the left one with Alt (ShiftOf).
    return mbLeft;
}

QColor colourOf(std::uint32_t rgb)
{
    std::uint8_t r, g, b;
    SplitRGB(rgb, r, g, b);
    return QColor(r, g, b);
}

} // namespace

TPaintPanel::TPaintPanel(QWidget* owner) : QWidget(owner)
{
    // Every paint redraws the whole pane: nothing is erased before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setAcceptDrops(true);
    color_ = palette().color(QPalette::Button);
    resize(196, 64);
}

TPaintPanel::~TPaintPanel()
{
    // Marks the panel as going and drops the handlers, so events arriving while the base class
    // tears the widget down call none of them.
    destroying_ = true;
    OnResize = nullptr;
    OnPaint = nullptr;
}

void TPaintPanel::Resize()
{
    if (OnResize)
        OnResize(this);
}

TShiftState TPaintPanel::ShiftOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (keys & Qt::ShiftModifier)
        s |= ssShift;
    if (keys & Qt::AltModifier)
        s |= ssAlt;
    if (keys & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    // The middle button sets Alt, Left and Middle together, so a middle drag reads like an
    // Alt+left drag to handlers testing only those bits.
    if (buttons & Qt::MiddleButton)
        s |= ssAlt | ssLeft | ssMiddle;
    return s;
}

void TPaintPanel::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(this, painter);
}

void TPaintPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!destroying_)
        Resize();
}

void TPaintPanel::mousePressEvent(QMouseEvent* event)
{
    // Lets the release tell a click from a press that began elsewhere or turned into a drag.
    pressedInside_ = true;
    if (autoDrag_ && event->button() == Qt::LeftButton)
        dragFrom_ = event->position().toPoint();
    if (OnMouseDown) {
        QPoint p = event->position().toPoint();
        OnMouseDown(this, buttonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TPaintPanel::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts once the left button has moved the platform's start distance from the press,
    // measured as |dx| plus |dy|: a press at (10, 10) and a move to (13, 12) give 5.
    if (dragFrom_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
        dragFrom_.reset();
        // Cleared so the release ending the drag is not taken as a click.
        pressedInside_ = false;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        // The payload is empty; the type only marks the drag as a panel's, and targets learn which
        // panel through DragSource.
        mime->setData("application/x-vantor-panel", QByteArray());
        drag->setMimeData(mime);
        // Runs until the drag ends; the move that started it never reaches OnMouseMove.
        ExecDrag(*drag, Qt::CopyAction, Qt::CopyAction);
        return;
    }
    if (OnMouseMove) {
        QPoint p = event->position().toPoint();
        OnMouseMove(this, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TPaintPanel::mouseReleaseEvent(QMouseEvent* event)
{
    dragFrom_.reset();
    QPoint p = event->position().toPoint();
    // The released button still counts in the shift state, as the press reported it.
    if (OnMouseUp)
        OnMouseUp(this, buttonOf(event->button()), ShiftOf(event->modifiers(), event->buttons() | event->button()),
                  p.x(), p.y());
    // A click needs the press on this panel, the release inside its rectangle and the left button
    // itself, so a middle release is no click here.
    if (pressedInside_ && rect().contains(p) && event->button() == Qt::LeftButton && OnClick)
        OnClick(this);
    pressedInside_ = false;
}

void TPaintPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDblClick)
        OnDblClick(this);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void TPaintPanel::wheelEvent(QWheelEvent* event)
{
    // An ignored event goes on to the parent; a sideways turn with no vertical delta is passed on
    // too.
    if (!OnMouseWheel || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    OnMouseWheel(this, event->angleDelta().y(), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    event->accept();
}

void TPaintPanel::dragEnterEvent(QDragEnterEvent* event)
{
    QPoint p = event->position().toPoint();
    // Without a handler, or when it refuses, the drag is ignored and no drop follows.
    if (OnDragOver && OnDragOver(this, DragSource(*event), p.x(), p.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPaintPanel::dragMoveEvent(QDragMoveEvent* event)
{
    QPoint p = event->position().toPoint();
    if (OnDragOver && OnDragOver(this, DragSource(*event), p.x(), p.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPaintPanel::dropEvent(QDropEvent* event)
{
    QPoint p = event->position().toPoint();
    if (OnDragDrop) {
        OnDragDrop(this, DragSource(*event), p.x(), p.y());
        event->acceptProposedAction();
    }
}

QList<QRgb> ColorTable(const TPaletteColors& colours)
{
    QList<QRgb> table;
    // Each palette colour fills the next entry in order, so pixel index i shows colours[i].
    table.reserve(256);
    for (const TRGB& c : colours)
        table.append(qRgb(c.r, c.g, c.b));
    return table;
}

QImage BufferImage(const TFastGraphBuffer& buffer)
{
    const std::uint8_t* pixels = buffer.GetPixels();
    // A missing picture or a failed allocation both give a null image, which CopyToCanvas skips.
    if (!pixels)
        return {};
    const int w = buffer.Width(), h = buffer.Height();
    QImage image(w, h, QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    image.setColorTable(ColorTable(buffer.Colors()));
    // The buffer keeps its rows bottom-up; the image's first line is the top row.
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pixels + std::size_t(w) * std::size_t(h - 1 - y), std::size_t(w));
    return image;
}

void CopyToCanvas(const TFastGraphBuffer& buffer, QPainter& canvas)
{
    QImage image = BufferImage(buffer);
    if (!image.isNull())
        canvas.drawImage(QPoint(0, 0), image);
}

TDIBSection::TDIBSection(const TPaletteColors* colours, std::int32_t width, std::int32_t height)
    : width_(width), height_(height)
{
    // A texture of a damaged archive must not ask for an impossible picture.
    if (width < 1 || height < 1 || std::int64_t(width) * height > (std::int64_t(1) << 28))
        throw Exception("Bad picture size " + std::to_string(width) + " x " + std::to_string(height));
    // The size check keeps the product at most 2^28, so it fits the vector's size; every pixel
    // starts at index 0.
    bits_.assign(static_cast<std::size_t>(std::int64_t(width) * height), 0);
    table_ = ColorTable(colours ? *colours : DefaultDrawColors());
}

void TDIBSection::Clear() { std::fill(bits_.begin(), bits_.end(), 0); }

QImage TDIBSection::Image() const
{
    // The image borrows bits_ without copying; copy() gives the result its own pixels, so it stays
    // valid after the section changes or goes.
    QImage image(bits_.data(), width_, height_, width_, QImage::Format_Indexed8);
    image.setColorTable(table_);
    return image.copy();
}

void TDIBSection::Blt(QPainter& canvas, int x, int y) const { canvas.drawImage(QPoint(x, y), Image()); }

void TDIBSection::Stretch(QPainter& canvas, const QRect& rect) const
{
    canvas.save();
    // Smoothing is off so scaling repeats or drops pixels; save and restore keep the caller's
    // painter settings.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(rect, Image());
    canvas.restore();
}

void TCanvasTarget::SetColor(std::uint32_t colour)
{
    colour_ = colourOf(colour);
    // A zero-width pen is a cosmetic one-pixel pen; the brush is set too so filled shapes share
    // the colour.
    painter_.setPen(QPen(colour_, 0));
    painter_.setBrush(colour_);
}

void TCanvasTarget::MoveTo(std::int32_t x, std::int32_t y)
{
    penX_ = x;
    penY_ = y;
}

// Draws from the position left by MoveTo or the previous LineTo and moves it to the end, so
// successive calls draw a connected path.
void TCanvasTarget::LineTo(std::int32_t x, std::int32_t y)
{
    painter_.setPen(QPen(colour_, 0));
    painter_.drawLine(penX_, penY_, x, y);
    penX_ = x;
    penY_ = y;
}

void TCanvasTarget::FillBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    painter_.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized(), colour_);
}

void TCanvasTarget::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // For the box (10, 20)-(30, 26) the centre is (20, 23) with half-axes 10 and 3; the brush is
    // cleared for an outline, then restored to the fill colour.
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const int a = std::abs((x2 - x1) / 2), b = std::abs((y2 - y1) / 2);
    painter_.setPen(QPen(colour_, 0));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawEllipse(QPoint(cx, cy), a, b);
    painter_.setBrush(colour_);
}

void TCanvasTarget::Polygon(const TPoint* points, int count)
{
    if (!points || count < 3)
        return;
    QPolygon tri;
    for (int i = 0; i < 3; ++i)
        tri << QPoint(points[i].x, points[i].y);
    painter_.setPen(QPen(colour_, 0));
    painter_.setBrush(colour_);
    painter_.drawPolygon(tri);
}

} // namespace vantor
