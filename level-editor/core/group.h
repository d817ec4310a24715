#pragma once
// A movable unit of brushes, entities and further groups. A group's scale is the size of the
// box that frames it: 64 in an axis keeps its members' size in that axis.
#include "level-editor/core/entity.h"

namespace vantor {

class TProjectWindow;

class TQGroup : public TQMovable {
public:
    TQGroup();
    ~TQGroup() override;

    TMovableKind Kind() const override { return TMovableKind::Group; }

    // Used on a new, empty group.
    void Assign(const TQGroup& source);
    // Frees the group's own brushes and entities (its sub-groups stay).
    void ClearMembers();

    int GroupCount() const { return groups_.Count(); }
    TQGroup* GetGroup(int index) const { return groups_.Get(index); }
    int EntityCount() const { return entities_.Count(); }
    TQEntity* GetEntity(int index) const { return entities_.Get(index); }
    int BrushCount() const { return brushes_.Count(); }
    TQBrush* GetBrush(int index) const { return brushes_.GetBrush(index); }
    TQBrushList& Brushes() { return brushes_; }
    const TQBrushList& Brushes() const { return brushes_; }
    // The group owns what it is given.
    void AddBrush(TQBrush* brush);
    void AddEntity(TQEntity* entity);
    void AddGroup(TQGroup* group);
    // Out of the lists, not freed.
    void RemoveBrush(TQBrush* brush) { brushes_.Remove(brush); }
    void RemoveEntity(TQEntity* entity) { entities_.Remove(entity); }
    void RemoveGroup(TQGroup* group) { groups_.Remove(group); }

    void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;
    void SetOrigin(const TVec3& v) override;
    // Each component below 1 becomes 1.
    void SetScale(const TVec3& v) override;
    void SetRotation(const TVec3& v) override;
    void SetVisible(bool visible) override;
    TTreeNodeRef* AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort) override;
    bool CanMoveTo(const TQMovable* target) const override;
    void SetChanged(bool changed);
    void SetFollower(TQMovable* follower);
    TQMovable* Follower() const { return follower_; }

    void DrawShaded(const TDrawData& data);
    void DrawTextured(const TDrawData& data);
    void PickNearest(TCamera& camera, std::int32_t x, std::int32_t y, double& bestDistance, TQMovable*& bestObject);
    void NearestTo(const TVec3& point, TQMovable*& bestObject, double& bestDistance);
    bool Contains(const TQMovable* object) const;
    bool PlayerStartOrigin(TVec3& point);
    bool PlayerStartAngle(std::int32_t& angle) const;
    void CollectTextures(std::vector<std::string>& list) const;
    void SetAllTextures(const std::string& name);
    void ReplaceTexture(const std::string& oldName, const std::string& newName);
    void CountTextureUse(TTextureUsageList& list) const;
    void CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const;
    void RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames);
    void SubtractBrushes() { brushes_.ApplySubtraction(); }
    void Check(TCheckReport& report, TIntegrityChecker& checker, bool visibleOnly);

    // The group block of a level project and its readers (current and earlier layout).
    void WriteBlock(TTextFile& file);
    void ReadBlock(TLevelReader& reader);
    void ReadOldBlock(TLevelReader& reader);
    // A group library file: the header line and one block. Loading puts the group at (0, 0, 0);
    // a damaged file raises Exception and leaves the group as it was.
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName, TProjectWindow* window = nullptr);
    // Map source: the group's brushes (its own, then its sub-groups'), or its entities.
    void ExportBrushes(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game);
    void ExportEntities(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game);

private:
    void refreshTreeImage();
    void drawFaces(const TDrawData& data, bool textured);

    TMyList<TQGroup> groups_;
    TMyList<TQEntity> entities_;
    TQBrushList brushes_;
    TQMovable* follower_ = nullptr;
};

} // namespace vantor
