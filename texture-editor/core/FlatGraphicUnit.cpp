/*
 * Implements palette-indexed flat graphics and the placeholder pictures. TSubFlatGraphic keeps the
 * size and a reference-counted palette that it shares through AddRef and Release. TFlatGraphic
 * adds the index bytes and a display bitmap built from them through the palette on first use; that
 * bitmap is dropped whenever the size, palette or pixels change. HasHeader decides whether streams
 * carry a width/height prefix: the file methods set it around the base call and then restore it,
 * while the clipboard methods leave it false. The placeholders draw bitmaps that ResourceBitmap
 * paints in code.
 */
#include "texture-editor/core/FlatGraphicUnit.h"

#include <array>
#include <unordered_map>

namespace dappen {

// ---- TSubFlatGraphic ----

TSubFlatGraphic::~TSubFlatGraphic()
{
    TMy256Palette::Release(Palette);
    Palette = nullptr;
}

void TSubFlatGraphic::SetWidth(int value)
{
    // Changed() fires only on a real change, so setting the same size sends no notification.
    if (value != Width) {
        Width = value;
        Changed();
    }
}

void TSubFlatGraphic::SetHeight(int value)
{
    if (value != Height) {
        Height = value;
        Changed();
    }
}

TMy256Palette* TSubFlatGraphic::GetPalette()
{
    // Creates a default palette on demand: SetPalette takes its own reference and the creator's
    // reference is dropped, leaving the graphic as the only holder.
    if (!Palette) {
        auto* p = new TMy256Palette;
        SetPalette(p);
        TMy256Palette::Release(p);
    }
    return Palette;
}

void TSubFlatGraphic::SetPalette(TMy256Palette* palette)
{
    if (palette == Palette)
        return;
    // The new palette is referenced before the old one is released.
    if (palette)
        palette->AddRef();
    TMy256Palette::Release(Palette);
    Palette = palette;
    Changed();
}

void TSubFlatGraphic::Assign(const TGraphic& source)
{
    auto* src = dynamic_cast<const TSubFlatGraphic*>(&source);
    if (!src) {
        TGraphic::Assign(source);
        return;
    }
    // Size is copied into the fields rather than through the setters, so TFlatGraphic's overrides
    // don't discard the index bytes its Assign has just copied.
    Width = src->Width;
    Height = src->Height;
    // The source palette is held across the reset below, so releasing our reference cannot free it
    // when both graphics share it; because Palette is then null, SetPalette always takes it.
    TMy256Palette* shared = src->Palette;
    if (shared)
        shared->AddRef(); // keeps it alive should we be its only other holder
    TMy256Palette::Release(Palette);
    Palette = nullptr;
    if (shared) {
        SetPalette(shared);
        TMy256Palette::Release(shared);
    }
    Changed();
}

TClipboardData TSubFlatGraphic::SaveToClipboardFormat()
{
    TMemoryStream stream;
    SaveToStream(stream);
    TClipboardData d;
    d.Format = ClipboardFormat();
    d.Data = stream.Data();
    if (Palette)
        d.Palette = Palette->GetHandleCopy();
    return d;
}

void TSubFlatGraphic::LoadFromClipboardFormat(const TClipboardData& data)
{
    // A foreign format or an empty payload throws before anything changes; otherwise the palette
    // is applied before the pixel stream is read.
    if (data.Format != ClipboardFormat() || data.Data.empty())
        throw EInvalidGraphicOperation("Unsupported clipboard format");
    if (data.Palette)
        GetPalette()->AssignHandleCopy(data.Palette);
    TMemoryStream stream(data.Data);
    LoadFromStream(stream);
}

// ---- bitmaps from palette indices ----

std::unique_ptr<TBitmap> Create256ColorBitmapFromStream(TMemoryStream& stream, TMy256Palette& palette, int width,
                                                        int height)
{
    auto bmp = std::make_unique<TBitmap>();
    try {
        bmp->SetSize(width, height);
    } catch (const EDappenError&) {
        throw EDappenError("Create256ColorBitmapFromStream error : could not create handle for bitmap");
    }
    const std::size_t n = bmp->Pixels().size();
    // The stream must hold width*height index bytes, e.g. 64 x 64 needs 4096 remaining; anything
    // fewer throws before any pixel is written.
    if (static_cast<std::uint64_t>(stream.Remaining()) < n)
        throw EReadError();
    // Looking up the 256 colours once turns each pixel into a table read.
    std::array<TRGBQuad, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = palette.RGBQuad(i);
    const std::uint8_t* src = stream.Data().data() + stream.Position();
    auto& px = bmp->Pixels();
    for (std::size_t i = 0; i < n; ++i)
        px[i] = table[src[i]];
    stream.SetPosition(stream.Position() + static_cast<std::int64_t>(n));
    bmp->Palette = palette.GetHandleCopy();
    return bmp;
}

// ---- TFlatGraphic ----

TFlatGraphic::~TFlatGraphic() = default;

bool TFlatGraphic::GetEmpty() const
{
    return (!DisplayBitmap || DisplayBitmap->Empty()) && !Pixels;
}

void TFlatGraphic::SetWidth(int value)
{
    // Both caches are dropped, so a later draw never pairs old bytes with the new size.
    if (value != Width) {
        DisplayBitmap.reset();
        Pixels.reset();
    }
    TSubFlatGraphic::SetWidth(value);
}

void TFlatGraphic::SetHeight(int value)
{
    if (value != Height) {
        DisplayBitmap.reset();
        Pixels.reset();
    }
    TSubFlatGraphic::SetHeight(value);
}

void TFlatGraphic::SetPalette(TMy256Palette* palette)
{
    if (palette != Palette)
        DisplayBitmap.reset();
    TSubFlatGraphic::SetPalette(palette);
}

void TFlatGraphic::Assign(const TGraphic& source)
{
    // The display bitmap is deep-copied and the index bytes are assigned; the base Assign then
    // takes the size and palette and calls Changed.
    if (auto* src = dynamic_cast<const TFlatGraphic*>(&source)) {
        DisplayBitmap = src->DisplayBitmap ? std::make_unique<TBitmap>(*src->DisplayBitmap) : nullptr;
        Pixels = src->Pixels;
    }
    TSubFlatGraphic::Assign(source);
}

void TFlatGraphic::Draw(TCanvas& canvas, const TRect& rect)
{
    canvas.StretchDraw(rect, GetDisplayBitmap());
}

void TFlatGraphic::LoadFromStream(TMemoryStream& stream)
{
    DisplayBitmap.reset();
    Pixels.reset();
    // With HasHeader the size comes from the stream; otherwise Width and Height must already be
    // set.
    if (HasHeader) {
        Width = stream.ReadI32();
        Height = stream.ReadI32();
    }
    if (Width < 0 || Height < 0)
        throw EDappenError("TFlatGraphic.LoadFromStream error : Wrong size (" + std::to_string(Width) + "," +
                           std::to_string(Height) + ")");
    // The count is taken in 64 bits, so 65536 x 65536 does not overflow int; a count beyond the
    // remaining bytes throws.
    const std::int64_t count = std::int64_t(Width) * std::int64_t(Height);
    if (count > stream.Remaining())
        throw EDappenError("TFlatGraphic.LoadFromStream error : Stream to small.");
    Bytes px(static_cast<std::size_t>(count));
    stream.ReadBuffer(px.data(), px.size());
    Pixels = std::move(px);
    Changed();
}

void TFlatGraphic::SaveToStream(TMemoryStream& stream)
{
    plat::ByteWriter w;
    if (HasHeader) {
        w.i32le(Width);
        w.i32le(Height);
    }
    // With no index bytes but a positive size, width*height bytes of value 1 are written, e.g. 4 x
    // 2 gives eight.
    if (Pixels)
        w.bytes(*Pixels);
    else if (Width > 0 && Height > 0)
        w.buffer().insert(w.buffer().end(), static_cast<std::size_t>(std::int64_t(Width) * Height), 1);
    // Output is padded with zeros to a multiple of 4: a header plus 3 x 3 pixels is 17 bytes,
    // written as 20.
    if (std::size_t r = w.size() % 4; r != 0)
        w.zeros(4 - r);
    stream.Write(w.buffer());
}

void TFlatGraphic::LoadFromFile(const std::filesystem::path& fileName)
{
    // Files always carry the size header; the caller's flag comes back on success and on
    // exception.
    const bool had = HasHeader;
    HasHeader = true;
    try {
        TSubFlatGraphic::LoadFromFile(fileName);
    } catch (...) {
        HasHeader = had;
        throw;
    }
    HasHeader = had;
}

void TFlatGraphic::SaveToFile(const std::filesystem::path& fileName)
{
    const bool had = HasHeader;
    HasHeader = true;
    try {
        TSubFlatGraphic::SaveToFile(fileName);
    } catch (...) {
        HasHeader = had;
        throw;
    }
    HasHeader = had;
}

TClipboardData TFlatGraphic::SaveToClipboardFormat()
{
    // Clipboard data carries the header; HasHeader ends up false whatever it was before.
    HasHeader = true;
    try {
        auto d = TSubFlatGraphic::SaveToClipboardFormat();
        HasHeader = false;
        return d;
    } catch (...) {
        HasHeader = false;
        throw;
    }
}

void TFlatGraphic::LoadFromClipboardFormat(const TClipboardData& data)
{
    HasHeader = true;
    try {
        TSubFlatGraphic::LoadFromClipboardFormat(data);
    } catch (...) {
        HasHeader = false;
        throw;
    }
    HasHeader = false;
}

TBitmap& TFlatGraphic::GetDisplayBitmap()
{
    // The bitmap is built on first use from the index bytes through the palette; with no bytes or
    // a zero size, an empty bitmap is cached until a change drops it.
    if (!DisplayBitmap) {
        if (Width > 0 && Height > 0 && Pixels) {
            TMemoryStream s(*Pixels);
            DisplayBitmap = Create256ColorBitmapFromStream(s, *GetPalette(), Width, Height);
        } else {
            DisplayBitmap = std::make_unique<TBitmap>();
        }
    }
    return *DisplayBitmap;
}

void TFlatGraphic::SetFromBitmap(const TBitmap& bitmap)
{
    DisplayBitmap.reset();
    Pixels.reset();
    DisplayBitmap = std::make_unique<TBitmap>(bitmap);
    // A palette carried by the bitmap first replaces the handle of this graphic's palette.
    if (bitmap.Palette)
        GetPalette()->SetHandle(bitmap.Palette);
    Width = bitmap.Width();
    Height = bitmap.Height();
    TMy256Palette* pal = GetPalette();
    Bytes px(bitmap.Pixels().size());
    // Nearest-colour results are cached by RGB, ignoring the reserved byte, so a picture with few
    // distinct colours needs few palette searches.
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const TRGBQuad c = bitmap.Pixels()[i];
        const std::uint32_t key = std::uint32_t(c.rgbRed) | (std::uint32_t(c.rgbGreen) << 8) |
                                  (std::uint32_t(c.rgbBlue) << 16);
        auto it = seen.find(key);
        if (it == seen.end())
            it = seen.emplace(key, pal->NearestIndex(c.rgbRed, c.rgbGreen, c.rgbBlue)).first;
        px[i] = it->second;
    }
    Pixels = std::move(px);
    Changed();
}

// ---- TFlatSizeGraphic ----

void TFlatSizeGraphic::LoadFromStream(TMemoryStream& stream)
{
    // Sized graphics always read and write the header, and the flag stays set afterwards.
    HasHeader = true;
    TFlatGraphic::LoadFromStream(stream);
}

void TFlatSizeGraphic::SaveToStream(TMemoryStream& stream)
{
    HasHeader = true;
    TFlatGraphic::SaveToStream(stream);
}

TClipboardData TFlatSizeGraphic::SaveToClipboardFormat()
{
    // This bypasses TFlatGraphic's version, whose toggling would leave HasHeader false;
    // SaveToStream here sets the header itself.
    return TSubFlatGraphic::SaveToClipboardFormat();
}

void TFlatSizeGraphic::LoadFromClipboardFormat(const TClipboardData& data)
{
    TSubFlatGraphic::LoadFromClipboardFormat(data);
}

// ---- placeholders ----

void TStaticFlatGraphic::Draw(TCanvas& canvas, const TRect& rect)
{
    canvas.StretchDraw(rect, Bitmap);
}

void TStaticFlatGraphic::TakeBitmap(TBitmap bitmap)
{
    // The size follows the bitmap and is set in the fields directly, so no change notification is
    // sent.
    Bitmap = std::move(bitmap);
    Width = Bitmap.Width();
    Height = Bitmap.Height();
}

TUnknownGraphic::TUnknownGraphic()
{
    TakeBitmap(ResourceBitmap("UNKNOWN"));
}

TBrokenGraphic::TBrokenGraphic()
{
    TakeBitmap(ResourceBitmap("BROKEN"));
}

namespace {
// The 16 colours of the resource pictures.
const std::array<TRGBQuad, 16> Vga16 = {{
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
}};
enum { cBlack = 0, cMaroon = 1, cGreen = 2, cNavy = 4, cSilver = 7, cGray = 8, cRed = 9, cYellow = 11,
       cBlue = 12, cWhite = 15 };

// Draws an 8 x 8 pattern, each '#' a lit cell, enlarged by scale from (ox, oy); scale 6 at (8, 8)
// covers 8..55 on both axes.
void Glyph(TBitmap& b, const char* const rows[8], int scale, int ox, int oy, int colour)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == '#')
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        b.SetPixel(ox + x * scale + dx, oy + y * scale + dy, Vga16[colour]);
}

// Draws a one-pixel border on the outer edges; the corners are set twice.
void Frame(TBitmap& b, int colour)
{
    for (int i = 0; i < b.Width(); ++i) {
        b.SetPixel(i, 0, Vga16[colour]);
        b.SetPixel(i, b.Height() - 1, Vga16[colour]);
    }
    for (int i = 0; i < b.Height(); ++i) {
        b.SetPixel(0, i, Vga16[colour]);
        b.SetPixel(b.Width() - 1, i, Vga16[colour]);
    }
}
} // namespace

TBitmap ResourceBitmap(const std::string& name)
{
    if (name == "UNKNOWN") {
        TBitmap b(64, 64);
        for (auto& p : b.Pixels())
            p = Vga16[cSilver];
        static const char* const q[8] = {"..####..", ".##..##.", ".....##.", "....##..",
                                         "...##...", "...##...", "........", "...##..."};
        Glyph(b, q, 6, 8, 8, cNavy);
        Frame(b, cGray);
        return b;
    }
    if (name == "BROKEN") {
        TBitmap b(64, 64);
        for (auto& p : b.Pixels())
            p = Vga16[cBlack];
        // For each row i, five pixels centred on column i are set in row i and in row 63 - i,
        // giving two crossing diagonals.
        for (int i = 4; i < 60; ++i)
            for (int t = -2; t <= 2; ++t) {
                b.SetPixel(i + t < 0 ? 0 : (i + t > 63 ? 63 : i + t), i, Vga16[cRed]);
                b.SetPixel(i + t < 0 ? 0 : (i + t > 63 ? 63 : i + t), 63 - i, Vga16[cRed]);
            }
        Frame(b, cMaroon);
        return b;
    }
    if (name == "NEW") {
        TBitmap b(32, 32);
        // The quarters where (x < 16) == (y < 16) holds, top-left and bottom-right, take cYellow;
        // the other two take cBlue.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                b.SetPixel(x, y, Vga16[(x < 16) == (y < 16) ? cYellow : cBlue]);
        static const char* const star[8] = {"...#....", "...#....", "#######.", "..###...",
                                            ".##.##..", ".#...#..", "........", "........"};
        Glyph(b, star, 3, 4, 4, cWhite);
        Frame(b, cGreen);
        return b;
    }
    // Any other name throws.
    throw EDappenError("Resource " + name + " not found");
}

} // namespace dappen
