#pragma once
// The "Frame Editor" page of the preferences dialog: the settings all 3-D panes share
// that the frame editor's tool bar does not switch (frame rate, colours, grid and
// snapping, vertex pads, the animation recorder's settings). The frame editor window
// copies them into its panes and back.
#include <QWidget>

#include "mirel/prog/ui/qt/FormEx.h"
#include "orvik/foundation/core/OrvikTypes.h"

class QCheckBox;
class QToolButton;

namespace mirel {

class TColorButton;
class TEditCardinal;
class TEditReal;

class TFrameViewerOptions : public TFormEx {
    Q_OBJECT
public:
    explicit TFrameViewerOptions(QWidget* parent = nullptr);
    ~TFrameViewerOptions() override;

    // The colour rows, in the order of their stored values.
    enum TColorRow {
        crAnimBackground,
        crBackground,
        crSkeleton,
        crBoundingBox,
        crLines,
        crGroundPlane,
        crSelection,
        crTriangleBack,
        crTriangleFront,
        crVertex,
        ColorRowCount
    };

    TEditReal* GridXEdt = nullptr;
    TEditReal* GridYEdt = nullptr;
    TEditReal* GridZEdt = nullptr;
    QCheckBox* SnapToGridCheck = nullptr;
    QCheckBox* SmallVertexCheck = nullptr;
    TEditCardinal* FrameRateEdt = nullptr;
    TEditCardinal* AnimMaxColorsEdt = nullptr;
    TEditCardinal* AnimFrameRateEdt = nullptr;
    QCheckBox* AnimTransparentBackgroundCheck = nullptr;
    // Per colour row: the speed button with the "R:G:B" caption and the swatch.
    QToolButton* ColorBtns[ColorRowCount] = {};
    TColorButton* ColorButtons[ColorRowCount] = {};

    orvik::TColor Color(TColorRow row) const { return colors_[row]; }
    void SetColor(TColorRow row, orvik::TColor color);

    int FrameRate() const;
    void SetFrameRate(int value);
    double GridX() const;
    double GridY() const;
    double GridZ() const;
    void SetGridX(double value);
    void SetGridY(double value);
    void SetGridZ(double value);
    bool SnapToGrid() const;
    void SetSnapToGrid(bool value);
    bool SmallVertices() const;
    void SetSmallVertices(bool value);
    int AnimFrameRate() const;
    void SetAnimFrameRate(int value);
    int AnimMaxColors() const;
    void SetAnimMaxColors(int value);
    bool AnimTransparent() const;
    void SetAnimTransparent(bool value);

    // A row's speed button, swatch or colour pop-up reporting (by the sender).
    void ColorRowClick(TColorRow row, QObject* sender);

    void ReadSettings();
    void WriteSettings();
    // Writes the settings; the program calls it when it closes, since an embedded page
    // gets no close event of its own.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    orvik::TColor colors_[ColorRowCount] = {};
};

// The one options page, or null.
extern TFrameViewerOptions* FrameViewerOptions;

} // namespace mirel
