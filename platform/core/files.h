#pragma once
// Whole-file reads and writes. Saving never destroys the old file before the
// new one is complete: the data goes to a temporary file in the same folder,
// which is then renamed over the target.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A file that cannot be opened, read, written or renamed; the text names the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a file for reading (close-on-exec). What is not a regular file is refused before it can
// block: a folder ("it is a folder"), a named pipe or a device ("it is not a regular file").
// Every whole-file read goes through here. Returns the descriptor; raises FileError.
int openRegularFile(const std::filesystem::path& path);

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::string readTextFile(const std::filesystem::path& path);

// The file that a save to path replaces. A symbolic link (or a chain of them) is followed, so
// that the save goes to the target in the target's own folder and the link stays a link; a
// dangling link names the file to create. Raises FileError when the target exists and is no
// regular file (a folder, a device, a named pipe) or the links loop.
std::filesystem::path saveTarget(const std::filesystem::path& path);

// Writes all of data to saveTarget(path) through a temporary file beside it and a rename. The
// old file keeps its content when anything fails; its permission bits carry over to the new one.
void writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size);
inline void writeFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& data)
{
    writeFileAtomic(path, data.data(), data.size());
}
inline void writeFileAtomic(const std::filesystem::path& path, std::string_view text)
{
    writeFileAtomic(path, text.data(), text.size());
}

// A new, empty file beside target (in its folder) under a private, unused name: "." followed by
// at most kTempNameHead bytes of the target's name and a random suffix, so that a target whose
// name has the longest length allowed still gets one. Every save through a temporary file takes
// its name here. Raises FileError.
inline constexpr std::size_t kTempNameHead = 32;
struct TempFile {
    int fd;                      // open for writing, close-on-exec
    std::filesystem::path path;
};
TempFile createTempBeside(const std::filesystem::path& target);

// Why a save to path cannot be made when the path itself is the cause, for a message: "the
// folder \"...\" does not exist", "\"...\" is not a folder", "it is a folder", "its links
// loop", "it is a pipe", "it is not a regular file". Empty when the path is fine (a full disk
// or a missing right is the cause).
std::string saveObstacle(const std::filesystem::path& path);

// errno text for messages ("No such file or directory").
std::string systemErrorText(int err);

} // namespace plat
