#pragma once
// Running the batch in a terminal window of its own ("Console Mode").
#include <string>
#include <vector>

namespace tolvh2 {

// Terminal programs looked for on PATH, in this order.
const std::vector<std::string>& TerminalNames();
// The argument vector that runs `command` in a new terminal window: the first terminal of
// TerminalNames() found on PATH, with the option that terminal takes before a command.
// Empty when no terminal is found.
std::vector<std::string> TerminalCommand(const std::vector<std::string>& command);
// The same for `batrun FILE.BAT [args]` (the interpreter first), with the window kept open
// after a batch that does not end in "pause".
std::vector<std::string> BatchTerminalCommand(const std::vector<std::string>& batrunCommand);

} // namespace tolvh2
