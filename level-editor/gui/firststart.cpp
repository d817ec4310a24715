#include "level-editor/gui/firststart.h"

#include "level-editor/gui/core_build.h"
#include "installer-support/tolvins.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

namespace {

bool isFile(const std::string& path)
{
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
    auto missing = [&](const std::string& game, const std::string& what, const std::string& path) {
        lines += game + ": " + what + " " + plat::fromWindowsPath(path) + "\n";
    };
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
            if (!isFile(ProgramFile(tool)))
                missing(name, "build tool", tool);
        }
    }
    return lines;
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
    TolvIns_SetPrompts(&prompts);
    TolvIns_SetINI(nullptr, nullptr, nullptr, install.c_str(), nullptr);
    TolvIns_SetPrompts(nullptr);

    const plat::ProfileFile ini(iniPath);
    bool chosen = false;
    for (int i = 0; ini.readString("game" + std::to_string(i), "Name", "xxx") != "xxx"; ++i)
        chosen = chosen || isFile(ini.readString("game" + std::to_string(i), "EXE", ""));
    if (!chosen) {
        prompts.message("Vantor",
                        "No game program was chosen. Edit > Game Setup... sets up a game: its palette, its "
                        "textures and where the compiled level goes.",
                        plat::PromptIcon::Information);
        return true;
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
