#pragma once
// The model editor's hub: the current model and everything current about it (frame,
// scene, skin, object, vertex, triangle, colour, tool), the settings the views share,
// the modified flag and the editor's palette. Every change is announced to the
// registered change observers; the editing operations on frames, skins, vertices and
// objects live in MDLEdit*.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvik/model/Mdl.h"
#include "orvik/formats/MdlFiler.h"
#include "orvik/colour/WinGPal.h"

namespace plat {
class UserPrompts;
}

namespace orvik {

class TMDLEditor;

// Tool numbers as the views assign them.
enum : std::uint8_t {
    ToolCamera = 0,
    ToolVertex = 1,
    ToolTriangle = 2,
    ToolPen = 3,
    ToolDropper = 4,
    ToolFill = 5,
    ToolMoveObject = 6,
    ToolRotateObject = 7,
    ToolScaleObject = 8,
    ToolIKMoveObject = 9,
};

// The skins' clipboard: a Windows bitmap file (BMP stream) in and out. The Qt side
// puts it on the system clipboard; tests keep it in memory.
class TSkinClipboard {
public:
    virtual ~TSkinClipboard() = default;
    // True when the clipboard holds a picture.
    virtual bool HasBitmap() = 0;
    // The picture as a BMP file image; empty when there is none or it is empty.
    virtual std::vector<std::uint8_t> GetBitmap() = 0;
    virtual void SetBitmap(const std::vector<std::uint8_t>& bmpFile) = 0;
};

// A view's change observer: one event per kind of change, called with the observer
// itself as the sender while the observer is enabled.
class TMDLObserver {
public:
    using TNotifyEvent = std::function<void(TMDLObserver* sender)>;

    TMDLObserver() = default;
    explicit TMDLObserver(void* owner) : Owner(owner) {}
    virtual ~TMDLObserver();
    TMDLObserver(const TMDLObserver&) = delete;
    TMDLObserver& operator=(const TMDLObserver&) = delete;

    // Registers with the hub (MDLEditor), once the holder has set up the events.
    virtual void Loaded();
    void Attach() { Loaded(); }

    void* Owner = nullptr;
    bool Enabled = false;
    TNotifyEvent OnCurrentColorChange;
    TNotifyEvent OnCurrentFrameChange;
    TNotifyEvent OnCurrentObjectChange;
    TNotifyEvent OnCurrentSceneChange;
    TNotifyEvent OnCurrentSceneNameChange;
    TNotifyEvent OnCurrentSkinChange;
    TNotifyEvent OnCurrentSkinNameChange;
    TNotifyEvent OnCurrentSkinVertexChange;
    TNotifyEvent OnCurrentToolChange;
    TNotifyEvent OnCurrentTriangleChange;
    TNotifyEvent OnCurrentVertexChange;
    TNotifyEvent OnFrameCountChange;
    TNotifyEvent OnGammaChange;
    TNotifyEvent OnJointsChange;
    TNotifyEvent OnMDLChange;
    TNotifyEvent OnModifyChange;
    TNotifyEvent OnObjectCountChange;
    TNotifyEvent OnObjectNamesChange;
    TNotifyEvent OnObjectVisibilityChange;
    TNotifyEvent OnPaletteChange;
    TNotifyEvent OnPantsColorChange;
    TNotifyEvent OnSceneCountChange;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnShirtColorChange;
    TNotifyEvent OnSkinCountChange;

private:
    friend class TMDLEditor;
    // The hub this observer is registered with, so that it never reaches a freed hub
    // nor creates a new one when it goes away after the hub.
    TMDLEditor* hub_ = nullptr;
};

class TMDLEditor : public TMDLFiler {
public:
    TMDLEditor();
    ~TMDLEditor() override;

    static TMDLEditor* Instance();

    // ---- the filer
    void ImportByFileName(const std::string& fileName) override;
    void ExportByFileName(const std::string& fileName) override;
    TMDL& CurrentModel() override { return *Model; }
    void SetModified(bool value) override;
    plat::UserPrompts* Prompts() override { return prompts_; }
    // Where questions and messages go; none: every question is answered No.
    void SetPrompts(plat::UserPrompts* prompts);
    void SetSkinClipboard(TSkinClipboard* clipboard) { clipboard_ = clipboard; }
    TSkinClipboard* SkinClipboard() const { return clipboard_; }

    // ---- state
    bool ModelUsable() const;
    TMDLFrame* GetCurrentFrame() const;
    TMDLFrameGroup* GetCurrentScene() const;
    TMDLBitmap* GetCurrentSkin() const;
    TMDLObject* GetCurrentObject() const;
    TMDLMesh* GetCurrentMesh() const;
    TWinGColorMap& GetCurrentColorMap() const;
    int CurrentSceneFrameCount() const;
    int SceneCount() const;
    int SkinCount() const;
    int IndexOfFrame(const TMDLFrame* frame) const { return Model->Frames->IndexOfFrame(frame); }
    int IndexOfSkin(const TMDLBitmap* skin) const { return Model->Skins->IndexOfSkin(skin); }

    // ---- current items
    void SetCurrentFrame(int index);
    void SetCurrentObject(int index);
    void SetCurrentSkin(int index);
    void SetCurrentVertex(int index);
    void SetCurrentSkinVertex(int index);
    void SetCurrentTriangle(int index);
    void SetCurrentTool(std::uint8_t tool);
    void SetCurrentColor(std::uint8_t index);

    // ---- settings
    void SetGamma(int value);
    void SetPantsColor(int value);
    void SetShirtColor(int value);
    void SetNewFillColor(TColor color);
    void BeginSelectionUpdate();
    void EndSelectionUpdate();

    // ---- model life
    void NewModel();
    void Reset();
    void UpdatePalette();

    // ---- observers
    void AddObserver(TMDLObserver* observer);
    void RemoveObserver(TMDLObserver* observer);
    int ObserverCount() const { return int(Observers.size()); }
    void NotifyCurrentColorChange();
    void NotifyCurrentFrameChange();
    void NotifyCurrentObjectChange();
    void NotifyCurrentSceneChange();
    void NotifyCurrentSceneNameChange();
    void NotifyCurrentSkinChange();
    void NotifyCurrentSkinNameChange();
    void NotifyCurrentSkinVertexChange();
    void NotifyCurrentToolChange();
    void NotifyCurrentTriangleChange();
    void NotifyCurrentVertexChange();
    void NotifyFrameCountChange();
    void NotifyGammaChange();
    void NotifyJointsChange();
    void NotifyMDLChange();
    void NotifyModifyChange();
    void NotifyObjectCountChange();
    void NotifyObjectNamesChange();
    void NotifyObjectVisibilityChange();
    void NotifyPaletteChange();
    void NotifyPantsColorChange();
    void NotifySceneCountChange();
    void NotifySelectionChange();
    void NotifyShirtColorChange();
    void NotifySkinCountChange();

    // ---- frames and scenes
    bool CurrentSceneIsFrameGroup() const;
    std::string GetCurrentSceneName() const;
    const std::vector<std::string>& GetCurrentSceneIntervals();
    void CopyFrame();
    void CutFrame();
    void PasteFrame();
    void DeleteFrame();
    void DeleteScene();
    void DuplicateFrame(int count);
    void InsertFrameCopies(int count) { DuplicateFrame(count); }
    void DuplicateScene(int count);
    bool MoveFrame(int from, int to);
    bool MoveScene(int from, int to);
    void SplitSceneAtFrame();
    void AppendSceneToPrevious();
    void SetCurrentSceneName(const std::string& name);
    void RenumberCurrentScene();
    void SetCurrentSceneFrameGroup(bool grouped);
    void SetCurrentSceneIntervals(const std::vector<std::string>& lines);
    TMDLFrame* ReconstructSkinBaseFrame();
    void ExportFrame(const std::string& fileName);
    void ExportScene(const std::string& fileName);
    void ExportAllFrames(const std::string& fileName);
    void ImportFrames(const std::vector<std::string>& files);

    // ---- motion tracks
    void ExportTracks(const std::string& fileName);
    void ImportTracks(const std::string& fileName);

    // ---- skins
    std::string GetCurrentSkinName() const;
    const std::vector<std::string>& GetCurrentSkinGroupIntervals();
    void CopySkin();
    void CutSkin();
    void PasteSkin(bool stretch);
    void PasteSkinAsNew(bool stretch);
    void DeleteSkin();
    void DeleteSkinGroup();
    void DuplicateSkin(int count);
    void DuplicateSkinGroup(int count);
    // A new skin after the current one, named "new skin" or, when another skin has that
    // name, with a number. Returns its index, -1 when the model is not usable.
    int AddSkin();
    // A copy of the current skin after it, under a name no other skin has; it becomes
    // current. Returns its index, -1 without a current skin.
    int AddSkinCopy();
    // The name with a number before its extension, so that no skin of the model but the one
    // at `except` has it (as a Quake II model lists skins: in any case, either slash,
    // whatever the extension).
    std::string UniqueSkinName(const std::string& wanted, int except = -1) const;
    bool MoveSkin(int from, int to);
    bool MoveSkinGroup(int from, int to);
    bool MoveSkinToGroup(int skin, int group);
    void SplitSkinGroupAtSkin();
    void AppendSkinGroupToPrevious();
    void SetCurrentSkinName(const std::string& name);
    void SetCurrentSkinGroupIntervals(const std::vector<std::string>& lines);
    void SetSkinSize(int width, int height);
    void ImportSkinReplace(const std::string& fileName, bool stretch);
    void ImportSkinInsert(const std::string& fileName, bool stretch);
    void ExportSkin(const std::string& fileName);
    void PaintTrianglesOnSkin();
    void DrawSkinMesh() { PaintTrianglesOnSkin(); }
    void ReplaceSkinColor(std::uint8_t from, std::uint8_t to);
    void CropSkins();
    void RecalcSkinVertices(bool keepSkinSize);
    void OffsetSkinVertices(int dx, int dy);
    void OffsetSelectedSkinVertices(int dx, int dy);

    // ---- vertices, triangles and selections
    int AddTriangleFromSelection(bool& sharedAnEdge);
    void DeleteSelectedTriangles();
    void DeleteSelectedVertices();
    void FlipSelectedTriangles();
    void FloodAlignTriangles(int index);
    void FloodAlignFromCurrentTriangle();
    void MergeSelectedVertices();
    void SplitSelectedVertices();
    void TransformSelectedVertices(std::uint8_t mask, int mode, float x, float y, float z);
    void AddVertex(const TMDLFrameVertex& vertex, std::uint32_t owner);
    void RemoveDegenerateTriangles();
    void RemoveDanglingVertices();
    void SelectObjectVertices();
    void SelectObjectTriangles();
    int SelectedTriangleCount() const;
    int SelectedVertexCount() const;

    // ---- objects and poses
    int ObjectCount() const;
    std::string GetObjectName(int index) const;
    bool ObjectVisible(int index) const;
    bool ObjectHasAnimatableChannels(int index) const;
    void SetObjectName(int index, const std::string& name);
    void SetObjectVisible(int index, bool visible);
    void HideObjectTree(int index);
    void ShowObjectTree(int index);
    int NewObject();
    int NewObjectAt(float x, float y, float z);
    void NewObjectFromSelectedTriangles();
    void NewObjectFromSelectedVertices();
    void AssignSelectedTrianglesToObject(int index);
    void AssignSelectedVerticesToObject(int index);
    void ReassignObjectVertices(int index);
    void DeleteObject();
    void DeleteObjectAndChildren();
    void ReconstructObjects();
    void ConstructSingleObject();
    void MergeFile(const std::string& fileName);
    void MergeFileAt(const std::string& fileName, float x, float y, float z);
    void ResetObjectPose();
    void ApplyObjectDelta(int index, std::uint16_t mask, float moveX, float moveY, float moveZ, float scaleX,
                          float scaleY, float scaleZ, float rotateX, float rotateY, float rotateZ);
    void MoveObject(int index, std::uint16_t mask, float dx, float dy, float dz);
    void RotateObject(int index, std::uint16_t mask, float dx, float dy, float dz);
    void ScaleObject(int index, std::uint16_t mask, float dx, float dy, float dz);
    void IKMoveObject(int index, float x, float y, float z);

    // The record the per-frame steps of one object tool call share.
    struct TObjectStep {
        std::uint16_t Mask = 0;
        float Delta[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        float Values[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    };
    void ApplyObjectDeltaToFrame(int frame, TMDLObject& object, bool first, TObjectStep& step);
    void MoveObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step);
    void RotateObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step);
    void ScaleObjectInFrame(int frame, TMDLObject& object, bool first, TObjectStep& step);

    // ---- fields
    bool NotificationsSuspended = false;
    std::uint8_t CurrentColor = 0;
    std::int32_t CurrentFrameIndex = 0;
    std::int32_t CurrentObjectIndex = 0;
    std::int32_t SceneFrameCount = 0;
    std::int32_t SceneLastFrame = 0;
    std::int32_t SceneFirstFrame = 0;
    std::vector<std::string> SceneIntervals;
    std::int32_t CurrentSkinIndex = 0;
    std::vector<std::string> SkinGroupIntervals;
    std::int32_t CurrentSkinVertexIndex = 0;
    std::uint8_t CurrentTool = 0;
    std::int32_t CurrentTriangleIndex = -1;
    std::int32_t CurrentVertexIndex = 0;
    std::int32_t Gamma = 0;
    std::unique_ptr<TWinGColorMap> ColorMap;
    std::unique_ptr<TMDL> Model;
    bool Modified = false;
    TColor NewFillColor = 0;
    std::vector<TMDLObserver*> Observers;
    std::int32_t PantsColor = 6;
    std::int32_t PenSize = -1;
    std::int32_t SelectionUpdateCount = 0;
    std::int32_t ShirtColor = 1;
    std::int32_t ToolMode = 0;
    std::int32_t ToolScope = 0;
    std::int32_t ToolSubject = 0;
    bool ModelValid = false;

private:
    using TEvent = TMDLObserver::TNotifyEvent TMDLObserver::*;
    void broadcast(TEvent event);
    bool confirm(const std::string& text);
    // True when none of the files is there yet, or the user lets them be replaced.
    bool mayReplaceFiles(const std::vector<std::string>& fileNames);
    void clearVertexSelection();
    void clearSkinVertexSelection();
    void clearTriangleSelection();
    void ownersChanged();
    void pasteSkinInto(int index, bool stretch);
    void importSkinInto(int index, const std::string& fileName, bool stretch);
    void deleteObjectWith(bool children, const std::string& question);
    void reconstructWith(bool onePerPart, const std::string& question);
    void mergeWith(const std::string& fileName, const float* moveRootTo);
    void objectScope(int index, std::uint16_t mask, TObjectStep& step,
                     void (TMDLEditor::*stepFn)(int, TMDLObject&, bool, TObjectStep&));
    void setPoseFromStep(int frame, TMDLObject& object, const TObjectStep& step);

    plat::UserPrompts* prompts_ = nullptr;
    TSkinClipboard* clipboard_ = nullptr;

    // The nearest-colour map UpdatePalette built last, with the palettes it was built between:
    // most loads keep the palette, and the search is the dearest part of a load.
    struct TPaletteKey {
        std::array<std::uint32_t, 256> Entries{};
        int Count = -1;
        bool Identity = false;
        bool operator==(const TPaletteKey&) const = default;
    };
    static TPaletteKey paletteKey(const TWinGPalette& palette);
    TPaletteKey nearestFrom_, nearestTo_;
    TWinGPaletteMap nearestMap_;
};

// The access routine of the one hub: 0 the hub or none, 1 the hub made on first use,
// 2 forget it (nothing freed); any other request raises "Illegal request %d in AccessInstance".
TMDLEditor* AccessInstance(int request);
// The hub every view uses; made on first use.
TMDLEditor& MDLEditor();

// Frame import helpers: frame names and sequences of mesh file names.
std::string FrameNameFromFile(const std::string& fileName);
bool SameSequence(const std::string& a, const std::string& b);
int SequenceNumber(const std::string& fileName);
void SortBySequenceNumber(std::vector<std::string>& names);

// Shared-edge code of two triangles (0: none, 1-9 same direction, 10-18 reversed).
int SharedEdge(const TMDLTriangle& t, const TMDLTriangle& u, bool& sameDirection);

} // namespace orvik
