#pragma once
// One face of a brush: a plane through three points, with its texture, the texture's
// alignment and the Quake II surface flags, contents and value.
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/movable.h"
#include "level-editor/common/vcore/vector.h"

#include <cstdint>
#include <string>

namespace vantor {

// The brush that owns the planes draws a face's outline for them.
class TQPlaneOwner {
public:
    virtual ~TQPlaneOwner() = default;
    virtual void DrawFace(int faceIndex, TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) = 0;
};

// What a plane needs of the current texture list: a texture's surface fields by name.
class TTextureLookup {
public:
    virtual ~TTextureLookup() = default;
    virtual bool FindSurface(const std::string& name, std::int32_t& flags, std::int32_t& contents,
                             std::int32_t& value) const = 0;
};

// The texture list of the current game (none until a game is selected).
void SetCurrentTextureLookup(const TTextureLookup* lookup);
const TTextureLookup* CurrentTextureLookup();

class TQPlane : public TQBase {
public:
    void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;

    // Fails (and changes nothing) when two points agree within 0.001 or all three lie on one line.
    void Set3Points(const TVec3& p0, const TVec3& p1, const TVec3& p2);
    // Fails with "Bad Points!" when the points were never set.
    void Get3Points(TVec3& p0, TVec3& p1, TVec3& p2) const;
    bool PointsSet() const { return pointsSet_; }
    void SetNormal(const TVec3& n) { normal_ = n; }
    const TVec3& Normal() const { return normal_; }
    const TVec3& Point(int i) const { return points_[i]; }
    double DistanceConstant() const;
    // 0 behind, 1 in front, 2 on the plane (within 0.001).
    int PointSide(const TVec3& point) const;
    bool IsXDominant() const;
    bool IsYDominant() const;
    bool IsZDominant() const;
    void Assign(const TQPlane& other);
    // Assign, then whole-number points on the same plane when the copied ones are not.
    void AssignSnapped(const TQPlane& other);
    // Takes the texture's flags, contents and value from the current texture list (0 when unknown).
    void SetTexture(const std::string& name);
    const std::string& Texture() const { return texture_; }
    void SetXScale(double s) { xScale_ = s == 0 ? 1.0 : s; }
    void SetYScale(double s) { yScale_ = s == 0 ? 1.0 : s; }
    double XScale() const { return xScale_; }
    double YScale() const { return yScale_; }
    void SetOwner(TQPlaneOwner* owner) { owner_ = owner; }
    TQPlaneOwner* Owner() const { return owner_; }
    bool Intersect3(const TQPlane& b, const TQPlane& c, Vertex& vertex) const;
    void Flip();
    std::string AsText() const;

    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t rotation = 0;
    std::int32_t faceIndex = 0;
    std::int32_t flags = 0;
    std::int32_t contents = 0;
    std::int32_t value = 0;

private:
    TVec3 normal_{0, 0, 0};
    TVec3 points_[3];
    bool pointsSet_ = false;
    std::string texture_;
    double xScale_ = 1.0;
    double yScale_ = 1.0;
    TQPlaneOwner* owner_ = nullptr;
};

} // namespace vantor
