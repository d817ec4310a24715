// Settings files read at start-up, each reader on every input: the level editor's main window
// settings and games, the earlier edition's whole settings file, and the "internet.ini" links of
// the level editors and the WAL tool.
#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/settings.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/internetlinks.h"
#include "level-editor/gui/core_games.h"
#include "level-editor/gui/core_settings.h"
#include "platform/core/profile.h"
#include "wal-pak-tool/core/links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The settings files are read from memory; the links files by name.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::refused<vantor::Exception>([&] {
        plat::ProfileFile ini(fuzz::workDir() / "VANTOR.INI", text);
        (void)vantor::ReadSketaSettings(ini, 1920, 1080);
        const std::vector<std::string> games = vantor::ScanGames(ini);
        for (std::size_t g = 0; g < games.size() && g < 8; ++g)
            (void)vantor::ReadGameSettings(ini, int(g), fuzz::workDir());
    });
    fuzz::refused<vantor::Exception>([&] {
        plat::ProfileFile ini(fuzz::workDir() / "VANTOR1.INI", text);
        vantor1::TVantor1Settings settings;
        settings.Read(ini, fuzz::workDir());
        (void)vantor1::ReadGroupDir(ini, fuzz::workDir());
    });
    fuzz::refused<>([&] {
        const std::string links = fuzz::writeInput(data, size, "internet.ini");
        (void)vantor::ReadInternetLinks(links);
        (void)pemrose::readLinks(links);
    });
    return 0;
}
