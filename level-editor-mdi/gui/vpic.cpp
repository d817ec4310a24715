#include "vpic.h"

#include "prefs.h"
#include "v1core/map.h"

#include "draw/core/fgbuffer.h"
#include "draw/qt/paintpanel.h"

#include "draw/core/rastel_binding.h"

#include <QApplication>
#include <QPainter>

namespace vantor1 {

TVPic::TVPic(TQMap& map, vantor::TPaintPanel* panel, TViewHost* host) : map_(map), host_(host)
{
    camera_.SetWidth(120);
    camera_.SetHeight(128);
    camera_.SetPerspective(true);
    SetPanel(panel);
}

TVPic::~TVPic()
{
    if (panel_) {
        panel_->OnPaint = nullptr;
        panel_->OnResize = nullptr;
        panel_->OnMouseDown = nullptr;
        panel_->OnMouseMove = nullptr;
        panel_->OnMouseUp = nullptr;
        panel_->OnDragOver = nullptr;
        panel_->OnDragDrop = nullptr;
    }
}

void TVPic::SetPanel(vantor::TPaintPanel* panel)
{
    panel_ = panel;
    if (!panel_)
        return;
    panel_->OnPaint = [this](vantor::TPaintPanel*, QPainter& c) { vPicPaint(c); };
    panel_->OnResize = [this](vantor::TPaintPanel*) { vPicResize(); };
    vPicResize();
}

void TVPic::SetMode(std::uint8_t mode)
{
    mode_ = mode;
    if (panel_)
        panel_->update();
}

namespace {

// The finished frame onto the panel, and the pane's own copy of it (without the selection).
class TCanvasSink : public vantor::TFrameSink {
public:
    explicit TCanvasSink(QPainter& canvas) : canvas_(canvas) {}
    void CopyFrame(const vantor::TFastGraphBuffer& buffer) override { vantor::CopyToCanvas(buffer, canvas_); }

private:
    QPainter& canvas_;
};

class TBitmapSink : public vantor::TFrameSink {
public:
    explicit TBitmapSink(QImage& image) : image_(image) {}
    void CopyFrame(const vantor::TFastGraphBuffer& buffer) override
    {
        const QImage frame = vantor::BufferImage(buffer);
        if (image_.isNull() || frame.isNull())
            return;
        QPainter p(&image_);
        p.drawImage(0, 0, frame);
    }

private:
    QImage& image_;
};

} // namespace

void TVPic::vPicResize()
{
    if (!panel_ || !host_)
        return;
    const int w = std::max(1, panel_->width());
    const int h = std::max(1, panel_->height());
    // The rasteriser draws for the largest pane: the buffer grows with it and the library is
    // started again on the moved picture.
    vantor::RastelNotePaneSize(w, h);
    camera_.SetWidth(w);
    camera_.SetHeight(h);
    camera_.Update();
    if (viewBitmap_.width() != w || viewBitmap_.height() != h) {
        viewBitmap_ = QImage(w, h, QImage::Format_RGB32);
        viewBitmap_.fill(Qt::black);
    }
    vantor::RastelInitBuffer(host_->WireBuffer());
    vantor::SetRastelInitialised(true);
    panel_->update();
}

void TVPic::vPicPaint(QPainter& canvas)
{
    if (!panel_ || !host_)
        return;
    vantor::TFastGraphBuffer& buffer = host_->WireBuffer();
    const int w = panel_->width(), h = panel_->height();
    if (w <= 0 || h <= 0)
        return;
    if (buffer.Width() < w || buffer.Height() < h) {
        vantor::RastelNotePaneSize(w, h);
        vantor::RastelInitBuffer(buffer);
        vantor::SetRastelInitialised(true);
    }
    TCanvasSink screen(canvas);
    TBitmapSink bitmap(viewBitmap_);
    const std::int32_t axis = host_->GridOn() ? axisPair : 3;
    const vantor::TFrameKind kind = mode_ == 1   ? vantor::TFrameKind::Shaded
                                    : mode_ == 2 ? vantor::TFrameKind::Textured
                                                 : vantor::TFrameKind::Wireframe;
    map_.DrawFrame(kind, camera_, buffer, &screen, axis, 0, &bitmap, host_->Pictures());
    if (!name.empty()) {
        canvas.setPen(QApplication::palette().color(QPalette::Button));
        canvas.drawText(4, 4 + canvas.fontMetrics().ascent(), QString::fromStdString(name));
    }
}

} // namespace vantor1
