#pragma once
// A small frame for driving the rasteriser in tests: the colour buffer sits
// between guard bytes so that any write outside it is seen.
#include "rasteriser/src/rastel_system.h"

#include <cstdint>
#include <string>
#include <vector>

// Fields of the packed call records go to EXPECT_* as values (+record.field):
// the macros bind references, which a packed field cannot safely give.

namespace rastel_test {

constexpr uint8_t GuardByte = 0xEE;
constexpr size_t GuardSize = 256;

struct TestFrame {
    rastel::RastelSystem sys;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> storage;
    uint8_t* pixels;

    TestFrame(int32_t w, int32_t h) : width(w), height(h)
    {
        storage.assign(static_cast<size_t>(w) * h + 2 * GuardSize, GuardByte);
        pixels = storage.data() + GuardSize;
        std::fill(pixels, pixels + static_cast<size_t>(w) * h, uint8_t{0});
        InitSystemData init{sizeof(InitSystemData), pixels, w, h, 0};
        sys.Init(&init);
    }

    size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(x) + static_cast<size_t>(width) * (height - 1 - y); }
    uint8_t at(int32_t x, int32_t y) const { return pixels[index(x, y)]; }
    float depth(int32_t x, int32_t y) const { return sys.depthBuffer[index(x, y)]; }

    bool guardsIntact() const
    {
        const size_t n = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < GuardSize; ++i) {
            if (storage[i] != GuardByte || storage[GuardSize + n + i] != GuardByte)
                return false;
        }
        return true;
    }

    // The picture top row first: '.' for colour 0, '#' for any other.
    std::string picture() const
    {
        std::string s;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                s += at(x, y) == 0 ? '.' : '#';
            s += '\n';
        }
        return s;
    }

    // Columns of one row as palette indices.
    std::vector<int> row(int32_t y) const
    {
        std::vector<int> r;
        for (int32_t x = 0; x < width; ++x)
            r.push_back(at(x, y));
        return r;
    }
};

inline Vertex screenVertex(int32_t x, int32_t y, double z)
{
    Vertex v{};
    v.x = x;
    v.y = y;
    v.p1 = z;
    return v;
}

inline Vertex worldVertex(double x, double y, double z)
{
    Vertex v{};
    v.p0 = x;
    v.p1 = y;
    v.p2 = z;
    return v;
}

inline DrawShadedPolygonData shadedPolygon(std::vector<Vertex>& v, int32_t baseColour, double nx = 0,
                                           double ny = 0, double nz = 0)
{
    DrawShadedPolygonData d{};
    d.size = sizeof(DrawShadedPolygonData);
    d.vertices = v.data();
    d.count = static_cast<int32_t>(v.size());
    d.baseColour = baseColour;
    d.normalX = nx;
    d.normalY = ny;
    d.normalZ = nz;
    return d;
}

// Flat polygon drawn in exactly one palette index: a normal opposite the light
// gives shade 15, so base colour c - 15 draws c.
inline DrawShadedPolygonData flatPolygon(std::vector<Vertex>& v, uint8_t colour)
{
    return shadedPolygon(v, static_cast<uint8_t>(colour - 15), -1.5, 2.6, 7.1);
}

} // namespace rastel_test
