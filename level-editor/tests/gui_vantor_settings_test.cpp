// The main window's settings keys, the grid steps and the command-line file rule.
#include "level-editor/gui/core_settings.h"

#include "platform/core/profile.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace vantor;

namespace {

// Writes the given text as VANTOR.INI in the temporary folder and reads it back; 1280 and 1024 are
// the screen size, which the bounds test expects back as width and height whenever stored bounds
// are not used.
TSketaSettings readFrom(testsupport::TempDir& dir, const std::string& text)
{
    testsupport::writeText(dir / "VANTOR.INI", text);
    plat::ProfileFile ini(dir.path() / "VANTOR.INI");
    return ReadSketaSettings(ini, 1280, 1024);
}

} // namespace

TEST(VantorSettings, OutOfRangeValuesAreReplaced)
{
    // Each row is INI text and the values expected back: GridSize 0 or -3 gives 32, 5000 gives
    // 2048, 48 is kept; pastetoolbar 1 and 3 are kept, 2 and 9 fall to 0; mode 3 with labels 4,
    // and text that is no number, both fall to 0.
    struct Case {
        const char* text;
        int gridSize, pasteMode, mode, labels;
    } const cases[] = {
        {"", 64, 0, 0, 0},
        {"[setup]\nGridSize=0\n", 32, 0, 0, 0},
        {"[setup]\nGridSize=5000\n", 2048, 0, 0, 0},
        {"[setup]\nGridSize=48\n", 48, 0, 0, 0},
        {"[setup]\nGridSize=-3\n", 32, 0, 0, 0},
        {"[setup]\npastetoolbar=2\n", 64, 0, 0, 0},
        {"[setup]\npastetoolbar=3\n", 64, 3, 0, 0},
        {"[setup]\npastetoolbar=1\n", 64, 1, 0, 0},
        {"[setup]\npastetoolbar=9\n", 64, 0, 0, 0},
        {"[setup]\nmode=2\nlabels=3\n", 64, 0, 2, 3},
        {"[setup]\nmode=3\nlabels=4\n", 64, 0, 0, 0},
        {"[setup]\nmode=-1\nlabels=abc\n", 64, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so no earlier file is read.
        testsupport::TempDir dir;
        const TSketaSettings s = readFrom(dir, c.text);
        EXPECT_EQ(s.GridSize, c.gridSize) << c.text;
        EXPECT_EQ(s.pasteMode, c.pasteMode) << c.text;
        EXPECT_EQ(s.mode, c.mode) << c.text;
        EXPECT_EQ(s.labels, c.labels) << c.text;
    }
}

// With winstate 2 the stored left, top, width and height are ignored; only winstate 0 takes them
// from the file, and without keys it still falls back to 0 and the screen size.
TEST(VantorSettings, BoundsAreReadOnlyForANormalWindow)
{
    testsupport::TempDir dir;
    TSketaSettings s = readFrom(dir, "[setup]\nwinstate=2\nleft=10\ntop=20\nwidth=300\nheight=200\n");
    EXPECT_EQ(s.winstate, 2);
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 1024);

    // Writing again to the same folder replaces the file of the step before.
    s = readFrom(dir, "[setup]\nwinstate=0\n");
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 1024);

    s = readFrom(dir, "[setup]\nwinstate=0\nleft=10\ntop=20\nwidth=300\nheight=200\n");
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 200);
}

// A file that does not exist gives the defaults, and reading it does not create it.
TEST(VantorSettings, DefaultsOfAMissingFile)
{
    testsupport::TempDir dir;
    plat::ProfileFile ini(dir.path() / "VANTOR.INI");
    const TSketaSettings s = ReadSketaSettings(ini, 800, 600);
    EXPECT_EQ(s.LastTex, "xxx");
    EXPECT_EQ(s.InitialDir, ".\\MAPS\\");
    EXPECT_TRUE(s.DrawGrid);
    EXPECT_FALSE(s.Grid);
    EXPECT_FALSE(s.RunOnce);
    EXPECT_EQ(s.pasteScale.x, 1.0);
    EXPECT_EQ(s.colors.zAxis, 0xFF0000u);
    EXPECT_EQ(s.colors.SizingBox, 0xFFFF00u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VANTOR.INI"));
}

TEST(VantorSettings, ExitValuesComeBackAtTheNextStart)
{
    testsupport::TempDir dir;
    TSketaSettings s;
    s.colors.zAxis = 0xFF0000;
    s.colors.MapBackGround = 0x102030;
    s.GridSize = 128;
    s.Grid = true;
    s.pasteMode = 3;
    s.pasteScale = {1.5, 2, 0.25};
    s.pasteRotate = {44.6, 0.004, -2.5};
    s.pasteOffset = {16, -8, 2.5};
    s.winstate = 0;
    s.left = 5;
    s.width = 640;
    {
        // The block ends this ProfileFile before the file is read back as text below.
        plat::ProfileFile ini(dir.path() / "VANTOR.INI");
        WriteSketaSettings(ini, s, "brick1");
    }
    const std::string text = testsupport::readText(dir / "VANTOR.INI");
    // Colours as decimal numbers of the Windows layout, under their plain names.
    EXPECT_NE(text.find("zAxis=16711680"), std::string::npos) << text;
    // Paste scales keep their fractions, unlike rotations and offsets.
    EXPECT_NE(text.find("pastescalex=1.5"), std::string::npos) << text;
    EXPECT_NE(text.find("pastescalez=0.25"), std::string::npos) << text;
    // Rotations and offsets go to the nearest whole number, halves away from zero.
    EXPECT_NE(text.find("pasterotatex=45"), std::string::npos) << text;
    // The rotation 0.004 rounds to 0, and -2.5 rounds to -3.
    EXPECT_NE(text.find("pasterotatey=0"), std::string::npos) << text;
    EXPECT_NE(text.find("pasterotatez=-3"), std::string::npos) << text;
    // pastez is the offset's z, 2.5, rounded away from zero to 3.
    EXPECT_NE(text.find("pastez=3"), std::string::npos) << text;

    plat::ProfileFile ini(dir.path() / "VANTOR.INI");
    // A 1 by 1 screen shows that left 5 and width 640 come from the file, since winstate was 0.
    const TSketaSettings back = ReadSketaSettings(ini, 1, 1);
    EXPECT_EQ(back.colors.zAxis, 0xFF0000u);
    EXPECT_EQ(back.colors.MapBackGround, 0x102030u);
    EXPECT_EQ(back.GridSize, 128);
    EXPECT_TRUE(back.Grid);
    EXPECT_EQ(back.pasteMode, 3);
    EXPECT_EQ(back.pasteScale.y, 2.0);
    EXPECT_EQ(back.pasteOffset.y, -8.0);
    EXPECT_EQ(back.LastTex, "brick1");
    EXPECT_EQ(back.left, 5);
    EXPECT_EQ(back.width, 640);
}

// The key written as "UnselectedEntity " with blanks before the equals sign still sets the same
// colour.
TEST(VantorSettings, ColourKeysWithTrailingBlanksAreTheSameKeys)
{
    testsupport::TempDir dir;
    const TSketaSettings s = readFrom(dir, "[colors]\nNegativeBrush=255\nUnselectedEntity = 65280\n");
    EXPECT_EQ(s.colors.NegativeBrush, 255u);
    EXPECT_EQ(s.colors.UnselectedEntity, 65280u);
}

// The table gives a size, then the next and the previous step: 48 steps like 64, to 128 and 32; 3
// steps like 4, to 8 and 2; the steps stop at 2 and at 2048.
TEST(VantorGrid, StepsThroughPowersOfTwo)
{
    struct Case {
        int size, bigger, smaller;
    } const cases[] = {{2048, 2048, 1024}, {2, 4, 2}, {48, 128, 32}, {64, 128, 32}, {1024, 2048, 512}, {3, 8, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(GridBigger(c.size), c.bigger) << c.size;
        EXPECT_EQ(GridSmaller(c.size), c.smaller) << c.size;
    }
    // A size of 0 is raised to 32, not to the smallest step of 2.
    EXPECT_EQ(ClampGridSize(0), 32);
    EXPECT_EQ(ClampGridSize(70000), 2048);
}

// An empty argument stays empty; a name with no extension gets ".Vantor", an existing one is kept
// in any case; a relative path is joined to the start folder, backslashes become slashes, and "."
// and ".." are resolved, here climbing above "/start".
TEST(VantorCommandLine, ExtensionAndFolderRules)
{
    struct Case {
        const char* arg;
        const char* expected;
    } const cases[] = {
        {"", ""},
        {"/home/u/maps/E1M1", "/home/u/maps/E1M1.Vantor"},
        {"room.vantor", "/start/room.vantor"},
        {"Room.VANTOR", "/start/Room.VANTOR"},
        {"maps/room", "/start/maps/room.Vantor"},
        {"maps\\room", "/start/maps/room.Vantor"},
        {"../maps/./room", "/maps/room.Vantor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineProject(c.arg, "/start/"), c.expected) << c.arg;
}
