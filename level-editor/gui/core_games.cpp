/*
 * Reads and writes a game's settings sections and makes a game current. Sections "game<N>" and
 * numbered keys such as "wadfile<N>" are read from 0 upward until the first missing one, so a gap
 * ends the list; that is why WriteGameSettings erases each section before rewriting it. SelectGame
 * reads the settings file itself and hands each loading step to the window's callbacks in a fixed
 * order.
 */
#include "level-editor/gui/core_games.h"

#include "level-editor/gui/core_build.h"

#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

std::vector<std::string> ScanGames(const plat::ProfileFile& ini)
{
    std::vector<std::string> names;
    // Each name's index in the result is its game number, because the scan stops at the first
    // section without "Name".
    for (int i = 0;; ++i) {
        std::string name = ini.readString(GameSection(i), "Name", "xxx");
        if (name == "xxx")
            break;
        names.push_back(name);
    }
    return names;
}

TGameSettings ReadGameSettings(const plat::ProfileFile& ini, int game, const fs::path& programDir,
                               bool* paletteReplaced)
{
    const std::string s = GameSection(game);
    TGameSettings g;
    // Cleared first so the caller's flag never keeps an earlier value.
    if (paletteReplaced)
        *paletteReplaced = false;
    g.name = ini.readString(s, "Name", "xxx");
    g.palette = ini.readString(s, "palette", "qpal.lmp");
    std::error_code ec;
    // The test uses the converted path, but the setting is kept as written unless "qPal.lmp"
    // replaces it.
    if (!fs::is_regular_file(plat::fromWindowsPath(g.palette), ec)) {
        if (auto found = plat::findCaseInsensitive(programDir, "qPal.lmp"); found && fs::is_regular_file(*found, ec)) {
            g.palette = found->string();
            if (paletteReplaced)
                *paletteReplaced = true;
        }
    }
    g.smalltex = ini.readBool(s, "smalltex", false);
    g.visonlyexport = ini.readBool(s, "visonlyexport", false);
    g.walformat = ini.readBool(s, "WalFormat", false);
    g.tolvbuild = ini.readBool(s, "tolvbuild", false);
    g.exe = ini.readString(s, "EXE", "");
    g.tolvexe = ini.readString(s, "TOLVEXE", "");
    g.mapdir = ini.readString(s, "MapDir", "");
    g.entdir = ini.readString(s, "EntDir", "");
    g.grpdir = ini.readString(s, "GrpDir", "");
    g.waldir = ini.readString(s, "WalDir", "");
    for (int i = 0;; ++i) {
        std::string wad = ini.readString(s, "wadfile" + std::to_string(i), "xxx");
        if (wad == "xxx")
            break;
        g.wadFiles.push_back(wad);
    }
    ReadBuildLines(ini, g.buildLines, game);
    return g;
}

void WriteGameSettings(plat::ProfileFile& ini, int game, const TGameSettings& g)
{
    const std::string s = GameSection(game);
    // Erased first: with three archives before and two now, a leftover "wadfile2" would otherwise
    // be read back as a third.
    ini.eraseSection(s);
    ini.writeString(s, "name", g.name);
    ini.writeString(s, "EXE", g.exe);
    ini.writeString(s, "TOLVEXE", g.tolvexe);
    ini.writeString(s, "MapDir", g.mapdir);
    ini.writeString(s, "EntDir", g.entdir);
    ini.writeString(s, "GrpDir", g.grpdir);
    ini.writeString(s, "WalDir", g.waldir);
    ini.writeBool(s, "smalltex", g.smalltex);
    ini.writeBool(s, "visonlyexport", g.visonlyexport);
    ini.writeBool(s, "walformat", g.walformat);
    ini.writeBool(s, "tolvbuild", g.tolvbuild);
    ini.writeString(s, "palette", g.palette);
    for (std::size_t i = 0; i < g.wadFiles.size(); ++i)
        ini.writeString(s, "wadfile" + std::to_string(i), g.wadFiles[i]);

    const std::string b = s + "build";
    ini.eraseSection(b);
    // Lines past kMaxBuildLines are dropped; "line99" plus its terminator fits the eight-byte key.
    for (std::size_t i = 0; i < g.buildLines.size() && i < std::size_t(kMaxBuildLines); ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "line%02d", int(i));
        ini.writeString(b, key, g.buildLines[i]);
    }
}

} // namespace vantor

namespace vantor {

namespace {

// Strips trailing separators but keeps one character, so "/" stays the root, while a folder such
// as "entity/" loses its separator.
std::string withoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

bool SelectGame(const plat::ProfileFile& ini, int requested, TGameState& state, const fs::path& workFolder,
                const TGameChangeSteps& steps)
{
    if (requested == state.index)
        return false;
    // For example, a request for 5 with no keys in [game5] falls back to game 0; if [game0] is
    // empty too, the index becomes -1.
    state.index = ini.keys(GameSection(requested)).empty() ? 0 : requested;
    if (ini.keys(GameSection(state.index)).empty()) {
        // No game is configured at all: the level stays without one until the game setup
        // adds one.
        state.index = -1;
        return false;
    }
    const std::string s = GameSection(state.index);
    if (steps.status)
        steps.status("loading new texture set and palette...");

    const std::string palette = plat::fromWindowsPath(ini.readString(s, "palette", "xxx"));
    const bool smalltex = ini.readBool(s, "smalltex", false);
    // Set before the palette test, so it changes even when the game is not loaded.
    state.largeThumbnails = !smalltex;
    std::error_code ec;
    const bool loaded = fs::is_regular_file(palette, ec);
    if (loaded) {
        if (steps.loadPalette)
            steps.loadPalette(palette);
        if (ini.readBool(s, "walformat", false)) {
            state.quake2 = true;
            const std::string walDir = plat::fromWindowsPath(ini.readString(s, "waldir", "xxx"));
            // The WAL folder is loaded only when it exists; the archives below are passed on
            // without a check.
            if (fs::is_directory(walDir, ec) && steps.loadWalFolder)
                steps.loadWalFolder(walDir);
        } else {
            state.quake2 = false;
            for (int i = 0;; ++i) {
                const std::string wad = ini.readString(s, "wadfile" + std::to_string(i), "xxx");
                if (wad == "xxx")
                    break;
                if (steps.loadWad)
                    steps.loadWad(plat::fromWindowsPath(wad));
            }
        }
        if (steps.reportErrors)
            steps.reportErrors();
        // The warning needs both callbacks to be set. It comes after the error report and before
        // the browser refills.
        if (steps.texturesEmpty && steps.texturesEmpty() && steps.warnTextures)
            steps.warnTextures();
        if (steps.texturesLoaded)
            steps.texturesLoaded();
        // A failed removal is ignored through ec.
        if (auto work = plat::findCaseInsensitive(workFolder, "vantormain.wad"))
            fs::remove(*work, ec);
        if (steps.setTemplateFolders)
            steps.setTemplateFolders(
                withoutTrailingSeparator(plat::fromWindowsPath(ini.readString(s, "EntDir", ".\\entity\\"))),
                withoutTrailingSeparator(plat::fromWindowsPath(ini.readString(s, "GrpDir", ".\\group\\"))));
        std::string name = ini.readString(s, "Name", "");
        // Lowered one character at a time with plat::asciiLower.
        for (char& c : name)
            c = plat::asciiLower(c);
        state.name = name;
        if (steps.redraw)
            steps.redraw();
    }
    // Cleared whether or not the palette was found.
    if (steps.status)
        steps.status("");
    return loaded;
}

} // namespace vantor
