/*
 * Loads a 1024-byte colour map (768 colour bytes, then 256 flag bytes) into packed words and
 * splits them into flagged and unflagged lists, each ending in a zero word. candidates hands out
 * one of these lists, or the full table, as the palette mode chooses, and NearestIndex walks it.
 * The packed index byte lets a match in any list report its palette position.
 */
#include "wal-pak-tool/core/colormap.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"

#include <algorithm>

namespace pemrose {

int colorDistance(ColorWord a, ColorWord b)
{
    // Each channel is XORed and the results summed: red 200 against 56 adds 240, and the total
    // never exceeds 765.
    return (wordRed(a) ^ wordRed(b)) + (wordGreen(a) ^ wordGreen(b)) + (wordBlue(a) ^ wordBlue(b));
}

std::uint8_t NearestIndex(ColorWord target, const Candidates& candidates)
{
    // A null or empty list gives index 0.
    if (!candidates.list || candidates.count < 1)
        return 0;
    // 65535 is above any distance, so the first candidate is always taken; strict less keeps the
    // earlier one on ties, and an exact match ends the walk.
    int best = 65535;
    ColorWord bestWord = candidates.list[0];
    for (int i = 0; i < candidates.count; ++i) {
        int d = colorDistance(target, candidates.list[i]);
        if (d < best) {
            best = d;
            bestWord = candidates.list[i];
            if (d == 0)
                break;
        }
    }
    // The index comes from the word's top byte, not from the position in the list.
    return wordIndex(bestWord);
}

ColorMap::ColorMap() = default;

void ColorMap::load(const std::filesystem::path& path)
{
    loadFromBytes(plat::readFile(path));
}

void ColorMap::loadFromBytes(const std::vector<std::uint8_t>& data)
{
    plat::ByteReader r(data, ColorMap::kFileName);
    // Longer data passes; only the first 1024 bytes are read.
    if (data.size() < kFileSize)
        r.fail("holds " + std::to_string(data.size()) + " bytes, a colour map needs 1024 (768 colour bytes, 256 flags)");
    std::array<ColorWord, 256> colors{};
    std::array<std::uint8_t, 256> flags{};
    const std::uint8_t* rgb = r.take(768);
    r.read(flags.data(), 256);
    std::vector<ColorWord> bright, plain;
    for (int i = 0; i < 256; ++i) {
        colors[i] = packColor(std::uint8_t(i), rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        (flags[i] ? bright : plain).push_back(colors[i]);
    }
    int flagged = int(bright.size());
    // Each list ends with a zero word, index 0 and black, so neither list is ever empty.
    bright.push_back(0);
    plain.push_back(0);
    // Members change only after all reads, so a short input leaves the previous tables.
    colors_ = colors;
    flags_ = flags;
    bright_ = std::move(bright);
    plain_ = std::move(plain);
    flagged_ = flagged;
    brightCount_ = std::max(flagged, 1);
    loaded_ = true;
}

Candidates ColorMap::candidates(PaletteMode mode) const
{
    // Counts never reach past a list's end: with no flagged colour "Brites & Black"
    // would count two words in a one-word list.
    auto bounded = [](const std::vector<ColorWord>& list, int count) {
        count = std::clamp(count, 1, int(list.size()));
        return Candidates{list.data(), count};
    };
    switch (mode) {
    case PaletteMode::BritesAndBlack:
        // Flagged colours plus the trailing zero word, which is the black of this mode.
        return bounded(bright_, flagged_ + 1);
    case PaletteMode::NoBrites:
        // The unflagged count, which leaves out the trailing zero word.
        return bounded(plain_, 256 - flagged_);
    case PaletteMode::OnlyBrites:
        // Flagged colours, or just the zero word when none is flagged.
        return bounded(bright_, brightCount_);
    case PaletteMode::AllColors:
    default:
        return Candidates{colors_.data(), 256};
    }
}

} // namespace pemrose
