/*
 * Holds 8-bit palette-indexed pictures in memory and moves them to and from BMP streams, 32-bit
 * RGB targets and other such pictures. A TWinGBitmap owns its pixel bytes in bottom-up row order,
 * a table rows_ giving each row counted from the top, and a TWinGBitStream over the same bytes;
 * buildSection must run after every header change so both point into the new memory. TWinGCanvas
 * draws into its bitmap by palette index, matching RGB colours to the nearest colour-table entry.
 */
#include "orvik/foundation/core/WinGComp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvik {

namespace {
// Pixel memory beyond this is refused rather than attempted.
constexpr std::int64_t MaxPixelBytes = std::int64_t(1) << 30;
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
// 1078 bytes: both headers plus 256 four-byte colours, the layout SaveToStream always writes.
constexpr std::uint32_t StoredOffset = FileHeaderSize + InfoHeaderSize + 1024;
} // namespace

// Both helpers always throw, so code after a call runs only when the check passed.
void WinGError(const std::string& text) { throw EWinGError(text); }
void BitmapFormatError(const std::string& text) { throw EBitmapFormatError(text); }

HPALETTE CreatePalette(std::vector<PALETTEENTRY> entries)
{
    // The entries are moved into a newly allocated palette.
    auto p = std::make_shared<TLogPalette>();
    p->Entries = std::move(entries);
    return p;
}

int GetPaletteEntries(const HPALETTE& palette, int first, int count, PALETTEENTRY* out)
{
    if (!palette || first < 0 || count <= 0)
        return 0;
    int have = int(palette->Entries.size());
    // With 16 entries, first 10 and count 256 give 6; a first at or past the end gives 0.
    int n = std::min(count, have - first);
    if (n <= 0)
        return 0;
    std::copy_n(palette->Entries.begin() + first, n, out);
    return n;
}

double TickDifference(std::uint32_t start, std::uint32_t end)
{
    // Adds 2^32 when the counter wrapped between the two readings.
    double d = double(end) - double(start);
    if (end < start)
        d += 4294967296.0;
    return d;
}

// ---- TWinGBitStream

void TWinGBitStream::SetMemory(std::uint8_t* memory, std::int64_t size)
{
    // The stream only borrows the memory; the bitmap resets it whenever its pixels are rebuilt or
    // freed.
    mem_ = memory;
    size_ = size;
    pos_ = 0;
}

std::int64_t TWinGBitStream::Read(void* buffer, std::int64_t count)
{
    // Seek clamps nothing, so a position before 0 or past the end reads nothing rather than
    // touching memory outside.
    if (pos_ < 0 || count <= 0 || pos_ >= size_)
        return 0;
    std::int64_t n = std::min(count, size_ - pos_);
    std::memcpy(buffer, mem_ + pos_, std::size_t(n));
    pos_ += n;
    return n;
}

std::int64_t TWinGBitStream::Write(const void* buffer, std::int64_t count)
{
    // Writes never grow the memory; bytes past the end are dropped and the count shows how many
    // landed.
    if (pos_ < 0 || count < 0 || pos_ >= size_)
        return 0;
    std::int64_t n = std::min(count, size_ - pos_);
    std::memcpy(mem_ + pos_, buffer, std::size_t(n));
    pos_ += n;
    return n;
}

std::int64_t TWinGBitStream::Seek(std::int64_t offset, int origin)
{
    switch (origin) {
    case soFromBeginning: pos_ = offset; break;
    case soFromCurrent: pos_ += offset; break;
    case soFromEnd: pos_ = size_ + offset; break;
    default: break;
    }
    // An unknown origin leaves the position unchanged and just reports it.
    return pos_;
}

// ---- TWinGCanvas

std::uint8_t TWinGCanvas::ColorToIndex(TColor color) const
{
    // A colour whose top byte is 1 carries a palette index in its low byte and is used as is; any
    // other is matched to the nearest colour-table entry.
    if ((color >> 24) == 1)
        return std::uint8_t(color & 0xFF);
    return bitmap_.NearestIndex(GetRValue(color), GetGValue(color), GetBValue(color));
}

void TWinGCanvas::FillRect(const TRect& r)
{
    // Right and Bottom are exclusive; the rectangle is clipped to the bitmap, and an empty or
    // outside one fills nothing.
    int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, bitmap_.Width());
    int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, bitmap_.Height());
    if (x0 >= x1 || y0 >= y1)
        return;
    std::uint8_t c = ColorToIndex(Brush.Color);
    for (int y = y0; y < y1; ++y)
        std::memset(bitmap_.Rows(y) + x0, c, std::size_t(x1 - x0));
}

void TWinGCanvas::LineTo(int x, int y)
{
    std::uint8_t c = ColorToIndex(Pen.Color);
    int x0 = PenPos.X, y0 = PenPos.Y;
    // The pen moves to the end point even when nothing is drawn.
    PenPos = Point(x, y);
    // A line wholly beyond one side of the bitmap draws nothing; skip the walk.
    const int bw = bitmap_.Width(), bh = bitmap_.Height();
    if ((x0 < 0 && x < 0) || (y0 < 0 && y < 0) || (x0 >= bw && x >= bw) || (y0 >= bh && y >= bh))
        return;
    int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    // Bresenham's walk, never plotting the end point itself. From (0,0) to (3,1): dx 3, dy -1, err
    // 2, plotting (0,0), (1,0) and (2,1), then stopping on reaching (3,1).
    int err = dx + dy;
    const int w = bitmap_.Width(), h = bitmap_.Height();
    while (!(x0 == x && y0 == y)) {
        // Points off the bitmap are skipped one by one, so a line crossing an edge draws its
        // visible part.
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)
            bitmap_.Rows(y0)[x0] = c;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void TWinGCanvas::SetPixel(int x, int y, TColor color)
{
    if (x >= 0 && y >= 0 && x < bitmap_.Width() && y < bitmap_.Height())
        bitmap_.Rows(y)[x] = ColorToIndex(color);
}

int TWinGCanvas::GetPixel(int x, int y) const
{
    if (x >= 0 && y >= 0 && x < bitmap_.Width() && y < bitmap_.Height())
        return bitmap_.Rows(y)[x];
    // -1 lies outside the 0..255 index range, so callers can tell an off-bitmap point.
    return -1;
}

// ---- TWinGBitmap

TWinGBitmap::TWinGBitmap() : canvas_(*this) { buildSection(); }

TWinGBitmap::TWinGBitmap(int width, int height) : canvas_(*this) { SetSize(width, height); }

void TWinGBitmap::releaseSection()
{
    // shrink_to_fit hands the memory back; the bit stream is pointed at nothing so it keeps no
    // pointer into freed storage.
    pixels_.clear();
    pixels_.shrink_to_fit();
    rows_.clear();
    bitStream_.SetMemory(nullptr, 0);
}

void TWinGBitmap::buildSection()
{
    const std::int64_t w = GetWidth(), h = GetHeight();
    // Rows bottom-up, as the recommended format gives.
    orientation_ = 1;
    // orientation_ is forced to 1, so the stored height is always positive whatever it held
    // before.
    info_.bmiHeader.biHeight = std::int32_t(h * orientation_);
    const std::int64_t stride = StrideFor(int(w));
    const std::int64_t bytes = h * stride;
    // Fresh pixels are all index 0.
    pixels_.assign(std::size_t(bytes), 0);
    rows_.assign(std::size_t(h), nullptr);
    // Row y from the top starts at (h-1-y)*stride: with h 3, row 0 starts at byte 2*stride and row
    // 2 at byte 0.
    for (std::int64_t y = 0; y < h; ++y)
        rows_[std::size_t(y)] = orientation_ < 1 ? pixels_.data() + y * stride
                                                 : pixels_.data() + (h - 1 - y) * stride;
    bitStream_.SetMemory(pixels_.data(), bytes);
}

static void checkSize(std::int64_t w, std::int64_t h)
{
    if (w < 0 || h < 0)
        WinGError("Invalid bitmap size " + std::to_string(w) + " x " + std::to_string(h));
    // Each side is limited to 2^28 and the pixel memory to MaxPixelBytes, all checked before
    // anything changes.
    if (w > (1 << 28) || h > (1 << 28) || std::int64_t(TWinGBitmap::StrideFor(int(w))) * h > MaxPixelBytes)
        WinGError("Bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large");
}

void TWinGBitmap::SetSize(int width, int height)
{
    // Checked first, so a refused size leaves the bitmap as it was.
    checkSize(width, height);
    info_.bmiHeader.biWidth = width;
    info_.bmiHeader.biHeight = height * orientation_;
    buildSection();
}

void TWinGBitmap::SetWidth(int width)
{
    // Also rebuilds when the row table disagrees with the header height, even if the width is
    // unchanged.
    if (width != GetWidth() || rows_.size() != std::size_t(GetHeight()))
        SetSize(width, GetHeight());
}

void TWinGBitmap::SetHeight(int height)
{
    if (height != GetHeight() || rows_.size() != std::size_t(height))
        SetSize(GetWidth(), height);
}

void TWinGBitmap::SetPalette(const HPALETTE& palette)
{
    // The old palette goes even when the new one is null or empty; the colour table is then left
    // unchanged.
    palette_.reset();
    if (!palette || palette->Entries.empty())
        return;
    PALETTEENTRY entries[256];
    int n = GetPaletteEntries(palette, 0, 256, entries);
    if (n == 0)
        WinGError("GetPaletteEntries failed, could not retrieve colors from a palette");
    palette_ = CreatePalette(palette->Entries);
    // Only the first n table entries change: with a 16-entry palette, entries 16 to 255 keep their
    // colours. palette_ holds its own copy, not the caller's.
    for (int i = 0; i < n; ++i)
        info_.bmiColors[std::size_t(i)] = RGBQuadColor(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
}

void TWinGBitmap::Assign(const TWinGBitmap& source)
{
    if (&source == this)
        return;
    // The header is copied and the section rebuilt, so the pixel memory takes the source's size
    // before the copy.
    releaseSection();
    info_ = source.info_;
    buildSection();
    if (!source.pixels_.empty())
        std::memcpy(pixels_.data(), source.pixels_.data(), std::min(pixels_.size(), source.pixels_.size()));
    // The palette is copied into a new one rather than shared.
    palette_ = source.palette_ ? CreatePalette(source.palette_->Entries) : HPALETTE{};
}

std::uint8_t TWinGBitmap::NearestIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const
{
    int best = 0;
    long bestDist = -1;
    // Squared RGB distance; the first entry wins a tie and an exact match ends the search. Colour
    // (10,0,0) against entries (0,0,0) and (12,0,0) gives distances 100 and 4, choosing the
    // second.
    for (int i = 0; i < 256; ++i) {
        std::uint32_t q = info_.bmiColors[std::size_t(i)];
        long dr = long(QuadRed(q)) - r, dg = long(QuadGreen(q)) - g, db = long(QuadBlue(q)) - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            best = i;
            bestDist = d;
            if (d == 0)
                break;
        }
    }
    return std::uint8_t(best);
}

void TWinGBitmap::StretchDrawRect(const TRect& source, TRGBTarget& target, const TRect& dest) const
{
    const int sw = source.Width(), sh = source.Height();
    const int dw = dest.Width(), dh = dest.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !target.Bits)
        return;
    // Destination pixels are clipped to the target; source pixels outside the bitmap are skipped,
    // leaving those target pixels as they were.
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.Width);
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.Height);
    const int w = GetWidth(), h = GetHeight();
    for (int y = y0; y < y1; ++y) {
        const std::int64_t sy = source.Top + std::int64_t(y - dest.Top) * sh / dh;
        if (sy < 0 || sy >= h)
            continue;
        const std::uint8_t* row = Rows(int(sy));
        std::uint32_t* out = target.Bits + std::int64_t(y) * target.Stride;
        for (int x = x0; x < x1; ++x) {
            // Nearest-sample scaling: with 4 source and 8 destination columns, destination column
            // 5 reads source column 5*4/8 = 2.
            const std::int64_t sx = source.Left + std::int64_t(x - dest.Left) * sw / dw;
            if (sx < 0 || sx >= w)
                continue;
            // Alpha is forced opaque; the colour comes from the table entry's low 24 bits.
            out[x] = 0xFF000000u | (info_.bmiColors[row[sx]] & 0x00FFFFFFu);
        }
    }
}

void TWinGBitmap::DrawRect(const TRect& dest, TRGBTarget& target, const TRect& source) const
{
    // Only the argument order differs: the source area is still scaled to fill dest.
    StretchDrawRect(source, target, dest);
}

void TWinGBitmap::Draw(TRGBTarget& target, const TRect& dest) const
{
    // So Draw also scales the whole picture to the size of dest.
    DrawRect(dest, target, Rect(0, 0, GetWidth(), GetHeight()));
}

void TWinGBitmap::StretchDraw(TRGBTarget& target, const TRect& dest) const
{
    StretchDrawRect(Rect(0, 0, GetWidth(), GetHeight()), target, dest);
}

void TWinGBitmap::DrawBitmap(const TWinGBitmap& picture, bool stretch, bool smooth)
{
    const int w = GetWidth(), h = GetHeight();
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    // An empty picture on either side leaves this one unchanged.
    if (w == 0 || h == 0 || pw == 0 || ph == 0)
        return;
    // An entry whose colour this bitmap holds at the same index keeps its index, as a copy
    // between equal colour tables does: palettes repeat colours (the Quake palette's fullbright
    // entries), and matching by colour alone would turn them into the earlier, lit entries.
    std::uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        std::uint32_t q = picture.ColorTableEntry(i);
        std::uint32_t own = ColorTableEntry(i);
        bool same = QuadRed(q) == QuadRed(own) && QuadGreen(q) == QuadGreen(own) && QuadBlue(q) == QuadBlue(own);
        map[i] = same ? std::uint8_t(i) : NearestIndex(QuadRed(q), QuadGreen(q), QuadBlue(q));
    }
    if (!stretch) {
        // Without stretching only the overlapping top-left area is copied; the rest of this bitmap
        // keeps its pixels.
        const int cw = std::min(w, pw), ch = std::min(h, ph);
        for (int y = 0; y < ch; ++y) {
            const std::uint8_t* in = picture.Rows(y);
            std::uint8_t* out = Rows(y);
            for (int x = 0; x < cw; ++x)
                out[x] = map[in[x]];
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        const std::int64_t sy0 = std::int64_t(y) * ph / h;
        // Each destination pixel covers the source block [sx0,sx1) x [sy0,sy1), at least one pixel
        // each way. Shrinking 4 columns to 2, column 0 covers source 0 and 1; enlarging 2 to 4,
        // column 1 covers source 0 alone.
        const std::int64_t sy1 = std::max(sy0 + 1, std::int64_t(y + 1) * ph / h);
        std::uint8_t* out = Rows(y);
        for (int x = 0; x < w; ++x) {
            const std::int64_t sx0 = std::int64_t(x) * pw / w;
            if (!smooth) {
                // Without smoothing the block's top-left pixel is taken, through the index map.
                out[x] = map[picture.Rows(int(sy0))[sx0]];
                continue;
            }
            const std::int64_t sx1 = std::max(sx0 + 1, std::int64_t(x + 1) * pw / w);
            if (sx1 - sx0 == 1 && sy1 - sy0 == 1) {
                out[x] = map[picture.Rows(int(sy0))[sx0]];
                continue;
            }
            std::uint64_t r = 0, g = 0, b = 0, n = 0;
            for (std::int64_t sy = sy0; sy < sy1; ++sy)
                for (std::int64_t sx = sx0; sx < sx1; ++sx) {
                    std::uint32_t q = picture.ColorTableEntry(picture.Rows(int(sy))[sx]);
                    r += QuadRed(q);
                    g += QuadGreen(q);
                    b += QuadBlue(q);
                    ++n;
                }
            // The rounded mean of the block's colours is matched against this bitmap's own table,
            // bypassing the index map; four red values summing to 10 give (10+2)/4 = 3.
            out[x] = NearestIndex(std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n),
                                  std::uint8_t((b + n / 2) / n));
        }
    }
}

void TWinGBitmap::LoadFromStream(TStream& stream)
{
    // Everything is checked before the bitmap changes: a refused file leaves the picture
    // as it was, never a size without pixels behind it.
    const std::int64_t start = stream.GetPosition();
    const std::int64_t total = stream.GetSize();
    // Bytes left in the stream, used to refuse a short file before reading rather than failing
    // halfway.
    auto have = [&]() { return total - stream.GetPosition(); };

    std::uint8_t fh[FileHeaderSize];
    if (stream.Read(fh, FileHeaderSize) != FileHeaderSize)
        BitmapFormatError("Hit end of stream while reading bitmap file header");
    auto u16 = [](const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); };
    auto u32 = [](const std::uint8_t* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    };
    // The first field must equal 19778 and both reserved fields 0.
    if (u16(fh) != 19778 || u16(fh + 6) != 0 || u16(fh + 8) != 0)
        BitmapFormatError("Unable to load bitmap, Corrupt bitmap file header");
    // offBits counts from the start of this bitmap, not of the stream, as the seek below shows.
    const std::uint32_t offBits = u32(fh + 10);

    std::uint8_t ih[InfoHeaderSize];
    if (stream.Read(ih, InfoHeaderSize) != InfoHeaderSize)
        BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap info header");
    BITMAPINFOHEADER hdr;
    hdr.biSize = u32(ih);
    hdr.biWidth = std::int32_t(u32(ih + 4));
    hdr.biHeight = std::int32_t(u32(ih + 8));
    hdr.biPlanes = std::uint16_t(u16(ih + 12));
    hdr.biBitCount = std::uint16_t(u16(ih + 14));
    hdr.biCompression = u32(ih + 16);
    hdr.biSizeImage = u32(ih + 20);
    hdr.biXPelsPerMeter = std::int32_t(u32(ih + 24));
    hdr.biYPelsPerMeter = std::int32_t(u32(ih + 28));
    hdr.biClrUsed = u32(ih + 32);
    hdr.biClrImportant = u32(ih + 36);
    // Only 8-bit uncompressed pictures are accepted.
    if (hdr.biBitCount != 8)
        BitmapFormatError("Unable to load bitmap, This is a " + std::to_string(hdr.biBitCount) +
                          " bpp bitmap, but 8 bpp bitmap required");
    if (hdr.biCompression != 0)
        BitmapFormatError("Unable to load bitmap, bitmap must be uncompressed");
    // Larger (V4, V5) headers: their extra fields are skipped; the colours follow them.
    if (hdr.biSize < InfoHeaderSize || hdr.biSize > 1024)
        BitmapFormatError("Unable to load bitmap, Corrupt bitmap info header");
    if (hdr.biSize > InfoHeaderSize) {
        std::int64_t extra = hdr.biSize - InfoHeaderSize;
        if (have() < extra)
            BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap info header");
        stream.Seek(extra, soFromCurrent);
    }
    const std::int64_t colorStart = FileHeaderSize + std::int64_t(hdr.biSize);
    // Colours run from the end of the info header up to the pixel offset.
    if (std::int64_t(offBits) < colorStart)
        BitmapFormatError("Unable to load bitmap, Corrupt bitmap file header");
    const std::int64_t colorBytes = std::int64_t(offBits) - colorStart;
    if (have() < colorBytes)
        BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap colors");
    // The bitmap holds 256 colours; entries beyond them are skipped.
    const std::int64_t colorCount = std::min<std::int64_t>(colorBytes / 4, 256);
    // Entries the file does not supply keep the bitmap's current colours: offBits 118 after a
    // 40-byte header leaves 64 bytes, so 16 colours, and entries 16 to 255 stay unchanged.
    std::array<std::uint32_t, 256> colors = info_.bmiColors;
    for (std::int64_t i = 0; i < colorCount; ++i) {
        std::uint8_t q[4];
        // Cannot fall short: colorBytes was already checked against what remains.
        stream.ReadBuffer(q, 4);
        colors[std::size_t(i)] = u32(q);
    }
    // Skips any colour bytes past 256 entries and any gap before the pixels.
    stream.Seek(start + offBits, soFromBeginning);

    if (hdr.biWidth < 0 || hdr.biHeight == INT32_MIN)
        BitmapFormatError("Unable to load bitmap, Corrupt bitmap info header");
    const bool topDown = hdr.biHeight < 0;
    // A negative height marks rows stored top row first.
    const std::int64_t w = hdr.biWidth, h = topDown ? -std::int64_t(hdr.biHeight) : hdr.biHeight;
    // The width is capped before the int conversion; the check below still sees the uncapped
    // value.
    const std::int64_t stride = StrideFor(int(std::min<std::int64_t>(w, 1 << 28)));
    if (w > (1 << 28) || h > (1 << 28) || stride * h > MaxPixelBytes)
        BitmapFormatError("Unable to load bitmap, bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large");
    if (have() < stride * h)
        BitmapFormatError("Unable to load bitmap, End of file encountered while reading bitmap bits");

    // Pixels go into a local buffer first; the bitmap changes only after this last read succeeds.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * h));
    stream.ReadBuffer(bits.data(), std::int64_t(bits.size()));

    releaseSection();
    info_.bmiHeader = hdr;
    // The extra header fields were skipped, so the kept header is the 40-byte kind, and the height
    // is positive because the rows end up bottom-up.
    info_.bmiHeader.biSize = InfoHeaderSize;
    info_.bmiHeader.biHeight = std::int32_t(h);
    info_.bmiColors = colors;
    buildSection();
    if (!bits.empty())
        std::memcpy(pixels_.data(), bits.data(), bits.size());
    if (topDown) {
        // Stored top row first: turn into our bottom-up order.
        std::vector<std::uint8_t> tmp(static_cast<std::size_t>(stride));
        // Swaps row y with row h-1-y; with an odd h the middle row stays put.
        for (std::int64_t y = 0; y < h / 2; ++y) {
            std::uint8_t* a = pixels_.data() + y * stride;
            std::uint8_t* b = pixels_.data() + (h - 1 - y) * stride;
            std::memcpy(tmp.data(), a, std::size_t(stride));
            std::memcpy(a, b, std::size_t(stride));
            std::memcpy(b, tmp.data(), std::size_t(stride));
        }
    }
}

void TWinGBitmap::SaveToStream(TStream& stream) const
{
    // The bitmap's pixel bytes, written as they are after a fixed 1078-byte prefix.
    const std::uint32_t bits = std::uint32_t(pixels_.size());
    stream.WriteU16(19778);
    // File size field: pixel bytes plus the fixed offset.
    stream.WriteU32(bits + StoredOffset);
    stream.WriteU16(0);
    stream.WriteU16(0);
    stream.WriteU32(StoredOffset);
    const BITMAPINFOHEADER& h = info_.bmiHeader;
    stream.WriteU32(InfoHeaderSize);
    stream.WriteI32(h.biWidth);
    stream.WriteI32(h.biHeight);
    stream.WriteU16(h.biPlanes);
    stream.WriteU16(h.biBitCount);
    stream.WriteU32(h.biCompression);
    stream.WriteU32(h.biSizeImage);
    stream.WriteI32(h.biXPelsPerMeter);
    stream.WriteI32(h.biYPelsPerMeter);
    stream.WriteU32(h.biClrUsed);
    stream.WriteU32(h.biClrImportant);
    // All 256 colours are always written, whatever biClrUsed says.
    for (std::uint32_t c : info_.bmiColors)
        stream.WriteU32(c);
    stream.WriteBuffer(pixels_.data(), std::int64_t(pixels_.size()));
}

void TWinGBitmap::LoadFromFile(const std::filesystem::path& fileName)
{
    TMemoryStream m;
    // The whole file is read into memory first, then parsed.
    m.LoadFromFile(fileName);
    LoadFromStream(m);
}

void TWinGBitmap::SaveToFile(const std::filesystem::path& fileName) const
{
    TMemoryStream m;
    SaveToStream(m);
    // The picture is built in memory first and written to the file in one go.
    m.SaveToFile(fileName);
}

void TWinGBitmap::ReadData(TStream&) { WinGError("TWinGBitmap.ReadData NOT IMPLEMENTED YET !"); }
void TWinGBitmap::WriteData(TStream&) const { WinGError("TWinGBitmap.WriteData NOT IMPLEMENTED YET !"); }
void TWinGBitmap::LoadFromClipboardFormat()
{
    WinGError("TWinGBitmap.LoadFromClipboardFormat NOT IMPLEMENTED YET !");
}
void TWinGBitmap::SaveToClipboardFormat() const
{
    WinGError("TWinGBitmap.SaveToClipboardFormat NOT IMPLEMENTED YET !");
}

} // namespace orvik
