/*
 * Exercises TMipMapGraphic, a palette-indexed texture with four levels, each half the size of the
 * one before. The tests cover the size rule, the saved byte layout and its padding, byte-exact
 * round trips of archive entries, and refusal of damaged data. They also cover the composite
 * display size and drawing, resampling and resizing of the sub-levels, the clipboard format,
 * names, per-level palette sharing and Assign. Palettes are reference counted: a new palette
 * starts with one reference, and SetPalette takes its own. That is why each test releases its
 * palette right after handing it over.
 */
#include <gtest/gtest.h>

#include "texture-editor/core/LibWadFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/tests/helpers.h"
#include "testsupport/testsupport.h"

using namespace dappen;

namespace {

Bytes Saved(TGraphic& g)
{
    // Serializes the graphic into a fresh memory stream and returns the bytes written.
    TMemoryStream s;
    g.SaveToStream(s);
    return s.Data();
}

std::int32_t I32At(const Bytes& b, std::size_t at)
{
    // Reads a little-endian 32-bit value at a byte offset, the way the header fields are stored.
    plat::ByteReader r(b);
    r.seek(at);
    return r.i32le();
}

std::string MessageOf(const std::function<void()>& f)
{
    // Returns "" when nothing is thrown, so a message comparison also fails when the call wrongly
    // succeeds.
    try {
        f();
    } catch (const EDappenError& e) {
        return e.what();
    }
    return "";
}

// A texture whose level i is filled with palette index fill + i.
std::unique_ptr<TMipMapGraphic> Filled(int w, int h, std::uint8_t fill = 10)
{
    // Going through LoadFromStream means the levels are built the same way as when a file is read.
    auto m = std::make_unique<TMipMapGraphic>();
    TMemoryStream s(dappen_test::MakeMip("filled", w, h, fill));
    m->LoadFromStream(s);
    return m;
}

// A palette with a few chosen colours and every other entry white.
TMy256Palette* ChosenPalette(std::initializer_list<TPaletteEntry> first)
{
    // The caller receives the palette with its single reference and must Release it once it has
    // been handed over.
    auto* p = new TMy256Palette;
    for (auto& e : p->Entries)
        e = {255, 255, 255, 0};
    int i = 0;
    for (const auto& e : first)
        p->Entries[i++] = e;
    return p;
}

} // namespace

TEST(MipMap, SizeRule)
{
    TMipMapGraphic m;
    // In this test, 0 and multiples of 8 (8, 16, 24, 64) are accepted, while 20, 12 and -8 are
    // refused.
    m.SetWidth(24);
    EXPECT_EQ(m.Width, 24);
    EXPECT_EQ(MessageOf([&] { m.SetWidth(20); }), "TMipMapGraphic : Width : 20 not allowed");
    EXPECT_EQ(MessageOf([&] { m.SetHeight(-8); }), "TMipMapGraphic : Height : -8 not allowed");
    // A refused value leaves the previous width in place.
    EXPECT_EQ(m.Width, 24);
    m.SetWidth(0);
    EXPECT_EQ(m.Width, 0);

    TMipMapGraphic r;
    r.SetWidth(16);
    r.SetHeight(8);
    // Each level halves both sides: 16x8, then 8x4, 4x2 and 2x1.
    const int expected[4][2] = {{16, 8}, {8, 4}, {4, 2}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.GetLevel(i)->Width, expected[i][0]);
        EXPECT_EQ(r.GetLevel(i)->Height, expected[i][1]);
    }
    // Only indexes 0 to 3 exist, and both 4 and -1 give the same range error.
    EXPECT_EQ(MessageOf([&] { r.GetLevel(4); }), "TMipMapGraphic error : Index out of range");
    EXPECT_EQ(MessageOf([&] { r.SetLevelVisible(-1, true); }), "TMipMapGraphic error : Index out of range");
}

TEST(MipMap, SavedLayoutOffsetsAndPadding)
{
    TMipMapGraphic m;
    m.SetName("wall");
    m.SetWidth(64);
    m.SetHeight(64);
    const Bytes b = Saved(m);
    // For 64x64 the size is a 40-byte header plus 4096, 1024, 256 and 64 pixel bytes, which is
    // 5480. The level offsets 40, 4136, 5160 and 5416 are the running sums.
    EXPECT_EQ(b.size(), 5480u);
    // The name is zero-padded to its 16-byte field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 16), std::string("wall\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(I32At(b, 16), 64);
    EXPECT_EQ(I32At(b, 20), 64);
    EXPECT_EQ(I32At(b, 24), 40);
    EXPECT_EQ(I32At(b, 28), 4136);
    EXPECT_EQ(I32At(b, 32), 5160);
    EXPECT_EQ(I32At(b, 36), 5416);
    EXPECT_EQ(b[40], 1); // pixels of a new texture

    auto small = Filled(8, 8);
    const Bytes s = Saved(*small);
    // For 8x8 the size is 40 + 64 + 16 + 4 + 1, which is 125, rounded up to the next multiple of
    // 4: 128. Level 3 holds fill 10 + 3 = 13.
    EXPECT_EQ(s.size(), 128u);
    EXPECT_EQ(I32At(s, 24), 40);
    EXPECT_EQ(I32At(s, 28), 104);
    EXPECT_EQ(I32At(s, 32), 120);
    EXPECT_EQ(I32At(s, 36), 124);
    EXPECT_EQ(s[124], 13); // the one pixel of level 3, then 3 padding bytes
}

TEST(MipMap, ArchiveTexturesRoundTripByteForByte)
{
    TQuickWadFile wad;
    wad.LoadFromFile(testsupport::fixture("wad/cr8_czg.wad"));
    // The fixture archive holds 21 texture entries.
    ASSERT_EQ(wad.Entries.Count(), 21);
    for (int i = 0; i < wad.Entries.Count(); ++i) {
        auto* e = wad.Entry(i);
        TMipMapGraphic m;
        m.LoadFromStream(*wad.GetEntryStream(e->Id));
        // For every entry in this fixture, the name stored in the texture equals the archive id.
        EXPECT_EQ(m.GetName(), e->Id);
        const Bytes& raw = e->Stream->Data();
        EXPECT_EQ(m.Width, I32At(raw, 16));
        // Level 0 holds the bytes its offset points at.
        ASSERT_TRUE(m.GetLevel(0)->Pixels);
        EXPECT_TRUE(std::equal(m.GetLevel(0)->Pixels->begin(), m.GetLevel(0)->Pixels->end(),
                               raw.begin() + I32At(raw, 24)));
        // Saving must reproduce the raw entry byte for byte, so every header field and level
        // survives the load.
        EXPECT_EQ(Saved(m), raw) << e->Id;
    }
}

TEST(MipMap, DamagedTexturesAreRefusedAndLeaveNothing)
{
    Bytes twelve = dappen_test::MakeMip("x", 8, 8);
    // Byte 16 is the low byte of the width. Setting it to 12 breaks the size rule, and the graphic
    // that was 8x8 is left empty with width 0.
    twelve[16] = 12;
    auto m = Filled(8, 8);
    TMemoryStream s(twelve);
    EXPECT_EQ(MessageOf([&] { m->LoadFromStream(s); }), "TMipMapGraphic : Width : 12 not allowed");
    EXPECT_TRUE(m->GetEmpty());
    EXPECT_EQ(m->Width, 0);

    const Bytes good = dappen_test::MakeMip("x", 16, 16);
    // With one byte missing, the size check fires. This check is inherited from the flat graphic.
    TMemoryStream cut(Bytes(good.begin(), good.end() - 1));
    EXPECT_EQ(MessageOf([&] { m->LoadFromStream(cut); }), "TFlatGraphic.LoadFromStream error : Stream to small.");
    // Thirty bytes cannot even hold the header, so the reader itself throws EReadError.
    TMemoryStream header(Bytes(good.begin(), good.begin() + 30));
    EXPECT_THROW(m->LoadFromStream(header), EReadError);

    Bytes far = good;
    // Bytes 28 and 29 are the low half of level 1's offset. Setting them to 0xFF moves that level
    // past the end of the data.
    far[28] = 0xFF;
    far[29] = 0xFF;
    TMemoryStream farOffset(far);
    EXPECT_EQ(MessageOf([&] { m->LoadFromStream(farOffset); }),
              "TMipMapGraphic.LoadFromStream error : Level 1 lies outside the data");

    // A size that no file could hold is refused before anything is allocated.
    Bytes huge = good;
    // Bytes 19 and 23 are the top bytes of width and height. 0x10 there adds 0x10000000 to each
    // side, far more than the stream holds.
    huge[19] = 0x10;
    huge[23] = 0x10;
    TMemoryStream hugeSize(huge);
    EXPECT_THROW(m->LoadFromStream(hugeSize), EDappenError);
    // The refused load still leaves the graphic empty.
    EXPECT_TRUE(m->GetEmpty());
}

TEST(MipMap, CompositeSize)
{
    // In the composite, a one-pixel border surrounds the picture and levels are separated by
    // one-pixel gaps. A wider-than-tall texture puts its sub-levels in a row below; a taller one
    // puts them in a column to the right. For 64x32 the width is 2 + 64 = 66, and the height is 2
    // + 32 + 1 + 16 = 51.
    const struct {
        int w, h;
        std::array<bool, 4> visible;
        int cw, ch;
    } cases[] = {
        {64, 32, {true, true, true, true}, 66, 51},
        {64, 64, {true, false, false, false}, 66, 66},
        {32, 64, {true, true, true, true}, 51, 66},
        {64, 32, {false, true, true, true}, 2 + 33 + 17 + 9 - 1, 2 + 1 + 16},
        {32, 64, {false, false, true, true}, 2 + 1 + 8, 2 + 17 + 9 - 1},
        {64, 32, {false, false, false, false}, 2, 2},
    };
    // With no levels visible only the border remains, giving 2x2. With the main picture hidden,
    // the gap before the first sub-level is still counted.
    for (const auto& c : cases) {
        TMipMapGraphic m;
        m.SetWidth(c.w);
        m.SetHeight(c.h);
        for (int i = 0; i < 4; ++i)
            m.SetLevelVisible(i, c.visible[i]);
        EXPECT_EQ(m.GetWidth(), c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(m.GetHeight(), c.ch) << c.w << "x" << c.h;
    }
    TMipMapGraphic m;
    m.SetWidth(64);
    m.SetHeight(64);
    int changes = 0;
    // OnChange counts notifications. The second ShowMainOnly changes nothing and so must not fire
    // again.
    m.OnChange = [&](TGraphic&) { ++changes; };
    m.ShowMainOnly();
    m.ShowMainOnly();
    EXPECT_EQ(changes, 1);
    // With only the main level shown, a 64x64 texture measures 66x66.
    EXPECT_EQ(m.GetWidth(), 66);
    EXPECT_EQ(m.GetHeight(), 66);
}

TEST(MipMap, DrawPlacesTheLevels)
{
    TMy256Palette* pal = ChosenPalette({});
    // Entries 10 to 13 have red equal to their index, so the red channel of a drawn pixel tells
    // which level painted it.
    for (int i = 0; i < 4; ++i)
        pal->Entries[10 + i] = {static_cast<std::uint8_t>(10 + i), 0, 0, 0};
    auto m = Filled(64, 32);
    m->SetPalette(pal);
    TMy256Palette::Release(pal);
    TBitmap out(66, 51);
    TBitmapCanvas canvas(out);
    // The background has red 1, so any pixel no level covered stays recognizable.
    canvas.FillRect({0, 0, 66, 51}, {1, 1, 1, 0});
    m->Draw(canvas, {0, 0, 66, 51});
    auto red = [&](int x, int y) { return out.Pixel(x, y).rgbRed; };
    // Main picture at (1,1); the sub-levels in a row below it.
    EXPECT_EQ(red(0, 0), 1);
    // The main 64x32 picture covers x and y from 1 to 64 and 1 to 32. Row 33 is the gap.
    EXPECT_EQ(red(1, 1), 10);
    EXPECT_EQ(red(64, 32), 10);
    EXPECT_EQ(red(1, 33), 1);
    // Level 1 (32x16) spans (1,34) to (32,49). After a one-pixel gap, level 2 (16x8) starts at x
    // 34.
    EXPECT_EQ(red(1, 34), 11);
    EXPECT_EQ(red(32, 49), 11);
    EXPECT_EQ(red(34, 34), 12);
    // Level 3 (8x4) starts at x 51 and ends at 58, so x 59 is background again.
    EXPECT_EQ(red(51, 34), 13);
    EXPECT_EQ(red(58, 37), 13);
    EXPECT_EQ(red(59, 37), 1);
}

TEST(MipMap, ResampleAveragesAndMapsToThePalette)
{
    // Entry 2 is exactly halfway between 0 and 1; the checker of 0 and 1 averages to it.
    TMy256Palette* pal = ChosenPalette({{0, 0, 0, 0}, {200, 100, 40, 0}, {100, 50, 20, 0}, {25, 12, 5, 0}});
    TMipMapGraphic m;
    m.SetPalette(pal);
    TMy256Palette::Release(pal);
    m.SetWidth(16);
    m.SetHeight(8);
    TBitmap checker(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            checker.SetPixel(x, y, (x + y) % 2 ? TRGBQuad{40, 100, 200, 0} : TRGBQuad{0, 0, 0, 0});
    m.SetBitMaps(0, checker);
    // Each 2x2 block holds two pixels of each colour and averages to (200, 100, 40) / 2, which is
    // entry 2. Later levels average blocks that are already all entry 2.
    m.ResampleSubMips();
    EXPECT_EQ(*m.GetLevel(1)->Pixels, Bytes(32, 2));
    EXPECT_EQ(*m.GetLevel(2)->Pixels, Bytes(8, 2));
    EXPECT_EQ(*m.GetLevel(3)->Pixels, Bytes(2, 2));
    // Level 0 keeps the picture itself: pixel (1,0) is odd and so stays entry 1.
    EXPECT_EQ(m.GetLevel(0)->Pixels->at(1), 1);

    // One colour throughout gives sub-levels of the entry nearest that colour (here the first of two equal ones).
    TMy256Palette* game = new TMy256Palette;
    game->LoadFromFile(testsupport::fixture("palette/palette.lmp"));
    // Level 0 is entry 200 throughout. Resampling replaces the filled sub-levels.
    auto g = Filled(16, 16, 200);
    g->SetPalette(game);
    TMy256Palette::Release(game);
    g->ResampleSubMips();
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    // Bytes 600 to 602 are entry 200's colour (3 * 200). The loop finds the first index with the
    // same colour.
    int nearest = 0;
    for (int i = 0; i < 256; ++i)
        if (raw[3 * i] == raw[600] && raw[3 * i + 1] == raw[601] && raw[3 * i + 2] == raw[602]) {
            nearest = i;
            break;
        }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(*g->GetLevel(i)->Pixels, Bytes(g->GetLevel(i)->Pixels->size(), static_cast<std::uint8_t>(nearest)));
}

TEST(MipMap, ResampleDropsTheRemainderAtEachStep)
{
    // (0 + 0 + 201 + 201) / 4 = 100 with the remainder dropped: entry 2, not entry 1.
    TMy256Palette* pal = ChosenPalette({{0, 0, 0, 0}, {101, 0, 0, 0}, {100, 0, 0, 0}});
    TMipMapGraphic m;
    m.SetPalette(pal);
    TMy256Palette::Release(pal);
    m.SetWidth(8);
    m.SetHeight(8);
    TBitmap stripes(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.SetPixel(x, y, x % 2 ? TRGBQuad{0, 0, 201, 0} : TRGBQuad{0, 0, 0, 0});
    m.SetBitMaps(0, stripes);
    m.ResampleSubMips();
    // An 8x8 texture has a 4x4 level 1, which is 16 pixels.
    EXPECT_EQ(*m.GetLevel(1)->Pixels, Bytes(16, 2));
}

TEST(MipMap, ResizeKeepsHardEdgesAndTheMainPicture)
{
    TMy256Palette* pal = ChosenPalette({{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}});
    TMipMapGraphic m;
    m.SetPalette(pal);
    TMy256Palette::Release(pal);
    m.SetWidth(16);
    m.SetHeight(16);
    TBitmap halves(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            halves.SetPixel(x, y, x < 8 ? TRGBQuad{0, 0, 200, 0} : TRGBQuad{200, 0, 0, 0});
    m.SetBitMaps(0, halves);
    const Bytes main = *m.GetLevel(0)->Pixels;
    // Unlike ResampleSubMips, ResizeSubMips leaves no blended colour at the seam. Each sub-level
    // keeps entry 1 on its left half and entry 2 on its right, and level 0 is untouched.
    m.ResizeSubMips();
    EXPECT_EQ(*m.GetLevel(0)->Pixels, main);
    for (int i = 1; i < 4; ++i) {
        const int w = 16 >> i;
        const Bytes& px = *m.GetLevel(i)->Pixels;
        ASSERT_EQ(px.size(), static_cast<std::size_t>(w * w));
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(px[static_cast<std::size_t>(y * w + x)], x < w / 2 ? 1 : 2) << i;
    }
}

TEST(MipMap, ClipboardKeepsVisibility)
{
    auto m = Filled(16, 16);
    m->SetName("cliptex");
    m->SetLevelVisible(2, false);
    m->SetLevelVisible(3, false);
    // ClipboardMode is only set during the save, and is back to false afterwards.
    TClipboardData d = m->SaveToClipboardFormat();
    EXPECT_FALSE(m->ClipboardMode);
    EXPECT_EQ(d.Format, "MipMap Graphic");
    // The data is a 16-byte prefix (four visibility bytes, then the name from byte 4) followed by
    // the saved 16x16 texture: 40 + 256 + 64 + 16 + 4 bytes.
    ASSERT_EQ(d.Data.size(), 16u + 40 + 256 + 64 + 16 + 4);
    EXPECT_EQ(Bytes(d.Data.begin(), d.Data.begin() + 4), (Bytes{1, 1, 0, 0}));
    EXPECT_EQ(std::string(d.Data.begin() + 4, d.Data.begin() + 11), "cliptex");
    EXPECT_EQ(Bytes(d.Data.begin() + 16, d.Data.end()), Saved(*m));

    TMipMapGraphic back;
    back.LoadFromClipboardFormat(d);
    EXPECT_FALSE(back.ClipboardMode);
    EXPECT_EQ(back.LevelVisible, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(back.GetName(), "cliptex");
    EXPECT_EQ(Saved(back), Saved(*m));
    // Data tagged with another format name is refused with EInvalidGraphicOperation.
    EXPECT_THROW(back.LoadFromClipboardFormat({"Flat Graphic", d.Data, nullptr}), EInvalidGraphicOperation);
}

TEST(MipMap, NamesLevelsAndPalettes)
{
    TMipMapGraphic m;
    m.SetName("stone wall");
    // Spaces become underscores, the name is zero-padded to 16 bytes and longer names are cut. An
    // empty name leaves all 16 bytes zero rather than "Unnamed".
    EXPECT_EQ(std::string(m.Name.data(), 16), std::string("stone_wall\0\0\0\0\0\0", 16));
    m.SetName("a_name_longer_than_sixteen");
    EXPECT_EQ(m.GetName(), "a_name_longer_th");
    m.SetName("");
    EXPECT_EQ(m.Name, (std::array<char, 16>{}));

    m.SetWidth(16);
    m.SetHeight(16);
    // Level 1 of a 16x16 texture must be exactly 8x8.
    EXPECT_EQ(MessageOf([&] { m.SetBitMaps(1, TBitmap(16, 16)); }),
              "TMipMapGraphic.SetBitMaps error : excpected (8,8) but bitmap was (16,16).");
    auto wrong = std::make_unique<TFlatGraphic>();
    wrong->Width = 3;
    wrong->Height = 3;
    EXPECT_EQ(MessageOf([&] { m.SetFlat(2, std::move(wrong)); }), "TMipMapGraphic.SetFlat error : Wrong size");
    auto right = std::make_unique<TFlatGraphic>();
    right->Width = 4;
    right->Height = 4;
    TFlatGraphic* raw = right.get();
    m.SetFlat(2, std::move(right));
    // SetFlat takes ownership, and the level is the very object passed in.
    EXPECT_EQ(m.GetLevel(2), raw);

    // One palette for the item and its four levels.
    TMy256Palette* p = m.GetPalette();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.GetLevel(i)->HeldPalette(), p);
    auto* other = new TMy256Palette;
    m.SetPalette(other);
    TMy256Palette::Release(other);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.GetLevel(i)->HeldPalette(), other);
    // After the test's own release, five references remain: one for the graphic and one for each
    // of the four levels.
    EXPECT_EQ(other->RefCount, 5);
}

TEST(MipMap, AssignCopiesEverything)
{
    auto src = Filled(16, 8);
    src->SetName("source");
    src->SetLevelVisible(1, false);
    // Gap is copied along with the pixels, name and visibility.
    src->Gap = 3;
    TMipMapGraphic copy;
    copy.Assign(*src);
    EXPECT_EQ(copy.Width, 16);
    EXPECT_EQ(copy.Gap, 3);
    EXPECT_EQ(copy.GetName(), "source");
    EXPECT_FALSE(copy.LevelVisible[1]);
    EXPECT_EQ(Saved(copy), Saved(*src));
    // Assign makes the copy hold the same palette object rather than a new one.
    EXPECT_EQ(copy.HeldPalette(), src->HeldPalette());

    // A larger texture assigned from a smaller one keeps no level of its old size.
    auto big = Filled(64, 64);
    TMipMapGraphic tiny; // a size but no levels yet
    tiny.Width = 8;
    tiny.Height = 8;
    // Every level of big takes tiny's sizes (8, 4, 2, 1), and big saves to the 128 bytes of an 8x8
    // texture.
    big->Assign(tiny);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(big->GetLevel(i)->Width, 8 >> i);
    EXPECT_EQ(Saved(*big).size(), 128u);
}

TEST(MipMap, ResampleOfARealTextureMatchesAnIndependentReference)
{
    // The test is skipped when python3 is not available. The script prints one line of hex per
    // sub-level.
    SUITE_NEED_READER(testsupport::haveProgram("python3"), "python3");
    const auto wadPath = testsupport::fixture("wad/cr8_czg.wad");
    const auto palPath = testsupport::fixture("palette/palette.lmp");
    std::string out;
    ASSERT_EQ(testsupport::runProgram({"python3", std::string(DAPPEN_TESTS_DIR) + "/resample_reference.py",
                                       wadPath.string(), "cr8_czg_2", palPath.string()},
                                      &out),
              0);
    std::vector<std::string> expected;
    // Splits the output on '\n'. A trailing newline ends the loop without adding an empty line,
    // and a last line without one is still taken.
    for (std::size_t at = 0; at < out.size();) {
        std::size_t nl = out.find('\n', at);
        expected.push_back(out.substr(at, nl - at));
        at = nl == std::string::npos ? out.size() : nl + 1;
    }
    ASSERT_EQ(expected.size(), 3u);

    TQuickWadFile wad;
    wad.LoadFromFile(wadPath);
    auto* pal = new TMy256Palette;
    pal->LoadFromFile(palPath);
    TMipMapGraphic m;
    m.SetPalette(pal);
    TMy256Palette::Release(pal);
    m.LoadFromStream(*wad.GetEntryStream("cr8_czg_2"));
    m.ResampleSubMips();
    for (int i = 1; i < 4; ++i) {
        std::string hex;
        static const char* digits = "0123456789abcdef";
        // Each palette index is written as two lowercase hex digits, high nibble first, to match
        // the script's lines.
        for (std::uint8_t v : *m.GetLevel(i)->Pixels) {
            hex += digits[v >> 4];
            hex += digits[v & 15];
        }
        EXPECT_EQ(hex, expected[static_cast<std::size_t>(i - 1)]) << "level " << i;
    }
}
