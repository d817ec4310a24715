// The build dialog and command, the preferences, the game setup dialog and the integrity tab,
// driven as a user would on the offscreen platform.
#include "level-editor/gui/build.h"
#include "level-editor/gui/gamesetup.h"
#include "level-editor/gui/core_games.h"
#include "level-editor/gui/integrity.h"
#include "level-editor/gui/prefs.h"

#include "level-editor/core/entity.h"
#include "level-editor/core/map.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vantor;
using testsupport::TempDir;

namespace {

// Shows the widget and lets pending events run so it is laid out and painted before the image is
// grabbed; a failed save is recorded as a failure but the test goes on.
void shoot(QWidget* w, const char* name)
{
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(w, testsupport::screenshotDir() + "/" + name));
}

// A level folder with a settings file whose game 0 has a three-line script.
struct BuildFixture {
    // Each fixture has its own temporary folder, and the program folder, the export path and the
    // output folder all lie inside it.
    TempDir tmp;
    fs::path prog = tmp / "vantor";
    // The settings file sits in the program folder, which is also where the build dialog is
    // expected to write qbuild.bat.
    plat::ProfileFile ini{prog / "VANTOR.INI"};
    // Records every message and chooser request; tests queue files and answers beforehand and read
    // asked, chooserCaptions and openFilters afterwards.
    plat::ScriptedPrompts prompts;
    // The dialog's view of the outside world: settings, export, texture check, prompts and process
    // start are all supplied through this struct, and here they are stubs that record their calls.
    TBuildEnv env;
    std::vector<bool> exports;   // visible-only flag of each export
    // Return value of the export stub; setting it to false makes the export fail.
    bool exportOk = true;
    // Answer of the texturesEmpty stub; true acts as a level with no textures loaded.
    bool noTextures = false;
    // Each start call appends its argument vector here and its working folder to startedIn, so
    // both vectors share indices.
    std::vector<std::vector<std::string>> started;
    std::vector<fs::path> startedIn;

    BuildFixture()
    {
        fs::create_directories(prog);
        ini.writeString("game0", "name", "Quake");
        ini.writeString("game0", "EXE", "/games/quake/quake.exe");
        ini.writeString("game0", "MapDir", (tmp / "out").string());
        // Makes the visible-only checkbox start checked, as the first test expects.
        ini.writeString("game0", "visonlyexport", "1");
        ini.writeString("game0build", "line00", "qbsp <FILE>");
        ini.writeString("game0build", "line01", "light <map>");
        ini.writeString("game0build", "line02", "<gexe> +map <map>");
        env.ini = &ini;
        env.game = 0;
        env.programDir = prog;
        // Room1 drives the expected expansions: <FILE> becomes the full path without .map, and
        // <map> becomes just Room1.
        env.exportFile = (tmp / "Maps/Room1.map").string();
        // Records the visible-only flag passed to each export and answers with exportOk.
        env.exportMap = [this](bool vis) {
            exports.push_back(vis);
            return exportOk;
        };
        env.texturesEmpty = [this] { return noTextures; };
        env.prompts = &prompts;
        env.batrun = "/bin/batrun";
        // Starts no process; it records the arguments and the folder and reports success.
        env.start = [this](const std::vector<std::string>& argv, const fs::path& dir) {
            started.push_back(argv);
            startedIn.push_back(dir);
            return true;
        };
    }
};

} // namespace

// The script is expanded as soon as the dialog is constructed, from exportFile and the game's EXE
// entry, before any click.
TEST(BuildDialog, ShowsTheGamesScriptExpanded)
{
    BuildFixture f;
    TFBuild dialog(f.env);
    EXPECT_EQ(dialog.windowTitle(), "build options");
    EXPECT_EQ(dialog.tbFile->text().toStdString(), f.env.exportFile) << "the path keeps its case";
    EXPECT_TRUE(dialog.cbVisExp->isChecked());
    const std::string room = (f.tmp / "Maps/Room1").string();
    // Traced: qbsp gets the path without extension, light gets Room1, and <gexe> becomes the EXE
    // setting followed by +map Room1.
    EXPECT_EQ(dialog.meBuild->toPlainText().toStdString(),
              "qbsp " + room + "\nlight Room1\n/games/quake/quake.exe +map Room1");
    shoot(&dialog, "vantor_build_dialog.png");
}

TEST(BuildDialog, OkWritesTheEditedScriptAndRunsIt)
{
    BuildFixture f;
    TFBuild dialog(f.env);
    // Unchecking the box and editing the script must reach both the export call (false) and the
    // written batch file.
    dialog.cbVisExp->setChecked(false);
    dialog.meBuild->setPlainText("@echo off\nqbsp edited\n");
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.exports, std::vector<bool>{false});
    // Each newline becomes CRLF; the trailing newline in the edit gives one final CRLF and no
    // extra empty line.
    EXPECT_EQ(testsupport::readText(f.prog / "qbuild.bat"), "@echo off\r\nqbsp edited\r\n");
    ASSERT_EQ(f.started.size(), 1u);
    // The batch runs through batrun by its bare name with the program folder as working directory,
    // so the relative name resolves there.
    EXPECT_EQ(f.started[0], (std::vector<std::string>{"/bin/batrun", "qbuild.bat"}));
    EXPECT_EQ(f.startedIn[0], f.prog);
    // The edit was for this build only.
    EXPECT_EQ(f.ini.readString("game0build", "line01", ""), "light <map>");
    EXPECT_TRUE(f.prompts.asked.empty());
}

TEST(BuildDialog, FailedExportDisablesOkAndWritesNothing)
{
    BuildFixture f;
    // A failed export leaves the dialog open with OK disabled; no batch is written and nothing is
    // started.
    f.exportOk = false;
    TFBuild dialog(f.env);
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.cbOk->isEnabled());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(f.prog / "qbuild.bat"));
    EXPECT_TRUE(f.started.empty());
}

TEST(BuildDialog, NoTexturesWarnsButBuilds)
{
    BuildFixture f;
    // Missing textures only warn: one warning prompt, and the build still starts once.
    f.noTextures = true;
    TFBuild dialog(f.env);
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_EQ(f.prompts.asked[0].text, kTextureWarning);
    EXPECT_EQ(f.prompts.asked[0].icon, plat::PromptIcon::Warning);
    EXPECT_EQ(f.started.size(), 1u);
}

TEST(BuildDialog, ANameTheBatchCannotHoldStopsTheBuild)
{
    BuildFixture f;
    // A percent sign in the level name is reported while the dialog builds its script, before any
    // click, and OK is disabled.
    f.env.exportFile = (f.tmp / "Maps/100% room.map").string();
    TFBuild dialog(f.env);
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_NE(f.prompts.asked[0].text.find("100% room"), std::string::npos) << f.prompts.asked[0].text;
    EXPECT_FALSE(dialog.cbOk->isEnabled()) << "a script without its names must not run";
}

TEST(BuildDialog, BrowseChangesOnlyTheField)
{
    BuildFixture f;
    // The queued file answers the Browse click; only the text field changes.
    f.prompts.files.push_back(std::string("/elsewhere/Other.map"));
    TFBuild dialog(f.env);
    QTest::mouseClick(dialog.cbBrowse, Qt::LeftButton);
    EXPECT_EQ(dialog.tbFile->text(), "/elsewhere/Other.map");
    EXPECT_EQ(f.prompts.chooserCaptions, std::vector<std::string>{"Choose Level to Build"});
}

// The whole path: the dialog writes the batch, the real interpreter runs stub compilers.
TEST(BuildDialog, WholeBuildThroughTheInterpreter)
{
    // Unlike the other tests, start really runs batrun in the given folder, and stub tools record
    // what they receive.
    BuildFixture f;
    const fs::path tools = f.tmp / "tools";
    fs::create_directories(tools);
    for (const char* tool : {"qbsp", "light"}) {
        // Each stub writes its arguments to a file named after itself plus .args, so the test can
        // read what the interpreter passed.
        testsupport::writeText(tools / tool, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n");
        ::chmod((tools / tool).c_str(), 0755);
    }
    f.ini.writeString("game0build", "line00", (tools / "qbsp").string() + " <file>");
    // LIGHT is written in capitals while the file is named light, and the expectation reads
    // light.args, so the interpreter must find the command regardless of case; <gamenum> expands
    // to game0.
    f.ini.writeString("game0build", "line01", (tools / "LIGHT").string() + " <map> <gamenum>");
    // Removes the line that would start the game, leaving two lines in the script.
    f.ini.deleteKey("game0build", "line02");
    // Points at the built batrun instead of the fixture's /bin/batrun path.
    f.env.batrun = fs::path(SUITE_BIN_DIR) / "batrun";
    // Stays -1 if start is never called, so the check below also shows that the run happened.
    int rc = -1;
    f.env.start = [&](const std::vector<std::string>& argv, const fs::path& dir) {
        // Changes the working folder for the run, as a real start would, so qbuild.bat is found by
        // its relative name.
        testsupport::ScopedCwd inFolder(dir);
        rc = testsupport::runProgram(argv);
        return true;
    };
    TFBuild dialog(f.env);
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testsupport::readText(tools / "qbsp.args"), (f.tmp / "Maps/Room1").string() + "\n");
    EXPECT_EQ(testsupport::readText(tools / "light.args"), "Room1 game0\n");
}

TEST(BuildCommand, ToolModeStartsTheToolWithFourArguments)
{
    BuildFixture f;
    // With tolvbuild set, the build command starts the TOLVEXE program instead of the batrun
    // interpreter.
    f.ini.writeString("game0", "tolvbuild", "1");
    // Missing tool: the map is exported, the message shown, nothing started.
    f.ini.writeString("game0", "TOLVEXE", (f.tmp / "nothere").string());
    // The export comes before the executable check, so a missing tool still exports once and then
    // only shows the message.
    mBuildClick(f.env, nullptr);
    EXPECT_EQ(f.exports.size(), 1u);
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_EQ(f.prompts.asked[0].text, "The TolvBuild executable for this game under \rGame Setup is invalid.");
    EXPECT_TRUE(f.started.empty());

    // A space in the tool's name checks that its path stays a single argument.
    const fs::path tool = f.tmp / "tolv h2";
    testsupport::writeText(tool, "");
    f.ini.writeString("game0", "TOLVEXE", tool.string());
    mBuildClick(f.env, nullptr);
    ASSERT_EQ(f.started.size(), 1u);
    // The default arguments are the level path without extension, the game executable, the MapDir
    // folder and the game tag, in that order.
    EXPECT_EQ(f.started[0], (std::vector<std::string>{tool.string(), (f.tmp / "Maps/Room1").string(),
                                                       "/games/quake/quake.exe", (f.tmp / "out").string(), "game0"}));
    EXPECT_EQ(f.startedIn[0], f.prog);

    // A template of the user's own.
    f.ini.writeString("setup", "TolvCmdLine", "<map> -x <gamenum>");
    // The setup section's TolvCmdLine replaces the default list and is split on spaces after
    // expansion: "<map> -x <gamenum>" gives Room1, -x, game0.
    mBuildClick(f.env, nullptr);
    ASSERT_EQ(f.started.size(), 2u);
    EXPECT_EQ(f.started[1], (std::vector<std::string>{tool.string(), "Room1", "-x", "game0"}));

    // The installer's "tolvh2.exe" is the suite's "tolvh2".
    testsupport::writeText(f.tmp / "tolvh2", "");
    f.ini.writeString("game0", "TOLVEXE", (f.tmp / "tolvh2.exe").string());
    mBuildClick(f.env, nullptr);
    ASSERT_EQ(f.started.size(), 3u);
    EXPECT_EQ(f.started[2].at(0), (f.tmp / "tolvh2").string());
}

TEST(Preferences, LoadsShowsAndAppliesTheProgramsValues)
{
    // FormActivate copies the values into the controls; Values reads them back, and fields the
    // dialog does not edit come from its argument.
    TfPreferences dialog;
    TPreferenceValues v;
    v.gridSize = 64;
    v.labels = 2;
    v.pasteScale = {2.5, 1, 1};
    v.pasteRotation = {0.004, 44.5, -2.5};
    v.pasteOffset = {16, -8.2, 0};
    v.pasteAdditive = true;
    dialog.FormActivate(v);
    EXPECT_EQ(dialog.windowTitle(), "preferences");
    // Opens on the colours page by default; passing true to ShowPreferences opens the grid page,
    // as a later test shows.
    EXPECT_EQ(dialog.pcPrefs->currentWidget(), dialog.tsColors);
    EXPECT_EQ(dialog.tbGridSize->value(), 5);
    EXPECT_EQ(dialog.lbGridSize->text(), "grid size: 64");
    EXPECT_TRUE(dialog.rbLab2->isChecked());
    // Scale keeps its fraction, but rotations and offsets are shown through NearestInt: 0.004
    // shows 0, 44.5 shows 45, -2.5 shows -3 and -8.2 shows -8.
    EXPECT_EQ(dialog.tbsox->text(), "2.5");
    EXPECT_EQ(dialog.tbrox->text(), "0");
    EXPECT_EQ(dialog.tbroy->text(), "45");
    EXPECT_EQ(dialog.tbroz->text(), "-3");
    EXPECT_EQ(dialog.tbtoy->text(), "-8");
    EXPECT_TRUE(dialog.cbpAdd->isChecked());
    // Eleven colour entries; item 8's label and item 0's label length of 25 pin the list's order
    // and texts.
    ASSERT_EQ(dialog.lbElt->count(), 11);
    EXPECT_EQ(dialog.lbElt->item(8)->text(), QString("Unselected Negative Brush"));
    EXPECT_EQ(dialog.lbElt->item(0)->text().size(), 25);
    shoot(&dialog, "vantor_preferences_colors.png");

    // Position 5 pairs with 64 and position 7 with 256, so two steps multiply the grid size by
    // four, and the label follows the slider at once.
    dialog.tbGridSize->setValue(7);
    EXPECT_EQ(dialog.lbGridSize->text(), "grid size: 256");
    // Text that is not a number gives 1.0 for this field, the same as the loaded value.
    dialog.tbsoy->setText("abc");
    // 12.7 is not a whole number, so it is not taken: the result is 0, neither 12.7 nor 13.
    dialog.tbrox->setText("12.7");
    dialog.rbLab3->setChecked(true);
    TPreferenceValues out = dialog.Values(v);
    EXPECT_EQ(out.gridSize, 256);
    EXPECT_EQ(out.pasteScale.x, 2.5);
    EXPECT_EQ(out.pasteScale.y, 1.0);
    EXPECT_EQ(out.pasteRotation.x, 0.0) << "whole numbers only";
    EXPECT_EQ(out.pasteRotation.y, 45.0);
    // An untouched offset comes back rounded: -8.2 was shown as -8 and returns as -8.0.
    EXPECT_EQ(out.pasteOffset.y, -8.0);
    EXPECT_EQ(out.labels, 3);
    EXPECT_EQ(out.colors.zAxis, v.colors.zAxis) << "no colour picked, none taken";
}

TEST(Preferences, ClearButtonsAndDefaults)
{
    TfPreferences dialog;
    TPreferenceValues v;
    v.colors.Grid = 0x123456;
    v.colors.NegativeBrush = 0x010101;
    dialog.FormActivate(v);
    // Each clear button resets its row of three fields, checked here on z: scale to 1, rotation
    // and offset to 0.
    QTest::mouseClick(dialog.cbsoclear, Qt::LeftButton);
    QTest::mouseClick(dialog.cbroclear, Qt::LeftButton);
    QTest::mouseClick(dialog.cbtoClear, Qt::LeftButton);
    EXPECT_EQ(dialog.tbsoz->text(), "1");
    EXPECT_EQ(dialog.tbroz->text(), "0");
    EXPECT_EQ(dialog.tbtoz->text(), "0");
    // Default replaces all colours with the built-in set and marks colours modified, so Values
    // returns those colours instead of v's custom ones.
    QTest::mouseClick(dialog.cbDefault, Qt::LeftButton);
    EXPECT_TRUE(dialog.ColorsModified());
    TPreferenceValues out = dialog.Values(v);
    EXPECT_EQ(out.colors.Grid, 0x800000u);
    EXPECT_EQ(out.colors.NegativeBrush, 0x808080u);
    EXPECT_EQ(out.colors.SelectedPlane, 0x00FFFFu);
}

TEST(Preferences, CancelKeepsEverythingAndReopeningShowsTheProgram)
{
    TfPreferences dialog;
    // The chooser is replaced so that a double click picks a fixed colour without opening a
    // window.
    dialog.chooseColour = [](std::uint32_t) { return std::optional<std::uint32_t>(0xABCDEF); };
    TPreferenceValues v;
    v.gridSize = 32;
    const TPreferenceValues before = v;

    // singleShot with zero delay runs the lambda once the modal loop inside ShowPreferences has
    // started, so the clicks happen while the dialog is shown.
    QTimer::singleShot(0, [&] {
        dialog.lbEltDblClick(dialog.lbElt->item(3)); // zAxis
        dialog.tbsox->setText("9");
        QTest::mouseClick(dialog.cbCancel, Qt::LeftButton);
    });
    // Cancel returns false and leaves v untouched, both the picked colour and the typed scale.
    EXPECT_FALSE(ShowPreferences(dialog, v));
    EXPECT_EQ(v.colors.zAxis, before.colors.zAxis);
    EXPECT_EQ(v.pasteScale.x, 1.0);

    // Reopened on the grid page: the program's values again; "ok" takes the picked colour.
    QTimer::singleShot(0, [&] {
        // The grid page is current, and the fields were reloaded from v, so the typed 9 is gone
        // and no colour counts as modified.
        EXPECT_EQ(dialog.pcPrefs->currentWidget(), dialog.tsGrid);
        EXPECT_EQ(dialog.tbsox->text(), "1");
        EXPECT_FALSE(dialog.ColorsModified());
        shoot(&dialog, "vantor_preferences_grid.png");
        dialog.lbEltDblClick(dialog.lbElt->item(3));
        QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    });
    // OK writes back: the picked colour lands in zAxis while unchanged values such as gridSize
    // stay.
    EXPECT_TRUE(ShowPreferences(dialog, v, true));
    EXPECT_EQ(v.colors.zAxis, 0xABCDEFu);
    EXPECT_EQ(v.gridSize, 32);
}

TEST(Preferences, NearestWholeNumber)
{
    // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3; values just
    // off zero give 0.
    const std::pair<double, int> cases[] = {{0.009, 0}, {-0.009, 0}, {0.5, 1}, {-0.5, -1}, {2.5, 3},
                                            {-2.5, -3}, {1.49, 1},   {359.6, 360}};
    for (auto [in, want] : cases)
        EXPECT_EQ(NearestInt(in), want) << in;
}

namespace {

// Three games share one palette file, each has one WAD and a one-line script, and only game2 uses
// the WAL texture format.
struct SetupFixture {
    TempDir tmp;
    fs::path prog = tmp / "vantor";
    plat::ProfileFile ini{prog / "VANTOR.INI"};
    plat::ScriptedPrompts prompts;

    SetupFixture()
    {
        fs::create_directories(prog);
        const char* names[] = {"Quake", "Hexen II", "Quake II"};
        for (int i = 0; i < 3; ++i) {
            const std::string s = "game" + std::to_string(i);
            ini.writeString(s, "name", names[i]);
            ini.writeString(s, "palette", (tmp / "pal.lmp").string());
            ini.writeString(s, "wadfile0", "/w/base" + std::to_string(i) + ".wad");
            ini.writeString(s + "build", "line00", "qbsp <file>");
        }
        ini.writeString("game2", "walformat", "1");
        ini.writeString("game2", "WalDir", "/q2/baseq2/textures");
        // Writes the shared palette file so that each game's palette path exists.
        testsupport::writeText(tmp / "pal.lmp", std::string(768, '\0'));
    }
};

} // namespace

TEST(GameSetup, ShowsTheCurrentGameAndSwitchesPanels)
{
    SetupFixture f;
    // Arguments are the settings, the game to show, the program folder and the prompts; with game2
    // shown, the texture page is current and only the WAL panel is visible.
    TfgmPref dialog(f.ini, 2, f.prog, f.prompts);
    EXPECT_EQ(dialog.lbGame->count(), 3);
    EXPECT_EQ(dialog.lbGame->currentRow(), 2);
    EXPECT_EQ(dialog.pcSetup->currentWidget(), dialog.tsTexture);
    EXPECT_TRUE(dialog.cbWalFormat->isChecked());
    EXPECT_EQ(dialog.tbWalDir->text(), "/q2/baseq2/textures");
    EXPECT_FALSE(dialog.pnWal->isHidden());
    EXPECT_TRUE(dialog.pnWad->isHidden());
    EXPECT_FALSE(dialog.Modified());
    shoot(&dialog, "vantor_game_setup_wal.png");

    // Toggling the format swaps the panels at once and marks the dialog modified.
    dialog.cbWalFormat->setChecked(false);
    EXPECT_TRUE(dialog.pnWal->isHidden());
    EXPECT_FALSE(dialog.pnWad->isHidden());
    EXPECT_TRUE(dialog.Modified());

    EXPECT_TRUE(dialog.tbTOLVEXE->isHidden());
    // Tool mode shows the TOLVEXE field and its label and hides the script editor.
    dialog.cbTolvBuild->setChecked(true);
    EXPECT_FALSE(dialog.tbTOLVEXE->isHidden());
    EXPECT_FALSE(dialog.lbTolvExe->isHidden());
    EXPECT_TRUE(dialog.meBuild->isHidden());
    dialog.pcSetup->setCurrentWidget(dialog.tsBuild);
    shoot(&dialog, "vantor_game_setup_build.png");
}

TEST(GameSetup, WadListRefusesTheWorkArchiveAndDuplicates)
{
    SetupFixture f;
    TfgmPref dialog(f.ini, 0, f.prog, f.prompts);
    // Chooser answers are taken one per click: the work archive, a duplicate of the existing
    // entry, then a new file.
    f.prompts.files = {std::string("/any/where/VantorMain.WAD"), std::string("/w/base0.wad"),
                       std::string("/w/Extra.wad")};
    // The work archive is refused regardless of folder and case, with a message naming it in lower
    // case.
    QTest::mouseClick(dialog.cbNewWad, Qt::LeftButton);
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_EQ(f.prompts.asked[0].text, "vantormain.wad is the temporary work file used by Vantor\r"
                                       " for level building. It cannot be used as a texture source");
    // A WAD already in the list is dropped: the count stays 1 and the dialog is not marked
    // modified.
    QTest::mouseClick(dialog.cbNewWad, Qt::LeftButton);
    EXPECT_EQ(dialog.lbWadFiles->count(), 1);
    EXPECT_FALSE(dialog.Modified());
    // A new file is appended, selected and marks the dialog modified.
    QTest::mouseClick(dialog.cbNewWad, Qt::LeftButton);
    ASSERT_EQ(dialog.lbWadFiles->count(), 2);
    EXPECT_EQ(dialog.lbWadFiles->currentRow(), 1);
    EXPECT_TRUE(dialog.Modified());
    EXPECT_EQ(f.prompts.chooserCaptions[0], "Add WAD file...");

    // "del" asks first; No keeps the entry, Yes removes it and selects the last.
    f.prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Yes};
    // The queued answers are used in order by the two delete clicks.
    QTest::mouseClick(dialog.cbDelWad, Qt::LeftButton);
    EXPECT_EQ(dialog.lbWadFiles->count(), 2);
    QTest::mouseClick(dialog.cbDelWad, Qt::LeftButton);
    ASSERT_EQ(dialog.lbWadFiles->count(), 1);
    // Removing the selected last row leaves row 0 selected.
    EXPECT_EQ(dialog.lbWadFiles->currentRow(), 0);
    EXPECT_EQ(f.prompts.asked.back().text, "Delete file from list?");
}

TEST(GameSetup, NewGameIsAddedLastAfterTheShownGamesChanges)
{
    SetupFixture f;
    TfgmPref dialog(f.ini, 1, f.prog, f.prompts);
    // askGameName is called once per click and pops the next answer: cancel, blanks, the name XXX,
    // then a padded name.
    std::deque<std::optional<std::string>> names = {std::nullopt, std::string("  "), std::string("XXX"),
                                                    std::string(" My Game ")};
    dialog.askGameName = [&] {
        auto n = names.front();
        names.pop_front();
        return n;
    };
    dialog.tbEXE->setText("/games/hexen2/h2.exe");
    // Cancelled, empty and "xxx" (which would end the list of games) add nothing.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(dialog.cbNewGame, Qt::LeftButton);
    EXPECT_EQ(dialog.lbGame->count(), 3);
    // The three refused names produce two messages, the first asking for a name.
    ASSERT_EQ(f.prompts.asked.size(), 2u);
    EXPECT_EQ(f.prompts.asked[0].text, "Please give the new game a name.");
    QTest::mouseClick(dialog.cbNewGame, Qt::LeftButton);
    ASSERT_EQ(dialog.lbGame->count(), 4);
    // The name is trimmed before it is shown and stored.
    EXPECT_EQ(dialog.lbGame->item(3)->text(), "My Game");
    EXPECT_EQ(dialog.ShownGame(), 3);
    EXPECT_EQ(dialog.lbGame->currentRow(), 3);
    // Adding writes to the file at once, so nothing is pending and Modified is false.
    EXPECT_FALSE(dialog.Modified());
    // The shown game's change was kept first; the new game is in the file at once.
    EXPECT_EQ(f.ini.readString("game1", "EXE", ""), "/games/hexen2/h2.exe");
    EXPECT_EQ(f.ini.readString("game3", "Name", ""), "My Game");
    // ScanGames now finds four game sections in the file.
    EXPECT_EQ(ScanGames(f.ini).size(), 4u);
}

TEST(GameSetup, SwitchingGamesKeepsTheFirstAndClosingLosesTheSecond)
{
    SetupFixture f;
    {
        TfgmPref dialog(f.ini, 1, f.prog, f.prompts);
        dialog.tbEXE->setText("/games/hexen2/h2.exe");
        dialog.meBuild->setPlainText("one\ntwo");
        // Changing the row saves the game being left, so Modified is false afterwards.
        dialog.lbGame->setCurrentRow(2);
        EXPECT_EQ(dialog.ShownGame(), 2);
        EXPECT_FALSE(dialog.Modified());
        dialog.tbEXE->setText("/games/q2/quake2.exe");
        // Closing with reject discards the change made after the switch.
        dialog.reject(); // the close box
    }
    EXPECT_EQ(f.ini.readString("game1", "EXE", ""), "/games/hexen2/h2.exe");
    // Script lines are stored one key per line starting at line00, so the second line is line01.
    EXPECT_EQ(f.ini.readString("game1build", "line01", ""), "two");
    // Fields that were not edited keep their values.
    EXPECT_EQ(f.ini.readString("game1", "wadfile0", ""), "/w/base1.wad");
    EXPECT_EQ(f.ini.readString("game1", "name", ""), "Hexen II");
    // Game2's EXE edit never reaches the file.
    EXPECT_EQ(f.ini.readString("game2", "EXE", "none"), "none");
}

TEST(GameSetup, OkWritesOnlyWhenChangedAndRefusesAnOverlongScript)
{
    SetupFixture f;
    TfgmPref dialog(f.ini, 0, f.prog, f.prompts);
    // Two chooser answers: the executable for the EXE button and the folder for the map directory
    // button.
    f.prompts.files = {std::string("/games/quake/QUAKE.EXE"), std::string("/games/quake/id1/maps")};
    QTest::mouseClick(dialog.cbEXE, Qt::LeftButton);
    QTest::mouseClick(dialog.cbMapDir, Qt::LeftButton);
    EXPECT_EQ(dialog.tbEXE->text(), "/games/quake/QUAKE.EXE");
    EXPECT_EQ(f.prompts.chooserCaptions,
              (std::vector<std::string>{"please locate main game executable...", "Select Directory to place compiled map"}));
    // Game programs here mostly have no extension: every file is offered first.
    ASSERT_EQ(f.prompts.openFilters.size(), 1u);
    // The only open filter begins with All files, so files without an extension are listed first.
    EXPECT_EQ(f.prompts.openFilters[0].rfind("All files|*.*|", 0), 0u);
    QStringList lines;
    // 101 lines exceed the limit of 100: OK shows the message, the dialog stays open and nothing
    // is written, not even the EXE chosen above.
    for (int i = 0; i < 101; ++i)
        lines << QString("echo %1").arg(i);
    dialog.meBuild->setPlainText(lines.join('\n'));
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.prompts.asked.back().text, "The build script can hold at most 100 lines.");
    EXPECT_EQ(f.ini.readString("game0", "EXE", "none"), "none") << "nothing written";

    lines.removeLast();
    dialog.meBuild->setPlainText(lines.join('\n'));
    QTest::mouseClick(dialog.cbOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.ini.readString("game0", "EXE", ""), "/games/quake/QUAKE.EXE");
    EXPECT_EQ(f.ini.readString("game0", "MapDir", ""), "/games/quake/id1/maps");
    // With 100 lines the keys run from line00 to line99, and line99 holds echo 99.
    EXPECT_EQ(f.ini.readString("game0build", "line99", ""), "echo 99");
}

TEST(GameSetup, MissingPaletteTakesTheProgramsOne)
{
    SetupFixture f;
    // A palette path that does not exist is replaced by qpal.LMP from the program folder, and the
    // replacement counts as a change.
    f.ini.writeString("game0", "palette", "/nowhere/pal.lmp");
    testsupport::writeText(f.prog / "qpal.LMP", std::string(768, '\0'));
    TfgmPref dialog(f.ini, 0, f.prog, f.prompts);
    EXPECT_EQ(dialog.tbPalFile->text().toStdString(), (f.prog / "qpal.LMP").string());
    EXPECT_TRUE(dialog.Modified());
}

namespace {

// Every class has a template except "monster_unknown"; no box, no brushes needed.
struct Classes : TEntityClassSource {
    bool HasTemplate(const std::string& c) const override { return c != "monster_unknown"; }
    void AssignClass(TQEntity& e, const std::string& c) const override { e.AddAttribute(TQAttribute("classname", c)); }
};

// Each entity gets its classname first, then the extra attributes; tests that remove an entity
// from the map delete it themselves.
TQEntity* addEntity(TQMap& map, const std::string& cls, std::vector<TQAttribute> attributes = {})
{
    auto* e = new TQEntity();
    e->AddAttribute(TQAttribute("classname", cls));
    for (const TQAttribute& a : attributes)
        e->AddAttribute(a);
    map.AddEntity(e);
    return e;
}

struct CheckFixture {
    Classes classes;
    TQMap map;
    TIntegrityPage page;
    std::vector<TQMovable*> selected;

    CheckFixture()
    {
        // The class source is global, so the destructor clears it rather than leave it pointing at
        // this fixture's Classes.
        SetEntityClassSource(&classes);
        // The page's texture list matches these names, with CEIL differing only in case, and a
        // fresh level raises no texture finding.
        map.NewMap("ceil", "floor", "wall");
        // The page reaches the map, the texture names and the selection only through these
        // callbacks.
        page.map = [this] { return &map; };
        page.textureNames = [] { return std::vector<std::string>{"CEIL", "floor", "wall"}; };
        page.selectObject = [this](TQMovable* o) { selected.push_back(o); };
    }
    ~CheckFixture() { SetEntityClassSource(nullptr); }

    // Clicks the check button and collects the listed findings in order.
    QStringList run()
    {
        QTest::mouseClick(page.cbInteg, Qt::LeftButton);
        QStringList lines;
        for (int i = 0; i < page.lbInteg->count(); ++i)
            lines << page.lbInteg->item(i)->text();
        return lines;
    }
};

} // namespace

TEST(Integrity, FreshLevelLacksExitAndIntermissionOnly)
{
    CheckFixture f;
    EXPECT_EQ(f.run(), (QStringList{"no \"trigger_changelevel\" entity found (exits map)",
                                    "no \"info_intermission\" entity found"}));
    // Adding both missing entities leaves the single line "no errors found", which is tied to no
    // object.
    addEntity(f.map, "info_intermission");
    addEntity(f.map, "trigger_changelevel");
    EXPECT_EQ(f.run(), QStringList{"no errors found"});
    EXPECT_EQ(f.page.LineObject(0), nullptr);
    f.page.resize(360, 200);
    shoot(&f.page, "vantor_integrity.png");
}

TEST(Integrity, KeysAndLinks)
{
    CheckFixture f;
    addEntity(f.map, "info_intermission");
    addEntity(f.map, "trigger_changelevel");
    // Target Gate1 and targetname gate1 differ only in case; removing the key later makes the door
    // the one reported as needing the gold key.
    TQEntity* door = addEntity(f.map, "func_door", {TQAttribute("spawnflags", "8"), TQAttribute("target", "Gate1")});
    TQEntity* key = addEntity(f.map, "item_key2");
    TQEntity* relay = addEntity(f.map, "trigger_relay", {TQAttribute("targetname", "gate1")});
    EXPECT_EQ(f.run(), QStringList{"no errors found"}) << "links match without regard to case";

    f.map.RemoveEntity(key);
    delete key;
    // The relay's targetname becomes other, as the finding below shows, so Gate1 is left without a
    // match.
    relay->AddAttribute(TQAttribute("targetname", "other"));
    const QStringList lines = f.run();
    // Findings come in this order: unmatched target, unmatched targetname, then keys, and each
    // line maps to the entity that caused it.
    EXPECT_EQ(lines, (QStringList{"\"target\" found with no \"targetname\": Gate1",
                                  "\"targetname\" found with no \"target\": other",
                                  "entity needing gold key found, gold key not found"}));
    EXPECT_EQ(f.page.LineObject(0), door);
    EXPECT_EQ(f.page.LineObject(1), relay);
    EXPECT_EQ(f.page.LineObject(2), door);

    // Clicking a finding selects its object; one that left the level is not touched.
    QTest::mouseClick(f.page.lbInteg->viewport(), Qt::LeftButton, {},
                      f.page.lbInteg->visualItemRect(f.page.lbInteg->item(1)).center());
    // A real mouse click on row 1 selects the relay through selectObject.
    EXPECT_EQ(f.selected, std::vector<TQMovable*>{relay});
    f.map.RemoveEntity(relay);
    // Once the relay has left the map, clicking its line selects nothing more.
    f.page.lbIntegClick(f.page.lbInteg->item(1));
    EXPECT_EQ(f.selected.size(), 1u);
    // The relay is deleted only after that click, so the page never reads freed memory.
    delete relay;
}

TEST(Integrity, VisibleOnlySkipsHiddenEntities)
{
    CheckFixture f;
    addEntity(f.map, "info_intermission");
    addEntity(f.map, "trigger_changelevel");
    TQEntity* odd = addEntity(f.map, "monster_unknown");
    const QStringList lines = f.run();
    ASSERT_EQ(lines.size(), 1);
    // An entity whose class has no template is reported with its class name at the start of the
    // line.
    EXPECT_TRUE(lines[0].startsWith("entity \"monster_unknown\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("unknown in current game")) << lines[0].toStdString();
    EXPECT_EQ(f.page.LineObject(0), odd);
    // Hiding the entity and checking visible-only removes it from the check.
    odd->SetVisible(false);
    f.page.cbVisOnly->setChecked(true);
    EXPECT_EQ(f.run(), QStringList{"no errors found"});
}

TEST(BuildDialog, F1WithoutAHelpFileIsReported)
{
    BuildFixture f;
    // The help file is looked for under the folder named by SUITE_PROGRAM_DIR, and at this point
    // it does not exist.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", f.prog.string());
    TFBuild dialog(f.env);
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    const std::string file = (f.prog / "help/Vantor.Hlp").string();
    EXPECT_EQ(f.prompts.asked[0].text, "Cannot open the help file " + file + ": the file does not exist.");
    // There, but no program to open it: said so, not called missing.
    std::filesystem::create_directories(f.prog / "help");
    // Now the file exists, so the message for a missing file must not appear again.
    testsupport::writeText(f.prog / "help/Vantor.Hlp", "help");
    std::filesystem::create_directories(f.prog / "no programs");
    // PATH points at an empty folder, so no program to open the file is found.
    testsupport::ScopedEnv path("PATH", (f.prog / "no programs").string());
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(f.prompts.asked.size(), 2u);
    // rfind with position 0 tests that the message starts with this text.
    EXPECT_EQ(f.prompts.asked[1].text.rfind("Cannot open the help file " + file + ": no program to open it", 0), 0u)
        << f.prompts.asked[1].text;
}
