// The build tool's windows: a whole build through the command interpreter with stub
// compilers, the run window's close guard and log, the dialogs, and the single running copy.
#include "build-tool/TolvTools.h"
#include "build-tool/gui/About.h"
#include "build-tool/gui/SelPath.h"
#include "build-tool/gui/SetOpts.h"
#include "build-tool/gui/TolvH2Build.h"
#include "build-tool/gui/TolvRun.h"
#include "build-tool/gui/prevcode.h"

#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/registry.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QShowEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTreeView>
#include <QMessageBox>
#include <QCloseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QSet>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tolvh2;

namespace {

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void writeScript(const fs::path& p, const std::string& body)
{
    testsupport::writeText(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The program folder with the stub compilers where the default tool paths point
// ("hexen2/qBSP.exe" and so on), a game tree, a map, and private settings and sockets.
struct BuildTree {
    testsupport::TempDir tmp;
    std::string t = tmp.path().string();
    std::string prog = t + "/prog";
    std::string out = t + "/h2/data1/maps";
    std::string map = t + "/src/mylevel.map";
    std::string game = t + "/h2/h2.exe";
    // Put back at the end, also those a test sets itself (setEnv).
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", prog};
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", t + "/config"};
    testsupport::ScopedEnv gameLogEnv{"STUB_GAME_LOG", t + "/game.log"};
    testsupport::ScopedEnv sleepEnv{"STUB_SLEEP", std::nullopt};
    testsupport::ScopedEnv lightExitEnv{"STUB_LIGHT_EXIT", std::nullopt};
    testsupport::ScopedEnv pidFileEnv{"STUB_PIDFILE"};
    testsupport::ScopedEnv termLogEnv{"TERM_LOG"};
    // The command interpreter comes from the build.
    testsupport::ScopedEnv pathEnv{"PATH", std::string(SUITE_BIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};

    BuildTree()
    {
        fs::create_directories(prog + "/hexen2");
        fs::create_directories(out);
        fs::create_directories(t + "/src");
        fs::create_directories(t + "/config");
        // A minimal map with one entity, enough for the stub compiler to find the file.
        testsupport::writeText(map, "{\n\"classname\" \"worldspawn\"\n}\n");
        // The stand-in compilers find their files as the real ones do: the map compiler adds
        // ".map" only to a name without an extension and opens exactly that name; it writes the
        // stem's ".bsp", ".pts" and ".h1"; LIGHT and VIS open the stem's ".bsp". Each fails on a
        // file that is not there, case-sensitively.
        const std::string lastArg = "for a in \"$@\"; do case \"$a\" in -*) ;; *) f=\"$a\";; esac; done\n"
                                    "case \"${f##*/}\" in *.*) stem=\"${f%.*}\";; *) stem=\"$f\";; esac\n";
        // The map compiler stub echoes its first argument and writes one line to standard error to
        // test merging. With STUB_SLEEP set, it records its process id and sleeps, so a test can
        // close the window mid-run.
        writeScript(prog + "/hexen2/qBSP.exe",
                    "echo \"qbsp: compiling $1\"\n"
                    "echo 'qbsp: a warning on stderr' >&2\n"
                    "for a in \"$@\"; do case \"$a\" in -*) ;; *) f=\"$a\";; esac; done\n"
                    "case \"${f##*/}\" in *.*) map=\"$f\"; stem=\"${f%.*}\";; *) map=\"$f.map\"; stem=\"$f\";; esac\n"
                    "if [ ! -f \"$map\" ]; then echo \"Couldn't load map file $map\"; exit 1; fi\n"
                    "if [ -n \"$STUB_SLEEP\" ]; then echo $$ > \"$STUB_PIDFILE\"; sleep \"$STUB_SLEEP\"; fi\n"
                    "printf BSP > \"$stem.bsp\"; printf PTS > \"$stem.pts\"; printf h > \"$stem.h1\"\n"
                    "exit 0\n");
        // LIGHT prints a tab and CR LF to test tab expansion, then exits with STUB_LIGHT_EXIT, 0
        // when unset.
        writeScript(prog + "/hexen2/LIGHT.exe",
                    lastArg + "if [ ! -f \"$stem.bsp\" ]; then echo \"light: no $stem.bsp\"; exit 1; fi\n"
                              "printf 'light\\tdone\\r\\n'\nexit ${STUB_LIGHT_EXIT:-0}\n");
        // VIS echoes all its arguments, so the tests can check the mode options it was given.
        writeScript(prog + "/hexen2/VIS.exe",
                    lastArg + "if [ ! -f \"$stem.bsp\" ]; then echo \"vis: no $stem.bsp\"; exit 1; fi\n"
                              "echo \"vis $*\"\n");
        // Each game start appends one line, so the log's line count tells how often the batch
        // reached the game.
        writeScript(game, "echo \"$@\" >> \"$STUB_GAME_LOG\"\n");
        // The settings file holds section game2 with an old MapDir, which a successful build
        // replaces and a cancelled one keeps.
        testsupport::writeText(prog + "/Vantor.INI", "[game2]\r\nname=Hexen II\r\nMapDir=/old/maps\r\nEXE=" + game +
                                                          "\r\n");
    }
};

// The main window and its dialogs, as the program makes them, with scripted prompts.
struct Program {
    // Records the questions asked and answers them from scripted lists.
    plat::ScriptedPrompts prompts;
    Tfrm_Main main;
    Tfrm_About about{&main};
    // All dialogs share the main window's values by reference, as in the program itself.
    Tfrm_TolvRunLogWin run{main.Model().values, &main};
    Tfrm_SelectPath selectPath{main.Model().values, &main};
    Tfrm_SetOpts setOpts{main.Model().values, &main};
    Program(const std::vector<std::string>& args)
    {
        main.SetForms(&about, &run, &selectPath, &setOpts);
        main.SetPrompts(&prompts);
        run.SetPrompts(&prompts);
        selectPath.SetPrompts(&prompts);
        main.SetCommandLine(args);
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> r;
        // Reads the rows straight from the list's model, as the window shows them.
        for (int i = 0; i < run.LineCount(); ++i)
            r.push_back(run.LineText(i).toStdString());
        return r;
    }
    std::string shownText() const
    {
        std::string s;
        for (const auto& l : shown())
            s += l + "\n";
        return s;
    }
    // Presses OK and, while the run window is up, calls `drive` every 20 ms.
    void pressOk(const std::function<void()>& drive)
    {
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!run.isVisible())
                return;
            // After 20 s with the child still active, the test fails and kills the run with code
            // 9, so the window can close instead of hanging.
            if (clock.elapsed() > 20000 && run.Redirector().IsActive()) {
                ADD_FAILURE() << "the build did not end:\n" << shownText();
                run.Redirector().Terminate(9);
                return;
            }
            drive();
        });
        timer.start(20);
        main.btn_OKClick();
    }
};

bool lineContains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(TolvGui, WholeBuildShowsLogsCopiesAndStartsTheGame)
{
    BuildTree tree;
    // Program path, map, game, output folder and settings section.
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    // The boxes come from the arguments and the built-in defaults: VIS fast at level 4, game
    // option unchecked.
    EXPECT_EQ(p.main.edt_MapName->text().toStdString(), tree.map);
    EXPECT_EQ(p.main.edt_GamePath->text().toStdString(), tree.out);
    EXPECT_EQ(p.main.chkb_GameOpt->text().toStdString(), "Include: -GAME data1");
    EXPECT_FALSE(p.main.chkb_GameOpt->isChecked());
    EXPECT_EQ(p.main.cb_BSP->currentText().toStdString(), "Full/Normal Compile");
    EXPECT_EQ(p.main.cb_LIGHT->currentText().toStdString(), "Normal Compile");
    EXPECT_EQ(p.main.cb_VIS->currentText().toStdString(), "Fast/Trial Compile");
    EXPECT_EQ(p.main.lbl_VISLVL->text().toStdString(), "Level: 4");
    testsupport::saveScreenshot(&p.main, testsupport::screenshotDir() + "/tolvh2_main.png");

    // Triggered through the menu actions, as a user would, turning error checks and logging to
    // file on.
    p.main.ErrorChecking1->trigger();
    p.main.Logtofile1->trigger();
    // An older log must be replaced wholly, which the exact comparison of the log below shows.
    testsupport::writeText(tree.prog + "/TOLVBUILD.LOG", "from an older build");

    bool typed = false;
    bool boxEmptied = false;
    p.pressOk([&] {
        auto lines = p.shown();
        // The pause line of the batch; answering it lets the batch go on to start the game.
        if (!typed && !lines.empty() && lines.back().find("Press any key") != std::string::npos) {
            typed = true;
            // Activations and showings of the window do not start the batch again.
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(&p.run, &activate);
            QShowEvent show;
            QApplication::sendEvent(&p.run, &show);
            QTest::keyClicks(p.run.edt_LogWinInput, "y");
            // While the child runs, the key goes to it but stays in the box too, since the filter
            // lets it through.
            EXPECT_EQ(p.run.edt_LogWinInput->text().toStdString(), "y") << "typed text stays in the box";
            QTest::keyClick(p.run.edt_LogWinInput, Qt::Key_Return);
            boxEmptied = p.run.edt_LogWinInput->text().isEmpty();
            testsupport::saveScreenshot(&p.run, testsupport::screenshotDir() + "/tolvh2_run.png");
        }
    });
    EXPECT_TRUE(typed) << p.shownText();
    EXPECT_TRUE(boxEmptied);
    // OK hides the main window before the run.
    EXPECT_FALSE(p.main.isVisible()) << "OK closes the main window";
    // front() is only evaluated when the check fails.
    EXPECT_TRUE(p.prompts.asked.empty()) << p.prompts.asked.front().text;

    std::string stem = tree.t + "/src/mylevel";
    auto lines = p.shown();
    EXPECT_TRUE(lineContains(lines, "qbsp: compiling " + stem)) << p.shownText();
    EXPECT_TRUE(lineContains(lines, "qbsp: a warning on stderr"));
    // "light" is 5 characters, so its tab expands with 3 blanks to column 8; the CR before LF is
    // dropped.
    EXPECT_TRUE(lineContains(lines, "light   done")) << "tab expanded";
    EXPECT_TRUE(lineContains(lines, "vis -fast -level 4 " + stem));
    EXPECT_FALSE(lineContains(lines, "ERROR DETECTED"));
    // The batch ran to its end without an error exit.
    EXPECT_EQ(p.run.Redirector().LastExitCode(), std::optional<int>(0));

    // The log holds exactly the window's lines.
    std::string expectedLog;
    // The log file holds the shown lines, each ended by CR LF.
    for (const auto& l : lines)
        expectedLog += l + "\r\n";
    EXPECT_EQ(testsupport::readText(tree.prog + "/TOLVBUILD.LOG"), expectedLog);

    EXPECT_EQ(testsupport::readText(tree.out + "/mylevel.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(tree.out + "/mylevel.pts"), "PTS");
    // The batch's "del stem.h?" removed the compiler's .h1 file.
    EXPECT_FALSE(fs::exists(stem + ".h1")) << "the .h? files are removed";
    // One line only: the extra activation and show events did not start the batch again.
    EXPECT_EQ(testsupport::readText(tree.t + "/game.log"), "+map mylevel\n") << "the batch ran once";
    // A build stores the output folder as the section's MapDir.
    EXPECT_EQ(plat::ProfileFile(tree.prog + "/Vantor.INI").readString("game2", "MapDir", ""), tree.out);
    // The logging choice is saved as 1 in the settings key.
    EXPECT_EQ(plat::RegistryKey(kRegistryKey).readInteger("LogToFile"), std::optional<std::int32_t>(1));
    EXPECT_TRUE(fs::exists(tree.prog + "/TOLVBUILD.BAT"));
}

TEST(TolvGui, CompilerErrorEndsAtTheErrorExit)
{
    BuildTree tree;
    // LIGHT fails, so its error check jumps to ErrorExit.
    setEnv("STUB_LIGHT_EXIT", "1");
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    p.main.ErrorChecking1->trigger();
    int enters = 0;
    p.pressOk([&] {
        auto lines = p.shown();
        // The error exit has its own pause; only the first is answered.
        if (!lines.empty() && lines.back().find("Press any key") != std::string::npos && enters == 0) {
            ++enters;
            QTest::keyClick(p.run.edt_LogWinInput, Qt::Key_Return);
        }
    });
    auto lines = p.shown();
    EXPECT_TRUE(lineContains(lines, "ERROR DETECTED. Review the log above then hit enter.")) << p.shownText();
    // VIS never ran after the jump.
    EXPECT_FALSE(lineContains(lines, "vis -fast"));
    // The copy step was skipped, so no level reached the output folder.
    EXPECT_FALSE(fs::exists(tree.out + "/mylevel.bsp"));
    EXPECT_FALSE(fs::exists(tree.t + "/game.log"));
    EXPECT_EQ(enters, 1);
    // Logging was off: an older log is removed anyway and none is written.
    EXPECT_FALSE(fs::exists(tree.prog + "/TOLVBUILD.LOG"));
}

TEST(TolvGui, MapAlreadyInTheOutputFolderBuilds)
{
    BuildTree tree;
    // The map already lies in the output folder, so the copy targets the folder the files are
    // already in.
    std::string map = tree.out + "/inplace.map";
    testsupport::writeText(map, "{\n}\n");
    Program p({"/opt/tolv/tolvh2", map, tree.game, tree.out, "game2"});
    p.main.show();
    p.main.ErrorChecking1->trigger();
    // No pause, so the batch needs no key and runs to its end.
    p.main.chk_Pause->setChecked(false);
    // A log that cannot be created is reported, and the build goes on without it.
    p.main.Logtofile1->trigger();
    // A non-empty folder at the log's path makes both the removal and the creation of the log
    // fail.
    fs::create_directories(tree.prog + "/TOLVBUILD.LOG/in the way");
    p.pressOk([] {});
    EXPECT_FALSE(lineContains(p.shown(), "ERROR DETECTED")) << p.shownText();
    EXPECT_EQ(testsupport::readText(tree.out + "/inplace.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(tree.t + "/game.log"), "+map inplace\n");
    // The create warning is the only message of the run.
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    EXPECT_EQ(p.prompts.asked[0].text.rfind("Unable to create file TOLVBUILD.LOG\rNo log file of this Build will be "
                                            "saved.\r", 0),
              0u);
    // The failed create turns logging off in the shared model too.
    EXPECT_FALSE(p.main.Model().values.logFlag);
}

TEST(TolvGui, MapWithUpperCaseExtensionBuilds)
{
    // Named without an extension, the map gets ".MAP", which is how it is on disk; the map
    // compiler must be handed that name, not the stem (it would look for "Upper.map").
    BuildTree tree;
    testsupport::writeText(tree.t + "/src/Upper.MAP", "{\n}\n");
    // The map is named without its extension.
    Program p({"/opt/tolv/tolvh2", tree.t + "/src/Upper", tree.game, tree.out, "game2"});
    p.main.show();
    // The main window resolves the name to the file's spelling on disk.
    EXPECT_EQ(p.main.edt_MapName->text().toStdString(), tree.t + "/src/Upper.MAP");
    p.main.ErrorChecking1->trigger();
    p.main.chk_Pause->setChecked(false);
    p.pressOk([] {});
    EXPECT_FALSE(lineContains(p.shown(), "Couldn't load map file")) << p.shownText();
    EXPECT_FALSE(lineContains(p.shown(), "ERROR DETECTED"));
    // VIS gets the stem without the extension.
    EXPECT_TRUE(lineContains(p.shown(), "vis -fast -level 4 " + tree.t + "/src/Upper"));
    EXPECT_EQ(testsupport::readText(tree.out + "/Upper.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(tree.out + "/Upper.pts"), "PTS");
    EXPECT_FALSE(fs::exists(tree.t + "/src/Upper.h1"));
    EXPECT_EQ(testsupport::readText(tree.t + "/game.log"), "+map Upper\n");
}

TEST(TolvGui, NamesWithBlanksAndCommandCharactersBuild)
{
    BuildTree tree;
    // A folder with a blank and "&" in its name, which the batch must quote.
    fs::create_directories(tree.t + "/my src & co");
    std::string map = tree.t + "/my src & co/my level.map";
    testsupport::writeText(map, "{\n}\n");
    Program p({"/opt/tolv/tolvh2", map, tree.game, tree.out, "game2"});
    p.main.show();
    p.main.ErrorChecking1->trigger();
    p.main.chk_Pause->setChecked(false);
    p.pressOk([] {});
    // The stub echoes its quoted argument intact, so the whole path arrived as one word.
    EXPECT_TRUE(lineContains(p.shown(), "qbsp: compiling " + tree.t + "/my src & co/my level")) << p.shownText();
    EXPECT_FALSE(lineContains(p.shown(), "ERROR DETECTED"));
    EXPECT_EQ(testsupport::readText(tree.out + "/my level.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(tree.out + "/my level.pts"), "PTS");
    EXPECT_EQ(testsupport::readText(tree.t + "/game.log"), "+map my level\n");
}

TEST(TolvGui, ClosingWhileCompilersRunEndsThemAndKeepsTheLog)
{
    BuildTree tree;
    std::string pidFile = tree.t + "/qbsp.pid";
    // The map compiler sleeps 30 s after writing its process id, leaving time to close the window
    // mid-run.
    setEnv("STUB_SLEEP", "30");
    setEnv("STUB_PIDFILE", pidFile);
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    p.main.Logtofile1->trigger();
    bool closed = false;
    p.pressOk([&] {
        // The pid file is written just before the sleep, so the child is surely still running when
        // the close is sent.
        if (!closed && lineContains(p.shown(), "qbsp: compiling") && fs::exists(pidFile) &&
            !testsupport::readText(pidFile).empty()) {
            closed = true;
            // The scripted prompt answers at once while the child is still active, so FormClose
            // returns and the window stays up.
            p.run.close();
            EXPECT_TRUE(p.run.isVisible()) << "the close is refused while the child runs";
        }
    });
    ::unsetenv("STUB_SLEEP");
    ASSERT_TRUE(closed) << p.shownText();
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    EXPECT_EQ(p.prompts.asked[0].text,
              "Sorry, process is not yet finished.\rCan not close this window on an active process.");
    // The exit code given to Terminate by the close guard.
    EXPECT_EQ(p.run.Redirector().LastExitCode(), std::optional<int>(3));
    pid_t qbsp = std::stoi(testsupport::readText(pidFile));
    bool gone = false;
    // Polls up to 100 times, 10 ms apart. The compiler counts as gone when its stat file can't be
    // read or shows state Z after the name's closing parenthesis.
    for (int i = 0; i < 100 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(qbsp) + "/stat");
        std::string line;
        gone = !std::getline(stat, line) || line.find(") Z") != std::string::npos;
        if (!gone)
            QTest::qWait(10);
    }
    EXPECT_TRUE(gone) << "the compiler started by the batch is ended too";
    std::string expectedLog;
    for (const auto& l : p.shown())
        expectedLog += l + "\r\n";
    // The child's end closed the window through the normal close path, which still wrote the log.
    EXPECT_EQ(testsupport::readText(tree.prog + "/TOLVBUILD.LOG"), expectedLog);
    // The forced end stopped the batch before the game line.
    EXPECT_FALSE(fs::exists(tree.t + "/game.log"));
}

// The user closes the run window through the window manager while the compilers run; the real
// warning box stays up until the child has ended, then it is answered.
TEST(TolvGui, WindowManagerCloseDuringTheBuildKeepsTheLogAndEnds)
{
    BuildTree tree;
    std::string pidFile = tree.t + "/qbsp.pid";
    setEnv("STUB_SLEEP", "30");
    setEnv("STUB_PIDFILE", pidFile);
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    // Null prompts make the window use its own TolvPrompts, so a real QMessageBox appears.
    p.run.SetPrompts(nullptr); // the program's own message boxes
    p.main.show();
    p.main.Logtofile1->trigger();
    bool closeSent = false;
    std::string boxText;
    std::vector<std::string> shownAtBox;
    QTimer answer;
    // Clicks OK only once the child has ended, keeping the real box up over the child's end, and
    // records the box text and the lines shown at that moment.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || p.run.Redirector().IsActive())
                continue;
            boxText = box->text().toStdString();
            shownAtBox = p.shown();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(20);
    QTimer guard; // a window that never closes must not hang the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the run window did not close:\n" << p.shownText();
        p.run.hide(); // ends its modal loop
    });
    guard.start(15000);
    p.pressOk([&] {
        if (!closeSent && lineContains(p.shown(), "qbsp: compiling") && fs::exists(pidFile) &&
            !testsupport::readText(pidFile).empty()) {
            closeSent = true;
            // A close event posted to the native window handle reaches the dialog as a window
            // manager's close would.
            QCoreApplication::postEvent(p.run.windowHandle(), new QCloseEvent);
        }
    });
    guard.stop();
    ::unsetenv("STUB_SLEEP");
    ASSERT_TRUE(closeSent) << p.shownText();
    // The box shows line feeds where the code's text has carriage returns.
    EXPECT_EQ(boxText, "Sorry, process is not yet finished.\nCan not close this window on an active process.");
    EXPECT_EQ(p.run.Redirector().LastExitCode(), std::optional<int>(3));
    EXPECT_FALSE(p.run.isVisible());
    EXPECT_FALSE(p.main.isVisible()) << "the program ends after the run window";
    std::string expectedLog;
    for (const auto& l : p.shown())
        expectedLog += l + "\r\n";
    EXPECT_TRUE(lineContains(p.shown(), "qbsp: compiling"));
    EXPECT_EQ(testsupport::readText(tree.prog + "/TOLVBUILD.LOG"), expectedLog);
    // After the child ended and the box was answered, the close added no line.
    EXPECT_EQ(p.shown(), shownAtBox) << "nothing is added once the child has ended";
    EXPECT_FALSE(fs::exists(tree.t + "/game.log"));
}

// Standard error is shown where the child wrote it among its standard output, as a console shows it.
TEST(TolvGui, StandardErrorShowsInTheOrderWritten)
{
    BuildTree tree;
    // Without the map compiler the interpreter reports an unknown command on standard error.
    fs::remove(tree.prog + "/hexen2/qBSP.exe");
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    p.main.ErrorChecking1->trigger();
    p.main.chk_Pause->setChecked(false);
    p.pressOk([&] {
        auto lines = p.shown();
        if (!lines.empty() && lines.back().find("Press any key") != std::string::npos)
            QTest::keyClick(p.run.edt_LogWinInput, Qt::Key_Return);
    });
    auto lines = p.shown();
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return int(i);
        return -1;
    };
    // The suite's command interpreter's message for a command it cannot find.
    int missing = at("qBSP.exe' is not recognized");
    int error = at("ERROR DETECTED");
    ASSERT_GE(missing, 0) << p.shownText();
    ASSERT_GE(error, 0) << p.shownText();
    EXPECT_LT(missing, error) << p.shownText();
    // The error line was ended before the pause's prompt came, so the two are on separate lines.
    EXPECT_EQ(lines[std::size_t(missing)].find("Press any key"), std::string::npos) << "not glued onto the pause";
}

TEST(TolvGui, MissingOutputFolderAnsweredNoWritesNothing)
{
    BuildTree tree;
    std::string out = tree.t + "/h2/portals/maps";
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, out, "game2"});
    p.main.show();
    // The missing output folder's question is answered No, so nothing is written: no batch, no
    // saved settings, and the old MapDir stays.
    p.prompts.answers = {plat::PromptAnswer::No};
    p.pressOk([] {});
    EXPECT_FALSE(p.main.isVisible());
    EXPECT_FALSE(fs::exists(tree.prog + "/TOLVBUILD.BAT"));
    EXPECT_FALSE(plat::RegistryKey(kRegistryKey).exists());
    EXPECT_EQ(plat::ProfileFile(tree.prog + "/Vantor.INI").readString("game2", "MapDir", ""), "/old/maps");
}

TEST(TolvGui, BatchThatCannotBeWrittenRunsNothing)
{
    BuildTree tree;
    // A folder at the batch path makes writing the batch fail.
    fs::create_directories(tree.prog + "/TOLVBUILD.BAT"); // a folder in the way
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    p.pressOk([] {});
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    // rfind at position 0 tests that the text starts with this prefix.
    EXPECT_EQ(p.prompts.asked[0].text.rfind("Unable to create file TOLVBUILD.BAT\rCan not Build the map. Program "
                                            "aborting.\r", 0),
              0u)
        << p.prompts.asked[0].text;
    EXPECT_EQ(p.prompts.asked[0].icon, plat::PromptIcon::Error);
    EXPECT_FALSE(p.main.isVisible());
    // The run window never showed a line, and the game never started.
    EXPECT_EQ(p.run.LineCount(), 0);
    EXPECT_FALSE(fs::exists(tree.t + "/game.log"));
}

TEST(TolvGui, ConsoleModeRunsTheBatchInATerminal)
{
    BuildTree tree;
    std::string termDir = tree.t + "/term";
    fs::create_directories(termDir);
    // The stub terminal logs its arguments and drops "-e". It runs the rest with standard input at
    // end of file, so any read for a key returns at once.
    writeScript(termDir + "/x-terminal-emulator", "echo \"$@\" > \"$TERM_LOG\"\nshift\nexec \"$@\" < /dev/null\n");
    setEnv("TERM_LOG", tree.t + "/term.log");
    // Only the stub terminal and the suite's programs are on PATH, and no terminal is forced.
    setEnv("PATH", termDir + ":" + SUITE_BIN_DIR);
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", std::nullopt);
    {
        Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
        p.main.show();
        p.main.ConsoleMode1->trigger();
        p.pressOk([] {});
        EXPECT_FALSE(p.main.isVisible());
        EXPECT_EQ(p.run.LineCount(), 0) << "the run window is not used";
        EXPECT_TRUE(p.prompts.asked.empty());
    }
    // Waits up to 10 s for the detached batch to reach the game.
    for (int i = 0; i < 500 && !fs::exists(tree.t + "/game.log"); ++i)
        QTest::qWait(20);
    EXPECT_EQ(testsupport::readText(tree.t + "/term.log"),
              "-e " + std::string(SUITE_BIN_DIR) + "/batrun --hold " + tree.prog + "/TOLVBUILD.BAT\n");
    EXPECT_EQ(testsupport::readText(tree.t + "/game.log"), "+map mylevel\n");

    // Without any terminal the user is told so.
    fs::remove(termDir + "/x-terminal-emulator");
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    p.pressOk([] {});
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    EXPECT_EQ(p.prompts.asked[0].text.rfind("No terminal window program was found on PATH (x-terminal-emulator, ", 0), 0u)
        << p.prompts.asked[0].text;
}

TEST(TolvGui, FirstActivationOnlyAndExclusiveLogModes)
{
    BuildTree tree;
    plat::RegistryKey key(kRegistryKey);
    // Stored VIS mode and level are read when the window is first shown.
    key.writeInteger("VISMode", 2);
    key.writeInteger("VISLevel", 2);
    // Only the program and a map, with no game, output folder or section.
    Program p({"/opt/tolv/tolvh2", tree.map});
    p.main.show();
    EXPECT_EQ(p.main.cb_VIS->currentIndex(), 2);
    EXPECT_EQ(p.main.lbl_VISLVL->text().toStdString(), "Level: 2");
    p.main.trkbar_VISLVL->setValue(3);
    EXPECT_EQ(p.main.lbl_VISLVL->text().toStdString(), "Level: 3");
    p.main.cb_BSP->setCurrentIndex(0);
    // Coming back from a dialog keeps what the user changed.
    p.main.hide();
    p.main.show();
    EXPECT_EQ(p.main.trkbar_VISLVL->value(), 3);
    EXPECT_EQ(p.main.cb_BSP->currentIndex(), 0);
    EXPECT_EQ(p.main.Model().switches.bspMode, 0);

    // The choosers and the help command.
    p.prompts.files = {std::optional<std::string>(tree.t + "/src/other.map"), std::optional<std::string>(tree.game)};
    p.main.btn_MapFileSelect->click();
    EXPECT_EQ(p.main.edt_MapName->text().toStdString(), tree.t + "/src/other.map");
    p.main.SetQuakeEXE1->trigger();
    EXPECT_EQ(p.main.Model().values.gameExe, tree.game);
    EXPECT_EQ(p.prompts.chooserCaptions,
              (std::vector<std::string>{"Choose Level to Build", "Select HEXEN2 game executable file"}));
    p.main.Help2->trigger();
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    // The help file is missing in the program folder, so its expected path is reported.
    EXPECT_EQ(p.prompts.asked[0].text, "Can not open the help file\r" + tree.prog + "/TOLVBUILD.HLP");

    // Console mode and logging to file exclude each other: checking one unchecks the other and
    // turns logging off in the model.
    p.main.ConsoleMode1->trigger();
    EXPECT_TRUE(p.main.ConsoleMode1->isChecked());
    p.main.Logtofile1->trigger();
    EXPECT_TRUE(p.main.Logtofile1->isChecked());
    EXPECT_FALSE(p.main.ConsoleMode1->isChecked());
    p.main.ConsoleMode1->trigger();
    EXPECT_TRUE(p.main.ConsoleMode1->isChecked());
    EXPECT_FALSE(p.main.Logtofile1->isChecked());
    EXPECT_FALSE(p.main.Model().values.logFlag);
}

TEST(TolvGui, RunLogShowsLongLinesWholeWithAScrollBar)
{
    BuildTree tree;
    Program p({"/opt/tolv/tolvh2"});
    // The size the constructor also sets, so the long line is far wider than the view.
    p.run.resize(676, 372);
    p.run.show();
    const std::string longLine = "qbsp: " + std::string(400, 'x') + " end";
    // Three lines ended by CR LF give four rows, the last one empty; that empty fourth row is the
    // selected one.
    p.run.AppendOutput("short\r\n" + longLine + "\r\nshort again\r\n");
    QApplication::processEvents();
    QListView* view = p.run.lb_LogWinView;
    ASSERT_EQ(p.run.LineCount(), 4);
    ASSERT_EQ(p.run.LineText(1).toStdString(), longLine);
    const QModelIndex line = view->model()->index(1, 0);
    const int needed = view->fontMetrics().horizontalAdvance(p.run.LineText(1));
    // The item is at least as wide as the line's text, so nothing is cut off.
    EXPECT_GE(view->visualRect(line).width(), needed) << "the line is cut";
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "no horizontal scroll bar";
    EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
    EXPECT_EQ(view->currentIndex().row(), 3) << "the last line is selected";
    p.run.hide();
}

// A line of thousands of characters that arrives in pieces of any size, split inside its
// characters of several bytes and around its tabs, shows as the same line fed in one piece,
// is measured whole and is drawn to its end.
TEST(TolvGui, RunLogLineInPiecesShowsAsWhole)
{
    BuildTree tree;
    std::string longLine;
    // A line over 6000 bytes built from two- and three-byte UTF-8 sequences, with a tab on every
    // seventh part and a marker at its end.
    for (int i = 0; longLine.size() < 6000; ++i)
        longLine += "w\xC3\xA4nd " + std::to_string(i) + (i % 7 == 0 ? "\t" : "") + "\xE2\x82\xAC";
    longLine += "ENDMARK";
    // Pieces of 1, 2 and 7 bytes split inside multibyte characters and around tabs; 4096 and the
    // whole line test larger feeds.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(4096), longLine.size()}) {
        Program p({"/opt/tolv/tolvh2"});
        p.run.resize(676, 372);
        p.run.show();
        p.run.AppendOutput("first\r\n");
        for (std::size_t at = 0; at < longLine.size(); at += piece)
            p.run.AppendOutput(longLine.substr(at, piece));
        QApplication::processEvents();
        ASSERT_EQ(p.run.LineCount(), 2) << piece;
        const QString expected = QString::fromLocal8Bit(ExpandTabs(longLine).c_str());
        EXPECT_EQ(p.run.LineText(1), expected) << "pieces of " << piece;
        // Its end, as the pieces stop: then the line is ended.
        p.run.AppendOutput("\r\nlast");
        QApplication::processEvents();
        ASSERT_EQ(p.run.LineCount(), 3);
        EXPECT_EQ(p.run.LineText(1), expected) << "pieces of " << piece;
        EXPECT_EQ(p.run.LineText(2), "last");

        QListView* view = p.run.lb_LogWinView;
        const QModelIndex line = view->model()->index(1, 0);
        const int needed = view->fontMetrics().horizontalAdvance(expected);
        EXPECT_GE(view->visualRect(line).width(), needed) << "the line is cut, pieces of " << piece;
        // At most 2% plus 40 px wider: a needed 50000 px allows up to 51040 px.
        EXPECT_LE(view->visualRect(line).width(), needed + needed / 50 + 40) << "far wider than the line";
        // Scrolled to its end, the line's last characters are drawn (dark on light).
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const QRect r = view->visualRect(line);
        const QImage shot = view->viewport()->grab().toImage();
        int dark = 0;
        // Scans from 10 px before the marker's width to the item's right edge, counting pixels
        // with a gray value under 100.
        const int from = std::max(0, r.right() - view->fontMetrics().horizontalAdvance("ENDMARK") - 10);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = from; x < std::min(shot.width(), r.right()); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        EXPECT_GT(dark, 20) << "the end of the line is not drawn, pieces of " << piece;
        p.run.hide();
    }
}

TEST(TolvGui, FolderDialogShowsTheChosenFolder)
{
    // The chosen folder lies below many others, far out of the list's first page.
    BuildTree tree;
    // Sixty folders a100 to a159 sort before "zz", pushing it far down the list.
    for (int i = 0; i < 60; ++i)
        fs::create_directories(tree.t + "/h2/a" + std::to_string(100 + i));
    fs::create_directories(tree.t + "/h2/zz/maps");
    Program p({"/opt/tolv/tolvh2"});
    p.main.Model().values.outputDir = tree.t + "/h2/zz/maps";
    QTreeView* list = p.selectPath.RzDirectoryListBox1;
    auto* model = static_cast<QFileSystemModel*>(list->model());
    QStringList loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) { loaded << path; });
    p.selectPath.show();
    const QString folder = QString::fromStdString(tree.t + "/h2/zz/maps");
    // The folders are read in the background, after the choice is shown: wait until the
    // folders above the chosen one are read (their other folders then come before it).
    const QString h2 = QString::fromStdString(tree.t + "/h2"), top = QString::fromStdString(tree.t);
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 s for both folders to be read.
    while (!(loaded.contains(h2) && loaded.contains(top)) && clock.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_TRUE(loaded.contains(h2) && loaded.contains(top)) << loaded.join(", ").toStdString();
    // Another 100 ms for the view to settle after loading.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
    QModelIndex index = model->index(folder);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(list->currentIndex(), index);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(index))) << "the chosen folder is not in view";
    // The game name shown is the folder above MAPS.
    EXPECT_EQ(p.selectPath.lbl_GameName->text().toStdString(), "zz");
    p.selectPath.reject();
}

// A click in the folder list highlights the folder under the pointer and leaves the list
// where it is, so that OK takes the folder the user sees highlighted.
TEST(TolvGui, FolderDialogClickKeepsTheListStillAndOkTakesTheHighlightedFolder)
{
    BuildTree tree;
    // Every one of these is a valid folder for maps ("MAPS" in any case).
    const std::string data1 = tree.t + "/h2/data1";
    std::vector<std::string> variants;
    // Sixteen case variants of "maps", one per 4-bit mask: mask 5 upper-cases the first and third
    // letters, giving "MaPs".
    for (int bits = 0; bits < 16; ++bits) {
        std::string name = "maps";
        for (int i = 0; i < 4; ++i)
            if (bits & (1 << i))
                name[std::size_t(i)] = char(std::toupper(static_cast<unsigned char>(name[std::size_t(i)])));
        variants.push_back(data1 + "/" + name);
        fs::create_directories(variants.back());
    }
    Program p({"/opt/tolv/tolvh2"});
    // The preselected folder is the all-upper-case variant.
    p.main.Model().values.outputDir = data1 + "/MAPS";
    QTreeView* list = p.selectPath.RzDirectoryListBox1;
    auto* model = static_cast<QFileSystemModel*>(list->model());
    QStringList loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) { loaded << path; });
    p.selectPath.show();
    QElapsedTimer clock;
    clock.start();
    const QString top = QString::fromStdString(tree.t), h2 = QString::fromStdString(tree.t + "/h2"),
                  d1 = QString::fromStdString(data1);
    while (!(loaded.contains(top) && loaded.contains(h2) && loaded.contains(d1)) && clock.elapsed() < 10000)
        QTest::qWait(20);
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);

    // The lowest other folder for maps in view.
    QModelIndex target;
    // The lowest visible variant other than the current one, so that a moving list would show up.
    for (const auto& v : variants) {
        QModelIndex i = model->index(QString::fromStdString(v));
        if (i.isValid() && i != list->currentIndex() && list->viewport()->rect().contains(list->visualRect(i)) &&
            (!target.isValid() || list->visualRect(i).top() > list->visualRect(target).top()))
            target = i;
    }
    ASSERT_TRUE(target.isValid()) << "no other folder in view";
    const int scrolled = list->verticalScrollBar()->value();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(target).center());
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled) << "the list moved under the click";
    EXPECT_EQ(list->currentIndex(), target);
    QSet<QPersistentModelIndex> highlighted;
    // Selected indexes hold one entry per column; folding to column 0 leaves one per row.
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes())
        highlighted.insert(i.siblingAtColumn(0));
    EXPECT_EQ(highlighted, QSet<QPersistentModelIndex>{QPersistentModelIndex(target)}) << "another folder is highlighted";
    // The path label follows the clicked folder.
    EXPECT_EQ(p.selectPath.lbl_MapPath->text(), model->filePath(target));
    p.selectPath.btn_OK->click();
    EXPECT_TRUE(p.prompts.asked.empty()) << p.prompts.asked.front().text;
    // OK takes the highlighted folder, with no message.
    EXPECT_EQ(p.main.Model().values.outputDir, model->filePath(target).toStdString());
}

// Debug opens the batch in a text editor; with none installed, and no desktop opener, the user
// is told why nothing opened.
TEST(TolvGui, DebugSaysWhenNoProgramCanOpenTheBatch)
{
    BuildTree tree;
    Program p({"/opt/tolv/tolvh2", tree.map, tree.game, tree.out, "game2"});
    p.main.show();
    // Debug mode opens the batch in an editor instead of running it.
    p.main.Debug1->trigger();
    testsupport::TempDir emptyBin;
    // An empty PATH and no forced editor leave nothing to open the batch with.
    setEnv("PATH", emptyBin.path().string());
    testsupport::ScopedEnv editor("SUITE_TEXT_EDITOR", std::nullopt);
    p.pressOk([] {});
    EXPECT_FALSE(p.main.isVisible());
    EXPECT_TRUE(fs::exists(tree.prog + "/TOLVBUILD.BAT"));
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    const std::string text = p.prompts.asked[0].text;
    EXPECT_NE(text.find("no program to open it is installed"), std::string::npos) << text;
    EXPECT_NE(text.find(tree.prog + "/TOLVBUILD.BAT"), std::string::npos) << text;
    EXPECT_EQ(p.run.LineCount(), 0) << "the run window is not used";
}

TEST(TolvGui, MainWindowIsFixedWithoutTitleBarButtons)
{
    Program p({"/opt/tolv/tolvh2"});
    p.main.show();
    QApplication::processEvents();
    const Qt::WindowFlags flags = p.main.windowFlags();
    // Customized window hints without any button or menu hint leave the title bar without buttons.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    // Equal minimum and maximum sizes keep the window at one size.
    EXPECT_EQ(p.main.minimumSize(), p.main.maximumSize()) << "the window can be resized";
    p.main.hide();
}

TEST(TolvGui, PathOptionsAndAboutDialogs)
{
    BuildTree tree;
    Program p({"/opt/tolv/tolvh2"});
    // An upper-case DATA1/MAPS beside the lower-case output tree.
    fs::create_directories(tree.t + "/h2/DATA1/MAPS");
    p.main.Model().values.outputDir = tree.out;

    p.selectPath.show();
    testsupport::saveScreenshot(&p.selectPath, testsupport::screenshotDir() + "/tolvh2_selectpath.png");
    // Taken from the output folder's parent, data1.
    EXPECT_EQ(p.selectPath.lbl_GameName->text().toStdString(), "data1");
    p.selectPath.SetFolder(QString::fromStdString(tree.t + "/h2/DATA1"));
    // DATA1 itself is no MAPS folder.
    EXPECT_EQ(p.selectPath.lbl_GameName->text().toStdString(), "<INVALID PATH>");
    p.selectPath.btn_OKClick();
    // OK on an invalid folder keeps the dialog open and the old output folder.
    EXPECT_TRUE(p.selectPath.isVisible());
    ASSERT_EQ(p.prompts.asked.size(), 1u);
    EXPECT_EQ(p.prompts.asked[0].text, "Invalid Game Map Path.\rYou must select a directory named MAPS.\rThis must be "
                                       "under a \"game\" directory which is\ritself a sub-directory of your Hexen2 game path.");
    EXPECT_EQ(p.main.Model().values.outputDir, tree.out);
    p.selectPath.SetFolder(QString::fromStdString(tree.t + "/h2/DATA1/MAPS"));
    EXPECT_EQ(p.selectPath.lbl_GameName->text().toStdString(), "DATA1");
    p.selectPath.btn_OKClick();
    EXPECT_FALSE(p.selectPath.isVisible());
    EXPECT_EQ(p.selectPath.result(), QDialog::Accepted);
    EXPECT_EQ(p.main.Model().values.outputDir, tree.t + "/h2/DATA1/MAPS");

    p.main.Model().values.gameExe = tree.game;
    p.main.Model().values.optBsp = "-old";
    p.setOpts.show();
    testsupport::saveScreenshot(&p.setOpts, testsupport::screenshotDir() + "/tolvh2_setopts.png");
    EXPECT_EQ(p.setOpts.lbl_EXE->text().toStdString(), "h2.exe");
    EXPECT_EQ(p.setOpts.lbl_BSP->text().toStdString(), "qBSP.exe");
    EXPECT_EQ(p.setOpts.edt_BSP->text().toStdString(), "-old");
    p.setOpts.edt_BSP->clear();
    // Typed options reach the model before OK is pressed.
    QTest::keyClicks(p.setOpts.edt_VIS, "-level 9");
    QTest::keyClicks(p.setOpts.edt_BSP, "-new");
    EXPECT_EQ(p.main.Model().values.optVis, "-level 9") << "in effect as soon as typed";
    EXPECT_EQ(p.main.Model().values.optBsp, "-new");
    p.setOpts.btn_OK->click();
    // OK keeps the typed options.
    EXPECT_EQ(p.main.Model().values.optBsp, "-new");

    p.about.show();
    testsupport::saveScreenshot(&p.about, testsupport::screenshotDir() + "/tolvh2_about.png");
    EXPECT_EQ(p.about.StaticText2->text().toStdString(), "Version 1.0.0.1");
    p.about.hide();
}

// The desktop adds the display name to every caption that differs from it: the main window's
// caption is the display name, so its title bar reads "Tolv Build for Hexen2®" once.
TEST(TolvGui, WindowTitlesShowTheProgramsNameOnce)
{
    // Qt adds the display name to every title that does not end with it. The main window's
    // caption and the messages' caption differ, so no display name may be set: without one
    // the display name is the application's name.
    const QString name = QCoreApplication::applicationName();
    // The name is saved first and put back at the end, so later tests see it unchanged.
    SetApplicationNames();
    Tfrm_Main main;
    EXPECT_EQ(main.windowTitle().toStdString(), kMainCaption);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), kAppTitle);
    QCoreApplication::setApplicationName(name);
}

TEST(TolvGui, SecondCopyEndsAndRaisesTheFirst)
{
    std::string program = std::string(SUITE_BIN_DIR) + "/tolvh2";
    ASSERT_TRUE(fs::exists(program));
    testsupport::TempDir runtime;
    // The test process and the second copy are both given this fresh runtime folder.
    testsupport::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().string());
    QWidget first;
    first.setWindowTitle(QString::fromUtf8(kMainCaption));
    first.show();
    // Minimized, so the second start's restore can be seen.
    first.setWindowState(Qt::WindowMinimized);
    // The test process takes the role of the running copy.
    ASSERT_FALSE(IsPreviousInstance(QString::fromUtf8(kMainCaption))) << "this copy becomes the running one";

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The second copy needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    second.setProcessEnvironment(env);
    // The map argument is never used: the second copy ends before showing anything.
    second.start(QString::fromStdString(program), {"/nowhere/x.map"});
    ASSERT_TRUE(second.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 s for the second copy to end.
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy's message restored the minimized window.
    EXPECT_FALSE(first.windowState() & Qt::WindowMinimized) << "the first copy's window is restored";
    EXPECT_TRUE(first.isVisible());
}
