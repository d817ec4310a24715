/*
 * Pins the behaviour of the numeric helpers: clamping, bit masks and half-to-even rounding. It
 * also covers the string helpers for trimming and trailing numbers, the slash-based path helpers,
 * the integer list's bounds errors and the locale-free Delphi-style Format. Each test calls the
 * helpers directly with fixed inputs.
 */
#include <gtest/gtest.h>

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/StrUtils.h"

using namespace orvik;

TEST(NumUtils, RangesAndRounding)
{
    // With the bounds reversed (min 10, max 0), the value 5 comes back as 10.
    EXPECT_EQ(EnsureRange(5, 10, 0), 10);
    EXPECT_EQ(EnsureRange(-3, 0, 255), 0);
    EXPECT_TRUE(InRange(255, 0, 255));
    EXPECT_FALSE(InRange(256, 0, 255));
    // MaxOfArray takes the last index, not a count: 0 covers one element and 3 covers four.
    const std::int32_t one[] = {-7};
    EXPECT_EQ(MaxOfArray(one, 0), -7);
    const std::int32_t many[] = {3, 9, -1, 9};
    EXPECT_EQ(MaxOfArray(many, 3), 9);
    EXPECT_EQ(MaxWord(65535, 1), 65535);
    std::uint32_t f = 0x10;
    // 0x10 | 0x3 is 0x13, and clearing 0x11 then leaves 0x2. TestBits(0x2, 0x6) is true although
    // bit 0x4 is clear, so one shared bit is enough.
    SetBits(f, 0x3, true);
    EXPECT_EQ(f, 0x13u);
    SetBits(f, 0x11, false);
    EXPECT_EQ(f, 0x2u);
    EXPECT_TRUE(TestBits(f, 0x6));
    // Half to even.
    const std::pair<double, std::int64_t> rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.51, 3}, {-2.6, -3}};
    for (auto [v, r] : rounds)
        EXPECT_EQ(Round(v), r) << v;
}

TEST(StrUtils, TrimmingAndNumbers)
{
    std::string long300 = " " + std::string(299, 'x');
    // A 300-character input loses just its one leading space, so lengths past 255 are handled.
    EXPECT_EQ(TrimLeadingChar(long300, ' ').size(), 299u); // nothing is cut off
    EXPECT_EQ(TrimChar("     ", ' '), "");
    EXPECT_EQ(TrimChar("--a-b--", '-'), "a-b");
    EXPECT_EQ(TrimTrailingChar("ab  ", ' '), "ab");
    EXPECT_EQ(RepeatChar('z', 0), "");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(RemoveWhiteSpace(" a\tb \r\nc "), "abc");

    struct Case {
        const char* text;
        bool ends;
        const char* base;
        int number;
    };
    // Only the final digit run counts: "frame12b3" splits as "frame12b" and 3, and leading zeros
    // drop (007 is 7). An all-digit text leaves an empty base. No digits give false, the whole
    // text and -1.
    const Case cases[] = {{"frame12b3", true, "frame12b", 3}, {"stand007", true, "stand", 7}, {"12", true, "", 12},
                          {"run", false, "run", -1}, {"", false, "", -1}};
    for (const Case& c : cases) {
        std::string base;
        std::int32_t n = 0;
        EXPECT_EQ(SplitTrailingNumber(c.text, base, n), c.ends) << c.text;
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(n, c.number);
        EXPECT_EQ(TrailingNumber(c.text), c.number);
    }
    // Eleven digits exceed the int32 range and raise EConvertError instead of wrapping.
    EXPECT_THROW(TrailingNumber("x99999999999"), EConvertError);
    EXPECT_EQ(StripTrailingNumber("walk10"), "walk");
    EXPECT_EQ(NonDigitPrefix("run2a"), "run");
    // Splits at the first '=' only; without '=' the result is empty.
    EXPECT_EQ(ValueAfterEquals("a=b=c"), "b=c");
    EXPECT_EQ(ValueAfterEquals("none"), "");
    EXPECT_EQ(StrToFloatDef(" 2.5 ", 1), 2.5);
    // Surrounding spaces are accepted, but a comma is no decimal point, so the default comes back,
    // as it does for empty text.
    EXPECT_EQ(StrToFloatDef("2,5", 1), 1);
    EXPECT_EQ(StrToFloatDef("", 7), 7);
}

TEST(FileUtil, PathsUseSlashes)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/models"), "/models/");
    EXPECT_EQ(AddBackslash("/models/"), "/models/");
    // The base name stops at the first dot, and either slash kind ends the folder part. A path
    // ending in a slash has an empty base name.
    EXPECT_EQ(ExtractFileBaseName("/models/ogre.old.mdl"), "ogre");
    EXPECT_EQ(ExtractFileBaseName("c\\models\\ogre.mdl"), "ogre");
    EXPECT_EQ(ExtractFileBaseName("ogre"), "ogre");
    EXPECT_EQ(ExtractFileBaseName("/models/"), "");
    EXPECT_EQ(BackslashesToSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(SlashesToBackslashes("a/b"), "a\\b");
    EXPECT_EQ(ProgramDir().back(), '/');
}

TEST(IntList, IndicesAndErrors)
{
    TIntList l;
    // Add returns the new item's index. After Delete(0) the rest shift down, so index 2 is past
    // the end.
    EXPECT_EQ(l.Add(5), 0);
    EXPECT_EQ(l.Add(-6), 1);
    EXPECT_EQ(l.Add(7), 2);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Items(0), -6);
    EXPECT_THROW(l.Items(2), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
}

TEST(Format, LocaleFreeDelphiFormat)
{
    EXPECT_EQ(Format("%s (*.%s)|*.%s", {"Quake", "mdl", "mdl"}), "Quake (*.mdl)|*.mdl");
    EXPECT_EQ(Format(">Loading Frame %d", {12}), ">Loading Frame 12");
    // %f without precision gives two decimals. %8.2f pads on the left to width 8, and %-4d pads on
    // the right.
    EXPECT_EQ(Format("%.3f|%f|%8.2f|%-4d|", {1.23456, 2.0, -3.14159, 7}), "1.235|2.00|   -3.14|7   |");
    // %x prints upper-case hex, and %.4x zero-pads to four digits, so 10 becomes 000A.
    EXPECT_EQ(Format("%x %.4x %%", {255, 10}), "FF 000A %");
    EXPECT_EQ(Format("%g", {0.1}), "0.1");
    // A string for %d, or too few arguments, raises EConvertError.
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
}
