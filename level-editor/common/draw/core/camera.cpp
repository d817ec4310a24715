/*
 * Holds a pane camera's orientation and projection, and its four side clipping planes. The setters
 * normalise angles, clamp the position and mark the camera changed. Update rebuilds the right,
 * view and up vectors from pitch and yaw, and the planes from pane size and zoom, but it returns
 * at once when nothing changed. It therefore has to run after any setter and before projecting or
 * clipping. ProjectVertex maps a world point into camera space and pane pixels. ClipEdge and
 * ClipPolygon cut geometry to the inside of the planes before drawing, which is the order DrawAxes
 * follows.
 */
#include "level-editor/common/draw/core/camera.h"

#include "level-editor/common/draw/core/fgbuffer.h"

#include <algorithm>
#include <cmath>

namespace vantor {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The argument is 64-bit so callers can add before reducing. C++ % keeps the dividend's sign, so
// -90 stays -90 after the first step and becomes 270.
std::int32_t normalDegrees(std::int64_t d)
{
    d %= 360;
    if (d < 0)
        d += 360;
    return static_cast<std::int32_t>(d);
}

// A NaN keeps the old coordinate, while infinities clamp to plus or minus 16384.
double clampCoord(double v, double old)
{
    if (std::isnan(v))
        return old;
    return std::clamp(v, -TCamera::kPositionLimit, TCamera::kPositionLimit);
}

// Perspective pixels are held well inside the 32-bit range, so that the rasteriser's row and
// column differences can never overflow.
constexpr double kPerspectiveLimit = 1 << 20;

} // namespace

std::int32_t PixelRound(double v, double limit)
{
    if (std::isnan(v))
        return 0;
    // The value is clamped before conversion, so the cast never sees an out-of-range or infinite
    // value; an infinity becomes plus or minus limit.
    v = std::clamp(v, -limit, limit);
    return static_cast<std::int32_t>(std::nearbyint(v));
}

void TCamera::SetPitch(std::int32_t degrees)
{
    // For example, -35 becomes 325 and 360 becomes 0.
    std::int32_t p = normalDegrees(degrees);
    if (p != pitch_) {
        pitch_ = p;
        changed_ = true;
    }
}

void TCamera::SetYaw(std::int32_t degrees)
{
    std::int32_t y = normalDegrees(degrees);
    if (y != yaw_) {
        yaw_ = y;
        changed_ = true;
    }
}

void TCamera::SetPosition(const TVec3& p)
{
    position_ = {clampCoord(p.x, position_.x), clampCoord(p.y, position_.y), clampCoord(p.z, position_.z)};
    changed_ = true;
}

void TCamera::LookAt(const TVec3& target)
{
    TVec3 d = VectorSubtract(target, position_);
    double len = VectorLength(d);
    // At the camera's own position (or towards a point that is not a number) no direction
    // exists: the camera keeps its orientation rather than taking an undefined pitch.
    if (!(len > 0) || !std::isfinite(len))
        return;
    lookDistance_ = len;
    std::int32_t yaw;
    // atan cannot take d.x of 0, so a direction straight along y gets 90 or 270; a purely vertical
    // direction (d.y 0 as well) gets 270.
    if (d.x == 0)
        yaw = d.y > 0 ? 90 : 270;
    else {
        // atan covers only -90..90, and adding 180 moves the result into the left half-plane. For
        // example, d = (-1, 1) gives -45 + 180 = 135, and d = (1, -1) gives -45, which SetYaw
        // turns into 315.
        yaw = RadToDegRound(std::atan(d.y / d.x));
        if (d.x < 0)
            yaw += 180;
    }
    // The clamp stops rounding from pushing the ratio past plus or minus 1, where acos gives NaN.
    // For d = (512, 512, -512), the ratio is -0.577, acos gives 125 degrees and pitch 35. Level
    // gives 0, straight down gives 90 and straight up gives -90, which is stored as 270.
    double c = std::clamp(d.z / len, -1.0, 1.0);
    std::int32_t pitch = RadToDegRound(std::acos(c)) - 90;
    SetYaw(yaw);
    SetPitch(pitch);
    // The camera is marked changed even when both angles came out the same as before.
    changed_ = true;
}

void TCamera::TargetPoint(TVec3& point) const
{
    // The distance is rounded to a whole number before stepping along the view vector. A NaN sum
    // falls back to 0, and any other sum clamps to the position limit.
    double n = std::nearbyint(lookDistance_);
    point = {clampCoord(position_.x + n * v_.x, 0), clampCoord(position_.y + n * v_.y, 0),
             clampCoord(position_.z + n * v_.z, 0)};
}

void TCamera::MoveAlongUp(std::int32_t n)
{
    // A zero step returns before SetPosition, which would otherwise mark the camera changed.
    if (n == 0)
        return;
    SetPosition(VectorAdd(position_, ScaleVector(u_, n)));
}

void TCamera::MoveAhead(std::int32_t n)
{
    if (n == 0)
        return;
    // The view vector is flattened to z 0 so the move stays level. It is not rescaled, so the step
    // is n times its horizontal length, which is at most n.
    SetPosition(VectorAdd(position_, ScaleVector({v_.x, v_.y, 0}, n)));
}

void TCamera::MoveSideways(std::int32_t n)
{
    if (n == 0)
        return;
    // The right vector is subtracted, so a positive n moves the camera against it.
    SetPosition(VectorSubtract(position_, ScaleVector({r_.x, r_.y, 0}, n)));
}

void TCamera::ZoomAbout(double scale, std::int32_t x, std::int32_t y)
{
    // Update runs first so that r_ and u_ match the current angles before they are used below.
    Update();
    const double before = parallelScale_;
    SetParallelScale(scale);
    if (parallelScale_ == before)
        return;
    // The point's offsets from the camera across and up, by the projection's own formula.
    const double across = (x - centreX_) / before;
    const double up = (height_ - y - centreY_) / before;
    // For example, going from scale 1 to scale 2 with the pixel 100 pixels right of centre gives
    // across = 100 and keep = 0.5. The camera moves 50 units right, and the point, now 50 units
    // off centre times 2, is again 100 pixels out.
    const double keep = 1.0 - before / parallelScale_;
    SetPosition(VectorAdd(position_, VectorAdd(ScaleVector(r_, across * keep), ScaleVector(u_, up * keep))));
}

// One notch (120) multiplies the scale by 1.25, -120 multiplies it by 0.8 and 240 by 1.5625.
double WheelZoomScale(double scale, int delta) { return scale * std::pow(1.25, delta / 120.0); }

// For example, 120 walks 32 units, 60 walks 16 and -120 walks -32. lround rounds halves away from
// zero.
std::int32_t WheelWalkDistance(int delta) { return static_cast<std::int32_t>(std::lround(delta * 32.0 / 120.0)); }

void TCamera::recomputeZoom()
{
    // With the default divisor 2 and an 800 by 600 pane, the half sizes are 400 and 300 and the
    // zoom is 400.
    halfX_ = width_ / fieldDivisor_;
    halfY_ = height_ / fieldDivisor_;
    zoom_ = std::max(halfX_, halfY_);
    changed_ = true;
}

void TCamera::SetWidth(std::int32_t pixels)
{
    width_ = std::max(pixels, 0);
    // The centre is the middle pixel's centre: 800 gives 399.5, and an empty pane gives -0.5.
    centreX_ = width_ * 0.5 - 0.5;
    recomputeZoom();
}

void TCamera::SetHeight(std::int32_t pixels)
{
    height_ = std::max(pixels, 0);
    centreY_ = height_ * 0.5 - 0.5;
    recomputeZoom();
}

void TCamera::SetDivisor(double divisor)
{
    // NaN fails the > 0 test, so it is refused along with zero, negative values and infinities.
    if (!(divisor > 0) || !std::isfinite(divisor))
        return;
    fieldDivisor_ = divisor;
    recomputeZoom();
}

void TCamera::SetParallelScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    parallelScale_ = scale;
}

void TCamera::Update()
{
    if (!changed_)
        return;
    double sp = SinDeg(pitch_), cp = CosDeg(pitch_);
    // The rows of the product pitch times yaw are the right, view and up vectors in world
    // coordinates, and as rows of a rotation they are orthonormal.
    double sy = SinDeg(yaw_ - 90), cy = CosDeg(yaw_ - 90);
    pitchMatrix_ = TMatrix3{{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
    yawMatrix_ = TMatrix3{{{cy, sy, 0}, {-sy, cy, 0}, {0, 0, 1}}};
    TMatrix3 m;
    MatrixMultiply(pitchMatrix_, yawMatrix_, m);
    r_ = {m[0][0], m[0][1], m[0][2]};
    v_ = {m[1][0], m[1][1], m[1][2]};
    u_ = {m[2][0], m[2][1], m[2][2]};

    // Side planes at whole-degree angles from the line of sight. An empty pane gives 90 degrees.
    auto halfAngle = [&](std::int32_t size) {
        if (size <= 0)
            return 90;
        // With zoom 400 on an 800 by 600 pane, the side planes sit at atan(1) = 45 degrees and the
        // top and bottom planes at atan(1.33), rounded to 53 degrees.
        return RadToDegRound(std::atan(2 * zoom_ / size));
    };
    std::int32_t a = halfAngle(width_), b = halfAngle(height_);
    double sa = SinDeg(a), ca = CosDeg(a), sb = SinDeg(b), cb = CosDeg(b);
    // Each row gives one plane normal's parts along r_, v_ and u_: left and right, then top and
    // bottom, each with a positive view part.
    const double nrvu[4][3] = {{sa, ca, 0}, {-sa, ca, 0}, {0, cb, sb}, {0, cb, -sb}};
    for (int i = 0; i < 4; ++i) {
        TVec3 n = VectorAdd(VectorAdd(ScaleVector(r_, nrvu[i][0]), ScaleVector(v_, nrvu[i][1])),
                            ScaleVector(u_, nrvu[i][2]));
        planes_[i].normal = n;
        // The extra 0.01 moves each plane just ahead of the eye, so a point at the camera position
        // itself counts as outside.
        planes_[i].d = DotProduct(n, position_) + 0.01;
    }
    // This is the only place the changed flag is cleared.
    changed_ = false;
}

void TCamera::Assign(const TCamera& source)
{
    if (&source == this)
        return;
    lookDistance_ = source.lookDistance_;
    v_ = source.v_;
    r_ = source.r_;
    u_ = source.u_;
    // The position is set before the source's target point is read, so LookAt aims from the new
    // position and recomputes the look distance from it.
    SetPosition(source.position_);
    TVec3 target;
    source.TargetPoint(target);
    LookAt(target);
    perspective_ = source.perspective_;
    // The source's own angles override the whole-degree angles LookAt derived, so the copy keeps
    // them exactly.
    SetPitch(source.pitch_);
    SetYaw(source.yaw_);
    SetDivisor(source.fieldDivisor_);
    SetWidth(source.width_);
    SetHeight(source.height_);
    // The parallel scale is copied directly instead of through SetParallelScale.
    parallelScale_ = source.parallelScale_;
    changed_ = true;
}

void TCamera::WorldToView(double& x, double& y, double& z) const
{
    TVec3 p{x, y, z};
    // No translation takes place, only rotation; ProjectVertex subtracts the position first when
    // it needs a point relative to the eye.
    x = DotProduct(p, r_);
    y = DotProduct(p, v_);
    z = DotProduct(p, u_);
}

TVec3 TCamera::WorldToView(const TVec3& v) const
{
    TVec3 p = v;
    WorldToView(p.x, p.y, p.z);
    return p;
}

void TCamera::ProjectVertex(const Vertex& in, Vertex& out) const
{
    TVec3 rel = VectorSubtract(VertexPosition(in), position_);
    double across = DotProduct(rel, r_), depth = DotProduct(rel, v_), up = DotProduct(rel, u_);
    out = in;
    out.p0 = across;
    out.p1 = depth;
    out.p2 = up;
    if (perspective_) {
        // A depth within 0.01 of zero uses the fixed factor 100 instead of dividing by it;
        // otherwise the factor takes the sign of the depth.
        double f = std::fabs(depth) > 0.01 ? 1.0 / depth : 100.0;
        out.x = PixelRound(across * f * zoom_ + centreX_, kPerspectiveLimit);
        // Pane rows count downward, so up is subtracted from the height. For example, up 0 on a
        // 600-row pane rounds 299.5 to 300, and y is 300.
        out.y = height_ - PixelRound(up * f * zoom_ + centreY_, kPerspectiveLimit);
    } else {
        out.x = PixelRound(across * parallelScale_ + centreX_, 1e9);
        out.y = height_ - PixelRound(up * parallelScale_ + centreY_, 1e9);
        // Parallel pixels are rounded within plus or minus 1e9 and then held to plus or minus
        // 16384.
        out.x = std::clamp(out.x, -16384, 16384);
        out.y = std::clamp(out.y, -16384, 16384);
    }
}

void TCamera::Project(Vertex& v) const
{
    Vertex out;
    ProjectVertex(v, out);
    v.x = out.x;
    v.y = out.y;
}

bool TCamera::PointVisible(const TVec3& p) const
{
    for (const TClipPlane& plane : planes_)
        if (!(DotProduct(plane.normal, p) >= plane.d))
            return false;
    return true;
}

bool TCamera::ClipEdge(TQEdge& edge) const
{
    for (const TClipPlane& plane : planes_) {
        // Both ends are read again for each plane, because an earlier plane may have moved one of
        // them.
        TVec3 a = VertexPosition(edge.vertex1), b = VertexPosition(edge.vertex2);
        double da = DotProduct(plane.normal, a), db = DotProduct(plane.normal, b);
        bool ina = da >= plane.d, inb = db >= plane.d;
        if (!ina && !inb)
            return false;
        if (ina && inb)
            continue;
        // Exactly one end is inside here, so da differs from db and t falls between 0 and 1. For
        // example, da 0, db 10 and d 5 give t = 0.5.
        double t = (plane.d - da) / (db - da);
        TVec3 cut = PointAlongRay(a, VectorSubtract(b, a), t);
        if (!ina)
            SetVertexPosition(edge.vertex1, cut);
        else
            SetVertexPosition(edge.vertex2, cut);
    }
    return true;
}

bool TCamera::ClipPolygon(const TQPolygon& in, TQPolygon& out) const
{
    // Kept from call to call: clipping every face of every frame allocates nothing once grown.
    thread_local TQPolygon work, next;
    work.Assign(in);
    for (const TClipPlane& plane : planes_) {
        int count = work.Count();
        const Vertex* v = work.VertexData();
        // A plane that has every point inside would hand the same points on (no two neighbours
        // in `work` are equal): it is passed over.
        bool allInside = true;
        for (int i = 0; i < count && allInside; ++i)
            allInside = DotProduct(plane.normal, VertexPosition(v[i])) >= plane.d;
        // Input with fewer than three vertices goes through the cutting pass and then fails the
        // count check, so it always returns false on the first plane.
        if (allInside && count > 2)
            continue;
        next.Clear();
        for (int i = 0; i < count; ++i) {
            // The index wraps to 0 so that the last vertex pairs with the first and closes the
            // polygon.
            int j = (i + 1) % count;
            TVec3 a = VertexPosition(v[i]), b = VertexPosition(v[j]);
            double da = DotProduct(plane.normal, a), db = DotProduct(plane.normal, b);
            bool ina = da >= plane.d, inb = db >= plane.d;
            // An inside vertex is kept as the whole record. A crossing point is a new record built
            // from its position alone.
            if (ina)
                next.AddVertex(v[i]);
            if (ina != inb) {
                double t = (plane.d - da) / (db - da);
                next.AddVertex(MakeVertex(PointAlongRay(a, VectorSubtract(b, a), t)));
            }
        }
        if (next.Count() <= 2) {
            out.Assign(next);
            return false;
        }
        work.Assign(next);
    }
    out.Assign(work);
    return true;
}

void TCamera::DrawAxes(TFastGraphBuffer& buffer, double length, std::uint32_t xColour, std::uint32_t yColour,
                       std::uint32_t zColour) const
{
    const TVec3 ends[3] = {{length, 0, 0}, {0, length, 0}, {0, 0, length}};
    const std::uint32_t colours[3] = {xColour, yColour, zColour};
    for (int i = 0; i < 3; ++i) {
        TQEdge edge;
        // Each axis is clipped in world space before it is projected, so no projected endpoint
        // lies behind the side planes.
        edge.vertex1 = MakeVertex({0, 0, 0});
        edge.vertex2 = MakeVertex(ends[i]);
        if (!ClipEdge(edge))
            continue;
        Project(edge.vertex1);
        Project(edge.vertex2);
        buffer.SetColor(colours[i]);
        buffer.MoveTo(edge.vertex1.x, edge.vertex1.y);
        buffer.LineTo(edge.vertex2.x, edge.vertex2.y);
    }
}

} // namespace vantor
