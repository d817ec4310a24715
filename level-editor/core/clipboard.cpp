/*
 * Keeps one deep copy of a brush, entity or group and turns it into new objects in a map. Copy
 * stores the content without a parent and, for entities and groups, the trigger names that are
 * both linked from and defined inside the copy. Each paste makes a fresh copy, steps it with
 * nextTransform and may rename its inner links through BuildRenameMap. It then hooks the copy
 * under a live parent or the map, and either takes it back when it leaves the world or puts it in
 * the tree and marks the map modified. pasteCount_ drives the stepping and restarts at 0 on every
 * Copy.
 */
#include "level-editor/core/clipboard.h"

#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include <algorithm>
#include <cmath>

namespace vantor {

namespace {
bool holds(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool findIn(TQGroup& g, const TQMovable* object, TQMovable*& found);

// An entity is matched by address only, and its brushes are never candidates.
bool findIn(TQEntity& e, const TQMovable* object, TQMovable*& found)
{
    if (&e == object) {
        found = &e;
        return true;
    }
    return false;
}

bool findIn(TQGroup& g, const TQMovable* object, TQMovable*& found)
{
    if (&g == object) {
        found = &g;
        return true;
    }
    // Searched depth first: subgroups come before the group's own entities.
    for (int i = 0; i < g.GroupCount(); ++i)
        if (findIn(*g.GetGroup(i), object, found))
            return true;
    for (int i = 0; i < g.EntityCount(); ++i)
        if (findIn(*g.GetEntity(i), object, found))
            return true;
    return false;
}

// The entity or group of the map at that address, or none.
TQMovable* liveObject(TQMap& map, const TQMovable* object)
{
    if (!object)
        return nullptr;
    TQMovable* found = nullptr;
    // Only addresses are compared, so an object that may already be freed is never dereferenced
    // before a match shows it is live.
    for (int i = 0; i < map.EntityCount(); ++i)
        if (findIn(*map.GetEntity(i), object, found))
            return found;
    for (int i = 0; i < map.GroupCount(); ++i)
        if (findIn(*map.GetGroup(i), object, found))
            return found;
    return nullptr;
}

} // namespace

void TQClipBoard::SetPasteScale(const TVec3& v)
{
    // For example, (2, 0, -1) becomes (2, 1, 1).
    auto positive = [](double c) { return c > 0 ? c : 1.0; };
    pasteScale_ = {positive(v.x), positive(v.y), positive(v.z)};
}

void TQClipBoard::Copy(const TQMovable& object)
{
    switch (object.Kind()) {
    case TMovableKind::Brush: {
        content_.reset(CopyBrush(static_cast<const TQBrush&>(object)));
        // Each new content restarts the paste steps, so the first paste after a copy is step 1.
        pasteCount_ = 0;
        break;
    }
    case TMovableKind::Entity: {
        const auto& source = static_cast<const TQEntity&>(object);
        auto copy = std::make_unique<TQEntity>();
        copy->Assign(source);
        content_ = std::move(copy);
        pasteCount_ = 0;
        linkNames_.clear();
        definedNames_.clear();
        // Names are collected lower-cased, and keepInnerLinks then drops the links that point
        // outside the copy.
        source.CollectTargets(linkNames_, definedNames_);
        keepInnerLinks();
        break;
    }
    case TMovableKind::Group: {
        const auto& source = static_cast<const TQGroup&>(object);
        auto copy = std::make_unique<TQGroup>();
        copy->Assign(source);
        content_ = std::move(copy);
        pasteCount_ = 0;
        linkNames_.clear();
        definedNames_.clear();
        source.CollectTargets(linkNames_, definedNames_);
        keepInnerLinks();
        break;
    }
    default:
        // Any other kind leaves the previous content and its source parent in place.
        return;
    }
    // The content keeps no parent: a copy made after the parent is gone must not reach it.
    sourceParent_ = object.Parent();
    content_->SetParent(nullptr);
}

void TQClipBoard::keepInnerLinks()
{
    std::vector<std::string> links;
    // A link is kept only when the copy also defines it, such as a button targeting a door in the
    // same group. A link to an object outside the copy keeps pointing there after renaming.
    for (const std::string& l : linkNames_)
        if (holds(definedNames_, l))
            links.push_back(l);
    linkNames_ = std::move(links);
    definedNames_.clear();
}

void TQClipBoard::nextTransform()
{
    ++pasteCount_;
    if (additive) {
        // n is the number of this paste. With offset (16, 0, 0) and scale (2, 1, 1), the third
        // paste moves the copy by (48, 0, 0) and scales it by (8, 1, 1), and each step is measured
        // from the content, not from the previous paste.
        const double n = std::max(pasteCount_, 1);
        s_ = {std::pow(pasteScale_.x, n), std::pow(pasteScale_.y, n), std::pow(pasteScale_.z, n)};
        r_ = ScaleVector(pasteRotation_, n);
        t_ = ScaleVector(pasteOffset_, n);
    } else {
        // Without additive, every paste lands exactly on the content's own transform.
        s_ = {1, 1, 1};
        r_ = {0, 0, 0};
        t_ = {0, 0, 0};
    }
}

void TQClipBoard::transform(TQMovable& object) const
{
    // Entities take no scale, while rotation and offset are added for every kind.
    if (object.Kind() != TMovableKind::Entity) {
        const TVec3 s = object.Scale();
        object.SetScale({s.x * s_.x, s.y * s_.y, s.z * s_.z});
    }
    object.SetRotation(VectorAdd(object.Rotation(), r_));
    object.SetOrigin(VectorAdd(object.Origin(), t_));
}

void TQClipBoard::BuildRenameMap(const TQMap& map)
{
    newNames_.clear();
    std::vector<std::string> used;
    map.CollectTargetNames(used);
    // newNames_ lines up by index with linkNames_, which is how RenameTargets pairs them.
    for (const std::string& link : linkNames_) {
        std::string base = link;
        std::int64_t k = 0;
        // A four-character tail that reads as a nonzero number continues the count: "door0007"
        // gives base "door" and first tries "door0008". Otherwise the whole name is the base and
        // numbering starts at 1, so "lift" tries "lift0001" and "door0000" tries "door00000001".
        const std::string tail = link.size() >= 4 ? link.substr(link.size() - 4) : link;
        const std::int32_t number = StrToIntDef(tail, 0);
        if (number != 0) {
            k = number;
            base = link.size() >= 4 ? link.substr(0, link.size() - 4) : link;
        }
        std::string candidate;
        // Ten thousand numbers cycle through every four-digit tail: one more round finds none free.
        for (int tries = 0; tries < 20001; ++tries) {
            ++k;
            std::string digits = std::to_string(k);
            std::string padded = "0000" + digits;
            candidate = base + padded.substr(padded.size() - 4);
            if (!holds(used, candidate))
                break;
        }
        // If every try is taken, the last candidate is used as it stands.
        newNames_.push_back(candidate);
    }
}

std::unique_ptr<TQMovable> TQClipBoard::makeCopy(const TQMap& map)
{
    // The step advances before the copy is made, so the transform reflects the new paste count.
    nextTransform();
    switch (content_->Kind()) {
    case TMovableKind::Brush: {
        std::unique_ptr<TQMovable> copy(CopyBrush(static_cast<const TQBrush&>(*content_)));
        transform(*copy);
        return copy;
    }
    case TMovableKind::Entity: {
        auto copy = std::make_unique<TQEntity>();
        copy->Assign(static_cast<const TQEntity&>(*content_));
        transform(*copy);
        if (renameTargets) {
            // Built anew for each paste, since earlier pastes have added names the map now uses.
            BuildRenameMap(map);
            copy->RenameTargets(linkNames_, newNames_);
        }
        return copy;
    }
    case TMovableKind::Group: {
        auto copy = std::make_unique<TQGroup>();
        copy->Assign(static_cast<const TQGroup&>(*content_));
        transform(*copy);
        if (renameTargets) {
            BuildRenameMap(map);
            copy->RenameTargets(linkNames_, newNames_);
        }
        return copy;
    }
    default:
        // Null for a kind the clipboard does not copy, and the callers then return without
        // pasting.
        return nullptr;
    }
}

void TQClipBoard::place(TQMap& map, TQMovable* object, TTreeNodeRef* parentNode)
{
    if (TMapTree* tree = map.Tree()) {
        // Added to the tree with sorting, and the new node is selected when the tree returns one.
        TTreeNodeRef* node = object->AddToTree(*tree, parentNode, true);
        if (node)
            tree->SelectNode(node);
    }
    // Marked modified whether or not the map has a tree.
    map.SetModified(true);
}

// A copy that would leave the world is taken out again and freed: nothing is added, the map
// keeps its modified mark, the paste steps do not advance, and Refusal() names the corner, as
// for a typed value.
bool TQClipBoard::takeBackOutside(TQMap& map, TQMovable* object, bool wasModified)
{
    const std::string where = LeavesWorld(*object);
    if (where.empty())
        return false;
    refusal_ = "Refused: " + where + ", outside the world (-4096 to 4096 on each axis).";
    TQMovable* parent = object->Parent();
    switch (object->Kind()) {
    case TMovableKind::Brush:
        // A brush has an entity or group parent here, because both paste paths only keep a brush
        // they have handed to one.
        if (parent->Kind() == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->RemoveBrush(static_cast<TQBrush*>(object));
        else
            static_cast<TQGroup*>(parent)->RemoveBrush(static_cast<TQBrush*>(object));
        break;
    case TMovableKind::Entity:
        if (parent)
            static_cast<TQGroup*>(parent)->RemoveEntity(static_cast<TQEntity*>(object));
        else
            map.RemoveEntity(static_cast<TQEntity*>(object));
        break;
    default:
        if (parent)
            static_cast<TQGroup*>(parent)->RemoveGroup(static_cast<TQGroup*>(object));
        else
            map.RemoveGroup(static_cast<TQGroup*>(object));
        break;
    }
    delete object;
    // Undoes the step makeCopy took, so the next paste tries the same offset again.
    --pasteCount_;
    // Restores the mark read before the copy was made.
    map.SetModified(wasModified);
    return true;
}

TQMovable* TQClipBoard::Paste(TQMap& map)
{
    refusal_.clear();
    if (!content_)
        return nullptr;
    // Read before the copy is attached, so that takeBackOutside can restore it.
    const bool wasModified = map.Modified();
    std::unique_ptr<TQMovable> copy = makeCopy(map);
    if (!copy)
        return nullptr;
    // The parent is looked up among the map's live objects; only a match is used.
    TQMovable* parent = liveObject(map, sourceParent_);
    const bool parentInMap = parent != nullptr;
    TQMovable* result = copy.get();
    TTreeNodeRef* parentNode = nullptr;
    TMapTree* tree = map.Tree();
    switch (copy->Kind()) {
    case TMovableKind::Brush: {
        auto* brush = static_cast<TQBrush*>(copy.release());
        // A brush goes to its source parent if that is still in the map, else to the map's first
        // entity. With no entity at all it is freed and nothing is pasted.
        if (parentInMap && parent->Kind() == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->AddBrush(brush);
        else if (parentInMap && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->AddBrush(brush);
        else if (map.EntityCount() > 0)
            map.GetEntity(0)->AddBrush(brush);
        else {
            delete brush;
            return nullptr;
        }
        parentNode = brush->Parent() ? brush->Parent()->TreeNode() : nullptr;
        break;
    }
    case TMovableKind::Entity: {
        auto* entity = static_cast<TQEntity*>(copy.release());
        // Entities and groups go back into a live source group, otherwise to the map's top level
        // under the tree's first node.
        if (parentInMap && parent->Kind() == TMovableKind::Group) {
            static_cast<TQGroup*>(parent)->AddEntity(entity);
            parentNode = parent->TreeNode();
        } else {
            map.AddEntity(entity);
            parentNode = tree ? tree->FirstNode() : nullptr;
        }
        break;
    }
    case TMovableKind::Group: {
        auto* group = static_cast<TQGroup*>(copy.release());
        if (parentInMap && parent->Kind() == TMovableKind::Group) {
            static_cast<TQGroup*>(parent)->AddGroup(group);
            parentNode = parent->TreeNode();
        } else {
            map.AddGroup(group);
            parentNode = tree ? tree->FirstNode() : nullptr;
        }
        break;
    }
    default:
        // Returning here frees the copy through the unique_ptr that still owns it.
        return nullptr;
    }
    // The copy is checked once it hangs in the map, and a refused copy is unhooked and freed
    // there.
    if (takeBackOutside(map, result, wasModified))
        return nullptr;
    place(map, result, parentNode);
    return result;
}

TQMovable* TQClipBoard::PasteInto(TQMap& map, TQMovable* target)
{
    refusal_.clear();
    if (!content_)
        return nullptr;
    const bool wasModified = map.Modified();
    std::unique_ptr<TQMovable> copy = makeCopy(map);
    if (!copy)
        return nullptr;
    TQMovable* result = copy.get();
    TTreeNodeRef* parentNode = nullptr;
    TMapTree* tree = map.Tree();
    // A null target stands for the map's top level, where only entities and groups may go.
    const TMovableKind targetKind = target ? target->Kind() : TMovableKind::Other;
    switch (copy->Kind()) {
    case TMovableKind::Brush:
        // A brush needs an entity or group as target. Any other target returns before release, so
        // the unique_ptr frees the copy.
        if (targetKind == TMovableKind::Entity)
            static_cast<TQEntity*>(target)->AddBrush(static_cast<TQBrush*>(copy.release()));
        else if (targetKind == TMovableKind::Group)
            static_cast<TQGroup*>(target)->AddBrush(static_cast<TQBrush*>(copy.release()));
        else
            return nullptr;
        parentNode = target->TreeNode();
        break;
    case TMovableKind::Entity:
        if (!target) {
            map.AddEntity(static_cast<TQEntity*>(copy.release()));
            parentNode = tree ? tree->FirstNode() : nullptr;
        } else if (targetKind == TMovableKind::Group) {
            static_cast<TQGroup*>(target)->AddEntity(static_cast<TQEntity*>(copy.release()));
            parentNode = target->TreeNode();
        } else
            return nullptr;
        break;
    case TMovableKind::Group:
        if (!target) {
            map.AddGroup(static_cast<TQGroup*>(copy.release()));
            parentNode = tree ? tree->FirstNode() : nullptr;
        } else if (targetKind == TMovableKind::Group) {
            static_cast<TQGroup*>(target)->AddGroup(static_cast<TQGroup*>(copy.release()));
            parentNode = target->TreeNode();
        } else
            return nullptr;
        break;
    default:
        return nullptr;
    }
    if (takeBackOutside(map, result, wasModified))
        return nullptr;
    place(map, result, parentNode);
    return result;
}

} // namespace vantor
