#pragma once
// The 8-bit, palette-indexed bitmap of the model editor: directly addressed pixel
// memory (rows bottom-up, each row a multiple of 4 bytes), a 256-entry colour table,
// a row table with row 0 at the top, a stream view of the pixels, our own fill, line
// and stretched-copy primitives, and reading and writing as an 8-bit Windows bitmap file.
// The screen shows it through a QImage with a colour table (see WinGQt.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/foundation/core/Streams.h"

namespace orvik {

class EWinGError : public Exception {
public:
    using Exception::Exception;
};
class EBitmapFormatError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void WinGError(const std::string& text);
[[noreturn]] void BitmapFormatError(const std::string& text);

// A logical palette: the entries a palette handle carries (red, green, blue, flags).
struct PALETTEENTRY {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    friend bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};
struct TLogPalette {
    std::vector<PALETTEENTRY> Entries;
};
// A palette handle: shared and immutable; empty (null) means no palette.
using HPALETTE = std::shared_ptr<const TLogPalette>;
HPALETTE CreatePalette(std::vector<PALETTEENTRY> entries);
// Copies up to count entries from first on; returns how many were copied (0 on failure).
int GetPaletteEntries(const HPALETTE& palette, int first, int count, PALETTEENTRY* out);

struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 8;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// The header and its colour table (RGBQUAD values: blue in the low byte, then green, red, 0).
struct TBitmapInfo {
    BITMAPINFOHEADER bmiHeader;
    std::array<std::uint32_t, 256> bmiColors{};
};

// A 32-bit target for stretched copies (the screen side): 0xFFRRGGBB pixels, rows top-down.
struct TRGBTarget {
    std::uint32_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0; // in pixels
};

// A fixed-size stream view of the pixel memory: writes never grow it.
class TWinGBitStream : public TStream {
public:
    void SetMemory(std::uint8_t* memory, std::int64_t size);
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() override { return size_; }
    std::uint8_t* Memory() { return mem_; }

private:
    std::uint8_t* mem_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
};

class TWinGBitmap;

// Drawing on the bitmap: a brush for fills and a pen for lines. Colours are platform
// colour values: a palette index (PaletteIndex(i)) is taken as it is; any other colour
// becomes the nearest entry of the bitmap's colour table.
class TWinGCanvas {
public:
    explicit TWinGCanvas(TWinGBitmap& bitmap) : bitmap_(bitmap) {}
    struct {
        TColor Color = RGB(255, 255, 255);
    } Brush;
    struct {
        TColor Color = RGB(0, 0, 0);
    } Pen;
    TPoint PenPos;

    std::uint8_t ColorToIndex(TColor color) const;
    // Fills the rectangle (right and bottom excluded), clipped to the bitmap.
    void FillRect(const TRect& r);
    void MoveTo(int x, int y) { PenPos = Point(x, y); }
    // A line from the pen position to (x, y), the end point excluded; clipped.
    void LineTo(int x, int y);
    void SetPixel(int x, int y, TColor color);
    // The index at (x, y), or -1 outside the bitmap.
    int GetPixel(int x, int y) const;

private:
    TWinGBitmap& bitmap_;
};

class TWinGBitmap {
public:
    // Rows the bitmap's row table addresses; kept for callers that size tables by it.
    static constexpr int MaxRows = 10001;

    TWinGBitmap();
    TWinGBitmap(int width, int height);
    TWinGBitmap(const TWinGBitmap&) = delete;
    TWinGBitmap& operator=(const TWinGBitmap&) = delete;
    virtual ~TWinGBitmap() = default;

    void Assign(const TWinGBitmap& source);

    int GetWidth() const { return info_.bmiHeader.biWidth; }
    int GetHeight() const { return info_.bmiHeader.biHeight < 0 ? -info_.bmiHeader.biHeight : info_.bmiHeader.biHeight; }
    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }
    bool GetEmpty() const { return false; }
    // Rebuilds the pixel memory (cleared to 0); the picture is not kept.
    void SetSize(int width, int height);
    void SetWidth(int width);
    void SetHeight(int height);

    int Stride() const { return StrideFor(GetWidth()); }
    static int StrideFor(int width) { return (width + 3) & ~3; }
    int Orientation() const { return orientation_; }

    std::uint8_t* Bits() { return pixels_.data(); }
    const std::uint8_t* Bits() const { return pixels_.data(); }
    std::int64_t BitsSize() const { return std::int64_t(pixels_.size()); }
    // Row y of the picture, row 0 at the top.
    std::uint8_t* Rows(int y) { return rows_[std::size_t(y)]; }
    const std::uint8_t* Rows(int y) const { return rows_[std::size_t(y)]; }
    std::uint8_t* ScanLine(int y) { return Rows(y); }

    TBitmapInfo& BitmapInfo() { return info_; }
    const TBitmapInfo& BitmapInfo() const { return info_; }
    std::uint32_t ColorTableEntry(int i) const { return info_.bmiColors[std::size_t(i & 255)]; }
    void SetColorTable(const std::array<std::uint32_t, 256>& colors) { info_.bmiColors = colors; }

    TWinGBitStream& BitStream() { return bitStream_; }
    TWinGCanvas& Canvas() { return canvas_; }

    HPALETTE GetPalette() const { return palette_; }
    // Keeps the palette and takes its colours into the colour table; null removes it.
    void SetPalette(const HPALETTE& palette);

    // Stretched copies to a 32-bit target; source rows counted from the top.
    void DrawRect(const TRect& dest, TRGBTarget& target, const TRect& source) const;
    void Draw(TRGBTarget& target, const TRect& dest) const;
    void StretchDraw(TRGBTarget& target, const TRect& dest) const;
    void StretchDrawRect(const TRect& source, TRGBTarget& target, const TRect& dest) const;
    // Draws another 8-bit picture into this one, its colours matched to this colour table:
    // stretched over the whole bitmap or copied one to one from its top-left corner;
    // smooth averages the covered source pixels.
    void DrawBitmap(const TWinGBitmap& picture, bool stretch, bool smooth);

    // An uncompressed 8-bit Windows bitmap file.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::filesystem::path& fileName);
    void SaveToFile(const std::filesystem::path& fileName) const;

    [[noreturn]] void ReadData(TStream&);
    [[noreturn]] void WriteData(TStream&) const;
    [[noreturn]] void LoadFromClipboardFormat();
    [[noreturn]] void SaveToClipboardFormat() const;

    // The colour-table index nearest to an RGB colour (lowest index on ties).
    std::uint8_t NearestIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

private:
    void buildSection();
    void releaseSection();

    TBitmapInfo info_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t*> rows_;
    TWinGBitStream bitStream_;
    TWinGCanvas canvas_;
    HPALETTE palette_;
    int orientation_ = 1;
};

// end − start of two 32-bit millisecond counts, across a wrap of the counter.
double TickDifference(std::uint32_t start, std::uint32_t end);

} // namespace orvik
