#pragma once
// 3-D arithmetic of the model editor: homogeneous vectors of four floats and 4 x 4
// matrices (row order, element (r, c) at 4r + c, vectors are columns: M * v).
// Sums are formed in double precision and stored as floats. Results may alias operands.

namespace orvik {

struct TVector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct TMatrix4 {
    float m[16] = {};
    // Zero-based row and column.
    float& at(int r, int c) { return m[4 * r + c]; }
    float at(int r, int c) const { return m[4 * r + c]; }
};

void MakeVector(TVector4& r, double x, double y, double z);
void VectorMin(const TVector4& a, const TVector4& b, TVector4& r);
void VectorMax(const TVector4& a, const TVector4& b, TVector4& r);
float VectorLength(const TVector4& a);
float PointDistance(const TVector4& a, const TVector4& b);
inline float VectorDist(const TVector4& a, const TVector4& b) { return PointDistance(a, b); }
bool VectorsMatch(const TVector4& a, const TVector4& b);
inline bool VectorNear(const TVector4& a, const TVector4& b) { return VectorsMatch(a, b); }
void VectorCross(const TVector4& a, const TVector4& b, TVector4& r);
float VectorDot(const TVector4& a, const TVector4& b);
void VectorSub(const TVector4& a, const TVector4& b, TVector4& r);
void VectorSum(const TVector4& a, const TVector4& b, TVector4& r);
void VectorScale(const TVector4& a, TVector4& r, double f);
float VectorNormalize(TVector4& a);

void MatrixIdentity(TMatrix4& m);
void MatrixTranslation(TMatrix4& m, double x, double y, double z);
void MatrixScaling(TMatrix4& m, double x, double y, double z);
void MatrixRotateX(TMatrix4& m, double a);
void MatrixRotateY(TMatrix4& m, double a);
void MatrixRotateZ(TMatrix4& m, double a);
void MatrixProduct(const TMatrix4& a, const TMatrix4& b, TMatrix4& r);
void MatrixTransform(const TMatrix4& m, const TVector4& v, TVector4& r);
// Column c counted from 1 (1 to 4).
void MatrixGetColumn(const TMatrix4& m, int c, TVector4& r);
void MatrixFromColumns(const TVector4& c1, const TVector4& c2, const TVector4& c3, const TVector4& c4,
                       TMatrix4& m);

// Solves M * x = b by Gaussian elimination with partial pivoting. A singular matrix
// (pivot below 1e-10) gives x = b, as the identity would, and returns false.
bool SolveLinear(const TMatrix4& m, const TVector4& b, TVector4& x);
// R = inverse of M. A singular M gives the identity and returns false.
bool MatrixInvert(const TMatrix4& m, TMatrix4& r);
// True when the last SolveLinear or MatrixInvert met a singular matrix.
bool LastSolveWasSingular();

void TransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r);
void InverseTransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r);
inline void MatrixTransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r) { TransformDirection(m, v, r); }
inline void MatrixInverseTransformDirection(const TMatrix4& m, const TVector4& v, TVector4& r)
{
    InverseTransformDirection(m, v, r);
}

// M = T(t) * Ry(ry) * Rx(rx) * Rz(rz) * S(s); angles in degrees.
void MatrixCompose(TMatrix4& m, double rx, double ry, double rz, double sx, double sy, double sz, double tx,
                   double ty, double tz);
// The nine values back from M and the matrix that remains. A column of length 0 gives
// scale 0 and leaves that column out of the rotation (no division by zero).
void MatrixDecompose(const TMatrix4& m, float& rx, float& ry, float& rz, float& sx, float& sy, float& sz,
                     float& tx, float& ty, float& tz, TMatrix4& rest);

} // namespace orvik
