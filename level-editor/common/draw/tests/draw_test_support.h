#pragma once
// Shared by the drawing tests: a WAD2 archive written from the format's layout, the palette
// fixture, and textured cubes whose faces run clockwise as seen from outside.
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/plane.h"
#include "level-editor/common/vcore/textures.h"

#include "testsupport/testsupport.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace drawtest {

struct MipTexture {
    std::string name;
    int width, height;
    std::vector<std::uint8_t> pixels; // full size only; the smaller levels are filled with 0
};

inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void putName(std::vector<std::uint8_t>& b, const std::string& name)
{
    char n[16] = {};
    std::strncpy(n, name.c_str(), 15);
    b.insert(b.end(), n, n + 16);
}

// "WAD2", entry count, directory offset; mip textures (type 0x44) with their four levels;
// directory entries of offset, sizes, type, compression, two pad bytes and a 16-byte name.
inline std::vector<std::uint8_t> makeWad(const std::vector<MipTexture>& textures)
{
    std::vector<std::uint8_t> out{'W', 'A', 'D', '2'};
    put32(out, static_cast<std::uint32_t>(textures.size()));
    put32(out, 0); // directory offset, patched below
    std::vector<std::uint32_t> offsets, sizes;
    for (const MipTexture& t : textures) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        std::size_t start = out.size();
        putName(out, t.name);
        put32(out, t.width);
        put32(out, t.height);
        std::uint32_t o = 40, area = static_cast<std::uint32_t>(t.width * t.height);
        put32(out, o);
        put32(out, o + area);
        put32(out, o + area + area / 4);
        put32(out, o + area + area / 4 + area / 16);
        out.insert(out.end(), t.pixels.begin(), t.pixels.end());
        out.insert(out.end(), area / 4 + area / 16 + area / 64, 0);
        sizes.push_back(static_cast<std::uint32_t>(out.size() - start));
    }
    std::uint32_t dir = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<std::uint8_t>(dir >> (8 * i));
    for (std::size_t i = 0; i < textures.size(); ++i) {
        put32(out, offsets[i]);
        put32(out, sizes[i]);
        put32(out, sizes[i]);
        out.push_back(0x44);
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        putName(out, textures[i].name);
    }
    return out;
}

inline MipTexture solid(const std::string& name, std::uint8_t index, int size = 16)
{
    return {name, size, size, std::vector<std::uint8_t>(std::size_t(size) * size, index)};
}

inline vantor::TPaletteColors quakeColours()
{
    auto bytes = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    vantor::TPaletteColors c{};
    for (std::size_t i = 0; i < 256 && i * 3 + 2 < bytes.size(); ++i)
        c[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    return c;
}

// One face of an axis-aligned box: its outward normal and four corners ordered clockwise as
// seen from outside (the order the rasteriser draws; the other order is a back face).
struct Face {
    vantor::TVec3 normal;
    std::array<vantor::TVec3, 4> corners;
};

inline std::array<Face, 6> boxFaces(const vantor::TVec3& lo, const vantor::TVec3& hi)
{
    using vantor::TVec3;
    std::array<Face, 6> f;
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    f[0] = {{0, 0, 1}, {{{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}}};
    f[1] = {{0, 0, -1}, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}};
    f[2] = {{1, 0, 0}, {{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}};
    f[3] = {{-1, 0, 0}, {{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}}};
    f[4] = {{0, 1, 0}, {{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}};
    f[5] = {{0, -1, 0}, {{{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}}};
    // Clockwise seen from outside: the turn of the first three corners points inward.
    for (Face& face : f) {
        TVec3 a = vantor::VectorSubtract(face.corners[1], face.corners[0]);
        TVec3 b = vantor::VectorSubtract(face.corners[2], face.corners[1]);
        if (vantor::DotProduct(vantor::CrossProduct(a, b), face.normal) > 0)
            std::swap(face.corners[1], face.corners[3]);
    }
    return f;
}

// Draws the six faces of a box textured with the given names (in the face order above).
inline int drawTexturedBox(const vantor::TCamera& camera, const vantor::TTextureList& list, const vantor::TVec3& lo,
                           const vantor::TVec3& hi, const std::array<std::string, 6>& names)
{
    vantor::TQPolygon world, clipped;
    int drawn = 0;
    auto faces = boxFaces(lo, hi);
    for (int i = 0; i < 6; ++i) {
        world.Clear();
        for (const auto& c : faces[i].corners)
            world.AddVertex(vantor::MakeVertex(c));
        vantor::TQPlane plane;
        plane.SetNormal(faces[i].normal);
        plane.SetTexture(names[i]);
        drawn += vantor::RastelDrawTexturedFace(camera, world, plane, list, clipped);
    }
    return drawn;
}

} // namespace drawtest
