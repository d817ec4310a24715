/*
 * Reads BMP files and pasted DIB blocks into a bottom-up DibPicture and expands every supported
 * depth into a 24-bit WorkPicture. It then scales that picture by nearest neighbour onto one WAL
 * mip level, matching each pixel to the palette and spreading a quarter of the error to each of
 * three neighbours. importPicture runs the steps in order: convert, choose a level (a sub-mip
 * replacement or a new texture), fill it, and build the smaller levels for a new texture.
 * FillLevel writes the spread error into the work picture itself, so a work picture is made fresh
 * for each import.
 */
#include "wal-pak-tool/core/bitmap.h"

#include "platform/core/bytes.h"

#include <algorithm>

namespace pemrose {

std::uint64_t dibRowSize(std::uint64_t width, int bitCount)
{
    // Rounds width times bits up to whole 32-bit words: width 5 at 24 bits is 120 bits, 4 words,
    // 16 bytes; width 3 at 1 bit is one word, 4 bytes.
    return (width * std::uint64_t(bitCount) + 31) / 32 * 4;
}

namespace {

// Bounds each side before row sizes and byte counts are computed from it.
constexpr std::int64_t kMaxSide = 1 << 20;

// Reads the information header at the reader's position, the colour table at `tableAt`
// and the pixel rows at `pixelsAt` (or right after the table when pixelsAt is unset).
DibPicture parseDib(plat::ByteReader& r, std::uint64_t tableAt, std::optional<std::uint64_t> pixelsAt)
{
    // The 40-byte information header must be present; larger headers pass, and their extra fields
    // are skipped because the caller gives the table position.
    r.require(40);
    std::uint32_t headerSize = r.u32le();
    if (headerSize < 40)
        r.fail("bitmap header of " + std::to_string(headerSize) + " bytes is not supported (needs 40 or more)");
    std::int64_t width = r.i32le();
    std::int64_t height = r.i32le();
    r.u16le();  // planes
    int bits = r.u16le();
    std::uint32_t compression = r.u32le();
    r.skip(12);  // image size, resolution
    std::uint32_t clrUsed = r.u32le();
    if (compression != 0)
        r.fail("compressed bitmaps are not supported (compression " + std::to_string(compression) + ")");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        r.fail(std::to_string(bits) + " bits per pixel is not supported (1, 4, 8 or 24)");
    // A negative height marks rows stored top row first; the int64 holds the negated value even
    // for the smallest 32-bit height.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        r.fail("bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable");

    DibPicture pic;
    pic.width = width;
    pic.height = height;
    pic.bitCount = bits;
    pic.rowSize = dibRowSize(std::uint64_t(width), bits);
    std::uint64_t tableEntries = 0;
    if (bits <= 8) {
        // Entries default to 2 to the power of bits; a smaller nonzero used-colour count shortens
        // what is read, and a larger one is ignored.
        tableEntries = 1u << bits;
        if (clrUsed != 0 && clrUsed < tableEntries)
            tableEntries = clrUsed;
        if (!r.contains(tableAt, tableEntries * 4))
            r.fail("the colour table lies beyond the end of the data");
        r.seek(tableAt);
        // The table always has 2 to the power of bits entries, and those not read stay zero, so
        // any pixel index stays inside it.
        pic.colorTable.resize(1u << bits, {0, 0, 0, 0});
        for (std::uint64_t i = 0; i < tableEntries; ++i)
            r.read(pic.colorTable[i].data(), 4);
    }
    // BMP files give the pixel offset in their file header; pasted blocks keep their pixels right
    // after the table.
    std::uint64_t at = pixelsAt ? *pixelsAt : tableAt + tableEntries * 4;
    std::uint64_t need = pic.rowSize * std::uint64_t(height);
    if (!r.contains(at, need))
        r.fail("the pixels (" + std::to_string(need) + " bytes at offset " + std::to_string(at) +
               ") lie beyond the end of the data (" + std::to_string(r.size()) + " bytes)");
    const std::uint8_t* src = r.data() + at;
    pic.pixels.assign(src, src + need);
    // Swapping row y with row height-1-y turns the rows bottom-up; with an odd height the middle
    // row stays where it is.
    if (topDown) {
        for (std::int64_t y = 0; y < height / 2; ++y)
            std::swap_ranges(pic.pixels.begin() + std::ptrdiff_t(std::uint64_t(y) * pic.rowSize),
                             pic.pixels.begin() + std::ptrdiff_t(std::uint64_t(y + 1) * pic.rowSize),
                             pic.pixels.begin() + std::ptrdiff_t(std::uint64_t(height - 1 - y) * pic.rowSize));
    }
    return pic;
}

} // namespace

DibPicture parseBmpFile(const std::vector<std::uint8_t>& file, const std::string& what)
{
    plat::ByteReader r(file, what);
    // Needs the 14-byte file header plus the 40-byte information header.
    r.require(14 + 40);
    if (r.u8() != 'B' || r.u8() != 'M')
        r.fail("not a BMP file (no \"BM\" signature)");
    // Skips the file size and the two reserved words.
    r.skip(8);
    std::uint32_t pixelOffset = r.u32le();
    // The header size is read straight from bytes 14 to 17, so the reader stays at offset 14 for
    // parseDib; the colour table starts right after that header.
    std::uint32_t headerSize = std::uint32_t(file[14]) | (std::uint32_t(file[15]) << 8) |
                               (std::uint32_t(file[16]) << 16) | (std::uint32_t(file[17]) << 24);
    return parseDib(r, 14 + std::uint64_t(headerSize), std::uint64_t(pixelOffset));
}

DibPicture parseClipboardDib(const std::vector<std::uint8_t>& block)
{
    plat::ByteReader r(block, "pasted bitmap");
    r.require(40);
    std::uint32_t headerSize = r.u32le();
    // Goes back to offset 0 so parseDib reads the header itself; the table follows the header at
    // offset headerSize.
    r.seek(0);
    return parseDib(r, headerSize, std::nullopt);
}

WorkPicture convertToWork(DibPicture pic, PictureSource source, bool noDither, const ColorMap& map,
                          const Candidates& cand, const StatusFn& status)
{
    // Table entries are blue, green, red; the word gets index 0, which colorDistance ignores.
    auto tableWord = [](const std::array<std::uint8_t, 4>& e) { return packColor(0, e[2], e[1], e[0]); };
    auto setEntry = [&](std::array<std::uint8_t, 4>& e, std::uint8_t index) {
        ColorWord c = map.color(index);
        e[0] = wordBlue(c);
        e[1] = wordGreen(c);
        e[2] = wordRed(c);
    };
    // Only monochrome files without dithering take this path; pic is a copy, so the table change
    // stays local.
    if (pic.bitCount == 1 && source == PictureSource::File && noDither && pic.colorTable.size() >= 2) {
        // Two colours that match one palette entry would merge: the farther one takes the
        // runner-up of a full walk instead.
        ColorWord c0 = tableWord(pic.colorTable[0]), c1 = tableWord(pic.colorTable[1]);
        std::uint8_t i0 = NearestIndex(c0, cand), i1 = NearestIndex(c1, cand);
        if (i0 == i1) {
            ColorWord pal = map.color(i0);
            int farther = colorDistance(c1, pal) > colorDistance(c0, pal) ? 1 : 0;
            ColorWord target = farther ? c1 : c0;
            // Each time the best improves, runnerUp takes the previous best, so it ends as the
            // candidate displaced by the final best.
            int best = 65535;
            std::uint8_t current = 0, runnerUp = 0;
            for (int k = 0; k < cand.count; ++k) {
                int d = colorDistance(target, cand.list[k]);
                if (d < best) {
                    runnerUp = current;
                    current = wordIndex(cand.list[k]);
                    best = d;
                }
            }
            // Only that table entry changes, so every pixel of the farther colour takes the
            // runner-up's palette colour.
            setEntry(pic.colorTable[std::size_t(farther)], runnerUp);
        }
    }
    switch (pic.bitCount) {
    case 8:
        if (status) status("Loading 256 color bitmap");
        break;
    case 4:
        if (status) status("Loading 16 color bitmap");
        break;
    case 1:
        if (status) status("Loading monochrome bitmap");
        break;
    default:
        break;
    }
    WorkPicture work;
    work.width = pic.width;
    work.height = pic.height;
    // Work rows are always 24-bit and padded like DIB rows: width 5 gives stride 16.
    work.stride = dibRowSize(std::uint64_t(pic.width), 24);
    work.bgr.assign(work.stride * std::uint64_t(pic.height), 0);
    // Pasted 1- and 4-bit pictures without dithering have each pixel replaced by its nearest
    // candidate's palette colour.
    bool snap = source == PictureSource::Clipboard && noDither && (pic.bitCount == 1 || pic.bitCount == 4);
    for (std::int64_t y = 0; y < pic.height; ++y) {
        if (status)
            status(formatText("Converting to internal format %d%% complete", int(100 * y / pic.height)));
        const std::uint8_t* row = pic.pixels.data() + std::uint64_t(y) * pic.rowSize;
        std::uint8_t* out = work.at(0, y);
        for (std::int64_t x = 0; x < pic.width; ++x) {
            std::array<std::uint8_t, 4> e{};
            switch (pic.bitCount) {
            case 24:
                e = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
                break;
            case 8:
                e = pic.colorTable[row[x]];
                break;
            case 4:
                // High nibble first: x 0 reads the top four bits of byte 0, and x 1 the bottom
                // four.
                e = pic.colorTable[(x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4)];
                break;
            case 1:
                // Most significant bit first: x 9 reads bit 6 of byte 1.
                e = pic.colorTable[(row[x / 8] >> (7 - (x & 7))) & 1];
                break;
            }
            if (snap)
                setEntry(e, NearestIndex(tableWord(e), cand));
            out[3 * x] = e[0];
            out[3 * x + 1] = e[1];
            out[3 * x + 2] = e[2];
        }
    }
    return work;
}

int subMipLevel(std::uint32_t textureWidth, std::int64_t pictureWidth)
{
    if (pictureWidth <= 0)
        return -1;
    // Integer division: texture 128 with picture 32 gives 4, level 2; picture 48 gives 2, level 1;
    // a picture wider than the texture gives 0, so -1.
    std::uint64_t ratio = textureWidth / std::uint64_t(pictureWidth);
    switch (ratio) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

void FillLevel(WalTexture& tex, int level, WorkPicture& work, const ColorMap& map, const Candidates& cand,
               bool noDither, const StatusFn& status)
{
    const std::int64_t W = tex.levelWidth(level), H = tex.levelHeight(level);
    const std::int64_t PW = work.width, PH = work.height;
    // Any zero side leaves the level untouched, which also keeps the divisions below from dividing
    // by zero.
    if (W == 0 || H == 0 || PW == 0 || PH == 0)
        return;
    std::uint8_t* out = tex.level(level);
    for (std::int64_t y = 0; y < H; ++y) {
        if (status)
            status(formatText("Creating mipmap %d%% complete", int(100 * y / H)));
        // B counts down from the top because stored rows are bottom-up: with PH 100 and H 64,
        // output row 0 reads stored row 99 and row 32 reads stored row 49.
        const std::int64_t B = PH - PH * y / H - 1;
        for (std::int64_t x = 0; x < W; ++x) {
            // With PW 100 and W 64, column 32 reads picture column 50.
            const std::int64_t A = x * PW / W;
            std::uint8_t* px = work.at(A, B);
            int colour[3] = {px[2], px[1], px[0]};  // red, green, blue
            // Without dithering, the sampled colour is first snapped to its nearest candidate's
            // palette colour, and the error below is measured from that colour.
            if (noDither) {
                ColorWord snapped = map.color(NearestIndex(packColor(0, std::uint8_t(colour[0]), std::uint8_t(colour[1]), std::uint8_t(colour[2])), cand));
                colour[0] = wordRed(snapped);
                colour[1] = wordGreen(snapped);
                colour[2] = wordBlue(snapped);
            }
            // These are the right, below (the next lower stored row) and below-right neighbours;
            // at the right or bottom edge they fall back onto the pixel itself.
            std::uint8_t* right = A < PW - 1 ? px + 3 : px;
            std::uint8_t* below = B > 0 ? work.at(A, B - 1) : px;
            std::uint8_t* belowRight = A < PW - 1 ? below + 3 : below;
            std::uint8_t index = NearestIndex(packColor(0, std::uint8_t(colour[0]), std::uint8_t(colour[1]), std::uint8_t(colour[2])), cand);
            out[y * W + x] = index;
            ColorWord got = map.color(index);
            int chosen[3] = {wordRed(got), wordGreen(got), wordBlue(got)};
            for (int c = 0; c < 3; ++c) {
                int byte = 2 - c;  // work pixels are blue, green, red
                // Each neighbour gets a quarter of the channel's error, truncated toward zero: 10
                // gives 2 and -7 gives -1.
                int e = (colour[c] - chosen[c]) / 4;
                int sum = right[byte] + e;
                int stored = std::clamp(sum, 0, 255);
                right[byte] = std::uint8_t(stored);
                // What clamping cuts off moves on to the next neighbour: right at 250 plus 10
                // stores 255 and adds 5 to below's share; the last neighbour's excess is dropped.
                int cut = sum - stored;
                sum = below[byte] + e + cut;
                stored = std::clamp(sum, 0, 255);
                below[byte] = std::uint8_t(stored);
                cut = sum - stored;
                sum = belowRight[byte] + e + cut;
                belowRight[byte] = std::uint8_t(std::clamp(sum, 0, 255));
            }
        }
    }
}

ImportResult importPicture(std::optional<WalTexture>& current, const DibPicture& pic, PictureSource source,
                           bool subMip, const std::string& baseName, const std::string& textureFolder,
                           const ColorMap& map, const Candidates& cand, const MipSettings& settings,
                           const StatusFn& status)
{
    WorkPicture work = convertToWork(pic, source, settings.noDither, map, cand, status);
    ImportResult result;
    int level = -1;
    // Sub-mip replacement needs a current texture; without one, or when the width ratio fits no
    // level, a new texture is made.
    if (subMip && current)
        level = subMipLevel(current->width(), pic.width);
    if (level < 0) {
        // Sides round up to multiples of 16: 100 becomes 112.
        std::uint64_t w = (std::uint64_t(pic.width) + 15) / 16 * 16;
        std::uint64_t h = (std::uint64_t(pic.height) + 15) / 16 * 16;
        WalTexture tex = WalTexture::create(std::uint32_t(w), std::uint32_t(h));
        // setName returns false when the joined name had to be shortened.
        result.nameShortened = !tex.setName(textureFolder + baseName);
        current = std::move(tex);
        result.newTexture = true;
        level = 0;
    }
    result.level = level;
    FillLevel(*current, level, work, map, cand, settings.noDither, status);
    // The smaller levels are built only for a new texture; a sub-mip import leaves the other
    // levels as they were.
    if (result.newTexture)
        CreateSubsamples(*current, map, cand, settings, status);
    return result;
}

} // namespace pemrose
