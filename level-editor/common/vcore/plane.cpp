/*
 * Keeps a brush face as three points, a unit normal computed from them, a texture name, its
 * alignment and the surface fields. The surface fields come from a process-wide texture lookup
 * installed through SetCurrentTextureLookup, and SetTexture consults it each time a texture is
 * named. Geometry queries such as point side, dominant axis and three-plane intersection read the
 * stored normal and points, so the points must be set first. Assign and AssignSnapped copy a whole
 * face through Set3Points and SetTexture, and drawing is passed to the owning brush.
 */
#include "level-editor/common/vcore/plane.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/numbers.h"

#include <cmath>

namespace vantor {

namespace {
// Not owned; it is null until a game's texture list is installed, and that list clears it when it
// is destroyed.
const TTextureLookup* gTextures = nullptr;
}

void SetCurrentTextureLookup(const TTextureLookup* lookup) { gTextures = lookup; }
const TTextureLookup* CurrentTextureLookup() { return gTextures; }

void TQPlane::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // A plane without an owner draws nothing.
    if (owner_)
        owner_->DrawFace(faceIndex, camera, colour, buffer);
}

void TQPlane::Set3Points(const TVec3& p0, const TVec3& p1, const TVec3& p2)
{
    if (VectorsEqual(p0, p1) || VectorsEqual(p0, p2) || VectorsEqual(p1, p2))
        throw Exception("TPlane.Set3Points called with 2 or more points equal");
    // The normal is (p0 - p1) x (p2 - p1): with p1 at the origin, p0 = (1,0,0) and p2 = (0,1,0) it
    // is (0,0,1), and swapping p0 and p2 reverses it.
    TVec3 n = CrossProduct(VectorSubtract(p0, p1), VectorSubtract(p2, p1));
    // Three points on one line give no plane; a zero normal would spread NaN through the brush.
    if (IsNullVector(n) || !std::isfinite(VectorLength(n)))
        throw Exception("TPlane.Set3Points called with 3 points on one line");
    NormalizeVec(n);
    // Every check comes before the first store, so a throw leaves the plane as it was.
    points_[0] = p0;
    points_[1] = p1;
    points_[2] = p2;
    pointsSet_ = true;
    normal_ = n;
}

void TQPlane::Get3Points(TVec3& p0, TVec3& p1, TVec3& p2) const
{
    if (!pointsSet_)
        throw Exception("Bad Points!");
    p0 = points_[0];
    p1 = points_[1];
    p2 = points_[2];
}

double TQPlane::DistanceConstant() const { return -DotProduct(normal_, points_[0]); }

int TQPlane::PointSide(const TVec3& point) const
{
    // Measured from p1; with a unit normal d is a distance in world units, and anything within
    // 0.001 counts as on the plane.
    double d = DotProduct(normal_, VectorSubtract(point, points_[1]));
    if (d < -0.001)
        return 0;
    if (d > 0.001)
        return 1;
    return 2;
}

bool TQPlane::IsXDominant() const
{
    double x = std::fabs(normal_.x), y = std::fabs(normal_.y), z = std::fabs(normal_.z);
    // X wins ties with Y or Z, and the nonzero test makes a zero normal dominant on no axis.
    return x >= y && x >= z && normal_.x != 0;
}

bool TQPlane::IsYDominant() const
{
    double x = std::fabs(normal_.x), y = std::fabs(normal_.y), z = std::fabs(normal_.z);
    return y >= x && y >= z && normal_.y != 0;
}

bool TQPlane::IsZDominant() const
{
    double x = std::fabs(normal_.x), y = std::fabs(normal_.y), z = std::fabs(normal_.z);
    // The comparisons are strict, so Z is dominant only when it beats both others; a normal like
    // (0.7, 0, 0.7) counts as X-dominant.
    return z > x && z > y && normal_.z != 0;
}

void TQPlane::Assign(const TQPlane& other)
{
    TVec3 a, b, c;
    other.Get3Points(a, b, c);
    // Set3Points recomputes the normal and rejects degenerate points, so the other face's exact
    // normal is put back after it.
    Set3Points(a, b, c);
    normal_ = other.normal_;
    // SetTexture fills flags, contents and value from the texture list, and the assignments below
    // then overwrite them with the other face's values.
    SetTexture(other.texture_);
    name_ = other.name_;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    rotation = other.rotation;
    // Going through the setters turns a zero scale into 1.
    SetXScale(other.xScale_);
    SetYScale(other.yScale_);
    value = other.value;
    flags = other.flags;
    contents = other.contents;
}

void TQPlane::AssignSnapped(const TQPlane& other)
{
    Assign(other);
    bool whole = true;
    for (const TVec3& p : points_)
        for (double c : {p.x, p.y, p.z})
            if (std::fabs(c - std::floor(c + 0.5)) > 0.01)
                whole = false;
    if (whole)
        return;

    const TVec3 n = normal_;
    // This is the plane equation n·X = d through the copied points.
    const double d = DotProduct(n, points_[0]);
    TVec3 P;
    // P is the point of the plane whose two non-dominant coordinates are 4096, solved for the
    // dominant coordinate, so the division is by the largest normal component.
    if (IsZDominant())
        P = {4096, 4096, (d - n.x * 4096 - n.y * 4096) / n.z};
    else if (IsYDominant())
        P = {4096, (d - n.x * 4096 - n.z * 4096) / n.y, 4096};
    else if (IsXDominant())
        P = {(d - n.y * 4096 - n.z * 4096) / n.x, 4096, 4096};
    else
        return; // no normal: nothing to snap to
    // Takes a helper axis that is not the dominant one and moves it along n by minus its dot
    // product with n, which leaves a direction lying in the plane; V = U x n gives the second
    // direction.
    TVec3 U = IsZDominant() ? AxisX() : AxisZ();
    U = PointAlongRay(U, n, -DotProduct(U, n));
    NormalizeVec(U);
    TVec3 V = CrossProduct(U, n);
    // Keeping the corners 4096 units apart means that rounding each coordinate tilts the plane
    // only slightly.
    U = ScaleVector(U, 4096);
    V = ScaleVector(V, 4096);
    auto rounded = [](const TVec3& p) {
        return TVec3{static_cast<double>(RoundCoord(p.x)), static_cast<double>(RoundCoord(p.y)),
                     static_cast<double>(RoundCoord(p.z))};
    };
    // The three corners are P - V + U, P + V + U and P + V - U, each rounded to whole numbers.
    Set3Points(rounded(VectorAdd(VectorSubtract(P, V), U)), rounded(VectorAdd(VectorAdd(P, V), U)),
               rounded(VectorSubtract(VectorAdd(P, V), U)));
}

void TQPlane::SetTexture(const std::string& name)
{
    texture_ = name;
    std::int32_t f = 0, c = 0, v = 0;
    // Without a lookup, or for a name the lookup does not know, all three fields are reset to 0.
    if (gTextures && gTextures->FindSurface(name, f, c, v)) {
        flags = f;
        contents = c;
        value = v;
    } else {
        flags = contents = value = 0;
    }
}

bool TQPlane::Intersect3(const TQPlane& b, const TQPlane& c, Vertex& vertex) const
{
    const TVec3 &na = normal_, &nb = b.normal_, &nc = c.normal_;
    // Each plane is taken as n·X = d, using its first point.
    double da = DotProduct(na, points_[0]);
    double db = DotProduct(nb, b.points_[0]);
    double dc = DotProduct(nc, c.points_[0]);
    double det = TripleProduct(na, nb, nc);
    // A zero triple product means the three normals lie in one plane (for example, two of them are
    // parallel), so there is no single point; the vertex is left untouched.
    if (det == 0)
        return false;
    // This is Cramer's rule: X = (da (nb x nc) + db (nc x na) + dc (na x nb)) / det.
    TVec3 p = VectorAdd(VectorAdd(ScaleVector(CrossProduct(nb, nc), da), ScaleVector(CrossProduct(nc, na), db)),
                        ScaleVector(CrossProduct(na, nb), dc));
    SetVertexPosition(vertex, {p.x / det, p.y / det, p.z / det});
    return true;
}

void TQPlane::Flip()
{
    TVec3 a, b, c;
    Get3Points(a, b, c);
    // Reversing the point order negates the cross product, so the normal turns around.
    Set3Points(c, b, a);
}

std::string TQPlane::AsText() const
{
    // The fields are tab-separated: name, texture, <xScale,yScale>, <xOffset,yOffset>, rotation.
    return name_ + "\t" + texture_ + "\t<" + FloatToStr(xScale_) + "," + FloatToStr(yScale_) + ">\t<" +
           std::to_string(xOffset) + "," + std::to_string(yOffset) + ">\t" + std::to_string(rotation);
}

} // namespace vantor
