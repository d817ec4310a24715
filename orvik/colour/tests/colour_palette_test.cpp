#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

std::uint32_t Q(int r, int g, int b) { return RGBQuadColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)); }

void fillPalette(TWinGPalette& p, std::initializer_list<std::uint32_t> colors)
{
    p.Clear();
    for (auto c : colors)
        p.AddColor(c, false);
}

} // namespace

TEST(ColourPalette, ThreePackingsOfOneColour)
{
    TWinGPalette p;
    p.AddColor(Q(0x11, 0x22, 0x33), false);
    EXPECT_EQ(p.Entries(0), 0x00112233u);   // blue low
    EXPECT_EQ(p.Colors(0), 0x00332211u);    // red low
    EXPECT_EQ(p.ColorRef(0), 0x02332211u);  // palette-relative
    EXPECT_EQ(ColorRefToRGBQuad(RGB(0x11, 0x22, 0x33)), 0x00112233u);
}

TEST(ColourPalette, AddColorReusesLowestAndRefusesWhenFull)
{
    TWinGPalette p;
    EXPECT_EQ(p.AddColor(Q(1, 2, 3), false), 0);
    EXPECT_EQ(p.AddColor(Q(9, 9, 9), false), 1);
    EXPECT_EQ(p.AddColor(Q(1, 2, 3), false), 2); // duplicate without reuse
    EXPECT_EQ(p.AddColor(Q(1, 2, 3), true), 0);  // reuse finds the lowest
    EXPECT_EQ(p.Count(), 3);
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(p.AddColor(Q(i, 0, 0), false), i);
    EXPECT_EQ(p.AddColor(Q(7, 7, 7), false), -1);
    EXPECT_EQ(p.AddColor(Q(9, 9, 9), true), 1); // a full palette still finds an equal entry
}

TEST(ColourPalette, NearestInRange)
{
    TWinGPalette p;
    fillPalette(p, {Q(0, 0, 0), Q(10, 10, 10), Q(50, 50, 50), Q(10, 10, 10), Q(200, 0, 0)});
    struct Case {
        int r, g, b, lo, hi, want;
    } cases[] = {
        {0, 0, 0, 1, 254, 0},       // black gives 0 whatever lo is
        {10, 10, 10, 1, 254, 1},    // exact, lowest index of equals
        {11, 11, 11, 2, 254, 3},    // ties resolved to the lowest index in range
        {400, 0, 0, 1, 4, 4},       // components beyond 255 are allowed
        {60, 60, 60, 1, 254, 2},
        {1, 1, 1, 2, 2, 0},         // nothing in range beats the start distance
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.NearestInRange(c.r, c.g, c.b, c.lo, c.hi), c.want) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(p.NearestIndex(RGB(48, 52, 50)), 2);
    EXPECT_EQ(p.NearestIndex(RGB(10, 10, 10)), 1);
}

TEST(ColourPalette, IdentityModeKeepsSystemColours)
{
    TWinGPalette p;
    fillPalette(p, {Q(1, 1, 1), Q(2, 2, 2), Q(1, 1, 1)});
    p.SetIdentity(true);
    EXPECT_TRUE(p.Identity());
    EXPECT_EQ(p.Count(), 2); // duplicates merged
    EXPECT_EQ(p.RawCount(), 12);
    EXPECT_EQ(p.Entries(0), Q(0, 0, 0));
    EXPECT_EQ(p.Entries(255), Q(255, 255, 255));
    EXPECT_EQ(p.Entries(249), Q(255, 0, 0));
    EXPECT_EQ(p.Entries(10), Q(1, 1, 1));
    EXPECT_EQ(p.Entries(11), Q(2, 2, 2));
    // A system colour is found by reuse; room ends at 246.
    EXPECT_EQ(p.AddColor(Q(255, 255, 255), true), 255);
    for (int i = 12; i < 246; ++i)
        ASSERT_EQ(p.AddColor(Q(i, 3, 3), false), i);
    EXPECT_EQ(p.AddColor(Q(1, 2, 3), false), -1);
    p.SetIdentity(false);
    EXPECT_EQ(p.Count(), 236);
    EXPECT_EQ(p.Entries(0), Q(1, 1, 1));
    EXPECT_EQ(p.Entries(236), 0u);
}

TEST(ColourPalette, AssignForDisplaySkipsDarkColours)
{
    TWinGPalette src;
    // Brightness is the rounded length of the colour: (11, 11, 11) is 19.05, (12, 11, 11) 19.65.
    fillPalette(src, {Q(0, 0, 0), Q(11, 11, 11), Q(12, 11, 11), Q(200, 100, 0)});
    TWinGPalette shown;
    shown.SetIdentity(true);
    // Black, (11, 11, 11) and the 252 black entries beyond the source's colours are dark.
    EXPECT_EQ(shown.AssignForDisplay(src), 254);
    EXPECT_EQ(shown.Count(), 2);
    EXPECT_EQ(shown.Entries(10), Q(12, 11, 11));
    TWinGPalette plain;
    EXPECT_EQ(plain.AssignForDisplay(src), 0);
    EXPECT_EQ(plain.Count(), 4);
}

TEST(ColourPalette, LoadsTheGamePaletteAndRefusesShortFiles)
{
    auto bytes = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    ASSERT_EQ(bytes.size(), 768u);
    TWinGPalette p;
    p.LoadFromFile(testsupport::fixture("palette/palette.lmp"));
    EXPECT_EQ(p.Count(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(p.Entries(i), Q(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2])) << i;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), p.RGBTriples()));

    // The built-in palette is the same game palette.
    TWinGPalette builtIn;
    builtIn.LoadFromResource();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), builtIn.RGBTriples()));

    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "short.lmp", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 700));
    try {
        p.LoadFromFile(dir / "short.lmp");
        FAIL() << "short palette accepted";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("768"), std::string::npos) << e.what();
    }
    EXPECT_EQ(p.Entries(255), Q(bytes[765], bytes[766], bytes[767])); // unchanged
    EXPECT_THROW(p.LoadFromFile(dir / "missing.lmp"), Exception);
}

TEST(ColourPalette, AssignBetweenIdentityModes)
{
    TWinGPalette identity;
    identity.SetIdentity(true);
    identity.AddColor(Q(1, 2, 3), false);
    identity.AddColor(Q(4, 5, 6), false);
    // Into a plain palette: all 256 entries, identity mode on, the user colours kept in use.
    TWinGPalette plain;
    plain.Assign(&identity);
    EXPECT_TRUE(plain.Identity());
    EXPECT_EQ(plain.Count(), 2);
    EXPECT_EQ(plain.Entries(11), Q(4, 5, 6));
    EXPECT_EQ(plain.Entries(255), Q(255, 255, 255));
    EXPECT_EQ(plain.AddColor(Q(7, 7, 7), false), 12); // does not overwrite a copied colour
    // Identity into identity: the user range only.
    TWinGPalette other;
    other.SetIdentity(true);
    other.Assign(&identity);
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Entries(10), Q(1, 2, 3));
    // A plain source switches identity mode off.
    TWinGPalette source;
    source.AddColor(Q(9, 9, 9), false);
    other.Assign(&source);
    EXPECT_FALSE(other.Identity());
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(other.Entries(0), Q(9, 9, 9));
}

TEST(ColourPalette, AssignAndHandle)
{
    TWinGPalette a, b;
    fillPalette(a, {Q(1, 2, 3), Q(4, 5, 6)});
    b.Assign(&a);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Entries(1), Q(4, 5, 6));
    HPALETTE h = a.Handle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Entries.size(), 2u);
    EXPECT_EQ(h->Entries[1].peBlue, 6);
    EXPECT_EQ(h->Entries[1].peFlags, PC_NOCOLLAPSE);
    a.SetEntry(1, Q(7, 8, 9));
    EXPECT_NE(a.Handle(), h); // a change drops the cached handle
    TWinGPalette c;
    c.AssignHandle(h);
    EXPECT_EQ(c.Count(), 256); // every handle gives a full palette
    EXPECT_EQ(c.Entries(1), Q(4, 5, 6));
    EXPECT_EQ(c.Entries(2), 0u);
}

// ---- colour map ----

namespace {

void loadGamePalette(TWinGColorMap& cm) { cm.Palette().LoadFromFile(testsupport::fixture("palette/palette.lmp")); }

} // namespace

TEST(ColourMap, FullbrightColumnsKeepTheirIndex)
{
    struct Case {
        int fullbright;
        int firstKept; // columns from here to 255 map to themselves
    } cases[] = {{32, 224}, {0, 256}, {1, 255}, {256, 0}, {288, 0}}; // 256 and more keep every column
    TWinGColorMap cm;
    loadGamePalette(cm);
    for (const auto& c : cases) {
        for (int calculate = 0; calculate < 2; ++calculate) {
            cm.FullbrightCount = c.fullbright;
            calculate ? cm.Calculate() : cm.CalcLightTable();
            for (int row = 0; row < 64; ++row)
                for (int col = c.firstKept; col < 256; ++col)
                    ASSERT_EQ(cm.Light(row, col), col) << "fullbright " << c.fullbright << " row " << row;
            // Row 63 is black for every shaded colour: index 0 by the exhaustive search, the
            // later black entry 48 of the game palette by the octree.
            for (int col = 0; col < c.firstKept; ++col)
                ASSERT_EQ(cm.Light(63, col), calculate ? 48 : 0) << "fullbright " << c.fullbright << " column " << col;
        }
    }
    // With nothing kept, the brightest game colour 254 is shaded too (not the same at row 40).
    cm.FullbrightCount = 0;
    cm.CalcLightTable();
    EXPECT_NE(cm.Light(40, 254), 254);
}

TEST(ColourMap, MiddleRowsShowTheColourItself)
{
    // With range 2.0 the scale is 1 between rows 31 and 32: row 31 (scale 1.016) keeps almost
    // every colour of the game palette; the light rows darken monotonically below.
    TWinGColorMap cm;
    loadGamePalette(cm);
    cm.CalcLightTable();
    auto& pal = cm.Palette();
    int same = 0;
    for (int c = 1; c < 224; ++c)
        same += cm.Light(31, c) == c;
    EXPECT_GT(same, 180);
    auto lum = [&](int i) { auto q = pal.Entries(i); return QuadRed(q) + QuadGreen(q) + QuadBlue(q); };
    auto rowLum = [&](int row) {
        long sum = 0;
        for (int c = 0; c < 224; ++c)
            sum += lum(cm.Light(row, c));
        return sum;
    };
    for (int row = 0; row < 63; ++row)
        EXPECT_GE(rowLum(row), rowLum(row + 1)) << "row " << row;
    EXPECT_GT(rowLum(0), rowLum(31));
    EXPECT_GT(rowLum(32), rowLum(62));
}

TEST(ColourMap, CalculateKeepsHueCalcLightTableDoesNot)
{
    TWinGColorMap cm;
    cm.Palette().AddColor(Q(0, 0, 0), false);
    cm.Palette().AddColor(Q(200, 100, 50), false);
    cm.Palette().AddColor(Q(255, 127, 63), false);  // (400, 200, 100) with its hue kept
    cm.Palette().AddColor(Q(255, 200, 100), false); // nearest to the unclamped (400, 200, 100)
    cm.FullbrightCount = 0;
    cm.CalcLightTable();
    EXPECT_EQ(cm.Light(0, 1), 3);
    cm.Calculate();
    EXPECT_EQ(cm.Light(0, 1), 2);
    int r = 400, g = 200, b = 100;
    ClampColorHue(r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 63);
}

TEST(ColourMap, BlendTable)
{
    TWinGColorMap cm;
    // 0.66 x a + 0.33 x b of a = 90 and b = 240 is 138.6 (truncated 138): entry 3.
    cm.Palette().AddColor(Q(0, 0, 0), false);
    cm.Palette().AddColor(Q(90, 90, 90), false);
    cm.Palette().AddColor(Q(240, 240, 240), false);
    cm.Palette().AddColor(Q(138, 138, 138), false);
    cm.Palette().AddColor(Q(190, 190, 190), false);
    for (int calculate = 0; calculate < 2; ++calculate) {
        calculate ? cm.Calculate() : cm.CalcLightTable();
        EXPECT_EQ(cm.Blend(1, 2), 3);
        EXPECT_EQ(cm.Blend(2, 1), 4); // 158.4 + 29.7 = 188.1: entry 4
        EXPECT_EQ(cm.Blend(1, 1), 1);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(cm.Blend(i, 255), 255);
            ASSERT_EQ(cm.Blend(255, i), 255);
        }
    }
}

TEST(ColourMap, LoadsColourMapFileAndRefusesShortOnes)
{
    testsupport::TempDir dir;
    std::vector<std::uint8_t> bytes(16385);
    for (std::size_t i = 0; i < 16384; ++i)
        bytes[i] = std::uint8_t(i * 7 + i / 256);
    bytes[16384] = 17;
    testsupport::writeBytes(dir / "colormap.lmp", bytes);
    TWinGColorMap cm;
    cm.LoadFromFile(dir / "colormap.lmp");
    EXPECT_EQ(cm.FullbrightCount, 17);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16384, cm.LightTable()));

    bytes.resize(16384);
    testsupport::writeBytes(dir / "short.lmp", bytes);
    EXPECT_THROW(cm.LoadFromFile(dir / "short.lmp"), EReadError);
    EXPECT_EQ(cm.FullbrightCount, 17);

    TWinGColorMap copy;
    copy.Assign(&cm);
    EXPECT_EQ(copy.FullbrightCount, 17);
    EXPECT_TRUE(std::equal(cm.LightTable(), cm.LightTable() + 16385, copy.LightTable()));
}

TEST(ColourMap, PictureHoldsLightAndBlendRows)
{
    TWinGColorMap cm;
    loadGamePalette(cm);
    cm.CalcLightTable();
    TWinGBitmap& pic = cm.GetPicture();
    ASSERT_EQ(pic.Width(), 256);
    ASSERT_EQ(pic.Height(), 320);
    for (int row = 0; row < 64; ++row)
        ASSERT_TRUE(std::equal(pic.Rows(row), pic.Rows(row) + 256, cm.LightTable() + row * 256)) << row;
    for (int a = 0; a < 256; ++a)
        ASSERT_TRUE(std::equal(pic.Rows(64 + a), pic.Rows(64 + a) + 256, cm.BlendTable() + a * 256)) << a;
    EXPECT_EQ(pic.ColorTableEntry(1), cm.Palette().Entries(1));
    EXPECT_EQ(&cm.GetPicture(), &pic);
}

// ---- palette map ----

TEST(ColourPaletteMap, RemapAndRanges)
{
    TWinGPaletteMap map;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(map[i], i);
    map.CopyRange(32, 96, true, 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(map[32 + k], 96 + 15 - k);
    map.Identity();
    map[5] = 9;
    std::vector<std::uint8_t> px = {5, 5, 1, 9};
    std::uint32_t hist[256];
    map.RemapBits(px.data(), px.size(), hist);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{9, 9, 1, 9}));
    EXPECT_EQ(hist[9], 3u);
    EXPECT_EQ(hist[5], 0u);
    EXPECT_EQ(hist[1], 1u);

    // Through a memory stream and through a file-like stream alike.
    TMemoryStream mem(std::vector<std::uint8_t>{5, 2});
    map.RemapStream(mem, hist);
    EXPECT_EQ(mem.Data(), (std::vector<std::uint8_t>{9, 2}));
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "px", {5, 2, 5});
    {
        TFileStream file(dir / "px", fmOpenReadWrite);
        file.SetPosition(2); // remapped from the start whatever the position
        map.RemapStream(file, hist);
    }
    EXPECT_EQ(testsupport::readBytes(dir / "px"), (std::vector<std::uint8_t>{9, 2, 9}));
    EXPECT_EQ(hist[9], 2u);
}

TEST(ColourPaletteMap, NearestAndRestrict)
{
    TWinGPalette from, to;
    fillPalette(from, {Q(0, 0, 0), Q(250, 0, 0), Q(0, 240, 0), Q(10, 10, 200)});
    fillPalette(to, {Q(0, 0, 255), Q(255, 0, 0), Q(0, 0, 0), Q(0, 255, 0)});
    TWinGPaletteMap map;
    map.BuildNearest(from, to);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 3);
    EXPECT_EQ(map[3], 0);

    // Excluding index 1 (red) sends it to the nearest allowed colour.
    TWinGPalette pal;
    fillPalette(pal, {Q(0, 0, 0), Q(255, 0, 0), Q(200, 20, 20), Q(0, 0, 255)});
    TWinGPaletteMap keep;
    std::bitset<256> excluded;
    excluded.set(1);
    keep.RestrictTo(excluded, pal);
    EXPECT_EQ(keep[1], 2);
    EXPECT_EQ(keep[3], 3);
    EXPECT_EQ(keep[0], 0);
}

namespace {

// The light rows and blend table by their definition: every colour scaled or mixed in long
// double and matched by the palette's exhaustive search over entries 1 to 254.
void exhaustiveTables(TWinGColorMap& map, std::vector<std::uint8_t>& light, std::vector<std::uint8_t>& blend)
{
    TWinGPalette& p = map.Palette();
    auto channel = [&](int i, int k) {
        const std::uint32_t q = p.Entries(i);
        return int(k == 0 ? QuadRed(q) : k == 1 ? QuadGreen(q) : QuadBlue(q));
    };
    const int shaded = 256 - std::clamp(map.FullbrightCount, 0, 256);
    light.assign(64 * 256, 0);
    for (int row = 0; row < 64; ++row) {
        const long double scale = (1.0L - row * (1.0L / 63.0L)) * map.BrightnessRange;
        for (int c = 0; c < 256; ++c) {
            int v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = int(std::trunc(channel(c, k) * scale + 0.5L));
            light[std::size_t(row * 256 + c)] =
                c >= shaded ? std::uint8_t(c) : std::uint8_t(p.NearestInRange(v[0], v[1], v[2], 1, 254));
        }
    }
    blend.assign(256 * 256, 0);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            int v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = int(std::trunc(0.33L * channel(b, k) + 0.66L * channel(a, k)));
            blend[std::size_t(a * 256 + b)] =
                a == 255 || b == 255 ? 255 : std::uint8_t(p.NearestInRange(v[0], v[1], v[2], 1, 254));
        }
}

} // namespace

TEST(ColourMap, CalculatedTablesEqualThoseOfTheExhaustiveSearch)
{
    // The game palette; a random one with repeated colours (ties) and black; a short one
    // whose unused entries are black.
    std::vector<std::uint32_t> random(256);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < random.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        random[i] = i % 7 == 3 ? random[i / 2] : i % 31 == 0 ? 0u : (seed >> 8) & 0xFFFFFFu;
    }
    const struct {
        const char* name;
        int fullbright;
        long double brightness;
    } cases[] = {{"game", 32, 2.0L}, {"random", 1, 2.0L}, {"random", 0, 1.5L}, {"short", 256, 2.0L}, {"short", 16, 1.0L}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWinGColorMap map;
        if (std::string(c.name) == "game")
            map.Palette().LoadFromResource();
        else if (std::string(c.name) == "random")
            map.Palette().SetColors(random.data(), 256);
        else
            fillPalette(map.Palette(), {Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255), Q(128, 128, 128), Q(250, 250, 250)});
        map.FullbrightCount = c.fullbright;
        map.BrightnessRange = c.brightness;
        DropCalculatedColorTables();
        map.CalcLightTable();
        std::vector<std::uint8_t> light, blend;
        exhaustiveTables(map, light, blend);
        int lightDiffers = 0, blendDiffers = 0;
        for (std::size_t i = 0; i < light.size(); ++i)
            lightDiffers += map.LightTable()[i] != light[i];
        for (std::size_t i = 0; i < blend.size(); ++i)
            blendDiffers += map.BlendTable()[i] != blend[i];
        EXPECT_EQ(lightDiffers, 0);
        EXPECT_EQ(blendDiffers, 0);
    }
}

TEST(ColourMap, ABlendTableReadLaterIsTheOneWorkedOutPassedThroughItsRemaps)
{
    // The reference: worked out and read at once.
    TWinGColorMap reference;
    loadGamePalette(reference);
    DropCalculatedColorTables();
    reference.CalcLightTable();
    const std::vector<std::uint8_t> blend(reference.BlendTable(), reference.BlendTable() + TWinGColorMap::BlendTableSize);
    TWinGPaletteMap first, second;
    for (int i = 0; i < 256; ++i) {
        first[i] = std::uint8_t(255 - i);
        second[i] = std::uint8_t(i * 7);
    }
    auto through = [&](std::initializer_list<const TWinGPaletteMap*> maps) {
        std::vector<std::uint8_t> out = blend;
        for (auto& entry : out)
            for (const TWinGPaletteMap* m : maps)
                entry = (*m)[entry];
        return out;
    };
    auto tableOf = [](TWinGColorMap& m) {
        return std::vector<std::uint8_t>(m.BlendTable(), m.BlendTable() + TWinGColorMap::BlendTableSize);
    };
    auto fresh = [&](TWinGColorMap& m) {
        loadGamePalette(m);
        DropCalculatedColorTables();
        m.CalcLightTable(); // nothing read yet
    };

    TWinGColorMap a, b, c, d, self;
    fresh(a);
    b.AssignBlendTable(a, &first);
    c.Assign(&b);
    d.AssignBlendTable(c, &second);
    EXPECT_EQ(tableOf(d), through({&first, &second}));
    EXPECT_EQ(tableOf(c), through({&first}));
    EXPECT_EQ(tableOf(b), through({&first}));
    EXPECT_EQ(tableOf(a), blend);
    // Read already: remapped at once.
    TWinGColorMap e;
    e.AssignBlendTable(a, &second);
    EXPECT_EQ(tableOf(e), through({&second}));
    fresh(self);
    self.AssignBlendTable(self, &first);
    EXPECT_EQ(tableOf(self), through({&first}));
    self.AssignBlendTable(self, &second);
    EXPECT_EQ(tableOf(self), through({&first, &second}));

    // What is written over a table not read yet stays.
    TWinGColorMap written, poked;
    fresh(written);
    const std::vector<std::uint8_t> sevens(TWinGColorMap::BlendTableSize, 7);
    written.SetBlendTable(sevens.data());
    EXPECT_EQ(tableOf(written), sevens);
    fresh(poked);
    poked.BlendTable()[5] = 9;
    EXPECT_EQ(poked.Blend(0, 5), 9);
    EXPECT_EQ(poked.Blend(0, 6), blend[6]);
}

// A blend table nothing has set yet holds no storage; read, copied, remapped or written, it
// behaves as the table of zeros it stands for.
TEST(ColourMap, AnUnsetBlendTableReadsAsZerosThroughCopiesAndRemaps)
{
    TWinGColorMap fresh;
    EXPECT_EQ(fresh.Blend(0, 0), 0);
    EXPECT_EQ(fresh.Blend(255, 17), 0);

    TWinGColorMap unset, copy, remapped;
    copy.Assign(&unset);
    TWinGPaletteMap map;
    map[0] = 7;
    remapped.Assign(&unset);
    remapped.AssignBlendTable(unset, &map);
    const std::vector<std::uint8_t> sevens(TWinGColorMap::BlendTableSize, 7);
    EXPECT_TRUE(std::equal(sevens.begin(), sevens.end(), remapped.BlendTable()));
    // Remapped twice: through both maps.
    TWinGPaletteMap second;
    second[7] = 9;
    remapped.AssignBlendTable(remapped, &second);
    EXPECT_EQ(remapped.Blend(3, 200), 9);
    // Written through one copy, the others keep their zeros.
    copy.BlendTable()[5] = 4;
    EXPECT_EQ(copy.Blend(0, 5), 4);
    EXPECT_EQ(unset.Blend(0, 5), 0);
    EXPECT_EQ(copy.GetPicture().Rows(64)[5], 4);
    // A copy of a remapped table that was never laid out carries its value.
    TWinGColorMap later;
    later.Assign(&remapped);
    EXPECT_EQ(later.Blend(100, 100), 9);
}

// Colour counts made four at a time equal a plain count, whatever the length.
TEST(ColourPaletteMap, HistogramEqualsAPlainCount)
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t seed = 99;
    for (int i = 0; i < 1003; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Runs of one colour, as skins have them.
        pixels.push_back(std::uint8_t(i % 50 < 30 ? 4 : seed >> 24));
    }
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(1002),
                          std::size_t(1003)}) {
        std::array<std::uint32_t, 256> plain{}, counted{};
        counted.fill(12345);
        for (std::size_t i = 0; i < n; ++i)
            ++plain[pixels[i]];
        TWinGPaletteMap::Histogram(pixels.data(), n, counted.data());
        EXPECT_EQ(counted, plain) << n;
    }
}
