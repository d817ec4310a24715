// Typed field values: what each kind of field takes, what a text that is no number stands for,
// and that every refusal names the field.
#include "level-editor/common/vcore/fieldvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

using namespace vantor;

namespace {

struct Case {
    TFieldKind kind;
    const char* text;
    std::optional<double> value; // none: refused
};

} // namespace

TEST(FieldValues, EachKindTakesItsRangeAndRefusesTheRest)
{
    using K = TFieldKind;
    const Case cases[] = {
        // Positions: within the world; no number is 0 as it always was.
        {K::Coordinate, "128", 128}, {K::Coordinate, " -4096 ", -4096}, {K::Coordinate, "4096", 4096},
        {K::Coordinate, "4096.5", {}}, {K::Coordinate, "1e300", {}}, {K::Coordinate, "1e400", {}},
        {K::Coordinate, "abc", 0}, {K::Coordinate, "", 0}, {K::Coordinate, "inf", 0}, {K::Coordinate, "-0", 0},
        // Sizes: no number, zero, a mirror or more than the world are refused.
        // Below 2 a brush would be made 2 thick: that is refused, as the message says.
        {K::Size, "64", 64}, {K::Size, "2", 2}, {K::Size, "2.5", 2.5}, {K::Size, "8192", 8192}, {K::Size, "1e30", {}},
        {K::Size, "8192.01", {}}, {K::Size, "0", {}}, {K::Size, "-64", {}}, {K::Size, "abc", {}},
        {K::Size, "", {}}, {K::Size, "0.001", {}}, {K::Size, "0.4", {}}, {K::Size, "1.99", {}},
        // Group size factors.
        {K::GroupSize, "2", 2}, {K::GroupSize, "0.5", 0.5}, {K::GroupSize, "128", 128}, {K::GroupSize, "1e308", {}},
        {K::GroupSize, "0.000", {}}, {K::GroupSize, "-1", {}}, {K::GroupSize, "abc", {}},
        // Angles turn by whole turns: any finite number.
        {K::Angle, "720", 720}, {K::Angle, "-45.5", -45.5}, {K::Angle, "abc", 0}, {K::Angle, "1e400", {}},
        {K::Shear, "0.5", 0.5}, {K::Shear, "-64", -64}, {K::Shear, "65", {}}, {K::Shear, "x", 0},
        // Texture and paste scales: 0 and no number stay what the setters make of them.
        {K::Scale, "0.25", 0.25}, {K::Scale, "-1", -1}, {K::Scale, "0", 0}, {K::Scale, "abc", 1},
        {K::Scale, "1E300", {}}, {K::Scale, "1e-300", {}}, {K::Scale, "1000", 1000}, {K::Scale, "-1001", {}},
        // Whole numbers: what is no whole number gives 0 as before, one too large for 32 bits
        // is refused (it gave 0), hexadecimal is read as the files have it.
        {K::WholeAngle, "90", 90}, {K::WholeAngle, "abc", 0}, {K::WholeAngle, "1.5", 0},
        {K::WholeAngle, "99999999999", {}}, {K::WholeAngle, "-2147483648", -2147483648.0},
        {K::WholeAngle, "-2147483649", {}},
        {K::WholeOffset, "8192", 8192}, {K::WholeOffset, "-8193", {}}, {K::WholeOffset, "1e3", 0},
        {K::WholeOffset, "x", 0},
        {K::TextureShift, "2147483647", 2147483647.0}, {K::TextureShift, "2147483648", {}},
        {K::TextureShift, "$10", 16}, {K::TextureShift, "0x7FFFFFFF", 2147483647.0}, {K::TextureShift, "-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" kind " + std::to_string(int(c.kind)));
        if (c.value) {
            const double v = FieldValue(c.text, c.kind, "the field");
            EXPECT_EQ(v, *c.value);
            EXPECT_FALSE(std::signbit(v) && v == 0) << "no negative zero";
        } else {
            try {
                (void)FieldValue(c.text, c.kind, "size x");
                ADD_FAILURE() << "taken";
            } catch (const EFieldError& e) {
                const std::string m = e.what();
                EXPECT_EQ(m.rfind("size x must be ", 0), 0u) << m;
                EXPECT_NE(m.find(std::string("\"") + c.text + "\""), std::string::npos) << m;
            }
        }
    }
}

TEST(FieldValues, AVectorNamesTheAxisThatIsRefused)
{
    const TVec3 v = FieldVector("1", "abc", "-3", TFieldKind::Coordinate, "translate");
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, -3);
    for (const auto& [x, y, z, axis] : {std::tuple{"1e30", "0", "0", "x"}, std::tuple{"0", "1e30", "0", "y"},
                                        std::tuple{"0", "0", "1e30", "z"}}) {
        try {
            (void)FieldVector(x, y, z, TFieldKind::Coordinate, "translate");
            ADD_FAILURE() << axis;
        } catch (const EFieldError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string("translate ") + axis + " must be", 0), 0u) << e.what();
        }
    }
}
