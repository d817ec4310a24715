/*
 * Declares the records and section classes that make up a model and how they nest. Each container
 * owns its members through unique_ptr and hands out raw pointers, so a pointer from Bitmaps,
 * Frames, Meshes or Groups does not keep its target alive. The skin and frame lists keep nested
 * vectors plus a flat index of (group, position) pairs that the flat lookups read without checks.
 * Model vertices exist once as TMDLVertexInfo records in the frame list and once per frame as
 * coordinates, and each frame holds one TMDLMesh per object, whose channels, matrices and OnChange
 * callback drive TMDLObject.
 */
#pragma once
// The sections a model is made of: skins (TMDLBitmap in TMDLBitmapGroup in
// TMDLBitmapList), skin vertices and triangles, object poses (TMDLMesh), frames in
// scenes (TMDLFrame in TMDLFrameGroup in TMDLFrameList) and the model-wide properties.
// Every section knows the TMDL that owns it (Mdl.h) and reaches the other sections
// through it. Errors of the model are EMDLError.
//
// Where the editor code knows an operation under a second name, the header offers that
// name too, forwarding to the one implementation.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvik/foundation/core/Algebra.h"
#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"

namespace orvik {

class TMDL;

// Takes all of Exception's constructors unchanged.
class EMDLError : public Exception {
public:
    using Exception::Exception;
};

// Declared [[noreturn]]: control never comes back from a call.
[[noreturn]] void MDLError(const std::string& message);

// ---- records

struct TMDLFrameVertex {
    // NormalIndex picks one entry of VertexNormals; the coordinates are in model units.
    float x = 0, y = 0, z = 0;
    std::uint8_t NormalIndex = 0;
};

struct TMDLSkinVertex {
    std::int32_t S = 0;
    std::int32_t T = 0;
    std::uint8_t OnSeam = 0;
    std::uint8_t Selected = 0;
};

// Vertices hold model vertex numbers, shared by every frame, and SkinVertices hold positions in
// the skin vertex list.
struct TMDLTriangle {
    std::uint8_t BackSkin = 0;
    std::uint8_t Selected = 0;
    std::uint8_t Hidden = 0;
    std::uint32_t Vertices[3] = {0, 0, 0};
    std::uint32_t SkinVertices[3] = {0, 0, 0};
};

// One record per model vertex, shared across frames; Owner is the index of the object the vertex
// belongs to, and ReconstructObjects uses 65535 for a vertex not yet claimed.
struct TMDLVertexInfo {
    std::uint32_t Owner = 0;
    std::uint8_t Selected = 0;
    std::uint8_t Hidden = 0;
};

// The 162 vertex normals of the Quake model format (w = 1).
extern const TVector4 VertexNormals[162];

void VectorToVertex(const TVector4& v, TMDLFrameVertex& rec);
void VertexToVector(const TMDLFrameVertex& rec, TVector4& v);
void MakeVertex(float x, float y, float z, std::uint8_t normalIndex, TMDLFrameVertex& rec);
// Same as the four-argument form with normal index 0, returned by value.
inline TMDLFrameVertex MakeVertex(float x, float y, float z)
{
    TMDLFrameVertex r;
    MakeVertex(x, y, z, 0, r);
    return r;
}
void MakeSkinVertex(std::int32_t s, std::int32_t t, std::uint8_t onSeam, TMDLSkinVertex& rec);
inline TMDLSkinVertex MakeSkinVertex(std::int32_t s, std::int32_t t, std::uint8_t onSeam)
{
    TMDLSkinVertex r;
    MakeSkinVertex(s, t, onSeam, r);
    return r;
}

// ---- section base and properties

class TMDLSection {
public:
    // The model is not owned and must outlive the section.
    explicit TMDLSection(TMDL* model) : model_(model) {}
    virtual ~TMDLSection() = default;
    TMDLSection(const TMDLSection&) = delete;
    TMDLSection& operator=(const TMDLSection&) = delete;

    // Both do nothing by default, so a section without a stream form needs no override.
    virtual void LoadFromStream(TStream&) {}
    virtual void SaveToStream(TStream&) {}
    TMDL* Model() const { return model_; }

protected:
    TMDL* model_;
};

// The games' world spans 8192 units (-4096 to 4096): no vertex of a model placed in it lies
// farther than that from the model's origin, and neither does its eye position. Values typed
// for a model's coordinates are held to it.
inline constexpr int MaxModelCoordinate = 8192;
// Both ends count: -8192 and 8192 fit, 8192.5 does not.
inline bool ModelCoordinateFits(long double v) { return v >= -MaxModelCoordinate && v <= MaxModelCoordinate; }

// The picture file a skin name becomes in a Quake II model, as the game finds it: "/" for
// "\\", ".pcx" for any extension, the path made plain ("./a", "a//b" and "a/../a" are all
// "a.pcx"), lower case. Two skins with one key would share one picture.
std::string SkinPictureKey(const std::string& name);

class TMDLProperties {
public:
    // Reset runs in the constructor, so its values replace the field initialisers as defaults.
    TMDLProperties() { Reset(); }
    void Reset();

    std::uint32_t Flags = 0;
    bool GlobalPalette = false;
    float EyePosition[3] = {0, 0, 0};
    std::int32_t SyncType = 1;
};

// ---- skins

class TMDLBitmap : public TMDLSection {
public:
    explicit TMDLBitmap(TMDL* model);
    ~TMDLBitmap() override;

    // The skin's own colour map, or the global one when the model keeps one palette.
    TWinGColorMap& ColorMap();
    TWinGColorMap& OwnColorMap() { return *ownColorMap_; }
    // 0 reads the fill colour of new skins into value, 1 sets it.
    static void AccessFillColor(int request, std::uint8_t& value);

    // Virtual; SetWidth and SetHeight route through it, keeping the other dimension as it is.
    virtual void SetSize(int width, int height);
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    // Keeps the picture, stretched over the new size.
    void Resize(int width, int height);
    // Both read Bitmap, so the pixel bitmap must exist before any size query.
    int Width() const { return Bitmap->Width(); }
    int Height() const { return Bitmap->Height(); }
    // Row y first, then column x; the value is an 8-bit colour index.
    std::uint8_t Pixels(int x, int y) const { return Bitmap->Rows(y)[x]; }

    void CopyTo(TMDLBitmap& dest) const;
    void CountColorUsage();
    void ReplaceColor(std::uint8_t oldIndex, std::uint8_t newIndex);
    void ReplaceColors(const std::bitset<256>& set);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void PaintDot(int x, int y, std::uint8_t colour);
    // Fills the region of the colour at (x, y), which must lie inside the skin.
    void FloodFill(int x, int y, std::uint8_t colour);
    void PaintTrianglesOnSkin();
    void MergeSkin(const TMDLBitmap& other);

    void SaveToFile(const std::string& fileName);
    void SaveToBMPStream(TStream& stream);
    void LoadFromFile(const std::string& fileName, bool stretch);
    void LoadFromBMPStream(TStream& stream, bool stretch);

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Names the editor code uses.
    void Assign(TMDLBitmap& dest) const { CopyTo(dest); }
    void DrawSkinMesh() { PaintTrianglesOnSkin(); }
    void SaveToBitmapStream(TStream& s) { SaveToBMPStream(s); }
    void LoadFromBitmapStream(TStream& s, bool stretch) { LoadFromBMPStream(s, stretch); }
    void LoadPixels(TStream& s) { LoadFromStream(s); }
    void SavePixels(TStream& s) { SaveToStream(s); }

    // One counter for each of the 256 colour indices.
    std::array<std::uint32_t, 256> ColorUsage{};
    // Per-skin interval that TMDLBitmapGroup reads and writes through Intervals and SetInterval.
    float Interval = 0.1f;
    std::unique_ptr<TWinGBitmap> Bitmap;
    std::string Name;
    std::uint8_t PaintColor = 0;
    std::int32_t MaxStrokeGap = 0;
    std::int32_t PenSize = 6;
    std::int32_t PenX = 0, PenY = 0;

private:
    void moveCount(std::uint8_t from, std::uint8_t to);
    void importWith(const std::function<void()>& import, bool stretch);
    // Owned by the skin and returned by OwnColorMap.
    std::unique_ptr<TWinGColorMap> ownColorMap_;
};

class TMDLBitmapGroup : public TMDLSection {
public:
    using TMDLSection::TMDLSection;

    int Count() const { return int(skins_.size()); }
    TMDLBitmap* Bitmaps(int i) const { return skins_[std::size_t(i)].get(); }
    // Two or more skins make an animated group; IsGroup applies the same test.
    bool IsAnimated() const { return Count() > 1; }
    bool IsGroup() const { return IsAnimated(); }
    float Intervals(int i) const { return Bitmaps(i)->Interval; }
    float Interval(int i) const { return Intervals(i); }
    void SetInterval(int i, float value) { Bitmaps(i)->Interval = value; }
    int IndexOf(const TMDLBitmap* skin) const;

    // Returns a new skin not yet in the group; ownership passes to whichever insert call receives
    // it.
    std::unique_ptr<TMDLBitmap> NewSkin();
    void Add(std::unique_ptr<TMDLBitmap> skin);
    void InsertFirst(std::unique_ptr<TMDLBitmap> skin) { InsertAt(0, std::move(skin)); }
    void InsertAt(int i, std::unique_ptr<TMDLBitmap> skin);
    // InsertAfter(i) inserts at position i + 1; AddNewAfter does the same with a fresh skin.
    void InsertAfter(int i, std::unique_ptr<TMDLBitmap> skin) { InsertAt(i + 1, std::move(skin)); }
    void AddNewAfter(int i) { InsertAfter(i, NewSkin()); }
    void Delete(int i);
    // Remove hands ownership back to the caller; Delete destroys the skin.
    std::unique_ptr<TMDLBitmap> Remove(int i);
    void SetCount(int n);
    void CopyTo(TMDLBitmapGroup& dest) const;

private:
    std::vector<std::unique_ptr<TMDLBitmap>> skins_;
};

class TMDLBitmapList : public TMDLSection {
public:
    explicit TMDLBitmapList(TMDL* model);

    void Reset();
    void Clear() { Reset(); }
    void EnsureSkin();
    int GroupCount() const { return int(groups_.size()); }
    TMDLBitmapGroup* Groups(int g) const { return groups_[std::size_t(g)].get(); }
    TMDLBitmap* Skins(int i) const;
    // Flat skin numbers map to (group, position) through index_, with no range check. When the
    // pairs run in group order, groups of 1 and 3 skins put skin 2 at group 1, position 1.
    int GroupOfSkin(int i) const { return index_[std::size_t(i)].first; }
    int SkinInGroup(int i) const { return index_[std::size_t(i)].second; }
    int IndexOfSkin(const TMDLBitmap* skin) const;
    int FirstSkinOfGroup(int g) const;
    void SetGroupCount(int n);
    void RebuildIndex();

    int AddSkinAfter(int i);
    int InsertSkin(int i) { return AddSkinAfter(i); }
    void DeleteSkin(int i);
    std::unique_ptr<TMDLBitmap> RemoveSkin(int i);
    void DeleteGroup(int g);
    void DuplicateSkin(int i, int count);
    void DuplicateGroup(int g, int count);
    bool MoveSkin(int from, int to);
    bool MoveGroup(int from, int to);
    bool MoveSkinToGroup(int i, int g);
    void AppendGroupToPrevious(int g);
    void SplitGroupAtSkin(int i);
    void SetSkinSize(int width, int height);
    void CropSkins();

    // A new empty group appended at the end (the caller rebuilds the index).
    TMDLBitmapGroup* NewGroup();

    std::int32_t SkinHeight = 1;
    std::int32_t SkinWidth = 2;
    std::int32_t SkinCount = 0;

private:
    void dropIfEmpty(int g);
    std::vector<std::unique_ptr<TMDLBitmapGroup>> groups_;
    std::vector<std::pair<int, int>> index_;
};

// ---- skin vertices and triangles

// A block of fixed records that only grows, exactly to the count asked for.
template <class Rec>
class TMDLRecordList : public TMDLSection {
public:
    using TMDLSection::TMDLSection;

    // Capacity never shrinks: SetCount only grows the storage, and Delete only lowers the count.
    int Count() const { return count_; }
    int Capacity() const { return int(items_.size()); }
    // Negative counts become 0. Slots brought back into use are reset to Rec{} even when storage
    // already existed, so shrinking from 5 to 2 and growing to 4 yields fresh records at 2 and 3,
    // not the old ones.
    void SetCount(int n)
    {
        if (n < 0)
            n = 0;
        if (n > int(items_.size()))
            items_.resize(std::size_t(n));
        for (int i = count_; i < n; ++i)
            items_[std::size_t(i)] = Rec{};
        count_ = n;
    }
    void Clear() { SetCount(0); }
    // The record is copied before growing because r may refer into items_, as DuplicateSkinVertex
    // passes Items(i), and a resize can move that storage.
    int Add(const Rec& r)
    {
        const Rec copy = r;
        SetCount(count_ + 1);
        items_[std::size_t(count_ - 1)] = copy;
        return count_ - 1;
    }
    // Later records shift down one place and the count drops; deleting the last record only lowers
    // the count. The index must be below Count.
    void Delete(int i)
    {
        for (int k = i; k + 1 < count_; ++k)
            items_[std::size_t(k)] = items_[std::size_t(k + 1)];
        --count_;
    }
    void ClearSelection()
    {
        for (int i = 0; i < count_; ++i)
            items_[std::size_t(i)].Selected = 0;
    }
    Rec& Items(int i) { return items_[std::size_t(i)]; }
    const Rec& Items(int i) const { return items_[std::size_t(i)]; }
    Rec& operator[](int i) { return Items(i); }
    const Rec& operator[](int i) const { return Items(i); }

protected:
    std::vector<Rec> items_;
    int count_ = 0;
};

class TMDLVertexList : public TMDLRecordList<TMDLSkinVertex> {
public:
    using TMDLRecordList::TMDLRecordList;
    // Appends a copy of record i and returns its index.
    int DuplicateSkinVertex(int i) { return Add(Items(i)); }
    int DuplicateVertex(int i) { return DuplicateSkinVertex(i); }
};

class TMDLTriangleList : public TMDLRecordList<TMDLTriangle> {
public:
    using TMDLRecordList::TMDLRecordList;
    void DeleteUsingVertex(std::uint32_t v);
    void DeleteWithVertex(std::uint32_t v) { DeleteUsingVertex(v); }
    void DeleteDegenerate();
    void RemoveDegenerate() { DeleteDegenerate(); }
    int SelectedCount() const;
    void SelectFromVertices();
    void HideFromVertices();
    void UpdateHidden() { HideFromVertices(); }
};

// ---- object pose

// Channels 0-2 position, 3-5 rotation (degrees), 6-8 scale.
class TMDLMesh {
public:
    using TChangeEvent = std::function<void(TMDLMesh* sender)>;

    TMDLMesh();

    void UpdateMatrices();
    void LocalMatrix(TMatrix4& m) const;
    float Channel(int c) const;
    // Key flags exist for channels 0 to 8 only; other numbers read false and set nothing.
    bool IsKey(int c) const { return c >= 0 && c < 9 && Keys[std::size_t(c)] != 0; }
    void SetKey(int c, bool flag)
    {
        if (c >= 0 && c < 9)
            Keys[std::size_t(c)] = flag ? 1 : 0;
    }
    // Stores, rebuilds the matrices and announces the change.
    void SetChannel(int c, float value);
    // Adds without rebuilding or announcing.
    void AddToChannel(int c, float delta);
    // Stores the nine channels and rebuilds; SetPose is silent, ChangePose announces.
    void SetPose(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz);
    void ChangePose(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz);
    // Same as SetPose: stores and rebuilds without announcing.
    void SetPoseSilently(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz)
    {
        SetPose(tx, ty, tz, rx, ry, rz, sx, sy, sz);
    }
    void CopyChannelsFrom(const TMDLMesh& other);
    // Moves the pose's origin to the point without announcing it: no vertex moves.
    void MoveTo(float x, float y, float z);
    void ResetTo(const TMatrix4& m);
    void SetBase(const TMatrix4& m);
    // A new base; the channels are recomputed so that the transform stays.
    void Rebase(const TMatrix4& m);
    void Assign(const TMDLMesh& other);
    void AssignPose(const TMDLMesh& other);

    // Names the editor code uses.
    void CopyPose(const TMDLMesh& other) { CopyChannelsFrom(other); }
    // TMDLObject sets pivots through this; per the MoveTo comment no vertex moves.
    void SetPivot(float x, float y, float z) { MoveTo(x, y, z); }
    // AttachToParent keeps the transform and recomputes the channels against the new base;
    // FollowParent goes to SetBase instead. TMDLObject uses the first when linking and the second
    // when a parent's pose changes.
    void AttachToParent(const TMatrix4& parent) { Rebase(parent); }
    void FollowParent(const TMatrix4& parent) { SetBase(parent); }
    void SetMatrix(const TMatrix4& m) { ResetTo(m); }
    void PoseMatrix(TMatrix4& m) const { LocalMatrix(m); }
    // Points at the nine key flags and stays valid as long as the mesh.
    std::uint8_t* KeyFlags() { return Keys.data(); }

    std::array<std::uint8_t, 9> Keys{};
    float Position[3] = {0, 0, 0};
    // The translation sits in column 3; TMDLObject reads it there for an object without vertices.
    TMatrix4 Transform;
    // Called with this mesh after announced changes; TMDLObject installs its receiver here.
    TChangeEvent OnChange;
    float Rotation[3] = {0, 0, 0};
    TMatrix4 Base;
    float Scale[3] = {1, 1, 1};
    // TMDLObject::MeshChanged applies this matrix to each vertex the object owns in that frame.
    TMatrix4 Delta;

private:
    void store(int c, float value);
    // Does nothing while no callback is set.
    void changed()
    {
        if (OnChange)
            OnChange(this);
    }
};

// ---- frames and scenes

class TMDLFrame : public TMDLSection {
public:
    explicit TMDLFrame(TMDL* model);
    ~TMDLFrame() override;

    // The vertex count is kept apart from the storage size that Capacity reports.
    int VertexCount() const { return vertexCount_; }
    int Capacity() const { return int(vertices_.size()); }
    void SetVertexCount(int n);
    void AddVertex(const TMDLFrameVertex& rec);
    void DuplicateVertex(int i);
    void DeleteVertex(int i);
    // These index the storage directly with no check against VertexCount.
    void GetVertex(int i, TMDLFrameVertex& rec) const { rec = vertices_[std::size_t(i)]; }
    void SetVertex(int i, const TMDLFrameVertex& rec) { vertices_[std::size_t(i)] = rec; }
    TMDLFrameVertex& Vertex(int i) { return vertices_[std::size_t(i)]; }
    const TMDLFrameVertex& Vertex(int i) const { return vertices_[std::size_t(i)]; }

    // One pose per object: TMDLObject looks up its pose here by its own index.
    int MeshCount() const { return int(meshes_.size()); }
    TMDLMesh* Meshes(int i) const { return meshes_[std::size_t(i)].get(); }
    void SetMeshCount(int n);
    void DeleteMesh(int i);

    std::string GetName() const;
    void SetName(const std::string& s);
    void Assign(const TMDLFrame& source);
    void UpdateBounds();
    int CalcLightNormals();
    void ExportMesh(const std::string& fileName);
    bool ImportMesh(const std::string& fileName);

    float Interval = 0.1f;
    TMDLFrameVertex BoundMin;
    TMDLFrameVertex BoundMax;

private:
    std::vector<std::unique_ptr<TMDLMesh>> meshes_;
    // The frame name lives in a fixed 16-byte buffer.
    char name_[16] = {};
    std::vector<TMDLFrameVertex> vertices_;
    int vertexCount_ = 0;
};

class TMDLFrameGroup : public TMDLSection {
public:
    using TMDLSection::TMDLSection;
    ~TMDLFrameGroup() override { Clear(); }

    void Clear();
    int Count() const { return int(frames_.size()); }
    TMDLFrame* Frames(int i) const { return frames_[std::size_t(i)].get(); }
    int IndexOf(const TMDLFrame* frame) const;
    void Add(std::unique_ptr<TMDLFrame> frame);
    void Insert(int i, std::unique_ptr<TMDLFrame> frame);
    TMDLFrame* NewFrame();
    TMDLFrame* AddFrame() { return NewFrame(); }
    void Delete(int i);
    std::unique_ptr<TMDLFrame> Remove(int i);
    float Intervals(int i) const { return Frames(i)->Interval; }
    float Interval(int i) const { return Intervals(i); }
    void SetInterval(int i, float value) { Frames(i)->Interval = value; }
    // SetGrouped stores 1 or 0, while SetGroupMark stores any value; IsFrameGroup on the frame
    // list tests for exactly 1, so a mark of 2 reads as not grouped.
    void SetGrouped(bool flag) { Grouped = flag ? 1 : 0; }
    void SetGroupMark(std::uint32_t value) { Grouped = value; }
    std::string GetName() const;
    void RenumberFrames();
    void RenameFrames(const std::string& name);
    void UpdateBounds();

    std::uint32_t Grouped = 0;
    TMDLFrameVertex BoundMin;
    TMDLFrameVertex BoundMax;

private:
    std::vector<std::unique_ptr<TMDLFrame>> frames_;
};

class TMDLFrameList : public TMDLSection {
public:
    explicit TMDLFrameList(TMDL* model);
    ~TMDLFrameList() override;

    void Clear();
    int SceneCount() const { return int(scenes_.size()); }
    int SceneListCount() const { return SceneCount(); }
    TMDLFrameGroup* Scenes(int g) const { return scenes_[std::size_t(g)].get(); }
    // Flat frame numbers across scenes; TMDLObject loops from 0 to FrameCount - 1 through this.
    TMDLFrame* Frames(int i) const;
    int SceneFrameCount(int g) const { return Scenes(g)->Count(); }
    // When the pairs run in scene order, scenes of 2 and 3 frames put frame 3 at scene 1, position
    // 1.
    int SceneOfFrame(int i) const { return index_[std::size_t(i)].first; }
    int FrameInScene(int i) const { return index_[std::size_t(i)].second; }
    int FirstFrameOfScene(int g) const;
    int IndexOfFrame(const TMDLFrame* frame) const;
    // Frame i's pose of object j.
    TMDLMesh* FrameMesh(int i, int j) const { return Frames(i)->Meshes(j); }
    TMDLMesh* Mesh(int i, int j) const { return FrameMesh(i, j); }
    void RebuildIndex();

    TMDLFrameGroup* NewScene();
    TMDLFrameGroup* AddScene() { return NewScene(); }
    void AddFirstFrame();
    void AddSkinScene() { AddFirstFrame(); }
    void DeleteFrame(int i);
    std::unique_ptr<TMDLFrame> RemoveFrame(int i);
    void DeleteScene(TMDLFrameGroup* scene);
    void DuplicateFrame(int i, int count);
    void InsertFrameCopies(int i, int count) { DuplicateFrame(i, count); }
    void DuplicateScene(int g, int count);
    bool MoveFrame(int from, int to);
    bool MoveScene(int from, int to);
    void AppendSceneToPrevious(int g);
    void SplitSceneAtFrame(int i);
    void CopyToClipboard(int i);
    void CopyFrame(int i) { CopyToClipboard(i); }
    void PasteFrame(int i);
    bool IsFrameGroup(int g) const { return Scenes(g)->Grouped == 1; }
    void SetSceneGrouped(int g, bool flag) { Scenes(g)->SetGrouped(flag); }
    // Takes a bool and forwards to SetSceneGrouped, unlike TMDLFrameGroup::SetGroupMark, which
    // stores any number.
    void SetGroupMark(int g, bool flag) { SetSceneGrouped(g, flag); }
    float FrameInterval(int g, int k) const { return Scenes(g)->Intervals(k); }
    void SetFrameInterval(int g, int k, float value) { Scenes(g)->SetInterval(k, value); }
    std::string GetSceneName(int g) const { return Scenes(g)->GetName(); }
    void RenumberSceneFrames(int g) { Scenes(g)->RenumberFrames(); }
    void RenumberScene(int g) { RenumberSceneFrames(g); }
    void SetSceneName(int g, const std::string& name);
    // TMDLObjectList::SetCount calls this with the new object count whenever that count changes.
    void SetMeshCount(int n);
    // TMDLObjectList::DeleteObject calls this for the object's index before erasing the object,
    // keeping poses and objects in step.
    void DeletePoses(int j);
    void DeleteObjectVertices(int j) { DeletePoses(j); }

    // Both report the number of vertex info records shared by all frames, not any one frame's own
    // vertex count.
    int ModelVertexCount() const { return vertexCount_; }
    int VertexCount() const { return vertexCount_; }
    void SetVertexInfoCount(int n);
    void SetVertexCount(int n) { SetVertexInfoCount(n); }
    // No range check on i.
    TMDLVertexInfo& VertexInfo(int i) { return info_[std::size_t(i)]; }
    const TMDLVertexInfo& VertexInfo(int i) const { return info_[std::size_t(i)]; }
    void AddVertex(const TMDLFrameVertex& rec, std::uint32_t owner);
    int DuplicateVertex(int i);
    void DeleteVertex(int i);
    void ClearVertexSelection();
    int SelectedVertexCount() const;
    void SelectObjectVertices(std::uint32_t j);
    void HideObjectVertices(std::uint32_t j);
    void UnhideObjectVertices(std::uint32_t j);
    void ShowObjectVertices(std::uint32_t j) { UnhideObjectVertices(j); }
    void SelectVerticesOfSelectedTriangles();

    void UpdateBounds();
    float Radius() const;

    // A plain field that TMDLObject reads as the number of frames to walk.
    int FrameCount = 0;
    TVector4 ModelMin;
    TVector4 ModelMax;
    std::unique_ptr<TMDLFrame> ClipboardFrame;

private:
    void dropIfEmpty(int g);
    void insertFrameAt(int g, int k, std::unique_ptr<TMDLFrame> frame);
    // One (scene, position) pair for each flat frame number.
    std::vector<std::pair<int, int>> index_;
    std::vector<std::unique_ptr<TMDLFrameGroup>> scenes_;
    std::vector<TMDLVertexInfo> info_;
    int vertexCount_ = 0;
};

} // namespace orvik
