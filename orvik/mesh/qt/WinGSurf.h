#pragma once
// The control on which the model editor shows an 8-bit picture: views draw into its
// TWinGBitmap, the surface copies the picture scaled into its area, keeps the picture's
// size by a fitting mode, reports pointer presses, drags and releases in picture
// coordinates, and times each repaint. TWinGBackPanel and TWinGScrollBox are containers
// that do not erase behind their children.
#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/mesh/core/WinGSurfCore.h"

namespace orvik {

class TWinGSurface : public QWidget {
    Q_OBJECT
public:
    using THitMoveEvent = std::function<void(QObject* sender, TShiftState shift, int x1, int y1, int x2, int y2,
                                             bool& releaseCapture)>;
    using THitReleaseEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y)>;
    using THitSurfaceEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y, bool& captureMove)>;
    using TPaintSurfaceEvent = std::function<void(QObject* sender, TWinGBitmap& surf)>;

    explicit TWinGSurface(QWidget* parent = nullptr);
    ~TWinGSurface() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int AutoSizeZoomPctg() const { return zoom_; }
    void SetAutoSizeZoomPctg(int value);
    // Not owned; stretched behind the picture when the background is erased.
    TWinGBitmap* BackgroundBitmap = nullptr;
    TColor BackgroundColor = RGB(0, 0, 0);
    TWinGBitmap& Bitmap() { return *bitmap_; }
    TBitmapFitting BitmapFitting() const { return fitting_; }
    void SetBitmapFitting(TBitmapFitting value);
    int BitmapHeight() const { return bitmapHeight_; }
    void SetBitmapHeight(int value);
    int BitmapWidth() const { return bitmapWidth_; }
    void SetBitmapWidth(int value);
    bool EraseBackground() const { return erase_; }
    void SetEraseBackground(bool value);

    THitMoveEvent OnHitMove;
    THitReleaseEvent OnHitRelease;
    THitSurfaceEvent OnHitSurface;
    TPaintSurfaceEvent OnPaintAdornments, OnPaintSurface;

    // Set before a repaint when only the dirty rectangle needs copying.
    bool DirtyPending = false;
    const TRect& DirtyRect() const { return dirty_; }
    // The dirty rectangle becomes the given one joined with the previous one given.
    void AddDirtyRect(const TRect& rect);
    void SetPalette(const HPALETTE& palette) { bitmap_->SetPalette(palette); }
    void UpdateBitmapSize();
    // Moves and sizes the control through UpdateBounds.
    void SetBounds(int left, int top, int width, int height) { UpdateBounds(left, top, width, height); }
    // Milliseconds the last repaint took.
    double PaintTime() const { return paintTime_; }
    bool Captured() const { return tracker_.Captured(); }

protected:
    virtual void HitMove(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture);
    virtual void HitRelease(TShiftState shift, int x, int y);
    virtual void HitSurface(TShiftState shift, int x, int y, bool& captureMove);
    virtual void PaintAdornments(TWinGBitmap& surf);
    virtual void PaintSurface(TWinGBitmap& surf);
    virtual void UpdateBounds(int left, int top, int width, int height);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TShiftState shiftOf(QMouseEvent* event, bool dbl = false) const;
    TPoint toPicture(QMouseEvent* event) const;
    void reapplyBounds() { UpdateBounds(x(), y(), width(), height()); }

    bool autoSize_ = false;
    int zoom_ = 100;
    std::unique_ptr<TWinGBitmap> bitmap_;
    TBitmapFitting fitting_ = bfNone;
    int bitmapHeight_ = 0;
    int bitmapWidth_ = 0;
    TRect dirty_;
    bool erase_ = true;
    TRect lastRect_;
    TSurfaceHitTracker tracker_;
    double paintTime_ = 0;
};

// A panel that never erases its background (its children cover it).
class TWinGBackPanel : public QWidget {
    Q_OBJECT
public:
    explicit TWinGBackPanel(QWidget* parent = nullptr);
};

// A scroll box whose background erase fills only the area its children leave uncovered.
class TWinGScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TWinGScrollBox(QWidget* parent = nullptr);
    TColor Color = RGB(192, 192, 192);

protected:
    bool viewportEvent(QEvent* event) override;
};

} // namespace orvik
