#pragma once
// The drawing settings the map objects read while they draw: the eleven colours of the
// [colors] settings section (RGB, red in the low byte), the grid switch and the grid size.
// The main window fills them from the settings file; the defaults are the settings' own.
#include <cstdint>

namespace vantor {

struct TMapColors {
    std::uint32_t MapBackGround = 0x000000;
    std::uint32_t xAxis = 0x008000;
    std::uint32_t yAxis = 0x00FFFF;
    std::uint32_t zAxis = 0xFF0000;
    std::uint32_t SelectedObject = 0x0000FF;
    std::uint32_t SelectedPlane = 0x00FFFF;
    std::uint32_t SizingBox = 0xFFFF00;
    std::uint32_t Grid = 0x800000;
    std::uint32_t UnselectedBrush = 0xC0C0C0;
    std::uint32_t NegativeBrush = 0x808080;
    std::uint32_t UnselectedEntity = 0x808080;
};

struct TDrawSettings {
    TMapColors colors;
    bool DrawGrid = true;
    std::int32_t GridSize = 64;
};

// The one set of drawing settings of the program.
TDrawSettings& DrawSettings();

// The colours are handed around as 32-bit integers; -1 means "each object its own colour".
inline constexpr std::int32_t kDefaultColour = -1;

} // namespace vantor
