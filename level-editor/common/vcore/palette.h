#pragma once
// The game palette: 256 colours from a raw 768-byte ".lmp" file, the display palette made
// from it (the 20 reserved display entries hold the system colours) and the translation of
// texture colours to display indices.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

struct TRGB {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TRGB&) const = default;
};

using TPaletteColors = std::array<TRGB, 256>;

// The display's reserved entries 0..9 and 246..255 (the standard system colours).
const TPaletteColors& SystemReservedColors();

class TQPalette {
public:
    // Loads the first 768 bytes of the file (a shorter file leaves the rest black);
    // a missing file raises Exception("<file> not found").
    explicit TQPalette(const std::string& fileName);
    // From colours already in memory (a palette entry of an archive, tests).
    explicit TQPalette(const TPaletteColors& colors);

    void BuildTranslation();
    // Every byte replaced by its display index.
    std::vector<std::uint8_t> TranslateStream(const std::vector<std::uint8_t>& source) const;
    void Translate(std::uint8_t* data, std::size_t count) const;

    // Index of the nearest display entry (squared distance in red, green and blue; the lowest
    // index wins a tie).
    int NearestDisplayIndex(const TRGB& c) const;

    const std::array<std::uint8_t, 256>& Translation() const { return translation_; }
    // The 256 entries the screen shows: reserved colours at 0..9 and 246..255, the file's
    // colours 10..245 between them.
    const TPaletteColors& DisplayColors() const { return display_; }
    const TPaletteColors& Colors() const { return colors_; }
    const TPaletteColors& LookupColors() const { return lookup_; }

private:
    void makeDisplay();

    TPaletteColors display_{};
    std::array<std::uint8_t, 256> translation_{};
    TPaletteColors colors_{};
    TPaletteColors lookup_{};
};

} // namespace vantor
