#pragma once
// The model palette as a grid of cells on an 8-bit surface: the selected colour framed in
// white, a click picks a colour, and when it observes the model it follows the hub's
// current colour and palette and can hide or cross out the colours the skin does not use.
#include <array>
#include <functional>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "orvik/mesh/qt/WinGSurf.h"

namespace mirel {

class TWinGPaletteEdit : public orvik::TWinGSurface {
    Q_OBJECT
public:
    explicit TWinGPaletteEdit(QWidget* parent = nullptr);
    ~TWinGPaletteEdit() override;

    int CellHeight() const { return cellHeight_; }
    void SetCellHeight(int v);
    int CellWidth() const { return cellWidth_; }
    void SetCellWidth(int v);
    int ColorIndex() const { return colorIndex_; }
    void SetColorIndex(int v);
    bool MarkUnusedColors() const { return markUnused_; }
    void SetMarkUnusedColors(bool v);
    bool ObserveMDL() const { return observeMDL_; }
    void SetObserveMDL(bool v);
    std::function<void(QObject* sender)> OnColorIndexChange;
    bool ShowAllColors() const { return showAll_; }
    void SetShowAllColors(bool v);
    bool ShowCurrentColor() const { return showCurrent_; }
    void SetShowCurrentColor(bool v);
    int WidthCount() const { return widthCount_; }
    void SetWidthCount(int v);

    orvik::TRect CellRect(int index) const;
    orvik::TColor GetColor() const;
    void SetColor(orvik::TColor color);
    // After the owner has made its settings: attaches the observer when ObserveMDL is set.
    void Loaded();
    void RefreshPalette();
    bool UsageAvailable() const;
    bool GridValid() const { return gridValid_; }
    orvik::TMDLObserver* Observer() const { return observer_.get(); }

protected:
    void PaintSurface(orvik::TWinGBitmap& surf) override;
    void HitSurface(orvik::TShiftState shift, int x, int y, bool& captureMove) override;
    void HitMove(orvik::TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture) override;

private:
    void WireObserver();
    void usageCheck();
    void RebuildBitmap(int width, int height);
    void pick(int x, int y);
    void invalidateGrid() { gridValid_ = false; }

    std::vector<std::uint8_t> grid_; // the drawn cells, one byte a pixel
    int gridW_ = 0, gridH_ = 0;
    bool gridValid_ = false;
    int cellHeight_ = 16, cellWidth_ = 16, colorIndex_ = 0;
    bool markUnused_ = false;
    std::unique_ptr<orvik::TMDLObserver> observer_;
    bool observeMDL_ = false;
    bool showAll_ = false, showCurrent_ = true;
    int widthCount_ = 16;
};

} // namespace mirel
