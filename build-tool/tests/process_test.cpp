// The platform's child process on pipes, as the redirector uses it.
#include "platform/core/process.h"

#include "testsupport/testsupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Polls up to 500 times with a 20 ms wait each (about 10 s at most), appending every read to buf
// until the chosen stream reports End; if End never comes, whatever arrived so far is returned.
std::string readAll(plat::ChildProcess& c, bool fromErr = false)
{
    std::vector<std::uint8_t> buf;
    for (int i = 0; i < 500; ++i) {
        c.waitReady(20);
        auto r = fromErr ? c.readStderr(buf) : c.readStdout(buf);
        if (r == plat::ChildProcess::ReadResult::End)
            break;
    }
    return std::string(buf.begin(), buf.end());
}

} // namespace

TEST(PlatProcess, ExitCodesWorkDirAndStartErrors)
{
    testsupport::TempDir tmp;
    struct {
        std::vector<std::string> argv;
        int code;
    } cases[] = {
        {{"sh", "-c", "exit 0"}, 0},
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        plat::ChildProcess p;
        p.start(c.argv);
        EXPECT_TRUE(p.waitForExit(5000));
        EXPECT_EQ(p.exitCode(), std::optional<int>(c.code)) << c.argv.back();
    }

    plat::ChildProcess pwd;
    pwd.start({"pwd"}, tmp.path().string());
    // pwd prints the resolved folder, so the expectation goes through fs::canonical in case the
    // temporary path runs through a symlink.
    EXPECT_EQ(readAll(pwd), fs::canonical(tmp.path()).string() + "\n");
    pwd.waitForExit(5000);

    plat::ChildProcess missing;
    // A program that cannot be started throws ProcessError, and the object is then not counted as
    // started.
    EXPECT_THROW(missing.start({"/no/such/program"}), plat::ProcessError);
    EXPECT_FALSE(missing.started());
    plat::ChildProcess badDir;
    // A missing working folder and an empty argument list fail in start too, instead of producing
    // a child that dies at once.
    EXPECT_THROW(badDir.start({"pwd"}, (tmp / "missing").string()), plat::ProcessError);
    plat::ChildProcess empty;
    EXPECT_THROW(empty.start({}), plat::ProcessError);
}

TEST(PlatProcess, PipesAndKill)
{
    plat::ChildProcess p;
    p.start({"sh", "-c", "read a; echo out:$a; echo err:$a >&2; sleep 30"});
    EXPECT_TRUE(p.writeStdin("abc\n", 4));
    std::vector<std::uint8_t> out, err;
    // "out:abc\n" and "err:abc\n" are 8 bytes each, so the loop stops once both have fully
    // arrived, or after 500 rounds of 20 ms.
    for (int i = 0; i < 500 && (out.size() < 8 || err.size() < 8); ++i) {
        unsigned ready = p.waitReady(20);
        if (ready & plat::ChildProcess::StdoutReady)
            p.readStdout(out);
        if (ready & plat::ChildProcess::StderrReady)
            p.readStderr(err);
    }
    EXPECT_EQ(std::string(out.begin(), out.end()), "out:abc\n");
    EXPECT_EQ(std::string(err.begin(), err.end()), "err:abc\n");
    EXPECT_FALSE(p.hasExited());
    // Nothing waiting: a read says so instead of blocking.
    std::vector<std::uint8_t> none;
    EXPECT_EQ(p.readStdout(none), plat::ChildProcess::ReadResult::Nothing);
    // The code passed to killGroup is what exitCode reports afterwards, not the signal status.
    p.killGroup(42);
    EXPECT_TRUE(p.waitForExit(5000));
    EXPECT_EQ(p.exitCode(), std::optional<int>(42));
    EXPECT_TRUE(p.waitReady(0) & plat::ChildProcess::Exited);
    // Once the whole group is gone nobody reads: no SIGPIPE, the write just fails.
    int e = 0;
    bool failed = false;
    // The write is retried because the pipe's far end may close some time after the exit is seen;
    // until then a write can still succeed.
    for (int i = 0; i < 2000 && !failed; ++i) { // up to 10 s on a busy machine
        failed = !p.writeStdin("x", 1, &e);
        if (!failed)
            p.waitReady(5);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(e, EPIPE);
}

TEST(PlatProcess, FindProgramOnPath)
{
    testsupport::TempDir bin;
    testsupport::writeText(bin / "tool", "#!/bin/sh\n");
    testsupport::writeText(bin / "plain", "not executable");
    fs::permissions(bin / "tool", fs::perms::owner_all);
    // An entry that does not exist and an empty entry come before the real folder, so the lookup
    // has to skip both.
    testsupport::ScopedEnv path("PATH", "/nonexistent::" + bin.path().string());
    EXPECT_EQ(plat::findProgramOnPath("tool"), (bin / "tool").string());
    // A file without execute permission is not found, a name containing a slash is returned as
    // given, and an empty name gives an empty result.
    EXPECT_EQ(plat::findProgramOnPath("plain"), "");
    EXPECT_EQ(plat::findProgramOnPath("a/b"), "a/b");
    EXPECT_EQ(plat::findProgramOnPath(""), "");
}
