/*
 * Keeps a convex brush as planes, faces and edges. Face i lists the vertex indices lying on plane
 * i. Vertices are held twice: local_ inside a unit box and working_ at world positions.
 * ApplyTransforms rebuilds working_ from local_ through the transforms of the brush and of its
 * parents up the chain, then refits each plane to its face. changed_ marks that this step must run
 * before drawing or testing, and drawCacheValid_ guards the cached bounds and face checks used for
 * view culling. BuildFromPlanes derives vertices and faces from the planes alone, and normalise
 * then moves them into the unit box; splitting, overlap tests and baking are built on these two
 * steps.
 */
#include "level-editor/common/brush/convexbrush.h"
#include "level-editor/common/brush/world.h"
#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/common/vcore/checker.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/draw/core/rastel_binding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vantor {

namespace {

// Flat-shading colours are drawn from a fixed sequence: the same session builds the same map.
std::int32_t randomBrushColour()
{
    // Seeded with 1 once per process, so the colours of a session's brushes repeat from run to
    // run.
    static std::minstd_rand generator(1);
    std::uniform_int_distribution<int> pick(0, 13);
    // Fourteen possible colours, 1 to 14 times 32, that is 32, 64, ... up to 448.
    return (pick(generator) + 1) * 32;
}

TVec3 scaleBy(const TVec3& p, const TVec3& s) { return {p.x * s.x, p.y * s.y, p.z * s.z}; }

} // namespace

TConvexBrush::TConvexBrush()
{
    // Starts at 2 on each axis, the least that SetScale accepts.
    SetScale({2, 2, 2});
    colour_ = randomBrushColour();
}

TConvexBrush::~TConvexBrush() = default;

void TConvexBrush::SetOrigin(const TVec3& v)
{
    TQMovable::SetOrigin(v);
    // Each transform setter passes the same value on to the follower, so the follower moves with
    // the brush.
    if (follower_)
        follower_->SetOrigin(v);
}

void TConvexBrush::SetScale(const TVec3& v)
{
    // A NaN compares false with everything: it becomes 2 as well.
    auto atLeast2 = [](double c) { return c >= 2.0 ? c : 2.0; };
    // Each axis is raised to at least 2. Example: {0.5, 10, 2} becomes {2, 10, 2}. The follower
    // receives the clamped value.
    TVec3 s{atLeast2(v.x), atLeast2(v.y), atLeast2(v.z)};
    TQMovable::SetScale(s);
    if (follower_)
        follower_->SetScale(s);
}

void TConvexBrush::SetRotation(const TVec3& v)
{
    TQMovable::SetRotation(v);
    if (follower_)
        follower_->SetRotation(v);
}

void TConvexBrush::SetShear(const TVec3& v)
{
    TQMovable::SetShear(v);
    if (follower_)
        follower_->SetShear(v);
}

void TConvexBrush::SetVisible(bool visible)
{
    TQMovable::SetVisible(visible);
    RefreshTreeImage();
}

void TConvexBrush::SetFollower(TQMovable* follower)
{
    // A null follower detaches. A new follower is brought up to the brush's current scale,
    // rotation, origin and shear at once.
    follower_ = follower;
    if (!follower_)
        return;
    follower_->SetScale(scale_);
    follower_->SetRotation(rotation_);
    follower_->SetOrigin(origin_);
    follower_->SetShear(shear_);
}

void TConvexBrush::RefreshTreeImage()
{
    if (!treeNode_)
        return;
    // The tree image index is 3 for a visible brush and 7 for a hidden one, and each is one higher
    // for a negative brush.
    int image = visible_ ? (negative_ ? 4 : 3) : (negative_ ? 8 : 7);
    treeNode_->SetImageIndex(image);
    treeNode_->SetSelectedIndex(image);
}

void TConvexBrush::SetNegative(bool negative)
{
    negative_ = negative;
    RefreshTreeImage();
}

TTreeNodeRef* TConvexBrush::AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort)
{
    // BeginUpdate is matched by EndUpdate even when adding the node or sorting throws, and the
    // exception is then passed on.
    tree.BeginUpdate();
    TTreeNodeRef* node = nullptr;
    try {
        node = tree.AddChildObject(parentNode, name_, this);
        // treeNode_ is set before RefreshTreeImage, so the image goes onto the new node.
        treeNode_ = node;
        RefreshTreeImage();
        if (sort)
            tree.SortChildren(parentNode);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return node;
}

bool TConvexBrush::CanMoveTo(const TQMovable* target) const
{
    // A brush may only be moved into an entity or a group; a null target is refused.
    return target && (target->Kind() == TMovableKind::Entity || target->Kind() == TMovableKind::Group);
}

void TConvexBrush::ClearGeometry()
{
    // Only the geometry is removed. Name, class, parent and transforms stay.
    drawCacheValid_ = false;
    working_.Clear();
    local_.Clear();
    planes_.Clear();
    edges_.Clear();
    faces_.Clear();
}

void TConvexBrush::Assign(const TConvexBrush& other)
{
    // Assigning a brush to itself is skipped, because ClearGeometry would empty the source before
    // anything was copied.
    if (&other == this)
        return;
    ClearGeometry();
    // AddPlane gives each copied plane this brush as its owner and its position as faceIndex.
    for (int i = 0; i < other.PlaneCount(); ++i)
        AddPlane(*other.GetPlane(i));
    for (int k = 0; k < other.VertexCount(); ++k)
        AddVertex(other.GetVertex(k));
    for (const TQEdge* e : other.edges_)
        AddEdge(*e);
    for (const TIntegerCollection* f : other.faces_)
        AddFace(*f);
    className_ = other.className_;
    parent_ = other.parent_;
    name_ = other.name_;
    // The transforms are set through the setters, so the scale is clamped and a follower is
    // updated. ApplyTransforms then recomputes working_ from the copied local vertices through the
    // copied parent.
    SetScale(other.scale_);
    SetRotation(other.rotation_);
    SetOrigin(other.origin_);
    SetShear(other.shear_);
    SetVisible(other.visible_);
    SetNegative(other.negative_);
    colour_ = other.colour_;
    ApplyTransforms();
}

void TConvexBrush::AddVertex(const Vertex& v)
{
    // Both lists get the same value; working_ only holds a world position after the next
    // ApplyTransforms.
    local_.Add(v);
    working_.Add(v);
    drawCacheValid_ = false;
}

bool TConvexBrush::FindVertex(const TVec3& position, int& k) const
{
    // Compares against working_, so the index found refers to the current positions; the first
    // match wins.
    for (int i = 0; i < working_.Count(); ++i)
        if (VectorsEqual(VertexPosition(working_.GetVertex(i)), position)) {
            k = i;
            return true;
        }
    return false;
}

TQPlane* TConvexBrush::AddPlane(const TQPlane& plane)
{
    auto* p = new TQPlane;
    try {
        // If the copy throws, the new plane is deleted before the exception is passed on, so
        // nothing is added.
        p->Assign(plane);
    } catch (...) {
        delete p;
        throw;
    }
    p->faceIndex = planes_.Count();
    p->SetOwner(this);
    planes_.Add(p);
    return p;
}

TQPlane* TConvexBrush::AddNewPlane()
{
    auto* p = new TQPlane;
    p->faceIndex = planes_.Count();
    p->SetOwner(this);
    planes_.Add(p);
    return p;
}

bool TConvexBrush::faceValid(int i) const
{
    // A face is usable only when it has at least three vertex indices and each one falls inside
    // working_.
    if (i < 0 || i >= faces_.Count())
        return false;
    const TIntegerCollection* f = faces_.Get(i);
    const int n = f->Count(), vertices = working_.Count();
    if (n < 3)
        return false;
    const std::int32_t* index = f->Data();
    for (int j = 0; j < n; ++j)
        if (index[j] < 0 || index[j] >= vertices)
            return false;
    return true;
}

bool TConvexBrush::GeometryValid() const
{
    // There must be one face per plane, both vertex lists must have the same length, and every
    // edge's ends must be valid vertex indices.
    if (planes_.Count() != faces_.Count() || local_.Count() != working_.Count())
        return false;
    for (int i = 0; i < faces_.Count(); ++i)
        if (!faceValid(i))
            return false;
    for (const TQEdge* e : edges_)
        if (e->v1 < 0 || e->v1 >= working_.Count() || e->v2 < 0 || e->v2 >= working_.Count())
            return false;
    return true;
}

void TConvexBrush::DeletePlane(int i)
{
    TQPlane* p = planes_.Get(i);
    // Later planes move down by one, so faceIndex keeps matching each plane's position. Example:
    // deleting plane 2 of 5 makes plane 3 become plane 2.
    for (int j = i + 1; j < planes_.Count(); ++j)
        planes_.Get(j)->faceIndex -= 1;
    planes_.Delete(i);
    delete p;
}

void TConvexBrush::AddFace(const TIntegerCollection& list)
{
    auto* f = new TIntegerCollection;
    f->Assign(list);
    faces_.Add(f);
    drawCacheValid_ = false;
}

void TConvexBrush::AddEdge(const TQEdge& edge)
{
    auto* e = new TQEdge;
    e->Assign(edge);
    edges_.Add(e);
}

TQEdge* TConvexBrush::RefreshEdge(int i)
{
    // Copies the current working vertices into the edge. The edge's indices must be in range; Draw
    // checks them before calling.
    TQEdge* e = edges_.Get(i);
    e->vertex1 = working_.GetVertex(e->v1);
    e->vertex2 = working_.GetVertex(e->v2);
    return e;
}

bool TConvexBrush::FaceFacesPoint(int i, const TVec3& point) const
{
    TVec3 first = VertexPosition(GetFaceVertex(i, 0));
    // True when the point lies on the face's plane or in front of it, measured from the face's
    // first vertex along the normal.
    return DotProduct(VectorSubtract(point, first), planes_.Get(i)->Normal()) >= 0;
}

void TConvexBrush::FacePolygon(int i, TQPolygon& polygon) const
{
    polygon.Clear();
    for (int j = 0; j < FaceVertexCount(i); ++j)
        polygon.AddVertex(GetFaceVertex(i, j));
}

void TConvexBrush::FacePolygonReversed(int i, TQPolygon& polygon) const
{
    polygon.Clear();
    for (int j = FaceVertexCount(i) - 1; j >= 0; --j)
        polygon.AddVertex(GetFaceVertex(i, j));
}

void TConvexBrush::FillFacePolygon(int i, bool reversed, TQPolygon& polygon) const
{
    // The face is known to be sound: its vertices are read without a check each.
    const TIntegerCollection* f = faces_.Get(i);
    const std::int32_t* index = f->Data();
    const Vertex* w = working_.Data();
    const int n = f->Count();
    // Callers check faceValid, or rely on facesSound_, before calling, because the indices are
    // used unchecked here.
    polygon.Clear();
    if (reversed)
        for (int j = n - 1; j >= 0; --j)
            polygon.AddVertex(w[index[j]]);
    else
        for (int j = 0; j < n; ++j)
            polygon.AddVertex(w[index[j]]);
}

void TConvexBrush::refreshDrawCache()
{
    const Vertex* w = working_.Data();
    const int n = working_.Count();
    // The bounds are unusable for an empty brush or when any coordinate is not finite; MayBeInView
    // then treats the brush as visible.
    boundsUsable_ = n > 0;
    TVec3 lo{0, 0, 0}, hi{0, 0, 0};
    for (int k = 0; k < n && boundsUsable_; ++k) {
        const TVec3 p = VertexPosition(w[k]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            boundsUsable_ = false;
        else if (k == 0)
            lo = hi = p;
        else {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    boundsLo_ = lo;
    boundsHi_ = hi;
    // facesSound_ stays true only if every face passes faceValid, which lets drawFaces skip the
    // check for each face.
    facesSound_ = true;
    for (int i = 0; i < faces_.Count() && facesSound_; ++i)
        facesSound_ = faceValid(i);
    drawCacheValid_ = true;
}

bool TConvexBrush::MayBeInView(const TCamera& camera)
{
    if (!drawCacheValid_)
        refreshDrawCache();
    // For each of the camera's four side planes, the box corner with the largest n . p is compared
    // with d. If even that corner lies short of d, the whole box is outside. Example: with normal
    // (1, 0, 0), d = 10 and the box spanning x from 0 to 5, furthest = 5 < 9.999, so the brush is
    // passed over.
    if (!boundsUsable_)
        return true;
    // The box corner furthest into each side plane's inside. A margin well above rounding
    // keeps the test on the safe side: a brush passed by here is one whose every clipped face
    // and edge would come out empty.
    constexpr double kMargin = 1e-3;
    for (int i = 0; i < 4; ++i) {
        const TClipPlane& plane = camera.ClipPlane(i);
        const TVec3& n = plane.normal;
        const double furthest = (n.x >= 0 ? n.x * boundsHi_.x : n.x * boundsLo_.x) +
                                (n.y >= 0 ? n.y * boundsHi_.y : n.y * boundsLo_.y) +
                                (n.z >= 0 ? n.z * boundsHi_.z : n.z * boundsLo_.z);
        if (furthest < plane.d - kMargin)
            return false;
    }
    return true;
}

void TConvexBrush::MakeCube()
{
    ClearGeometry();
    className_ = "Cube";
    // The corners of a unit box centred on the origin. The planes below are taken from the first
    // three corners of each face in local coordinates, and ApplyTransforms refits them later.
    static const double corners[8][3] = {{-0.5, 0.5, -0.5}, {-0.5, 0.5, 0.5}, {-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5},
                                         {0.5, 0.5, -0.5},  {0.5, 0.5, 0.5},  {0.5, -0.5, -0.5},  {0.5, -0.5, 0.5}};
    for (const auto& c : corners)
        AddVertex(MakeVertex({c[0], c[1], c[2]}));
    static const int faceVertices[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {3, 7, 6, 2},
                                           {0, 4, 5, 1}, {1, 5, 7, 3}, {2, 6, 4, 0}};
    static const char* names[6] = {"left", "right", "back", "front", "top", "bottom"};
    for (int i = 0; i < 6; ++i) {
        TIntegerCollection face;
        for (int v : faceVertices[i])
            face.Add(v);
        AddFace(face);
        TQPlane plane;
        plane.SetName(names[i]);
        plane.Set3Points(VertexPosition(local_.GetVertex(faceVertices[i][0])),
                         VertexPosition(local_.GetVertex(faceVertices[i][1])),
                         VertexPosition(local_.GetVertex(faceVertices[i][2])));
        AddPlane(plane);
    }
    BuildEdges();
    // Marks the cube so that its transforms are applied before it is next drawn.
    changed_ = true;
}

void TConvexBrush::BuildEdges()
{
    // Takes each side of each face, including the side from the last vertex back to the first, and
    // stores every undirected edge once. A cube's 24 face sides give 12 edges.
    edges_.Clear();
    for (const TIntegerCollection* f : faces_) {
        const int n = f->Count();
        for (int j = 0; j < n; ++j) {
            std::int32_t a = f->GetItem(j), b = f->GetItem((j + 1) % n);
            bool known = false;
            for (const TQEdge* e : edges_)
                if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) {
                    known = true;
                    break;
                }
            if (known)
                continue;
            TQEdge e;
            e.v1 = a;
            e.v2 = b;
            AddEdge(e);
        }
    }
}

void TConvexBrush::orderFace(int i)
{
    TIntegerCollection* face = faces_.Get(i);
    const TVec3 normal = planes_.Get(i)->Normal();
    const int count = face->Count();
    auto pos = [&](int j) { return VertexPosition(working_.GetVertex(face->GetItem(j))); };
    const TVec3 a = pos(0);
    // Compares every later pair of vertices against the first. The pair is swapped when the turn
    // from the first vertex through va to vb disagrees with the plane's normal, or, for points in
    // a line, when vb lies nearer the first vertex than va does. The result is a winding that
    // agrees with the normal.
    for (int ia = 1; ia <= count - 2; ++ia)
        for (int ib = ia + 1; ib <= count - 1; ++ib) {
            TVec3 va = pos(ia), vb = pos(ib);
            TVec3 c = CrossProduct(VectorSubtract(a, va), VectorSubtract(vb, va));
            bool exchange;
            if (!IsNullVector(c) && VectorLength(c) > 0) {
                NormalizeVec(c);
                exchange = !PointsEqual(c, normal);
            } else {
                exchange = VectorLength(VectorSubtract(vb, a)) < VectorLength(VectorSubtract(va, a));
            }
            if (exchange) {
                std::int32_t t = face->GetItem(ia);
                face->SetItem(ia, face->GetItem(ib));
                face->SetItem(ib, t);
            }
        }
}

bool TConvexBrush::BuildFromPlanes(bool snapPlanes)
{
    drawCacheValid_ = false;
    working_.Clear();
    local_.Clear();
    faces_.Clear();
    edges_.Clear();
    // One empty face per plane, so face i still belongs to plane i.
    for (int i = 0; i < planes_.Count(); ++i)
        faces_.Add(new TIntegerCollection);

    // With snapping, each plane is reset from the three points of its snapped copy before any
    // corners are computed.
    for (int i = 0; i < planes_.Count() && snapPlanes; ++i) {
        TQPlane snapped;
        snapped.AssignSnapped(*planes_.Get(i));
        TVec3 p0, p1, p2;
        snapped.Get3Points(p0, p1, p2);
        planes_.Get(i)->Set3Points(p0, p1, p2);
    }

    const int n = planes_.Count();
    // Each triple of planes that meets in a point gives a corner, provided the point lies on all
    // three planes (side 2) and in front of none of the others (side 1). With the six planes of a
    // box, 8 of the 20 triples give corners, and each corner joins three faces.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                Vertex v{};
                if (!planes_.Get(i)->Intersect3(*planes_.Get(j), *planes_.Get(k), v))
                    continue;
                const TVec3 p = VertexPosition(v);
                bool inside = true;
                for (int m = 0; m < n && inside; ++m) {
                    int side = planes_.Get(m)->PointSide(p);
                    if (m == i || m == j || m == k)
                        inside = side == 2;
                    else
                        inside = side != 1;
                }
                if (!inside)
                    continue;
                // A corner already found is reused, so a point where more than three planes meet
                // becomes one vertex, shared by all of their faces.
                int index = -1;
                if (!FindVertex(p, index)) {
                    AddVertex(MakeVertex(p));
                    index = working_.Count() - 1;
                }
                for (int f : {i, j, k})
                    if (!faces_.Get(f)->Contains(index))
                        faces_.Get(f)->Add(index);
            }

    // A face with fewer than three vertices is removed together with its plane; i is not advanced,
    // because the next face moves into position i.
    for (int i = 0; i < faces_.Count();) {
        if (faces_.Get(i)->Count() < 3) {
            TIntegerCollection* f = faces_.Get(i);
            faces_.Delete(i);
            delete f;
            DeletePlane(i);
        } else {
            orderFace(i);
            ++i;
        }
    }

    // With fewer than four planes left there is no solid. The vertices are cleared, and the caller
    // receives false.
    if (planes_.Count() < 4) {
        working_.Clear();
        local_.Clear();
        return false;
    }
    normalise();
    BuildEdges();
    return true;
}

void TConvexBrush::normalise()
{
    // From the vertices alone: a brush lying wholly beyond 10000 units keeps its true box.
    const double inf = std::numeric_limits<double>::infinity();
    TVec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (int k = 0; k < working_.Count(); ++k) {
        TVec3 p = VertexPosition(working_.GetVertex(k));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The origin becomes the centre of the box and the scale becomes the box's size, clamped to at
    // least 2. Rotation and shear are reset.
    const TVec3 origin = ScaleVector(VectorAdd(lo, hi), 0.5);
    const TVec3 size = VectorSubtract(hi, lo);
    SetOrigin(origin);
    SetScale(size);
    SetRotation({0, 0, 0});
    SetShear({0, 0, 0});
    // Divided by the scale as stored (at least 2), not by the size: a brush thinner than 2 units
    // keeps its shape inside a smaller part of the unit box instead of being stretched to 2.
    const TVec3 stored = Scale();
    // working_ is set relative to the origin, and local_ is that position divided by the stored
    // scale. Example: x from 10 to 11 gives origin 10.5, size 1 and stored scale 2, so the local x
    // values are -0.25 and 0.25.
    for (int k = 0; k < working_.Count(); ++k) {
        Vertex w = working_.GetVertex(k);
        TVec3 rel = VectorSubtract(VertexPosition(w), origin);
        SetVertexPosition(w, rel);
        working_.SetVertex(k, w);
        Vertex l = local_.GetVertex(k);
        SetVertexPosition(l, TVec3{rel.x / stored.x, rel.y / stored.y, rel.z / stored.z});
        local_.SetVertex(k, l);
    }
    drawCacheValid_ = false;
    changed_ = true;
}

void TConvexBrush::ApplyTransforms()
{
    // Each run starts again from the local vertices, so transforms never pile up from earlier
    // runs.
    for (int k = 0; k < local_.Count(); ++k)
        working_.SetVertex(k, local_.GetVertex(k));

    int steps = 0;
    // Applies the brush's own transforms first, then each parent's in turn up the chain; the step
    // limit ends the walk if the chain of parents loops.
    for (TQMovable* o = this; o && steps < 100000; o = o->Parent(), ++steps) {
        const TMovableKind kind = o->Kind();
        TMatrix3 r;
        const TVec3 rot = o->Rotation();
        if (rot.x == 0 && rot.y == 0 && rot.z == 0)
            IdentityMatrix(r);
        else
            o->RotationMatrix(r);
        TMatrix3 s;
        IdentityMatrix(s);
        const TVec3 sh = o->Shear();
        // Shear applies only to a brush and is the product (m2 x m1) x m3 of three single-axis
        // shears.
        if (kind == TMovableKind::Brush && !(sh.x == 0 && sh.y == 0 && sh.z == 0)) {
            TMatrix3 m1, m2, m3, t;
            IdentityMatrix(m1);
            IdentityMatrix(m2);
            IdentityMatrix(m3);
            m1[1][0] = sh.x;
            m2[2][1] = sh.y;
            m3[0][2] = sh.z;
            MatrixMultiply(m2, m1, t);
            MatrixMultiply(t, m3, s);
        }
        const TVec3 boxCentre = kind == TMovableKind::Entity ? EntityBoxCentre(*o) : TVec3{0, 0, 0};
        const TVec3 scale = o->Scale();
        for (int k = 0; k < working_.Count(); ++k) {
            Vertex v = working_.GetVertex(k);
            TVec3 p = VertexPosition(v);
            // A brush vertex is scaled, sheared and rotated. A group's scale counts in 64ths, so a
            // group scale of 64 leaves the size unchanged. An entity only shifts by its box
            // centre. Every kind then adds its origin.
            if (kind == TMovableKind::Brush)
                p = VectorTransform(VectorTransform(scaleBy(p, scale), s), r);
            else if (kind == TMovableKind::Group)
                p = VectorTransform(scaleBy(p, ScaleVector(scale, 1.0 / 64)), r);
            else if (kind == TMovableKind::Entity)
                p = VectorAdd(p, boxCentre);
            p = VectorAdd(p, o->Origin());
            SetVertexPosition(v, p);
            working_.SetVertex(k, v);
        }
    }

    // Each plane is refit to its moved face, so the planes follow the transformed vertices.
    for (int i = 0; i < planes_.Count() && i < faces_.Count(); ++i)
        PlaneFromFace(i);
    drawCacheValid_ = false;
    // changed_ is cleared here; the transforms will not be applied again until something marks the
    // brush changed.
    changed_ = false;
}

namespace {

// The three vertices of a face spanning the largest triangle: vertices close together (short
// edges, positions rounded in a file) would tilt the plane. Taken in face order, so the normal
// still points outwards. The first three win a tie, as a cube's faces always had them.
void largestTriangle(const std::vector<TVec3>& pos, int best[3])
{
    const int n = static_cast<int>(pos.size());
    // The face must have at least three positions; callers pass only faces that pass faceValid.
    best[0] = 0;
    best[1] = 1;
    best[2] = 2;
    auto area = [&](int a, int b, int c) {
        return VectorLength(CrossProduct(VectorSubtract(pos[a], pos[b]), VectorSubtract(pos[c], pos[b])));
    };
    double bestArea = area(0, 1, 2);
    auto consider = [&](int a, int b, int c) {
        const double s = area(a, b, c);
        // A triangle must be larger by more than a relative 1e-9 to replace the best so far, so
        // ties keep the earlier triple.
        if (s > bestArea * (1 + 1e-9)) {
            bestArea = s;
            best[0] = a;
            best[1] = b;
            best[2] = c;
        }
    };
    // Up to 24 vertices, every triple is tried, which for 24 vertices is 2024 triples. The indices
    // rise within each triple, so face order is kept.
    if (n <= 24) {
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int c = b + 1; c < n; ++c)
                    consider(a, b, c);
    } else {
        // A face of many vertices: the farthest pair from the first vertex, then the vertex
        // farthest from their line; near the largest and linear in the count.
        int far = 1;
        for (int j = 2; j < n; ++j)
            if (VectorLength(VectorSubtract(pos[j], pos[0])) > VectorLength(VectorSubtract(pos[far], pos[0])))
                far = j;
        for (int j = 1; j < n; ++j)
            if (j != far)
                consider(0, std::min(j, far), std::max(j, far));
    }
}

} // namespace

void TConvexBrush::PlaneFromFace(int i)
{
    // An invalid face leaves its plane unchanged.
    if (i >= planes_.Count() || !faceValid(i))
        return;
    const TIntegerCollection* f = faces_.Get(i);
    std::vector<TVec3> pos;
    for (int j = 0; j < f->Count(); ++j)
        pos.push_back(VertexPosition(working_.GetVertex(f->GetItem(j))));
    int best[3];
    largestTriangle(pos, best);
    try {
        planes_.Get(i)->Set3Points(pos[best[0]], pos[best[1]], pos[best[2]]);
    } catch (const Exception&) {
        // Three points that make no plane (a damaged block): the plane keeps its last form.
    }
}

std::vector<TQPlane> TConvexBrush::PlanesForExport() const
{
    std::vector<TQPlane> out;
    // How far a moved corner may lie from the planes of its faces.
    constexpr double kOnPlane = 0.01;
    // The corners are copied, so the brush itself is not changed; lo and hi serve only to measure
    // the brush's extent.
    std::vector<TVec3> corners;
    TVec3 lo{0, 0, 0}, hi{0, 0, 0};
    for (int k = 0; k < working_.Count(); ++k) {
        const TVec3 p = VertexPosition(working_.GetVertex(k));
        lo = k == 0 ? p : TVec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = k == 0 ? p : TVec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        corners.push_back(p);
    }
    // A corner within this of a whole number is taken as that number: a level file keeps the
    // unit box to six decimals, which leaves up to half a millionth of the brush's size on a
    // whole-number corner after reopening (0.001 for a brush of 2000 units and less).
    const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The snapping tolerance is the extent times 1e-6, clamped between 0.001 and 0.01. Examples:
    // an extent of 500 gives 0.001, 5000 gives 0.005, and 20000 gives 0.01. An empty brush has an
    // extent of 0, which gives 0.001.
    const double kNearWhole = std::isfinite(extent) ? std::clamp(extent * 1e-6, 0.001, kOnPlane) : 0.001;
    const int faces = std::min(planes_.Count(), faces_.Count());
    for (int k = 0; k < static_cast<int>(corners.size()); ++k) {
        TVec3 c = corners[static_cast<std::size_t>(k)];
        bool moved = false;
        for (double* x : {&c.x, &c.y, &c.z}) {
            const double whole = std::round(*x);
            if (*x != whole && std::fabs(*x - whole) <= kNearWhole) {
                *x = whole;
                moved = true;
            }
        }
        if (!moved)
            continue;
        // A rounded corner is kept only if it stays within 0.01 of the plane of each valid face
        // that uses it and has its points set; otherwise the corner keeps its exact position.
        bool onFaces = true;
        for (int i = 0; i < faces && onFaces; ++i) {
            if (!faceValid(i) || !faces_.Get(i)->Contains(k))
                continue;
            const TQPlane* p = planes_.Get(i);
            if (!p->PointsSet())
                continue;
            onFaces = std::fabs(DotProduct(p->Normal(), VectorSubtract(c, p->Point(1)))) <= kOnPlane;
        }
        if (onFaces)
            corners[static_cast<std::size_t>(k)] = c;
    }
    // Each plane is copied. A plane whose face is valid is then refit through the largest triangle
    // of its snapped corners, and any other plane is exported as stored.
    for (int i = 0; i < planes_.Count(); ++i) {
        out.push_back(*planes_.Get(i));
        if (i >= faces || !faceValid(i))
            continue;
        const TIntegerCollection* f = faces_.Get(i);
        std::vector<TVec3> pos;
        for (int j = 0; j < f->Count(); ++j)
            pos.push_back(corners[static_cast<std::size_t>(f->GetItem(j))]);
        int best[3];
        largestTriangle(pos, best);
        try {
            out.back().Set3Points(pos[best[0]], pos[best[1]], pos[best[2]]);
        } catch (const Exception&) {
            // Three corners that make no plane: the plane as it is.
        }
    }
    return out;
}

std::string BrushLeavesWorld(TConvexBrush& b)
{
    // Pending transforms are applied first, so the test sees current world positions.
    if (b.Changed())
        b.ApplyTransforms();
    // The first vertex outside the world gives the message. An empty string means every vertex
    // lies inside.
    for (int k = 0; k < b.VertexCount(); ++k) {
        const std::string where = OutsideWorld(VertexPosition(b.GetWorkingVertex(k)));
        if (!where.empty())
            return "the brush \"" + b.Name() + "\" reaches " + where;
    }
    return {};
}

void TConvexBrush::RefuseFaceWithoutTexture() const
{
    for (int i = 0; i < planes_.Count(); ++i) {
        const std::string& texture = planes_.Get(i)->Texture();
        // A texture made only of spaces and tabs counts as missing, as does an empty one.
        if (texture.find_first_not_of(" \t") != std::string::npos)
            continue;
        // The owner is named by its name, or by its class when it has no name, and is left out
        // when there is no parent.
        std::string owner;
        if (parent_ && !parent_->Name().empty())
            owner = " in \"" + parent_->Name() + "\"";
        else if (parent_ && !parent_->ClassName().empty())
            owner = " in \"" + parent_->ClassName() + "\"";
        throw Exception("The brush \"" + name_ + "\"" + owner + " has a face without a texture (\"" +
                        planes_.Get(i)->Name() + "\"): give it a texture, then export again. Nothing was exported.");
    }
}

// Returns no offset here, so an entity parent adds only its origin in ApplyTransforms.
TVec3 TConvexBrush::EntityBoxCentre(const TQMovable&) const { return {0, 0, 0}; }

void TConvexBrush::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    if (!visible_)
        return;
    const TMapColors& colours = DrawSettings().colors;
    // The default colour picks the map's colour for negative or ordinary brushes; any other value
    // is used as the pen itself.
    std::uint32_t pen = colour == kDefaultColour ? (negative_ ? colours.NegativeBrush : colours.UnselectedBrush)
                                                 : static_cast<std::uint32_t>(colour);
    buffer.SetColor(pen);
    if (changed_)
        ApplyTransforms();
    if (!MayBeInView(camera))
        return;
    Vertex* w = working_.Data();
    // The tag records whether a vertex was visible and has been projected, so edges with both ends
    // inside are drawn without clipping.
    for (int k = 0, n = working_.Count(); k < n; ++k) {
        const bool inside = camera.VertexVisible(w[k]);
        if (inside)
            camera.Project(w[k]);
        w[k].tag = inside ? 1 : 0;
    }
    for (int i = 0; i < edges_.Count(); ++i) {
        const TQEdge* stored = edges_.Get(i);
        // Edges whose ends are not valid vertex indices are skipped before RefreshEdge reads them.
        if (stored->v1 < 0 || stored->v1 >= working_.Count() || stored->v2 < 0 || stored->v2 >= working_.Count())
            continue;
        TQEdge e = *RefreshEdge(i);
        if (e.vertex1.tag && e.vertex2.tag) {
            buffer.MoveTo(e.vertex1.x, e.vertex1.y);
            buffer.LineTo(e.vertex2.x, e.vertex2.y);
        } else if (camera.ClipEdge(e)) {
            camera.Project(e.vertex1);
            camera.Project(e.vertex2);
            buffer.MoveTo(e.vertex1.x, e.vertex1.y);
            buffer.LineTo(e.vertex2.x, e.vertex2.y);
        }
    }
}

void TConvexBrush::DrawFace(int faceIndex, TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // Each side of the face is clipped and projected separately; unlike Draw, there is no box test
    // first.
    if (changed_)
        ApplyTransforms();
    if (!faceValid(faceIndex))
        return;
    buffer.SetColor(static_cast<std::uint32_t>(colour));
    const int n = FaceVertexCount(faceIndex);
    for (int j = 0; j < n; ++j) {
        TQEdge e;
        e.vertex1 = GetFaceVertex(faceIndex, j);
        e.vertex2 = GetFaceVertex(faceIndex, (j + 1) % n);
        if (!camera.ClipEdge(e))
            continue;
        camera.Project(e.vertex1);
        camera.Project(e.vertex2);
        buffer.MoveTo(e.vertex1.x, e.vertex1.y);
        buffer.LineTo(e.vertex2.x, e.vertex2.y);
    }
}

void TConvexBrush::drawFaces(const TDrawData& data, bool textured)
{
    if (!visible_ || !data.camera)
        return;
    if (changed_)
        ApplyTransforms();
    TCamera& camera = *data.camera;
    // The frame's camera must be given; without one nothing is drawn.
    if (!MayBeInView(camera))
        return;
    // Kept from brush to brush and frame to frame: drawing allocates nothing once grown.
    thread_local TQPolygon world, clipped;
    const TVec3 eye = camera.Position();
    const Vertex* w = working_.Data();
    // Each face is checked only when some face of the brush failed faceValid.
    for (int i = 0; i < faces_.Count() && i < planes_.Count(); ++i) {
        if (!facesSound_ && !faceValid(i))
            continue;
        const TQPlane* plane = planes_.Get(i);
        // The face counts as front when the eye lies on or in front of its plane, measured from
        // the face's first vertex.
        const bool front =
            DotProduct(VectorSubtract(eye, VertexPosition(w[faces_.Get(i)->Data()[0]])), plane->Normal()) >= 0;
        // An ordinary brush draws the faces turned towards the eye. A negative brush draws the
        // others, with their winding reversed, as seen from inside.
        if (front == negative_)
            continue;
        FillFacePolygon(i, negative_, world);
        // A textured frame without a texture list draws no faces.
        if (textured) {
            if (data.textures)
                RastelDrawTexturedFace(camera, world, *planes_.Get(i), *data.textures, clipped);
        } else {
            RastelDrawShadedFace(camera, world, planes_.Get(i)->Normal(), colour_, clipped);
        }
    }
}

void TConvexBrush::DrawShaded(const TDrawData& data) { drawFaces(data, false); }
void TConvexBrush::DrawTextured(const TDrawData& data) { drawFaces(data, true); }

void TConvexBrush::SetAllTextures(const std::string& name)
{
    for (TQPlane* p : planes_)
        p->SetTexture(name);
}

std::string TConvexBrush::CommonTexture() const
{
    // "*" stands for no planes or for mixed textures; otherwise the textures' shared name is
    // returned.
    if (planes_.Empty())
        return "*";
    const std::string& first = planes_.Get(0)->Texture();
    for (const TQPlane* p : planes_)
        if (p->Texture() != first)
            return "*";
    return first;
}

std::vector<TFaceListLine> TConvexBrush::FillFaceList() const
{
    std::vector<TFaceListLine> lines;
    // The first line, with index -1, stands for the whole brush; each further line carries its
    // plane's index.
    lines.push_back({"<brush>", -1});
    for (int i = 0; i < planes_.Count(); ++i)
        lines.push_back({planes_.Get(i)->AsText(), i});
    return lines;
}

void TConvexBrush::CheckTextures(TIntegrityChecker& checker, bool visibleOnly)
{
    if (visibleOnly && !visible_)
        return;
    const std::string common = CommonTexture();
    // A texture shared by every face is checked and reported once; mixed textures are checked face
    // by face, and an empty texture is reported as missing.
    if (common != "*") {
        if (!checker.KnownTexture(common))
            checker.Report("texture unknown: " + common, this);
        return;
    }
    for (const TQPlane* p : planes_) {
        if (p->Texture().empty())
            checker.Report("missing texture", this);
        else if (!checker.KnownTexture(p->Texture()))
            checker.Report("texture unknown: " + p->Texture(), this);
    }
}

void TConvexBrush::PickNearest(TCamera& camera, double& bestDistance, TQMovable*& bestObject, std::int32_t x,
                          std::int32_t y)
{
    if (!visible_)
        return;
    // Picks by the screen distance of the projected absolute origin. Hidden brushes, and brushes
    // whose origin is out of view, are not considered.
    Vertex v = MakeVertex(GetAbsoluteOrigin());
    if (!camera.VertexVisible(v))
        return;
    camera.Project(v);
    double d = Distance2D(v.x, v.y, x, y);
    if (d < bestDistance) {
        bestDistance = d;
        bestObject = this;
    }
}

void TConvexBrush::Bake()
{
    TQMovable* parent = parent_;
    // The parent is cut off while baking, so only the brush's own transforms go into its planes.
    // It is restored whether the rebuild succeeds or throws.
    parent_ = nullptr;
    try {
        ApplyTransforms();
        className_ = "custom";
        // Rebuilds the geometry from the transformed planes, so the result is a plain
        // box-normalised brush of class "custom".
        BuildFromPlanes();
    } catch (...) {
        parent_ = parent;
        throw;
    }
    parent_ = parent;
    changed_ = true;
}

bool TConvexBrush::Intersects(const TConvexBrush& other) const
{
    // If all of one brush's vertices lie strictly in front of any plane of the other, that plane
    // separates them. Vertices lying on a plane do not separate, so touching brushes count as
    // intersecting.
    auto allInFront = [](const TQPlane& plane, const TConvexBrush& b) {
        for (int k = 0; k < b.working_.Count(); ++k)
            if (plane.PointSide(VertexPosition(b.working_.GetVertex(k))) != 1)
                return false;
        return true;
    };
    for (const TQPlane* p : other.planes_)
        if (allInFront(*p, *this))
            return false;
    for (const TQPlane* p : planes_)
        if (allInFront(*p, other))
            return false;
    return true;
}

TConvexBrush::TPlaneSide TConvexBrush::SideOfPlane(const TQPlane& plane) const
{
    // Vertices on the plane are ignored. A brush with no vertices, or with all of them on the
    // plane, counts as Behind.
    bool behind = false, front = false;
    for (int k = 0; k < working_.Count(); ++k) {
        const int side = plane.PointSide(VertexPosition(working_.GetVertex(k)));
        behind = behind || side == 0;
        front = front || side == 1;
    }
    if (behind && front)
        return TPlaneSide::Across;
    return front ? TPlaneSide::Front : TPlaneSide::Behind;
}

bool TConvexBrush::OverlapsWithVolume(const TConvexBrush& other) const
{
    if (!Intersects(other))
        return false;
    // What of this brush lies behind each of the other's planes in turn. When all that is left
    // lies in front of one plane, or nothing of volume is left, the two only touch.
    TConvexBrush rest;
    // rest starts from this brush's planes. After each rebuild, ApplyTransforms returns its
    // vertices to world positions from the origin and scale that normalise set.
    for (const TQPlane* p : planes_)
        rest.AddPlane(*p);
    if (!rest.BuildFromPlanes(false))
        return false;
    rest.ApplyTransforms();
    // For each plane of the other brush: rest wholly in front means the two are apart; rest wholly
    // behind means the plane cuts nothing; otherwise the plane is added and rest is clipped. When
    // a rebuild leaves no solid, the two only touch.
    for (const TQPlane* p : other.planes_) {
        const TPlaneSide side = rest.SideOfPlane(*p);
        if (side == TPlaneSide::Front)
            return false;
        if (side == TPlaneSide::Behind)
            continue;
        rest.AddPlane(*p);
        if (!rest.BuildFromPlanes(false))
            return false;
        rest.ApplyTransforms();
    }
    return true;
}

bool TConvexBrush::SplitByPlane(const TQPlane& plane, TConvexBrush& fragment)
{
    if (changed_)
        ApplyTransforms();
    TQPlane temp;
    temp.AssignSnapped(plane);
    // fragment starts as a full copy, including parent and transforms, before the plane is tested.
    fragment.Assign(*this);
    // Only a plane with volume on both sides is added: a plane that merely touches would leave
    // a second face on an existing one, or lose the part lying wholly in front of it.
    switch (SideOfPlane(temp)) {
    // Wholly behind: this brush stays as it is, and false means nothing was split off. Wholly in
    // front: this brush is emptied, and fragment holds all of it.
    case TPlaneSide::Behind:
        return false;
    case TPlaneSide::Front:
        ClearGeometry();
        return true;
    case TPlaneSide::Across:
        break;
    }
    // This brush keeps the part behind the snapped plane. fragment, given the flipped plane, keeps
    // the part in front, and its rebuild decides the result.
    AddPlane(temp);
    BuildFromPlanes();
    temp.Flip();
    fragment.AddPlane(temp);
    return fragment.BuildFromPlanes();
}

} // namespace vantor
