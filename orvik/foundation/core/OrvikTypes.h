#pragma once
// Small value types shared by the model library's drawing code.
#include <cstdint>

namespace orvik {

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left/Top inclusive, Right/Bottom exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// A platform colour value: red in the low byte, then green and blue. A top byte of 1
// names a palette index in the low byte (PALETTEINDEX); 2 is a palette-relative RGB (PALETTERGB).
using TColor = std::uint32_t;

inline constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline constexpr TColor PaletteIndex(std::uint8_t index) { return 0x01000000u | index; }
inline constexpr std::uint8_t GetRValue(TColor c) { return std::uint8_t(c & 0xFF); }
inline constexpr std::uint8_t GetGValue(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
inline constexpr std::uint8_t GetBValue(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

// A colour-table entry (RGBQUAD) as a 32-bit value: blue in the low byte, then green, red, 0.
inline constexpr std::uint32_t RGBQuadColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16);
}
inline constexpr std::uint8_t QuadRed(std::uint32_t q) { return std::uint8_t((q >> 16) & 0xFF); }
inline constexpr std::uint8_t QuadGreen(std::uint32_t q) { return std::uint8_t((q >> 8) & 0xFF); }
inline constexpr std::uint8_t QuadBlue(std::uint32_t q) { return std::uint8_t(q & 0xFF); }

} // namespace orvik
