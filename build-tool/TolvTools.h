#pragma once
// Path routines of the build tool. Paths use "/" on disk; a "\" read from a
// setting or an argument counts as a separator too.
#include <string>

namespace plat {
class UserPrompts;
}

namespace tolvh2 {

// Caption of the program's message boxes.
inline constexpr const char* kAppTitle = "Tolv Build for Hexen2";
inline constexpr const char* kInvalidPath = "<INVALID PATH>";

// Exclamation beep, then a warning box with one OK button.
void ShowWarning(plat::UserPrompts& prompts, const std::string& text);

// The short form of a path: Linux has no 8.3 names, so it is the path itself.
std::string ShortPathOf(const std::string& path);
// The spelling on disk of the path's last component (an exact match first, else one that
// differs only in letter case); the component unchanged when nothing matches.
std::string LongNameOf(const std::string& path);
// Every existing component of an absolute path in its spelling on disk; missing ones as
// written; a trailing separator stays.
std::string LongPathOf(const std::string& path);
// The text with a separator appended unless it already ends with one.
std::string AddBackslash(const std::string& text);
// Trims blanks at both ends, then removes one trailing separator (not the root "/").
void RemoveBackslash(std::string& text);
// Removes the extension with its dot, if there is one.
void StripExtension(std::string& text);

// The path made absolute against `base` (the current folder when empty), with "." and ".."
// resolved and "\" turned into "/". A trailing separator stays.
std::string ExpandFileName(const std::string& path, const std::string& base = {});

// Game folder name of an output folder ".../<game>/maps": true and the name, or false and
// "<INVALID PATH>".
bool GameDirFromOutputPath(const std::string& outputPath, std::string& name);

} // namespace tolvh2
