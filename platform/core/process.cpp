/*
 * Runs a child program on pipes and tracks its end, and builds the argument vectors that open a
 * terminal window around a command. start makes the pipes and spawns the child as leader of a new
 * process group. The parent keeps only its own pipe ends, all non-blocking, and the reads, writes,
 * waits and exit checks work on those descriptors. The exit state is guarded by the mutex because
 * a reading thread and the owner may both ask. Reaping happens in reapLocked, reached from
 * hasExited, the destructor and the waits. When the kernel gives a process descriptor, poll wakes
 * at the child's end instead of looking every 10 ms.
 */
#include "platform/core/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

std::string errText(int err) { return std::strerror(err); }

// Resets to -1, so a second close, for example from closePipes and then the destructor, does
// nothing.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // The pidfd becomes readable when the process ends, which the waits poll for. A result of -1
    // switches them to 10 ms sleeps. Close-on-exec keeps it out of later children.
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

long long nowMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // A monotonic clock, so changes to the wall clock do not move the deadlines built on it.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

std::string findProgramOnPath(const std::string& name)
{
    if (name.empty())
        return {};
    // A name holding a "/" is returned as given, without checking that it exists.
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The "<=" lets a trailing ":" give one more, empty, entry: with PATH "/usr/bin:" the second
    // try is "./name". A candidate counts only if it is a regular file the user may execute.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos)
            end = p.size();
        // An empty PATH entry means the current folder.
        std::string candidate = (end > start ? p.substr(start, end - start) : std::string(1, '.')) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

namespace {

// Each terminal with the option after which the command and its arguments follow.
const std::vector<std::pair<std::string, std::string>>& terminalTable()
{
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},  {"lxterminal", "-e"},
        {"terminator", "-x"},          {"alacritty", "-e"},      {"kitty", ""},
        {"foot", ""},                  {"xterm", "-e"},
    };
    return list;
}

std::vector<std::string> inTerminal(const std::string& program, const std::string& option,
                                    const std::vector<std::string>& command)
{
    std::vector<std::string> argv = {program};
    if (!option.empty())
        argv.push_back(option);
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

} // namespace

const std::vector<std::string>& terminalNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& t : terminalTable())
            n.push_back(t.first);
        return n;
    }();
    return names;
}

std::vector<std::string> terminalCommand(const std::vector<std::string>& command)
{
    if (const char* forced = std::getenv("SUITE_TERMINAL"); forced && *forced) {
        const std::string name = forced;
        if (name == "none")
            return {};
        const std::string program = findProgramOnPath(name);
        if (program.empty())
            return {};
        // For a bare name rfind gives npos, and npos + 1 wraps to 0, so the whole name is the
        // base; "/opt/kitty" looks up "kitty". A terminal missing from the table gets "-e".
        const std::string base = name.substr(name.rfind('/') + 1);
        std::string option = "-e";
        for (const auto& [known, opt] : terminalTable())
            if (known == base)
                option = opt;
        return inTerminal(program, option, command);
    }
    for (const auto& [name, option] : terminalTable()) {
        std::string program = findProgramOnPath(name);
        if (!program.empty())
            return inTerminal(program, option, command);
    }
    return {};
}

std::vector<std::string> batchTerminalCommand(const std::string& batrun, const std::vector<std::string>& batchAndArgs)
{
    // For example {"terminal", "-e", batrun, "--hold", "build.bat", "arg1"} with a terminal that
    // takes "-e".
    std::vector<std::string> command{batrun, kBatrunHold};
    command.insert(command.end(), batchAndArgs.begin(), batchAndArgs.end());
    return terminalCommand(command);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        // Kills and then waits with no time limit, so no zombie is left behind when the object
        // goes.
        killGroup(0);
        std::lock_guard lock(mutex_);
        reapLocked(true);
    }
    closePipes();
    closeFd(pidFd_);
}

void ChildProcess::start(const std::vector<std::string>& argv, const std::string& workDir, StderrMode stderrMode)
{
    // pid_ is never cleared after reaping, so each object starts at most one child.
    if (pid_ > 0)
        throw ProcessError("A child process is already running", EBUSY);
    if (argv.empty() || argv[0].empty())
        throw ProcessError("No program to run", EINVAL);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, err})
            for (int i = 0; i < 2; ++i)
                closeFd(p[i]);
    };
    const char* names[] = {"STDIN", "STDOUT", "STDERR"};
    int* pipes[] = {in, out, err};
    // With IntoStdout no error pipe is made: err stays {-1, -1}, and the child's descriptor 2
    // becomes a copy of the output pipe.
    const int pipeCount = stderrMode == StderrMode::IntoStdout ? 2 : 3;
    for (int i = 0; i < pipeCount; ++i) {
        // O_CLOEXEC keeps these ends out of any program started meanwhile. The child's dup2 onto
        // 0, 1 and 2 makes new descriptors without that flag, so only those survive the exec.
        if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
            int e = errno;
            closeAll();
            throw ProcessError(std::string("Error on ") + names[i] + " pipe creation : " + errText(e), e);
        }
    }
    // Our ends never block: reads look at what is there, writes fail rather than hang.
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    if (err[0] >= 0)
        ::fcntl(err[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1] >= 0 ? err[1] : out[1], 2);
    // The folder change happens in the child only, so the parent's current folder is untouched.
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    // Own process group, so the whole tree can be ended; default signal handling in the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigset_t nomask;
    sigemptyset(&nomask);
    // Group id 0 makes the child's pid its group id, which the kill(-pid_) in killGroup relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    // SIGPIPE, SIGINT and SIGQUIT are reset to default because ignored signals are inherited
    // through exec. The empty mask unblocks whatever the spawning thread had blocked.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &nomask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> cargv;
    for (const auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] when it has no "/". It returns its error code instead
    // of setting errno.
    int rc = posix_spawnp(&pid, argv[0].c_str(), &fa, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The child's ends close in the parent whether or not the spawn worked. While the parent still
    // held a write end, its reads would never see end of file.
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    if (rc != 0) {
        closeAll();
        throw ProcessError("Error creating process : " + argv[0] + ": " + errText(rc), rc);
    }

    // Only the state another thread may read is set under the lock; the pipes were made before
    // anyone else can see them.
    std::lock_guard lock(mutex_);
    pid_ = pid;
    reaped_ = false;
    killedCode_.reset();
    exitCode_.reset();
    inFd_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    pidFd_ = openPidFd(pid);
}

bool ChildProcess::reapLocked(bool block)
{
    if (pid_ <= 0)
        return false;
    if (reaped_)
        return true;
    int status = 0;
    pid_t r;
    // A wait interrupted by a signal is retried.
    do
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
        reaped_ = true;
        // A code given to killGroup wins over the real status: a child ended by killGroup(5)
        // reports 5, not 128 + 9 = 137.
        if (killedCode_)
            exitCode_ = *killedCode_;
        else if (WIFEXITED(status))
            exitCode_ = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            exitCode_ = 128 + WTERMSIG(status);
        else
            exitCode_ = -1;
        return true;
    }
    if (r < 0 && errno == ECHILD) {
        // Someone else reaped it (a SIGCHLD handler set to ignore); count it as ended.
        reaped_ = true;
        exitCode_ = killedCode_ ? *killedCode_ : -1;
        return true;
    }
    return false;
}

bool ChildProcess::hasExited()
{
    std::lock_guard lock(mutex_);
    return reapLocked(false);
}

std::optional<int> ChildProcess::exitCode() const
{
    std::lock_guard lock(mutex_);
    return exitCode_;
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    // With timeoutMs 0 the child is still checked once before giving up.
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        if (hasExited())
            return true;
        long long left = deadline - nowMs();
        if (left <= 0)
            return false;
        // poll sleeps until the child ends or the time left runs out; either way the loop checks
        // again.
        if (pidFd_ >= 0) {
            pollfd p {pidFd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        } else {
            // No process descriptor on this kernel: look again in short sleeps.
            timespec ts {0, static_cast<long>((left < 10 ? left : 10) * 1000000)};
            ::nanosleep(&ts, nullptr);
        }
    }
}

unsigned ChildProcess::waitReady(int timeoutMs)
{
    pollfd fds[3];
    int n = 0, outIx = -1, errIx = -1, pidIx = -1;
    if (outFd_ >= 0) {
        outIx = n;
        fds[n++] = {outFd_, POLLIN, 0};
    }
    if (errFd_ >= 0) {
        errIx = n;
        fds[n++] = {errFd_, POLLIN, 0};
    }
    // Once the child has ended, its pidfd stays readable and would wake poll at once, so it is
    // left out and waitReady waits for pipe data alone.
    if (pidFd_ >= 0 && !hasExited()) {
        pidIx = n;
        fds[n++] = {pidFd_, POLLIN, 0};
    }
    unsigned ready = None;
    if (pidFd_ < 0 && n > 0 && !hasExited()) {
        // Without a process descriptor the end is looked at every 10 ms.
        int step = timeoutMs < 10 ? timeoutMs : 10;
        long long deadline = nowMs() + timeoutMs;
        for (;;) {
            int r = ::poll(fds, n, step);
            if (r > 0 || hasExited() || nowMs() >= deadline)
                break;
        }
    } else if (n > 0) {
        ::poll(fds, n, timeoutMs);
    } else if (timeoutMs > 0 && !hasExited()) {
        waitForExit(timeoutMs);
    }
    // POLLHUP and POLLERR count as ready, so the caller reads, gets End or Failed, and the pipe
    // gets closed.
    if (outIx >= 0 && (fds[outIx].revents & (POLLIN | POLLHUP | POLLERR)))
        ready |= StdoutReady;
    if (errIx >= 0 && (fds[errIx].revents & (POLLIN | POLLHUP | POLLERR)))
        ready |= StderrReady;
    (void)pidIx;
    if (hasExited())
        ready |= Exited;
    return ready;
}

ChildProcess::ReadResult ChildProcess::readFrom(int& fd, std::vector<std::uint8_t>& out, std::size_t maxBytes,
                                                int* err)
{
    if (fd < 0)
        return ReadResult::End;
    std::size_t old = out.size();
    // The buffer grows by maxBytes so the read goes straight into it, then shrinks to what
    // arrived. Nothing is left appended when no data came.
    out.resize(old + maxBytes);
    ssize_t n;
    do
        n = ::read(fd, out.data() + old, maxBytes);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        out.resize(old + static_cast<std::size_t>(n));
        return ReadResult::Data;
    }
    out.resize(old);
    if (n == 0) {
        // At end of file our end is closed and set to -1, so stdoutOpen or stderrOpen turns false
        // and later reads return End at once.
        closeFd(fd);
        return ReadResult::End;
    }
    // The pipe is non-blocking, so an open but empty pipe gives EAGAIN, reported as Nothing.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return ReadResult::Nothing;
    if (err)
        *err = errno;
    return ReadResult::Failed;
}

ChildProcess::ReadResult ChildProcess::readStdout(std::vector<std::uint8_t>& out, std::size_t maxBytes, int* err)
{
    return readFrom(outFd_, out, maxBytes, err);
}

ChildProcess::ReadResult ChildProcess::readStderr(std::vector<std::uint8_t>& out, std::size_t maxBytes, int* err)
{
    return readFrom(errFd_, out, maxBytes, err);
}

bool ChildProcess::writeStdin(const void* data, std::size_t size, int* err)
{
    if (inFd_ < 0) {
        if (err)
            *err = EPIPE;
        return false;
    }
    // A child that no longer reads must not end us with SIGPIPE: block it for this thread
    // during the write and swallow the one the write may have raised.
    sigset_t pipeSet, oldSet, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // A SIGPIPE already pending before the write is not this write's, so it is left pending.
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    int e = 0;
    // A partial write moves on past the bytes that went. Any error other than EINTR, such as
    // EAGAIN on a full pipe, ends the loop.
    while (left > 0) {
        ssize_t n = ::write(inFd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            e = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (e == EPIPE && !wasPending) {
        timespec zero {0, 0};
        // A zero timeout takes the pending SIGPIPE without waiting, so it is not delivered when
        // the old mask returns.
        while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    if (e != 0) {
        if (err)
            *err = e;
        return false;
    }
    return true;
}

void ChildProcess::closeStdin() { closeFd(inFd_); }

void ChildProcess::killGroup(int reportedExitCode)
{
    std::lock_guard lock(mutex_);
    // After reaping, the pid may already name another process, so nothing is sent. The mutex keeps
    // a reap from falling between this check and the kill.
    if (pid_ <= 0 || reaped_)
        return;
    // When killGroup is called more than once, the first code given is the one kept.
    if (!killedCode_)
        killedCode_ = reportedExitCode;
    // The leader is not reaped yet, so its id still names this group.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

void ChildProcess::closePipes()
{
    // Once our read ends close, the child's later writes fail with EPIPE or raise SIGPIPE.
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
}

} // namespace plat
