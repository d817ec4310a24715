/*
 * Tests the flat picture classes, the palette graphic, the placeholder graphics with the graphic
 * registry, the size-guessing model and nearest-pixel stretching on a bitmap canvas. TFlatGraphic
 * reads a headerless picture whose Width and Height are set beforehand. TFlatSizeGraphic reads its
 * own 8-byte header of width and height. SizedPicture builds such header-plus-pixel bytes, Saved
 * writes a graphic to memory, and GamePalette returns a new palette loaded from the fixture that
 * the caller must Release.
 */
#include <gtest/gtest.h>

#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/GraphicRegistry.h"
#include "texture-editor/core/PaletteGraphicUnit.h"
#include "testsupport/testsupport.h"

using namespace dappen;

namespace {

Bytes Saved(TGraphic& g)
{
    TMemoryStream s;
    g.SaveToStream(s);
    return s.Data();
}

// Width then height as little-endian 32-bit integers, followed by one byte per pixel.
Bytes SizedPicture(std::int32_t w, std::int32_t h, const Bytes& pixels)
{
    plat::ByteWriter b;
    b.i32le(w);
    b.i32le(h);
    b.bytes(pixels);
    return b.take();
}

TMy256Palette* GamePalette()
{
    // A new palette starts with one reference, which the caller owns. After SetPalette and
    // Release, the count is 1 (see the palette test below).
    auto* p = new TMy256Palette;
    p->LoadFromFile(testsupport::fixture("palette/palette.lmp"));
    return p;
}

} // namespace

TEST(FlatGraphic, WrittenSizesAndPadding)
{
    // 3 x 3 with its header: 8 + 9 = 17 bytes, padded to 20; it reads back with its 9 pixels.
    TFlatSizeGraphic sized;
    TMemoryStream in(SizedPicture(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    sized.LoadFromStream(in);
    const Bytes out = Saved(sized);
    // 8 bytes of header plus 9 pixels is 17 bytes, rounded up to a multiple of 4: 20.
    EXPECT_EQ(out.size(), 20u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 17), SizedPicture(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    TFlatSizeGraphic back;
    TMemoryStream again(out);
    back.LoadFromStream(again);
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.Pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A console picture of 320 x 200 is its 64000 pixels and nothing more.
    TFlatGraphic console;
    console.Width = 320;
    console.Height = 200;
    TMemoryStream pixels(Bytes(64000, 7));
    // The preset Width and Height decide how much is read: 320 * 200 = 64000 bytes.
    console.LoadFromStream(pixels);
    EXPECT_EQ(Saved(console).size(), 64000u);

    // No pixel data yet: a new picture is written in colour 1.
    TFlatGraphic fresh;
    fresh.SetWidth(16);
    fresh.SetHeight(16);
    // A picture with no pixels is written as Width * Height bytes of colour 1: 16 * 16 = 256.
    EXPECT_EQ(Saved(fresh), Bytes(256, 1));
    TFlatGraphic empty;
    empty.SetWidth(5);
    // With only the width set, nothing is written.
    EXPECT_TRUE(Saved(empty).empty());
}

TEST(FlatGraphic, ReadingMoreThanTheStreamHoldsFails)
{
    TFlatSizeGraphic g;
    // 100 * 100 = 10000 pixels are claimed, but only 9000 follow the header.
    TMemoryStream s(SizedPicture(100, 100, Bytes(9000, 0)));
    try {
        g.LoadFromStream(s);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TFlatGraphic.LoadFromStream error : Stream to small.");
    }
    EXPECT_FALSE(g.Pixels);
    // Huge claimed sizes are refused by the same check, computed without overflow.
    TMemoryStream huge(SizedPicture(0x7FFFFFFF, 0x7FFFFFFF, Bytes(16, 0)));
    EXPECT_THROW(g.LoadFromStream(huge), EDappenError);
    TMemoryStream negative(SizedPicture(-4, -4, Bytes(16, 0)));
    EXPECT_THROW(g.LoadFromStream(negative), EDappenError);
    EXPECT_FALSE(g.Pixels);
    TMemoryStream shortHeader(Bytes{1, 0, 0});
    // Three bytes cannot hold the 8-byte header. This is refused with EReadError, not the size
    // message.
    EXPECT_THROW(g.LoadFromStream(shortHeader), EReadError);

    // Width or height 0 reads an empty picture.
    TFlatGraphic zero;
    zero.Width = 0;
    zero.Height = 10;
    TMemoryStream none;
    zero.LoadFromStream(none);
    // 0 * 10 = 0 pixels, so nothing is read from the empty stream and the load succeeds.
    EXPECT_EQ(zero.Pixels, Bytes{});
}

TEST(FlatGraphic, ChangingTheSizeEmptiesThePicture)
{
    TFlatSizeGraphic g;
    TMemoryStream s(SizedPicture(2, 2, {1, 2, 3, 4}));
    g.LoadFromStream(s);
    int changes = 0;
    g.OnChange = [&](TGraphic&) { ++changes; };
    // Setting the same width keeps the pixels and fires no OnChange.
    g.SetWidth(2);
    EXPECT_EQ(g.Pixels, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(changes, 0);
    // A different width drops the pixels and fires OnChange once.
    g.SetWidth(4);
    EXPECT_FALSE(g.Pixels);
    EXPECT_TRUE(g.GetEmpty());
    EXPECT_EQ(changes, 1);
}

TEST(FlatGraphic, DisplayBitmapShowsThePaletteColours)
{
    TMy256Palette* pal = GamePalette();
    TFlatSizeGraphic g;
    g.SetPalette(pal);
    TMy256Palette::Release(pal);
    EXPECT_EQ(pal->RefCount, 1); // the item's reference

    TMemoryStream s(SizedPicture(2, 1, {0, 254}));
    g.LoadFromStream(s);
    const TBitmap& b = g.GetDisplayBitmap();
    ASSERT_EQ(b.Width(), 2);
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    // palette.lmp holds RGB triplets, so entry 254 starts at byte 762. TRGBQuad is blue, green,
    // red, reserved, so the bytes are taken in reverse.
    EXPECT_EQ(b.Pixel(1, 0), (TRGBQuad{raw[254 * 3 + 2], raw[254 * 3 + 1], raw[254 * 3], 0}));

    // Taking pixels from a bitmap maps every colour to its nearest palette entry.
    TBitmap src(2, 2);
    src.SetPixel(0, 0, {raw[2], raw[1], raw[0], 0});
    // The blue is one less than entry 254's, and this pixel still maps to 254. Pixel (0, 0)
    // carries entry 0's colour and maps to 0.
    src.SetPixel(1, 0, {static_cast<std::uint8_t>(raw[254 * 3 + 2] - 1), raw[254 * 3 + 1], raw[254 * 3], 0});
    src.SetPixel(0, 1, b.Pixel(1, 0));
    src.SetPixel(1, 1, b.Pixel(1, 0));
    TFlatSizeGraphic taken;
    taken.SetPalette(g.GetPalette());
    taken.SetFromBitmap(src);
    EXPECT_EQ(taken.Width, 2);
    EXPECT_EQ(taken.Height, 2);
    EXPECT_EQ(taken.Pixels, (Bytes{0, 254, 254, 254}));
}

TEST(FlatGraphic, ClipboardRoundTripCarriesSizeAndPalette)
{
    TMy256Palette* pal = GamePalette();
    // A console picture travels with its header, then is headerless again.
    TFlatGraphic console;
    console.SetPalette(pal);
    console.Width = 4;
    console.Height = 2;
    TMemoryStream s(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    console.LoadFromStream(s);
    // A headerless picture's clipboard data carries a width and height header and the palette.
    TClipboardData d = console.SaveToClipboardFormat();
    EXPECT_EQ(d.Format, "Flat Graphic");
    EXPECT_EQ(d.Data, SizedPicture(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    // The header is added only to the clipboard copy; the picture stays headerless.
    EXPECT_FALSE(console.HasHeader);
    ASSERT_TRUE(d.Palette);

    TMemoryClipboard clip;
    clip.SetData(d);
    auto item = CreateGraphicForClipboardFormat("Flat Graphic");
    ASSERT_TRUE(item);
    item->LoadFromClipboardFormat(*clip.GetData("Flat Graphic"));
    auto* back = dynamic_cast<TFlatGraphic*>(item.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width, 4);
    EXPECT_EQ(back->Height, 2);
    EXPECT_EQ(back->Pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(back->HasHeader);
    EXPECT_EQ(back->GetPalette()->Entries, pal->Entries);

    // A sized picture keeps its header; a class accepts only its own format.
    TFlatSizeGraphic sized;
    TMemoryStream s2(SizedPicture(1, 1, {9}));
    sized.LoadFromStream(s2);
    TClipboardData d2 = sized.SaveToClipboardFormat();
    EXPECT_EQ(d2.Format, "Flat Size Graphic");
    // 1 x 1 is 8 + 1 = 9 bytes, padded to 12 as in a file.
    EXPECT_EQ(d2.Data, (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_FALSE(d2.Palette);
    TFlatSizeGraphic sizedBack;
    sizedBack.LoadFromClipboardFormat(d2);
    EXPECT_EQ(sizedBack.Pixels, Bytes{9});
    // Data in another class's format is refused, and so is empty data in the right format.
    EXPECT_THROW(sizedBack.LoadFromClipboardFormat(d), EInvalidGraphicOperation);
    d2.Data.clear();
    EXPECT_THROW(sizedBack.LoadFromClipboardFormat(d2), EInvalidGraphicOperation);
    TMy256Palette::Release(pal);
}

TEST(FlatGraphic, ConsolePictureFileReadsBackAsSizedPicture)
{
    testsupport::TempDir tmp;
    TFlatGraphic console;
    console.Width = 3;
    console.Height = 2;
    TMemoryStream s(Bytes{1, 2, 3, 4, 5, 6});
    console.LoadFromStream(s);
    // The saved file is read back below as a sized picture with width 3 and height 2, so it
    // carries the header. The picture itself stays headerless afterwards.
    console.SaveToFile(tmp / "conback.lmp");
    EXPECT_FALSE(console.HasHeader);

    // What the program opens a ".lmp" file with.
    auto item = CreateGraphicForFileExtension(".LMP");
    ASSERT_TRUE(dynamic_cast<TFlatSizeGraphic*>(item.get()));
    item->LoadFromFile(tmp / "conback.lmp");
    auto* sized = static_cast<TFlatSizeGraphic*>(item.get());
    EXPECT_EQ(sized->Width, 3);
    EXPECT_EQ(sized->Height, 2);
    EXPECT_EQ(sized->Pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(FlatGraphic, AssignCopiesPixelsAndSharesThePalette)
{
    TMy256Palette* pal = new TMy256Palette;
    TFlatSizeGraphic a;
    a.SetPalette(pal);
    TMy256Palette::Release(pal);
    TMemoryStream s(SizedPicture(2, 1, {5, 6}));
    a.LoadFromStream(s);
    TFlatSizeGraphic b;
    b.Assign(a);
    EXPECT_EQ(b.Pixels, (Bytes{5, 6}));
    EXPECT_EQ(b.Width, 2);
    EXPECT_EQ(b.HeldPalette(), pal);
    // Assign copies the pixels but shares the palette, so the palette has two references: a's and
    // b's.
    EXPECT_EQ(pal->RefCount, 2);
}

TEST(PaletteGraphic, GridStoreAndClipboard)
{
    TPaletteGraphic item;
    EXPECT_EQ(item.GetWidth(), 128);
    EXPECT_TRUE(item.GetEmpty());
    // A 16 x 16 grid on 160 x 160 gives 10-pixel cells. Entry 17 is column 1, row 1, which is {10,
    // 10, 20, 20}.
    EXPECT_EQ(TPaletteGraphic::CellRect({0, 0, 160, 160}, 17), (TRect{10, 10, 20, 20}));

    TMemoryStream in(testsupport::readBytes(testsupport::fixture("palette/palette.lmp")));
    item.LoadFromStream(in);
    EXPECT_FALSE(item.GetEmpty());
    // Save format 1 reproduces the fixture file byte for byte.
    item.SetSaveFormat(1);
    EXPECT_EQ(Saved(item), testsupport::readBytes(testsupport::fixture("palette/palette.lmp")));

    // Drawn: entry i fills column i mod 16, row i div 16.
    TBitmap canvasBitmap(32, 32);
    TBitmapCanvas canvas(canvasBitmap);
    item.Draw(canvas, {0, 0, 32, 32});
    // On 32 x 32, cells are 2 pixels wide. Entry 17's cell starts at (2, 2), so (3, 3) lies inside
    // it.
    EXPECT_EQ(canvasBitmap.Pixel(2 * 1 + 1, 2 * 1 + 1), item.GetPalette()->RGBQuad(17));
    EXPECT_EQ(canvasBitmap.Pixel(31, 31), item.GetPalette()->RGBQuad(255));

    TClipboardData d = item.SaveToClipboardFormat();
    EXPECT_EQ(d.Format, "Palette Graphic");
    // 256 entries of 3 bytes each.
    EXPECT_EQ(d.Data.size(), 768u);
    TPaletteGraphic back;
    back.LoadFromClipboardFormat(d);
    EXPECT_EQ(back.GetPalette()->Entries, item.GetPalette()->Entries);
}

TEST(Placeholders, FixedPicturesAndRegistry)
{
    TUnknownGraphic unknown;
    TBrokenGraphic broken;
    EXPECT_EQ(unknown.GetWidth(), 64);
    EXPECT_EQ(broken.GetHeight(), 64);
    EXPECT_FALSE(unknown.GetEmpty());
    TMemoryStream s(Bytes{1, 2, 3});
    unknown.LoadFromStream(s);
    // Loading an unknown graphic reads nothing and leaves the stream at 0.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(ResourceBitmap("NEW").Width(), 32);

    EXPECT_EQ(ClipboardFormatNames().size(), 5u);
    EXPECT_FALSE(CreateGraphicForClipboardFormat("Sub Flat Graphic"));
    // A type code with no class of its own gets the unknown placeholder, not nullptr.
    EXPECT_TRUE(dynamic_cast<TUnknownGraphic*>(CreateGraphicForTypeCode(0x12345).get()));
    EXPECT_TRUE(dynamic_cast<TPaletteGraphic*>(CreateGraphicForTypeCode(etPalette).get()));
    EXPECT_FALSE(CreateGraphicForFileExtension("bmp"));
    TFlatSizeGraphic sized;
    EXPECT_EQ(TypeCodeOfGraphic(sized), etFlatPicture);
    // A placeholder has type code 0.
    EXPECT_EQ(TypeCodeOfGraphic(unknown), 0);
}

#include "texture-editor/core/GuessSizeUnit.h"

TEST(GuessSize, StartGuessesAndAutoAdjust)
{
    TGuessSizeOfGraphicModel d;
    EXPECT_EQ(d.CByteSize(), 23000);
    EXPECT_EQ(d.CName(), "SUMPTIN");
    EXPECT_EQ(d.CWidth(), 152); // sqrt(23000) = 151.66
    // Width 152 and height 151 give 22952, just under the default 23000.
    EXPECT_EQ(d.CHeight(), 151);

    const struct {
        int bytes, w, h;
        bool ok;
    } cases[] = {
        {64000, 320, 200, true},
        {16384, 128, 128, true},
        {1000, 32, 31, true},
        {8, 3, 2, true},
    };
    for (const auto& c : cases) {
        TGuessSizeOfGraphicModel g;
        g.SetCByteSize(c.bytes);
        EXPECT_EQ(g.CWidth(), c.w) << c.bytes;
        EXPECT_EQ(g.CHeight(), c.h) << c.bytes;
        EXPECT_EQ(g.OkEnabled(), c.ok) << c.bytes;
    }

    TGuessSizeOfGraphicModel m;
    m.SetCByteSize(64000);
    // With auto-adjust on, setting the height recomputes the width: 64000 / 100 = 640.
    m.SetCHeight(100);
    EXPECT_EQ(m.CWidth(), 640);
    m.SetCWidth(0);
    m.SetCWidth(-5);
    // Widths of 0 and -5 are ignored, so the width stays 640.
    EXPECT_EQ(m.CWidth(), 640);
    m.AutoAdjust = false;
    // With auto-adjust off, the height stays 100. The product becomes 700 * 100 = 70000, more than
    // the byte size, and OK is disabled.
    m.SetCWidth(700);
    EXPECT_EQ(m.CHeight(), 100);
    EXPECT_FALSE(m.OkEnabled());
    EXPECT_EQ(m.Product(), 70000);
    try {
        m.SetCByteSize(0);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TfGuessSizeOfGraphic.SetCByteSize error : ByteSize wrong");
    }
}

TEST(BitmapCanvas, StretchesByNearestPixelAndClips)
{
    TBitmap src(2, 2);
    src.SetPixel(0, 0, {1, 0, 0, 0});
    src.SetPixel(1, 0, {2, 0, 0, 0});
    src.SetPixel(0, 1, {3, 0, 0, 0});
    src.SetPixel(1, 1, {4, 0, 0, 0});
    TBitmap target(4, 4);
    TBitmapCanvas canvas(target);
    // Each source pixel fills a 2 x 2 block, so target (2, 1) takes source (1, 0).
    canvas.StretchDraw({0, 0, 4, 4}, src);
    EXPECT_EQ(target.Pixel(1, 1).rgbBlue, 1);
    EXPECT_EQ(target.Pixel(2, 1).rgbBlue, 2);
    EXPECT_EQ(target.Pixel(3, 3).rgbBlue, 4);
    // Half off the target: only the lower right quarter lands, at the top left.
    TBitmap t2(4, 4);
    TBitmapCanvas c2(t2);
    // The rectangle starts 2 pixels off the target, so only source (1, 1) lands, filling target
    // (0, 0) to (1, 1).
    c2.StretchDraw({-2, -2, 2, 2}, src);
    EXPECT_EQ(t2.Pixel(0, 0).rgbBlue, 4);
    EXPECT_EQ(t2.Pixel(1, 1).rgbBlue, 4);
    EXPECT_EQ(t2.Pixel(2, 2).rgbBlue, 0);
    // The huge rectangle is clipped to the target. Its top-left pixel (3, 3) takes source (0, 0).
    c2.StretchDraw({3, 3, 1000000, 1000000}, src);
    EXPECT_EQ(t2.Pixel(3, 3).rgbBlue, 1);
}
