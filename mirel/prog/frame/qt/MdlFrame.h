#pragma once
// One 3-D view of the model in the frame editor: the zoomable surface showing the frame
// the view logic (MdlFrameCore.h) paints, its mouse tools, playback on its own animation
// thread, GIF recording through its recorder and its settings in the registry.
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "orvik/mesh/core/CtrlsEx.h"
#include "mirel/prog/gif/GifRecorder.h"
#include "mirel/prog/frame/core/MdlFrameCore.h"
#include "orvik/mesh/qt/WinGSurf.h"

class QMenu;

namespace mirel {

class TMDLFramePaintBox : public orvik::TWinGSurface, public TMDLFrameView {
    Q_OBJECT
public:
    // hub: the editor hub to follow (the program's one hub when none is given).
    explicit TMDLFramePaintBox(QWidget* parent = nullptr, orvik::TMDLEditor* hub = nullptr);
    ~TMDLFramePaintBox() override;

    // Enables the change observer and attaches it to the hub.
    void Loaded();
    void LoadSettings();
    void SaveSettings();
    std::string SettingsKey() const;

    void RecordAnimation(const std::string& fileName);
    void SaveSnapshot(const std::string& fileName);
    void SaveSnapshotToStream(orvik::TStream& stream);

    // The screen cursor number last set (0: none yet).
    int CursorNumber() const { return cursorNumber_; }
    QMenu* PopupMenu = nullptr;
    std::function<void()> OnBoundsChanged;

    TGifAnimationRecorder Recorder;
    QTimer RefreshTimer;
    std::unique_ptr<orvik::TAnimationTimerThread> AnimationThread;

    // Public for the frame editor window and tests.
    void PaintSurface(orvik::TWinGBitmap& bitmap) override;
    void HitSurface(orvik::TShiftState shift, int x, int y, bool& captureMove) override;
    void HitMove(orvik::TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture) override;
    void HitRelease(orvik::TShiftState shift, int x, int y) override;

protected:
    void PaintAdornments(orvik::TWinGBitmap& bitmap) override;
    void UpdateBounds(int left, int top, int width, int height) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The view's window side.
    void RepaintNow() override;
    int ControlWidth() const override { return width(); }
    int ControlHeight() const override { return height(); }
    orvik::TWinGBitmap& SurfaceBitmap() override { return Bitmap(); }
    void ApplyCursor(int number) override;
    void SetRefreshTimer(bool enabled) override;
    void AddDirty(const orvik::TRect& rect) override { AddDirtyRect(rect); }
    double PaintImmediately(bool dirtyOnly) override;
    void ClearToBackground() override;
    void ResizeBitmap() override;
    void SetThreadEnabled(bool value) override;
    bool ThreadEnabled() const override;
    void SetThreadTarget(int ms) override;

private:
    void sizeBitmapTo(int controlWidth, int controlHeight);
    int cursorNumber_ = 0;
    bool constructed_ = false;
};

} // namespace mirel
