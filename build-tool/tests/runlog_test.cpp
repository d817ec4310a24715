// Lines of the run window and the log file text.
#include "build-tool/RunLog.h"

#include <gtest/gtest.h>

using namespace tolvh2;
using V = std::vector<std::string>;

TEST(TolvRunLog, LineEndsInOneChunkOrSplit)
{
    struct {
        std::vector<std::string> chunks;
        V items;
    } cases[] = {
        {{"A\r\nB\r\n"}, {"A", "B", ""}},
        {{"A\r", "\nB\r\n"}, {"A", "B", ""}}, // the pair split across two chunks
        {{"A\nB\nC"}, {"A", "B", "C"}},      // LF-only output, as Linux programs write it
        {{"A\n\nB"}, {"A", "", "B"}},         // an empty line stays
        {{"A\r\n\r\nB"}, {"A", "", "B"}},
        {{"50%\r100%\r\n"}, {"50%", "100%", ""}},
        {{"Comp", "iling ", "level\r\n"}, {"Compiling level", ""}}, // a line in pieces grows in place
        {{""}, {""}},
    };
    for (const auto& c : cases) {
        TRunLog log;
        for (const auto& chunk : c.chunks)
            log.AppendOutput(chunk);
        EXPECT_EQ(log.items, c.items) << ::testing::PrintToString(c.chunks);
    }
}

TEST(TolvRunLog, TabsAndZeroBytes)
{
    EXPECT_EQ(ExpandTabs("\tx"), "        x");
    EXPECT_EQ(ExpandTabs("ab\tc"), "ab      c");
    EXPECT_EQ(ExpandTabs("1234567\tx"), "1234567 x");
    EXPECT_EQ(ExpandTabs("12345678\tx"), "12345678        x");
    EXPECT_EQ(ExpandTabs("a\t\tb"), "a               b");

    // A tab whose line arrives in pieces lands on the column of the whole line.
    TRunLog log;
    log.AppendOutput("abcd");
    log.AppendOutput("\tx\r\n");
    EXPECT_EQ(log.items, (V{"abcd    x", ""}));

    const std::uint8_t chunk[] = {'o', 'k', 0, 'h', 'i', 'd'};
    EXPECT_EQ(ChunkText(chunk, sizeof chunk), "ok");
    EXPECT_EQ(ChunkText(chunk, 1), "o");
}

TEST(TolvRunLog, LogTextIsEveryItemWithCrLf)
{
    TRunLog log;
    log.AppendOutput("one\ntwo\r\n");
    EXPECT_EQ(log.LogText(), "one\r\ntwo\r\n\r\n");
    log.Clear();
    EXPECT_EQ(log.LogText(), "");
}

// A line that arrives in pieces of any size, cut anywhere (between a CR and its LF, around
// tabs), gives the lines the same output gives in one piece.
TEST(TolvRunLog, PiecesOfAnySizeGiveTheLinesOfTheWhole)
{
    std::string output;
    for (int i = 0; i < 40; ++i)
        output += "ab\tc" + std::string(std::size_t(i % 9), 'x') + "\t" + std::to_string(i) + (i % 5 == 4 ? "\r\n" : "");
    output += "\r50%\r\n\n\ttail";
    TRunLog whole;
    whole.AppendOutput(output);
    ASSERT_GT(whole.items.size(), 5u);
    for (std::size_t piece = 1; piece <= 64; ++piece) {
        TRunLog log;
        for (std::size_t at = 0; at < output.size(); at += piece)
            log.AppendOutput(std::string_view(output).substr(at, piece));
        EXPECT_EQ(log.items, whole.items) << "pieces of " << piece;
    }
    // The line as ExpandTabs gives it for the whole text of the line.
    std::string first = output.substr(0, output.find('\r'));
    EXPECT_EQ(whole.items[0], ExpandTabs(first));
}
