#pragma once
// WAD2 files built and read by the format's layout, independent of the program's own reader.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/bytes.h"
#include "texture-editor/tests/helpers.h"

namespace dappen_gui_test {

struct WadEntry {
    std::string name;
    char type;
    std::vector<std::uint8_t> data;
};

inline std::vector<std::uint8_t> BuildWad(const std::vector<WadEntry>& entries)
{
    std::vector<std::uint8_t> body;
    std::vector<dappen_test::WadRecord> records;
    for (const auto& e : entries) {
        const auto size = static_cast<std::int32_t>(e.data.size());
        records.push_back({static_cast<std::int32_t>(12 + body.size()), size, size, std::uint8_t(e.type), 0, e.name});
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    return dappen_test::MakeWad(body, records);
}

// The directory of a WAD2 file and each entry's bytes.
inline std::vector<WadEntry> ReadWad(const std::vector<std::uint8_t>& file)
{
    plat::ByteReader r(file);
    r.seek(4);
    const std::int32_t n = r.i32le();
    const std::int32_t dir = r.i32le();
    std::vector<WadEntry> out;
    for (std::int32_t i = 0; i < n; ++i) {
        r.seek(std::size_t(dir) + 32 * std::size_t(i));
        const std::int32_t pos = r.i32le();
        const std::int32_t disk = r.i32le();
        r.i32le();
        const char type = char(r.u8());
        r.skip(3);
        std::string name = r.fixedString(16);
        name = name.substr(0, name.find('\0'));
        plat::ByteReader d(file);
        d.seek(std::size_t(pos));
        out.push_back({name, type, d.bytes(std::size_t(disk))});
    }
    return out;
}

// A palette of 768 bytes whose colour i is (i, 255 - i, seed).
inline std::vector<std::uint8_t> RampPalette(std::uint8_t seed)
{
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(std::uint8_t(i));
        p.push_back(std::uint8_t(255 - i));
        p.push_back(seed);
    }
    return p;
}

// A flat picture with its size header, pixels from `f(x, y)`.
template <class F>
std::vector<std::uint8_t> FlatLmp(int w, int h, F f)
{
    plat::ByteWriter b;
    b.i32le(w);
    b.i32le(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.u8(std::uint8_t(f(x, y)));
    return b.take();
}

} // namespace dappen_gui_test
