// The build batch "TOLVBUILD.BAT": its lines by mode and switch.
#include "build-tool/BuildModel.h"

#include "testsupport/testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tolvh2;

namespace {

// The documented example laid out under a temporary folder T: tools in T/TOOLS/HEXEN2, the
// game T/HEXEN2/H2.EXE, the map T/HEXEN2/DATA1/MAPS/MYLEVEL.MAP.
struct Example {
    testsupport::TempDir tmp;
    // The base path that the expected batch lines are built from.
    std::string t = tmp.path().string();
    TBuildModel m;

    Example()
    {
        fs::create_directories(tmp / "TOOLS/HEXEN2");
        fs::create_directories(tmp / "HEXEN2/DATA1/MAPS");
        // Each stub holds one byte so that it exists on disk; the tool names are looked up there
        // and take the spelling found.
        for (const char* f : {"TOOLS/HEXEN2/QBSP.EXE", "TOOLS/HEXEN2/LIGHT.EXE", "TOOLS/HEXEN2/VIS.EXE",
                              "HEXEN2/H2.EXE", "HEXEN2/DATA1/MAPS/MYLEVEL.MAP"})
            testsupport::writeText(tmp / f, "x");
        m.values.programFolder = t + "/TOOLS";
        m.values.workFolder = t + "/TOOLS";
        m.values.mapFile = t + "/HEXEN2/DATA1/MAPS/MYLEVEL.MAP";
        m.values.gameExe = t + "/HEXEN2/H2.EXE";
        m.values.outputDir = t + "/HEXEN2/DATA1/MAPS";
        // Reset first, so that only the two switches set next differ from the defaults.
        m.switches = {};
        m.switches.errorChecking = true;
        m.switches.gameOpt = false;
        // Program path, map, game, output folder and settings section, as the batch's first line
        // echoes them.
        m.commandLine = {"/opt/tolv/tolvh2", m.values.mapFile, m.values.gameExe, m.values.outputDir, "game2"};
    }
    std::string echoLine() const
    {
        // The expected echo line ends with two blanks after the section before CR LF, byte for
        // byte as the model writes it.
        return "@Echo /opt/tolv/tolvh2 " + m.values.mapFile + " " + m.values.gameExe + " " + m.values.outputDir +
               " game2  \r\n";
    }
};

// The error check expected after each step that can fail.
const char* kCheck = "if errorlevel 1 goto ErrorExit\r\n";

} // namespace

TEST(TolvBatch, DocumentedExampleByteForByte)
{
    Example e;
    const std::string& t = e.t;
    // The map path without its extension, which the LIGHT, VIS, copy and del lines use.
    std::string stem = t + "/HEXEN2/DATA1/MAPS/MYLEVEL";
    std::string expected = e.echoLine() + "@Prompt $g\r\n" +
                           // The default tool names "hexen2\qBSP.exe" take their spelling on disk.
                           t + "/TOOLS/HEXEN2/QBSP.EXE " + stem + ".MAP \r\n" + kCheck +
                           t + "/TOOLS/HEXEN2/LIGHT.EXE " + stem + " \r\n" + kCheck +
                           t + "/TOOLS/HEXEN2/VIS.EXE -fast -level 4 " + stem + " \r\n" + kCheck +
                           "copy " + stem + ".bsp " + t + "/HEXEN2/DATA1/MAPS\r\n" + kCheck +
                           "copy " + stem + ".pts " + t + "/HEXEN2/DATA1/MAPS\r\n" +
                           "del " + stem + ".h?\r\n" +
                           "pause\r\n" +
                           "cd " + t + "/HEXEN2\r\n" +
                           t + "/HEXEN2/H2.EXE +map MYLEVEL \r\n" +
                           "exit\r\n:ErrorExit\r\n@echo ERROR DETECTED. Review the log above then hit enter.\r\npause\r\n";
    EXPECT_EQ(e.m.BatchText(), expected);

    // Written into the work folder under its documented name, replacing an older one.
    testsupport::writeText(e.tmp / "TOOLS/TOLVBUILD.BAT", "old contents that are longer than nothing");
    e.m.WriteBatchFile();
    EXPECT_EQ(e.m.values.batchFile, t + "/TOOLS/TOLVBUILD.BAT");
    EXPECT_EQ(testsupport::readText(e.tmp / "TOOLS/TOLVBUILD.BAT"), expected);
}

TEST(TolvBatch, NothingCompiledAndNoErrorChecks)
{
    Example e;
    const std::string& t = e.t;
    std::string stem = t + "/HEXEN2/DATA1/MAPS/MYLEVEL";
    // Mode 0 leaves out that compile step entirely, as the expected text shows.
    e.m.switches.bspMode = e.m.switches.lightMode = e.m.switches.visMode = 0;
    e.m.switches.errorChecking = false;
    e.m.switches.pause = false;
    e.m.switches.runGame = false;
    // Without pause, game run or error checks there is no pause, cd, game line, exit or ErrorExit
    // block.
    EXPECT_EQ(e.m.BatchText(), e.echoLine() + "@Prompt $g\r\n" + "copy " + stem + ".bsp " + t +
                                   "/HEXEN2/DATA1/MAPS\r\ncopy " + stem + ".pts " + t + "/HEXEN2/DATA1/MAPS\r\ndel " +
                                   stem + ".h?\r\n");

    // With error checks on, only the copy of the compiled level carries one.
    e.m.switches.errorChecking = true;
    std::string text = e.m.BatchText();
    // The first check must start right where the .bsp copy line ends.
    EXPECT_EQ(text.find(kCheck), text.find("copy " + stem + ".bsp") + ("copy " + stem + ".bsp " + t + "/HEXEN2/DATA1/MAPS\r\n").size());
    // Searching again from just after the first check finds no other one.
    EXPECT_EQ(text.find(kCheck, text.find(kCheck) + 1), std::string::npos);
}

TEST(TolvBatch, ModesOptionsAndGameLine)
{
    Example e;
    const std::string& t = e.t;
    std::string stem = t + "/HEXEN2/DATA1/MAPS/MYLEVEL";
    // These modes give "-onlyents" for the map compiler, "-extra" for LIGHT, and "-level 2"
    // without "-fast" for VIS.
    e.m.switches.bspMode = 1;
    e.m.switches.lightMode = 2;
    e.m.switches.visMode = 2;
    e.m.switches.visLevel = 2;
    e.m.values.optBsp = "-verbose";
    e.m.values.optLight = "-threads 2";
    e.m.values.optVis = "-v";
    e.m.values.optExe = "-width 640";
    // The trailing separator is expected to vanish from the copy target, as the .pts line below
    // checks.
    e.m.values.outputDir = t + "/HEXEN2/portals/MAPS/"; // trailing separator is dropped
    e.m.switches.gameOpt = true;
    std::string text = e.m.BatchText();
    EXPECT_NE(text.find("\r\n" + t + "/TOOLS/HEXEN2/QBSP.EXE -onlyents " + stem + ".MAP -verbose\r\n" + kCheck), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + t + "/TOOLS/HEXEN2/LIGHT.EXE -extra " + stem + " -threads 2\r\n" + kCheck), std::string::npos);
    EXPECT_NE(text.find("\r\n" + t + "/TOOLS/HEXEN2/VIS.EXE -level 2 " + stem + " -v\r\n" + kCheck), std::string::npos);
    EXPECT_NE(text.find("\r\ncopy " + stem + ".pts " + t + "/HEXEN2/portals/MAPS\r\n"), std::string::npos);
    // The game name comes from the folder above MAPS, here "portals".
    EXPECT_NE(text.find("\r\n" + t + "/HEXEN2/H2.EXE -game portals +map MYLEVEL -width 640\r\n"), std::string::npos);

    // An output folder that is not a MAPS folder gives no "-game <INVALID PATH>", which the
    // interpreter would read as redirections.
    e.m.values.outputDir = t + "/HEXEN2/portals";
    text = e.m.BatchText();
    EXPECT_EQ(text.find("-game"), std::string::npos);
    EXPECT_EQ(text.find('<'), std::string::npos);
    EXPECT_NE(text.find("\r\n" + t + "/HEXEN2/H2.EXE +map MYLEVEL -width 640\r\n"), std::string::npos);

    // Every line ends with CR LF.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r');
        }
}

TEST(TolvBatch, NamesWithBlanksAndCommandCharactersAreQuoted)
{
    testsupport::TempDir tmp;
    std::string t = tmp.path().string();
    TBuildModel m;
    m.values.programFolder = t + "/tool folder";
    m.values.bspTool = t + "/my tools/qbsp";
    m.values.lightTool = t + "/tools/light";
    m.values.visTool = t + "/tools/vis";
    // "&" and "|" would split or pipe the command unless quoted.
    m.values.mapFile = t + "/maps/a&b|c.map";
    m.values.gameExe = t + "/Hexen 2/h2";
    m.values.outputDir = t + "/Hexen 2/my game/maps";
    m.switches.gameOpt = true;
    std::string text = m.BatchText();
    std::string stem = t + "/maps/a&b|c";
    EXPECT_NE(text.find("\r\n\"" + t + "/my tools/qbsp\" \"" + stem + ".map\" \r\n"), std::string::npos) << text;
    // The LIGHT tool path has no special characters and stays bare, while the stem with "&" and
    // "|" is quoted.
    EXPECT_NE(text.find("\r\n" + t + "/tools/light \"" + stem + "\" \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ncopy \"" + stem + ".bsp\" \"" + t + "/Hexen 2/my game/maps\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ndel \"" + stem + ".h?\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ncd \"" + t + "/Hexen 2\"\r\n"), std::string::npos);
    // Both the game name with a blank and the map name with command characters are quoted.
    EXPECT_NE(text.find("\r\n\"" + t + "/Hexen 2/h2\" -game \"my game\" +map \"a&b|c\" \r\n"), std::string::npos);

    // A name that no quoting can carry is refused, and no file is written.
    m.values.workFolder = t;
    // A double quote, a percent sign and an embedded CR LF each make BatchArg throw.
    for (const char* bad : {"/maps/a\"b.map", "/maps/100%.map", "/maps/a\r\nexit\r\n.map"}) {
        m.values.mapFile = t + bad;
        EXPECT_THROW(m.WriteBatchFile(), BatchError) << bad;
        EXPECT_FALSE(fs::exists(tmp / "TOLVBUILD.BAT"));
    }
}

TEST(TolvBatch, QuotingByTable)
{
    // Plain paths, even with "?", pass through unchanged.
    EXPECT_EQ(BatchArg("/a/b.map"), "/a/b.map");
    EXPECT_EQ(BatchArg("/a/b?.h?"), "/a/b?.h?");
    EXPECT_EQ(BatchArg("a b"), "\"a b\"");
    EXPECT_EQ(BatchArg("a>b"), "\"a>b\"");
    // An empty argument becomes a quoted empty word, so it is not lost.
    EXPECT_EQ(BatchArg(""), "\"\"");
    EXPECT_THROW(BatchArg("a\"b"), BatchError);
    EXPECT_THROW(BatchArg("a\nb"), BatchError);
}
