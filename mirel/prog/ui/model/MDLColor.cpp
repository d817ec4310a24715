/*
 * Implements a 256-cell palette picker on a TWinGSurface, with widthCount_ cells per row of
 * cellWidth_ by cellHeight_ pixels. The grid is rendered into an index buffer that is rebuilt only
 * when invalidated or resized. Each paint copies the buffer to the surface and frames the selected
 * cell in white. Colours come from MDLEditor's current colour map. An observer refreshes the
 * palette and usage marks on model, skin, palette or modification changes and follows the current
 * colour. Colours unused by the current skin may be blanked or crossed out, and clicking or
 * dragging picks a cell.
 */
#include "mirel/prog/ui/model/MDLColor.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace mirel {

using namespace orvik;

TWinGPaletteEdit::TWinGPaletteEdit(QWidget* parent) : TWinGSurface(parent)
{
    // Created here but attached only in Loaded, and only while observeMDL_ is set and the observer
    // still exists.
    observer_ = std::make_unique<TMDLObserver>(this);
    WireObserver();
    showCurrent_ = true;
    // Set before the cell sizes because both setters compute the bitmap size from it.
    widthCount_ = 16;
    SetCellHeight(16);
    SetCellWidth(16);
    RefreshPalette();
}

TWinGPaletteEdit::~TWinGPaletteEdit() = default;

void TWinGPaletteEdit::WireObserver()
{
    TMDLObserver& o = *observer_;
    o.OnCurrentColorChange = [this](TMDLObserver*) {
        if (showCurrent_)
            SetColorIndex(MDLEditor().CurrentColor);
    };
    o.OnCurrentSkinChange = [this](TMDLObserver*) {
        usageCheck();
        update();
    };
    o.OnMDLChange = [this](TMDLObserver*) {
        RefreshPalette();
        usageCheck();
        update();
    };
    o.OnModifyChange = [this](TMDLObserver*) {
        usageCheck();
        update();
    };
    o.OnPaletteChange = [this](TMDLObserver*) { RefreshPalette(); };
}

void TWinGPaletteEdit::Loaded()
{
    if (observeMDL_ && observer_) {
        observer_->Enabled = true;
        observer_->Attach();
    }
}

void TWinGPaletteEdit::SetCellHeight(int v)
{
    cellHeight_ = std::max(1, v); // the control divides by it
    // Rows round up: 16 per row gives 16 rows, and 10 per row gives (256 + 9) / 10 = 26 rows.
    SetBitmapHeight((256 + widthCount_ - 1) / widthCount_ * cellHeight_);
    UpdateBitmapSize(); // picks map through the bitmap's size before the first paint
    invalidateGrid();
}

void TWinGPaletteEdit::SetCellWidth(int v)
{
    cellWidth_ = std::max(1, v);
    SetBitmapWidth(widthCount_ * cellWidth_);
    UpdateBitmapSize();
    invalidateGrid();
}

void TWinGPaletteEdit::SetWidthCount(int v)
{
    // The clamp keeps the divisions above nonzero. Both sizes are set again because each bitmap
    // dimension depends on the count.
    widthCount_ = std::clamp(v, 1, 256);
    SetCellWidth(cellWidth_);
    SetCellHeight(cellHeight_);
}

void TWinGPaletteEdit::SetColorIndex(int v)
{
    colorIndex_ = v;
    if (OnColorIndexChange)
        OnColorIndexChange(this);
    update();
}

void TWinGPaletteEdit::SetMarkUnusedColors(bool v)
{
    markUnused_ = v;
    invalidateGrid();
    update();
}

void TWinGPaletteEdit::SetShowAllColors(bool v)
{
    showAll_ = v;
    invalidateGrid();
    update();
}

void TWinGPaletteEdit::SetShowCurrentColor(bool v)
{
    showCurrent_ = v;
    update();
}

void TWinGPaletteEdit::SetObserveMDL(bool v)
{
    observeMDL_ = v;
    // Without the observer, usage marks and picking into the editor also stop, since both require
    // observer_.
    if (!v)
        observer_.reset(); // not made again when switched back on
    invalidateGrid();
}

TRect TWinGPaletteEdit::CellRect(int index) const
{
    // The index wraps to 0 to 255, so -1 frames cell 255. Index 17 with 16 per row and 16 px cells
    // is column 1, row 1: 16,16 to 32,32.
    const int i = index & 255;
    const int left = (i % widthCount_) * cellWidth_;
    const int top = (i / widthCount_) * cellHeight_;
    return TRect{left, top, left + cellWidth_, top + cellHeight_};
}

TColor TWinGPaletteEdit::GetColor() const
{
    return MDLEditor().GetCurrentColorMap().Palette().ColorRef(colorIndex_);
}

void TWinGPaletteEdit::SetColor(TColor color)
{
    // Only the low 24 bits are matched against the palette.
    SetColorIndex(MDLEditor().GetCurrentColorMap().Palette().NearestIndex(color & 0xFFFFFF));
}

void TWinGPaletteEdit::RefreshPalette()
{
    SetPalette(MDLEditor().GetCurrentColorMap().Palette().Handle());
    invalidateGrid();
    // Another skin's palette (a Quake II model) shows at once, not at the next repaint.
    update();
}

bool TWinGPaletteEdit::UsageAvailable() const
{
    return observer_ && MDLEditor().ModelUsable() && MDLEditor().CurrentSkinIndex != -1 &&
           MDLEditor().GetCurrentSkin() != nullptr;
}

void TWinGPaletteEdit::usageCheck()
{
    // The grid depends on usage only when unused colours are hidden or marked.
    if (UsageAvailable() && !(showAll_ && !markUnused_))
        invalidateGrid();
}

void TWinGPaletteEdit::RebuildBitmap(int width, int height)
{
    gridW_ = width;
    gridH_ = height;
    grid_.assign(std::size_t(std::int64_t(width) * height), 0);
    std::array<std::uint32_t, 256> usage{};
    // In plain mode every cell shows its own colour and the skin's usage is not counted.
    const bool plain = !UsageAvailable() || (showAll_ && !markUnused_);
    if (!plain) {
        TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
        skin->CountColorUsage();
        usage = skin->ColorUsage;
    }
    // Unused cells are hidden by filling them with the palette entry nearest the button face
    // colour.
    const bool onlyUsed = !plain && !showAll_;
    const QColor face = QApplication::palette().color(QPalette::Button);
    const std::uint8_t faceIndex = static_cast<std::uint8_t>(
        MDLEditor().GetCurrentColorMap().Palette().NearestIndex(RGB(face.red(), face.green(), face.blue())));
    const std::uint8_t black =
        static_cast<std::uint8_t>(MDLEditor().GetCurrentColorMap().Palette().NearestIndex(RGB(0, 0, 0)));
    // Clips to the buffer, since cells can lie outside a surface smaller than the grid.
    auto put = [&](int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < gridW_ && y < gridH_)
            grid_[std::size_t(std::int64_t(y) * gridW_ + x)] = c;
    };
    for (int i = 0; i < 256; ++i) {
        const TRect r = CellRect(i);
        const std::uint8_t c = onlyUsed && usage[std::size_t(i)] == 0 ? faceIndex : std::uint8_t(i);
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                put(x, y, c);
    }
    if (!plain && markUnused_) {
        // Steps max(|dx|, |dy|) times and rounds each point, so an edge from 0 to 15 sets 16
        // pixels.
        auto line = [&](int x0, int y0, int x1, int y1) {
            const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int k = 0; k <= n; ++k) {
                const double t = n ? double(k) / n : 0;
                put(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), black);
            }
        };
        for (int i = 0; i < 256; ++i) {
            if (usage[std::size_t(i)] != 0)
                continue;
            const TRect r = CellRect(i);
            // Each unused cell gets its four edges and both diagonals in the palette's nearest
            // black.
            const int x0 = r.Left, y0 = r.Top, x1 = r.Left + cellWidth_ - 1, y1 = r.Top + cellHeight_ - 1;
            line(x0, y0, x1, y0);
            line(x1, y0, x1, y1);
            line(x1, y1, x0, y1);
            line(x0, y1, x0, y0);
            line(x0, y0, x1, y1);
            line(x1, y0, x0, y1);
        }
    }
    gridValid_ = true;
}

void TWinGPaletteEdit::PaintSurface(TWinGBitmap& surf)
{
    TWinGSurface::PaintSurface(surf);
    const int w = surf.Width(), h = surf.Height();
    // A size change also rebuilds, so a resize needs no explicit invalidation.
    if (!gridValid_ || gridW_ != w || gridH_ != h)
        RebuildBitmap(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(grid_.data() + std::size_t(std::int64_t(y) * w), w, surf.ScanLine(y));
    // The selection frame, drawn whatever ShowCurrentColor says.
    const TRect r = CellRect(colorIndex_);
    TWinGCanvas& c = surf.Canvas();
    c.Pen.Color = RGB(255, 255, 255);
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Right - 1, r.Top);
    c.LineTo(r.Right - 1, r.Bottom - 1);
    c.LineTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Left, r.Top);
}

void TWinGPaletteEdit::pick(int x, int y)
{
    // Points beyond the grid pick nothing rather than a colour of a wrapped index.
    if (x < 0 || y < 0 || x >= widthCount_ * cellWidth_)
        return;
    // x 40, y 20 with 16 px cells and 16 per row is row 1, column 2, so index 18.
    const int index = (y / cellHeight_) * widthCount_ + x / cellWidth_;
    // Rows past the last cell pick nothing: with 16 per row, row 16 starts at 256.
    if (index > 255)
        return;
    SetColorIndex(index);
    // The editor's colour is changed only while observing the model and showing the current
    // colour.
    if (observeMDL_ && showCurrent_ && observer_)
        MDLEditor().SetCurrentColor(static_cast<std::uint8_t>(index));
}

void TWinGPaletteEdit::HitSurface(TShiftState shift, int x, int y, bool& captureMove)
{
    TWinGSurface::HitSurface(shift, x, y, captureMove);
    pick(x, y);
    // Set after the base handler, so a press always asks for move capture.
    captureMove = true;
}

void TWinGPaletteEdit::HitMove(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture)
{
    TWinGSurface::HitMove(shift, x1, y1, x2, y2, releaseCapture);
    // Moves pick only while a button is held.
    if (shift & ssButtons)
        pick(x2, y2);
}

} // namespace mirel
