#pragma once
// The earlier edition's entity (its origin mirrored in an "origin" attribute, spawn flags
// cached) and group, with their blocks of the earlier level layout and their map source.
#include "level-editor-mdi/v1core/brush.h"

#include "level-editor/common/vcore/movable.h"
#include "level-editor/common/vcore/textfile.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor1 {

using vantor::TTextFile;
class TQEntity;
class TTagEntityTemplate;

// What the files need of the template libraries (none: every class is unknown).
class TTemplateSource {
public:
    virtual ~TTemplateSource() = default;
    // The template brush of that class, or none.
    virtual const TQBrush* FindBrush(const std::string& className) const = 0;
    // Sets up the entity from the class's template; without one only "classname" is added.
    virtual void ApplyClass(const std::string& className, TQEntity& entity) const = 0;
    // The class's bounds; false (and zeros) without a template.
    virtual bool Bounds(const std::string& className, TVec3& min, TVec3& max) const = 0;
    virtual bool NeedsBrushes(const std::string& className) const = 0;
};

// Status texts of the readers (the unknown brush class).
class TStatusReport {
public:
    virtual ~TStatusReport() = default;
    virtual void Status(const std::string& text) = 0;
};

struct TReadContext {
    const TTemplateSource* templates = nullptr;
    TStatusReport* status = nullptr;
};

class TQAttribute {
public:
    std::string key;
    std::string value;
    TQEntity* entity = nullptr;

    void Assign(const TQAttribute& source)
    {
        key = source.key;
        value = source.value;
    }
    // Q(key) Q(value); the origin as the entity's absolute origin in whole numbers.
    void ExportToFile(std::vector<std::string>& lines) const;
};

class TQEntity : public vantor::TQMovable {
public:
    TQEntity();
    ~TQEntity() override;

    // Not Entity: the level editor's brush takes a parent of that kind for its own entity class.
    // Ours is told apart by KindOf.
    vantor::TMovableKind Kind() const override { return vantor::TMovableKind::Other; }
    void Draw(vantor::TCamera& camera, std::int32_t colour, vantor::TFastGraphBuffer& buffer) override;
    // Shaded faces, or textured ones with pictures.
    void DrawFaces(const vantor::TCamera& camera, const TTexturePictures* pictures);
    // Also stores the origin as the "origin" attribute and marks the brushes changed.
    void SetOrigin(const TVec3& v) override;
    void SetScale(const TVec3& v) override;
    void SetRotation(const TVec3& v) override;
    void SetVisible(bool visible) override;
    vantor::TTreeNodeRef* AddToTree(vantor::TObjectTree& tree, vantor::TTreeNodeRef* parentNode, bool sort) override;
    bool CanMoveTo(const vantor::TQMovable* target) const override;

    void Assign(const TQEntity& source);
    // Class, name, bounds and default attributes of the template; nothing without one.
    void AssignTemplate(const TTagEntityTemplate* tmpl);
    // Adds or changes (key in lower case) and applies the special keys.
    void AddAttribute(const std::string& key, const std::string& value);
    void InsertAttribute(const TQAttribute& attribute);
    void DeleteAttribute(int index);
    int AttributeCount() const { return attributes_.Count(); }
    TQAttribute* Attribute(int index) const { return attributes_.Get(index); }
    int IndexOfKey(const std::string& key) const;
    std::string Value(const std::string& key) const;
    void ClearAttributes() { attributes_.Clear(); }
    void ApplySpecialKey(TQAttribute& attribute);

    TQBrushList& Brushes() { return brushes_; }
    const TQBrushList& Brushes() const { return brushes_; }
    void AddBrush(TQBrush* brush);
    // The negative brushes are cut out of the others; false when there is none.
    bool SubtractBrushes();
    TQBrush* BoundsBox() const { return boundsBox_.get(); }
    void SetBoundsBox(TQBrush* brush);
    void SetBounds(const TVec3& min, const TVec3& max);
    const TVec3& BoxCentre() const { return boxCentre_; }
    std::int32_t SpawnFlags() const { return spawnFlags_; }
    // The sizing handle while the entity is selected: it takes the entity's place and size and
    // then follows its moves; none detaches it.
    void SetFollower(vantor::TQMovable* follower);
    vantor::TQMovable* Follower() const { return follower_; }
    std::string DisplayName() const { return Name().empty() ? ClassName() : Name(); }
    // Moves the entity to the centre of its brushes, the brushes staying where they are.
    void CentreOnBrushes();

    bool PlayerStartOrigin(TVec3& point) const;
    // Lower-cased "target"/"killtarget" values into `targets`, "targetname" values into `names`, each once.
    void CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const;
    // "target" and "targetname" values found in `oldNames` take the new name at the same index.
    void RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames);
    void ExportMap(std::vector<std::string>& lines, bool visibleOnly);
    void CollectTextures(std::vector<std::string>& names) const { brushes_.CollectTextures(names); }

    void WriteBlock(TTextFile& file);
    void ReadBlock(TTextFile& file, const TReadContext& context);
    void ReadOldBlock(TTextFile& file, const TReadContext& context);

private:
    TQBrushList brushes_;
    std::unique_ptr<TQBrush> boundsBox_;
    vantor::TMyList<TQAttribute> attributes_;
    TVec3 boxCentre_{0, 0, 0};
    std::int32_t spawnFlags_ = 0;
    vantor::TQMovable* follower_ = nullptr;
};

class TQGroup : public vantor::TQMovable {
public:
    static constexpr const char* FileHeader = "VANTOR GROUP FILE version 1/26";

    TQGroup();
    ~TQGroup() override = default;

    vantor::TMovableKind Kind() const override { return vantor::TMovableKind::Group; }
    void Draw(vantor::TCamera& camera, std::int32_t colour, vantor::TFastGraphBuffer& buffer) override;
    void DrawFaces(const vantor::TCamera& camera, const TTexturePictures* pictures);
    void SetOrigin(const TVec3& v) override;
    // In sixty-fourths; no component below 1.
    void SetScale(const TVec3& v) override;
    void SetRotation(const TVec3& v) override;
    void SetVisible(bool visible) override;
    vantor::TTreeNodeRef* AddToTree(vantor::TObjectTree& tree, vantor::TTreeNodeRef* parentNode, bool sort) override;
    bool CanMoveTo(const vantor::TQMovable* target) const override;

    void Assign(const TQGroup& source);
    void SetFollower(vantor::TQMovable* follower);
    vantor::TQMovable* Follower() const { return follower_; }
    void AddGroup(TQGroup* group);
    void AddEntity(TQEntity* entity);
    void AddBrush(TQBrush* brush);
    // The group's own negative brushes are cut out of its own other brushes; false without one.
    bool SubtractBrushes();
    vantor::TMyList<TQGroup>& Groups() { return groups_; }
    vantor::TMyList<TQEntity>& Entities() { return entities_; }
    TQBrushList& Brushes() { return brushes_; }
    // Every brush below the group is moved with it.
    void MarkChanged();

    void ExportBrushes(std::vector<std::string>& lines, bool visibleOnly);
    void ExportEntities(std::vector<std::string>& lines, bool visibleOnly);
    void CollectTextures(std::vector<std::string>& names) const;
    // The sub-groups, then the entities.
    void CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const;
    void RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames);
    bool Contains(const vantor::TQMovable* object) const;

    void WriteBlock(TTextFile& file);
    void ReadBlock(TTextFile& file, const TReadContext& context);
    void ReadOldBlock(TTextFile& file, const TReadContext& context);
    void SaveToFile(const std::string& fileName);
    // Raises plat::FileError for a file that cannot be read.
    void LoadFromFile(const std::string& fileName, const TReadContext& context);

private:
    vantor::TMyList<TQGroup> groups_;
    vantor::TMyList<TQEntity> entities_;
    TQBrushList brushes_;
    vantor::TQMovable* follower_ = nullptr;
};

// Brush, Entity or Group for this edition's map objects (Other for none).
vantor::TMovableKind KindOf(const vantor::TQMovable* object);
// Where the object, with all it holds, leaves the games' world (-4096..4096 on each axis): "the
// brush \"floor\" reaches x = 262208"; "" when it stays inside. An edit whose result leaves the
// world is refused as a typed value outside its range is.
std::string LeavesWorld(vantor::TQMovable& object);

// Brush blocks of the earlier and the earliest layout.
void WriteBrushBlock(TQBrush& brush, TTextFile& file);
// False when the block's geometry is damaged (the brush must then be dropped).
bool ReadBrushBlock(TQBrush& brush, TTextFile& file, const TReadContext& context);
bool ReadOldBrushBlock(TQBrush& brush, TTextFile& file, const TReadContext& context);

// A count line of a level or group file: its leading number, a negative one read as 0. More
// items than the lines left could hold (each takes `linesEach` at least) means damage.
int ReadCount(TTextFile& file, int linesEach = 1);
// Refuses a damaged level or group file, naming it and the line just read.
[[noreturn]] void LevelFileDamaged(const TTextFile& file, const std::string& why);

} // namespace vantor1
