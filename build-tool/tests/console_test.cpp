// The terminal window for "Console Mode": found on PATH, started with an argument vector.
#include "build-tool/Console.h"

#include "testsupport/testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tolvh2;

TEST(TolvConsole, FirstTerminalOnPathWithItsCommandOption)
{
    testsupport::TempDir bin;
    // Each stub is an owner-executable script, enough for the PATH search to accept it.
    auto stub = [&](const std::string& name) {
        testsupport::writeText(bin / name, "#!/bin/sh\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    };
    // PATH holds only the empty stub folder and SUITE_TERMINAL is unset, so no terminal is found
    // and the result is empty.
    testsupport::ScopedEnv path("PATH", bin.path().string());
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", std::nullopt);
    const std::vector<std::string> cmd = {"/usr/bin/batrun", "/p/TOLVBUILD.BAT"};
    EXPECT_TRUE(TerminalCommand(cmd).empty());

    stub("xterm");
    EXPECT_EQ(TerminalCommand(cmd), (std::vector<std::string>{(bin / "xterm").string(), "-e", "/usr/bin/batrun",
                                                                "/p/TOLVBUILD.BAT"}));
    // Once present, gnome-terminal is chosen over xterm, with "--" before the command.
    stub("gnome-terminal");
    EXPECT_EQ(TerminalCommand(cmd), (std::vector<std::string>{(bin / "gnome-terminal").string(), "--",
                                                                "/usr/bin/batrun", "/p/TOLVBUILD.BAT"}));
    // x-terminal-emulator is preferred over both.
    stub("x-terminal-emulator");
    EXPECT_EQ(TerminalCommand(cmd).at(0), (bin / "x-terminal-emulator").string());
}
