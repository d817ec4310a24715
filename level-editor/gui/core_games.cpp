#include "gui/core_games.h"

#include "gui/core_build.h"

#include "core/paths.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

std::vector<std::string> ScanGames(const plat::ProfileFile& ini)
{
    std::vector<std::string> names;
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
    if (paletteReplaced)
        *paletteReplaced = false;
    g.name = ini.readString(s, "Name", "xxx");
    g.palette = ini.readString(s, "palette", "qpal.lmp");
    std::error_code ec;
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
    for (std::size_t i = 0; i < g.buildLines.size() && i < std::size_t(kMaxBuildLines); ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "line%02d", int(i));
        ini.writeString(b, key, g.buildLines[i]);
    }
}

} // namespace vantor
