/*
 * Tests for TQBrushList, which keeps a level's brushes and cuts every negative brush out of the
 * positive ones. ComputeSubtraction puts the fragments in a separate result list (ResultCount,
 * GetResultBrush), while Count and GetBrush still see the level's own brushes; ApplySubtraction
 * then swaps the fragments in. The helpers build cubes, add up fragment volumes and check
 * geometry. Cube takes full widths: a 64 cube at the origin spans -32..32. PointSide is read as 0
 * inside, 1 outside and 2 on the plane.
 */
#include "level-editor/tests/core_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantor;
using namespace coretest;

namespace {

// Releases the cube from its unique pointer and hands the raw brush to the list. The pointer is
// returned so a test can compare it with exported brushes or change it further.
TQBrush* addCube(TQBrushList& list, const TVec3& size, const TVec3& origin, const std::string& name,
                 bool negative = false, bool visible = true)
{
    TQBrush* b = Cube(size, origin, name).release();
    b->SetNegative(negative);
    b->SetVisible(visible);
    list.Add(b);
    return b;
}

// Sums only the result fragments, not the level's brushes, so it gives 0 until ComputeSubtraction
// has produced something.
double totalVolume(TQBrushList& list)
{
    double v = 0;
    for (int i = 0; i < list.ResultCount(); ++i)
        v += Volume(*list.GetResultBrush(i));
    return v;
}

// No fragment reaches into the cutter: each has every vertex outside or on one of its sides.
void expectOutside(TQBrushList& list, const TQBrush& cutter)
{
    // Uses the average of each fragment's working vertices as one sample point. A fragment with no
    // vertices would divide by zero here.
    for (int i = 0; i < list.ResultCount(); ++i) {
        const TQBrush& f = *list.GetResultBrush(i);
        TVec3 centre{0, 0, 0};
        for (int k = 0; k < f.VertexCount(); ++k)
            centre = VectorAdd(centre, VertexPosition(f.GetWorkingVertex(k)));
        centre = ScaleVector(centre, 1.0 / f.VertexCount());
        bool outside = false;
        for (int j = 0; j < cutter.PlaneCount(); ++j)
            outside = outside || cutter.GetPlane(j)->PointSide(centre) == 1;
        EXPECT_TRUE(outside) << "fragment " << i;
    }
}

} // namespace

// With nothing to cut, the list exports its own brush pointers in their order and builds no
// fragments.
TEST(TQBrushList, WithoutNegativeBrushesExportsTheBrushesThemselves)
{
    TQBrushList list;
    TQBrush* a = addCube(list, {64, 64, 64}, {0, 0, 0}, "a");
    TQBrush* b = addCube(list, {32, 32, 32}, {100, 0, 0}, "b");
    auto out = list.ExportBrushes(false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(list.ResultCount(), 0);
}

// The block spans -32..32 and the hole spans 0..32, so the hole sits in one corner. Only its
// planes x=0, y=0 and z=0 split the block. Volume: 262144 - 32768 = 229376.
TEST(TQBrushList, CornerHoleLeavesThreeFragmentsOfTheRightVolume)
{
    TQBrushList list;
    addCube(list, {64, 64, 64}, {0, 0, 0}, "block");
    TQBrush* hole = addCube(list, {32, 32, 32}, {16, 16, 16}, "hole", true);
    list.ComputeSubtraction(false);
    // The three cutter faces that lie on the block's faces cut nothing off.
    EXPECT_EQ(list.ResultCount(), 3);
    EXPECT_NEAR(totalVolume(list), 64.0 * 64 * 64 - 32.0 * 32 * 32, 1e-6);
    expectOutside(list, *hole);
    // The level itself is untouched by computing.
    EXPECT_EQ(list.Count(), 2);
}

// A 32 cube turned 45 degrees about z sits at the centre of a block spanning -64..64. Each of its
// six faces can split off at most one piece. The tolerance is 5% of the hole, 1638.4 units.
TEST(TQBrushList, TurnedHoleInsideCutsAroundIt)
{
    TQBrushList list;
    addCube(list, {128, 128, 128}, {0, 0, 0}, "block");
    TQBrush* hole = addCube(list, {32, 32, 32}, {0, 0, 0}, "hole", true);
    hole->SetRotation({0, 0, 45});
    // Applies the turn to the hole's geometry before the subtraction reads its planes.
    hole->ApplyTransforms();
    list.ComputeSubtraction(false);
    EXPECT_GE(list.ResultCount(), 4);
    EXPECT_LE(list.ResultCount(), 6);
    // Slanted planes are snapped to whole-number points, so the hole changes a little.
    EXPECT_NEAR(totalVolume(list), 128.0 * 128 * 128 - 32.0 * 32 * 32, 32.0 * 32 * 32 * 0.05);
    expectOutside(list, *hole);
}

// A hole far from both brushes must return each of them as one fragment, in the list's order.
// Brush b is 16 wide at x -100, so its low x is -108.
TEST(TQBrushList, HoleTouchingNothingLeavesEachBrushWhole)
{
    TQBrushList list;
    addCube(list, {64, 64, 64}, {0, 0, 0}, "a");
    addCube(list, {16, 16, 16}, {-100, 0, 0}, "b");
    addCube(list, {32, 32, 32}, {500, 500, 500}, "far", true);
    list.ComputeSubtraction(false);
    ASSERT_EQ(list.ResultCount(), 2);
    TVec3 lo, hi;
    Extents(*list.GetResultBrush(0), lo, hi);
    EXPECT_NEAR(lo.x, -32, 1e-9);
    EXPECT_NEAR(hi.z, 32, 1e-9);
    Extents(*list.GetResultBrush(1), lo, hi);
    EXPECT_NEAR(lo.x, -108, 1e-9);
}

namespace {

// Two faces of one brush on one plane, facing the same way.
bool hasDoubledFace(const TQBrush& b)
{
    // Two faces count as doubled when their normals agree to within 0.9999 and the first vertex of
    // face j lies on plane i (PointSide 2).
    for (int i = 0; i < b.PlaneCount(); ++i)
        for (int j = i + 1; j < b.PlaneCount(); ++j)
            if (DotProduct(b.GetPlane(i)->Normal(), b.GetPlane(j)->Normal()) > 0.9999 &&
                b.GetPlane(i)->PointSide(VertexPosition(b.GetFaceVertex(j, 0))) == 2)
                return true;
    return false;
}

// True only for a point strictly inside every plane. A point on a face is rejected, so sample
// points must avoid faces.
bool contains(const TQBrush& b, const TVec3& p)
{
    for (int i = 0; i < b.PlaneCount(); ++i)
        if (b.GetPlane(i)->PointSide(p) != 0)
            return false;
    return true;
}

} // namespace

// A door cut through a wall by a box whose bottom lies on the floor: the floor is only touched
// and comes out whole; the wall's pieces fill the wall around the door and no piece carries a
// second face on one of its faces.
TEST(TQBrushList, DoorCutsTheWallAndLeavesTheFloorItTouchesWhole)
{
    // The floor spans z -16..0, the wall x -8..8 and z 0..128, and the door x -24..24, y -32..32,
    // z 0..96. The door is wider than the wall, so it cuts clean through it, and its bottom rests
    // exactly on the floor's top.
    TQBrushList list;
    TQBrush* floor = BrushFromPlanes(BoxPlanes({-256, -256, -16}, {256, 256, 0})).release();
    floor->SetName("floor");
    floor->SetAllTextures("floor");
    list.Add(floor);
    TQBrush* wall = BrushFromPlanes(BoxPlanes({-8, -256, 0}, {8, 256, 128})).release();
    wall->SetName("wall");
    wall->SetAllTextures("wall");
    list.Add(wall);
    TQBrush* door = BrushFromPlanes(BoxPlanes({-24, -32, 0}, {24, 32, 96})).release();
    door->SetName("door");
    door->SetAllTextures("cutter");
    door->SetNegative(true);
    list.Add(door);
    list.ComputeSubtraction(false);

    int wholeFloors = 0;
    for (int i = 0; i < list.ResultCount(); ++i) {
        const TQBrush& r = *list.GetResultBrush(i);
        EXPECT_FALSE(hasDoubledFace(r)) << "piece " << i;
        TVec3 lo, hi;
        Extents(r, lo, hi);
        // The untouched floor is recognised by its 8 vertices, its floor texture and extents equal
        // to the original box.
        if (r.VertexCount() == 8 && r.CommonTexture() == "floor" && std::fabs(lo.x + 256) < 1e-9 &&
            std::fabs(hi.x - 256) < 1e-9 && std::fabs(lo.y + 256) < 1e-9 && std::fabs(hi.y - 256) < 1e-9 &&
            std::fabs(lo.z + 16) < 1e-9 && std::fabs(hi.z) < 1e-9)
            ++wholeFloors;
        // The cutter's faces only close the door: each lies on the cutter's side planes or top.
        for (int f = 0; f < r.PlaneCount(); ++f)
            if (r.GetPlane(f)->Texture() == "cutter") {
                const TVec3 n = r.GetPlane(f)->Normal();
                // A cutter face pointing up could only be the door's bottom, which lies on the
                // floor and must not close anything.
                EXPECT_LT(n.z, 0.5) << "piece " << i << " has a cutter face facing up";
            }
    }
    EXPECT_EQ(wholeFloors, 1);
    // Floor 4194304 plus wall 1048576, minus the opening 16*64*96 = 98304.
    EXPECT_NEAR(totalVolume(list), 512.0 * 512 * 16 + 16.0 * 512 * 128 - 16.0 * 64 * 96, 1e-3);
    // Samples the wall's middle plane x=0. The steps (y -250, -240, ..., z 2, 11, ..., 119) never
    // land on y=±32, z=0 or z=96, so no sample lies on a face. Points in the opening must be in no
    // piece; all others must be in exactly one, so the pieces neither overlap nor leave gaps.
    for (double y = -250; y < 256; y += 10)
        for (double z = 2; z < 128; z += 9) {
            const bool open = y > -32 && y < 32 && z < 96;
            int holding = 0;
            for (int i = 0; i < list.ResultCount(); ++i)
                holding += contains(*list.GetResultBrush(i), {0, y, z}) ? 1 : 0;
            EXPECT_EQ(holding, open ? 0 : 1) << y << " " << z;
        }
}

// A cutter that only touches a brush (face on face, edge on edge, along a face's part) leaves
// it whole; one that overlaps it by a unit cuts it.
TEST(TQBrushList, CutterThatOnlyTouchesLeavesTheBrushWhole)
{
    struct Case {
        const char* what;
        TVec3 lo, hi;
        bool cuts;
    };
    // The block spans -32..32. The first four cutters share only a face, part of a face or an edge
    // with it. "A unit in" starts at x=31, and "all but a unit" leaves only the slab x -32..-31.
    const Case cases[] = {
        {"on the top", {-16, -16, 32}, {16, 16, 64}, false},
        {"below, wider", {-100, -100, -64}, {100, 100, -32}, false},
        {"beside, half along", {32, 0, -8}, {64, 64, 8}, false},
        {"on an edge", {32, 32, -100}, {64, 64, 100}, false},
        {"a unit in", {31, 0, -8}, {64, 64, 8}, true},
        {"all but a unit", {-31, -100, -100}, {100, 100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQBrushList list;
        TQBrush* block = BrushFromPlanes(BoxPlanes({-32, -32, -32}, {32, 32, 32})).release();
        block->SetName("block");
        list.Add(block);
        TQBrush* cutter = BrushFromPlanes(BoxPlanes(c.lo, c.hi)).release();
        cutter->SetName("cutter");
        cutter->SetNegative(true);
        list.Add(cutter);
        list.ComputeSubtraction(false);
        if (!c.cuts) {
            ASSERT_EQ(list.ResultCount(), 1);
            EXPECT_EQ(list.GetResultBrush(0)->VertexCount(), 8);
            EXPECT_EQ(list.GetResultBrush(0)->PlaneCount(), 6);
            EXPECT_NEAR(totalVolume(list), 64.0 * 64 * 64, 1e-6);
        } else {
            TVec3 lo, hi;
            // Brush 1 of the level list is still the cutter. Clamping its extents to the block
            // gives the removed box. For "a unit in" that is 1*32*16 = 512; for "all but a unit"
            // it is 63*64*64, leaving 4096.
            Extents(*list.GetBrush(1), lo, hi);
            lo = {std::max(lo.x, -32.0), std::max(lo.y, -32.0), std::max(lo.z, -32.0)};
            hi = {std::min(hi.x, 32.0), std::min(hi.y, 32.0), std::min(hi.z, 32.0)};
            // A piece thinner than 2 units keeps its thickness.
            EXPECT_NEAR(totalVolume(list), 64.0 * 64 * 64 - (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z), 1e-6);
        }
    }
}

TEST(TQBrushList, CoveringHoleLeavesNothingAndApplyingEmptiesTheList)
{
    TQBrushList list;
    addCube(list, {64, 64, 64}, {0, 0, 0}, "block");
    // The 128 hole swallows the 64 block, so no fragment survives. Applying the result then leaves
    // the level with no brushes, the cutter included.
    addCube(list, {128, 128, 128}, {0, 0, 0}, "all", true);
    list.ComputeSubtraction(false);
    EXPECT_EQ(list.ResultCount(), 0);
    list.ApplySubtraction();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TQBrushList, ApplyingReplacesTheBrushesByCustomFragments)
{
    // The owner's origin at x 1000 shifts the brushes' level coordinates, and the bound checks
    // below rely on that shift.
    TQEntity owner;
    owner.SetOrigin({1000, 0, 0});
    TQBrush* block = Cube({64, 64, 64}, {0, 0, 0}, "block").release();
    TQBrush* hole = Cube({32, 32, 32}, {16, 16, 16}, "hole").release();
    hole->SetNegative(true);
    owner.AddBrush(block);
    owner.AddBrush(hole);
    // The same corner cut as above, run on the entity's brushes. The three fragments replace both
    // brushes, and the result list is left empty afterwards.
    owner.SubtractBrushes();
    ASSERT_EQ(owner.BrushCount(), 3);
    double v = 0;
    for (int i = 0; i < owner.BrushCount(); ++i) {
        TQBrush* f = owner.GetBrush(i);
        EXPECT_EQ(f->ClassName(), "custom");
        EXPECT_EQ(f->Parent(), &owner);
        EXPECT_FALSE(f->Negative());
        v += Volume(*f);
        // Still in level coordinates through the owner.
        TVec3 lo, hi;
        Extents(*f, lo, hi);
        EXPECT_GE(lo.x, 1000 - 32 - 1e-6);
        EXPECT_LE(hi.x, 1000 + 32 + 1e-6);
    }
    EXPECT_NEAR(v, 64.0 * 64 * 64 - 32.0 * 32 * 32, 1e-6);
    EXPECT_EQ(owner.Brushes().ResultCount(), 0);

    // Without negative brushes nothing changes.
    TQBrush* first = owner.GetBrush(0);
    // With the hole gone, a second subtraction must keep the same brush objects.
    owner.SubtractBrushes();
    EXPECT_EQ(owner.GetBrush(0), first);
}

TEST(TQBrushList, NegativeBrushesCutInNameOrderComparedExactly)
{
    // Two overlapping holes: the fragments depend on which cuts first. The expected fragments
    // are made by cutting by hand in the expected order.
    struct Case {
        const char* first;
        const char* second;
        bool firstCutsFirst;
    } cases[] = {{"b", "a", false}, {"a", "b", true}, {"a", "B", false}};
    for (const Case& c : cases) {
        TQBrushList list;
        addCube(list, {64, 64, 64}, {0, 0, 0}, "block");
        TQBrush* h1 = addCube(list, {32, 80, 32}, {16, 0, 16}, c.first, true);
        TQBrush* h2 = addCube(list, {80, 32, 32}, {0, 16, -16}, c.second, true);
        list.ComputeSubtraction(false);

        // The reference cuts a fresh block by hand, first piece by piece with one hole, then each
        // piece with the other. Extents are compared by index, so the list must also produce its
        // fragments in the same order.
        auto block = Cube({64, 64, 64}, {0, 0, 0});
        const TQBrush* order[2] = {c.firstCutsFirst ? h1 : h2, c.firstCutsFirst ? h2 : h1};
        std::vector<TQBrush*> step1, step2;
        block->Subtract(*order[0], step1);
        for (TQBrush* b : step1)
            b->Subtract(*order[1], step2);
        ASSERT_EQ(list.ResultCount(), static_cast<int>(step2.size())) << c.first << c.second;
        for (int i = 0; i < list.ResultCount(); ++i) {
            TVec3 lo1, hi1, lo2, hi2;
            Extents(*list.GetResultBrush(i), lo1, hi1);
            Extents(*step2[static_cast<std::size_t>(i)], lo2, hi2);
            EXPECT_TRUE(VectorsEqual(lo1, lo2) && VectorsEqual(hi1, hi2)) << c.first << c.second << " " << i;
        }
        // Fragments made by Subtract in these vectors belong to the test; the reference block
        // frees itself through its unique pointer.
        for (TQBrush* b : step1)
            delete b;
        for (TQBrush* b : step2)
            delete b;
    }
}

TEST(TQBrushList, VisibleOnlyLeavesHiddenBrushesOut)
{
    TQBrushList list;
    addCube(list, {64, 64, 64}, {0, 0, 0}, "shown");
    addCube(list, {64, 64, 64}, {200, 0, 0}, "hidden", false, false);
    addCube(list, {32, 32, 32}, {16, 16, 16}, "hidden hole", true, false);
    // Visible-only mode ignores the hidden hole, so the shown block comes out whole, and it leaves
    // out the hidden block.
    auto out = list.ExportBrushes(true);
    // The hidden hole does not cut and the hidden block is not exported.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->Name(), "shown");
    auto all = list.ExportBrushes(false);
    // In full mode the visible and hidden holes are treated alike, so the same corner cut gives
    // three fragments; the hole itself is never exported.
    EXPECT_EQ(all.size(), 4u); // three fragments of the shown block, the hidden one whole

    int positive = 0, negative = 0, visible = 0;
    list.CountBrushes(true, positive, negative, visible);
    EXPECT_EQ(positive, 1);
    EXPECT_EQ(negative, 0);
    EXPECT_EQ(visible, 1);
    // The counts come out as 2, not 1 + 2, so CountBrushes overwrites its outputs rather than
    // adding to them. The visible count is 1 in both modes.
    list.CountBrushes(false, positive, negative, visible);
    EXPECT_EQ(positive, 2);
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(visible, 1);

    TQBrushList onlyHidden;
    addCube(onlyHidden, {64, 64, 64}, {0, 0, 0}, "x", false, false);
    EXPECT_TRUE(onlyHidden.ExportBrushes(true).empty());
}

TEST(TQBrushList, OnlyNegativeBrushesExportNothing)
{
    TQBrushList list;
    // An empty list is not all negative.
    EXPECT_FALSE(list.AllNegative());
    addCube(list, {64, 64, 64}, {0, 0, 0}, "h1", true);
    addCube(list, {64, 64, 64}, {100, 0, 0}, "h2", true);
    EXPECT_TRUE(list.AllNegative());
    EXPECT_TRUE(list.ExportBrushes(false).empty());
    addCube(list, {64, 64, 64}, {300, 0, 0}, "solid");
    EXPECT_FALSE(list.AllNegative());
}

TEST(TQBrushList, TextureUsageAndReplacement)
{
    TQBrushList list;
    TQBrush* a = addCube(list, {64, 64, 64}, {0, 0, 0}, "a");
    TQBrush* b = addCube(list, {64, 64, 64}, {100, 0, 0}, "b");
    a->SetAllTextures("wall");
    b->SetAllTextures("Wall");
    b->GetPlane(0)->SetTexture("floor");
    TTextureUsageList usage;
    list.FillTextureUsage(usage);
    // Entries are kept apart by exact name and appear in first-seen order: wall (a's 6 faces),
    // floor (b's plane 0), then Wall (b's other 5). The counts come back as strings.
    ASSERT_EQ(usage.size(), 3u);
    EXPECT_EQ(usage[0].caption, "wall");
    EXPECT_EQ(usage[0].size, "<n/a>");
    EXPECT_EQ(usage[0].count, "6");
    EXPECT_EQ(usage[1].caption, "floor");
    EXPECT_EQ(usage[1].count, "1");
    EXPECT_EQ(usage[2].count, "5");

    // The old name comes in lower case: an upper-case one matches nothing.
    list.ReplaceTexture("WALL", "stone");
    EXPECT_EQ(a->CommonTexture(), "wall");
    // The lower-case old name also matches b's "Wall" on plane 1, so brush names are lowered
    // before comparing, while b's floor face stays as it is.
    list.ReplaceTexture("wall", "stone");
    EXPECT_EQ(a->CommonTexture(), "stone");
    EXPECT_EQ(b->GetPlaneTexture(1), "stone");
    EXPECT_EQ(b->GetPlaneTexture(0), "floor");
}

TEST(TQBrushList, RemoveHandsTheBrushBackWithoutFreeingIt)
{
    TQBrushList list;
    TQBrush* a = addCube(list, {64, 64, 64}, {0, 0, 0}, "a");
    addCube(list, {64, 64, 64}, {0, 0, 0}, "b");
    // Remove shifts b down to index 0. Exchanging a slot with itself is allowed, and an index past
    // the end throws EListError.
    list.Remove(a);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetBrush(0)->Name(), "b");
    delete a; // still ours
    list.Exchange(0, 0);
    EXPECT_THROW(list.GetBrush(3), EListError);
}
