#include "testsupport/namedpipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

NamedPipe::NamedPipe(fs::path path, std::string data) : path_(std::move(path))
{
    if (::mkfifo(path_.c_str(), 0644) != 0) {
        ADD_FAILURE() << "cannot make the named pipe " << path_;
        return;
    }
    writer_ = std::thread([p = path_, data = std::move(data)] {
        // A reader that closes early must not end the test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        for (std::size_t done = 0; done < data.size();) {
            ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::close(fd);
    });
}

NamedPipe::~NamedPipe()
{
    if (!writer_.joinable())
        return;
    // A writer still waiting for its reader finds this one; the data fits the pipe's buffer.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0)
        ::close(fd);
}

} // namespace testsupport
