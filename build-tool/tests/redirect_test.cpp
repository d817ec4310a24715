// The console redirector: a child on pipes, its output and end handed to the owner's thread.
#include "build-tool/Redirect.h"

#include "testsupport/testsupport.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <set>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tolvh2;
using namespace std::chrono_literals;

namespace {

// The owner's thread in tests: calls wait in a queue until the test pumps them.
class QueueCaller : public TMainThreadCaller {
public:
    // Posts may come from a thread other than the one pumping, so the queue is changed under the
    // mutex and the pump is woken.
    void post(std::function<void()> fn) override
    {
        std::lock_guard lock(m_);
        q_.push_back(std::move(fn));
        cv_.notify_all();
    }
    // Runs queued calls until pred() holds or the time is up.
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s)
    {
        // The deadline is fixed once, so limit bounds the whole pump and not each separate wait.
        auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_);
                // wait_until returns false only when the deadline passes with an empty queue; pred
                // gets one last check so a condition met by the final call still counts.
                if (!cv_.wait_until(lock, end, [&] { return !q_.empty(); }))
                    return pred();
                fn = std::move(q_.front());
                q_.pop_front();
            }
            // The call runs with the lock released, so it can post further calls without
            // deadlocking.
            fn();
        }
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> q_;
};

// Records every event in order.
struct Recorder {
    // order gets one letter per event ('o' output, 'e' error, 't' end), so a test can check the
    // sequence the events came in.
    std::string out, err, order;
    int ends = 0;
    bool activeAtEnd = false;
    void attach(TRedirector& r, bool withErr = true)
    {
        r.OnStdOut = [this](TRedirector&, const std::uint8_t* b, std::size_t n) {
            out.append(reinterpret_cast<const char*>(b), n);
            order += 'o';
        };
        if (withErr)
            r.OnStdErr = [this](TRedirector&, const std::uint8_t* b, std::size_t n) {
                err.append(reinterpret_cast<const char*>(b), n);
                order += 'e';
            };
        r.OnTerminate = [this](TRedirector& s) {
            ++ends;
            // Taken inside OnTerminate; the tests expect true here and false once the callback has
            // returned.
            activeAtEnd = s.IsActive();
            order += 't';
        };
    }
};

// True while a process exists and is not a zombie.
bool processAlive(pid_t pid)
{
    // The state letter follows ") " after the command name, and that name can itself contain
    // parentheses, hence rfind. For "123 (sh) S ...", paren is 7 and line[9] is 'S'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    auto paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

} // namespace

TEST(TolvRedirect, SplitCommandLineByTable)
{
    using V = std::vector<std::string>;
    // Runs of spaces separate words, double quotes group a word and are removed, single quotes
    // inside them stay, "" gives an empty word, and blank input gives none.
    EXPECT_EQ(SplitCommandLine("a b  c"), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitCommandLine("\"/my dir/run.bat\" x"), (V{"/my dir/run.bat", "x"}));
    EXPECT_EQ(SplitCommandLine("sh -c \"echo 'a b'\""), (V{"sh", "-c", "echo 'a b'"}));
    EXPECT_EQ(SplitCommandLine("a \"\" b"), (V{"a", "", "b"}));
    EXPECT_EQ(SplitCommandLine("   "), V{});
}

TEST(TolvRedirect, OutputBothPipesThenOneEnd)
{
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    // Output written just before the end still arrives before the end event.
    r.SetCommandLine("sh -c \"printf 'one\\r\\n'; printf 'warn' >&2; sleep 0.2; printf 'last'; exit 3\"");
    r.Execute();
    EXPECT_TRUE(r.IsActive());
    // ProcessHandle is positive while the child runs and 0 once the end event has been handled.
    EXPECT_GT(r.ProcessHandle(), 0);
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }));
    EXPECT_EQ(rec.out, "one\r\nlast");
    EXPECT_EQ(rec.err, "warn");
    EXPECT_EQ(rec.order.back(), 't');
    EXPECT_EQ(rec.ends, 1);
    EXPECT_TRUE(rec.activeAtEnd);
    EXPECT_FALSE(r.IsActive());
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(3));
    EXPECT_EQ(r.ProcessHandle(), 0);

    // The same object runs the next command line; standard error alone reaches OnStdErr only.
    Recorder rec2;
    rec2.attach(r);
    r.SetCommandLine("sh -c \"printf 'only err' >&2\"");
    r.Execute();
    ASSERT_TRUE(caller.pumpUntil([&] { return rec2.ends > 0; }));
    EXPECT_EQ(rec2.out, "");
    EXPECT_EQ(rec2.err, "only err");
    // Pumping for 300 ms with a condition that never holds shows that no second end event is still
    // queued.
    caller.pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(rec2.ends, 1);
}

TEST(TolvRedirect, StandardErrorOnTheOutputPipeKeepsTheOrderWritten)
{
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    // With this set, both streams share one pipe, so OnStdErr gets nothing and the interleaving of
    // the two streams is kept.
    r.SetStdErrIntoStdOut(true);
    // Each line is written by one call; a reader of two pipes would see the two streams apart.
    r.SetCommandLine("sh -c \"for i in 1 2 3 4 5 6; do echo e$i >&2; echo o$i; done; printf tail >&2\"");
    r.Execute();
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }));
    EXPECT_EQ(rec.out, "e1\no1\ne2\no2\ne3\no3\ne4\no4\ne5\no5\ne6\no6\ntail");
    EXPECT_EQ(rec.err, "");
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(0));

    // The setting holds for the next start too; a child that only writes to standard error is
    // still read to its end.
    Recorder rec2;
    rec2.attach(r);
    r.SetCommandLine("sh -c \"printf 'only err' >&2\"");
    r.Execute();
    ASSERT_TRUE(caller.pumpUntil([&] { return rec2.ends > 0; }));
    EXPECT_EQ(rec2.out, "only err");
    EXPECT_EQ(rec2.err, "");
}

TEST(TolvRedirect, StateErrors)
{
    QueueCaller caller;
    TRedirector r(caller);
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const ERedirectorError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // A missing or blank command line is refused before anything is started.
    EXPECT_EQ(message([&] { r.Execute(); }), "No commandline to run");
    r.SetCommandLine("  ");
    EXPECT_EQ(message([&] { r.Execute(); }), "No commandline to run");
    EXPECT_EQ(message([&] { r.Terminate(1); }), "Cannot Terminate an inactive process");
    EXPECT_EQ(message([&] { r.SendText("x"); }), "Can't send data to an inactive process");
    r.SetCommandLine("/no/such/program here");
    // The start failure message begins with a fixed prefix, and the object stays inactive.
    EXPECT_EQ(message([&] { r.Execute(); }).rfind("Error creating process : ", 0), 0u);
    EXPECT_FALSE(r.IsActive());

    Recorder rec;
    rec.attach(r);
    r.SetCommandLine("sleep 5");
    r.Execute();
    // While a child runs, the command line cannot be changed and a second Execute is refused; the
    // stored command line stays "sleep 5".
    EXPECT_EQ(message([&] { r.SetCommandLine("other"); }), "Cannot change CommandLine while process is active");
    EXPECT_EQ(message([&] { r.Execute(); }), "Process is already active");
    EXPECT_EQ(r.CommandLine(), "sleep 5");
    EXPECT_TRUE(r.IsActive());
    // The code passed to Terminate becomes LastExitCode once the end event has been pumped.
    r.Terminate(3);
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }));
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(3));
}

TEST(TolvRedirect, TypedInputAndWritingToAnEndedChild)
{
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    // The child closes its standard input after one line, so later writes from the redirector have
    // no reader.
    r.SetCommandLine("sh -c \"read x; echo got:$x; exec 0<&-; sleep 0.3\"");
    r.Execute();
    r.SendText("y");
    r.SendText("\n");
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.out.find("got:y") != std::string::npos; }));
    // The child no longer reads: the write fails with a message instead of SIGPIPE ending us.
    std::string error;
    // Up to 300 tries 10 ms apart, since early writes can still succeed before the close takes
    // effect.
    for (int i = 0; i < 300 && error.empty(); ++i) {
        try {
            r.SendText("more\n");
            std::this_thread::sleep_for(10ms);
        } catch (const ERedirectorError& e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error.rfind("Error writing to STDIN pipe : ", 0), 0u) << error;
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }));
}

TEST(TolvRedirect, TerminateEndsTheWholeProcessGroup)
{
    testsupport::TempDir tmp;
    std::string pidFile = (tmp / "pid").string();
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    // A compiler started by the batch: the grandchild must end too.
    r.SetCommandLine("sh -c \"sleep 30 & echo $! > " + pidFile + "; echo started; wait\"");
    r.Execute();
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.out.find("started") != std::string::npos; }));
    pid_t grandchild = std::stoi(testsupport::readText(pidFile));
    EXPECT_TRUE(processAlive(grandchild));
    r.Terminate(3);
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }, 5s));
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(3));
    // Allows up to 1 s for the grandchild to disappear after the group is terminated.
    for (int i = 0; i < 100 && processAlive(grandchild); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(processAlive(grandchild));
}

TEST(TolvRedirect, DestroyedWhileRunningWithEventsPending)
{
    testsupport::TempDir tmp;
    std::string pidFile = (tmp / "pid").string();
    QueueCaller caller;
    pid_t child = 0;
    int calls = 0;
    {
        TRedirector r(caller);
        // With this set, leaving the scope ends the running child as well as the redirector.
        r.SetTerminateOnDestroy(true);
        r.OnStdOut = [&](TRedirector&, const std::uint8_t*, std::size_t) { ++calls; };
        r.OnTerminate = [&](TRedirector&) { ++calls; };
        r.SetCommandLine("sh -c \"echo $$ > " + pidFile + "; while true; do echo tick; sleep 0.01; done\"");
        r.Execute();
        // The handle is used as a pid below, with processAlive.
        child = r.ProcessHandle();
        std::this_thread::sleep_for(100ms); // output waits in the queue, never pumped
    }
    // Calls still queued for the destroyed redirector do nothing.
    caller.pumpUntil([] { return false; }, 200ms);
    // Output and end calls were posted while the redirector existed, yet none reach its handlers
    // once it is gone.
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 100 && processAlive(child); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(processAlive(child));
}

TEST(TolvRedirect, BatchFileRunsThroughTheInterpreter)
{
    // SUITE_BIN_DIR comes from the build; the test is skipped when the interpreter program is
    // absent.
    std::string batrun = std::string(SUITE_BIN_DIR) + "/batrun";
    if (!std::filesystem::exists(batrun))
        GTEST_SKIP() << "batrun is not built";
    testsupport::TempDir tmp;
    testsupport::writeText(tmp / "T.BAT", "@echo hello from batch\r\n");
    // The suite's bin folder goes first in PATH, so batrun is found ahead of anything else.
    testsupport::ScopedEnv path("PATH", std::string(SUITE_BIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    // A bare batch file path becomes two arguments, so the file is run through an interpreter
    // instead of being started directly.
    EXPECT_EQ(CommandLineToArgv((tmp / "T.BAT").string()).size(), 2u);
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    r.SetCurrentDirectory(tmp.path().string());
    r.SetCommandLine((tmp / "T.BAT").string());
    r.Execute();
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }));
    EXPECT_NE(rec.out.find("hello from batch"), std::string::npos) << rec.out;
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(0));
}

TEST(TolvRedirect, FailedReadStillEndsTheRun)
{
    // Lists this process's descriptors whose link target starts with "pipe:" and that are open
    // read-only, that is, the read ends of pipes.
    auto pipeReadEnds = [] {
        std::set<int> fds;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            auto target = std::filesystem::read_symlink(e.path(), ec).string();
            int fd = std::stoi(e.path().filename().string());
            if (target.rfind("pipe:", 0) == 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
                fds.insert(fd);
        }
        return fds;
    };
    // Taken before Execute, so only the read ends opened by the redirector are replaced below.
    std::set<int> before = pipeReadEnds();
    QueueCaller caller;
    TRedirector r(caller);
    Recorder rec;
    rec.attach(r);
    r.SetCommandLine("sh -c \"sleep 0.3; echo late; sleep 20\"");
    r.Execute();
    // Put a folder in place of our ends of the output pipes: every read of them now fails.
    int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int replaced = 0;
    for (int fd : pipeReadEnds())
        if (!before.count(fd)) {
            ::dup2(dir, fd);
            ++replaced;
        }
    ::close(dir);
    // Two new read ends, one for standard output and one for standard error.
    ASSERT_EQ(replaced, 2);
    ASSERT_TRUE(caller.pumpUntil([&] { return rec.ends > 0; }, 5s)) << "the end event still comes";
    EXPECT_EQ(r.LastError().rfind("Error reading STD", 0), 0u) << r.LastError();
    EXPECT_FALSE(r.IsActive());
    // After a read error the child is ended, and the run reports exit code 1.
    EXPECT_EQ(r.LastExitCode(), std::optional<int>(1)) << "the child is ended";
}
