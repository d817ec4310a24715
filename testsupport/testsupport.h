#pragma once
// Test helpers: fixture paths, private temporary folders, whole-file reads.
#include <cstdint>
#include <filesystem>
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
