/*
 * Tests for the group type: its scale of 64 as the neutral size, transform changes that reach
 * every nested member, a follower mirroring the group's placement, hiding and tree images,
 * containment, integrity checks, wireframe colours, deep copy, and searches over textures, targets
 * and player starts. Groups own the members passed to AddGroup, AddEntity and AddBrush as raw
 * pointers. Brushes are read through Extents, which gives their bounds in level space after the
 * group and entity transforms are applied.
 */
#include "level-editor/tests/core_support.h"

#include "level-editor/common/vcore/drawsettings.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace coretest;

namespace {

// Compares each component within tol, so rounding from rotations does not fail a check.
void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Returns a new entity with a classname attribute at the given origin; the caller hands it to a
// group, which takes ownership.
TQEntity* entityOf(const std::string& cls, const TVec3& origin = {0, 0, 0})
{
    auto* e = new TQEntity;
    e->AddAttribute(TQAttribute("classname", cls));
    e->SetOrigin(origin);
    return e;
}

} // namespace

TEST(TQGroup, ScaleSixtyFourKeepsMembersAndOtherScalesStretchThem)
{
    TQGroup g;
    EXPECT_EQ(g.ClassName(), "group");
    expectVec(g.Scale(), 64, 64, 64);
    g.AddBrush(Cube({32, 32, 32}, {16, 0, 0}).release());
    TVec3 lo, hi;
    Extents(*g.GetBrush(0), lo, hi);
    expectVec(lo, 0, -16, -16);
    expectVec(hi, 32, 16, 16);
    g.SetScale({128, 64, 32});
    Extents(*g.GetBrush(0), lo, hi);
    expectVec(lo, 0, -16, -8);
    expectVec(hi, 64, 16, 8);

    struct Case {
        TVec3 set, expect;
    } cases[] = {{{0, -5, 0.5}, {1, 1, 1}}, {{1, 64.5, 1000}, {1, 64.5, 1000}}};
    for (const Case& c : cases) {
        TQGroup h;
        h.SetScale(c.set);
        expectVec(h.Scale(), c.expect.x, c.expect.y, c.expect.z);
    }
}

TEST(TQGroup, TransformChangesReachEveryMemberLazily)
{
    TQGroup g;
    auto* sub = new TQGroup;
    g.AddGroup(sub);
    auto* door = entityOf("func_door");
    door->AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    sub->AddEntity(door);
    auto* light = entityOf("light", {32, 0, 0});
    g.AddEntity(light);
    // GetBrush leaves the brush not Changed, while reading it through Brushes() below only shows
    // the flag.
    door->GetBrush(0); // clean
    EXPECT_FALSE(door->Brushes().GetBrush(0)->Changed());
    g.SetOrigin({0, 0, 100});
    // Moving the outer group marks the brush two levels down as Changed.
    EXPECT_TRUE(door->Brushes().begin()[0]->Changed());
    TVec3 lo, hi;
    Extents(*door->GetBrush(0), lo, hi);
    // The cube's -8 in z lifted by the group's 100 gives 92.
    expectVec(lo, -8, -8, 92);
    // Turning the group a quarter about z carries the light around the group's origin.
    g.SetRotation({0, 0, 90});
    TVec3 o = light->GetAbsoluteOrigin();
    EXPECT_NEAR(o.x, 0, 1e-9);
    // The sign of y is not pinned, so only its size of 32 is checked.
    EXPECT_NEAR(std::fabs(o.y), 32, 1e-9);
    EXPECT_NEAR(o.z, 100, 1e-9);
    // Rotation angles are held in 0..360.
    g.SetRotation({0, 0, -90});
    expectVec(g.Rotation(), 0, 0, 270);
}

// The follower takes the group's scale, rotation and origin and has its shear cleared to zero.
// Later moves and the clamped scale reach it, until SetFollower(nullptr) detaches it and further
// moves leave it where it was.
TEST(TQGroup, FollowerTakesTheGroupsPlacement)
{
    TQGroup g;
    g.SetScale({128, 64, 32});
    g.SetRotation({0, 0, 45});
    g.SetOrigin({1, 2, 3});
    TQSizingHandle handle;
    handle.SetShear({1, 1, 1});
    g.SetFollower(&handle);
    expectVec(handle.Scale(), 128, 64, 32);
    expectVec(handle.Rotation(), 0, 0, 45);
    expectVec(handle.Origin(), 1, 2, 3);
    expectVec(handle.Shear(), 0, 0, 0);
    g.SetOrigin({5, 5, 5});
    expectVec(handle.Origin(), 5, 5, 5);
    g.SetScale({0, 10, 10});
    expectVec(handle.Scale(), 1, 10, 10);
    g.SetFollower(nullptr);
    g.SetOrigin({9, 9, 9});
    expectVec(handle.Origin(), 5, 5, 5);
}

// With true as the last argument the tree is sorted once. The sub-group's node comes before the
// brush node. Hiding the group changes the images of every node below it and hides the entity's
// brush.
TEST(TQGroup, HidingHidesEverythingBelowAndSetsTreeImages)
{
    FakeTree tree;
    TQGroup g;
    g.SetName("room");
    auto* sub = new TQGroup;
    sub->SetName("");
    g.AddGroup(sub);
    auto* e = entityOf("light");
    e->AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    sub->AddEntity(e);
    g.AddBrush(Cube({16, 16, 16}, {0, 0, 0}, "floor").release());
    auto* node = static_cast<FakeNode*>(g.AddToTree(tree, nullptr, true));
    EXPECT_EQ(node->text, "room");
    EXPECT_EQ(node->image, 1);
    ASSERT_EQ(node->children.size(), 2u);
    EXPECT_EQ(node->children[0]->text, ""); // the sub-group first, with its empty name
    EXPECT_EQ(node->children[1]->text, "floor");
    EXPECT_EQ(tree.sorts, 1);
    g.SetVisible(false);
    EXPECT_EQ(node->image, 5);
    EXPECT_EQ(node->selectedImage, 5);
    EXPECT_EQ(node->children[0]->image, 5);
    EXPECT_EQ(static_cast<FakeNode*>(e->TreeNode())->image, 6);
    EXPECT_FALSE(e->GetBrush(0)->Visible());
    EXPECT_EQ(node->children[1]->image, 7);
}

// Contains is true for the group itself and for members at any depth, false for nullptr, an
// unowned brush, or a parent asked of its child.
TEST(TQGroup, ContainsLooksThroughEveryLevel)
{
    TQGroup g;
    auto* sub = new TQGroup;
    g.AddGroup(sub);
    auto* e = entityOf("func_door");
    auto* b = Cube({16, 16, 16}, {0, 0, 0}).release();
    e->AddBrush(b);
    sub->AddEntity(e);
    TQBrush stranger;
    EXPECT_TRUE(g.Contains(&g));
    EXPECT_TRUE(g.Contains(sub));
    EXPECT_TRUE(g.Contains(e));
    EXPECT_TRUE(g.Contains(b));
    EXPECT_FALSE(g.Contains(&stranger));
    EXPECT_FALSE(g.Contains(nullptr));
    EXPECT_FALSE(sub->Contains(&g));
}

// The textures list holds one empty name so the brushes' textures raise no extra line. A group
// with an all-negative brush and an entity without brushes gets the negative-brush line once,
// naming the group.
TEST(TQGroup, ChecksReportAllNegativeGroupsOnce)
{
    std::vector<std::string> textures = {""};
    TCheckReport report;
    TIntegrityChecker checker(textures, report);
    TQGroup g;
    auto* hole = Cube({16, 16, 16}, {0, 0, 0}).release();
    hole->SetNegative(true);
    g.AddBrush(hole);
    g.AddEntity(entityOf("light"));
    g.Check(report, checker, false);
    int lines = 0;
    for (const TReportLine& l : report)
        if (l.text == "group contains all negative brushes") {
            ++lines;
            EXPECT_EQ(l.object, &g);
        }
    EXPECT_EQ(lines, 1);

    // A group without brushes of its own is never reported, whatever its sub-groups hold.
    report.clear();
    TQGroup outer;
    auto* inner = new TQGroup;
    auto* h2 = Cube({16, 16, 16}, {0, 0, 0}).release();
    h2->SetNegative(true);
    inner->AddBrush(h2);
    outer.AddGroup(inner);
    outer.Check(report, checker, false);
    ASSERT_EQ(report.size(), 1u);
    // outer has no brushes of its own and is not reported; only inner, which holds the negative
    // brush, is.
    EXPECT_EQ(report[0].object, inner);

    report.clear();
    inner->SetVisible(false);
    // With inner hidden and the visible-only argument set, nothing is reported.
    outer.Check(report, checker, true);
    EXPECT_TRUE(report.empty());
}

TEST(TQGroup, DrawingWithTheSelectionColourPaintsEveryMember)
{
    const TMapColors& colours = DrawSettings().colors;
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    TQGroup g;
    g.SetOrigin({-30, -30, 0});
    // The cube centred at local (60, 60) inside a group at (-30, -30) sits at level (30, 30), so
    // its left edge is at x 20.
    g.AddBrush(Cube({20, 20, 20}, {60, 60, 0}).release()); // level centre (30, 30)
    g.AddEntity(entityOf("light", {60, 0, 0}));            // level (30, -30)
    auto* sub = new TQGroup;
    sub->SetOrigin({0, 60, 0});                              // level (-30, 30)
    g.AddGroup(sub);

    const std::uint8_t sel = buf.ColorIndex(colours.SelectedObject);
    const std::uint8_t brushInk = buf.ColorIndex(colours.UnselectedBrush);
    const std::uint8_t entityInk = buf.ColorIndex(colours.UnselectedEntity);
    // Sample points 12 units along the cross arm from each group's level origin, a brush edge and
    // an entity arm.
    const TPoint groupMark = Pixel(cam, {-30 + 12, -30, 0});
    const TPoint subMark = Pixel(cam, {-30 + 12, 30, 0});
    const TPoint brushEdge = Pixel(cam, {20, 30, 0});
    const TPoint entityArm = Pixel(cam, {30 + 12, -30, 0});

    // Drawing with the selection colour paints the group marks and every member in that colour.
    g.Draw(cam, static_cast<std::int32_t>(colours.SelectedObject), buf);
    EXPECT_EQ(buf.PixelAt(groupMark.x, groupMark.y), sel);
    EXPECT_EQ(buf.PixelAt(subMark.x, subMark.y), sel);
    EXPECT_EQ(buf.PixelAt(brushEdge.x, brushEdge.y), sel);
    EXPECT_EQ(buf.PixelAt(entityArm.x, entityArm.y), sel);

    // Any other colour: the crosses in it, the brushes and entities in their own colours.
    buf.Clear();
    // Any other colour paints only the group marks; brushes and entities keep their own unselected
    // colours.
    g.Draw(cam, 0x00FFFF, buf);
    const std::uint8_t other = buf.ColorIndex(0x00FFFF);
    EXPECT_EQ(buf.PixelAt(groupMark.x, groupMark.y), other);
    EXPECT_EQ(buf.PixelAt(subMark.x, subMark.y), other);
    EXPECT_EQ(buf.PixelAt(brushEdge.x, brushEdge.y), brushInk);
    EXPECT_EQ(buf.PixelAt(entityArm.x, entityArm.y), entityInk);

    // The default colour shows no mark of the group itself.
    buf.Clear();
    g.Draw(cam, -1, buf);
    EXPECT_EQ(buf.PixelAt(groupMark.x, groupMark.y), 0);
    EXPECT_EQ(buf.PixelAt(brushEdge.x, brushEdge.y), brushInk);
}

// Assign rebuilds the whole tree: new sub-groups, brushes and entities with parents pointing into
// the copy, and the same name, scale, rotation and origin, so brushes land at identical level
// extents.
TEST(TQGroup, AssignCopiesTheWholeTree)
{
    TQGroup src;
    src.SetName("room");
    src.SetScale({128, 64, 64});
    src.SetRotation({0, 0, 30});
    src.SetOrigin({10, 20, 30});
    auto* sub = new TQGroup;
    sub->SetName("shelf");
    sub->AddBrush(Cube({16, 16, 16}, {0, 0, 0}, "board").release());
    src.AddGroup(sub);
    src.AddBrush(Cube({64, 64, 8}, {0, 0, 0}, "floor").release());
    auto* e = entityOf("light", {1, 1, 1});
    e->AddAttribute(TQAttribute("light", "300"));
    src.AddEntity(e);

    TQGroup copy;
    copy.Assign(src);
    EXPECT_EQ(copy.Name(), "room");
    expectVec(copy.Scale(), 128, 64, 64);
    expectVec(copy.Rotation(), 0, 0, 30);
    expectVec(copy.Origin(), 10, 20, 30);
    ASSERT_EQ(copy.GroupCount(), 1);
    EXPECT_NE(copy.GetGroup(0), sub);
    EXPECT_EQ(copy.GetGroup(0)->Parent(), &copy);
    ASSERT_EQ(copy.GetGroup(0)->BrushCount(), 1);
    EXPECT_EQ(copy.GetGroup(0)->GetBrush(0)->Name(), "board");
    ASSERT_EQ(copy.BrushCount(), 1);
    EXPECT_EQ(copy.GetBrush(0)->Parent(), &copy);
    ASSERT_EQ(copy.EntityCount(), 1);
    EXPECT_EQ(copy.GetEntity(0)->Parent(), &copy);
    EXPECT_EQ(copy.GetEntity(0)->GetAttribute(1)->value, "300");
    // Same placement in the level as the original.
    TVec3 lo1, hi1, lo2, hi2;
    Extents(*src.GetBrush(0), lo1, hi1);
    Extents(*copy.GetBrush(0), lo2, hi2);
    EXPECT_TRUE(VectorsEqual(lo1, lo2) && VectorsEqual(hi1, hi2));
}

TEST(TQGroup, SearchesAndTextureServices)
{
    TQGroup g;
    auto* sub = new TQGroup;
    g.AddGroup(sub);
    auto* start = entityOf("info_player_start", {8, 8, 8});
    start->AddAttribute(TQAttribute("angle", "90"));
    sub->AddEntity(start);
    auto* door = entityOf("func_door");
    door->AddAttribute(TQAttribute("target", "T1"));
    door->AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    g.AddEntity(door);
    g.AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    // Every plane gets brick, then one face of the door's brush becomes metal.
    g.SetAllTextures("brick");
    door->GetBrush(0)->GetPlane(0)->SetTexture("metal");

    TVec3 o;
    // The start is found inside the sub-group; with all groups at zero its level origin equals its
    // own.
    ASSERT_TRUE(g.PlayerStartOrigin(o));
    expectVec(o, 8, 8, 8);
    std::int32_t angle = 0;
    ASSERT_TRUE(g.PlayerStartAngle(angle));
    EXPECT_EQ(angle, 90);

    std::vector<std::string> textures;
    g.CollectTextures(textures);
    ASSERT_EQ(textures.size(), 2u);
    // Entity textures are collected before the group's own brushes, and each name appears once.
    EXPECT_EQ(textures[0], "metal"); // the entities come first
    EXPECT_EQ(textures[1], "brick");

    TTextureUsageList usage;
    g.CountTextureUse(usage);
    ASSERT_EQ(usage.size(), 2u);
    EXPECT_EQ(usage[0].caption, "metal");
    // Brick is counted on the group's cube and five of the door's faces, 11, and the count is held
    // as text.
    EXPECT_EQ(usage[1].count, "11");

    g.ReplaceTexture("brick", "stone");
    EXPECT_EQ(g.GetBrush(0)->CommonTexture(), "stone");
    EXPECT_EQ(door->GetBrush(0)->GetPlaneTexture(1), "stone");

    std::vector<std::string> targets, names;
    g.CollectTargets(targets, names);
    ASSERT_EQ(targets.size(), 1u);
    // The target "T1" is returned in lower case.
    EXPECT_EQ(targets[0], "t1");

    TQMovable* nearest = nullptr;
    double d = 100000;
    g.NearestTo({0, 0, 0}, nearest, d);
    // The door's origin at zero beats the start at (8, 8, 8).
    EXPECT_EQ(nearest, door);
}
