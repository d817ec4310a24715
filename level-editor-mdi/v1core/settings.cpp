/*
 * Reads the earlier edition's settings from a profile file at start-up and writes them back at
 * exit. Folder settings are resolved against the program folder, and only wad archives that exist
 * are kept. Read clamps each numbered choice to its range through inRange, falling back to the
 * default. It settles the initial folder by trying three candidates in turn. ColorSettings ties
 * each slot of colors to the name it is read under and the name it is written under, and Read and
 * Write both walk it by index. The free functions find or create the game's maps folder and check
 * the start-room textures.
 */
#include "level-editor-mdi/v1core/settings.h"

#include "level-editor/common/vcore/helpers.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"

#include <cmath>
#include <system_error>

namespace vantor1 {

namespace fs = std::filesystem;

// Same order as colors. Read trims the padding blanks off readKey before the lookup and Write uses
// the bare key, so a colour is read back under the name it was written.
const std::array<TColorSetting, 12> ColorSettings = {{
    {"MapBackGround", "MapBackGround   ", 0x000000},
    {"xAxis", "xAxis           ", 0x008000},
    {"yAxis", "yAxis           ", 0x00FFFF},
    {"zAxis", "zAxis           ", 0xFF0000},
    {"SelectedObject", "SelectedObject  ", 0x0000FF},
    {"SelectedPlane", "SelectedPlane   ", 0x00FFFF},
    {"SizingBox", "SizingBox       ", 0xFFFF00},
    {"Grid", "Grid            ", 0x800000},
    {"UnselectedBrush", "UnselectedBrush ", 0xC0C0C0},
    {"NegativeBrush", "NegativeBrush ", 0x808080},
    {"UnselectedEntity", "UnselectedEntity", 0x808080},
    {"InvisibleSlash", "InvisibleSlash", 0xFF0000},
}};

namespace {

// The value when it lies in lo..hi inclusive, else the fallback; inRange(5, 0, 3, 0) gives 0,
// inRange(2, 0, 3, 0) gives 2.
int inRange(int value, int lo, int hi, int otherwise) { return value < lo || value > hi ? otherwise : value; }

bool isFile(const std::string& path)
{
    std::error_code ec;
    // An empty path is refused before any lookup. The path is matched without regard to case, and
    // the error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return !path.empty() && fs::is_regular_file(plat::resolveCaseInsensitive(path), ec);
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(plat::resolveCaseInsensitive(path), ec);
}

// Drops the fraction towards zero and gives 0 for a whole part that does not fit in an int, so the
// cast cannot overflow: 12.7 gives 12, -3.9 gives -3, 3e9 gives 0, and NaN fails the comparison
// and gives 0.
int truncatedOffset(double v)
{
    const double t = std::trunc(v);
    return std::fabs(t) < 2147483647.0 ? static_cast<int>(t) : 0;
}

} // namespace

// The value is trimmed and given forward slashes, then joined to programDir, normalised and given
// a trailing slash; ".\brush\" becomes programDir/brush/.
std::string FolderUnderProgram(const fs::path& programDir, const std::string& value)
{
    std::string v = plat::toSlashes(vantor::Trim(value));
    // Repeated, so "././x" loses each prefix.
    while (v.rfind("./", 0) == 0)
        v = v.substr(2);
    // Leading slashes go because joining an absolute path would replace programDir instead of
    // extending it.
    while (!v.empty() && v.front() == '/')
        v.erase(0, 1);
    return plat::includeTrailingSlash((programDir / v).lexically_normal().string());
}

std::string ReadGroupDir(const plat::ProfileFile& ini, const fs::path& programDir)
{
    return FolderUnderProgram(programDir, ini.readString("setup", "GroupDir", ".\\group\\"));
}

void TVantor1Settings::Read(const plat::ProfileFile& ini, const fs::path& programDir)
{
    quakeLocation = ini.readString("setup", "QuakeLocation", "xxx");
    quakeCmdLine = ini.readString("setup", "QuakeCMDLine", "");
    palette = ini.readString("setup", "palette", "palette.lmp");
    bigSize = ini.readBool("wad", "bigsize", false);
    wadFiles.clear();
    const int num = ini.readInteger("wad", "num", 0);
    // At most 4096 entries are visited whatever "num" claims. An archive is kept only if it
    // exists, and its path is stored as written in the file.
    for (int i = 0; i < num && i < 4096; ++i) {
        const std::string path = ini.readString("wad", "file" + std::to_string(i), "");
        if (isFile(plat::fromWindowsPath(path)))
            wadFiles.push_back(path);
    }
    // With no usable archive listed, the sample archive beside the program is used when present;
    // otherwise the list stays empty.
    if (wadFiles.empty()) {
        const fs::path sample = plat::fixedFileIn(programDir, "vantorsamp.wad");
        if (isFile(sample.string()))
            wadFiles.push_back(sample.string());
    }
    lastTex = ini.readString("wad", "LastTex", "xxx");
    pasteOffset = {static_cast<double>(ini.readInteger("setup", "pastex", 0)),
                   static_cast<double>(ini.readInteger("setup", "pastey", 0)),
                   static_cast<double>(ini.readInteger("setup", "pastez", 0))};
    pasteAdditive = ini.readBool("setup", "pasteadditive", false);
    pasteTarget = ini.readBool("setup", "pastetarget", false);
    // An out-of-range value falls back to 0, the same as a missing key.
    labels = inRange(ini.readInteger("setup", "labels", 0), 0, 3, 0);
    mode = inRange(ini.readInteger("setup", "mode", 0), 0, 2, 0);
    const std::string dir = ini.readString("setup", "InitialDir", ".\\MAPS\\");
    const std::string underProgram = FolderUnderProgram(programDir, dir);
    // The stored folder is taken as it is only when it exists and is absolute. Otherwise the same
    // value is tried under the program folder, and last comes the program folder itself.
    if (isFolder(plat::fromWindowsPath(dir)) && plat::isAbsolutePath(plat::fromWindowsPath(dir)))
        initialDir = plat::fromWindowsPath(dir);
    else if (isFolder(underProgram))
        initialDir = underProgram;
    else
        initialDir = plat::includeTrailingSlash(programDir.string());
    grid = ini.readBool("setup", "Grid", false);
    snap = ini.readBool("setup", "Snap", false);
    gridSize = ini.readInteger("setup", "GridSize", 64);
    // A stored 0 becomes 32 and anything above 2048 is cut to 2048, so 4096 is read as 2048.
    if (gridSize == 0)
        gridSize = 32;
    else if (gridSize > 2048)
        gridSize = 2048;
    drawGrid = ini.readBool("setup", "DrawGrid", true);
    for (std::size_t i = 0; i < ColorSettings.size(); ++i)
        colors[i] = static_cast<std::uint32_t>(
            ini.readInteger("colors", vantor::Trim(ColorSettings[i].readKey), static_cast<int>(ColorSettings[i].def)));
    // bsp defaults and falls back to 1 and the other build choices to 0; vislevel accepts 0..4,
    // the others 0..2.
    build.bsp = inRange(ini.readInteger("build", "bsp", 1), 0, 2, 1);
    build.light = inRange(ini.readInteger("build", "light", 0), 0, 2, 0);
    build.vis = inRange(ini.readInteger("build", "vis", 0), 0, 2, 0);
    build.visLevel = inRange(ini.readInteger("build", "vislevel", 0), 0, 4, 0);
    build.runQuake = ini.readBool("build", "AutoRunQuake", false);
    build.visOnlyExport = ini.readBool("build", "VisOnlyExport", false);
    brushDir = FolderUnderProgram(programDir, ini.readString("setup", "BrushDir", ".\\brush\\"));
    entityDir = FolderUnderProgram(programDir, ini.readString("setup", "EntitiyDir", ".\\entity\\"));
}

// quakeLocation, palette, brushDir and entityDir are read but not written here, so their entries
// stay as they are in the file.
void TVantor1Settings::Write(plat::ProfileFile& ini, bool lastTexUsable) const
{
    ini.writeBool("setup", "Grid", grid);
    ini.writeBool("setup", "Snap", snap);
    ini.writeInteger("setup", "GridSize", gridSize);
    ini.writeBool("setup", "DrawGrid", drawGrid);
    ini.writeInteger("setup", "mode", mode);
    ini.writeString("setup", "InitialDir", initialDir);
    ini.writeInteger("build", "bsp", build.bsp);
    ini.writeInteger("build", "light", build.light);
    ini.writeInteger("build", "vis", build.vis);
    ini.writeInteger("build", "vislevel", build.visLevel);
    ini.writeBool("build", "AutoRunQuake", build.runQuake);
    ini.writeBool("build", "VisOnlyExport", build.visOnlyExport);
    // Erasing first drops file entries beyond the new count, and drops LastTex when it may not be
    // kept.
    ini.eraseSection("wad");
    if (lastTexUsable)
        ini.writeString("wad", "LastTex", lastTex);
    ini.writeBool("wad", "bigsize", bigSize);
    ini.writeInteger("wad", "num", static_cast<int>(wadFiles.size()));
    for (std::size_t i = 0; i < wadFiles.size(); ++i)
        ini.writeString("wad", "file" + std::to_string(i), wadFiles[i]);
    for (std::size_t i = 0; i < ColorSettings.size(); ++i)
        ini.writeInteger("colors", ColorSettings[i].key, static_cast<int>(colors[i]));
    ini.writeInteger("setup", "pastex", truncatedOffset(pasteOffset.x));
    ini.writeInteger("setup", "pastey", truncatedOffset(pasteOffset.y));
    ini.writeInteger("setup", "pastez", truncatedOffset(pasteOffset.z));
    ini.writeBool("setup", "pasteadditive", pasteAdditive);
    ini.writeBool("setup", "pastetarget", pasteTarget);
    ini.writeInteger("setup", "labels", labels);
    ini.writeString("setup", "QuakeCMDLine", quakeCmdLine);
}

fs::path EnsureGameMapsFolder(const std::string& quakeLocation)
{
    const std::string program = plat::fromWindowsPath(quakeLocation);
    const std::string folder = plat::extractFilePath(program);
    // A game path with no folder part gives an empty path and creates nothing.
    if (folder.empty())
        return {};
    // Named as the engines look for it; a folder already there in another case is used.
    const fs::path maps = plat::resolveCaseInsensitive(fs::path(folder) / "id1" / "maps");
    std::error_code ec;
    // An existing folder is no error; only a real failure sets ec.
    fs::create_directories(maps, ec);
    if (ec)
        throw plat::FileError("Cannot create the folder " + maps.string() + ": " + ec.message());
    return maps;
}

// A missing key reads as "*". Any name `known` refuses is replaced by fallback and written back
// under the bare key.
std::array<std::string, 3> GetStartRoomTextures(plat::ProfileFile& ini, const std::function<bool(const std::string&)>& known,
                                                const std::string& fallback)
{
    // The read keys carry padding that Trim removes, so they match the write keys.
    const char* readKeys[3] = {"ceiling", "floor  ", "wall   "};
    const char* writeKeys[3] = {"ceiling", "floor", "wall"};
    std::array<std::string, 3> names;
    for (int i = 0; i < 3; ++i) {
        // Blanks around a key name do not count.
        names[i] = ini.readString("startroomtexture", vantor::Trim(readKeys[i]), "*");
        if (!known(names[i])) {
            names[i] = fallback;
            ini.writeString("startroomtexture", writeKeys[i], fallback);
        }
    }
    return names;
}

} // namespace vantor1
