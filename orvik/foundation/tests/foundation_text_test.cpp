/*
 * Tests the parameter text formatter, two helpers for wrapping 32-bit tick counts, and the
 * line-oriented script scanner. TTextFormatter replaces each %%[name] marker with the matching
 * Name=value entry from Values and reports a malformed marker through its Prompts. The scanner
 * works on global state set by LoadScript. GetToken fills Token and advances ScriptLine and
 * EndOfScript, and its argument says whether it may move on to a later line.
 */
#include <gtest/gtest.h>

#include "orvik/foundation/core/ScriptScan.h"
#include "orvik/foundation/core/TextFmt.h"
#include "platform/core/prompts.h"

using namespace orvik;

TEST(TextFormatter, Parameters)
{
    TTextFormatter f;
    f.Values = {"Name=Cube", "Size=12"};
    // Marker names ignore spaces and case, and a missing name is replaced by nothing.
    EXPECT_EQ(f.Format("a %%[Name] b"), "a Cube b");
    EXPECT_EQ(f.Format("a %%[ Na me ] b"), "a Cube b");
    EXPECT_EQ(f.Format("%%[name]%%[SIZE]%%[missing]!"), "Cube12!");
    EXPECT_EQ(f.Format("no parameters"), "no parameters");
    // Long text after a parameter is kept whole.
    std::string tail(1000, 't');
    EXPECT_EQ(f.Format("%%[Size]" + tail), "12" + tail);

    plat::ScriptedPrompts prompts;
    f.Prompts = &prompts;
    // An unterminated marker is left as written, recorded in LastError and shown once through the
    // prompts.
    EXPECT_EQ(f.Format("x %%[Name"), "x %%[Name");
    EXPECT_EQ(f.LastError, "Invalid parameter format found");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Invalid parameter format found");

    f.Enabled = false;
    EXPECT_EQ(f.Format("%%[Name]"), "%%[Name]");
    // The difference wraps modulo 2^32, so going from 4294967295 to 4 is 5 ticks.
    EXPECT_DOUBLE_EQ(TimerTickDifference(4294967295u, 4u), 5.0);
    EXPECT_DOUBLE_EQ(TimerTickDifference(4u, 4294967295u), 4294967291.0);
    EXPECT_DOUBLE_EQ(UnsignedToFloat(0xFFFFFFFFu), 4294967295.0);
}

namespace {
void load(const std::string& text)
{
    TMemoryStream m(std::vector<std::uint8_t>(text.begin(), text.end()));
    LoadScript(m);
}
std::string error(bool cross)
{
    try {
        GetToken(cross);
    } catch (const EScriptError& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(ScriptScanner, TokensLinesAndComments)
{
    load("points frame\n3");
    EXPECT_TRUE(GetToken(true));
    EXPECT_EQ(Token, "points");
    EXPECT_TRUE(TokenAvailable());
    EXPECT_TRUE(GetToken(false));
    EXPECT_EQ(Token, "frame");
    EXPECT_FALSE(TokenAvailable());
    EXPECT_EQ(error(false), "Line 1 is incomplete");
    EXPECT_TRUE(GetToken(true));
    EXPECT_EQ(Token, "3");
    EXPECT_EQ(ScriptLine, 2);
    EXPECT_FALSE(GetToken(true));
    EXPECT_TRUE(EndOfScript);

    load("a;b\n# note\r\n\n\nc");
    GetToken(true);
    EXPECT_EQ(Token, "a");
    EXPECT_FALSE(TokenAvailable());
    GetToken(true);
    EXPECT_EQ(Token, "c");
    // Both ; and # start a comment that runs to the end of the line.
    EXPECT_EQ(ScriptLine, 3); // a run of line feeds counts once

    load("x\n\n\n");
    GetToken(true);
    // Trailing line feeds still yield true, with EndOfScript set.
    EXPECT_TRUE(GetToken(true)); // ran off the end while skipping
    EXPECT_TRUE(EndOfScript);

    load(std::string(127, 'k') + " " + std::string(128, 'm'));
    EXPECT_TRUE(GetToken(true));
    EXPECT_EQ(Token.size(), 127u);
    // A 127-character token is accepted, but the 128-character one is too large.
    EXPECT_EQ(error(false), "Token too large on line 1");

    load("a ; comment");
    GetToken(true);
    EXPECT_EQ(error(false), "Line 1 is incomplete");
}
