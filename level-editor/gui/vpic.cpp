/*
 * Runs one map view pane: a camera over the shared map, bound to a paint panel whose callbacks it
 * installs, plus the drags that move either the camera or the selected object's sizing box.
 * SetPanel attaches the handlers and sizes viewBitmap_, and SetMode picks a top, front, side, iso
 * or walkthrough camera. vPicPaint draws the map as wireframe, shaded or textured into the host's
 * shared buffer, and copies each frame to the screen and to viewBitmap_ so that box drags can
 * redraw only the box over it. Mouse down picks a drag from the modifiers and the view kind, mouse
 * move applies it, and mouse up commits a box drag through applyBox. Dropped templates become
 * brushes, entities or groups, and any that leave the world are taken out again.
 */
#include "level-editor/gui/vpic.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/frame.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/draw/qt/paintpanel.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vantor {

namespace {

// The finished frame as the pane's own copy (the frame without the selection).
class TBitmapSink : public TFrameSink {
public:
    // Keeps a reference to the pane's image, so the sink must not outlive it; vPicPaint creates it
    // locally for one paint.
    explicit TBitmapSink(QImage& image) : image_(image) {}
    void CopyFrame(const TFastGraphBuffer& buffer) override
    {
        // A null target or a frame that cannot be converted leaves the saved image as it was.
        if (image_.isNull())
            return;
        QImage frame = BufferImage(buffer);
        if (frame.isNull())
            return;
        QPainter p(&image_);
        p.drawImage(0, 0, frame);
    }

private:
    QImage& image_;
};

class TCanvasSink : public TFrameSink {
public:
    // Hands each frame straight to the panel's painter.
    explicit TCanvasSink(QPainter& canvas) : canvas_(canvas) {}
    void CopyFrame(const TFastGraphBuffer& buffer) override { CopyToCanvas(buffer, canvas_); }

private:
    QPainter& canvas_;
};

// Integer division that truncates toward zero, as the pointer steps are counted.
int divTrunc(int a, int b) { return a / b; }

} // namespace

// Mode 1 gives axis letters, 2 compass words and 3 both; any other value gives empty labels, which
// vPicPaint takes as meaning no labels.
TAxisLabels AxisLabels(std::int32_t labelMode)
{
    switch (labelMode) {
    case 1: return {"y", "x", "z"};
    case 2: return {"north", "east", "up"};
    case 3: return {"y/north", "x/east", "z/up"};
    default: return {};
    }
}

// Copies the current template and puts the current texture on all its faces. The caller owns the
// returned brush, and the result is null when there is no template.
TQBrush* TVPicHost::NewTemplateBrush() const
{
    const TQBrush* t = CurrentBrushTemplate();
    if (!t)
        return nullptr;
    TQBrush* b = CopyBrush(*t);
    b->SetAllTextures(CurrentTexture());
    return b;
}

// The 120 by 128 size holds only until SetPanel or a resize sets the pane's real size.
TVPic::TVPic(TQMap& map) : map_(map)
{
    camera_.SetWidth(120);
    camera_.SetHeight(128);
    camera_.SetPerspective(true);
}

// The panel callbacks capture this, so they are cleared before the view goes away.
TVPic::~TVPic() { detach(); }

void TVPic::detach()
{
    if (!panel_)
        return;
    panel_->OnResize = nullptr;
    panel_->OnPaint = nullptr;
    panel_->OnMouseDown = nullptr;
    panel_->OnMouseMove = nullptr;
    panel_->OnMouseUp = nullptr;
    panel_->OnMouseWheel = nullptr;
    panel_->OnDragOver = nullptr;
    panel_->OnDragDrop = nullptr;
    panel_ = nullptr;
}

// Any earlier panel is released first. The size is clamped to at least 1 so neither the image nor
// the camera gets a zero dimension.
void TVPic::SetPanel(TPaintPanel* panel)
{
    detach();
    panel_ = panel;
    if (!panel_)
        return;
    const int w = std::max(1, panel_->width());
    const int h = std::max(1, panel_->height());
    viewBitmap_ = QImage(w, h, QImage::Format_RGB32);
    viewBitmap_.fill(Qt::black);
    camera_.SetWidth(w);
    camera_.SetHeight(h);
    camera_.Update();
    panel_->OnResize = [this](TPaintPanel* s) { vPicResize(s); };
    panel_->OnPaint = [this](TPaintPanel* s, QPainter& c) { vPicPaint(s, c); };
    panel_->OnMouseDown = [this](TPaintPanel* s, TMouseButton b, TShiftState sh, int x, int y) {
        vPicMouseDown(s, b, sh, x, y);
    };
    panel_->OnMouseMove = [this](TPaintPanel* s, TShiftState sh, int x, int y) { vPicMouseMove(s, sh, x, y); };
    panel_->OnMouseUp = [this](TPaintPanel* s, TMouseButton b, TShiftState sh, int x, int y) {
        vPicMouseUp(s, b, sh, x, y);
    };
    panel_->OnMouseWheel = [this](TPaintPanel* s, int delta, TShiftState, int x, int y) {
        vPicMouseWheel(s, delta, x, y);
    };
    panel_->OnDragOver = [this](TPaintPanel* s, QObject* src, int x, int y) { return vPicDragOver(s, src, x, y); };
    // A drop runs inside host_->Guarded; with no host it is ignored.
    panel_->OnDragDrop = [this](TPaintPanel* s, QObject* src, int x, int y) {
        if (host_)
            host_->Guarded([&] { vPicDragDrop(s, src, x, y); });
    };
}

// kind_ is 0 for the parallel views, 1 for iso and 2 for walkthrough, and it steers both the drags
// and the wheel. Modes 4 to 6 share one walkthrough camera and differ only in how vPicPaint draws
// (5 shaded, 6 textured). An unknown mode leaves the camera alone but is still stored.
void TVPic::SetMode(std::uint8_t mode)
{
    switch (mode) {
    case 0:
        name_ = "top";
        axisPair_ = 0;
        kind_ = 0;
        viewAxis_ = 3;
        camera_.SetDivisor(10.0);
        camera_.SetPerspective(false);
        camera_.SetPosition({0, 0, 32768});
        camera_.LookAt({0, 0, 0});
        camera_.SetParallelScale(0.3);
        camera_.Turn(180);
        break;
    case 1:
        name_ = "front";
        axisPair_ = 1;
        kind_ = 0;
        viewAxis_ = 2;
        camera_.SetDivisor(10.0);
        camera_.SetPerspective(false);
        camera_.SetPosition({0, -32768, 128});
        camera_.LookAt({0, 0, 128});
        camera_.SetParallelScale(0.5);
        break;
    case 2:
        name_ = "side";
        axisPair_ = 2;
        kind_ = 0;
        viewAxis_ = 1;
        camera_.SetDivisor(10.0);
        camera_.SetPerspective(false);
        camera_.SetPosition({-32768, 0, 0});
        camera_.LookAt({0, 0, 0});
        camera_.SetParallelScale(0.5);
        break;
    case 3:
        name_ = "iso";
        axisPair_ = 0;
        kind_ = 1;
        camera_.SetPosition({-512, -512, 1024});
        camera_.LookAt({0, 0, 512});
        camera_.SetParallelScale(1.0);
        camera_.SetDivisor(2.0);
        camera_.SetPerspective(true);
        camera_.SetLookDistance(1024);
        break;
    case 4:
    case 5:
    case 6:
        name_ = "walkthru";
        axisPair_ = 0;
        kind_ = 2;
        camera_.SetParallelScale(1.0);
        camera_.SetDivisor(2.0);
        // When keepCamera_ is set, the walkthrough camera keeps its place instead of jumping to
        // the player start. The flag is cleared below, so it covers this call only.
        if (!keepCamera_) {
            camera_.SetPerspective(true);
            TVec3 start{0, 0, 0};
            map_.PlayerStartOrigin(start);
            camera_.SetPosition(start);
            camera_.SetYaw(map_.PlayerStartAngle());
            camera_.SetPitch(0);
            camera_.SetLookDistance(1024);
        }
        break;
    default:
        break;
    }
    mode_ = mode;
    keepCamera_ = false;
    camera_.Update();
    // No repaint is requested while the map is loading.
    if (panel_ && !map_.Loading())
        panel_->update();
}

void TVPic::vPicResize(TPaintPanel* sender)
{
    if (!host_)
        return;
    const int w = std::max(1, sender->width());
    const int h = std::max(1, sender->height());
    TFastGraphBuffer& buffer = host_->WireBuffer();
    // The rasteriser draws for the largest pane; the buffer grows with it and the library is
    // started again on the moved picture.
    RastelNotePaneSize(w, h);
    camera_.SetWidth(w);
    camera_.SetHeight(h);
    camera_.Update();
    // The saved frame is replaced only when the size really changes, and it stays black until the
    // next paint fills it.
    if (viewBitmap_.width() != w || viewBitmap_.height() != h) {
        viewBitmap_ = QImage(w, h, QImage::Format_RGB32);
        viewBitmap_.fill(Qt::black);
    }
    RastelInitBuffer(buffer);
    SetRastelInitialised(true);
    sender->update();
}

void TVPic::vPicPaint(TPaintPanel* sender, QPainter& canvas)
{
    if (!host_)
        return;
    TFastGraphBuffer& buffer = host_->WireBuffer();
    const int w = sender->width();
    const int h = sender->height();
    // Both flags are set only around the synchronous repaint() calls in the mouse handlers.
    if (boxOverlay_ || activeFlash_) {
        // While the box is dragged only the box is drawn, over the saved frame.
        canvas.drawImage(0, 0, viewBitmap_);
        TCanvasTarget target(canvas);
        TQSizingHandle& handle = map_.SizingHandle();
        handle.SetCamera(&camera_);
        handle.DrawOn(target, camera_, DrawSettings().colors.SizingBox);
        if (activeFlash_)
            handle.DrawActiveHandle(65535, target);
        return;
    }
    // A buffer smaller than the pane, for example before any resize has arrived, is grown before
    // drawing.
    if (buffer.Width() < w || buffer.Height() < h) {
        RastelNotePaneSize(w, h);
        RastelInitBuffer(buffer);
        SetRastelInitialised(true);
    }
    TCanvasSink screen(canvas);
    TBitmapSink bitmap(viewBitmap_);
    const std::int32_t axis = host_->GridOn() ? axisPair_ : 3;
    // Shaded and textured frames need preparation with the current drag. Mode 6 without a texture
    // list falls back to wireframe.
    if (mode_ == 5 || mode_ == 6)
        PrepareRastelFrame(dragOperation_);
    if (mode_ == 5)
        map_.DrawShaded(camera_, buffer, &screen, axis, dragOperation_, &bitmap);
    else if (mode_ == 6 && host_->Textures())
        map_.DrawTextured(camera_, buffer, &screen, axis, dragOperation_, &bitmap, *host_->Textures());
    else
        map_.DrawWireframe(camera_, buffer, &screen, axis, dragOperation_, &bitmap);

    // The pane name and axis labels are drawn in the palette's button colour, with the name 4
    // pixels in from the top left.
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(QApplication::palette().color(QPalette::Button));
    const QFontMetrics metrics(canvas.font());
    auto text = [&](int x, int top, const std::string& s) {
        canvas.drawText(x, top + metrics.ascent(), QString::fromStdString(s));
    };
    if (!name_.empty())
        text(4, 4, name_);
    const TAxisLabels labels = AxisLabels(host_->LabelMode());
    if (labels.x.empty())
        return;
    // Right-aligns a label 4 pixels from the edge; a 30-pixel label in a 400-pixel pane starts at
    // x 366.
    auto rightX = [&](const std::string& s) {
        return w - metrics.horizontalAdvance(QString::fromStdString(s)) - 4;
    };
    if (name_ == "top") {
        text(w / 2, 4, labels.y);
        text(rightX(labels.x), h / 2, labels.x);
    } else if (name_ == "front") {
        text(w / 2, 4, labels.z);
        text(rightX(labels.x), h / 2, labels.x);
    } else if (name_ == "side") {
        text(w / 2, 4, labels.z);
        text(4, h / 2, labels.y);
    }
}

void TVPic::vPicMouseDown(TPaintPanel* sender, TMouseButton button, TShiftState shift, int x, int y)
{
    // A shift click only picks and starts no drag.
    if (shift & ssShift) {
        map_.PickAtScreen(camera_, x, y);
        return;
    }
    lastX_ = x;
    lastY_ = y;
    buttonDown_ = true;
    // The pointer is hidden for every drag, and vPicMouseMove keeps it near the centre.
    sender->setCursor(Qt::BlankCursor);
    // Ctrl pans in parallel views; in the other views the left button moves and any other button
    // raises. Alt zooms, orbits or walks by view kind, with non-left buttons raising.
    if (shift & ssCtrl) {
        RastelSystemSpeed();
        if (kind_ == 0)
            dragOperation_ = doPan;
        else
            dragOperation_ = button == mbLeft ? doMove : doRaise;
        return;
    }
    if (shift & ssAlt) {
        RastelSystemSpeed();
        if (kind_ == 0)
            dragOperation_ = doZoom;
        else if (kind_ == 1)
            dragOperation_ = button == mbLeft ? doOrbit : doRaise;
        else
            dragOperation_ = button == mbLeft ? doWalk : doRaise;
        return;
    }
    // Without modifiers, a selected object that is not worldspawn starts a box drag, and doBox
    // stays set even when no handle is hit.
    TQMovable* selected = map_.SelectedObject();
    if (selected && !selected->IsWorldspawn()) {
        dragOperation_ = doBox;
        TQSizingHandle& handle = map_.SizingHandle();
        handle.SetCamera(&camera_);
        if (handle.HandleAt(x, y, viewAxis_)) {
            // Qt paints only inside a paint event: the active handle is drawn by the next one.
            activeFlash_ = true;
            sender->repaint();
            activeFlash_ = false;
            return;
        }
    }
    // The right button cancels the drag and opens the host's pane menu at the click point.
    if (button == mbRight) {
        buttonDown_ = false;
        dragOperation_ = doNone;
        sender->unsetCursor();
        if (host_)
            host_->ShowPanePopup(this, sender->mapToGlobal(QPoint(x, y)));
    }
}

void TVPic::vPicMouseMove(TPaintPanel* sender, TShiftState shift, int x, int y)
{
    if (!buttonDown_)
        return;
    const int w = sender->width();
    const int h = sender->height();
    const int cx = w / 2;
    const int cy = h / 2;
    // The pointer is recentred once it leaves the middle half: in a 400 by 300 pane, that is more
    // than 100 from x 200 or more than 75 from y 150. The jump itself counts as no movement.
    if (std::abs(x - cx) > w / 4 || std::abs(y - cy) > h / 4) {
        // The hidden pointer goes back to the centre so that a drag has no limit.
        QCursor::setPos(sender->mapToGlobal(QPoint(cx, cy)));
        lastX_ = cx;
        lastY_ = cy;
        return;
    }
    const int dx = x - lastX_;
    const int dy = y - lastY_;
    switch (dragOperation_) {
    case doPan: {
        // At parallel scale 0.3, 1/0.3 ≈ 3.33 rounds to 3, so a 5-pixel move pans 15 units; the
        // factor never drops below 1.
        const int f = std::max(1, RoundEven(1.0 / camera_.ParallelScale()));
        camera_.MoveSideways(dx * f);
        camera_.MoveAlongUp(dy * f);
        break;
    }
    case doRaise: {
        TVec3 p = camera_.Position();
        p.z += dy;
        camera_.SetPosition(p);
        break;
    }
    case doMove:
        camera_.MoveAhead(2 * dy);
        camera_.MoveSideways(dx);
        break;
    case doZoom: {
        // Each pixel down scales by 1%, so dy 10 multiplies the scale by 1.1; the clamp matches
        // the wheel's.
        double s = camera_.ParallelScale() * (dy * 0.01 + 1.0);
        s = std::clamp(s, 0.005, 10.0);
        camera_.SetParallelScale(s);
        break;
    }
    case doOrbit: {
        TVec3 t;
        camera_.TargetPoint(t);
        const double d = camera_.LookDistance();
        // Five pixels turn one degree, truncated toward zero so dx -4 gives 0. Pitch stays in
        // 0..90 and yaw wraps, so -7 becomes 353. The camera's x and y are then put back at look
        // distance d from the target, shortened by sin(90 - pitch); z is unchanged.
        const int yaw = camera_.Yaw() + divTrunc(dx, 5);
        const int pitch = std::clamp(camera_.Pitch() - divTrunc(dy, 5), 0, 90);
        camera_.SetYaw(((yaw % 360) + 360) % 360);
        camera_.SetPitch(pitch);
        TVec3 p = camera_.Position();
        const int a = camera_.Yaw();
        p.x = t.x - CosDeg(a) * d * SinDeg(90 - pitch);
        p.y = t.y - SinDeg(a) * d * SinDeg(90 - pitch);
        camera_.SetPosition(p);
        break;
    }
    case doWalk:
        // Half the horizontal move turns the camera, and the vertical move goes ahead, so moving
        // the pointer up gives a positive step.
        camera_.Turn(divTrunc(lastX_ - x, 2));
        camera_.MoveAhead(lastY_ - y);
        break;
    case doBox: {
        TQSizingHandle& handle = map_.SizingHandle();
        handle.SetCamera(&camera_);
        // Screen y is flipped so that up counts as positive for the handle.
        handle.Drag(dx, lastY_ - y, viewAxis_, kind_, shift);
        lastX_ = x;
        lastY_ = y;
        // Only the box is redrawn, over the saved frame.
        boxOverlay_ = true;
        sender->repaint();
        boxOverlay_ = false;
        // The property panel follows the box live during the drag.
        if (host_)
            host_->FillProperties();
        return;
    }
    default:
        return;
    }
    // Camera changes are applied and repainted here, and the last position advances only for a
    // move that was used.
    camera_.Update();
    sender->update();
    lastX_ = x;
    lastY_ = y;
}

void TVPic::applyBox()
{
    TQMovable* object = map_.SelectedObject();
    if (!object)
        return;
    TQSizingHandle& handle = map_.SizingHandle();
    // A drag that would carry something out of the world is refused as a typed value is: the
    // object stays where it was. What lay outside already (an imported level) may still move.
    const TVec3 oldScale = object->Scale(), oldRotation = object->Rotation(), oldOrigin = object->Origin(),
                oldShear = object->Shear();
    // LeavesWorld returns empty text for an object inside the world, otherwise the text used in
    // the status message.
    const bool wasInside = LeavesWorld(*object).empty();
    auto refused = [&]() {
        const std::string where = wasInside ? LeavesWorld(*object) : std::string();
        if (where.empty())
            return false;
        // Only the fields this kind took from the handle are restored.
        object->SetOrigin(oldOrigin);
        if (object->Kind() != TMovableKind::Entity) {
            object->SetScale(oldScale);
            object->SetRotation(oldRotation);
            if (object->Kind() == TMovableKind::Brush)
                object->SetShear(oldShear);
        }
        if (host_) {
            host_->ShowStatus("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
            host_->FillProperties();
        }
        return true;
    };
    switch (object->Kind()) {
    case TMovableKind::Brush:
        object->SetScale(handle.Scale());
        object->SetOrigin(handle.Origin());
        object->SetRotation(handle.Rotation());
        object->SetShear(handle.Shear());
        break;
    case TMovableKind::Entity: {
        auto* entity = static_cast<TQEntity*>(object);
        // The entity origin is the handle centre minus the entity's box centre. The check runs
        // before the angle is written, so a refused entity keeps its old angle attribute.
        entity->SetOrigin(VectorSubtract(handle.Origin(), entity->BoxCentre()));
        if (refused())
            return;
        std::int32_t angle;
        // Handle yaws of 270 and 90 are stored as -1 and -2; any other yaw is stored as the
        // rounded z rotation.
        if (handle.AngleY() == 270)
            angle = -1;
        else if (handle.AngleY() == 90)
            angle = -2;
        else
            angle = static_cast<std::int32_t>(RoundCoord(handle.Rotation().z));
        entity->SetAngleAttribute(angle);
        break;
    }
    case TMovableKind::Group:
        object->SetScale(handle.Scale());
        object->SetOrigin(handle.Origin());
        object->SetRotation(handle.Rotation());
        break;
    default:
        break;
    }
    // Brushes and groups are checked after all their fields are set; an entity was already checked
    // above.
    if (object->Kind() != TMovableKind::Entity && refused())
        return;
    // The pointer is put back on the active handle's screen position, because it was hidden and
    // recentred during the drag.
    if (handle.HasActiveHandle() && panel_) {
        TPoint p;
        handle.GetHandleScreenPos(p);
        QCursor::setPos(panel_->mapToGlobal(QPoint(p.x, p.y)));
    }
    if (host_)
        host_->FillProperties();
    // The map counts as changed only once the box has been accepted.
    map_.SetModified(true);
}

void TVPic::vPicMouseUp(TPaintPanel* sender, TMouseButton, TShiftState, int, int)
{
    // A shift pick or a right-button menu leaves buttonDown_ false, so nothing happens here.
    if (!buttonDown_)
        return;
    if (dragOperation_ == doBox)
        applyBox();
    buttonDown_ = false;
    dragOperation_ = doNone;
    sender->unsetCursor();
    RastelSystemSpeed();
    // Every view is redrawn, since the camera or the map may have changed.
    if (host_)
        host_->RedrawViews();
}

void TVPic::vPicMouseWheel(TPaintPanel* sender, int delta, int x, int y)
{
    // A drag keeps the camera it started with.
    if (buttonDown_)
        return;
    // Parallel views zoom about the pointer, walkthrough moves ahead, and iso ignores the wheel.
    if (kind_ == 0)
        camera_.ZoomAbout(std::clamp(WheelZoomScale(camera_.ParallelScale(), delta), 0.005, 10.0), x, y);
    else if (kind_ == 2)
        camera_.MoveAhead(WheelWalkDistance(delta));
    else
        return;
    camera_.Update();
    sender->update();
}

bool TVPic::vPicDragOver(TPaintPanel*, QObject* source, int, int)
{
    // Only sources the host recognises as a template are accepted.
    return host_ && host_->TemplateSource(source) != TVPicHost::TemplateKind::None;
}

void TVPic::vPicDragDrop(TPaintPanel*, QObject* source, int, int)
{
    if (!host_)
        return;
    TVec3 ahead;
    // The camera target is the placement point when nothing is selected.
    camera_.TargetPoint(ahead);
    TQMovable* selected = map_.SelectedObject();
    // Saved so that a refused drop can restore the modified flag it had set.
    const bool wasModified = map_.Modified();
    // A template placed where it would leave the world (a view that looks beyond it, a far
    // scaled group) is taken out again, as a typed value out of the world is refused.
    auto outside = [&](TQMovable& placed) {
        const std::string where = LeavesWorld(placed);
        if (where.empty())
            return false;
        map_.SetModified(wasModified);
        host_->ShowStatus("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
        return true;
    };
    // The nearest group at or above the selection.
    auto enclosingGroup = [&]() -> TQGroup* {
        for (TQMovable* o = selected; o; o = o->Parent())
            if (o->Kind() == TMovableKind::Group)
                return static_cast<TQGroup*>(o);
        return nullptr;
    };
    switch (host_->TemplateSource(source)) {
    case TVPicHost::TemplateKind::Brush: {
        const TQBrush* tmpl = host_->CurrentBrushTemplate();
        if (!tmpl)
            return;
        TQMovable* container = nullptr;
        TVec3 origin{0, 0, 0};
        if (selected) {
            // A selected brush passes the brush to its parent, and any other selection takes it
            // directly. With nothing selected, the brush goes into entity 0 at the camera target;
            // with no entities either, nothing is placed.
            container = selected->Kind() == TMovableKind::Brush ? selected->Parent() : selected;
        } else if (map_.EntityCount() > 0) {
            container = map_.GetEntity(0);
            origin = ahead;
        }
        if (!container)
            return;
        TQBrush* brush = host_->NewTemplateBrush();
        map_.SetModified(true);
        if (container->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(container)->AddBrush(brush);
        else
            static_cast<TQEntity*>(container)->AddBrush(brush);
        brush->SetOrigin(origin);
        if (outside(*brush)) {
            if (container->Kind() == TMovableKind::Group)
                static_cast<TQGroup*>(container)->RemoveBrush(brush);
            else
                static_cast<TQEntity*>(container)->RemoveBrush(brush);
            // The brush has been removed from its container, so it is deleted here.
            delete brush;
            return;
        }
        map_.SetSelectedBrush(brush);
        host_->AddObjectNode(brush, container);
        break;
    }
    case TVPicHost::TemplateKind::Entity: {
        auto* entity = new TQEntity();
        if (!host_->AssignEntityTemplate(*entity)) {
            delete entity;
            return;
        }
        map_.SetModified(true);
        // The entity joins the nearest enclosing group of the selection, or else the map's top
        // level. Its origin is 0 when something is selected, otherwise the camera target.
        TQGroup* group = selected ? enclosingGroup() : nullptr;
        if (group)
            group->AddEntity(entity);
        else
            map_.AddEntity(entity);
        entity->SetOrigin(selected ? TVec3{0, 0, 0} : ahead);
        if (outside(*entity)) {
            if (group)
                group->RemoveEntity(entity);
            else
                map_.RemoveEntity(entity);
            delete entity;
            return;
        }
        host_->AddObjectNode(entity, group);
        break;
    }
    case TVPicHost::TemplateKind::Group: {
        const TQGroup* tmpl = host_->CurrentGroupTemplate();
        if (!tmpl)
            return;
        auto* group = new TQGroup();
        // A fresh copy of the template; with a selection it keeps the template's own origin.
        group->Assign(*tmpl);
        map_.SetModified(true);
        TQGroup* parent = selected ? enclosingGroup() : nullptr;
        if (parent)
            parent->AddGroup(group);
        else
            map_.AddGroup(group);
        if (!selected)
            group->SetOrigin(ahead);
        if (outside(*group)) {
            if (parent)
                parent->RemoveGroup(group);
            else
                map_.RemoveGroup(group);
            delete group;
            return;
        }
        host_->AddObjectNode(group, parent);
        break;
    }
    case TVPicHost::TemplateKind::None:
        return;
    }
    // Only a successful drop reaches this redraw.
    host_->RedrawViews();
}

void TVPic::CenterOn(const TVec3& o)
{
    // Parallel views slide their camera to face o at the same far distance along their axis. Other
    // modes shift the camera by the gap between the current target and o, keeping the view
    // direction: with the target at (0,0,0) and o at (64,0,0), the camera moves 64 along x.
    switch (mode_) {
    case 0:
        camera_.SetPosition({o.x, o.y, 32768});
        camera_.LookAt(o);
        camera_.Turn(180);
        break;
    case 1:
        camera_.SetPosition({o.x, -32768, o.z});
        camera_.LookAt(o);
        break;
    case 2:
        camera_.SetPosition({-32768, o.y, o.z});
        camera_.LookAt(o);
        break;
    default: {
        TVec3 ahead;
        camera_.TargetPoint(ahead);
        camera_.SetPosition(VectorAdd(camera_.Position(), VectorSubtract(o, ahead)));
        break;
    }
    }
    camera_.Update();
}

} // namespace vantor
