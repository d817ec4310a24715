/*
 * Reads and writes PCX pictures as 8-bit TWinGBitmaps. Reading checks the 128-byte header and
 * takes the palette: the trailing 768 bytes at depth 8, or the header's 16 entries at depth 4. It
 * then run-length decodes all plane lines into one buffer and gathers each pixel's bits from its
 * planes. Writing always makes a single-plane, 8-bit, version-5 file with even-length lines and
 * the bitmap's 256-entry colour table at the end. TPCXImage loads into a temporary bitmap, so a
 * failed load leaves its own bitmap unchanged.
 */
#include "orvik/colour/Pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "orvik/foundation/core/Streams.h"
#include "orvik/colour/WinGPal.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"

namespace orvik {

namespace {

// Formats an error message with up to two integer arguments passed as long long for %lld; overlong
// text is cut off.
std::string fmt(const char* f, long long a, long long b = 0)
{
    char buf[240];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

} // namespace

void ReadPCXBytes(const std::uint8_t* data, std::size_t size, TWinGBitmap& bitmap)
{
    // Anything shorter than the fixed header is refused before reading.
    if (size < 128)
        throw EInvalidGraphic("Not a valid PCX file");
    plat::ByteReader r(data, size, "PCX file");
    if (r.u8() != 10)
        throw EInvalidGraphic("Not a valid PCX file");
    const int version = r.u8();
    if (version != 2 && version != 5)
        throw EInvalidGraphic(fmt("This is a version %lld PCX file, but version 2 or 5 required", version));
    // The encoding byte is skipped: the data is always run-length decoded.
    r.u8(); // encoding: the data is always run-length decoded
    const int bits = r.u8();
    const int xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
    r.skip(4); // resolution
    const std::uint8_t* headerPalette = r.take(48);
    r.u8();
    const int planes = r.u8();
    const int bytesPerLine = r.u16le();

    // Bounds are inclusive: xmin 0 and xmax 319 give 320 pixels.
    const std::int64_t width = std::abs(xmax - xmin) + 1;
    const std::int64_t height = std::abs(ymax - ymin) + 1;
    // One row holds one line per plane, each bytesPerLine long.
    const std::int64_t lineSize = std::int64_t(bytesPerLine) * planes;
    if (lineSize > 65521)
        throw EInvalidGraphic("PCX is too big to load");
    // Depth 4 covers four 1-bit planes, two 2-bit or one 4-bit; depth 8 covers 8 x 1, 4 x 2, 2 x 4
    // or 1 x 8.
    const int depth = bits * planes;
    if (depth != 4 && depth != 8)
        throw EInvalidGraphic(fmt("Unable to load PCX file, This is a %lld bpp PCX file, but 8 bpp required", depth));
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        throw EInvalidGraphic(fmt("Unable to load PCX file, %lld bits per plane are not supported", bits));
    // Each plane line must hold width * bits bits. Example: 320 pixels at 1 bit need 40 bytes.
    if (std::int64_t(bytesPerLine) * 8 < width * bits)
        throw EInvalidGraphic(fmt("Unable to load PCX file, %lld bytes per line cannot hold a row of %lld pixels",
                                  bytesPerLine, width));
    if (height > TWinGBitmap::MaxRows)
        throw EInvalidGraphic(fmt("Unable to load PCX file, a picture of %lld rows is higher than %lld", height,
                                  TWinGBitmap::MaxRows));

    // An 8-bit picture keeps its palette in the last 768 bytes; the coded lines end before it.
    std::size_t dataEnd = size;
    TWinGPalette palette;
    if (depth == 8) {
        if (size < 128 + 768)
            throw EInvalidGraphic("Unable to load PCX file, it is too short to hold its 256-colour palette");
        dataEnd = size - 768;
        palette.LoadFromBytes(data + dataEnd, 768);
    } else {
        for (int i = 0; i < 16; ++i)
            palette.AddColor(RGBQuadColor(headerPalette[3 * i], headerPalette[3 * i + 1], headerPalette[3 * i + 2]),
                             false);
    }

    // Two coded bytes give at most 63 pixels: a size beyond that cannot be in the file.
    const std::uint64_t needed = std::uint64_t(lineSize) * std::uint64_t(height);
    // Data starts after the 128-byte header and ends at dataEnd.
    const std::uint64_t available = dataEnd > 128 ? dataEnd - 128 : 0;
    // Example: 100 bytes of data can give at most 6300 decoded bytes.
    if (needed > available * 63)
        throw EInvalidGraphic(fmt("Unable to load PCX file, its data is too short for a picture of %lld x %lld",
                                  width, height));

    // Runs that cross a line end carry on into the next line.
    std::vector<std::uint8_t> lines(needed);
    std::size_t filled = 0;
    std::size_t pos = 128;
    while (filled < needed) {
        if (pos >= dataEnd)
            throw EInvalidGraphic(fmt("Unable to load PCX file, its data ends in row %lld of %lld",
                                      std::int64_t(filled / std::uint64_t(lineSize)) + 1, height));
        std::uint8_t b = data[pos++];
        std::size_t count = 1;
        // A byte of 192 or more carries a count in its low 6 bits, and the value follows; smaller
        // bytes are single pixels.
        if (b >= 192) {
            count = b & 63u;
            if (pos >= dataEnd)
                throw EInvalidGraphic(fmt("Unable to load PCX file, its data ends in row %lld of %lld",
                                          std::int64_t(filled / std::uint64_t(lineSize)) + 1, height));
            b = data[pos++];
        }
        // A run longer than what is still needed is cut; coded data after the last line is
        // ignored.
        count = std::min<std::size_t>(count, needed - filled);
        std::fill_n(lines.begin() + std::ptrdiff_t(filled), count, b);
        filled += count;
    }

    // Pixel x of a row: its bit field in each plane line, plane p giving the bits at p x bits.
    const int w = int(width), h = int(height);
    const unsigned mask = (1u << bits) - 1;
    bitmap.SetSize(w, h);
    bitmap.SetColorTable({});
    bitmap.SetPalette(palette.Handle());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = lines.data() + std::size_t(y) * std::size_t(lineSize);
        std::uint8_t* out = bitmap.Rows(y);
        if (bits == 8) {
            std::copy_n(row, w, out);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            unsigned v = 0;
            // Example: bits 2, x 5: bit 10 lies in byte 1 with shift 8 - 2 - 2 = 4.
            const int bit = x * bits;
            const int shift = 8 - bits - (bit & 7);
            for (int p = 0; p < planes; ++p) {
                const std::uint8_t byte = row[std::size_t(p) * std::size_t(bytesPerLine) + std::size_t(bit >> 3)];
                // Plane p gives the bits from p * bits upward: with four 1-bit planes, plane 0 is
                // bit 0 and plane 3 is bit 3.
                v |= ((byte >> shift) & mask) << (bits * p);
            }
            out[x] = std::uint8_t(v);
        }
    }
}

void ReadPCX(TStream& stream, TWinGBitmap& bitmap)
{
    auto data = ReadToEnd(stream);
    ReadPCXBytes(data.data(), data.size(), bitmap);
}

// A single byte below 192 is written plain; anything else takes a count byte 192 + count and then
// the value.
void EmitPCXRun(std::vector<std::uint8_t>& out, std::uint8_t value, int count)
{
    if (count <= 0)
        return;
    if (count == 1 && value < 192) {
        out.push_back(value);
        return;
    }
    out.push_back(std::uint8_t(192 + count));
    out.push_back(value);
}

// Splits a line into runs of at most 63; a run that reaches 63 is written and counting restarts at
// 0. Example: 70 equal bytes give runs of 63 and 7.
void EncodePCXLine(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, int count)
{
    if (count <= 0)
        return;
    std::uint8_t value = bytes[0];
    int run = 1;
    for (int i = 1; i < count; ++i) {
        if (bytes[i] == value) {
            ++run;
            if (run == 63) {
                EmitPCXRun(out, value, run);
                run = 0;
            }
        } else {
            EmitPCXRun(out, value, run);
            value = bytes[i];
            run = 1;
        }
    }
    EmitPCXRun(out, value, run);
}

std::vector<std::uint8_t> WritePCXBytes(const TWinGBitmap& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w < 1 || h < 1)
        throw EInvalidGraphic(fmt("Cannot write a picture of %lld x %lld pixels as PCX", w, h));
    if (w > 65535 || h > 65535)
        throw EInvalidGraphic(fmt("A picture of %lld x %lld pixels is too large for PCX", w, h));
    // Line length is rounded up to even: 5 pixels take 6 bytes, the pad byte being 0.
    const int bytesPerLine = (w + 1) & ~1;
    plat::ByteWriter hdr;
    // In order: marker, version 5, run-length encoding, 8 bits a plane, bounds 0 to w-1 and 0 to
    // h-1, resolution, an empty 16-colour palette, a reserved byte, one plane, bytes per line, a
    // 16-bit field of 1, then zeros to 128 bytes.
    hdr.u8(10);
    hdr.u8(5);
    hdr.u8(1);
    hdr.u8(8);
    hdr.u16le(0);
    hdr.u16le(0);
    hdr.u16le(std::uint16_t(w - 1));
    hdr.u16le(std::uint16_t(h - 1));
    hdr.u16le(300);
    hdr.u16le(300);
    hdr.zeros(48);
    hdr.u8(0);
    hdr.u8(1);
    hdr.u16le(std::uint16_t(bytesPerLine));
    hdr.u16le(1);
    hdr.zeros(58);
    std::vector<std::uint8_t> out = hdr.take();

    std::vector<std::uint8_t> line(std::size_t(bytesPerLine), 0);
    for (int y = 0; y < h; ++y) {
        std::copy_n(bitmap.Rows(y), w, line.begin());
        EncodePCXLine(out, line.data(), bytesPerLine);
    }
    // A byte of 12 comes before the trailing 768-byte palette, which the reader takes from the
    // file's end.
    out.push_back(12);
    // All 256 table entries are written, whatever the palette's size.
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t q = bitmap.ColorTableEntry(i);
        out.push_back(QuadRed(q));
        out.push_back(QuadGreen(q));
        out.push_back(QuadBlue(q));
    }
    return out;
}

void WritePCX(TStream& stream, const TWinGBitmap& bitmap)
{
    auto bytes = WritePCXBytes(bitmap);
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

// Decoded into a temporary bitmap first, so bitmap_ changes only if reading succeeds.
void TPCXImage::LoadFromStream(TStream& stream)
{
    TWinGBitmap temp;
    ReadPCX(stream, temp);
    bitmap_.Assign(temp);
}

void TPCXImage::SaveToStream(TStream& stream) const { WritePCX(stream, bitmap_); }

void TPCXImage::LoadFromFile(const std::filesystem::path& fileName)
{
    auto data = plat::readFile(fileName);
    TWinGBitmap temp;
    ReadPCXBytes(data.data(), data.size(), temp);
    bitmap_.Assign(temp);
}

void TPCXImage::SaveToFile(const std::filesystem::path& fileName) const
{
    // The file is written whole through writeFileAtomic.
    plat::writeFileAtomic(fileName, WritePCXBytes(bitmap_));
}

} // namespace orvik
