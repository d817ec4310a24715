#pragma once
// Levels 1 to 3 made from level 0 by 2 x 2 averaging with a per-row error carry, and the
// lightness shift of all four levels; every result is matched back to the palette.
#include "wal-pak-tool/core/colormap.h"
#include "wal-pak-tool/core/wal.h"

#include <functional>
#include <string>

namespace pemrose {

using StatusFn = std::function<void(const std::string&)>;

struct MipSettings {
    int lightness = 0;
    bool noDither = false;
};

// Halves level `src` (w x h pixels) into level `dst`.
void Subsample(WalTexture& tex, int src, int dst, std::uint32_t w, std::uint32_t h, const ColorMap& map,
               const Candidates& cand, const MipSettings& settings, const StatusFn& status = {});
// Remakes levels 1, 2 and 3 from level 0.
void CreateSubsamples(WalTexture& tex, const ColorMap& map, const Candidates& cand, const MipSettings& settings,
                      const StatusFn& status = {});
// Shifts every pixel of the four levels by the lightness and matches it again, each level in place.
void ApplyLightness(WalTexture& tex, const ColorMap& map, const Candidates& cand, int lightness);

std::string formatText(const char* format, ...);

} // namespace pemrose
