#pragma once
// Runs one command line as a child whose standard input, output and error are
// pipes of ours. A poll thread watches the output pipes and the child and
// hands every chunk and the end of the child to the owner's thread, in order;
// the owner's events run there only.
#include "platform/core/process.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tolvh2 {

// Runs a function on the owner's thread later, in the order handed over (a Qt queued call in
// the program, a plain queue in tests).
class TMainThreadCaller {
public:
    virtual ~TMainThreadCaller() = default;
    virtual void post(std::function<void()> fn) = 0;
};

class ERedirectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a command line into arguments: blanks separate, double quotes group (and are removed).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The command interpreter for batch files ("batrun"): beside the running program, then in the
// program folder, then on PATH. Empty when none is found.
std::string BatchInterpreter();
// The argument vector for a command line; a batch file (".BAT" or ".CMD") goes to the
// command interpreter.
std::vector<std::string> CommandLineToArgv(const std::string& commandLine);

class TRedirector {
public:
    using TDataEvent = std::function<void(TRedirector& sender, const std::uint8_t* buffer, std::size_t count)>;
    using TNotifyEvent = std::function<void(TRedirector& sender)>;

    explicit TRedirector(TMainThreadCaller& caller);
    // With terminate-on-destroy set, a running child (and its process group) is ended; in
    // every case the poll thread is stopped and waited for before the object goes.
    ~TRedirector();
    TRedirector(const TRedirector&) = delete;
    TRedirector& operator=(const TRedirector&) = delete;

    void SetCommandLine(const std::string& commandLine);
    const std::string& CommandLine() const { return commandLine_; }
    void SetCurrentDirectory(const std::string& dir) { currentDirectory_ = dir; }
    void SetTerminateOnDestroy(bool on) { terminateOnDestroy_ = on; }
    // The child's standard error on the standard output pipe, for the next start: OnStdOut then
    // gets both in the order the child wrote them, as a console shows them.
    void SetStdErrIntoStdOut(bool on) { stdErrIntoStdOut_ = on; }
    bool TerminateOnDestroy() const { return terminateOnDestroy_; }

    void Execute();
    void Terminate(int exitCode);
    void SendData(const void* buffer, std::size_t count);
    void SendText(const std::string& text);
    bool IsActive() const { return active_; }
    pid_t ProcessHandle() const { return active_ ? child_->pid() : 0; }

    // How the last child ended: its exit code (the one given to Terminate when ended that way),
    // and the text of a read error that ended the watching, if any.
    std::optional<int> LastExitCode() const { return lastExitCode_; }
    const std::string& LastError() const { return lastError_; }

    TDataEvent OnStdOut;
    TDataEvent OnStdErr;
    TNotifyEvent OnTerminate;

private:
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool alive = true;
        bool stop = false;
        bool destroyed = false;
        std::uint64_t done = 0;
    };

    void PollLoop(std::shared_ptr<Shared> shared, plat::ChildProcess* child);
    // Runs fn on the owner's thread and waits until it has run or a stop is asked.
    bool SyncCall(const std::shared_ptr<Shared>& shared, std::function<void()> fn, std::uint64_t& seq);
    void StopThread();
    void ProcessEnded(const std::string& error);
    void ReadDone(int which, std::vector<std::uint8_t> data);
    [[noreturn]] void RaiseLastError(const std::string& text, int err) const;

    TMainThreadCaller& caller_;
    std::string commandLine_;
    std::string currentDirectory_;
    bool terminateOnDestroy_ = false;
    bool stdErrIntoStdOut_ = false;
    bool active_ = false;
    std::unique_ptr<plat::ChildProcess> child_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::optional<int> lastExitCode_;
    std::string lastError_;
};

} // namespace tolvh2
