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
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    auto stub = [&](const std::string& name) {
        testsupport::writeText(bin / name, "#!/bin/sh\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    };
    ::setenv("PATH", bin.path().c_str(), 1);
    const std::vector<std::string> cmd = {"/usr/bin/batrun", "/p/TOLVBUILD.BAT"};
    EXPECT_TRUE(TerminalCommand(cmd).empty());

    stub("xterm");
    EXPECT_EQ(TerminalCommand(cmd), (std::vector<std::string>{(bin / "xterm").string(), "-e", "/usr/bin/batrun",
                                                                "/p/TOLVBUILD.BAT"}));
    stub("gnome-terminal");
    EXPECT_EQ(TerminalCommand(cmd), (std::vector<std::string>{(bin / "gnome-terminal").string(), "--",
                                                                "/usr/bin/batrun", "/p/TOLVBUILD.BAT"}));
    stub("x-terminal-emulator");
    EXPECT_EQ(TerminalCommand(cmd).at(0), (bin / "x-terminal-emulator").string());
    ::setenv("PATH", oldPath.c_str(), 1);
}
