// The build's batch text and macros, the game sections, and a whole build through the
// batch interpreter with stub compilers.
#include "level-editor/gui/core_build.h"
#include "level-editor/gui/core_games.h"
#include "level-editor/common/vcore/errors.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vantor;
using testsupport::TempDir;

namespace {

// Members are set up in the order they are declared, so tmp exists before the three folders and
// the settings path are made from it. The settings file lives in the program folder.
struct BuildSetup {
    TempDir tmp;
    fs::path prog = tmp / "vantor";
    fs::path quake = tmp / "quake";
    fs::path maps = tmp / "maps";
    plat::ProfileFile ini{prog / "VANTOR.INI"};

    BuildSetup()
    {
        fs::create_directories(prog);
        fs::create_directories(quake);
        fs::create_directories(maps);
    }
};

} // namespace

TEST(BuildMacros, ValuesOfTheWorkedExample)
{
    BuildSetup s;
    s.ini.writeString("game0", "name", "Quake");
    s.ini.writeString("game0", "EXE", (s.quake / "quake.exe").string());
    s.ini.writeString("game0", "MapDir", (s.quake / "id1/maps/").string());

    // The map path is taken apart: file is the path without ".map", map is the bare name, qdir is
    // the program folder, and gdir is the folder that holds the game program.
    TBuildMacros m = ComputeBuildMacros(s.ini, 0, (s.maps / "room1.map").string(), s.prog);
    EXPECT_EQ(m.file, (s.maps / "room1").string());
    EXPECT_EQ(m.map, "room1");
    EXPECT_EQ(m.qdir, s.prog.string());
    // The trailing slash of MapDir is dropped.
    EXPECT_EQ(m.compiledir, (s.quake / "id1/maps").string());
    EXPECT_TRUE(fs::is_directory(s.quake / "id1/maps")) << "the destination folder and its parents are made";
    EXPECT_EQ(m.gexe, (s.quake / "quake.exe").string());
    EXPECT_EQ(m.gdir, s.quake.string());
    // Paths here carry no drive letter, so both drive macros are empty.
    EXPECT_EQ(m.gdrive, "");
    EXPECT_EQ(m.qdrive, "");
    EXPECT_EQ(m.gamenum, "game0");

    // The default template gives the build tool's four arguments.
    EXPECT_EQ(TolvArguments(kDefaultTolvCmdLine, m),
              (std::vector<std::string>{m.file, m.gexe, m.compiledir, "game0"}));
}

TEST(BuildMacros, DefaultsAndRootProgram)
{
    BuildSetup s;
    s.ini.writeString("game1", "name", "Hexen II");
    s.ini.writeString("game1", "EXE", "/h2.exe");
    // Game 1 has no MapDir, and its program sits in the root.
    TBuildMacros m = ComputeBuildMacros(s.ini, 1, "/x/a.map", s.prog);
    EXPECT_EQ(m.gdir, "") << "a program in the root has no folder";
    EXPECT_EQ(m.gamenum, "game1");
    // An unset destination is the folder "xxx", made relative to the program folder.
    EXPECT_EQ(m.compiledir, "xxx");
    EXPECT_TRUE(fs::is_directory(s.prog / "xxx"));

    // No program set: the Windows default path maps under the home folder.
    TBuildMacros d = ComputeBuildMacros(s.ini, 7, "/x/a.map", s.prog);
    EXPECT_EQ(d.gexe, (plat::homeDir() / "xxx.exe").string());
}

TEST(BuildMacros, DestinationThereInAnotherCaseIsUsed)
{
    BuildSetup s;
    // The destination already exists with different letter case.
    fs::create_directories(s.quake / "ID1/MAPS");
    s.ini.writeString("game0", "MapDir", (s.quake / "id1/maps").string());
    TBuildMacros m = ComputeBuildMacros(s.ini, 0, "/x/a.map", s.prog);
    // ComputeBuildMacros finds the folder regardless of letter case and uses it instead of making
    // id1/maps.
    EXPECT_EQ(m.compiledir, (s.quake / "ID1/MAPS").string());
    EXPECT_FALSE(fs::exists(s.quake / "id1")) << "no second maps folder that the game does not read";
}

TEST(BuildMacros, FolderThatCannotBeMadeIsAnError)
{
    BuildSetup s;
    // afile is a plain file, so no folder can be made below it, and ComputeBuildMacros throws.
    testsupport::writeText(s.tmp / "afile", "x");
    s.ini.writeString("game0", "MapDir", (s.tmp / "afile/sub").string());
    EXPECT_THROW(ComputeBuildMacros(s.ini, 0, "/x/a.map", s.prog), plat::FileError);
}

TEST(BuildBatch, LinesExpandedByteForByte)
{
    BuildSetup s;
    s.ini.writeString("game0", "name", "Quake");
    s.ini.writeString("game0", "EXE", "/g/quake/quake.exe");
    s.ini.writeString("game0", "MapDir", (s.tmp / "out").string());
    const char* script[] = {"@echo off", "qbsp <FILE>", "light <file> <File>.bsp", "vis <map>",
                            "copy <file>.bsp <compiledir>", "<gdrive>", "cd <gdir>",
                            "<gexe> +map <map> -<GAMENUM> <qdir> <qdrive>|"};
    for (int i = 0; i < 8; ++i) {
        char key[8];
        // The keys are line00 to line07, the two-digit form that ReadBuildLines reads.
        std::snprintf(key, sizeof key, "line%02d", i);
        s.ini.writeString("game0build", key, script[i]);
    }
    // line08 is missing, so reading stops after eight lines and line09 is skipped.
    s.ini.writeString("game0build", "line09", "after a gap: not read");

    std::vector<std::string> lines;
    ReadBuildLines(s.ini, lines, 0);
    ASSERT_EQ(lines.size(), 8u);
    TBuildMacros m = ComputeBuildMacros(s.ini, 0, "/lv/room1.map", s.prog);
    ExpandBuildMacros(m, lines);
    const std::string out = (s.tmp / "out").string();
    // Macro names match in any letter case. The empty gdrive leaves a blank line, and the empty
    // qdrive leaves "qdir |". Every line, the last one included, ends in CRLF.
    const std::string expected = "@echo off\r\n"
                                 "qbsp /lv/room1\r\n"
                                 "light /lv/room1 /lv/room1.bsp\r\n"
                                 "vis room1\r\n"
                                 "copy /lv/room1.bsp " + out + "\r\n"
                                 "\r\n"
                                 "cd /g/quake\r\n"
                                 "/g/quake/quake.exe +map room1 -game0 " + s.prog.string() + " |\r\n";
    EXPECT_EQ(BatchText(lines), expected);
}

TEST(BuildBatch, InsertedTextIsNotScannedForTheSameMacro)
{
    TBuildMacros m;
    m.file = "/a/<file>";
    m.map = "m";
    m.gamenum = "game0";
    // "<file>" inserted by <file> stays, "<map>" inserted by <file> is replaced later (the
    // angle brackets are redirections to the interpreter, so the value is quoted).
    EXPECT_EQ(ExpandBuildLine("x <file> y", m), "x \"/a/<file>\" y");
    m.file = "/a/<map>";
    // The inserted "<map>" is later replaced by "m", giving "/a/m", and the result is still
    // quoted.
    EXPECT_EQ(ExpandBuildLine("<file>", m), "\"/a/m\"");
}

TEST(BuildBatch, NamesAndPathsAreOneWordOrRefused)
{
    TBuildMacros m;
    m.gamenum = "game0";
    struct Case {
        const char* file;
        const char* line; // "copy <file>.map <map>" expanded, or nullptr when refused
    } const cases[] = {
        {"/maps/room1", "copy /maps/room1.map room1"},
        {"/my maps/room 1", "copy \"/my maps/room 1\".map \"room 1\""},
        {"/maps/a&b", "copy \"/maps/a&b\".map \"a&b\""},
        {"/maps/x|del y", "copy \"/maps/x|del y\".map \"x|del y\""},
        {"/maps/a,b=c", "copy \"/maps/a,b=c\".map \"a,b=c\""},
        {"/maps/say\"hi", nullptr},
        {"/maps/100%", nullptr},
        {"/maps/line\nbreak", nullptr},
    };
    for (const Case& c : cases) {
        m.file = c.file;
        m.map = plat::extractFileName(c.file);
        if (c.line) {
            EXPECT_EQ(ExpandBuildLine("copy <file>.map <map>", m), c.line);
        } else {
            try {
                ExpandBuildLine("copy <file>.map <map>", m);
                ADD_FAILURE() << c.file;
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            }
            // A line that does not use the value is not refused.
            EXPECT_EQ(ExpandBuildLine("echo <gamenum>", m), "echo game0");
        }
    }
    // Empty values (the drives) stay empty words; a macro the script quotes itself is not
    // quoted twice.
    EXPECT_EQ(ExpandBuildLine("<qdrive>", m), "");
    m.file = "/my maps/a";
    EXPECT_EQ(ExpandBuildLine("vis \"<FILE>\" <file> \"x <file>.bsp\"", m),
              "vis \"/my maps/a\" \"/my maps/a\" \"x /my maps/a.bsp\"");
}

TEST(BuildBatch, ToolArgumentsKeepBlanksInsidePaths)
{
    TBuildMacros m;
    m.file = "/home/u/my maps/room1";
    m.gexe = "/home/u/hexen ii/h2.exe";
    m.compiledir = "/home/u/hexen ii/data1/maps";
    m.gamenum = "game1";
    // The template is split on blanks, but each macro value stays one argument: the double blank
    // makes no empty argument, the quotes around <compiledir> are dropped, and ";rm" stays glued
    // to the last argument as plain text.
    auto args = TolvArguments("<file>  <gEXE> \"<compiledir>\" <gamenum>;rm", m);
    EXPECT_EQ(args, (std::vector<std::string>{m.file, m.gexe, m.compiledir, "game1;rm"}));
}

TEST(GameSections, WrittenSectionsReadBackAndOldKeysGo)
{
    BuildSetup s;
    // An installer-like section with an extra archive and a longer script than the new one.
    s.ini.writeString("game0", "name", "Quake");
    s.ini.writeString("game0", "wadfile0", "a.wad");
    s.ini.writeString("game0", "wadfile1", "b.wad");
    s.ini.writeString("game0", "stray", "1");
    s.ini.writeString("game0build", "line00", "one");
    s.ini.writeString("game0build", "line01", "two");
    s.ini.writeString("game1", "name", "Hexen II");

    // An unset palette reads as "qpal.lmp", and wadfile0, wadfile1, ... are read in order.
    TGameSettings g = ReadGameSettings(s.ini, 0, s.prog);
    EXPECT_EQ(g.name, "Quake");
    EXPECT_EQ(g.palette, "qpal.lmp");
    EXPECT_EQ(g.wadFiles, (std::vector<std::string>{"a.wad", "b.wad"}));
    g.wadFiles = {"c.wad"};
    g.buildLines = {"only"};
    g.tolvbuild = true;
    g.exe = "/q/quake.exe";
    // Writing replaces the game's sections, so keys not in the settings (wadfile1, stray, line01)
    // are gone afterwards.
    WriteGameSettings(s.ini, 0, g);

    EXPECT_FALSE(s.ini.valueExists("game0", "wadfile1"));
    EXPECT_FALSE(s.ini.valueExists("game0", "stray"));
    EXPECT_FALSE(s.ini.valueExists("game0build", "line01"));
    EXPECT_EQ(s.ini.readString("game0", "tolvbuild", ""), "1");
    TGameSettings back = ReadGameSettings(s.ini, 0, s.prog);
    EXPECT_EQ(back.wadFiles, g.wadFiles);
    EXPECT_EQ(back.buildLines, g.buildLines);
    EXPECT_EQ(back.exe, "/q/quake.exe");
    EXPECT_TRUE(back.tolvbuild);
    // ScanGames lists the game names in index order.
    EXPECT_EQ(ScanGames(s.ini), (std::vector<std::string>{"Quake", "Hexen II"}));
    EXPECT_EQ(s.ini.readString("game1", "name", ""), "Hexen II") << "other games untouched";
}

TEST(GameSections, PaletteFallsBackToTheProgramsPalette)
{
    BuildSetup s;
    s.ini.writeString("game0", "name", "Quake");
    bool replaced = false;
    // With no palette set and no such file in the program folder, the name stays bare and replaced
    // stays false.
    EXPECT_EQ(ReadGameSettings(s.ini, 0, s.prog, &replaced).palette, "qpal.lmp");
    EXPECT_FALSE(replaced);
    testsupport::writeText(s.prog / "QPAL.LMP", std::string(768, '\0'));
    // Once QPAL.LMP exists in the program folder, it is found regardless of letter case, its full
    // path is used, and replaced becomes true.
    EXPECT_EQ(ReadGameSettings(s.ini, 0, s.prog, &replaced).palette, (s.prog / "QPAL.LMP").string());
    EXPECT_TRUE(replaced);
}

TEST(GameSections, AtMostOneHundredBuildLines)
{
    BuildSetup s;
    TGameSettings g;
    g.name = "Quake";
    // 105 lines are written, but only line00 to line99 come back, so the last line read is "echo
    // 99".
    for (int i = 0; i < 105; ++i)
        g.buildLines.push_back("echo " + std::to_string(i));
    WriteGameSettings(s.ini, 0, g);
    std::vector<std::string> lines;
    ReadBuildLines(s.ini, lines, 0);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.back(), "echo 99");
}

// A whole build: the batch written from the game's lines runs stub compilers through the
// interpreter; each stub records its arguments.
TEST(BuildRun, StubCompilersRunThroughTheInterpreter)
{
    BuildSetup s;
    const fs::path bin = s.tmp / "tools";
    fs::create_directories(bin);
    for (const char* tool : {"qbsp", "light", "vis"}) {
        const fs::path p = bin / tool;
        // Each stub writes its arguments, one per word and joined by blanks, to a file named after
        // the path it was run as, with ".args" added.
        testsupport::writeText(p, std::string("#!/bin/sh\necho \"$@\" > \"$0.args\"\n"));
        ::chmod(p.c_str(), 0755);
    }
    s.ini.writeString("game0", "name", "Quake");
    s.ini.writeString("game0", "MapDir", (s.tmp / "out").string());
    s.ini.writeString("game0build", "line00", "@echo off");
    // The command is spelled QBSP, yet the check below reads qbsp.args, so the lower-case stub is
    // what ran.
    s.ini.writeString("game0build", "line01", (bin / "QBSP").string() + " <file>");
    s.ini.writeString("game0build", "line02", (bin / "light").string() + " -extra <map>");
    // If light fails, the batch skips vis; the vis.args check shows that it did not.
    s.ini.writeString("game0build", "line03", "if errorlevel 1 goto fail");
    s.ini.writeString("game0build", "line04", (bin / "vis").string() + " \"<compiledir>\" <gamenum>");
    s.ini.writeString("game0build", "line05", ":fail");

    std::vector<std::string> lines;
    ReadBuildLines(s.ini, lines, 0);
    // The map name holds a blank, which the quoting rules above must keep inside one argument.
    ExpandBuildMacros(ComputeBuildMacros(s.ini, 0, (s.maps / "room 1.map").string(), s.prog), lines);
    // The batch is always written as qbuild.bat in the program folder.
    const fs::path batch = WriteBatchFile(s.prog, BatchText(lines));
    EXPECT_EQ(batch.filename(), "qbuild.bat");

    // With no terminal named, the command is just the interpreter and the batch name.
    std::vector<std::string> argv = BatchCommand(fs::path(SUITE_BIN_DIR) / "batrun", "");
    ASSERT_EQ(argv.size(), 2u);
    // batrun runs in the program folder as the build does.
    std::string out;
    int rc = -1;
    {
        // The batch name is relative, so the interpreter runs inside the program folder; the old
        // working folder comes back when the block ends.
        testsupport::ScopedCwd inProgram(s.prog);
        rc = testsupport::runProgram(argv, &out);
    }
    EXPECT_EQ(rc, 0) << out;
    // "<file>" holds a blank and still reaches each compiler as one argument.
    EXPECT_EQ(testsupport::readText(bin / "qbsp.args"), (s.maps / "room 1").string() + "\n");
    EXPECT_EQ(testsupport::readText(bin / "light.args"), "-extra room 1\n");
    EXPECT_EQ(testsupport::readText(bin / "vis.args"), (s.tmp / "out").string() + " game0\n");
}

TEST(BuildRun, BatchCommandInATerminal)
{
    // With a terminal, the interpreter runs through its -e option, and --hold is passed to the
    // interpreter ahead of the batch name.
    EXPECT_EQ(BatchCommand("/b/batrun", "x-terminal-emulator"),
              (std::vector<std::string>{"x-terminal-emulator", "-e", "/b/batrun", "--hold", "qbuild.bat"}));
    EXPECT_EQ(BatchCommand("/b/batrun", ""), (std::vector<std::string>{"/b/batrun", "qbuild.bat"}));
}

namespace {

// Three games: game 0 with archives and a template folder, game 1 using WAL textures from a folder
// that does not exist, and game 2 whose palette is missing. The steps only record each call in
// log.
struct GameChange {
    BuildSetup s;
    TGameState state;
    TGameChangeSteps steps;
    std::vector<std::string> log;
    bool empty = false;

    GameChange()
    {
        testsupport::writeText(s.tmp / "pal.lmp", std::string(768, '\0'));
        s.ini.writeString("game0", "name", "Quake");
        s.ini.writeString("game0", "palette", (s.tmp / "pal.lmp").string());
        s.ini.writeString("game0", "wadfile0", "/w/a.wad");
        // The drive-letter path is expected to turn into a path under the home folder.
        s.ini.writeString("game0", "wadfile1", "c:\\quake\\b.wad");
        s.ini.writeString("game0", "EntDir", "/t/entity/");
        s.ini.writeString("game1", "name", "Quake II");
        s.ini.writeString("game1", "palette", (s.tmp / "pal.lmp").string());
        s.ini.writeString("game1", "walformat", "1");
        s.ini.writeString("game1", "smalltex", "1");
        s.ini.writeString("game1", "waldir", (s.tmp / "nowhere").string());
        s.ini.writeString("game2", "name", "Broken");
        s.ini.writeString("game2", "palette", (s.tmp / "missing.lmp").string());
        steps.loadPalette = [this](const std::string& p) { log.push_back("palette " + p); };
        steps.loadWalFolder = [this](const std::string& d) { log.push_back("wal " + d); };
        steps.loadWad = [this](const std::string& w) { log.push_back("wad " + w); };
        // texturesEmpty reports the flag the test sets, which lets it force the warning path.
        steps.texturesEmpty = [this] { return empty; };
        steps.warnTextures = [this] { log.push_back("warning"); };
        steps.setTemplateFolders = [this](const std::string& e, const std::string& g) {
            log.push_back("folders " + e + " " + g);
        };
    }
};

} // namespace

TEST(GameChange, LoadsTheGamesTexturesAndDeletesTheWorkArchive)
{
    GameChange g;
    testsupport::writeText(g.s.prog / "VantorMain.WAD", "old");
    // The calls come in this order: palette, each archive in order, then the template folders.
    // EntDir loses its trailing slash, and the group folder is "./group". The old work archive is
    // deleted, the stored name is lower case, and large thumbnails are on because smalltex is not
    // set.
    EXPECT_TRUE(SelectGame(g.s.ini, 0, g.state, g.s.prog, g.steps));
    EXPECT_EQ(g.log, (std::vector<std::string>{"palette " + (g.s.tmp / "pal.lmp").string(), "wad /w/a.wad",
                                               "wad " + (plat::homeDir() / "quake/b.wad").string(),
                                               "folders /t/entity ./group"}));
    EXPECT_FALSE(fs::exists(g.s.prog / "VantorMain.WAD"));
    EXPECT_EQ(g.state.index, 0);
    EXPECT_EQ(g.state.name, "quake");
    EXPECT_FALSE(g.state.quake2);
    EXPECT_TRUE(g.state.largeThumbnails);

    // The current game again: nothing at all.
    g.log.clear();
    // Selecting the index already current returns false and calls no step.
    EXPECT_FALSE(SelectGame(g.s.ini, 0, g.state, g.s.prog, g.steps));
    EXPECT_TRUE(g.log.empty());
}

TEST(GameChange, MissingSectionWalFolderAndPalette)
{
    GameChange g;
    // A game without a section is game 0.
    SelectGame(g.s.ini, 3, g.state, g.s.prog, g.steps);
    EXPECT_EQ(g.state.index, 0);

    // WAL textures from a folder that is not there: none loaded, the warning shown.
    g.log.clear();
    g.empty = true;
    // walformat makes game 1 count as quake2, and smalltex turns large thumbnails off. With the
    // texture list empty, the log holds palette, warning and folders, in that order.
    SelectGame(g.s.ini, 1, g.state, g.s.prog, g.steps);
    EXPECT_TRUE(g.state.quake2);
    EXPECT_FALSE(g.state.largeThumbnails);
    ASSERT_EQ(g.log.size(), 3u);
    EXPECT_EQ(g.log[1], "warning");

    // No game configured at all: no game, nothing loaded.
    {
        GameChange none;
        none.s.ini.eraseSection("game0");
        none.s.ini.eraseSection("game1");
        none.s.ini.eraseSection("game2");
        // With no game section at all, the index becomes -1, no step is called, and the result is
        // false.
        EXPECT_FALSE(SelectGame(none.s.ini, 0, none.state, none.s.prog, none.steps));
        EXPECT_EQ(none.state.index, -1);
        EXPECT_TRUE(none.log.empty());
    }

    // A missing palette: only the index changes.
    g.log.clear();
    // Game 2's palette is missing: the index moves to 2, the name stays the one game 1 left, and
    // no step runs.
    EXPECT_FALSE(SelectGame(g.s.ini, 2, g.state, g.s.prog, g.steps));
    EXPECT_EQ(g.state.index, 2);
    EXPECT_EQ(g.state.name, "quake ii");
    EXPECT_TRUE(g.log.empty());
}
