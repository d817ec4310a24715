#include "level-editor-mdi/v1core/build.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"

#include <cctype>
#include <cstring>

namespace vantor1 {

namespace {

// Up to and including the last separator ("\" or "/"), or "".
std::string folderOf(const std::string& path)
{
    const std::string::size_type p = path.find_last_of("\\/");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

bool hasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Commas and equals signs split words in the interpreter as blanks do.
bool plainWord(const std::string& value)
{
    for (unsigned char c : value)
        if (!std::isalnum(c) && !std::strchr("/\\._-+:@~", c))
            return false;
    return true;
}

} // namespace

std::string BatchWord(const std::string& value)
{
    for (unsigned char c : value)
        if (c == '"' || c == '%' || c < 0x20 || c == 0x7f)
            throw vantor::Exception("The name \"" + value +
                                    "\" cannot be used in a build: it holds a double quote, a percent sign or a "
                                    "control character. Rename the file or folder and build again.");
    if (value.empty() || plainWord(value))
        return value;
    return "\"" + value + "\"";
}

std::vector<std::string> BuildBatchLines(const TBuildChoices& c, const std::string& mapFile,
                                         const std::string& quakeLocation, const std::string& quakeCmdLine)
{
    const std::string f = vantor::ShortFilePath(vantor::Trim(mapFile));
    // The map source without its extension (the compilers add their own).
    const std::string name = f.substr(folderOf(f).size());
    const std::string::size_type dot = name.rfind('.');
    const std::string b = dot == std::string::npos ? f : f.substr(0, folderOf(f).size() + dot);
    const std::string n = b.substr(folderOf(b).size());
    const std::string g = folderOf(quakeLocation);
    const std::string level = c.visLevel > 0 ? "-level " + std::to_string(c.visLevel) + " " : "";
    // Every name goes into the batch as one word: blanks or "&" in a folder must not split it
    // or start something else.
    const std::string qb = BatchWord(b);

    std::vector<std::string> lines;
    if (c.bsp == 1)
        lines.push_back("qBSP  " + qb);
    else if (c.bsp == 2)
        lines.push_back("qBSP -onlyents " + qb);
    if (c.light == 1)
        lines.push_back("light " + qb);
    else if (c.light == 2)
        lines.push_back("light -extra " + qb);
    if (c.vis == 1)
        lines.push_back("vis   " + level + qb);
    else if (c.vis == 2)
        lines.push_back("vis   -fast " + level + qb);
    lines.push_back("@copy " + BatchWord(b + ".bsp") + " " + BatchWord(g + "id1\\maps"));
    // The compiler writes a point file only on a leak: without one the copy would fail and
    // the build end in an error.
    lines.push_back("@if exist " + BatchWord(b + ".pts") + " copy " + BatchWord(b + ".pts") + " " +
                    BatchWord(g + "id1\\maps"));
    lines.push_back("pause");
    if (c.runQuake) {
        std::string folder = folderOf(quakeLocation);
        if (hasDrive(quakeLocation)) {
            lines.push_back(vantor::AnsiLowerCase(quakeLocation.substr(0, 2)));
            folder = folder.substr(2);
        }
        lines.push_back("cd " + BatchWord(folder));
        lines.push_back(BatchWord(quakeLocation) + " +map " + BatchWord(n) + " " + quakeCmdLine);
    }
    return lines;
}

std::filesystem::path WriteBuildBatch(const std::filesystem::path& folder, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    const std::filesystem::path path = plat::fixedFileIn(folder, "qbuild.bat");
    plat::writeFileAtomic(path, text);
    return path;
}

} // namespace vantor1
