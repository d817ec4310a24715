/*
 * Runs a command line as a child process with piped standard streams and hands its output to the
 * owner's thread. Execute splits the line, puts the batch interpreter in front of .BAT or .CMD
 * files, and starts the child and a poll thread. The thread reads the pipes and passes each chunk
 * through SyncCall, which posts it and waits until it has run, so chunks arrive in order. Once the
 * child has ended and the pipes are drained, ProcessEnded records the exit code and fires
 * OnTerminate. A Shared block, held by every posted call, lets late calls and the thread see that
 * the object is gone.
 */
#include "build-tool/Redirect.h"

#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvh2 {

namespace {

bool isExecutable(const fs::path& p)
{
    std::error_code ec;
    // The path must be a regular file that this process may execute; file system errors give
    // false.
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (char c : commandLine) {
        // Quotes only toggle grouping and are never copied, so "a b"c gives the one argument a bc.
        // An empty pair "" still yields an empty argument because it sets inArg. For example, tool
        // "my map" -x gives tool, my map, -x.
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArg)
                args.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(cur);
    return args;
}

std::string BatchInterpreter()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // A failed read of the link skips only this first place.
    if (!ec && isExecutable(exe.parent_path() / "batrun"))
        return (exe.parent_path() / "batrun").string();
    if (isExecutable(plat::programDir() / "batrun"))
        return (plat::programDir() / "batrun").string();
    return plat::findProgramOnPath("batrun");
}

std::vector<std::string> CommandLineToArgv(const std::string& commandLine)
{
    std::vector<std::string> argv = SplitCommandLine(commandLine);
    if (!argv.empty()) {
        std::string ext = plat::upperCase(plat::extractFileExt(argv[0]));
        // The test ignores case, so TOLVBUILD.BAT becomes the interpreter's path followed by
        // TOLVBUILD.BAT.
        if (ext == ".BAT" || ext == ".CMD") {
            std::string interpreter = BatchInterpreter();
            if (interpreter.empty())
                throw ERedirectorError("Error creating process : the command interpreter \"batrun\" was found "
                                       "neither beside the program nor on PATH");
            argv.insert(argv.begin(), interpreter);
        }
    }
    return argv;
}

TRedirector::TRedirector(TMainThreadCaller& caller) : caller_(caller) {}

TRedirector::~TRedirector()
{
    // The shared block is marked first, so posted calls that run later do nothing and a SyncCall
    // waiting in the thread returns false.
    if (shared_) {
        {
            std::lock_guard lock(shared_->m);
            shared_->destroyed = true;
            shared_->stop = true;
            shared_->alive = false;
        }
        shared_->cv.notify_all();
    }
    // Nothing could read the child's output once we are gone, so a running child always
    // ends with us; with terminate-on-destroy it is ended before the thread is waited for.
    if (active_ && terminateOnDestroy_) {
        OnTerminate = nullptr;
        child_->killGroup(0);
    }
    // The thread sees stop at its next loop test or when its SyncCall wakes, and is waited for
    // before child_ goes.
    if (thread_.joinable())
        thread_.join();
    child_.reset();
}

void TRedirector::RaiseLastError(const std::string& text, int err) const
{
    throw ERedirectorError(text + std::to_string(err) + "\r" + std::strerror(err));
}

void TRedirector::SetCommandLine(const std::string& commandLine)
{
    if (active_)
        throw ERedirectorError("Cannot change CommandLine while process is active");
    commandLine_ = commandLine;
}

void TRedirector::Execute()
{
    if (active_)
        throw ERedirectorError("Process is already active");
    if (plat::trim(commandLine_).empty())
        throw ERedirectorError("No commandline to run");
    // The thread of the previous child has handed over its end and is finishing.
    if (thread_.joinable())
        thread_.join();
    std::vector<std::string> argv = CommandLineToArgv(commandLine_);
    auto child = std::make_unique<plat::ChildProcess>();
    try {
        child->start(argv, currentDirectory_,
                     stdErrIntoStdOut_ ? plat::ChildProcess::StderrMode::IntoStdout
                                       : plat::ChildProcess::StderrMode::OwnPipe);
    } catch (const plat::ProcessError& e) {
        std::string what = e.what();
        std::size_t colon = what.find(" : ");
        // The step text of the platform error before " : " is kept, with a generic one when there
        // is none. The error number, its system text and the program name are then added.
        std::string step = colon == std::string::npos ? std::string("Error creating process : ") : what.substr(0, colon + 3);
        throw ERedirectorError(step + std::to_string(e.errorCode()) + "\r" + std::strerror(e.errorCode()) + "\r" +
                               argv[0]);
    }
    child_ = std::move(child);
    lastExitCode_.reset();
    lastError_.clear();
    // Each run gets a new Shared block, so calls still queued for an earlier child find their own
    // stopped block and not this one.
    shared_ = std::make_shared<Shared>();
    active_ = true;
    // The thread gets the raw child pointer. child_ keeps owning it and is replaced or reset only
    // after the thread is joined.
    thread_ = std::thread(&TRedirector::PollLoop, this, shared_, child_.get());
}

void TRedirector::Terminate(int exitCode)
{
    if (!active_)
        throw ERedirectorError("Cannot Terminate an inactive process");
    // The group is killed with the given code; the end is still reported through the poll thread
    // and ProcessEnded.
    child_->killGroup(exitCode);
}

void TRedirector::SendData(const void* buffer, std::size_t count)
{
    if (!active_)
        throw ERedirectorError("Can't send data to an inactive process");
    int err = 0;
    if (!child_->writeStdin(buffer, count, &err))
        RaiseLastError("Error writing to STDIN pipe : ", err);
}

void TRedirector::SendText(const std::string& text)
{
    SendData(text.data(), text.size());
}

bool TRedirector::SyncCall(const std::shared_ptr<Shared>& shared, std::function<void()> fn, std::uint64_t& seq)
{
    // Each call takes the next number, and the owner sets done to it after fn ran, so the wait
    // ends for this call only. A posted call that finds alive false returns without running fn;
    // its waiter is freed by stop instead. The result is false when a stop ended the wait.
    std::uint64_t mine = ++seq;
    caller_.post([shared, fn = std::move(fn), mine] {
        {
            std::lock_guard lock(shared->m);
            if (!shared->alive)
                return;
        }
        fn();
        {
            std::lock_guard lock(shared->m);
            shared->done = mine;
        }
        shared->cv.notify_all();
    });
    std::unique_lock lock(shared->m);
    shared->cv.wait(lock, [&] { return shared->done >= mine || shared->stop; });
    return !shared->stop;
}

void TRedirector::PollLoop(std::shared_ptr<Shared> shared, plat::ChildProcess* child)
{
    std::uint64_t seq = 0;
    auto stopped = [&] {
        std::lock_guard lock(shared->m);
        return shared->stop;
    };
    std::string error;
    // Reads one pipe; Data is handed to the owner. False when the watching must end.
    auto readPipe = [&](int which, bool& found) {
        std::vector<std::uint8_t> buf;
        int err = 0;
        // Each read takes at most 65536 bytes.
        auto r = which == 1 ? child->readStdout(buf, 65536, &err) : child->readStderr(buf, 65536, &err);
        if (r == plat::ChildProcess::ReadResult::Failed) {
            error = std::string(which == 1 ? "Error reading STDOUT pipe : " : "Error reading STDERR pipe : ") +
                    std::to_string(err) + "\r" + std::strerror(err);
            return false;
        }
        if (r == plat::ChildProcess::ReadResult::Data) {
            found = true;
            return SyncCall(shared, [this, which, data = std::move(buf)]() mutable { ReadDone(which, std::move(data)); }, seq);
        }
        return true;
    };

    bool ok = true;
    while (ok && !stopped()) {
        // Waiting at most 100 ms lets a stop be seen within that time while the child is quiet.
        unsigned ready = child->waitReady(100);
        bool busy = false;
        if (ready & plat::ChildProcess::StdoutReady)
            ok = readPipe(1, busy);
        if (ok && (ready & plat::ChildProcess::StderrReady))
            ok = readPipe(2, busy);
        // After data was read the loop goes round again, so the exit is handled only in a round
        // with no data.
        if (!ok || busy || !(ready & plat::ChildProcess::Exited))
            continue;
        // The child has ended: take what is still in the pipes (a program it started may still
        // hold them) until a round finds nothing.
        for (;;) {
            if (!child->stdoutOpen() && !child->stderrOpen())
                break;
            unsigned r = child->waitReady(100);
            bool found = false;
            if (r & plat::ChildProcess::StdoutReady)
                ok = readPipe(1, found);
            // In this drain each round reads one pipe; standard error is read only when standard
            // output had nothing.
            if (ok && !found && (r & plat::ChildProcess::StderrReady))
                ok = readPipe(2, found);
            if (!ok || !found)
                break;
        }
        break;
    }
    if (!error.empty())
        child->killGroup(1); // nothing reads its output any more
    // After a stop nothing more is posted, since the owner may be gone.
    if (stopped())
        return;
    SyncCall(shared, [this, error] { ProcessEnded(error); }, seq);
}

void TRedirector::ReadDone(int which, std::vector<std::uint8_t> data)
{
    // which is 1 for standard output; any other number means standard error.
    TDataEvent handler = which == 1 ? OnStdOut : OnStdErr;
    if (handler)
        handler(*this, data.data(), data.size());
}

void TRedirector::ProcessEnded(const std::string& error)
{
    // The local copy keeps the block alive even if OnTerminate destroys this object.
    std::shared_ptr<Shared> shared = shared_;
    {
        std::lock_guard lock(shared->m);
        shared->stop = true;
        shared->alive = false;
    }
    shared->cv.notify_all();
    // The wait for the exit status lasts up to 2000 ms before the code is read.
    child_->waitForExit(2000);
    lastExitCode_ = child_->exitCode();
    lastError_ = error;
    if (OnTerminate) {
        TNotifyEvent handler = OnTerminate;
        handler(*this); // still active here
        std::lock_guard lock(shared->m);
        // The handler destroyed this object, so no member may be touched any more.
        if (shared->destroyed)
            return;
    }
    child_->closePipes();
    // active_ goes false only here, so OnTerminate still sees IsActive and a process handle.
    active_ = false;
}

} // namespace tolvh2
