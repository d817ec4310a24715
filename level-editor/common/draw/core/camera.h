#pragma once
// The eye of one view pane: a position, a yaw and a pitch in whole degrees, and a parallel
// (plan and elevation) or perspective (3-D) projection. Camera space is (across, depth, up);
// world z is up.
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/vector.h"

#include <cmath>
#include <cstdint>

namespace vantor {

class TFastGraphBuffer;

struct TClipPlane {
    double d = 0;
    TVec3 normal;
};

class TCamera {
public:
    static constexpr double kPositionLimit = 16384.0;

    TCamera() = default;
    TCamera(const TCamera&) = delete;
    TCamera& operator=(const TCamera&) = delete;

    // Brought into 0..359; marks the camera changed only when the value differs.
    void SetPitch(std::int32_t degrees);
    void SetYaw(std::int32_t degrees);
    void Turn(std::int32_t degrees) { SetYaw(static_cast<std::int32_t>((std::int64_t(yaw_) + degrees) % 360)); }
    // Each coordinate clamped to -16384..16384; a coordinate that is not a number keeps its value.
    void SetPosition(const TVec3& p);
    // Aims at the point; at the camera's own position nothing changes.
    void LookAt(const TVec3& target);
    void TargetPoint(TVec3& point) const;
    void MoveAlongUp(std::int32_t n);
    void MoveAhead(std::int32_t n);
    void MoveSideways(std::int32_t n);
    void SetWidth(std::int32_t pixels);
    void SetHeight(std::int32_t pixels);
    // A divisor that is not a positive finite number is refused (it would make every pixel
    // position infinite).
    void SetDivisor(double divisor);
    void SetPerspective(bool on)
    {
        perspective_ = on;
        changed_ = true;
    }
    // Pixels per world unit of the parallel projection; not positive or not finite is refused.
    void SetParallelScale(double scale);
    // The parallel scale changed so that the point under pane pixel (x, y) stays under it: the
    // camera moves across and up by the difference.
    void ZoomAbout(double scale, std::int32_t x, std::int32_t y);
    void Update();
    // Takes another camera's settings: look distance and vectors, position, the direction to its
    // target point, perspective, angles, divisor, pane size and parallel scale.
    void Assign(const TCamera& source);

    // (x, y, z) replaced by (. R, . V, . U): a pure rotation.
    void WorldToView(double& x, double& y, double& z) const;
    TVec3 WorldToView(const TVec3& v) const;
    // The pane pixel of the record's world point, into its x and y.
    void Project(Vertex& v) const;
    // out: the camera-space point in p0..p2 and the pane pixel in x, y.
    void ProjectVertex(const Vertex& in, Vertex& out) const;
    bool PointVisible(const TVec3& p) const;
    bool VertexVisible(const Vertex& v) const { return PointVisible(VertexPosition(v)); }
    // Cuts the edge's two vertex records to the inside of the four side planes; false when
    // nothing is left.
    bool ClipEdge(TQEdge& edge) const;
    // Sutherland-Hodgman against the left, right, top and bottom planes; false (with the output
    // of the failing pass in `out`) when fewer than three vertices are left.
    bool ClipPolygon(const TQPolygon& in, TQPolygon& out) const;
    // Segments from the origin along x, y and z, each clipped and drawn in its colour.
    void DrawAxes(TFastGraphBuffer& buffer, double length, std::uint32_t xColour, std::uint32_t yColour,
                  std::uint32_t zColour) const;

    std::int32_t Pitch() const { return pitch_; }
    std::int32_t Yaw() const { return yaw_; }
    const TVec3& Position() const { return position_; }
    bool Perspective() const { return perspective_; }
    double LookDistance() const { return lookDistance_; }
    void SetLookDistance(double d)
    {
        if (std::isfinite(d))
            lookDistance_ = d;
    }
    double Divisor() const { return fieldDivisor_; }
    double Zoom() const { return zoom_; }
    double HalfWidth() const { return halfX_; }
    double HalfHeight() const { return halfY_; }
    double CentreX() const { return centreX_; }
    double CentreY() const { return centreY_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    double ParallelScale() const { return parallelScale_; }
    bool Changed() const { return changed_; }
    const TVec3& ViewVector() const { return v_; }
    const TVec3& RightVector() const { return r_; }
    const TVec3& UpVector() const { return u_; }
    const TClipPlane& ClipPlane(int i) const { return planes_[i]; }
    const TMatrix3& PitchMatrix() const { return pitchMatrix_; }
    const TMatrix3& YawMatrix() const { return yawMatrix_; }

private:
    void recomputeZoom();

    TMatrix3 pitchMatrix_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    TMatrix3 yawMatrix_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    double lookDistance_ = 1024.0;
    double fieldDivisor_ = 2.0;
    TVec3 position_{0, 0, 0};
    bool perspective_ = false;
    TVec3 v_{0, 0, 0};
    TVec3 r_{0, 0, 0};
    TVec3 u_{0, 0, 0};
    double zoom_ = 0;
    double halfX_ = 0;
    double halfY_ = 0;
    double centreX_ = -0.5;
    double centreY_ = -0.5;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    TClipPlane planes_[4];
    std::int32_t pitch_ = 0;
    std::int32_t yaw_ = 0;
    double parallelScale_ = 1.0;
    bool changed_ = true;
};

// The mouse wheel in the view panes; `delta` counts 120 for one notch away from the user. A
// plan or elevation view zooms in by a quarter per notch, a walk-through walks 32 units ahead.
double WheelZoomScale(double scale, int delta);
std::int32_t WheelWalkDistance(int delta);

// A pixel coordinate from a computed double: nearest integer (halves to even), held within
// +-limit; a value that is not a number gives 0. No integer conversion ever sees a non-finite value.
std::int32_t PixelRound(double v, double limit);

} // namespace vantor
