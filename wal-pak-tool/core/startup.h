#pragma once
// The file named on the command line or handed over by a second start.
#include <string>

namespace pemrose {

// The command line less a leading and a trailing double quote.
std::string pathFromCommandLine(const std::string& commandLine);
// Tests of the file name's own extension, in any letter case.
bool isWalPath(const std::string& path);
bool isPakPath(const std::string& path);
bool isBmpPath(const std::string& path);

} // namespace pemrose
