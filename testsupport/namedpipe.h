#pragma once
// A named pipe with a writer, for tests of readers that must refuse what is not a regular file.
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

// A named pipe at `path` whose writer (a thread) writes `data` once a reader opens it, then
// closes: a reader that waits on the pipe gets the data instead of hanging the test, so a
// reader that should have refused the pipe fails the test. The end of the guard releases and
// joins the writer; the pipe itself stays.
class NamedPipe {
public:
    NamedPipe(std::filesystem::path path, std::string data);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::thread writer_;
};

} // namespace testsupport
