#pragma once
// Paths on Linux for programs that came from Windows: "/" on disk, "\" read
// from files and settings is a separator, case kept as given, fixed file names
// found case-insensitively, drive paths mapped under the home folder.
#include <filesystem>
#include <optional>
#include <string>

namespace plat {

// The folder the suite's programs live in (build/bin). $SUITE_PROGRAM_DIR overrides it
// (tests point it at a temporary folder).
std::filesystem::path programDir();
// Where a program writes files "beside itself": the program folder when writable, else
// a per-user folder ($XDG_DATA_HOME/quake-suite, default ~/.local/share/quake-suite), created on demand.
std::filesystem::path writableProgramDir();
// $XDG_CONFIG_HOME, default ~/.config.
std::filesystem::path userConfigDir();
std::filesystem::path homeDir();

// Every "\" becomes "/".
std::string toSlashes(std::string path);
// A path read from a Windows-made file or default: separators turned, and a drive path
// ("c:\quake\quake.exe") mapped to the same path under the home folder (~/quake/quake.exe).
std::string fromWindowsPath(const std::string& path);
bool isAbsolutePath(const std::string& path);

// The entry of `dir` whose name equals `name` ignoring ASCII case (an exact match wins).
std::optional<std::filesystem::path> findCaseInsensitive(const std::filesystem::path& dir, const std::string& name);
// The path with each part that does not exist as spelt matched without regard to case in its
// folder ("." and ".." taken as written); parts that match nothing are kept as given.
std::filesystem::path resolveCaseInsensitive(const std::filesystem::path& path);
// The existing file of that name in any case, else dir/name in the spelling given (for creating it).
std::filesystem::path fixedFileIn(const std::filesystem::path& dir, const std::string& name);

// Delphi-style name helpers on "/" paths ("\" also counts as a separator).
std::string extractFilePath(const std::string& path);  // folder with trailing "/", or ""
std::string extractFileName(const std::string& path);
std::string extractFileExt(const std::string& path);   // ".ext" or ""
std::string changeFileExt(const std::string& path, const std::string& ext);
std::string includeTrailingSlash(const std::string& path);
std::string excludeTrailingSlash(const std::string& path);

} // namespace plat
