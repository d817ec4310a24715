#include "rasteriser/src/rastel_system.h"

#include "rasteriser/src/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rastel {

// The records keep the documented field order with no padding; on a 32-bit
// build they have exactly the documented sizes.
static_assert(offsetof(Vertex, p0) == 12 && sizeof(Vertex) == 36);
static_assert(offsetof(SystemSpeedData, clearInterval) == 8 && sizeof(SystemSpeedData) == 24);
static_assert(offsetof(Get3DPointData, scale) == 44 && sizeof(Get3DPointData) == 52);
static_assert(offsetof(PutZBufferedPixelData, z) == 16 && sizeof(PutZBufferedPixelData) == 24);
static_assert(sizeof(InitSystemData) == 16 + sizeof(void*));
static_assert(sizeof(DrawZBufferedLineData) == 8 + sizeof(void*));
static_assert(sizeof(DrawShadedPolygonData) == 60 + sizeof(void*));
static_assert(sizeof(DrawTexturedPolygonData) == 92 + 2 * sizeof(void*));
static_assert(offsetof(DrawTexturedPolygonData, scaleY) == sizeof(DrawTexturedPolygonData) - 8);

RastelSystem System;

RastelSystem::~RastelSystem()
{
    ShutDown();
}

int32_t RastelSystem::Init(const InitSystemData* data)
{
    if (data == nullptr || data->size != static_cast<int32_t>(sizeof(InitSystemData)))
        return ResultBadSize;
    ShutDown();
    depthBias = 0.0f;
    width = data->width;
    height = data->height;
    reserved = data->reserved;
    colourBuffer = data->buffer;

    // A negative size cannot be allocated; a frame with pixels needs the caller's buffer.
    if (width < 0 || height < 0)
        return ResultNoMemory;
    const uint64_t entries = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (entries > 0 && colourBuffer == nullptr)
        return ResultNoMemory;
    // A new buffer starts cleared; calloc leaves untouched pages to the system.
    depthBuffer = static_cast<float*>(std::calloc(std::max<uint64_t>(entries, 1), sizeof(float)));
    if (depthBuffer == nullptr)
        return ResultNoMemory;
    initialised = true;
    return InitNextFrame();
}

int32_t RastelSystem::ShutDown()
{
    if (initialised)
        std::free(depthBuffer);
    depthBuffer = nullptr;
    initialised = false;
    return ResultOk;
}

int32_t RastelSystem::ClearInterval() const
{
    // "Not positive" is judged on the sign of the bits, so -0.0 counts too.
    if (std::bit_cast<int32_t>(clearFactor) <= 0)
        return 1;
    const double n = static_cast<double>(clearFactor) * 160.0;
    // Below 1/160 the interval would be zero frames: clear every frame instead.
    if (!(n >= 1.0))
        return 1;
    if (n >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(n);
}

int32_t RastelSystem::InitNextFrame()
{
    const int32_t n = ClearInterval();
    if (!initialised)
        return ResultNotInitialised;
    if (frameCounter % n == 0) {
        const uint64_t entries = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        if (entries > 0)
            std::fill_n(depthBuffer, entries, 0.0f);
        depthBias = 0.0f;
        frameCounter = 1;
    } else {
        frameCounter = static_cast<int32_t>(static_cast<uint32_t>(frameCounter) + 1u);
        depthBias += 1.0f;
    }
    return ResultOk;
}

int32_t RastelSystem::SystemSpeed(SystemSpeedData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr || data->size != static_cast<int32_t>(sizeof(SystemSpeedData)))
        return ResultBadSize;
    const uint32_t mode = static_cast<uint32_t>(data->mode);
    if (mode > 1)
        return ResultBadMode;
    if (mode == 0) {
        data->clearInterval = clearFactor;
        data->spanQuality = spanFactor;
        return ResultOk;
    }
    // The stored single is compared with the double given, so a value that a
    // single cannot hold (0.1) counts as a change every time and forces a clear.
    if (static_cast<double>(clearFactor) != data->clearInterval) {
        clearFactor = static_cast<float>(data->clearInterval);
        frameCounter = 0;
    }
    if (static_cast<double>(spanFactor) != data->spanQuality)
        spanFactor = static_cast<float>(data->spanQuality);
    return ResultOk;
}

int32_t RastelSystem::Get3DPoint(Get3DPointData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr || data->size != static_cast<int32_t>(sizeof(Get3DPointData)))
        return ResultBadSize;
    const int32_t x = data->x, y = data->y;
    if (x < 0 || x >= width || y < 0 || y >= height)
        return ResultNoDepth;
    const float entry =
        depthBuffer[static_cast<size_t>(x) + static_cast<size_t>(width) * (height - 1 - y)];
    // d is the reciprocal depth of a surface drawn in this frame. Zero is a pixel cleared in
    // this frame; below zero (or NaN) is an entry older than the current bias, left by an
    // earlier frame or clear: its reciprocal would be a point behind the viewer, which no
    // surface has, so it is "no depth" as well rather than a result.
    const long double d = static_cast<long double>(entry) - depthBias;
    if (!(d > 0.0L))
        return ResultNoDepth;
    const long double depth = 1.0L / d;
    const long double t = depth / data->scale;
    data->across = static_cast<double>((x - static_cast<long double>(data->centreX)) * t);
    data->depth = static_cast<double>(depth);
    data->along = static_cast<double>((y - static_cast<long double>(data->centreY)) * t);
    return ResultOk;
}

int32_t RastelSystem::PutZBufferedPixel(const PutZBufferedPixelData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr || data->size != static_cast<int32_t>(sizeof(PutZBufferedPixelData)))
        return ResultBadSize;
    const int32_t x = data->x, y = data->y;
    const double z = data->z;
    if (x < 0 || x >= width || y < 0 || y >= height || upperBits(z) <= 0 || !std::isfinite(z))
        return ResultNotDrawn;
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(width) * (height - 1 - y);
    const float w = static_cast<float>(1.0 / z) + depthBias;
    // Not strict: a pixel at equal depth is drawn. The depth stays as it was.
    if (w < depthBuffer[at])
        return ResultNotDrawn;
    colourBuffer[at] = static_cast<uint8_t>(data->colour);
    return ResultOk;
}

int32_t RastelSystem::DrawZBufferedLine(DrawZBufferedLineData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr || data->size != static_cast<int32_t>(sizeof(DrawZBufferedLineData)))
        return ResultBadSize;
    const uint8_t colour = data->colour;
    Vertex* v = data->vertices;
    if (v == nullptr)
        return ResultOk;
    // A zero depth would have no reciprocal; callers see the replacement.
    if (v[0].p1 == 0.0)
        v[0].p1 = 0.0001;
    if (v[1].p1 == 0.0)
        v[1].p1 = 0.0001;
    const double z0 = v[0].p1, z1 = v[1].p1;
    if (!std::isfinite(z0) || !std::isfinite(z1) || !HasPixels())
        return ResultOk;

    const float w0 = static_cast<float>(1.0 / z0);
    const float w1 = static_cast<float>(1.0 / z1);
    const float wStart = w0 + depthBias;
    const double wChange = static_cast<double>(w1) - w0;

    const int64_t x0 = v[0].x, y0 = v[0].y;
    const int64_t dx = static_cast<int64_t>(v[1].x) - x0;
    const int64_t dy = static_cast<int64_t>(v[1].y) - y0;
    const bool yMajor = std::llabs(dx) < std::llabs(dy);
    const int64_t majorDiff = yMajor ? dy : dx;
    const int64_t minorDiff = yMajor ? dx : dy;
    const int64_t majorStep = majorDiff >= 0 ? 1 : -1;
    const double m = majorDiff == 0 ? 0.0001 : static_cast<double>(std::llabs(majorDiff));
    const double minorStep = static_cast<double>(minorDiff) / m;
    const float dw = static_cast<float>(wChange / m);
    const int64_t points = static_cast<int64_t>(m) + 1;

    // Only the points whose major coordinate falls inside the frame are visited:
    // pixel trunc(c + 0.5) is inside for c in -1 .. size - 1.
    const int64_t size = yMajor ? height : width;
    const int64_t major0 = yMajor ? y0 : x0;
    const int64_t minor0 = yMajor ? x0 : y0;
    int64_t first, end;
    if (majorStep > 0) {
        first = std::max<int64_t>(0, -1 - major0);
        end = std::min<int64_t>(points, size - major0);
    } else {
        first = std::max<int64_t>(0, major0 - size + 1);
        end = std::min<int64_t>(points, major0 + 2);
    }
    if (first >= end)
        return ResultOk;

    double major = static_cast<double>(major0 + first * majorStep);
    double minor = static_cast<double>(minor0);
    float w = wStart;
    if (first > 0) {
        minor += minorStep * static_cast<double>(first);
        w = static_cast<float>(wStart + static_cast<double>(dw) * static_cast<double>(first));
    }
    const double majorAdd = static_cast<double>(majorStep);
    for (int64_t i = first; i < end; ++i) {
        const double px = yMajor ? minor : major;
        const double py = yMajor ? major : minor;
        const double cx = std::trunc(px + 0.5), cy = std::trunc(py + 0.5);
        if (cx >= 0 && cx < width && cy >= 0 && cy < height) {
            const size_t at = static_cast<size_t>(cx) +
                              static_cast<size_t>(width) * static_cast<size_t>(height - 1 - static_cast<int64_t>(cy));
            if (!(depthBuffer[at] > w)) {
                colourBuffer[at] = colour;
                depthBuffer[at] = w;
            }
        }
        major += majorAdd;
        minor += minorStep;
        w += dw;
    }
    return ResultOk;
}

} // namespace rastel
