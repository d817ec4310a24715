#pragma once
// The fixed 256-colour game palette of the tool, its bright-colour flags, the
// candidate lists the palette mode chooses between, and the one nearest-colour rule.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace pemrose {

// Packed colour word: bits 24-31 palette index, 16-23 blue, 8-15 green, 0-7 red.
using ColorWord = std::uint32_t;

constexpr ColorWord packColor(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (ColorWord(index) << 24) | (ColorWord(b) << 16) | (ColorWord(g) << 8) | ColorWord(r);
}
constexpr std::uint8_t wordIndex(ColorWord w) { return std::uint8_t(w >> 24); }
constexpr std::uint8_t wordRed(ColorWord w) { return std::uint8_t(w); }
constexpr std::uint8_t wordGreen(ColorWord w) { return std::uint8_t(w >> 8); }
constexpr std::uint8_t wordBlue(ColorWord w) { return std::uint8_t(w >> 16); }

// Items of the palette-mode combo box, in their order.
enum class PaletteMode { AllColors = 0, BritesAndBlack = 1, NoBrites = 2, OnlyBrites = 3 };

// The words matching walks; count is always at least 1 and never beyond the list.
struct Candidates {
    const ColorWord* list = nullptr;
    int count = 0;
};

// Sum over the three colour bytes of target XOR candidate.
int colorDistance(ColorWord a, ColorWord b);

// The palette index of the nearest candidate (ties keep the earlier one).
std::uint8_t NearestIndex(ColorWord target, const Candidates& candidates);

class ColorMap {
public:
    static constexpr const char* kFileName = "colormap.pal";
    static constexpr std::size_t kFileSize = 1024;

    ColorMap();

    // Reads 768 colour bytes and 256 flag bytes; throws plat::FileError or plat::FormatError
    // and keeps the tables unchanged when the file is missing or short.
    void load(const std::filesystem::path& path);
    void loadFromBytes(const std::vector<std::uint8_t>& data);

    bool loaded() const { return loaded_; }
    const std::array<ColorWord, 256>& colorTable() const { return colors_; }
    const std::array<std::uint8_t, 256>& flags() const { return flags_; }
    const std::vector<ColorWord>& brightList() const { return bright_; }
    const std::vector<ColorWord>& plainList() const { return plain_; }
    // Flagged indices, but at least 1.
    int brightCount() const { return brightCount_; }

    ColorWord color(std::uint8_t index) const { return colors_[index]; }
    Candidates candidates(PaletteMode mode) const;

private:
    std::array<ColorWord, 256> colors_{};
    std::array<std::uint8_t, 256> flags_{};
    std::vector<ColorWord> bright_{0};
    std::vector<ColorWord> plain_{0};
    int brightCount_ = 1;
    int flagged_ = 0;
    bool loaded_ = false;
};

} // namespace pemrose
