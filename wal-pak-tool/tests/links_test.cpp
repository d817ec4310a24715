/*
 * Tests link parsing and lookup, and the start-up helpers that turn program arguments into a path
 * and check its extension. Link values are split on '|'. readLinks reads a file's net section or
 * falls back to builtInLinks, and linkForCommand maps a command number to an entry. The start-up
 * cases run a command line through pathFromCommandLine before the extension checks.
 */
#include "wal-pak-tool/core/links.h"
#include "wal-pak-tool/core/startup.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace pemrose;

TEST(Links, ValuesSplitLikeTheCTokenizer)
{
    // An empty caption, a missing bar or an empty target must fail. Bars next to each other are
    // skipped, so "||Cap||target" still gives two fields, and any third field is dropped.
    struct Case {
        const char* value;
        bool ok;
        const char* caption;
        const char* target;
    } cases[] = {
        {"Quake|https://quake.example/", true, "Quake", "https://quake.example/"},
        {"Maps|https://maps.example/|rest is ignored", true, "Maps", "https://maps.example/"},
        {"|https://x.example/", false, "", ""},
        {"no bar at all", false, "", ""},
        {"caption|", false, "", ""},
        {"||Cap||target", true, "Cap", "target"},
        {"", false, "", ""},
    };
    for (auto& c : cases) {
        LinkItem item;
        EXPECT_EQ(parseLinkValue(c.value, item), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(item.caption, c.caption);
            EXPECT_EQ(item.target, c.target);
        }
    }
}

TEST(Links, FileGivesItsUsableEntriesOrTheBuiltInOnes)
{
    testsupport::TempDir dir;
    // With no file at all, the two built-in entries are returned.
    EXPECT_EQ(readLinks(dir / "internet.ini").size(), 2u);
    EXPECT_EQ(readLinks(dir / "internet.ini")[0].caption, "Thimbrel WebSite");
    EXPECT_EQ(readLinks(dir / "internet.ini")[1].caption, "Corbane WebSite");

    // A file whose entries are all unusable also falls back to the built-in list.
    testsupport::writeText(dir / "internet.ini", "[Net]\r\nurl0=|nothing\r\nurl1=bad\r\n");
    EXPECT_EQ(readLinks(dir / "internet.ini")[0].caption, "Thimbrel WebSite");

    // Entries under another section are ignored. The section is still found when written "[net]"
    // with plain line feeds, though the file above used "[Net]" and CRLF.
    std::string text = "[Other]\nurl0=A|a\n[net]\n";
    for (int i = 0; i < 25; ++i)
        text += "url" + std::to_string(i) + "=Site " + std::to_string(i) + "|https://site" + std::to_string(i) + ".example/\n";
    testsupport::writeText(dir / "internet.ini", text);
    auto links = readLinks(dir / "internet.ini");
    ASSERT_EQ(links.size(), 25u);
    EXPECT_EQ(links[24].caption, "Site 24");
    // Command numbers start at 3000 for entry 0. Only 3000 to 3019 map, so 3019 is entry 19 and
    // numbers outside that range give null.
    EXPECT_EQ(linkForCommand(links, 3000)->target, "https://site0.example/");
    EXPECT_EQ(linkForCommand(links, 3019)->caption, "Site 19");
    EXPECT_EQ(linkForCommand(links, 3020), nullptr);  // the last five do nothing
    EXPECT_EQ(linkForCommand(links, 2999), nullptr);
    // With only two built-in entries, 3002 points past the list.
    EXPECT_EQ(linkForCommand(builtInLinks(), 3002), nullptr);
}

TEST(Startup, CommandLinePathAndExtensionTests)
{
    // Surrounding quotes are removed. Extensions match regardless of case, and only on the final
    // suffix of the last path component.
    struct Case {
        const char* line;
        const char* path;
        bool wal, pak;
    } cases[] = {
        {"\"/home/me/x.wal\"", "/home/me/x.wal", true, false},
        {"/home/me/x.wal", "/home/me/x.wal", true, false},
        {"/tmp/X.PAK", "/tmp/X.PAK", false, true},
        {"/tmp/x.wal.pak", "/tmp/x.wal.pak", false, true},
        {"/maps.wal/readme.txt", "/maps.wal/readme.txt", false, false},  // only the file's own extension counts
        {"/tmp/walls", "/tmp/walls", false, false},
        {"", "", false, false},
    };
    for (auto& c : cases) {
        std::string p = pathFromCommandLine(c.line);
        EXPECT_EQ(p, c.path);
        EXPECT_EQ(isWalPath(p), c.wal) << c.line;
        EXPECT_EQ(isPakPath(p), c.pak) << c.line;
    }
    EXPECT_TRUE(isBmpPath("/a/B.Bmp"));

    // Arguments form one command line, as a path with blanks typed without quotes splits.
    using V = std::vector<std::string>;
    // Arguments are joined with single spaces. An empty first argument therefore leaves a leading
    // blank, and a quoted path split in two is rejoined before its quotes are stripped.
    EXPECT_EQ(commandLineFromArgs(V{}), "");
    EXPECT_EQ(commandLineFromArgs(V{"/tmp/x.wal"}), "/tmp/x.wal");
    EXPECT_EQ(commandLineFromArgs(V{"/tmp/my", "x.wal"}), "/tmp/my x.wal");
    EXPECT_EQ(commandLineFromArgs(V{"", "x.wal"}), " x.wal");
    EXPECT_TRUE(isWalPath(pathFromCommandLine(commandLineFromArgs(V{"\"/tmp/my", "x.wal\""}))));
}
