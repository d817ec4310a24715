/*
 * Pins the behaviour of the string and path helpers by calling each one directly with literal
 * inputs and comparing the result against literal expected text. The helpers covered are trimming,
 * 1-based slicing and searching, replacing, fixed-width padding, the quoted and Y/N value forms,
 * the version text and the short-path calls. A change in how any helper treats an edge case shows
 * up as a failed expectation.
 */
#include "level-editor/common/vcore/helpers.h"

#include "testsupport/testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vantor;

TEST(Helpers, TrimAndSlices)
{
    // Characters at or below the space code are stripped from both ends. A string made only of
    // blanks, tabs and line ends trims to empty, and the trailing control byte \x01 goes too.
    EXPECT_EQ(Trim(" \t \r\n"), "");
    EXPECT_EQ(Trim("\t a  b \x01"), "a  b");
    EXPECT_EQ(Trim("\xe9x\xe9"), "\xe9x\xe9"); // 8-bit letters are above 32: kept
    // LeftStr and RightStr cut a count past the length down to the whole string instead of
    // failing.
    EXPECT_EQ(LeftStr("abc", 0), "");
    EXPECT_EQ(LeftStr("abc", 5), "abc");
    EXPECT_EQ(RightStr("abc", 9), "abc");
    EXPECT_EQ(RightStr("abcdef", 2), "ef");
    // MidStr counts from 1, so start 2 with length 3 on "abcdef" gives "bcd". A length running
    // past the end stops at the end, and a start past the end gives an empty string.
    EXPECT_EQ(MidStr("abcdef", 2, 3), "bcd");
    EXPECT_EQ(MidStr("abcdef", 5, 10), "ef");
    EXPECT_EQ(MidStr("abc", 7, 1), "");
}

TEST(Helpers, InStr)
{
    struct Case {
        const char* text;
        const char* pattern;
        int pos;
    } cases[] = {
        {"copy <map> to <map>", "<map>", 6},
        {"abc", "", 1},
        {"", "", 0},
        {"", "a", 0},
        {"abc", "C", 0}, // case counts
        {"abc", "abcd", 0},
        {"abc", "c", 3},
    };
    // Positions are 1-based with 0 for no match, and the first match wins: "<map>" starts at the
    // sixth character of "copy <map> to <map>". An empty pattern is found at 1 in non-empty text
    // but gives 0 in empty text.
    for (const Case& c : cases)
        EXPECT_EQ(InStr(c.text, c.pattern), c.pos) << c.text << " / " << c.pattern;
}

TEST(Helpers, PadRight)
{
    // PadRight cuts to the width as well as padding: twenty letters at width 16 keep the first
    // sixteen, and "ab" at width 4 gains two spaces.
    EXPECT_EQ(PadRight("abcdefghijklmnopqrst", 16), "abcdefghijklmnop");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("ab", 0), "");
}

TEST(Helpers, StrReplace)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        bool caseSensitive;
        const char* result;
    } cases[] = {
        {"qbsp <file> <File> <FILE>", "<FILE>", "e1m1", false, "qbsp e1m1 e1m1 e1m1"},
        {"qbsp <file> <File>", "<FILE>", "x", true, "qbsp <file> <File>"},
        {"a|b|", "|", "\r\n", true, "a\r\nb\r\n"},
        {"|", "|", "", true, ""},
        {"aaa", "a", "aa", true, "aaaaaa"},   // inserted text is never scanned again
        {"xAx", "a", "AAA", false, "xAAAx"},
        {"abc", "", "z", true, "abc"},
        {"caf\xc9 CAF\xe9", "caf\xe9", "tea", false, "tea tea"}, // accented letters fold too
    };
    // Without case sensitivity every spelling of "<FILE>" is replaced; with it, none match. Each
    // "a" in "aaa" becomes "aa", giving six letters, and an empty pattern leaves the text
    // unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(StrReplace(c.text, c.pattern, c.replacement, c.caseSensitive), c.result) << c.text;
}

TEST(Helpers, LevelFileValues)
{
    // QuoteStr wraps a value in double quotes and adds one trailing space, so quoted values can be
    // concatenated into a space-separated line.
    EXPECT_EQ(QuoteStr("name") + QuoteStr("start room"), "\"name\" \"start room\" ");
    EXPECT_EQ(BoolToYN(true), "Y");
    EXPECT_EQ(BoolToYN(false), "N");
    // Each false case begins with N or n. The empty string and " N", whose first character is a
    // space, are read as true.
    for (const char* no : {"N", "n", "no", "nonsense"})
        EXPECT_FALSE(YNToBool(no)) << no;
    for (const char* yes : {"Y", "y", "", "x", " N"})
        EXPECT_TRUE(YNToBool(yes)) << yes;
}

TEST(Helpers, VersionText)
{
    int a = -1, b = -1, c = -1, d = -1;
    GetFileVersion(a, b, c, d);
    // The version text is the first three numbers from GetFileVersion joined by dots; the fourth,
    // d, is not part of it.
    EXPECT_EQ(VersionText(), std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c));
    EXPECT_EQ(VersionText(), "2.0.126");
}

TEST(Helpers, ShortPathsTouchNothingAndKeepCase)
{
    testsupport::TempDir dir;
    std::string folder = (dir.path() / "Quake Maps").string();
    std::filesystem::create_directory(folder);
    testsupport::writeText(std::filesystem::path(folder) / "x.x", "user data");

    // A trailing slash is dropped from a folder path but the root "/" is kept, and the folder name
    // keeps its mixed case and its space.
    EXPECT_EQ(ShortFolderPath(folder + "/"), folder);
    EXPECT_EQ(ShortFolderPath(folder), folder);
    EXPECT_EQ(ShortFolderPath("/"), "/");
    // ShortFilePath returns the path unchanged even though no such file exists, and must not
    // create it, as the checks below confirm.
    EXPECT_EQ(ShortFilePath(folder + "/E1M1.Map"), folder + "/E1M1.Map");
    // The user's own "x.x" is neither overwritten nor removed, and no file appears.
    EXPECT_EQ(testsupport::readText(std::filesystem::path(folder) / "x.x"), "user data");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "E1M1.Map"));
}
