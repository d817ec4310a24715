/*
 * Turns the program's arguments back into one command line, strips the quotes around it to get a
 * path, and tells WAL, PAK and BMP files apart by extension.
 */
#include "wal-pak-tool/core/startup.h"

#include "platform/core/paths.h"
#include "platform/core/strings.h"

namespace pemrose {

std::string commandLineFromArgs(const std::vector<std::string>& args)
{
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i)
        line += (i ? " " : "") + args[i];
    return line;
}

std::string pathFromCommandLine(const std::string& commandLine)
{
    std::string p = commandLine;
    // Quotes go only at the two ends: "\"a b.wal\"" gives a b.wal.
    if (!p.empty() && p.front() == '"')
        p.erase(0, 1);
    if (!p.empty() && p.back() == '"')
        p.pop_back();
    return p;
}

bool isWalPath(const std::string& path) { return plat::sameText(plat::extractFileExt(path), ".wal"); }
bool isPakPath(const std::string& path) { return plat::sameText(plat::extractFileExt(path), ".pak"); }
bool isBmpPath(const std::string& path) { return plat::sameText(plat::extractFileExt(path), ".bmp"); }

} // namespace pemrose
