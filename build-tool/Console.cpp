#include "build-tool/Console.h"

#include "platform/core/process.h"

#include <utility>

namespace tolvh2 {

namespace {

// Each terminal with the option after which the command and its arguments follow.
const std::vector<std::pair<std::string, std::string>>& terminals()
{
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},  {"lxterminal", "-e"},
        {"terminator", "-x"},          {"alacritty", "-e"},      {"kitty", ""},
        {"foot", ""},                  {"xterm", "-e"},
    };
    return list;
}

} // namespace

const std::vector<std::string>& TerminalNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& t : terminals())
            n.push_back(t.first);
        return n;
    }();
    return names;
}

std::vector<std::string> TerminalCommand(const std::vector<std::string>& command)
{
    for (const auto& [name, option] : terminals()) {
        std::string program = plat::findProgramOnPath(name);
        if (program.empty())
            continue;
        std::vector<std::string> argv = {program};
        if (!option.empty())
            argv.push_back(option);
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    return {};
}

} // namespace tolvh2
