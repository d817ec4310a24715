#include "level-editor-mdi/v1core/brush.h"

#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vantor1 {

using namespace vantor;

TQBrush* CopyBrush(const TQBrush& brush)
{
    auto copy = std::make_unique<TQBrush>();
    copy->Assign(brush);
    return copy.release();
}

TQBrush::TQBrush()
{
    shaded.size = static_cast<std::int32_t>(sizeof(DrawShadedPolygonData));
    textured.size = static_cast<std::int32_t>(sizeof(DrawTexturedPolygonData));
    // The level editor's brush draws its colour from the same sequence.
    shaded.baseColour = vantor::TConvexBrush::Colour();
}

void TQBrush::Assign(const TQBrush& other)
{
    if (&other == this)
        return;
    vantor::TConvexBrush::Assign(other);
    shaded = other.shaded;
    textured = other.textured;
    vantor::TConvexBrush::SetColour(other.Colour());
}

bool TQBrush::BuildFromPlanes()
{
    // The planes as they are, kept to be put back when no solid is left.
    std::vector<std::unique_ptr<TQPlane>> planes;
    for (int i = 0; i < PlaneCount(); ++i) {
        auto p = std::make_unique<TQPlane>();
        p->Assign(*GetPlane(i));
        planes.push_back(std::move(p));
    }
    // Built by the level editor's own builder, unsnapped: one way for both editions to put a
    // shape into the unit box (a brush thinner than 2 units keeps its thickness).
    if (!vantor::TConvexBrush::BuildFromPlanes(false)) {
        ClearGeometry();
        for (auto& p : planes)
            AddPlane(*p);
        return false;
    }
    SetChanged(true);
    ApplyTransforms();
    return true;
}

bool TQBrush::SplitByPlane(const TQPlane& plane, TQBrush& fragment) const
{
    TQPlane temp;
    temp.Assign(plane);
    fragment.Assign(*this);
    fragment.ApplyTransforms();
    // A plane that only touches the brush cuts nothing: nothing lies in front of it, or all.
    switch (fragment.SideOfPlane(temp)) {
    case TPlaneSide::Behind:
        return false;
    case TPlaneSide::Front:
        return true;
    case TPlaneSide::Across:
        break;
    }
    temp.Flip();
    fragment.AddPlane(temp);
    return fragment.BuildFromPlanes();
}

void TQBrush::Subtract(const TQBrush& cutter, std::vector<TQBrush*>& output) const
{
    // A cutter that only touches the brush (a door's bottom on the floor) leaves it whole.
    if (!OverlapsWithVolume(cutter)) {
        output.push_back(CopyBrush(*this));
        return;
    }
    for (int j = 0; j < cutter.PlaneCount(); ++j) {
        TQBrush fragment;
        if (SplitByPlane(*cutter.GetPlane(j), fragment) && fragment.VertexCount() > 0)
            output.push_back(CopyBrush(fragment));
    }
}

Vertex TQBrush::GetFaceVertexRounded(int i, int j) const
{
    Vertex v = GetFaceVertex(i, j);
    v.p0 = RoundEven(v.p0);
    v.p1 = RoundEven(v.p1);
    v.p2 = RoundEven(v.p2);
    return v;
}

bool TQBrush::faceToDraw(int i, const TCamera& camera, TQPolygon& world) const
{
    const bool front = FaceFacesPoint(i, camera.Position());
    if (front == Negative())
        return false;
    FillFacePolygon(i, Negative(), world);
    return true;
}

bool TQBrush::readyToDraw(const TCamera& camera)
{
    if (!Visible())
        return false;
    // A brush wholly outside the view shows nothing, sound or not: passed by before the
    // soundness check, which reads every face and edge.
    if (!Changed() && !MayBeInView(camera))
        return false;
    if (!GeometryValid())
        return false;
    if (Changed())
        ApplyTransforms();
    return MayBeInView(camera);
}

void TQBrush::DrawShaded(const TCamera& camera)
{
    if (!readyToDraw(camera))
        return;
    // Kept from brush to brush and frame to frame: drawing allocates nothing once grown.
    thread_local TQPolygon world, clipped;
    for (int i = 0; i < FaceCount(); ++i)
        if (faceToDraw(i, camera, world))
            RastelDrawShadedFace(shaded, camera, world, GetPlane(i)->Normal(), clipped);
}

void TQBrush::DrawTextured(const TCamera& camera, const TTexturePictures& pictures)
{
    if (!readyToDraw(camera))
        return;
    thread_local TQPolygon world, clipped;
    for (int i = 0; i < FaceCount(); ++i) {
        // The picture is looked up only for a face that shows.
        if (!faceToDraw(i, camera, world))
            continue;
        const TQPlane* plane = GetPlane(i);
        const std::uint8_t* texels = nullptr;
        std::int32_t w = 0, h = 0;
        if (pictures.FindPicture(plane->Texture(), texels, w, h))
            RastelDrawTexturedFace(textured, texturedVertices_, camera, world, *plane, texels, w, h, clipped);
    }
}

namespace {

std::string scaleText(double s) { return FormatFixedSignificant(s, 10, 6); }

} // namespace

namespace {

struct RoundedFace {
    TVec3 p[3];
    TVec3 normal; // unit length
    double distance = 0;
};

// Two faces on one plane, facing either way.
bool samePlane(const RoundedFace& a, const RoundedFace& b)
{
    const double c = DotProduct(a.normal, b.normal);
    if (std::fabs(c) < 1 - 1e-9)
        return false;
    return std::fabs(a.distance - (c > 0 ? b.distance : -b.distance)) < 1e-6;
}

} // namespace

void TQBrush::ExportMap(std::vector<std::string>& lines) const
{
    RefuseFaceWithoutTexture();
    lines.push_back("{   // " + Name());
    // Of the rounded vertices, the three in face order spanning the largest triangle that still
    // faces the plane's way: the first three distinct ones may lie on one line, which the
    // compilers refuse.
    const int faces = std::min(FaceCount(), PlaneCount());
    std::vector<RoundedFace> rounded;
    std::vector<int> written;
    bool keepsShape = true;
    for (int i = 0; i < faces; ++i) {
        const int count = FaceVertexCount(i);
        if (count < 3)
            continue;
        std::vector<TVec3> v;
        for (int j = 0; j < count; ++j)
            v.push_back(VertexPosition(GetFaceVertexRounded(i, j)));
        const TVec3 normal = GetPlane(i)->Normal();
        RoundedFace face;
        double best = 0;
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b)
                for (int c = b + 1; c < count; ++c) {
                    const TVec3 n = CrossProduct(VectorSubtract(v[a], v[b]), VectorSubtract(v[c], v[b]));
                    const double area = VectorLength(n);
                    if (area > best + 1e-9 && DotProduct(n, normal) > 0) {
                        best = area;
                        face.p[0] = v[a];
                        face.p[1] = v[b];
                        face.p[2] = v[c];
                        face.normal = ScaleVector(n, 1.0 / area);
                    }
                }
        written.push_back(i);
        if (best == 0) {
            keepsShape = false;
            continue;
        }
        face.distance = DotProduct(face.normal, face.p[1]);
        for (const RoundedFace& other : rounded)
            keepsShape = keepsShape && !samePlane(face, other);
        rounded.push_back(face);
    }
    // A brush thinner than a unit somewhere (z 10 to 10.4) loses faces to rounding, or gets two
    // on one plane, which the compilers choke on: it is written through its exact corners.
    std::vector<TQPlane> exact;
    if (!keepsShape)
        exact = PlanesForExport();
    for (std::size_t k = 0; k < written.size(); ++k) {
        const TQPlane* plane = GetPlane(written[k]);
        std::string line;
        if (keepsShape) {
            for (const TVec3& p : rounded[k].p)
                line += " ( " + std::to_string(static_cast<long long>(p.x)) + " " +
                        std::to_string(static_cast<long long>(p.y)) + " " +
                        std::to_string(static_cast<long long>(p.z)) + " ) ";
        } else {
            const TQPlane& e = exact[static_cast<std::size_t>(written[k])];
            // A face without three distinct corners is left out, as it always was.
            std::vector<TVec3> distinct;
            for (int j = 0; j < FaceVertexCount(written[k]) && distinct.size() < 3; ++j) {
                const TVec3 c = VertexPosition(GetFaceVertex(written[k], j));
                if (std::none_of(distinct.begin(), distinct.end(), [&](const TVec3& d) { return VectorsEqual(c, d); }))
                    distinct.push_back(c);
            }
            if (distinct.size() < 3)
                continue;
            for (int j = 0; j < 3; ++j)
                line += " ( " + CoordToStrExact(e.Point(j).x) + " " + CoordToStrExact(e.Point(j).y) + " " +
                        CoordToStrExact(e.Point(j).z) + " ) ";
        }
        line += plane->Texture();
        line += " " + std::to_string(plane->xOffset) + " " + std::to_string(plane->yOffset) + " " +
                std::to_string(plane->rotation) + " " + scaleText(plane->XScale()) + " " +
                scaleText(plane->YScale());
        lines.push_back(line);
    }
    lines.push_back("}");
}

TQBrush* TQBrushList::GetBrush(int i) const
{
    TQBrush* b = brushes_.Get(i);
    if (b->Changed()) {
        b->ApplyTransforms();
        b->SetChanged(false);
    }
    return b;
}

void TQBrushList::CountBrushes(bool visibleOnly, int& positive, int& negative, int& visible) const
{
    for (const TQBrush* b : brushes_) {
        if (visibleOnly && !b->Visible())
            continue;
        if (b->Negative())
            ++negative;
        else
            ++positive;
        if (b->Visible())
            ++visible;
    }
}

bool TQBrushList::AllNegative() const
{
    if (brushes_.Empty())
        return false;
    for (const TQBrush* b : brushes_)
        if (!b->Negative())
            return false;
    return true;
}

void TQBrushList::ComputeSubtraction(bool visibleOnly)
{
    results_.Clear();
    // The brushes are cut in their owner's space, as copies without a parent: a piece built
    // from planes in level coordinates and then carried by its group again would land beside
    // its place by the group's own transform.
    auto detached = [](const TQBrush& b) {
        std::unique_ptr<TQBrush> copy(CopyBrush(b));
        copy->SetParent(nullptr);
        copy->ApplyTransforms();
        return copy;
    };
    vantor::TMyList<TQBrush> cutters;
    std::vector<TQBrush*> current;
    auto freeCurrent = [&current]() {
        for (TQBrush* b : current)
            delete b;
        current.clear();
    };
    try {
        for (int i = 0; i < Count(); ++i) {
            TQBrush* b = GetBrush(i);
            if (visibleOnly && !b->Visible())
                continue;
            if (b->Negative())
                cutters.Add(detached(*b).release());
            else
                current.push_back(detached(*b).release());
        }
        for (const TQBrush* cutter : cutters) {
            std::vector<TQBrush*> next;
            try {
                for (TQBrush* b : current)
                    b->Subtract(*cutter, next);
            } catch (...) {
                for (TQBrush* b : next)
                    delete b;
                throw;
            }
            freeCurrent();
            current = std::move(next);
        }
        TQMovable* parent = brushes_.Empty() ? nullptr : brushes_.Get(0)->Parent();
        for (TQBrush* b : current) {
            b->SetParent(parent);
            b->ApplyTransforms();
        }
    } catch (...) {
        freeCurrent();
        throw;
    }
    for (TQBrush* b : current)
        results_.Add(b);
}

bool TQBrushList::ApplySubtraction()
{
    int positive = 0, negative = 0, visible = 0;
    CountBrushes(false, positive, negative, visible);
    if (negative == 0)
        return false;
    // The fragments are complete before a brush is freed: a failure leaves the list as it was.
    ComputeSubtraction(false);
    std::vector<TQBrush*> fragments;
    for (const TQBrush* r : results_) {
        TQBrush* copy = CopyBrush(*r);
        copy->SetClassName("custom");
        fragments.push_back(copy);
    }
    results_.Clear();
    brushes_.Clear();
    for (TQBrush* b : fragments)
        brushes_.Add(b);
    return true;
}

void TQBrushList::ReplaceTexture(const std::string& oldName, const std::string& newName)
{
    for (TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i)
            if (AnsiLowerCase(b->GetPlane(i)->Texture()) == oldName)
                b->GetPlane(i)->SetTexture(newName);
}

void TQBrushList::SetAllTextures(const std::string& name)
{
    for (TQBrush* b : brushes_)
        b->SetAllTextures(name);
}

void AddTextureName(std::vector<std::string>& names, const std::string& name)
{
    const std::string lower = AnsiLowerCase(name);
    for (const std::string& n : names)
        if (AnsiLowerCase(n) == lower)
            return;
    names.push_back(name);
}

void TQBrushList::CollectTextures(std::vector<std::string>& names) const
{
    for (const TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i)
            if (!b->GetPlane(i)->Texture().empty())
                AddTextureName(names, b->GetPlane(i)->Texture());
}

void TQBrushList::ExportMap(std::vector<std::string>& lines, bool visibleOnly)
{
    bool anyNegative = false;
    for (const TQBrush* b : brushes_)
        anyNegative = anyNegative || b->Negative();
    if (anyNegative) {
        ComputeSubtraction(visibleOnly);
        for (const TQBrush* b : results_)
            b->ExportMap(lines);
        return;
    }
    for (int i = 0; i < Count(); ++i) {
        TQBrush* b = GetBrush(i);
        if (visibleOnly && !b->Visible())
            continue;
        b->ExportMap(lines);
    }
}

} // namespace vantor1
