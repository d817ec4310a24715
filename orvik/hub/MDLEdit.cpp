// The editor hub itself: access, current items, settings, loading and resetting, the
// editor's palette and the change observers.
#include "orvik/hub/MDLEdit.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "orvik/colour/DefPal.h"
#include "orvik/model/Tracks.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"

namespace orvik {

// ---- access

TMDLEditor* AccessInstance(int request) { return AccessInstance<TMDLEditor>(request); }

// Request 1 creates the hub on the first call, so MDLEditor() and every observer's Loaded reach
// the same hub.
TMDLEditor* TMDLEditor::Instance() { return AccessInstance(1); }

TMDLEditor& MDLEditor() { return *TMDLEditor::Instance(); }

// ---- observers

TMDLObserver::~TMDLObserver()
{
    // hub_ is set only by AddObserver and cleared by RemoveObserver and the hub's destructor. The
    // observer therefore leaves its own hub rather than going through MDLEditor().
    if (hub_)
        hub_->RemoveObserver(this);
}

// Goes through MDLEditor(), so registering before any hub exists creates it.
void TMDLObserver::Loaded() { MDLEditor().AddObserver(this); }

void TMDLEditor::AddObserver(TMDLObserver* observer)
{
    // Null and duplicate registrations are ignored, so an observer registered twice still hears
    // each event once.
    if (!observer || std::find(Observers.begin(), Observers.end(), observer) != Observers.end())
        return;
    // One hub at a time: an observer moved to another hub leaves the first.
    if (observer->hub_ && observer->hub_ != this)
        observer->hub_->RemoveObserver(observer);
    Observers.push_back(observer);
    observer->hub_ = this;
}

void TMDLEditor::RemoveObserver(TMDLObserver* observer)
{
    // An observer not in the list is left untouched, and hub_ is cleared only when it names this
    // hub.
    const auto it = std::find(Observers.begin(), Observers.end(), observer);
    if (it == Observers.end())
        return;
    Observers.erase(it);
    if (observer->hub_ == this)
        observer->hub_ = nullptr;
}

void TMDLEditor::broadcast(TEvent event)
{
    // Events sent while suspended are dropped, not queued. The suspending callers in this file
    // send NotifyMDLChange or other summary events once they resume.
    if (NotificationsSuspended)
        return;
    // The observers present when the broadcast starts, in order; one a handler removes
    // meanwhile is skipped (it may be gone), one it adds waits for the next change.
    const std::vector<TMDLObserver*> present = Observers;
    for (TMDLObserver* observer : present) {
        if (std::find(Observers.begin(), Observers.end(), observer) == Observers.end())
            continue;
        // Enabled starts false, so a new observer hears nothing until its holder enables it. An
        // unset std::function is skipped rather than called.
        if (observer->Enabled && observer->*event)
            (observer->*event)(observer);
    }
}

// Each Notify method passes the matching member pointer, which broadcast applies to every present
// observer.
void TMDLEditor::NotifyCurrentColorChange() { broadcast(&TMDLObserver::OnCurrentColorChange); }
void TMDLEditor::NotifyCurrentFrameChange() { broadcast(&TMDLObserver::OnCurrentFrameChange); }
void TMDLEditor::NotifyCurrentObjectChange() { broadcast(&TMDLObserver::OnCurrentObjectChange); }
void TMDLEditor::NotifyCurrentSceneChange() { broadcast(&TMDLObserver::OnCurrentSceneChange); }
void TMDLEditor::NotifyCurrentSceneNameChange() { broadcast(&TMDLObserver::OnCurrentSceneNameChange); }
void TMDLEditor::NotifyCurrentSkinChange() { broadcast(&TMDLObserver::OnCurrentSkinChange); }
void TMDLEditor::NotifyCurrentSkinNameChange() { broadcast(&TMDLObserver::OnCurrentSkinNameChange); }
void TMDLEditor::NotifyCurrentSkinVertexChange() { broadcast(&TMDLObserver::OnCurrentSkinVertexChange); }
void TMDLEditor::NotifyCurrentToolChange() { broadcast(&TMDLObserver::OnCurrentToolChange); }
void TMDLEditor::NotifyCurrentTriangleChange() { broadcast(&TMDLObserver::OnCurrentTriangleChange); }
void TMDLEditor::NotifyCurrentVertexChange() { broadcast(&TMDLObserver::OnCurrentVertexChange); }
void TMDLEditor::NotifyFrameCountChange() { broadcast(&TMDLObserver::OnFrameCountChange); }
void TMDLEditor::NotifyGammaChange() { broadcast(&TMDLObserver::OnGammaChange); }
void TMDLEditor::NotifyJointsChange() { broadcast(&TMDLObserver::OnJointsChange); }
void TMDLEditor::NotifyMDLChange() { broadcast(&TMDLObserver::OnMDLChange); }
void TMDLEditor::NotifyModifyChange() { broadcast(&TMDLObserver::OnModifyChange); }
void TMDLEditor::NotifyObjectCountChange() { broadcast(&TMDLObserver::OnObjectCountChange); }
void TMDLEditor::NotifyObjectNamesChange() { broadcast(&TMDLObserver::OnObjectNamesChange); }
void TMDLEditor::NotifyObjectVisibilityChange() { broadcast(&TMDLObserver::OnObjectVisibilityChange); }
void TMDLEditor::NotifyPaletteChange() { broadcast(&TMDLObserver::OnPaletteChange); }
void TMDLEditor::NotifyPantsColorChange() { broadcast(&TMDLObserver::OnPantsColorChange); }
void TMDLEditor::NotifySceneCountChange() { broadcast(&TMDLObserver::OnSceneCountChange); }
void TMDLEditor::NotifySelectionChange() { broadcast(&TMDLObserver::OnSelectionChange); }
void TMDLEditor::NotifyShirtColorChange() { broadcast(&TMDLObserver::OnShirtColorChange); }
void TMDLEditor::NotifySkinCountChange() { broadcast(&TMDLObserver::OnSkinCountChange); }

// ---- life

TMDLEditor::TMDLEditor()
    : ColorMap(std::make_unique<TWinGColorMap>()), Model(std::make_unique<TMDL>())
{
    RegisterModelFormats(*this);
}

TMDLEditor::~TMDLEditor()
{
    // Clears each observer's back pointer before the list goes, so an observer destroyed later
    // does not call RemoveObserver on this freed hub.
    for (TMDLObserver* observer : Observers)
        if (observer->hub_ == this)
            observer->hub_ = nullptr;
    Observers.clear();
    ReleaseInstance<TMDLEditor>(this);
}

void TMDLEditor::SetPrompts(plat::UserPrompts* prompts)
{
    prompts_ = prompts;
    Model->Prompts = prompts;
}

bool TMDLEditor::confirm(const std::string& text)
{
    // With no prompts set, every confirmation is answered No.
    if (!prompts_)
        return false;
    return prompts_->ask("Confirm", text, plat::PromptButtons::YesNo, plat::PromptIcon::Question) ==
           plat::PromptAnswer::Yes;
}

// ---- state

bool TMDLEditor::ModelUsable() const
{
    // Most getters below return null or 0 unless this holds: the model is marked valid and has at
    // least one frame and one skin.
    return ModelValid && Model->Frames->FrameCount > 0 && Model->Skins->SkinCount > 0;
}

TMDLFrame* TMDLEditor::GetCurrentFrame() const
{
    // Being usable does not bound the index, so it is also checked against FrameCount.
    if (!ModelUsable() || CurrentFrameIndex < 0 || CurrentFrameIndex >= Model->Frames->FrameCount)
        return nullptr;
    return Model->Frames->Frames(CurrentFrameIndex);
}

TMDLFrameGroup* TMDLEditor::GetCurrentScene() const
{
    if (!GetCurrentFrame())
        return nullptr;
    // The scene is the one SceneOfFrame gives for the current frame; the result is null whenever
    // there is no current frame.
    return Model->Frames->Scenes(Model->Frames->SceneOfFrame(CurrentFrameIndex));
}

TMDLBitmap* TMDLEditor::GetCurrentSkin() const
{
    if (!ModelUsable() || CurrentSkinIndex < 0 || CurrentSkinIndex >= Model->Skins->SkinCount)
        return nullptr;
    return Model->Skins->Skins(CurrentSkinIndex);
}

TMDLObject* TMDLEditor::GetCurrentObject() const
{
    if (!ModelUsable() || CurrentObjectIndex < 0 || CurrentObjectIndex >= Model->Objects->Count())
        return nullptr;
    return Model->Objects->Objects(CurrentObjectIndex);
}

TMDLMesh* TMDLEditor::GetCurrentMesh() const
{
    TMDLObject* object = GetCurrentObject();
    TMDLFrame* frame = GetCurrentFrame();
    // Meshes are indexed by the object's Index(), and a frame with fewer meshes gives null.
    if (!object || !frame || object->Index() >= frame->MeshCount())
        return nullptr;
    return frame->Meshes(object->Index());
}

TWinGColorMap& TMDLEditor::GetCurrentColorMap() const
{
    // Without a current skin the default colour map stands in, so callers always receive a map.
    if (TMDLBitmap* skin = GetCurrentSkin())
        return skin->ColorMap();
    return DefaultColorMap();
}

// SceneFrameCount is the value cached by SetCurrentFrame. These counts read 0 when the model is
// unusable.
int TMDLEditor::CurrentSceneFrameCount() const { return ModelUsable() ? SceneFrameCount : 0; }
int TMDLEditor::SceneCount() const { return ModelUsable() ? Model->Frames->SceneCount() : 0; }
int TMDLEditor::SkinCount() const { return ModelUsable() ? Model->Skins->SkinCount : 0; }

// ---- current items

void TMDLEditor::SetCurrentFrame(int index)
{
    if (!ModelUsable())
        return;
    TMDLFrameList& frames = *Model->Frames;
    const TMDLFrameGroup* oldScene = GetCurrentScene();
    // The index is clamped into the model: with 10 frames, 25 becomes 9 and -3 becomes 0.
    // ModelUsable guarantees FrameCount >= 1, so the clamp bounds are ordered.
    CurrentFrameIndex = std::clamp(index, 0, frames.FrameCount - 1);
    const int g = frames.SceneOfFrame(CurrentFrameIndex);
    SceneFirstFrame = frames.FirstFrameOfScene(g);
    SceneFrameCount = frames.SceneFrameCount(g);
    // The scene range is cached here: first frame 4 and 3 frames give last frame 6.
    SceneLastFrame = SceneFirstFrame + SceneFrameCount - 1;
    // Exactly one event is sent. A move into another scene announces only the scene change, and a
    // move within the scene announces only the frame change.
    if (frames.Scenes(g) != oldScene)
        NotifyCurrentSceneChange();
    else
        NotifyCurrentFrameChange();
}

void TMDLEditor::SetCurrentObject(int index)
{
    if (!ModelUsable())
        return;
    // The max keeps the upper bound at 0 when there are no objects, since std::clamp needs low <=
    // high; the index then becomes 0.
    CurrentObjectIndex = std::clamp(index, 0, std::max(Model->Objects->Count() - 1, 0));
    NotifyCurrentObjectChange();
}

void TMDLEditor::SetCurrentSkin(int index)
{
    if (ModelUsable()) {
        // The index is clamped as the frame index is, but only for a usable model.
        CurrentSkinIndex = std::clamp(index, 0, Model->Skins->SkinCount - 1);
        if (Model->Properties->GlobalPalette)
            NotifyCurrentSkinChange();
    }
    // With per-skin palettes, the editor's palette is rebuilt from the new current map and a
    // palette change replaces the skin change. This runs even when the model is unusable.
    if (!Model->Properties->GlobalPalette) {
        UpdatePalette();
        NotifyPaletteChange();
    }
}

void TMDLEditor::clearVertexSelection()
{
    Model->Frames->ClearVertexSelection();
    CurrentVertexIndex = -1;
}

void TMDLEditor::clearSkinVertexSelection()
{
    Model->SkinVertices->ClearSelection();
    CurrentSkinVertexIndex = -1;
}

void TMDLEditor::clearTriangleSelection()
{
    Model->Triangles->ClearSelection();
    CurrentTriangleIndex = -1;
}

void TMDLEditor::SetCurrentVertex(int index)
{
    TMDLFrameList& frames = *Model->Frames;
    // Any index outside the model's vertices, -1 included, clears the selection and leaves no
    // current vertex.
    if (index < 0 || index >= frames.ModelVertexCount()) {
        clearVertexSelection();
        index = -1;
    } else if (!frames.VertexInfo(index).Selected) {
        clearVertexSelection();
        frames.VertexInfo(index).Selected = 1;
    }
    CurrentVertexIndex = index;
    NotifyCurrentVertexChange();
}

void TMDLEditor::SetCurrentSkinVertex(int index)
{
    TMDLVertexList& sv = *Model->SkinVertices;
    if (index < 0 || index >= sv.Count()) {
        clearSkinVertexSelection();
        index = -1;
    } else if (!sv[index].Selected) {
        clearSkinVertexSelection();
        sv[index].Selected = 1;
    }
    CurrentSkinVertexIndex = index;
    NotifyCurrentSkinVertexChange();
}

void TMDLEditor::SetCurrentTriangle(int index)
{
    TMDLTriangleList& tris = *Model->Triangles;
    // Out of range, the vertex, skin vertex and triangle selections are all cleared.
    if (index < 0 || index >= tris.Count()) {
        clearVertexSelection();
        clearSkinVertexSelection();
        clearTriangleSelection();
        index = -1;
    } else if (!tris[index].Selected) {
        clearVertexSelection();
        clearSkinVertexSelection();
        clearTriangleSelection();
        tris[index].Selected = 1;
        // The triangle's first corner becomes the current vertex when it is below the vertex
        // count. Its vertices are then selected, yet only the triangle event is sent, not a vertex
        // event.
        const std::uint32_t v = tris[index].Vertices[0];
        if (v < std::uint32_t(Model->Frames->ModelVertexCount()))
            CurrentVertexIndex = std::int32_t(v);
        Model->Frames->SelectVerticesOfSelectedTriangles();
    }
    CurrentTriangleIndex = index;
    NotifyCurrentTriangleChange();
}

void TMDLEditor::SetCurrentTool(std::uint8_t tool)
{
    // Leaving the triangle tool drops the triangle selection together with the vertex selections
    // it made.
    if (CurrentTool == ToolTriangle && tool != ToolTriangle)
        SetCurrentTriangle(-1);
    CurrentTool = tool;
    NotifyCurrentToolChange();
}

void TMDLEditor::SetCurrentColor(std::uint8_t index)
{
    CurrentColor = index;
    NotifyCurrentColorChange();
}

// ---- settings

void TMDLEditor::SetGamma(int value)
{
    Gamma = value;
    // The value is always stored, but observers hear of it only while the model is usable.
    if (ModelUsable())
        NotifyGammaChange();
}

void TMDLEditor::SetPantsColor(int value)
{
    PantsColor = value;
    if (ModelUsable())
        NotifyPantsColorChange();
}

void TMDLEditor::SetShirtColor(int value)
{
    ShirtColor = value;
    if (ModelUsable())
        NotifyShirtColorChange();
}

namespace {

// The platform's default system colours (COLOR_SCROLLBAR .. COLOR_INFOBK), red low.
constexpr std::array<TColor, 25> SystemColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
};

// A colour value as plain RGB: system colours (top byte 0x80) resolved to their values.
TColor ColorToRGB(TColor color)
{
    // A top byte of 0x80 marks a system colour whose low byte indexes SystemColors, and an index
    // of 25 or more gives black. Otherwise the top byte is dropped, so 0x02112233 becomes
    // 0x00112233.
    if ((color & 0xFF000000u) == 0x80000000u) {
        const std::uint32_t i = color & 0xFFu;
        return i < SystemColors.size() ? SystemColors[i] : RGB(0, 0, 0);
    }
    return color & 0x00FFFFFFu;
}

} // namespace

void TMDLEditor::SetNewFillColor(TColor color)
{
    NewFillColor = color;
    const TColor rgb = ColorToRGB(color);
    // The fill colour is matched to the nearest entry of the current map's palette and clamped so
    // it fits a byte.
    const int nearest = GetCurrentColorMap().Palette().NearestIndex(rgb);
    std::uint8_t index = std::uint8_t(std::clamp(nearest, 0, 255));
    TMDLBitmap::AccessFillColor(1, index);
}

void TMDLEditor::SetModified(bool value)
{
    Modified = value;
    NotifyModifyChange();
}

void TMDLEditor::BeginSelectionUpdate() { ++SelectionUpdateCount; }

void TMDLEditor::EndSelectionUpdate()
{
    // Only the outermost End sends the selection event, so Begin, Begin, End, End notifies once.
    --SelectionUpdateCount;
    if (SelectionUpdateCount == 0)
        NotifySelectionChange();
    else if (SelectionUpdateCount < 0)
        SelectionUpdateCount = 0; // an unpaired end: nothing to close
}

// ---- files and model life

void TMDLEditor::ImportByFileName(const std::string& fileName)
{
    // The model is marked unusable and events are held back during the load, so views neither read
    // a half-built model nor hear each step.
    ModelValid = false;
    NotificationsSuspended = true;
    // Also after a failure the hub is usable again and the views hear of the model.
    auto finish = [this] {
        // finish re-clamps the current frame and skin to the loaded model, clears every selection
        // and selects object 0 while events are still suspended. It then resumes events and sends
        // a single NotifyMDLChange.
        ModelValid = true;
        SetCurrentFrame(CurrentFrameIndex);
        SetCurrentSkin(CurrentSkinIndex);
        SetCurrentVertex(-1);
        SetCurrentSkinVertex(-1);
        SetCurrentTriangle(-1);
        SetCurrentObject(0);
        NotificationsSuspended = false;
        NotifyMDLChange();
    };
    try {
        try {
            // The folder palette and UpdatePalette are applied before the filer reads the file.
            LoadFolderPalette(std::filesystem::path(fileName).parent_path());
            UpdatePalette();
            TMDLFiler::ImportByFileName(fileName);
        } catch (...) {
            // A failed import falls back to an empty model before the error goes on. The outer
            // catch then runs finish, also when Reset itself throws, so the hub is never left
            // invalid or suspended.
            Reset();
            throw;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TMDLEditor::ExportByFileName(const std::string& fileName) { TMDLFiler::ExportByFileName(fileName); }

void TMDLEditor::NewModel()
{
    // ModelValid stays false through Reset and the modified event, so observers reacting to that
    // event see an unusable model. NotifyMDLChange follows once the model is valid.
    ModelValid = false;
    Reset();
    SetModified(false);
    ModelValid = true;
    NotifyMDLChange();
}

void TMDLEditor::Reset()
{
    // The indices go back to the first frame, skin and object, with no vertex, skin vertex or
    // triangle current. SceneFrameCount is 1 for the single scene added below.
    SceneFirstFrame = 0;
    SceneLastFrame = 0;
    SceneFrameCount = 1;
    CurrentFrameIndex = 0;
    CurrentSkinIndex = 0;
    CurrentObjectIndex = 0;
    CurrentVertexIndex = -1;
    CurrentSkinVertexIndex = -1;
    CurrentTriangleIndex = -1;
    Model->Clear();
    ForgetSideFiles();
    // After the model is cleared, the program folder's palette is loaded and applied before the
    // skin scene, the objects and a skin are recreated.
    LoadFolderPalette(plat::programDir());
    UpdatePalette();
    Model->Frames->AddSkinScene();
    Model->Objects->ReconstructObjects(false);
    Model->Skins->EnsureSkin();
}

void TMDLEditor::UpdatePalette()
{
    TWinGColorMap& source = GetCurrentColorMap();
    TWinGPalette& palette = ColorMap->Palette();
    palette.Clear();
    palette.SetIdentity(true);
    palette.AssignColors(source.Palette());
    const TPaletteKey from = paletteKey(source.Palette());
    const TPaletteKey to = paletteKey(palette);
    // The nearest-colour map is rebuilt only when either palette key differs from the last build.
    // A key holds all 256 entries, the raw count and the identity flag.
    if (!(from == nearestFrom_ && to == nearestTo_)) {
        TWinGPaletteMap map;
        map.BuildNearest(source.Palette(), palette);
        nearestMap_ = map;
        nearestFrom_ = from;
        nearestTo_ = to;
    }
    ColorMap->SetLightTable(source.LightTable());
    // A palette without repeated colours maps onto itself: the tables stay as they are.
    bool identity = true;
    // Identity means each of the 256 entries maps to itself, and the loop stops at the first one
    // that does not.
    for (int i = 0; i < 256 && identity; ++i)
        identity = nearestMap_[i] == i;
    // The blend table is remapped when first read (working it out is most of a skin's cost).
    ColorMap->AssignBlendTable(source, identity ? nullptr : &nearestMap_);
    if (identity)
        return;
    std::uint8_t* light = ColorMap->LightTable();
    // The light table is treated as 64 rows of 256 entries, 16384 in all, each passed through the
    // nearest map.
    for (int i = 0; i < 64 * 256; ++i)
        light[i] = nearestMap_[light[i]];
}

TMDLEditor::TPaletteKey TMDLEditor::paletteKey(const TWinGPalette& palette)
{
    TPaletteKey key;
    for (int i = 0; i < 256; ++i)
        key.Entries[std::size_t(i)] = palette.Entries(i);
    key.Count = palette.RawCount();
    key.Identity = palette.Identity();
    return key;
}

// ---- motion tracks

void TMDLEditor::ExportTracks(const std::string& fileName)
{
    // Writes the current scene: CurrentSceneFrameCount frames from SceneFirstFrame, a count that
    // is 0 when the model is unusable.
    WriteTrackFile(*Model, fileName, SceneFirstFrame, CurrentSceneFrameCount());
}

void TMDLEditor::ImportTracks(const std::string& fileName)
{
    // Events are held while the tracks load. On success the remembered frame is re-clamped against
    // the frame list and the current skin is applied again.
    NotificationsSuspended = true;
    const int remembered = CurrentFrameIndex;
    bool added = false;
    try {
        if (ImportTrackFile(*Model, fileName, prompts_)) {
            SetCurrentFrame(remembered);
            SetCurrentSkin(CurrentSkinIndex);
            added = true;
        }
    } catch (...) {
        // On failure too, events resume and the modified flag is set before the error goes on.
        NotificationsSuspended = false;
        SetModified(true);
        throw;
    }
    NotificationsSuspended = false;
    SetModified(true);
    // The scene count event is sent only when the import reported an addition.
    if (added)
        NotifySceneCountChange();
}

} // namespace orvik
