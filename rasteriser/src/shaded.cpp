#include "rasteriser/src/message_hook.h"
#include "rasteriser/src/numeric.h"
#include "rasteriser/src/poly_scan.h"
#include "rasteriser/src/rastel_system.h"

#include <cmath>

namespace rastel {

void Normalize(double& a, double& b, double& c)
{
    const double length = std::sqrt(a * a + b * b + c * c);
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
    if (std::isnan(d))
        d = 0.0;
    d = std::clamp(d, -1.0, 1.0);
    // Slightly below 16/pi, so the shade runs 0 .. 15 and never reaches 16.
    return truncToInt(std::acos(d) * 5.092958178275649);
}

uint8_t CalcColor(uint8_t base, double nx, double ny, double nz)
{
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
    baseColour = static_cast<uint8_t>(data->baseColour);
    const Vertex* v = data->vertices;
    const int32_t count = data->count;
    if (count < 3 || v == nullptr || !HasPixels())
        return ResultOk;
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
            if (!row.Create(left, right, w))
                return;
            const size_t at = static_cast<size_t>(w) * static_cast<size_t>(h - 1 - y) + row.x;
            float* dp = depths + at;
            uint8_t* cp = pixels + at;
            float depth = row.w;
            const float dw = row.dw;
            for (int32_t i = 0; i < row.count; ++i) {
                if (depth > dp[i]) { // equal depth does not overwrite
                    dp[i] = depth;
                    cp[i] = colour;
                }
                depth += dw;
            }
        });
    return ResultOk;
}

} // namespace rastel
