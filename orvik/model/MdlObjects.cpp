// The object tree: objects own vertices and carry their children along when their
// pose moves.
#include <algorithm>
#include <cmath>

#include "orvik/foundation/core/Format.h"
#include "orvik/model/Mdl.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/Progress.h"

namespace orvik {

// ---- TObjectList

void TObjectList::Remove(TMDLObject* object)
{
    // Only the first matching entry is erased; an object not in the list leaves it unchanged, so
    // removing twice is harmless.
    const auto it = std::find(items_.begin(), items_.end(), object);
    if (it != items_.end())
        items_.erase(it);
}

// ---- TMDLObject

TMDLObject::TMDLObject(TMDL* model, int index, TMDLObject* parent)
    : TMDLSection(model), index_(index), alive_(std::make_shared<TMDLObject*>(this))
{
    std::copy(DefaultMaxLimits, DefaultMaxLimits + 9, MaxLimits);
    std::copy(DefaultMinLimits, DefaultMinLimits + 9, MinLimits);
    // This also runs LinkMesh over every frame, so a pose already at this index starts reporting
    // to this object and is rebased on the parent's pose; frames with fewer meshes are skipped.
    SetParentObject(parent);
}

// Clearing the shared slot first turns every callback handed out by receiver() into a no-op,
// including copies still held in meshes' OnChange after this object is gone.
TMDLObject::~TMDLObject()
{
    *alive_ = nullptr;
    if (parent_)
        parent_->children_.Remove(this);
    // Children stay where they are; only their reference to this object goes.
    for (int i = 0; i < children_.Count(); ++i)
        children_.Items(i)->parent_ = nullptr;
}

// The callback keeps only a weak reference, so a mesh never keeps the object alive; MeshChanged
// runs only while the slot exists and the destructor has not cleared it.
TMDLMesh::TChangeEvent TMDLObject::receiver()
{
    std::weak_ptr<TMDLObject*> ref = alive_;
    return [ref](TMDLMesh* sender) {
        if (auto p = ref.lock())
            if (*p)
                (*p)->MeshChanged(sender);
    };
}

bool TMDLObject::HasAnimatableChannels() const
{
    return std::any_of(animatable_.begin(), animatable_.end(), [](std::uint8_t b) { return b != 0; });
}

std::string TMDLObject::TrackName(int c) const
{
    // The high bit is dropped first, so 130 names channel 2; a number above 8 after masking, or a
    // channel not flagged animatable, gives an empty name.
    c &= 127;
    if (c > 8 || !Animatable(c))
        return std::string();
    return Name + ChannelSuffixes[c];
}

int TMDLObject::FrameCount() const { return model_->Frames->FrameCount; }

TMDLMesh* TMDLObject::GetMesh(int f) const
{
    TMDLFrame* frame = model_->Frames->Frames(f);
    // Frame f must exist; when it holds no mesh at this object's index, null comes back.
    return index_ >= 0 && index_ < frame->MeshCount() ? frame->Meshes(index_) : nullptr;
}

// Rescans every model vertex and caches the owned ones in ascending order: owners 0, 1, 1, 2 with
// index 1 give {1, 2} and return 2. GetVertex, SetVertex and centreOf read this cache as it
// stands.
int TMDLObject::VertexCount()
{
    vertexIndices_.clear();
    const TMDLFrameList& frames = *model_->Frames;
    for (int v = 0; v < frames.ModelVertexCount(); ++v)
        if (frames.VertexInfo(v).Owner == std::uint32_t(index_))
            vertexIndices_.push_back(v);
    return int(vertexIndices_.size());
}

void TMDLObject::GetVertex(int f, int i, TMDLFrameVertex& v) const
{
    model_->Frames->Frames(f)->GetVertex(vertexIndices_[std::size_t(i)], v);
}

void TMDLObject::SetVertex(int f, int i, const TMDLFrameVertex& v)
{
    model_->Frames->Frames(f)->SetVertex(vertexIndices_[std::size_t(i)], v);
}

void TMDLObject::Centre(int f, TMDLFrameVertex& v)
{
    VertexCount();
    centreOf(f, v);
}

void TMDLObject::centreOf(int f, TMDLFrameVertex& v) const
{
    // Without vertices the centre is the pose's origin, read from the translation column of its
    // transform, or a zero vertex when frame f has no pose for this object.
    if (vertexIndices_.empty()) {
        TMDLMesh* pose = GetMesh(f);
        v = pose ? MakeVertex(pose->Transform.at(0, 3), pose->Transform.at(1, 3), pose->Transform.at(2, 3))
                 : TMDLFrameVertex{};
        return;
    }
    // One variable per axis keeps the box in registers.
    float loX = 9999999.0f, loY = 9999999.0f, loZ = 9999999.0f;
    float hiX = -9999999.0f, hiY = -9999999.0f, hiZ = -9999999.0f;
    TMDLFrame* frame = model_->Frames->Frames(f);
    const int count = frame->VertexCount();
    for (std::int32_t idx : vertexIndices_) {
        // The cache is ascending, so once one index lies past this frame's vertices all later ones
        // do too; if the first already does, the start values cancel out and the centre is (0, 0,
        // 0).
        if (idx >= count)
            break;
        const TMDLFrameVertex& q = frame->Vertex(idx);
        loX = loX < q.x ? loX : q.x;
        loY = loY < q.y ? loY : q.y;
        loZ = loZ < q.z ? loZ : q.z;
        hiX = hiX <= q.x ? q.x : hiX;
        hiY = hiY <= q.y ? q.y : hiY;
        hiZ = hiZ <= q.z ? q.z : hiZ;
    }
    v = MakeVertex((loX + hiX) * 0.5f, (loY + hiY) * 0.5f, (loZ + hiZ) * 0.5f);
}

// Only animatable channels are held; the minimum is applied last, so it wins if it exceeds the
// maximum. A value of 12 with limits 0 to 10 becomes 10.
void TMDLObject::ClampToLimits(float values[9]) const
{
    for (int c = 0; c < 9; ++c)
        if (Animatable(c))
            values[c] = std::max(std::min(values[c], MaxLimits[c]), MinLimits[c]);
}

// With all nine bits set (0x1FF) and channel 3 locked, the mask becomes 0x1F7; bits above 8 are
// left alone.
void TMDLObject::ClearLockedBits(std::uint16_t& mask) const
{
    for (int c = 0; c < 9; ++c)
        if (Locked(c))
            mask = std::uint16_t(mask & ~(1u << c));
}

void TMDLObject::CopySettings(const TMDLObject& other)
{
    Name = other.Name;
    animatable_ = other.animatable_;
    std::copy(other.MaxLimits, other.MaxLimits + 9, MaxLimits);
    std::copy(other.MinLimits, other.MinLimits + 9, MinLimits);
}

// A negative number detaches; a number past the end of the object list is only recorded as the
// parent index while the current link stays; otherwise the object is linked and its poses
// relinked.
void TMDLObject::SetParent(int index)
{
    if (index < 0)
        SetParentObject(nullptr);
    else if (index >= model_->Objects->Count())
        parentIndex_ = index;
    else
        SetParentObject(model_->Objects->Objects(index));
}

void TMDLObject::AssignParent(int index)
{
    if (index < 0)
        AssignParentObject(nullptr);
    else if (index >= model_->Objects->Count())
        parentIndex_ = index;
    else
        AssignParentObject(model_->Objects->Objects(index));
}

void TMDLObject::AssignParentObject(TMDLObject* parent)
{
    // An object never hangs below itself or its own descendants: the tree stays a tree.
    for (TMDLObject* p = parent; p; p = p->parent_)
        if (p == this)
            return;
    if (parent_)
        parent_->children_.Remove(this);
    parent_ = parent;
    parentIndex_ = parent ? parent->index_ : -1;
    if (parent)
        parent->children_.Add(this);
}

// LinkMesh runs for every frame even when the parent was refused, rebasing the poses on the
// unchanged parent.
void TMDLObject::SetParentObject(TMDLObject* parent)
{
    AssignParentObject(parent);
    for (int f = 0; f < model_->Frames->FrameCount; ++f)
        LinkMesh(f);
}

// The pose keeps its transform while its base becomes the parent's transform in frame f; without a
// parent pose only the callback is installed.
void TMDLObject::LinkMesh(int f)
{
    TMDLMesh* pose = GetMesh(f);
    if (!pose)
        return;
    pose->OnChange = receiver();
    if (parent_)
        if (TMDLMesh* parentPose = parent_->GetMesh(f))
            pose->AttachToParent(parentPose->Transform);
}

void TMDLObject::ReceiveChanges(int f)
{
    if (TMDLMesh* pose = GetMesh(f))
        pose->OnChange = receiver();
}

void TMDLObject::LinkChildren(int f)
{
    for (int i = 0; i < children_.Count(); ++i)
        children_.Items(i)->LinkMesh(f);
}

// Unlike LinkMesh this resets each pose to the parent's transform, so the object starts where its
// parent is wherever both have a pose.
void TMDLObject::LinkToParentAllFrames()
{
    if (!parent_)
        return;
    for (int f = 0; f < model_->Frames->FrameCount; ++f) {
        TMDLMesh* pose = GetMesh(f);
        TMDLMesh* parentPose = parent_->GetMesh(f);
        if (pose && parentPose)
            pose->SetMatrix(parentPose->Transform);
    }
}

// Owners are rewritten while index_ still holds the old number, so the vertices follow: going from
// 3 to 2 turns every owner 3 into 2. Children then refresh their stored parent index.
void TMDLObject::SetIndex(int n)
{
    TMDLFrameList& frames = *model_->Frames;
    for (int v = 0; v < frames.ModelVertexCount(); ++v)
        if (frames.VertexInfo(v).Owner == std::uint32_t(index_))
            frames.VertexInfo(v).Owner = std::uint32_t(n);
    index_ = n;
    for (int i = 0; i < children_.Count(); ++i)
        children_.Items(i)->RefreshParentIndex();
}

void TMDLObject::RecalcPivots()
{
    if (VertexCount() == 0)
        return;
    for (int f = 0; f < model_->Frames->FrameCount; ++f) {
        TMDLMesh* pose = GetMesh(f);
        if (!pose)
            continue;
        TMDLFrameVertex c;
        centreOf(f, c); // the vertices were gathered once above
        // SetPivot moves the pose's origin without announcing, so MeshChanged does not drag the
        // vertices along.
        pose->SetPivot(c.x, c.y, c.z);
    }
}

void TMDLObject::MeshChanged(TMDLMesh* sender)
{
    const TMDLFrameList& frames = *model_->Frames;
    int f = -1;
    for (int i = 0; i < frames.FrameCount; ++i)
        if (GetMesh(i) == sender) {
            f = i;
            break;
        }
    if (f < 0)
        return;
    TMDLFrame* frame = frames.Frames(f);
    VertexCount();
    TVector4 p, q;
    for (std::int32_t idx : vertexIndices_) {
        if (idx >= frame->VertexCount())
            break;
        TMDLFrameVertex& v = frame->Vertex(idx);
        VertexToVector(v, p);
        MatrixTransform(sender->Delta, p, q);
        v.x = q.x;
        v.y = q.y;
        v.z = q.z;
    }
    // Each child's pose in the same frame takes this object's new transform as its base, after the
    // child's callback is installed again.
    for (int i = 0; i < children_.Count(); ++i) {
        TMDLObject* child = children_.Items(i);
        if (TMDLMesh* pose = child->GetMesh(f)) {
            pose->OnChange = child->receiver();
            pose->FollowParent(sender->Transform);
        }
    }
}

// ---- TMDLObjectList

TMDLObjectList::TMDLObjectList(TMDL* model) : TMDLSection(model) {}

// Objects are destroyed from the last back, one at a time, so each destructor unlinks its object
// while the others still exist.
TMDLObjectList::~TMDLObjectList()
{
    while (!objects_.empty())
        objects_.pop_back();
}

void TMDLObjectList::SetCount(int n)
{
    n = std::max(n, 0);
    if (n != Count())
        model_->Frames->SetMeshCount(n);
    while (Count() < n) {
        const int i = Count();
        auto object = std::make_unique<TMDLObject>(model_, i, Root());
        // The mesh count was changed first so each constructor finds its poses; growing from 0 to
        // 3 yields root, object1 and object2.
        object->Name = i == 0 ? std::string("root") : Format("object%d", {i});
        objects_.push_back(std::move(object));
    }
    while (Count() > n)
        objects_.pop_back();
}

int TMDLObjectList::AddObject(TMDLObject* parent)
{
    SetCount(Count() + 1);
    TMDLObject* object = objects_.back().get();
    // Without a parent the new object goes under object 0; it then copies that parent's transform
    // in every frame.
    object->SetParent(parent ? parent->Index() : 0);
    object->LinkToParentAllFrames();
    return Count() - 1;
}

void TMDLObjectList::DeleteObject(int i)
{
    if (i < 1 || i >= Count())
        return;
    TMDLObject* object = Objects(i);
    // Object 0 can never be deleted. Children move up to this object's parent; counting down
    // matters because each SetParent removes the child from this list, shifting later entries.
    for (int c = object->ChildCount() - 1; c >= 0; --c)
        object->Children(c)->SetParent(object->ParentIndex());
    object->SetParent(-1);
    // The poses at index i leave every frame before the object goes, and later objects take their
    // new positions as index, renumbering their vertex owners.
    model_->Frames->DeletePoses(i);
    objects_.erase(objects_.begin() + i);
    for (int j = i; j < Count(); ++j)
        Objects(j)->SetIndex(j);
}

void TMDLObjectList::ReconstructObjects(bool onePerPart)
{
    TProgressor& progress = Progressor();
    bool started = false;
    try {
        SetCount(0);
        SetCount(1);
        TMDLFrameList& frames = *model_->Frames;
        const TMDLTriangleList& tris = *model_->Triangles;
        const int n = frames.ModelVertexCount();
        constexpr std::uint32_t unowned = 65535;
        for (int v = 0; v < n; ++v)
            frames.VertexInfo(v).Owner = unowned;
        progress.Start(0, ">Scanning object 0");
        started = true;
        if (onePerPart) {
            std::vector<std::vector<int>> users(static_cast<std::size_t>(n));
            for (int t = 0; t < tris.Count(); ++t)
                for (std::uint32_t v : tris[t].Vertices)
                    if (v < std::uint32_t(n))
                        users[v].push_back(t);
            std::vector<int> stack;
            for (int v = 0; v < n; ++v) {
                progress.SetDescription(Format(">Scanning object %d", {Count()}));
                // An unvisited vertex starts a new object, and a depth-first walk over shared
                // triangles claims each vertex connected to it, marking on push so none is pushed
                // twice. Triangles (0,1,2) and (3,4,5) give objects 1 and 2; a vertex in no
                // triangle gets its own object.
                if (frames.VertexInfo(v).Owner == unowned) {
                    SetCount(Count() + 1);
                    const std::uint32_t owner = std::uint32_t(Count() - 1);
                    frames.VertexInfo(v).Owner = owner;
                    stack.push_back(v);
                    while (!stack.empty()) {
                        const int u = stack.back();
                        stack.pop_back();
                        for (int t : users[std::size_t(u)])
                            for (std::uint32_t w : tris[t].Vertices)
                                if (w < std::uint32_t(n) && frames.VertexInfo(int(w)).Owner == unowned) {
                                    frames.VertexInfo(int(w)).Owner = owner;
                                    stack.push_back(int(w));
                                }
                    }
                }
                // The scan fills the first half of the bar: with 200 vertices, vertex 99 puts it
                // at 25.
                progress.SetPosition(int(Round(double(v + 1) / n * 50)));
            }
        } else if (n > 0) {
            SetCount(Count() + 1);
            for (int v = 0; v < n; ++v)
                frames.VertexInfo(v).Owner = 1;
        }
        progress.SetPosition(50);
        progress.SetDescription(">Reconstructing pivots or object 0");
        // Pivots fill the second half with the root skipped: with three objects, object 1 reaches
        // 83 and object 2 reaches 100.
        for (int i = 1; i < Count(); ++i) {
            progress.SetDescription(Format(">Reconstructing pivots for object %d", {i}));
            Objects(i)->RecalcPivots();
            progress.SetPosition(int(Round(double(i + 1) / Count() * 50)) + 50);
        }
    } catch (...) {
        if (started)
            progress.Finish();
        throw;
    }
    progress.Finish();
}

void TMDLObjectList::ReceiveChanges(int f)
{
    for (const auto& object : objects_)
        object->ReceiveChanges(f);
}

bool TMDLObjectList::IsAncestor(int a, int i) const
{
    if (i < 0 || i >= Count())
        return false;
    // The walk is bounded by the object count, so even a looping chain ends; out-of-range i and a
    // top-level object give false.
    int guard = Count();
    for (TMDLObject* p = Objects(i)->Parent(); p && guard-- > 0; p = p->Parent())
        if (p->Index() == a)
            return true;
    return false;
}

} // namespace orvik
