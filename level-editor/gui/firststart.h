#pragma once
// The first start without a settings file: the installer's questions (which games are installed
// and where their programs are) asked by the editor itself through the installer library, then
// what the chosen games still lack.
#include <filesystem>
#include <string>
#include <vector>

namespace plat {
class ProfileFile;
class UserPrompts;
}

namespace vantor {

// Asks whether to set up the games now; on OK the installer library asks its questions and
// writes `iniPath` (its folder is the installation folder), and the user is told what the
// written settings name that is not there. False when the user cancelled (nothing is written).
bool RunFirstStart(const std::filesystem::path& iniPath, plat::UserPrompts& prompts);

// For each configured game whose program exists: the palette, texture archives or WAL folder
// and build tool that the settings name but that are missing, one line each ("Quake: palette
// /x/qpal.lmp"). Empty when nothing is missing.
std::string MissingGameFiles(const plat::ProfileFile& ini);

// The build lines of a game built without its build tool: the map compilers found on PATH
// ("qbsp", "light", "vis") run on the exported map, which always ends in ".map", and the
// compiled level is copied into the game's maps folder ("<compiledir>"); the game then starts
// with `gameOptions` before "+map". A compiler that fails or is missing stops the build with
// a line that says so.
std::vector<std::string> CompilerBuildLines(const std::string& gameOptions);

// For the chosen Quake-format games whose build tool the settings name but that is not
// installed: asks once whether to switch them to CompilerBuildLines; Yes turns "tolvbuild" off
// and writes the lines. Returns the names of the games switched.
std::vector<std::string> OfferCompilerBuild(plat::ProfileFile& ini, plat::UserPrompts& prompts);

} // namespace vantor
