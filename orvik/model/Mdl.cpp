// The model and its operations across sections.
#include "orvik/model/Mdl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/model/Tracks.h"

namespace orvik {

// ---- TMDLGLCommandList

void TMDLGLCommandList::SetCount(int n)
{
    // A negative count clamps to 0.
    n = std::max(n, 0);
    // Capacity only grows, in blocks of 256; for example, n = 300 reserves (300 + 255) / 256 * 256
    // = 512 slots. Shrinking only lowers count_ and leaves the slots beyond it as they are.
    if (n > Capacity())
        items_.resize(std::size_t((n + 255) / 256 * 256));
    // Only the slots newly inside the count are zeroed.
    for (int i = count_; i < n; ++i)
        items_[std::size_t(i)] = 0;
    count_ = n;
}

void TMDLGLCommandList::Add(std::int32_t value)
{
    // Add grows the count by one and then writes the new last slot.
    SetCount(count_ + 1);
    items_[std::size_t(count_ - 1)] = value;
}

void TMDLGLCommandList::AddFloat(float value)
{
    // The float's bit pattern is copied into an int32 slot, so the list can hold integers and
    // floats side by side.
    std::int32_t bits;
    std::memcpy(&bits, &value, 4);
    Add(bits);
}

// ---- TMDL

TMDL::TMDL(void*)
{
    // The streamables are registered before the lists are built. Each list except Properties
    // receives this model as its owner.
    RegisterModelStreamables();
    Skins = std::make_unique<TMDLBitmapList>(this);
    Frames = std::make_unique<TMDLFrameList>(this);
    GLCommands = std::make_unique<TMDLGLCommandList>(this);
    Objects = std::make_unique<TMDLObjectList>(this);
    Properties = std::make_unique<TMDLProperties>();
    Triangles = std::make_unique<TMDLTriangleList>(this);
    SkinVertices = std::make_unique<TMDLVertexList>(this);
}

// Resetting explicitly releases the parts in the listed order instead of the reverse order in
// which the members are declared.
TMDL::~TMDL()
{
    Skins.reset();
    Frames.reset();
    GLCommands.reset();
    Objects.reset();
    Properties.reset();
    Triangles.reset();
    SkinVertices.reset();
}

void TMDL::Clear()
{
    Skins->Reset();
    SkinVertices->Clear();
    Triangles->Clear();
    Frames->Clear();
    // A fresh root: nothing of the previous model's objects carries over.
    Objects->SetCount(0);
    Objects->Reset();
    GLCommands->Clear();
    Properties->Reset();
}

namespace {
// A linear search that returns the first frame whose name matches exactly, or nullptr if none
// does.
TMDLFrame* frameNamed(const TMDLFrameList& frames, const char* name)
{
    for (int i = 0; i < frames.FrameCount; ++i)
        if (frames.Frames(i)->GetName() == name)
            return frames.Frames(i);
    return nullptr;
}
} // namespace

TMDLFrame* TMDL::SkinFrame() const { return frameNamed(*Frames, "skin"); }

TMDLFrame* TMDL::SceneFrame() const { return frameNamed(*Frames, "scene"); }

// The model must have at least one frame and one skin vertex per model vertex; otherwise MDLError
// is called. The method duplicates frame 0, splits the scene at frame 1, and rebuilds frame 0 as a
// frame named "skin" from the skin coordinates.
void TMDL::BuildSkinFrame()
{
    if (Frames->FrameCount == 0)
        MDLError("No frames in model");
    if (Frames->ModelVertexCount() != SkinVertices->Count())
        MDLError("This operation is only supported for Quake 1 compatible models");

    Frames->DuplicateFrame(0, 1);
    Frames->SplitSceneAtFrame(1);
    TMDLFrame* frame = Frames->Frames(0);
    frame->SetName("skin");
    // Dropping to zero vertices first discards the copied positions before the frame is resized to
    // one vertex per skin vertex.
    frame->SetVertexCount(0);
    frame->SetVertexCount(SkinVertices->Count());

    TMDLFrame* last = Frames->Frames(Frames->FrameCount - 1);
    last->UpdateBounds();
    // The bounds of the last frame are rounded outward to whole units before the scale is worked
    // out.
    const double maxY = std::ceil(last->BoundMax.y), minY = std::floor(last->BoundMin.y);
    const double maxZ = std::ceil(last->BoundMax.z), minZ = std::floor(last->BoundMin.z);
    const double width = maxY - minY, height = maxZ - minZ, depth = width / 6;
    double scale = 8.0;
    // The scale starts at 8 and is capped so that the picture fits within 150 x 190. For example,
    // a width of 40 gives 320 >= 150, so the scale becomes 3.75. A height of 60 then gives 225 >=
    // 190, so the scale becomes 190/60.
    if (width * scale >= 150)
        scale = 150 / width;
    if (height * scale >= 190)
        scale = 190 / height;

    // Skin vertices with S beyond half the skin width belong to the back half and are placed at x
    // = -depth. Front vertices are placed at +depth, or at 0 when they are on the seam.
    const int half = Skins->SkinWidth / 2;
    for (int i = 0; i < SkinVertices->Count(); ++i) {
        const TMDLSkinVertex& s = (*SkinVertices)[i];
        TMDLFrameVertex& v = frame->Vertex(i);
        // T runs downward from maxZ; subtracting 2 removes the margin that CalcSkinVertices adds.
        v.z = float(maxZ - (s.T - 2) / scale);
        if (s.S > half) {
            v.x = float(-depth);
            v.y = float((s.S - half) / scale + minY);
        } else {
            v.y = float((s.S - 2) / scale + minY);
            v.x = s.OnSeam ? 0.0f : float(depth);
        }
        v.NormalIndex = 0;
    }

    const int n = frame->VertexCount();
    auto same = [&](std::uint32_t a, std::uint32_t b) {
        TVector4 p, q;
        VertexToVector(frame->Vertex(int(a)), p);
        VertexToVector(frame->Vertex(int(b)), q);
        return VectorNear(p, q);
    };
    // Wherever two consecutive corners of a triangle coincide, one corner is moved 0.1 along -x so
    // the triangle keeps an area. Triangles with any index past the frame's vertex count are
    // skipped.
    for (int i = Triangles->Count() - 1; i >= 0; --i) {
        const TMDLTriangle& t = (*Triangles)[i];
        if (int(t.Vertices[0]) >= n || int(t.Vertices[1]) >= n || int(t.Vertices[2]) >= n)
            continue;
        if (same(t.Vertices[1], t.Vertices[0]))
            frame->Vertex(int(t.Vertices[1])).x -= 0.1f;
        if (same(t.Vertices[2], t.Vertices[1]))
            frame->Vertex(int(t.Vertices[2])).x -= 0.1f;
        if (same(t.Vertices[0], t.Vertices[2]))
            frame->Vertex(int(t.Vertices[0])).x -= 0.1f;
    }
    // Normals and bounds are recomputed because the positions changed above.
    frame->CalcLightNormals();
    frame->UpdateBounds();
}

// Skin coordinates are laid out from the "skin" frame; if that frame is missing, MDLError is
// called. With keepSkinSize set, each half of the existing skin less a 4-pixel margin is the
// target. Otherwise the target is a fixed 150 x 190 box, and the skin is resized to fit it.
void TMDL::CalcSkinVertices(bool keepSkinSize)
{
    TMDLFrame* f = SkinFrame();
    if (!f)
        MDLError("No baseframe named \"skin\" found in the model");
    int W, H;
    if (keepSkinSize) {
        W = std::max(0, Skins->SkinWidth / 2 - 4);
        H = std::max(0, Skins->SkinHeight - 4);
    } else {
        W = 150;
        H = 190;
    }
    f->UpdateBounds();
    TMDLFrameVertex& lo = f->BoundMin;
    TMDLFrameVertex& hi = f->BoundMax;
    lo.x = std::floor(lo.x), lo.y = std::floor(lo.y), lo.z = std::floor(lo.z);
    hi.x = std::ceil(hi.x), hi.y = std::ceil(hi.y), hi.z = std::ceil(hi.z);
    // Adding 1 gives a flat model a span of at least one unit in each direction.
    const double width = double(hi.y) - lo.y + 1, height = double(hi.z) - lo.z + 1;
    double scaleS = 8.0, scaleT = 8.0;
    if (width != 0 && height != 0) {
        // The scales start at 8 and are capped by the target box. For example, with width 20,
        // height 40 and no kept size, scaleS becomes 7.5 and then 190/40 = 4.75, and scaleT also
        // becomes 4.75. W is then 95 + 4 = 99 and H is 190 + 4 = 194, giving a skin of 198 x 194.
        if (width * scaleS >= W)
            scaleS = W / width;
        if (height * scaleT >= H)
            scaleT = H / height;
        if (keepSkinSize) {
            W += 4;
            H += 4;
        } else {
            if (height * scaleS >= H)
                scaleS = H / height;
            scaleT = scaleS;
            W = int(std::trunc(width * scaleS)) + 4;
            H = int(std::trunc(height * scaleT)) + 4;
        }
    }
    // The skin is two halves wide: the front half on the left and the back half on the right.
    if (!keepSkinSize)
        Skins->SetSkinSize(2 * W, H);

    const int n = f->VertexCount();
    // There is one skin vertex per frame vertex, and each triangle's skin corners take the same
    // indices as its model corners.
    SkinVertices->SetCount(n);
    std::vector<std::uint8_t> front(static_cast<std::size_t>(n), 0), back(std::size_t(n), 0);
    for (int i = 0; i < n; ++i)
        (*SkinVertices)[i].OnSeam = (*SkinVertices)[i].Selected = 0;
    for (int i = 0; i < Triangles->Count(); ++i) {
        TMDLTriangle& t = (*Triangles)[i];
        if (int(t.Vertices[0]) >= n || int(t.Vertices[1]) >= n || int(t.Vertices[2]) >= n)
            continue;
        for (int k = 0; k < 3; ++k)
            t.SkinVertices[k] = t.Vertices[k];
        TVector4 a, b, c, ab, cb, nrm;
        VertexToVector(f->Vertex(int(t.Vertices[0])), a);
        VertexToVector(f->Vertex(int(t.Vertices[1])), b);
        VertexToVector(f->Vertex(int(t.Vertices[2])), c);
        VectorSub(a, b, ab);
        VectorSub(c, b, cb);
        // The sign of x in the cross product of (a - b) and (c - b) decides the half. A negative x
        // places the triangle on the back half at offset W + 2; otherwise it goes on the front
        // half at offset 2.
        VectorCross(ab, cb, nrm);
        const bool isBack = nrm.x < 0;
        t.BackSkin = isBack ? 1 : 0;
        const int offset = isBack ? W + 2 : 2;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = t.SkinVertices[k];
            (isBack ? back : front)[v] = 1;
            // A vertex already used by a front triangle keeps its front coordinates, so the front
            // takes precedence. A front triangle seen later still overwrites coordinates that an
            // earlier back triangle wrote.
            if (isBack && front[v])
                continue;
            const TMDLFrameVertex& p = f->Vertex(int(t.Vertices[k]));
            (*SkinVertices)[int(v)].S = std::int32_t(std::trunc((double(p.y) - lo.y) * scaleS)) + offset;
            (*SkinVertices)[int(v)].T = std::int32_t(std::trunc((double(hi.z) - p.z) * scaleT)) + 2;
        }
    }
    // A vertex is on the seam when triangles from both halves use it.
    for (int i = 0; i < n; ++i) {
        (*SkinVertices)[i].OnSeam = front[std::size_t(i)] && back[std::size_t(i)] ? 1 : 0;
        (*SkinVertices)[i].Selected = 0;
    }
}

// Every back triangle becomes a plain triangle. Each of its seam corners is given a copy of the
// vertex shifted right by half the skin width, and one copy is shared per original vertex. For
// example, with half = 100 and 50 vertices, seam vertex 5 at S = 40 gains copy 50 at S = 140.
void TMDL::SplitSeamVertices()
{
    const int half = Skins->SkinWidth / 2;
    const int original = SkinVertices->Count();
    std::vector<std::int32_t> moved(static_cast<std::size_t>(original), 0);
    for (int i = 0; i < Triangles->Count(); ++i) {
        TMDLTriangle& t = (*Triangles)[i];
        if (!t.BackSkin)
            continue;
        t.BackSkin = 0;
        for (std::uint32_t& sv : t.SkinVertices) {
            if (int(sv) >= original || !(*SkinVertices)[int(sv)].OnSeam)
                continue;
            // Zero can mean "not copied yet" because a copy's index is always at least original,
            // which is at least 1 here.
            if (moved[sv] == 0) {
                moved[sv] = SkinVertices->Count();
                TMDLSkinVertex copy = (*SkinVertices)[int(sv)];
                copy.S += half;
                copy.OnSeam = 0;
                SkinVertices->Add(copy);
            }
            sv = std::uint32_t(moved[sv]);
        }
    }
    for (int i = 0; i < SkinVertices->Count(); ++i)
        (*SkinVertices)[i].OnSeam = 0;
}

void TMDL::Merge(const TMDL& other)
{
    // All limits are checked before anything is changed.
    if (SkinVertices->Count() + other.SkinVertices->Count() >= MergeVertexLimit)
        MDLError(Format("Vertex limit of %d reached, aborting merge", {MergeVertexLimit}));
    if (Triangles->Count() + other.Triangles->Count() >= MergeTriangleLimit)
        MDLError(Format("Triangle limit of %d reached, aborting merge", {MergeTriangleLimit}));
    if (Skins->SkinWidth + other.Skins->SkinWidth > MaxSkinWidth)
        MDLError(Format("Maximum skin width of %d reached", {MaxSkinWidth}));

    const int SA = SkinVertices->Count(), TA = Triangles->Count(), VA = Frames->ModelVertexCount();
    const int OA = Objects->Count(), WA = Skins->SkinWidth, WB = other.Skins->SkinWidth;
    const int SB = other.SkinVertices->Count(), TB = other.Triangles->Count();
    const int VB = other.Frames->ModelVertexCount(), OB = other.Objects->Count();

    // Each of this model's skins is merged with the other model's skin at the same index. When the
    // other model has fewer skins, its last skin is reused.
    if (other.Skins->SkinCount > 0) {
        int k = 0;
        for (int i = 0; i < Skins->SkinCount; ++i) {
            TMDLBitmap* skin = Skins->Skins(i);
            skin->MergeSkin(*other.Skins->Skins(k));
            Skins->SkinWidth = skin->Width();
            Skins->SkinHeight = skin->Height();
            if (k < other.Skins->SkinCount - 1)
                ++k;
        }
    }
    const int W = Skins->SkinWidth;

    // Back-half vertices shift right by half of the growth, so they stay on the back half. For
    // example, with WA = 200 and a merged width of 300, S = 150 becomes 200.
    for (int i = 0; i < SA; ++i) {
        TMDLSkinVertex& v = (*SkinVertices)[i];
        if (!v.OnSeam && v.S > WA / 2)
            v.S += (W - WA) / 2;
    }
    SkinVertices->SetCount(SA + SB);
    for (int j = 0; j < SB; ++j) {
        TMDLSkinVertex v = (*other.SkinVertices)[j];
        // The other model's vertices move right by half of this model's old width. Its back-half
        // vertices also take half of its own growth: with WA = 200, WB = 100 and W = 300, S = 70
        // becomes 270.
        v.S += WA / 2;
        if (!v.OnSeam && (*other.SkinVertices)[j].S > WB / 2)
            v.S += (W - WB) / 2;
        (*SkinVertices)[SA + j] = v;
    }

    Frames->SetVertexInfoCount(VA + VB);
    for (int j = 0; j < VB; ++j) {
        const std::uint32_t owner = other.Frames->VertexInfo(j).Owner;
        // Owner 0, the root, stays 0. The other model's objects from 1 onward are appended after
        // this model's objects, so with OA = 3, owner 2 becomes 4.
        Frames->VertexInfo(VA + j).Owner = owner == 0 ? 0 : std::uint32_t(OA) + owner - 1;
    }

    Triangles->SetCount(TA + TB);
    for (int j = 0; j < TB; ++j) {
        TMDLTriangle t = (*other.Triangles)[j];
        for (int k = 0; k < 3; ++k) {
            // Triangle indices are offset past this model's model vertices and skin vertices.
            t.Vertices[k] += std::uint32_t(VA);
            t.SkinVertices[k] += std::uint32_t(SA);
        }
        (*Triangles)[TA + j] = t;
    }

    const int FB = other.Frames->FrameCount;
    if (FB > 0) {
        // Frame i takes its vertices from the other model's frame i. When the other model has
        // fewer frames, its last frame is repeated.
        int k = 0;
        for (int i = 0; i < Frames->FrameCount; ++i) {
            TMDLFrame* frame = Frames->Frames(i);
            const TMDLFrame* source = other.Frames->Frames(k);
            frame->SetVertexCount(VA + source->VertexCount());
            for (int v = 0; v < source->VertexCount(); ++v)
                frame->SetVertex(VA + v, source->Vertex(v));
            k = std::min(k + 1, FB - 1);
        }
    }
    // Every frame holds one vertex per model vertex, whatever the other model held.
    for (int i = 0; i < Frames->FrameCount; ++i) {
        TMDLFrame* frame = Frames->Frames(i);
        frame->SetVertexCount(VA + VB);
        frame->CalcLightNormals();
        frame->UpdateBounds();
    }

    // The other model's root is not copied; only its objects 1 to OB - 1 are appended, with their
    // poses paired frame by frame as above.
    if (OB > 1) {
        Objects->SetCount(OA + OB - 1);
        for (int j = 1; j < OB; ++j) {
            int k = 0;
            for (int i = 0; i < Frames->FrameCount && FB > 0; ++i) {
                TMDLMesh* pose = Frames->Frames(i)->Meshes(OA + j - 1);
                const TMDLFrame* source = other.Frames->Frames(k);
                if (j < source->MeshCount())
                    pose->AssignPose(*source->Meshes(j));
                k = std::min(k + 1, FB - 1);
            }
        }
        for (int j = OB - 1; j >= 1; --j) {
            TMDLObject* object = Objects->Objects(OA + j - 1);
            const TMDLObject* source = other.Objects->Objects(j);
            const int parent = source->ParentIndex();
            // A parent index of 0 or one out of range attaches the object to this model's root.
            // Any other parent is remapped to OA + parent - 1.
            object->SetParent(parent <= 0 || parent >= OB ? 0 : OA + parent - 1);
            object->CopySettings(*source);
        }
    }
}

// Only the root's translation changes in every frame; its rotation and scale are kept. Without a
// root nothing happens, and frames where the root has no mesh are skipped.
void TMDL::MoveRootTo(float x, float y, float z)
{
    TMDLObject* root = Objects->Root();
    if (!root)
        return;
    for (int f = 0; f < Frames->FrameCount; ++f)
        if (TMDLMesh* pose = root->GetMesh(f))
            pose->ChangePose(x, y, z, pose->Rotation[0], pose->Rotation[1], pose->Rotation[2], pose->Scale[0],
                             pose->Scale[1], pose->Scale[2]);
}

// Vertices and skin vertices that no triangle uses are removed. The survivors are renumbered in
// their original order: for example, with used vertices {0, 2, 4}, vertex 2 becomes 1 and vertex 4
// becomes 2. Indices out of range are left untouched.
void TMDL::PackVertices()
{
    const int nv = Frames->ModelVertexCount(), ns = SkinVertices->Count();
    std::vector<std::int32_t> vmap(static_cast<std::size_t>(nv), -1), smap(std::size_t(ns), -1);
    for (int i = 0; i < Triangles->Count(); ++i) {
        const TMDLTriangle& t = (*Triangles)[i];
        for (int k = 0; k < 3; ++k) {
            if (t.Vertices[k] < std::uint32_t(nv))
                vmap[t.Vertices[k]] = 0;
            if (t.SkinVertices[k] < std::uint32_t(ns))
                smap[t.SkinVertices[k]] = 0;
        }
    }
    int next = 0;
    for (auto& m : vmap)
        if (m == 0)
            m = next++;
    next = 0;
    for (auto& m : smap)
        if (m == 0)
            m = next++;
    for (int i = 0; i < Triangles->Count(); ++i) {
        TMDLTriangle& t = (*Triangles)[i];
        for (int k = 0; k < 3; ++k) {
            if (t.Vertices[k] < std::uint32_t(nv))
                t.Vertices[k] = std::uint32_t(vmap[t.Vertices[k]]);
            if (t.SkinVertices[k] < std::uint32_t(ns))
                t.SkinVertices[k] = std::uint32_t(smap[t.SkinVertices[k]]);
        }
    }
    // Deleting from the end keeps the indices of the entries still to be deleted valid.
    for (int i = ns - 1; i >= 0; --i)
        if (smap[std::size_t(i)] < 0)
            SkinVertices->Delete(i);
    for (int i = nv - 1; i >= 0; --i)
        if (vmap[std::size_t(i)] < 0)
            Frames->DeleteVertex(i);
}

namespace {
// A strip can continue only when both the model vertex and the skin vertex match, because each
// command corner carries its own texture coordinates.
struct Corner {
    std::uint32_t vertex, skin;
    bool operator==(const Corner&) const = default;
};

struct Command {
    std::vector<Corner> corners;
    std::vector<int> tris;
    bool fan = false;
};

// The used marks mean 0 for free, 1 for committed to an emitted command, and 2 for taken by the
// trial in progress.
class CommandSearch {
public:
    CommandSearch(const TMDLTriangleList& tris) : tris_(tris), used(std::size_t(tris.Count()), 0) {}

    Corner corner(int t, int k) const
    {
        const TMDLTriangle& tri = tris_[t];
        return {tri.Vertices[k % 3], tri.SkinVertices[k % 3]};
    }

    // The trial grows from triangle i, rotated by c. Each step takes the first later triangle with
    // the edge m1 to m2 in the same winding and appends its third corner. A fan keeps corner 0 as
    // the shared point; a strip alternates which end of the edge it replaces. The step stops at
    // the first match already in use.
    int search(int i, int c, bool fan, Command& out)
    {
        out.corners = {corner(i, c), corner(i, c + 1), corner(i, c + 2)};
        out.tris = {i};
        out.fan = fan;
        used[std::size_t(i)] = 2;
        Corner m1 = fan ? out.corners[0] : out.corners[2];
        Corner m2 = fan ? out.corners[2] : out.corners[1];
        for (;;) {
            int found = -1, fk = 0;
            // Only later triangles need to be searched: every earlier triangle was already
            // committed by the time BuildGLCommands reaches i.
            for (int j = i + 1; j < tris_.Count() && found < 0; ++j)
                for (int k = 0; k < 3; ++k)
                    if (corner(j, k) == m1 && corner(j, k + 1) == m2) {
                        found = j;
                        fk = k;
                        break;
                    }
            if (found < 0 || used[std::size_t(found)] != 0)
                break;
            const Corner next = corner(found, fk + 2);
            const bool odd = out.tris.size() % 2 == 1;
            out.corners.push_back(next);
            out.tris.push_back(found);
            used[std::size_t(found)] = 2;
            if (fan || odd)
                m2 = next;
            else
                m1 = next;
        }
        // Trial marks are cleared so that the next pass starts from the committed state. The mark
        // on i itself stays, but it is never examined because searches only look beyond i.
        for (std::size_t j = std::size_t(i) + 1; j < used.size(); ++j)
            if (used[j] == 2)
                used[j] = 0;
        return int(out.tris.size());
    }

    const TMDLTriangleList& tris_;
    std::vector<std::uint8_t> used;
};
} // namespace

// Each free triangle is given the longest of six trials: three rotations as a fan, then three as a
// strip. A trial replaces the best only when it is strictly longer, so a fan wins a tie. A lone
// triangle is emitted as -3 followed by its three corners.
void TMDL::BuildGLCommands()
{
    GLCommands->Clear();
    const TMDLTriangleList& tris = *Triangles;
    CommandSearch search(tris);
    const double sw = Skins->SkinWidth, sh = Skins->SkinHeight;
    for (int i = 0; i < tris.Count(); ++i) {
        if (search.used[std::size_t(i)] != 0)
            continue;
        Command best, trial;
        int bestCount = 0;
        for (int pass = 0; pass < 6; ++pass) {
            const int n = search.search(i, pass % 3, pass < 3, trial);
            if (n > bestCount) {
                bestCount = n;
                best = trial;
            }
        }
        for (int t : best.tris)
            search.used[std::size_t(t)] = 1;
        // The count is the number of vertices, which is triangles plus 2. It is negated for a fan.
        const int count = bestCount + 2;
        GLCommands->Add(best.fan ? -count : count);
        for (const Corner& c : best.corners) {
            float s = 0, t = 0;
            if (c.skin < std::uint32_t(SkinVertices->Count())) {
                const TMDLSkinVertex& v = (*SkinVertices)[int(c.skin)];
                // Texture coordinates sample pixel centres. A skin index out of range yields 0,0.
                s = float((v.S + 0.5) / sw);
                t = float((v.T + 0.5) / sh);
            }
            GLCommands->AddFloat(s);
            GLCommands->AddFloat(t);
            GLCommands->Add(std::int32_t(c.vertex));
        }
    }
    // A zero count ends the list.
    GLCommands->Add(0);
}

} // namespace orvik
