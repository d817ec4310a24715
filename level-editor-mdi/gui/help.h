#pragma once
// The program's help file "help\Vantor.Hlp" beside the program, opened with the desktop's
// opener; a missing file is reported, nothing is run through a shell.
#include <filesystem>
#include <string>

namespace plat {
class UserPrompts;
}

namespace vantor1 {

std::filesystem::path HelpFile();
// True when the help file was handed to the desktop; otherwise `prompts` (when given) shows
// "Cannot open the help file ..." under `caption`.
bool ShowHelp(plat::UserPrompts* prompts, const std::string& caption);

} // namespace vantor1
