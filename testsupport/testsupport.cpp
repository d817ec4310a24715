/*
 * Shared test helpers for fixture paths, whole-file I/O, guards for the environment, locale and
 * working folder, and checks for external programs. The file helpers report trouble with
 * ADD_FAILURE, so the test keeps running. Each Scoped guard saves state in its constructor and
 * restores it in its destructor. Program checks pair a PATH lookup or runProgram with inCI, so a
 * missing tool fails the test only in CI.
 */
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

fs::path fixture(const std::string& relative)
{
    return fs::path(SUITE_FIXTURES_DIR) / relative;
}

std::vector<std::uint8_t> readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << p;
        return {};
    }
    // The extra parentheses stop this from being parsed as a function declaration; an empty file
    // gives an empty vector and no failure.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& data)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << p;
}

std::string readText(const fs::path& p)
{
    auto b = readBytes(p);
    return std::string(b.begin(), b.end());
}

void writeText(const fs::path& p, const std::string& text)
{
    writeBytes(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The old value is saved before set() runs, so the destructor can restore it; when the variable
// was unset, the destructor unsets it again.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
{
    if (const char* v = std::getenv(name_.c_str()))
        saved_ = v;
    set(value);
}

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name))
{
    if (const char* v = std::getenv(name_.c_str()))
        saved_ = v;
}

ScopedEnv::~ScopedEnv()
{
    set(saved_);
}

void ScopedEnv::set(const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const fs::path& folder) : saved_(fs::current_path())
{
    fs::current_path(folder);
}

ScopedCwd::~ScopedCwd()
{
    // The non-throwing overload is used because this runs in a destructor; a failure is reported
    // to the test instead.
    std::error_code ec;
    fs::current_path(saved_, ec);
    if (ec)
        ADD_FAILURE() << "cannot go back to " << saved_ << ": " << ec.message();
}

TempDir::TempDir()
{
    // create_directory fails on a name that already exists, so a colliding random name is retried,
    // up to 100 times, before this throws.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() / ("suite-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::copyFixture(const std::string& relative, const std::string& asName) const
{
    fs::path src = fixture(relative);
    // An empty asName keeps the fixture's own name, e.g. "wad/a.wad" is copied to path_/a.wad.
    fs::path dst = path_ / (asName.empty() ? src.filename().string() : asName);
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
    // Fixtures may be read-only, so the copy is given owner write to let tests change it.
    fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return dst;
}

ScopedCommaLocale::ScopedCommaLocale()
{
    const char* now = std::setlocale(LC_ALL, nullptr);
    saved_ = now ? now : "C";
    // When the locale is missing, setlocale leaves the current one in place and available()
    // reports false.
    available_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    readerAvailable(available_, "the locale de_DE.UTF-8");
}

ScopedCommaLocale::~ScopedCommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

std::string pythonWithPil()
{
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        std::string out;
        if (runProgram({py, "-c", "import PIL; print('ok')"}, &out) == 0 && out.rfind("ok", 0) == 0)
            return py;
    }
    return {};
}

bool readerAvailable(bool available, const std::string& what)
{
    if (!available && inCI())
        ADD_FAILURE() << what << " is missing: CI runs every comparison with it";
    return available;
}

bool readerAvailable(const std::string& program) { return readerAvailable(haveProgram(program), program); }

bool haveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream ss(path);
    std::string dir;
    // Empty PATH entries are skipped rather than read as the current folder; a match needs execute
    // permission, not just existence.
    while (std::getline(ss, dir, ':')) {
        if (dir.empty())
            continue;
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

int runProgram(const std::vector<std::string>& argv, std::string* out)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // If exec fails, the child exits with 127, which the parent returns like any other exit
        // code.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string collected;
    char buf[4096];
    ssize_t n;
    // The parent closes its write end first, or read would never reach end-of-file; draining the
    // pipe before waitpid keeps a child from blocking on a full pipe.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        collected.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out)
        *out = collected;
    // A child killed by a signal returns -1, as pipe and fork failures do.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
