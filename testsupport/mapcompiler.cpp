/*
 * Runs the qbsp map compiler found beside the fixtures directory on a copy of a map in a temporary
 * directory, and turns what it prints into a QbspRun. The child writes stdout and stderr into one
 * pipe. The parent reads that pipe until end of file or a time limit, reaps the child, strips
 * progress bars, then pulls counts, a leak flag and error lines out of the text. A missing
 * compiler, a failed copy, pipe or fork, and a timeout each add a gtest failure.
 */
#include "testsupport/mapcompiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

int figure(const std::string& text, const std::string& what)
{
    // Finds a line holding only a number and `what`, so "  1234 brushes" gives 1234; gives -1 when
    // no line matches.
    const std::regex re("(^|\\n)\\s*(\\d+) " + what + "\\s*(\\n|$)");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stoi(m[2].str()) : -1;
}

// The progress bars ("[ 42%]  est: 00:00:00") come without line breaks between them.
std::string withoutProgress(const std::string& text)
{
    // Each bar, with its optional estimate, dots or elapsed time, is cut out, which leaves the
    // count lines that followed it whole for figure().
    static const std::regex bars("\\[[ .0-9%]+\\]( +est: [0-9:]+| +\\.\\.\\.| time elapsed: [0-9:.]+)?");
    return std::regex_replace(text, bars, "");
}

} // namespace

fs::path qbspPath()
{
    return (fs::path(SUITE_FIXTURES_DIR).parent_path() / "peers" / "map-compiler" / "qbsp").lexically_normal();
}

bool haveQbsp()
{
    // Checked once per process and cached in the static.
    static const bool runs = [] {
        if (::access(qbspPath().c_str(), X_OK) != 0)
            return false;
        // It needs libtbb12: without it the loader stops it before it prints anything.
        std::string out;
        runProgram({qbspPath().string()}, &out);
        return out.find("qbsp") != std::string::npos;
    }();
    return runs;
}

QbspRun runQbsp(const fs::path& map, QbspGame game, int timeLimitSeconds)
{
    QbspRun run;
    if (!haveQbsp()) {
        ADD_FAILURE() << "qbsp is missing: " << qbspPath();
        return run;
    }
    TempDir dir;
    const fs::path copy = dir / "level.map";
    std::error_code ec;
    fs::copy_file(map, copy, ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy " << map << ": " << ec.message();
        return run;
    }
    std::vector<std::string> argv{qbspPath().string()};
    if (game == QbspGame::Quake2)
        argv.push_back("-q2bsp");
    else if (game == QbspGame::Hexen2)
        argv.push_back("-hexen2");
    argv.push_back("-notex");
    argv.push_back(copy.string());

    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for qbsp";
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        ADD_FAILURE() << "cannot start qbsp";
        return run;
    }
    // The child leads its own process group so the timeout can kill everything it starts; exit
    // code 126 marks a failed chdir and 127 a failed exec.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(126);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    run.started = true;
    std::string collected;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    char buf[8192];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most a second, so with 2500 ms left it wakes after 1000 and rechecks the
        // deadline; timeouts and interrupts just loop.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // Zero means every writer has closed the pipe, which relies on the parent's write end
        // having been closed above.
        if (n <= 0)
            break;
        collected.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, as after the timeout kill, reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = withoutProgress(collected);
    run.uniquePlanes = figure(run.output, "unique planes");
    run.brushes = figure(run.output, "brushes");
    run.entities = figure(run.output, "entities");
    run.leaked = run.output.find("leaked") != std::string::npos || run.output.find("LEAK") != std::string::npos;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const bool incomplete = line.find("Line is incomplete") != std::string::npos;
        const bool duplicate = line.find("Brush with duplicate plane") != std::string::npos;
        run.lineIncomplete = run.lineIncomplete || incomplete;
        run.duplicatePlane = run.duplicatePlane || duplicate;
        if (incomplete || duplicate || line.find("ERROR") != std::string::npos)
            run.errors.push_back(line);
    }
    // The run is still returned so callers can inspect the partial output.
    if (run.timedOut)
        ADD_FAILURE() << "qbsp ran longer than " << timeLimitSeconds << " s on " << map << ":\n" << run.output;
    return run;
}

QbspRun runQbspOnText(const std::string& mapText, QbspGame game, int timeLimitSeconds)
{
    TempDir dir;
    // runQbsp copies this file again, into its own directory.
    writeText(dir / "source.map", mapText);
    return runQbsp(dir / "source.map", game, timeLimitSeconds);
}

} // namespace testsupport
