#pragma once
// The control on which the current skin is shown and edited: the skin drawn through a
// display palette (player colours and gamma), the skin mesh on top, and the mouse turned
// into the current tool's action (zoom, skin vertex selection and dragging, pen, dropper,
// flood fill).
#include <QTimer>
#include <functional>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "orvik/colour/WinGPal.h"
#include "orvik/mesh/qt/WinGSurf.h"

namespace mirel {

class TMDLTextureImage : public orvik::TWinGSurface {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TMDLTextureImage(QWidget* parent = nullptr);
    ~TMDLTextureImage() override;

    // Registers the observer with the hub and sizes the bitmap.
    void Loaded();

    bool ShowTriangles() const { return showTriangles_; }
    void SetShowTriangles(bool value);
    bool ShowVertices() const { return showVertices_; }
    void SetShowVertices(bool value);
    TNotifyEvent OnBoundsChanged;
    TNotifyEvent OnZoomed;

    bool HitBackCopy = false;
    int HitIndex = -1;
    orvik::TColor LineColor = 0xFFFFFF;
    std::unique_ptr<orvik::TMDLObserver> Observer;
    bool Dragged = false;
    orvik::TColor SelectionColor = 0xFF0000;
    orvik::TRect RubberBand;
    bool SmallVertices = false;
    QTimer* RepaintTimer = nullptr;
    orvik::TColor VertexColor = 0x000000;
    orvik::TWinGPalette DisplayPalette;
    bool Zooming = false;

    void SizeBitmap();
    void UpdateDisplayPalette();
    void UpdatePalette();
    void SetToolCursor();
    void ZoomIn();
    void ZoomOut();
    void SetZoom(int percent);
    bool HitTest(orvik::TShiftState shift, int x, int y);
    void DragStep(bool hit, int x, int y, bool ctrl);
    void SelectInRubberBand();

    // Test access to the gesture the surface reports in bitmap coordinates.
    void PressAt(orvik::TShiftState shift, int x, int y, bool& capture) { HitSurface(shift, x, y, capture); }
    void MoveTo(orvik::TShiftState shift, int x1, int y1, int x2, int y2, bool& release)
    {
        HitMove(shift, x1, y1, x2, y2, release);
    }
    void ReleaseAt(orvik::TShiftState shift, int x, int y) { HitRelease(shift, x, y); }
    // Paints the overlay into the surface bitmap as a repaint would.
    void PaintNow() { PaintSurface(Bitmap()); }

protected:
    void HitMove(orvik::TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture) override;
    void HitRelease(orvik::TShiftState shift, int x, int y) override;
    void HitSurface(orvik::TShiftState shift, int x, int y, bool& captureMove) override;
    void PaintSurface(orvik::TWinGBitmap& surf) override;
    void UpdateBounds(int left, int top, int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void WireObserver();
    bool usable() const;
    orvik::TPoint skinPixel(int x, int y) const;
    int backSkinX(int x) const;
    void pickColor(int sx, int sy);
    void fireZoomed();

    bool showTriangles_ = true;
    bool showVertices_ = true;
    orvik::TPoint pressPoint_;
};

} // namespace mirel
