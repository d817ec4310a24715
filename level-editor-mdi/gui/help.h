#pragma once
// The program's help file "help\Vantor.Hlp" beside the program, opened with the desktop's
// opener; a missing file is reported, nothing is run through a shell.
#include <filesystem>
#include <string>

namespace plat {
class UserPrompts;
}

namespace vantor1 {

// A help file of the program's "help" folder ("Vantor.Hlp" unless named).
std::filesystem::path HelpFile(const std::string& name = "Vantor.Hlp");
// True when the help file was handed to the desktop; otherwise `prompts` (when given) shows
// "Cannot open the help file ..." and why under `caption`.
bool ShowHelp(plat::UserPrompts* prompts, const std::string& caption, const std::string& name = "Vantor.Hlp");

} // namespace vantor1
