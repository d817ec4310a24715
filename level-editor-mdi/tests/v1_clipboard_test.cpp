// Paste steps by offset only, paste-into keeps the step, and inner links get fresh names.
#include "level-editor-mdi/v1core/clipboard.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantor1;

namespace {

// Copies a brush, an entity or a group of a new map into a TQClipBoard and pastes it back,
// checking where each copy lands and what the map holds afterwards. With additive set, each Paste
// moves its copy one more paste offset away from the object copied. PasteInto places the copy at
// the step already reached and does not advance it, and a new Copy starts the count again. A paste
// that would leave the world returns null, keeps the map and its modified mark, and leaves a
// refusal text. With renameTargets set, link names defined inside the copy get fresh names.
TQGroup* roomOf(TQMap& map) { return map.Groups().First(); }

// Builds an entity on the heap with its class and the given keys; the map or group that adds it
// takes it over.
TQEntity* entity(const char* cls, std::initializer_list<std::pair<const char*, const char*>> attrs)
{
    auto* e = new TQEntity;
    e->AddAttribute("classname", cls);
    for (const auto& [k, v] : attrs)
        e->AddAttribute(k, v);
    return e;
}

} // namespace

TEST(Vantor1ClipBoard, AdditivePastesStepAndPasteIntoDoesNot)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQBrush* floor = roomOf(map)->Brushes().GetBrush(0);
    const double z = floor->Origin().z;
    TQClipBoard clip;
    clip.additive = true;
    // Additive with 64 up: the first paste lands at z + 64 and the second at z + 128.
    clip.SetPasteOffset({0, 0, 64});
    clip.Copy(*floor);
    auto* p1 = clip.Paste(map);
    auto* p2 = clip.Paste(map);
    // PasteInto puts the copy into the room at the step of the last Paste, 128, and does not move
    // the step on.
    auto* p3 = clip.PasteInto(map, roomOf(map));
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(p1->Origin().z, z + 64);
    EXPECT_EQ(p2->Origin().z, z + 128);
    EXPECT_EQ(p3->Origin().z, z + 128);
    EXPECT_EQ(p1->Parent(), roomOf(map));
    EXPECT_EQ(p1->Scale().x, floor->Scale().x);
    // The new room's six brushes plus the three pastes make nine.
    EXPECT_EQ(roomOf(map)->Brushes().Count(), 9);
    EXPECT_TRUE(map.Modified());
    // Copying again starts over.
    clip.Copy(*floor);
    EXPECT_EQ(clip.Paste(map)->Origin().z, z + 64);
}

// A paste whose copy would leave the world gives nothing, as a typed value out of the world
// does: the map keeps its objects and its modified mark, the steps do not advance, and the
// refusal names the corner.
TEST(Vantor1ClipBoard, APasteThatWouldLeaveTheWorldIsRefused)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQBrush* floor = roomOf(map)->Brushes().GetBrush(0);
    const double z = floor->Origin().z;
    TQClipBoard clip;
    clip.additive = true;
    // At 2000 a step, the first two pastes stay inside the world and the third, at z + 6000, does
    // not.
    clip.SetPasteOffset({0, 0, 2000});
    clip.Copy(*floor);
    ASSERT_NE(clip.Paste(map), nullptr);
    ASSERT_NE(clip.Paste(map), nullptr);
    EXPECT_TRUE(clip.Refusal().empty());
    // The mark is cleared so the test can show that refused pastes leave it cleared.
    map.SetModified(false);
    const int brushes = roomOf(map)->Brushes().Count();
    EXPECT_EQ(clip.Paste(map), nullptr) << "z = " << z + 6000 << " lies beyond the world";
    EXPECT_EQ(clip.Refusal().rfind("Refused: the brush \"" + floor->Name() + "\" reaches z = ", 0), 0u)
        << clip.Refusal();
    // Only the two accepted pastes count, so the refused paste did not advance the step.
    EXPECT_EQ(clip.PasteCount(), 2);
    // With a larger offset, PasteInto's place at the kept step lies outside the world as well.
    clip.SetPasteOffset({0, 0, 5000});
    EXPECT_EQ(clip.PasteInto(map, roomOf(map)), nullptr);
    EXPECT_FALSE(clip.Refusal().empty());
    EXPECT_EQ(roomOf(map)->Brushes().Count(), brushes);
    EXPECT_FALSE(map.Modified());

    TQClipBoard group;
    group.additive = true;
    // A whole group moved 5000 along x is refused by Paste and by PasteInto alike, with no group
    // added and the map still unmodified.
    group.SetPasteOffset({5000, 0, 0});
    group.Copy(*roomOf(map));
    EXPECT_EQ(group.Paste(map), nullptr);
    EXPECT_EQ(group.PasteInto(map, nullptr), nullptr);
    EXPECT_EQ(map.Groups().Count(), 1);
    EXPECT_FALSE(map.Modified());
}

TEST(Vantor1ClipBoard, WithoutAdditiveEveryPasteLandsOnTheObject)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQEntity* start = roomOf(map)->Entities().First();
    TQClipBoard clip;
    // Without additive the offset is kept but not applied: all three copies sit on the player
    // start's own -216 216 32.
    clip.SetPasteOffset({16, 0, 0});
    clip.Copy(*start);
    for (int i = 0; i < 3; ++i) {
        vantor::TQMovable* p = i == 2 ? clip.PasteInto(map, nullptr) : clip.Paste(map);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Origin().x, -216);
        EXPECT_EQ(static_cast<TQEntity*>(p)->Value("origin"), "-216 216 32");
    }
    EXPECT_EQ(clip.PasteOffset().x, 16);
}

TEST(Vantor1ClipBoard, TargetsThatCannotTakeTheCopyChangeNothing)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQClipBoard clip;
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_EQ(clip.Paste(map), nullptr);
    clip.Copy(*roomOf(map)->Entities().First());
    // An entity cannot be pasted into worldspawn, and a brush given no target is refused; neither
    // marks the map modified.
    EXPECT_EQ(clip.PasteInto(map, map.Worldspawn()), nullptr);
    clip.Copy(*roomOf(map)->Brushes().GetBrush(0));
    EXPECT_EQ(clip.PasteInto(map, nullptr), nullptr);
    EXPECT_FALSE(map.Modified());
}

TEST(Vantor1ClipBoard, BrushWhoseParentLeftTheMapGoesToWorldspawn)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQClipBoard clip;
    clip.Copy(*roomOf(map)->Brushes().GetBrush(0));
    // The brush's group is gone from the map, so Paste falls back to worldspawn as the parent.
    map.Groups().Clear();
    vantor::TQMovable* p = clip.Paste(map);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Parent(), map.Worldspawn());
    EXPECT_EQ(map.Worldspawn()->Brushes().Count(), 1);
}

TEST(Vantor1ClipBoard, InnerLinksAreRenamedAndOuterOnesKept)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    auto group = std::make_unique<TQGroup>();
    group->SetName("doors");
    group->AddEntity(entity("func_door", {{"targetname", "door1"}, {"target", "exit"}}));
    group->AddEntity(entity("trigger_once", {{"target", "Door1"}, {"killtarget", "door1"}}));
    TQGroup* doors = group.get();
    map.AddGroup(group.release());
    // This entity already uses door10001, so the fresh name for door1 has to skip to door10002.
    map.AddEntity(entity("info_null", {{"targetname", "door10001"}}));
    TQClipBoard clip;
    clip.renameTargets = true;
    // Only door1 is defined inside the group. The trigger's target "Door1" differs from it only in
    // case and is renamed, while the door's "exit" and the trigger's killtarget are left as they
    // are.
    clip.Copy(*doors);
    EXPECT_EQ(clip.LinkNames(), std::vector<std::string>{"door1"});
    auto* pasted = static_cast<TQGroup*>(clip.Paste(map));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(clip.NewNames(), std::vector<std::string>{"door10002"});
    EXPECT_EQ(pasted->Entities()[0]->Value("targetname"), "door10002");
    EXPECT_EQ(pasted->Entities()[0]->Value("target"), "exit");
    EXPECT_EQ(pasted->Entities()[1]->Value("target"), "door10002");
    EXPECT_EQ(pasted->Entities()[1]->Value("killtarget"), "door1");
    // The original keeps its names.
    EXPECT_EQ(doors->Entities()[0]->Value("targetname"), "door1");
}

TEST(Vantor1ClipBoard, FreshNamesCountOnFromTheLastFourDigits)
{
    struct Case {
        const char* link;
        const char* fresh;
    } const cases[] = {{"lift0007", "lift0008"}, {"gate", "gate0001"}, {"12", "120013"}, {"ab0000", "ab00000001"}};
    for (const Case& c : cases) {
        TQMap map;
        map.NewMap("a", "b", "c");
        auto* e = entity("func_door", {{"targetname", c.link}, {"target", c.link}});
        map.AddEntity(e);
        TQClipBoard clip;
        clip.Copy(*e);
        // BuildRenameMap alone, without a paste, fills NewNames.
        clip.BuildRenameMap(map);
        ASSERT_EQ(clip.NewNames().size(), 1u) << c.link;
        EXPECT_EQ(clip.NewNames()[0], c.fresh) << c.link;
    }
}
