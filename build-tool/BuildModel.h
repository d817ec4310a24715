#pragma once
// The build values and switches of one start of the build tool, and what the
// main window does with them: settings, command line, validation before a
// build, the level editor's map folder and the batch file. No window here:
// questions and file choices go through plat::UserPrompts.
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {
class UserPrompts;
}

namespace tolvh2 {

inline constexpr const char* kRegistryKey = "Software\\Halvern\\TolvH2Build";
inline constexpr const char* kBatchFileName = "TOLVBUILD.BAT";
inline constexpr const char* kLogFileName = "TOLVBUILD.LOG";
inline constexpr const char* kVantorIni = "Vantor.INI";

// A name or path that cannot go into a batch line safely (a quote, a percent sign or a line break).
class BatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Build values shared by the main window, its dialogs, the batch writer and the run window.
struct TBuildValues {
    std::string mapFile;
    std::string gameExe;
    std::string outputDir;
    std::string section;
    std::string bspTool = "hexen2/qBSP.exe";
    std::string lightTool = "hexen2/LIGHT.exe";
    std::string visTool = "hexen2/VIS.exe";
    std::string optExe, optBsp, optLight, optVis;
    std::string programFolder; // where the program and Vantor.INI live, no trailing "/"
    std::string workFolder;    // where the batch and the log are written (the program folder when writable)
    std::string batchFile;
    bool logFlag = false;
};

// The window's compile modes and switches.
struct TBuildSwitches {
    int bspMode = 2;   // 0 Don't Compile, 1 Entities Only, 2 Full/Normal
    int lightMode = 1; // 0 Don't Compile, 1 Normal, 2 Extra/Final
    int visMode = 1;   // 0 Don't Compile, 1 Fast/Trial, 2 Full/Normal
    int visLevel = 4;  // 1 to 4
    bool pause = true;
    bool runGame = true;
    bool gameOpt = false;
    bool errorChecking = false;
    bool consoleMode = false;
    bool logToFile = false;
    bool debug = false;
};

// A text as one argument of a batch line: quoted when it holds blanks or characters the
// command interpreter would act on. Throws BatchError for texts no quoting can carry.
std::string BatchArg(const std::string& text);

class TBuildModel {
public:
    TBuildValues values;
    TBuildSwitches switches;
    std::string gameOptCaption = "Include: -GAME option";
    // The program's own command line (argument 0 first), for the batch's first line.
    std::vector<std::string> commandLine;

    void LoadSettings();
    void SaveSettings() const;
    void SyncLogOptions();
    void ToggleLogToFile();
    void ToggleConsoleMode();

    // Arguments after the program's own path.
    void ParseCommandLine(const std::vector<std::string>& args);
    void UpdateGameOption();

    // Choosers: the file dialog starts at the current value; true when the user confirmed.
    bool SelectGameExe(plat::UserPrompts& prompts);
    bool SelectMapFile(plat::UserPrompts& prompts);
    bool SelectBspTool(plat::UserPrompts& prompts);
    bool SelectLightTool(plat::UserPrompts& prompts);
    bool SelectVisTool(plat::UserPrompts& prompts);

    // Makes the work folder the current directory; a warning when that fails.
    void ChDirToProgramFolder(plat::UserPrompts& prompts) const;

    bool ValidateSettings(plat::UserPrompts& prompts);
    void UpdateVantorMapDir() const;

    // The batch text (CR LF lines). Throws BatchError for names that cannot go into it.
    std::string BatchText() const;
    // Writes the batch into the work folder and sets values.batchFile. Throws BatchError or
    // plat::FileError; nothing is left half-written.
    void WriteBatchFile();

    // A tool path as the batch names it: absolute against the program folder.
    std::string ToolPath(const std::string& tool) const;

private:
    bool choose(plat::UserPrompts& prompts, std::string& value, const char* filter, const char* title);
};

} // namespace tolvh2
