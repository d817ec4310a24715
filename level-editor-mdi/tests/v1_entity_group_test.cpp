// The earlier entity keeps its origin in an attribute and writes it rounded; the group writes
// its members' own visibility.
#include "level-editor-mdi/v1core/model.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantor1;

namespace {

// Checks how TQEntity keeps its origin both as a vector and as an "origin" key, and how it writes
// map source and spawn flags. It also checks how a TQGroup and a brush entity move and scale the
// brushes they hold. The last test ties selection in a TQMap to its sizing handle. cube makes a
// named, textured cube brush at a given scale and origin. originLine picks the exported origin
// line out of ExportMap's lines, and it returns empty when the entity writes none.
std::unique_ptr<TQBrush> cube(const char* name, TVec3 scale, TVec3 origin)
{
    auto b = std::make_unique<TQBrush>();
    b->MakeCube();
    b->SetName(name);
    b->SetClassName("cube");
    b->SetAllTextures("wall");
    b->SetScale(scale);
    b->SetOrigin(origin);
    return b;
}

std::string originLine(const std::vector<std::string>& lines)
{
    // Returns the first line that begins with the quoted key, or an empty string when no line
    // does.
    for (const std::string& l : lines)
        if (l.rfind("\"origin\"", 0) == 0)
            return l;
    return {};
}

} // namespace

TEST(Vantor1Entity, OriginIsMirroredAndExportedRoundedHalfToEven)
{
    struct Case {
        TVec3 origin;
        const char* attribute;
        const char* exported;
    } const cases[] = {
        {{16.5, 0, -8}, "16.5 0 -8", "\"origin\" \"16 0 -8\" "},
        {{17.5, -2.5, 3.25}, "17.5 -2.5 3.25", "\"origin\" \"18 -2 3\" "},
    };
    for (const Case& c : cases) {
        TQEntity e;
        e.AddAttribute("classname", "light");
        e.SetOrigin(c.origin);
        EXPECT_EQ(e.Value("origin"), c.attribute);
        std::vector<std::string> lines;
        e.ExportMap(lines, false);
        EXPECT_EQ(originLine(lines), c.exported);
        EXPECT_EQ(lines.front(), "{");
        EXPECT_EQ(lines.back(), "}");
    }
}

TEST(Vantor1Entity, OriginAttributeSetsTheOrigin)
{
    TQEntity e;
    // Only two numbers are given, so the missing z reads 0.
    e.AddAttribute("ORIGIN", "8 16");
    EXPECT_EQ(e.AttributeCount(), 1);
    // The key keeps the case it was written with; it is found without regard to it.
    EXPECT_EQ(e.Attribute(0)->key, "ORIGIN");
    EXPECT_EQ(e.Origin().x, 8);
    EXPECT_EQ(e.Origin().y, 16);
    EXPECT_EQ(e.Origin().z, 0);
    // Setting the origin rewrites the one existing key rather than adding a second, lower-case
    // one.
    e.SetOrigin({1, 2, 3});
    ASSERT_EQ(e.AttributeCount(), 1);
    EXPECT_EQ(e.Value("origin"), "1 2 3");
}

TEST(Vantor1Entity, SpawnFlagsFollowTheAttribute)
{
    TQEntity e;
    // "1x" is not a whole number, so the stored value becomes "0"; " 6 " is trimmed to 6.
    e.AddAttribute("spawnflags", "1x");
    EXPECT_EQ(e.Value("spawnflags"), "0");
    EXPECT_EQ(e.SpawnFlags(), 0);
    e.AddAttribute("spawnflags", " 6 ");
    EXPECT_EQ(e.SpawnFlags(), 6);
    EXPECT_EQ(e.Value("spawnflags"), "6");
    // With the key gone, the flags read 0.
    e.DeleteAttribute(e.IndexOfKey("spawnflags"));
    EXPECT_EQ(e.SpawnFlags(), 0);
}

TEST(Vantor1Entity, CopyWithoutOriginAttributeStaysAtZero)
{
    TQEntity source;
    source.AddAttribute("classname", "light");
    source.AddBrush(cube("b", {8, 8, 8}, {1, 2, 3}).release());
    TQEntity copy;
    // Assign copies the class and the brushes but gives no origin that the source never held as a
    // key. The copied brush is the copy's own.
    copy.Assign(source);
    EXPECT_EQ(copy.Origin().x, 0);
    EXPECT_EQ(copy.Origin().z, 0);
    EXPECT_EQ(copy.IndexOfKey("origin"), -1);
    EXPECT_EQ(copy.ClassName(), "light");
    ASSERT_EQ(copy.Brushes().Count(), 1);
    EXPECT_EQ(copy.Brushes().GetBrush(0)->Parent(), &copy);
}

TEST(Vantor1Entity, PlayerStartOriginReadsWholeNumbersOfTheText)
{
    TQEntity e;
    e.AddAttribute("classname", "info_player_start");
    e.AddAttribute("origin", "16.5 0 -8");
    TVec3 p{9, 9, 9};
    ASSERT_TRUE(e.PlayerStartOrigin(p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, -8);
    TQEntity other;
    other.AddAttribute("classname", "light");
    other.AddAttribute("origin", "1 2 3");
    EXPECT_FALSE(other.PlayerStartOrigin(p));
}

TEST(Vantor1Entity, BrushEntityLeavesOriginOutAndHiddenBrushesOut)
{
    TQEntity e;
    e.AddAttribute("classname", "func_door");
    e.AddBrush(cube("a", {16, 16, 16}, {0, 0, 0}).release());
    auto hidden = cube("b", {16, 16, 16}, {64, 0, 0});
    hidden->SetVisible(false);
    e.AddBrush(hidden.release());
    // The origin is set after the brushes are in; a brush entity writes no origin line in any
    // case.
    e.SetOrigin({32, 0, 0});
    int positive = 0, negative = 0, visible = 0;
    // The hidden brush is not counted as positive here, leaving one.
    e.Brushes().CountBrushes(true, positive, negative, visible);
    EXPECT_EQ(positive, 1);
    std::vector<std::string> lines;
    e.ExportMap(lines, true);
    EXPECT_EQ(originLine(lines), "");
    int brushes = 0;
    for (const std::string& l : lines)
        brushes += l.rfind("{   // ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(brushes, 1);
    // A hidden point entity is skipped with visible only; worldspawn never is.
    TQEntity light;
    light.AddAttribute("classname", "light");
    light.SetVisible(false);
    lines.clear();
    light.ExportMap(lines, true);
    // A hidden point entity writes nothing at all when only visible objects are written.
    EXPECT_TRUE(lines.empty());
    TQEntity world;
    world.AddAttribute("classname", "worldspawn");
    world.SetVisible(false);
    world.ExportMap(lines, true);
    // A hidden worldspawn still writes three lines: its brace, its classname and its closing
    // brace.
    EXPECT_EQ(lines.size(), 3u);
}

TEST(Vantor1Group, HiddenGroupStillExportsItsVisibleMembers)
{
    TQGroup g;
    g.SetName("room");
    g.AddBrush(cube("a", {16, 16, 16}, {0, 0, 0}).release());
    g.AddBrush(cube("b", {16, 16, 16}, {64, 0, 0}).release());
    g.SetVisible(false);
    // The group is hidden but this brush is shown, so only it is written.
    g.Brushes().GetBrush(1)->SetVisible(true);
    std::vector<std::string> lines;
    g.ExportBrushes(lines, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "{   // b");
    int opened = 0;
    for (const std::string& l : lines)
        opened += l[0] == '{' ? 1 : 0;
    EXPECT_EQ(opened, 1);
}

TEST(Vantor1Group, ScaleInSixtyFourthsMovesMembers)
{
    TQGroup g;
    g.AddBrush(cube("a", {16, 16, 16}, {32, 0, 0}).release());
    // The scale is in sixty-fourths, so 128 doubles x and 64 leaves z as it is. A y of 0 is stored
    // as 1.
    g.SetScale({128, 0, 64});
    EXPECT_EQ(g.Scale().y, 1);
    g.SetOrigin({100, 0, 0});
    TQBrush* b = g.Brushes().GetBrush(0);
    double maxX = -1e9;
    for (int k = 0; k < b->VertexCount(); ++k)
        {
        const double x = b->GetWorkingVertex(k).p0;
        maxX = std::max(maxX, x);
    }
    // (32 + 8) doubled, then moved by 100.
    EXPECT_NEAR(maxX, 180, 1e-6);
}

TEST(Vantor1Entity, BrushesFollowTheEntityOriginAndBoundsSitAroundIt)
{
    TQEntity e;
    e.AddAttribute("classname", "func_door");
    e.SetBounds({-8, -8, 0}, {8, 8, 32});
    e.AddBrush(cube("a", {16, 16, 16}, {0, 0, 0}).release());
    // The brushes move with the origin: a 16-unit cube at 0 then spans x from 92 to 108.
    e.SetOrigin({100, 0, 0});
    TQBrush* b = e.Brushes().GetBrush(0);
    for (int k = 0; k < b->VertexCount(); ++k) {
        const double x = b->GetWorkingVertex(k).p0;
        EXPECT_TRUE(x == 92 || x == 108) << x;
    }
    // BoundsBox spans the bounds set above about the entity, so z runs from 0 to 32.
    TQBrush* box = e.BoundsBox();
    box->ApplyTransforms();
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < box->VertexCount(); ++k) {
        const double z = box->GetWorkingVertex(k).p2;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32);
}

#include "level-editor-mdi/v1core/map.h"

TEST(Vantor1Selection, TheSizingHandleFollowsOneSelectedObject)
{
    TQMap map;
    map.NewMap("a", "b", "c");
    TQEntity* start = map.Groups().First()->Entities().First();
    // Selecting one object hands it the sizing handle, which then follows that object's origin as
    // it moves.
    map.SelectEntity(start);
    EXPECT_EQ(start->Follower(), &map.SizingHandle());
    start->SetOrigin({10, 20, 30});
    EXPECT_EQ(map.SizingHandle().Origin().x, 10);
    TQGroup* room = map.Groups().First();
    // Selecting the group moves the handle off the entity and onto the group.
    map.SelectGroup(room);
    EXPECT_EQ(start->Follower(), nullptr);
    EXPECT_EQ(room->Follower(), &map.SizingHandle());
    room->SetOrigin({0, 0, 5});
    EXPECT_EQ(map.SizingHandle().Origin().z, 5);
    // Worldspawn never carries the handle.
    map.SelectEntity(map.Worldspawn());
    EXPECT_EQ(room->Follower(), nullptr);
    EXPECT_EQ(map.Worldspawn()->Follower(), nullptr);
    // Clearing the selection leaves nothing selected.
    map.ClearSelection();
    EXPECT_EQ(map.SelectedObject(), nullptr);
}
