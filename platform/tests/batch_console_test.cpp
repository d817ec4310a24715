// The suite's build console and the terminal lookup: a real batch through `batrun`, with
// output on both streams, a "pause" answered from the input field, and the exit status.
#include "platform/core/process.h"
#include "platform/qt/batch_console.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBatrun = fs::path(SUITE_BIN_DIR) / "batrun";

void script(const fs::path& path, const std::string& body)
{
    testsupport::writeText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

} // namespace

TEST(BatchConsole, OutputInArrivalOrderInputAndExitStatus)
{
    testsupport::TempDir dir;
    // Both streams of one program, interleaved; then a program that does not exist.
    script(dir / "tool", "echo out1\necho err1 >&2\necho out2\n");
    testsupport::writeText(dir / "t.bat", "@echo off\r\necho one\r\ntool\r\nqbspmissing x\r\npause\r\necho after\r\n"
                                          "exit 3\r\n");
    plat::BatchConsole console;
    QSignalSpy finished(&console, &plat::BatchConsole::finished);
    ASSERT_TRUE(console.run(kBatrun, "t.bat", dir.path()));
    ASSERT_TRUE(waitFor([&] { return console.transcript().contains("Press any key"); })) << console.transcript().toStdString();
    EXPECT_TRUE(console.isRunning()) << "pause waits for a line";
    // The user types into the input field and presses Enter.
    QTest::keyClicks(console.input, "go on");
    QTest::keyClick(console.input, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 3);
    EXPECT_EQ(console.exitCode(), 3);
    EXPECT_FALSE(console.input->isEnabled());

    const std::string text = console.transcript().toStdString();
    std::size_t at = 0;
    for (const char* piece : {"one\n", "out1\nerr1\nout2\n", "'qbspmissing' is not recognized", "Press any key",
                              "go on\n", "after\n", "The batch ended with exit code 3."}) {
        const std::size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " in order in:\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(BatchConsole, AProgramMissingFromThePathIsSaidToBeNotFound)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "t.bat", "@echo off\r\nqbspmissing x\r\n");
    plat::BatchConsole console;
    QSignalSpy finished(&console, &plat::BatchConsole::finished);
    ASSERT_TRUE(console.run(kBatrun, "t.bat", dir.path()));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(console.exitCode(), plat::kBatrunNotFound);
    const std::string text = console.transcript().toStdString();
    EXPECT_NE(text.find("a program it names was not found"), std::string::npos) << text;
    EXPECT_EQ(text.find("exit code 49"), std::string::npos) << text;
}

TEST(BatchConsole, MissingInterpreterIsToldInTheWindow)
{
    testsupport::TempDir dir;
    plat::BatchConsole console;
    EXPECT_FALSE(console.run(dir / "no-batrun", "t.bat", dir.path()));
    EXPECT_TRUE(console.transcript().startsWith("Unable to run")) << console.transcript().toStdString();
    EXPECT_FALSE(console.isRunning());
}

TEST(BatchConsole, ClosingTheWindowEndsTheBatchAndWhatItStarted)
{
    testsupport::TempDir dir;
    script(dir / "slow", "echo started\nsleep 30\necho never > \"$0.done\"\n");
    testsupport::writeText(dir / "t.bat", "slow\r\n");
    plat::BatchConsole console;
    ASSERT_TRUE(console.run(kBatrun, "t.bat", dir.path()));
    ASSERT_TRUE(waitFor([&] { return console.transcript().contains("started"); }));
    console.close();
    EXPECT_FALSE(console.isRunning());
    EXPECT_FALSE(fs::exists(dir / "slow.done"));
}

// Escape and the Close button close the console only once nothing is left to end.
TEST(BatchConsole, EscapeAndCloseOnlyOnceTheBatchHasEnded)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "t.bat", "echo waiting\r\npause\r\n");
    auto* console = new plat::BatchConsole;
    console->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<plat::BatchConsole> alive = console;
    ASSERT_TRUE(console->run(kBatrun, "t.bat", dir.path()));
    console->show();
    ASSERT_TRUE(waitFor([&] { return console->transcript().contains("Press any key"); }));
    EXPECT_FALSE(console->closeButton->isEnabled());
    QTest::keyClick(console, Qt::Key_Escape);
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->isRunning());
    console->sendLine("");
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); }));
    EXPECT_TRUE(console->closeButton->isEnabled());
    QTest::keyClick(console, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // The same with the button.
    console = new plat::BatchConsole;
    console->setAttribute(Qt::WA_DeleteOnClose);
    alive = console;
    ASSERT_TRUE(console->run(kBatrun, "t.bat", dir.path()));
    console->show();
    console->sendLine("");
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); }));
    QTest::mouseClick(console->closeButton, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The window the console was opened for may close and go: the batch runs on to its end, in a
// console that opened over that window's middle.
TEST(BatchConsole, OutlivesTheWindowItWasOpenedFor)
{
    testsupport::TempDir dir;
    script(dir / "slow", "while [ ! -f \"$0.go\" ]; do sleep 0.02; done\necho done > \"$0.done\"\n");
    testsupport::writeText(dir / "t.bat", "slow\r\n");
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(100, 80, 900, 700);
    owner->show();
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", "none");
    plat::BatchRun run = plat::runBatchVisibly(kBatrun, "t.bat", dir.path(), owner.get());
    ASSERT_TRUE(run.started);
    QPointer<plat::BatchConsole> console = run.console;
    ASSERT_FALSE(console.isNull());
    EXPECT_EQ(console->parentWidget(), nullptr);
    EXPECT_LE((console->frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 2);
    owner->close();
    owner.reset();
    ASSERT_FALSE(console.isNull());
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->isRunning());
    testsupport::writeText(dir / "slow.go", "");
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); }));
    EXPECT_EQ(*console->exitCode(), 0);
    EXPECT_TRUE(fs::exists(dir / "slow.done"));
    console->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TerminalLookup, FirstTerminalOnPathOrTheOverride)
{
    testsupport::TempDir bin;
    testsupport::ScopedEnv path("PATH", bin.path().string());
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", std::nullopt);
    const std::vector<std::string> cmd{"/b/batrun", "qbuild.bat"};
    EXPECT_TRUE(plat::terminalCommand(cmd).empty());
    script(bin / "xterm", "");
    EXPECT_EQ(plat::terminalCommand(cmd), (std::vector<std::string>{(bin / "xterm").string(), "-e", "/b/batrun", "qbuild.bat"}));
    script(bin / "gnome-terminal", "");
    EXPECT_EQ(plat::terminalCommand(cmd),
              (std::vector<std::string>{(bin / "gnome-terminal").string(), "--", "/b/batrun", "qbuild.bat"}));
    script(bin / "x-terminal-emulator", "");
    EXPECT_EQ(plat::terminalCommand(cmd).at(0), (bin / "x-terminal-emulator").string());

    // The override: "none" asks for the suite's console, a name picks that terminal.
    terminal.set("none");
    EXPECT_TRUE(plat::terminalCommand(cmd).empty());
    terminal.set("xterm");
    EXPECT_EQ(plat::terminalCommand(cmd).at(0), (bin / "xterm").string());
    terminal.set("not-installed");
    EXPECT_TRUE(plat::terminalCommand(cmd).empty());
}

TEST(TerminalLookup, RunBatchVisiblyUsesATerminalElseTheConsole)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "qbuild.bat", "echo hello\r\n");
    // A terminal that records how it was asked and runs the command.
    script(dir / "term", "echo \"$@\" > \"$0.args\"\nshift\nexec \"$@\" > \"$0.out\" < /dev/null\n");
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", (dir / "term").string());
    plat::BatchRun run = plat::runBatchVisibly(kBatrun, "qbuild.bat", dir.path());
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.console, nullptr);
    // The batch has no "pause": batrun keeps the window open until Enter (here: end of input).
    ASSERT_TRUE(waitFor([&] {
        return fs::exists(dir / "term.out") &&
               testsupport::readText(dir / "term.out").find("Press Enter to close this window.") != std::string::npos;
    }));
    EXPECT_NE(testsupport::readText(dir / "term.out").find("hello"), std::string::npos);
    EXPECT_EQ(testsupport::readText(dir / "term.args"), "-e " + kBatrun.string() + " --hold qbuild.bat\n");

    terminal.set("none");
    run = plat::runBatchVisibly(kBatrun, "qbuild.bat", dir.path());
    ASSERT_TRUE(run.started);
    ASSERT_NE(run.console, nullptr);
    EXPECT_TRUE(run.console->isVisible());
    QPointer<plat::BatchConsole> console = run.console;
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); }));
    EXPECT_TRUE(console->transcript().contains("hello"));
    // The suite's console stays open after the batch, without a "pause", until it is closed.
    QApplication::processEvents();
    ASSERT_FALSE(console.isNull());
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->transcript().endsWith("The batch ended with exit code 0.\n")) << console->transcript().toStdString();
    console->close(); // deletes itself
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
}
