/*
 * Implements vector and 4 x 4 matrix arithmetic on TVector4 and TMatrix4, with intermediate sums
 * in double and results stored as float. SolveLinear does Gaussian elimination. MatrixInvert
 * builds the inverse from four SolveLinear calls, and InverseTransformDirection builds on
 * MatrixInvert. SolveLinear and MatrixInvert write the file-level singular flag that
 * LastSolveWasSingular reads. MatrixCompose builds a matrix from rotations, scale and translation,
 * and MatrixDecompose peels those factors off again in reverse order.
 */
#include "orvik/foundation/core/Algebra.h"

#include <cmath>
#include <numbers>

namespace orvik {

namespace {
constexpr int Dim = 4;
// Written by SolveLinear and MatrixInvert and reset at the start of each SolveLinear, so it
// reflects only the most recent call.
bool gSingular = false;
// MatrixCompose and MatrixDecompose take and report angles in degrees, while the rotation builders
// take radians.
constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
} // namespace

void MakeVector(TVector4& r, double x, double y, double z)
{
    // Points get w = 1, so MatrixTransform applies a translation to them.
    r = TVector4{float(x), float(y), float(z), 1.0f};
}

void VectorMin(const TVector4& a, const TVector4& b, TVector4& r)
{
    TVector4 t;
    t.x = a.x < b.x ? a.x : b.x;
    t.y = a.y < b.y ? a.y : b.y;
    t.z = a.z < b.z ? a.z : b.z;
    // w is set to 1 whatever the inputs' w, as in MakeVector.
    t.w = 1.0f;
    r = t;
}

void VectorMax(const TVector4& a, const TVector4& b, TVector4& r)
{
    TVector4 t;
    t.x = a.x <= b.x ? b.x : a.x;
    t.y = a.y <= b.y ? b.y : a.y;
    t.z = a.z <= b.z ? b.z : a.z;
    t.w = 1.0f;
    r = t;
}

float VectorLength(const TVector4& a)
{
    // Only x, y and z count; w is ignored.
    double x = a.x, y = a.y, z = a.z;
    return float(std::sqrt(x * x + y * y + z * z));
}

float PointDistance(const TVector4& a, const TVector4& b)
{
    double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

bool VectorsMatch(const TVector4& a, const TVector4& b)
{
    // The tolerance is 0.001 on each axis, not on the distance: (0, 0, 0) and (0.0009, 0.0009,
    // 0.0009) match although they are about 0.00156 apart.
    return std::fabs(double(a.x) - b.x) <= 0.001 && std::fabs(double(a.y) - b.y) <= 0.001 &&
           std::fabs(double(a.z) - b.z) <= 0.001;
}

void VectorCross(const TVector4& a, const TVector4& b, TVector4& r)
{
    double x = double(a.y) * b.z - double(a.z) * b.y;
    double y = double(a.z) * b.x - double(a.x) * b.z;
    double z = double(a.x) * b.y - double(a.y) * b.x;
    // Only x, y and z are written; r.w keeps its previous value, as in VectorSub, VectorSum and
    // VectorScale.
    r.x = float(x);
    r.y = float(y);
    r.z = float(z);
}

float VectorDot(const TVector4& a, const TVector4& b)
{
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

void VectorSub(const TVector4& a, const TVector4& b, TVector4& r)
{
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    r.x = x;
    r.y = y;
    r.z = z;
}

void VectorSum(const TVector4& a, const TVector4& b, TVector4& r)
{
    float x = a.x + b.x, y = a.y + b.y, z = a.z + b.z;
    r.x = x;
    r.y = y;
    r.z = z;
}

void VectorScale(const TVector4& a, TVector4& r, double f)
{
    float x = float(a.x * f), y = float(a.y * f), z = float(a.z * f);
    r.x = x;
    r.y = y;
    r.z = z;
}

float VectorNormalize(TVector4& a)
{
    double x = a.x, y = a.y, z = a.z;
    double len = std::sqrt(x * x + y * y + z * z);
    // A zero vector is left as it is and reports length 0 instead of being divided by zero.
    if (len == 0.0)
        return 0.0f;
    a.x = float(x / len);
    a.y = float(y / len);
    a.z = float(z / len);
    // Returns the length the vector had before it was normalized.
    return float(len);
}

void MatrixIdentity(TMatrix4& m)
{
    m = TMatrix4{};
    for (int i = 0; i < Dim; ++i)
        m.at(i, i) = 1.0f;
}

void MatrixTranslation(TMatrix4& m, double x, double y, double z)
{
    MatrixIdentity(m);
    m.at(0, 3) = float(x);
    m.at(1, 3) = float(y);
    m.at(2, 3) = float(z);
}

void MatrixScaling(TMatrix4& m, double x, double y, double z)
{
    m = TMatrix4{};
    m.at(0, 0) = float(x);
    m.at(1, 1) = float(y);
    m.at(2, 2) = float(z);
    m.at(3, 3) = 1.0f;
}

void MatrixRotateX(TMatrix4& m, double a)
{
    float c = float(std::cos(a)), s = float(std::sin(a));
    MatrixIdentity(m);
    m.at(1, 1) = c;
    // With these signs M * v turns +y toward -z: a = pi/2 maps (0, 1, 0) to (0, 0, -1). By the
    // same pattern RotateY turns +x toward +z and RotateZ turns +x toward -y.
    m.at(1, 2) = s;
    m.at(2, 1) = -s;
    m.at(2, 2) = c;
}

void MatrixRotateY(TMatrix4& m, double a)
{
    float c = float(std::cos(a)), s = float(std::sin(a));
    MatrixIdentity(m);
    m.at(0, 0) = c;
    m.at(0, 2) = -s;
    m.at(2, 0) = s;
    m.at(2, 2) = c;
}

void MatrixRotateZ(TMatrix4& m, double a)
{
    float c = float(std::cos(a)), s = float(std::sin(a));
    MatrixIdentity(m);
    m.at(0, 0) = c;
    m.at(0, 1) = s;
    m.at(1, 0) = -s;
    m.at(1, 1) = c;
}

void MatrixProduct(const TMatrix4& a, const TMatrix4& b, TMatrix4& r)
{
    TMatrix4 t;
    for (int i = 0; i < Dim; ++i)
        for (int j = 0; j < Dim; ++j) {
            double s = 0;
            for (int k = 0; k < Dim; ++k)
                s += double(a.at(i, k)) * b.at(k, j);
            t.at(i, j) = float(s);
        }
    r = t;
}

// Indexes 0 to 2 select x, y and z; 3 and any other index select w, so the matrix loops can
// address vector components by number.
static float& comp(TVector4& v, int i)
{
    switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}
static float comp(const TVector4& v, int i)
{
    switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}

void MatrixTransform(const TMatrix4& m, const TVector4& v, TVector4& r)
{
    TVector4 t;
    for (int i = 0; i < Dim; ++i) {
        double s = 0;
        for (int k = 0; k < Dim; ++k)
            s += double(m.at(i, k)) * comp(v, k);
        comp(t, i) = float(s);
    }
    r = t;
}

void MatrixGetColumn(const TMatrix4& m, int c, TVector4& r)
{
    // The 1-based column number becomes the 0-based index that at() uses.
    int j = c - 1;
    TVector4 t{m.at(0, j), m.at(1, j), m.at(2, j), m.at(3, j)};
    r = t;
}

void MatrixFromColumns(const TVector4& c1, const TVector4& c2, const TVector4& c3, const TVector4& c4,
                       TMatrix4& m)
{
    const TVector4 cols[4] = {c1, c2, c3, c4};
    for (int j = 0; j < Dim; ++j)
        for (int i = 0; i < Dim; ++i)
            m.at(i, j) = comp(cols[j], i);
}

bool SolveLinear(const TMatrix4& m, const TVector4& b, TVector4& x)
{
    double a[Dim][Dim];
    double rhs[Dim];
    // Works on double copies, so m and b stay unchanged and x may be the same object as b.
    for (int i = 0; i < Dim; ++i) {
        for (int j = 0; j < Dim; ++j)
            a[i][j] = m.at(i, j);
        rhs[i] = comp(b, i);
    }
    gSingular = false;
    for (int k = 0; k < Dim; ++k) {
        int best = k;
        // Partial pivoting: the row with the largest magnitude in column k, at or below the
        // diagonal, becomes the pivot row.
        double bestMag = std::fabs(a[k][k]);
        for (int i = k + 1; i < Dim; ++i)
            if (std::fabs(a[i][k]) > bestMag) {
                best = i;
                bestMag = std::fabs(a[i][k]);
            }
        // Written as a negated >= so that a NaN pivot also counts as singular.
        if (!(bestMag >= 1e-10)) {
            gSingular = true;
            x = b;
            return false;
        }
        if (best != k) {
            // Columns left of k are already eliminated, so the swap starts at column k.
            for (int j = k; j < Dim; ++j)
                std::swap(a[k][j], a[best][j]);
            std::swap(rhs[k], rhs[best]);
        }
        double p = a[k][k];
        // The pivot row is divided by its pivot; a[k][k] itself is not updated and is treated as 1
        // in back substitution.
        for (int j = k + 1; j < Dim; ++j)
            a[k][j] /= p;
        rhs[k] /= p;
        // Rows below subtract f times the pivot row, which clears column k; those zeros are never
        // stored, because later steps read only columns right of k.
        for (int i = k + 1; i < Dim; ++i) {
            double f = a[i][k];
            for (int j = k + 1; j < Dim; ++j)
                a[i][j] -= f * a[k][j];
            rhs[i] -= f * rhs[k];
        }
    }
    double sol[Dim];
    // Back substitution needs no division, since each diagonal was normalized to 1.
    for (int i = Dim - 1; i >= 0; --i) {
        double s = rhs[i];
        for (int j = i + 1; j < Dim; ++j)
            s -= a[i][j] * sol[j];
        sol[i] = s;
    }
    for (int i = 0; i < Dim; ++i)
        comp(x, i) = float(sol[i]);
    return true;
}

bool MatrixInvert(const TMatrix4& m, TMatrix4& r)
{
    TMatrix4 t;
    // Column j of the inverse is the solution of M * x = e_j, the j-th unit vector.
    for (int j = 0; j < Dim; ++j) {
        TVector4 e{}, col{};
        comp(e, j) = 1.0f;
        if (!SolveLinear(m, e, col)) {
            MatrixIdentity(r);
            // On success the flag is left false by the last SolveLinear.
            gSingular = true;
            return false;
        }
        for (int i = 0; i < Dim; ++i)
            t.at(i, j) = comp(col, i);
    }
    r = t;
    return true;
}

bool LastSolveWasSingular() { return gSingular; }

void TransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r)
{
    // Transforming both v and the origin and subtracting cancels the translation: with a
    // translation by (5, 0, 0), v = (1, 2, 3, 1) gives p = (6, 2, 3), o = (5, 0, 0) and r = (1, 2,
    // 3).
    TVector4 p, o{0, 0, 0, 1};
    MatrixTransform(m, v, p);
    MatrixTransform(m, o, o);
    TVector4 t{p.x - o.x, p.y - o.y, p.z - o.z, 1.0f};
    r = t;
}

void InverseTransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r)
{
    TMatrix4 inv;
    // A singular m makes inv the identity, so r then holds v's x, y and z with w = 1.
    MatrixInvert(m, inv);
    TransformDirection(inv, v, r);
}

void MatrixCompose(TMatrix4& m, double rx, double ry, double rz, double sx, double sy, double sz, double tx,
                   double ty, double tz)
{
    TMatrix4 t, r, s;
    // Multiplying on the right in the order Ry, Rx, Rz, S means a point is scaled first and
    // translated last; MatrixProduct allows t to be both input and output.
    MatrixTranslation(t, tx, ty, tz);
    MatrixRotateY(r, ry * DegToRad);
    MatrixProduct(t, r, t);
    MatrixRotateX(r, rx * DegToRad);
    MatrixProduct(t, r, t);
    MatrixRotateZ(r, rz * DegToRad);
    MatrixProduct(t, r, t);
    MatrixScaling(s, sx, sy, sz);
    MatrixProduct(t, s, m);
}

void MatrixDecompose(const TMatrix4& m, float& rx, float& ry, float& rz, float& sx, float& sy, float& sz,
                     float& tx, float& ty, float& tz, TMatrix4& rest)
{
    TMatrix4 l = m, t;
    TVector4 c;
    // The scale factors are the lengths of the first three columns, with all four rows counted.
    MatrixGetColumn(l, 1, c);
    sx = VectorLength(c);
    MatrixGetColumn(l, 2, c);
    sy = VectorLength(c);
    MatrixGetColumn(l, 3, c);
    sz = VectorLength(c);
    // A zero scale multiplies its column by 1 instead of dividing by zero.
    auto inv = [](float s) { return s == 0.0f ? 1.0 : 1.0 / s; };
    MatrixScaling(t, inv(sx), inv(sy), inv(sz));
    MatrixProduct(l, t, l);

    // Rotations come off in the reverse of MatrixCompose's order: Z first, then X, then Y. Each
    // angle comes from atan2 of two elements, that rotation is multiplied in on the right, and its
    // negation in degrees is reported. For l = Rz(t) this reads a = -t, and Rz(t) * Rz(-t) leaves
    // the identity.
    double a = std::atan2(double(l.at(1, 0)), double(l.at(0, 0)));
    MatrixRotateZ(t, a);
    MatrixProduct(l, t, l);
    rz = float(-a * RadToDeg);

    a = std::atan2(double(l.at(2, 1)), double(l.at(1, 1)));
    MatrixRotateX(t, a);
    MatrixProduct(l, t, l);
    rx = float(-a * RadToDeg);

    a = std::atan2(double(l.at(0, 2)), double(l.at(2, 2)));
    MatrixRotateY(t, a);
    MatrixProduct(l, t, l);
    ry = float(-a * RadToDeg);

    // The translation is read from column 3 after the rotations are removed; rest is what is left
    // once T(-t) is multiplied in on the right.
    tx = l.at(0, 3);
    ty = l.at(1, 3);
    tz = l.at(2, 3);
    MatrixTranslation(t, -tx, -ty, -tz);
    MatrixProduct(l, t, rest);
}

} // namespace orvik
