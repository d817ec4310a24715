/*
 * Builds GIF files in memory and writes them out as bytes. A TGifFile owns its blocks in the order
 * they were added. AddImageBlock gives each new image the file's hooks and ties it to a
 * graphic-control extension added just before it. SaveToStream chooses GIF87a or GIF89a, then
 * writes the screen descriptor, the global table, each block's own Write and the trailer. Image
 * blocks take their pixels from 8-bit bitmaps through SetImage or SetFromBitmap, remapped to a
 * quantised local palette, and are encoded by GifEncode. Read parses block bodies back from a
 * ByteReader, with GifDecode filling the pixels.
 */
#include "mirel/prog/gif/GIF.h"

#include <algorithm>
#include <cstdio>

#include "orvik/foundation/core/WinGComp.h"
#include "platform/core/files.h"

namespace mirel {

namespace {

// Formats one integer through a 200-byte buffer; longer text is cut short by snprintf.
std::string fmt(const char* f, long long a)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

// As fmt with four integers; arguments the format does not use are ignored, as in the file's
// Describe.
std::string fmt4(const char* f, long long a, long long b, long long c, long long d)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// Refuses values outside 16 bits: a width of 70000 throws "A GIF image width of 70000 does not fit
// the format (0 to 65535)".
std::uint16_t checkedU16(std::int64_t v, const char* what)
{
    if (v < 0 || v > 65535)
        throw EGifError(std::string("A GIF ") + what + " of " + std::to_string(v) +
                        " does not fit the format (0 to 65535)");
    return std::uint16_t(v);
}

// Sub-blocks until a 0-length one.
std::vector<std::string> readSubBlocks(plat::ByteReader& r)
{
    // Each sub-block is a length byte and that many bytes, kept as one string; the zero-length
    // terminator is consumed and ends the list.
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t n = r.u8();
        if (n == 0)
            return lines;
        const std::uint8_t* p = r.take(n);
        lines.emplace_back(reinterpret_cast<const char*>(p), n);
    }
}

// Lines as sub-blocks, stopping before the first empty line, then the 0 terminator.
void writeSubBlocks(plat::ByteWriter& w, const std::vector<std::string>& lines)
{
    for (const auto& line : lines) {
        // An empty line would be written as a zero length, which is the terminator, so output
        // stops there and later lines are dropped.
        if (line.empty())
            break;
        // Lines before the too-long one are already in w when this throws.
        if (line.size() > 255)
            throw EGifError("A GIF data line of " + std::to_string(line.size()) +
                            " bytes does not fit a sub-block (at most 255)");
        w.u8(std::uint8_t(line.size()));
        w.bytes(line.data(), line.size());
    }
    w.u8(0);
}

void writeColorTable(plat::ByteWriter& w, const orvik::TWinGPalette& palette, int tableBits)
{
    // 2 << bits entries, so bits 3 gives 16; missing palette entries are written black, and
    // surplus ones are left out.
    const int entries = 2 << tableBits;
    const int n = palette.RawCount();
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t q = i < n ? palette.Entries(i) : 0;
        w.u8(orvik::QuadRed(q));
        w.u8(orvik::QuadGreen(q));
        w.u8(orvik::QuadBlue(q));
    }
}

} // namespace

int GifTableSizeBits(int count)
{
    // Finds the smallest k with 2^k >= count and keeps k - 1 in 3 bits. E.g. 5 colours: k = 3,
    // bits 2, 8 entries; 256 colours: bits 7; 0 or 1 colour: k = 0 and -1 & 7 = 7, a 256-entry
    // table.
    int k = 0;
    while ((1 << k) < count)
        ++k;
    return (k - 1) & 7;
}

// ---- TByteArray2D ----

void TByteArray2D::resize()
{
    // Storage never shrinks and grows to a multiple of 256 bytes (600 bytes gives 768); bytes kept
    // from an earlier larger size are not cleared. Rows lie back to back with stride rowLength, so
    // Data() covers Size() bytes.
    size_ = std::size_t(std::max(rowLength_, 0)) * std::size_t(std::max(rowCount_, 0));
    if (size_ > storage_.size())
        storage_.resize((size_ + 255) / 256 * 256, 0);
}

void TByteArray2D::SetRowLength(std::int32_t length)
{
    // A negative length becomes 0, which makes the matrix empty.
    rowLength_ = std::max(length, 0);
    resize();
}

void TByteArray2D::SetRowCount(std::int32_t count)
{
    rowCount_ = std::max(count, 0);
    resize();
}

void TByteArray2D::CopyRowIn(std::int32_t r, const std::uint8_t* buffer)
{
    // Only the row index is checked; buffer must hold RowLength bytes.
    if (r < 0 || r >= rowCount_)
        throw EIndexOutOfBounds("Dynamic array index out of bounds");
    std::copy_n(buffer, rowLength_, Row(r));
}

// ---- blocks ----

std::vector<std::string>& TGifBlock::Describe()
{
    // Each call rebuilds from empty, so a returned reference holds the lines only until the next
    // Describe.
    description_.clear();
    return description_;
}

std::vector<std::string>& TGifApplicationBlock::Describe()
{
    auto& d = TGifBlock::Describe();
    d.push_back(Identifier);
    d.push_back(AuthenticationCode);
    d.push_back(fmt("contains %lld lines", (long long)DataLines.size()));
    return d;
}

// Reads BlockSize header bytes: the first 8 are the identifier and the next up to 3 the
// authentication code, followed by the data sub-blocks.
void TGifApplicationBlock::Read(plat::ByteReader& r)
{
    BlockSize = r.u8();
    const std::uint8_t* p = r.take(BlockSize);
    const std::string head(reinterpret_cast<const char*>(p), BlockSize);
    Identifier = head.substr(0, 8);
    AuthenticationCode = head.size() > 8 ? head.substr(8, 3) : std::string();
    DataLines = readSubBlocks(r);
}

void TGifApplicationBlock::Write(plat::ByteWriter& w)
{
    // Extension introducer, application label and the fixed header size of 11 (8 + 3).
    w.u8(0x21);
    w.u8(0xFF);
    w.u8(11);
    w.fixedString(Identifier, 8);
    w.fixedString(AuthenticationCode, 3);
    writeSubBlocks(w, DataLines);
}

std::vector<std::string>& TGifExtensionBlock::Describe()
{
    auto& d = TGifBlock::Describe();
    d.push_back(TransparentFlag() ? "Transparent" : "Opaque");
    static const char* disposal[4] = {"DisposalMethod : Undefined", "DisposalMethod : LeaveInPlace",
                                      "DisposalMethod : RestoreToBackground", "DisposalMethod : RestoreToPrevious"};
    // The 3-bit field can hold 4 to 7; those values get no disposal line.
    if (DisposalMethod() < 4)
        d.push_back(disposal[DisposalMethod()]);
    d.push_back(fmt("DelayTime : %lld", Delay));
    return d;
}

void TGifExtensionBlock::Read(plat::ByteReader& r)
{
    // Reads the graphic-control body in file order, with the delay little-endian.
    BlockSize = r.u8();
    Packed = r.u8();
    Delay = r.u16le();
    TransparentIndex = r.u8();
    Terminator = r.u8();
}

void TGifExtensionBlock::Write(plat::ByteWriter& w)
{
    // Introducer, graphic-control label and size 4; the terminator is written as 0 whatever
    // Terminator holds.
    w.u8(0x21);
    w.u8(0xF9);
    w.u8(4);
    w.u8(Packed);
    w.u16le(Delay);
    w.u8(TransparentIndex);
    w.u8(0);
}

void TGifPlainTextBlock::Read(plat::ByteReader& r)
{
    BlockSize = r.u8();
    GridLeft = r.u16le();
    GridTop = r.u16le();
    GridWidth = r.u16le();
    GridHeight = r.u16le();
    CellWidth = r.u8();
    CellHeight = r.u8();
    ForegroundIndex = r.u8();
    BackgroundIndex = r.u8();
    // Extra bytes of a larger announced size are skipped, so the text sub-blocks are read from
    // where they start.
    if (BlockSize > 12)
        r.skip(BlockSize - 12u);
    TextLines = readSubBlocks(r);
}

void TGifPlainTextBlock::Write(plat::ByteWriter& w)
{
    // Introducer, plain-text label and the fixed size 12.
    w.u8(0x21);
    w.u8(0x01);
    w.u8(12);
    w.u16le(GridLeft);
    w.u16le(GridTop);
    w.u16le(GridWidth);
    w.u16le(GridHeight);
    w.u8(CellWidth);
    w.u8(CellHeight);
    w.u8(ForegroundIndex);
    w.u8(BackgroundIndex);
    writeSubBlocks(w, TextLines);
}

// ---- image block ----

TGifImageBlock::TGifImageBlock()
{
    // A new image starts with a two-colour black and white palette.
    Palette.AddColor(orvik::RGBQuadColor(0, 0, 0), false);
    Palette.AddColor(orvik::RGBQuadColor(255, 255, 255), false);
}

std::vector<std::string>& TGifImageBlock::Describe()
{
    auto& d = TGifBlock::Describe();
    d.push_back(fmt4("Left: %lld, Top: %lld, Width: %lld, Height: %lld", Left, Top, Width, Height));
    if (Interlaced())
        d.push_back("Interlaced");
    if (LocalColorTable())
        d.push_back(fmt("ColorCount : %lld", 2LL << TableSize()));
    if (Sorted())
        d.push_back("Colors are Sorted");
    if (Extension) {
        auto& more = Extension->Describe();
        d.insert(d.end(), more.begin(), more.end());
    }
    return d;
}

void TGifImageBlock::Read(plat::ByteReader& r)
{
    // Descriptor after the 0x2C separator; a local table has 2 << TableSize entries of three
    // bytes, all asked of the reader up front.
    Left = r.u16le();
    Top = r.u16le();
    Width = r.u16le();
    Height = r.u16le();
    Packed = r.u8();
    if (LocalColorTable()) {
        Palette.Clear();
        const int n = 2 << TableSize();
        r.require(std::size_t(n) * 3);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t red = r.u8(), green = r.u8(), blue = r.u8();
            Palette.AddColor(orvik::RGBQuadColor(red, green, blue), false);
        }
    }
    // A code of at least 3 bits gives at most 4095 pixels: a size beyond that cannot come
    // from the bytes left.
    if (std::uint64_t(Width) * Height > std::uint64_t(r.remaining()) * 8 / 3 * 4095)
        throw EGifError("A GIF image of " + std::to_string(Width) + " x " + std::to_string(Height) +
                        " pixels cannot come from the " + std::to_string(r.remaining()) + " bytes left");
    // Sized only after the check above: with 10 bytes left the limit is 10*8/3 = 26 codes times
    // 4095 = 106470 pixels, so a 400 x 300 image (120000) throws before any storage is made.
    Pixels.SetRowLength(Width);
    Pixels.SetRowCount(Height);
    if (OnBeforeWrite)
        OnBeforeWrite(*this);
    try {
        GifDecode(r, Width, Height, Interlaced(),
                  [this](std::int32_t row, const std::uint8_t* data) { Pixels.CopyRowIn(row, data); }, OnProgress);
    } catch (...) {
        if (OnAfterWrite)
            OnAfterWrite(*this);
        throw;
    }
    if (OnAfterWrite)
        OnAfterWrite(*this);
}

void TGifImageBlock::Write(plat::ByteWriter& w)
{
    // Table bits are recomputed from the current palette just before Packed is written, so they
    // match what writeColorTable emits.
    SetTableSize(GifTableSizeBits(LocalColorTable() ? Palette.Count() : 0));
    w.u8(0x2C);
    w.u16le(Left);
    w.u16le(Top);
    w.u16le(Width);
    w.u16le(Height);
    w.u8(Packed);
    if (LocalColorTable())
        writeColorTable(w, Palette, TableSize());
    if (OnBeforeWrite)
        OnBeforeWrite(*this);
    try {
        // Rows beyond the pixel matrix would be read from outside it.
        if (Pixels.RowLength() < Width || Pixels.RowCount() < Height)
            throw EGifError(fmt4("The pixels of a GIF image (%lld x %lld) do not cover its size %lld x %lld",
                                 Pixels.RowLength(), Pixels.RowCount(), Width, Height));
        // Rows are handed over as pointers into Pixels, not copied.
        GifEncode(w, Width, Height, Interlaced(), Palette.Count(),
                  [this](std::int32_t row, const std::uint8_t*& data) { data = Pixels.Row(row); }, OnProgress);
    } catch (...) {
        if (OnAfterWrite)
            OnAfterWrite(*this);
        throw;
    }
    if (OnAfterWrite)
        OnAfterWrite(*this);
}

void TGifImageBlock::SetImage(orvik::TWinGBitmap& bitmap)
{
    // The image sits at the origin, and its size must fit 16 bits.
    Left = 0;
    Top = 0;
    Width = checkedU16(bitmap.Width(), "image width");
    Height = checkedU16(bitmap.Height(), "image height");
    Pixels.SetRowLength(Width);
    Pixels.SetRowCount(Height);

    SetLocalColorTable(true);
    orvik::TWinGBitmap* list[] = {&bitmap};
    orvik::CreateQuantizedPalette(list, 0, Palette);
    SetTableSize(GifTableSizeBits(Palette.Count()));

    orvik::TWinGPalette source;
    // The bitmap's own 256-entry colour table, to which its pixel indices refer.
    source.SetColors(bitmap.BitmapInfo().bmiColors.data(), 256);
    for (int y = 0; y < Height; ++y)
        Pixels.CopyRowIn(y, bitmap.Rows(y));

    orvik::TWinGPaletteMap map;
    // Maps the bitmap's colours to the quantised palette and rewrites all Size() pixel bytes in
    // place, so Pixels then index the local table.
    map.BuildNearest(source, Palette);
    std::uint32_t histogram[256];
    map.RemapBits(Pixels.Data(), Pixels.Size(), histogram);
}

void TGifImageBlock::SetFromBitmap(const orvik::TWinGBitmap& bitmap, const orvik::TRect& rect)
{
    // Only the part of the rectangle inside the bitmap holds pixels.
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, bitmap.Width()), bottom = std::min(rect.Bottom, bitmap.Height());
    // E.g. rect (-10, 5, 330, 100) on a 320 x 240 bitmap gives left 0, top 5, width 320 and height
    // 95; a rectangle wholly outside gives a 0 x 0 image.
    const int w = std::max(right - left, 0), h = std::max(bottom - top, 0);
    orvik::TWinGBitmap part;
    part.SetSize(w, h);
    // Same palette and colour table, so the copied indices keep their colours.
    part.SetPalette(bitmap.GetPalette());
    part.SetColorTable(bitmap.BitmapInfo().bmiColors);
    for (int y = 0; y < h; ++y)
        std::copy_n(bitmap.Rows(top + y) + left, w, part.Rows(y));
    SetImage(part);
    // Set after SetImage, which resets the position to 0.
    Left = checkedU16(left, "image position");
    Top = checkedU16(top, "image position");
}

// ---- file ----

TGifFile::TGifFile() { Clear(); }

void TGifFile::Clear()
{
    Version = "GIF87a";
    ScreenWidth = 0;
    ScreenHeight = 0;
    Packed = 0;
    BackgroundIndex = 0;
    AspectRatio = 0;
    SetGlobalColorTable(true);
    SetColorResolution(1);
    SetTableSize(0);
    GlobalPalette.Clear();
    GlobalPalette.AddColor(orvik::RGBQuadColor(0, 0, 0), false);
    GlobalPalette.AddColor(orvik::RGBQuadColor(255, 255, 255), false);
    blocks_.clear();
}

TGifApplicationBlock& TGifFile::AddApplicationBlock()
{
    // Blocks are held by unique_ptr, so the returned reference stays valid as the list grows,
    // until Clear.
    blocks_.push_back(std::make_unique<TGifApplicationBlock>());
    return static_cast<TGifApplicationBlock&>(*blocks_.back());
}

TGifExtensionBlock& TGifFile::AddExtensionBlock()
{
    blocks_.push_back(std::make_unique<TGifExtensionBlock>());
    return static_cast<TGifExtensionBlock&>(*blocks_.back());
}

TGifImageBlock& TGifFile::AddImageBlock()
{
    auto block = std::make_unique<TGifImageBlock>();
    // The file's hooks are copied now; changing them later does not reach images already added.
    block->OnProgress = OnProgress;
    block->OnAfterWrite = OnAfterImageWrite;
    block->OnBeforeWrite = OnBeforeImageWrite;
    // Linked to the graphic-control extension that precedes it, unless an image or plain
    // text comes between.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        // Searching back from the newest block, an image or plain-text block ends the search with
        // no link.
        if (dynamic_cast<TGifImageBlock*>(it->get()) || dynamic_cast<TGifPlainTextBlock*>(it->get()))
            break;
        if (auto* ext = dynamic_cast<TGifExtensionBlock*>(it->get())) {
            block->Extension = ext;
            break;
        }
    }
    blocks_.push_back(std::move(block));
    return static_cast<TGifImageBlock&>(*blocks_.back());
}

int TGifFile::ImageCount() const
{
    int n = 0;
    for (const auto& b : blocks_)
        n += dynamic_cast<const TGifImageBlock*>(b.get()) != nullptr;
    return n;
}

std::vector<std::string>& TGifFile::Describe()
{
    description_.clear();
    description_.push_back(fmt4("ScreenWidth: %lld, ScreenHeight: %lld", ScreenWidth, ScreenHeight, 0, 0));
    if (GlobalColorTable())
        description_.push_back(fmt("ColorCount : %lld", 2LL << TableSize()));
    if (Sorted())
        description_.push_back("Colors are Sorted");
    return description_;
}

void TGifFile::SaveToStream(plat::ByteWriter& w)
{
    // Any non-image block, or an image tied to an extension, calls for GIF89a; an empty list stays
    // GIF87a.
    bool extended = false;
    for (const auto& b : blocks_) {
        auto* image = dynamic_cast<TGifImageBlock*>(b.get());
        if (!image || image->Extension)
            extended = true;
    }
    Version = extended ? "GIF89a" : "GIF87a";
    w.bytes(Version.data(), 6);

    // Table bits come from the global palette, or from 2^ColorResolution when there is none; after
    // Clear, 2 colours give bits 0.
    SetTableSize(GifTableSizeBits(GlobalColorTable() ? GlobalPalette.Count() : (1 << ColorResolution())));
    w.u16le(ScreenWidth);
    w.u16le(ScreenHeight);
    w.u8(Packed);
    w.u8(BackgroundIndex);
    w.u8(AspectRatio);
    if (GlobalColorTable())
        writeColorTable(w, GlobalPalette, TableSize());
    // Blocks are written in the order added, and each writes its own introducer or separator.
    for (auto& b : blocks_)
        b->Write(w);
    // Trailer byte ending the file.
    w.u8(0x3B);
}

void TGifFile::SaveToFile(const std::filesystem::path& fileName)
{
    plat::ByteWriter w;
    // The whole file is built in memory first, so an exception from a block leaves nothing
    // written.
    SaveToStream(w);
    plat::writeFileAtomic(fileName, w.buffer());
}

} // namespace mirel
