#include "vpic.h"

#include "prefs.h"
#include "v1core/map.h"

#include "draw/core/fgbuffer.h"
#include "draw/qt/paintpanel.h"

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

void TVPic::vPicResize()
{
    if (!panel_ || panel_->width() <= 0 || panel_->height() <= 0)
        return;
    camera_.SetWidth(panel_->width());
    camera_.SetHeight(panel_->height());
    camera_.Update();
}

void TVPic::vPicPaint(QPainter& canvas)
{
    if (!panel_ || !host_)
        return;
    vantor::TFastGraphBuffer& buffer = host_->WireBuffer();
    const int w = panel_->width(), h = panel_->height();
    if (w <= 0 || h <= 0)
        return;
    buffer.EnsureSize(w, h);
    buffer.SetBackColor(host_->Color(ciMapBackGround));
    buffer.Clear();
    camera_.SetWidth(w);
    camera_.SetHeight(h);
    camera_.Update();
    // Every object in its own colour, then the selection over it.
    for (TQEntity* e : map_.Entities())
        e->Draw(camera_, std::int32_t(host_->Color(ciUnselectedEntity)), buffer);
    for (TQGroup* g : map_.Groups())
        g->Draw(camera_, std::int32_t(host_->Color(ciUnselectedBrush)), buffer);
    if (vantor::TQMovable* selected = map_.SelectedObject())
        selected->Draw(camera_, std::int32_t(host_->Color(ciSelectedObject)), buffer);
    vantor::CopyToCanvas(buffer, canvas);
    const int labels = host_->LabelMode();
    if (!name.empty() && labels != 0) {
        canvas.setPen(Qt::white);
        canvas.drawText(4, 14, QString::fromStdString(name));
    }
}

} // namespace vantor1
