#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "orvik/colour/DefPal.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// A palette file whose every entry is (v, v, v).
std::vector<std::uint8_t> greyPalette(std::uint8_t v) { return std::vector<std::uint8_t>(768, v); }

std::vector<std::uint8_t> colourMapFile(std::uint8_t fill, std::uint8_t fullbright)
{
    std::vector<std::uint8_t> f(16385, fill);
    f[16384] = fullbright;
    return f;
}

struct ProgramFolder {
    testsupport::TempDir program;
    testsupport::TempDir model;
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", program.path().string()};
};

} // namespace

TEST(ColourDefault, LookupOrder)
{
    const auto game = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    struct Case {
        const char* name;
        bool modelPalette, modelColormap, programPalette, programColormap;
        int paletteFrom;   // 0 model, 1 program, 2 built-in (the game palette)
        int fullbright;    // from the file that was read, or 32 from the built-in copy
        bool calculated;   // light rows worked out from the palette
    } cases[] = {
        {"model folder with both files", true, true, true, true, 0, 5, false},
        {"model folder with only a colour map", false, true, true, true, 1, 6, false},
        {"model palette, colour map only beside the program", true, false, true, true, 0, 32, true},
        {"program folder with both", false, false, true, true, 1, 6, false},
        {"program palette alone", false, false, true, false, 1, 32, true},
        {"no files anywhere", false, true, false, true, 2, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder f;
        if (c.modelPalette)
            testsupport::writeBytes(f.model / "palette.lmp", greyPalette(10));
        if (c.modelColormap)
            testsupport::writeBytes(f.model / "COLORMAP.LMP", colourMapFile(3, 5)); // found in any case
        if (c.programPalette)
            testsupport::writeBytes(f.program / "palette.lmp", greyPalette(20));
        if (c.programColormap)
            testsupport::writeBytes(f.program / "colormap.lmp", colourMapFile(4, 6));
        TWinGColorMap& map = DefaultColorMap();
        map.FullbrightCount = 32;
        std::fill_n(map.BlendTable(), TWinGColorMap::BlendTableSize, 77);
        LoadDefaultPalette(f.model.path());
        // A calculation from a palette file fills the blend table; a colour map file and the
        // built-in copy bring light rows only, and the blend rows are the palette's, worked out
        // when first read: never what the table held before.
        const bool blendCalculated = c.calculated && c.paletteFrom != 2;
        EXPECT_EQ(map.Blend(255, 0), 255);
        if (!blendCalculated) {
            TWinGColorMap blended;
            blended.Palette().Assign(&map.Palette());
            blended.CalcBlendTable();
            for (int a = 0; a < 255; a += 7)
                for (int b = 0; b < 255; b += 5)
                    ASSERT_EQ(map.Blend(a, b), blended.Blend(a, b)) << a << "," << b;
            EXPECT_NE(map.Blend(3, 4), 77);
        }
        if (c.paletteFrom == 2) {
            // The built-in colour map: the built-in palette's calculated light rows.
            TWinGColorMap calculated;
            calculated.Palette().LoadFromResource("PALETTE");
            calculated.FullbrightCount = 32;
            calculated.Calculate();
            EXPECT_TRUE(std::equal(calculated.LightTable(), calculated.LightTable() + 64 * 256, map.LightTable()));
        }
        const std::uint32_t entry = map.Palette().Entries(100);
        if (c.paletteFrom == 0)
            EXPECT_EQ(entry, RGBQuadColor(10, 10, 10));
        else if (c.paletteFrom == 1)
            EXPECT_EQ(entry, RGBQuadColor(20, 20, 20));
        else
            EXPECT_EQ(entry, RGBQuadColor(game[300], game[301], game[302]));
        EXPECT_EQ(map.FullbrightCount, c.fullbright);
        if (!c.calculated) {
            EXPECT_EQ(map.Light(10, 7), c.paletteFrom == 0 ? 3 : 4);
        } else {
            // A calculated table keeps the fullbright columns and maps the rest into the palette.
            EXPECT_EQ(map.Light(10, 250), 250);
            EXPECT_LT(map.Light(63, 7), 224 + (c.paletteFrom == 2 ? 0 : 32));
        }
    }
}

TEST(ColourDefault, DamagedPaletteIsReported)
{
    ProgramFolder f;
    testsupport::writeBytes(f.model / "palette.lmp", std::vector<std::uint8_t>(100, 1));
    EXPECT_THROW(LoadDefaultPalette(f.model.path()), EReadError);
}

TEST(ColourDefault, DamagedColourMapLeavesTheGlobalMapAsItWas)
{
    ProgramFolder f;
    testsupport::writeBytes(f.program / "palette.lmp", greyPalette(20));
    testsupport::writeBytes(f.program / "colormap.lmp", colourMapFile(4, 6));
    TWinGColorMap& map = DefaultColorMap();
    LoadDefaultPalette(f.program.path());
    ASSERT_EQ(map.Palette().Entries(100), RGBQuadColor(20, 20, 20));
    ASSERT_EQ(map.Light(10, 7), 4);

    // A good palette beside a colour map cut short: refused, and neither half is taken.
    testsupport::writeBytes(f.model / "palette.lmp", greyPalette(10));
    testsupport::writeBytes(f.model / "colormap.lmp", std::vector<std::uint8_t>(1000, 3));
    EXPECT_THROW(LoadDefaultPalette(f.model.path()), EReadError);
    EXPECT_EQ(map.Palette().Entries(100), RGBQuadColor(20, 20, 20));
    EXPECT_EQ(map.Light(10, 7), 4);
    EXPECT_EQ(map.FullbrightCount, 6);
}
