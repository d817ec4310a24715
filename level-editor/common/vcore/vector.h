#pragma once
// Vectors of three doubles, 3x3 row-major matrices applied to row vectors (v·M),
// and the whole-degree sine table behind every rotation of map objects.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

struct TVec3 {
    double x = 0, y = 0, z = 0;
};

struct TMatrix3 {
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double* operator[](int r) { return m[r]; }
    const double* operator[](int r) const { return m[r]; }
};

TVec3 SetVector(double x, double y, double z);
TVec3 AxisX();
TVec3 AxisY();
TVec3 AxisZ();
void IdentityMatrix(TMatrix3& m);

TVec3 VectorAdd(const TVec3& a, const TVec3& b);
TVec3 VectorSubtract(const TVec3& a, const TVec3& b);
TVec3 ScaleVector(const TVec3& v, double s);
double DotProduct(const TVec3& a, const TVec3& b);
TVec3 CrossProduct(const TVec3& a, const TVec3& b);
double VectorLength(const TVec3& v);
// Divides by the length; a zero vector gives non-finite components (callers never pass one).
void NormalizeVec(TVec3& v);
double TripleProduct(const TVec3& a, const TVec3& b, const TVec3& c);
TVec3 PointAlongRay(const TVec3& a, const TVec3& b, double t);
double Distance2D(double x1, double y1, double x2, double y2);
double Distance3D(double x1, double y1, double z1, double x2, double y2, double z2);

// Each component differs by less than 0.001.
// Equal within 0.001 per component. Inline: polygons test every point they take.
inline bool VectorsEqual(const TVec3& a, const TVec3& b)
{
    return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001 && std::fabs(a.z - b.z) < 0.001;
}
bool PointsEqual(const TVec3& a, const TVec3& b);
bool IsNullVector(const TVec3& v);
bool IsIdentityMatrix(const TMatrix3& m);

void MatrixMultiply(const TMatrix3& a, const TMatrix3& b, TMatrix3& result);
void TransposeMatrix(const TMatrix3& m, TMatrix3& result);
void VectorTransform(const TVec3& v, const TMatrix3& m, TVec3& result);
TVec3 VectorTransform(const TVec3& v, const TMatrix3& m);
void AxisRotationMatrix(const TVec3& axis, int angle, TMatrix3& result);
// (Rz(γ)·Ry(β))·Rx(α) from whole degrees α, β, γ about x, y and z.
void AnglesToMatrix(int ax, int ay, int az, TMatrix3& result);
// The whole-degree angles (as doubles holding whole numbers) of such a matrix.
void MatrixToAngles(const TMatrix3& m, TVec3& angles);

double SinDeg(int degrees);
double CosDeg(int degrees);
double DegToRad(int degrees);
int RadToDegRound(double radians);
int FloatSign(float value);
double MaxDouble(double a, double b);
// Half away from zero; |x| < 0.01 gives 0. Map source coordinates.
std::int64_t RoundCoord(double x);
// Delphi's Round: to nearest, ties to even (saturates outside the 32-bit range).
std::int32_t RoundEven(double x);

template <class T>
T IIf(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}

// "x y z" in the shortest general form of each component.
std::string VectorToStr(const TVec3& v);
// The same with the digits that read back exactly (FloatToStrExact): the level files.
std::string VectorToStrExact(const TVec3& v);
// Positional: see the level files; raises EConvertError on an empty or bad part.
TVec3 StrToVector(std::string_view text);

} // namespace vantor
