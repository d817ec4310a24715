// The hub's operations on the mesh: triangles from the selection, deleting, flipping and
// aligning triangles, merging, splitting, moving and adding vertices, cleaning up and
// selecting an object's vertices and triangles.
#include <algorithm>
#include <vector>

#include "orvik/foundation/core/Format.h"
#include "orvik/hub/MDLEdit.h"

namespace orvik {

namespace {

// Edge comparisons in SharedEdge and takeFrom use only these low 16 bits of a vertex index.
inline std::uint16_t V16(std::uint32_t v) { return std::uint16_t(v & 0xFFFFu); }

void FlipTriangle(TMDLTriangle& t)
{
    // Swapping corners 0 and 2 reverses the winding while corner 1 stays put. The skin vertices
    // swap in step, so each corner keeps its texture point.
    std::swap(t.Vertices[0], t.Vertices[2]);
    std::swap(t.SkinVertices[0], t.SkinVertices[2]);
}

} // namespace

// Returns 0 when no edge is shared. Codes 1 to 9 mean t's edge i runs the same way through u's
// edge j (3*i+j+1); codes 10 to 18 mean it runs the opposite way. For t=(1,2,3) and u=(2,1,4), t's
// edge 1→2 matches reversed pair j=1 (u1,u0)=(1,2), giving 9+0+1+1=11 with sameDirection false.
int SharedEdge(const TMDLTriangle& t, const TMDLTriangle& u, bool& sameDirection)
{
    static constexpr int next[3] = {1, 2, 0};
    // U's edges reversed, in the order the codes 10 to 18 count them.
    static constexpr int reversed[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t a = V16(t.Vertices[i]), b = V16(t.Vertices[next[i]]);
        for (int j = 0; j < 3; ++j)
            if (a == V16(u.Vertices[j]) && b == V16(u.Vertices[next[j]])) {
                sameDirection = true;
                return 3 * i + j + 1;
            }
    }
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t a = V16(t.Vertices[i]), b = V16(t.Vertices[next[i]]);
        for (int j = 0; j < 3; ++j)
            if (a == V16(u.Vertices[reversed[j][0]]) && b == V16(u.Vertices[reversed[j][1]])) {
                sameDirection = false;
                return 9 + 3 * i + j + 1;
            }
    }
    sameDirection = false;
    return 0;
}

int TMDLEditor::AddTriangleFromSelection(bool& sharedAnEdge)
{
    sharedAnEdge = false;
    TMDLFrameList& frames = *Model->Frames;
    TMDLTriangleList& tris = *Model->Triangles;
    std::vector<std::uint32_t> selected;
    // Only the first three selected vertices in index order are used. With fewer than three, no
    // triangle is made and -1 is returned.
    for (int v = 0; v < frames.ModelVertexCount() && selected.size() < 3; ++v)
        if (frames.VertexInfo(v).Selected)
            selected.push_back(std::uint32_t(v));
    if (selected.size() < 3) {
        SetCurrentVertex(-1);
        return -1;
    }
    TMDLTriangle t;
    // -1 marks a corner whose skin vertex is not yet known. 64 bits hold that -1 next to any
    // 32-bit index.
    std::int64_t skin[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k)
        t.Vertices[k] = selected[std::size_t(k)];
    auto allSet = [&] { return skin[0] >= 0 && skin[1] >= 0 && skin[2] >= 0; };
    auto takeFrom = [&](const TMDLTriangle& u, int k) {
        for (int c = 0; c < 3; ++c)
            if (V16(u.Vertices[c]) == V16(t.Vertices[k])) {
                skin[k] = u.SkinVertices[c];
                return;
            }
    };
    static constexpr int next[3] = {1, 2, 0};
    for (int i = 0; i < tris.Count() && !allSet(); ++i) {
        const TMDLTriangle& u = tris[i];
        bool same = false;
        const int code = SharedEdge(t, u, same);
        if (code == 0)
            continue;
        sharedAnEdge = true;
        // Code 11 gives (10 % 9) / 3 = 0, which is t's edge 0. Its corners 0 and 1 then copy their
        // skin vertices from u.
        const int edge = (code - 1) % 9 / 3; // T's edge, 0-based
        takeFrom(u, edge);
        takeFrom(u, next[edge]);
        // Adjacent triangles with matching winding run a shared edge in opposite directions. A
        // same-direction edge means t winds against u, so t is flipped, and the skin entries found
        // so far swap with their corners.
        if (same) {
            FlipTriangle(t);
            std::swap(skin[0], skin[2]);
        }
    }
    // As a fallback, any triangle using the same full vertex index supplies the skin vertex for a
    // corner still unknown.
    for (int i = 0; i < tris.Count() && !allSet(); ++i)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                if (skin[k] < 0 && t.Vertices[k] == tris[i].Vertices[c])
                    skin[k] = tris[i].SkinVertices[c];
    for (int k = 0; k < 3; ++k) {
        if (skin[k] < 0)
            skin[k] = Model->SkinVertices->Add(MakeSkinVertex(0, 0, 0));
        t.SkinVertices[k] = std::uint32_t(skin[k]);
    }
    const int index = tris.Add(t);
    SetModified(true);
    SetCurrentVertex(-1);
    return index;
}

void TMDLEditor::FloodAlignTriangles(int index)
{
    TMDLTriangleList& tris = *Model->Triangles;
    if (index < 0 || index >= tris.Count())
        return;
    // Depth first, neighbours in index order, at most three taken from each triangle; an
    // explicit stack keeps large meshes off the call stack.
    struct TVisit {
        int triangle, next, found;
    };
    std::vector<std::uint8_t> marked(std::size_t(tris.Count()), 0);
    std::vector<TVisit> stack{{index, 0, 0}};
    marked[std::size_t(index)] = 1;
    while (!stack.empty()) {
        // top is not touched after push_back, which may move the stack's storage.
        TVisit& top = stack.back();
        // A triangle has three edges, so its scan ends after three neighbours or after the last
        // triangle.
        if (top.found >= 3 || top.next >= tris.Count()) {
            stack.pop_back();
            continue;
        }
        const int j = top.next++;
        // Marking keeps each triangle from being flipped more than once. The starting triangle is
        // marked first and keeps its winding.
        if (marked[std::size_t(j)])
            continue;
        bool same = false;
        if (SharedEdge(tris[top.triangle], tris[j], same) == 0)
            continue;
        // The current triangle is already aligned, so a neighbour running the shared edge the same
        // way is flipped to match it.
        if (same)
            FlipTriangle(tris[j]);
        ++top.found;
        marked[std::size_t(j)] = 1;
        stack.push_back({j, 0, 0});
    }
    CurrentTriangleIndex = -1;
    SetModified(true);
}

void TMDLEditor::FloodAlignFromCurrentTriangle()
{
    if (CurrentTriangleIndex != -1)
        FloodAlignTriangles(CurrentTriangleIndex);
}

void TMDLEditor::FlipSelectedTriangles()
{
    TMDLTriangleList& tris = *Model->Triangles;
    for (int i = 0; i < tris.Count(); ++i)
        if (tris[i].Selected)
            FlipTriangle(tris[i]);
    SetModified(true);
    SetCurrentTriangle(-1);
}

void TMDLEditor::DeleteSelectedTriangles()
{
    TMDLTriangleList& tris = *Model->Triangles;
    bool asked = false;
    // Deleting backwards keeps the indices not yet visited unchanged. The confirmation is asked
    // only once a selected triangle is found, and declining it returns before anything is deleted.
    for (int i = tris.Count() - 1; i >= 0; --i) {
        if (!tris[i].Selected)
            continue;
        if (!asked) {
            if (!confirm("Delete selected triangles ?"))
                return;
            asked = true;
        }
        tris.Delete(i);
    }
    SetModified(true);
    SetCurrentTriangle(-1);
}

void TMDLEditor::DeleteSelectedVertices()
{
    TMDLFrameList& frames = *Model->Frames;
    bool asked = false;
    for (int v = 0; v < frames.ModelVertexCount(); ++v) {
        if (!frames.VertexInfo(v).Selected)
            continue;
        if (!asked) {
            if (!confirm("Delete selected vertices ?"))
                return;
            asked = true;
        }
        // The vertex list is packed only after the loop, so v names the same vertex throughout.
        Model->Triangles->DeleteUsingVertex(std::uint32_t(v));
    }
    Model->PackVertices();
    SetModified(true);
    SetCurrentVertex(-1);
    SetCurrentSkinVertex(-1);
}

void TMDLEditor::MergeSelectedVertices()
{
    TMDLFrameList& frames = *Model->Frames;
    if (CurrentVertexIndex < 0 || CurrentVertexIndex >= frames.ModelVertexCount())
        return;
    TMDLTriangleList& tris = *Model->Triangles;
    for (int i = 0; i < tris.Count(); ++i)
        for (std::uint32_t& v : tris[i].Vertices)
            if (v < std::uint32_t(frames.ModelVertexCount()) && frames.VertexInfo(int(v)).Selected)
                v = std::uint32_t(CurrentVertexIndex);
    tris.RemoveDegenerate();
    Model->PackVertices();
    SetModified(true);
    SetCurrentVertex(-1);
}

void TMDLEditor::SplitSelectedVertices()
{
    TMDLFrameList& frames = *Model->Frames;
    TMDLTriangleList& tris = *Model->Triangles;
    TMDLVertexList& sv = *Model->SkinVertices;
    for (int i = 0; i < tris.Count(); ++i)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = tris[i].Vertices[k];
            if (v >= std::uint32_t(frames.ModelVertexCount()) || !frames.VertexInfo(int(v)).Selected)
                continue;
            // Each corner that uses a selected vertex gets a copy of its own: a vertex used by
            // four triangles yields four copies, one per corner. Skin vertices are copied the same
            // way when their index is in range.
            tris[i].Vertices[k] = std::uint32_t(frames.DuplicateVertex(int(v)));
            const std::uint32_t s = tris[i].SkinVertices[k];
            if (s < std::uint32_t(sv.Count()))
                tris[i].SkinVertices[k] = std::uint32_t(sv.DuplicateVertex(int(s)));
        }
    Model->PackVertices();
    // Packing renumbers; an index past the end would name no vertex.
    if (CurrentVertexIndex >= frames.ModelVertexCount())
        CurrentVertexIndex = -1;
    SetModified(true);
}

void TMDLEditor::TransformSelectedVertices(std::uint8_t mask, int mode, float x, float y, float z)
{
    TMDLFrame* frame = GetCurrentFrame();
    TMDLFrameList& frames = *Model->Frames;
    // Mode 0 adds x, y and z to the masked axes (bit 0 is X, bit 1 is Y, bit 2 is Z) of every
    // selected vertex. Mode 1 sets those axes to the current vertex's position plus the offset.
    // Any other mode moves nothing but still marks the model modified.
    if (frame && (mode == 0 || mode == 1)) {
        TMDLFrameVertex p{};
        bool ok = true;
        if (mode == 1) {
            // In mode 1 without a valid current vertex, ok is false and nothing moves.
            ok = CurrentVertexIndex >= 0 && CurrentVertexIndex < frame->VertexCount();
            if (ok) {
                p = frame->Vertex(CurrentVertexIndex);
                p.x += x;
                p.y += y;
                p.z += z;
                const float at[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a)
                    if ((mask & (1u << a)) && !ModelCoordinateFits(at[a]))
                        MDLError(Format("Vertex %s must be a number from %d to %d", {std::string(1, "XYZ"[a]),
                                                                                     -MaxModelCoordinate,
                                                                                     MaxModelCoordinate}));
            }
        }
        // n is the smaller count, so both VertexInfo(v) and frame->Vertex(v) are valid for every v
        // below it.
        const int n = std::min(frame->VertexCount(), frames.ModelVertexCount());
        // Every selected vertex moves: each one stays within the model's coordinates, or none moves.
        for (int v = 0; mode == 0 && v < n; ++v) {
            if (!frames.VertexInfo(v).Selected)
                continue;
            const TMDLFrameVertex& r = frame->Vertex(v);
            const float at[3] = {r.x + x, r.y + y, r.z + z};
            for (int a = 0; a < 3; ++a)
                if ((mask & (1u << a)) && !ModelCoordinateFits(at[a]))
                    MDLError(Format("Vertex %s would move selected vertex %d past %d to %d: nothing was moved",
                                    {std::string(1, "XYZ"[a]), v, -MaxModelCoordinate, MaxModelCoordinate}));
        }
        for (int v = 0; ok && v < n; ++v) {
            if (!frames.VertexInfo(v).Selected)
                continue;
            TMDLFrameVertex& r = frame->Vertex(v);
            if (mode == 0) {
                if (mask & 1)
                    r.x += x;
                if (mask & 2)
                    r.y += y;
                if (mask & 4)
                    r.z += z;
            } else {
                if (mask & 1)
                    r.x = p.x;
                if (mask & 2)
                    r.y = p.y;
                if (mask & 4)
                    r.z = p.z;
            }
        }
    }
    SetModified(true);
}

void TMDLEditor::AddVertex(const TMDLFrameVertex& vertex, std::uint32_t owner)
{
    Model->Frames->AddVertex(vertex, owner);
    SetModified(true);
}

// The clean-ups change the model like any edit: unmarked, closing dropped their result without asking,
// and a current triangle or vertex past the new end was left behind.
void TMDLEditor::RemoveDegenerateTriangles()
{
    const int before = Model->Triangles->Count();
    Model->Triangles->RemoveDegenerate();
    // When nothing is removed, the modified flag and the current triangle are left as they were.
    if (Model->Triangles->Count() == before)
        return;
    SetModified(true);
    SetCurrentTriangle(-1);
}

void TMDLEditor::RemoveDanglingVertices()
{
    const int vertices = Model->Frames->ModelVertexCount(), skinVertices = Model->SkinVertices->Count();
    Model->PackVertices();
    // Both counts are compared, so a clean-up that removes nothing leaves the model and the
    // current vertices untouched.
    if (Model->Frames->ModelVertexCount() == vertices && Model->SkinVertices->Count() == skinVertices)
        return;
    SetModified(true);
    SetCurrentVertex(-1);
    SetCurrentSkinVertex(-1);
}

void TMDLEditor::SelectObjectVertices()
{
    BeginSelectionUpdate();
    NotificationsSuspended = true;
    SetCurrentVertex(-1);
    NotificationsSuspended = false;
    TMDLFrameList& frames = *Model->Frames;
    // The current vertex is then set directly to the first selected vertex, without
    // SetCurrentVertex; it stays -1 when the object selected nothing.
    frames.SelectObjectVertices(std::uint32_t(CurrentObjectIndex));
    for (int v = 0; v < frames.ModelVertexCount(); ++v)
        if (frames.VertexInfo(v).Selected) {
            CurrentVertexIndex = v;
            break;
        }
    EndSelectionUpdate();
}

void TMDLEditor::SelectObjectTriangles()
{
    BeginSelectionUpdate();
    NotificationsSuspended = true;
    SetCurrentTriangle(-1);
    NotificationsSuspended = false;
    // The vertex selection is made first, and SelectFromVertices then derives the triangle
    // selection from it; the nested Begin/End pair sits inside this one.
    SelectObjectVertices();
    TMDLTriangleList& tris = *Model->Triangles;
    tris.SelectFromVertices();
    for (int i = 0; i < tris.Count(); ++i)
        if (tris[i].Selected) {
            CurrentTriangleIndex = i;
            break;
        }
    EndSelectionUpdate();
}

int TMDLEditor::SelectedTriangleCount() const { return Model->Triangles->SelectedCount(); }

int TMDLEditor::SelectedVertexCount() const { return Model->Frames->SelectedVertexCount(); }

} // namespace orvik
