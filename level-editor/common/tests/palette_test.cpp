/*
 * Checks that TQPalette reads 256 RGB triples from a palette file or an in-memory TPaletteColors
 * array, keeps them as lookup colours, and builds a display palette that shows entries 10 to 245
 * as loaded while the other entries hold SystemReservedColors(). It also checks the 256-entry
 * Translation table from palette index to display index, which TranslateStream applies to a byte
 * sequence. Truncated files are padded with zeros, and a missing path raises Exception.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/palette.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace vantor;

namespace {

// 256 distinct colours, none equal to a reserved system colour.
TPaletteColors distinctColors()
{
    TPaletteColors c{};
    // Red is the index itself, so no two entries match. For example, i = 10 gives (10, 250, 37)
    // and i = 200 gives (200, 155, 7).
    for (int i = 0; i < 256; ++i)
        c[static_cast<std::size_t>(i)] = TRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i / 2),
                                              static_cast<std::uint8_t>(7 + (i * 3) % 200)};
    return c;
}

} // namespace

TEST(Palette, LoadsTheGamePalette)
{
    auto bytes = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    // A full palette is 768 bytes, three per colour, so colour i starts at byte 3*i.
    ASSERT_EQ(bytes.size(), 768u);
    TQPalette pal(testsupport::fixture("palette/palette.lmp").string());
    for (int i = 0; i < 256; ++i) {
        const TRGB& c = pal.Colors()[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.r, bytes[3 * i]);
        EXPECT_EQ(c.g, bytes[3 * i + 1]);
        EXPECT_EQ(c.b, bytes[3 * i + 2]);
        EXPECT_EQ(pal.LookupColors()[static_cast<std::size_t>(i)], c);
        const TRGB& shown = pal.DisplayColors()[static_cast<std::size_t>(i)];
        // Whatever the file holds, indices 0 to 9 and 246 to 255 show the reserved system colours
        // in the display palette.
        EXPECT_EQ(shown, (i >= 10 && i <= 245) ? c : SystemReservedColors()[static_cast<std::size_t>(i)]) << i;
        // Only 11 to 245 are required to map to themselves here. Index 10 is pinned down with a
        // controlled palette in the next test.
        if (i >= 11 && i <= 245) {
            EXPECT_EQ(pal.Translation()[static_cast<std::size_t>(i)], i);
        }
    }
    // Quake's colour 0 is black: the display's own black at 0 serves it.
    EXPECT_EQ(pal.Translation()[0], 0);
}

TEST(Palette, TranslationOfTheReservedRange)
{
    TPaletteColors c = distinctColors();
    // Copying visible colours into reserved-range entries 5 and 250 gives the translation an exact
    // match to find for each of them.
    c[5] = c[200];
    c[250] = c[100];
    c[3] = TRGB{255, 0, 0}; // exactly a system colour (display entry 249)
    TQPalette pal(c);
    // Each reserved index maps to the display index that holds the same colour: 5 goes to 200, 250
    // goes to 100, and 3 goes to the system colour's entry 249.
    EXPECT_EQ(pal.Translation()[5], 200);
    EXPECT_EQ(pal.Translation()[250], 100);
    EXPECT_EQ(pal.Translation()[3], 249);
    EXPECT_EQ(pal.Translation()[10], 10); // its own colour is in the display palette
    for (int i = 11; i <= 245; ++i)
        EXPECT_EQ(pal.Translation()[static_cast<std::size_t>(i)], i);

    // Bytes in the visible range, such as 200 and 17, pass through unchanged. Bytes 5, 250 and 3
    // are rewritten through Translation.
    std::vector<std::uint8_t> src{5, 200, 250, 3, 17};
    EXPECT_EQ(pal.TranslateStream(src), (std::vector<std::uint8_t>{200, 200, 100, 249, 17}));
    // An empty input stream gives an empty output rather than an error.
    EXPECT_TRUE(pal.TranslateStream({}).empty());
}

TEST(Palette, ShortAndMissingFiles)
{
    testsupport::TempDir dir;
    auto full = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    // Only the first 512 of the 768 bytes are kept.
    std::vector<std::uint8_t> part(full.begin(), full.begin() + 512);
    testsupport::writeBytes(dir / "short.lmp", part);
    TQPalette pal((dir / "short.lmp").string());
    // 512 bytes: colour 170 has red and green, no blue; colours from 171 on are black.
    EXPECT_EQ(pal.Colors()[170].r, full[510]);
    EXPECT_EQ(pal.Colors()[170].g, full[511]);
    EXPECT_EQ(pal.Colors()[170].b, 0);
    EXPECT_EQ(pal.Colors()[171], (TRGB{0, 0, 0}));
    EXPECT_EQ(pal.Colors()[255], (TRGB{0, 0, 0}));
    // Even a short file yields a full 256-entry translation table.
    EXPECT_EQ(pal.Translation().size(), 256u);

    std::string missing = (dir / "qpal.lmp").string();
    try {
        TQPalette none(missing);
        // This is reached only if the constructor returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The message is the path as given, followed by " not found".
        EXPECT_EQ(std::string(e.what()), missing + " not found");
    }
}
