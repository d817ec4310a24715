/*
 * Checks TWinGColorQuantizer and the palette builders. Colours added from RGB bytes, bitmaps or
 * palettes are kept exactly while they fit, reduced to at most MaxColors when they do not, and
 * searched for the nearest entry. The expected order of kept colours is recomputed independently
 * by octreeKey. Seeded mt19937 generators make every random picture the same from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"

using namespace orvik;

namespace {

// Octree order of a colour: its bits interleaved red, green, blue from the top bit down.
std::uint32_t octreeKey(int r, int g, int b)
{
    // For example, (128, 0, 0) has only red's top bit set, so the first triple is 100 and the key
    // is 4 << 21 = 8388608; sorting by key orders colours as an octree walked from child 0 to
    // child 7 would.
    std::uint32_t k = 0;
    for (int bit = 7; bit >= 0; --bit)
        k = (k << 3) | std::uint32_t(((r >> bit) & 1) << 2 | ((g >> bit) & 1) << 1 | ((b >> bit) & 1));
    return k;
}

} // namespace

TEST(ColourQuantizer, FewColoursAreKeptInOctreeOrder)
{
    std::mt19937 rng(3);
    std::set<std::uint32_t> distinct;
    std::vector<std::uint8_t> rgb;
    // Draws go on until 200 distinct packed colours are found; a repeated draw lands in the set
    // and does not count.
    while (distinct.size() < 200) {
        int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
        distinct.insert(RGBQuadColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
    }
    // Each colour several times, in shuffled order.
    std::vector<std::uint32_t> order(distinct.begin(), distinct.end());
    // Three shuffled passes add each colour three times and out of order, so duplicates must
    // merge.
    for (int rep = 0; rep < 3; ++rep) {
        std::shuffle(order.begin(), order.end(), rng);
        for (auto q : order)
            rgb.insert(rgb.end(), {QuadRed(q), QuadGreen(q), QuadBlue(q)});
    }
    TWinGColorQuantizer q;
    q.AddRGBPixels(rgb.data(), rgb.size() / 3);
    // Exactly 200: under the default MaxColors no distinct colour is merged away.
    ASSERT_EQ(q.ColorCount(), 200);
    std::vector<std::uint32_t> want(distinct.begin(), distinct.end());
    // The expected list is sorted by octree key without using the quantizer.
    std::sort(want.begin(), want.end(), [](std::uint32_t a, std::uint32_t b) {
        return octreeKey(QuadRed(a), QuadGreen(a), QuadBlue(a)) < octreeKey(QuadRed(b), QuadGreen(b), QuadBlue(b));
    });
    const std::uint32_t* got = q.GetColors();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(got[i], want[std::size_t(i)]) << i;
}

TEST(ColourQuantizer, ManyColoursStayWithinMaxColors)
{
    std::mt19937 rng(5);
    // The 65536 random pixels hold far more distinct colours than any limit below.
    std::vector<std::uint8_t> rgb(3 * 256 * 256);
    for (auto& v : rgb)
        v = std::uint8_t(rng());
    // A reduction may merge below the limit but must keep at least half of it: 256 allows
    // 128..256, and 2 allows 1..2.
    for (int maxColors : {256, 16, 2}) {
        TWinGColorQuantizer q;
        q.MaxColors = maxColors;
        q.AddRGBPixels(rgb.data(), rgb.size() / 3);
        EXPECT_LE(q.ColorCount(), maxColors);
        EXPECT_GE(q.ColorCount(), maxColors / 2) << maxColors;
    }
    TWinGPalette pal;
    CreateQuantizedPaletteRGB(rgb.data(), rgb.size() / 3, pal);
    EXPECT_LE(pal.Count(), 256);
    // The palette built from the same pixels must hold between 129 and 256 entries.
    EXPECT_GT(pal.Count(), 128);
}

TEST(ColourQuantizer, PaletteSearch)
{
    TWinGPalette pal;
    pal.AddColor(RGBQuadColor(0, 0, 0), false);
    pal.AddColor(RGBQuadColor(255, 0, 0), false);
    pal.AddColor(RGBQuadColor(0, 0, 0), false); // duplicate: the later index wins
    pal.AddColor(RGBQuadColor(0, 0, 255), false);
    TWinGColorQuantizer q;
    q.AddPalette(pal);
    // All four entries count, the repeated black included.
    EXPECT_EQ(q.ColorCount(), 4);
    EXPECT_EQ(q.NearestIndex(255, 0, 0), 1);
    EXPECT_EQ(q.NearestIndex(0, 0, 0), 2);
    EXPECT_EQ(q.NearestIndex(0, 0, 255), 3);
    // Absent colours: at the root, (255, 0, 255) has child 5 missing; 5 xor 1 = 4 (red) comes first.
    EXPECT_EQ(q.NearestIndex(255, 0, 255), 1);
    // (0, 255, 0): child 2 missing; 2 xor 1 = 3 missing, 2 xor 4 = 6 missing, 2 xor 2 = 0 (black).
    EXPECT_EQ(q.NearestIndex(0, 255, 0), 2);

    TWinGColorQuantizer empty;
    // Searching an empty quantizer throws instead of returning an index.
    EXPECT_THROW(empty.NearestIndex(1, 2, 3), Exception);
}

TEST(ColourQuantizer, EightBitPicturesWeighEachUsedColourOnce)
{
    TWinGBitmap bmp(40, 30);
    std::array<std::uint32_t, 256> table{};
    table[3] = RGBQuadColor(200, 0, 0);
    table[7] = RGBQuadColor(0, 200, 0);
    table[9] = RGBQuadColor(0, 0, 200);
    bmp.SetColorTable(table);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            bmp.Rows(y)[x] = (x == 0 && y == 0) ? 7 : (x == 1 && y == 0) ? 9 : 3;
    TWinGBitmap* list[] = {&bmp};
    TWinGColorQuantizer q;
    q.AddBitmaps(list, 0);
    // Only the three indices in use count, not the zeroed entries of the 256-entry table.
    EXPECT_EQ(q.ColorCount(), 3);
    // Merged into one, the three colours average equally although red covers nearly all pixels.
    TWinGColorQuantizer one;
    one.MaxColors = 1;
    one.AddBitmaps(list, 0);
    ASSERT_EQ(one.ColorCount(), 1);
    // The mean of (200, 0, 0), (0, 200, 0) and (0, 0, 200) is 66.67 per channel and comes out as
    // 66; weighting by pixel count would pull it towards red.
    EXPECT_EQ(one.GetColors()[0], RGBQuadColor(66, 66, 66));

    TWinGPalette pal;
    CreateQuantizedPalette(list, 0, pal);
    // The palette built from the bitmap likewise holds only the three colours in use.
    EXPECT_EQ(pal.Count(), 3);
    // Palettes accumulate across calls.
    TWinGPalette* palettes[] = {&pal, &pal};
    TWinGColorQuantizer fromPalettes;
    fromPalettes.AddBitmapColors(palettes, 1);
    // The same three-colour palette given twice still yields three colours.
    EXPECT_EQ(fromPalettes.ColorCount(), 3);
}
