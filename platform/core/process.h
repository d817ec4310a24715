#pragma once
// A child program with its standard input, output and error on pipes.
// The child is started with an argument vector (never through a shell) as the
// leader of its own process group, so that ending it ends everything it
// started too. Reads never block; waiting for output or for the end of the
// child sleeps in poll() instead of spinning.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace plat {

// A failed system call while starting or talking to a child; the text names the step and the reason.
class ProcessError : public std::runtime_error {
public:
    ProcessError(const std::string& text, int err) : std::runtime_error(text), err_(err) {}
    int errorCode() const { return err_; }

private:
    int err_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills the process group of a child that still runs and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Where the child's standard error goes: its own pipe, or the standard output pipe, so that
    // both arrive in the order the child wrote them (as a console shows them).
    enum class StderrMode { OwnPipe, IntoStdout };

    // Starts argv[0] (searched on PATH when it holds no "/") in `workDir` (the current folder
    // when empty). Throws ProcessError when the pipes cannot be made or the program cannot be
    // started; nothing is left open then.
    void start(const std::vector<std::string>& argv, const std::string& workDir = {},
               StderrMode stderrMode = StderrMode::OwnPipe);

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    enum Ready : unsigned { None = 0, StdoutReady = 1, StderrReady = 2, Exited = 4 };
    // Sleeps up to timeoutMs until output is waiting on either pipe or the child has ended
    // (a pipe at its end counts as ready: the next read reports it). Returns Ready bits.
    unsigned waitReady(int timeoutMs);

    enum class ReadResult { Data, Nothing, End, Failed };
    // Appends what the pipe holds now (at most maxBytes) to `out`. End: the pipe is closed on
    // the child's side and drained. Failed: errno in *err.
    ReadResult readStdout(std::vector<std::uint8_t>& out, std::size_t maxBytes = 65536, int* err = nullptr);
    ReadResult readStderr(std::vector<std::uint8_t>& out, std::size_t maxBytes = 65536, int* err = nullptr);
    bool stdoutOpen() const { return outFd_ >= 0; }
    // Never open with StderrMode::IntoStdout.
    bool stderrOpen() const { return errFd_ >= 0; }

    // Writes to the child's input without blocking and without SIGPIPE. Returns false with
    // errno in *err when the child no longer reads (EPIPE) or the pipe is full (EAGAIN).
    bool writeStdin(const void* data, std::size_t size, int* err = nullptr);
    void closeStdin();

    // True once the child has ended (it is reaped then); never blocks.
    bool hasExited();
    // Waits up to timeoutMs for the end of the child; true when it has ended.
    bool waitForExit(int timeoutMs);
    // The exit code once ended: the child's own, 128 + signal when a signal ended it, or the
    // code given to killGroup when this object ended it.
    std::optional<int> exitCode() const;

    // Ends the child and every process of its group (SIGKILL). `reportedExitCode` becomes the
    // exit code reported for the child. Does nothing once the child is reaped.
    void killGroup(int reportedExitCode);

    // Closes the three pipes; the child, if running, sees end of input and broken output pipes.
    void closePipes();

private:
    ReadResult readFrom(int& fd, std::vector<std::uint8_t>& out, std::size_t maxBytes, int* err);
    bool reapLocked(bool block);

    mutable std::mutex mutex_; // the child's state is shared by a reading thread and the owner's thread
    pid_t pid_ = -1;
    int inFd_ = -1, outFd_ = -1, errFd_ = -1;
    int pidFd_ = -1;
    bool reaped_ = false;
    std::optional<int> killedCode_;
    std::optional<int> exitCode_;
};

// The program file that argv[0]-style `name` names: itself when it holds a "/", else the first
// executable of that name on PATH. Empty when none is found.
std::string findProgramOnPath(const std::string& name);

// Terminal window programs looked for on PATH, in this order: "x-terminal-emulator" (the
// desktop's choice), then the usual desktops' own terminals, then "xterm".
const std::vector<std::string>& terminalNames();
// The argument vector that runs `command` in a new terminal window: the first terminal of
// terminalNames() found on PATH, with the option it takes before a command. Empty when none is
// found. $SUITE_TERMINAL overrides the search: "none" gives empty (the caller shows the output
// itself), any other value names the terminal program to use.
std::vector<std::string> terminalCommand(const std::vector<std::string>& command);

// batrun's option for a terminal window: after the batch, unless it ended in an answered
// "pause", batrun shows the exit code and waits for Enter, so the window does not close on
// the compilers' output.
inline constexpr const char* kBatrunHold = "--hold";
// batrun's exit status when the batch ended on a program it could not find or start (the
// shells' "command not found"): the Windows errorlevel 9009 would leave the process as 49.
inline constexpr int kBatrunNotFound = 127;
// terminalCommand of `batrun --hold` with the batch file and its arguments.
std::vector<std::string> batchTerminalCommand(const std::string& batrun, const std::vector<std::string>& batchAndArgs);

} // namespace plat
