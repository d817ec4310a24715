/*
 * Keeps a level as top-level entities and groups and does the level-wide work on them. That work
 * covers selection with a single sizing handle, the starter level, the object tree, drawing and
 * picking, texture use and renaming, and reading and writing both the editor's own format and .map
 * text. Loading and importing read into separate lists first and replace the level only once
 * reading succeeds, with loading_ set meanwhile. Saving and exporting keep a backup copy of the
 * previous file before writing. Walks over nested groups use an explicit list of groups still to
 * visit rather than recursion.
 */
#include "level-editor-mdi/v1core/map.h"

#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <sys/stat.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vantor1 {

using namespace vantor;
namespace fs = std::filesystem;

void KeepBackup(const std::string& fileName, const std::string& backupExtension)
{
    // Through a link the file it names is kept (the link stays); a pipe or a device is refused
    // here, before anything reads from it.
    const fs::path target = plat::saveTarget(fileName);
    std::error_code ec;
    if (!fs::exists(target, ec))
        return;
    // A copy rather than a move: until the new file is complete the old one stays in place.
    const std::string backup = plat::changeFileExt(fileName, backupExtension);
    try {
        // The backup is the file's name with its extension changed to backupExtension. A read or
        // write failure is raised again, naming that backup.
        plat::writeFileAtomic(backup, plat::readFile(target));
    } catch (const plat::FileError& e) {
        throw plat::FileError("cannot keep the backup " + backup + ": " + e.what());
    }
}

// The default name also sets mapFileName_ through SetFileName.
TQMap::TQMap() { SetFileName("untitled.vantor"); }

TQMap::~TQMap() = default;

void TQMap::AddEntity(TQEntity* entity)
{
    // Top-level objects have no parent; the clipboard's Paste and takeBackOutside treat a null
    // parent as the map itself.
    entity->SetParent(nullptr);
    entities_.Add(entity);
}

void TQMap::AddGroup(TQGroup* group)
{
    group->SetParent(nullptr);
    groups_.Add(group);
}

void TQMap::Clear()
{
    // The selection is cleared first, so the handle lets go of objects before the lists are
    // emptied.
    ClearSelection();
    entities_.Clear();
    groups_.Clear();
}

void TQMap::attachHandle(TQMovable* object)
{
    // One object at a time carries the handle; one that has left the map may be freed already
    // and is not touched.
    if (selectedEntity_ && selectedEntity_ != object && Contains(selectedEntity_))
        selectedEntity_->SetFollower(nullptr);
    if (selectedBrush_ && selectedBrush_ != object && Contains(selectedBrush_))
        selectedBrush_->SetFollower(nullptr);
    if (selectedGroup_ && selectedGroup_ != object && Contains(selectedGroup_))
        selectedGroup_->SetFollower(nullptr);
    handle_.SetObject(object);
    // Shown only while some object carries it.
    handle_.SetShown(object != nullptr);
}

void TQMap::SelectEntity(TQEntity* e)
{
    // Worldspawn may be selected and highlighted but never gets the handle. attachHandle runs
    // before the other pointers are cleared, because it uses them to detach the previous follower.
    attachHandle(e && !e->IsWorldspawn() ? e : nullptr);
    selectedBrush_ = nullptr;
    selectedGroup_ = nullptr;
    if (e && !e->IsWorldspawn())
        e->SetFollower(&handle_);
    selectedEntity_ = e;
    selected_ = e;
}

void TQMap::SelectBrush(TQBrush* b)
{
    attachHandle(b);
    selectedEntity_ = nullptr;
    selectedGroup_ = nullptr;
    if (b)
        b->SetFollower(&handle_);
    selectedBrush_ = b;
    selected_ = b;
}

void TQMap::SelectGroup(TQGroup* g)
{
    attachHandle(g);
    selectedEntity_ = nullptr;
    selectedBrush_ = nullptr;
    if (g)
        g->SetFollower(&handle_);
    selectedGroup_ = g;
    selected_ = g;
}

void TQMap::ClearSelection()
{
    attachHandle(nullptr);
    selectedEntity_ = nullptr;
    selectedBrush_ = nullptr;
    selectedGroup_ = nullptr;
    selected_ = nullptr;
}

void TQMap::SetFileName(const std::string& name)
{
    fileName_ = name;
    if (rootNode_)
        rootNode_->SetText(name);
    if (owner_)
        owner_->SetCaption(name);
    // Kept in step with the level's name, with the extension .map, until ExportMap records the
    // file it actually wrote.
    mapFileName_ = plat::changeFileExt(name, ".map");
}

void TQMap::NewMap(const std::string& ceiling, const std::string& floor, const std::string& wall)
{
    // loading_ stays set while the starter objects are built and added.
    loading_ = true;
    SetFileName("untitled.vantor");
    Clear();
    auto world = std::make_unique<TQEntity>();
    world->SetClassName("worldspawn");
    world->AddAttribute("classname", "worldspawn");
    world->AddAttribute("message", CreditMessage);
    world->AddAttribute("wad", "vantormain.wad");
    AddEntity(world.release());

    auto room = std::make_unique<TQGroup>();
    room->SetName("start room");
    struct Wall {
        const char* name;
        const std::string* texture;
        TVec3 scale, origin;
    } const walls[] = {
        {"floor", &floor, {512, 512, 16}, {0, 0, -8}},
        {"ceiling", &ceiling, {512, 512, 16}, {0, 0, 264}},
        {"west wall", &wall, {16, 512, 256}, {-264, 0, 128}},
        {"east wall", &wall, {16, 512, 256}, {264, 0, 128}},
        {"south wall", &wall, {512, 16, 256}, {0, -264, 128}},
        {"north wall", &wall, {512, 16, 256}, {0, 264, 128}},
    };
    // Each wall is a cube brush scaled and placed from the table, all in one "start room" group
    // together with the player start.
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
    // With templates, the class's default attributes come from them; origin and angle are added
    // afterwards either way.
    if (context_.templates)
        context_.templates->ApplyClass("info_player_start", *start);
    else
        start->AddAttribute("classname", "info_player_start");
    start->AddAttribute("origin", "-216 216 32");
    start->AddAttribute("angle", "315");
    room->AddEntity(start.release());
    AddGroup(room.release());
    // The starter level begins with nothing selected and unmodified.
    ClearSelection();
    modified_ = false;
    loading_ = false;
}

void TQMap::FillTree(TObjectTree& tree)
{
    // EndUpdate is paired with BeginUpdate on both the normal and the exception path.
    tree.BeginUpdate();
    try {
        TTreeNodeRef* root = tree.AddChildObject(nullptr, fileName_, nullptr);
        // Recorded so SetFileName can retitle the root node later.
        rootNode_ = root;
        root->SetImageIndex(9);
        root->SetSelectedIndex(10);
        for (TQEntity* e : entities_)
            e->AddToTree(tree, root, false);
        for (TQGroup* g : groups_)
            g->AddToTree(tree, root, false);
        tree.SortChildren(root);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
}

bool TQMap::PlayerStartOrigin(TVec3& point) const
{
    for (const TQEntity* e : entities_)
        if (e->PlayerStartOrigin(point))
            return true;
    // Top-level entities come first, then groups level by level, taken from the front, so a player
    // start nearer the top wins. The first entity that yields an origin ends the search.
    std::vector<const TQGroup*> open(groups_.begin(), groups_.end());
    while (!open.empty()) {
        const TQGroup* g = open.front();
        open.erase(open.begin());
        for (const TQEntity* e : const_cast<TQGroup*>(g)->Entities())
            if (e->PlayerStartOrigin(point))
                return true;
        for (const TQGroup* s : const_cast<TQGroup*>(g)->Groups())
            open.push_back(s);
    }
    return false;
}

// Only top-level objects are set here; how far this reaches into a group depends on
// TQGroup::SetVisible.
void TQMap::SetAllVisible()
{
    for (TQEntity* e : entities_)
        e->SetVisible(true);
    for (TQGroup* g : groups_)
        g->SetVisible(true);
}

std::vector<std::string> TQMap::UsedTextures() const
{
    std::vector<std::string> names;
    for (const TQEntity* e : entities_)
        e->CollectTextures(names);
    for (const TQGroup* g : groups_)
        g->CollectTextures(names);
    return names;
}

namespace {

void replaceInGroup(TQGroup& g, const std::string& oldName, const std::string& newName)
{
    g.Brushes().ReplaceTexture(oldName, newName);
    for (TQEntity* e : g.Entities())
        e->Brushes().ReplaceTexture(oldName, newName);
    for (TQGroup* s : g.Groups())
        replaceInGroup(*s, oldName, newName);
}

} // namespace

void TQMap::ReplaceTexture(const std::string& oldName, const std::string& newName)
{
    // The old name is lower-cased before matching, as imported texture names are stored
    // lower-case. The new name is used as given. The level counts as modified even when nothing
    // matched.
    const std::string lower = AnsiLowerCase(oldName);
    for (TQEntity* e : entities_)
        e->Brushes().ReplaceTexture(lower, newName);
    for (TQGroup* g : groups_)
        replaceInGroup(*g, lower, newName);
    modified_ = true;
}

TQEntity* TQMap::Worldspawn() const
{
    for (TQEntity* e : entities_)
        if (e->IsWorldspawn())
            return e;
    return nullptr;
}

void TQMap::DrawFrame(TFrameKind kind, TCamera& camera, TFastGraphBuffer& buffer, TFrameSink* screen,
                      std::int32_t axisPair, std::int32_t dragOperation, TFrameSink* viewBitmap,
                      const TTexturePictures* pictures)
{
    const TDrawSettings& settings = DrawSettings();
    const TMapColors& colours = settings.colors;
    // The earlier edition's grid reaches twice as far.
    BeginFrame(kind, camera, buffer, settings, axisPair, dragOperation, 8192);
    // Wireframe draws outlines and shaded draws faces without pictures. Textured draws faces only
    // when pictures are supplied, and otherwise draws no objects at all.
    if (kind == TFrameKind::Wireframe) {
        for (TQEntity* e : entities_)
            e->Draw(camera, static_cast<std::int32_t>(colours.UnselectedEntity), buffer);
        for (TQGroup* g : groups_)
            g->Draw(camera, kDefaultColour, buffer);
    } else {
        const TTexturePictures* p = kind == TFrameKind::Textured ? pictures : nullptr;
        if (kind == TFrameKind::Shaded || p) {
            for (TQEntity* e : entities_)
                e->DrawFaces(camera, p);
            for (TQGroup* g : groups_)
                g->DrawFaces(camera, p);
        }
    }
    // The view bitmap takes the frame before the selection is drawn and the screen takes it after,
    // so only the screen shows the highlight and the handle.
    if (viewBitmap)
        viewBitmap->CopyFrame(buffer);
    if (selected_) {
        selected_->Draw(camera, static_cast<std::int32_t>(colours.SelectedObject), buffer);
        handle_.SetCamera(&camera);
        handle_.DrawOn(buffer, camera, colours.SizingBox);
    }
    if (screen)
        screen->CopyFrame(buffer);
}

TQMovable* TQMap::PickAtScreen(TCamera& camera, std::int32_t x, std::int32_t y)
{
    // Brushes compete through PickNearest, which updates best and found; an entity without brushes
    // competes by the projected distance of its origin. Hidden entities, worldspawn and whole
    // hidden groups are skipped, and nothing farther than 100000 from the point is picked.
    double best = 100000;
    TQMovable* found = nullptr;
    auto entityAt = [&](TQEntity* e) {
        if (!e->Visible() || e->IsWorldspawn())
            return;
        for (int i = 0; i < e->Brushes().Count(); ++i)
            e->Brushes().GetBrush(i)->PickNearest(camera, best, found, x, y);
        // An entity with brushes is picked only through its brushes, never by its origin.
        if (e->Brushes().Count() > 0)
            return;
        Vertex v = MakeVertex(e->GetAbsoluteOrigin());
        // Origins the camera cannot see are skipped before projecting.
        if (!camera.VertexVisible(v))
            return;
        camera.Project(v);
        const double d = Distance2D(v.x, v.y, x, y);
        if (d < best) {
            best = d;
            found = e;
        }
    };
    std::vector<TQGroup*> open(groups_.begin(), groups_.end());
    for (TQEntity* e : entities_)
        entityAt(e);
    while (!open.empty()) {
        TQGroup* g = open.back();
        open.pop_back();
        if (!g->Visible())
            continue;
        for (int i = 0; i < g->Brushes().Count(); ++i)
            g->Brushes().GetBrush(i)->PickNearest(camera, best, found, x, y);
        for (TQEntity* e : g->Entities())
            entityAt(e);
        for (TQGroup* s : g->Groups())
            open.push_back(s);
    }
    if (!found)
        return nullptr;
    // The selection follows the kind found: a brush, or an entity without brushes.
    if (auto* b = dynamic_cast<TQBrush*>(found))
        SelectBrush(b);
    else if (auto* e = dynamic_cast<TQEntity*>(found))
        SelectEntity(e);
    return found;
}

namespace {

// Visits every entity, top-level ones first and then those inside nested groups, including hidden
// ones and worldspawn.
template <class F>
void forEachEntity(const TMyList<TQEntity>& entities, const TMyList<TQGroup>& groups, F f)
{
    for (TQEntity* e : entities)
        f(*e);
    std::vector<TQGroup*> open(groups.begin(), groups.end());
    while (!open.empty()) {
        TQGroup* g = open.back();
        open.pop_back();
        for (TQEntity* e : g->Entities())
            f(*e);
        for (TQGroup* s : g->Groups())
            open.push_back(s);
    }
}

template <class F>
void forEachBrush(const TMyList<TQEntity>& entities, const TMyList<TQGroup>& groups, F f)
{
    // Entity brushes come first, then group brushes in a second pass over the groups.
    forEachEntity(entities, groups, [&](TQEntity& e) {
        for (TQBrush* b : e.Brushes())
            f(*b);
    });
    std::vector<TQGroup*> open(groups.begin(), groups.end());
    while (!open.empty()) {
        TQGroup* g = open.back();
        open.pop_back();
        for (TQBrush* b : g->Brushes())
            f(*b);
        for (TQGroup* s : g->Groups())
            open.push_back(s);
    }
}

} // namespace

TQEntity* TQMap::PickNearest(const TVec3& point)
{
    // Finds the nearest entity by 3D distance to its absolute origin, within 100000 units.
    // Worldspawn takes part too, and when it is nearest it is selected without the handle.
    double best = 100000.0;
    TQEntity* found = nullptr;
    forEachEntity(entities_, groups_, [&](TQEntity& e) {
        const double d = VectorLength(VectorSubtract(e.GetAbsoluteOrigin(), point));
        if (d < best) {
            best = d;
            found = &e;
        }
    });
    if (found)
        SelectEntity(found);
    return found;
}

void TQMap::CountTextureUse(TTextureUsageList& list) const
{
    // Every plane of every brush counts once for its texture.
    forEachBrush(entities_, groups_, [&](TQBrush& b) {
        for (int i = 0; i < b.PlaneCount(); ++i)
            vantor::CountTextureUse(list, b.GetPlane(i)->Texture(), true);
    });
}

bool TQMap::Contains(const TQMovable* object) const
{
    // Top-level entities and their brushes are checked here; groups answer for their own contents.
    if (!object)
        return false;
    for (const TQEntity* e : entities_) {
        if (e == object)
            return true;
        for (const TQBrush* b : e->Brushes())
            if (b == object)
                return true;
    }
    for (const TQGroup* g : groups_)
        if (g->Contains(object))
            return true;
    return false;
}

std::vector<std::string> TQMap::CollectTargetNames() const
{
    std::vector<std::string> targets, names;
    for (const TQEntity* e : entities_)
        e->CollectTargets(targets, names);
    for (const TQGroup* g : groups_)
        g->CollectTargets(targets, names);
    // Target names not already among the targets are appended, so a name used on either side
    // appears; repeats already in targets stay.
    for (const std::string& n : names)
        if (std::find(targets.begin(), targets.end(), n) == targets.end())
            targets.push_back(n);
    return targets;
}

std::string TQMap::FileDateStr()
{
    std::error_code ec;
    // The running program's own file, found through Linux's /proc link, supplies the date. Failing
    // to find it or stat it raises FileError.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw plat::FileError("cannot find the program's own file");
    struct stat info {};
    if (::stat(exe.c_str(), &info) != 0)
        throw plat::FileError("cannot open " + exe.string());
    const std::time_t t = info.st_mtime;
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    // Month and day are unpadded; the year is taken modulo 100 and shown with two digits.
    std::snprintf(text, sizeof text, "%d/%d/%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year % 100);
    return text;
}

void TQMap::SaveToFile(const std::string& fileName)
{
    TTextFile file(fileName, TTextFile::ModeWrite);
    // LoadFromFile uses this header line to choose the newer reader.
    file.WriteLn("VANTOR LEVEL " + FileDateStr());
    file.WriteLn(std::to_string(entities_.Count()) + "    //entity count");
    for (TQEntity* e : entities_)
        e->WriteBlock(file);
    file.WriteLn(std::to_string(groups_.Count()) + "    //Group count");
    for (TQGroup* g : groups_)
        g->WriteBlock(file);
    // The backup is taken before file.Save(). If it fails, nothing is saved and modified_ is left
    // as it was.
    try {
        KeepBackup(fileName, ".~va");
    } catch (const plat::FileError& e) {
        // Without its backup the level is not written at all: say so, not only what the backup met.
        throw plat::FileError(fileName + " was not saved: " + e.what());
    }
    file.Save();
    modified_ = false;
}

void TQMap::loadOld(TTextFile& file, TMyList<TQEntity>& entities, TMyList<TQGroup>& groups)
{
    // Skips the "VANTOR LEVEL" header line; then come a count and blocks for entities, and the
    // same for groups.
    file.ReadLn();
    int n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<TQEntity>();
        e->ReadBlock(file, context_);
        entities.Add(e.release());
    }
    n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<TQGroup>();
        g->ReadBlock(file, context_);
        groups.Add(g.release());
    }
}

void TQMap::loadOldest(TTextFile& file, TMyList<TQEntity>& entities, TMyList<TQGroup>& groups)
{
    // The oldest format has no header and uses its own block reader.
    int n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<TQEntity>();
        e->ReadOldBlock(file, context_);
        entities.Add(e.release());
    }
    n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<TQGroup>();
        g->ReadOldBlock(file, context_);
        groups.Add(g.release());
    }
}

bool TQMap::LoadFromFile(const std::string& fileName, const std::function<void()>& beforeReplace)
{
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        return false;
    TTextFile file(fileName, TTextFile::ModeRead);
    // Files that start with the header go to loadOld; all others go to loadOldest.
    const bool earlier = !file.Lines().empty() && file.Lines()[0].rfind("VANTOR LEVEL", 0) == 0;
    // The objects are read aside: a damaged file is refused whole and the level stays as it was.
    TMyList<TQEntity> entities;
    TMyList<TQGroup> groups;
    loading_ = true;
    try {
        if (earlier)
            loadOld(file, entities, groups);
        else
            loadOldest(file, entities, groups);
    } catch (const EListError&) {
        loading_ = false;
        // A list error while reading is reported as a file that ends early, with the line position
        // taken from the file's counter.
        throw Exception("The level file \"" + fileName + "\" is damaged (line " +
                        std::to_string(file.LineCounter() + 1) +
                        "): the file ends before all of its objects are read.");
    } catch (...) {
        loading_ = false;
        throw;
    }
    // Only a file read whole replaces the level: whatever shows the old objects lets go now.
    if (beforeReplace)
        beforeReplace();
    Clear();
    // Objects move one by one from the side lists into the map, keeping their order.
    while (!entities.Empty()) {
        TQEntity* e = entities.First();
        entities.Delete(0);
        AddEntity(e);
    }
    while (!groups.Empty()) {
        TQGroup* g = groups.First();
        groups.Delete(0);
        AddGroup(g);
    }
    ClearSelection();
    modified_ = false;
    loading_ = false;
    return true;
}

void TQMap::ExportMap(const std::string& fileName, bool visibleOnly)
{
    std::vector<std::string> lines;
    // Worldspawn carries every group's brushes.
    TQEntity* world = Worldspawn();
    // Without worldspawn, no group brushes are written at all.
    if (world) {
        lines.push_back("{");
        // Worldspawn's own origin key, in any letter case, is left out of the export.
        for (int i = 0; i < world->AttributeCount(); ++i)
            if (!plat::sameText(world->Attribute(i)->key, "origin"))
                world->Attribute(i)->ExportToFile(lines);
        world->Brushes().ExportMap(lines, visibleOnly);
        for (TQGroup* g : groups_)
            g->ExportBrushes(lines, visibleOnly);
        lines.push_back("}");
    }
    // Every other entity follows as its own block, top-level ones first, then those inside groups.
    for (TQEntity* e : entities_)
        if (e != world)
            e->ExportMap(lines, visibleOnly);
    for (TQGroup* g : groups_)
        g->ExportEntities(lines, visibleOnly);
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    // The old map is kept with backup extension ".~ma" before the new text replaces it.
    KeepBackup(fileName, ".~ma");
    plat::writeFileAtomic(fileName, text);
    // Only a map that was written becomes the map's own.
    mapFileName_ = fileName;
}

namespace {

// "( x y z )" cut off the front of the line; non-numbers raise EConvertError.
TVec3 cutPoint(std::string& line)
{
    std::string::size_type close = line.find(')');
    if (close == std::string::npos)
        throw EConvertError("'" + line + "' is not a valid floating point value");
    // The point runs through ")" and the character after it; the rest is trimmed and left in line.
    // "( 0 0 64 ) ( 1 0 64 )" yields (0, 0, 64) and leaves "( 1 0 64 )".
    std::string part = line.substr(0, std::min(line.size(), close + 2));
    line = Trim(line.substr(std::min(line.size(), close + 2)));
    std::string word;
    NextWord(part, word); // "("
    if (word != "(")
        throw EConvertError("'" + word + "' is not a valid floating point value");
    TVec3 v;
    NextWord(part, word);
    v.x = StrToDouble(word);
    NextWord(part, word);
    v.y = StrToDouble(word);
    NextWord(part, word);
    v.z = StrToDouble(word);
    return v;
}

// A word that is not a number gives def.
double wordOr(std::string& line, double def)
{
    std::string word;
    NextWord(line, word);
    try {
        return StrToDouble(word);
    } catch (const EConvertError&) {
        return def;
    }
}

void parsePlane(const std::string& text, TQPlane& plane)
{
    // Bracketed texture axes belong to a format this reader cannot take.
    if (text.find('[') != std::string::npos)
        throw Exception("bad map data. texture axes in brackets are not supported");
    std::string line = text;
    // Three points define the plane. Then come the texture, x and y offset, rotation, x scale and,
    // from the rest of the line, y scale. Offsets and rotation become 0, and scales 1, when they
    // are not numbers. "WALL1 0 16 0 1 1" gives texture "wall1" and offsets 0 and 16.
    TVec3 p0 = cutPoint(line), p1 = cutPoint(line), p2 = cutPoint(line);
    plane.Set3Points(p0, p1, p2);
    std::string word;
    NextWord(line, word);
    plane.SetTexture(AnsiLowerCase(Trim(word)));
    plane.xOffset = static_cast<std::int32_t>(StrToIntDef(Trim([&] { std::string w; NextWord(line, w); return w; }()), 0));
    plane.yOffset = static_cast<std::int32_t>(StrToIntDef(Trim([&] { std::string w; NextWord(line, w); return w; }()), 0));
    plane.rotation = static_cast<std::int32_t>(StrToIntDef(Trim([&] { std::string w; NextWord(line, w); return w; }()), 0));
    plane.SetXScale(wordOr(line, 1.0));
    try {
        plane.SetYScale(StrToDouble(Trim(line)));
    } catch (const EConvertError&) {
        plane.SetYScale(1.0);
    }
}

} // namespace

void TQMap::ImportMap(const std::string& fileName)
{
    std::error_code ec;
    // A missing file is ignored and the level is left as it was.
    if (!fs::exists(fileName, ec))
        return;
    std::vector<std::string> lines;
    std::vector<std::size_t> lineNumbers; // of the file, for the messages
    std::size_t lineNumber = 0;
    for (const std::string& raw : SplitLines(plat::readTextFile(fileName))) {
        ++lineNumber;
        // Lines keep their case: the game matches class names and values exactly (texture
        // names alone are lower-cased, as the archives are searched without regard to case).
        std::string l = Trim(raw);
        // Blank lines and lines starting with "//" are dropped; the rest keep their file line
        // numbers for the messages.
        if (l.empty() || l.rfind("//", 0) == 0)
            continue;
        lines.push_back(l);
        lineNumbers.push_back(lineNumber);
    }
    // Brushes left out and values not taken as written, each with its line.
    std::vector<std::string> leftOut, notes;
    auto at = [&lineNumbers](std::size_t k) { return "line " + std::to_string(lineNumbers[k]) + ": "; };
    if (lines.empty())
        throw Exception("bad map data. " + fileName + " holds no entity");
    // Any plane line with brackets refuses the whole file before anything changes.
    for (const std::string& l : lines)
        if (l[0] == '(' && l.find('[') != std::string::npos)
            throw Exception("bad map data. texture axes in brackets (a later map format) are not supported");

    vantor::TMyList<TQEntity> read;
    std::size_t i = 0;
    // Text outside entity blocks is skipped. An entity ends at the "}" met at depth 0, and each
    // nested "{" opens a brush.
    while (i < lines.size()) {
        if (lines[i][0] != '{') {
            ++i;
            continue;
        }
        auto entity = std::make_unique<TQEntity>();
        int depth = 0, brushes = 0;
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            const std::string& l = lines[j];
            if (l[0] == '{') {
                ++depth;
                ++brushes;
            } else if (l[0] == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (l[0] == '"') {
                // Takes up to four quote positions: the key lies between the first pair and the
                // value between the second. "classname" "light" gives key classname and value
                // light; a line with only a key gets an empty value.
                std::vector<std::string::size_type> q;
                for (std::string::size_type p = 0; p < l.size() && q.size() < 4; ++p)
                    if (l[p] == '"')
                        q.push_back(p);
                if (q.size() >= 2) {
                    std::string key = l.substr(q[0] + 1, q[1] - q[0] - 1);
                    std::string value = q.size() >= 4 ? l.substr(q[2] + 1, q[3] - q[2] - 1) : std::string();
                    if (key == "origin") {
                        std::string fault;
                        const TVec3 o = OriginValue(value, fault);
                        // A faulty origin is noted and replaced by the numbers that OriginValue
                        // returned.
                        if (!fault.empty()) {
                            notes.push_back(at(j) + fault);
                            value = FloatToStr(o.x) + " " + FloatToStr(o.y) + " " + FloatToStr(o.z);
                        }
                    }
                    entity->AddAttribute(key, value);
                }
            }
        }
        // An unclosed entity refuses the whole file, and the level is untouched.
        if (j >= lines.size())
            throw Exception("bad map data. missing right brace");
        if (brushes > 0) {
            // A second pass over the same lines builds the brushes. The plane counter runs on
            // across the entity's brushes, and plane lines outside a brush are ignored.
            int brushCounter = 0, planeCounter = 0;
            std::size_t brushLine = 0;
            std::unique_ptr<TQBrush> brush;
            // A bad value stops reading this entity's brushes only. Brushes already added stay,
            // the unfinished one is freed, the entity is still kept, and the message is shown when
            // prompts exist.
            try {
                for (std::size_t k = i + 1; k < j; ++k) {
                    const std::string& l = lines[k];
                    if (l[0] == '{') {
                        ++brushCounter;
                        brush = std::make_unique<TQBrush>();
                        std::string number = "0000" + std::to_string(brushCounter);
                        // Brushes are named by their order in the entity: the third is "Brush
                        // 0003".
                        brush->SetName("Brush " + number.substr(number.size() - 4));
                        brush->SetClassName("custom");
                        brushLine = k;
                    } else if (l[0] == '(' && brush) {
                        ++planeCounter;
                        TQPlane plane;
                        plane.SetName("Plane " + std::to_string(planeCounter));
                        parsePlane(l, plane);
                        brush->AddPlane(plane);
                    } else if (l[0] == '}' && brush) {
                        // Brushes with more than kMaxBrushFaces faces, or whose planes enclose
                        // nothing, are left out and listed with their opening line.
                        if (brush->PlaneCount() > kMaxBrushFaces)
                            leftOut.push_back(at(brushLine) + "more than " + std::to_string(kMaxBrushFaces) + " faces");
                        else if (brush->BuildFromPlanes())
                            entity->AddBrush(brush.release());
                        else
                            leftOut.push_back(at(brushLine) + "its planes enclose no volume");
                        brush.reset();
                    }
                }
            } catch (const EConvertError& e) {
                if (prompts_)
                    prompts_->message("Error", e.what(), plat::PromptIcon::Error);
            } catch (const Exception& e) {
                if (prompts_)
                    prompts_->message("Error", e.what(), plat::PromptIcon::Error);
            }
        }
        TVec3 lo, hi;
        // Template bounds are applied when the class has them; brush entities other than
        // worldspawn are centred on their brushes.
        if (context_.templates && context_.templates->Bounds(entity->ClassName(), lo, hi))
            entity->SetBounds(lo, hi);
        if (entity->Brushes().Count() > 0 && !entity->IsWorldspawn())
            entity->CentreOnBrushes();
        read.Add(entity.release());
        i = j + 1;
    }

    loading_ = true;
    // The level is replaced only now, after the whole file was read. Every imported entity becomes
    // top-level, and the groups are emptied.
    Clear();
    while (!read.Empty()) {
        TQEntity* e = read.First();
        read.Delete(0);
        AddEntity(e);
    }
    loading_ = false;
    if ((!leftOut.empty() || !notes.empty()) && prompts_) {
        std::string text;
        auto list = [&text](const std::vector<std::string>& items) {
            // Each list shows at most 12 entries: 15 left-out brushes show 12 followed by "... and
            // 3 more."
            const std::size_t shown = std::min<std::size_t>(items.size(), 12);
            for (std::size_t k = 0; k < shown; ++k)
                text += "\n" + items[k];
            if (items.size() > shown)
                text += "\n... and " + std::to_string(items.size() - shown) + " more.";
        };
        if (!leftOut.empty()) {
            text = std::to_string(leftOut.size()) + " brushes of " + fileName + " were left out:";
            list(leftOut);
        }
        if (!notes.empty()) {
            text += std::string(text.empty() ? "" : "\n") + "Values of " + fileName + " not taken as written:";
            list(notes);
        }
        prompts_->message("Warning", text, plat::PromptIcon::Warning);
    }
}

} // namespace vantor1
