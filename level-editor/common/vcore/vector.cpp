/*
 * Vector and 3x3 matrix arithmetic for map objects, with every rotation taken in whole degrees.
 * Sines and cosines both come from one 360-entry table built on first use, so equal angles modulo
 * 360 always give identical values. Matrices act on row vectors (v·M), which is why
 * VectorTransform sums down the columns. MatrixToAngles reads back the entries AnglesToMatrix
 * produces and rounds them to whole degrees. The string helpers write and parse the
 * space-separated "x y z" form.
 */
#include "level-editor/common/vcore/vector.h"

#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include <array>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Holds sin of each whole degree 0..359, computed in long double from kPi and narrowed to double
// once.
struct SineTable {
    std::array<double, 360> v{};
    SineTable()
    {
        for (int i = 0; i < 360; ++i)
            v[static_cast<std::size_t>(i)] = static_cast<double>(std::sin((1.0L / 180.0L) * kPi * i));
        v[180] = 0.0; // the computed value is a tiny non-zero number
    }
};

// Filled once, on first use (also safe for other units' static objects).
const SineTable& sine()
{
    static const SineTable table;
    return table;
}

} // namespace

TVec3 SetVector(double x, double y, double z) { return TVec3{x, y, z}; }
TVec3 AxisX() { return {1, 0, 0}; }
TVec3 AxisY() { return {0, 1, 0}; }
TVec3 AxisZ() { return {0, 0, 1}; }

void IdentityMatrix(TMatrix3& m)
{
    // Every entry is zeroed first, so no off-diagonal value from an earlier use survives.
    m = TMatrix3{};
    m[0][0] = m[1][1] = m[2][2] = 1.0;
}

TVec3 VectorAdd(const TVec3& a, const TVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TVec3 VectorSubtract(const TVec3& a, const TVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TVec3 ScaleVector(const TVec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
double DotProduct(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TVec3 CrossProduct(const TVec3& a, const TVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double VectorLength(const TVec3& v) { return std::sqrt(DotProduct(v, v)); }

void NormalizeVec(TVec3& v)
{
    double len = VectorLength(v);
    v.x /= len;
    v.y /= len;
    v.z /= len;
}

double TripleProduct(const TVec3& a, const TVec3& b, const TVec3& c) { return DotProduct(a, CrossProduct(b, c)); }

TVec3 PointAlongRay(const TVec3& a, const TVec3& b, double t) { return {a.x + t * b.x, a.y + t * b.y, a.z + t * b.z}; }

double Distance2D(double x1, double y1, double x2, double y2)
{
    double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double Distance3D(double x1, double y1, double z1, double x2, double y2, double z2)
{
    double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool PointsEqual(const TVec3& a, const TVec3& b) { return VectorsEqual(a, b); }

bool IsNullVector(const TVec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

bool IsIdentityMatrix(const TMatrix3& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != (r == c ? 1.0 : 0.0))
                return false;
    return true;
}

void MatrixMultiply(const TMatrix3& a, const TMatrix3& b, TMatrix3& result)
{
    // The products go into a local first, so result may be the same object as a or b without
    // overwriting inputs still to be read.
    TMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    result = r;
}

void TransposeMatrix(const TMatrix3& m, TMatrix3& result)
{
    // Built in a local so result may be m itself.
    TMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[j][i] = m[i][j];
    result = r;
}

void VectorTransform(const TVec3& v, const TMatrix3& m, TVec3& result)
{
    // Component j is v dotted with column j of m; e.g. v = (1, 0, 0) gives row 0 of m. The
    // temporary lets result alias v.
    TVec3 r{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    result = r;
}

TVec3 VectorTransform(const TVec3& v, const TMatrix3& m)
{
    TVec3 r;
    VectorTransform(v, m, r);
    return r;
}

void AxisRotationMatrix(const TVec3& axis, int angle, TMatrix3& result)
{
    // The axis is used as given, so the formula needs it to be of unit length. With angle 90 the
    // table gives s = 1, c = 0, t = 1. The entries are the transpose of the usual column-vector
    // form (r[0][1] has +s·z), which suits v·M.
    double s = SinDeg(angle), c = CosDeg(angle), t = 1 - c;
    double x = axis.x, y = axis.y, z = axis.z;
    TMatrix3 r;
    r[0][0] = t * x * x + c;
    r[0][1] = t * x * y + s * z;
    r[0][2] = t * x * z - s * y;
    r[1][0] = t * x * y - s * z;
    r[1][1] = t * y * y + c;
    r[1][2] = t * y * z + s * x;
    r[2][0] = t * x * z + s * y;
    r[2][1] = t * y * z - s * x;
    r[2][2] = t * z * z + c;
    result = r;
}

void AnglesToMatrix(int ax, int ay, int az, TMatrix3& result)
{
    double sa = SinDeg(ax), ca = CosDeg(ax);
    double sb = SinDeg(ay), cb = CosDeg(ay);
    double sg = SinDeg(az), cg = CosDeg(az);
    TMatrix3 rz, ry, rx, zy;
    rz[0][0] = cg, rz[0][1] = sg, rz[0][2] = 0;
    rz[1][0] = -sg, rz[1][1] = cg, rz[1][2] = 0;
    rz[2][0] = 0, rz[2][1] = 0, rz[2][2] = 1;
    ry[0][0] = cb, ry[0][1] = 0, ry[0][2] = -sb;
    ry[1][0] = 0, ry[1][1] = 1, ry[1][2] = 0;
    ry[2][0] = sb, ry[2][1] = 0, ry[2][2] = cb;
    rx[0][0] = 1, rx[0][1] = 0, rx[0][2] = 0;
    rx[1][0] = 0, rx[1][1] = ca, rx[1][2] = -sa;
    rx[2][0] = 0, rx[2][1] = sa, rx[2][2] = ca;
    // Row 2 of the product is (sin β, cos β·sin α, cos β·cos α), and column 0 starts with cos
    // γ·cos β, −sin γ·cos β; MatrixToAngles reads β, α and γ back from exactly these entries.
    MatrixMultiply(rz, ry, zy);
    MatrixMultiply(zy, rx, result);
}

void MatrixToAngles(const TMatrix3& m, TVec3& angles)
{
    double s = m[2][0];
    // A matrix from a damaged file may hold a sine a hair outside [-1, 1].
    if (s > 1)
        s = 1;
    else if (s < -1)
        s = -1;
    // β comes from m[2][0] = sin β, so it lies within ±90°; α and γ come from entries that carry a
    // factor cos β, which cancels inside atan2.
    double beta = std::asin(s);
    double alpha, gamma;
    // Only an exact zero cosine takes the second branch, which sets γ to 0 and takes α from
    // m[1][2] and m[0][2].
    if (std::cos(beta) != 0) {
        alpha = std::atan2(m[2][1], m[2][2]);
        gamma = -std::atan2(m[1][0], m[0][0]);
    } else {
        alpha = std::atan2(m[1][2], m[0][2]);
        gamma = 0;
    }
    angles.x = RadToDegRound(alpha);
    angles.y = RadToDegRound(beta);
    angles.z = RadToDegRound(gamma);
}

double SinDeg(int degrees)
{
    // C++ % keeps the sign of the dividend: -90 gives -90, which is moved to 270, and sin 270° =
    // -1.
    int a = degrees % 360;
    if (a < 0)
        a += 360;
    return sine().v[static_cast<std::size_t>(a)];
}

double CosDeg(int degrees)
{
    // 90 - degrees in 64 bits: no overflow for any whole-degree angle.
    long long a = (90LL - degrees) % 360;
    // E.g. degrees = 180: 90 - 180 = -90, moved to 270, and the table gives -1 = cos 180°.
    if (a < 0)
        a += 360;
    return sine().v[static_cast<std::size_t>(a)];
}

double DegToRad(int degrees) { return static_cast<double>(degrees * (1.0L / 180.0L) * kPi); }

std::int32_t RoundEven(double x)
{
    // NaN is mapped to 0 rather than cast.
    if (std::isnan(x))
        return 0;
    // In the default rounding mode nearbyint sends halves to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    double r = std::nearbyint(x);
    // The clamps come before the cast so out-of-range values never reach the float-to-int
    // conversion; 3e9 gives INT32_MAX.
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

int RadToDegRound(double radians)
{
    // In doubles: an angle of exactly 1.5 degrees comes back as exactly 1.5 (and rounds to 2).
    double deg = radians * 180.0 * (1.0 / static_cast<double>(kPi));
    return RoundEven(deg);
}

int FloatSign(float value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

double MaxDouble(double a, double b) { return a > b ? a : b; }

std::int64_t RoundCoord(double x)
{
    if (std::isnan(x))
        return 0;
    // E.g. 0.009 and -0.009 both give 0.
    if (x > -0.01 && x < 0.01)
        return 0;
    // Halves go away from zero here: 2.5 gives 3 and -2.5 gives -3, unlike RoundEven.
    double r = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // 9.2e18 lies just below the int64 limit of about 9.22e18, so anything larger saturates
    // instead of reaching the cast.
    if (r >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string VectorToStr(const TVec3& v)
{
    return FloatToStr(v.x) + " " + FloatToStr(v.y) + " " + FloatToStr(v.z);
}

std::string VectorToStrExact(const TVec3& v)
{
    return FloatToStrExact(v.x) + " " + FloatToStrExact(v.y) + " " + FloatToStrExact(v.z);
}

TVec3 StrToVector(std::string_view text)
{
    // Parts are split on single spaces after trimming. Missing parts stay 0, and "1 2" gives (1,
    // 0, 0) because y is only set once a second space is found. Text after a third space is
    // ignored, and a doubled space hands an empty part to StrToDouble.
    TVec3 r{0, 0, 0};
    std::string s = Trim(text);
    std::size_t p = s.find(' ');
    if (p == std::string::npos)
        return r;
    r.x = StrToDouble(std::string_view(s).substr(0, p));
    s = s.substr(p + 1);
    p = s.find(' ');
    if (p == std::string::npos)
        return r;
    r.y = StrToDouble(std::string_view(s).substr(0, p));
    s = s.substr(p + 1);
    p = s.find(' ');
    r.z = StrToDouble(p == std::string::npos ? std::string_view(s) : std::string_view(s).substr(0, p));
    return r;
}

} // namespace vantor
