#include "installer-support/tolvins.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <array>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Set by TolvIns_SetPrompts and read by prompts() on each use; the caller keeps ownership and must
// clear it before the object goes away.
plat::UserPrompts* gPrompts = nullptr;

// Stands in when no prompts were set: asks nothing, says everything on standard error.
class SilentPrompts : public plat::UserPrompts {
public:
    // Ok-only message boxes are printed and acknowledged; every other question is answered No, so
    // each game keeps its default.
    plat::PromptAnswer ask(const std::string& caption, const std::string& text, plat::PromptButtons buttons,
                           plat::PromptIcon) override
    {
        if (buttons == plat::PromptButtons::Ok) {
            std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
            return plat::PromptAnswer::Ok;
        }
        return plat::PromptAnswer::No;
    }
    // No file is ever chosen, which askGameProgram treats as No.
    std::optional<std::string> chooseOpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> chooseSaveFile(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
};

plat::UserPrompts& prompts()
{
    // Built on first use and shared by every call made while no prompts are set.
    static SilentPrompts silent;
    return gPrompts ? *gPrompts : silent;
}

// The installation folder without a final separator; an empty text means the program's folder.
std::string installFolder(const char* given)
{
    // A given folder is converted from Windows form, and null or empty means the program's folder.
    // Only one trailing '/' is removed, so "/opt/suite/" becomes "/opt/suite".
    std::string dir = given && *given ? plat::fromWindowsPath(given) : plat::programDir().string();
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The game program's folder (the path up to its last separator) followed by a suffix; a
// folder that is there in another case ("ID1/MAPS") is the one meant.
std::string gameFolderPath(const std::string& program, const std::string& suffix)
{
    // Program "/home/u/quake/quake.exe" with suffix "/id1/maps" gives "/home/u/quake/id1/maps", or
    // ".../ID1/MAPS" when that spelling exists. A program without '/' is used whole as the folder.
    std::size_t cut = program.find_last_of('/');
    return plat::resolveCaseInsensitive((cut == std::string::npos ? program : program.substr(0, cut)) + suffix)
        .string();
}

// Folders are made one level at a time: a game folder that is not there is not invented.
void makeFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0777);
}

// Reads the whole source into memory before writing the target, replacing any file already there.
void copyFile(const fs::path& from, const fs::path& to)
{
    try {
        plat::writeFileAtomic(to, plat::readFile(from));
    } catch (const plat::FileError&) {
        // Copies that fail are passed over, as folder creation is.
    }
}

// Every file of one folder copied into another under its own name, existing files replaced.
void copyFolderFiles(const fs::path& from, const fs::path& to)
{
    // Error codes keep a missing source folder from throwing: the loop just ends, and an entry
    // whose type cannot be read is skipped.
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (it->is_regular_file(fe))
            copyFile(it->path(), to / it->path().filename());
    }
}

// One row per game. Paths with a leading '/' are joined either to the installation folder
// (tolvExe, entDir, palette, wadFile) or to the game program's folder (folders, mapDir, walDir).
struct Game {
    const char* question;     // display name in the question, or null: no question
    // Windows-style default, converted to a local path and used as EXE when no program is chosen.
    const char* defaultProgram;
    // File name on which the chooser starts, in the default program's folder.
    const char* defaultFileName;
    // Made one level each in list order, so every parent must be listed before its child.
    std::vector<const char*> folders;
    // Written as setup/LastGame when this game's program is chosen.
    const char* lastGame;
    const char* section;
    const char* buildSection;
    const char* name;
    const char* tolvExe;
    const char* mapDir;
    const char* entDir;
    const char* walDir;       // relative to the game folder, or null for " "
    const char* walFormat;
    const char* palette;
    const char* wadFile;      // null: not written
    // Twelve build lines, written as line00 to line11.
    std::array<const char*, 12> build;
};

const std::array<const char*, 12> kQ1Build = {
    "<qDrive>", "cd <qDir>\\Quake", "qbsp <file>", "light -extra <file>", "vis -level 4 <file>",
    "copy <file>.bsp <compiledir>", "copy <file>.pts <compiledir>", "del <file>.h?", "pause", "<gdrive>",
    "cd <gdir>", "<gEXE> +map <map>"};

// Takes the array by value, so kQ1Build itself stays unchanged.
std::array<const char*, 12> withLine(std::array<const char*, 12> lines, int index, const char* text)
{
    lines[static_cast<std::size_t>(index)] = text;
    return lines;
}

const std::vector<Game>& games()
{
    // X-Men has no question and must follow Quake, because it takes the Quake program set in the
    // loop at that point. This order also fixes the section order in the file.
    static const std::vector<Game> list = {
        {"Original Quake", "c:\\quake\\quake.exe", "Quake.exe", {"/id1", "/id1/maps"}, "0", "game0", "game0build",
         "Quake", "/tolvq.exe", "/id1/maps", "/quake/entity", nullptr, "0", "/quake/qpal.lmp",
         "/quake/vantorsampq.wad", kQ1Build},
        {nullptr, nullptr, nullptr, {"/xmen", "/xmen/maps"}, nullptr, "game3", "game3build", "X-Men", "/tolvq.exe",
         "/xmen/maps", "/xmen/Entity", nullptr, "0", "/xmen/xpal.lmp", "/quake/vantorsampq.wad",
         withLine(kQ1Build, 11, "<gEXE> -game xmen +map <map>")},
        {"Hexen 2", "c:\\hexen ii\\h2.exe", "h2.exe", {"/data1", "/data1/maps"}, "1", "game1", "game1build",
         "Hexen II", "/tolvh2.exe", "/data1/maps", "/hexen2/entity", nullptr, "0", "/hexen2/h2pal.lmp",
         "/hexen2/vantorsamph.wad", withLine(kQ1Build, 1, "cd <qDir>\\Hexen2")},
        {"Quake 2", "c:\\quake2\\quake2.exe", "quake2.exe",
         {"/baseq2", "/baseq2/pics", "/baseq2/maps", "/baseq2/textures", "/baseq2/textures/vantor"}, "2", "game2",
         "game2build", "Quake2", "/tolvq2.exe", "/baseq2/maps", "/quake2/entity", "/baseq2/textures/vantor", "1",
         "/quake2/q2pal.lmp", nullptr,
         {"copy <file>.map <compiledir>\\<file>.map", "<qDrive>", "cd <qDir>\\Quake2", "qbsp3 <compiledir>\\<map>",
          "qvis3 -level 4 <compiledir>\\<map>", "qrad3 -extra <compiledir>\\<map>",
          "copy <compiledir>\\<map>.lin <qdir>\\<file>.lin", "del <compiledir>\\<map>.h?", "pause", "<gdrive>",
          "cd <gdir>", "<gEXE> +map <map>"}},
    };
    return list;
}

// Quake 2 surface and content names, written to game2surface in this order.
const std::pair<const char*, const char*> kSurfaceNames[] = {
    {"f0", "Light"},        {"f1", "Slick"},         {"f2", "Sky"},          {"f3", "Warp"},
    {"f4", "Trans33"},      {"f5", "Trans66"},       {"f6", "Flowing"},      {"f7", "NoDraw"},
    {"c0", "Solid"},        {"c1", "Window"},        {"c2", "Aux"},          {"c3", "Lava"},
    {"c4", "Slime"},        {"c5", "Water"},         {"c6", "Mist"},         {"c16", "PlayerClip"},
    {"c17", "MonsterClip"}, {"c18", "Current0"},     {"c19", "Current90"},   {"c20", "Current180"},
    {"c21", "Current270"},  {"c22", "CurrentUp"},    {"c23", "CurrentDown"}, {"c24", "Origin"},
    {"c25", "Monster"},     {"c26", "DeadMonster"},  {"c27", "Detail"},      {"c28", "Translucent"},
    {"c29", "Ladder"},
};

// Asks whether the game is installed and, on Yes, for its program. Cancelling counts as No.
std::optional<std::string> askGameProgram(const Game& g, const std::string& defaultProgram)
{
    plat::UserPrompts& p = prompts();
    p.beep();
    std::string text = std::string("Do you have the ") + g.question + " game installed?\n";
    if (p.ask("3D Game Location", text, plat::PromptButtons::YesNo, plat::PromptIcon::Question) !=
        plat::PromptAnswer::Yes)
        return std::nullopt;
    // The chooser starts in the default program's folder on the game's usual file name.
    std::string start = plat::extractFilePath(defaultProgram) + g.defaultFileName;
    // Game programs here mostly have no extension (quakespasm): every file is offered first.
    auto chosen = p.chooseOpenFile("Find 3D Game Engine",
                                   "ALL Files (*.*)|*.*|EXE Files (*.EXE)|*.exe|BAT Files (*.bat)|*.bat", start);
    // The dialog only offers files that exist; a choice that does not is no choice.
    std::error_code ec;
    if (!chosen || chosen->empty() || !fs::is_regular_file(*chosen, ec)) {
        // The user is told before returning, so a cancel is never silent.
        p.message("3D Game Location",
                  std::string("No program was chosen: ") + g.question +
                      " is not set up now. Its settings keep the default program; Game Setup in Vantor can "
                      "name the program later.",
                  plat::PromptIcon::Information);
        return std::nullopt;
    }
    return *chosen;
}

// Wraps the settings file so that no write throws. write records the first failure and clears
// ok(); eraseSection and writeUnchecked ignore failures and leave ok() alone.
class IniWriter {
public:
    explicit IniWriter(fs::path file) : ini_(std::move(file)) {}
    void write(const char* section, const char* key, const std::string& value)
    {
        try {
            ini_.writeString(section, key, value);
        } catch (const plat::FileError& e) {
            // Only the first error text is kept, for the final report.
            if (ok_)
                firstError_ = e.what();
            ok_ = false;
        }
    }
    void eraseSection(const char* section)
    {
        try {
            ini_.eraseSection(section);
        } catch (const plat::FileError&) {
        }
    }
    void writeUnchecked(const char* section, const char* key, const std::string& value)
    {
        try {
            ini_.writeString(section, key, value);
        } catch (const plat::FileError&) {
        }
    }
    bool ok() const { return ok_; }
    const std::string& firstError() const { return firstError_; }

private:
    plat::ProfileFile ini_;
    bool ok_ = true;
    std::string firstError_;
};

// Used both for failed writes and for unexpected exceptions in TolvIns_SetINI.
void reportIniError()
{
    plat::UserPrompts& p = prompts();
    p.beep();
    p.message("Installation Error Detected.",
              "There was an error updating the VANTOR.INI file.\n"
              "Please check your Vantor Preferences and Game Settings carefully.\n"
              "Improper settings can prevent Vantor normal operation.",
              plat::PromptIcon::Warning);
}

std::uint8_t setIni(const char* folder)
{
    const std::string install = installFolder(folder);
    // An existing settings file in another case, such as "vantor.ini", is written to instead of a
    // new VANTOR.INI.
    IniWriter ini(plat::fixedFileIn(install, "VANTOR.INI"));
    // Filled when the Quake row is done and read by the X-Men row that follows it.
    std::string quakeProgram;

    for (const Game& g : games()) {
        std::string program;
        if (g.question) {
            // Starts from the default; a usable choice replaces it, otherwise the default is
            // written as EXE.
            program = plat::fromWindowsPath(g.defaultProgram);
            if (auto chosen = askGameProgram(g, program)) {
                program = *chosen;
                for (const char* f : g.folders) {
                    makeFolder(gameFolderPath(program, f));
                    // colormap.pcx is copied right after the pics folder is made, so the folder
                    // exists before the copy.
                    if (std::string(f) == "/baseq2/pics")
                        copyFile(plat::resolveCaseInsensitive(install + "/quake2/textures/colormap.pcx"),
                                 gameFolderPath(program, "/baseq2/pics/colormap.pcx"));
                }
                if (std::string(g.section) == "game2")
                    copyFolderFiles(plat::resolveCaseInsensitive(install + "/quake2/textures"),
                                    gameFolderPath(program, "/baseq2/textures/vantor"));
                // A failure here does not fail the call, and a later Yes overwrites an earlier
                // one.
                ini.writeUnchecked("setup", "LastGame", g.lastGame);
            }
            if (std::string(g.section) == "game0")
                quakeProgram = program;
        } else {
            // X-Men runs on the Quake program and always gets its folders.
            program = quakeProgram;
            for (const char* f : g.folders)
                makeFolder(gameFolderPath(program, f));
        }

        auto inInstall = [&](const char* suffix) { return install + suffix; };
        // Erasing first leaves one set of keys when the function runs again and drops keys the
        // file held before.
        ini.eraseSection(g.section);
        ini.write(g.section, "name", g.name);
        ini.write(g.section, "EXE", program);
        ini.write(g.section, "TOLVEXE", inInstall(g.tolvExe));
        ini.write(g.section, "MapDir", gameFolderPath(program, g.mapDir));
        ini.write(g.section, "EntDir", inInstall(g.entDir));
        ini.write(g.section, "GrpDir", inInstall("/group"));
        // A game without a WalDir gets a single blank, not an empty value.
        ini.write(g.section, "WalDir", g.walDir ? gameFolderPath(program, g.walDir) : std::string(" "));
        ini.write(g.section, "smalltex", "0");
        ini.write(g.section, "visonlyexport", "0");
        ini.write(g.section, "walformat", g.walFormat);
        ini.write(g.section, "palette", inInstall(g.palette));
        if (g.wadFile)
            ini.write(g.section, "wadfile0", inInstall(g.wadFile));
        ini.write(g.section, "tolvbuild", "1");

        ini.eraseSection(g.buildSection);
        for (std::size_t i = 0; i < g.build.size(); ++i) {
            // Two-digit keys below ten: line00 to line09, then line10 and line11.
            std::string key = (i < 10 ? "line0" : "line") + std::to_string(i);
            ini.write(g.buildSection, key.c_str(), g.build[i]);
        }
        if (std::string(g.section) == "game2") {
            ini.eraseSection("game2surface");
            for (const auto& [key, value] : kSurfaceNames)
                ini.write("game2surface", key, value);
        }
    }

    // Failures are reported once, after every game has been written as far as possible.
    if (!ini.ok()) {
        reportIniError();
        std::fprintf(stderr, "%s\n", ini.firstError().c_str());
        return 0;
    }
    return 1;
}

} // namespace

extern "C" {

// Nothing may escape into the installer that called: an unexpected failure is reported like a
// failed write.
std::uint8_t TolvIns_SetINI(void*, void*, void*, const char* folder, void*)
{
    // Any exception becomes a 0 return so nothing crosses the C boundary; the report is guarded
    // too, since it can throw as well.
    try {
        return setIni(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TolvIns_SetINI: %s\n", e.what());
        try {
            reportIniError();
        } catch (...) {
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

std::uint8_t TolvIns_DelFiles(void*, void*, void*, const char* folder, void*)
{
    try {
        const std::string install = installFolder(folder);
        // Both names are matched in any case within the installation folder; only regular files
        // are removed, and the result is 1 regardless.
        for (const char* name : {"MORVESS.EXE", "KALTRIN.EXE"}) {
            if (auto found = plat::findCaseInsensitive(install, name)) {
                std::error_code ec;
                if (fs::is_regular_file(*found, ec))
                    ::unlink(found->c_str());
            }
        }
    } catch (...) {
        // Missing or undeletable files are passed over without a message.
    }
    return 1;
}

void TolvIns_SetPrompts(plat::UserPrompts* p)
{
    // The pointer is stored, not the object, so the object must outlive every call made while it
    // is set; null returns to the silent prompts.
    gPrompts = p;
}

} // extern "C"
