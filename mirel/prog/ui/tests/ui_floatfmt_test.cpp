/*
 * Checks FormatFloat against picture strings, that its output and TextToFloat use a point in any
 * locale, which texts the strict parsers refuse, and half-even rounding.
 */
#include <gtest/gtest.h>

#include "mirel/prog/ui/core/FloatFmt.h"
#include "testsupport/testsupport.h"

using namespace mirel;

TEST(FloatFmt, PicturesWithSections)
{
    // Sections split by ';' format positive, negative and zero values: an empty negative section
    // falls back to the positive one with a minus sign, "#" drops a leading zero as in ".25", ","
    // groups thousands and quoted text is copied.
    struct Case {
        const char* picture;
        long double value;
        const char* expected;
    } cases[] = {
        {"", 100000, "100000"},
        {"", 0.1L, "0.1"},
        {"", -2.5L, "-2.5"},
        {"0.00", 0.1L, "0.10"},
        {"0.00", 2.346L, "2.35"},
        {"###.##;;0", 0, "0"},
        {"###.##;;0", 12.5L, "12.5"},
        {"###.##;;0", -12.5L, "-12.5"},
        {"###.##", 0.25L, ".25"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", -1234, "-1,234"},
        {"0;(0)", -5, "(5)"},
        {"0 \"px\"", 12, "12 px"},
        {"000", 7, "007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture << " " << double(c.value);
}

// Fields show what they read back: a point, also where the user's language writes a comma.
TEST(FloatFmt, APointWhateverTheLocale)
{
    testsupport::ScopedCommaLocale comma;
    if (!comma.available())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(FormatFloat("", -24.5L), "-24.5");
    EXPECT_EQ(FormatFloat("", 1.25e20L), "1.25E20");
    EXPECT_EQ(FormatFloat("0.00", 2.346L), "2.35");
    // Formatting 0.1 and parsing it back gives exactly 0.1.
    EXPECT_EQ(double(*TextToFloat(FormatFloat("", 0.1L))), 0.1);
}

TEST(FloatFmt, TextConversions)
{
    EXPECT_EQ(*TextToFloat("1e5"), 100000);
    EXPECT_EQ(*TextToFloat("+1.5"), 1.5);
    EXPECT_EQ(*TextToFloat("-.5"), -0.5);
    // Lone signs, incomplete exponents, a second point, a comma, and inf or nan are all refused.
    for (const char* bad : {"", "-", "+", "1e", "e5", "1.2.3", "abc", "1,5", "--1", "inf", "nan"})
        EXPECT_FALSE(TextToFloat(bad).has_value()) << bad;

    EXPECT_EQ(*TextToInt("+12"), 12);
    // TextToInt takes the full 32-bit range, so -2147483648 parses while 2147483648 does not.
    EXPECT_EQ(*TextToInt("-2147483648"), -2147483648LL);
    for (const char* bad : {"", "-", "+", "2147483648", "1.0", "+-5", "12a"})
        EXPECT_FALSE(TextToInt(bad).has_value()) << bad;
}

TEST(FloatFmt, RoundHalfEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(1.4999L), 1);
}
