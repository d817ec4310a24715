#pragma once
// The games of the settings file as the game setup dialog edits them: [game<N>] and its
// build lines [game<N>build].
#include "core/profile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantor {

struct TGameSettings {
    std::string name;
    std::string palette;
    bool smalltex = false;
    bool visonlyexport = false;
    bool walformat = false;
    bool tolvbuild = false;
    std::string exe, tolvexe, mapdir, entdir, grpdir, waldir;
    std::vector<std::string> wadFiles;
    std::vector<std::string> buildLines;
};

// The most build lines the two-digit keys can hold.
inline constexpr int kMaxBuildLines = 100;

// The names of the configured games: "game0", "game1", ... until one has no "Name".
std::vector<std::string> ScanGames(const plat::ProfileFile& ini);

// The game as the setup dialog shows it (palette "qpal.lmp", folders empty when absent).
// When the palette names no file but "qPal.lmp" lies in the program folder, that path is taken
// and `paletteReplaced` set.
TGameSettings ReadGameSettings(const plat::ProfileFile& ini, int game, const std::filesystem::path& programDir,
                               bool* paletteReplaced = nullptr);

// Erases and rewrites [game<N>] and [game<N>build]. At most kMaxBuildLines lines: the caller
// refuses longer scripts before it gets here.
void WriteGameSettings(plat::ProfileFile& ini, int game, const TGameSettings& settings);

} // namespace vantor
