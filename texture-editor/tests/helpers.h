#pragma once
// Small builders of archives, levels and textures laid out by hand from the formats' definitions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/bytes.h"

namespace dappen_test {

using Bytes = std::vector<std::uint8_t>;

struct WadRecord {
    std::int32_t filePos, diskSize, size;
    std::uint8_t type, compression;
    std::string name;
};

// A WAD2 file: header, then `body` at offset 12, then the records.
inline Bytes MakeWad(const Bytes& body, const std::vector<WadRecord>& records, const char* magic = "WAD2")
{
    plat::ByteWriter w;
    w.bytes(magic, 4);
    w.i32le(static_cast<std::int32_t>(records.size()));
    w.i32le(static_cast<std::int32_t>(12 + body.size()));
    w.bytes(body);
    for (const auto& r : records) {
        w.i32le(r.filePos);
        w.i32le(r.diskSize);
        w.i32le(r.size);
        w.u8(r.type);
        w.u8(r.compression);
        w.u8(0);
        w.u8(0);
        w.fixedString(r.name, 16);
    }
    return w.take();
}

// A mip texture in the standard layout, every pixel of level n holding value `fill + n`.
inline Bytes MakeMip(const std::string& name, int w, int h, std::uint8_t fill = 10)
{
    plat::ByteWriter b;
    b.fixedString(name, 16);
    b.i32le(w);
    b.i32le(h);
    std::int32_t off = 40;
    for (int i = 0; i < 4; ++i) {
        b.i32le(off);
        off += (w >> i) * (h >> i);
    }
    for (int i = 0; i < 4; ++i)
        b.buffer().insert(b.buffer().end(), static_cast<std::size_t>((w >> i) * (h >> i)),
                          static_cast<std::uint8_t>(fill + i));
    return b.take();
}

// A version-29 level: lumps in the given order in the file, lump 2 = `textureLump`,
// every other lump i holding (i+1)*4 bytes of value i.
inline Bytes MakeBsp(const Bytes& textureLump, std::int32_t version = 29, std::vector<int> order = {})
{
    if (order.empty())
        for (int i = 0; i < 15; ++i)
            order.push_back(i);
    std::vector<Bytes> lumps(15);
    for (int i = 0; i < 15; ++i)
        lumps[i] = i == 2 ? textureLump : Bytes(static_cast<std::size_t>((i + 1) * 4), static_cast<std::uint8_t>(i));
    plat::ByteWriter w;
    w.zeros(124);
    std::vector<std::pair<std::int32_t, std::int32_t>> dir(15);
    for (int i : order) {
        dir[i] = {static_cast<std::int32_t>(w.size()), static_cast<std::int32_t>(lumps[i].size())};
        w.bytes(lumps[i]);
    }
    w.patchU32le(0, static_cast<std::uint32_t>(version));
    for (int i = 0; i < 15; ++i) {
        w.patchU32le(4 + 8 * i, static_cast<std::uint32_t>(dir[i].first));
        w.patchU32le(8 + 8 * i, static_cast<std::uint32_t>(dir[i].second));
    }
    return w.take();
}

// A texture lump: count, the given offsets, then `data`.
inline Bytes MakeTextureLump(const std::vector<std::int32_t>& offsets, const Bytes& data)
{
    plat::ByteWriter w;
    w.i32le(static_cast<std::int32_t>(offsets.size()));
    for (auto o : offsets)
        w.i32le(o);
    w.bytes(data);
    return w.take();
}

struct Lump {
    std::int32_t offset, length;
};

// Lump i of a level file, read by the format's definition.
inline Bytes LumpBytes(const Bytes& file, int i)
{
    plat::ByteReader r(file);
    r.seek(4 + 8 * static_cast<std::size_t>(i));
    std::int32_t off = r.i32le(), len = r.i32le();
    return Bytes(file.begin() + off, file.begin() + off + len);
}

} // namespace dappen_test
