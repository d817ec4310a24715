#pragma once
// The build of a level: the game's build lines with their macros replaced, the batch file
// "qbuild.bat" written from them, and the build tool's argument vector made from the
// "TolvCmdLine" template. No window here: the build dialog and the main window use these.
#include "platform/core/profile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantor {

inline constexpr const char* kDefaultTolvCmdLine = "<file> <gEXE> <compiledir> <gamenum>";
inline constexpr const char* kBatchFileName = "qbuild.bat";

// "game" followed by the index: the name of the game's settings section.
std::string GameSection(int game);

// The program a settings path names: the path itself, or without its ".exe" when only that
// file exists (the suite's programs have no extension here).
std::string ProgramFile(const std::string& setting);

// The game's build lines ("line00", "line01", ... until one is missing; at most 100).
void ReadBuildLines(const plat::ProfileFile& ini, std::vector<std::string>& lines, int game);

// The values of the build macros, worked out once per build.
struct TBuildMacros {
    std::string file;       // <file>: the export file without its extension
    std::string map;        // <map>: the file name part of <file>
    std::string compiledir; // <compiledir>: the game's "mapdir", created when missing
    std::string gdrive;     // <gdrive>: no drives here, so empty
    std::string gdir;       // <gdir>: the game program's folder
    std::string gexe;       // <gexe>: the game program
    std::string gamenum;    // <gamenum>: the game's section name
    std::string qdir;       // <qdir>: the level editor's folder
    std::string qdrive;     // <qdrive>: no drives here, so empty
};

// Throws plat::FileError when "mapdir" cannot be created. Relative folders count from the
// program folder, which is the current folder of every build.
TBuildMacros ComputeBuildMacros(const plat::ProfileFile& ini, int game, const std::string& exportFile,
                                const std::filesystem::path& programDir);

// Every macro replaced at every occurrence without regard to case, in the fixed order
// <file>, <map>, <compiledir>, <gdrive>, <gdir>, <gexe>, <gamenum>, <qdir>, <qdrive>.
// For the batch file: a value with blanks or characters the interpreter acts on is quoted;
// a value holding a double quote, "%" or a control character raises Exception.
std::string ExpandBuildLine(const std::string& line, const TBuildMacros& macros);
void ExpandBuildMacros(const TBuildMacros& macros, std::vector<std::string>& lines);

// The batch text: each line followed by CR LF.
std::string BatchText(const std::vector<std::string>& lines);

// The build tool's arguments from the template: the template is split into words first, then
// each word expanded, so a path with blanks stays one argument and nothing is a shell string.
std::vector<std::string> TolvArguments(const std::string& cmdLineTemplate, const TBuildMacros& macros);

// Starts a program with an argument vector in a folder without waiting for it; false when it
// could not be started.
using TProgramStarter = std::function<bool(const std::vector<std::string>& argv, const std::filesystem::path& dir)>;

// Writes "qbuild.bat" (found case-insensitively, created with that spelling) into the folder
// at once as a whole; throws plat::FileError on failure. Returns its path.
std::filesystem::path WriteBatchFile(const std::filesystem::path& folder, const std::string& text);

// The command that runs the batch: the interpreter on the batch, inside a terminal window
// when one is given so the compilers' output can be read (kept open at the end).
std::vector<std::string> BatchCommand(const std::filesystem::path& batrun, const std::string& terminal);

} // namespace vantor
