#pragma once
// The level editor's document: the entities (worldspawn first), the top-level groups, the
// selection with its sizing handle, the points of a loaded point file, the project file name
// and the modified flag.
#include "level-editor/common/draw/core/frame.h"
#include "level-editor/core/group.h"
#include "level-editor/common/draw/core/sizinghandle.h"
#include "level-editor/common/vcore/wad.h"

#include <filesystem>

#include <functional>

namespace plat {
class UserPrompts;
}
#include <string>
#include <vector>

namespace vantor {

class TFastGraphBuffer;
class TLevelReader;
struct TMapSourceGame;

// The window state a level project keeps: the game, the four panes' view modes and the
// pane sizes (lower row height, upper-left width, lower-left width).
struct TProjectLayout {
    std::int32_t game = 0;
    std::int32_t display[4] = {0, 1, 2, 3};
    std::int32_t window[3] = {0, 0, 0};
};

// What the level project files need of the main window. Every part has a harmless default so
// a map can be saved and read without a window.
class TProjectWindow {
public:
    virtual ~TProjectWindow() = default;
    // The window's current game, view modes and pane sizes, for saving.
    virtual void StoreLayout(TProjectLayout& layout) { (void)layout; }
    // After a project is read: selects the game (palette and textures), then sets the panes.
    virtual void ApplyLayout(const TProjectLayout& layout) { (void)layout; }
    virtual void SetStatusText(const std::string& text) { (void)text; }
    // The earlier layout names brush shapes by template: the brush library's template of that
    // name, or none.
    virtual const TQBrush* TemplateBrush(const std::string& name) { (void)name; return nullptr; }
    // The first texture of the current list that is not a special one ("" when none).
    virtual std::string FirstNormalTexture() { return {}; }
};

// The map tree of the main window, as far as the map needs it.
class TMapTree : public TObjectTree {
public:
    // Removes every node.
    virtual void Clear() = 0;
    // The first top-level node (the root), or none.
    virtual TTreeNodeRef* FirstNode() = 0;
    // Makes the node the tree's selection; with the change event attached that selects its object.
    virtual void SelectNode(TTreeNodeRef* node) = 0;
    // The selection-change event is detached while the tree is rebuilt.
    virtual void SetChangeEventEnabled(bool enabled) = 0;
};

class TQMap {
public:
    TQMap();
    ~TQMap();
    TQMap(const TQMap&) = delete;
    TQMap& operator=(const TQMap&) = delete;

    // The window's parts the map talks to; none is needed.
    void SetTree(TMapTree* tree) { tree_ = tree; }
    TMapTree* Tree() const { return tree_; }
    std::function<void(const std::string&)> OnFileNameShown; // status bar panel 1

    void ClearSelection();
    int EntityCount() const { return entities_.Count(); }
    TQEntity* GetEntity(int index) const { return entities_.Get(index); }
    void AddEntity(TQEntity* entity);
    int RemoveEntity(TQEntity* entity);
    int GroupCount() const { return groups_.Count(); }
    TQGroup* GetGroup(int index) const { return groups_.Get(index); }
    void AddGroup(TQGroup* group);
    void RemoveGroup(TQGroup* group);
    // Frees every entity and group (the selection is cleared first).
    void Clear();

    TQEntity* SelectedEntity() const { return selectedEntity_; }
    TQBrush* SelectedBrush() const { return selectedBrush_; }
    TQGroup* SelectedGroup() const { return selectedGroup_; }
    TQPlane* SelectedPlane() const { return selectedPlane_; }
    TQMovable* SelectedObject() const { return selectedObject_; }
    void SetSelectedGroup(TQGroup* group);
    void SetSelectedEntity(TQEntity* entity);
    void SetSelectedBrush(TQBrush* brush);
    void SetSelectedPlane(TQPlane* plane) { selectedPlane_ = plane; }
    void SetSelectedObject(TQMovable* object) { selectedObject_ = object; }
    TQSizingHandle& SizingHandle() { return handle_; }

    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    bool Loading() const { return loading_; }
    void SetLoading(bool on) { loading_ = on; }
    const std::string& FileName() const { return fileName_; }
    const std::string& MapFileName() const { return mapFileName_; }
    void SetFileName(const std::string& name);

    void NewMap(const std::string& ceiling, const std::string& floor, const std::string& wall);
    void FillTree(TMapTree& tree);
    std::int32_t PlayerStartAngle() const;
    void PlayerStartOrigin(TVec3& origin);
    bool Contains(const TQMovable* object) const;
    void SetAllVisible(bool visible);
    // Without regard to case; the count column counts faces.
    void CountTextureUse(TTextureUsageList& list) const;
    void ReplaceTexture(const std::string& oldName, const std::string& newName);
    // Every texture name used by a face of the map, each once (for the work archive).
    std::vector<std::string> CollectTextures() const;
    void CollectTargetNames(std::vector<std::string>& list) const;
    // Before an export or a build: names the texture archive in worldspawn's "wad" attribute
    // (the one WAD file of the game, or the work archive filled with the textures the map
    // uses). Nothing for WAL textures or no WAD file; never marks the map modified. The work
    // archive lies in `workFolder`, or beside the program when that is empty.
    void PrepareWad(const TTextureList& textures, bool walFormat, TStatusSink* status,
                    const std::filesystem::path& workFolder = {});
    // The object nearest to the pixel, also made the tree's selection; none when nothing is near.
    TQMovable* PickAtScreen(TCamera& camera, std::int32_t x, std::int32_t y);
    TQEntity* PickNearest(const TVec3& point);

    // One frame: axis pair 0 top, 1 front, 2 side, 3 no grid; drag operation 0 none, 1 move,
    // others scale, rotate and shear. The textures are needed for the textured frame only.
    void DrawFrame(TFrameKind kind, TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen,
                   std::int32_t axisPair, std::int32_t dragOperation, TFrameSink* viewBitmap,
                   const TTextureList* textures = nullptr);
    void DrawWireframe(TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen, std::int32_t axisPair,
                       std::int32_t dragOperation, TFrameSink* viewBitmap)
    {
        DrawFrame(TFrameKind::Wireframe, camera, buffer, screen, axisPair, dragOperation, viewBitmap);
    }
    void DrawShaded(TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen, std::int32_t axisPair,
                    std::int32_t dragOperation, TFrameSink* viewBitmap)
    {
        DrawFrame(TFrameKind::Shaded, camera, buffer, screen, axisPair, dragOperation, viewBitmap);
    }
    void DrawTextured(TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen, std::int32_t axisPair,
                      std::int32_t dragOperation, TFrameSink* viewBitmap, const TTextureList& textures)
    {
        DrawFrame(TFrameKind::Textured, camera, buffer, screen, axisPair, dragOperation, viewBitmap, &textures);
    }
    void DrawPointFile(TCamera& camera, TFastGraphBuffer& buffer);

    // The points of a loaded point file; `isLine` for a ".LIN" file.
    TVertexCollection& PointFilePoints() { return points_; }
    bool PointFileIsLine() const { return pointFileIsLine_; }
    void SetPointFileIsLine(bool on) { pointFileIsLine_ = on; }
    void ClearPointFile() { points_.Clear(); }
    bool HasPointFile() const { return points_.Count() > 0; }
    // Reads the map file name's ".PTS" file, else its ".LIN" file; neither leaves no points.
    // A line that holds no point raises Exception and leaves no points.
    void LoadPointFile();

    // The level project file. Saving keeps the previous file under ".~va" and clears the
    // modified flag. Loading returns false for a missing file; a damaged file raises Exception
    // and leaves the map as it was.
    void SetProjectWindow(TProjectWindow* window) { window_ = window; }
    TProjectWindow* ProjectWindow() const { return window_; }
    TProjectLayout& Layout() { return layout_; }
    void SaveToFile(const std::string& fileName);
    bool LoadFromFile(const std::string& fileName);
    void LoadNewFormat(const std::string& fileName);
    void LoadOldFormat(const std::string& fileName);

    // Map source for the given game; the previous file is kept under ".~ma". The map file
    // name becomes `fileName`.
    bool ExportMap(const std::string& fileName, bool visibleOnly, const TMapSourceGame& game);
    // Replaces the map's entities and groups by the map source file's (nothing for a missing
    // file). A file of another map format is refused with Exception before the map changes;
    // brushes that make no solid are dropped and counted in a warning through `prompts`.
    void ImportMap(const std::string& fileName, plat::UserPrompts* prompts = nullptr);
    void SetMapFileName(const std::string& name) { mapFileName_ = name; }

private:
    void attachHandle(TQMovable* object);
    void selectInTree(TQMovable* object);

    TQEntity* selectedEntity_ = nullptr;
    TQBrush* selectedBrush_ = nullptr;
    TQPlane* selectedPlane_ = nullptr;
    TQGroup* selectedGroup_ = nullptr;
    TQSizingHandle handle_;
    TMyList<TQEntity> entities_;
    TMyList<TQGroup> groups_;
    TQMovable* selectedObject_ = nullptr;
    bool modified_ = false;
    bool loading_ = false;
    std::string fileName_;
    std::string mapFileName_;
    TMapTree* tree_ = nullptr;
    TVertexCollection points_;
    bool pointFileIsLine_ = false;
    TProjectWindow* window_ = nullptr;
    TProjectLayout layout_;
};

// Where the object, with all it holds, leaves the games' world (-4096..4096 on each axis): "the
// brush \"floor\" reaches x = 262208"; "" when it stays inside. An edit whose result leaves the
// world is refused as a typed value outside its range is.
std::string LeavesWorld(TQMovable& object);

} // namespace vantor
