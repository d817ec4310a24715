#pragma once
// Test helpers: fixture paths, private temporary folders, whole-file reads.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Absolute path of a file under ../shared/fixtures (read-only: copy before changing).
std::filesystem::path fixture(const std::string& relative);

// Reads a whole file; fails the current test (and returns empty) when it cannot.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& p);
void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& data);
std::string readText(const std::filesystem::path& p);
void writeText(const std::filesystem::path& p, const std::string& text);

// A fresh folder under the system temp folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Copies a fixture into this folder and returns the copy's path.
    std::filesystem::path copyFixture(const std::string& relative, const std::string& asName = {}) const;

private:
    std::filesystem::path path_;
};

// Sets or clears one environment variable and puts back what it was when the guard ends, on
// every way out of a test (a failed ASSERT included), so that the next test finds the
// environment as the run began.
//   testsupport::ScopedEnv path("PATH", dir.path().string());
//   testsupport::ScopedEnv terminal("SUITE_TERMINAL", std::nullopt);   // cleared
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    // Only saves the variable, for a test that changes it later through set().
    explicit ScopedEnv(std::string name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Changes the variable again; the value of before the guard still comes back at its end.
    void set(const std::optional<std::string>& value);
    // The value before the guard, or nullopt when it was not set.
    const std::optional<std::string>& saved() const { return saved_; }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Switches the C library's locale to one that writes a decimal comma (de_DE.UTF-8, which the
// install script generates) and back when the guard ends, as a user's desktop does for the
// programs. available() is false where that locale is missing; in CI that fails the test.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    bool available() const { return available_; }

private:
    std::string saved_;
    bool available_ = false;
};

// Changes the working folder and goes back to the old one when the guard ends.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& folder);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path saved_;
};

// True when an external program is on PATH (for independent readers such as ImageMagick).
bool haveProgram(const std::string& name);

// True in a CI run (the environment variable CI is set and not empty).
bool inCI();
// A Python 3 that imports PIL ("/usr/bin/python3" first), or "" when there is none.
std::string pythonWithPil();
// For a comparison in the middle of a test: `available`, and when it is false in CI the
// test is marked failed (the rest of it still runs).
bool readerAvailable(bool available, const std::string& what);
bool readerAvailable(const std::string& program);

} // namespace testsupport

// Ends the current test when an independent reader it compares with is missing: in CI as a
// failure (CI must have every reader the install script installs), elsewhere as a skip.
//   SUITE_NEED_READER(testsupport::haveProgram("giftext"), "giftext");
#define SUITE_NEED_READER(available, what)                                                       \
    do {                                                                                         \
        if (!(available)) {                                                                      \
            if (::testsupport::inCI())                                                           \
                GTEST_FAIL() << (what) << " is missing: CI runs every comparison with it";       \
            else                                                                                 \
                GTEST_SKIP() << (what) << " is missing";                                         \
        }                                                                                        \
    } while (0)

namespace testsupport {

// Runs a program with arguments (no shell); returns its exit code and fills `out` with stdout.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

} // namespace testsupport
