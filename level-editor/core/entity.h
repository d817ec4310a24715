#pragma once
// One object of the game: a point entity or a brush entity with its brushes, its key/value
// attributes and the bounds box its template gives it.
#include "level-editor/core/brushlist.h"
#include "level-editor/common/vcore/checker.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor {

class TQEntity;
class TTextFile;
class TLevelReader;
struct TMapSourceGame;

class TQAttribute {
public:
    TQAttribute() = default;
    TQAttribute(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}
    void Assign(const TQAttribute& source)
    {
        key = source.key;
        value = source.value;
    }
    // Appends the key/value line of map source, unless key or value is empty or the key is "origin".
    void ExportToFile(std::vector<std::string>& lines) const;

    std::string key;
    std::string value;
    TQEntity* entity = nullptr;
};

// What the map objects need of the entity templates of the current game.
class TEntityClassSource {
public:
    virtual ~TEntityClassSource() = default;
    virtual bool HasTemplate(const std::string& className) const = 0;
    // Gives the entity the class with the template's bounds, flags and default attributes.
    virtual void AssignClass(TQEntity& entity, const std::string& className) const = 0;
    // Bounds and the two flags from the template of the entity's class; none gives no box and
    // both flags off. The attributes are not touched.
    virtual void ApplyTemplate(TQEntity& entity) const;
};

// The entity templates of the current game (none until a game is selected).
void SetEntityClassSource(const TEntityClassSource* source);
const TEntityClassSource* EntityClassSource();

class TQEntity : public TQMovable {
public:
    TQEntity();
    ~TQEntity() override;

    TMovableKind Kind() const override { return TMovableKind::Entity; }

    void Assign(const TQEntity& source);

    int AttributeCount() const { return attributes_.Count(); }
    TQAttribute* GetAttribute(int index) const { return attributes_.Get(index); }
    // The value of an attribute of the same key (ignoring case) is replaced; otherwise a copy is
    // added. The given attribute stays the caller's. The attribute's index.
    int AddAttribute(const TQAttribute& attribute);
    // Takes the attribute itself, without looking for its key.
    int InsertAttribute(TQAttribute* attribute);
    void ApplySpecialKey(TQAttribute& attribute);
    void DeleteAttribute(int index);
    void ClearAttributes() { attributes_.Clear(); }
    // The value of the first attribute of that key (lower case, compared exactly); none gives nullptr.
    const TQAttribute* FindAttribute(const std::string& key) const;
    std::int32_t GetAngle() const;
    void SetAngleAttribute(std::int32_t angle);
    std::int32_t SpawnFlags() const;
    std::string DisplayName() const { return name_.empty() ? className_ : name_; }

    int BrushCount() const { return brushes_.Count(); }
    TQBrush* GetBrush(int index) const { return brushes_.GetBrush(index); }
    void AddBrush(TQBrush* brush);
    void RemoveBrush(TQBrush* brush) { brushes_.Remove(brush); }
    TQBrushList& Brushes() { return brushes_; }
    const TQBrushList& Brushes() const { return brushes_; }
    void CenterOnBrushes();
    void SetAllTextures(const std::string& name);
    void ReplaceTexture(const std::string& oldName, const std::string& newName)
    {
        brushes_.ReplaceTexture(oldName, newName);
    }
    void CollectTextures(std::vector<std::string>& list) const;
    void CountTextureUse(TTextureUsageList& list) const { brushes_.FillTextureUsage(list); }
    void SubtractBrushes() { brushes_.ApplySubtraction(); }

    void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;
    void SetOrigin(const TVec3& v) override;
    void SetVisible(bool visible) override;
    TTreeNodeRef* AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort) override;
    bool CanMoveTo(const TQMovable* target) const override;

    void SetAngle(std::int32_t angle);
    static TVec3 AngleToRotation(std::int32_t angle);
    void SetFollower(TQMovable* follower);
    TQMovable* Follower() const { return follower_; }
    void SetChanged(bool changed);
    void SetBounds(const TVec3& min, const TVec3& max);
    TQBrush* BoundsBox() const { return box_.get(); }
    const TVec3& BoxCentre() const { return boxCentre_; }
    const TVec3& BoundMin() const { return boundMin_; }
    const TVec3& BoundMax() const { return boundMax_; }
    bool BrushEntity() const { return brushEntity_; }
    void SetBrushEntity(bool on) { brushEntity_ = on; }
    bool ExportOrigin() const { return exportOrigin_; }
    void SetExportOrigin(bool on) { exportOrigin_ = on; }

    void DrawShaded(const TDrawData& data);
    void DrawTextured(const TDrawData& data);
    void PickNearest(TCamera& camera, std::int32_t x, std::int32_t y, double& bestDistance, TQMovable*& bestObject);
    void NearestTo(const TVec3& point, TQMovable*& bestObject, double& bestDistance);

    bool Contains(const TQMovable* object) const;
    bool PlayerStartOrigin(TVec3& point);
    bool PlayerStartAngle(std::int32_t& angle) const;
    void CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const;
    void RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames);
    void Check(TCheckReport& report, TIntegrityChecker& checker, bool visibleOnly);

    // The entity block of a level project and its readers (current and earlier layout).
    void WriteBlock(TTextFile& file);
    void ReadBlock(TLevelReader& reader);
    void ReadOldBlock(TLevelReader& reader);
    // The entity as map source: attributes, origin line and brushes.
    void ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game);
    void WriteMapOrigin(std::vector<std::string>& lines);
    // The entity as an entity template file (profile layout "EntDef").
    void SaveTemplate(const std::string& fileName) const;

private:
    bool isPlayerStart() const;
    void refreshTreeImage();
    void drawFaces(const TDrawData& data, bool textured);

    TQBrushList brushes_;
    TMyList<TQAttribute> attributes_;
    std::unique_ptr<TQBrush> box_;
    TVec3 boxCentre_{0, 0, 0};
    TVec3 boundMin_{0, 0, 0};
    TVec3 boundMax_{0, 0, 0};
    TQMovable* follower_ = nullptr;
    bool brushEntity_ = false;
    bool exportOrigin_ = false;
};

} // namespace vantor
