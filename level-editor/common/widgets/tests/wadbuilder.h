#pragma once
// Writes small WAD2 archives of one-colour mip textures for the browser tests, laid out as the
// format defines: "WAD2", entry count, directory offset; mip textures (name, size, four level
// offsets, levels 0 to 3); 32-byte directory entries.
#include "platform/core/bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wadtest {

struct Tex {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t colour; // game palette index of every pixel
};

inline std::vector<std::uint8_t> buildWad(const std::vector<Tex>& textures)
{
    plat::ByteWriter w;
    w.fixedString("WAD2", 4);
    w.i32le(static_cast<std::int32_t>(textures.size()));
    w.i32le(0); // directory offset, patched below
    std::vector<std::int32_t> offsets, sizes;
    for (const Tex& t : textures) {
        offsets.push_back(static_cast<std::int32_t>(w.size()));
        const std::size_t start = w.size();
        w.fixedString(t.name, 16);
        w.i32le(t.width);
        w.i32le(t.height);
        std::int32_t at = 40;
        for (int level = 0; level < 4; ++level) {
            w.i32le(at);
            at += (t.width >> level) * (t.height >> level);
        }
        for (int level = 0; level < 4; ++level)
            w.bytes(std::vector<std::uint8_t>(static_cast<std::size_t>((t.width >> level) * (t.height >> level)), t.colour));
        sizes.push_back(static_cast<std::int32_t>(w.size() - start));
    }
    const auto dir = static_cast<std::int32_t>(w.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        w.i32le(offsets[i]);
        w.i32le(sizes[i]);
        w.i32le(sizes[i]);
        w.u8('D');
        w.u8(0);
        w.u8(0);
        w.u8(0);
        w.fixedString(textures[i].name, 16);
    }
    w.patchU32le(8, static_cast<std::uint32_t>(dir));
    return w.take();
}

} // namespace wadtest
