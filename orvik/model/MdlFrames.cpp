// Object poses, frames, scenes and the frame list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "orvik/mesh/core/CtrlsEx.h"
#include "orvik/foundation/core/Format.h"
#include "orvik/model/Mdl.h"
#include "orvik/model/MdlSect.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/Progress.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/prompts.h"

namespace orvik {

// ---- TMDLMesh

TMDLMesh::TMDLMesh()
{
    // The rest pose: no rotation, unit scale and no offset, composed in the same argument order
    // LocalMatrix uses; Base and Delta start from the same matrix.
    MatrixCompose(Transform, 0, 0, 0, 1, 1, 1, 0, 0, 0);
    Base = Transform;
    Delta = Transform;
}

void TMDLMesh::LocalMatrix(TMatrix4& m) const
{
    MatrixCompose(m, Rotation[0], Rotation[1], Rotation[2], Scale[0], Scale[1], Scale[2], Position[0], Position[1],
                  Position[2]);
}

void TMDLMesh::UpdateMatrices()
{
    // Transform still holds the previous world matrix here, so its inverse must be taken before it
    // is overwritten; Delta then maps old world positions to new ones, which is what MeshChanged
    // moves the owned vertices by.
    TMatrix4 local, next, inverse;
    LocalMatrix(local);
    MatrixProduct(Base, local, next);
    MatrixInvert(Transform, inverse);
    MatrixProduct(next, inverse, Delta);
    Transform = next;
}

// Channels 0 to 2 are position, 3 to 5 rotation and 6 to 8 scale; c is masked to seven bits first,
// so 130 reads Position[2], and 9 to 127 read 0.
float TMDLMesh::Channel(int c) const
{
    c &= 127;
    if (c < 3)
        return Position[c];
    if (c < 6)
        return Rotation[c - 3];
    if (c < 9)
        return Scale[c - 6];
    return 0;
}

// Writes one channel without touching the matrices. A scale keeps its sign but is held to a
// magnitude of at least 0.1, so 0.05 becomes 0.1 and -0.02 becomes -0.1.
void TMDLMesh::store(int c, float value)
{
    c &= 127;
    if (c < 3)
        Position[c] = value;
    else if (c < 6)
        Rotation[c - 3] = value;
    else if (c < 9)
        Scale[c - 6] = float(RealSign(value)) * std::max(std::fabs(value), 0.1f);
}

void TMDLMesh::SetChannel(int c, float value)
{
    store(c, value);
    UpdateMatrices();
    changed();
}

// Unlike store, a scale is not clamped here, and neither the matrices nor a change notice follow;
// Transform and Delta keep their old values until UpdateMatrices runs.
void TMDLMesh::AddToChannel(int c, float delta)
{
    c &= 127;
    if (c < 3)
        Position[c] += delta;
    else if (c < 6)
        Rotation[c - 3] += delta;
    else if (c < 9)
        Scale[c - 6] += delta;
}

// All nine values pass through store, so scales are clamped; the matrices are rebuilt once at the
// end, but no change notice is sent, which is what ChangePose adds.
void TMDLMesh::SetPose(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz)
{
    const float v[9] = {tx, ty, tz, rx, ry, rz, sx, sy, sz};
    for (int c = 0; c < 9; ++c)
        store(c, v[c]);
    UpdateMatrices();
}

void TMDLMesh::ChangePose(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz)
{
    SetPose(tx, ty, tz, rx, ry, rz, sx, sy, sz);
    changed();
}

// The channel values are copied unclamped and applied on top of this pose's own Base, not the
// other pose's.
void TMDLMesh::CopyChannelsFrom(const TMDLMesh& other)
{
    std::copy(other.Position, other.Position + 3, Position);
    std::copy(other.Rotation, other.Rotation + 3, Rotation);
    std::copy(other.Scale, other.Scale + 3, Scale);
    UpdateMatrices();
    changed();
}

// Adds the gap between the target and the current translation column of Transform to the local
// position; with Transform at x 5 and a target of 8, Position[0] grows by 3. Since Transform is
// Base times local, the result lands exactly on the target only when Base adds nothing but
// translation.
void TMDLMesh::MoveTo(float x, float y, float z)
{
    Position[0] += x - Transform.at(0, 3);
    Position[1] += y - Transform.at(1, 3);
    Position[2] += z - Transform.at(2, 3);
    UpdateMatrices();
}

// Base and Transform both become m and the channels return to rest, so Base times local equals
// Transform again; Delta is left as it was and no change notice is sent.
void TMDLMesh::ResetTo(const TMatrix4& m)
{
    Base = m;
    Transform = m;
    std::fill(Position, Position + 3, 0.0f);
    std::fill(Rotation, Rotation + 3, 0.0f);
    std::fill(Scale, Scale + 3, 1.0f);
}

void TMDLMesh::SetBase(const TMatrix4& m)
{
    Base = m;
    UpdateMatrices();
    changed();
}

// The world matrix is kept and only the split changes: local is inverse(m) times Transform,
// decomposed back into the nine channels; whatever the decomposition leaves over in rest is
// dropped.
void TMDLMesh::Rebase(const TMatrix4& m)
{
    Base = m;
    TMatrix4 inverse, local, rest;
    MatrixInvert(m, inverse);
    MatrixProduct(inverse, Transform, local);
    // The scales are taken as found: clamping them here would move the object.
    MatrixDecompose(local, Rotation[0], Rotation[1], Rotation[2], Scale[0], Scale[1], Scale[2], Position[0],
                    Position[1], Position[2], rest);
    UpdateMatrices();
    changed();
}

// Copies the pose, its base, channels and keys, but neither Delta nor the change receiver; Assign
// adds the receiver.
void TMDLMesh::AssignPose(const TMDLMesh& other)
{
    if (&other == this)
        return;
    Transform = other.Transform;
    Base = other.Base;
    std::copy(other.Position, other.Position + 3, Position);
    std::copy(other.Rotation, other.Rotation + 3, Rotation);
    std::copy(other.Scale, other.Scale + 3, Scale);
    Keys = other.Keys;
}

// Because the receiver is copied too, a copied pose reports its changes to the same object as its
// source.
void TMDLMesh::Assign(const TMDLMesh& other)
{
    AssignPose(other);
    OnChange = other.OnChange;
}

// ---- TMDLFrame

TMDLFrame::TMDLFrame(TMDL* model) : TMDLSection(model) {}

TMDLFrame::~TMDLFrame() = default;

// Storage grows but never shrinks; every slot from the old count up to n is reset, so shrinking
// and growing again does not bring back old vertices. A negative n counts as 0.
void TMDLFrame::SetVertexCount(int n)
{
    n = std::max(n, 0);
    if (n > int(vertices_.size()))
        vertices_.resize(std::size_t(n));
    for (int i = vertexCount_; i < n; ++i)
        vertices_[std::size_t(i)] = TMDLFrameVertex{};
    vertexCount_ = n;
}

void TMDLFrame::AddVertex(const TMDLFrameVertex& rec)
{
    // The copy is taken first because rec may refer into vertices_ itself, as DuplicateVertex
    // does, and the resize can move the storage.
    const TMDLFrameVertex copy = rec;
    SetVertexCount(vertexCount_ + 1);
    vertices_[std::size_t(vertexCount_ - 1)] = copy;
}

void TMDLFrame::DuplicateVertex(int i) { AddVertex(vertices_[std::size_t(i)]); }

// Later vertices shift down one place; no bounds are checked and the storage is kept.
void TMDLFrame::DeleteVertex(int i)
{
    for (int k = i; k + 1 < vertexCount_; ++k)
        vertices_[std::size_t(k)] = vertices_[std::size_t(k + 1)];
    --vertexCount_;
}

// New poses are default-constructed at the end, and removal always takes poses from the end.
void TMDLFrame::SetMeshCount(int n)
{
    n = std::max(n, 0);
    while (MeshCount() < n)
        meshes_.push_back(std::make_unique<TMDLMesh>());
    while (MeshCount() > n)
        meshes_.pop_back();
}

void TMDLFrame::DeleteMesh(int i) { meshes_.erase(meshes_.begin() + i); }

// name_ need not end in a zero byte, so the length is bounded by the field's size.
std::string TMDLFrame::GetName() const { return std::string(name_, strnlen(name_, sizeof name_)); }

void TMDLFrame::SetName(const std::string& s)
{
    std::memset(name_, 0, sizeof name_);
    // A one-frame skin or scene renumbered to skin1 or scene1 keeps its plain name; every other
    // name is cut to 15 characters, and the rest of the field stays zeroed.
    std::string v = s == "skin1" ? "skin" : s == "scene1" ? "scene" : s.substr(0, 15);
    std::memcpy(name_, v.data(), std::min<std::size_t>(v.size(), 15));
}

void TMDLFrame::Assign(const TMDLFrame& source)
{
    if (&source == this)
        return;
    SetName(source.GetName());
    BoundMin = source.BoundMin;
    BoundMax = source.BoundMax;
    SetVertexCount(source.VertexCount());
    // Only the source's live vertices are copied; Interval is not copied here, which is why
    // DuplicateScene copies it separately.
    std::copy(source.vertices_.begin(), source.vertices_.begin() + source.vertexCount_, vertices_.begin());
    SetMeshCount(source.MeshCount());
    for (int i = 0; i < MeshCount(); ++i)
        Meshes(i)->Assign(*source.Meshes(i));
}

void TMDLFrame::UpdateBounds()
{
    // An empty frame gets a zero box rather than the sentinels.
    if (vertexCount_ == 0) {
        BoundMin = TMDLFrameVertex{};
        BoundMax = TMDLFrameVertex{};
        return;
    }
    // Inline, and one variable per axis so the box stays in registers: runs over every
    // vertex of every frame of each loaded model.
    float loX = 9999999.0f, loY = 9999999.0f, loZ = 9999999.0f;
    float hiX = -9999999.0f, hiY = -9999999.0f, hiZ = -9999999.0f;
    for (int i = 0; i < vertexCount_; ++i) {
        const TMDLFrameVertex& v = vertices_[std::size_t(i)];
        loX = loX < v.x ? loX : v.x;
        loY = loY < v.y ? loY : v.y;
        loZ = loZ < v.z ? loZ : v.z;
        hiX = hiX <= v.x ? v.x : hiX;
        hiY = hiY <= v.y ? v.y : hiY;
        hiZ = hiZ <= v.z ? v.z : hiZ;
    }
    BoundMin = MakeVertex(loX, loY, loZ);
    BoundMax = MakeVertex(hiX, hiY, hiZ);
}

// Each triangle's face normal, (p0-p1) cross (p2-p1) normalized, is summed into its three corners;
// each used vertex then takes the index of the table normal with the largest dot product against
// its averaged direction. Triangles with a corner past the frame's vertices are skipped, and
// unused vertices keep their index.
int TMDLFrame::CalcLightNormals()
{
    if (vertexCount_ == 0)
        return 0;
    std::vector<int> counts(static_cast<std::size_t>(vertexCount_), 0);
    std::vector<TVector4> sums(static_cast<std::size_t>(vertexCount_));
    const TMDLTriangleList& tris = *model_->Triangles;
    for (int i = 0; i < tris.Count(); ++i) {
        const TMDLTriangle& t = tris[i];
        if (int(t.Vertices[0]) >= vertexCount_ || int(t.Vertices[1]) >= vertexCount_ ||
            int(t.Vertices[2]) >= vertexCount_)
            continue;
        TVector4 p0, p1, p2, a, b, n;
        VertexToVector(vertices_[t.Vertices[0]], p0);
        VertexToVector(vertices_[t.Vertices[1]], p1);
        VertexToVector(vertices_[t.Vertices[2]], p2);
        VectorSub(p0, p1, a);
        VectorSub(p2, p1, b);
        VectorCross(a, b, n);
        VectorNormalize(n);
        for (std::uint32_t v : t.Vertices) {
            VectorSum(sums[v], n, sums[v]);
            ++counts[v];
        }
    }
    int changed = 0;
    for (int v = 0; v < vertexCount_; ++v) {
        if (counts[std::size_t(v)] == 0)
            continue;
        TVector4 n = sums[std::size_t(v)];
        VectorScale(n, n, 1.0 / counts[std::size_t(v)]);
        VectorNormalize(n);
        double best = -999999.0;
        int index = 0;
        for (int k = 0; k < 162; ++k) {
            const double d = VectorDot(n, VertexNormals[k]);
            if (d > best) {
                best = d;
                index = k;
            }
        }
        if (vertices_[std::size_t(v)].NormalIndex != index) {
            vertices_[std::size_t(v)].NormalIndex = std::uint8_t(index);
            ++changed;
        }
    }
    // Returns the percentage of vertices whose index changed, rounded: 3 changed out of 8 gives
    // 37.5 before rounding.
    return int(Round(100.0 * changed / vertexCount_));
}

namespace {
// One task of the progress reporter, finished on every way out.
struct ProgressTask {
    // The destructor finishes the task on every way out of the enclosing function, including an
    // error raised partway through.
    explicit ProgressTask(const char* text) { Progressor().Start(0, text); }
    ~ProgressTask() { Progressor().Finish(); }
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;
};
} // namespace

void TMDLFrame::ExportMesh(const std::string& fileName)
{
    ProgressTask task("Exporting...");
    TProgressor& progress = Progressor();
    progress.SetDescription("Exporting Mesh...");
    TMeshFiler& filer = TMeshFiler::Instance();
    filer.Clear();
    filer.MeshName = GetName();
    // Recomputes this frame's normal indices before writing, so exporting also changes the frame.
    CalcLightNormals();

    const TMDLObjectList& objects = *model_->Objects;
    filer.SetObjectCount(objects.Count());
    for (int i = 0; i < objects.Count(); ++i)
        filer.SetObjectName(i, objects.Objects(i)->Name.substr(0, 16));

    const TMDLFrameList& frames = *model_->Frames;
    filer.SetVertexCount(vertexCount_);
    for (int j = 0; j < vertexCount_; ++j) {
        const TMDLFrameVertex& v = vertices_[std::size_t(j)];
        TVector4 p;
        MakeVector(p, v.x, v.y, v.z);
        filer.SetPosition(j, p);
        // A normal index from a file may lie past the table.
        filer.SetNormal(j, v.NormalIndex < 162 ? VertexNormals[v.NormalIndex] : VertexNormals[5]);
        // Vertices past the model's vertex info count are given object 0.
        filer.SetVertexObject(j, j < frames.ModelVertexCount() ? std::int32_t(frames.VertexInfo(j).Owner) : 0);
    }
    const TMDLTriangleList& tris = *model_->Triangles;
    filer.SetTriangleCount(tris.Count());
    for (int i = 0; i < tris.Count(); ++i)
        filer.SetTriangle(i, std::int32_t(tris[i].Vertices[0]), std::int32_t(tris[i].Vertices[1]),
                          std::int32_t(tris[i].Vertices[2]));
    filer.ExportByFileName(fileName);
    progress.SetPosition(100);
}

// Returns true only when the frame's positions were replaced; on a refusal the frame keeps its
// positions, but its bounds and normals are still recomputed.
bool TMDLFrame::ImportMesh(const std::string& fileName)
{
    // A refusal is told only once the report has ended, so that no progress window
    // stands over the message.
    std::optional<ProgressTask> task(std::in_place, "Importing...");
    const char* refusal = nullptr;
    TProgressor& progress = Progressor();
    progress.SetDescription("Importing Mesh...");
    TMeshFiler& filer = TMeshFiler::Instance();
    filer.MeshName = GetName();
    filer.ImportByFileName(fileName);
    SetName(filer.MeshName);
    progress.SetPosition(90);
    progress.SetDescription("Creating Frame...");

    // A file without triangles ends the import with an error before anything in the frame changes.
    if (filer.TriangleCount() == 0)
        MDLError(Format("No triangles found in file %s", {fileName}));
    const TMDLTriangleList& tris = *model_->Triangles;
    bool replaced = false;
    // The triangle count must match exactly, because file triangle i is paired with model triangle
    // i.
    if (filer.TriangleCount() != tris.Count()) {
        refusal = "Number of triangles in imported frame does not match the number of triangles in the model";
    } else {
        filer.CheckTriangles();
        const int modelVertices = model_->Frames->ModelVertexCount();
        // A file that keeps the model's numbering corner for corner is taken vertex for
        // vertex; any other (a format that numbers its vertices in corner order, or welds
        // them) is matched through the triangles.
        bool sameCorners = filer.VertexCount() == modelVertices;
        // Every corner of every triangle must carry the same vertex number in the file as in the
        // model, and the vertex counts must agree.
        for (int i = 0; sameCorners && i < tris.Count(); ++i)
            for (int k = 0; k < 3; ++k)
                if (std::int64_t(tris[i].Vertices[k]) != filer.Triangle(i)[k]) {
                    sameCorners = false;
                    break;
                }
        // Model vertex -> file vertex; a vertex no triangle uses keeps its position.
        std::vector<int> map(static_cast<std::size_t>(modelVertices), -1);
        bool fits = true;
        if (sameCorners) {
            for (int j = 0; j < modelVertices; ++j)
                map[std::size_t(j)] = j;
        } else {
            // Each model corner takes the file vertex of the matching file corner. If model vertex
            // 4 is a corner of triangles 0 and 2, mapped to file vertices 7 and 12, the pair is
            // accepted only when those two positions match, and the later one is kept.
            for (int i = 0; fits && i < tris.Count(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t v = tris[i].Vertices[k];
                    // A model corner naming a vertex past the model's vertex count is left out of
                    // the map.
                    if (v >= std::uint32_t(modelVertices))
                        continue;
                    const int source = filer.Triangle(i)[k];
                    int& mapped = map[v];
                    // Two corners of one model vertex must stand at one place in the file.
                    if (mapped >= 0 && mapped != source && !VectorsMatch(filer.Position(mapped), filer.Position(source))) {
                        fits = false;
                        break;
                    }
                    mapped = source;
                }
        }
        if (!fits) {
            refusal = "The triangles of the imported frame are not joined like those of the model";
        } else {
            // The frame is grown, never shrunk, to hold every model vertex before positions are
            // written.
            if (vertexCount_ < modelVertices)
                SetVertexCount(modelVertices);
            for (int j = 0; j < modelVertices; ++j)
                if (const int source = map[std::size_t(j)]; source >= 0) {
                    const TVector4& p = filer.Position(source);
                    vertices_[std::size_t(j)] = MakeVertex(p.x, p.y, p.z);
                }
            replaced = true;
        }
    }
    UpdateBounds();
    CalcLightNormals();
    progress.SetPosition(100);
    // Ends the progress report here, so the refusal message appears after it is gone.
    task.reset();
    if (refusal && model_->Prompts)
        model_->Prompts->message("Import Frame", refusal, plat::PromptIcon::Information);
    return replaced;
}

// ---- TMDLFrameGroup

void TMDLFrameGroup::Clear()
{
    while (!frames_.empty())
        frames_.pop_back();
}

int TMDLFrameGroup::IndexOf(const TMDLFrame* frame) const
{
    for (int i = 0; i < Count(); ++i)
        if (frames_[std::size_t(i)].get() == frame)
            return i;
    return -1;
}

void TMDLFrameGroup::Add(std::unique_ptr<TMDLFrame> frame) { frames_.push_back(std::move(frame)); }

// The position is clamped, so -3 inserts at the front and anything past the end appends.
void TMDLFrameGroup::Insert(int i, std::unique_ptr<TMDLFrame> frame)
{
    i = std::clamp(i, 0, Count());
    frames_.insert(frames_.begin() + i, std::move(frame));
}

TMDLFrame* TMDLFrameGroup::NewFrame()
{
    Add(std::make_unique<TMDLFrame>(model_));
    return frames_.back().get();
}

void TMDLFrameGroup::Delete(int i) { frames_.erase(frames_.begin() + i); }

std::unique_ptr<TMDLFrame> TMDLFrameGroup::Remove(int i)
{
    auto frame = std::move(frames_[std::size_t(i)]);
    frames_.erase(frames_.begin() + i);
    return frame;
}

// The scene's name is the NonDigitPrefix of its first frame's name; an empty scene has an empty
// name.
std::string TMDLFrameGroup::GetName() const
{
    if (frames_.empty())
        return std::string();
    return NonDigitPrefix(frames_.front()->GetName());
}

// Frames are numbered from 1 after the scene's prefix; a one-frame skin scene becomes skin1, which
// SetName stores as skin.
void TMDLFrameGroup::RenumberFrames()
{
    const std::string name = GetName();
    for (int i = 0; i < Count(); ++i)
        Frames(i)->SetName(name + std::to_string(i + 1));
}

void TMDLFrameGroup::RenameFrames(const std::string& name)
{
    const std::string prefix = NonDigitPrefix(name);
    for (int i = 0; i < Count(); ++i)
        Frames(i)->SetName(prefix + std::to_string(i + 1));
}

// Refreshes every frame's own box first; an empty scene keeps the sentinels, with its minimum
// above its maximum.
void TMDLFrameGroup::UpdateBounds()
{
    TVector4 lo, hi, v;
    MakeVector(lo, 9999999.0, 9999999.0, 9999999.0);
    MakeVector(hi, -9999999.0, -9999999.0, -9999999.0);
    for (const auto& f : frames_) {
        f->UpdateBounds();
        VertexToVector(f->BoundMin, v);
        VectorMin(lo, v, lo);
        VertexToVector(f->BoundMax, v);
        VectorMax(hi, v, hi);
    }
    VectorToVertex(lo, BoundMin);
    VectorToVertex(hi, BoundMax);
}

// ---- TMDLFrameList

TMDLFrameList::TMDLFrameList(TMDL* model) : TMDLSection(model), ClipboardFrame(std::make_unique<TMDLFrame>(model))
{
    // With no scenes yet, the index is empty and FrameCount is 0.
    RebuildIndex();
}

TMDLFrameList::~TMDLFrameList() { Clear(); }

void TMDLFrameList::Clear()
{
    while (!scenes_.empty())
        scenes_.pop_back();
    // The clipboard is emptied, so PasteFrame does nothing until a new copy is taken; the vertex
    // info storage is kept but counts as empty.
    ClipboardFrame->SetVertexCount(0);
    RebuildIndex();
    vertexCount_ = 0;
}

// Maps a flat frame number to its scene and position through index_, which is valid only after
// RebuildIndex.
TMDLFrame* TMDLFrameList::Frames(int i) const
{
    const auto& e = index_[std::size_t(i)];
    return Scenes(e.first)->Frames(e.second);
}

int TMDLFrameList::FirstFrameOfScene(int g) const
{
    for (int i = 0; i < FrameCount; ++i)
        if (index_[std::size_t(i)].first == g)
            return i;
    // Also returns 0 when scene g has no frames.
    return 0;
}

int TMDLFrameList::IndexOfFrame(const TMDLFrame* frame) const
{
    for (int i = 0; i < FrameCount; ++i)
        if (Frames(i) == frame)
            return i;
    return -1;
}

// index_ lists, in order, each frame as a pair of scene and position within it; it is stale after
// any change to the scenes or their frames until this runs, and FrameCount is set from it.
void TMDLFrameList::RebuildIndex()
{
    index_.clear();
    for (int g = 0; g < SceneCount(); ++g)
        for (int k = 0; k < Scenes(g)->Count(); ++k)
            index_.emplace_back(g, k);
    FrameCount = int(index_.size());
}

TMDLFrameGroup* TMDLFrameList::NewScene()
{
    scenes_.push_back(std::make_unique<TMDLFrameGroup>(model_));
    return scenes_.back().get();
}

// The new skin frame becomes frame 0 and every existing frame's number grows by one. It is sized
// to the model's vertices and given one pose per object, and the objects then receive its pose
// changes.
void TMDLFrameList::AddFirstFrame()
{
    auto scene = std::make_unique<TMDLFrameGroup>(model_);
    TMDLFrame* frame = scene->NewFrame();
    frame->SetVertexCount(vertexCount_);
    frame->SetName("skin");
    if (model_ && model_->Objects)
        frame->SetMeshCount(model_->Objects->Count());
    scenes_.insert(scenes_.begin(), std::move(scene));
    RebuildIndex();
    if (model_ && model_->Objects)
        model_->Objects->ReceiveChanges(0);
}

void TMDLFrameList::dropIfEmpty(int g)
{
    if (g >= 0 && g < SceneCount() && Scenes(g)->Count() == 0)
        scenes_.erase(scenes_.begin() + g);
}

void TMDLFrameList::DeleteFrame(int i) { RemoveFrame(i); }

// The scene is found before removal, because removal can empty it and dropIfEmpty can then erase
// it.
std::unique_ptr<TMDLFrame> TMDLFrameList::RemoveFrame(int i)
{
    const int g = SceneOfFrame(i);
    auto frame = Scenes(g)->Remove(FrameInScene(i));
    dropIfEmpty(g);
    RebuildIndex();
    return frame;
}

// A scene not in the list leaves the list unchanged.
void TMDLFrameList::DeleteScene(TMDLFrameGroup* scene)
{
    for (int g = 0; g < SceneCount(); ++g)
        if (Scenes(g) == scene) {
            scenes_.erase(scenes_.begin() + g);
            break;
        }
    RebuildIndex();
}

void TMDLFrameList::DuplicateFrame(int i, int count)
{
    TMDLFrame* source = Frames(i);
    TMDLFrameGroup* scene = Scenes(SceneOfFrame(i));
    for (int n = 0; n < count; ++n) {
        auto copy = std::make_unique<TMDLFrame>(model_);
        copy->Assign(*source);
        // Copies go in just before the source, so the source moves back: with count 2 on frame 5,
        // frames 5 and 6 are copies and the original ends at 7. The copied poses report to the
        // same objects as the source.
        scene->Insert(scene->IndexOf(source), std::move(copy));
    }
    RebuildIndex();
}

void TMDLFrameList::DuplicateScene(int g, int count)
{
    TMDLFrameGroup* source = Scenes(g);
    for (int n = 0; n < count; ++n) {
        auto scene = std::make_unique<TMDLFrameGroup>(model_);
        for (int k = 0; k < source->Count(); ++k) {
            TMDLFrame* f = scene->NewFrame();
            f->Assign(*source->Frames(k));
            f->Interval = source->Frames(k)->Interval;
        }
        scene->Grouped = source->Grouped;
        const auto at = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() == source; });
        // New scenes are inserted in front of the source, which ends up after all its copies.
        scenes_.insert(at, std::move(scene));
    }
    RebuildIndex();
}

bool TMDLFrameList::MoveFrame(int from, int to)
{
    if (from == to)
        return false;
    // Frames are kept as pointers because removing the moving frame shifts positions within its
    // scene.
    TMDLFrame* moving = Frames(from);
    TMDLFrame* anchor = Frames(to);
    const int fg = SceneOfFrame(from);
    TMDLFrameGroup* source = Scenes(fg);
    TMDLFrameGroup* target = Scenes(SceneOfFrame(to));
    auto frame = source->Remove(source->IndexOf(moving));
    // Moving forward inserts after the anchor, otherwise before it, so the frame ends at flat
    // number to: moving frame 2 to 5 leaves it at 5, and moving 5 to 2 leaves it at 2.
    if (to > from)
        target->Insert(target->IndexOf(anchor) + 1, std::move(frame));
    else
        target->Insert(target->IndexOf(anchor), std::move(frame));
    dropIfEmpty(fg);
    RebuildIndex();
    return true;
}

bool TMDLFrameList::MoveScene(int from, int to)
{
    if (from == to)
        return false;
    auto scene = std::move(scenes_[std::size_t(from)]);
    scenes_.erase(scenes_.begin() + from);
    // After the erase, any destination at or past the end appends, and a negative one counts as 0.
    if (to >= SceneCount())
        scenes_.push_back(std::move(scene));
    else
        scenes_.insert(scenes_.begin() + std::max(to, 0), std::move(scene));
    RebuildIndex();
    return true;
}

void TMDLFrameList::AppendSceneToPrevious(int g)
{
    // Frames move to the end of the previous scene in their order; a first or missing scene only
    // rebuilds the index.
    if (g > 0 && g < SceneCount()) {
        TMDLFrameGroup* source = Scenes(g);
        TMDLFrameGroup* dest = Scenes(g - 1);
        while (source->Count() > 0)
            dest->Add(source->Remove(0));
        scenes_.erase(scenes_.begin() + g);
    }
    RebuildIndex();
}

void TMDLFrameList::SplitSceneAtFrame(int i)
{
    const int g = SceneOfFrame(i);
    const int k = i - FirstFrameOfScene(g);
    // The frames before i in its scene move to a new scene placed in front: for a scene holding
    // frames 10 to 14, splitting at 12 moves frames 10 and 11, and the old scene keeps 12 to 14.
    // Splitting at a scene's first frame changes nothing.
    if (k > 0) {
        TMDLFrameGroup* old = Scenes(g);
        auto scene = std::make_unique<TMDLFrameGroup>(model_);
        scene->Grouped = old->Grouped;
        for (int n = 0; n < k; ++n)
            scene->Add(old->Remove(0));
        scenes_.insert(scenes_.begin() + g, std::move(scene));
    }
    RebuildIndex();
}

void TMDLFrameList::CopyToClipboard(int i) { ClipboardFrame->Assign(*Frames(i)); }

void TMDLFrameList::PasteFrame(int i)
{
    if (ClipboardFrame->VertexCount() == 0)
        return;
    auto copy = std::make_unique<TMDLFrame>(model_);
    copy->Assign(*ClipboardFrame);
    TMDLFrame* pasted = copy.get();
    // With no frames, the paste starts a new scene; otherwise the copy goes before frame i in i's
    // scene.
    if (FrameCount == 0) {
        NewScene()->Add(std::move(copy));
    } else {
        TMDLFrameGroup* scene = Scenes(SceneOfFrame(i));
        scene->Insert(FrameInScene(i), std::move(copy));
    }
    RebuildIndex();
    // Objects may have come or gone since the copy: one pose per present object, and the
    // present objects receive their changes.
    if (model_ && model_->Objects) {
        pasted->SetMeshCount(model_->Objects->Count());
        model_->Objects->ReceiveChanges(IndexOfFrame(pasted));
    }
}

void TMDLFrameList::SetSceneName(int g, const std::string& name)
{
    std::string s;
    // Only letters and underscores are kept, at most 13 of them; if none remain, the name is left
    // unchanged.
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            s += c;
    s = s.substr(0, 13);
    if (s.empty())
        return;
    // Each raise makes the name differ from the neighbour that matched; 256 steps bound a
    // pathological pair of neighbours.
    for (int guard = 0; guard < 512; ++guard) {
        const bool clash = (g > 0 && s == GetSceneName(g - 1)) || (g + 1 < SceneCount() && s == GetSceneName(g + 1));
        if (!clash)
            break;
        // Raises the last character by one byte, so walk beside a neighbour named walk becomes
        // walm and is tested again against both neighbours.
        s.back() = char(std::uint8_t(s.back()) + 1);
    }
    // The frames are renamed with the name followed by their number from 1.
    Scenes(g)->RenameFrames(s);
}

void TMDLFrameList::SetMeshCount(int n)
{
    for (const auto& scene : scenes_)
        for (int k = 0; k < scene->Count(); ++k)
            scene->Frames(k)->SetMeshCount(n);
}

// First deletes every triangle using a vertex that object j owns and packs the vertices, then
// removes pose j from each frame that has one.
void TMDLFrameList::DeletePoses(int j)
{
    TMDLTriangleList& tris = *model_->Triangles;
    for (int v = 0; v < vertexCount_; ++v)
        if (info_[std::size_t(v)].Owner == std::uint32_t(j))
            tris.DeleteUsingVertex(std::uint32_t(v));
    model_->PackVertices();
    for (int i = 0; i < FrameCount; ++i)
        if (j < Frames(i)->MeshCount())
            Frames(i)->DeleteMesh(j);
}

// Only the vertex info is resized; the same reset-on-grow rule as in TMDLFrame::SetVertexCount
// applies.
void TMDLFrameList::SetVertexInfoCount(int n)
{
    n = std::max(n, 0);
    if (n > int(info_.size()))
        info_.resize(std::size_t(n));
    for (int i = vertexCount_; i < n; ++i)
        info_[std::size_t(i)] = TMDLVertexInfo{};
    vertexCount_ = n;
}

void TMDLFrameList::AddVertex(const TMDLFrameVertex& rec, std::uint32_t owner)
{
    SetVertexInfoCount(vertexCount_ + 1);
    // The new vertex belongs to owner, with the other two fields cleared, and every frame receives
    // the same position.
    info_[std::size_t(vertexCount_ - 1)] = TMDLVertexInfo{owner, 0, 0};
    for (int i = 0; i < FrameCount; ++i)
        Frames(i)->AddVertex(rec);
}

// Each frame copies its own vertex i, so per-frame positions are kept; only the owner is copied
// into the new info, and the new vertex's index is returned.
int TMDLFrameList::DuplicateVertex(int i)
{
    const std::uint32_t owner = info_[std::size_t(i)].Owner;
    SetVertexInfoCount(vertexCount_ + 1);
    info_[std::size_t(vertexCount_ - 1)] = TMDLVertexInfo{owner, 0, 0};
    for (int f = 0; f < FrameCount; ++f)
        Frames(f)->DuplicateVertex(i);
    return vertexCount_ - 1;
}

// Vertex info and each frame shift down one place; triangles are not renumbered here.
void TMDLFrameList::DeleteVertex(int i)
{
    for (int k = i; k + 1 < vertexCount_; ++k)
        info_[std::size_t(k)] = info_[std::size_t(k + 1)];
    --vertexCount_;
    for (int f = 0; f < FrameCount; ++f)
        Frames(f)->DeleteVertex(i);
}

void TMDLFrameList::ClearVertexSelection()
{
    for (int i = 0; i < vertexCount_; ++i)
        info_[std::size_t(i)].Selected = 0;
}

int TMDLFrameList::SelectedVertexCount() const
{
    int n = 0;
    for (int i = 0; i < vertexCount_; ++i)
        if (info_[std::size_t(i)].Selected)
            ++n;
    return n;
}

void TMDLFrameList::SelectObjectVertices(std::uint32_t j)
{
    for (int i = 0; i < vertexCount_; ++i)
        if (info_[std::size_t(i)].Owner == j)
            info_[std::size_t(i)].Selected = 1;
}

void TMDLFrameList::HideObjectVertices(std::uint32_t j)
{
    for (int i = 0; i < vertexCount_; ++i)
        if (info_[std::size_t(i)].Owner == j)
            info_[std::size_t(i)].Hidden = 1;
}

void TMDLFrameList::UnhideObjectVertices(std::uint32_t j)
{
    for (int i = 0; i < vertexCount_; ++i)
        if (info_[std::size_t(i)].Owner == j)
            info_[std::size_t(i)].Hidden = 0;
}

void TMDLFrameList::SelectVerticesOfSelectedTriangles()
{
    // The selection is cleared first, so it ends up exactly the corners of selected triangles;
    // corners past the vertex count are skipped.
    ClearVertexSelection();
    const TMDLTriangleList& tris = *model_->Triangles;
    for (int i = 0; i < tris.Count(); ++i)
        if (tris[i].Selected)
            for (std::uint32_t v : tris[i].Vertices)
                if (int(v) < vertexCount_)
                    info_[v].Selected = 1;
}

// Refreshes every scene, and through it every frame, before gathering the model's box.
void TMDLFrameList::UpdateBounds()
{
    MakeVector(ModelMin, 9999999.0, 9999999.0, 9999999.0);
    MakeVector(ModelMax, -9999999.0, -9999999.0, -9999999.0);
    TVector4 v;
    for (const auto& scene : scenes_) {
        scene->UpdateBounds();
        VertexToVector(scene->BoundMin, v);
        VectorMin(ModelMin, v, ModelMin);
        VertexToVector(scene->BoundMax, v);
        VectorMax(ModelMax, v, ModelMax);
    }
}

// On each axis the box coordinate with the larger magnitude is taken, giving the distance from the
// origin to the farthest corner: a box from (-4,-1,0) to (3,2,5) uses 4, 2 and 5, for the square
// root of 45, about 6.71. It reads the box UpdateBounds last stored.
float TMDLFrameList::Radius() const
{
    const float lo[3] = {ModelMin.x, ModelMin.y, ModelMin.z};
    const float hi[3] = {ModelMax.x, ModelMax.y, ModelMax.z};
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        const float m = std::fabs(lo[k]) > std::fabs(hi[k]) ? lo[k] : hi[k];
        sum += m * m;
    }
    return std::sqrt(sum);
}

} // namespace orvik
