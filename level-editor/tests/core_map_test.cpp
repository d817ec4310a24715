/*
 * Exercises the map model through its public calls: the default start room from NewMap, file
 * names, adding and removing entities and groups, selection and the sizing handle, texture and
 * target-name collection, filling an object tree, picking, wireframe drawing into a palette
 * buffer, and preparing a texture archive. Most tests start from NewMap, whose room of six brushes
 * and two entities gives known coordinates to check against. Drawing tests change the global
 * DrawSettings and put a saved copy back at the end. Frame sinks record what the map hands on for
 * the view and the screen, so the two copies can be compared with what stays in the buffer.
 */
#include "level-editor/tests/core_support.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/textures.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantor;
using namespace coretest;

namespace {

// Compares each coordinate within tol, so rounding in transforms and projection does not fail a
// test; every axis is checked even when an earlier one fails.
void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Builds a bare entity with only a classname attribute at the given origin; the caller holds it
// until it is handed to a map or group.
TQEntity* entityOf(const std::string& cls, const TVec3& origin = {0, 0, 0})
{
    auto* e = new TQEntity;
    e->AddAttribute(TQAttribute("classname", cls));
    e->SetOrigin(origin);
    return e;
}

// Frame sink that counts CopyFrame calls and keeps the last frame as Width times Height bytes, one
// per pixel, so it can be compared with what is left in the buffer afterwards.
struct Frames : TFrameSink {
    int copies = 0;
    std::vector<std::uint8_t> last;
    void CopyFrame(const TFastGraphBuffer& b) override
    {
        ++copies;
        last.assign(b.GetPixels(), b.GetPixels() + std::size_t(b.Width()) * std::size_t(b.Height()));
    }
};

} // namespace

TEST(TQMap, NewMapIsAStartRoomWithThePlayerStart)
{
    TQMap map;
    // Set before NewMap so the test shows NewMap clears the modified flag rather than merely
    // leaving it unset.
    map.SetModified(true);
    map.NewMap("ceil1", "floor1", "wall1");
    EXPECT_FALSE(map.Modified());
    EXPECT_FALSE(map.Loading());
    EXPECT_EQ(map.FileName(), "untitled.vantor");
    ASSERT_EQ(map.EntityCount(), 1);
    EXPECT_EQ(map.GetEntity(0)->ClassName(), "worldspawn");
    ASSERT_EQ(map.GroupCount(), 1);
    TQGroup* room = map.GetGroup(0);
    EXPECT_EQ(room->Name(), "start room");
    ASSERT_EQ(room->BrushCount(), 6);
    // NewMap puts the brushes in this order, so index 0 is the floor, 1 the ceiling, 3 the east
    // wall and 5 the north wall, as used throughout.
    const char* names[6] = {"floor", "ceiling", "west wall", "east wall", "south wall", "north wall"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(room->GetBrush(i)->Name(), names[i]);
    EXPECT_EQ(room->GetBrush(0)->CommonTexture(), "floor1");
    EXPECT_EQ(room->GetBrush(1)->CommonTexture(), "ceil1");
    EXPECT_EQ(room->GetBrush(5)->CommonTexture(), "wall1");
    ASSERT_EQ(room->EntityCount(), 1);
    EXPECT_EQ(room->GetEntity(0)->ClassName(), "info_player_start");

    // The inside of the room is the box from (-256, -256, 0) to (256, 256, 256): each brush's
    // inner face lies on it.
    TVec3 lo, hi;
    // Only the inner side of each brush is checked: the floor's top at z 0, the ceiling's bottom
    // at 256, the west wall's east side at -256 and the north wall's south side at 256.
    Extents(*room->GetBrush(0), lo, hi);
    EXPECT_NEAR(hi.z, 0, 1e-9);
    Extents(*room->GetBrush(1), lo, hi);
    EXPECT_NEAR(lo.z, 256, 1e-9);
    Extents(*room->GetBrush(2), lo, hi);
    EXPECT_NEAR(hi.x, -256, 1e-9);
    Extents(*room->GetBrush(5), lo, hi);
    EXPECT_NEAR(lo.y, 256, 1e-9);

    // The start sits 40 units in from the west and north walls (-256 + 40 = -216, 256 - 40 = 216)
    // and 32 above the floor.
    EXPECT_EQ(map.PlayerStartAngle(), 315);
    TVec3 o;
    map.PlayerStartOrigin(o);
    expectVec(o, -216, 216, 32);

    // A second new map replaces the first.
    map.NewMap("a", "b", "c");
    // Counts stay at one each, so the old worldspawn and room were dropped rather than added to.
    EXPECT_EQ(map.EntityCount(), 1);
    EXPECT_EQ(map.GroupCount(), 1);
}

TEST(TQMap, NoPlayerStartGivesZeroes)
{
    TQMap map;
    // With no info_player_start anywhere, PlayerStartOrigin overwrites the (1,1,1) seed with
    // zeroes and the angle reads 0; adding the entity still marks the map modified.
    map.AddEntity(entityOf("worldspawn"));
    TVec3 o{1, 1, 1};
    map.PlayerStartOrigin(o);
    expectVec(o, 0, 0, 0);
    EXPECT_EQ(map.PlayerStartAngle(), 0);
    EXPECT_TRUE(map.Modified());
}

TEST(TQMap, FileNameKeepsItsCaseAndGivesTheMapFileName)
{
    TQMap map;
    std::string shown;
    map.OnFileNameShown = [&](const std::string& s) { shown = s; };
    FakeTree tree;
    map.SetTree(&tree);
    map.NewMap("a", "b", "c");
    map.FillTree(tree);
    map.SetFileName("/home/me/Levels/Castle.vantor");
    EXPECT_EQ(map.FileName(), "/home/me/Levels/Castle.vantor");
    EXPECT_EQ(map.MapFileName(), "/home/me/Levels/Castle.map");
    EXPECT_EQ(shown, "/home/me/Levels/Castle.vantor");
    EXPECT_EQ(tree.FirstNode()->Text(), "/home/me/Levels/Castle.vantor");
}

TEST(TQMap, AddAndRemoveMarkModifiedOnlyWhenSomethingChanged)
{
    TQMap map;
    auto* e = entityOf("light");
    map.AddEntity(e);
    EXPECT_TRUE(map.Modified());
    map.SetModified(false);
    // An entity the map never held: RemoveEntity returns -1 and leaves the flag alone, while a
    // held one returns its index, here 0.
    TQEntity stranger;
    EXPECT_EQ(map.RemoveEntity(&stranger), -1);
    EXPECT_FALSE(map.Modified());
    EXPECT_EQ(map.RemoveEntity(e), 0);
    EXPECT_TRUE(map.Modified());
    delete e;
    auto* g = new TQGroup;
    TQGroup holder;
    // The parent set here is cleared by AddGroup, as checked next.
    g->SetParent(&holder);
    map.AddGroup(g);
    EXPECT_EQ(g->Parent(), nullptr);
    map.SetModified(false);
    // Removing a group the map does not hold changes nothing, so the flag stays false.
    map.RemoveGroup(&holder);
    EXPECT_FALSE(map.Modified());
    map.RemoveGroup(g);
    EXPECT_TRUE(map.Modified());
    EXPECT_EQ(map.GroupCount(), 0);
    // Removal does not free the group; the test deletes it, as it did the entity.
    delete g;
}

TEST(TQMap, SelectionSwitchesTheSizingHandle)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQBrush* floor = map.GetGroup(0)->GetBrush(0);
    map.SetSelectedBrush(floor);
    EXPECT_TRUE(map.SizingHandle().Shown());
    EXPECT_EQ(map.SizingHandle().Object(), floor);
    // The floor is 512 by 512 and 16 thick with its top at z 0, so the handle's scale is 512, 512,
    // 16 and its centre sits at z -8.
    expectVec(map.SizingHandle().Scale(), 512, 512, 16);
    expectVec(map.SizingHandle().Origin(), 0, 0, -8);
    // The handle follows the brush's moves.
    floor->SetOrigin({0, 0, -16});
    expectVec(map.SizingHandle().Origin(), 0, 0, -16);

    // Selecting an entity hides the handle and detaches it from the floor, so moving the floor
    // afterwards leaves the handle at z -16.
    map.SetSelectedEntity(map.GetEntity(0));
    EXPECT_FALSE(map.SizingHandle().Shown());
    // The brush no longer carries the handle along.
    floor->SetOrigin({0, 0, -8});
    expectVec(map.SizingHandle().Origin(), 0, 0, -16);

    TQGroup* room = map.GetGroup(0);
    map.SetSelectedGroup(room);
    EXPECT_TRUE(map.SizingHandle().Shown());
    // For a group the handle shows as a 64-unit cube, not the room's extent.
    expectVec(map.SizingHandle().Scale(), 64, 64, 64);
    map.ClearSelection();
    EXPECT_EQ(map.SelectedGroup(), nullptr);
    EXPECT_EQ(map.SelectedEntity(), nullptr);
    EXPECT_FALSE(map.SizingHandle().Shown());
    // After ClearSelection, moving the room no longer drives the handle, whose origin reads 0, 0,
    // 0.
    room->SetOrigin({5, 5, 5});
    expectVec(map.SizingHandle().Origin(), 0, 0, 0);
}

TEST(TQMap, TextureUseCountsFacesWithoutRegardToCase)
{
    TQMap map;
    map.NewMap("ceil1", "floor1", "wall1");
    TTextureUsageList usage;
    // Six brushes of six faces give 36 faces: 6 floor1, 6 ceil1 and 24 wall1 over the four walls;
    // counts come back as strings.
    map.CountTextureUse(usage);
    ASSERT_EQ(usage.size(), 3u);
    // The list order is not relied on; sorting by caption gives ceil1, floor1, wall1.
    std::sort(usage.begin(), usage.end(), [](auto& a, auto& b) { return a.caption < b.caption; });
    EXPECT_EQ(usage[0].caption, "ceil1");
    EXPECT_EQ(usage[0].count, "6");
    EXPECT_EQ(usage[1].count, "6");
    EXPECT_EQ(usage[2].caption, "wall1");
    EXPECT_EQ(usage[2].count, "24");

    TQMap same;
    // Three spellings of one name fold into a single entry covering all 36 faces; with no texture
    // archive loaded the size reads <n/a>.
    same.NewMap("rock", "ROCK", "Rock");
    TTextureUsageList one;
    same.CountTextureUse(one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, "36");
    EXPECT_EQ(one[0].size, "<n/a>");

    same.SetModified(false);
    // Both names are matched and stored after trimming and lower-casing, so every face becomes
    // granite and the map is marked modified.
    same.ReplaceTexture("  RoCk ", " Granite ");
    EXPECT_TRUE(same.Modified());
    EXPECT_EQ(same.GetGroup(0)->GetBrush(3)->CommonTexture(), "granite");
    auto used = same.CollectTextures();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], "granite");
}

TEST(TQMap, TargetNamesAreCollectedOnceInLowerCase)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    auto* button = entityOf("func_button");
    // Target, targetname and killtarget values are gathered from map entities, room entities and
    // entities of nested groups, lower-cased and kept once in first-seen order: Door1 and door1
    // give one door1, Lamp and lamp one lamp. The targetname2 value x is not collected.
    button->AddAttribute(TQAttribute("target", "Door1"));
    map.AddEntity(button);
    auto* door = entityOf("func_door");
    door->AddAttribute(TQAttribute("targetname", "door1"));
    door->AddAttribute(TQAttribute("killtarget", "Lamp"));
    map.GetGroup(0)->AddEntity(door);
    auto* lamp = entityOf("light");
    lamp->AddAttribute(TQAttribute("targetname", "lamp"));
    lamp->AddAttribute(TQAttribute("targetname2", "x"));
    auto* sub = new TQGroup;
    sub->AddEntity(lamp);
    auto* gate = entityOf("func_door");
    gate->AddAttribute(TQAttribute("targetname", "Gate"));
    sub->AddEntity(gate);
    map.GetGroup(0)->AddGroup(sub);
    std::vector<std::string> names;
    map.CollectTargetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"door1", "lamp", "gate"}));
}

TEST(TQMap, ContainsAndVisibility)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQBrush* wall = map.GetGroup(0)->GetBrush(3);
    TQEntity* start = map.GetGroup(0)->GetEntity(0);
    // Contains finds brushes and entities nested in groups as well as entities held at map level;
    // a brush never added reads false.
    EXPECT_TRUE(map.Contains(wall));
    EXPECT_TRUE(map.Contains(start));
    EXPECT_TRUE(map.Contains(map.GetEntity(0)));
    TQBrush loose;
    EXPECT_FALSE(map.Contains(&loose));
    // SetAllVisible reaches brushes and entities inside groups.
    map.SetAllVisible(false);
    EXPECT_FALSE(wall->Visible());
    EXPECT_FALSE(start->Visible());
    map.SetAllVisible(true);
    EXPECT_TRUE(wall->Visible());
}

TEST(TQMap, TreeHoldsGroupsThenEntitiesUnderTheRoot)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    FakeTree tree;
    // A stale node added before filling shows that FillTree clears the tree first, leaving only
    // the new root at the top.
    tree.AddChildObject(nullptr, "stale", nullptr);
    // FillTree drops the brush selection, as checked right after.
    map.SetSelectedBrush(map.GetGroup(0)->GetBrush(0));
    map.FillTree(tree);
    EXPECT_EQ(map.SelectedBrush(), nullptr);
    ASSERT_EQ(tree.top.size(), 1u);
    FakeNode* root = tree.top[0];
    EXPECT_EQ(root->text, "untitled.vantor");
    // The root carries no object and uses image 0, groups image 1; groups come before map-level
    // entities under the root.
    EXPECT_EQ(root->data, nullptr);
    EXPECT_EQ(root->image, 0);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->text, "start room");
    EXPECT_EQ(root->children[0]->image, 1);
    EXPECT_EQ(root->children[1]->text, "worldspawn");
    EXPECT_EQ(root->children[0]->children.size(), 7u); // the player start, then six brushes
    EXPECT_EQ(root->children[0]->children[0]->text, "info_player_start");
    // After filling, the root is selected, change events are on again and BeginUpdate and
    // EndUpdate calls balance to zero.
    EXPECT_EQ(tree.selected, root);
    EXPECT_TRUE(tree.eventsEnabled);
    EXPECT_EQ(tree.updates, 0);
    // The top, the root, the room and its player start, and worldspawn are each put in order.
    EXPECT_EQ(tree.sorts, 5);
}

TEST(TQMap, PickingChoosesTheNearestAndSelectsItsNode)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    FakeTree tree;
    map.SetTree(&tree);
    map.FillTree(tree);
    TCamera cam;
    // A 1024-pixel plan view at one pixel per unit, so the whole 512-unit room and its walls are
    // on screen.
    TopCamera(cam, 1024, 1024);
    cam.SetParallelScale(1.0);
    cam.Update();
    // The player start's origin, a few pixels off.
    TPoint p = Pixel(cam, {-216, 216, 32});
    // Two pixels off still picks the player start, and because SetTree was given the tree, its
    // node becomes the tree's selection.
    TQMovable* picked = map.PickAtScreen(cam, p.x + 2, p.y);
    EXPECT_EQ(picked, map.GetGroup(0)->GetEntity(0));
    EXPECT_EQ(tree.selected, picked->TreeNode());
    // The east wall is picked by its origin.
    TPoint w = Pixel(cam, {264, 0, 128});
    // x 264 is the wall's inner side at 256 plus half of the 16-unit thickness seen on the floor.
    picked = map.PickAtScreen(cam, w.x, w.y + 1);
    EXPECT_EQ(picked, map.GetGroup(0)->GetBrush(3));

    // Nothing in view: nothing picked, the tree's selection stays.
    TCamera away;
    TopCamera(away);
    // The camera is moved 16000 units away along x and y, so no object projects near pixel (10,
    // 10).
    away.SetPosition({16000, 16000, -4000});
    away.Update();
    FakeNode* before = tree.selected;
    EXPECT_EQ(map.PickAtScreen(away, 10, 10), nullptr);
    EXPECT_EQ(tree.selected, before);

    // PickNearest works in world space: (-200, 200, 0) is nearest the player start at (-216, 216,
    // 32), while a point 200000 units out finds nothing.
    EXPECT_EQ(map.PickNearest({-200, 200, 0}), map.GetGroup(0)->GetEntity(0));
    EXPECT_EQ(map.PickNearest({200000, 0, 0}), nullptr);
}

TEST(TQMap, WireframeFrameDrawsGridAxesObjectsSelectionAndPoints)
{
    TDrawSettings saved = DrawSettings();
    // The global settings changed here are put back from saved at the end.
    DrawSettings().GridSize = 32;
    DrawSettings().DrawGrid = false;
    const TMapColors& colours = DrawSettings().colors;
    TQMap map;
    // A 40-unit cube at the origin, so its edges lie at x and y of -20 and 20.
    auto* box = Cube({40, 40, 40}, {0, 0, 0}, "box").release();
    auto* world = entityOf("worldspawn");
    map.AddEntity(world);
    auto* g = new TQGroup;
    g->AddBrush(box);
    map.AddGroup(g);
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    Frames view, screen;
    const std::uint8_t gridInk = buf.ColorIndex(colours.Grid);
    const std::uint8_t brushInk = buf.ColorIndex(colours.UnselectedBrush);
    const std::uint8_t selInk = buf.ColorIndex(colours.SelectedObject);

    // Axis pair 0 and drag mode 0 still draw the grid though DrawGrid is false; one frame goes to
    // each sink.
    map.DrawWireframe(cam, buf, &screen, 0, 0, &view);
    EXPECT_EQ(view.copies, 1);
    EXPECT_EQ(screen.copies, 1);
    // Grid lines every 32 units on x and y; the box's outline over them.
    TPoint g32 = Pixel(cam, {32, 0, 0});
    // Row 5 and column 120 lie outside the box, so those pixels show grid colour where the lines
    // at x 32 and y -32 cross them.
    EXPECT_EQ(buf.PixelAt(g32.x, 5), gridInk);
    TPoint g64y = Pixel(cam, {0, -32, 0});
    EXPECT_EQ(buf.PixelAt(120, g64y.y), gridInk);
    TPoint edge = Pixel(cam, {-20, 10, 0});
    EXPECT_EQ(buf.PixelAt(edge.x, edge.y), brushInk);
    // Inside the box nothing is drawn, so the pixel keeps the cleared index 0.
    EXPECT_EQ(buf.PixelAt(Pixel(cam, {10, 10, 0}).x, Pixel(cam, {10, 10, 0}).y), 0);

    // A scale drag with the grid switched off leaves grid and axes out.
    map.DrawWireframe(cam, buf, &screen, 0, 2, &view);
    EXPECT_EQ(buf.PixelAt(g32.x, 5), 0);
    EXPECT_EQ(buf.PixelAt(edge.x, edge.y), brushInk);

    // The selection is drawn over the copy kept for the view.
    map.SetSelectedObject(box);
    map.SetSelectedBrush(box);
    // With axis pair 3 and a brush selected, the sizing box is drawn over that brush's outline in
    // the buffer.
    map.DrawWireframe(cam, buf, &screen, 3, 2, &view);
    // The sizing box lies on the selected brush's outline and is drawn last.
    EXPECT_EQ(buf.PixelAt(edge.x, edge.y), buf.ColorIndex(colours.SizingBox));
    // The view copy is indexed with its row flipped (Height - 1 - y); it still holds the plain
    // brush colour, so the sizing box reaches only the buffer after the copy.
    EXPECT_EQ(view.last[std::size_t(edge.x) + std::size_t(buf.Width()) * std::size_t(buf.Height() - 1 - edge.y)],
              brushInk);
    // Axis pair 3: no grid.
    EXPECT_EQ(buf.PixelAt(g32.x, 5), 0);
    // A selected point entity shows its cross in the selection colour inside the 64-unit box.
    auto* lamp = entityOf("light", {-20, 20, 0});
    g->AddEntity(lamp);
    map.SetSelectedObject(lamp);
    map.SetSelectedEntity(lamp);
    map.DrawWireframe(cam, buf, &screen, 3, 2, &view);
    // The cross arm reaches 12 units left of the entity at (-20, 20) and the 64-unit box side lies
    // 32 to the left; the view copy shows the arm in the unselected entity colour.
    TPoint arm = Pixel(cam, {-20 - 12, 20, 0});
    EXPECT_EQ(buf.PixelAt(arm.x, arm.y), selInk);
    EXPECT_EQ(view.last[std::size_t(arm.x) + std::size_t(buf.Width()) * std::size_t(buf.Height() - 1 - arm.y)],
              buf.ColorIndex(colours.UnselectedEntity));
    TPoint boxSide = Pixel(cam, {-20 - 32, 20, 0});
    EXPECT_EQ(buf.PixelAt(boxSide.x, boxSide.y), buf.ColorIndex(colours.SizingBox));

    // Point file: a line of points in yellow.
    map.ClearSelection();
    map.SetSelectedObject(nullptr);
    // Two points 100 units apart along y -50: as a line every pixel between them is yellow, as
    // points only the ends are.
    map.PointFilePoints().Add(MakeVertex({-50, -50, 0}));
    map.PointFilePoints().Add(MakeVertex({50, -50, 0}));
    map.SetPointFileIsLine(true);
    EXPECT_TRUE(map.HasPointFile());
    map.DrawWireframe(cam, buf, &screen, 3, 2, &view);
    const std::uint8_t yellow = buf.ColorIndex(65535);
    TPoint a = Pixel(cam, {-50, -50, 0}), b = Pixel(cam, {50, -50, 0});
    for (int x = a.x; x <= b.x; ++x)
        EXPECT_EQ(buf.PixelAt(x, a.y), yellow);
    map.SetPointFileIsLine(false);
    map.DrawWireframe(cam, buf, &screen, 3, 2, &view);
    EXPECT_EQ(buf.PixelAt(a.x, a.y), yellow);
    EXPECT_EQ(buf.PixelAt((a.x + b.x) / 2, a.y), 0);
    // ClearPointFile empties the points, so HasPointFile reads false.
    map.ClearPointFile();
    EXPECT_FALSE(map.HasPointFile());
    DrawSettings() = saved;
}

TEST(TQMap, ClearingTheSelectionAfterTheObjectWasFreedTouchesNothing)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQGroup* room = map.GetGroup(0);
    TQBrush* wall = room->GetBrush(2);
    map.SetSelectedObject(wall);
    map.SetSelectedBrush(wall);
    room->RemoveBrush(wall);
    delete wall; // the delete command frees the object, then clears the selection
    // ClearSelection has to reset the handle without reading the freed brush: the selected brush
    // becomes null, the handle hides and holds no object.
    map.ClearSelection();
    EXPECT_EQ(map.SelectedBrush(), nullptr);
    EXPECT_FALSE(map.SizingHandle().Shown());
    EXPECT_EQ(map.SizingHandle().Object(), nullptr);
}

TEST(TQMap, PrepareWadNamesTheArchiveOfTheUsedTextures)
{
    testsupport::TempDir dir;
    // Two fixture archives copied into a temporary directory; one list loads only the first, the
    // other both.
    const std::string first = dir.copyFixture("wad/cr8_czg.wad").string();
    const std::string second = dir.copyFixture("wad/cr8_a_excerpt.wad").string();
    TTextureList one(nullptr);
    one.LoadWad(first);
    TTextureList both(nullptr);
    both.LoadWad(first);
    both.LoadWad(second);
    // A texture only the second archive holds.
    std::vector<std::string> firstNames, allNames;
    one.FillStrings(firstNames);
    both.FillStrings(allNames);
    std::string onlySecond;
    // Finds a normal texture held only by the second archive, so a map using it needs both.
    for (const std::string& n : allNames)
        if (std::find(firstNames.begin(), firstNames.end(), n) == firstNames.end() && TTextureList::IsNormalTexture(n))
            onlySecond = n;
    ASSERT_FALSE(onlySecond.empty());

    TQMap map;
    // The floor uses a texture from the first archive, ceiling and walls one only the second
    // holds.
    map.NewMap(onlySecond, firstNames.front(), onlySecond);
    map.SetModified(false);
    std::filesystem::create_directories(dir.path() / "work");

    map.PrepareWad(both, true, nullptr, dir.path() / "work"); // WAL textures: nothing
    EXPECT_EQ(map.GetEntity(0)->FindAttribute("wad"), nullptr);

    // With one archive loaded, the wad attribute on worldspawn names that archive's own path.
    map.PrepareWad(one, false, nullptr, dir.path() / "work");
    ASSERT_NE(map.GetEntity(0)->FindAttribute("wad"), nullptr);
    EXPECT_EQ(map.GetEntity(0)->FindAttribute("wad")->value, first);

    // With textures from two archives, a combined vantormain.wad is written to the work directory
    // and named instead; worldspawn keeps classname plus a single wad attribute, and the modified
    // flag is untouched.
    map.PrepareWad(both, false, nullptr, dir.path() / "work");
    const std::string work = (dir.path() / "work" / "vantormain.wad").string();
    EXPECT_EQ(map.GetEntity(0)->FindAttribute("wad")->value, work);
    EXPECT_EQ(map.GetEntity(0)->AttributeCount(), 2); // replaced, not doubled
    EXPECT_FALSE(map.Modified());

    // The work archive's directory, read by its layout: "WAD2", count, offset, 32-byte records
    // with the name in the last 16 bytes.
    std::string out;
    ASSERT_EQ(testsupport::runProgram({"python3", "-c",
                                       "import struct,sys\n"
                                       "d=open(sys.argv[1],'rb').read()\n"
                                       "m,n,o=struct.unpack('<4sii',d[:12])\n"
                                       "print(m.decode())\n"
                                       "for i in range(n):\n"
                                       "  print(d[o+32*i+16:o+32*i+32].split(b'\\0')[0].decode().lower())\n",
                                       work},
                                      &out),
              0);
    // rfind at position 0 checks that the output starts with WAD2; then both used textures, one
    // from each archive, must appear in the directory.
    EXPECT_EQ(out.rfind("WAD2\n", 0), 0u);
    EXPECT_NE(out.find("\n" + onlySecond + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n" + firstNames.front() + "\n"), std::string::npos) << out;
}

TEST(TQMap, GridInAThreeDimensionalViewIsClippedToTheView)
{
    TDrawSettings saved = DrawSettings();
    // A 64-unit grid forced on, restored from saved at the end.
    DrawSettings().GridSize = 64;
    DrawSettings().DrawGrid = true;
    TQMap map;
    map.AddEntity(entityOf("worldspawn"));
    TCamera cam;
    cam.SetPerspective(true);
    cam.SetDivisor(2.0);
    cam.SetWidth(128);
    cam.SetHeight(128);
    // A perspective camera at (-300, -300, 300) looking at the origin, so the floor plane z 0 is
    // seen at a slant.
    cam.SetPosition({-300, -300, 300});
    cam.LookAt({0, 0, 0});
    cam.Update();
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    const std::uint8_t gridInk = buf.ColorIndex(DrawSettings().colors.Grid);
    map.DrawWireframe(cam, buf, nullptr, 0, 0, nullptr);
    const int withGrid = CountColour(buf, gridInk);
    // More than 512 grid pixels (four times the 128-pixel width) shows lines spread over the view,
    // not a single one.
    EXPECT_GT(withGrid, 128 * 4);
    // A grid line at x = 128 on the floor passes through this pixel.
    TPoint p = Pixel(cam, {128, 40, 0});
    // (128, 40, 0) lies on the grid line at x 128, two grid steps from the origin.
    EXPECT_EQ(buf.PixelAt(p.x, p.y), gridInk);
    // Axis pair 3 removes the grid in perspective too.
    map.DrawWireframe(cam, buf, nullptr, 3, 0, nullptr);
    EXPECT_EQ(CountColour(buf, gridInk), 0);
    // The axis cross is drawn in both cases.
    EXPECT_GT(CountColour(buf, buf.ColorIndex(DrawSettings().colors.zAxis)), 0);
    DrawSettings() = saved;
}
