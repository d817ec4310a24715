#pragma once
// The model: one animated triangle mesh with its seven sections (skins, frames, GL
// commands, objects, properties, triangles, skin vertices) and the operations that work
// across them; the object tree whose poses move the vertices they own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvik/model/MdlSect.h"

namespace plat {
class UserPrompts;
}

namespace orvik {

class TMDLObject;

// Limits of the data model.
inline constexpr int MaxFrames = 667;
inline constexpr int MaxSkins = 667;
inline constexpr int MergeVertexLimit = 39999;
inline constexpr int MergeTriangleLimit = 39999;
inline constexpr int MaxSkinWidth = 3072;
inline constexpr int MaxSkinHeight = 512;

// Default channel limits and track-name suffixes.
inline constexpr float DefaultMinLimits[9] = {-1000, -1000, -1000, -180, -180, -180, -20, -20, -20};
inline constexpr float DefaultMaxLimits[9] = {1000, 1000, 1000, 180, 180, 180, 20, 20, 20};
inline constexpr const char* ChannelSuffixes[9] = {" mx", " my", " mz", " rx", " ry", " rz", " sx", " sy", " sz"};

// The Quake II GL command stream: counts, vertex indices and float bit patterns.
class TMDLGLCommandList : public TMDLSection {
public:
    using TMDLSection::TMDLSection;
    void Add(std::int32_t value);
    void AddFloat(float value);
    void SetCount(int n);
    void Clear() { SetCount(0); }
    int Count() const { return count_; }
    int Capacity() const { return int(items_.size()); }
    std::int32_t Items(int i) const { return items_[std::size_t(i)]; }
    std::int32_t& Items(int i) { return items_[std::size_t(i)]; }

private:
    std::vector<std::int32_t> items_;
    int count_ = 0;
};

// References to objects; the list does not own them.
class TObjectList {
public:
    void Add(TMDLObject* object) { items_.push_back(object); }
    int Count() const { return int(items_.size()); }
    TMDLObject* Items(int i) const { return items_[std::size_t(i)]; }
    void Remove(TMDLObject* object);

private:
    std::vector<TMDLObject*> items_;
};

class TMDLObject : public TMDLSection {
public:
    TMDLObject(TMDL* model, int index, TMDLObject* parent);
    ~TMDLObject() override;

    // Channels are taken modulo 128; numbers past 8 read false or 0 and set nothing.
    bool Animatable(int c) const { return ch(c) < 9 && animatable_[ch(c)] != 0; }
    void SetAnimatable(int c, bool flag)
    {
        if (ch(c) < 9)
            animatable_[ch(c)] = flag ? 1 : 0;
    }
    bool Locked(int c) const { return ch(c) < 9 && locked_[ch(c)] != 0; }
    void SetLocked(int c, bool flag)
    {
        if (ch(c) < 9)
            locked_[ch(c)] = flag ? 1 : 0;
    }
    float MaxLimit(int c) const { return ch(c) < 9 ? MaxLimits[ch(c)] : 0.0f; }
    void SetMaxLimit(int c, float v)
    {
        if (ch(c) < 9)
            MaxLimits[ch(c)] = v;
    }
    float MinLimit(int c) const { return ch(c) < 9 ? MinLimits[ch(c)] : 0.0f; }
    void SetMinLimit(int c, float v)
    {
        if (ch(c) < 9)
            MinLimits[ch(c)] = v;
    }
    // The nine animatable flags as one block (for the file formats).
    std::uint8_t* AnimatableFlags() { return animatable_.data(); }
    std::uint8_t* LockedFlags() { return locked_.data(); }
    bool HasAnimatableChannels() const;
    std::string TrackName(int c) const;

    int ChildCount() const { return children_.Count(); }
    TMDLObject* Children(int i) const { return children_.Items(i); }
    TMDLObject* Parent() const { return parent_; }
    std::int32_t ParentIndex() const { return parentIndex_; }
    std::int32_t Index() const { return index_; }

    int FrameCount() const;
    TMDLMesh* GetMesh(int f) const;
    int VertexCount();
    const std::vector<std::int32_t>& VertexIndices() const { return vertexIndices_; }
    void GetVertex(int f, int i, TMDLFrameVertex& v) const;
    void SetVertex(int f, int i, const TMDLFrameVertex& v);
    void Centre(int f, TMDLFrameVertex& v);
    void ClampToLimits(float values[9]) const;
    void ClearLockedBits(std::uint16_t& mask) const;
    void CopySettings(const TMDLObject& other);

    void SetParent(int index);
    void SetParentObject(TMDLObject* parent);
    void AssignParent(int index);
    void AssignParentObject(TMDLObject* parent);
    void AssignIndex(int n) { index_ = n; }
    void AssignParentIndex(int n) { parentIndex_ = n; }
    void RefreshParentIndex() { parentIndex_ = parent_ ? parent_->index_ : -1; }
    void LinkMesh(int f);
    void LinkChildren(int f);
    void LinkToParentAllFrames();
    void SetIndex(int n);
    void RecalcPivots();

    // Makes the object the receiver of its pose's changes in frame f, nothing else.
    void ReceiveChanges(int f);
    // The receiver of this object's pose changes: moves the vertices it owns in that frame
    // by the pose's delta and carries the children along.
    void MeshChanged(TMDLMesh* sender);

    bool Hidden = false;
    std::string Name;
    float MaxLimits[9];
    float MinLimits[9];

private:
    static std::size_t ch(int c) { return std::size_t(c & 127); }
    void centreOf(int f, TMDLFrameVertex& v) const;
    TMDLMesh::TChangeEvent receiver();
    std::int32_t index_ = 0;
    std::array<std::uint8_t, 9> animatable_{};
    std::array<std::uint8_t, 9> locked_{};
    TObjectList children_;
    std::int32_t parentIndex_ = -1;
    TMDLObject* parent_ = nullptr;
    std::vector<std::int32_t> vertexIndices_;
    // Poses reach the object through a weak reference, so a pose that outlives its object
    // (a frame copied to the clipboard) never calls into a freed object.
    std::shared_ptr<TMDLObject*> alive_;
};

class TMDLObjectList : public TMDLSection {
public:
    explicit TMDLObjectList(TMDL* model);
    ~TMDLObjectList() override;

    void Reset() { SetCount(1); }
    int Count() const { return int(objects_.size()); }
    TMDLObject* Objects(int i) const { return objects_[std::size_t(i)].get(); }
    TMDLObject* Root() const { return objects_.empty() ? nullptr : objects_.front().get(); }
    std::string ObjectName(int i) const { return Objects(i)->Name; }
    void SetObjectName(int i, const std::string& text) { Objects(i)->Name = text; }
    void SetCount(int n);
    int AddObject(TMDLObject* parent);
    void DeleteObject(int i);
    void ReconstructObjects(bool onePerPart);
    bool IsAncestor(int a, int i) const;
    // Every object receives its pose's changes in frame f (a frame made or pasted anew).
    void ReceiveChanges(int f);

private:
    std::vector<std::unique_ptr<TMDLObject>> objects_;
};

class TMDL {
public:
    // The owner is the component owner of the class library; nothing here uses it.
    explicit TMDL(void* owner = nullptr);
    ~TMDL();
    TMDL(const TMDL&) = delete;
    TMDL& operator=(const TMDL&) = delete;

    void Clear();
    TMDLFrame* SkinFrame() const;
    TMDLFrame* SceneFrame() const;
    void BuildSkinFrame();
    void CalcSkinVertices(bool keepSkinSize);
    void SplitSeamVertices();
    void Merge(const TMDL& other);
    void MoveRootTo(float x, float y, float z);
    void PackVertices();
    void BuildGLCommands();

    std::unique_ptr<TMDLBitmapList> Skins;
    std::unique_ptr<TMDLFrameList> Frames;
    std::unique_ptr<TMDLGLCommandList> GLCommands;
    std::unique_ptr<TMDLObjectList> Objects;
    std::unique_ptr<TMDLProperties> Properties;
    std::unique_ptr<TMDLTriangleList> Triangles;
    std::unique_ptr<TMDLVertexList> SkinVertices;

    // Where the model's operations ask or tell the user something (the frame import's
    // message); none: nothing is shown.
    plat::UserPrompts* Prompts = nullptr;
};

} // namespace orvik
