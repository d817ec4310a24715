#pragma once
// Links and documents open with the desktop's opener, never through a command string.
#include <optional>
#include <string>

namespace plat {

// Opens a web address (anything with a scheme, "www." taken as http) or an existing local
// file or folder. Returns false when the target is a missing file or nothing could open it.
bool openDocument(const std::string& target);
// Why openDocument(target) returned false, to complete a message: the file is missing, no
// desktop opener is installed ("xdg-open" is not on the PATH), or the opener refused it.
std::string openDocumentFailure(const std::string& target);
// Opens a help file with the desktop's opener. When it does not open, the message for the user:
// "Cannot open the help file <file>: " and why (the file does not exist, no program to open it
// was found, or the opener refused it).
std::optional<std::string> openHelpFile(const std::string& file);
// Opens a text file in the desktop's text editor (the stand-in for Notepad).
bool openInTextEditor(const std::string& path);

} // namespace plat
