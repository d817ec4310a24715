#pragma once
// The file named on the command line or handed over by a second start.
#include <string>
#include <vector>

namespace pemrose {

// The program's command line from its arguments (without the program's own path): joined
// by blanks, so that a path with blanks typed without quotes still names one file.
std::string commandLineFromArgs(const std::vector<std::string>& args);
// The command line less a leading and a trailing double quote.
std::string pathFromCommandLine(const std::string& commandLine);
// Tests of the file name's own extension, in any letter case.
bool isWalPath(const std::string& path);
bool isPakPath(const std::string& path);
bool isBmpPath(const std::string& path);

} // namespace pemrose
