// The hub's operations on objects and poses: names and visibility, creating, deleting and
// rebuilding objects, merging another model file, and the object tools over a scope of
// frames, inverse kinematics included.
#include <algorithm>
#include <array>
#include <cmath>

#include "orvik/foundation/core/Format.h"
#include "orvik/hub/MDLEdit.h"

namespace orvik {

// ---- queries

int TMDLEditor::ObjectCount() const { return ModelUsable() ? Model->Objects->Count() : 0; }

std::string TMDLEditor::GetObjectName(int index) const
{
    // The three queries share this guard and answer with an empty name or false for an unusable
    // model or an index outside the object list, rather than failing.
    if (!ModelUsable() || index < 0 || index >= Model->Objects->Count())
        return std::string();
    return Model->Objects->ObjectName(index);
}

bool TMDLEditor::ObjectVisible(int index) const
{
    if (!ModelUsable() || index < 0 || index >= Model->Objects->Count())
        return false;
    // Visibility is kept inverted in the object's Hidden flag.
    return !Model->Objects->Objects(index)->Hidden;
}

bool TMDLEditor::ObjectHasAnimatableChannels(int index) const
{
    if (!ModelUsable() || index < 0 || index >= Model->Objects->Count())
        return false;
    return Model->Objects->Objects(index)->HasAnimatableChannels();
}

// ---- names and visibility

void TMDLEditor::SetObjectName(int index, const std::string& name)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    // Renaming an object to the name it already has returns here, so it neither marks the model
    // modified nor sends a names notification.
    if (Model->Objects->ObjectName(index) == name)
        return;
    Model->Objects->SetObjectName(index, name);
    SetModified(true);
    NotifyObjectNamesChange();
}

void TMDLEditor::SetObjectVisible(int index, bool visible)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    // Besides the object's own flag, the frames hide or unhide every vertex whose owner is this
    // object index.
    Model->Objects->Objects(index)->Hidden = !visible;
    if (visible)
        Model->Frames->UnhideObjectVertices(std::uint32_t(index));
    else
        Model->Frames->HideObjectVertices(std::uint32_t(index));
    // Triangles take their hidden state from their vertices, so this has to run after the vertex
    // flags above are updated.
    Model->Triangles->HideFromVertices();
    NotifyObjectVisibilityChange();
}

namespace {

// Walks the subtree depth first, parent before its children, and includes the starting object
// itself.
void VisitTree(TMDLObject* object, const std::function<void(TMDLObject*)>& visit)
{
    visit(object);
    for (int i = 0; i < object->ChildCount(); ++i)
        VisitTree(object->Children(i), visit);
}

} // namespace

void TMDLEditor::HideObjectTree(int index)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    // Notifications are suspended for the walk and a single visibility notification is sent once
    // the flag is lowered again.
    NotificationsSuspended = true;
    VisitTree(Model->Objects->Objects(index), [&](TMDLObject* o) { SetObjectVisible(o->Index(), false); });
    NotificationsSuspended = false;
    NotifyObjectVisibilityChange();
}

void TMDLEditor::ShowObjectTree(int index)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    NotificationsSuspended = true;
    VisitTree(Model->Objects->Objects(index), [&](TMDLObject* o) { SetObjectVisible(o->Index(), true); });
    NotificationsSuspended = false;
    NotifyObjectVisibilityChange();
}

// ---- creating

int TMDLEditor::NewObject()
{
    if (!ModelUsable())
        return -1;
    // The current object is handed to AddObject. NewObject leaves the current object as it was,
    // unlike NewObjectAt.
    const int index = Model->Objects->AddObject(GetCurrentObject());
    NotifyObjectCountChange();
    SetModified(true);
    return index;
}

int TMDLEditor::NewObjectAt(float x, float y, float z)
{
    if (!ModelUsable())
        return -1;
    const int index = Model->Objects->AddObject(GetCurrentObject());
    NotifyObjectCountChange();
    SetCurrentObject(index);
    TMDLObject* object = Model->Objects->Objects(index);
    // In every frame where the new object has a mesh, the position becomes (x, y, z) while its
    // rotation and scale are passed back unchanged.
    for (int f = 0; f < Model->Frames->FrameCount; ++f)
        if (TMDLMesh* pose = object->GetMesh(f))
            pose->ChangePose(x, y, z, pose->Rotation[0], pose->Rotation[1], pose->Rotation[2], pose->Scale[0],
                             pose->Scale[1], pose->Scale[2]);
    SetModified(true);
    return index;
}

void TMDLEditor::AssignSelectedTrianglesToObject(int index)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    TMDLFrameList& frames = *Model->Frames;
    const TMDLTriangleList& tris = *Model->Triangles;
    bool changed = false;
    // Every vertex of each selected triangle gets the new owner. Vertex indices at or beyond the
    // model vertex count are skipped, and a vertex shared by several selected triangles is simply
    // assigned more than once.
    for (int i = 0; i < tris.Count(); ++i)
        if (tris[i].Selected)
            for (std::uint32_t v : tris[i].Vertices)
                if (v < std::uint32_t(frames.ModelVertexCount())) {
                    frames.VertexInfo(int(v)).Owner = std::uint32_t(index);
                    changed = true;
                }
    // A vertex that already had this owner still counts as changed, so the model is marked
    // modified whenever any vertex was touched.
    if (changed)
        ownersChanged();
}

void TMDLEditor::AssignSelectedVerticesToObject(int index)
{
    if (index < 0 || index >= Model->Objects->Count())
        return;
    TMDLFrameList& frames = *Model->Frames;
    bool changed = false;
    for (int v = 0; v < frames.ModelVertexCount(); ++v)
        if (frames.VertexInfo(v).Selected) {
            frames.VertexInfo(v).Owner = std::uint32_t(index);
            changed = true;
        }
    if (changed)
        ownersChanged();
}

void TMDLEditor::ReassignObjectVertices(int index)
{
    // Moves every vertex owned by the current object to object index. After this the current
    // object owns none. Targeting the current object itself is a no-op.
    if (index == CurrentObjectIndex || index < 0 || index >= Model->Objects->Count())
        return;
    TMDLFrameList& frames = *Model->Frames;
    bool changed = false;
    for (int v = 0; v < frames.ModelVertexCount(); ++v)
        if (frames.VertexInfo(v).Owner == std::uint32_t(CurrentObjectIndex)) {
            frames.VertexInfo(v).Owner = std::uint32_t(index);
            changed = true;
        }
    if (changed)
        ownersChanged();
}

void TMDLEditor::ownersChanged()
{
    // Vertices that change owner move with another joint from now on: an edit to save,
    // and the views of objects and joints must follow.
    SetModified(true);
    NotifyJointsChange();
}

void TMDLEditor::NewObjectFromSelectedTriangles()
{
    NotificationsSuspended = true;
    // NewObject returns -1 on an unusable model, and the assign call then does nothing because of
    // its range check. The joints notification from ownersChanged also falls inside the
    // suspension, and one count notification follows at the end.
    const int index = NewObject();
    AssignSelectedTrianglesToObject(index);
    NotificationsSuspended = false;
    NotifyObjectCountChange();
}

void TMDLEditor::NewObjectFromSelectedVertices()
{
    NotificationsSuspended = true;
    const int index = NewObject();
    AssignSelectedVerticesToObject(index);
    NotificationsSuspended = false;
    NotifyObjectCountChange();
}

// ---- deleting

void TMDLEditor::deleteObjectWith(bool children, const std::string& question)
{
    TMDLObject* object = GetCurrentObject();
    // Object 0 is never deleted, and nothing is deleted without a current object or the user's
    // confirmation.
    if (!object || CurrentObjectIndex == 0)
        return;
    if (!confirm(Format(question, {object->Name})))
        return;
    // The current triangle, vertex and skin vertex are cleared because the deletion can leave them
    // referring to removed geometry.
    CurrentTriangleIndex = -1;
    CurrentVertexIndex = -1;
    CurrentSkinVertexIndex = -1;
    TMDLObjectList& objects = *Model->Objects;
    if (children) {
        const std::function<void(TMDLObject*)> deleteTree = [&](TMDLObject* o) {
            // Children are removed first, always taking child 0 as the earlier one goes. Each
            // object's index is read only when it is deleted, after its descendants are gone.
            while (o->ChildCount() > 0)
                deleteTree(o->Children(0));
            objects.DeleteObject(o->Index());
        };
        deleteTree(object);
    } else {
        objects.DeleteObject(CurrentObjectIndex);
    }
    // Keeps the current index inside the shrunk list. For example, deleting index 5 of 6 objects
    // leaves 5, and the current index becomes 4. Deleting index 2 of 6 leaves it at 2, which now
    // names the following object.
    CurrentObjectIndex = std::min(CurrentObjectIndex, objects.Count() - 1);
    if (TMDLFrame* frame = GetCurrentFrame())
        frame->UpdateBounds();
    NotifyObjectCountChange();
    SetModified(true);
}

void TMDLEditor::DeleteObject() { deleteObjectWith(false, "Delete object '%s'"); }

void TMDLEditor::DeleteObjectAndChildren() { deleteObjectWith(true, "Delete object '%s' and children"); }

// ---- rebuilding

void TMDLEditor::reconstructWith(bool onePerPart, const std::string& question)
{
    if (!ModelUsable() || !confirm(question))
        return;
    // The model is flagged invalid while it is rebuilt. On an exception the flag and a current
    // index of 0 are restored before rethrowing, so the editor is not left marked invalid.
    ModelValid = false;
    try {
        // ReconstructObjects passes true here and ConstructSingleObject passes false.
        Model->Objects->ReconstructObjects(onePerPart);
    } catch (...) {
        ModelValid = true;
        CurrentObjectIndex = 0;
        throw;
    }
    SetModified(true);
    ModelValid = true;
    CurrentObjectIndex = 0;
    NotifyObjectCountChange();
}

void TMDLEditor::ReconstructObjects() { reconstructWith(true, "Reconstruct objects"); }

void TMDLEditor::ConstructSingleObject() { reconstructWith(false, "Construct single object"); }

// ---- merging

void TMDLEditor::mergeWith(const std::string& fileName, const float* moveRootTo)
{
    if (!ModelUsable())
        return;
    NotificationsSuspended = true;
    // finish runs on both the success and the failure path, so notifications resume and the model
    // is marked modified even when the import throws.
    auto finish = [&] {
        NotificationsSuspended = false;
        NotifyObjectCountChange();
        SetModified(true);
    };
    try {
        auto other = std::make_unique<TMDL>();
        other->Prompts = prompts_;
        // The importer fills Model, so an empty model is swapped in for the import and swapped
        // back afterwards. other then holds the imported file and Model holds the editor's own
        // model again, including when the import fails.
        std::swap(Model, other);
        try {
            TImpExpFiler::ImportByFileName(fileName);
        } catch (...) {
            std::swap(Model, other);
            throw;
        }
        std::swap(Model, other);
        // Only the imported model's root is moved, before its objects are merged into the edited
        // model.
        if (moveRootTo)
            other->MoveRootTo(moveRootTo[0], moveRootTo[1], moveRootTo[2]);
        Model->Merge(*other);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TMDLEditor::MergeFile(const std::string& fileName) { mergeWith(fileName, nullptr); }

void TMDLEditor::MergeFileAt(const std::string& fileName, float x, float y, float z)
{
    // The array lives until mergeWith returns, which is as long as the pointer is used.
    const float at[3] = {x, y, z};
    mergeWith(fileName, at);
}

// ---- poses

void TMDLEditor::ResetObjectPose()
{
    TMDLObject* object = GetCurrentObject();
    if (!object)
        return;
    // For each frame with a mesh, the pivot goes to the object's centre in that frame and rotation
    // and scale are reset to 0 and 1. The position is kept, and the children are relinked in that
    // frame.
    for (int f = 0; f < Model->Frames->FrameCount; ++f) {
        TMDLMesh* pose = object->GetMesh(f);
        if (!pose)
            continue;
        TMDLFrameVertex c;
        object->Centre(f, c);
        pose->SetPivot(c.x, c.y, c.z);
        pose->SetPose(pose->Position[0], pose->Position[1], pose->Position[2], 0, 0, 0, 1, 1, 1);
        object->LinkChildren(f);
    }
    SetModified(true);
    NotifyJointsChange();
}

void TMDLEditor::setPoseFromStep(int frame, TMDLObject& object, const TObjectStep& step)
{
    TMDLMesh* pose = object.GetMesh(frame);
    float values[9];
    // Mask bit c chooses the step's value for channel c, and the other channels keep the pose's
    // value. Channels 0-2 are position, 3-5 rotation and 6-8 scale. For example, a mask of 7 takes
    // the three position values from the step and the remaining six from the pose. The caller must
    // ensure the mesh exists.
    for (int c = 0; c < 9; ++c)
        values[c] = (step.Mask & (1u << c)) ? step.Values[c] : pose->Channel(c);
    object.ClampToLimits(values);
    // ToolSubject 0 uses ChangePose. Any other value uses SetPose, and only value 1 also relinks
    // the children.
    if (ToolSubject == 0) {
        pose->ChangePose(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                         values[8]);
    } else {
        pose->SetPose(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                      values[8]);
        if (ToolSubject == 1)
            object.LinkChildren(frame);
    }
}

namespace {

// Copies all nine channels, so the channels that a tool does not compute stay equal to the pose.
void StartFrom(const TMDLMesh& pose, TMDLEditor::TObjectStep& step)
{
    for (int c = 0; c < 9; ++c)
        step.Values[c] = pose.Channel(c);
}

} // namespace

void TMDLEditor::ApplyObjectDeltaToFrame(int frame, TMDLObject& object, bool first, TObjectStep& step)
{
    TMDLMesh* pose = object.GetMesh(frame);
    if (!pose)
        return;
    // When first is set, each channel is that frame's value plus its delta. Otherwise the values
    // computed for an earlier frame are reused, which gives every frame the same absolute result.
    if (first)
        for (int c = 0; c < 9; ++c)
            step.Values[c] = pose->Channel(c) + step.Delta[c];
    setPoseFromStep(frame, object, step);
}

void TMDLEditor::MoveObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step)
{
    TMDLMesh* pose = object.GetMesh(frame);
    if (!pose)
        return;
    if (first) {
        StartFrom(*pose, step);
        TVector4 d, local;
        MakeVector(d, step.Delta[0], step.Delta[1], step.Delta[2]);
        // Unless the mask is exactly 7, the world delta goes into the object's own axes, the
        // unchosen axes are zeroed, and the result goes back. For example, a mask of 1 with delta
        // (2, 2, 0) keeps only the part along the object's x axis. A mask that also has rotation
        // or scale bits takes this path too.
        if (step.Mask != 7) {
            InverseTransformDirection(pose->Transform, d, local);
            if (!(step.Mask & 1))
                local.x = 0;
            if (!(step.Mask & 2))
                local.y = 0;
            if (!(step.Mask & 4))
                local.z = 0;
            TransformDirection(pose->Transform, local, d);
        }
        TVector4 inParent;
        // The delta is expressed in the parent's space through Base before it is added to the
        // stored position.
        InverseTransformDirection(pose->Base, d, inParent);
        step.Values[0] = pose->Position[0] + inParent.x;
        step.Values[1] = pose->Position[1] + inParent.y;
        step.Values[2] = pose->Position[2] + inParent.z;
    }
    setPoseFromStep(frame, object, step);
}

void TMDLEditor::RotateObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step)
{
    TMDLMesh* pose = object.GetMesh(frame);
    if (!pose)
        return;
    if (first) {
        StartFrom(*pose, step);
        TVector4 d, local;
        MakeVector(d, step.Delta[0], step.Delta[1], step.Delta[2]);
        InverseTransformDirection(pose->Transform, d, local);
        const float l[3] = {local.x, local.y, local.z};
        for (int a = 0; a < 3; ++a) {
            // Only the sign of the local delta counts: each axis with mask bit 8<<a moves by 10 in
            // that direction, and a zero component counts as positive. Unchosen axes get 0. For
            // example, local x = -0.3 with bit 8 set gives Rotation[0] - 10.
            const float s = (step.Mask & (8u << a)) ? (l[a] >= 0 ? 10.0f : -10.0f) : 0.0f;
            step.Values[3 + a] = pose->Rotation[a] + s;
        }
    }
    setPoseFromStep(frame, object, step);
}

void TMDLEditor::ScaleObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step)
{
    TMDLMesh* pose = object.GetMesh(frame);
    if (!pose)
        return;
    if (first) {
        StartFrom(*pose, step);
        TVector4 d, local;
        MakeVector(d, step.Delta[0], step.Delta[1], step.Delta[2]);
        InverseTransformDirection(pose->Transform, d, local);
        const float l[3] = {local.x, local.y, local.z};
        for (int a = 0; a < 3; ++a) {
            // This is the same scheme as rotation, with mask bits 64<<a and a step of 0.1. For
            // example, a scale of 1 with a positive local x and bit 64 set becomes 1.1.
            const float s = (step.Mask & (64u << a)) ? (l[a] >= 0 ? 0.1f : -0.1f) : 0.0f;
            step.Values[6 + a] = pose->Scale[a] + s;
        }
    }
    setPoseFromStep(frame, object, step);
}

void TMDLEditor::objectScope(int index, std::uint16_t mask, TObjectStep& step,
                             void (TMDLEditor::*stepFn)(int, TMDLObject&, bool, TObjectStep&))
{
    if (!ModelUsable() || index < 0 || index >= Model->Objects->Count())
        return;
    TMDLObject& object = *Model->Objects->Objects(index);
    // Channels named by the mask are unlocked on the object before the tool applies them.
    object.ClearLockedBits(mask);
    step.Mask = mask;
    const int last = Model->Frames->FrameCount - 1;
    const bool relative = ToolMode == 0;
    int first, end;
    // Scope 1 runs from the current frame to the scene end, scope 2 covers the scene range, scope
    // 3 covers all frames, and anything else covers only the current frame. For example, with 10
    // frames, scope 1, current 7 and scene end 20, the clamp gives frames 7 to 9.
    switch (ToolScope) {
    case 1: first = CurrentFrameIndex, end = SceneLastFrame; break;
    case 2: first = SceneFirstFrame, end = SceneLastFrame; break;
    case 3: first = 0, end = last; break;
    default: first = CurrentFrameIndex, end = CurrentFrameIndex; break;
    }
    first = std::clamp(first, 0, last);
    end = std::clamp(end, first, last);
    (this->*stepFn)(first, object, true, step);
    for (int f = first + 1; f <= end; ++f)
        (this->*stepFn)(f, object, relative, step);
    SetModified(true);
}

void TMDLEditor::ApplyObjectDelta(int index, std::uint16_t mask, float moveX, float moveY, float moveZ, float scaleX,
                                  float scaleY, float scaleZ, float rotateX, float rotateY, float rotateZ)
{
    TObjectStep step;
    // The parameters arrive as move, scale, rotate, but the channels are ordered move, rotate,
    // scale.
    const float delta[9] = {moveX, moveY, moveZ, rotateX, rotateY, rotateZ, scaleX, scaleY, scaleZ};
    std::copy(delta, delta + 9, step.Delta);
    objectScope(index, mask, step, &TMDLEditor::ApplyObjectDeltaToFrame);
}

void TMDLEditor::MoveObject(int index, std::uint16_t mask, float dx, float dy, float dz)
{
    TObjectStep step;
    step.Delta[0] = dx, step.Delta[1] = dy, step.Delta[2] = dz;
    objectScope(index, mask, step, &TMDLEditor::MoveObjectInFrame);
}

void TMDLEditor::RotateObject(int index, std::uint16_t mask, float dx, float dy, float dz)
{
    TObjectStep step;
    step.Delta[0] = dx, step.Delta[1] = dy, step.Delta[2] = dz;
    objectScope(index, mask, step, &TMDLEditor::RotateObjectInFrame);
}

void TMDLEditor::ScaleObject(int index, std::uint16_t mask, float dx, float dy, float dz)
{
    TObjectStep step;
    step.Delta[0] = dx, step.Delta[1] = dy, step.Delta[2] = dz;
    objectScope(index, mask, step, &TMDLEditor::ScaleObjectInFrame);
}

// ---- inverse kinematics

void TMDLEditor::IKMoveObject(int index, float x, float y, float z)
{
    TMDLFrame* frame = GetCurrentFrame();
    if (!frame || index < 0 || index >= Model->Objects->Count())
        return;
    constexpr int MaxChain = 33;
    std::array<TMDLObject*, MaxChain> chain{};
    int n = 0;
    // Collects the object and its ancestors up to the root. A 34th entry triggers MDLError. After
    // the reverse, index 0 is the root and n-1 is the moved object.
    for (TMDLObject* o = Model->Objects->Objects(index); o; o = o->Parent()) {
        if (n == MaxChain)
            MDLError(Format("Inverse kinematics reaches at most %d objects up to the root", {MaxChain}));
        chain[std::size_t(n++)] = o;
    }
    std::reverse(chain.begin(), chain.begin() + n);
    // If any link lacks a mesh in the current frame, IK gives up without changing anything.
    const int f = CurrentFrameIndex;
    for (int j = 0; j < n; ++j)
        if (!chain[std::size_t(j)]->GetMesh(f))
            return;

    // Trials run on copies of the poses, so the model is touched only once a better pose is found.
    std::vector<TMDLMesh> work(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        work[std::size_t(j)].AssignPose(*chain[std::size_t(j)]->GetMesh(f));

    auto isFree = [&](int j, int c) {
        const TMDLObject* o = chain[std::size_t(j)];
        return o->Animatable(c) && !o->Locked(c);
    };
    TVector4 target;
    MakeVector(target, x, y, z);
    // Distance from the target to the translation column of a matrix, which is the origin of the
    // chain's end.
    auto distanceOf = [&](const TMatrix4& m) {
        TVector4 p;
        MakeVector(p, m.at(0, 3), m.at(1, 3), m.at(2, 3));
        return PointDistance(p, target);
    };

    std::array<TMatrix4, MaxChain + 1> prefix{}, suffix{};
    // prefix[j] is the product of poses 0..j-1 and suffix[j] the product of poses j..n-1. A change
    // to link j alone then costs two products: prefix[j], the new pose, then suffix[j+1]. Both
    // arrays must be recomputed after every kept change.
    auto products = [&] {
        MatrixIdentity(prefix[0]);
        for (int j = 0; j < n; ++j) {
            TMatrix4 m;
            work[std::size_t(j)].PoseMatrix(m);
            MatrixProduct(prefix[std::size_t(j)], m, prefix[std::size_t(j + 1)]);
        }
        MatrixIdentity(suffix[std::size_t(n)]);
        for (int j = n - 1; j >= 0; --j) {
            TMatrix4 m;
            work[std::size_t(j)].PoseMatrix(m);
            MatrixProduct(m, suffix[std::size_t(j + 1)], suffix[std::size_t(j)]);
        }
    };
    products();
    float best = distanceOf(prefix[std::size_t(n)]);
    bool applied = false;
    // Each kept step brings the end strictly closer; the bound only guards against a
    // pathological crawl across huge limits.
    for (int sweep = 0; sweep < 100000; ++sweep) {
        int bestJ = -1, bestC = -1;
        float bestStep = 0;
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 6; ++c) {
                if (!isFree(j, c))
                    continue;
                const float value = work[std::size_t(j)].Channel(c);
                const TMDLObject* o = chain[std::size_t(j)];
                for (float s : {1.0f, -1.0f}) {
                    // A step of 1 is allowed only if it leaves the value strictly inside the
                    // limit. For example, with a maximum of 90, a value of 89 cannot step up.
                    const bool allowed = s > 0 ? value + 1 < o->MaxLimit(c) : value - 1 > o->MinLimit(c);
                    if (!allowed)
                        continue;
                    TMDLMesh trial;
                    trial.AssignPose(work[std::size_t(j)]);
                    trial.AddToChannel(c, s);
                    TMatrix4 m, left, all;
                    trial.PoseMatrix(m);
                    MatrixProduct(prefix[std::size_t(j)], m, left);
                    MatrixProduct(left, suffix[std::size_t(j + 1)], all);
                    const float d = distanceOf(all);
                    // Only a strict improvement is remembered, so each sweep keeps the single best
                    // step over all links and channels. The loop ends when no step brings the end
                    // closer.
                    if (d < best) {
                        best = d;
                        bestJ = j, bestC = c, bestStep = s;
                    }
                }
            }
        if (bestJ < 0)
            break;
        work[std::size_t(bestJ)].AddToChannel(bestC, bestStep);
        applied = true;
        products();
    }
    // With no kept step the poses stay untouched. Otherwise every link's pose is copied back, and
    // the children are not relinked here.
    if (!applied)
        return;
    for (int j = 0; j < n; ++j)
        chain[std::size_t(j)]->GetMesh(f)->CopyPose(work[std::size_t(j)]);
    SetModified(true);
}

} // namespace orvik
