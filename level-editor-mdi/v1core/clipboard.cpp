/*
 * Keeps one deep copy of a brush, entity or group and makes new copies of it on demand. Copy
 * detaches the stored copy from any parent and remembers the source parent only by address. For
 * entities and groups it also keeps the link names that are both targeted and defined inside the
 * copy. Paste and PasteInto build a copy through makeCopy, shifted by offsetFor and optionally
 * with fresh link names, and insert it. A copy that leaves the world is taken back out; otherwise
 * it is shown in the tree and the map is marked modified. Paste advances the step count that Copy
 * resets, while PasteInto only reads it.
 */
#include "level-editor-mdi/v1core/clipboard.h"

#include "level-editor/common/vcore/numbers.h"

#include <algorithm>

namespace vantor1 {

using namespace vantor;

void TQClipBoard::Copy(const TQMovable& object)
{
    // Any other kind leaves the clipboard and the paste steps unchanged.
    switch (KindOf(&object)) {
    case TMovableKind::Brush: {
        const auto& brush = static_cast<const TQBrush&>(object);
        content_.reset(CopyBrush(brush));
        break;
    }
    case TMovableKind::Entity: {
        auto copy = std::make_unique<TQEntity>();
        copy->Assign(static_cast<const TQEntity&>(object));
        linkNames_.clear();
        definedNames_.clear();
        // Links are gathered from the source object into two lists, targets and target names,
        // which keepInnerLinks then pairs up.
        static_cast<const TQEntity&>(object).CollectTargets(linkNames_, definedNames_);
        keepInnerLinks();
        content_ = std::move(copy);
        break;
    }
    case TMovableKind::Group: {
        auto copy = std::make_unique<TQGroup>();
        copy->Assign(static_cast<const TQGroup&>(object));
        linkNames_.clear();
        definedNames_.clear();
        static_cast<const TQGroup&>(object).CollectTargets(linkNames_, definedNames_);
        keepInnerLinks();
        content_ = std::move(copy);
        break;
    }
    default:
        return;
    }
    // The content must never reach the copied object's parent, which may be freed later.
    content_->SetParent(nullptr);
    sourceParent_ = object.Parent();
    // Reset so that the first Paste after a Copy uses offset step 1.
    pasteCount_ = 0;
}

// Keeps only the targets whose name is defined by some target name inside the copy, in their order
// and with duplicates. Links to objects outside the copy keep their names when pasted. The defined
// names are not needed afterwards.
void TQClipBoard::keepInnerLinks()
{
    auto has = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    std::vector<std::string> links;
    for (const std::string& l : linkNames_)
        if (has(definedNames_, l))
            links.push_back(l);
    linkNames_ = std::move(links);
    definedNames_.clear();
}

void TQClipBoard::BuildRenameMap(const TQMap& map)
{
    newNames_.clear();
    const std::vector<std::string> used = map.CollectTargetNames();
    // One new name per kept link, in the same order, so RenameTargets can pair linkNames_ with
    // newNames_.
    for (const std::string& link : linkNames_) {
        std::string base = link;
        std::int64_t k = 0;
        // The last four characters (the whole name when shorter) count on; a shorter name
        // keeps its text as the base.
        const std::int32_t tail = StrToIntDef(link.substr(link.size() > 4 ? link.size() - 4 : 0), 0);
        // Example: "door0007" gives tail 7 and base "door", so candidates start at "door0008".
        // "lift" gives tail 0 and tries "lift0001". "12" gives tail 12 but keeps "12" as its base,
        // so it tries "120013".
        if (tail != 0) {
            k = tail;
            if (link.size() >= 4)
                base = link.substr(0, link.size() - 4);
        }
        std::string candidate;
        // Stops at the first name not in use, or once k reaches 100000000, keeping the last
        // candidate.
        do {
            ++k;
            std::string digits = "0000" + std::to_string(k);
            candidate = base + digits.substr(digits.size() - 4);
        } while (std::find(used.begin(), used.end(), candidate) != used.end() && k < 100000000);
        newNames_.push_back(candidate);
    }
}

TVec3 TQClipBoard::offsetFor(int n) const
{
    // A non-additive paste lands at the copied object's own origin.
    if (!additive)
        return {0, 0, 0};
    // Step n is clamped to at least 1, so a PasteInto before any Paste still shifts by one offset.
    // With offset (16, 16, 0), the third Paste lands 48, 48, 0 away from the source.
    const double f = std::max(1, n);
    return ScaleVector(pasteOffset_, f);
}

std::unique_ptr<TQMovable> TQClipBoard::makeCopy(const TQMap& map, const TVec3& t)
{
    std::unique_ptr<TQMovable> copy;
    switch (KindOf(content_.get())) {
    case TMovableKind::Brush:
        copy.reset(CopyBrush(static_cast<const TQBrush&>(*content_)));
        break;
    case TMovableKind::Entity: {
        auto e = std::make_unique<TQEntity>();
        e->Assign(static_cast<const TQEntity&>(*content_));
        // The rename map is rebuilt against the map for each copy, so names placed by earlier
        // pastes are already in use and are skipped.
        if (renameTargets) {
            BuildRenameMap(map);
            e->RenameTargets(linkNames_, newNames_);
        }
        copy = std::move(e);
        break;
    }
    case TMovableKind::Group: {
        auto g = std::make_unique<TQGroup>();
        g->Assign(static_cast<const TQGroup&>(*content_));
        if (renameTargets) {
            BuildRenameMap(map);
            g->RenameTargets(linkNames_, newNames_);
        }
        copy = std::move(g);
        break;
    }
    default:
        return nullptr;
    }
    copy->SetOrigin(VectorAdd(copy->Origin(), t));
    return copy;
}

void TQClipBoard::show(TQMap& map, TQMovable* object, TQMovable* parent)
{
    if (map.Tree()) {
        // The new object goes under its parent's tree node, or under the root for a top-level
        // object.
        TTreeNodeRef* node = parent ? parent->TreeNode() : map.RootNode();
        object->AddToTree(*map.Tree(), node, true);
    }
    map.SetModified(true);
}

// A copy that would leave the world is taken out again and freed: nothing is added, and
// Refusal() names the corner, as for a typed value.
bool TQClipBoard::takeBackOutside(TQMap& map, TQMovable* object)
{
    const std::string where = LeavesWorld(*object);
    if (where.empty())
        return false;
    refusal_ = "Refused: " + where + ", outside the world (-4096 to 4096 on each axis).";
    TQMovable* parent = object->Parent();
    switch (KindOf(object)) {
    case TMovableKind::Brush:
        // Here a brush's parent is an entity or a group, because every paste path places brushes
        // only in one of those.
        if (KindOf(parent) == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->Brushes().Remove(static_cast<TQBrush*>(object));
        else
            static_cast<TQGroup*>(parent)->Brushes().Remove(static_cast<TQBrush*>(object));
        break;
    case TMovableKind::Entity:
        if (parent)
            static_cast<TQGroup*>(parent)->Entities().Remove(static_cast<TQEntity*>(object));
        else
            map.Entities().Remove(static_cast<TQEntity*>(object));
        break;
    default:
        if (parent)
            static_cast<TQGroup*>(parent)->Groups().Remove(static_cast<TQGroup*>(object));
        else
            map.Groups().Remove(static_cast<TQGroup*>(object));
        break;
    }
    // Freed after removal, so the caller returns nothing and must not use the pointer.
    delete object;
    return true;
}

TQMovable* TQClipBoard::Paste(TQMap& map)
{
    refusal_.clear();
    if (!content_)
        return nullptr;
    // Advanced before the copy is made, so the first Paste is shifted by one step.
    ++pasteCount_;
    auto copy = makeCopy(map, offsetFor(pasteCount_));
    if (!copy)
        return nullptr;
    // The copied object's parent, when it is still in the map (found by address among live objects).
    TQMovable* parent = nullptr;
    // Contains first proves that the address still belongs to a live object before it is compared.
    // The search covers top-level entities, then every nested group and the entities inside it.
    if (sourceParent_ && map.Contains(sourceParent_)) {
        for (TQEntity* e : map.Entities())
            if (e == sourceParent_)
                parent = e;
        std::vector<TQGroup*> open(map.Groups().begin(), map.Groups().end());
        while (!parent && !open.empty()) {
            TQGroup* g = open.back();
            open.pop_back();
            if (g == sourceParent_) {
                parent = g;
                break;
            }
            for (TQEntity* e : g->Entities())
                if (e == sourceParent_)
                    parent = e;
            for (TQGroup* s : g->Groups())
                open.push_back(s);
        }
    }
    TQMovable* result = copy.get();
    switch (KindOf(copy.get())) {
    case TMovableKind::Brush: {
        auto* b = static_cast<TQBrush*>(copy.release());
        // A brush whose source parent is gone goes into worldspawn; when there is no worldspawn,
        // the copy is freed and nothing is pasted.
        if (parent && KindOf(parent) == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->AddBrush(b);
        else if (parent && KindOf(parent) == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->AddBrush(b);
        else if (TQEntity* world = map.Worldspawn()) {
            world->AddBrush(b);
            parent = world;
        } else {
            delete b;
            return nullptr;
        }
        break;
    }
    case TMovableKind::Entity: {
        auto* e = static_cast<TQEntity*>(copy.release());
        if (parent && KindOf(parent) == TMovableKind::Group) {
            static_cast<TQGroup*>(parent)->AddEntity(e);
        } else {
            // An entity or group whose source parent was an entity, or is gone, goes to the top
            // level. Parent becomes null so that show uses the root node.
            parent = nullptr;
            map.AddEntity(e);
        }
        break;
    }
    default: {
        auto* g = static_cast<TQGroup*>(copy.release());
        if (parent && KindOf(parent) == TMovableKind::Group) {
            static_cast<TQGroup*>(parent)->AddGroup(g);
        } else {
            parent = nullptr;
            map.AddGroup(g);
        }
        break;
    }
    }
    if (takeBackOutside(map, result)) {
        // The refused step is given back, so the next Paste tries the same offset again.
        --pasteCount_;
        return nullptr;
    }
    show(map, result, parent);
    return result;
}

TQMovable* TQClipBoard::PasteInto(TQMap& map, TQMovable* target)
{
    refusal_.clear();
    if (!content_)
        return nullptr;
    const TMovableKind kind = KindOf(content_.get());
    const TMovableKind targetKind = KindOf(target);
    // Brushes need an entity or a group as target; entities and groups need a group, or no target
    // for the top level.
    const bool fits = kind == TMovableKind::Brush
                          ? (targetKind == TMovableKind::Entity || targetKind == TMovableKind::Group)
                          : (!target || targetKind == TMovableKind::Group);
    if (!fits)
        return nullptr;
    auto copy = makeCopy(map, offsetFor(pasteCount_));
    if (!copy)
        return nullptr;
    TQMovable* result = copy.get();
    if (kind == TMovableKind::Brush) {
        auto* b = static_cast<TQBrush*>(copy.release());
        if (targetKind == TMovableKind::Entity)
            static_cast<TQEntity*>(target)->AddBrush(b);
        else
            static_cast<TQGroup*>(target)->AddBrush(b);
    } else if (kind == TMovableKind::Entity) {
        auto* e = static_cast<TQEntity*>(copy.release());
        if (target)
            static_cast<TQGroup*>(target)->AddEntity(e);
        else
            map.AddEntity(e);
    } else {
        auto* g = static_cast<TQGroup*>(copy.release());
        if (target)
            static_cast<TQGroup*>(target)->AddGroup(g);
        else
            map.AddGroup(g);
    }
    if (takeBackOutside(map, result))
        return nullptr;
    show(map, result, target);
    return result;
}

} // namespace vantor1
