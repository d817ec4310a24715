/*
 * Implements the group as a tree of owned sub-groups, entities and brushes, where most operations
 * recurse through the tree and forward to each member. The transform setters first change the
 * group. They then copy the new value to a follower, if one is set, and mark the whole subtree
 * changed. Visibility, tree display, drawing, picking, texture and target queries walk the same
 * subtree, each in its own fixed order of members. Assign builds a deep copy out of fresh objects
 * and hands each one to an Add method, which sets its parent and takes ownership.
 */
#include "level-editor/core/group.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/frame.h"
#include "level-editor/common/draw/core/fgbuffer.h"

#include <memory>

namespace vantor {

TQGroup::TQGroup()
{
    className_ = "group";
    // A scale of 64 in every axis frames the members at their own size. Each of these setters also
    // calls SetChanged, and follower_ is still null here, so nothing is mirrored.
    SetScale({64, 64, 64});
    SetRotation({0, 0, 0});
    SetOrigin({0, 0, 0});
}

TQGroup::~TQGroup() = default;

void TQGroup::ClearMembers()
{
    brushes_.Clear();
    entities_.Clear();
}

void TQGroup::Assign(const TQGroup& source)
{
    // Without this guard, ClearMembers would free the source's own brushes and entities before
    // they could be copied.
    if (&source == this)
        return;
    // Only brushes and entities are freed. Sub-groups already present stay and end up beside the
    // copies, which is why Assign expects an empty group.
    ClearMembers();
    className_ = source.className_;
    parent_ = source.parent_;
    name_ = source.name_;
    SetScale(source.scale_);
    SetRotation(source.rotation_);
    SetOrigin(source.origin_);
    SetVisible(source.visible_);
    for (const TQGroup* g : source.groups_) {
        // The unique_ptr frees the copy if Assign on it throws. Ownership passes to this group
        // only at AddGroup.
        auto copy = std::make_unique<TQGroup>();
        copy->Assign(*g);
        AddGroup(copy.release());
    }
    for (const TQBrush* b : source.brushes_)
        AddBrush(CopyBrush(*b));
    for (const TQEntity* e : source.entities_) {
        auto copy = std::make_unique<TQEntity>();
        copy->Assign(*e);
        AddEntity(copy.release());
    }
}

void TQGroup::AddBrush(TQBrush* brush)
{
    // The parent link and the changed flag are set before the brush joins the list that owns it.
    brush->SetParent(this);
    brush->SetChanged(true);
    brushes_.Add(brush);
}

void TQGroup::AddEntity(TQEntity* entity)
{
    entity->SetParent(this);
    entities_.Add(entity);
}

void TQGroup::AddGroup(TQGroup* group)
{
    group->SetParent(this);
    groups_.Add(group);
}

// Recurses so the flag reaches every nested group, brush and entity, not only the direct members.
void TQGroup::SetChanged(bool changed)
{
    changed_ = changed;
    for (TQGroup* g : groups_)
        g->SetChanged(changed);
    for (TQBrush* b : brushes_)
        b->SetChanged(changed);
    for (TQEntity* e : entities_)
        e->SetChanged(changed);
}

void TQGroup::SetOrigin(const TVec3& v)
{
    TQMovable::SetOrigin(v);
    // The follower gets the stored origin_ rather than v, so it matches whatever the base setter
    // kept.
    if (follower_)
        follower_->SetOrigin(origin_);
    SetChanged(true);
}

void TQGroup::SetScale(const TVec3& v)
{
    // Example: {0.5, 64, -3} becomes {1, 64, 1}. The follower receives this clamped vector, not
    // the one passed in.
    auto atLeast1 = [](double c) { return c >= 1.0 ? c : 1.0; };
    TVec3 s{atLeast1(v.x), atLeast1(v.y), atLeast1(v.z)};
    TQMovable::SetScale(s);
    if (follower_)
        follower_->SetScale(s);
    SetChanged(true);
}

void TQGroup::SetRotation(const TVec3& v)
{
    TQMovable::SetRotation(v);
    if (follower_)
        follower_->SetRotation(v);
    SetChanged(true);
}

void TQGroup::refreshTreeImage()
{
    // A group not yet placed in a tree has no node. AddToTree calls this again once treeNode_ is
    // set.
    if (!treeNode_)
        return;
    // Image 1 is used for a visible group and image 5 for a hidden one, for both the normal and
    // the selected state.
    int image = visible_ ? 1 : 5;
    treeNode_->SetImageIndex(image);
    treeNode_->SetSelectedIndex(image);
}

void TQGroup::SetVisible(bool visible)
{
    TQMovable::SetVisible(visible);
    refreshTreeImage();
    for (TQGroup* g : groups_)
        g->SetVisible(visible);
    for (TQBrush* b : brushes_)
        b->SetVisible(visible);
    for (TQEntity* e : entities_)
        e->SetVisible(visible);
}

TTreeNodeRef* TQGroup::AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort)
{
    // BeginUpdate is matched by EndUpdate on both the normal and the exception path, so a throwing
    // member cannot leave the tree locked.
    tree.BeginUpdate();
    TTreeNodeRef* node = nullptr;
    try {
        node = tree.AddChildObject(parentNode, name_, this);
        treeNode_ = node;
        refreshTreeImage();
        // Children are added with sort off. Only the outermost call sorts, and it sorts the
        // children of parentNode, which places this group among its siblings.
        for (TQGroup* g : groups_)
            g->AddToTree(tree, node, false);
        for (TQEntity* e : entities_)
            e->AddToTree(tree, node, false);
        for (TQBrush* b : brushes_)
            b->AddToTree(tree, node, false);
        if (sort)
            tree.SortChildren(parentNode);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return node;
}

// A null target gives false. Any object that is not a group is refused as a destination.
bool TQGroup::CanMoveTo(const TQMovable* target) const { return target && target->Kind() == TMovableKind::Group; }

void TQGroup::SetFollower(TQMovable* follower)
{
    follower_ = follower;
    // A null follower simply detaches. A new follower is first set to the group's current scale,
    // rotation and origin, with shear reset to zero.
    if (!follower_)
        return;
    follower_->SetScale(scale_);
    follower_->SetRotation(rotation_);
    follower_->SetOrigin(origin_);
    follower_->SetShear({0, 0, 0});
}

void TQGroup::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // The origin cross is drawn only for a visible group with a non-default colour.
    if (colour != kDefaultColour && visible_) {
        buffer.SetColor(static_cast<std::uint32_t>(colour));
        DrawOriginCross(camera, GetAbsoluteOrigin(), buffer);
    }
    for (TQGroup* g : groups_)
        g->Draw(camera, colour, buffer);
    // Sub-groups get the colour unchanged, but brushes and entities keep it only when it is the
    // selected-object colour. Any other colour reaches them as kDefaultColour.
    const std::int32_t members =
        colour == static_cast<std::int32_t>(DrawSettings().colors.SelectedObject) ? colour : kDefaultColour;
    for (TQBrush* b : brushes_)
        b->Draw(camera, members, buffer);
    for (TQEntity* e : entities_)
        e->Draw(camera, members, buffer);
}

void TQGroup::drawFaces(const TDrawData& data, bool textured)
{
    for (TQGroup* g : groups_)
        g->drawFaces(data, textured);
    for (TQBrush* b : brushes_) {
        if (textured)
            b->DrawTextured(data);
        else
            b->DrawShaded(data);
    }
    for (TQEntity* e : entities_) {
        if (textured)
            e->DrawTextured(data);
        else
            e->DrawShaded(data);
    }
}

void TQGroup::DrawShaded(const TDrawData& data) { drawFaces(data, false); }
void TQGroup::DrawTextured(const TDrawData& data) { drawFaces(data, true); }

void TQGroup::PickNearest(TCamera& camera, std::int32_t x, std::int32_t y, double& bestDistance,
                          TQMovable*& bestObject)
{
    // bestDistance and bestObject act as one running minimum across the whole subtree. Entities
    // are tried first, then sub-groups, then brushes, and brushes take their arguments in a
    // different order.
    for (TQEntity* e : entities_)
        e->PickNearest(camera, x, y, bestDistance, bestObject);
    for (TQGroup* g : groups_)
        g->PickNearest(camera, x, y, bestDistance, bestObject);
    for (TQBrush* b : brushes_)
        b->PickNearest(camera, bestDistance, bestObject, x, y);
}

void TQGroup::NearestTo(const TVec3& point, TQMovable*& bestObject, double& bestDistance)
{
    // Only entities and sub-groups are searched, so a group's own brushes never become the nearest
    // object here.
    for (TQEntity* e : entities_)
        e->NearestTo(point, bestObject, bestDistance);
    for (TQGroup* g : groups_)
        g->NearestTo(point, bestObject, bestDistance);
}

bool TQGroup::Contains(const TQMovable* object) const
{
    if (!object)
        return false;
    // The group counts as containing itself. The search then goes down through sub-groups,
    // entities and the group's own brushes.
    if (object == this)
        return true;
    for (const TQGroup* g : groups_)
        if (g->Contains(object))
            return true;
    for (const TQEntity* e : entities_)
        if (e->Contains(object))
            return true;
    for (const TQBrush* b : brushes_)
        if (b->IsObject(object))
            return true;
    return false;
}

bool TQGroup::PlayerStartOrigin(TVec3& point)
{
    // The first match wins, so a player start among this group's entities takes precedence over
    // one in a sub-group.
    for (TQEntity* e : entities_)
        if (e->PlayerStartOrigin(point))
            return true;
    for (TQGroup* g : groups_)
        if (g->PlayerStartOrigin(point))
            return true;
    return false;
}

bool TQGroup::PlayerStartAngle(std::int32_t& angle) const
{
    for (const TQEntity* e : entities_)
        if (e->PlayerStartAngle(angle))
            return true;
    for (const TQGroup* g : groups_)
        if (g->PlayerStartAngle(angle))
            return true;
    return false;
}

void TQGroup::CollectTextures(std::vector<std::string>& list) const
{
    for (const TQEntity* e : entities_)
        e->CollectTextures(list);
    for (const TQGroup* g : groups_)
        g->CollectTextures(list);
    for (const TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i) {
            const std::string& t = b->GetPlane(i)->Texture();
            // A texture name is added only if the list does not already hold it. Example: list
            // {"a"} and planes "a", "b", "a" give {"a", "b"}.
            bool known = false;
            for (const std::string& s : list)
                if (s == t) {
                    known = true;
                    break;
                }
            if (!known)
                list.push_back(t);
        }
}

void TQGroup::SetAllTextures(const std::string& name)
{
    for (TQBrush* b : brushes_)
        b->SetAllTextures(name);
    for (TQEntity* e : entities_)
        e->SetAllTextures(name);
    for (TQGroup* g : groups_)
        g->SetAllTextures(name);
}

void TQGroup::ReplaceTexture(const std::string& oldName, const std::string& newName)
{
    for (TQGroup* g : groups_)
        g->ReplaceTexture(oldName, newName);
    for (TQEntity* e : entities_)
        e->ReplaceTexture(oldName, newName);
    brushes_.ReplaceTexture(oldName, newName);
}

void TQGroup::CountTextureUse(TTextureUsageList& list) const
{
    for (const TQGroup* g : groups_)
        g->CountTextureUse(list);
    for (const TQEntity* e : entities_)
        e->CountTextureUse(list);
    brushes_.FillTextureUsage(list);
}

void TQGroup::CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const
{
    for (const TQGroup* g : groups_)
        g->CollectTargets(targets, names);
    for (const TQEntity* e : entities_)
        e->CollectTargets(targets, names);
}

void TQGroup::RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames)
{
    for (TQGroup* g : groups_)
        g->RenameTargets(oldNames, newNames);
    for (TQEntity* e : entities_)
        e->RenameTargets(oldNames, newNames);
}

void TQGroup::Check(TCheckReport& report, TIntegrityChecker& checker, bool visibleOnly)
{
    // Members are checked whatever the group's own visibility, and each applies visibleOnly
    // itself. Only the group's own entry below is skipped for a hidden group when visibleOnly is
    // set.
    for (TQBrush* b : brushes_)
        b->CheckTextures(checker, visibleOnly);
    for (TQEntity* e : entities_)
        e->Check(report, checker, visibleOnly);
    for (TQGroup* g : groups_)
        g->Check(report, checker, visibleOnly);
    if (visibleOnly && !visible_)
        return;
    if (brushes_.AllNegative())
        report.push_back({"group contains all negative brushes", this});
}

} // namespace vantor
