/*
 * A sizing box around a selected object: a fixed template of handle points and edges on a unit box
 * is carried by UpdatePoints through the box's shear, rotation, scale and origin and then each
 * parent of the framed object into world points. DrawOn projects them, draws the handles the mode
 * allows and marks them in pickable_, so it must run before HandleAt picks the nearest one on
 * screen. Drag then moves, rotates, shears or scales the box, keeping unsnapped totals that
 * dragging_ shields from the setters.
 */
#include "level-editor/common/draw/core/sizinghandle.h"

#include "level-editor/common/draw/core/camera.h"

#include <algorithm>
#include <cmath>

namespace vantor {

namespace {

// 0 is the centre, 1 the centre mark, 2 to 4 the axis tips along z, x and y, 5 to 12 the corners,
// 13 to 24 the edge midpoints; sign() reads a handle's sides from these components.
const TVec3 kTemplate[TQSizingHandle::kPointCount] = {
    {0, 0, 0},
    {-0.07215, -0.07215, -0.07215},
    {0, 0, 0.25},
    {0.25, 0, 0},
    {0, 0.25, 0},
    {0.5, 0.5, 0.5},
    {0.5, -0.5, 0.5},
    {0.5, -0.5, -0.5},
    {0.5, 0.5, -0.5},
    {-0.5, -0.5, 0.5},
    {-0.5, -0.5, -0.5},
    {-0.5, 0.5, 0.5},
    {-0.5, 0.5, -0.5},
    {0.5, 0.5, 0},
    {0.5, -0.5, 0},
    {-0.5, 0.5, 0},
    {-0.5, -0.5, 0},
    {0, 0.5, 0.5},
    {0, -0.5, -0.5},
    {0, -0.5, 0.5},
    {0, 0.5, -0.5},
    {0.5, 0, 0.5},
    {-0.5, 0, -0.5},
    {-0.5, 0, 0.5},
    {0.5, 0, -0.5},
};

// Four lines from the centre to the mark and tips, the ring of the +x face (5 to 8), the ring of
// the -x face (9 to 12), and four edges joining the rings.
const int kEdges[TQSizingHandle::kEdgeCount][2] = {
    {0, 1}, {0, 2}, {0, 3}, {0, 4}, {5, 6},  {6, 7},   {7, 8},  {8, 5},
    {9, 10}, {10, 12}, {12, 11}, {11, 9}, {8, 12}, {7, 10}, {6, 9}, {5, 11},
};

TMatrix3 identity()
{
    TMatrix3 m;
    IdentityMatrix(m);
    return m;
}

// The three one-entry shears are combined as (m2, m1) then m3; this order matters once two
// components are non-zero.
TMatrix3 shearMatrix(const TVec3& shear)
{
    if (IsNullVector(shear))
        return identity();
    TMatrix3 m1 = identity(), m2 = identity(), m3 = identity(), m21, s;
    m1[1][0] = shear.x;
    m2[2][1] = shear.y;
    m3[0][2] = shear.z;
    MatrixMultiply(m2, m1, m21);
    MatrixMultiply(m21, m3, s);
    return s;
}

TMatrix3 rotationOf(const TQMovable& o)
{
    if (IsNullVector(o.Rotation()))
        return identity();
    TMatrix3 r;
    o.RotationMatrix(r);
    return r;
}

TVec3 mul(const TVec3& a, const TVec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

void zeroAxis(TVec3& v, std::int32_t viewAxis)
{
    if (viewAxis == 1)
        v.x = 0;
    else if (viewAxis == 2)
        v.y = 0;
    else if (viewAxis == 3)
        v.z = 0;
}

// Rounded to the nearest even number (halves to even first, then an odd value one further
// from zero): every scale step keeps the box on whole units on both sides.
double evenStep(double c)
{
    // For example 3.4 rounds to 3 and becomes 4, -1.2 to -1 and becomes -2, and 2.5 to 2 and
    // stays.
    std::int64_t r = RoundEven(c);
    if (r % 2 != 0)
        r += r > 0 ? 1 : -1;
    return static_cast<double>(r);
}

// A step that would leave an axis below 2 units is refused on that axis.
void holdFloor(TVec3& c, const TVec3& scale)
{
    // The negated >= refuses a NaN step too; with scale.x 3, a step of -2 would leave 1 and
    // becomes 0.
    if (!(scale.x + c.x >= 2.0))
        c.x = 0;
    if (!(scale.y + c.y >= 2.0))
        c.y = 0;
    if (!(scale.z + c.z >= 2.0))
        c.z = 0;
}

// Sets the flag for a drag's scope and clears it on every return, so SetOrigin and SetScale leave
// the saved totals to the drag.
struct DragFlag {
    bool& flag;
    explicit DragFlag(bool& f) : flag(f) { flag = true; }
    ~DragFlag() { flag = false; }
};

// Parent chains come from files: a loop must not hang the box.
constexpr int kMaxChain = 100000;

} // namespace

TQSizingHandle::TQSizingHandle()
{
    SetScale({1, 1, 1});
    SetRotation({0, 0, 0});
    SetOrigin({0, 0, 0});
    BuildHandles();
}

void TQSizingHandle::SetOrigin(const TVec3& v)
{
    TQMovable::SetOrigin(v);
    // During a drag savedOrigin_ holds the unsnapped running position; overwriting it with the
    // snapped origin would lose every sub-grid movement.
    if (!dragging_)
        savedOrigin_ = origin_;
}

void TQSizingHandle::SetScale(const TVec3& v)
{
    TQMovable::SetScale(v);
    if (!dragging_)
        savedScale_ = scale_;
}

void TQSizingHandle::SetSnap(bool on, std::int32_t gridSize)
{
    snap_ = on;
    gridSize_ = std::max(gridSize, 2);
}

void TQSizingHandle::SetMode(std::uint8_t mode)
{
    mode_ = mode;
    // Rebuilding clears pickable_: nothing can be picked until the next DrawOn.
    BuildHandles();
    UpdatePoints();
}

void TQSizingHandle::ClearAll()
{
    worldPoints_.Clear();
    templatePoints_.Clear();
    edges_.Clear();
}

void TQSizingHandle::AddPoint(const Vertex& v)
{
    worldPoints_.Add(v);
    templatePoints_.Add(v);
}

void TQSizingHandle::AddEdge(const TQEdge& edge)
{
    auto* e = new TQEdge;
    e->Assign(edge);
    edges_.Add(e);
}

TQEdge* TQSizingHandle::Edge(int i)
{
    // Refreshes the stored edge's two point records, tags included, from the current world points
    // by its indices; DrawOn copies it before clipping.
    TQEdge* e = edges_.Get(i);
    e->vertex1 = worldPoints_.GetVertex(e->v1);
    e->vertex2 = worldPoints_.GetVertex(e->v2);
    return e;
}

void TQSizingHandle::BuildHandles()
{
    ClearAll();
    std::fill(std::begin(pickable_), std::end(pickable_), false);
    for (const TVec3& p : kTemplate)
        AddPoint(MakeVertex(p));
    for (const auto& e : kEdges) {
        TQEdge edge;
        edge.v1 = e[0];
        edge.v2 = e[1];
        AddEdge(edge);
    }
}

void TQSizingHandle::UpdatePoints()
{
    const int n = templatePoints_.Count();
    std::vector<TVec3> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pts[static_cast<std::size_t>(i)] = VertexPosition(templatePoints_.Data()[i]);

    // The box itself: its shear, rotation, scale (the centre lines by the largest scale, so
    // they keep their proportions) and origin.
    {
        // Points 0 to 4 take the largest scale uniformly: with scale (64, 32, 16) the x tip lands
        // 16 units out and corner 5 at (32, 16, 8), before shear, rotation and origin.
        TMatrix3 r = rotationOf(*this), s = shearMatrix(shear_);
        double m = std::max({scale_.x, scale_.y, scale_.z});
        for (int i = 0; i < n; ++i) {
            TVec3& p = pts[static_cast<std::size_t>(i)];
            TVec3 q = i <= 4 ? ScaleVector(p, m) : mul(p, scale_);
            p = VectorAdd(VectorTransform(VectorTransform(q, s), r), origin_);
        }
    }
    // Then every parent of the framed object outwards (the framed object's own transforms are
    // the box's).
    int steps = 0;
    for (const TQMovable* o = object_ ? object_->Parent() : nullptr; o && steps < kMaxChain;
         o = o->Parent(), ++steps) {
        // A brush parent applies scale, shear, rotation and origin; a group parent its scale
        // divided by 64, rotation and origin; any other parent only its origin.
        TMovableKind kind = o->Kind();
        TMatrix3 r = rotationOf(*o);
        TMatrix3 s = shearMatrix(o->Shear());
        for (TVec3& p : pts) {
            if (kind == TMovableKind::Brush)
                p = VectorAdd(VectorTransform(VectorTransform(mul(p, o->Scale()), s), r), o->Origin());
            else if (kind == TMovableKind::Group)
                p = VectorAdd(VectorTransform(ScaleVector(mul(p, o->Scale()), 0.015625), r), o->Origin());
            else
                p = VectorAdd(p, o->Origin());
        }
    }
    for (int i = 0; i < n; ++i) {
        Vertex v = worldPoints_.GetVertex(i);
        SetVertexPosition(v, pts[static_cast<std::size_t>(i)]);
        worldPoints_.SetVertex(i, v);
    }
    changed_ = false;
}

void TQSizingHandle::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    DrawOn(buffer, camera, static_cast<std::uint32_t>(colour));
}

void TQSizingHandle::DrawOn(TDrawTarget& target, TCamera& camera, std::uint32_t colour)
{
    if (!shown_)
        return;
    if (changed_)
        UpdatePoints();
    target.SetColor(colour);
    const TMovableKind kind = objectKind();
    const int n = std::min(worldPoints_.Count(), int(kPointCount));
    for (int i = 0; i < n; ++i) {
        bool pick;
        // Mode 0 picks only the centre of an entity, points 0 to 4 of a group and all others
        // otherwise; mode 1 only the centre; other modes points 0 to 4 of a brush or of no object,
        // else the centre.
        if (mode_ == 0)
            pick = kind == TMovableKind::Entity ? i == 0 : kind == TMovableKind::Group ? i < 5 : true;
        else if (mode_ == 1)
            pick = i == 0;
        else
            pick = kind == TMovableKind::Brush || !object_ ? i < 5 : i == 0;
        pickable_[i] = pick;
        Vertex v = worldPoints_.GetVertex(i);
        if (camera.VertexVisible(v)) {
            camera.Project(v);
            // The tag and projection are stored back, so an edge between two tagged points is
            // drawn from them without clipping again.
            v.tag = 1;
            if (pick) {
                const std::int32_t x = v.x, y = v.y;
                if (mode_ == 0 || i == 1)
                    target.FillBox(x - 2, y - 2, x + 2, y + 2);
                else if (mode_ == 1)
                    target.Ellipse(x - 2, y - 2, x + 2, y + 2);
                else {
                    const TPoint tri[3] = {{x - 2, y + 2}, {x, y - 2}, {x + 2, y + 2}};
                    target.Polygon(tri, 3);
                }
            }
        } else
            v.tag = 0;
        worldPoints_.SetVertex(i, v);
    }
    for (int j = 0; j < edges_.Count(); ++j) {
        // A framed entity keeps only the centre-to-x-tip line of the first four edges; mode 1
        // drops all four.
        if (kind == TMovableKind::Entity && object_) {
            if (j == 0 || j == 1 || j == 3)
                continue;
        } else if (mode_ == 1 && j < 4)
            continue;
        TQEdge e;
        e.Assign(*Edge(j));
        if (!(e.vertex1.tag == 1 && e.vertex2.tag == 1)) {
            if (!camera.ClipEdge(e))
                continue;
            camera.Project(e.vertex1);
            camera.Project(e.vertex2);
        }
        target.MoveTo(e.vertex1.x, e.vertex1.y);
        target.LineTo(e.vertex2.x, e.vertex2.y);
    }
}

bool TQSizingHandle::HandleAt(std::int32_t x, std::int32_t y, std::int32_t)
{
    if (!shown_)
        return false;
    if (changed_)
        UpdatePoints();
    // A miss leaves no active handle, which in mode 1 makes the next Drag a rotation.
    activeHandle_ = -1;
    if (!camera_)
        return false;
    // Only handles whose Distance2D is at most 25 can be picked.
    double best = 25.0;
    int candidate = -1;
    const int n = std::min(worldPoints_.Count(), int(kPointCount));
    for (int i = 0; i < n; ++i) {
        if (!pickable_[i])
            continue;
        Vertex v = worldPoints_.GetVertex(i);
        if (!camera_->VertexVisible(v))
            continue;
        camera_->Project(v);
        double d = Distance2D(x, y, v.x, v.y);
        // Ties go to the higher index (an edge's midpoint before the corners it hides), but
        // never away from the centre: on an unrotated box the axis tip along the view direction
        // lies on it, and a drag there must move the object.
        if (d < best || (d == best && candidate != 0)) {
            best = d;
            candidate = i;
        }
    }
    activeHandle_ = candidate;
    if (candidate < 0)
        return false;
    dragAccumulator_ = {0, 0, 0};
    dragStart_ = VertexPosition(worldPoints_.GetVertex(candidate));
    return true;
}

void TQSizingHandle::DrawActiveHandle(std::uint32_t colour, TDrawTarget& canvas)
{
    if (!shown_ || activeHandle_ < 0 || activeHandle_ >= worldPoints_.Count() || !camera_)
        return;
    Vertex v = worldPoints_.GetVertex(activeHandle_);
    if (!camera_->VertexVisible(v))
        return;
    camera_->Project(v);
    canvas.SetColor(colour);
    canvas.FillBox(v.x - 2, v.y - 2, v.x + 2, v.y + 2);
}

void TQSizingHandle::GetHandleScreenPos(TPoint& point)
{
    point = {-1, -1};
    if (!shown_ || activeHandle_ < 0 || activeHandle_ >= worldPoints_.Count())
        return;
    if (changed_)
        UpdatePoints();
    if (!camera_)
        return;
    Vertex v = worldPoints_.GetVertex(activeHandle_);
    if (!camera_->VertexVisible(v))
        return;
    camera_->Project(v);
    point = {v.x, v.y};
}

// The per-axis FloatSign of the handle's template point: the side of the box each axis of the
// handle lies on, by which the scale drag multiplies its steps.
TVec3 TQSizingHandle::sign(int handle) const
{
    TVec3 t = VertexPosition(templatePoints_.GetVertex(handle));
    return {double(FloatSign(static_cast<float>(t.x))), double(FloatSign(static_cast<float>(t.y))),
            double(FloatSign(static_cast<float>(t.z)))};
}

TVec3 TQSizingHandle::SnapVector(const TVec3& v, std::int32_t gridSize, std::int32_t viewAxis) const
{
    const std::int64_t g = std::max<std::int32_t>(gridSize, 2);
    const std::int64_t h = g / 2;
    auto snap = [&](double c) {
        if (!std::isfinite(c))
            return c;
        // Nearest multiple of g, halves away from zero, as division truncates: with g = 16, 23
        // gives (23 + 8) / 16 * 16 = 16, 24 gives 32, -23 gives -31 / 16 * 16 = -16.
        std::int64_t r = RoundEven(c);
        std::int64_t s = FloatSign(static_cast<float>(c));
        return static_cast<double>((r + s * h) / g * g);
    };
    TVec3 out = v;
    if (viewAxis != 1)
        out.x = snap(v.x);
    if (viewAxis != 2)
        out.y = snap(v.y);
    if (viewAxis != 3)
        out.z = snap(v.z);
    return out;
}

void TQSizingHandle::ChainMatrix(TMatrix3& m) const
{
    // The box's own rotation first, then each parent of the framed object outwards, each
    // multiplied on the right; the framed object is skipped, as its rotation is the box's.
    m = identity();
    int steps = 0;
    const TQMovable* o = this;
    while (o && steps < kMaxChain) {
        if (!IsNullVector(o->Rotation())) {
            TMatrix3 r, p;
            o->RotationMatrix(r);
            MatrixMultiply(m, r, p);
            m = p;
        }
        o = (o == this) ? (object_ ? object_->Parent() : nullptr) : o->Parent();
        ++steps;
    }
}

void TQSizingHandle::Drag(std::int32_t dx, std::int32_t dy, std::int32_t viewAxis, std::int32_t viewKind,
                          TShiftState shift)
{
    if (!shown_ || (activeHandle_ == -1 && mode_ != 1) || (dx == 0 && dy == 0) || !camera_)
        return;
    DragFlag guard(dragging_);
    const TVec3 R = camera_->RightVector(), V = camera_->ViewVector(), U = camera_->UpVector();
    const TVec3 Rh{R.x, R.y, 0}, Vh{V.x, V.y, 0};
    const bool left = (shift & ssLeft) != 0, right = (shift & ssRight) != 0;
    const bool flat = viewKind == 0;
    const TMovableKind kind = objectKind();
    const double fdx = dx, fdy = dy;

    // Rotate: the box turns about the view direction; an entity only about z.
    if (mode_ == 1 && activeHandle_ == -1) {
        // An entity turns only about z, by dx; any other box turns about the view vector by dx,
        // composed with its own rotation and read back as angles.
        if (kind == TMovableKind::Entity && object_) {
            SetRotation(VectorAdd(rotation_, {0, 0, fdx}));
        } else {
            TMatrix3 a, own, p;
            AxisRotationMatrix(V, dx, a);
            RotationMatrix(own);
            MatrixMultiply(own, a, p);
            TVec3 angles;
            MatrixToAngles(p, angles);
            SetRotation(angles);
        }
        return;
    }
    if (activeHandle_ < 0 || activeHandle_ >= worldPoints_.Count())
        return;

    // Move: the centre and the centre mark.
    if (activeHandle_ == 0 || activeHandle_ == 1) {
        TVec3 d;
        // In flat views a left drag follows the screen's right and up; otherwise a left drag moves
        // in the horizontal plane and a right drag along z by dy.
        if (left && flat)
            d = VectorAdd(ScaleVector(Rh, fdx), ScaleVector(U, fdy));
        else if (left)
            d = VectorAdd(ScaleVector(Rh, fdx), ScaleVector(Vh, fdy));
        else if (right && !flat)
            d = {0, 0, fdy};
        else
            return;
        zeroAxis(d, viewAxis);
        // The total stays unsnapped, so small steps add up until they reach the next grid line.
        savedOrigin_ = VectorAdd(savedOrigin_, d);
        SetOrigin(snap_ ? SnapVector(savedOrigin_, gridSize_, viewAxis) : savedOrigin_);
        return;
    }

    // Shear: one sixty-fourth per pixel.
    if (mode_ == 2) {
        // 64 pixels make a shear of 1; handle 2 shears z, 3 x, any other y.
        double s = fdx * 0.015625;
        if (activeHandle_ == 2)
            SetShear(VectorAdd(shear_, {0, 0, s}));
        else if (activeHandle_ == 3)
            SetShear(VectorAdd(shear_, {s, 0, 0}));
        else
            SetShear(VectorAdd(shear_, {0, s, 0}));
        return;
    }

    // Scale: the faces on the handle's side move, the opposite ones stay.
    const TVec3 sigma = sign(activeHandle_);
    const bool unrotated = IsNullVector(rotation_);
    if (left) {
        TVec3 d;
        TMatrix3 M;
        // The screen step is taken into the box's frame by the transposed rotation: the whole
        // chain in flat views, the box's own otherwise.
        if (flat) {
            d = VectorAdd(ScaleVector(Rh, fdx), ScaleVector(U, fdy));
            ChainMatrix(M);
        } else {
            d = VectorAdd(ScaleVector(Rh, fdx), ScaleVector(Vh, fdy));
            RotationMatrix(M);
        }
        TMatrix3 mt;
        TransposeMatrix(M, mt);
        TVec3 c = VectorTransform(d, mt);
        c = mul({evenStep(c.x), evenStep(c.y), evenStep(c.z)}, sigma);
        holdFloor(c, scale_);
        // Snapping only in an unrotated frame: world offsets add up in dragAccumulator_, the
        // target is dragStart_ plus them, snapped, and the step takes the handle there.
        if (snap_ && !IsNullVector(c) && ((flat && IsIdentityMatrix(M)) || (!flat && unrotated))) {
            dragAccumulator_ = VectorAdd(dragAccumulator_, mul(sigma, c));
            TVec3 p = VectorAdd(dragStart_, dragAccumulator_);
            TVec3 current = VertexPosition(worldPoints_.GetVertex(activeHandle_));
            c = mul(VectorSubtract(SnapVector(p, gridSize_, viewAxis), current), sigma);
            zeroAxis(c, viewAxis);
            // The snapped step is held to the same floor: never a box of no or negative size.
            holdFloor(c, scale_);
        }
        if (flat && IsNullVector(c))
            return;
        SetScale(VectorAdd(scale_, c));
        // Half the step keeps the opposite face still: x scale 32 growing by 2 with sign 1 moves
        // the origin by 1, so the +x face goes from origin + 16 to origin + 18 and the -x face
        // stays at origin - 16.
        if (kind != TMovableKind::Group && unrotated)
            SetOrigin(VectorAdd(origin_, ScaleVector(mul(sigma, c), 0.5)));
        return;
    }
    // In non-flat views a right drag scales along z by dy, an odd step taken one further from
    // zero: dy 3 gives 4.
    if (right && !flat) {
        TVec3 c{0, 0, sigma.z * fdy};
        if (std::fmod(c.z, 2.0) != 0)
            c.z += c.z > 0 ? 1 : -1;
        if (scale_.z + c.z < 2.0)
            c.z = 0;
        TMatrix3 own, mt;
        RotationMatrix(own);
        TransposeMatrix(own, mt);
        c = VectorTransform(c, mt);
        if (snap_) {
            // The step is the snapped unsnapped total minus the current scale, held to the floor.
            savedScale_ = VectorAdd(savedScale_, c);
            c = VectorSubtract(SnapVector(savedScale_, gridSize_, viewAxis), scale_);
            holdFloor(c, scale_);
        }
        SetScale(VectorAdd(scale_, c));
        if (kind != TMovableKind::Group && unrotated)
            SetOrigin(VectorAdd(origin_, {0, 0, 0.5 * sigma.z * c.z}));
    }
}

} // namespace vantor
