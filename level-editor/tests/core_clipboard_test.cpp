/*
 * Tests for TQClipBoard, which copies a brush, entity or group of a TQMap and pastes fresh copies.
 * The fixture wires a FakeTree into a new map whose group 0 is a room with brushes and a start
 * entity. Paste picks the target from where the copied object came from, and PasteInto takes an
 * explicit target and refuses ones that do not fit. In additive mode each paste moves one more
 * step of offset, rotation and scale from the original; a new Copy starts the steps again. A paste
 * that would leave the world gives nullptr and leaves a message in Refusal.
 */
#include "level-editor/tests/core_support.h"

#include "level-editor/core/clipboard.h"

#include <gtest/gtest.h>

using namespace vantor;
using namespace coretest;

namespace {

// Compares each component to within the tolerance.
void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The new entity belongs to the caller until it is added to a map, group or entity.
TQEntity* entityOf(const std::string& cls, const TVec3& origin = {0, 0, 0})
{
    auto* e = new TQEntity;
    e->AddAttribute(TQAttribute("classname", cls));
    e->SetOrigin(origin);
    return e;
}

std::string valueOf(const TQEntity& e, const std::string& key)
{
    const TQAttribute* a = e.FindAttribute(key);
    return a ? a->value : "<none>";
}

struct MapFixture {
    TQMap map;
    FakeTree tree;
    // The tree is set before NewMap, and FillTree then builds the nodes that tests later compare
    // against. The tests rely on the room's contents: brush 0 is a floor 512 wide, brush 3 the
    // east wall at (264, 0, 128), and entity 0 the start at (-216, 216, 32) with angle 315.
    MapFixture()
    {
        map.SetTree(&tree);
        map.NewMap("c", "f", "w");
        map.FillTree(tree);
    }
    TQGroup* room() { return map.GetGroup(0); }
};

} // namespace

TEST(TQClipBoard, EmptyClipboardPastesNothing)
{
    MapFixture f;
    TQClipBoard clip;
    EXPECT_TRUE(clip.Empty());
    EXPECT_EQ(clip.ContentClass(), TMovableKind::Other);
    f.map.SetModified(false);
    // Refused pastes must not mark the map as modified.
    EXPECT_EQ(clip.Paste(f.map), nullptr);
    EXPECT_EQ(clip.PasteInto(f.map, f.room()), nullptr);
    EXPECT_FALSE(f.map.Modified());
}

TEST(TQClipBoard, AdditivePastesStepOffsetAndTurnAndRestartAfterACopy)
{
    MapFixture f;
    TQClipBoard clip;
    clip.additive = true;
    clip.SetPasteScale({1, 1, 1});
    clip.SetPasteOffset({64, 0, 0});
    clip.SetPasteRotation({0, 0, 15});
    TQBrush* wall = f.room()->GetBrush(3); // origin (264, 0, 128)
    clip.Copy(*wall);
    EXPECT_EQ(clip.ContentClass(), TMovableKind::Brush);
    // The n-th paste lands n offsets and n turns from the original: x 328, 392, 456 and rotation
    // 15, 30, 45. Each paste selects the new tree node.
    for (int n = 1; n <= 3; ++n) {
        auto* b = static_cast<TQBrush*>(clip.Paste(f.map));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Parent(), f.room());
        expectVec(b->Origin(), 264 + 64 * n, 0, 128);
        expectVec(b->Rotation(), 0, 0, 15 * n);
        EXPECT_EQ(f.tree.selected, b->TreeNode());
    }
    // Six brushes before, plus three pastes.
    EXPECT_EQ(f.room()->BrushCount(), 9);
    // Copying again resets the steps, so the next paste is one step away at x 328.
    clip.Copy(*wall);
    auto* again = clip.Paste(f.map);
    expectVec(again->Origin(), 264 + 64, 0, 128);
    EXPECT_TRUE(f.map.Modified());
}

// A paste whose copy would leave the world (the steps of an offset, a growing scale, a group
// pasted into a far group) gives nothing, as a typed value out of the world does: the map keeps
// its objects and its modified mark, the steps do not advance, and the refusal names the corner.
TEST(TQClipBoard, APasteThatWouldLeaveTheWorldIsRefused)
{
    MapFixture f;
    TQClipBoard clip;
    clip.additive = true;
    clip.SetPasteScale({1, 1, 1});
    clip.SetPasteOffset({1000, 0, 0});
    TQBrush* wall = f.room()->GetBrush(3); // origin (264, 0, 128), 16 wide
    clip.Copy(*wall);
    for (int n = 1; n <= 3; ++n)
        ASSERT_NE(clip.Paste(f.map), nullptr);
    EXPECT_TRUE(clip.Refusal().empty());
    f.map.SetModified(false);
    const int brushes = f.room()->BrushCount();
    // After three pastes at x 1264, 2264 and 3264, the fourth would reach 4264.
    EXPECT_EQ(clip.Paste(f.map), nullptr) << "x = 4264 lies beyond the world";
    EXPECT_EQ(clip.Refusal().rfind("Refused: the brush \"east wall\" reaches x = 42", 0), 0u) << clip.Refusal();
    EXPECT_EQ(clip.PasteInto(f.map, f.room()), nullptr);
    EXPECT_FALSE(clip.Refusal().empty());
    EXPECT_EQ(f.room()->BrushCount(), brushes);
    // A paste refused for leaving the world does not advance the steps; a refused target does
    // count, as a later test shows.
    EXPECT_EQ(clip.PasteCount(), 3);
    EXPECT_FALSE(f.map.Modified());

    // A whole group, and a growing scale.
    TQClipBoard group;
    group.additive = true;
    group.SetPasteScale({1, 1, 1});
    group.SetPasteOffset({0, 0, 5000});
    group.Copy(*f.room());
    EXPECT_EQ(group.Paste(f.map), nullptr);
    EXPECT_EQ(group.PasteInto(f.map, nullptr), nullptr);
    EXPECT_EQ(f.map.GroupCount(), 1);
    TQClipBoard grow;
    grow.additive = true;
    grow.SetPasteScale({4, 1, 1});
    // Each paste multiplies the scale once more: 2048 wide, then 8192, then 32768, which is
    // refused.
    grow.Copy(*f.room()->GetBrush(0)); // 512 wide
    EXPECT_NE(grow.Paste(f.map), nullptr);
    EXPECT_NE(grow.Paste(f.map), nullptr) << "8192 wide, centred";
    EXPECT_EQ(grow.Paste(f.map), nullptr);
    EXPECT_FALSE(grow.Refusal().empty());
}

TEST(TQClipBoard, PasteScaleGrowsByPowersAndEntitiesKeepTheirScale)
{
    MapFixture f;
    TQClipBoard clip;
    clip.SetPasteScale({0, -1, 3});
    // Components of zero or below become 1.
    expectVec(clip.PasteScale(), 1, 1, 3);
    clip.additive = true;
    clip.SetPasteScale({2, 1, 1});
    TQBrush* floor = f.room()->GetBrush(0); // scale (512, 512, 16)
    floor->SetScale({4, 4, 4});
    clip.Copy(*floor);
    clip.Paste(f.map);
    clip.Paste(f.map);
    auto* third = clip.Paste(f.map);
    // The copied scale 4 times 2 for each of three pastes gives 32 in x; y and z stay at 4.
    expectVec(third->Scale(), 32, 4, 4);

    TQEntity* start = f.room()->GetEntity(0);
    start->SetScale({1, 1, 1});
    clip.Copy(*start);
    auto* e = clip.Paste(f.map);
    clip.Paste(f.map);
    auto* e3 = clip.Paste(f.map);
    // Entities keep scale 1 whatever the paste scale is.
    expectVec(e->Scale(), 1, 1, 1);
    expectVec(e3->Scale(), 1, 1, 1);
}

TEST(TQClipBoard, WithoutAdditiveEveryPasteLandsOnTheCopiedObject)
{
    MapFixture f;
    TQClipBoard clip;
    clip.SetPasteScale({2, 2, 2});
    clip.SetPasteOffset({64, 64, 64});
    clip.SetPasteRotation({0, 0, 90});
    TQEntity* start = f.room()->GetEntity(0);
    clip.Copy(*start);
    // Without additive mode the offset, turn and scale are ignored: every copy sits at the start's
    // origin and keeps its angle 315.
    for (int n = 0; n < 3; ++n) {
        auto* e = static_cast<TQEntity*>(clip.Paste(f.map));
        ASSERT_NE(e, nullptr);
        expectVec(e->Origin(), -216, 216, 32);
        expectVec(e->Rotation(), 0, 0, 0);
        EXPECT_EQ(e->Parent(), f.room());
        EXPECT_EQ(valueOf(*e, "angle"), "315");
    }
    EXPECT_EQ(clip.PasteCount(), 3);
    // The original start plus three copies.
    EXPECT_EQ(f.room()->EntityCount(), 4);
}

TEST(TQClipBoard, CopyIsASnapshot)
{
    MapFixture f;
    TQClipBoard clip;
    TQEntity* start = f.room()->GetEntity(0);
    clip.Copy(*start);
    start->AddAttribute(TQAttribute("angle", "90"));
    auto* e = static_cast<TQEntity*>(clip.Paste(f.map));
    // Later changes to the original do not reach the clipboard's copy.
    EXPECT_EQ(valueOf(*e, "angle"), "315");
}

TEST(TQClipBoard, InnerLinksGetFreshNamesAndOuterLinksStay)
{
    MapFixture f;
    auto* group = new TQGroup;
    group->SetName("door set");
    auto* button = entityOf("func_button");
    button->AddAttribute(TQAttribute("target", "door1"));
    auto* door = entityOf("func_door");
    door->AddAttribute(TQAttribute("targetname", "door1"));
    door->AddAttribute(TQAttribute("target", "exit"));
    door->AddAttribute(TQAttribute("killtarget", "door1"));
    group->AddEntity(button);
    group->AddEntity(door);
    f.room()->AddGroup(group);

    TQClipBoard clip;
    clip.renameTargets = true;
    clip.Copy(*group);
    EXPECT_EQ(clip.ContentClass(), TMovableKind::Group);
    // Only door1 is both defined (targetname) and used (target) inside the group, so only it
    // counts as a link name. "exit" is only targeted, so it points outside and stays as it is.
    EXPECT_EQ(clip.LinkNames(), (std::vector<std::string>{"door1"}));
    auto* pasted = static_cast<TQGroup*>(clip.Paste(f.map));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Parent(), f.room());
    ASSERT_EQ(pasted->EntityCount(), 2);
    EXPECT_EQ(valueOf(*pasted->GetEntity(0), "target"), "door10001");
    EXPECT_EQ(valueOf(*pasted->GetEntity(1), "targetname"), "door10001");
    EXPECT_EQ(valueOf(*pasted->GetEntity(1), "target"), "exit");
    // Only target and targetname are renamed; killtarget keeps door1.
    EXPECT_EQ(valueOf(*pasted->GetEntity(1), "killtarget"), "door1");
    // The originals are untouched.
    EXPECT_EQ(valueOf(*door, "targetname"), "door1");

    // The next paste finds door10001 taken.
    auto* second = static_cast<TQGroup*>(clip.Paste(f.map));
    EXPECT_EQ(valueOf(*second->GetEntity(1), "targetname"), "door10002");

    // Without renaming the copies keep the names.
    clip.renameTargets = false;
    auto* plain = static_cast<TQGroup*>(clip.Paste(f.map));
    EXPECT_EQ(valueOf(*plain->GetEntity(1), "targetname"), "door1");
}

TEST(TQClipBoard, FreshNamesCountOnInTheirLastFourDigits)
{
    struct Case {
        const char* link;
        std::vector<const char*> taken;
        const char* expect;
    } cases[] = {
        {"lift0007", {}, "lift0008"},
        {"lift0007", {"lift0008", "lift0009"}, "lift0010"},
        {"gate", {}, "gate0001"},
        {"12", {}, "120013"},
        {"door0000", {}, "door00000001"},
        {"x9999", {}, "x0000"}, // only the last four digits of 10000
    };
    for (const Case& c : cases) {
        TQMap map;
        // Only `both` and the taken names end up in the map. `user` and `holder` are never added
        // and are deleted below.
        map.AddEntity(entityOf("worldspawn"));
        auto* user = entityOf("trigger_once");
        user->AddAttribute(TQAttribute("target", c.link));
        auto* holder = entityOf("func_door");
        holder->AddAttribute(TQAttribute("targetname", c.link));
        // One entity that both targets and defines the name: the link is inner.
        auto* both = entityOf("func_door");
        both->AddAttribute(TQAttribute("target", c.link));
        both->AddAttribute(TQAttribute("targetname", c.link));
        map.AddEntity(both);
        for (const char* t : c.taken) {
            auto* e = entityOf("info_null");
            e->AddAttribute(TQAttribute("targetname", t));
            map.AddEntity(e);
        }
        delete user;
        delete holder;
        TQClipBoard clip;
        clip.renameTargets = true;
        clip.Copy(*both);
        auto* pasted = static_cast<TQEntity*>(clip.Paste(map));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(valueOf(*pasted, "targetname"), c.expect) << c.link;
        EXPECT_EQ(valueOf(*pasted, "target"), c.expect) << c.link;
    }
}

TEST(TQClipBoard, BrushWhoseOwnerWasDeletedGoesToWorldspawn)
{
    MapFixture f;
    auto* door = entityOf("func_door");
    door->AddBrush(Cube({16, 16, 16}, {0, 0, 0}, "panel").release());
    f.map.AddEntity(door);
    TQClipBoard clip;
    clip.Copy(*door->GetBrush(0));
    auto* first = clip.Paste(f.map);
    // A copied brush goes back to the entity it came from while that entity is still in the map.
    EXPECT_EQ(first->Parent(), door);
    EXPECT_EQ(door->BrushCount(), 2);
    f.map.RemoveEntity(door);
    delete door;
    auto* second = clip.Paste(f.map);
    // Once the owner is gone, the paste falls back to the map's entity 0, the worldspawn.
    EXPECT_EQ(second->Parent(), f.map.GetEntity(0));
    EXPECT_EQ(f.map.GetEntity(0)->BrushCount(), 1);
}

TEST(TQClipBoard, EntityOrGroupFromAnotherMapGoesToTheTopLevel)
{
    MapFixture f;
    TQClipBoard clip;
    clip.Copy(*f.room()->GetEntity(0));
    MapFixture other;
    // The original group does not exist in the other map, so the entity lands at the top level
    // under the tree's first top node.
    auto* e = clip.Paste(other.map);
    EXPECT_EQ(e->Parent(), nullptr);
    EXPECT_EQ(other.map.EntityCount(), 2);
    EXPECT_EQ(static_cast<FakeNode*>(e->TreeNode())->parent, other.tree.top[0]);

    clip.Copy(*f.room());
    auto* g = clip.Paste(other.map);
    EXPECT_EQ(g->Parent(), nullptr);
    EXPECT_EQ(other.map.GroupCount(), 2);
}

TEST(TQClipBoard, PasteIntoTakesOnlyFittingTargets)
{
    MapFixture f;
    TQClipBoard clip;
    TQEntity* world = f.map.GetEntity(0);
    TQGroup* room = f.room();
    TQBrush* wall = room->GetBrush(2);
    TQEntity* start = room->GetEntity(0);

    clip.Copy(*wall);
    f.map.SetModified(false);
    // A brush cannot go to the top level or into another brush, but it can go into an entity or a
    // group.
    EXPECT_EQ(clip.PasteInto(f.map, nullptr), nullptr);
    EXPECT_EQ(clip.PasteInto(f.map, wall), nullptr);
    EXPECT_FALSE(f.map.Modified());
    auto* b = clip.PasteInto(f.map, world);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parent(), world);
    EXPECT_TRUE(f.map.Modified());
    EXPECT_EQ(clip.PasteInto(f.map, room)->Parent(), room);
    // Two refused and two accepted pastes.
    EXPECT_EQ(clip.PasteCount(), 4); // refused pastes count too

    clip.Copy(*start);
    // An entity cannot go into another entity, but it can go to the top level or into a group.
    EXPECT_EQ(clip.PasteInto(f.map, world), nullptr);
    EXPECT_EQ(clip.PasteInto(f.map, nullptr)->Parent(), nullptr);
    EXPECT_EQ(clip.PasteInto(f.map, room)->Parent(), room);

    clip.Copy(*room);
    // A group pasted into a group becomes its subgroup in the tree as well, and an entity is not a
    // valid target for it.
    auto* sub = clip.PasteInto(f.map, room);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Parent(), room);
    EXPECT_EQ(static_cast<FakeNode*>(sub->TreeNode())->parent, room->TreeNode());
    EXPECT_EQ(clip.PasteInto(f.map, start), nullptr);
}
