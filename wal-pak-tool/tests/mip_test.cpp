/*
 * Tests mip-level creation and lightness adjustment on WalTexture objects built from small
 * palettes. CreateSubsamples fills levels 1 to 3, each from the level before, choosing colours
 * only from the candidate list taken from the ColorMap. Subsample does one level and reports
 * progress, and ApplyLightness recolours every level in place.
 */
#include "wal-pak-tool/core/mip.h"

#include "wal-pak-tool/tests/helpers.h"

#include <gtest/gtest.h>

using namespace pemrose;
using pemrose::test::greyMap;
using pemrose::test::makeColormap;

namespace {
// A texture whose level 0 pixel (x, y) is f(x, y).
template <class F>
WalTexture textureOf(std::uint32_t w, std::uint32_t h, F f)
{
    // Level 0 is filled row by row, with pixel (x, y) at y * w + x.
    WalTexture t = WalTexture::create(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            t.level(0)[y * w + x] = std::uint8_t(f(x, y));
    return t;
}
} // namespace

TEST(Mip, AveragesTwoByTwoBlocksAndShiftsByLightness)
{
    ColorMap grey = greyMap();
    auto all = grey.candidates(PaletteMode::AllColors);
    // 2 x 2 blocks of 10, 10, 20, 20 average 15; of 250, 250, 252, 252 average 251.
    WalTexture t = textureOf(16, 16, [](int x, int y) { return x < 8 ? (y % 2 ? 20 : 10) : (y % 2 ? 252 : 250); });
    // Level 1 is 8 x 8, so pixel 0 comes from the left half and pixel 7 from the right. Lightness
    // 5 gives 20, and 256 clamped to 255; lightness -20 gives -5 clamped to 0, and 231.
    struct Case {
        int lightness;
        int left, right;
    } cases[] = {{0, 15, 251}, {5, 20, 255}, {-20, 0, 231}};
    for (const auto& c : cases) {
        // Each pass rebuilds level 1 from level 0, so the shifts do not add up across cases.
        CreateSubsamples(t, grey, all, MipSettings{c.lightness, true});
        EXPECT_EQ(t.level(1)[0], c.left) << c.lightness;
        EXPECT_EQ(t.level(1)[7], c.right) << c.lightness;
    }
    // levels 2 and 3 are made from the level before, each shifted again
    CreateSubsamples(t, grey, all, MipSettings{5, true});
    // Level 2 is 20 + 5 from level 1, and level 3 is 25 + 5.
    EXPECT_EQ(t.level(2)[0], 25);
    EXPECT_EQ(t.level(3)[0], 30);
}

TEST(Mip, ErrorCarriesAlongTheRowButNotToTheNext)
{
    // Level 0 is grey 40 throughout; only black (0) and grey 100 (1) may be chosen.
    ColorMap m;
    // Flags are set only for indices 0 and 1, so the grey 40 at index 2 can never be chosen.
    m.loadFromBytes(makeColormap(
        [](int i) -> std::array<std::uint8_t, 3> {
            if (i == 1) return {100, 100, 100};
            if (i == 2) return {40, 40, 40};
            return {0, 0, 0};
        },
        [](int i) { return std::uint8_t(i < 2); }));
    auto only = m.candidates(PaletteMode::OnlyBrites);
    ASSERT_EQ(only.count, 2);
    WalTexture t = textureOf(16, 16, [](int, int) { return 2; });
    CreateSubsamples(t, m, only, MipSettings{0, false});
    // Worked by hand: wanted 40, 60, 70, 25, 52, 66, 23, 51 (XOR distances to 0 and 100).
    const std::uint8_t expected[8] = {0, 0, 1, 0, 0, 1, 0, 0};
    // Each listed value is 40 plus half the previous error. 40 picks 0 and leaves error 40, giving
    // 60; 60 picks 0, giving 70; 70 picks 100 with error -30, giving 25. Every row matches, so the
    // error starts fresh at each row.
    for (int row = 0; row < 8; ++row)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(t.level(1)[row * 8 + k], expected[k]) << "row " << row << " pixel " << k;

    // With the second setting true no error is carried, and every 40 picks 0.
    CreateSubsamples(t, m, only, MipSettings{0, true});
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(t.level(1)[k], 0);
}

TEST(Mip, SubsampleReportsProgressPerRow)
{
    ColorMap grey = greyMap();
    WalTexture t = textureOf(16, 16, [](int x, int) { return x; });
    std::vector<std::string> texts;
    // This goes from level 0 to level 1 of a 16 x 16 texture. The 8 output rows give 8 messages,
    // the last at 7 * 100 / 8 = 87 percent, rounded down.
    Subsample(t, 0, 1, 16, 16, grey, grey.candidates(PaletteMode::AllColors), {}, [&](const std::string& s) { texts.push_back(s); });
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "Creating Subsample(16,16) 0% complete");
    EXPECT_EQ(texts[7], "Creating Subsample(16,16) 87% complete");
}

TEST(Mip, ApplyWithNoBritesMovesOnlyBrightPixels)
{
    // Grey palette, 128..131 bright.
    ColorMap m;
    m.loadFromBytes(makeColormap([](int i) { return std::array<std::uint8_t, 3>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}; },
                                 [](int i) { return std::uint8_t(i >= 128 && i < 132 ? 1 : 0); }));
    // Level 0 runs from 120 to 135, so some pixels are bright. The other levels are all set to the
    // bright 129.
    WalTexture t = textureOf(16, 16, [](int x, int y) { return 120 + (x + y) % 16; });
    for (int l = 1; l < 4; ++l)
        for (std::size_t k = 0; k < t.levelSize(l); ++k)
            t.level(l)[k] = std::uint8_t(129);
    WalTexture before = t;
    // Lightness 0 with NoBrites candidates must move every bright pixel to a non-bright colour and
    // leave the rest unchanged.
    ApplyLightness(t, m, m.candidates(PaletteMode::NoBrites), 0);
    for (int l = 0; l < 4; ++l)
        for (std::size_t k = 0; k < t.levelSize(l); ++k) {
            int was = before.level(l)[k], now = t.level(l)[k];
            if (was >= 128 && was < 132)
                EXPECT_TRUE(now < 128 || now >= 132) << "level " << l << " pixel " << k;
            else
                EXPECT_EQ(now, was);
        }
    // every level is adjusted where it stands, not remade from level 0
    EXPECT_EQ(t.level(3)[0], t.level(3)[1]);

    // 300 pushes every pixel past 255, including those in level 3.
    ApplyLightness(t, m, m.candidates(PaletteMode::AllColors), 300);  // clamped to white
    EXPECT_EQ(t.level(0)[0], 255);
    EXPECT_EQ(t.level(3)[0], 255);
}
