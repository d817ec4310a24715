#pragma once
// The games of the settings file as the game setup dialog edits them: [game<N>] and its
// build lines [game<N>build].
#include "platform/core/profile.h"

#include <filesystem>
#include <functional>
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

namespace vantor {

// What the main window does for a game change; each step is the window's own.
struct TGameChangeSteps {
    // Loads the palette and rebuilds the off-screen buffer and an empty texture list for it.
    std::function<void(const std::string& palette)> loadPalette;
    std::function<void(const std::string& walDir)> loadWalFolder;
    std::function<void(const std::string& wadFile)> loadWad;
    // Tells what could not be read of the game's archives or WAL files (before the warning
    // about an empty list).
    std::function<void()> reportErrors;
    std::function<bool()> texturesEmpty;
    std::function<void()> warnTextures;
    // The browser refills its categories; the rasteriser starts again on the new buffer.
    std::function<void()> texturesLoaded;
    // The template loaders' folders, without a trailing separator.
    std::function<void(const std::string& entDir, const std::string& grpDir)> setTemplateFolders;
    std::function<void(const std::string&)> status;
    std::function<void()> redraw;
};

// The main window's game state that a game change sets.
struct TGameState {
    int index = -1;
    bool quake2 = false;
    std::string name;          // lower case, empty when the section has none
    bool largeThumbnails = true;
};

// Makes game `requested` current: nothing when it already is; a game section without keys
// gives game 0, and with no game configured at all the index becomes -1 (no game); a missing
// palette changes only the index. Deletes the work archive
// "vantormain.wad" in `workFolder` on every change that loads the game. Returns whether the
// game was loaded.
bool SelectGame(const plat::ProfileFile& ini, int requested, TGameState& state, const std::filesystem::path& workFolder,
                const TGameChangeSteps& steps);

} // namespace vantor
