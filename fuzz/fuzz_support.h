#pragma once
// Shared by the fuzz targets: the readers that open files by name get the input written to a
// file in a private folder of the process, with the extension the program would see.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/bytes.h"
#include "platform/core/files.h"

namespace fuzz {

inline const std::filesystem::path& workDir()
{
    static const std::filesystem::path dir = [] {
        const char* shm = "/dev/shm";
        std::filesystem::path base = std::filesystem::is_directory(shm) ? std::filesystem::path(shm)
                                                                        : std::filesystem::temp_directory_path();
        base /= "suite-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(base);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(workDir(), ec);
        });
        return base;
    }();
    return dir;
}

// Writes the input to `name` in the private folder and returns its full path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const std::filesystem::path p = workDir() / name;
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return p.string();
}

inline std::vector<std::uint8_t> bytes(const std::uint8_t* data, std::size_t size)
{
    return std::vector<std::uint8_t>(data, data + size);
}

} // namespace fuzz

namespace fuzz {

// Runs one read; the reader's own exceptions and the platform's file and format errors are a
// clean refusal. Anything else escapes and is a finding.
template <class... Own, class F>
void refused(F&& read)
{
    try {
        read();
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    } catch (const std::exception& e) {
        if (!(false || ... || (dynamic_cast<const Own*>(&e) != nullptr)))
            throw;
    }
}

} // namespace fuzz
