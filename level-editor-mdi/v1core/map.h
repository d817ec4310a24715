#pragma once
// The earlier edition's document: one per child window. Entities (worldspawn first) and
// top-level groups, the selection, file names and flags; its level file (earlier and earliest
// layouts) and its Quake map source.
#include "level-editor-mdi/v1core/model.h"

#include "level-editor/common/draw/core/frame.h"
#include "level-editor/common/vcore/textureuse.h"
#include "level-editor/common/draw/core/sizinghandle.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {
class UserPrompts;
}

namespace vantor1 {

// What the map tells its child window.
class TMapOwner {
public:
    virtual ~TMapOwner() = default;
    virtual void SetCaption(const std::string& text) = 0;
};

class TQMap {
public:
    TQMap();
    ~TQMap();
    TQMap(const TQMap&) = delete;
    TQMap& operator=(const TQMap&) = delete;

    void SetOwner(TMapOwner* owner) { owner_ = owner; }
    void SetTree(vantor::TObjectTree* tree) { tree_ = tree; }
    // The template libraries and the status line used by the readers; none is needed.
    void SetContext(const TReadContext& context) { context_ = context; }
    const TReadContext& Context() const { return context_; }
    // Message boxes of the map source import; without one the messages are dropped.
    void SetPrompts(plat::UserPrompts* prompts) { prompts_ = prompts; }

    vantor::TMyList<TQEntity>& Entities() { return entities_; }
    vantor::TMyList<TQGroup>& Groups() { return groups_; }
    void AddEntity(TQEntity* entity);
    void AddGroup(TQGroup* group);
    void Clear();

    TQEntity* SelectedEntity() const { return selectedEntity_; }
    TQBrush* SelectedBrush() const { return selectedBrush_; }
    TQGroup* SelectedGroup() const { return selectedGroup_; }
    vantor::TQMovable* SelectedObject() const { return selected_; }
    void SelectEntity(TQEntity* e);
    void SelectBrush(TQBrush* b);
    void SelectGroup(TQGroup* g);
    void ClearSelection();

    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }
    bool Loading() const { return loading_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& MapFileName() const { return mapFileName_; }
    // Kept as given; the map source name takes the extension ".map".
    void SetFileName(const std::string& name);

    // A worldspawn and the "start room" group with its six walls and the player start.
    void NewMap(const std::string& ceiling, const std::string& floor, const std::string& wall);
    // The root node (the file name) and every object below it; the tree must outlive the map's
    // use of the root node or be filled again.
    void FillTree(vantor::TObjectTree& tree);
    bool PlayerStartOrigin(TVec3& point) const;
    void SetAllVisible();
    // Used texture names, each once: entities first, then groups.
    std::vector<std::string> UsedTextures() const;
    void ReplaceTexture(const std::string& oldName, const std::string& newName);
    TQEntity* Worldspawn() const;
    // Whether the object (compared by address only) is anywhere in the map.
    bool Contains(const vantor::TQMovable* object) const;
    // Every target, killtarget and targetname value of the map, lower-cased, each once.
    std::vector<std::string> CollectTargetNames() const;
    vantor::TObjectTree* Tree() const { return tree_; }
    // The level's own node, the tree's first, under which the top-level objects hang.
    vantor::TTreeNodeRef* RootNode() const { return rootNode_; }

    vantor::TQSizingHandle& SizingHandle() { return handle_; }
    // One frame: axis pair 0 top, 1 front, 2 side, 3 no grid; drag operation 0 none, 1 move,
    // others scale, rotate and shear. Textured frames need the pictures.
    void DrawFrame(vantor::TFrameKind kind, vantor::TCamera& camera, vantor::TFastGraphBuffer& buffer,
                   vantor::TFrameSink* screen, std::int32_t axisPair, std::int32_t dragOperation,
                   vantor::TFrameSink* viewBitmap, const TTexturePictures* pictures = nullptr);
    // The brush or point entity whose origin projects nearest to the pixel, made the selection;
    // none when the map is empty.
    // The entity whose absolute origin lies nearest to the point (within 100000), made the
    // selection; none when there is none.
    TQEntity* PickNearest(const TVec3& point);
    // One row per texture name (without regard to case) with the number of faces using it.
    void CountTextureUse(vantor::TTextureUsageList& list) const;
    vantor::TQMovable* PickAtScreen(vantor::TCamera& camera, std::int32_t x, std::int32_t y);

    // Level file. The previous file is kept under ".~va"; raises plat::FileError.
    void SaveToFile(const std::string& fileName);
    // False (nothing changed) for a missing file; raises plat::FileError when it cannot be read
    // and vantor::Exception, naming the file and the line, when it is damaged (cut off, or a
    // count beyond what the file holds). The level is unchanged unless the whole file was read;
    // `beforeReplace` runs once it was, before the old objects go.
    bool LoadFromFile(const std::string& fileName, const std::function<void()>& beforeReplace = {});

    // Map source; the previous file is kept under ".~ma".
    void ExportMap(const std::string& fileName, bool visibleOnly);
    // Replaces the entities by those of the file; a missing file changes nothing. A bad file
    // raises vantor::Exception and leaves the map as it was.
    void ImportMap(const std::string& fileName);

    // The date of the running program's file ("m/d/yy"); the level header carries it.
    static std::string FileDateStr();
    static constexpr const char* CreditMessage = "made with Vantor1";

private:
    void attachHandle(vantor::TQMovable* object);
    void loadOld(vantor::TTextFile& file, vantor::TMyList<TQEntity>& entities, vantor::TMyList<TQGroup>& groups);
    void loadOldest(vantor::TTextFile& file, vantor::TMyList<TQEntity>& entities,
                    vantor::TMyList<TQGroup>& groups);

    vantor::TObjectTree* tree_ = nullptr;
    vantor::TTreeNodeRef* rootNode_ = nullptr;
    TQEntity* selectedEntity_ = nullptr;
    TQBrush* selectedBrush_ = nullptr;
    TQGroup* selectedGroup_ = nullptr;
    vantor::TQMovable* selected_ = nullptr;
    vantor::TQSizingHandle handle_;
    vantor::TMyList<TQEntity> entities_;
    vantor::TMyList<TQGroup> groups_;
    bool modified_ = false;
    bool loading_ = false;
    std::string fileName_;
    std::string mapFileName_;
    TMapOwner* owner_ = nullptr;
    TReadContext context_;
    plat::UserPrompts* prompts_ = nullptr;
};

// Copies the existing file (through a link, the file it names) to the backup name; a target
// that is no regular file is refused (plat::FileError).
void KeepBackup(const std::string& fileName, const std::string& backupExtension);

} // namespace vantor1
