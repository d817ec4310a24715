#pragma once
// The first start without a settings file: the installer's questions (which games are installed
// and where their programs are) asked by the editor itself through the installer library, then
// what the chosen games still lack.
#include <filesystem>
#include <string>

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

} // namespace vantor
