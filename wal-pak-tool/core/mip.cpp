/*
 * Builds the smaller mip levels of a texture and shifts its lightness, working on palette indices.
 * Each pixel becomes a color through the color map, is changed, and is matched back to an index by
 * NearestIndex over the candidates. CreateSubsamples chains Subsample so that each level is made
 * from the one just written, so level 0 must hold the image first.
 */
#include "wal-pak-tool/core/mip.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace pemrose {

// Formats into a 1024-byte buffer; vsnprintf cuts longer output short, so the returned text has at
// most 1023 characters.
std::string formatText(const char* format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

namespace {
int clamp255(int v) { return std::clamp(v, 0, 255); }
}

void Subsample(WalTexture& tex, int src, int dst, std::uint32_t w, std::uint32_t h, const ColorMap& map,
               const Candidates& cand, const MipSettings& settings, const StatusFn& status)
{
    if (w == 0 || h == 0)
        return;
    const std::uint8_t* in = tex.level(src);
    std::uint8_t* out = tex.level(dst);
    // Writes stay inside the destination level whatever the sizes handed in.
    const std::uint64_t rows = std::min<std::uint64_t>((h + 1) / 2, tex.levelHeight(dst));
    const std::uint64_t cols = std::min<std::uint64_t>((w + 1) / 2, tex.levelWidth(dst));
    const std::uint64_t srcW = std::min<std::uint64_t>(w, tex.levelWidth(src));
    const std::uint64_t srcH = std::min<std::uint64_t>(h, tex.levelHeight(src));
    if (srcW == 0 || srcH == 0)
        return;
    // Each output row covers two source rows, so 200 * r / h is the percentage: for h = 64 and r =
    // 16 the status reads 50%.
    for (std::uint64_t r = 0; r < rows; ++r) {
        if (status)
            status(formatText("Creating Subsample(%d,%d) %d%% complete", int(w), int(h), int(200 * r / h)));
        // The carry starts at zero on every row, so error spreads only to the right along a row,
        // never downward.
        int carry[3] = {0, 0, 0};
        std::uint64_t y0 = std::min(2 * r, srcH - 1), y1 = std::min(2 * r + 1, srcH - 1);
        for (std::uint64_t k = 0; k < cols; ++k) {
            // At an odd edge the last source column is used twice: for srcW = 5 the third output
            // column takes x0 = 4 and x1 = 4.
            std::uint64_t x0 = std::min(2 * k, srcW - 1), x1 = std::min(2 * k + 1, srcW - 1);
            ColorWord s[4] = {map.color(in[y0 * srcW + x0]), map.color(in[y0 * srcW + x1]),
                              map.color(in[y1 * srcW + x0]), map.color(in[y1 * srcW + x1])};
            int want[3];
            for (int c = 0; c < 3; ++c) {
                int shift = 8 * c;
                int sum = 0;
                for (ColorWord v : s)
                    sum += int((v >> shift) & 0xFF);
                // Integer average of the four samples: 10, 20, 30 and 41 sum to 101 and give 25,
                // before lightness and carry are added and the result is clamped to 0..255.
                want[c] = clamp255(sum / 4 + settings.lightness + carry[c]);
            }
            ColorWord target = packColor(0, std::uint8_t(want[0]), std::uint8_t(want[1]), std::uint8_t(want[2]));
            std::uint8_t index = NearestIndex(target, cand);
            out[r * cols + k] = index;
            if (!settings.noDither) {
                ColorWord got = map.color(index);
                // Half of what the match missed goes to the next pixel: wanting 100 and getting 94
                // carries 3.
                carry[0] = (want[0] - wordRed(got)) / 2;
                carry[1] = (want[1] - wordGreen(got)) / 2;
                carry[2] = (want[2] - wordBlue(got)) / 2;
            }
        }
    }
}

void CreateSubsamples(WalTexture& tex, const ColorMap& map, const Candidates& cand, const MipSettings& settings,
                      const StatusFn& status)
{
    std::uint32_t w = tex.width(), h = tex.height();
    Subsample(tex, 0, 1, w, h, map, cand, settings, status);
    Subsample(tex, 1, 2, w / 2, h / 2, map, cand, settings, status);
    Subsample(tex, 2, 3, w / 4, h / 4, map, cand, settings, status);
}

void ApplyLightness(WalTexture& tex, const ColorMap& map, const Candidates& cand, int lightness)
{
    for (int lvl = 0; lvl < 4; ++lvl) {
        std::uint8_t* p = tex.level(lvl);
        std::size_t n = tex.levelSize(lvl);
        for (std::size_t i = 0; i < n; ++i) {
            ColorWord c = map.color(p[i]);
            ColorWord target = packColor(0, std::uint8_t(clamp255(wordRed(c) + lightness)),
                                         std::uint8_t(clamp255(wordGreen(c) + lightness)),
                                         std::uint8_t(clamp255(wordBlue(c) + lightness)));
            p[i] = NearestIndex(target, cand);
        }
    }
}

} // namespace pemrose
