/*
 * Builds a 256-colour palette from a raw file or from colours in memory. It derives a display
 * palette with the reserved system colours placed around entries 10..245, and a byte table that
 * turns texture colour indices into display indices. Both constructors call makeDisplay before
 * BuildTranslation, because the translation searches display_. Translate and TranslateStream only
 * read that table and never change the palette.
 */
#include "level-editor/common/vcore/palette.h"

#include "level-editor/common/vcore/errors.h"

#include "platform/core/files.h"

#include <filesystem>

namespace vantor {

const TPaletteColors& SystemReservedColors()
{
    // Built once on first call and shared after that; every entry not filled below stays black.
    static const TPaletteColors colors = [] {
        TPaletteColors c{};
        const TRGB low[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                              {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
        const TRGB high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                               {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 10; ++i) {
            c[static_cast<std::size_t>(i)] = low[i];
            // The second ten colours land at 246..255.
            c[static_cast<std::size_t>(246 + i)] = high[i];
        }
        return c;
    }();
    return colors;
}

TQPalette::TQPalette(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        throw Exception(fileName + " not found");
    std::vector<std::uint8_t> data = plat::readFile(fileName);
    // Bytes past 768 are ignored; a short file leaves the later entries at their zero default.
    std::size_t n = data.size() < 768 ? data.size() : 768;
    for (std::size_t i = 0; i < n; ++i) {
        // Three bytes per entry in red, green, blue order, so byte 5 is entry 1's blue.
        TRGB& c = colors_[i / 3];
        (i % 3 == 0 ? c.r : i % 3 == 1 ? c.g : c.b) = data[i];
    }
    lookup_ = colors_;
    makeDisplay();
    BuildTranslation();
}

TQPalette::TQPalette(const TPaletteColors& colors) : colors_(colors), lookup_(colors)
{
    makeDisplay();
    BuildTranslation();
}

void TQPalette::makeDisplay()
{
    display_ = SystemReservedColors();
    for (int i = 10; i <= 245; ++i)
        display_[static_cast<std::size_t>(i)] = colors_[static_cast<std::size_t>(i)];
}

int TQPalette::NearestDisplayIndex(const TRGB& c) const
{
    int best = 0;
    // -1 marks that nothing has been measured yet, so entry 0 always becomes the first candidate.
    long bestDist = -1;
    for (int i = 0; i < 256; ++i) {
        const TRGB& d = display_[static_cast<std::size_t>(i)];
        long dr = long(d.r) - c.r, dg = long(d.g) - c.g, db = long(d.b) - c.b;
        long dist = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the earlier index on a tie, and an exact match ends the search at
        // once.
        if (bestDist < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
            if (dist == 0)
                break;
        }
    }
    return best;
}

void TQPalette::BuildTranslation()
{
    // Indices 11..245 keep their own index; 0..10 and 246..255 are remapped to the display entry
    // nearest their lookup colour.
    for (int i = 11; i <= 245; ++i)
        translation_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 256; ++i)
        if (i <= 10 || i >= 246)
            translation_[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(NearestDisplayIndex(lookup_[static_cast<std::size_t>(i)]));
}

void TQPalette::Translate(std::uint8_t* data, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        data[i] = translation_[data[i]];
}

std::vector<std::uint8_t> TQPalette::TranslateStream(const std::vector<std::uint8_t>& source) const
{
    std::vector<std::uint8_t> out(source);
    Translate(out.data(), out.size());
    return out;
}

} // namespace vantor
