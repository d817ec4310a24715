// Path routines and the command line of the build tool.
#include "build-tool/BuildModel.h"
#include "build-tool/TolvTools.h"

#include "testsupport/testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tolvh2;

TEST(TolvTools, GameDirFromOutputPathByTable)
{
    // name is always overwritten. Success needs a last folder named maps in any case with a folder
    // above it; outer spaces and one trailing separator are ignored, and either separator works.
    struct Case {
        const char* path;
        bool ok;
        const char* name;
    } cases[] = {
        {"C:\\HEXEN2\\portals\\maps", true, "portals"},
        {"C:\\HEXEN2\\data1\\maps\\", true, "data1"},
        {"/home/u/hexen2/DATA1/MAPS", true, "DATA1"},
        {"/home/u/hexen2/data1/Maps/", true, "data1"},
        {"  /home/u/hexen2/ my game /maps  ", true, "my game"},
        {"data1/maps", true, "data1"}, // relative: the folder text itself is the name
        {"/home/u/hexen2/data1", false, "<INVALID PATH>"},
        {"/home/u/hexen2/mapsx", false, "<INVALID PATH>"},
        {"/maps", false, "<INVALID PATH>"}, // nothing above MAPS
        {"maps", false, "<INVALID PATH>"},
        {"", false, "<INVALID PATH>"},
    };
    for (const auto& c : cases) {
        // Starts as "stale" to show the name is replaced even on failure.
        std::string name = "stale";
        EXPECT_EQ(GameDirFromOutputPath(c.path, name), c.ok) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(TolvTools, SmallTextRoutinesByTable)
{
    // A separator is added only when the text does not already end in "/" or "\"; empty text gives
    // "/".
    EXPECT_EQ(AddBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(AddBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(AddBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(AddBackslash(""), "/");

    struct {
        const char* in;
        const char* out;
    } rb[] = {{"  /a/b/  ", "/a/b"}, {"/a/b//", "/a/b/"}, {"/", "/"}, {"x\\", "x"}, {"", ""}};
    for (const auto& c : rb) {
        std::string s = c.in;
        RemoveBackslash(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    struct {
        const char* in;
        const char* out;
    } se[] = {{"/m/MYLEVEL.MAP", "/m/MYLEVEL"}, {"/m.d/level", "/m.d/level"}, {"a.b.c", "a.b"}, {"/x/", "/x/"}};
    for (const auto& c : se) {
        std::string s = c.in;
        StripExtension(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    // Relative names are resolved against the second argument, with "\" read as "/" and "." and
    // ".." folded; absolute names ignore the base.
    EXPECT_EQ(ExpandFileName("hexen2\\qBSP.exe", "/opt/tolv"), "/opt/tolv/hexen2/qBSP.exe");
    EXPECT_EQ(ExpandFileName("../x/./y/", "/opt/tolv"), "/opt/x/y/");
    EXPECT_EQ(ExpandFileName("/a/../../b", "/ignored"), "/b");
    // The path comes back unchanged, even for a file that does not exist.
    EXPECT_EQ(ShortPathOf("/any path/Even Missing.EXE"), "/any path/Even Missing.EXE");
}

TEST(TolvTools, LongPathTakesTheSpellingOnDisk)
{
    testsupport::TempDir tmp;
    fs::create_directories(tmp / "Hexen2/Data1/Maps");
    testsupport::writeText(tmp / "Hexen2/Data1/Maps/MyLevel.map", "{}\n");
    std::string t = tmp.path().string();

    // Each existing part takes its case on disk; parts that are missing stay as written.
    EXPECT_EQ(LongPathOf(t + "/hexen2/DATA1/maps/mylevel.MAP"), t + "/Hexen2/Data1/Maps/MyLevel.map");
    // Missing components stay as written; a trailing separator stays; "\" counts as a separator.
    EXPECT_EQ(LongPathOf(t + "/HEXEN2/portals/maps/"), t + "/Hexen2/portals/maps/");
    EXPECT_EQ(LongPathOf(t + "\\hexen2\\data1"), t + "/Hexen2/Data1");
    EXPECT_EQ(LongNameOf(t + "/hexen2/nothing.map"), "nothing.map");
    // An exact match wins over one that differs in case.
    fs::create_directories(tmp / "hexen2");
    // Once "hexen2" exists as well, the exact spelling is chosen over "Hexen2".
    EXPECT_EQ(LongPathOf(t + "/hexen2"), t + "/hexen2");
}

TEST(TolvCommandLine, MapExtensionAndOutputFolder)
{
    testsupport::TempDir tmp;
    fs::create_directories(tmp / "Maps");
    testsupport::writeText(tmp / "Maps/Level1.MAP", "{}\n");
    std::string t = tmp.path().string();

    struct {
        const char* arg;
        std::string map;
    } cases[] = {
        {"x", t + "/x.MAP"},
        {"x.ma", t + "/x.ma.MAP"},
        {"x.m", t + "/x.m.MAP"},
        {"x.map", t + "/x.map"},
        {"x.bsp", t + "/x.bsp"},
        {"maps/level1", t + "/Maps/Level1.MAP"}, // relative, and spelt as on disk
    };
    {
        // Relative map names are resolved against the current folder, so the cases run inside tmp.
        testsupport::ScopedCwd inTmp(tmp.path());
        for (const auto& c : cases) {
            TBuildModel m;
            m.ParseCommandLine({c.arg});
            EXPECT_EQ(m.values.mapFile, c.map) << c.arg;
            EXPECT_EQ(m.values.gameExe, "") << "missing arguments leave their values";
        }
    }

    TBuildModel m;
    m.values.section = "keep";
    // Arguments by position: map, game program, output folder, section; the fifth is ignored.
    m.ParseCommandLine({"/m/a.map", "/games/hexen2/h2.exe", "/games/hexen2/portals/maps", "game2", "extra"});
    EXPECT_EQ(m.values.gameExe, "/games/hexen2/h2.exe");
    EXPECT_EQ(m.values.outputDir, "/games/hexen2/portals/maps");
    EXPECT_EQ(m.values.section, "game2");
    EXPECT_EQ(m.gameOptCaption, "Include: -GAME portals");
    EXPECT_TRUE(m.switches.gameOpt);
}

TEST(TolvCommandLine, GameOptionFollowsTheOutputFolder)
{
    struct {
        const char* out;
        const char* caption;
        bool checked;
    } cases[] = {
        {"/h2/DATA1/MAPS", "Include: -GAME DATA1", false},
        {"/h2/data1/maps/", "Include: -GAME data1", false},
        {"/h2/portals/maps", "Include: -GAME portals", true},
        {"/h2/data1", "Include: -GAME <INVALID PATH>", true},
    };
    for (const auto& c : cases) {
        TBuildModel m;
        // The switch starts opposite to its expected value, to show UpdateGameOption sets it: on
        // unless the game folder is data1 in any case.
        m.switches.gameOpt = !c.checked;
        m.values.outputDir = c.out;
        m.UpdateGameOption();
        EXPECT_EQ(m.gameOptCaption, c.caption) << c.out;
        EXPECT_EQ(m.switches.gameOpt, c.checked) << c.out;
    }
}
