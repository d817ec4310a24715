/*
 * Tests ColorMap, which is loaded from 768 RGB bytes followed by 256 flag bytes. It covers the
 * packed colour word, nearest-index search by XOR distance, the candidate lists that each palette
 * mode offers, and the results with no flags or no file. It also checks that a failed load leaves
 * the old tables in place. NearestIndex takes a target word and a Candidates set from
 * candidates(mode), so each test builds a map, picks a mode and checks the index that comes back.
 */
#include "wal-pak-tool/core/colormap.h"
#include "wal-pak-tool/tests/helpers.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace pemrose;
using pemrose::test::makeColormap;

namespace {
// Packs a target colour with index 0. Only the colour bytes matter to the search.
ColorWord rgb(int r, int g, int b) { return packColor(0, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)); }
}

// In the example, index 0x12 goes to the top byte, blue 0x78 below it, then green 0x56, with red
// 0x34 in the low byte.
TEST(ColorMap, PackedWordLayout)
{
    // index in bits 24-31, blue 16-23, green 8-15, red 0-7
    EXPECT_EQ(packColor(0x12, 0x34, 0x56, 0x78), 0x12785634u);
}

// With entries 5 and 9 equal, the earlier index wins a tie. A target of 31 instead of 30 in blue
// is at XOR distance 1 from entry 5, so it still lands on 5.
TEST(ColorMap, NearestUsesXorDistanceAndKeepsEarlierTies)
{
    ColorMap m;
    m.loadFromBytes(makeColormap([](int i) -> std::array<std::uint8_t, 3> {
        switch (i) {
        case 0: return {0, 0, 0};
        case 1: return {127, 127, 127};
        case 5: return {10, 20, 30};
        case 9: return {10, 20, 30};  // same colour as 5
        default: return {0, 0, 0};
        }
    }));
    // AllColors offers all 256 entries, including the duplicate and the many black ones.
    auto all = m.candidates(PaletteMode::AllColors);
    struct Case {
        ColorWord target;
        int index;
    } cases[] = {
        {rgb(10, 20, 30), 5},     // exact colour, earlier of two equal entries
        {rgb(127, 127, 127), 1},  // exact
        // 128 is at XOR distance 255 per channel from 127 but 128 from 0: black wins, a
        // difference-based distance would pick 127
        {rgb(128, 128, 128), 0},
        {rgb(10, 20, 31), 5},     // nearest, not exact
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestIndex(c.target, all), c.index) << std::hex << c.target;
}

// Three flagged colours give 256 for AllColors, 3 + 1 for BritesAndBlack, 256 - 3 = 253 for
// NoBrites and 3 for OnlyBrites.
TEST(ColorMap, PaletteModesChooseTheirCandidates)
{
    // Colours 0..255 grey; bright: 200, 201 and 250; index 0 is white so black is not in the palette.
    ColorMap m;
    m.loadFromBytes(makeColormap(
        [](int i) { return i == 0 ? std::array<std::uint8_t, 3>{255, 255, 255} : std::array<std::uint8_t, 3>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}; },
        [](int i) { return std::uint8_t(i == 200 || i == 201 || i == 250 ? 1 : 0); }));
    EXPECT_EQ(m.brightCount(), 3);
    EXPECT_EQ(m.candidates(PaletteMode::AllColors).count, 256);
    EXPECT_EQ(m.candidates(PaletteMode::BritesAndBlack).count, 4);
    EXPECT_EQ(m.candidates(PaletteMode::NoBrites).count, 253);
    EXPECT_EQ(m.candidates(PaletteMode::OnlyBrites).count, 3);

    // "Brites & Black": black yields index 0 whatever colour index 0 has.
    EXPECT_EQ(NearestIndex(rgb(0, 0, 0), m.candidates(PaletteMode::BritesAndBlack)), 0);
    EXPECT_EQ(NearestIndex(rgb(201, 201, 201), m.candidates(PaletteMode::BritesAndBlack)), 201);
    // Among 200, 201 and 250, black is XOR-nearest to 200 (distance 200 per channel), so
    // OnlyBrites answers 200.
    EXPECT_EQ(NearestIndex(rgb(0, 0, 0), m.candidates(PaletteMode::OnlyBrites)), 200);
    // "No Brites" never answers a bright index.
    EXPECT_NE(NearestIndex(rgb(200, 200, 200), m.candidates(PaletteMode::NoBrites)), 200);
    EXPECT_EQ(NearestIndex(rgb(77, 77, 77), m.candidates(PaletteMode::NoBrites)), 77);
}

// A palette with no flag function sets no flags, yet brightCount reports 1. The Brite modes then
// still offer black at index 0.
TEST(ColorMap, PaletteWithoutFlagsOffersBlackOnlyForBriteModes)
{
    ColorMap m;
    m.loadFromBytes(makeColormap([](int i) { return std::array<std::uint8_t, 3>{std::uint8_t(i), 0, 0}; }));
    EXPECT_EQ(m.brightCount(), 1);
    for (PaletteMode mode : {PaletteMode::OnlyBrites, PaletteMode::BritesAndBlack}) {
        Candidates c = m.candidates(mode);
        // never past the one-word list
        EXPECT_LE(std::size_t(c.count), m.brightList().size());
        EXPECT_EQ(NearestIndex(rgb(255, 255, 255), c), 0);
    }
    Candidates plain = m.candidates(PaletteMode::NoBrites);
    EXPECT_EQ(plain.count, 256);
    // Red 255 matches entry 255, whose colour is (255, 0, 0).
    EXPECT_EQ(NearestIndex(rgb(255, 0, 0), plain), 255);
}

// Before any load, every mode answers index 0 for any colour.
TEST(ColorMap, WithoutFileEveryMatchIsZero)
{
    ColorMap m;
    EXPECT_FALSE(m.loaded());
    for (PaletteMode mode : {PaletteMode::AllColors, PaletteMode::BritesAndBlack, PaletteMode::NoBrites, PaletteMode::OnlyBrites})
        EXPECT_EQ(NearestIndex(rgb(90, 180, 45), m.candidates(mode)), 0);
}

TEST(ColorMap, ShortOrMissingFileIsRefusedAndKeepsTables)
{
    // greyMap loads first, so the test can show that failed loads change nothing.
    ColorMap m = pemrose::test::greyMap();
    std::vector<std::uint8_t> lmp = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    ASSERT_EQ(lmp.size(), 768u);  // a raw palette has no flags: not a colour map
    EXPECT_THROW(m.loadFromBytes(lmp), plat::FormatError);
    EXPECT_THROW(m.load("/nonexistent/colormap.pal"), plat::FileError);
    // Entry 77 still holds grey 77 with its index in the top byte after both failures.
    EXPECT_EQ(m.color(77), rgb(77, 77, 77) | (77u << 24));
}

// The flags make indices 224 to 255 bright.
TEST(ColorMap, QuakePaletteWithFlagsLoadsFromFile)
{
    testsupport::TempDir dir;
    std::vector<std::uint8_t> data = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    for (int i = 0; i < 256; ++i)
        data.push_back(i >= 224 ? 1 : 0);  // Quake's last 32 colours are its full-bright ones
    testsupport::writeBytes(dir / "colormap.pal", data);
    ColorMap m;
    m.load(dir / "colormap.pal");
    EXPECT_EQ(m.brightCount(), 32);
    // The bright list has one more word than the 32 bright colours, and that last word is 0.
    EXPECT_EQ(m.brightList().size(), 33u);
    EXPECT_EQ(m.brightList().back(), 0u);
    EXPECT_EQ(wordIndex(m.brightList().front()), 224);
    // The plain list is one longer than the 224 plain colours.
    EXPECT_EQ(m.plainList().size(), 225u);
    for (int i : {0, 15, 100, 254})
        EXPECT_EQ(m.color(std::uint8_t(i)), packColor(std::uint8_t(i), data[3 * i], data[3 * i + 1], data[3 * i + 2]));
}
