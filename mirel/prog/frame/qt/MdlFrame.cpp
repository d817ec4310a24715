/*
 * The Qt frame pane, which joins a TWinGSurface widget to the window-free TMDLFrameView and fills
 * in the view's hooks with Qt calls, the surface base and the animation thread. A paint draws the
 * base surface, then PaintFrame, then the view label on top. Each mouse hit goes to the base first
 * and then to the view's press, move or release gesture, while raw Qt events track the last mouse
 * point, the hover cursor and the right-click menu. Each pane keeps its resolution, paint mode and
 * side under its own registry key. The constructed_ flag stops resize events from sizing the
 * bitmap until the constructor has wired everything.
 */
#include "mirel/prog/frame/qt/MdlFrame.h"

#include <QDropEvent>
#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <exception>

#include "orvik/mesh/qt/CtrlsExQt.h"
#include "mirel/prog/ui/qt/mdlcursors.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

namespace {

const char* const RegistryRoot = "Software\\Ondrel\\Mirel\\3.10\\";

} // namespace

// The recorder renders each frame through the view and asks the hub for the scene range and colour
// map, and the refresh timer calls RefreshTimerTick every 100 ms.
TMDLFramePaintBox::TMDLFramePaintBox(QWidget* parent, TMDLEditor* hub) : TWinGSurface(parent), TMDLFrameView(hub)
{
    // Files dragged from the desktop go to the window (a model opens, a picture becomes a skin),
    // as everywhere else in it; DropFile merges a model at a point for a drag of the program's own.
    resize(105, 105);
    BackgroundColor = clPaneBackground;
    Recorder.OnRenderFrame = [this](std::int32_t frame, TWinGBitmap& bitmap, TRect& rect) {
        RenderFrameForRecorder(frame, bitmap, rect);
    };
    Recorder.OnGetScene = [this] {
        TMDLEditor& h = Hub();
        return TRecorderScene{h.SceneFirstFrame, h.SceneLastFrame, h.ColorMap.get()};
    };
    RefreshTimer.setInterval(100);
    connect(&RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTick(); });
    AnimationThread = std::make_unique<TAnimationTimerThread>(MainThreadPost());
    AnimationThread->SetOnTick([this](TAnimationTimerThread*) { AnimationTick(); });
    // Set only after the callbacks exist, so the resize to 105 above returned early in
    // resizeEvent; the bitmap is sized explicitly on the next line.
    constructed_ = true;
    sizeBitmapTo(width(), height());
    UpdatePalette();
    SetCursorForTool();
}

TMDLFramePaintBox::~TMDLFramePaintBox()
{
    // The thread ends first, so no tick reaches a pane being taken apart.
    AnimationThread.reset();
    RefreshTimer.stop();
}

// Hub change events reach this view only after this call enables the observer and registers it.
void TMDLFramePaintBox::Loaded()
{
    Observer.Enabled = true;
    Hub().AddObserver(&Observer);
}

std::string TMDLFramePaintBox::SettingsKey() const
{
    // Appending the pane number gives each pane its own key, so panes do not overwrite each
    // other's settings.
    return std::string(RegistryRoot) + "Frame Edit Pane " + std::to_string(PaneNumber);
}

void TMDLFramePaintBox::LoadSettings()
{
    const plat::RegistryKey key(SettingsKey());
    // The frame editor offers 10 to 100 percent; a damaged value stays within that.
    SetResolution(std::clamp(key.readInteger("Resolution", Resolution), 10, 100));
    PaintMode = std::uint8_t(std::clamp(key.readInteger("PaintMode", PaintMode), 0, 3));
    // Default sides by pane number: pane 0 shows side 1, pane 1 side 4, pane 2 side 5, pane 3 side
    // 0, and any other number side 0.
    static const int sides[4] = {1, 4, 5, 0};
    const int def = PaneNumber >= 0 && PaneNumber <= 3 ? sides[PaneNumber] : 0;
    SetShowSide(std::clamp(key.readInteger("ShowSide", def), 0, 7));
}

void TMDLFramePaintBox::SaveSettings()
{
    plat::RegistryKey key(SettingsKey());
    key.writeInteger("Resolution", Resolution);
    key.writeInteger("PaintMode", PaintMode);
    key.writeInteger("ShowSide", ShowSide);
}

void TMDLFramePaintBox::RecordAnimation(const std::string& fileName)
{
    // Nothing is recorded without a usable model or when the scene has no frames.
    if (!IsModelUsable() || Hub().CurrentSceneFrameCount() < 1)
        return;
    // The recorder is cleared on both paths; a failure is passed on to the caller only after the
    // clear.
    try {
        Recorder.Record(fileName, Bitmap().Width(), Bitmap().Height());
    } catch (...) {
        Recorder.Clear();
        throw;
    }
    Recorder.Clear();
}

void TMDLFramePaintBox::SaveSnapshot(const std::string& fileName) { Bitmap().SaveToFile(fileName); }

void TMDLFramePaintBox::SaveSnapshotToStream(TStream& stream) { Bitmap().SaveToStream(stream); }

// ---- painting

void TMDLFramePaintBox::PaintSurface(TWinGBitmap& bitmap)
{
    // The frame is painted over whatever the base surface drew first.
    TWinGSurface::PaintSurface(bitmap);
    PaintFrame(bitmap);
}

void TMDLFramePaintBox::PaintAdornments(TWinGBitmap& bitmap)
{
    TWinGSurface::PaintAdornments(bitmap);
    // The label is left out during playback, and it is drawn white when the pane has focus and
    // grey otherwise.
    if (Playing() || !ViewDescr)
        return;
    QPainter painter(this);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Focused ? QColor(255, 255, 255) : QColor(192, 192, 192));
    painter.drawText(QRect(10, 10, std::max(width() - 10, 1), std::max(height() - 10, 1)),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(ViewLabel()));
}

void TMDLFramePaintBox::RepaintNow() { repaint(); }

double TMDLFramePaintBox::PaintImmediately(bool dirtyOnly)
{
    // DirtyPending is true only for this one repaint, and the result is the surface's own measured
    // paint time.
    DirtyPending = dirtyOnly;
    repaint();
    DirtyPending = false;
    return PaintTime();
}

void TMDLFramePaintBox::ClearToBackground()
{
    Bitmap().Canvas().Brush.Color = BackgroundColor;
    Bitmap().Canvas().FillRect(Rect(0, 0, Bitmap().Width(), Bitmap().Height()));
}

void TMDLFramePaintBox::ApplyCursor(int number)
{
    cursorNumber_ = number;
    setCursor(ScreenCursor(number));
}

void TMDLFramePaintBox::SetRefreshTimer(bool enabled)
{
    if (enabled)
        RefreshTimer.start();
    else
        RefreshTimer.stop();
}

// ---- sizing

void TMDLFramePaintBox::sizeBitmapTo(int controlWidth, int controlHeight)
{
    // Resolution is a percentage with a floor of 1, and the product is taken in 64 bits. For
    // example, a 640 by 480 control at 50 percent gives a 320 by 240 bitmap; the width never drops
    // below 4 and the height never below 1.
    const int r = std::max(Resolution, 1);
    SetBitmapWidth(std::max(4, int((long long)controlWidth * r / 100)));
    SetBitmapHeight(std::max(1, int((long long)controlHeight * r / 100)));
    UpdateBitmapSize();
}

void TMDLFramePaintBox::ResizeBitmap() { sizeBitmapTo(width(), height()); }

void TMDLFramePaintBox::UpdateBounds(int left, int top, int w, int h)
{
    TWinGSurface::UpdateBounds(left, top, w, h);
    if (OnBoundsChanged)
        OnBoundsChanged();
}

void TMDLFramePaintBox::resizeEvent(QResizeEvent* event)
{
    TWinGSurface::resizeEvent(event);
    if (!constructed_)
        return;
    // The old size is read before resizing so the centre can scale in proportion: centre X 320 in
    // a 640-wide bitmap becomes 160 when the bitmap shrinks to 320.
    const int oldW = Bitmap().Width(), oldH = Bitmap().Height();
    sizeBitmapTo(width(), height());
    // The first sizing with a model centres it; later ones keep the picture's place.
    if (ViewCenterX == 0) {
        ResetView();
    } else {
        if (oldW > 0)
            ViewCenterX = int((long long)ViewCenterX * Bitmap().Width() / oldW);
        if (oldH > 0)
            ViewCenterY = int((long long)ViewCenterY * Bitmap().Height() / oldH);
    }
}

// ---- mouse

void TMDLFramePaintBox::HitSurface(TShiftState shift, int x, int y, bool& captureMove)
{
    // The base surface handles each hit before the view's gesture code, for press, move and
    // release alike.
    TWinGSurface::HitSurface(shift, x, y, captureMove);
    PressAction(shift, x, y, captureMove);
}

void TMDLFramePaintBox::HitMove(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture)
{
    TWinGSurface::HitMove(shift, x1, y1, x2, y2, releaseCapture);
    MoveAction(shift, x1, y1, x2, y2);
}

void TMDLFramePaintBox::HitRelease(TShiftState shift, int x, int y)
{
    TWinGSurface::HitRelease(shift, x, y);
    ReleaseAction(shift, x, y);
}

void TMDLFramePaintBox::mousePressEvent(QMouseEvent* event)
{
    TWinGSurface::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    // Stored in control coordinates, not bitmap coordinates.
    LastMouse = Point(p.x(), p.y());
}

void TMDLFramePaintBox::mouseMoveEvent(QMouseEvent* event)
{
    TWinGSurface::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    // The hover cursor is applied only when HoverCursor gives a positive number and the camera
    // tool is not active.
    if (const int n = HoverCursor(p.x(), p.y()); n > 0 && CurrentTool() != ToolCamera)
        ApplyCursor(n);
}

void TMDLFramePaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    TWinGSurface::mouseReleaseEvent(event);
    // The menu opens at the release point, and RightClick is cleared either way so the next
    // release starts fresh.
    if (RightClick && PopupMenu)
        PopupMenu->popup(mapToGlobal(event->position().toPoint()));
    RightClick = false;
}

// ---- dropping a model file

// ---- playback thread

void TMDLFramePaintBox::SetThreadEnabled(bool value)
{
    // Without a thread these calls do nothing, and ThreadEnabled reports false.
    if (AnimationThread)
        AnimationThread->SetEnabled(value);
}

bool TMDLFramePaintBox::ThreadEnabled() const { return AnimationThread && AnimationThread->Enabled(); }

void TMDLFramePaintBox::SetThreadTarget(int ms)
{
    if (AnimationThread)
        AnimationThread->TargetInterval = ms;
}

} // namespace mirel
