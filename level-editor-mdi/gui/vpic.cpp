/*
 * Connects one TPaintPanel to a camera looking at a TQMap and turns the panel's callbacks into
 * drawing and mouse handling. A resize sizes the shared rasteriser buffer, the camera and the
 * pane's own bitmap. A paint renders the map in wireframe, shaded or textured form to both the
 * panel and that bitmap, then draws the pane's labels. Shift-click picks an object, and Ctrl or
 * Alt drags move the camera while the hidden pointer is held near the centre. A plain drag moves
 * the selection's sizing handle, and the release writes the handle's values into the object unless
 * that would carry it outside the world.
 */
#include "level-editor-mdi/gui/vpic.h"

#include "level-editor-mdi/gui/prefs.h"
#include "level-editor-mdi/v1core/map.h"

#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/frame.h"
#include "level-editor/common/draw/qt/paintpanel.h"

#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/vector.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantor1 {

// The camera size set here is provisional: SetPanel calls vPicResize, which replaces it with the
// panel's size once a host is present.
TVPic::TVPic(TQMap& map, vantor::TPaintPanel* panel, TViewHost* host) : map_(map), host_(host)
{
    camera_.SetWidth(120);
    camera_.SetHeight(128);
    camera_.SetPerspective(true);
    SetPanel(panel);
}

// The panel's callbacks capture this object, so they are cleared to stop the panel from calling
// into a destroyed TVPic.
TVPic::~TVPic()
{
    if (panel_) {
        panel_->OnPaint = nullptr;
        panel_->OnResize = nullptr;
        panel_->OnMouseDown = nullptr;
        panel_->OnMouseMove = nullptr;
        panel_->OnMouseUp = nullptr;
        panel_->OnMouseWheel = nullptr;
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
    panel_->OnMouseDown = [this](vantor::TPaintPanel*, vantor::TMouseButton b, vantor::TShiftState sh, int x, int y) {
        vPicMouseDown(int(b), sh, x, y);
    };
    panel_->OnMouseMove = [this](vantor::TPaintPanel*, vantor::TShiftState sh, int x, int y) { vPicMouseMove(sh, x, y); };
    panel_->OnMouseUp = [this](vantor::TPaintPanel*, vantor::TMouseButton b, vantor::TShiftState sh, int x, int y) {
        vPicMouseUp(int(b), sh, x, y);
    };
    panel_->OnMouseWheel = [this](vantor::TPaintPanel*, int delta, vantor::TShiftState, int x, int y) {
        vPicMouseWheel(delta, x, y);
    };
    panel_->setAcceptDrops(true);
    // A template drag is accepted only when there is a host and the host accepts its source.
    panel_->OnDragOver = [this](vantor::TPaintPanel*, QObject* source, int, int) {
        return host_ && host_->TemplateDragOver(source);
    };
    panel_->OnDragDrop = [this](vantor::TPaintPanel*, QObject* source, int, int) {
        if (host_)
            host_->TemplateDrop(source, *this);
    };
    vPicResize();
}

// Mode 1 draws shaded and mode 2 textured, and any other value draws wireframe, as vPicPaint
// chooses.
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
        // The frame is drawn at the origin of the pane's bitmap. When either image is null, the
        // copy is skipped and the bitmap keeps its last contents.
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
    // Sizes are kept at 1 or more, so a collapsed pane still gives the camera and the bitmap a
    // valid size.
    const int w = std::max(1, panel_->width());
    const int h = std::max(1, panel_->height());
    // The rasteriser draws for the largest pane: the buffer grows with it and the library is
    // started again on the moved picture.
    vantor::RastelNotePaneSize(w, h);
    camera_.SetWidth(w);
    camera_.SetHeight(h);
    camera_.Update();
    // The bitmap is rebuilt and cleared to black only when the size really changes, so a resize to
    // the same size keeps the last frame.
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
    // The wire buffer is shared through the host. If it is smaller than this pane, it is grown and
    // the rasteriser started again before drawing, so the frame never runs past the buffer.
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
    // Only the shaded and textured kinds prepare the rasteriser, and they are told the current
    // drag operation.
    if (kind != vantor::TFrameKind::Wireframe)
        vantor::PrepareRastelFrame(dragOperation_);
    map_.DrawFrame(kind, camera_, buffer, &screen, axis, 0, &bitmap, host_->Pictures());
    canvas.setPen(QApplication::palette().color(QPalette::Button));
    canvas.setBackgroundMode(Qt::TransparentMode);
    // Labels are drawn after the frame, in the button colour with no background box, so they sit
    // on top of the picture.
    for (const TViewLabel& l : Labels(host_->LabelMode(), w, h, canvas.fontMetrics()))
        canvas.drawText(l.x, l.y + canvas.fontMetrics().ascent(), QString::fromStdString(l.text));
}

std::vector<TViewLabel> TVPic::Labels(int labelMode, int width, int height, const QFontMetrics& metrics) const
{
    std::vector<TViewLabel> labels;
    // A pane with no name gets no labels at all, not even axis names.
    if (name.empty())
        return labels;
    labels.push_back({name, 4, 4});
    // Label modes 1 to 3 pick the axis words below. Any other mode shows only the pane name.
    if (labelMode < 1 || labelMode > 3)
        return labels;
    static const char* const texts[3][3] = {{"y", "x", "z"}, {"north", "east", "up"}, {"y/north", "x/east", "z/up"}};
    const std::string y = texts[labelMode - 1][0], x = texts[labelMode - 1][1], z = texts[labelMode - 1][2];
    auto right = [&](const std::string& t) {
        // Right-aligns the text 4 pixels from the edge at half height. For example, width 400 and
        // a 24-pixel "east" gives x 372.
        return TViewLabel{t, width - metrics.horizontalAdvance(QString::fromStdString(t)) - 4, height / 2};
    };
    // For example, label mode 2 on the "top" pane puts "north" at the top centre and "east" at the
    // right edge. A name other than top, front or side gets no axis labels.
    if (name == "top") {
        labels.push_back({y, width / 2, 4});
        labels.push_back(right(x));
    } else if (name == "front") {
        labels.push_back({z, width / 2, 4});
        labels.push_back(right(x));
    } else if (name == "side") {
        labels.push_back({z, width / 2, 4});
        labels.push_back({y, 4, height / 2});
    }
    return labels;
}

void TVPic::vPicMouseDown(int button, unsigned shift, int x, int y)
{
    // Shift-click only picks what lies under the point and shows its properties. No drag starts
    // and the pointer stays visible.
    if (shift & vantor::ssShift) {
        map_.PickAtScreen(camera_, x, y);
        if (host_)
            host_->ShowProperties(true, false);
        if (panel_)
            panel_->update();
        return;
    }
    // The press point becomes the start for measuring moves, and the pointer is hidden for the
    // drag.
    lastX_ = x;
    lastY_ = y;
    buttonDown_ = true;
    if (panel_)
        panel_->setCursor(Qt::BlankCursor);
    const bool left = button == int(vantor::mbLeft);
    if (shift & vantor::ssCtrl) {
        vantor::RastelSystemSpeed();
        // With Ctrl held, kind 0 gives operation 5, and otherwise the left button gives 3 and any
        // other button 6. vPicMouseMove applies these as a pan, a move forward with sideways step,
        // or a vertical move.
        dragOperation_ = kind == 0 ? 5 : left ? 3 : 6;
        return;
    }
    if (shift & vantor::ssAlt) {
        vantor::RastelSystemSpeed();
        // With Alt held, kind 0 gives operation 4, the zoom. Kind 1 gives 2, the orbit, for the
        // left button, and other kinds give 7, turn and walk. Any other button gives 6.
        dragOperation_ = kind == 0 ? 4 : kind == 1 ? (left ? 2 : 6) : (left ? 7 : 6);
        return;
    }
    // No modifier: the selection box, except on worldspawn; no pop-up menu on these panes.
    vantor::TQMovable* selected = map_.SelectedObject();
    vantor::TQSizingHandle& handle = map_.SizingHandle();
    if (selected && !selected->IsWorldspawn()) {
        dragOperation_ = 1;
        // The handle's turn at press time is kept, so the release can tell how far an entity was
        // turned.
        pressTurn_ = handle.Rotation().z;
        // Every level's handle takes the frame's snapping when a drag starts.
        const std::int32_t snap = host_ ? host_->SnapGrid() : 0;
        // With a host snap above zero the handle snaps to it. Otherwise snapping is off and the
        // handle keeps its own grid size.
        handle.SetSnap(snap > 0, snap > 0 ? snap : handle.GridSize());
        handle.SetCamera(&camera_);
        if (handle.HandleAt(x, y, viewAxis) && panel_) {
            QImage frame = viewBitmap_;
            if (!frame.isNull()) {
                QPainter p(&frame);
                vantor::TCanvasTarget target(p);
                handle.DrawActiveHandle(65535, target);
            }
            panel_->update();
        }
        handle.SetShown(true);
    } else if (selected) {
        handle.SetShown(false);
    } else {
        // With nothing selected, the drag ends at once and the pointer is shown again.
        handle.SetShown(false);
        buttonDown_ = false;
        if (panel_)
            panel_->unsetCursor();
    }
}

void TVPic::vPicMouseMove(unsigned shift, int x, int y)
{
    if (!buttonDown_ || !panel_)
        return;
    const int cx = panel_->width() / 2, cy = panel_->height() / 2;
    // Farther than a quarter of the pane from the centre, the pointer is sent back. For example,
    // in a 400 by 300 pane an x below 100 or above 300 triggers this. No move is applied on that
    // event.
    if (std::abs(x - cx) > panel_->width() / 4 || std::abs(y - cy) > panel_->height() / 4) {
        // The hidden pointer goes back to the centre so a drag has no end.
        QCursor::setPos(panel_->mapToGlobal(QPoint(cx, cy)));
        lastX_ = cx;
        lastY_ = cy;
        return;
    }
    const int dx = x - lastX_, dy = y - lastY_;
    switch (dragOperation_) {
    case 5:
        camera_.MoveSideways(dx);
        camera_.MoveAlongUp(dy);
        break;
    case 6: {
        const TVec3 p = camera_.Position();
        camera_.SetPosition({p.x, p.y, p.z + dy});
        break;
    }
    case 3:
        camera_.MoveAhead(2 * dy);
        camera_.MoveSideways(dx);
        break;
    case 4: {
        // The scale is multiplied by 1 plus dy/100 and kept between 0.05 and 5. For example, dy 10
        // at scale 1.0 gives 1.1.
        const double scale = std::clamp(camera_.ParallelScale() * (dy * 0.01 + 1.0), 0.05, 5.0);
        camera_.SetParallelScale(scale);
        break;
    }
    case 2: {
        TVec3 t;
        camera_.TargetPoint(t);
        const double d = camera_.LookDistance();
        // Orbits the target point. Integer division means a move of under 5 pixels does not turn,
        // and the pitch stays between 0 and 90.
        const int yaw = camera_.Yaw() + dx / 5;
        const int pitch = std::clamp(camera_.Pitch() - dy / 5, 0, 90);
        // Wraps the yaw to 0 to 359, so -3 becomes 357.
        camera_.SetYaw(((yaw % 360) + 360) % 360);
        camera_.SetPitch(pitch);
        const double rad = 3.14159265358979323846 / 180.0;
        const int y360 = camera_.Yaw();
        // The camera keeps its height and is set back from the target by the horizontal part of
        // the look distance. For example, pitch 90 gives 0, which puts it straight over the
        // target.
        const double across = d * std::sin((90 - pitch) * rad);
        const TVec3 p = camera_.Position();
        camera_.SetPosition({t.x - std::cos(y360 * rad) * across, t.y - std::sin(y360 * rad) * across, p.z});
        break;
    }
    case 7:
        camera_.Turn((lastX_ - x) / 2);
        camera_.MoveAhead(lastY_ - y);
        break;
    case 1: {
        vantor::TQSizingHandle& handle = map_.SizingHandle();
        // Screen y grows downward, so the vertical delta is inverted before it reaches the handle.
        // This case returns early because the camera did not move and needs no Update.
        handle.Drag(dx, lastY_ - y, viewAxis, kind, shift);
        lastX_ = x;
        lastY_ = y;
        if (host_)
            host_->ShowProperties(false, true);
        panel_->update();
        return;
    }
    default:
        break;
    }
    camera_.Update();
    panel_->update();
    lastX_ = x;
    lastY_ = y;
}

void TVPic::vPicMouseWheel(int delta, int x, int y)
{
    // A drag keeps the camera it started with.
    if (buttonDown_ || !panel_)
        return;
    // Kind 0 zooms about the pointer within 0.05 to 5, and kind 2 walks forward or back. Wheel
    // turns in other kinds are ignored.
    if (kind == 0)
        camera_.ZoomAbout(std::clamp(vantor::WheelZoomScale(camera_.ParallelScale(), delta), 0.05, 5.0), x, y);
    else if (kind == 2)
        camera_.MoveAhead(vantor::WheelWalkDistance(delta));
    else
        return;
    camera_.Update();
    panel_->update();
}

void TVPic::vPicMouseUp(int, unsigned, int, int)
{
    if (!buttonDown_)
        return;
    // Only a handle drag changes the map. A camera drag ends with nothing to apply.
    if (dragOperation_ == 1) {
        vantor::TQSizingHandle& handle = map_.SizingHandle();
        if (vantor::TQMovable* selected = map_.SelectedObject()) {
            // A drag that would carry something out of the world is refused as a typed value
            // is: the object stays where it was. What lay outside already may still move.
            const TVec3 oldScale = selected->Scale(), oldRotation = selected->Rotation(),
                        oldOrigin = selected->Origin(), oldShear = selected->Shear();
            const bool wasInside = LeavesWorld(*selected).empty();
            bool isRefused = false;
            auto refused = [&]() {
                // An object that was already outside the world before the drag is never refused,
                // so it can still be moved.
                const std::string where = wasInside ? LeavesWorld(*selected) : std::string();
                if (where.empty())
                    return false;
                isRefused = true;
                selected->SetOrigin(oldOrigin);
                // An entity gets back only its origin. Other objects also get back scale and
                // rotation, and shear too unless they are a group, which never had its shear set.
                if (!dynamic_cast<TQEntity*>(selected)) {
                    selected->SetScale(oldScale);
                    selected->SetRotation(oldRotation);
                    if (selected->Kind() != vantor::TMovableKind::Group)
                        selected->SetShear(oldShear);
                }
                if (host_) {
                    host_->ShowStatus("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
                    host_->ShowProperties(true, false);
                }
                return true;
            };
            switch (selected->Kind()) {
            case vantor::TMovableKind::Group:
                // A group takes scale, origin and rotation from the handle but not its shear.
                selected->SetScale(handle.Scale());
                selected->SetOrigin(handle.Origin());
                selected->SetRotation(handle.Rotation());
                break;
            default:
                if (auto* entity = dynamic_cast<TQEntity*>(selected)) {
                    const TVec3 o = handle.Origin(), c = entity->BoxCentre();
                    // The handle's origin is the centre of the entity's box, so the box centre is
                    // subtracted to get the entity's own origin.
                    entity->SetOrigin({o.x - c.x, o.y - c.y, o.z - c.z});
                    if (refused())
                        break;
                    // The facing follows the turn (a box of its own starts the handle at the
                    // box's rotation); up and down have their own values. A plain move leaves
                    // the angle as it was.
                    const double turn = handle.Rotation().z - pressTurn_;
                    std::int64_t angle = 0;
                    bool turned = true;
                    if (handle.AngleY() == 270)
                        angle = -1;
                    else if (handle.AngleY() == 90)
                        angle = -2;
                    else if (vantor::RoundCoord(turn) % 360 != 0)
                        angle = ((vantor::RoundCoord(entity->Rotation().z + turn) % 360) + 360) % 360;
                    else
                        turned = false;
                    if (turned)
                        entity->AddAttribute("angle", std::to_string(angle));
                } else {
                    selected->SetScale(handle.Scale());
                    selected->SetOrigin(handle.Origin());
                    selected->SetRotation(handle.Rotation());
                    selected->SetShear(handle.Shear());
                }
                break;
            }
            // Entities were already checked inside the switch, so this check covers groups and
            // other objects after their values were applied.
            if (!isRefused && !dynamic_cast<TQEntity*>(selected))
                refused();
            if (!isRefused) {
                // After a handle drag, the pointer reappears on the handle that was dragged
                // instead of where the hidden pointer ended.
                if (handle.HasActiveHandle() && panel_) {
                    vantor::TPoint p{};
                    handle.GetHandleScreenPos(p);
                    QCursor::setPos(panel_->mapToGlobal(QPoint(p.x, p.y)));
                }
                if (host_)
                    host_->ShowProperties(true, false);
                map_.SetModified(true);
            }
        }
    }
    // The drag state is reset whether or not anything was applied, so the next press starts clean.
    buttonDown_ = false;
    dragOperation_ = 0;
    if (panel_)
        panel_->unsetCursor();
    vantor::RastelSystemSpeed();
    // The whole child window is drawn again: the other panes show the object where it went.
    if (child_) {
        child_->update();
        for (vantor::TPaintPanel* p : child_->findChildren<vantor::TPaintPanel*>())
            p->update();
    }
    if (panel_)
        panel_->update();
}

} // namespace vantor1
