/*
 * Tests the path from a BMP picture to a WAL texture. parseBmpFile and parseClipboardDib read a
 * file or a clipboard block into a DibPicture, and convertToWork turns that into a WorkPicture of
 * colour bytes. importPicture scales the picture, maps it to palette indices, builds the mip
 * levels and writes the result into an optional current texture. importFile wraps the file path
 * with every palette colour as a candidate. Most tests use greyMap, so a pixel's expected index
 * can be read straight from its grey value; one test checks the reader's pixels against
 * ImageMagick.
 */
#include "wal-pak-tool/core/bitmap.h"

#include "platform/core/bytes.h"
#include "wal-pak-tool/tests/helpers.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace pemrose;
using namespace pemrose::test;

namespace {
// Parses the bytes as a file named "test.bmp" and imports them with the base name "pic". The
// default settings {0, true} mean no lightness shift and no dithering, since the second field is
// the no-dither switch.
ImportResult importFile(std::optional<WalTexture>& cur, const std::vector<std::uint8_t>& bmp, bool subMip,
                        const ColorMap& m, MipSettings s = {0, true}, const std::string& folder = "")
{
    // Parsing errors throw from here, so a damaged picture never reaches importPicture through
    // this helper.
    DibPicture pic = parseBmpFile(bmp, "test.bmp");
    return importPicture(cur, pic, PictureSource::File, subMip, "pic", folder, m, m.candidates(PaletteMode::AllColors), s);
}
// Puts v into each of the three colour bytes of a 0xRRGGBB word, so grey(100) is 0x646464. With
// greyMap that colour maps back to index 100.
std::uint32_t grey(int v) { return std::uint32_t(v) * 0x010101u; }
} // namespace

// The width 100 rounds up to the next multiple of 16, which is 112, and the height 60 rounds up to
// 64. The picture is stretched onto that size, not padded.
TEST(BitmapImport, PictureIsStretchedOntoSizesRoundedUpTo16)
{
    ColorMap m = greyMap();
    // 100 x 60, grey value by column band and a marked top row
    auto value = [](int x, int y) { return y == 0 ? 255 : (x * 2) % 200; };
    // The marked top row (255) shows whether the picture is turned the right way up after import.
    auto bmp = makeBmp(100, 60, 24, {}, [&](int x, int y) { return grey(value(x, y)); });
    std::optional<WalTexture> cur;
    ImportResult r = importFile(cur, bmp, false, m);
    ASSERT_TRUE(cur);
    EXPECT_TRUE(r.newTexture);
    EXPECT_EQ(cur->width(), 112u);
    EXPECT_EQ(cur->height(), 64u);
    EXPECT_EQ(cur->name(), "pic");
    // The texture's file image must be exactly the size that walFileSize gives for the rounded
    // dimensions.
    EXPECT_EQ(cur->fileBytes().size(), walFileSize(112, 64));
    for (int y : {0, 1, 30, 63})
        for (int x : {0, 1, 55, 111}) {
            // Nearest-pixel scaling by integer division: for x = 111, srcX = 111 * 100 / 112 = 99,
            // and for y = 63, srcY = 60 * 63 / 64 = 59.
            int srcX = x * 100 / 112, srcY = 60 * y / 64;  // top texture row reads the top picture row
            // Level 0 is stored row by row, 112 bytes per row.
            EXPECT_EQ(cur->level(0)[y * 112 + x], value(srcX, srcY)) << x << "," << y;
        }
}

// Lightness 10 adds 10 per made level: level 1 reads 110 and level 2 reads 120. Level 0 keeps the
// picture's own value of 100.
TEST(BitmapImport, LightnessShiftsTheMadeLevelsButNotLevel0)
{
    ColorMap m = greyMap();
    auto bmp = makeBmp(16, 16, 24, {}, [](int, int) { return grey(100); });
    std::optional<WalTexture> cur;
    importFile(cur, bmp, false, m, MipSettings{10, true});
    EXPECT_EQ(cur->level(0)[0], 100);
    EXPECT_EQ(cur->level(1)[0], 110);
    EXPECT_EQ(cur->level(2)[0], 120);
}

// The level is chosen from the texture width divided by the picture width. A ratio of 2, 4 or 8
// gives levels 1, 2 or 3. A ratio of 1 (for example 64 / 48) writes level 0 scaled to the texture.
// Any other ratio, including 0, makes a new texture with the picture's width rounded up to 16.
TEST(BitmapImport, SubMipPicksTheLevelByWidthRatio)
{
    ColorMap m = greyMap();
    struct Case {
        int pictureWidth;
        bool newTexture;
        int level;
        std::uint32_t width;
    } cases[] = {
        {32, false, 1, 64},  // ratio 2
        {48, false, 0, 64},  // ratio 1: scaled to the texture's width
        {16, false, 2, 64},
        {8, false, 3, 64},
        {20, true, 0, 32},   // ratio 3 starts a new texture
        {128, true, 0, 128}, // ratio 0
    };
    // Each case starts from a fresh 64 x 64 texture of grey 7 and imports a square grey-200
    // picture as a sub-mip.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureWidth);
        std::optional<WalTexture> cur;
        importFile(cur, makeBmp(64, 64, 24, {}, [](int, int) { return grey(7); }), false, m);
        WalTexture before = *cur;
        auto bmp = makeBmp(c.pictureWidth, c.pictureWidth, 24, {}, [](int, int) { return grey(200); });
        // The final true selects sub-mip mode, so the current texture may be kept and only one
        // level replaced.
        ImportResult r = importFile(cur, bmp, true, m);
        EXPECT_EQ(r.newTexture, c.newTexture);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(cur->width(), c.width);
        // When the texture is kept, only the chosen level turns to 200. Checking the first and
        // last byte of each level shows that the whole level was written and that no other level
        // was touched.
        if (!c.newTexture)
            for (int l = 0; l < 4; ++l) {
                // levelSize gives the byte count of a level, so n - 1 is that level's last pixel.
                std::size_t n = cur->levelSize(l);
                int want = l == c.level ? 200 : 7;
                EXPECT_EQ(cur->level(l)[0], want) << "level " << l;
                EXPECT_EQ(cur->level(l)[n - 1], want) << "level " << l;
            }
        (void)before;
    }
    // Open (not sub-mip) never keeps the current texture.
    std::optional<WalTexture> cur;
    importFile(cur, makeBmp(64, 64, 24, {}, [](int, int) { return grey(7); }), false, m);
    // A second plain open of the same size still reports a new texture, so without sub-mip mode
    // the current texture never survives.
    ImportResult r = importFile(cur, makeBmp(64, 64, 24, {}, [](int, int) { return grey(9); }), false, m);
    EXPECT_TRUE(r.newTexture);
}

// Row sizes are padded to whole 32-bit words. Nine 4-bit pixels take 36 bits, which rounds up to 8
// bytes. Thirty-three 1-bit pixels also take 8 bytes, five 8-bit pixels take 8, and three 24-bit
// pixels take 9 bytes rounded up to 12.
TEST(BitmapImport, IndexedPicturesDecodeTheirRows)
{
    ColorMap m = greyMap();
    std::vector<std::array<std::uint8_t, 3>> table16;
    for (int i = 0; i < 16; ++i)
        table16.push_back({std::uint8_t(i * 10), std::uint8_t(i * 10), std::uint8_t(i * 10)});
    std::vector<std::array<std::uint8_t, 3>> table256;
    for (int i = 0; i < 256; ++i)
        table256.push_back({std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i)});
    struct Case {
        int width, bits;
        std::vector<std::array<std::uint8_t, 3>> table;
        std::uint64_t rowSize;
    } cases[] = {
        {9, 4, table16, 8},    // 36 bits -> two 32-bit words
        {33, 1, {{0, 0, 0}, {250, 250, 250}}, 8},
        {5, 8, table256, 8},
        {3, 24, {}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // The mask keeps each index inside the picture's table, for example 15 for 4 bits. 24-bit
        // pictures have no index and use no mask.
        int mask = c.bits == 24 ? 0 : (1 << c.bits) - 1;
        auto index = [&](int x, int y) { return (x * 3 + y) & mask; };
        auto bmp = makeBmp(c.width, 4, c.bits, c.table, [&](int x, int y) {
            // For indexed depths the callback returns an index into the table, and for 24 bits it
            // returns the colour word itself.
            return c.bits == 24 ? grey((x * 3 + y) * 10) : std::uint32_t(index(x, y));
        });
        DibPicture pic = parseBmpFile(bmp, "x.bmp");
        // rowSize is the padded byte count that the parser derived from the width and the bit
        // depth.
        EXPECT_EQ(pic.rowSize, c.rowSize);
        // Indexed pixels are replaced by their table colours here, so the work picture holds
        // colours at every depth.
        WorkPicture work = convertToWork(pic, PictureSource::File, false, m, m.candidates(PaletteMode::AllColors));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < c.width; ++x) {
                int want = c.bits == 24 ? (x * 3 + y) * 10 : c.table[index(x, y)][0];
                // The work picture's rows run in the opposite order to the callback's y, so
                // callback row y is read from work row 3 - y of this 4-row picture. Byte 0 is
                // enough because every colour here is grey.
                EXPECT_EQ(work.at(x, 3 - y)[0], want) << x << "," << y;
            }
    }
}

// The same picture written bottom-up and top-down must parse to the same pixel bytes, and the
// top-down one still reports a positive height of 5.
TEST(BitmapImport, TopDownPictureIsTurnedUpright)
{
    auto value = [](int, int y) { return grey(y * 20); };
    DibPicture up = parseBmpFile(makeBmp(4, 5, 24, {}, value), "up.bmp");
    DibPicture down = parseBmpFile(makeBmp(4, 5, 24, {}, value, true), "down.bmp");
    EXPECT_EQ(down.height, 5);
    EXPECT_EQ(up.pixels, down.pixels);
}

// The two picture colours 101 and 98 alternate by column through a 1-bit table.
TEST(BitmapImport, TwoColourRuleKeepsColoursApartForFilesOnly)
{
    // Black everywhere but grey 100 at index 100 and grey 90 at 200: both picture colours are
    // nearest to index 100 (XOR distances 3 and 18), so the farther one (98) takes the
    // runner-up of a full walk, which is black (index 0).
    ColorMap m;
    m.loadFromBytes(makeColormap([](int i) -> std::array<std::uint8_t, 3> {
        if (i == 100) return {100, 100, 100};
        if (i == 200) return {90, 90, 90};
        return {0, 0, 0};
    }));
    // Table entry 0 is grey 101 and entry 1 is grey 98, so even columns carry 101 and odd columns
    // carry 98.
    std::vector<std::array<std::uint8_t, 3>> table{{101, 101, 101}, {98, 98, 98}};
    auto stripes = [](int x, int) { return std::uint32_t(x & 1); };
    auto bmp = makeBmp(16, 16, 1, table, stripes);
    std::optional<WalTexture> cur;
    importFile(cur, bmp, false, m, MipSettings{0, true});
    // Column 0 (grey 101) keeps its nearest index, 100, and column 1 (grey 98) is pushed to index
    // 0 by the rule.
    EXPECT_EQ(cur->level(0)[0], 100);
    EXPECT_EQ(cur->level(0)[1], 0);

    // with dithering the rule does not apply
    std::optional<WalTexture> dithered;
    // MipSettings{0, false} turns dithering on, and then both stripes map to index 100.
    importFile(dithered, bmp, false, m, MipSettings{0, false});
    EXPECT_EQ(dithered->level(0)[0], 100);
    EXPECT_EQ(dithered->level(0)[1], 100);

    // pasted: no rule, both colours merge
    std::vector<std::uint8_t> dib = makeDib(16, 16, 1, table, stripes);
    // No texture exists yet, so the pasted picture becomes a new texture under the given base name
    // even though sub-mip mode is on.
    std::optional<WalTexture> pasted;
    importPicture(pasted, parseClipboardDib(dib), PictureSource::Clipboard, true, "pasted", "", m,
                  m.candidates(PaletteMode::AllColors), MipSettings{0, true});
    EXPECT_EQ(pasted->name(), "pasted");
    EXPECT_EQ(pasted->level(0)[0], pasted->level(0)[1]);
}

// Only indices 0 and 255 are flagged, and OnlyBrites limits the choice to flagged colours.
TEST(BitmapImport, ErrorIsSpreadToNeighbours)
{
    // Only black and white may be chosen: a mid grey must come out as a mix of both when
    // dithering, and as one of them without.
    ColorMap m;
    // The first function gives grey i at index i, and the second sets a flag only for 0 and 255.
    m.loadFromBytes(makeColormap([](int i) { return std::array<std::uint8_t, 3>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}; },
                                 [](int i) { return std::uint8_t(i == 0 || i == 255); }));
    auto bmp = makeBmp(16, 16, 24, {}, [](int, int) { return grey(100); });
    // The loop runs once with dithering on and once with it off.
    for (bool noDither : {false, true}) {
        std::optional<WalTexture> cur;
        DibPicture pic = parseBmpFile(bmp, "g.bmp");
        importPicture(cur, pic, PictureSource::File, false, "g", "", m, m.candidates(PaletteMode::OnlyBrites),
                      MipSettings{0, noDither});
        int white = 0;
        // All 256 pixels of the 16 x 16 level 0 are counted.
        for (int k = 0; k < 256; ++k)
            white += cur->level(0)[k] == 255;
        if (noDither)
            EXPECT_EQ(white, 0);
        else
            EXPECT_GT(white, 0);
    }
}

// The folder prefix goes in front of the base name.
TEST(BitmapImport, NameIsFolderPlusBaseAndNeverOverrunsItsField)
{
    ColorMap m = greyMap();
    auto bmp = makeBmp(16, 16, 24, {}, [](int, int) { return grey(1); });
    std::optional<WalTexture> cur;
    DibPicture pic = parseBmpFile(bmp, "x.bmp");
    auto all = m.candidates(PaletteMode::AllColors);
    ImportResult r = importPicture(cur, pic, PictureSource::File, false, "wall", "e1u1/", m, all, {});
    EXPECT_FALSE(r.nameShortened);
    EXPECT_EQ(cur->name(), "e1u1/wall");
    // A 40-character base after the 5-character folder is cut down to 31 characters, and the
    // import reports that it was shortened. The picture is still imported at 16 pixels wide.
    r = importPicture(cur, pic, PictureSource::File, false, std::string(40, 'w'), "e1u1/", m, all, {});
    EXPECT_TRUE(r.nameShortened);
    EXPECT_EQ(cur->name().size(), 31u);
    EXPECT_EQ(cur->width(), 16u);
}

// A valid 8 x 8, 8-bit picture with a full 256-entry table is corrupted one field at a time. Every
// corrupted copy must throw FormatError.
TEST(BitmapImport, DamagedPicturesAreRefused)
{
    auto good = makeBmp(8, 8, 8, std::vector<std::array<std::uint8_t, 3>>(256, {1, 2, 3}), [](int, int) { return 1u; });
    // Copies good and overwrites it at the given byte offset with little-endian field bytes.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"not BM", with(0, {'X', 'X'})},
        {"truncated pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 10)},
        {"pixel offset beyond", with(10, {0xFF, 0xFF, 0, 0})},
        {"header of 12 bytes", with(14, {12, 0, 0, 0})},
        {"32 bits", with(28, {32, 0})},
        {"16 bits", with(28, {16, 0})},
        {"compressed", with(30, {1, 0, 0, 0})},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"negative width", with(18, {0xF8, 0xFF, 0xFF, 0xFF})},
        {"huge height", with(22, {0, 0, 0, 0x40})},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
    };
    EXPECT_NO_THROW(parseBmpFile(good, "good.bmp"));
    for (auto& c : cases)
        EXPECT_THROW(parseBmpFile(c.bytes, c.what), plat::FormatError) << c.what;
    // Without its 14-byte file header, and stopping at byte 100, the clipboard block is far
    // shorter than its header plus a 256-entry table, so it must be refused too.
    EXPECT_THROW(parseClipboardDib(std::vector<std::uint8_t>(good.begin() + 14, good.begin() + 100)), plat::FormatError);
}

// convert writes the picture as raw 8-bit RGB, top row first. This gives an independent reference
// for the pixels of a real third-party file.
TEST(BitmapImport, SkinFixtureReadsLikeAnIndependentReader)
{
    // faerie2.bmp is an 8-bit BMP written by another program; ImageMagick checks our reading.
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    testsupport::TempDir dir;
    auto bmpPath = testsupport::fixture("md2/faerie2.bmp");
    std::string out;
    // A non-zero exit from convert stops the test, since there is then nothing to compare against.
    ASSERT_EQ(testsupport::runProgram({"convert", bmpPath.string(), "-depth", "8", (dir / "p.rgb").string()}, &out), 0);
    auto rgb = testsupport::readBytes(dir / "p.rgb");
    DibPicture pic = parseBmpFile(testsupport::readBytes(bmpPath), "faerie2.bmp");
    // The raw file must hold exactly three bytes per pixel, or the offsets used below would not
    // line up.
    ASSERT_EQ(std::uint64_t(pic.width * pic.height * 3), rgb.size());
    ColorMap m = greyMap();
    WorkPicture work = convertToWork(pic, PictureSource::File, false, m, m.candidates(PaletteMode::AllColors));
    // The test samples every 7th row and every 5th column, which keeps the run short while still
    // covering the whole picture.
    for (std::int64_t y = 0; y < pic.height; y += 7)
        for (std::int64_t x = 0; x < pic.width; x += 5) {
            // The work picture's rows run bottom-up relative to convert's output, so row y of the
            // reference is work row height - 1 - y.
            const std::uint8_t* p = work.at(x, pic.height - 1 - y);
            const std::uint8_t* q = rgb.data() + 3 * (y * pic.width + x);
            // Work bytes are stored blue, green, red, so byte 2 is compared with the reference's
            // red.
            ASSERT_EQ(p[2], q[0]);
            ASSERT_EQ(p[1], q[1]);
            ASSERT_EQ(p[0], q[2]);
        }
}
