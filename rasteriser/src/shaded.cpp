/*
 * Draws flat-shaded polygons into the shared colour and depth buffers. DrawShadedPolygon checks
 * the call, picks one palette index for the whole polygon from its normal through CalcColor and
 * CalcShade, then hands the vertices to ScanPolygon, which walks the edges row by row. Each row
 * becomes a ShadedPolyRow, and fillFlatSpan writes the colour wherever the row's depth beats the
 * stored entry.
 */
#include "rasteriser/src/message_hook.h"
#include "rasteriser/src/numeric.h"
#include "rasteriser/src/poly_scan.h"
#include "rasteriser/src/rastel_system.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rastel {

namespace {

// One span of the flat fill: depth w at the first pixel, stepped by dw. Equal
// depth does not overwrite. Where the steps allow (ExactSteps), eight pixels at
// a time with the very depths the pixel-by-pixel loop would reach.
inline void fillFlatSpan(float* dp, uint8_t* cp, int32_t count, float w, float dw, uint8_t colour)
{
    int32_t i = 0;
#if defined(__SSE2__)
    ExactSteps<float> steps(dw);
    const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
    while (i + 8 <= count) {
        // When no exact block is possible here, one pixel goes by the plain rule and the block
        // test is tried again at the next pixel.
        if (!steps.block(w, 8)) {
            if (w > dp[i]) {
                dp[i] = w;
                cp[i] = colour;
            }
            w += dw;
            ++i;
            continue;
        }
        const float r = steps.step();
        const __m128 w0 = _mm_add_ps(_mm_set1_ps(w), _mm_mul_ps(_mm_setr_ps(0, 1, 2, 3), _mm_set1_ps(r)));
        const __m128 w1 = _mm_add_ps(_mm_set1_ps(w), _mm_mul_ps(_mm_setr_ps(4, 5, 6, 7), _mm_set1_ps(r)));
        const __m128 d0 = _mm_loadu_ps(dp + i), d1 = _mm_loadu_ps(dp + i + 4);
        const __m128 m0 = _mm_cmpgt_ps(w0, d0), m1 = _mm_cmpgt_ps(w1, d1);
        // Signed saturation keeps all-ones as all-ones and zero as zero, so packing twice turns
        // each lane mask into one selecting byte per pixel.
        const __m128i m = _mm_packs_epi32(_mm_castps_si128(m0), _mm_castps_si128(m1));
        if (_mm_movemask_epi8(m) != 0) {
            _mm_storeu_ps(dp + i, _mm_or_ps(_mm_and_ps(m0, w0), _mm_andnot_ps(m0, d0)));
            _mm_storeu_ps(dp + i + 4, _mm_or_ps(_mm_and_ps(m1, w1), _mm_andnot_ps(m1, d1)));
            const __m128i bytes = _mm_packs_epi16(m, m);
            const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cp + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cp + i),
                             _mm_or_si128(_mm_and_si128(bytes, colours), _mm_andnot_si128(bytes, old)));
        }
        // Under the block guarantee this equals eight additions of dw, so the tail loop continues
        // from the same value.
        w += 8.0f * r;
        i += 8;
    }
#endif
    for (; i < count; ++i) {
        if (w > dp[i]) {
            dp[i] = w;
            cp[i] = colour;
        }
        w += dw;
    }
}

} // namespace

void Normalize(double& a, double& b, double& c)
{
    const double length = std::sqrt(a * a + b * b + c * c);
    // A zero vector would otherwise divide by zero and turn every component into NaN.
    if (length == 0.0)
        return;
    const double k = 1.0 / length;
    a *= k;
    b *= k;
    c *= k;
}

int32_t CalcShade(double nx, double ny, double nz)
{
    double lx = 1.5, ly = -2.6, lz = -7.1;
    Normalize(lx, ly, lz);
    Normalize(nx, ny, nz);
    double d = lx * nx + ly * ny + lz * nz;
    // A NaN dot product is treated as a light perpendicular to the normal.
    if (std::isnan(d))
        d = 0.0;
    // Rounding can push d just past ±1, where acos would give NaN. For example, d = 1 gives acos 0
    // and shade 0.
    d = std::clamp(d, -1.0, 1.0);
    // Slightly below 16/pi, so the shade runs 0 .. 15 and never reaches 16.
    return truncToInt(std::acos(d) * 5.092958178275649);
}

uint8_t CalcColor(uint8_t base, double nx, double ny, double nz)
{
    // Example: base 250 with shade 10 gives 260, which wraps to index 4.
    return static_cast<uint8_t>((base + CalcShade(nx, ny, nz)) & 0xFF);
}

int32_t RastelSystem::DrawShadedPolygon(const DrawShadedPolygonData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr)
        return ResultBadSize;
    if (data->size != static_cast<int32_t>(sizeof(DrawShadedPolygonData))) {
        showMessage("DrawShadedPolygon Error",
                    invalidSizeText(static_cast<long long>(sizeof(DrawShadedPolygonData)), data->size));
        return ResultBadSize;
    }
    // The base colour is kept in the shared state even when the checks below end the call without
    // drawing.
    baseColour = static_cast<uint8_t>(data->baseColour);
    const Vertex* v = data->vertices;
    const int32_t count = data->count;
    // Fewer than three vertices, no vertices or an empty frame is a success with nothing drawn.
    if (count < 3 || v == nullptr || !HasPixels())
        return ResultOk;
    // Only p1 is checked. One non-finite p1 skips the whole polygon.
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i].p1))
            return ResultOk;
    }

    const uint8_t colour = CalcColor(baseColour, data->normalX, data->normalY, data->normalZ);
    const float bias = depthBias;
    const int32_t w = width, h = height;
    uint8_t* const pixels = colourBuffer;
    float* const depths = depthBuffer;

    ScanPolygon<ShadedPolyEdge>(
        v, count, h,
        [&](ShadedPolyEdge& e, int32_t from, int32_t to) { e.Create(v[from], v[to], bias); },
        [&](int64_t y, const ShadedPolyEdge& left, const ShadedPolyEdge& right) {
            ShadedPolyRow row;
            // Rows for which Create fails are skipped.
            if (!row.Create(left, right, w))
                return;
            // Scan row y lands on buffer row h-1-y, so with h = 480, y = 0 is buffer row 479. The
            // size_t products keep large frames from overflowing int.
            const size_t at = static_cast<size_t>(w) * static_cast<size_t>(h - 1 - y) + row.x;
            float* dp = depths + at;
            uint8_t* cp = pixels + at;
            fillFlatSpan(dp, cp, row.count, row.w, row.dw, colour);
        });
    return ResultOk;
}

} // namespace rastel
