/*
 * Turns a game's settings into a build. ComputeBuildMacros works out the macro values once.
 * ExpandBuildLine fills them into each batch line and quotes each value as one batch word, while
 * TolvArguments splits the template into words before filling them in, so its arguments need no
 * quoting. BatchText joins the expanded lines, WriteBatchFile stores them, and BatchCommand gives
 * the argument vector that runs the stored batch by its bare name.
 */
#include "level-editor/gui/core_build.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/strings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

std::string GameSection(int game) { return "game" + std::to_string(game); }

std::string ProgramFile(const std::string& setting)
{
    const std::string path = plat::fromWindowsPath(setting);
    std::error_code ec;
    if (path.empty() || fs::is_regular_file(path, ec))
        return path;
    // The suite's programs have no ".exe" here ("tolvh2.exe" in the settings is "tolvh2").
    const std::string ext = plat::extractFileExt(path);
    if (plat::sameText(ext, ".exe")) {
        const std::string bare = path.substr(0, path.size() - ext.size());
        if (fs::is_regular_file(bare, ec))
            return bare;
    }
    return path;
}

void ReadBuildLines(const plat::ProfileFile& ini, std::vector<std::string>& lines, int game)
{
    // Cleared first, so the vector holds only this game's lines. Reading stops at the first gap,
    // so with line00, line01 and line03 set only two lines are read; a line whose text is "xxx"
    // also ends the list.
    lines.clear();
    const std::string section = GameSection(game) + "build";
    // Two-digit keys: line00 .. line99 is all the scheme can name.
    for (int i = 0; i < 100; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "line%02d", i);
        if (!ini.valueExists(section, key))
            break;
        std::string line = ini.readString(section, key, "xxx");
        if (line == "xxx")
            break;
        lines.push_back(line);
    }
}

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

TBuildMacros ComputeBuildMacros(const plat::ProfileFile& ini, int game, const std::string& exportFile,
                                const fs::path& programDir)
{
    TBuildMacros m;
    const std::string section = GameSection(game);

    m.file = Trim(ShortFilePath(plat::toSlashes(exportFile)));
    const std::string ext = plat::extractFileExt(m.file);
    if (!ext.empty())
        m.file.erase(m.file.size() - ext.size());
    m.map = plat::extractFileName(m.file);

    m.qdir = withoutTrailingSlash(ShortFolderPath(programDir.string()));
    m.qdrive.clear();

    std::string mapDir = plat::fromWindowsPath(ini.readString(section, "mapdir", "xxx"));
    // A folder already there in another case ("ID1/MAPS") is the one the setting means.
    fs::path target = plat::resolveCaseInsensitive(plat::isAbsolutePath(mapDir) ? fs::path(mapDir) : programDir / mapDir);
    // Only an absolute setting takes the resolved spelling. A relative one stays as written, and
    // so does <compiledir>, because the build runs in the program folder.
    if (plat::isAbsolutePath(mapDir))
        mapDir = target.string();
    std::error_code ec;
    // An existing file of that name leaves ec clear but fails the is_directory test.
    fs::create_directories(target, ec);
    if (ec || !fs::is_directory(target))
        throw plat::FileError("Unable to create directory " + target.string() + ": " +
                              (ec ? ec.message() : std::string("not a folder")));
    m.compiledir = ShortFolderPath(mapDir);

    m.gexe = ShortFilePath(plat::fromWindowsPath(ini.readString(section, "exe", "c:\\xxx.exe")));
    m.gdrive.clear();
    m.gdir = withoutTrailingSlash(plat::extractFilePath(m.gexe));

    m.gamenum = section;
    return m;
}

namespace {

bool plainBatchWord(const std::string& value)
{
    for (unsigned char c : value)
        if (!std::isalnum(c) && !std::strchr("/\\._-+:@~", c))
            return false;
    return true;
}

// A name or path as one word of a batch line: quoted when it holds a blank or a character the
// command interpreter would act on ("&", "|", ...). A double quote, "%" or a control character
// cannot be written safely at all.
std::string batchWord(const std::string& value, bool insideQuotes)
{
    for (unsigned char c : value)
        if (c == '"' || c == '%' || c < 0x20 || c == 0x7f)
            throw Exception("The name \"" + value +
                            "\" cannot be used in a build: it holds a double quote, a percent sign or a control "
                            "character. Rename the file or folder and build again.");
    // Inside quotes the value goes in bare, because added quotes would end the quoted part.
    // Outside quotes, C:/My Maps gets double quotes around it, while maps/e1m1 stays as it is.
    if (insideQuotes || value.empty() || plainBatchWord(value))
        return value;
    return "\"" + value + "\"";
}

// Every occurrence of `macro` (lower case), matched without regard to case, replaced left to
// right; a script that quotes the macro itself gets the bare value there.
std::string replaceForBatch(const std::string& line, const std::string& macro, const std::string& value)
{
    const std::string lower = plat::lowerCase(line);
    std::string out;
    std::size_t from = 0;
    bool quoted = false;
    for (std::size_t at; (at = lower.find(macro, from)) != std::string::npos; from = at + macro.size()) {
        for (std::size_t i = from; i < at; ++i)
            quoted = quoted != (line[i] == '"');
        out.append(line, from, at - from);
        out += batchWord(value, quoted);
    }
    out.append(line, from, std::string::npos);
    return out;
}

std::string expand(const std::string& line, const TBuildMacros& m, bool forBatch)
{
    // Each macro is replaced over the whole line before the next one, in this order. The names are
    // lower case because replaceForBatch searches a lower-cased copy.
    const std::pair<const char*, const std::string*> order[] = {
        {"<file>", &m.file},         {"<map>", &m.map},   {"<compiledir>", &m.compiledir},
        {"<gdrive>", &m.gdrive},     {"<gdir>", &m.gdir}, {"<gexe>", &m.gexe},
        {"<gamenum>", &m.gamenum},   {"<qdir>", &m.qdir}, {"<qdrive>", &m.qdrive},
    };
    std::string s = line;
    for (const auto& [macro, value] : order) {
        s = forBatch ? replaceForBatch(s, macro, *value) : StrReplace(s, macro, *value, false);
    }
    return s;
}

} // namespace

std::string ExpandBuildLine(const std::string& line, const TBuildMacros& m) { return expand(line, m, true); }

void ExpandBuildMacros(const TBuildMacros& macros, std::vector<std::string>& lines)
{
    for (std::string& line : lines)
        line = ExpandBuildLine(line, macros);
}

std::string BatchText(const std::vector<std::string>& lines)
{
    // Every line ends in CR LF, the last one included; an empty list gives empty text.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> TolvArguments(const std::string& cmdLineTemplate, const TBuildMacros& macros)
{
    std::vector<std::string> args;
    std::string word;
    bool quoted = false, inWord = false;
    // A word counts as soon as a quote or another character is seen, so "" in the template gives
    // one empty argument, while runs of blanks give none.
    auto flush = [&] {
        if (inWord)
            args.push_back(expand(word, macros, false));
        word.clear();
        inWord = false;
    };
    for (char c : cmdLineTemplate) {
        if (c == '"') {
            // Quotes only switch the mode and are dropped; an unclosed quote keeps the rest of the
            // template in one word.
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            flush();
        } else {
            word += c;
            inWord = true;
        }
    }
    flush();
    return args;
}

fs::path WriteBatchFile(const fs::path& folder, const std::string& text)
{
    fs::path path = plat::fixedFileIn(folder, kBatchFileName);
    plat::writeFileAtomic(path, std::string_view(text));
    return path;
}

std::vector<std::string> BatchCommand(const fs::path& batrun, const std::string& terminal)
{
    // With a terminal the vector is the terminal, "-e", batrun, the hold word and "qbuild.bat";
    // without one it is batrun and "qbuild.bat". The batch is named without a folder, so it must
    // be started in the folder it was written to.
    std::vector<std::string> argv;
    if (!terminal.empty()) {
        argv.push_back(terminal);
        argv.push_back("-e");
    }
    argv.push_back(batrun.string());
    // The terminal window stays open after a batch that does not end in "pause".
    if (!terminal.empty())
        argv.push_back(plat::kBatrunHold);
    argv.push_back(kBatchFileName);
    return argv;
}

} // namespace vantor
