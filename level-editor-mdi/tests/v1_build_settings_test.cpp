// The build batch's lines and the settings file's ranges, defaults and exit writing.
#include "level-editor-mdi/v1core/settings.h"

#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/errors.h"

#include <gtest/gtest.h>

using namespace vantor1;
using Lines = std::vector<std::string>;

// Each case pairs a choice set with its whole batch. The first field picks the compiler line (0
// none, 1 plain, 2 "-onlyents"), the second the light line (2 adds "-extra"), the third the vis
// line (2 adds "-fast"), and the fourth adds "-level n" only when a vis line is written and n is
// not 0. In the first case the level 3 is dropped because there is no vis line. True in the fifth
// field appends the drive, folder and game lines.
TEST(Vantor1BuildBatch, LinesFollowTheChoices)
{
    // One case of choices and the exact batch lines they must yield.
    struct Case {
        TBuildChoices choices;
        Lines expected;
    } const cases[] = {
        {{0, 0, 0, 3, false, false},
         {"@copy /lv/maps/e1m1.bsp C:\\Quake\\id1\\maps", "@if exist /lv/maps/e1m1.pts copy /lv/maps/e1m1.pts C:\\Quake\\id1\\maps", "pause"}},
        {{1, 1, 1, 0, false, false},
         {"qBSP  /lv/maps/e1m1", "light /lv/maps/e1m1", "vis   /lv/maps/e1m1",
          "@copy /lv/maps/e1m1.bsp C:\\Quake\\id1\\maps", "@if exist /lv/maps/e1m1.pts copy /lv/maps/e1m1.pts C:\\Quake\\id1\\maps", "pause"}},
        {{2, 2, 2, 4, true, false},
         {"qBSP -onlyents /lv/maps/e1m1", "light -extra /lv/maps/e1m1", "vis   -fast -level 4 /lv/maps/e1m1",
          "@copy /lv/maps/e1m1.bsp C:\\Quake\\id1\\maps", "@if exist /lv/maps/e1m1.pts copy /lv/maps/e1m1.pts C:\\Quake\\id1\\maps", "pause",
          "c:", "cd \\Quake\\", "C:\\Quake\\quake.exe +map e1m1 -width 640"}},
        {{0, 0, 1, 2, false, false},
         {"vis   -level 2 /lv/maps/e1m1", "@copy /lv/maps/e1m1.bsp C:\\Quake\\id1\\maps",
          "@if exist /lv/maps/e1m1.pts copy /lv/maps/e1m1.pts C:\\Quake\\id1\\maps", "pause"}},
    };
    // The level name is given with leading blanks and a trailing tab, which every expected line
    // shows trimmed. The compilers get the name without ".map", and the copy lines swap in ".bsp"
    // and ".pts" and target the game folder plus "id1\\maps".
    for (const Case& c : cases)
        EXPECT_EQ(BuildBatchLines(c.choices, "  /lv/maps/e1m1.map \t", "C:\\Quake\\quake.exe", "-width 640"), c.expected);
}

// A game path with no drive letter gets no drive line, so five lines remain: copy, point-file
// copy, pause, cd and run.
TEST(Vantor1BuildBatch, GameWithoutDriveStartsFromItsFolder)
{
    TBuildChoices c{0, 0, 0, 0, true, false};
    const Lines lines = BuildBatchLines(c, "/home/u/Maps/Start.map", "/home/u/quake/quake", "");
    ASSERT_EQ(lines.size(), 5u);
    // The copy target joins the game folder and "id1\\maps" with a backslash even on a slash path.
    EXPECT_EQ(lines[0], "@copy /home/u/Maps/Start.bsp /home/u/quake/id1\\maps");
    EXPECT_EQ(lines[3], "cd /home/u/quake/");
    // Empty game arguments still leave the blank after the map name.
    EXPECT_EQ(lines[4], "/home/u/quake/quake +map Start ");
}

// An existing QBUILD.BAT is replaced, and every line, the last included, ends in CR LF.
TEST(Vantor1BuildBatch, WrittenWithCrLfOverAnyCase)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "QBUILD.BAT", "old");
    const auto path = WriteBuildBatch(dir.path(), {"qBSP  x", "pause"});
    EXPECT_EQ(path.filename(), "QBUILD.BAT");
    EXPECT_EQ(testsupport::readText(path), "qBSP  x\r\npause\r\n");
}

// Reading a missing file gives the defaults and does not create the file.
TEST(Vantor1Settings, MissingFileGivesDefaults)
{
    testsupport::TempDir dir;
    plat::ProfileFile ini(dir / "vantor1.INI");
    TVantor1Settings s;
    s.Read(ini, dir.path());
    EXPECT_EQ(s.quakeLocation, "xxx");
    EXPECT_EQ(s.gridSize, 64);
    EXPECT_TRUE(s.drawGrid);
    EXPECT_EQ(s.build.bsp, 1);
    EXPECT_EQ(s.colors[2], 0x00FFFFu);
    EXPECT_EQ(s.colors[11], 0xFF0000u);
    // The brush, entity and initial folders are built from the folder handed to Read and end in
    // "/".
    EXPECT_EQ(s.brushDir, (dir.path() / "brush").string() + "/");
    EXPECT_EQ(s.entityDir, (dir.path() / "entity").string() + "/");
    EXPECT_EQ(s.initialDir, dir.path().string() + "/");
    EXPECT_TRUE(s.wadFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "vantor1.INI"));
}

// Out-of-range values fall back to fixed values, and not always to the defaults. Grid size 0
// becomes 32 where the default is 64, bsp 9 becomes 1, and light 9, vis -1, vislevel 5, mode 7 and
// labels 5 become 0. The in-range paste offset 16 and colour 255 are kept.
TEST(Vantor1Settings, OutOfRangeValuesAreReplacedAndWrittenBack)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "v.ini", "[setup]\r\nmode=7\r\nlabels=5\r\nGridSize=0\r\npastex=16\r\n"
                                          "[build]\r\nbsp=9\r\nlight=9\r\nvis=-1\r\nvislevel=5\r\n"
                                          "[colors]\r\nxAxis=255\r\n");
    plat::ProfileFile ini(dir / "v.ini");
    TVantor1Settings s;
    s.Read(ini, dir.path());
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.labels, 0);
    EXPECT_EQ(s.gridSize, 32);
    EXPECT_EQ(s.pasteOffset.x, 16);
    EXPECT_EQ(s.build.bsp, 1);
    EXPECT_EQ(s.build.light, 0);
    EXPECT_EQ(s.build.vis, 0);
    EXPECT_EQ(s.build.visLevel, 0);
    EXPECT_EQ(s.colors[1], 255u);
    s.pasteOffset = {-2.7, 2.7, 0};
    // Write stores the paste offset truncated toward zero (-2.7 as "-2", 2.7 as "2"), and with
    // false it writes no LastTex key.
    s.Write(ini, false);
    EXPECT_EQ(ini.readString("setup", "mode", "?"), "0");
    EXPECT_EQ(ini.readString("setup", "pastex", "?"), "-2");
    EXPECT_EQ(ini.readString("setup", "pastey", "?"), "2");
    EXPECT_EQ(ini.readString("colors", "xAxis", "?"), "255");
    EXPECT_FALSE(ini.valueExists("wad", "LastTex"));
    // Large grid sizes are capped.
    ini.writeString("setup", "GridSize", "5000");
    s.Read(ini, dir.path());
    EXPECT_EQ(s.gridSize, 2048);
}

// None of the listed archives exists, so the list becomes the sample archive from the program
// folder, and "file7", beyond num=3, adds nothing.
TEST(Vantor1Settings, MissingArchivesFallBackToTheSampleArchive)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "v.ini", "[wad]\r\nnum=3\r\nfile0=/nowhere/a.wad\r\nfile1=/nowhere/b.wad\r\n"
                                          "file7=/nowhere/c.wad\r\nLastTex=sky1\r\n");
    testsupport::writeText(dir / "vantorsamp.wad", "WAD2");
    plat::ProfileFile ini(dir / "v.ini");
    TVantor1Settings s;
    s.Read(ini, dir.path());
    ASSERT_EQ(s.wadFiles.size(), 1u);
    EXPECT_EQ(s.wadFiles[0], (dir / "vantorsamp.wad").string());
    EXPECT_EQ(s.lastTex, "sky1");
    // Writing with true stores the current list with a fresh count and removes the stale file1 and
    // file7 keys.
    s.Write(ini, true);
    EXPECT_EQ(ini.readString("wad", "num", "?"), "1");
    EXPECT_EQ(ini.readString("wad", "file0", "?"), (dir / "vantorsamp.wad").string());
    EXPECT_FALSE(ini.valueExists("wad", "file1"));
    EXPECT_FALSE(ini.valueExists("wad", "file7"));
    EXPECT_EQ(ini.readString("wad", "LastTex", "?"), "sky1");
}

// The three start-room names come back as ceiling, floor and wall. A name the predicate rejects,
// or one that is missing, is replaced by the fallback and written to the profile during the same
// call.
TEST(Vantor1Settings, StartRoomTexturesAreCorrectedAtOnce)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "v.ini", "[startroomtexture]\r\nceiling=sky1\r\nfloor=nothing\r\n");
    plat::ProfileFile ini(dir / "v.ini");
    auto names = GetStartRoomTextures(ini, [](const std::string& n) { return n == "sky1"; }, "ground1");
    EXPECT_EQ(names[0], "sky1");
    EXPECT_EQ(names[1], "ground1");
    EXPECT_EQ(names[2], "ground1");
    EXPECT_EQ(ini.readString("startroomtexture", "floor", "?"), "ground1");
    EXPECT_EQ(ini.readString("startroomtexture", "wall", "?"), "ground1");
}

#include "platform/batch/batch.h"

#include <fcntl.h>
#include <unistd.h>

// The batch as written runs in the suite's command interpreter: each compiler gets the level
// as one word, and the compiled level and its point file land in the game's maps folder, also
// when the folders hold blanks or characters the interpreter would act on.
TEST(Vantor1BuildBatch, TheLinesRunInTheInterpreterWhateverTheFolderNames)
{
    // The last game was set up by an older version, which named its maps folder in capitals.
    // A level without a leak has no point file: its copy is skipped and the build ends well.
    struct Case {
        // The folder name doubles as the trace label and, in two cases, holds a blank and an
        // ampersand.
        const char* folder;
        // The game's maps folder as it already exists on disk, in upper case for the older setup.
        const char* gameMaps;
        // False drops the point file, so the batch's conditional copy must skip it.
        bool leak;
    };
    for (const auto& [folder, gameMaps, leak] : {Case{"maps", "id1/maps", true}, Case{"my maps & more", "id1/maps", true},
                                                 Case{"older", "ID1/MAPS", true}, Case{"no leak", "id1/maps", false}}) {
        SCOPED_TRACE(folder);
        testsupport::TempDir dir;
        // The game folder itself has a blank in its name.
        const std::filesystem::path maps = dir / folder, game = dir / folder / "quake dir";
        std::filesystem::create_directories(maps);
        std::filesystem::create_directories(game / gameMaps);
        testsupport::writeText(maps / "e1m1.map", "map");
        testsupport::writeText(maps / "e1m1.bsp", "bsp");
        if (leak)
            testsupport::writeText(maps / "e1m1.pts", "pts");
        // A stand-in compiler that notes how many words it was given and the first, and, as the
        // real one, reads exactly the named file (".map" added to a name without extension).
        testsupport::writeText(dir / "qbsp", "#!/bin/sh\necho \"$#:$1\" >> args.txt\n"
                                             "case \"${1##*/}\" in *.*) f=\"$1\";; *) f=\"$1.map\";; esac\n"
                                             "[ -f \"$f\" ] || { echo \"cannot open $f\"; exit 1; }\n");
        // The script must be executable for the interpreter to run it by name.
        std::filesystem::permissions(dir / "qbsp", std::filesystem::perms::owner_all);
        TBuildChoices bspOnly{1, 0, 0, 0, false, false};
        const auto lines = BuildBatchLines(bspOnly, (maps / "e1m1.map").string(), (game / "quake").string(), "");
        const auto batch = WriteBuildBatch(dir.path(), lines);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Input comes from /dev/null, and both output streams go to out.txt, which the failure
        // messages print.
        plat::BatchInterpreter interpreter(dir.path(), {in, out, out});
        // The batch is named relative to dir, the interpreter's working folder, which is also
        // where the script appends args.txt.
        const int exitCode = interpreter.runFile(batch.filename().string(), {});
        ::close(in);
        ::close(out);
        EXPECT_EQ(exitCode, 0) << testsupport::readText(dir / "out.txt");
        // "1:" proves the quoted path arrived as one word, even with blanks or "&".
        EXPECT_EQ(testsupport::readText(dir / "args.txt"), "1:" + (maps / "e1m1").string() + "\n");
        // The copy must land in the existing folder whatever its case, for example "ID1/MAPS".
        EXPECT_EQ(testsupport::readText(game / gameMaps / "e1m1.bsp"), "bsp");
        if (leak)
            EXPECT_EQ(testsupport::readText(game / gameMaps / "e1m1.pts"), "pts");
        else
            EXPECT_FALSE(std::filesystem::exists(game / gameMaps / "e1m1.pts"));
        EXPECT_EQ(testsupport::readText(dir / "out.txt").find("cannot find"), std::string::npos)
            << testsupport::readText(dir / "out.txt");
        // A single entry in the game folder means the copy created no second, lower-case "id1"
        // beside "ID1".
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game), {}), 1) << "no second maps folder";
        EXPECT_FALSE(std::filesystem::exists(dir / "more")) << "the \"&\" started a second command";
    }
}

// A double quote, a percent sign or a tab in the level path, or a percent sign in the game path,
// makes BuildBatchLines throw rather than write a line.
TEST(Vantor1BuildBatch, NamesTheBatchCannotHoldAreRefused)
{
    TBuildChoices c{1, 1, 1, 0, true, false};
    for (const std::string bad : {"/m/a\"b.map", "/m/100%.map", "/m/a\tb.map"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(BuildBatchLines(c, bad, "/q/quake", ""), vantor::Exception);
    }
    EXPECT_THROW(BuildBatchLines(c, "/m/e1m1.map", "/q%x/quake", ""), vantor::Exception);
    // Paths with blanks are wrapped in quotes. With all choices set the indices are 0-2 compilers,
    // 3-5 copies and pause, 6 cd and 7 run, since there is no drive line.
    const Lines lines = BuildBatchLines(c, "/m m/e1m1.map", "/q q/quake", "-w 1");
    EXPECT_EQ(lines[0], "qBSP  \"/m m/e1m1\"");
    EXPECT_EQ(lines[3], "@copy \"/m m/e1m1.bsp\" \"/q q/id1\\maps\"");
    EXPECT_EQ(lines[6], "cd \"/q q/\"");
    EXPECT_EQ(lines[7], "\"/q q/quake\" +map e1m1 -w 1");
}

// An existing maps folder is found in any case, and a missing one is created in lower case. If
// only "ID1" exists, "maps" is made inside it, and the default location "xxx" gives an empty path.
TEST(Vantor1Settings, GameMapsFolderIsCreatedOrFoundInAnyCase)
{
    testsupport::TempDir dir;
    // An existing folder of any case is used; a missing one is made as the engines name it.
    std::filesystem::create_directories(dir / "quake/ID1/Maps");
    EXPECT_EQ(EnsureGameMapsFolder((dir / "quake/quake.exe").string()), dir / "quake/ID1/Maps");
    EXPECT_EQ(EnsureGameMapsFolder((dir / "other/quake.exe").string()), dir / "other/id1/maps");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "other/id1/maps"));
    EXPECT_FALSE(std::filesystem::exists(dir / "other/ID1"));
    std::filesystem::create_directories(dir / "third/ID1");
    EXPECT_EQ(EnsureGameMapsFolder((dir / "third/quake.exe").string()), dir / "third/ID1/maps");
    EXPECT_TRUE(EnsureGameMapsFolder("xxx").empty());
}
