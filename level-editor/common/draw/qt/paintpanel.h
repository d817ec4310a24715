#pragma once
// The screen side of the level editor's drawing: the paint panel behind each view pane, the
// off-screen buffer shown through an indexed image with the palette's colours, the short-lived
// 8-bit sections of the texture browser, and a canvas the selection box can draw on.
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/sizinghandle.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QDropEvent;

namespace vantor {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The panel of a view pane: paints only through OnPaint, never erases its background (every
// paint redraws the whole pane), and reports every size change through OnResize.
class TPaintPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPaintPanel(QWidget* owner = nullptr);
    ~TPaintPanel() override;

    // The panel's colour (the button face at creation).
    QColor Color() const { return color_; }
    void SetColor(const QColor& c) { color_ = c; }
    // Calls OnResize when assigned.
    void Resize();

    std::function<void(TPaintPanel* sender, QPainter& canvas)> OnPaint;
    std::function<void(TPaintPanel* sender)> OnResize;
    std::function<void(TPaintPanel* sender, TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TPaintPanel* sender, TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TPaintPanel* sender, TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    // One turn of the wheel: `delta` in eighths of a degree, 120 for one notch away from the
    // user. Without a handler the wheel goes to the panel's parent.
    std::function<void(TPaintPanel* sender, int delta, TShiftState shift, int x, int y)> OnMouseWheel;
    std::function<void(TPaintPanel* sender)> OnClick;
    std::function<void(TPaintPanel* sender)> OnDblClick;
    // Whether a drag from `source` may be dropped here, and the drop itself.
    std::function<bool(TPaintPanel* sender, QObject* source, int x, int y)> OnDragOver;
    std::function<void(TPaintPanel* sender, QObject* source, int x, int y)> OnDragDrop;

    // Drags start by themselves when the user drags on the panel (the brush preview): the
    // panel is the drag's source.
    bool AutoDrag() const { return autoDrag_; }
    void SetAutoDrag(bool automatic) { autoDrag_ = automatic; }

    // The shift state of a pointer event: keys and buttons. The middle button counts as Alt and
    // the left button (and its events name the left button), so that the views' Alt drags work
    // where the window manager takes Alt+drag.
    static TShiftState ShiftOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QColor color_;
    bool destroying_ = false;
    bool pressedInside_ = false;
    bool autoDrag_ = false;
    // Where the left button went down while a drag may start; none once it started or ended.
    std::optional<QPoint> dragFrom_;
};

// The colour table of an indexed image from 256 palette colours.
QList<QRgb> ColorTable(const TPaletteColors& colours);
// The buffer's picture top row first, with the colours it is shown with; a null image when the
// buffer has no picture.
QImage BufferImage(const TFastGraphBuffer& buffer);
// Copies the whole picture onto the canvas with its top-left corner at (0, 0).
void CopyToCanvas(const TFastGraphBuffer& buffer, QPainter& canvas);

// An 8-bit picture of palette indices, rows top-down and exactly width bytes long, shown with
// a palette's colours copied one to one or stretched without blending.
class TDIBSection {
public:
    // Without colours the section uses the default colour table. A width or height below 1, or
    // a picture too large to hold, raises Exception.
    TDIBSection(const TPaletteColors* colours, std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t RowStep() const { return width_; }
    // The top row; width x height bytes.
    std::uint8_t* FirstRow() { return bits_.data(); }
    void Clear();
    // The whole section with its top-left corner at the point.
    void Blt(QPainter& canvas, int x, int y) const;
    // The whole section into the rectangle, rows and columns repeated or dropped, never blended.
    void Stretch(QPainter& canvas, const QRect& rect) const;
    QImage Image() const;

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> bits_;
    QList<QRgb> table_;
};

// A window's canvas as a drawing target of the selection box.
class TCanvasTarget : public TDrawTarget {
public:
    explicit TCanvasTarget(QPainter& painter) : painter_(painter) {}
    void SetColor(std::uint32_t colour) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void FillBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Polygon(const TPoint* points, int count) override;

private:
    QPainter& painter_;
    QColor colour_{Qt::black};
    int penX_ = 0;
    int penY_ = 0;
};

} // namespace vantor
