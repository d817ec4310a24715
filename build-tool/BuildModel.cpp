/*
 * Keeps the build tool's settings in the registry, fills them from the command line, checks them
 * before a build and turns them into a batch file. The batch holds up to three compile steps, the
 * copies, and an optional game start. LoadSettings reads each value on its own and SaveSettings
 * writes them all back. SyncLogOptions keeps console mode and logging to a file from both being
 * on. ValidateSettings asks through the prompts for any tool or game executable it cannot find,
 * may create the output folder and updates the level editor's map folder. BatchText quotes every
 * name through BatchArg, and WriteBatchFile stores that text in the work folder and records its
 * path.
 */
#include "build-tool/BuildModel.h"

#include "build-tool/TolvTools.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tolvh2 {

namespace {

// Filter for every executable chooser, as bar-separated pairs of a label and a pattern; the map
// chooser passes its own.
const char* const kExeFilter = "EXE|*.EXE|BAT|*.BAT|ALL|*.*";

// The error_code overload makes a missing or unreadable path give false instead of throwing; an
// empty path is false before the file system is asked.
bool isFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool isDir(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Characters BatchArg refuses outright: the double quote, the percent sign, every control
// character below 0x20 and 0x7f.
bool unsafeInBatch(unsigned char c) { return c == '"' || c == '%' || c < 0x20 || c == 0x7f; }

// Characters the command interpreter would act on; any one of them makes BatchArg wrap the whole
// text in double quotes.
bool needsQuotes(unsigned char c)
{
    switch (c) {
    case ' ': case '&': case '|': case '<': case '>': case '^': case '(': case ')':
    case ';': case ',': case '=': case '!': case '\'': case '`':
        return true;
    default:
        return false;
    }
}

// The echo line only shows the arguments: characters no batch line can carry become "_".
std::string EchoArg(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (unsafeInBatch(static_cast<unsigned char>(c)))
            c = '_';
    // After the replacement BatchArg cannot throw and only decides on quotes, e.g. 50% done
    // becomes "50_ done" with quotes because of the blank.
    return BatchArg(s);
}

} // namespace

std::string BatchArg(const std::string& text)
{
    // An empty text starts out quoted so it still stands as one argument (""). Every character is
    // checked, and the first refused one throws before anything is returned. For example, /maps/a
    // b.map comes back in quotes, while e1m1 stays bare.
    bool quote = text.empty();
    for (unsigned char c : text) {
        if (unsafeInBatch(c))
            throw BatchError("The name \"" + text + "\" holds a character that a batch line can not carry "
                             "(a double quote, a percent sign or a control character).\rRename it to build the map.");
        if (needsQuotes(c))
            quote = true;
    }
    return quote ? "\"" + text + "\"" : text;
}

void TBuildModel::LoadSettings()
{
    plat::RegistryKey key(kRegistryKey);
    // Each value on its own, so that one unreadable value leaves the others alone.
    auto readText = [&](const char* name, std::string& target, bool missingIsEmpty, bool isPath, std::size_t minLen) {
        // missingIsEmpty clears the field when the value is absent; otherwise the field keeps what
        // it had. minLen rejects shorter strings, and isPath turns a stored Windows path into this
        // system's form. Any exception leaves the field as it was.
        try {
            if (!key.valueExists(name)) {
                if (missingIsEmpty)
                    target.clear();
                return;
            }
            auto v = key.readString(name);
            if (!v || v->size() < minLen)
                return; // another data type, or too short to be a path
            target = isPath ? plat::fromWindowsPath(*v) : *v;
        } catch (const std::exception&) {
        }
    };
    // A missing value, a value outside lo..hi or a read error gives def, e.g. VISLevel 7 with
    // range 1..4 becomes 4.
    auto readMode = [&](const char* name, int& target, int def, int lo, int hi) {
        try {
            auto v = key.readInteger(name);
            target = (v && *v >= lo && *v <= hi) ? *v : def;
        } catch (const std::exception&) {
            target = def;
        }
    };
    // Any nonzero integer is true. A missing value keeps the field when keepWhenMissing is set and
    // sets it true otherwise, so absent BATPause and BATRun turn on. A read error keeps the field.
    auto readFlag = [&](const char* name, bool& target, bool keepWhenMissing) {
        try {
            auto v = key.readInteger(name);
            if (v)
                target = *v != 0;
            else if (!keepWhenMissing)
                target = true;
        } catch (const std::exception&) {
        }
    };
    readText("sCLGExe", values.gameExe, true, true, 0);
    // UpdateGameOption depends on the output folder just read. If either throws, the caption and
    // gameOpt keep their earlier values and loading goes on.
    try {
        readText("sCLCDir", values.outputDir, true, true, 0);
        UpdateGameOption();
    } catch (const std::exception&) {
    }
    // A minLen of 3 and no clearing mean an absent or too short tool value keeps the default path
    // from TBuildValues.
    readText("sQBSP", values.bspTool, false, true, 3);
    readText("sLIGHT", values.lightTool, false, true, 3);
    readText("sVIS", values.visTool, false, true, 3);
    readText("sOPTEXE", values.optExe, true, false, 0);
    readText("sOPTBSP", values.optBsp, true, false, 0);
    readText("sOPTLIGHT", values.optLight, true, false, 0);
    readText("sOPTVIS", values.optVis, true, false, 0);
    // The defaults equal those of TBuildSwitches: full BSP (2), normal light (1), VIS level 4,
    // fast VIS (1).
    readMode("BSPMode", switches.bspMode, 2, 0, 2);
    readMode("LIGHTMode", switches.lightMode, 1, 0, 2);
    readMode("VISLevel", switches.visLevel, 4, 1, 4);
    readMode("VISMode", switches.visMode, 1, 0, 2);
    readFlag("ErrorCheck", switches.errorChecking, true);
    readFlag("BATPause", switches.pause, false);
    readFlag("BATRun", switches.runGame, false);
    readFlag("ConsoleMode", switches.consoleMode, true);
    readFlag("LogToFile", switches.logToFile, true);
    // This runs only after both ConsoleMode and LogToFile are read, so console mode wins when both
    // were stored as on.
    SyncLogOptions();
}

void TBuildModel::SaveSettings() const
{
    plat::RegistryKey key(kRegistryKey);
    // The empty name writes the key's default value, which holds only a description.
    key.writeString("", "Tolv Build for Hexen2: settings of the Hexen II build tool");
    key.writeString("sCLGExe", values.gameExe);
    key.writeString("sCLCDir", values.outputDir);
    key.writeString("sQBSP", values.bspTool);
    key.writeString("sLIGHT", values.lightTool);
    key.writeString("sVIS", values.visTool);
    key.writeString("sOPTEXE", values.optExe);
    key.writeString("sOPTBSP", values.optBsp);
    key.writeString("sOPTLIGHT", values.optLight);
    key.writeString("sOPTVIS", values.optVis);
    key.writeInteger("BSPMode", switches.bspMode);
    key.writeInteger("LIGHTMode", switches.lightMode);
    key.writeInteger("VISLevel", switches.visLevel);
    key.writeInteger("VISMode", switches.visMode);
    key.writeBool("ErrorCheck", switches.errorChecking);
    key.writeBool("BATPause", switches.pause);
    key.writeBool("BATRun", switches.runGame);
    key.writeBool("ConsoleMode", switches.consoleMode);
    key.writeBool("LogToFile", switches.logToFile);
}

void TBuildModel::SyncLogOptions()
{
    // Console mode and logging to a file exclude each other, with console mode winning. logFlag
    // mirrors the result for readers of values.
    if (switches.consoleMode)
        switches.logToFile = false;
    values.logFlag = switches.logToFile;
}

void TBuildModel::ToggleLogToFile()
{
    switches.logToFile = !switches.logToFile;
    // Turning logging on clears console mode first, otherwise SyncLogOptions would turn logging
    // straight off again.
    if (switches.logToFile)
        switches.consoleMode = false;
    SyncLogOptions();
}

void TBuildModel::ToggleConsoleMode()
{
    switches.consoleMode = !switches.consoleMode;
    SyncLogOptions();
}

void TBuildModel::ParseCommandLine(const std::vector<std::string>& args)
{
    // The arguments are, by position, the map file, the game executable, the output folder and the
    // editor section. Fewer arguments leave the rest as loaded.
    if (args.size() >= 1) {
        std::string map = ExpandFileName(plat::fromWindowsPath(args[0]));
        // An extension shorter than four characters including the dot gets .MAP appended. So e1m1
        // becomes e1m1.MAP and e1m1.ma becomes e1m1.ma.MAP, while e1m1.map stays as it is.
        if (plat::extractFileExt(map).size() < 4)
            map += ".MAP";
        values.mapFile = LongPathOf(map);
    }
    if (args.size() >= 2)
        values.gameExe = plat::fromWindowsPath(args[1]);
    if (args.size() >= 3) {
        values.outputDir = plat::fromWindowsPath(args[2]);
        UpdateGameOption();
    }
    if (args.size() >= 4)
        values.section = args[3];
}

void TBuildModel::UpdateGameOption()
{
    std::string name;
    GameDirFromOutputPath(values.outputDir, name);
    gameOptCaption = "Include: -GAME " + name;
    // The comparison ignores case, so any folder but DATA1 turns the switch on. For example, an
    // output folder ending in portals gives "Include: -GAME portals" and on. A name left empty
    // also gives on.
    switches.gameOpt = plat::upperCase(name) != "DATA1";
}

void TBuildModel::ChDirToProgramFolder(plat::UserPrompts& prompts) const
{
    // The work folder is used when set, else the program folder. An empty folder or a failed chdir
    // only warns.
    const std::string& dir = values.workFolder.empty() ? values.programFolder : values.workFolder;
    if (dir.empty() || ::chdir(dir.c_str()) != 0)
        ShowWarning(prompts, "Internal ChDir error.\r" + dir);
}

bool TBuildModel::choose(plat::UserPrompts& prompts, std::string& value, const char* filter, const char* title)
{
    ChDirToProgramFolder(prompts);
    // The dialog starts in the folder of the current value, made absolute against the program
    // folder, or in the program folder itself when there is no value. The directory is reset
    // before and after the dialog, so relative paths resolve as elsewhere whatever the dialog did.
    std::string start = value.empty() ? values.programFolder
                                      : plat::extractFilePath(ExpandFileName(value, values.programFolder));
    auto chosen = prompts.chooseOpenFile(title, filter, start);
    if (chosen)
        value = *chosen;
    ChDirToProgramFolder(prompts);
    return chosen.has_value();
}

bool TBuildModel::SelectGameExe(plat::UserPrompts& p)
{
    return choose(p, values.gameExe, kExeFilter, "Select HEXEN2 game executable file");
}
bool TBuildModel::SelectMapFile(plat::UserPrompts& p)
{
    return choose(p, values.mapFile, "MAP|*.MAP", "Choose Level to Build");
}
bool TBuildModel::SelectBspTool(plat::UserPrompts& p)
{
    return choose(p, values.bspTool, kExeFilter, "Choose the BSP tool to use");
}
bool TBuildModel::SelectLightTool(plat::UserPrompts& p)
{
    return choose(p, values.lightTool, kExeFilter, "Choose the LIGHT tool to use");
}
bool TBuildModel::SelectVisTool(plat::UserPrompts& p)
{
    return choose(p, values.visTool, kExeFilter, "Choose the VIS tool to use");
}

std::string TBuildModel::ToolPath(const std::string& tool) const
{
    // The tool path is made absolute against the program folder with long names, e.g. the default
    // hexen2/qBSP.exe becomes programFolder/hexen2/qBSP.exe. The bare name is returned only when
    // it holds no '/', no such file exists there, and PATH has it.
    std::string t = plat::fromWindowsPath(tool);
    std::string full = LongPathOf(ExpandFileName(t, values.programFolder));
    // A bare program name that is not beside us but on PATH is run from there.
    if (t.find('/') == std::string::npos && !isFile(full) && !plat::findProgramOnPath(t).empty())
        return t;
    return full;
}

bool TBuildModel::ValidateSettings(plat::UserPrompts& prompts)
{
    auto toolFound = [&](const std::string& tool) {
        std::string p = ToolPath(tool);
        return p.find('/') == std::string::npos || isFile(p); // a bare name was found on PATH
    };
    // A missing tool only warns and opens the chooser; a cancelled choice lets validation go on
    // with the old value.
    if (!toolFound(values.bspTool)) {
        ShowWarning(prompts, "Can not find BSP program.\rYou will be prompted for a full path and file name.");
        SelectBspTool(prompts);
    }
    if (!toolFound(values.lightTool)) {
        ShowWarning(prompts, "Can not find LIGHT program.\rYou will be prompted for a full path and file name.");
        SelectLightTool(prompts);
    }
    if (!toolFound(values.visTool)) {
        ShowWarning(prompts, "Can not find LIGHT/RAD program.\rYou will be prompted for a full path and file name.");
        SelectVisTool(prompts);
    }
    // Returns false when the build must not start: no map file, no game executable chosen, or an
    // output folder that is declined or cannot be created.
    if (!isFile(values.mapFile)) {
        ShowWarning(prompts, "Can not find MAP file specified in \"Map Name for input\".\r" + values.mapFile);
        return false;
    }
    auto rebuild = [&](const std::string& p) {
        // Empty stays empty, so an unset path is not turned into the program folder.
        return p.empty() ? p : LongPathOf(ExpandFileName(plat::fromWindowsPath(p), values.programFolder));
    };
    values.gameExe = rebuild(values.gameExe);
    // A game executable that is not a file asks for one, and cancelling ends validation. The value
    // is then rebuilt again, so a chosen file gets the same absolute long form.
    if (!isFile(values.gameExe) && !SelectGameExe(prompts))
        return false;
    values.gameExe = rebuild(values.gameExe);
    values.outputDir = rebuild(values.outputDir);

    std::string gameFolder = plat::extractFilePath(values.gameExe);
    // This is a case-insensitive prefix test against the executable's folder. An executable
    // /games/h2/h2.exe with output /games/h2/portals passes; output /maps/out only warns and the
    // build goes on.
    if (plat::upperCase(values.outputDir.substr(0, gameFolder.size())) != plat::upperCase(gameFolder))
        ShowWarning(prompts, "WARNING! The Game Path for output is not a\rsubdirectory of the Hexen2 game executable "
                             "file at\r" + gameFolder + "\r\rYou may not be able to run this map in Hexen2.");

    if (!isDir(values.outputDir)) {
        prompts.beep();
        if (prompts.ask(kAppTitle, "Game Path for output does not exist.\rDo you want to create it now?",
                        plat::PromptButtons::YesNo, plat::PromptIcon::Question) != plat::PromptAnswer::Yes)
            return false;
        std::error_code ec;
        // create_directory makes only the last level, so a missing parent fails here. It also
        // returns false when something already exists at that path.
        if (values.outputDir.empty() || !fs::create_directory(values.outputDir, ec) || ec) {
            ShowWarning(prompts, "Game Path for output can not be created.\r" + values.outputDir);
            return false;
        }
    }
    ChDirToProgramFolder(prompts);
    try {
        UpdateVantorMapDir();
    } catch (const std::exception& e) {
        // The build can go on; the level editor keeps its old map folder.
        ShowWarning(prompts, e.what());
    }
    return true;
}

void TBuildModel::UpdateVantorMapDir() const
{
    // The ini is looked up by name in any case in the program folder. Only a section starting with
    // GAME, in any case, is touched. MapDir is rewritten only when the section already has it, and
    // the "BAD" default tells a missing key apart.
    auto found = plat::findCaseInsensitive(values.programFolder, kVantorIni);
    if (!found || !isFile(found->string()))
        return;
    if (plat::upperCase(values.section.substr(0, 4)) != "GAME")
        return;
    plat::ProfileFile ini(*found);
    if (ini.readString(values.section, "MapDir", "BAD") != "BAD")
        ini.writeString(values.section, "MapDir", values.outputDir);
}

std::string TBuildModel::BatchText() const
{
    // The lines come in a fixed order: the echo of our command line, the prompt, BSP, LIGHT, VIS,
    // the copies, the cleanup, an optional pause, an optional game start and the error exit. The
    // first name BatchArg refuses throws, and no text is returned.
    std::string text;
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    auto errorCheck = [&] {
        if (switches.errorChecking)
            line("if errorlevel 1 goto ErrorExit");
    };

    // The stem is the map's short path without extension: /maps/e1m1.MAP gives /maps/e1m1 and the
    // map name e1m1. The later steps and the copies name files beside it.
    std::string stem = ShortPathOf(values.mapFile);
    StripExtension(stem);
    std::string mapName = plat::extractFileName(stem);
    std::string bsp = BatchArg(ShortPathOf(ToolPath(values.bspTool)));
    std::string light = BatchArg(ShortPathOf(ToolPath(values.lightTool)));
    std::string vis = BatchArg(ShortPathOf(ToolPath(values.visTool)));
    std::string out = values.outputDir;
    RemoveBackslash(out);
    out = ShortPathOf(out);
    std::string qStem = BatchArg(stem);
    // The map compiler gets the map file as it is on disk: given only the stem it adds ".map",
    // which misses "Upper.MAP" on a case-sensitive file system. It writes the stem's ".bsp",
    // which the later steps name.
    std::string qMap = BatchArg(ShortPathOf(values.mapFile));
    // visLevel 4 gives "-level 4 ", which is placed before the stem on the VIS line.
    std::string level = "-level " + std::to_string(switches.visLevel) + " ";

    std::string echo = "@Echo ";
    for (const auto& a : commandLine)
        echo += EchoArg(a) + " ";
    line(echo + " ");
    line("@Prompt $g");

    // Mode 0 writes neither a line nor an error check. The extra options are appended as typed,
    // without BatchArg, so they can hold several arguments.
    if (switches.bspMode == 1)
        line(bsp + " -onlyents " + qMap + " " + values.optBsp);
    else if (switches.bspMode == 2)
        line(bsp + " " + qMap + " " + values.optBsp);
    if (switches.bspMode == 1 || switches.bspMode == 2)
        errorCheck();

    // Light mode 2 adds -extra and VIS mode 1 adds -fast. Each written step is followed by an
    // error check when that switch is on.
    if (switches.lightMode == 2)
        line(light + " -extra " + qStem + " " + values.optLight);
    else if (switches.lightMode == 1)
        line(light + " " + qStem + " " + values.optLight);
    if (switches.lightMode == 1 || switches.lightMode == 2)
        errorCheck();

    if (switches.visMode == 1)
        line(vis + " -fast " + level + qStem + " " + values.optVis);
    else if (switches.visMode == 2)
        line(vis + " " + level + qStem + " " + values.optVis);
    if (switches.visMode == 1 || switches.visMode == 2)
        errorCheck();

    // Only the .bsp copy is checked, so a failed .pts copy or delete of the .h? files does not end
    // the batch.
    line("copy " + BatchArg(stem + ".bsp") + " " + BatchArg(out));
    errorCheck();
    line("copy " + BatchArg(stem + ".pts") + " " + BatchArg(out));
    line("del " + BatchArg(stem + ".h?"));
    if (switches.pause)
        line("pause");
    if (switches.runGame) {
        // There are no drives here, so the drive change of the game line has nothing to write.
        std::string game = ExpandFileName(plat::fromWindowsPath(values.gameExe), values.programFolder);
        std::string folder = plat::extractFilePath(game);
        RemoveBackslash(folder);
        // The batch changes into the game's own folder before starting the game.
        line("cd " + BatchArg(ShortPathOf(folder)));
        std::string gameLine = BatchArg(ShortPathOf(game));
        std::string gameDir;
        // Without a valid game folder the option is left out: "-game <INVALID PATH>" would be
        // read as redirections.
        if (switches.gameOpt && GameDirFromOutputPath(out, gameDir))
            gameLine += " -game " + BatchArg(gameDir);
        // The map is named without folder or extension, e.g. +map e1m1, followed by the raw
        // optExe.
        line(gameLine + " +map " + BatchArg(mapName) + " " + values.optExe);
    }
    // With error checking, a normal run exits before the ErrorExit label. That label is reached
    // only through the goto of a failed step.
    if (switches.errorChecking) {
        line("exit");
        line(":ErrorExit");
        line("@echo ERROR DETECTED. Review the log above then hit enter.");
        line("pause");
    }
    return text;
}

void TBuildModel::WriteBatchFile()
{
    // The text is built before anything is written, so a BatchError leaves any earlier batch file
    // and batchFile untouched. The path is recorded only after the write returned.
    std::string text = BatchText();
    std::string folder = values.workFolder.empty() ? values.programFolder : values.workFolder;
    fs::path path = plat::fixedFileIn(folder, kBatchFileName);
    plat::writeFileAtomic(path, text);
    values.batchFile = path.string();
}

} // namespace tolvh2
