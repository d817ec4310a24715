/*
 * Checks the numeric core: the sine table, rounding rules, vector and 3x3 matrix arithmetic, the
 * rotation conventions, and the text forms numbers take. The number-text tests compare FloatToStr,
 * FormatFixedSignificant and the Exact writers character by character. They also require
 * StrToDouble and StrToVector to read those texts back. Here expectVec defaults to a zero
 * tolerance, so its checks are exact unless a tolerance is passed.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/vector.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

constexpr double kPi = 3.14159265358979323846;

void expectVec(const TVec3& v, double x, double y, double z, double tol = 0)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

std::string convertMessage(const std::string& text)
{
    try {
        StrToVector(text);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(SineTable, MatchesTheLibrarySineAndIsExactAtQuarterTurns)
{
    for (int i = 0; i < 360; ++i)
        EXPECT_NEAR(SinDeg(i), std::sin(i * kPi / 180), 1e-15) << i;
    EXPECT_EQ(SinDeg(0), 0.0);
    EXPECT_EQ(SinDeg(90), 1.0);
    EXPECT_EQ(SinDeg(180), 0.0);
    EXPECT_EQ(SinDeg(270), -1.0);
    EXPECT_EQ(SinDeg(-90), -1.0);
    EXPECT_EQ(SinDeg(450), 1.0);
    EXPECT_EQ(SinDeg(360), 0.0);
    EXPECT_EQ(CosDeg(90), 0.0);
    EXPECT_EQ(CosDeg(270), 0.0);
    EXPECT_EQ(CosDeg(0), 1.0);
    EXPECT_EQ(CosDeg(180), -1.0);
    // Huge angles (from a damaged file) come into range at once.
    EXPECT_EQ(SinDeg(INT_MAX), SinDeg(INT_MAX % 360));
    EXPECT_EQ(SinDeg(INT_MIN), SinDeg(INT_MIN % 360 + 360));
    // cos x equals sin(90 - x). The difference is taken in long long because 90 - INT_MIN
    // overflows int, and it reduces to 218.
    EXPECT_EQ(CosDeg(INT_MIN), SinDeg(static_cast<int>((90LL - INT_MIN) % 360)));
}

TEST(Rounding, RoundCoordIsHalfAwayFromZero)
{
    struct Case {
        double x;
        long long r;
    } cases[] = {{0.004, 0}, {-0.009, 0}, {0.01, 0}, {0.5, 1},     {-0.5, -1},    {-1.49, -1},
                 {2.5, 3},   {-2.5, -3}, {1.4999, 1}, {4095.6, 4096}, {-4095.5, -4096}, {0, 0}};
    // Ties go away from zero: 2.5 gives 3, and -4095.5 gives -4096.
    for (const Case& c : cases)
        EXPECT_EQ(RoundCoord(c.x), c.r) << c.x;
    // NaN rounds to 0, and a value far beyond the integer range stays positive.
    EXPECT_EQ(RoundCoord(NAN), 0);
    EXPECT_GT(RoundCoord(1e300), 0);
}

TEST(Rounding, RadToDegRoundTiesToEven)
{
    // RadToDegRound rounds ties to the even neighbour: 0.5 degrees gives 0, and 1.5 and 2.5 both
    // give 2.
    EXPECT_EQ(RadToDegRound(0.5 * kPi / 180), 0);
    EXPECT_EQ(RadToDegRound(1.5 * kPi / 180), 2);
    EXPECT_EQ(RadToDegRound(2.5 * kPi / 180), 2);
    EXPECT_EQ(RadToDegRound(-kPi / 2), -90);
    EXPECT_EQ(RadToDegRound(DegToRad(123)), 123);
    EXPECT_EQ(RoundEven(0.5), 0);
    EXPECT_EQ(RoundEven(1.5), 2);
    EXPECT_EQ(RoundEven(-2.5), -2);
}

TEST(Vectors, Arithmetic)
{
    TVec3 a{1, 2, 3}, b{4, 5, 6};
    expectVec(VectorAdd(a, b), 5, 7, 9);
    expectVec(VectorSubtract(a, b), -3, -3, -3);
    expectVec(ScaleVector(a, 2), 2, 4, 6);
    EXPECT_EQ(DotProduct(a, b), 32);
    expectVec(CrossProduct(AxisX(), AxisY()), 0, 0, 1);
    // (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    expectVec(CrossProduct(a, b), -3, 6, -3);
    EXPECT_EQ(TripleProduct(AxisX(), AxisY(), AxisZ()), 1);
    EXPECT_EQ(VectorLength({3, 4, 12}), 13);
    TVec3 n{0, 3, 4};
    NormalizeVec(n);
    expectVec(n, 0, 0.6, 0.8, 1e-15);
    // The second argument is a direction: a + 0.5 * b = (3, 4.5, 6), not the midpoint of a and b.
    expectVec(PointAlongRay(a, b, 0.5), 3, 4.5, 6);
    EXPECT_EQ(Distance2D(0, 0, 3, 4), 5);
    // The differences 2, 3 and 6 give a length of 7.
    EXPECT_EQ(Distance3D(1, 1, 1, 3, 4, 7), 7);
    EXPECT_EQ(FloatSign(-0.5f), -1);
    EXPECT_EQ(FloatSign(0.0f), 0);
    EXPECT_EQ(FloatSign(2.0f), 1);
    EXPECT_EQ(MaxDouble(-1, -2), -1);
    EXPECT_EQ(IIf(true, 1, 2), 1);
}

TEST(Vectors, EqualityTests)
{
    // An x difference of 0.0009 still counts as equal, while 0.001 does not.
    EXPECT_TRUE(VectorsEqual({0, 0, 0}, {0.0009, 0, 0}));
    EXPECT_FALSE(VectorsEqual({0, 0, 0}, {0.001, 0, 0}));
    EXPECT_FALSE(PointsEqual({0, 0, 0}, {0, 0, -0.0011}));
    // IsNullVector and IsIdentityMatrix use no tolerance: negative zero is null, but 1e-300 or an
    // off-diagonal 1e-17 is not.
    EXPECT_TRUE(IsNullVector({0, -0.0, 0}));
    EXPECT_FALSE(IsNullVector({0, 1e-300, 0}));
    TMatrix3 m;
    IdentityMatrix(m);
    EXPECT_TRUE(IsIdentityMatrix(m));
    m[1][2] = 1e-17;
    EXPECT_FALSE(IsIdentityMatrix(m));
}

TEST(Matrices, MultiplyTransposeTransform)
{
    TMatrix3 a, b, r, t;
    double v = 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a[i][j] = v;
            b[i][j] = 10 - v;
            v += 1;
        }
    MatrixMultiply(a, b, r);
    // a = [1 2 3;4 5 6;7 8 9], b = [9 8 7;6 5 4;3 2 1]
    EXPECT_EQ(r[0][0], 30);
    EXPECT_EQ(r[1][2], 54);
    EXPECT_EQ(r[2][1], 114);
    TransposeMatrix(a, t);
    EXPECT_EQ(t[0][2], 7);
    EXPECT_EQ(t[2][0], 3);
    // Row vector times matrix: (1,0,0)·a is a's first row.
    expectVec(VectorTransform(AxisX(), a), 1, 2, 3);
    // (1,1,1) times a sums each column: 1+4+7, 2+5+8 and 3+6+9.
    expectVec(VectorTransform({1, 1, 1}, a), 12, 15, 18);
}

TEST(Matrices, RotationDirections)
{
    TMatrix3 m;
    AnglesToMatrix(0, 0, 90, m); // z turn: +x goes to +y
    expectVec(VectorTransform(AxisX(), m), 0, 1, 0);
    AnglesToMatrix(0, 90, 0, m); // y turn, counter-clockwise seen from +y: +z goes to +x
    expectVec(VectorTransform(AxisZ(), m), 1, 0, 0);
    AnglesToMatrix(90, 0, 0, m); // positive x turn takes +y towards -z
    expectVec(VectorTransform(AxisY(), m), 0, 0, -1);
    AnglesToMatrix(0, 360, 0, m);
    EXPECT_TRUE(IsIdentityMatrix(m));

    // The axis form agrees with the three-angle form about each axis (x the other way).
    for (int a : {0, 17, 90, 200, -45}) {
        TMatrix3 ax, ref;
        AxisRotationMatrix(AxisZ(), a, ax);
        AnglesToMatrix(0, 0, a, ref);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ax[i][j], ref[i][j], 1e-15);
        AxisRotationMatrix(AxisY(), a, ax);
        AnglesToMatrix(0, a, 0, ref);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ax[i][j], ref[i][j], 1e-15);
        AxisRotationMatrix(AxisX(), a, ax);
        AnglesToMatrix(-a, 0, 0, ref);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(ax[i][j], ref[i][j], 1e-15);
    }
}

TEST(Matrices, MatrixToAnglesInvertsTheThreeAngleMatrix)
{
    TMatrix3 m;
    TVec3 ang;
    AnglesToMatrix(30, 45, 60, m);
    MatrixToAngles(m, ang);
    expectVec(ang, 30, 45, 60);
    AnglesToMatrix(30, 90, 60, m);
    MatrixToAngles(m, ang);
    expectVec(ang, 0, 90, 0);
    // Every angle triple in the principal ranges comes back exactly.
    for (int a = -179; a <= 180; a += 13)
        for (int b = -89; b <= 89; b += 11)
            for (int g = -179; g <= 180; g += 17) {
                AnglesToMatrix(a, b, g, m);
                MatrixToAngles(m, ang);
                // The check is exact equality, so the whole-number angles that went in must come
                // out unchanged. The steps of 13, 11 and 17 sample x and z over -179 to 180 and y
                // over -89 to 89.
                ASSERT_EQ(ang.x, a) << a << " " << b << " " << g;
                ASSERT_EQ(ang.y, b) << a << " " << b << " " << g;
                ASSERT_EQ(ang.z, g) << a << " " << b << " " << g;
            }
}

TEST(NumberText, FloatToStrShortestGeneralForm)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {64, "64"},
        {-32, "-32"},
        {0.5, "0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1, "0.1"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {4096.000000000001, "4096"},
        {100, "100"},
        // A tie at the 15th digit goes away from zero (1E14 + 0.5 is exact in a double).
        {100000000000000.5, "100000000000001"},
        {-100000000000000.5, "-100000000000001"},
        {999999999999999.5, "1E15"},
    };
    // FloatToStr keeps 15 significant digits, drops trailing zeros, and switches to E notation
    // from 1E15 up and below 0.0001. So 123456789012345 prints in full, while 0.00001 becomes
    // 1E-5. Rounding 999999999999999.5 carries to 1E15 and so into the exponent form.
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
}

TEST(NumberText, FixedWithSignificantDigits)
{
    struct Case {
        double v;
        int sig, dec;
        const char* text;
    } cases[] = {
        {1, 10, 6, "1.000000"},
        {-0.5, 10, 6, "-0.500000"},
        {64, 10, 6, "64.000000"},
        {0.1234567, 10, 6, "0.123457"},
        {123456789.5, 10, 6, "123456789.500000"},
        {1234567.1234567, 10, 6, "1234567.123000"},
        {-0.0000001, 10, 6, "0.000000"},
        {0.0000006, 10, 6, "0.000001"},
        {1, 7, 4, "1.0000"},
        {-2.5, 7, 4, "-2.5000"},
        {1000000.25, 7, 4, "1000000.0000"},
        {0, 7, 4, "0.0000"},
        {12345678.9, 7, 4, "12345680.0000"},
        // Exact ties (1/32, 1/128, 1000000.5 are exact in a double) go away from zero, as
        // rounding a number text always has; the nearest even digit would give 0.0312.
        {0.03125, 7, 4, "0.0313"},
        {-0.03125, 7, 4, "-0.0313"},
        {0.0078125, 10, 6, "0.007813"},
        {1000000.5, 7, 4, "1000001.0000"},
        {0.5, 10, 0, "1"},
        {-0.00005, 7, 4, "-0.0001"},
        // Near ties stay on their side.
        {0.03124999, 7, 4, "0.0312"},
        // A carry adds a digit in front.
        {9.99999999996, 10, 6, "10.000000"},
        {0.99999996, 7, 4, "1.0000"},
        {0.00004, 7, 4, "0.0000"},
    };
    // The value is first cut to sig significant digits and then printed with dec decimals. At 10
    // digits, 1234567.1234567 keeps 1234567.123; at 7, 12345678.9 becomes 12345680. A result that
    // rounds to zero loses its minus sign, so -0.0000001 prints as 0.000000, while -0.00005 rounds
    // to -0.0001.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixedSignificant(c.v, c.sig, c.dec), c.text) << c.v;
    // Very large values still read back.
    EXPECT_NEAR(StrToDouble(FormatFixedSignificant(1.5e12, 10, 6)), 1.5e12, 1);
}

TEST(NumberText, StrToDouble)
{
    struct Good {
        const char* text;
        double v;
    } good[] = {{"1", 1},       {" -2.5 ", -2.5}, {"+3", 3},      {"1e3", 1000}, {"1.5E-2", 0.015},
                {".5", 0.5},    {"5.", 5},        {"\t7\r", 7},   {"-0", 0},     {"1e-400", 0}};
    // Blanks around the number, a leading plus, and digits on only one side of the point are
    // accepted. An underflow such as 1e-400 reads as 0.
    for (const Good& g : good)
        EXPECT_EQ(StrToDouble(g.text), g.v) << g.text;
    // A comma, hex, nan, a lone point, a doubled sign and an overflowing exponent are all
    // rejected, with the given text quoted in the message.
    for (const char* bad : {"", " ", "1,5", "abc", "1e", "--1", "1 2", ".", "e5", "1e400", "0x10", "nan"}) {
        try {
            StrToDouble(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
    EXPECT_EQ(StrToInt(" 42"), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    // A leading $ marks a hexadecimal integer, so "$10" is 16.
    EXPECT_EQ(StrToInt("$10"), 16);
    EXPECT_EQ(StrToIntDef("12x", 0), 0);
    // StrToIntDef returns the default for trailing characters and for a value outside the int
    // range.
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    EXPECT_THROW(StrToInt("1.5"), EConvertError);
}

TEST(NumberText, VectorText)
{
    // Components are written as by FloatToStr and joined with single spaces.
    EXPECT_EQ(VectorToStr({64, -32, 0.5}), "64 -32 0.5");
    EXPECT_EQ(VectorToStr({1, 0.5, -2}), "1 0.5 -2");
    EXPECT_EQ(VectorToStr({1.0, 2.0, 3.0}), "1 2 3");

    struct Case {
        const char* text;
        double x, y, z;
    } cases[] = {
        {" 1 2 3 ", 1, 2, 3}, {"7", 0, 0, 0},   {"5 6", 5, 0, 0},         {"5 6 7", 5, 6, 7},
        {"5 6 7 8", 5, 6, 7}, {"", 0, 0, 0},    {"-1.5 2e2 0.25", -1.5, 200, 0.25},
    };
    // Fields past the third are ignored, and empty text gives the zero vector.
    for (const Case& c : cases)
        expectVec(StrToVector(c.text), c.x, c.y, c.z);
    // A double space makes an empty field, which the message reports as ''.
    EXPECT_EQ(convertMessage("1  2 3"), "'' is not a valid floating point value");
    EXPECT_EQ(convertMessage("1 x 3"), "'x' is not a valid floating point value");
    // What VectorToStr writes, StrToVector reads back exactly.
    TVec3 v{1.0 / 3, -123456.789, 1e-9};
    TVec3 back = StrToVector(VectorToStr(v));
    // The tolerance scales with the largest component, leaving room for the 15-digit rounding of
    // FloatToStr.
    expectVec(back, v.x, v.y, v.z, 1e-14 * 123456.789);
}

// The level files' numbers read back as the very doubles written, in the form of the shorter
// writers wherever those were exact.
TEST(Numbers, ExactFormsReadBackAsTheSameDouble)
{
    const double values[] = {0, 1, -0.5, 64, 1.0 / 3, 0.1 + 0.2, -2.0 / 3 * 1e-7, 123456789.123456789, 1e20,
                             5.551115123125783e-17, 4095.999999999999, 0.12345678901234567, -1234567.1234567};
    for (double v : values) {
        SCOPED_TRACE(v);
        // Both Exact writers must give text that reads back bit for bit. This includes values such
        // as 0.1 + 0.2, which 15 digits would not reproduce.
        EXPECT_EQ(StrToDouble(FloatToStrExact(v)), v) << FloatToStrExact(v);
        EXPECT_EQ(StrToDouble(FixedToStrExact(v, 6)), v) << FixedToStrExact(v, 6);
    }
    EXPECT_EQ(FloatToStrExact(0.5), FloatToStr(0.5));
    EXPECT_EQ(FloatToStrExact(1e20), "1E20");
    // Where 15 digits are not exact, the Exact form uses more: 1/3 takes sixteen 3s, one more than
    // FloatToStr.
    EXPECT_EQ(FloatToStrExact(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FixedToStrExact(0.5, 6), "0.500000");
    EXPECT_EQ(FixedToStrExact(-64, 6), "-64.000000");
    // FixedToStrExact pads to the requested decimals when they are enough, and otherwise writes as
    // many digits as the value needs.
    EXPECT_EQ(FixedToStrExact(1.0 / 3, 6), "0.3333333333333333");
    EXPECT_EQ(CoordToStrExact(10.4), "10.4");
    // CoordToStrExact gives 496 for the double just below 496. Unlike the other two writers, it
    // can move a value one step off a whole number onto that whole number.
    EXPECT_EQ(CoordToStrExact(495.99999999999994), "496");
}
