/*
 * Tests for the entity type: attribute storage with case-blind key lookup, the angle key turning
 * the bounds box and any follower, bounds boxes and brush placement, copying, target collection
 * and renaming, integrity checks, wireframe and shaded drawing, picking, and tree nodes. Each test
 * builds its entities on the stack or hands them to a group that owns them, and reads results
 * through the public getters. Tests that install an entity class source with SetEntityClassSource
 * reset it to nullptr before returning, because the source is a stack object and would otherwise
 * dangle into later tests.
 */
#include "level-editor/tests/core_support.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/rastel_binding.h"

#include "rastel/rastel.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace coretest;

namespace {

// Compares each component within tol, so rounding from rotations and transforms does not fail a
// check.
void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Class source that knows only the five listed class names; any other name counts as unknown to
// the checks. AssignClass only adds a classname attribute.
struct Templates : TEntityClassSource {
    std::vector<std::string> known = {"light", "info_player_start", "func_door", "func_button", "worldspawn"};
    bool HasTemplate(const std::string& c) const override
    {
        for (const std::string& k : known)
            if (k == c)
                return true;
        return false;
    }
    void AssignClass(TQEntity& e, const std::string& c) const override
    {
        e.AddAttribute(TQAttribute("classname", c));
    }
};

} // namespace

// A classname key in any case sets both ClassName and Name the first time; a second classname key
// replaces the value in place at index 0, and Name keeps the first class.
TEST(TQEntity, ClassnameKeyInAnyCaseSetsClassAndFirstName)
{
    TQEntity e;
    e.AddAttribute(TQAttribute("ClassName", "light"));
    ASSERT_EQ(e.AttributeCount(), 1);
    // The key keeps the case it was written with (the games match keys exactly); it is found
    // without regard to case.
    EXPECT_EQ(e.GetAttribute(0)->key, "ClassName");
    EXPECT_EQ(e.GetAttribute(0)->entity, &e);
    EXPECT_EQ(e.ClassName(), "light");
    EXPECT_EQ(e.Name(), "light");
    // The return value is the index of the attribute that now holds the key, here the existing
    // one, so no second classname is added.
    int index = e.AddAttribute(TQAttribute("CLASSNAME", "monster_army"));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(e.AttributeCount(), 1);
    EXPECT_EQ(e.GetAttribute(0)->value, "monster_army");
    EXPECT_EQ(e.ClassName(), "monster_army");
    EXPECT_EQ(e.Name(), "light");
    // The given attribute stays the caller's and unchanged.
    TQAttribute mine("Target", "t1");
    e.AddAttribute(mine);
    EXPECT_EQ(mine.key, "Target");
    // The entity stores its own copy, so the caller's attribute never gets an owner.
    EXPECT_EQ(mine.entity, nullptr);
    EXPECT_EQ(e.GetAttribute(1)->key, "Target");
    // Lookup ignores case: "target" finds the stored "Target".
    EXPECT_EQ(e.FindAttribute("target"), e.GetAttribute(1));
}

// Each case gives the raw angle text, the text the entity stores after normalising, and the
// rotation expected on the bounds box and follower. Negative values are wrapped upward: -450 is
// -90 plus 360, giving 270. -2147483648 leaves a remainder of -128, plus 360 gives 232. 720 and
// 360 both store 360, not 0. -1 and -2 are kept as written and tilt about y instead of z. Text
// that is not a number stores 0; surrounding spaces are dropped.
TEST(TQEntity, AngleValuesAreBroughtIntoRangeAndTurnTheBox)
{
    struct Case {
        const char* text;
        const char* stored;
        TVec3 rotation;
    } cases[] = {
        {"-450", "270", {0, 0, 270}}, {"720", "360", {0, 0, 360}}, {"360", "360", {0, 0, 360}},
        {"-1", "-1", {0, 270, 0}},    {"-2", "-2", {0, 90, 0}},    {"north", "0", {0, 0, 0}},
        {" 45 ", "45", {0, 0, 45}},   {"-2147483648", "232", {0, 0, 232}},
    };
    for (const Case& c : cases) {
        TQEntity e;
        e.SetBounds({-16, -16, -24}, {16, 16, 32});
        TQBrush follower;
        // The follower is set before the angle so the test sees the rotation pushed to it when the
        // attribute arrives.
        e.SetFollower(&follower);
        e.AddAttribute(TQAttribute("angle", c.text));
        EXPECT_EQ(e.GetAttribute(0)->value, c.stored) << c.text;
        // Rotations are held in 0..360: -90 about y is 270.
        expectVec(e.BoundsBox()->Rotation(), c.rotation.x, c.rotation.y, c.rotation.z);
        expectVec(follower.Rotation(), c.rotation.x, c.rotation.y, c.rotation.z);
        // The angle turns only the box and follower; the entity's own rotation stays zero.
        expectVec(e.Rotation(), 0, 0, 0);
    }
}

TEST(TQEntity, DeletingTheAngleTurnsBoxAndFollowerBack)
{
    TQEntity e;
    e.AddAttribute(TQAttribute("classname", "monster_ogre"));
    e.SetBounds({-32, -32, -24}, {32, 32, 64});
    e.AddAttribute(TQAttribute("angle", "90"));
    TQBrush follower;
    // Attaching the follower after the angle is set must still hand it the current turn.
    e.SetFollower(&follower);
    expectVec(follower.Rotation(), 0, 0, 90);
    // Indices outside 0..count-1 are dropped without effect.
    e.DeleteAttribute(7);  // ignored
    e.DeleteAttribute(-1); // ignored
    EXPECT_EQ(e.AttributeCount(), 2);
    // Removing the angle attribute at index 1 resets the box, the follower and GetAngle to zero.
    e.DeleteAttribute(1);
    EXPECT_EQ(e.AttributeCount(), 1);
    expectVec(e.BoundsBox()->Rotation(), 0, 0, 0);
    expectVec(follower.Rotation(), 0, 0, 0);
    EXPECT_EQ(e.GetAngle(), 0);
}

// Scale is max minus min: (32, 32, 56). The box centre is their midpoint: (0, 0, 4). With origin
// (100, 200, 300) the box spans 100-16=84 to 116 in x and 304-28=276 to 304+28=332 in z.
TEST(TQEntity, BoundsGiveABoxAroundTheOriginOrNone)
{
    TQEntity e;
    e.SetOrigin({100, 200, 300});
    e.SetBounds({-16, -16, -24}, {16, 16, 32});
    ASSERT_NE(e.BoundsBox(), nullptr);
    expectVec(e.BoundsBox()->Scale(), 32, 32, 56);
    expectVec(e.BoxCentre(), 0, 0, 4);
    e.BoundsBox()->ApplyTransforms();
    TVec3 lo, hi;
    Extents(*e.BoundsBox(), lo, hi);
    expectVec(lo, 84, 184, 276);
    expectVec(hi, 116, 216, 332);
    TQBrush follower;
    e.SetFollower(&follower);
    // The follower sits at the origin plus the box centre, here z 300 + 4.
    expectVec(follower.Origin(), 100, 200, 304);
    expectVec(follower.Scale(), 32, 32, 56);
    // The follower follows the entity's moves, to the box centre.
    e.SetOrigin({0, 0, 0});
    expectVec(follower.Origin(), 0, 0, 4);

    TQEntity point;
    point.SetOrigin({8, 8, 8});
    point.SetBounds({0, 0, 0}, {0, 0, 0});
    // Equal min and max give no box at all.
    EXPECT_EQ(point.BoundsBox(), nullptr);
    TQSizingHandle handle;
    point.SetFollower(&handle);
    // With no box, a follower gets a fixed 64-unit scale at the origin and its shear is cleared.
    expectVec(handle.Scale(), 64, 64, 64);
    expectVec(handle.Origin(), 8, 8, 8);
    expectVec(handle.Shear(), 0, 0, 0);
}

// Only the first attribute produces a line: an empty value, an empty key and an origin key in
// either case all write nothing. A written line is the quoted key, a space, the quoted value and a
// trailing space.
TEST(TQEntity, AttributeExportLine)
{
    std::vector<std::string> lines;
    TQAttribute("classname", "light").ExportToFile(lines);
    TQAttribute("light", "").ExportToFile(lines);
    TQAttribute("", "300").ExportToFile(lines);
    TQAttribute("origin", "1 2 3").ExportToFile(lines);
    // Keys keep their case, so "Origin" is the origin too: the entity writes its own origin line,
    // and a second one would contradict it.
    TQAttribute("Origin", "1 2 3").ExportToFile(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "\"classname\" \"light\" ");
}

// Assign copies name, class, parent pointer, flags, origin and attributes, and gives the copy its
// own bounds box and its own brushes reparented to the copy. The angle of 90 reaches the copied
// box.
TEST(TQEntity, AssignCopiesAttributesBoxAndBrushes)
{
    TQEntity src;
    src.AddAttribute(TQAttribute("classname", "func_door"));
    src.AddAttribute(TQAttribute("angle", "90"));
    src.AddAttribute(TQAttribute("targetname", "door1"));
    src.SetBounds({-8, -8, -8}, {8, 8, 24});
    src.SetOrigin({1, 2, 3});
    src.SetBrushEntity(true);
    src.SetVisible(false);
    src.AddBrush(Cube({32, 32, 32}, {0, 0, 0}, "slab").release());
    TQGroup parent;
    src.SetParent(&parent);

    TQEntity copy;
    copy.Assign(src);
    EXPECT_EQ(copy.Name(), "func_door");
    EXPECT_EQ(copy.ClassName(), "func_door");
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_FALSE(copy.Visible());
    EXPECT_TRUE(copy.BrushEntity());
    // A brush entity does not write its origin key.
    EXPECT_FALSE(copy.ExportOrigin());
    expectVec(copy.Origin(), 1, 2, 3);
    ASSERT_NE(copy.BoundsBox(), nullptr);
    EXPECT_NE(copy.BoundsBox(), src.BoundsBox());
    EXPECT_EQ(copy.BoundsBox()->Parent(), &copy);
    expectVec(copy.BoundsBox()->Scale(), 16, 16, 32);
    expectVec(copy.BoundsBox()->Rotation(), 0, 0, 90);
    expectVec(copy.BoundMax(), 8, 8, 24);
    ASSERT_EQ(copy.AttributeCount(), 3);
    EXPECT_EQ(copy.GetAttribute(2)->value, "door1");
    ASSERT_EQ(copy.BrushCount(), 1);
    EXPECT_NE(copy.GetBrush(0), src.GetBrush(0));
    EXPECT_EQ(copy.GetBrush(0)->Parent(), &copy);
    TVec3 lo, hi;
    Extents(*copy.GetBrush(0), lo, hi);
    // The entity carries its brushes by its origin and its box centre (0, 0, 8).
    expectVec(lo, -15, -14, -5);
}

// The 16-unit cube at 0 spans -8..8; only the origin of 100 moves it, to 92..108, while the
// entity's scale and rotation leave it alone.
TEST(TQEntity, BrushesMoveWithTheEntityOnly)
{
    TQEntity e;
    e.AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    e.SetOrigin({100, 0, 0});
    e.SetScale({3, 3, 3});       // not passed on
    e.SetRotation({0, 0, 90});   // not passed on
    TVec3 lo, hi;
    Extents(*e.GetBrush(0), lo, hi);
    expectVec(lo, 92, -8, -8);
    expectVec(hi, 108, 8, 8);
}

// The mean of brush centres (100, 0, 0) and (200, 50, 10) is (150, 25, 5); each brush's local
// origin is shifted by the opposite amount so its place in the level does not change, e.g. brush 0
// moves to -50, -25, -5.
TEST(TQEntity, CenterOnBrushesMovesTheOriginToTheirMean)
{
    TQEntity e;
    e.AddAttribute(TQAttribute("classname", "func_door"));
    e.AddBrush(Cube({16, 16, 16}, {100, 0, 0}).release());
    e.AddBrush(Cube({16, 16, 16}, {200, 50, 10}).release());
    e.CenterOnBrushes();
    expectVec(e.Origin(), 150, 25, 5);
    expectVec(e.GetBrush(0)->Origin(), -50, -25, -5);
    TVec3 lo, hi;
    Extents(*e.GetBrush(1), lo, hi);
    // Brush 1 centred at (200, 50, 10) with half-size 8 still starts at 192, 42, 2.
    expectVec(lo, 192, 42, 2); // unchanged in the level

    TQEntity world;
    world.AddAttribute(TQAttribute("classname", "worldspawn"));
    world.AddBrush(Cube({16, 16, 16}, {100, 0, 0}).release());
    world.CenterOnBrushes();
    // worldspawn keeps its origin at zero whatever its brushes hold.
    expectVec(world.Origin(), 0, 0, 0);
}

// Target and name values are returned in lower case. Two keys name door1 in different case, yet
// one target comes back; an empty target2 gives none, and the message key is not a target.
TEST(TQEntity, TargetsCollectAndRename)
{
    TQEntity e;
    e.AddAttribute(TQAttribute("target", "Door1"));
    e.AddAttribute(TQAttribute("killtarget", "door1"));
    e.AddAttribute(TQAttribute("targetname", "Lift"));
    e.AddAttribute(TQAttribute("message", "door1"));
    e.AddAttribute(TQAttribute("target2", ""));
    std::vector<std::string> targets, names;
    e.CollectTargets(targets, names);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "door1");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "lift");
    // Renaming matches the stored "Door1" against "door1", so the match ignores case. target and
    // targetname change; killtarget and message keep their text.
    e.RenameTargets({"door1", "lift"}, {"door10001", "lift0001"});
    EXPECT_EQ(e.GetAttribute(0)->value, "door10001");
    EXPECT_EQ(e.GetAttribute(1)->value, "door1"); // killtarget keeps its name
    EXPECT_EQ(e.GetAttribute(2)->value, "lift0001");
    EXPECT_EQ(e.GetAttribute(3)->value, "door1");
}

// The start's origin is reported in level space: the room's x of 10 plus the entity's -216 gives
// -206.
TEST(TQEntity, PlayerStartQueriesAndSpawnFlags)
{
    TQGroup room;
    room.SetOrigin({10, 0, 0});
    auto* e = new TQEntity;
    e->AddAttribute(TQAttribute("classname", "info_player_start"));
    e->SetOrigin({-216, 216, 32});
    room.AddEntity(e);
    TVec3 o;
    ASSERT_TRUE(e->PlayerStartOrigin(o));
    expectVec(o, -206, 216, 32);
    std::int32_t angle = 99;
    // Without an angle attribute the query reports false.
    EXPECT_FALSE(e->PlayerStartAngle(angle));
    e->AddAttribute(TQAttribute("angle", "315"));
    EXPECT_TRUE(e->PlayerStartAngle(angle));
    EXPECT_EQ(angle, 315);
    // A missing spawnflags key reads as 0.
    EXPECT_EQ(e->SpawnFlags(), 0);
    e->AddAttribute(TQAttribute("spawnflags", "24"));
    EXPECT_EQ(e->SpawnFlags(), 24);
    TQEntity other;
    EXPECT_FALSE(other.PlayerStartOrigin(o));
}

// One checker is reused across all entities, so its lists and flags build up from each Check call;
// the report is cleared between entities to test each one's lines alone.
TEST(TQEntity, ChecksReportInOrder)
{
    Templates templates;
    SetEntityClassSource(&templates);
    std::vector<std::string> textures = {"wall"};
    TCheckReport report;
    TIntegrityChecker checker(textures, report);

    TQEntity world;
    world.AddAttribute(TQAttribute("classname", "worldspawn"));
    world.SetOrigin({0, 0, 8});
    world.Check(report, checker, false);
    ASSERT_EQ(report.size(), 1u);
    // A worldspawn with any non-zero origin gets exactly this one line.
    EXPECT_EQ(report[0].text, "worldspawn entity must have an origin of <0,0,0>");
    report.clear();

    TQEntity odd;
    odd.AddAttribute(TQAttribute("classname", "monster_x"));
    odd.AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    odd.GetBrush(0)->SetAllTextures("wall");
    odd.GetBrush(0)->SetNegative(true);
    odd.Check(report, checker, false);
    // An unknown class with a brush and only negative brushes yields three lines, in this order;
    // only the last names the entity as its object.
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0].text, "entity \"monster_x\"  unknown in current game");
    EXPECT_EQ(report[1].text, "entity \"monster_x\"  cannot have brushes");
    EXPECT_EQ(report[2].text, "entity contains all negative brushes");
    EXPECT_EQ(report[2].object, &odd);
    report.clear();

    TQEntity door;
    door.AddAttribute(TQAttribute("classname", "func_door"));
    door.SetBrushEntity(true);
    door.AddAttribute(TQAttribute("spawnflags", "8"));
    door.AddAttribute(TQAttribute("targetname", "d1"));
    door.Check(report, checker, false);
    ASSERT_EQ(report.size(), 1u);
    // A brush entity without brushes is reported. Its spawnflags value of 8 sets the checker's
    // needsGoldKey fields to this door, and its targetname is recorded for matching against
    // targets.
    EXPECT_EQ(report[0].text, "entity \"func_door\"  requires at least one brush");
    EXPECT_TRUE(checker.needsGoldKeyFound);
    EXPECT_EQ(checker.needsGoldKey, &door);
    ASSERT_EQ(checker.targetNames.size(), 1u);
    EXPECT_EQ(checker.targetNames[0].value, "d1");
    report.clear();

    TQEntity button;
    button.AddAttribute(TQAttribute("classname", "func_button"));
    button.SetBrushEntity(true);
    button.AddBrush(Cube({16, 16, 16}, {0, 0, 0}).release());
    button.GetBrush(0)->SetAllTextures("wall");
    button.Check(report, checker, false);
    ASSERT_EQ(report.size(), 1u);
    // func_button with a brush but no target key is reported; once a target is added the check is
    // clean and the target is recorded with the button as its entity.
    EXPECT_EQ(report[0].text, "func_button entity has missing \"target\"");
    report.clear();
    button.AddAttribute(TQAttribute("target", "d1"));
    button.Check(report, checker, false);
    EXPECT_TRUE(report.empty());
    ASSERT_EQ(checker.targets.size(), 1u);
    EXPECT_EQ(checker.targets[0].entity, &button);

    TQEntity start;
    start.AddAttribute(TQAttribute("classname", "info_player_start"));
    start.SetVisible(false);
    // Hidden entity with the visible-only argument set: the check stops before recording the
    // player start.
    start.Check(report, checker, true);
    EXPECT_FALSE(checker.playerStartFound); // hidden and visible only: nothing more is looked at
    start.Check(report, checker, false);
    EXPECT_TRUE(checker.playerStartFound);
    SetEntityClassSource(nullptr);
}

// The top camera used here maps one unit to one pixel, as the 16-pixel arm ends show.
TEST(TQEntity, WireframeCrossAndSquareOrBox)
{
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    const std::uint8_t entityInk = buf.ColorIndex(DrawSettings().colors.UnselectedEntity);

    TQEntity point;
    point.AddAttribute(TQAttribute("classname", "light"));
    point.SetOrigin({10, 20, 0});
    // -1 asks for the entity's default colour from the draw settings.
    point.Draw(cam, -1, buf);
    TPoint o = Pixel(cam, {10, 20, 0});
    // The 32-unit cross: x and y arms in the plan view; the z arm falls on the centre.
    EXPECT_EQ(buf.PixelAt(o.x - 16, o.y), entityInk);
    EXPECT_EQ(buf.PixelAt(o.x + 16, o.y), entityInk);
    EXPECT_EQ(buf.PixelAt(o.x, o.y - 16), entityInk);
    EXPECT_EQ(buf.PixelAt(o.x - 17, o.y), 0);
    EXPECT_EQ(buf.PixelAt(o.x + 10, o.y + 10), 0);
    // The filled square of 5 x 5 pixels at the origin.
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_EQ(buf.PixelAt(o.x + dx, o.y + dy), entityInk);
    // Each arm runs from -16 to 16, 33 pixels; the 5 x 5 square covers 25 pixels, 5 of them on
    // each arm, so 33 + 33 - 5 - 5 + 25.
    EXPECT_EQ(CountColour(buf, entityInk), 33 + 33 - 5 - 5 + 25);

    buf.Clear();
    TQEntity boxed;
    boxed.AddAttribute(TQAttribute("classname", "monster_ogre"));
    boxed.SetBounds({-16, -16, -24}, {16, 16, 32});
    boxed.SetOrigin({0, 0, 0});
    // A point entity with bounds draws its box outline in the given colour; the left edge and
    // bottom edge are sampled at their midpoints, and a point inside the box stays empty.
    boxed.Draw(cam, 0xFFFFFF, buf);
    const std::uint8_t white = buf.ColorIndex(0xFFFFFF);
    TPoint tl = Pixel(cam, {-16, 16, 0}), br = Pixel(cam, {16, -16, 0});
    EXPECT_EQ(buf.PixelAt(tl.x, (tl.y + br.y) / 2), white);
    EXPECT_EQ(buf.PixelAt((tl.x + br.x) / 2, br.y), white);
    EXPECT_EQ(buf.PixelAt(tl.x + 5, tl.y + 5), 0);

    // worldspawn and hidden entities show no mark, but worldspawn's brushes are drawn.
    buf.Clear();
    TQEntity world;
    world.AddAttribute(TQAttribute("classname", "worldspawn"));
    world.AddBrush(Cube({32, 32, 32}, {0, 0, 0}).release());
    world.Draw(cam, 0xFFFFFF, buf);
    EXPECT_EQ(buf.PixelAt(64, 64), 0);
    // No cross or square appears at the centre, while the brush's left edge at x = -16 is drawn.
    EXPECT_EQ(buf.PixelAt(Pixel(cam, {-16, 0, 0}).x, 64), white);
}

// The entity's origin is at -40, so a brush centred at local 80 lies at level x 40.
TEST(TQEntity, PickedByOriginThenBrushes)
{
    TCamera cam;
    TopCamera(cam);
    TQEntity e;
    e.AddAttribute(TQAttribute("classname", "func_door"));
    e.SetOrigin({-40, 0, 0});
    e.AddBrush(Cube({16, 16, 16}, {80, 0, 0}).release()); // level x = 40
    TPoint b = Pixel(cam, {40, 0, 0});
    double best = 100000;
    TQMovable* picked = nullptr;
    // Clicking one pixel from the brush picks the brush; best holds the smallest distance so far,
    // so it is reset before each new pick.
    e.PickNearest(cam, b.x + 1, b.y, best, picked);
    EXPECT_EQ(picked, e.GetBrush(0));
    best = 100000;
    picked = nullptr;
    TPoint o = Pixel(cam, {-40, 0, 0});
    e.PickNearest(cam, o.x, o.y + 2, best, picked);
    EXPECT_EQ(picked, &e);
    // A click 2 pixels below the origin picks the entity with distance 2.
    EXPECT_NEAR(best, 2, 1e-9);

    // Hidden entities are not picked, but their brushes still are.
    e.SetVisible(false);
    e.GetBrush(0)->SetVisible(true);
    best = 100000;
    picked = nullptr;
    e.PickNearest(cam, o.x, o.y, best, picked);
    EXPECT_EQ(picked, e.GetBrush(0));

    TQMovable* nearest = nullptr;
    double d = 100000;
    // The point (-40, 3, 4) is 3 and 4 away from the origin (-40, 0, 0), a distance of 5.
    e.NearestTo({-40, 3, 4}, nearest, d);
    EXPECT_EQ(nearest, &e);
    EXPECT_NEAR(d, 5, 1e-9);
}

// The tree node takes the class name as text and the brush becomes a child node with its brush
// name. Hiding the entity changes the images of the node and its child and hides the brush.
TEST(TQEntity, TreeNodeAndVisibility)
{
    FakeTree tree;
    TQEntity e;
    e.AddAttribute(TQAttribute("classname", "func_door"));
    e.AddBrush(Cube({16, 16, 16}, {0, 0, 0}, "panel").release());
    auto* node = static_cast<FakeNode*>(e.AddToTree(tree, nullptr, false));
    EXPECT_EQ(node->text, "func_door");
    EXPECT_EQ(node->image, 2);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->text, "panel");
    EXPECT_EQ(node->children[0]->image, 3);
    e.SetVisible(false);
    EXPECT_EQ(node->image, 6);
    EXPECT_EQ(node->selectedImage, 6);
    EXPECT_EQ(node->children[0]->image, 7);
    EXPECT_FALSE(e.GetBrush(0)->Visible());
    // An entity cannot be moved into itself but can go into a group; a brush can move into its
    // entity but not into itself.
    EXPECT_TRUE(e.CanMoveTo(&e) == false);
    TQGroup g;
    EXPECT_TRUE(e.CanMoveTo(&g));
    EXPECT_TRUE(e.GetBrush(0)->CanMoveTo(&e));
    EXPECT_FALSE(e.GetBrush(0)->CanMoveTo(e.GetBrush(0)));
}

// Each case starts and shuts down the rasteriser around one shaded frame, then checks whether
// anything reached the sampled pixel. Only a visible non-worldspawn entity draws its bounds box.
TEST(TQEntity, ShadedFrameShowsTheBoundsBoxOfVisiblePointEntitiesOnly)
{
    struct Case {
        const char* cls;
        bool visible;
        bool drawn;
    } cases[] = {{"monster_ogre", true, true}, {"monster_ogre", false, false}, {"worldspawn", true, false}};
    for (const Case& c : cases) {
        TFastGraphBuffer buf;
        PrepareBuffer(buf);
        TCamera cam;
        EyeCamera(cam);
        RastelInitSystem(buf.GetPixels(), buf.Width(), buf.Height());
        InitNextFrame();
        TQEntity e;
        e.AddAttribute(TQAttribute("classname", c.cls));
        e.SetBounds({-16, -16, -24}, {16, 16, 32});
        e.SetOrigin({200, 0, 0});
        e.SetVisible(c.visible);
        e.DrawShaded(TDrawData{&cam, nullptr});
        ShutDownSystem();
        EXPECT_EQ(buf.PixelAt(64, 64) != 0, c.drawn) << c.cls << " " << c.visible;
    }
}

TEST(TQEntity, TurningInAViewWritesTheAngle)
{
    TQEntity e;
    e.SetBounds({-8, -8, -8}, {8, 8, 8});
    // 450 is stored as 90 and turns the box 90 about z.
    e.SetAngleAttribute(450);
    EXPECT_EQ(e.AttributeCount(), 1);
    EXPECT_EQ(e.GetAttribute(0)->value, "90");
    EXPECT_EQ(e.GetAngle(), 90);
    expectVec(e.BoundsBox()->Rotation(), 0, 0, 90);
    // A second call replaces the angle attribute rather than adding one; -1 is kept and tilts the
    // box 270 about y.
    e.SetAngleAttribute(-1);
    EXPECT_EQ(e.AttributeCount(), 1);
    EXPECT_EQ(e.GetAngle(), -1);
    expectVec(e.BoundsBox()->Rotation(), 0, 270, 0);
}

// This class source answers every name and sets class, name and attribute itself, recording each
// class asked for. NewMap must request worldspawn first, then info_player_start, and the start
// ends up turned 315 about z.
TEST(TQEntity, NewMapTakesClassesFromTheTemplates)
{
    struct Counting : TEntityClassSource {
        mutable std::vector<std::string> asked;
        bool HasTemplate(const std::string&) const override { return true; }
        void AssignClass(TQEntity& e, const std::string& c) const override
        {
            asked.push_back(c);
            e.SetClassName(c);
            e.SetName(c);
            e.InsertAttribute(new TQAttribute("classname", c));
            if (c == "info_player_start")
                e.SetBounds({-16, -16, -24}, {16, 16, 32});
        }
    } templates;
    SetEntityClassSource(&templates);
    TQMap map;
    map.NewMap("a", "b", "c");
    SetEntityClassSource(nullptr);
    EXPECT_EQ(templates.asked, (std::vector<std::string>{"worldspawn", "info_player_start"}));
    TQEntity* start = map.GetGroup(0)->GetEntity(0);
    ASSERT_NE(start->BoundsBox(), nullptr);
    expectVec(start->BoundsBox()->Rotation(), 0, 0, 315);
}
