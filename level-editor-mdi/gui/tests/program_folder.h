#pragma once
// The program folder of a Vantor1 that has found its game: the game's program, the palette and a
// settings file naming the program, followed by `moreSettings` (lines of the settings file).
#include "testsupport/testsupport.h"

#include <filesystem>
#include <string>

inline std::filesystem::path WriteFoundGame(const testsupport::TempDir& dir, const std::string& moreSettings = {})
{
    std::filesystem::create_directories(dir / "quake");
    testsupport::writeText(dir / "quake" / "QUAKE.EXE", "program");
    dir.copyFixture("palette/palette.lmp", "palette.lmp");
    const std::filesystem::path ini = dir / "vantor1.INI";
    testsupport::writeText(ini, "[setup]\r\nQuakeLocation=" + (dir / "quake" / "QUAKE.EXE").string() + "\r\n" +
                                    moreSettings);
    return ini;
}
