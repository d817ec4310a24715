/*
 * Maps the Windows-shaped paths and fixed file names a ported program uses onto a Linux file
 * system. Folder lookups fall back in order: from an environment variable to the password
 * database, from the executable's link to the current folder, and from the program folder to a
 * per-user data folder when the program folder is not writable. Case-insensitive lookup tries the
 * exact spelling first and only then lists the folder, and resolveCaseInsensitive applies that one
 * path part at a time. The name helpers work on plain strings and count both "/" and "\" as
 * separators.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/core/strings.h"

namespace fs = std::filesystem;

namespace plat {

fs::path homeDir()
{
    // An empty $HOME counts as unset, so the password entry of the real user is asked next; "/tmp"
    // is the last resort, so callers always get some folder.
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

fs::path programDir()
{
    if (const char* env = std::getenv("SUITE_PROGRAM_DIR"); env && *env)
        return env;
    std::error_code ec;
    // On Linux /proc/self/exe links to the running executable, so its parent is the program folder
    // even when the program was started through another link or from another folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path();
    return fs::current_path();
}

fs::path writableProgramDir()
{
    fs::path dir = programDir();
    if (::access(dir.c_str(), W_OK) == 0)
        return dir;
    fs::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else
        base = homeDir() / ".local" / "share";
    fs::path user = base / "quake-suite";
    std::error_code ec;
    // Errors are ignored here: the path is returned even when it could not be created, and a later
    // write reports the failure.
    fs::create_directories(user, ec);
    return user;
}

fs::path userConfigDir()
{
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return x;
    return homeDir() / ".config";
}

std::string toSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string fromWindowsPath(const std::string& path)
{
    std::string p = toSlashes(path);
    // Only a letter followed by ":" counts as a drive. For "d:\games\q1" the slashes turn first,
    // rest becomes "games/q1" once its leading "/" goes, and the result is ~/games/q1; "c:" alone
    // gives the home folder.
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
        std::string rest = p.substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        return (homeDir() / rest).string();
    }
    return p;
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::optional<fs::path> findCaseInsensitive(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    fs::path exact = dir / name;
    if (fs::exists(exact, ec))
        return exact;
    // An empty dir means the current folder. A listing error ends the loop and gives nullopt, as
    // no match does.
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (sameText(it->path().filename().string(), name))
            return it->path();
    }
    return std::nullopt;
}

fs::path resolveCaseInsensitive(const fs::path& path)
{
    fs::path out = path.root_path();
    for (const auto& part : path.relative_path()) {
        std::string s = part.string();
        if (s.empty() || s == ".")
            continue;
        if (s == "..") {
            // ".." drops the last part already resolved. At the root it is dropped without effect
            // ("/.." stays "/"). On a relative path with nothing left, or one that already climbs,
            // it is kept, so "../x" stays "../x".
            if (out.has_relative_path() && out.filename() != "..")
                out = out.parent_path();
            else if (!out.has_root_path())
                out /= part; // a relative path that climbs above its start
            continue;
        }
        std::error_code ec;
        // Testing the exact spelling first avoids listing the folder. A part with no match is kept
        // as given, and every later part then fails to match and stays as given too.
        if (fs::exists(out / part, ec))
            out /= part;
        else if (auto found = findCaseInsensitive(out, s))
            out /= found->filename();
        else
            out /= part;
    }
    return out;
}

fs::path fixedFileIn(const fs::path& dir, const std::string& name)
{
    if (auto found = findCaseInsensitive(dir, name))
        return *found;
    return dir / name;
}

static std::size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string extractFilePath(const std::string& path)
{
    std::size_t i = lastSeparator(path);
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string extractFileName(const std::string& path)
{
    std::size_t i = lastSeparator(path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string extractFileExt(const std::string& path)
{
    std::size_t dot = path.find_last_of('.');
    std::size_t sep = lastSeparator(path);
    // A dot before the last separator belongs to a folder name: "dir.v2/readme" has no extension,
    // and changeFileExt appends to it instead.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return {};
    return path.substr(dot);
}

std::string changeFileExt(const std::string& path, const std::string& ext)
{
    std::size_t dot = path.find_last_of('.');
    std::size_t sep = lastSeparator(path);
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string includeTrailingSlash(const std::string& path)
{
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    return path + "/";
}

std::string excludeTrailingSlash(const std::string& path)
{
    std::string p = path;
    // Stops at one character, so a lone "/" or "\" stays as it is, while "maps//" becomes "maps".
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    return p;
}

} // namespace plat
