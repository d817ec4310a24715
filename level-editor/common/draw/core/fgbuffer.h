#pragma once
// The shared off-screen picture of 8-bit palette indices that every wireframe view draws into
// and the rasteriser writes its shaded and textured frames into: rows bottom-up, each exactly
// width bytes, width and height multiples of 4, growing only.
#include "level-editor/common/vcore/palette.h"

#include <cstdint>
#include <vector>

namespace vantor {

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The colours of a picture without a palette: the system's reserved entries around a grey ramp.
const TPaletteColors& DefaultDrawColors();

// Red in the low byte, then green and blue.
void SplitRGB(std::uint32_t colour, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// What the selection box and the map objects draw on: the off-screen buffer, or a window's
// canvas on the Qt side. Pixel coordinates: x to the right, y downward, (0, 0) top-left.
class TDrawTarget {
public:
    virtual ~TDrawTarget() = default;
    // A 32-bit RGB colour (red in the low byte) for every later drawing.
    virtual void SetColor(std::uint32_t colour) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line from the pen to (x, y); the pen moves there.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // The rectangle with both corners included.
    virtual void FillBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // The ellipse centred in the box (corners as given), half-axes (x2 - x1) div 2, (y2 - y1) div 2.
    virtual void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // The filled triangle of the first three points; fewer than three draw nothing.
    virtual void Polygon(const TPoint* points, int count) = 0;
};

class TFastGraphBuffer : public TDrawTarget {
public:
    // Neither side is ever made larger than this: a pane cannot be larger, and a damaged size
    // must not ask for gigabytes.
    static constexpr std::int32_t kMaxSide = 16384;

    // 128 x 128, drawing colour 255, background 0, no picture yet.
    TFastGraphBuffer() = default;
    TFastGraphBuffer(const TFastGraphBuffer&) = delete;
    TFastGraphBuffer& operator=(const TFastGraphBuffer&) = delete;

    // Makes the picture at the stored size rounded up to multiples of 4, filled with 0.
    void CreateBuffer();
    void FreeBuffer();
    // The game palette (not owned; none gives the default colour table). Re-makes the picture.
    void SetPalette(const TQPalette* palette);
    const TQPalette* Palette() const { return palette_; }
    // Each side grows to the given one when that is larger; the picture is then re-made (its
    // pixels move: the rasteriser must be given the new address). It never shrinks.
    void EnsureSize(std::int32_t width, std::int32_t height);

    // The first byte of the picture (the bottom row), or nullptr when there is none.
    std::uint8_t* GetPixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const std::uint8_t* GetPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    bool HasPicture() const { return !pixels_.empty(); }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The index at pixel (x, y), y downward; 0 outside the picture.
    std::uint8_t PixelAt(std::int32_t x, std::int32_t y) const;

    // The 256 colours the picture is shown with: the palette's display colours, or without a
    // palette the system's reserved colours around a grey ramp.
    const TPaletteColors& Colors() const;
    // The palette index of an RGB value (nearest colour of Colors()).
    std::uint8_t ColorIndex(std::uint32_t colour) const;

    // Fills the picture with the background; later drawing uses the background until SetColor.
    void Clear();
    void SetColor(std::uint32_t colour) override;
    void SetBackColor(std::uint32_t colour);
    std::uint8_t DrawingColor() const { return drawingColour_; }
    std::uint8_t BackgroundColor() const { return backgroundColour_; }
    std::uint8_t CurrentColor() const { return currentColour_; }

    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void FillBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Polygon(const TPoint* points, int count) override;
    TPoint PenPosition() const { return {penX_, penY_}; }

private:
    std::uint8_t nearestIndex(std::uint32_t colour) const;
    void plot(std::int64_t x, std::int64_t y);
    void span(std::int64_t y, std::int64_t x1, std::int64_t x2);

    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
    std::int32_t width_ = 128;
    std::int32_t height_ = 128;
    const TQPalette* palette_ = nullptr;
    std::uint8_t drawingColour_ = 255;
    std::uint8_t backgroundColour_ = 0;
    std::uint8_t currentColour_ = 255;
    // The last colour asked of ColorIndex and its answer for the current palette.
    mutable bool lastColourKnown_ = false;
    mutable std::uint32_t lastColour_ = 0;
    mutable std::uint8_t lastColourIndex_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace vantor
