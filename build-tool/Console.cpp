#include "build-tool/Console.h"

#include "platform/core/process.h"

namespace tolvh2 {

// The suite's one terminal lookup lives in the platform layer.
const std::vector<std::string>& TerminalNames() { return plat::terminalNames(); }

std::vector<std::string> TerminalCommand(const std::vector<std::string>& command)
{
    return plat::terminalCommand(command);
}

std::vector<std::string> BatchTerminalCommand(const std::vector<std::string>& batrunCommand)
{
    if (batrunCommand.empty())
        return {};
    return plat::batchTerminalCommand(batrunCommand[0], {batrunCommand.begin() + 1, batrunCommand.end()});
}

} // namespace tolvh2
