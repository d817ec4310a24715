#pragma once
// The earlier edition's settings file beside the program (the program's name with ".INI"):
// what the main frame reads at start-up and writes back at exit.
#include "level-editor-mdi/v1core/build.h"

#include "level-editor/common/vcore/vector.h"

#include "platform/core/profile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantor1 {

struct TColorSetting {
    const char* key;      // written under this name
    const char* readKey;  // read under this one (blanks around keys do not count)
    std::uint32_t def;    // Windows layout: red in the low byte
};
extern const std::array<TColorSetting, 12> ColorSettings;

struct TVantor1Settings {
    // [setup]
    std::string quakeLocation = "xxx";
    std::string quakeCmdLine;
    std::string palette = "palette.lmp";
    vantor::TVec3 pasteOffset{0, 0, 0};
    bool pasteAdditive = false;
    bool pasteTarget = false;
    int labels = 0;
    int mode = 0;
    std::string initialDir;      // resolved folder of the level dialogs
    bool grid = false;
    bool snap = false;
    int gridSize = 64;
    bool drawGrid = true;
    std::string brushDir;        // resolved folders under the program folder
    std::string entityDir;
    // [wad]
    bool bigSize = false;
    std::vector<std::string> wadFiles; // existing archives, in list order
    std::string lastTex = "xxx";
    // [colors]
    std::array<std::uint32_t, 12> colors{};
    // [build]
    TBuildChoices build;

    // Start-up reading, in the documented order; a missing file gives every default.
    void Read(const plat::ProfileFile& ini, const std::filesystem::path& programDir);
    // Exit writing; `lastTexUsable` tells whether the browser's current texture may be kept.
    void Write(plat::ProfileFile& ini, bool lastTexUsable) const;
};

// A folder setting (".\brush\") trimmed and put behind the program folder, "/"-separated.
std::string FolderUnderProgram(const std::filesystem::path& programDir, const std::string& value);
// [setup] GroupDir, read when the group library is used.
std::string ReadGroupDir(const plat::ProfileFile& ini, const std::filesystem::path& programDir);

// The game's maps folder (the game program's folder, then "id1\maps"), created when missing;
// existing folders are found without regard to case. Its path; empty when the game program
// path names no folder. Raises plat::FileError when it cannot be created.
std::filesystem::path EnsureGameMapsFolder(const std::string& quakeLocation);

// [startroomtexture]: each name that `known` refuses is replaced by `fallback`, which is
// written to the file at once. Ceiling, floor, wall.
std::array<std::string, 3> GetStartRoomTextures(plat::ProfileFile& ini, const std::function<bool(const std::string&)>& known,
                                                const std::string& fallback);

} // namespace vantor1
