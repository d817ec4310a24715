/*
 * Tests TWinGBitmap's pixel layout, file reading and writing, canvas drawing and stretched copies.
 * makeBmp lays out 8-bit BMP files byte by byte from a BmpSpec with a known pixel and colour
 * pattern, so each loader case can check exact indices, table entries or an exact error text.
 * decodeWithNetpbm decodes fixtures and written files with an independent reader so pictures can
 * be compared colour by colour. Damaged inputs go through loadError, which turns a format refusal
 * into its message text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "orvik/foundation/core/WinGComp.h"
#include "platform/core/bytes.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

struct Rgb {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px; // r, g, b per pixel, rows top-down
};

// Decodes a file with netpbm's bmptopnm (an independent reader) into RGB.
bool decodeWithNetpbm(const std::filesystem::path& file, Rgb& out)
{
    // Returns false when bmptopnm is missing or its output is not a binary PPM with maximum 255;
    // callers decide what that means.
    if (!testsupport::haveProgram("bmptopnm"))
        return false;
    std::string ppm;
    if (testsupport::runProgram({"bmptopnm", file.string()}, &ppm) != 0)
        return false;
    std::istringstream in(ppm);
    std::string magic;
    int maxv = 0;
    in >> magic >> out.w >> out.h >> maxv;
    // Skips the one whitespace byte after the maximum value, where the raw pixel bytes begin.
    in.get();
    if (magic != "P6" || maxv != 255)
        return false;
    out.px.resize(std::size_t(out.w) * out.h * 3);
    in.read(reinterpret_cast<char*>(out.px.data()), std::streamsize(out.px.size()));
    return bool(in);
}

void expectSamePixels(const TWinGBitmap& bmp, const Rgb& ref)
{
    ASSERT_EQ(bmp.Width(), ref.w);
    ASSERT_EQ(bmp.Height(), ref.h);
    int bad = 0;
    // Stops after five mismatches so a badly wrong picture does not flood the log. Each index is
    // looked up in this bitmap's colour table, because the reference holds only RGB.
    for (int y = 0; y < ref.h && bad < 5; ++y)
        for (int x = 0; x < ref.w && bad < 5; ++x) {
            std::uint32_t q = bmp.ColorTableEntry(bmp.Rows(y)[x]);
            const std::uint8_t* p = &ref.px[(std::size_t(y) * ref.w + x) * 3];
            if (QuadRed(q) != p[0] || QuadGreen(q) != p[1] || QuadBlue(q) != p[2]) {
                ++bad;
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
}

// An 8-bit BMP laid out by hand from the format's definition.
struct BmpSpec {
    // Size of the info header written; 108 and 124 give the larger header variants, with every
    // byte past the first 20 written as zero.
    std::uint32_t infoSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    // Colour entries written, which may be more or fewer than 256.
    std::uint32_t colorEntries = 256;
    // Bytes between the colour table and the pixels; the pixel offset field counts them.
    std::uint32_t extraGap = 0;
    // File type field; the damaged case changes it by one.
    std::uint16_t type = 19778;
    // -1 keeps the whole file; otherwise the bytes are cut to exactly this length.
    std::int64_t truncateTo = -1;
};

// Pixel (x, y) with y counted from the top has index 10 * y + x + 1; colour i is (i, 2i, 255 - i).
std::vector<std::uint8_t> makeBmp(const BmpSpec& s)
{
    plat::ByteWriter w;
    const std::int64_t h = s.height < 0 ? -std::int64_t(s.height) : s.height;
    const int stride = (s.width + 3) & ~3;
    // Pixel offset: the 14-byte file header, the info header, 4 bytes per colour, then the gap.
    // The defaults give 14 + 40 + 1024 = 1078.
    const std::uint32_t off = 14 + s.infoSize + 4 * s.colorEntries + s.extraGap;
    w.u16le(s.type);
    w.u32le(std::uint32_t(off + stride * h));
    w.u16le(0);
    w.u16le(0);
    w.u32le(off);
    w.u32le(s.infoSize);
    w.i32le(s.width);
    w.i32le(s.height);
    w.u16le(1);
    w.u16le(s.bitCount);
    w.u32le(s.compression);
    // biSize, width, height, planes, bit count and compression make up 20 bytes, and the rest of
    // the info header is zero.
    w.zeros(s.infoSize - 20);
    for (std::uint32_t i = 0; i < s.colorEntries; ++i) {
        std::uint8_t c = std::uint8_t(i);
        w.u8(std::uint8_t(255 - c)); // blue
        // 2 * c wraps in 8 bits, so colour 255 has green 254.
        w.u8(std::uint8_t(2 * c));   // green
        w.u8(c);                     // red
        w.u8(0);
    }
    w.zeros(s.extraGap);
    for (std::int64_t row = 0; row < h; ++row) {
        // Stops writing rows once past the cut, so a huge declared height never builds its full
        // pixel data.
        if (s.truncateTo >= 0 && std::int64_t(w.size()) > s.truncateTo)
            break;
        // With a positive height rows are stored bottom-up, so the first stored row is picture row
        // h - 1. A negative height stores the top row first.
        std::int64_t y = s.height < 0 ? row : h - 1 - row; // picture row stored here
        // Padding bytes get 0xEE, apart from the small indices of the pattern, so padding read as
        // a pixel fails the checks.
        for (int x = 0; x < stride; ++x)
            w.u8(x < s.width ? std::uint8_t(10 * y + x + 1) : 0xEE);
    }
    auto out = w.take();
    if (s.truncateTo >= 0)
        out.resize(std::size_t(s.truncateTo));
    return out;
}

void loadBytes(TWinGBitmap& b, const std::vector<std::uint8_t>& data)
{
    TMemoryStream m(data);
    b.LoadFromStream(m);
}

// Returns the message of an EBitmapFormatError, or "loaded" when the bytes load; any other
// exception passes on to the test.
std::string loadError(const std::vector<std::uint8_t>& data)
{
    TWinGBitmap b;
    try {
        loadBytes(b, data);
    } catch (const EBitmapFormatError& e) {
        return e.what();
    }
    return "loaded";
}

} // namespace

TEST(WinGBitmap, RowTableAndStride)
{
    TWinGBitmap b(3, 2);
    EXPECT_EQ(b.Stride(), 4);
    // Width 3 pads to stride 4, so two rows take 8 bytes, and the stream view has the same size.
    EXPECT_EQ(b.BitsSize(), 8);
    EXPECT_EQ(b.BitStream().GetSize(), 8);
    // Bottom-up: row 0 (top) is the last stored row.
    EXPECT_EQ(b.Rows(0), b.Bits() + 4);
    EXPECT_EQ(b.Rows(1), b.Bits());
    EXPECT_EQ(b.BitmapInfo().bmiHeader.biHeight, 2);

    // The bit stream never grows.
    std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // From position 6 only 2 of the 10 bytes fit: Bits()[6] and [7] get 1 and 2, and the size
    // stays 8.
    b.BitStream().SetPosition(6);
    EXPECT_EQ(b.BitStream().Write(ten, 10), 2);
    EXPECT_EQ(b.BitStream().GetSize(), 8);
    EXPECT_EQ(b.Bits()[7], 2);
    // A negative position writes nothing.
    b.BitStream().SetPosition(-1);
    EXPECT_EQ(b.BitStream().Write(ten, 1), 0);

    // A negative width and a 200000 by 200000 size are both refused with EWinGError.
    EXPECT_THROW(b.SetSize(-1, 4), EWinGError);
    EXPECT_THROW(b.SetSize(200000, 200000), EWinGError);
}

TEST(WinGBitmap, ReadsFixturesLikeNetpbm)
{
    for (const char* name : {"md2/sydney.bmp", "md2/faerie2.bmp"}) {
        SCOPED_TRACE(name);
        TWinGBitmap b;
        b.LoadFromFile(testsupport::fixture(name));
        Rgb ref;
        SUITE_NEED_READER(testsupport::haveProgram("bmptopnm"), "bmptopnm (netpbm)");
        // Both readers must agree on each pixel's RGB, not merely on indices.
        ASSERT_TRUE(decodeWithNetpbm(testsupport::fixture(name), ref));
        expectSamePixels(b, ref);
    }
}

TEST(WinGBitmap, WrittenFileReadsBackAndDecodesElsewhere)
{
    testsupport::TempDir tmp;
    TWinGBitmap b(5, 3); // width not a multiple of 4
    std::array<std::uint32_t, 256> colors{};
    for (int i = 0; i < 256; ++i)
        colors[std::size_t(i)] = RGBQuadColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
    b.SetColorTable(colors);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.Rows(y)[x] = std::uint8_t(40 * y + 3 * x);
    b.SaveToFile(tmp / "out.bmp");

    auto bytes = testsupport::readBytes(tmp / "out.bmp");
    // 1078 bytes of headers and a full 256-entry table, then 3 rows, each padded from 5 to 8
    // bytes.
    ASSERT_EQ(bytes.size(), 1078u + 3 * 8);
    EXPECT_EQ(bytes[10], 0x36); // offset 1078
    EXPECT_EQ(bytes[11], 0x04);

    TWinGBitmap back;
    back.LoadFromFile(tmp / "out.bmp");
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
    // The whole colour table comes back, not only the entries the pixels use.
    EXPECT_EQ(back.BitmapInfo().bmiColors, colors);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.Rows(y)[x], b.Rows(y)[x]);

    Rgb ref;
    SUITE_NEED_READER(testsupport::haveProgram("bmptopnm"), "bmptopnm (netpbm)");
    ASSERT_TRUE(decodeWithNetpbm(tmp / "out.bmp", ref));
    expectSamePixels(b, ref);
}

TEST(WinGBitmap, HeaderVariantsLoadCorrectly)
{
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    BmpSpec topDown;
    topDown.height = -2;
    BmpSpec v5;
    v5.infoSize = 124;
    BmpSpec v4;
    v4.infoSize = 108;
    v4.width = 6;
    v4.height = 3;
    BmpSpec manyColors; // declares more entries than the bitmap holds
    manyColors.colorEntries = 300;
    BmpSpec gap; // pixel data after a gap
    gap.extraGap = 6;
    // Each variant must yield the same pattern and table, whatever the row order, header size,
    // extra colours or gap.
    const Case cases[] = {{"plain", BmpSpec{}}, {"top-down", topDown}, {"V5 header", v5}, {"V4 header", v4},
                          {"300 colours", manyColors}, {"gap before pixels", gap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWinGBitmap b;
        ASSERT_NO_THROW(loadBytes(b, makeBmp(c.spec)));
        const int h = c.spec.height < 0 ? -c.spec.height : c.spec.height;
        ASSERT_EQ(b.Width(), c.spec.width);
        ASSERT_EQ(b.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.spec.width; ++x)
                EXPECT_EQ(b.Rows(y)[x], 10 * y + x + 1) << x << "," << y;
        // Colour 7 is (7, 14, 248); colour 255 is (255, 254, 0) because green wraps.
        EXPECT_EQ(b.ColorTableEntry(7), RGBQuadColor(7, 14, 248));
        EXPECT_EQ(b.ColorTableEntry(255), RGBQuadColor(255, 254, 0));
    }

    // 16 colour entries replace only the first 16 of the table.
    TWinGBitmap b;
    // The preset 0x123456 tells apart the entries the file does not supply.
    std::array<std::uint32_t, 256> before{};
    before.fill(0x123456);
    b.SetColorTable(before);
    BmpSpec sixteen;
    sixteen.colorEntries = 16;
    loadBytes(b, makeBmp(sixteen));
    EXPECT_EQ(b.ColorTableEntry(15), RGBQuadColor(15, 30, 240));
    EXPECT_EQ(b.ColorTableEntry(16), 0x123456u);
    EXPECT_EQ(b.ColorTableEntry(255), 0x123456u);
}

TEST(WinGBitmap, DamagedFilesAreRefused)
{
    BmpSpec bpp24;
    bpp24.bitCount = 24;
    BmpSpec rle;
    rle.compression = 1;
    BmpSpec badType;
    badType.type = 0x4D42 + 1;
    BmpSpec shortHeader;
    // 10 bytes end inside the 14-byte file header.
    shortHeader.truncateTo = 10;
    BmpSpec shortInfo;
    // 30 bytes end inside the info header, which runs to byte 54.
    shortInfo.truncateTo = 30;
    BmpSpec shortColors;
    // The cut falls 100 bytes into the 1024-byte colour table.
    shortColors.truncateTo = 54 + 100;
    BmpSpec shortBits;
    // Only 5 of the 8 pixel bytes remain.
    shortBits.truncateTo = 1078 + 5;
    BmpSpec huge; // a height far beyond the data (and beyond any row table)
    huge.height = 0x7FFFFFF0;
    // The data holds two rows of 4 bytes against a height near the int32 maximum. Only a refusal
    // is required here, not a particular message.
    huge.truncateTo = 1078 + 8;
    BmpSpec hugeTopDown;
    hugeTopDown.height = -0x7FFFFFF0;
    hugeTopDown.truncateTo = 1078 + 8;
    struct Case {
        BmpSpec spec;
        const char* message;
    };
    // The file-header case is the only message without the "Unable to load bitmap" prefix.
    const Case cases[] = {
        {bpp24, "Unable to load bitmap, This is a 24 bpp bitmap, but 8 bpp bitmap required"},
        {rle, "Unable to load bitmap, bitmap must be uncompressed"},
        {badType, "Unable to load bitmap, Corrupt bitmap file header"},
        {shortHeader, "Hit end of stream while reading bitmap file header"},
        {shortInfo, "Unable to load bitmap, End of file encountered while reading bitmap info header"},
        {shortColors, "Unable to load bitmap, End of file encountered while reading bitmap colors"},
        {shortBits, "Unable to load bitmap, End of file encountered while reading bitmap bits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadError(makeBmp(c.spec)), c.message);
    EXPECT_NE(loadError(makeBmp(huge)), "loaded");
    EXPECT_NE(loadError(makeBmp(hugeTopDown)), "loaded");

    // A pixel-data offset inside the headers.
    auto bytes = makeBmp(BmpSpec{});
    // Sets the 32-bit pixel offset to 20, which points inside the headers.
    bytes[10] = 20;
    bytes[11] = 0;
    EXPECT_EQ(loadError(bytes), "Unable to load bitmap, Corrupt bitmap file header");
}

TEST(WinGBitmap, RefusedFileLeavesThePictureAsItWas)
{
    TWinGBitmap b;
    BmpSpec wide;
    wide.width = 5;
    wide.height = 4;
    loadBytes(b, makeBmp(wide));
    // Pixel bytes from before any failed load, for comparison.
    const std::vector<std::uint8_t> before(b.Bits(), b.Bits() + b.BitsSize());

    BmpSpec shortBits;
    shortBits.truncateTo = 1078 + 5;
    BmpSpec bpp24;
    bpp24.bitCount = 24;
    // One file is refused while reading pixel data after its headers were read, the other at the
    // bit-count check.
    for (const BmpSpec& damaged : {shortBits, bpp24}) {
        EXPECT_THROW(loadBytes(b, makeBmp(damaged)), EBitmapFormatError);
        ASSERT_EQ(b.Width(), 5);
        ASSERT_EQ(b.Height(), 4);
        ASSERT_EQ(b.BitsSize(), std::int64_t(before.size()));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), b.Bits()));
        // Still drawable everywhere its size claims.
        EXPECT_EQ(b.Rows(3)[4], 10 * 3 + 4 + 1);
        b.Canvas().FillRect(Rect(0, 0, 5, 4));
        // Reloads the good file because FillRect changed the pixels, so the next case compares
        // against the same bytes.
        loadBytes(b, makeBmp(wide));
    }
}

TEST(WinGBitmap, CanvasPrimitives)
{
    TWinGBitmap b(8, 6);
    // Every other entry is black (0), which is also where the cleared pixels point.
    std::array<std::uint32_t, 256> colors{};
    colors[1] = RGBQuadColor(255, 0, 0);
    colors[2] = RGBQuadColor(0, 0, 255);
    colors[3] = RGBQuadColor(250, 250, 250);
    b.SetColorTable(colors);
    TWinGCanvas& c = b.Canvas();
    c.Brush.Color = RGB(240, 10, 10); // nearest: index 1
    // Clipped to columns 0 to 2 and rows 0 to 1, with right and bottom excluded.
    c.FillRect(Rect(-5, -5, 3, 2));
    EXPECT_EQ(c.GetPixel(0, 0), 1);
    EXPECT_EQ(c.GetPixel(2, 1), 1);
    EXPECT_EQ(c.GetPixel(3, 1), 0);
    EXPECT_EQ(c.GetPixel(2, 2), 0);
    // The palette index is used as it is, even though entry 77 is black.
    c.Brush.Color = PaletteIndex(77);
    c.FillRect(Rect(6, 4, 100, 100));
    EXPECT_EQ(c.GetPixel(7, 5), 77);
    EXPECT_EQ(c.GetPixel(100, 100), -1);

    c.Pen.Color = PaletteIndex(2);
    c.MoveTo(0, 5);
    c.LineTo(5, 5); // end point excluded
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(c.GetPixel(x, 5), 2);
    EXPECT_EQ(c.GetPixel(5, 5), 0);
    // The pen ends on the excluded end point.
    EXPECT_EQ(c.PenPos, Point(5, 5));
    c.MoveTo(-10, -10);
    // The clipped line covers (0, 0) to (5, 5), all inside the 8 by 6 bitmap.
    c.LineTo(20, 20); // clipped diagonal
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c.GetPixel(i, i), 2);
}

TEST(WinGBitmap, StretchedCopies)
{
    TWinGBitmap b(2, 2);
    std::array<std::uint32_t, 256> colors{};
    colors[1] = RGBQuadColor(10, 20, 30);
    colors[2] = RGBQuadColor(40, 50, 60);
    b.SetColorTable(colors);
    b.Rows(0)[0] = 1;
    b.Rows(0)[1] = 2;
    b.Rows(1)[0] = 2;
    b.Rows(1)[1] = 1;
    std::vector<std::uint32_t> px(5 * 4, 0);
    // A 5 by 4 target with stride 5, so column 4 lies outside the 4 by 4 destination.
    TRGBTarget t{px.data(), 5, 4, 5};
    // Each source pixel covers a 2 by 2 block.
    b.StretchDraw(t, Rect(0, 0, 4, 4));
    // Colours 1 and 2 in the target's 0xFFRRGGBB form.
    const std::uint32_t c1 = 0xFF0A141E, c2 = 0xFF28323C;
    EXPECT_EQ(px[0], c1);
    EXPECT_EQ(px[1], c1);
    EXPECT_EQ(px[2], c2);
    EXPECT_EQ(px[3], c2);
    EXPECT_EQ(px[4], 0u); // outside the destination
    // Row 2, column 0 maps to source (0, 1), index 2; row 3, column 3 maps to source (1, 1), index
    // 1.
    EXPECT_EQ(px[2 * 5 + 0], c2);
    EXPECT_EQ(px[3 * 5 + 3], c1);
    // A source part: the bottom-right pixel over the whole target, clipped to it.
    std::fill(px.begin(), px.end(), 0);
    b.StretchDrawRect(Rect(1, 1, 2, 2), t, Rect(-3, -3, 10, 10));
    for (std::uint32_t p : px)
        EXPECT_EQ(p, c1);

    // Another picture drawn in, its colours matched to this table.
    TWinGBitmap dst(4, 4);
    std::array<std::uint32_t, 256> dcol{};
    // Entries 5 and 6 are one unit away from colours 1 and 2, while white and the black entries
    // are far off, so 1 maps to 5 and 2 maps to 6.
    dcol[5] = RGBQuadColor(10, 20, 31);
    dcol[6] = RGBQuadColor(41, 50, 60);
    dcol[0] = RGBQuadColor(255, 255, 255);
    dst.SetColorTable(dcol);
    dst.DrawBitmap(b, true, false);
    EXPECT_EQ(dst.Rows(0)[0], 5);
    EXPECT_EQ(dst.Rows(0)[3], 6);
    EXPECT_EQ(dst.Rows(3)[3], 5);
    dst.Canvas().Brush.Color = PaletteIndex(9);
    dst.Canvas().FillRect(Rect(0, 0, 4, 4));
    // Unstretched, the 2 by 2 picture lands in the top-left corner and the 9s elsewhere stay.
    dst.DrawBitmap(b, false, false);
    EXPECT_EQ(dst.Rows(0)[1], 6);
    EXPECT_EQ(dst.Rows(0)[2], 9);
}

TEST(WinGBitmap, DrawingBetweenEqualColourTablesKeepsRepeatedColoursIndices)
{
    // Palettes repeat colours (the Quake palette's fullbright entries equal lit ones); a picture
    // drawn into a bitmap with the same colour table must keep its indices, stretched or not.
    std::array<std::uint32_t, 256> colors{};
    colors[3] = RGBQuadColor(200, 100, 0);
    colors[247] = RGBQuadColor(200, 100, 0);
    colors[9] = RGBQuadColor(1, 2, 3);
    TWinGBitmap picture(2, 2);
    picture.SetColorTable(colors);
    picture.Rows(0)[0] = 247;
    picture.Rows(0)[1] = 3;
    picture.Rows(1)[0] = 0;
    picture.Rows(1)[1] = 9;
    // Matching by nearest colour alone would turn 247 into 3, the lowest index on a tie, so these
    // checks show indices carried across as they are.
    for (bool stretch : {false, true}) {
        for (bool smooth : {false, true}) {
            TWinGBitmap target(2, 2);
            target.SetColorTable(colors);
            target.DrawBitmap(picture, stretch, smooth);
            EXPECT_EQ(target.Rows(0)[0], 247) << stretch << smooth;
            EXPECT_EQ(target.Rows(0)[1], 3) << stretch << smooth;
            EXPECT_EQ(target.Rows(1)[0], 0) << stretch << smooth;
            EXPECT_EQ(target.Rows(1)[1], 9) << stretch << smooth;
        }
    }
    // Against another table the colour decides: 247's colour is found at 3 first.
    std::array<std::uint32_t, 256> other{};
    other[3] = RGBQuadColor(200, 100, 0);
    other[9] = RGBQuadColor(1, 2, 3);
    TWinGBitmap target(2, 2);
    target.SetColorTable(other);
    target.DrawBitmap(picture, false, false);
    EXPECT_EQ(target.Rows(0)[0], 3);
}

TEST(WinGBitmap, AssignPaletteAndUnimplemented)
{
    TWinGBitmap a(3, 3);
    a.Rows(2)[2] = 42;
    std::vector<PALETTEENTRY> pal(256);
    pal[42] = PALETTEENTRY{1, 2, 3, 0};
    // SetPalette puts entry 42's red, green and blue into the colour table.
    a.SetPalette(CreatePalette(pal));
    EXPECT_EQ(a.ColorTableEntry(42), RGBQuadColor(1, 2, 3)); // red and blue swapped into the quad
    TWinGBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Rows(2)[2], 42);
    EXPECT_EQ(b.ColorTableEntry(42), RGBQuadColor(1, 2, 3));
    ASSERT_TRUE(b.GetPalette());
    EXPECT_NE(b.GetPalette(), a.GetPalette()); // a copy of its own
    b.SetPalette(nullptr);
    EXPECT_FALSE(b.GetPalette());

    TMemoryStream m;
    try {
        // ReadData throws EWinGError with exactly this text.
        b.ReadData(m);
        FAIL();
    } catch (const EWinGError& e) {
        EXPECT_STREQ(e.what(), "TWinGBitmap.ReadData NOT IMPLEMENTED YET !");
    }
    // From 4294967295 the counter wraps: 1 step to 0, then 4 more, giving 5.
    EXPECT_DOUBLE_EQ(TickDifference(4294967295u, 4u), 5.0);
    EXPECT_DOUBLE_EQ(TickDifference(10u, 25u), 15.0);
}

TEST(WinGBitmap, MutatedFilesNeverOverrun)
{
    // Every truncation, and random damage to the headers: a clean load or a clear refusal.
    BmpSpec spec;
    spec.width = 7;
    spec.height = 5;
    const auto good = makeBmp(spec);
    // Every proper prefix, from empty to one byte short, must be refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        TWinGBitmap b;
        EXPECT_THROW(loadBytes(b, cut), EBitmapFormatError) << n;
    }
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so each run damages the same bytes.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 2000; ++round) {
        auto bad = good;
        for (int k = 0; k < 3; ++k)
            bad[next() % 54] = std::uint8_t(next() >> 16);
        TWinGBitmap b;
        try {
            loadBytes(b, bad);
            // A load that succeeds must have found all its pixel rows inside the file's bytes.
            EXPECT_LE(std::int64_t(b.Stride()) * b.Height(), std::int64_t(bad.size()));
        } catch (const EBitmapFormatError&) {
        }
    }
}
