/*
 * Tests the brush class across its life: defaults, building from plane sets, the scale, rotation,
 * shear and parent transforms, copying, textures, tree images, baking, template files, texture
 * checks, wireframe, shaded and textured drawing, picking, damaged shapes, and solids from random
 * and real map planes. Most tests build a shape, call ApplyTransforms to get working vertices, and
 * then check them with expectConsistent, which holds the face and plane rules every build must
 * keep. RastelFrame brackets each shaded or textured draw: it sets up the rasteriser on a fresh
 * buffer before InitNextFrame and shuts it down on exit.
 */
#include "level-editor/tests/core_support.h"

#include "level-editor/common/vcore/checker.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/textures.h"

#include "platform/core/profile.h"

#include "rastel/rastel.h"
#include "testsupport/map_source.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

using namespace vantor;
using namespace coretest;

namespace {

// Compares each component with an absolute tolerance, so the default 1e-6 suits coordinates of a
// few hundred units but is tight for values in the thousands.
void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Every plane holds its own face's vertices and has every vertex of the brush behind or on it;
// every face runs clockwise seen from the front of its plane.
void expectConsistent(const TQBrush& b)
{
    // Planes and faces pair one to one, and plane i must name face i as its own.
    ASSERT_EQ(b.PlaneCount(), b.FaceCount());
    for (int i = 0; i < b.FaceCount(); ++i) {
        const TQPlane& p = *b.GetPlane(i);
        EXPECT_EQ(p.faceIndex, i);
        ASSERT_GE(b.FaceVertexCount(i), 3);
        for (int j = 0; j < b.FaceVertexCount(i); ++j)
            EXPECT_EQ(p.PointSide(VertexPosition(b.GetFaceVertex(i, j))), 2) << "face " << i;
        for (int k = 0; k < b.VertexCount(); ++k)
            EXPECT_NE(p.PointSide(VertexPosition(b.GetWorkingVertex(k))), 1) << "face " << i << " vertex " << k;
        const int n = b.FaceVertexCount(i);
        for (int j = 0; j < n; ++j) {
            TVec3 a = VertexPosition(b.GetFaceVertex(i, j));
            TVec3 m = VertexPosition(b.GetFaceVertex(i, (j + 1) % n));
            TVec3 c = VertexPosition(b.GetFaceVertex(i, (j + 2) % n));
            // For three consecutive corners a, m, c, the cross product of (a - m) and (c - m)
            // points along the normal when the turn is clockwise seen from the front. For example,
            // the corners (0,1,0), (1,1,0), (1,0,0) on a plane with normal (0,0,1) give (0,0,1), a
            // dot of 1. The small negative tolerance lets collinear corners, whose cross product
            // is zero, pass.
            TVec3 turn = CrossProduct(VectorSubtract(a, m), VectorSubtract(c, m));
            EXPECT_GE(DotProduct(turn, p.Normal()), -1e-9) << "face " << i << " corner " << j;
        }
    }
}

// A texture lookup that knows one surface: "lava" gives flags 1, contents 8 and value 300, and
// every other name is reported as unknown.
struct TextureTable : TTextureLookup {
    bool FindSurface(const std::string& name, std::int32_t& flags, std::int32_t& contents,
                     std::int32_t& value) const override
    {
        if (name != "lava")
            return false;
        flags = 1;
        contents = 8;
        value = 300;
        return true;
    }
};

} // namespace

// The colour is a multiple of 32 from 32 to 448, which is the fourteen values of the name. Over
// 200 new brushes more than five different colours must appear, so the colour varies between
// brushes.
TEST(TQBrush, NewBrushIsTwoUnitsWithAFlatShadingColourOfTheFourteen)
{
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        TQBrush b;
        expectVec(b.Scale(), 2, 2, 2);
        EXPECT_FALSE(b.Negative());
        EXPECT_EQ(b.Colour() % 32, 0);
        EXPECT_GE(b.Colour(), 32);
        EXPECT_LE(b.Colour(), 448);
        seen.insert(b.Colour());
    }
    EXPECT_GT(seen.size(), 5u);
}

TEST(TQBrush, CubeWithScaleAndOriginSpansItsBoxWithOutwardPlanes)
{
    // A 64 by 32 by 16 box centred at (0, 0, 8) spans x -32..32, y -16..16 and z 0..16.
    auto b = Cube({64, 32, 16}, {0, 0, 8});
    EXPECT_EQ(b->ClassName(), "Cube");
    ASSERT_EQ(b->VertexCount(), 8);
    EXPECT_EQ(b->FaceCount(), 6);
    EXPECT_EQ(b->EdgeCount(), 12);
    TVec3 lo, hi;
    Extents(*b, lo, hi);
    expectVec(lo, -32, -16, 0);
    expectVec(hi, 32, 16, 16);
    const char* names[6] = {"left", "right", "back", "front", "top", "bottom"};
    const TVec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b->GetPlane(i)->Name(), names[i]);
        expectVec(b->GetPlane(i)->Normal(), normals[i].x, normals[i].y, normals[i].z);
    }
    // Plane 4 is "top" at z = 16, so a point at that height lies on it.
    EXPECT_EQ(b->GetPlane(4)->PointSide({5, 5, 16}), 2);
    expectConsistent(*b);
    EXPECT_NEAR(Volume(*b), 64.0 * 32 * 16, 1e-6);
}

TEST(TQBrush, ScaleBelowTwoIsRaisedToTwo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        TVec3 set, expect;
    } cases[] = {{{0.5, 10, 10}, {2, 10, 10}}, {{-4, 0, 2}, {2, 2, 2}}, {{nan, 3, 1.999}, {2, 3, 2}}};
    for (const Case& c : cases) {
        TQBrush b;
        b.SetScale(c.set);
        expectVec(b.Scale(), c.expect.x, c.expect.y, c.expect.z);
    }
}

TEST(TQBrush, SixBoxPlanesGiveTheBoxAndASeventhPlaneThatCutsNothingGoesAgain)
{
    // The box from (-16,-8,0) to (48,24,32) comes back with its midpoint (16,8,16) as the origin
    // and its size (64,32,32) as the scale.
    auto planes = BoxPlanes({-16, -8, 0}, {48, 24, 32});
    bool ok = false;
    auto b = BrushFromPlanes(planes, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b->VertexCount(), 8);
    EXPECT_EQ(b->FaceCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b->FaceVertexCount(i), 4);
    EXPECT_EQ(b->EdgeCount(), 12);
    expectVec(b->Origin(), 16, 8, 16);
    expectVec(b->Scale(), 64, 32, 32);
    b->ApplyTransforms();
    TVec3 lo, hi;
    Extents(*b, lo, hi);
    expectVec(lo, -16, -8, 0);
    expectVec(hi, 48, 24, 32);
    expectConsistent(*b);

    // A plane beyond the box cuts nothing off: its face gets no vertices and it is removed.
    planes.push_back(PlaneThrough({100, 0, 0}, {100, 1, 0}, {100, 0, 1}, {1, 0, 0}));
    auto c = BrushFromPlanes(planes, &ok);
    ASSERT_TRUE(ok);
    // The faceIndex loop shows the planes left after the removal are renumbered without gaps.
    EXPECT_EQ(c->PlaneCount(), 6);
    EXPECT_EQ(c->VertexCount(), 8);
    for (int i = 0; i < c->PlaneCount(); ++i)
        EXPECT_EQ(c->GetPlane(i)->faceIndex, i);

    // A plane through a corner cuts it off: seven faces, ten vertices, the corner's volume gone.
    planes.pop_back();
    // The three points lie 16 units from the corner (48,24,32) along each axis, so the cut removes
    // one corner vertex and adds three: 8 - 1 + 3 = 10 vertices. The removed piece is a right
    // tetrahedron of volume 16^3 / 6.
    planes.push_back(PlaneThrough({48, 8, 32}, {32, 24, 32}, {48, 24, 16}, {1, 1, 1}));
    auto d = BrushFromPlanes(planes, &ok);
    ASSERT_TRUE(ok);
    d->ApplyTransforms();
    EXPECT_EQ(d->FaceCount(), 7);
    EXPECT_EQ(d->VertexCount(), 10);
    expectConsistent(*d);
    EXPECT_NEAR(Volume(*d), 64.0 * 32 * 32 - 16.0 * 16 * 16 / 6, 1e-6);
}

TEST(TQBrush, TetrahedronHasFourTrianglesAndThreePlanesMakeNoBrush)
{
    const TVec3 a{0, 0, 0}, b{64, 0, 0}, c{0, 64, 0}, d{0, 0, 64};
    const TVec3 centre{16, 16, 16};
    auto face = [&](const TVec3& p, const TVec3& q, const TVec3& r) {
        TVec3 mid = ScaleVector(VectorAdd(VectorAdd(p, q), r), 1.0 / 3);
        // Orienting each plane by the direction from the solid's centre to the face's centroid
        // makes every normal point outward.
        return PlaneThrough(p, q, r, VectorSubtract(mid, centre));
    };
    std::vector<TQPlane> planes = {face(a, b, c), face(a, b, d), face(a, c, d), face(b, c, d)};
    bool ok = false;
    auto t = BrushFromPlanes(planes, &ok);
    ASSERT_TRUE(ok);
    t->ApplyTransforms();
    EXPECT_EQ(t->VertexCount(), 4);
    ASSERT_EQ(t->FaceCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t->FaceVertexCount(i), 3);
    EXPECT_EQ(t->EdgeCount(), 6);
    expectConsistent(*t);
    EXPECT_NEAR(Volume(*t), 64.0 * 64 * 64 / 6, 1e-6);

    // Without the fourth plane the three planes leave an open region, so the build reports failure
    // and the brush has no vertices.
    planes.pop_back();
    auto none = BrushFromPlanes(planes, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none->VertexCount(), 0);
}

TEST(TQBrush, OneUnitThickBoxKeepsItsThickness)
{
    // The scale stays at least 2; the shape inside it is what the planes made.
    bool ok = false;
    auto b = BrushFromPlanes(BoxPlanes({0, 0, 0}, {64, 64, 1}), &ok);
    ASSERT_TRUE(ok);
    // The scale is still raised to the minimum of 2 in z, yet the extents below stay 0..1: the
    // local shape is stored so that the transformed thickness is the one the planes gave.
    expectVec(b->Scale(), 64, 64, 2);
    b->ApplyTransforms();
    TVec3 lo, hi;
    Extents(*b, lo, hi);
    EXPECT_NEAR(lo.z, 0, 1e-9);
    EXPECT_NEAR(hi.z, 1, 1e-9);
}

TEST(TQBrush, ShearsApplyInTheOrderYThenXThenZ)
{
    // Local corner (0.5, 0.5, 0.5) scaled by (2, 4, 8) is (1, 2, 4).
    struct Case {
        TVec3 shear, expect;
    } cases[] = {
        {{0, 0, 0}, {1, 2, 4}},
        {{0.5, 0, 0}, {2, 2, 4}},     // x grows by half of y
        {{0, 0.5, 0}, {1, 4, 4}},     // y grows by half of z
        {{0, 0, 0.5}, {1, 2, 4.5}},   // z grows by half of x
        {{0.5, 0.5, 0.5}, {3, 4, 5.5}} // y first (4), then x from the new y (3), then z from the new x
    };
    for (const Case& c : cases) {
        TQBrush b;
        b.MakeCube();
        b.SetScale({2, 4, 8});
        b.SetShear(c.shear);
        b.ApplyTransforms();
        int k = -1;
        EXPECT_TRUE(b.FindVertex(c.expect, k)) << c.shear.x << " " << c.shear.y << " " << c.shear.z;
        // Index 5 is the local corner (0.5, 0.5, 0.5). For the last case, y = 2 + 0.5 * 4 = 4,
        // then x = 1 + 0.5 * 4 = 3, then z = 4 + 0.5 * 3 = 5.5.
        EXPECT_EQ(k, 5);
        expectConsistent(b);
    }
}

TEST(TQBrush, TransformsKeepPlanesOnTheirFacesAndTheVolume)
{
    struct Case {
        TVec3 scale, rotation, shear, origin;
    } cases[] = {
        {{64, 32, 16}, {0, 0, 90}, {0, 0, 0}, {100, -50, 8}},
        {{10, 20, 30}, {30, 45, 60}, {0, 0, 0}, {-7, 3, 1}},
        {{16, 16, 16}, {0, 0, 0}, {0.5, -0.25, 1}, {0, 0, 0}},
        {{40, 8, 24}, {350, 10, 200}, {0.3, 0.2, 0.1}, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        TQBrush b;
        b.MakeCube();
        b.SetScale(c.scale);
        b.SetRotation(c.rotation);
        b.SetShear(c.shear);
        b.SetOrigin(c.origin);
        b.ApplyTransforms();
        // ApplyTransforms clears the changed flag that the setters leave.
        EXPECT_FALSE(b.Changed());
        expectConsistent(b);
        // Rotation and shear keep the volume; only the scale changes it.
        EXPECT_NEAR(Volume(b), c.scale.x * c.scale.y * c.scale.z, 1e-6 * c.scale.x * c.scale.y * c.scale.z);
        TVec3 sum{0, 0, 0};
        for (int k = 0; k < b.VertexCount(); ++k)
            sum = VectorAdd(sum, VertexPosition(b.GetWorkingVertex(k)));
        // The local cube is centred on zero, so the average of its eight working vertices must
        // land on the origin for any rotation and shear.
        expectVec(ScaleVector(sum, 1.0 / 8), c.origin.x, c.origin.y, c.origin.z, 1e-6);
    }
    // A quarter turn about z swaps the extents in x and y.
    auto r = Cube({64, 32, 16}, {0, 0, 0});
    r->SetRotation({0, 0, 90});
    r->ApplyTransforms();
    TVec3 lo, hi;
    Extents(*r, lo, hi);
    // The size (64, 32) in x and y becomes (32, 64) after the quarter turn.
    expectVec(VectorSubtract(hi, lo), 32, 64, 16);
}

TEST(TQBrush, ParentsCarryTheBrushOutwardsInOrder)
{
    TQGroup outer;
    outer.SetOrigin({1000, 0, 0});
    outer.SetRotation({0, 0, 90});
    auto* inner = new TQGroup;
    inner->SetScale({128, 64, 32}); // doubles x, halves z
    inner->SetOrigin({100, 0, 0});
    outer.AddGroup(inner);
    auto* b = new TQBrush;
    b->MakeCube();
    b->SetScale({16, 16, 16});
    b->SetOrigin({10, 0, 0});
    inner->AddBrush(b);
    TQBrush* fetched = inner->GetBrush(0);
    TVec3 lo, hi;
    Extents(*fetched, lo, hi);
    // Inside the inner group: x 16 wide -> 32, z 16 -> 8; origin 10 -> 20, then +100. The
    // outer quarter turn maps that x extent onto y.
    expectVec(VectorSubtract(hi, lo), 16, 32, 8);
    // The centre of the extents must equal the absolute origin, so GetAbsoluteOrigin follows the
    // same chain of parents as the vertices.
    TVec3 centre = ScaleVector(VectorAdd(lo, hi), 0.5);
    expectVec(centre, fetched->GetAbsoluteOrigin().x, fetched->GetAbsoluteOrigin().y,
              fetched->GetAbsoluteOrigin().z);
    // The absolute value leaves the sign of y open, since either direction of the quarter turn
    // moves x = 120 onto the y axis. The outer origin puts x at 1000.
    EXPECT_NEAR(std::fabs(centre.y), 120, 1e-6);
    EXPECT_NEAR(centre.x, 1000, 1e-6);
    expectConsistent(*fetched);
}

TEST(TQBrush, AssignCopiesShapeTransformsAndFlagsAndTellsTheFollower)
{
    auto src = Cube({64, 32, 16}, {5, 6, 7}, "pillar");
    src->SetRotation({0, 0, 30});
    src->SetShear({0.25, 0, 0});
    src->SetNegative(true);
    src->SetVisible(false);
    src->SetAllTextures("wall");
    TQGroup parent;
    src->SetParent(&parent);

    TQBrush follower;
    TQBrush copy;
    copy.SetFollower(&follower);
    // The follower is set before Assign, and Assign passes the copied transforms on to it, as the
    // checks of its origin, scale, rotation and shear show.
    copy.Assign(*src);
    EXPECT_EQ(copy.Name(), "pillar");
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_TRUE(copy.Negative());
    EXPECT_FALSE(copy.Visible());
    EXPECT_EQ(copy.Colour(), src->Colour());
    EXPECT_EQ(copy.CommonTexture(), "wall");
    ASSERT_EQ(copy.VertexCount(), src->VertexCount());
    src->ApplyTransforms();
    // The copy's working vertices match the source's freshly transformed ones without the copy
    // ever calling ApplyTransforms, so Assign brings the transformed shape along.
    for (int k = 0; k < copy.VertexCount(); ++k) {
        TVec3 a = VertexPosition(copy.GetWorkingVertex(k)), b = VertexPosition(src->GetWorkingVertex(k));
        expectVec(a, b.x, b.y, b.z);
    }
    expectVec(follower.Origin(), 5, 6, 7);
    expectVec(follower.Scale(), 64, 32, 16);
    expectVec(follower.Rotation(), 0, 0, 30);
    expectVec(follower.Shear(), 0.25, 0, 0);
    // The copy is a snapshot: changing the source leaves it.
    src->SetAllTextures("floor");
    EXPECT_EQ(copy.CommonTexture(), "wall");
}

TEST(TQBrush, TexturesFacesAndList)
{
    TextureTable table;
    SetCurrentTextureLookup(&table);
    auto b = Cube({64, 64, 64}, {0, 0, 0});
    b->SetAllTextures("lava");
    // With the lookup installed, setting a known texture fills each plane's flags and value from
    // it.
    EXPECT_EQ(b->GetPlane(3)->flags, 1);
    EXPECT_EQ(b->GetPlane(3)->value, 300);
    // Renaming resets the surface fields to the new texture's.
    b->SetAllTextures("stone");
    EXPECT_EQ(b->GetPlane(3)->flags, 0);
    EXPECT_EQ(b->GetPlane(3)->contents, 0);
    // The lookup is cleared here so no later test sees this table.
    SetCurrentTextureLookup(nullptr);
    EXPECT_EQ(b->CommonTexture(), "stone");
    b->GetPlane(2)->SetTexture("Stone");
    // One face set to "Stone" while the others hold "stone" makes the common texture "*", so this
    // comparison tells case apart.
    EXPECT_EQ(b->CommonTexture(), "*");
    EXPECT_EQ(b->GetPlaneTexture(2), "Stone");

    auto lines = b->FillFaceList();
    // The list has one "<brush>" line with plane -1 followed by one line per face, so line i + 1
    // belongs to plane i and shows that plane's AsText.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "<brush>");
    EXPECT_EQ(lines[0].plane, -1);
    EXPECT_EQ(lines[5].plane, 4);
    EXPECT_EQ(lines[5].text, b->GetPlane(4)->AsText());
}

TEST(TQBrush, TreeImagesFollowVisibilityAndSign)
{
    FakeTree tree;
    TQBrush b;
    b.SetName("b1");
    FakeNode* root = static_cast<FakeNode*>(tree.AddChildObject(nullptr, "root", nullptr));
    auto* node = static_cast<FakeNode*>(b.AddToTree(tree, root, true));
    ASSERT_EQ(node, b.TreeNode());
    EXPECT_EQ(node->text, "b1");
    EXPECT_EQ(node->data, &b);
    // Adding with the last argument true sorts the tree once and makes no update call.
    EXPECT_EQ(tree.sorts, 1);
    EXPECT_EQ(tree.updates, 0);
    struct Case {
        bool visible, negative;
        int image;
    } cases[] = {{true, false, 3}, {true, true, 4}, {false, false, 7}, {false, true, 8}};
    for (const Case& c : cases) {
        b.SetVisible(c.visible);
        b.SetNegative(c.negative);
        EXPECT_EQ(node->image, c.image);
        EXPECT_EQ(node->selectedImage, c.image);
    }
}

TEST(TQBrush, BakeTakesRotationAndShearIntoTheShape)
{
    auto b = Cube({64, 32, 16}, {10, 20, 30});
    b->SetRotation({0, 0, 45});
    b->SetShear({0.5, 0, 0});
    b->ApplyTransforms();
    std::vector<TVec3> before;
    for (int k = 0; k < b->VertexCount(); ++k)
        before.push_back(VertexPosition(b->GetWorkingVertex(k)));
    const double volume = Volume(*b);
    // Bake folds the rotation and shear into the local shape, clears both and changes the class
    // name from the cube's to "custom".
    b->Bake();
    EXPECT_EQ(b->ClassName(), "custom");
    expectVec(b->Rotation(), 0, 0, 0);
    expectVec(b->Shear(), 0, 0, 0);
    b->ApplyTransforms();
    EXPECT_EQ(b->VertexCount(), 8);
    // Plane points are snapped to whole numbers far out (at 4096), so corners move a little.
    for (const TVec3& p : before) {
        bool near = false;
        for (int k = 0; k < b->VertexCount(); ++k)
            near = near || VectorLength(VectorSubtract(VertexPosition(b->GetWorkingVertex(k)), p)) < 3.0;
        EXPECT_TRUE(near) << p.x << " " << p.y << " " << p.z;
    }
    // Because of that snapping, each old corner only has to lie within 3 units of some new vertex,
    // and the volume within 1%.
    EXPECT_NEAR(Volume(*b), volume, volume * 0.01);
}

TEST(TQBrush, TemplateFileHoldsLocalShape)
{
    testsupport::TempDir dir;
    auto b = Cube({64, 32, 16}, {0, 0, 0}, "crate");
    const std::string file = (dir.path() / "crate.qbt").string();
    testsupport::writeText(file, "old contents\r\n");
    // SaveTemplate replaces the whole file, since the old line must be gone.
    b->SaveTemplate(file);
    const std::string text = testsupport::readText(file);
    EXPECT_EQ(text.find("old contents"), std::string::npos);
    // The expected texts show four decimals, local vertices of plus or minus 0.5, and vertex lists
    // that end in a space.
    for (const char* line : {"[BrushDef]", "Name=crate", "Vertices=8", "Faces=6", "Scale=64.0000 32.0000 16.0000",
                             "[vertices]", "v0=-0.5000 0.5000 -0.5000", "v7=0.5000 -0.5000 0.5000", "[face0]",
                             "VList=0 1 3 2 ", "[face5]", "VList=2 6 4 0 "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Read back as a profile file; a vertex at the centre is kept.
    plat::ProfileFile ini(file);
    // These lookups use other letter cases of the section and key names than the file holds, and
    // the test expects them to match.
    EXPECT_EQ(ini.readInteger("brushdef", "vertices", -1), 8);
    EXPECT_EQ(ini.readString("Face2", "vlist", ""), "3 7 6 2"); // values are read trimmed
    TQBrush apex;
    apex.MakeCube();
    Vertex centre = apex.GetVertex(0);
    SetVertexPosition(centre, {0, 0, 0});
    apex.SetLocalVertex(0, centre);
    apex.SaveTemplate(file);
    // The profile object was opened before this second save, and the test expects it to see the
    // new vertex.
    EXPECT_EQ(ini.readString("vertices", "v0", "missing"), "0.0000 0.0000 0.0000");
    // Exactly one file is left in the directory, so saving leaves no extra files behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(TQBrush, TextureCheckReportsCommonOrPerFace)
{
    std::vector<std::string> known = {"wall", "floor"};
    TCheckReport report;
    TIntegrityChecker checker(known, report);
    auto b = Cube({64, 64, 64}, {0, 0, 0});
    // "WALL" matches the known "wall", so the check ignores letter case.
    b->SetAllTextures("WALL");
    b->CheckTextures(checker, false);
    EXPECT_TRUE(report.empty());
    b->SetAllTextures("slime");
    b->CheckTextures(checker, false);
    ASSERT_EQ(report.size(), 1u);
    // When all faces share one unknown texture, a single report for the brush names it instead of
    // one report per face.
    EXPECT_EQ(report[0].text, "texture unknown: slime");
    EXPECT_EQ(report[0].object, b.get());
    report.clear();
    b->SetAllTextures("wall");
    b->GetPlane(1)->SetTexture("");
    b->GetPlane(4)->SetTexture("sky1");
    b->CheckTextures(checker, false);
    // Per-face problems are reported one each, in face order: the empty texture on face 1 first,
    // then the unknown one on face 4.
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].text, "missing texture");
    EXPECT_EQ(report[1].text, "texture unknown: sky1");
    report.clear();
    b->SetVisible(false);
    // With the last argument true and the brush hidden, nothing is reported.
    b->CheckTextures(checker, true);
    EXPECT_TRUE(report.empty());
}

TEST(TQBrush, WireframeDrawsTheBoxOutlineInItsColour)
{
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    const TMapColors& colours = DrawSettings().colors;
    struct Case {
        bool negative;
        std::int32_t colour;
        std::uint32_t expect;
    } cases[] = {{false, -1, colours.UnselectedBrush},
                 {true, -1, colours.NegativeBrush},
                 {true, 0x00FFFF, 0x00FFFF}};
    for (const Case& c : cases) {
        buf.Clear();
        auto b = Cube({64, 32, 16}, {0, 0, 8});
        b->SetNegative(c.negative);
        b->Draw(cam, c.colour, buf);
        // ColorIndex turns the expected colour into the buffer's pixel value, so pixels are
        // compared as indices.
        const std::uint8_t ink = buf.ColorIndex(c.expect);
        TPoint topLeft = Pixel(cam, {-32, 16, 0}), bottomRight = Pixel(cam, {32, -16, 0});
        EXPECT_LT(topLeft.x, bottomRight.x);
        EXPECT_LT(topLeft.y, bottomRight.y);
        const int midX = (topLeft.x + bottomRight.x) / 2, midY = (topLeft.y + bottomRight.y) / 2;
        EXPECT_EQ(buf.PixelAt(midX, topLeft.y), ink);
        EXPECT_EQ(buf.PixelAt(midX, bottomRight.y), ink);
        EXPECT_EQ(buf.PixelAt(topLeft.x, midY), ink);
        EXPECT_EQ(buf.PixelAt(bottomRight.x, midY), ink);
        EXPECT_EQ(buf.PixelAt(midX, midY), 0);
        EXPECT_EQ(buf.PixelAt(topLeft.x - 1, midY), 0);
        // Only the outline: its four sides' pixels and nothing else.
        const int w = bottomRight.x - topLeft.x + 1, h = bottomRight.y - topLeft.y + 1;
        // A rectangle outline w by h pixels has 2w + 2h - 4 pixels, because each corner belongs to
        // two sides. Any other inked pixel would break this count.
        EXPECT_EQ(CountColour(buf, ink), 2 * w + 2 * h - 4);
    }
    // A hidden brush draws nothing.
    buf.Clear();
    auto hidden = Cube({64, 32, 16}, {0, 0, 8});
    hidden->SetVisible(false);
    hidden->Draw(cam, -1, buf);
    // Every pixel keeps value 0, so a hidden brush draws nothing at all.
    EXPECT_EQ(CountColour(buf, 0), buf.Width() * buf.Height());
}

TEST(TQBrush, WireframeClipsEdgesThatLeaveTheView)
{
    // A long bar reaching far outside the pane on both sides: its edges are cut at the view's
    // sides, and what is left runs across the whole pane.
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    auto b = Cube({20000, 16, 16}, {0, 0, 0});
    b->Draw(cam, 0xFFFFFF, buf);
    const std::uint8_t ink = buf.ColorIndex(0xFFFFFF);
    // The bar's long edge at y = 8 must be inked at every sampled column from the left edge to the
    // right, so the clipped line spans the pane.
    const int row = Pixel(cam, {0, 8, 0}).y;
    for (int x : {0, 5, 64, 120, 127})
        EXPECT_EQ(buf.PixelAt(x, row), ink) << x;
}

TEST(TQBrush, FaceOutlineOfTheSelectedPlane)
{
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    auto b = Cube({64, 32, 16}, {0, 0, 8});
    // Drawing a plane outlines only its own face, here the top at z = 16, and the count below
    // allows no other pixels.
    b->GetPlane(4)->Draw(cam, 0xFFFFFF, buf); // "top": its owner draws the outline
    const std::uint8_t ink = buf.ColorIndex(0xFFFFFF);
    TPoint tl = Pixel(cam, {-32, 16, 16}), br = Pixel(cam, {32, -16, 16});
    EXPECT_EQ(buf.PixelAt((tl.x + br.x) / 2, tl.y), ink);
    EXPECT_EQ(buf.PixelAt(tl.x, (tl.y + br.y) / 2), ink);
    EXPECT_EQ(CountColour(buf, ink), 2 * (br.x - tl.x + 1) + 2 * (br.y - tl.y + 1) - 4);
}

TEST(TQBrush, PickedByItsOriginNotItsFaces)
{
    TCamera cam;
    TopCamera(cam);
    auto b = Cube({64, 64, 64}, {20, 10, 0});
    TPoint o = Pixel(cam, {20, 10, 0});
    double best = 100000;
    TQMovable* picked = nullptr;
    // Picking measures the pixel distance to the brush's origin. An offset of (3, 4) gives 5,
    // which replaces the larger best found so far.
    b->PickNearest(cam, best, picked, o.x + 3, o.y + 4);
    EXPECT_EQ(picked, b.get());
    EXPECT_NEAR(best, 5, 1e-9);
    // A nearer candidate already found wins.
    double closer = 2;
    TQMovable* other = nullptr;
    // The candidate is only replaced when it is nearer, so a best of 2 stays and nothing is
    // picked.
    b->PickNearest(cam, closer, other, o.x + 3, o.y + 4);
    EXPECT_EQ(other, nullptr);
    b->SetVisible(false);
    best = 100000;
    picked = nullptr;
    // A hidden brush is never picked, even with the pointer exactly on its origin.
    b->PickNearest(cam, best, picked, o.x, o.y);
    EXPECT_EQ(picked, nullptr);
}

namespace {

// Sets up a 128 by 128 eye camera and binds the rasteriser to this buffer's pixels, then starts a
// frame. The destructor shuts the rasteriser down, so each case starts from a clean frame.
struct RastelFrame {
    TFastGraphBuffer buf;
    TCamera cam;
    explicit RastelFrame(const TVec3& eye = {0, 0, 0})
    {
        PrepareBuffer(buf);
        EyeCamera(cam, 128, 128, eye);
        RastelInitSystem(buf.GetPixels(), buf.Width(), buf.Height());
        InitNextFrame();
    }
    ~RastelFrame() { ShutDownSystem(); }
};

} // namespace

TEST(TQBrush, ShadedFacesFacingTheCameraOrInsideForNegativeBrushes)
{
    struct Case {
        bool negative;
        TVec3 eye;
        bool drawn;
    } cases[] = {
        {false, {0, 0, 0}, true},      // a solid seen from outside
        {false, {200, 0, 0}, false},   // a solid seen from inside shows nothing
        {true, {0, 0, 0}, true},       // a hole seen from outside shows its far, inner sides
        {true, {200, 0, 0}, true},     // and from inside its walls all round
    };
    for (const Case& c : cases) {
        RastelFrame f(c.eye);
        // The 64-unit cube spans x 168..232, so an eye at 200 sits inside it and an eye at the
        // origin sees it ahead in the middle of the pane.
        auto b = Cube({64, 64, 64}, {200, 0, 0});
        b->SetNegative(c.negative);
        b->DrawShaded(TDrawData{&f.cam, nullptr});
        const int painted = f.buf.Width() * f.buf.Height() - CountColour(f.buf, 0);
        if (c.drawn) {
            EXPECT_NE(f.buf.PixelAt(64, 64), 0) << c.negative << " " << c.eye.x;
            EXPECT_GT(painted, 100);
        } else {
            // A solid shows only the faces turned toward the camera, so from inside nothing at all
            // is painted.
            EXPECT_EQ(painted, 0);
        }
        if (c.eye.x == 0) {
            // The cube covers the pane's middle only: the corners stay empty.
            EXPECT_EQ(f.buf.PixelAt(2, 2), 0);
            EXPECT_EQ(f.buf.PixelAt(125, 125), 0);
        }
    }
}

TEST(TQBrush, TexturedFacesTakeTheirTexelsAndUnknownTexturesAreLeftOut)
{
    TTextureList textures(nullptr);
    textures.LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    const std::string name = textures.FirstNormalTexture();
    ASSERT_FALSE(name.empty());
    const TTexture* tex = textures.FindTexture(name);
    ASSERT_NE(tex, nullptr);
    std::set<int> texels(tex->pixels.begin(), tex->pixels.end());

    {
        RastelFrame f;
        auto b = Cube({64, 64, 64}, {200, 0, 0});
        b->SetAllTextures(name);
        // Each pixel of the 28 by 28 block around the centre must be one of the texture's own
        // texel values, so the faces are filled from the texture and not from a flat colour.
        b->DrawTextured(TDrawData{&f.cam, &textures});
        ASSERT_NE(f.buf.PixelAt(64, 64), 0);
        int inside = 0;
        for (int y = 50; y < 78; ++y)
            for (int x = 50; x < 78; ++x) {
                EXPECT_EQ(texels.count(f.buf.PixelAt(x, y)), 1u) << x << "," << y;
                ++inside;
            }
        EXPECT_GT(inside, 0);
    }
    {
        RastelFrame f;
        auto b = Cube({64, 64, 64}, {200, 0, 0});
        b->SetAllTextures("no such texture");
        b->DrawTextured(TDrawData{&f.cam, &textures});
        // A texture the list does not know leaves its faces out, and the buffer stays all zero.
        EXPECT_EQ(CountColour(f.buf, 0), f.buf.Width() * f.buf.Height());
    }
}

TEST(TQBrush, ShapeFromVerticesAndFacesGetsItsPlanesFromTheFaces)
{
    // The way a stored block is read back: local vertices, faces and empty planes.
    auto cube = Cube({2, 2, 2}, {0, 0, 0});
    TQBrush b;
    for (int k = 0; k < cube->VertexCount(); ++k)
        b.AddVertex(cube->GetVertex(k));
    for (int i = 0; i < cube->FaceCount(); ++i) {
        TIntegerCollection face;
        for (int j = 0; j < cube->FaceVertexCount(i); ++j)
            face.Add(cube->FaceVertexIndex(i, j));
        b.AddFace(face);
        // Each new plane is empty and takes the next face index. The planes get their geometry
        // from the faces when ApplyTransforms runs, as the check of the top plane at z = 64 shows.
        TQPlane* p = b.AddNewPlane();
        p->SetName(cube->GetPlane(i)->Name());
        EXPECT_EQ(p->faceIndex, i);
    }
    b.BuildEdges();
    b.SetScale({64, 64, 64});
    b.SetOrigin({0, 0, 32});
    EXPECT_TRUE(b.GeometryValid());
    b.ApplyTransforms();
    expectConsistent(b);
    // With scale 64 and origin z = 32, the top face lies at z = 64.
    EXPECT_EQ(b.GetPlane(4)->PointSide({0, 0, 64}), 2);
    EXPECT_EQ(b.EdgeCount(), 12);
}

TEST(TQBrush, DamagedShapeIsRecognisedAndDrawsWithoutFailing)
{
    TCamera cam;
    TopCamera(cam);
    TFastGraphBuffer buf;
    PrepareBuffer(buf);
    TQBrush b;
    b.MakeCube();
    TIntegerCollection bad;
    bad.Add(0);
    bad.Add(1);
    bad.Add(99);
    // The added face points at vertex 99 and the added edge at vertex 42, both past the cube's
    // eight vertices, so GeometryValid must fail.
    b.AddFace(bad);
    b.AddNewPlane();
    TQEdge e;
    e.v1 = 0;
    e.v2 = 42;
    b.AddEdge(e);
    EXPECT_FALSE(b.GeometryValid());
    EXPECT_NO_THROW(b.ApplyTransforms());
    EXPECT_NO_THROW(b.Draw(cam, 0xFFFFFF, buf));
    // Face 6 is the damaged seventh face, and drawing it must not throw either.
    EXPECT_NO_THROW(b.DrawFace(6, cam, 0xFFFFFF, buf));
    {
        TFastGraphBuffer shadedBuf;
        PrepareBuffer(shadedBuf);
        TCamera eye;
        EyeCamera(eye, 128, 128, {-300, 0, 0});
        RastelInitSystem(shadedBuf.GetPixels(), shadedBuf.Width(), shadedBuf.Height());
        InitNextFrame();
        EXPECT_NO_THROW(b.DrawShaded(TDrawData{&eye, nullptr}));
        ShutDownSystem();
    }
    // The good faces are still drawn.
    EXPECT_GT(buf.Width() * buf.Height() - CountColour(buf, 0), 0);
}

TEST(TQBrush, RandomSolidsBuildConsistentFaces)
{
    // Planes touching a ball from random directions, inside a large box: every build gives
    // planes on their faces, every vertex behind every plane and clockwise faces.
    std::minstd_rand random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 40; ++round) {
        std::vector<TQPlane> planes = BoxPlanes({-200, -200, -200}, {200, 200, 200});
        const int extra = 3 + round % 10;
        for (int i = 0; i < extra; ++i) {
            TVec3 n{unit(random), unit(random), unit(random)};
            // Very short random vectors are skipped before normalising, because their direction
            // would be poorly defined.
            if (VectorLength(n) < 0.1)
                continue;
            NormalizeVec(n);
            TVec3 p = ScaleVector(n, 64);
            // The first in-plane axis comes from crossing the normal with z, or with x when the
            // normal is close to z, so the cross product never collapses to zero.
            TVec3 u = std::fabs(n.z) < 0.9 ? CrossProduct(n, AxisZ()) : CrossProduct(n, AxisX());
            NormalizeVec(u);
            TVec3 v = CrossProduct(n, u);
            // Each extra plane lies 64 units from the origin along its normal, so it touches a
            // ball of radius 64. The ±200 box keeps the solid closed when the random planes alone
            // do not.
            planes.push_back(PlaneThrough(p, VectorAdd(p, ScaleVector(u, 32)), VectorAdd(p, ScaleVector(v, 32)), n));
        }
        bool ok = false;
        auto b = BrushFromPlanes(planes, &ok);
        ASSERT_TRUE(ok) << round;
        b->ApplyTransforms();
        EXPECT_TRUE(b->GeometryValid());
        expectConsistent(*b);
        // Euler's formula for a convex solid.
        EXPECT_EQ(b->VertexCount() - b->EdgeCount() + b->FaceCount(), 2) << round;
    }
}

TEST(TQBrush, EveryBrushOfRealMapSourceBuildsASolid)
{
    // The brushes of map files written by other editors: each one's planes make a closed solid.
    int brushes = 0;
    for (const char* name : {"cube.map", "glasstest.map", "h2rotate.map", "q1_light_surflight_group.map",
                             "q1_sealing.map", "q1_vis_noambient_func_group.map", "q2_light_group_dirt.map",
                             "q2_seal_empty_rooms.map", "stairsteptest.map", "testrotators.map"}) {
        const std::string text = testsupport::readText(testsupport::fixture(std::string("map/") + name));
        for (const auto& entity : testsupport::mapsource::ParseSource(text))
            for (const auto& source : entity.brushes) {
                std::vector<TQPlane> planes;
                for (const auto& sp : source.planes) {
                    TQPlane p;
                    // Each plane of the map source is given by three points, in the order the file
                    // holds them.
                    p.Set3Points({sp.p[0][0], sp.p[0][1], sp.p[0][2]}, {sp.p[1][0], sp.p[1][1], sp.p[1][2]},
                                 {sp.p[2][0], sp.p[2][1], sp.p[2][2]});
                    planes.push_back(p);
                }
                ASSERT_GE(planes.size(), 4u) << name << " brush " << brushes;
                bool ok = false;
                auto b = BrushFromPlanes(planes, &ok);
                ASSERT_TRUE(ok) << name << " brush " << brushes;
                b->ApplyTransforms();
                expectConsistent(*b);
                EXPECT_EQ(b->VertexCount() - b->EdgeCount() + b->FaceCount(), 2) << name << " " << brushes;
                EXPECT_GT(Volume(*b), 0);
                ++brushes;
            }
    }
    // Requiring more than 50 brushes checks that the fixtures were found and parsed, so the loop
    // is not silently empty.
    EXPECT_GT(brushes, 50);
}
