/*
 * Maps the main window's settings to the [setup] and [colors] keys and back, clamping or replacing
 * out-of-range values on reading. One table pairs each colour key with a TMapColors member, so
 * reading and writing walk the same list. The grid helpers step sizes through powers of two.
 */
#include "level-editor/gui/core_settings.h"

#include "level-editor/common/vcore/levelpath.h"

#include "platform/core/profile.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "level-editor/common/vcore/numbers.h"

#include <charconv>
#include <cmath>

namespace vantor {

namespace {

// The text must parse completely as a finite number: "1.5 " gives 1.5 after trimming, while "1,5"
// or "inf" give `def`. An absent key gives 1 through the default text, whatever `def` is.
double readFloat(const plat::ProfileFile& ini, const char* key, double def)
{
    const std::string text = plat::trim(ini.readString("setup", key, "1"));
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v))
        return def;
    return v;
}

// Rotations and offsets are read with readInteger, so they are written back as whole numbers.
int nearestInt(double v) { return static_cast<int>(RoundCoord(v)); }

// Pairs a padded name for reading and a plain name for writing with a pointer to the TMapColors
// member.
struct ColourKey {
    const char* readKey;
    const char* writeKey;
    std::uint32_t TMapColors::*field;
};

const ColourKey kColourKeys[] = {
    {"MapBackGround   ", "MapBackGround", &TMapColors::MapBackGround},
    {"xAxis           ", "xAxis", &TMapColors::xAxis},
    {"yAxis           ", "yAxis", &TMapColors::yAxis},
    {"zAxis           ", "zAxis", &TMapColors::zAxis},
    {"SelectedObject  ", "SelectedObject", &TMapColors::SelectedObject},
    {"SelectedPlane   ", "SelectedPlane", &TMapColors::SelectedPlane},
    {"SizingBox       ", "SizingBox", &TMapColors::SizingBox},
    {"Grid            ", "Grid", &TMapColors::Grid},
    {"UnselectedBrush ", "UnselectedBrush", &TMapColors::UnselectedBrush},
    {"NegativeBrush ", "NegativeBrush", &TMapColors::NegativeBrush},
    {"UnselectedEntity", "UnselectedEntity", &TMapColors::UnselectedEntity},
};

} // namespace

std::filesystem::path SettingsFilePath() { return plat::fixedFileIn(plat::writableProgramDir(), "VANTOR.INI"); }

// Negative sizes also become 32; 5000 becomes 2048 and 48 stays 48.
std::int32_t ClampGridSize(std::int64_t size)
{
    if (size <= 0)
        return 32;
    if (size > 2048)
        return 2048;
    return static_cast<std::int32_t>(size);
}

// log2 rounded: 48 gives 5.58, so 6; GridBigger then gives 128 and GridSmaller 32. At 2048
// (exponent 11) there is no bigger step, and at 2 (exponent 1) no smaller one.
static int gridExponent(std::int32_t size) { return RoundEven(std::log2(std::max<std::int32_t>(size, 1))); }

std::int32_t GridBigger(std::int32_t size)
{
    const int e = gridExponent(size);
    return e < 11 ? (1 << (e + 1)) : size;
}

std::int32_t GridSmaller(std::int32_t size)
{
    const int e = gridExponent(size);
    return e > 1 ? (1 << (e - 1)) : size;
}

std::string CommandLineProject(const std::string& argument, const std::string& startDir)
{
    if (argument.empty())
        return {};
    // The case of a path is kept on Linux; only the extension rule ignores case.
    std::string name = plat::toSlashes(argument);
    // The extension test ignores case: "e1m1.VANTOR" stays, "e1m1" becomes "e1m1.Vantor" and
    // "e1m1.map" becomes "e1m1.map.Vantor".
    if (!plat::sameText(plat::extractFileExt(name), ".vantor"))
        name += ".Vantor";
    // A relative name gets the start folder and a slash put in front, before WithoutDotSteps runs
    // on the whole path.
    if (!plat::isAbsolutePath(name))
        name = plat::includeTrailingSlash(startDir) + name;
    return WithoutDotSteps(name);
}

TSketaSettings ReadSketaSettings(const plat::ProfileFile& ini, int screenWidth, int screenHeight)
{
    TSketaSettings s;
    s.LastGame = ini.readInteger("setup", "LastGame", 0);
    s.LastTex = ini.readString("setup", "LastTex", "xxx");
    s.pasteScale = {readFloat(ini, "pastescalex", 1), readFloat(ini, "pastescaley", 1),
                    readFloat(ini, "pastescalez", 1)};
    s.pasteRotate = {double(ini.readInteger("setup", "pasterotatex", 0)),
                     double(ini.readInteger("setup", "pasterotatey", 0)),
                     double(ini.readInteger("setup", "pasterotatez", 0))};
    s.pasteOffset = {double(ini.readInteger("setup", "pastex", 0)), double(ini.readInteger("setup", "pastey", 0)),
                     double(ini.readInteger("setup", "pastez", 0))};
    s.pasteAdditive = ini.readBool("setup", "pasteadditive", false);
    s.pasteTarget = ini.readBool("setup", "pastetarget", false);
    const int mode = ini.readInteger("setup", "mode", 0);
    // Out-of-range numbers fall back to 0; pasteMode accepts 0, 1 and 3, so a stored 2 also
    // becomes 0.
    s.mode = (mode >= 0 && mode <= 2) ? std::uint8_t(mode) : 0;
    const int paste = ini.readInteger("setup", "pastetoolbar", 0);
    s.pasteMode = (paste == 0 || paste == 1 || paste == 3) ? std::uint8_t(paste) : 0;
    const int labels = ini.readInteger("setup", "labels", 0);
    s.labels = (labels >= 0 && labels <= 3) ? labels : 0;
    s.InitialDir = ini.readString("setup", "InitialDir", ".\\MAPS\\");
    s.Grid = ini.readBool("setup", "Grid", false);
    s.Snap = ini.readBool("setup", "Snap", false);
    s.GridSize = ClampGridSize(ini.readInteger("setup", "GridSize", 64));
    s.DrawGrid = ini.readBool("setup", "DrawGrid", true);
    s.RunOnce = ini.readBool("setup", "RunOnce", false);
    s.winstate = ini.readInteger("setup", "winstate", 2);
    s.width = screenWidth;
    s.height = screenHeight;
    // The stored bounds count only in window state 0; otherwise the window takes the screen size,
    // and left and top stay 0.
    if (s.winstate == 0) {
        s.left = ini.readInteger("setup", "left", 0);
        s.top = ini.readInteger("setup", "top", 0);
        s.height = ini.readInteger("setup", "height", screenHeight);
        s.width = ini.readInteger("setup", "width", screenWidth);
    }
    // Blanks around key names do not count (the padded names are the same keys).
    for (const ColourKey& k : kColourKeys)
        s.colors.*k.field =
            static_cast<std::uint32_t>(ini.readInteger("colors", plat::trim(k.readKey), static_cast<int>(s.colors.*k.field)));
    return s;
}

void WriteSketaSettings(plat::ProfileFile& ini, const TSketaSettings& s, const std::string& lastTex)
{
    ini.writeBool("setup", "Grid", s.Grid);
    ini.writeBool("setup", "Snap", s.Snap);
    ini.writeInteger("setup", "GridSize", s.GridSize);
    ini.writeInteger("setup", "LastGame", s.LastGame);
    ini.writeBool("setup", "DrawGrid", s.DrawGrid);
    ini.writeInteger("setup", "mode", s.mode);
    ini.writeInteger("setup", "pastetoolbar", s.pasteMode);
    ini.writeString("setup", "InitialDir", s.InitialDir);
    if (!lastTex.empty())
        ini.writeString("setup", "LastTex", lastTex);
    // Written under the unpadded names, which read back through the trimmed padded ones.
    for (const ColourKey& k : kColourKeys)
        ini.writeInteger("colors", k.writeKey, static_cast<int>(s.colors.*k.field));
    // Scales go out as text so readFloat can read fractions back; the other keys here are integers
    // and booleans.
    ini.writeString("setup", "pastescalex", FloatToStr(s.pasteScale.x));
    ini.writeString("setup", "pastescaley", FloatToStr(s.pasteScale.y));
    ini.writeString("setup", "pastescalez", FloatToStr(s.pasteScale.z));
    ini.writeInteger("setup", "pasterotatex", nearestInt(s.pasteRotate.x));
    ini.writeInteger("setup", "pasterotatey", nearestInt(s.pasteRotate.y));
    ini.writeInteger("setup", "pasterotatez", nearestInt(s.pasteRotate.z));
    ini.writeInteger("setup", "pastex", nearestInt(s.pasteOffset.x));
    ini.writeInteger("setup", "pastey", nearestInt(s.pasteOffset.y));
    ini.writeInteger("setup", "pastez", nearestInt(s.pasteOffset.z));
    ini.writeBool("setup", "pasteadditive", s.pasteAdditive);
    ini.writeBool("setup", "pastetarget", s.pasteTarget);
    ini.writeInteger("setup", "labels", s.labels);
    ini.writeInteger("setup", "winstate", s.winstate);
    // The bounds are written whatever the window state; ReadSketaSettings uses them only for state
    // 0.
    ini.writeInteger("setup", "left", s.left);
    ini.writeInteger("setup", "top", s.top);
    ini.writeInteger("setup", "height", s.height);
    ini.writeInteger("setup", "width", s.width);
}

} // namespace vantor
