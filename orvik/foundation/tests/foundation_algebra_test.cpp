/*
 * Checks the vector and matrix routines of Algebra.h against values worked out by hand. It covers
 * normalising, tolerant comparison, min and max, cross product with aliased operands, column
 * access, point and direction transforms, the sign of the Z rotation, compose and decompose round
 * trips, and inversion and solving together with the flag LastSolveWasSingular reports.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orvik/foundation/core/Algebra.h"

using namespace orvik;

namespace {
void expectMatrixNear(const TMatrix4& a, const TMatrix4& b, float tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}
TMatrix4 identity()
{
    TMatrix4 m;
    MatrixIdentity(m);
    return m;
}
} // namespace

TEST(Algebra, VectorBasics)
{
    TVector4 a{0, 0, 0, 7};
    // A zero-length vector returns length 0 and is left as it was, w included.
    EXPECT_EQ(VectorNormalize(a), 0.0f);
    EXPECT_EQ(a.w, 7.0f);
    EXPECT_EQ(a.x, 0.0f);

    TVector4 v{3, 4, 0, 5};
    EXPECT_FLOAT_EQ(VectorNormalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.w, 5.0f); // component-wise routines keep w

    // The match ignores w and allows a per-component difference between 0.0009 and 0.002, as these
    // two cases bound it.
    EXPECT_TRUE(VectorsMatch(TVector4{1, 2, 3, 0}, TVector4{1.0009f, 2, 3, 9}));
    EXPECT_FALSE(VectorsMatch(TVector4{1, 2, 3, 0}, TVector4{1.002f, 2, 3, 0}));

    TVector4 mn, mx;
    VectorMin(TVector4{1, 5, -2, 3}, TVector4{2, 4, -1, 3}, mn);
    VectorMax(TVector4{1, 5, -2, 3}, TVector4{2, 4, -1, 3}, mx);
    EXPECT_EQ(mn.x, 1);
    EXPECT_EQ(mn.y, 4);
    EXPECT_EQ(mn.z, -2);
    // Both inputs have w 3, yet min and max both come back with w set to 1.
    EXPECT_EQ(mn.w, 1);
    EXPECT_EQ(mx.x, 2);
    EXPECT_EQ(mx.y, 5);
    EXPECT_EQ(mx.z, -1);
    EXPECT_EQ(mx.w, 1);

    TVector4 c{0, 0, 0, 9};
    VectorCross(TVector4{1, 0, 0, 0}, TVector4{0, 1, 0, 0}, c);
    EXPECT_EQ(c.z, 1);
    // The 9 placed in c's w beforehand survives the cross product.
    EXPECT_EQ(c.w, 9);
    // Result may be an operand.
    TVector4 s{1, 2, 3, 4};
    VectorSum(s, s, s);
    EXPECT_EQ(s.z, 6);
    EXPECT_EQ(s.w, 4);
    EXPECT_FLOAT_EQ(PointDistance(TVector4{1, 1, 1, 0}, TVector4{4, 5, 1, 0}), 5.0f);
}

TEST(Algebra, ColumnsAndTransforms)
{
    TMatrix4 t;
    MatrixTranslation(t, 4, 5, 6);
    TVector4 c;
    // Columns are numbered from 1: column 4 holds the translation (4, 5, 6) with 1 below it.
    MatrixGetColumn(t, 4, c);
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.y, 5);
    EXPECT_EQ(c.z, 6);
    EXPECT_EQ(c.w, 1);

    TVector4 p;
    MatrixTransform(t, TVector4{1, 1, 1, 1}, p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.z, 7);
    // A direction ignores the translation.
    TransformDirection(t, TVector4{1, 2, 3, 1}, p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(p.w, 1);

    // Rotation about Z by 90 degrees as defined: rows (cos, sin), (-sin, cos).
    TMatrix4 rz;
    MatrixRotateZ(rz, M_PI / 2);
    MatrixTransform(rz, TVector4{1, 0, 0, 1}, p);
    EXPECT_NEAR(p.x, 0, 1e-6);
    // The vector is multiplied as a column, so p.y = -sin(90°) = -1, and a positive angle turns x
    // towards negative y.
    EXPECT_NEAR(p.y, -1, 1e-6);

    TMatrix4 m, back;
    MatrixFromColumns(TVector4{1, 2, 3, 0}, TVector4{4, 5, 6, 0}, TVector4{7, 8, 9, 0}, TVector4{1, 1, 1, 1}, m);
    EXPECT_EQ(m.at(1, 0), 2);
    EXPECT_EQ(m.at(0, 1), 4);
    // Column 3 is the third input column, (7, 8, 9, 0).
    MatrixGetColumn(m, 3, c);
    EXPECT_EQ(c.y, 8);

    MatrixCompose(m, 0, 0, 0, 2, 3, 4, 1, 1, 1);
    // Scale (2, 3, 4) with translation (1, 1, 1): the inverse direction divides (2, 3, 4) by the
    // scale and drops the translation, giving (1, 1, 1).
    InverseTransformDirection(m, TVector4{2, 3, 4, 1}, p);
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_NEAR(p.z, 1, 1e-6);
    (void)back;
}

TEST(Algebra, ComposeThenDecompose)
{
    struct Case {
        double rx, ry, rz, sx, sy, sz, tx, ty, tz;
        bool exactRest;
    };
    // Angles are in degrees. The first four turn about one axis only, so decomposing must give
    // back the same angles, scales and translation with an identity rest; the last turns about
    // three axes.
    const Case cases[] = {
        {0, 0, 30, 1, 1, 1, 0, 0, 0, true},
        {45, 0, 0, 2, 3, 4, 10, -5, 2, true},
        {0, -60, 0, 1, 1, 1, 0, 0, 7, true},
        {0, 0, -120, 0.5, 0.5, 0.5, 1, 2, 3, true},
        {20, 30, 40, 1, 2, 1, 5, 6, 7, false},
    };
    for (const Case& k : cases) {
        TMatrix4 m, rest;
        MatrixCompose(m, k.rx, k.ry, k.rz, k.sx, k.sy, k.sz, k.tx, k.ty, k.tz);
        // The bottom row is always 0, 0, 0, 1.
        EXPECT_EQ(m.at(3, 0), 0);
        EXPECT_EQ(m.at(3, 3), 1);
        float rx, ry, rz, sx, sy, sz, tx, ty, tz;
        MatrixDecompose(m, rx, ry, rz, sx, sy, sz, tx, ty, tz, rest);
        EXPECT_NEAR(sx, k.sx, 1e-5);
        EXPECT_NEAR(sy, k.sy, 1e-5);
        EXPECT_NEAR(sz, k.sz, 1e-5);
        if (k.exactRest) {
            EXPECT_NEAR(rx, k.rx, 1e-3);
            EXPECT_NEAR(ry, k.ry, 1e-3);
            EXPECT_NEAR(rz, k.rz, 1e-3);
            EXPECT_NEAR(tx, k.tx, 1e-4);
            EXPECT_NEAR(ty, k.ty, 1e-4);
            EXPECT_NEAR(tz, k.tz, 1e-4);
            expectMatrixNear(rest, identity(), 1e-5f);
        } else {
            // Several axes: rest keeps the difference, so rest * compose(values) is the matrix.
            TMatrix4 again, prod;
            MatrixCompose(again, rx, ry, rz, sx, sy, sz, tx, ty, tz);
            MatrixProduct(rest, again, prod);
            expectMatrixNear(prod, m, 1e-4f);
        }
    }
}

TEST(Algebra, SolveAndInvert)
{
    TMatrix4 m;
    MatrixCompose(m, 10, 20, 30, 2, 3, 0.5, 1, 2, 3);
    TMatrix4 inv, prod;
    EXPECT_TRUE(MatrixInvert(m, inv));
    // The flag reads false after a successful inversion.
    EXPECT_FALSE(LastSolveWasSingular());
    MatrixProduct(m, inv, prod);
    expectMatrixNear(prod, identity(), 1e-5f);

    // A system whose first pivot must come from a later row.
    TMatrix4 a{};
    // The expected answer satisfies 2y = 4, x = 5, 3z = 6 and 4w = 8, and the first equation has
    // no x term.
    float vals[16] = {0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4};
    std::copy(vals, vals + 16, a.m);
    TVector4 x;
    EXPECT_TRUE(SolveLinear(a, TVector4{4, 5, 6, 8}, x));
    EXPECT_FLOAT_EQ(x.x, 5);
    EXPECT_FLOAT_EQ(x.y, 2);
    EXPECT_FLOAT_EQ(x.z, 2);
    EXPECT_FLOAT_EQ(x.w, 2);

    // Singular: a defined result and a report.
    TMatrix4 sing{};
    sing.at(0, 0) = 1;
    sing.at(1, 0) = 2;
    TMatrix4 r;
    // The stale 42 shows that a failed inversion overwrites the whole result with the identity.
    r.m[5] = 42;
    EXPECT_FALSE(MatrixInvert(sing, r));
    EXPECT_TRUE(LastSolveWasSingular());
    expectMatrixNear(r, identity(), 0);
    TVector4 b{1, 2, 3, 4}, y{9, 9, 9, 9};
    EXPECT_FALSE(SolveLinear(sing, b, y));
    // On failure y receives the right-hand side b in place of the 9s.
    EXPECT_EQ(y.x, 1);
    EXPECT_EQ(y.w, 4);
}
