#pragma once
// The earlier edition's fixed build batch "qbuild.bat": compiler, light and vis lines as
// chosen, the two copy lines, "pause", and optionally the lines that start the game.
#include <filesystem>
#include <string>
#include <vector>

namespace vantor1 {

struct TBuildChoices {
    int bsp = 1;      // 0 don't run, 1 normal, 2 entities only
    int light = 0;    // 0 don't run, 1 normal, 2 extra
    int vis = 0;      // 0 don't run, 1 normal, 2 fast
    int visLevel = 0; // 0..4
    bool runQuake = false;
    bool visOnlyExport = false;
};

// A name or path as one word of a batch line: quoted when it holds a blank or a character the
// batch interpreter would act on. A double quote, "%" or a control character cannot be written
// safely: vantor::Exception with a message for the user.
std::string BatchWord(const std::string& value);

// The batch's lines for the map source file `mapFile`, the game program `quakeLocation` and
// its extra options `quakeCmdLine`; raises vantor::Exception for a name BatchWord refuses.
std::vector<std::string> BuildBatchLines(const TBuildChoices& choices, const std::string& mapFile,
                                         const std::string& quakeLocation, const std::string& quakeCmdLine);
// Writes the lines (CR LF each) as "qbuild.bat" in the folder, replacing a previous batch of
// that name in any case; the batch's path.
std::filesystem::path WriteBuildBatch(const std::filesystem::path& folder, const std::vector<std::string>& lines);

} // namespace vantor1
