#pragma once
// The main window's share of VANTOR.INI: [setup] and [colors] as read at start-up and written
// at exit.
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/vector.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {
class ProfileFile;
}

namespace vantor {

struct TSketaSettings {
    std::int32_t LastGame = 0;
    std::string LastTex = "xxx";
    TVec3 pasteScale{1, 1, 1};
    TVec3 pasteRotate{0, 0, 0};
    TVec3 pasteOffset{0, 0, 0};
    bool pasteAdditive = false;
    bool pasteTarget = false;
    std::uint8_t mode = 0;        // edit mode 0..2
    std::uint8_t pasteMode = 0;   // 0 scale, 1 rotate, 3 translate
    std::int32_t labels = 0;      // 0..3
    std::string InitialDir = ".\\MAPS\\";
    bool Grid = false;
    bool Snap = false;
    std::int32_t GridSize = 64;
    bool DrawGrid = true;
    bool RunOnce = false;
    std::int32_t winstate = 2;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    TMapColors colors;
};

// The settings file: the program's own path with ".INI", found in the program folder without
// regard to case and named "VANTOR.INI" when absent.
std::filesystem::path SettingsFilePath();

// Values out of range are replaced as the editor always did; the screen size gives the
// default window bounds.
TSketaSettings ReadSketaSettings(const plat::ProfileFile& ini, int screenWidth, int screenHeight);
// The keys written at exit. `lastTex` empty leaves "LastTex" as it is.
void WriteSketaSettings(plat::ProfileFile& ini, const TSketaSettings& s, const std::string& lastTex);

// 0 becomes 32 and values above 2048 become 2048.
std::int32_t ClampGridSize(std::int64_t size);
// log2 of the size rounded, one step up (at most 2048) or down (at least 2); the size itself
// when no step is left.
std::int32_t GridBigger(std::int32_t size);
std::int32_t GridSmaller(std::int32_t size);

// The command-line rule of the first argument: ".Vantor" appended unless it ends in ".vantor",
// the folder the program was started in put in front unless it is absolute.
std::string CommandLineProject(const std::string& argument, const std::string& startDir);

} // namespace vantor
