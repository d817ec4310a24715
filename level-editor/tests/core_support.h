#pragma once
// Shared pieces of the map model tests: a recording object tree, planes from points, cameras
// of known geometry and the volume of a brush worked out from its faces.
#include "level-editor/core/map.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace coretest {

using namespace vantor;

struct FakeNode : TTreeNodeRef {
    std::string text;
    TQMovable* data = nullptr;
    FakeNode* parent = nullptr;
    std::vector<FakeNode*> children;
    int image = -1;
    int selectedImage = -1;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    void SetImageIndex(int i) override { image = i; }
    void SetSelectedIndex(int i) override { selectedImage = i; }
};

struct FakeTree : TMapTree {
    std::vector<std::unique_ptr<FakeNode>> nodes;
    std::vector<FakeNode*> top;
    FakeNode* selected = nullptr;
    int updates = 0;
    int sorts = 0;
    bool eventsEnabled = true;

    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    TTreeNodeRef* AddChildObject(TTreeNodeRef* parent, const std::string& text, TQMovable* data) override
    {
        nodes.push_back(std::make_unique<FakeNode>());
        FakeNode* n = nodes.back().get();
        n->text = text;
        n->data = data;
        n->parent = static_cast<FakeNode*>(parent);
        (n->parent ? n->parent->children : top).push_back(n);
        return n;
    }
    void SortChildren(TTreeNodeRef*) override { ++sorts; }
    void Clear() override
    {
        top.clear();
        nodes.clear();
        selected = nullptr;
    }
    TTreeNodeRef* FirstNode() override { return top.empty() ? nullptr : top.front(); }
    void SelectNode(TTreeNodeRef* node) override { selected = static_cast<FakeNode*>(node); }
    void SetChangeEventEnabled(bool on) override { eventsEnabled = on; }
};

// A plane through three points whose normal points along `outward` (the points are swapped
// when they run the other way).
inline TQPlane PlaneThrough(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& outward)
{
    TQPlane p;
    p.Set3Points(a, b, c);
    if (DotProduct(p.Normal(), outward) < 0)
        p.Set3Points(c, b, a);
    return p;
}

// The six planes of the box lo..hi, as map source gives them (whole-number points).
inline std::vector<TQPlane> BoxPlanes(const TVec3& lo, const TVec3& hi)
{
    std::vector<TQPlane> planes;
    planes.push_back(PlaneThrough({lo.x, 0, 0}, {lo.x, 1, 0}, {lo.x, 0, 1}, {-1, 0, 0}));
    planes.push_back(PlaneThrough({hi.x, 0, 0}, {hi.x, 1, 0}, {hi.x, 0, 1}, {1, 0, 0}));
    planes.push_back(PlaneThrough({0, lo.y, 0}, {1, lo.y, 0}, {0, lo.y, 1}, {0, -1, 0}));
    planes.push_back(PlaneThrough({0, hi.y, 0}, {1, hi.y, 0}, {0, hi.y, 1}, {0, 1, 0}));
    planes.push_back(PlaneThrough({0, 0, lo.z}, {1, 0, lo.z}, {0, 1, lo.z}, {0, 0, -1}));
    planes.push_back(PlaneThrough({0, 0, hi.z}, {1, 0, hi.z}, {0, 1, hi.z}, {0, 0, 1}));
    return planes;
}

inline std::unique_ptr<TQBrush> BrushFromPlanes(const std::vector<TQPlane>& planes, bool* ok = nullptr)
{
    auto b = std::make_unique<TQBrush>();
    for (const TQPlane& p : planes)
        b->AddPlane(p);
    bool built = b->BuildFromPlanes();
    if (ok)
        *ok = built;
    return b;
}

// A cube of the given size centred on `origin`.
inline std::unique_ptr<TQBrush> Cube(const TVec3& size, const TVec3& origin, const std::string& name = "cube")
{
    auto b = std::make_unique<TQBrush>();
    b->MakeCube();
    b->SetName(name);
    b->SetScale(size);
    b->SetOrigin(origin);
    b->ApplyTransforms();
    return b;
}

// The volume enclosed by the brush's faces (divergence theorem over fan triangles).
inline double Volume(const TQBrush& b)
{
    double v = 0;
    for (int i = 0; i < b.FaceCount(); ++i) {
        // A cut along a face leaves that face twice; it bounds the volume once.
        bool repeated = false;
        for (int j = 0; j < i && !repeated; ++j)
            repeated = PointsEqual(b.GetPlane(i)->Normal(), b.GetPlane(j)->Normal()) &&
                       b.GetPlane(j)->PointSide(VertexPosition(b.GetFaceVertex(i, 0))) == 2;
        if (repeated)
            continue;
        TVec3 a = VertexPosition(b.GetFaceVertex(i, 0));
        for (int j = 1; j + 1 < b.FaceVertexCount(i); ++j) {
            TVec3 p = VertexPosition(b.GetFaceVertex(i, j)), q = VertexPosition(b.GetFaceVertex(i, j + 1));
            v += DotProduct(a, CrossProduct(p, q)) / 6.0;
        }
    }
    return std::fabs(v);
}

inline void Extents(const TQBrush& b, TVec3& lo, TVec3& hi)
{
    lo = {1e18, 1e18, 1e18};
    hi = {-1e18, -1e18, -1e18};
    for (int k = 0; k < b.VertexCount(); ++k) {
        TVec3 p = VertexPosition(b.GetWorkingVertex(k));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

// A plan view of a w x h pane: looking down from z = 4000, x to the right, y up, one pixel per unit.
inline void TopCamera(TCamera& c, int w = 128, int h = 128)
{
    c.SetPerspective(false);
    c.SetYaw(90);
    c.SetPitch(90);
    c.SetWidth(w);
    c.SetHeight(h);
    c.SetPosition({0, 0, 4000});
    c.SetParallelScale(1.0);
    c.Update();
}

// A perspective view from the origin along +x.
inline void EyeCamera(TCamera& c, int w = 128, int h = 128, const TVec3& position = {0, 0, 0})
{
    c.SetPerspective(true);
    c.SetDivisor(2.0);
    c.SetYaw(0);
    c.SetPitch(0);
    c.SetWidth(w);
    c.SetHeight(h);
    c.SetPosition(position);
    c.Update();
}

inline void PrepareBuffer(TFastGraphBuffer& b, int w = 128, int h = 128)
{
    b.EnsureSize(w, h);
    b.CreateBuffer();
    b.SetBackColor(0x000000);
    b.Clear();
}

// The pixel a world point lands on.
inline TPoint Pixel(const TCamera& c, const TVec3& p)
{
    Vertex v = MakeVertex(p);
    c.Project(v);
    return {v.x, v.y};
}

inline int CountColour(const TFastGraphBuffer& b, std::uint8_t index)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.PixelAt(x, y) == index)
                ++n;
    return n;
}

} // namespace coretest
