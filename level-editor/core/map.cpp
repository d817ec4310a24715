/*
 * Keeps the editor's level document: top-level entities and groups, the current selection tied to
 * one sizing handle, the map tree's nodes, texture and target bookkeeping, picking and frame
 * drawing. Selection setters and ClearSelection go through attachHandle, which detaches the
 * previous follower before the handle moves, so at most one selected object follows the handle.
 * Walks over the content visit top-level entities before top-level groups, and group helpers
 * recurse depth first. NewMap and FillTree raise their guard flags or tree events for the duration
 * of the work and restore them on an exception before rethrowing.
 */
#include "level-editor/core/map.h"

#include "level-editor/common/brush/world.h"
#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/helpers.h"

#include "rastel/rastel.h"

#include <memory>

namespace vantor {

namespace {

// Linear search with exact, case-sensitive comparison, so the list keeps first-insertion order and
// each value once.
void addOnce(std::vector<std::string>& list, const std::string& value)
{
    for (const std::string& s : list)
        if (s == value)
            return;
    list.push_back(value);
}

// Every entity of the map: the top-level ones, then those inside the groups, depth first.
void forEachGroupEntity(const TQGroup& g, const std::function<void(TQEntity&)>& f)
{
    for (int i = 0; i < g.EntityCount(); ++i)
        f(*g.GetEntity(i));
    for (int i = 0; i < g.GroupCount(); ++i)
        forEachGroupEntity(*g.GetGroup(i), f);
}

// Order within a group: its entities' brushes, then the subgroups' brushes recursively, then the
// group's own brushes.
void forEachGroupBrush(const TQGroup& g, const std::function<void(TQBrush&)>& f)
{
    for (int i = 0; i < g.EntityCount(); ++i)
        for (TQBrush* b : g.GetEntity(i)->Brushes())
            f(*b);
    for (int i = 0; i < g.GroupCount(); ++i)
        forEachGroupBrush(*g.GetGroup(i), f);
    for (TQBrush* b : g.Brushes())
        f(*b);
}

// Sorts the group node's children, then recurses into subgroups, then sorts each entity node so
// its brush nodes are ordered too.
void sortBelow(TObjectTree& tree, TQGroup& g)
{
    tree.SortChildren(g.TreeNode());
    for (int i = 0; i < g.GroupCount(); ++i)
        sortBelow(tree, *g.GetGroup(i));
    for (int i = 0; i < g.EntityCount(); ++i)
        tree.SortChildren(g.GetEntity(i)->TreeNode());
}

} // namespace

TQMap::TQMap() { SetFileName("untitled.vantor"); }

// Releases the followers of the selected objects before handle_ and the lists are destroyed with
// the map.
TQMap::~TQMap()
{
    ClearSelection();
}

void TQMap::attachHandle(TQMovable* object)
{
    // The handle follows one object: every other selected object lets go of it first. An
    // object that has left the map may be freed already and is not touched.
    if (selectedEntity_ && selectedEntity_ != object && Contains(selectedEntity_))
        selectedEntity_->SetFollower(nullptr);
    if (selectedBrush_ && selectedBrush_ != object && Contains(selectedBrush_))
        selectedBrush_->SetFollower(nullptr);
    if (selectedGroup_ && selectedGroup_ != object && Contains(selectedGroup_))
        selectedGroup_->SetFollower(nullptr);
    handle_.SetObject(object);
    handle_.SetShown(object != nullptr);
}

void TQMap::ClearSelection()
{
    // Runs before the pointers are nulled because attachHandle reads them to release their
    // followers.
    attachHandle(nullptr);
    selectedGroup_ = nullptr;
    selectedEntity_ = nullptr;
    selectedBrush_ = nullptr;
    selectedPlane_ = nullptr;
    selectedObject_ = nullptr;
}

// A null group only detaches the old one, and only while the map still holds it; the handle itself
// is left unchanged.
void TQMap::SetSelectedGroup(TQGroup* group)
{
    if (group) {
        attachHandle(group);
        group->SetFollower(&handle_);
    } else if (selectedGroup_ && Contains(selectedGroup_)) {
        selectedGroup_->SetFollower(nullptr);
    }
    selectedGroup_ = group;
}

void TQMap::SetSelectedEntity(TQEntity* entity)
{
    if (entity) {
        // Worldspawn is never moved by the handle, so selecting it hides the handle instead of
        // attaching it.
        if (entity->IsWorldspawn()) {
            attachHandle(nullptr);
        } else {
            attachHandle(entity);
            entity->SetFollower(&handle_);
        }
    } else if (selectedEntity_ && Contains(selectedEntity_)) {
        selectedEntity_->SetFollower(nullptr);
    }
    selectedEntity_ = entity;
}

void TQMap::SetSelectedBrush(TQBrush* brush)
{
    if (brush) {
        attachHandle(brush);
        brush->SetFollower(&handle_);
    } else if (selectedBrush_ && Contains(selectedBrush_)) {
        selectedBrush_->SetFollower(nullptr);
    }
    selectedBrush_ = brush;
}

void TQMap::AddEntity(TQEntity* entity)
{
    // A null parent makes the entity top-level, so it is not also listed under a group.
    entity->SetParent(nullptr);
    entities_.Add(entity);
    modified_ = true;
}

int TQMap::RemoveEntity(TQEntity* entity)
{
    // The list gives the removed index or a negative value when the entity was absent; only an
    // actual removal marks the map modified.
    int i = entities_.Remove(entity);
    if (i >= 0)
        modified_ = true;
    return i;
}

void TQMap::AddGroup(TQGroup* group)
{
    group->SetParent(nullptr);
    groups_.Add(group);
    modified_ = true;
}

void TQMap::RemoveGroup(TQGroup* group)
{
    if (groups_.Remove(group) >= 0)
        modified_ = true;
}

void TQMap::Clear()
{
    // The selection is cleared first so no selected pointer outlives the freed objects; the
    // modified flag is left as it was.
    ClearSelection();
    entities_.Clear();
    groups_.Clear();
}

void TQMap::SetFileName(const std::string& name)
{
    // The name keeps its case: on this system two names that differ in case are two files.
    fileName_ = name;
    // For example "untitled.vantor" gives "untitled.map".
    mapFileName_ = plat::changeFileExt(name, ".map");
    // The root node shows the file name, so it is renamed when a tree is attached and has a root.
    if (tree_) {
        if (TTreeNodeRef* root = tree_->FirstNode())
            root->SetText(fileName_);
    }
    if (OnFileNameShown)
        OnFileNameShown(fileName_);
}

void TQMap::NewMap(const std::string& ceiling, const std::string& floor, const std::string& wall)
{
    // loading_ stays true while the default room is built; both the normal exit and the exception
    // path reset it and the modified flag.
    loading_ = true;
    try {
        SetFileName("untitled.vantor");
        Clear();
        // Without a class source the entity only gets a plain "classname" attribute.
        const TEntityClassSource* classes = EntityClassSource();
        auto assignClass = [&](TQEntity& e, const std::string& c) {
            if (classes)
                classes->AssignClass(e, c);
            else
                e.AddAttribute(TQAttribute("classname", c));
        };
        auto world = std::make_unique<TQEntity>();
        assignClass(*world, "worldspawn");
        // Added first, so worldspawn is entity 0, which PrepareWad and the export rely on.
        AddEntity(world.release());

        auto room = std::make_unique<TQGroup>();
        room->SetName("start room");
        struct Wall {
            const char* name;
            const std::string* texture;
            // The six cubes share their numbers: each wall's origin lies at 264, which is 256 plus
            // half of its 16-unit thickness, and the ceiling sits 264 above the floor's origin
            // plus 8.
            TVec3 scale, origin;
        } const walls[] = {
            {"floor", &floor, {512, 512, 16}, {0, 0, -8}},
            {"ceiling", &ceiling, {512, 512, 16}, {0, 0, 264}},
            {"west wall", &wall, {16, 512, 256}, {-264, 0, 128}},
            {"east wall", &wall, {16, 512, 256}, {264, 0, 128}},
            {"south wall", &wall, {512, 16, 256}, {0, -264, 128}},
            {"north wall", &wall, {512, 16, 256}, {0, 264, 128}},
        };
        for (const Wall& w : walls) {
            auto b = std::make_unique<TQBrush>();
            b->MakeCube();
            b->SetName(w.name);
            b->SetAllTextures(*w.texture);
            b->SetScale(w.scale);
            b->SetOrigin(w.origin);
            room->AddBrush(b.release());
        }
        auto start = std::make_unique<TQEntity>();
        assignClass(*start, "info_player_start");
        start->SetOrigin({-216, 216, 32});
        start->AddAttribute(TQAttribute("angle", "315"));
        room->AddEntity(start.release());
        AddGroup(room.release());
        // Building may have selected objects; a new map starts with none and modified_ is false.
        ClearSelection();
    } catch (...) {
        modified_ = false;
        loading_ = false;
        throw;
    }
    modified_ = false;
    loading_ = false;
}

void TQMap::FillTree(TMapTree& tree)
{
    tree.BeginUpdate();
    // Clearing and refilling the tree would otherwise raise selection changes for nodes that are
    // being destroyed.
    tree.SetChangeEventEnabled(false);
    TTreeNodeRef* root = nullptr;
    try {
        // The tree nodes the selection refers to are about to be removed.
        ClearSelection();
        tree.Clear();
        root = tree.AddChildObject(nullptr, fileName_, nullptr);
        root->SetImageIndex(0);
        root->SetSelectedIndex(0);
        for (TQGroup* g : groups_)
            g->AddToTree(tree, root, false);
        for (TQEntity* e : entities_)
            e->AddToTree(tree, root, false);
    } catch (...) {
        // Events and the update lock are restored before rethrowing, so the tree is not left
        // frozen.
        tree.SetChangeEventEnabled(true);
        tree.EndUpdate();
        throw;
    }
    tree.SetChangeEventEnabled(true);
    // Every level of the tree is put in the map tree's node order.
    tree.SortChildren(nullptr);
    // Sorting goes level by level: root's children, then each group's subtree, then each top-level
    // entity's brush nodes.
    tree.SortChildren(root);
    for (TQGroup* g : groups_)
        sortBelow(tree, *g);
    for (TQEntity* e : entities_)
        tree.SortChildren(e->TreeNode());
    // With events enabled again, selecting the root also runs the tree's selection handler.
    if (TTreeNodeRef* first = tree.FirstNode())
        tree.SelectNode(first);
    tree.EndUpdate();
}

std::int32_t TQMap::PlayerStartAngle() const
{
    // Entities are searched before groups; the first start found wins, and the angle is 0 when
    // there is none.
    std::int32_t angle = 0;
    for (const TQEntity* e : entities_)
        if (e->PlayerStartAngle(angle))
            return angle;
    for (const TQGroup* g : groups_)
        if (g->PlayerStartAngle(angle))
            return angle;
    return 0;
}

void TQMap::PlayerStartOrigin(TVec3& origin)
{
    for (TQEntity* e : entities_)
        if (e->PlayerStartOrigin(origin))
            return;
    for (TQGroup* g : groups_)
        if (g->PlayerStartOrigin(origin))
            return;
    // With no player start the origin is the world origin.
    origin = {0, 0, 0};
}

bool TQMap::Contains(const TQMovable* object) const
{
    // A null object is never contained; otherwise each entity and group is asked for itself and
    // its children.
    if (!object)
        return false;
    for (const TQEntity* e : entities_)
        if (e->Contains(object))
            return true;
    for (const TQGroup* g : groups_)
        if (g->Contains(object))
            return true;
    return false;
}

void TQMap::SetAllVisible(bool visible)
{
    for (TQEntity* e : entities_)
        e->SetVisible(visible);
    for (TQGroup* g : groups_)
        g->SetVisible(visible);
}

void TQMap::CountTextureUse(TTextureUsageList& list) const
{
    auto count = [&](TQBrush& b) {
        // Counts every face of every brush, so a cube textured on all six sides counts six.
        for (int i = 0; i < b.PlaneCount(); ++i)
            vantor::CountTextureUse(list, b.GetPlane(i)->Texture(), true);
    };
    for (const TQEntity* e : entities_)
        for (TQBrush* b : e->Brushes())
            count(*b);
    for (const TQGroup* g : groups_)
        forEachGroupBrush(*g, count);
}

void TQMap::ReplaceTexture(const std::string& oldName, const std::string& newName)
{
    // Names are trimmed and lower-cased, so " Wall1 " and "wall1" match; the replacement is stored
    // in lower case.
    const std::string from = plat::lowerCase(Trim(oldName));
    const std::string to = plat::lowerCase(Trim(newName));
    auto replace = [&](TQBrush& b) {
        for (int i = 0; i < b.PlaneCount(); ++i)
            if (plat::lowerCase(b.GetPlane(i)->Texture()) == from)
                b.GetPlane(i)->SetTexture(to);
    };
    for (const TQEntity* e : entities_)
        for (TQBrush* b : e->Brushes())
            replace(*b);
    for (const TQGroup* g : groups_)
        forEachGroupBrush(*g, replace);
    // Set even when no face matched the old name.
    modified_ = true;
}

std::vector<std::string> TQMap::CollectTextures() const
{
    std::vector<std::string> list;
    for (const TQEntity* e : entities_)
        e->CollectTextures(list);
    for (const TQGroup* g : groups_)
        g->CollectTextures(list);
    return list;
}

void TQMap::CollectTargetNames(std::vector<std::string>& list) const
{
    std::vector<std::string> names;
    auto visit = [&](TQEntity& e) {
        for (int i = 0; i < e.AttributeCount(); ++i) {
            const TQAttribute* a = e.GetAttribute(i);
            // Values are lower-cased before use, so "Door1" and "door1" collapse to one entry;
            // empty values are skipped.
            const std::string v = plat::lowerCase(a->value);
            if (v.empty())
                continue;
            if (plat::sameText(a->key, "target") || plat::sameText(a->key, "killtarget"))
                addOnce(list, v);
            else if (plat::sameText(a->key, "targetname"))
                addOnce(names, v);
        }
    };
    for (TQEntity* e : entities_)
        visit(*e);
    for (const TQGroup* g : groups_)
        forEachGroupEntity(*g, visit);
    // Target and killtarget names come first, then targetnames not already listed; a name both
    // targeted and named appears once.
    for (const std::string& n : names)
        addOnce(list, n);
}

void TQMap::PrepareWad(const TTextureList& textures, bool walFormat, TStatusSink* status,
                       const std::filesystem::path& workFolder)
{
    // The flag read here is written back at the end, so adding the "wad" attribute leaves the
    // modified state as it was.
    const bool wasModified = modified_;
    const std::vector<std::string> used = CollectTextures();
    // An empty work folder chooses the overload without a folder.
    const std::string archive = workFolder.empty()
                                    ? vantor::PrepareWad(textures, walFormat, used, status)
                                    : vantor::PrepareWad(textures, walFormat, used, workFolder, status);
    // The path keeps its case: on this system another case names another file.
    if (!archive.empty() && entities_.Count() > 0)
        entities_.Get(0)->AddAttribute(TQAttribute("wad", archive));
    modified_ = wasModified;
}

void TQMap::selectInTree(TQMovable* object)
{
    // Needs an object, an attached tree and a tree node for that object; otherwise the tree
    // selection is unchanged.
    if (object && tree_ && object->TreeNode())
        tree_->SelectNode(object->TreeNode());
}

TQMovable* TQMap::PickAtScreen(TCamera& camera, std::int32_t x, std::int32_t y)
{
    // The distance limit is shared through every call, each of which lowers it on a closer hit, so
    // the nearest object overall wins.
    double best = 100000.0;
    TQMovable* object = nullptr;
    for (TQEntity* e : entities_)
        e->PickNearest(camera, x, y, best, object);
    for (TQGroup* g : groups_)
        g->PickNearest(camera, x, y, best, object);
    selectInTree(object);
    return object;
}

TQEntity* TQMap::PickNearest(const TVec3& point)
{
    // Same shared limit as PickAtScreen, measured from a 3D point instead of a pixel.
    double best = 100000.0;
    TQMovable* object = nullptr;
    for (TQEntity* e : entities_)
        e->NearestTo(point, object, best);
    for (TQGroup* g : groups_)
        g->NearestTo(point, object, best);
    selectInTree(object);
    return static_cast<TQEntity*>(object);
}

void TQMap::DrawFrame(TFrameKind kind, TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen,
                      std::int32_t axisPair, std::int32_t dragOperation, TFrameSink* viewBitmap,
                      const TTextureList* textures)
{
    const TDrawSettings& settings = DrawSettings();
    const TMapColors& colours = settings.colors;
    BeginFrame(kind, camera, buffer, settings, axisPair, dragOperation, 4096);

    // Wireframe draws each entity in the unselected-entity colour and groups in the default
    // colour; other kinds draw filled faces.
    if (kind == TFrameKind::Wireframe) {
        for (TQEntity* e : entities_)
            e->Draw(camera, static_cast<std::int32_t>(colours.UnselectedEntity), buffer);
        for (TQGroup* g : groups_)
            g->Draw(camera, kDefaultColour, buffer);
    } else {
        TDrawData data{&camera, textures};
        for (TQEntity* e : entities_) {
            if (kind == TFrameKind::Shaded)
                e->DrawShaded(data);
            else
                e->DrawTextured(data);
        }
        for (TQGroup* g : groups_) {
            if (kind == TFrameKind::Shaded)
                g->DrawShaded(data);
            else
                g->DrawTextured(data);
        }
    }

    // Copied before the selection, handle and point file are drawn, so the view bitmap holds only
    // the scene.
    if (viewBitmap)
        viewBitmap->CopyFrame(buffer);

    if (selectedObject_) {
        selectedObject_->Draw(camera, static_cast<std::int32_t>(colours.SelectedObject), buffer);
        // The handle is given the current camera before it is drawn for this view.
        handle_.SetCamera(&camera);
        handle_.DrawOn(buffer, camera, colours.SizingBox);
    }
    if (selectedPlane_)
        selectedPlane_->Draw(camera, static_cast<std::int32_t>(colours.SelectedPlane), buffer);

    // The point file is drawn only over wireframe frames.
    if (kind == TFrameKind::Wireframe)
        DrawPointFile(camera, buffer);

    // The screen gets the finished frame, overlays included.
    if (screen)
        screen->CopyFrame(buffer);
}

void TQMap::DrawPointFile(TCamera& camera, TFastGraphBuffer& buffer)
{
    if (points_.Count() == 0)
        return;
    buffer.SetColor(65535);
    // Line files join consecutive points: n points draw n-1 segments, and a segment clipped away
    // by the camera is skipped.
    if (pointFileIsLine_) {
        for (int i = 0; i + 1 < points_.Count(); ++i) {
            TQEdge e;
            e.vertex1 = points_.GetVertex(i);
            e.vertex2 = points_.GetVertex(i + 1);
            if (!camera.ClipEdge(e))
                continue;
            camera.Project(e.vertex1);
            camera.Project(e.vertex2);
            buffer.MoveTo(e.vertex1.x, e.vertex1.y);
            buffer.LineTo(e.vertex2.x, e.vertex2.y);
        }
        return;
    }
    // Point files draw each visible point as a one-pixel line from the point to itself.
    for (int i = 0; i < points_.Count(); ++i) {
        Vertex v = points_.GetVertex(i);
        if (!camera.VertexVisible(v))
            continue;
        camera.Project(v);
        buffer.MoveTo(v.x, v.y);
        buffer.LineTo(v.x, v.y);
    }
}


std::string LeavesWorld(TQMovable& object)
{
    std::string where;
    switch (object.Kind()) {
    case TMovableKind::Brush:
        return BrushLeavesWorld(static_cast<TQBrush&>(object));
    case TMovableKind::Entity: {
        auto& e = static_cast<TQEntity&>(object);
        // The loop stops at the first brush that reports a place outside the world.
        for (int i = 0; i < e.BrushCount() && where.empty(); ++i)
            where = BrushLeavesWorld(*e.GetBrush(i));
        // Only a brushless entity is checked by its own absolute origin, and the message then
        // names the entity.
        if (where.empty() && e.BrushCount() == 0) {
            where = OutsideWorld(e.GetAbsoluteOrigin());
            if (!where.empty())
                where = "the entity \"" + e.DisplayName() + "\" lies at " + where;
        }
        return where;
    }
    case TMovableKind::Group: {
        auto& g = static_cast<TQGroup&>(object);
        // Order: the group's own brushes, then its entities, then subgroups recursively, stopping
        // at the first message.
        for (int i = 0; i < g.BrushCount() && where.empty(); ++i)
            where = BrushLeavesWorld(*g.GetBrush(i));
        for (int i = 0; i < g.EntityCount() && where.empty(); ++i)
            where = LeavesWorld(*g.GetEntity(i));
        for (int i = 0; i < g.GroupCount() && where.empty(); ++i)
            where = LeavesWorld(*g.GetGroup(i));
        return where;
    }
    // Any other kind never leaves the world and returns "".
    default:
        return {};
    }
}

} // namespace vantor
