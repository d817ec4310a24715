/*
 * Runs the editor's first start when no settings file exists. After an OK prompt, the installer
 * library asks its questions and writes the settings into the settings file's folder, and the
 * editor then reads back the written game sections. Every scan walks sections "game0", "game1",
 * ... until a "Name" reads as the "xxx" default, and it considers only games whose "EXE" names an
 * existing file. OfferCompilerBuild may turn off "tolvbuild" and rewrite a game's build section
 * before MissingGameFiles runs, so a game that was switched is no longer reported for its missing
 * build tool.
 */
#include "level-editor/gui/firststart.h"

#include "level-editor/gui/core_build.h"
#include "installer-support/tolvins.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

namespace {

bool isFile(const std::string& path)
{
    // The error_code overload keeps an unreadable or odd path from throwing: it just counts as not
    // a file. Paths from the settings are converted from Windows form first, and an empty path is
    // rejected before any file system call.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(plat::fromWindowsPath(path), ec);
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(plat::fromWindowsPath(path), ec);
}

} // namespace

std::string MissingGameFiles(const plat::ProfileFile& ini)
{
    std::string lines;
    // Each finding adds one line: game "Quake", what "palette" and a path give "Quake: palette ",
    // then the path as fromWindowsPath returns it, then a newline.
    auto missing = [&](const std::string& game, const std::string& what, const std::string& path) {
        lines += game + ": " + what + " " + plat::fromWindowsPath(path) + "\n";
    };
    // There is no upper bound: the loop ends at the first section without a Name, so any game
    // numbered after a gap is never checked.
    for (int i = 0;; ++i) {
        const std::string s = "game" + std::to_string(i);
        const std::string name = ini.readString(s, "Name", "xxx");
        if (name == "xxx")
            break;
        // Only the games the user has: the others keep the installer's default program.
        if (!isFile(ini.readString(s, "EXE", "")))
            continue;
        const std::string palette = ini.readString(s, "palette", "");
        if (!isFile(palette))
            missing(name, "palette", palette);
        // A WAL game has one folder to check. Any other game checks each numbered key wadfile0,
        // wadfile1, ... and stops at the first key that is absent.
        if (ini.readBool(s, "walformat", false)) {
            const std::string walDir = ini.readString(s, "WalDir", "");
            if (!isFolder(walDir))
                missing(name, "WAL texture folder", walDir);
        } else {
            for (int k = 0;; ++k) {
                const std::string wad = ini.readString(s, "wadfile" + std::to_string(k), "xxx");
                if (wad == "xxx")
                    break;
                if (!isFile(wad))
                    missing(name, "texture archive", wad);
            }
        }
        if (ini.readBool(s, "tolvbuild", false)) {
            const std::string tool = ini.readString(s, "TOLVEXE", "");
            // The check uses the path that ProgramFile makes from the tool name, but the report
            // shows the name as the settings hold it.
            if (!isFile(ProgramFile(tool)))
                missing(name, "build tool", tool);
        }
    }
    return lines;
}

std::vector<std::string> CompilerBuildLines(const std::string& gameOptions)
{
    // Each compiler is named with the exact file it reads: on this system "room1.MAP" and
    // "room1.map" are two files.
    return {"qbsp <file>.map",
            "if errorlevel 1 goto failed",
            "light <file>.bsp",
            "if errorlevel 1 goto failed",
            "vis <file>.bsp",
            "if errorlevel 1 goto failed",
            "copy <file>.bsp <compiledir>",
            "if errorlevel 1 goto failed",
            "cd <gdir>",
            "<gEXE> " + (gameOptions.empty() ? std::string() : gameOptions + " ") + "+map <map>",
            "goto end",
            ":failed",
            "echo The build stopped: the compiler named above failed or is not on PATH (qbsp, light and vis are needed).",
            ":end"};
}

std::vector<std::string> OfferCompilerBuild(plat::ProfileFile& ini, plat::UserPrompts& prompts)
{
    // One game that is offered the switch: its section name for the writes, its display name and
    // its tool path as converted for the message.
    struct Lacking {
        std::string section, name, tool;
    };
    std::vector<Lacking> games;
    for (int i = 0;; ++i) {
        const std::string s = "game" + std::to_string(i);
        const std::string name = ini.readString(s, "Name", "xxx");
        if (name == "xxx")
            break;
        // qbsp, light and vis make Quake levels; a WAL (Quake II) game needs other compilers.
        if (!isFile(ini.readString(s, "EXE", "")) || ini.readBool(s, "walformat", false) ||
            !ini.readBool(s, "tolvbuild", false))
            continue;
        // Only games that reach this line can be listed: they have an existing program, are not
        // WAL format and have tolvbuild on. Of these, only games whose tool file is missing are
        // listed.
        const std::string tool = ini.readString(s, "TOLVEXE", "");
        if (!isFile(ProgramFile(tool)))
            games.push_back({s, name, plat::fromWindowsPath(tool)});
    }
    if (games.empty())
        return {};
    std::string tools;
    for (const Lacking& g : games)
        tools += "\n" + g.name + ": " + g.tool;
    // The wording is singular or plural depending on the count, and one question covers every
    // listed game.
    const std::string text =
        std::string(games.size() == 1 ? "This game names a build tool" : "These games name a build tool") +
        " that is not installed:" + tools +
        "\n\nSwitch to build lines that run the map compilers found on PATH (qbsp, light, vis) on the exported "
        "map and copy the compiled level into the game's \"maps\" folder?\n\nYes turns \"TolvBuild Compile "
        "Mode\" off and writes those lines (Edit > Game Setup..., page \"build/run script\"). No keeps the build "
        "tool setting.";
    // Any answer other than Yes leaves the settings untouched and returns an empty list, the same
    // result as when no game lacks its tool.
    if (prompts.ask("Vantor", text, plat::PromptButtons::YesNo, plat::PromptIcon::Question) != plat::PromptAnswer::Yes)
        return {};
    std::vector<std::string> switched;
    for (const Lacking& g : games) {
        // X-Men runs on the Quake program with its own game folder.
        const std::string options = plat::sameText(g.name, "X-Men") ? "-game xmen" : "";
        const std::vector<std::string> lines = CompilerBuildLines(options);
        ini.writeBool(g.section, "tolvbuild", false);
        // The old build section is erased first, so no key from a longer earlier script is left
        // behind the new 14 lines.
        ini.eraseSection(g.section + "build");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Keys below ten get a padding zero: i = 3 gives "line03" and i = 12 gives "line12".
            const std::string key = (i < 10 ? "line0" : "line") + std::to_string(i);
            ini.writeString(g.section + "build", key, lines[i]);
        }
        switched.push_back(g.name);
    }
    return switched;
}

bool RunFirstStart(const fs::path& iniPath, plat::UserPrompts& prompts)
{
    if (prompts.ask("Vantor",
                    "Welcome to Vantor. There is no settings file yet (" + iniPath.string() +
                        ").\n\nVantor will now ask which of its games you have installed (Quake, Hexen II, "
                        "Quake II; X-Men runs on the Quake program) and where each game's program is, and "
                        "write its settings.\n\nCancel starts without a game: Edit > Game Setup... can add "
                        "one at any time.",
                    plat::PromptButtons::OkCancel, plat::PromptIcon::Question) != plat::PromptAnswer::Ok)
        return false;

    const std::string install = iniPath.parent_path().string();
    // The prompts are set only around this one call and cleared right after, so the library holds
    // no prompts object outside this function.
    TolvIns_SetPrompts(&prompts);
    // The installation folder passed here is the settings file's parent folder, and the other
    // arguments are null.
    TolvIns_SetINI(nullptr, nullptr, nullptr, install.c_str(), nullptr);
    TolvIns_SetPrompts(nullptr);

    // The file is opened after the installer library has written it, so the reads below see its
    // answers.
    plat::ProfileFile ini(iniPath);
    bool chosen = false;
    // Once chosen is true, the || skips the file checks for the remaining sections.
    for (int i = 0; ini.readString("game" + std::to_string(i), "Name", "xxx") != "xxx"; ++i)
        chosen = chosen || isFile(ini.readString("game" + std::to_string(i), "EXE", ""));
    if (!chosen) {
        prompts.message("Vantor",
                        "No game program was chosen. Edit > Game Setup... sets up a game: its palette, its "
                        "textures and where the compiled level goes.",
                        plat::PromptIcon::Information);
        // This still returns true: the user went through the questions and only picked no game.
        return true;
    }
    // A std::exception from the switch is shown as an error, and the missing-file report still
    // follows.
    try {
        OfferCompilerBuild(ini, prompts);
    } catch (const std::exception& e) {
        prompts.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
    const std::string missing = MissingGameFiles(ini);
    if (!missing.empty())
        prompts.message("Vantor",
                        "The settings name files that are not there yet:\n\n" + missing +
                            "\nGive your game's own files in Edit > Game Setup...: the palette and the WAD files "
                            "or WAL folder on the \"texture\" page; without a build tool, turn off \"TolvBuild "
                            "Compile Mode\" on the \"build/run script\" page and write the build lines there.",
                        plat::PromptIcon::Warning);
    return true;
}

} // namespace vantor
