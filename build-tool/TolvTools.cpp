/*
 * Path text helpers for the build tool: they fold separators, make paths absolute, look up the
 * spelling a path has on disk, and take the game folder name out of an output path ending in MAPS.
 * LongPathOf builds its result one component at a time and calls LongNameOf on the prefix
 * corrected so far, so each lookup searches a parent that is already spelled as on disk.
 * ExpandFileName works on the text alone and folds "." and ".." without reading the disk.
 * GameDirFromOutputPath relies on RemoveBackslash to drop blanks and a trailing separator before
 * it splits off the last two components.
 */
#include "build-tool/TolvTools.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace tolvh2 {

namespace {

// Both kinds count, because settings and arguments may use "\".
bool isSep(char c) { return c == '/' || c == '\\'; }

std::size_t lastSep(const std::string& s)
{
    return s.find_last_of("/\\");
}

} // namespace

void ShowWarning(plat::UserPrompts& prompts, const std::string& text)
{
    prompts.beep();
    prompts.message(kAppTitle, text, plat::PromptIcon::Warning);
}

std::string ShortPathOf(const std::string& path)
{
    return path;
}

std::string LongNameOf(const std::string& path)
{
    std::string p = path;
    // Trailing separators go so that "dir/sub/" names "sub"; the size check keeps a lone "/" as it
    // is.
    while (p.size() > 1 && isSep(p.back()))
        p.pop_back();
    std::size_t sep = lastSep(p);
    std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
    // These have nothing to look up: "/" gives an empty name here, because the text after its only
    // separator is empty.
    if (name.empty() || name == "." || name == "..")
        return name;
    // The folder to search is "." for a bare name, "/" when the only separator is the leading one
    // (as in "/usr"), and otherwise the text before the last separator.
    std::string dir = sep == std::string::npos ? std::string(".") : (sep == 0 ? std::string("/") : p.substr(0, sep));
    // When there is a match, the file name of the entry found replaces the written name.
    if (auto found = plat::findCaseInsensitive(plat::toSlashes(dir), name))
        return found->filename().string();
    return name;
}

std::string LongPathOf(const std::string& path)
{
    std::string p = plat::toSlashes(path);
    std::string result;
    std::size_t pos = 0;
    // A leading run of slashes becomes one root "/" in the result.
    if (!p.empty() && p[0] == '/') {
        result.push_back('/');
        while (pos < p.size() && p[pos] == '/')
            ++pos;
    }
    // The size check keeps the root "/" alone from counting as trailing.
    bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> parts;
    for (const auto& part : plat::split(p.substr(pos), '/'))
        if (!part.empty())
            parts.push_back(part);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each lookup sees the corrected prefix: "/HOME/user" first asks LongNameOf("/HOME"),
        // which may give "home", and then asks LongNameOf("/home/user"). A relative path starts
        // with an empty prefix, so its first component is searched in ".".
        result += LongNameOf(result + parts[i]);
        if (i + 1 < parts.size())
            result += "/";
    }
    // When there are no parts, as with "/" or "//", the result stays "/" and gets no second
    // separator.
    if (trailing && !parts.empty())
        result += "/";
    return result;
}

std::string AddBackslash(const std::string& text)
{
    // An empty text becomes "/".
    if (!text.empty() && isSep(text.back()))
        return text;
    return text + "/";
}

void RemoveBackslash(std::string& text)
{
    text = plat::trim(text);
    // The size check keeps the root "/".
    if (text.size() > 1 && isSep(text.back()))
        text.pop_back();
}

void StripExtension(std::string& text)
{
    // The length of the returned extension is cut from the end; an empty extension leaves the text
    // unchanged.
    std::string ext = plat::extractFileExt(text);
    if (!ext.empty())
        text.erase(text.size() - ext.size());
}

std::string ExpandFileName(const std::string& path, const std::string& base)
{
    std::string p = plat::toSlashes(path);
    // A relative path, including an empty one, is joined onto the base.
    if (p.empty() || p[0] != '/') {
        std::string b = base.empty() ? fs::current_path().string() : plat::toSlashes(base);
        p = AddBackslash(b) + p;
    }
    bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> out;
    for (const auto& part : plat::split(p, '/')) {
        // Empty parts, which come from doubled or leading slashes, and "." parts are dropped.
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." above the root is dropped, so "/../a" gives "/a".
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::string r;
    for (const auto& part : out)
        r += "/" + part;
    // When everything folds away, as with "/a/..", the result is the root.
    if (r.empty())
        return "/";
    if (trailing)
        r += "/";
    return r;
}

bool GameDirFromOutputPath(const std::string& outputPath, std::string& name)
{
    // The failure value is set first, so every false return leaves it in `name`.
    name = kInvalidPath;
    std::string p = outputPath;
    RemoveBackslash(p);
    std::size_t sep = lastSep(p);
    std::string last = sep == std::string::npos ? p : p.substr(sep + 1);
    // Letter case does not matter: "maps" and "Maps" both pass.
    if (plat::upperCase(last) != "MAPS")
        return false;
    // The folder above MAPS; a text without any separator is the folder's name itself.
    std::string parent = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    RemoveBackslash(parent);
    // For "/maps" the parent is "/", which carries no game name, so it is cleared and the check
    // below fails.
    if (parent == "/")
        parent.clear();
    std::size_t psep = lastSep(parent);
    // For example, "/games/hexen2/data1/maps/" trims to ".../data1/maps", the last component is
    // "maps", the parent trims to "/games/hexen2/data1", and the game is "data1".
    std::string game = plat::trim(psep == std::string::npos ? parent : parent.substr(psep + 1));
    if (game.empty())
        return false;
    name = game;
    return true;
}

} // namespace tolvh2
