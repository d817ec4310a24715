// Settings in the registry store, validation before a build, and the level editor's MapDir.
#include "build-tool/BuildModel.h"

#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/registry.h"
#include "testsupport/testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tolvh2;

namespace {

// A private registry store for each test.
class TolvSettings : public ::testing::Test {
protected:
    // Members are built in declaration order, so config exists before configEnv reads its path;
    // each test gets an empty store.
    testsupport::TempDir config;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", config.path().string()};
};

} // namespace

TEST_F(TolvSettings, FirstStartDefaults)
{
    TBuildModel m;
    // Preset to show that a value missing from the store overwrites it with an empty string.
    m.values.gameExe = "from the command line"; // a missing value reads as empty
    m.LoadSettings();
    EXPECT_EQ(m.switches.bspMode, 2);
    EXPECT_EQ(m.switches.lightMode, 1);
    EXPECT_EQ(m.switches.visMode, 1);
    EXPECT_EQ(m.switches.visLevel, 4);
    EXPECT_TRUE(m.switches.pause);
    EXPECT_TRUE(m.switches.runGame);
    EXPECT_EQ(m.values.bspTool, "hexen2/qBSP.exe");
    EXPECT_EQ(m.values.lightTool, "hexen2/LIGHT.exe");
    EXPECT_EQ(m.values.visTool, "hexen2/VIS.exe");
    EXPECT_EQ(m.values.gameExe, "");
    // The caption is computed from an empty output folder, which gives no game name.
    EXPECT_EQ(m.gameOptCaption, "Include: -GAME <INVALID PATH>");
}

TEST_F(TolvSettings, RoundTripWithTypes)
{
    TBuildModel a;
    a.values.gameExe = "/g/h2";
    a.values.outputDir = "/g/portals/maps";
    a.values.bspTool = "/t/qbsp";
    a.values.optVis = "-v";
    a.switches.bspMode = 0;
    a.switches.lightMode = 2;
    a.switches.visMode = 2;
    a.switches.visLevel = 3;
    a.switches.errorChecking = true;
    a.switches.pause = false;
    a.switches.runGame = false;
    a.switches.logToFile = true;
    a.SaveSettings();

    // The saved values are read back directly to check their stored types and names.
    plat::RegistryKey key(kRegistryKey);
    EXPECT_EQ(key.readInteger("VISLevel"), std::optional<std::int32_t>(3));
    EXPECT_EQ(key.readInteger("BATPause"), std::optional<std::int32_t>(0));
    EXPECT_EQ(key.readString("sCLCDir"), std::optional<std::string>("/g/portals/maps"));
    EXPECT_FALSE(key.readString("BSPMode").has_value()) << "integers are stored as integers";
    // A value with an empty name is also written by SaveSettings.
    EXPECT_TRUE(key.readString("").has_value()) << "the unnamed value";

    TBuildModel b;
    b.LoadSettings();
    EXPECT_EQ(b.values.gameExe, "/g/h2");
    EXPECT_EQ(b.values.outputDir, "/g/portals/maps");
    // The caption comes from the output folder: "/g/portals/maps" names the game folder "portals".
    EXPECT_EQ(b.gameOptCaption, "Include: -GAME portals");
    EXPECT_EQ(b.values.bspTool, "/t/qbsp");
    EXPECT_EQ(b.values.optVis, "-v");
    EXPECT_EQ(b.switches.bspMode, 0);
    EXPECT_EQ(b.switches.lightMode, 2);
    EXPECT_EQ(b.switches.visMode, 2);
    EXPECT_EQ(b.switches.visLevel, 3);
    EXPECT_TRUE(b.switches.errorChecking);
    EXPECT_FALSE(b.switches.pause);
    EXPECT_FALSE(b.switches.runGame);
    EXPECT_TRUE(b.switches.logToFile);
    // logFlag follows the logToFile switch when loading.
    EXPECT_TRUE(b.values.logFlag);
}

TEST_F(TolvSettings, UnreadableShortAndOutOfRangeValues)
{
    plat::RegistryKey key(kRegistryKey);
    key.writeString("sQBSP", "q:");            // too short to be a tool path
    key.writeString("sLIGHT", "hexen2\\light"); // "\" read from a setting is a separator
    key.writeInteger("sCLGExe", 5);             // a string of another type stays as it was
    key.writeInteger("BSPMode", 7);             // no such item: the default
    key.writeInteger("VISLevel", 0);
    key.writeString("VISMode", "2");            // wrong type: the default
    key.writeInteger("ConsoleMode", 1);
    key.writeInteger("LogToFile", 1);

    TBuildModel m;
    m.values.gameExe = "/from/args/h2";
    m.LoadSettings();
    // "q:" is too short to be a tool path, so the default stays.
    EXPECT_EQ(m.values.bspTool, "hexen2/qBSP.exe");
    EXPECT_EQ(m.values.lightTool, "hexen2/light");
    EXPECT_EQ(m.values.gameExe, "/from/args/h2");
    EXPECT_EQ(m.switches.bspMode, 2);
    // VISLevel 0 is outside the accepted range, so the default 4 is used.
    EXPECT_EQ(m.switches.visLevel, 4);
    EXPECT_EQ(m.switches.visMode, 1);
    // Console mode and logging are never both on.
    EXPECT_TRUE(m.switches.consoleMode);
    EXPECT_FALSE(m.switches.logToFile);
    EXPECT_FALSE(m.values.logFlag);

    // Turning logging on turns console mode off, and the reverse; logFlag follows logging each
    // time.
    m.ToggleLogToFile();
    EXPECT_TRUE(m.switches.logToFile);
    EXPECT_FALSE(m.switches.consoleMode);
    EXPECT_TRUE(m.values.logFlag);
    m.ToggleConsoleMode();
    EXPECT_TRUE(m.switches.consoleMode);
    EXPECT_FALSE(m.switches.logToFile);
    EXPECT_FALSE(m.values.logFlag);
}

namespace {

// A game tree under T: T/h2/h2 (the game), T/h2/data1/maps, T/tools/{qbsp,light,vis}, T/prog.
struct Tree {
    // tmp is declared before t, which is built from its path; oldCwd is captured at construction
    // and restored by the destructor.
    testsupport::TempDir tmp;
    std::string t = tmp.path().string();
    TBuildModel m;
    plat::ScriptedPrompts prompts;
    fs::path oldCwd = fs::current_path(); // validation changes into the work folder
    ~Tree() { fs::current_path(oldCwd); }
    Tree()
    {
        fs::create_directories(tmp / "h2/data1/maps");
        fs::create_directories(tmp / "tools");
        fs::create_directories(tmp / "prog");
        for (const char* f : {"h2/h2", "tools/qbsp", "tools/light", "tools/vis", "h2/data1/maps/lvl.map"})
            testsupport::writeText(tmp / f, "x");
        // The program folder and the work folder are the same folder here.
        m.values.programFolder = m.values.workFolder = t + "/prog";
        m.values.bspTool = t + "/tools/qbsp";
        m.values.lightTool = t + "/tools/light";
        m.values.visTool = t + "/tools/vis";
        m.values.mapFile = t + "/h2/data1/maps/lvl.map";
        m.values.gameExe = t + "/h2/h2";
        m.values.outputDir = t + "/h2/data1/maps";
        m.values.section = "game2";
    }
    // Only the text of each message the prompts recorded, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> r;
        for (const auto& a : prompts.asked)
            r.push_back(a.text);
        return r;
    }
};

} // namespace

TEST(TolvValidate, AllPresentPasses)
{
    Tree tr;
    // The output folder is given in other case and with a trailing slash; validation rewrites it
    // in the spelling on disk and keeps the slash.
    tr.m.values.outputDir = tr.t + "/H2/DATA1/MAPS/"; // rebuilt in its spelling on disk
    EXPECT_TRUE(tr.m.ValidateSettings(tr.prompts));
    EXPECT_TRUE(tr.prompts.asked.empty());
    EXPECT_EQ(tr.m.values.outputDir, tr.t + "/h2/data1/maps/");
}

TEST(TolvValidate, MissingToolsAndMap)
{
    Tree tr;
    fs::remove(tr.tmp / "tools/light");
    fs::remove(tr.tmp / "tools/vis");
    fs::remove(tr.tmp / "h2/data1/maps/lvl.map");
    // Each file chooser takes the next entry: the first (LIGHT) gets the qbsp path, and the second
    // (VIS) is cancelled with nullopt.
    tr.prompts.files = {std::optional<std::string>(tr.t + "/tools/qbsp"), std::nullopt};
    EXPECT_FALSE(tr.m.ValidateSettings(tr.prompts));
    // Messages use "\r" as their line break; the second one, with the "LIGHT/RAD" text, is the one
    // raised for the VIS tool, as the chooser captions show.
    std::vector<std::string> expected = {
        "Can not find LIGHT program.\rYou will be prompted for a full path and file name.",
        "Can not find LIGHT/RAD program.\rYou will be prompted for a full path and file name.",
        "Can not find MAP file specified in \"Map Name for input\".\r" + tr.t + "/h2/data1/maps/lvl.map",
    };
    EXPECT_EQ(tr.texts(), expected);
    EXPECT_EQ(tr.prompts.chooserCaptions,
              (std::vector<std::string>{"Choose the LIGHT tool to use", "Choose the VIS tool to use"}));
    EXPECT_EQ(tr.m.values.lightTool, tr.t + "/tools/qbsp"); // the chosen file
    EXPECT_EQ(tr.m.values.visTool, tr.t + "/tools/vis");    // cancelled: unchanged
    // One beep for each of the three messages.
    EXPECT_EQ(tr.prompts.beeps, 3);
}

TEST(TolvValidate, GameProgramChooserAndPathWarning)
{
    Tree tr;
    fs::remove(tr.tmp / "h2/h2");
    // With the game program missing and its chooser cancelled, validation fails at once.
    EXPECT_FALSE(tr.m.ValidateSettings(tr.prompts)) << "cancelled game chooser ends the validation";
    EXPECT_EQ(tr.prompts.chooserCaptions, std::vector<std::string>{"Select HEXEN2 game executable file"});

    Tree tr2;
    fs::create_directories(tr2.tmp / "other");
    testsupport::writeText(tr2.tmp / "other/h2x", "x");
    fs::remove(tr2.tmp / "h2/h2");
    tr2.prompts.files = {std::optional<std::string>(tr2.t + "/other/h2x")};
    // A chosen game program outside the output folder's tree still passes, but with a warning that
    // names the program's folder.
    EXPECT_TRUE(tr2.m.ValidateSettings(tr2.prompts));
    EXPECT_EQ(tr2.texts(), std::vector<std::string>{
                               "WARNING! The Game Path for output is not a\rsubdirectory of the Hexen2 game executable "
                               "file at\r" + tr2.t + "/other/\r\rYou may not be able to run this map in Hexen2."});
}

TEST(TolvValidate, MissingOutputFolder)
{
    {
        Tree tr;
        tr.m.values.outputDir = tr.t + "/h2/portals";
        tr.prompts.answers = {plat::PromptAnswer::No};
        // Answering No to creating the output folder fails validation and creates nothing.
        EXPECT_FALSE(tr.m.ValidateSettings(tr.prompts));
        ASSERT_EQ(tr.prompts.asked.size(), 1u);
        EXPECT_EQ(tr.prompts.asked[0].text, "Game Path for output does not exist.\rDo you want to create it now?");
        EXPECT_EQ(tr.prompts.asked[0].buttons, plat::PromptButtons::YesNo);
        EXPECT_FALSE(fs::exists(tr.tmp / "h2/portals"));
    }
    {
        Tree tr;
        tr.m.values.outputDir = tr.t + "/h2/portals";
        tr.prompts.answers = {plat::PromptAnswer::Yes};
        EXPECT_TRUE(tr.m.ValidateSettings(tr.prompts));
        EXPECT_TRUE(fs::is_directory(tr.tmp / "h2/portals"));
    }
    {
        // Only the last folder is created; when its parent is missing as well, validation fails
        // with a message naming the full path.
        Tree tr; // one level only: a missing parent makes it fail
        tr.m.values.outputDir = tr.t + "/h2/portals/maps";
        tr.prompts.answers = {plat::PromptAnswer::Yes};
        EXPECT_FALSE(tr.m.ValidateSettings(tr.prompts));
        EXPECT_EQ(tr.texts().back(), "Game Path for output can not be created.\r" + tr.t + "/h2/portals/maps");
        EXPECT_FALSE(fs::exists(tr.tmp / "h2/portals"));
    }
}

TEST(TolvMapDir, RewriteKeepsEveryOtherKey)
{
    // CRLF line ends, with MapDir appearing in three sections, so a rewrite that touched the wrong
    // section or key would show.
    const std::string ini = "[setup]\r\nLastGame=2\r\nMapDir=/setup/untouched\r\n\r\n"
                            "[game1]\r\nname=Hexen II\r\nEXE=/h2/h2\r\nMapDir=/old/maps\r\ntolvbuild=1\r\n\r\n"
                            "[game2]\r\nname=Quake II\r\nMapDir=/q2/maps\r\n";
    struct {
        const char* section;
        const char* file;
        bool changed;
    } cases[] = {
        {"game1", "Vantor.INI", true},
        {"GAME1", "VANTOR.INI", true}, // the file and the section in any case
        {"setup", "Vantor.INI", false},
        {"game3", "Vantor.INI", false}, // no MapDir there: untouched
        {"", "Vantor.INI", false},
    };
    for (const auto& c : cases) {
        testsupport::TempDir tmp;
        testsupport::writeText(tmp / c.file, ini);
        TBuildModel m;
        m.values.programFolder = tmp.path().string();
        m.values.section = c.section;
        m.values.outputDir = "/new place/data1/maps";
        // Reads the settings file in programFolder and sets MapDir in the chosen section to
        // outputDir.
        m.UpdateVantorMapDir();
        std::string after = testsupport::readText(tmp / c.file);
        if (!c.changed) {
            EXPECT_EQ(after, ini) << c.section;
            continue;
        }
        plat::ProfileFile p(tmp / c.file);
        EXPECT_EQ(p.readString("game1", "MapDir", ""), "/new place/data1/maps");
        testsupport::writeText(tmp / "orig.ini", ini);
        plat::ProfileFile orig(tmp / "orig.ini");
        // Apart from game1's MapDir, every section, key, key order and value must match the
        // original file.
        EXPECT_EQ(p.sections(), orig.sections());
        for (const auto& sec : orig.sections()) {
            EXPECT_EQ(p.keys(sec), orig.keys(sec));
            for (const auto& key : orig.keys(sec))
                if (sec != "game1" || key != "MapDir") {
                    EXPECT_EQ(p.readString(sec, key, "?"), orig.readString(sec, key, "!")) << sec << "/" << key;
                }
        }
        EXPECT_EQ(p.readString("setup", "MapDir", ""), "/setup/untouched");
        EXPECT_EQ(p.readString("game1", "tolvbuild", ""), "1");
        EXPECT_EQ(p.readString("game2", "MapDir", ""), "/q2/maps");
        EXPECT_EQ(p.keys("game1"), (std::vector<std::string>{"name", "EXE", "MapDir", "tolvbuild"}));
    }
    // No settings file: nothing is created.
    testsupport::TempDir empty;
    TBuildModel m;
    m.values.programFolder = empty.path().string();
    m.values.section = "game1";
    m.UpdateVantorMapDir();
    // Without a settings file the call creates none.
    EXPECT_TRUE(fs::is_empty(empty.path()));
}
