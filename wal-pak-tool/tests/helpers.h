/*
 * Builds byte images of three file layouts for the tests to feed to the code under test: a
 * 1024-byte colour map, a DIB or BMP picture, and a PAK archive. Every multi-byte field goes
 * through put32 or put16, so all output is little-endian. greyMap loads a makeColormap result into
 * a ColorMap, and makeBmp wraps a makeDib result in a 14-byte file header.
 */
#pragma once
// Small builders for test inputs, written from the file layouts.
#include "wal-pak-tool/core/colormap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pemrose::test {

// Appends x low byte first, so 0x01020304 becomes 04 03 02 01.
inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(std::uint8_t(x >> (8 * i)));
}
// Same order on two bytes: 0x1234 becomes 34 12.
inline void put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}

// A "colormap.pal": colours from `rgb(i)`, flags from `flag(i)`.
inline std::vector<std::uint8_t> makeColormap(const std::function<std::array<std::uint8_t, 3>(int)>& rgb,
                                              const std::function<std::uint8_t(int)>& flag = {})
{
    // The result is 768 bytes of R, G, B for indices 0 to 255, then 256 flag bytes, 1024 in all.
    // An empty `flag` writes every flag as 0.
    std::vector<std::uint8_t> v;
    for (int i = 0; i < 256; ++i) {
        auto c = rgb(i);
        v.insert(v.end(), c.begin(), c.end());
    }
    for (int i = 0; i < 256; ++i)
        v.push_back(flag ? flag(i) : 0);
    return v;
}

// A grey palette: index i is (i, i, i).
inline ColorMap greyMap()
{
    ColorMap m;
    m.loadFromBytes(makeColormap([](int i) { return std::array<std::uint8_t, 3>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}; }));
    return m;
}

// A bottom-up DIB (information header + table + rows). `pixel(x, yFromTop)` gives the stored
// value: a colour index for 1/4/8 bits, or 0xRRGGBB for 24 bits.
inline std::vector<std::uint8_t> makeDib(int width, int height, int bits,
                                         const std::vector<std::array<std::uint8_t, 3>>& tableRgb,
                                         const std::function<std::uint32_t(int, int)>& pixel, bool topDown = false)
{
    std::vector<std::uint8_t> v;
    // The 40-byte information header holds its own size, width, height, one plane and the bit
    // depth, then zero compression and zero image size.
    put32(v, 40);
    put32(v, std::uint32_t(width));
    // A negative height marks the rows as stored top row first.
    put32(v, std::uint32_t(topDown ? -height : height));
    put16(v, 1);
    put16(v, std::uint16_t(bits));
    put32(v, 0);
    put32(v, 0);
    put32(v, 2835);
    put32(v, 2835);
    // The colours-used field counts the table only for 8 bits or fewer.
    put32(v, bits <= 8 ? std::uint32_t(tableRgb.size()) : 0);
    put32(v, 0);
    for (auto& c : tableRgb) {
        // Table entries are stored blue, green, red, then a zero byte, which is the reverse of
        // `tableRgb`'s order.
        v.push_back(c[2]);
        v.push_back(c[1]);
        v.push_back(c[0]);
        v.push_back(0);
    }
    // Each row is padded up to a multiple of 4 bytes. Width 3 at 4 bits needs 12 bits and gives 4
    // bytes; width 3 at 24 bits needs 72 bits and gives 12 bytes.
    std::size_t rowSize = (std::size_t(width) * bits + 31) / 32 * 4;
    for (int s = 0; s < height; ++s) {
        // For bottom-up output the first stored row is picture row height - 1, so `pixel` is
        // always asked with y counted from the top.
        int y = topDown ? s : height - 1 - s;
        std::vector<std::uint8_t> row(rowSize, 0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixel(x, y);
            switch (bits) {
            case 24:
                // 0xRRGGBB is written low byte first, so each pixel lands as blue, green, red.
                row[3 * x] = std::uint8_t(p);
                row[3 * x + 1] = std::uint8_t(p >> 8);
                row[3 * x + 2] = std::uint8_t(p >> 16);
                break;
            case 8:
                row[x] = std::uint8_t(p);
                break;
            case 4:
                // Even x fills the high nibble and odd x the low one; values above 15 are masked.
                row[x / 2] |= std::uint8_t((p & 15) << ((x & 1) ? 0 : 4));
                break;
            case 1:
                // x = 0 goes to the top bit of its byte. Any depth other than 24, 8, 4 or 1 leaves
                // the row all zero.
                row[x / 8] |= std::uint8_t((p & 1) << (7 - (x & 7)));
                break;
            }
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// The same picture as a BMP file.
inline std::vector<std::uint8_t> makeBmp(int width, int height, int bits,
                                         const std::vector<std::array<std::uint8_t, 3>>& tableRgb,
                                         const std::function<std::uint32_t(int, int)>& pixel, bool topDown = false)
{
    std::vector<std::uint8_t> dib = makeDib(width, height, bits, tableRgb, pixel, topDown);
    std::vector<std::uint8_t> v{'B', 'M'};
    // The file size counts this 14-byte header plus the DIB.
    put32(v, std::uint32_t(14 + dib.size()));
    put32(v, 0);
    // Pixel data starts after both headers plus, for 8 bits or fewer, 4 bytes per table entry.
    put32(v, std::uint32_t(14 + 40 + 4 * (bits <= 8 ? tableRgb.size() : 0)));
    v.insert(v.end(), dib.begin(), dib.end());
    return v;
}

// A PAK written from the layout: entries' data back to back, directory at the end.
inline std::vector<std::uint8_t> makePakFile(const std::vector<std::pair<std::string, std::string>>& files, const char* sig = "PACK")
{
    std::vector<std::uint8_t> data, dir;
    // Entry data starts right after the 12-byte header of signature, directory offset and
    // directory length.
    std::uint32_t pos = 12;
    for (auto& [name, content] : files) {
        // Each directory record is 64 bytes: the name zero-padded to 56 bytes (cut at 56 with no
        // terminator if longer), then the offset and the length.
        std::vector<std::uint8_t> rec(56, 0);
        std::memcpy(rec.data(), name.data(), std::min<std::size_t>(56, name.size()));
        put32(rec, pos);
        put32(rec, std::uint32_t(content.size()));
        dir.insert(dir.end(), rec.begin(), rec.end());
        data.insert(data.end(), content.begin(), content.end());
        pos += std::uint32_t(content.size());
    }
    // Only the first 4 bytes of `sig` are copied, so it must have at least 4.
    std::vector<std::uint8_t> v(sig, sig + 4);
    // After the loop, pos is where the directory begins. For example, files "a" of 1 byte and "b"
    // of 2 bytes get offsets 12 and 13, and the directory sits at 15 with length 128.
    put32(v, pos);
    put32(v, std::uint32_t(dir.size()));
    v.insert(v.end(), data.begin(), data.end());
    v.insert(v.end(), dir.begin(), dir.end());
    return v;
}
} // namespace pemrose::test
