// The earlier brush: copies keep their colour, planes keep their fractions, and the
// subtraction makes one overlapping fragment per cutting face.
#include "level-editor-mdi/v1core/brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vantor1;
using vantor::VertexPosition;

namespace {

// A box from lo to hi built from six planes, as the map source reader builds it.
std::unique_ptr<TQBrush> box(TVec3 lo, TVec3 hi)
{
    auto b = std::make_unique<TQBrush>();
    auto plane = [&](TVec3 a, TVec3 c, TVec3 d) {
        TQPlane p;
        p.Set3Points(a, c, d);
        p.SetTexture("wall");
        b->AddPlane(p);
    };
    // Normals point out of the box (points clockwise seen from outside).
    plane({lo.x, lo.y, lo.z}, {lo.x, lo.y + 1, lo.z}, {lo.x, lo.y, lo.z + 1});
    plane({lo.x, lo.y, lo.z}, {lo.x, lo.y, lo.z + 1}, {lo.x + 1, lo.y, lo.z});
    plane({lo.x, lo.y, lo.z}, {lo.x + 1, lo.y, lo.z}, {lo.x, lo.y + 1, lo.z});
    plane({hi.x, hi.y, hi.z}, {hi.x, hi.y + 1, hi.z}, {hi.x + 1, hi.y, hi.z});
    plane({hi.x, hi.y, hi.z}, {hi.x + 1, hi.y, hi.z}, {hi.x, hi.y, hi.z + 1});
    plane({hi.x, hi.y, hi.z}, {hi.x, hi.y, hi.z + 1}, {hi.x, hi.y + 1, hi.z});
    EXPECT_TRUE(b->BuildFromPlanes());
    return b;
}

struct Bounds {
    TVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
};

Bounds boundsOf(TQBrush& b)
{
    b.ApplyTransforms();
    Bounds r;
    for (int k = 0; k < b.VertexCount(); ++k) {
        TVec3 p = VertexPosition(b.GetWorkingVertex(k));
        r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z)};
        r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z)};
    }
    return r;
}

bool inside(const Bounds& b, TVec3 p)
{
    return p.x > b.lo.x && p.x < b.hi.x && p.y > b.lo.y && p.y < b.hi.y && p.z > b.lo.z && p.z < b.hi.z;
}

} // namespace

TEST(Vantor1Brush, CopyKeepsColourAndRecords)
{
    auto b = box({0, 0, 0}, {64, 64, 64});
    b->SetColour(7 * 32);
    b->textured.offsetX = 5;
    TQBrush copy;
    copy.Assign(*b);
    EXPECT_EQ(copy.Colour(), 7 * 32);
    EXPECT_EQ(copy.textured.offsetX, 5);
    EXPECT_EQ(copy.shaded.size, static_cast<std::int32_t>(sizeof(DrawShadedPolygonData)));
    EXPECT_EQ(copy.VertexCount(), 8);
    EXPECT_EQ(copy.FaceCount(), 6);
}

TEST(Vantor1Brush, NewBrushColourIsAMultipleOf32From32To448)
{
    for (int i = 0; i < 50; ++i) {
        TQBrush b;
        EXPECT_EQ(b.Colour() % 32, 0);
        EXPECT_GE(b.Colour(), 32);
        EXPECT_LE(b.Colour(), 14 * 32);
    }
}

TEST(Vantor1Brush, PlanesWithFractionsAreNotSnapped)
{
    auto b = box({0.5, 0.25, 0}, {10.5, 10, 10});
    Bounds r = boundsOf(*b);
    EXPECT_NEAR(r.lo.x, 0.5, 1e-9);
    EXPECT_NEAR(r.lo.y, 0.25, 1e-9);
    EXPECT_NEAR(r.hi.x, 10.5, 1e-9);
    bool fractionKept = false;
    for (int i = 0; i < b->PlaneCount(); ++i)
        for (int j = 0; j < 3; ++j)
            fractionKept = fractionKept || b->GetPlane(i)->Point(j).x == 0.5;
    EXPECT_TRUE(fractionKept);
}

TEST(Vantor1Brush, TooFewPlanesDoNotBuild)
{
    TQBrush b;
    TQPlane p;
    p.Set3Points({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    b.AddPlane(p);
    p.Set3Points({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    b.AddPlane(p);
    EXPECT_FALSE(b.BuildFromPlanes());
    EXPECT_EQ(b.VertexCount(), 0);
}

TEST(Vantor1Brush, CornerCutGivesThreeOverlappingFragments)
{
    auto cube = box({0, 0, 0}, {64, 64, 64});
    auto cutter = box({32, 32, 32}, {96, 96, 96});
    const Bounds before = boundsOf(*cube);
    std::vector<TQBrush*> out;
    cube->Subtract(*cutter, out);
    std::vector<std::unique_ptr<TQBrush>> owned(out.begin(), out.end());
    ASSERT_EQ(out.size(), 3u);
    // The brush being split is never cut.
    const Bounds after = boundsOf(*cube);
    EXPECT_EQ(after.hi.x, before.hi.x);

    std::vector<Bounds> parts;
    for (TQBrush* f : out)
        parts.push_back(boundsOf(*f));
    // Every point of the cube outside the corner is covered; none inside the corner is.
    for (double x = 4; x < 64; x += 8)
        for (double y = 4; y < 64; y += 8)
            for (double z = 4; z < 64; z += 8) {
                bool covered = false;
                for (const Bounds& b : parts)
                    covered = covered || inside(b, {x, y, z});
                const bool corner = x > 32 && y > 32 && z > 32;
                EXPECT_EQ(covered, !corner) << x << " " << y << " " << z;
            }
    // The fragments overlap: the edge region near (16, 16, 48) lies in two of them.
    int holding = 0;
    for (const Bounds& b : parts)
        holding += inside(b, {16, 16, 48}) ? 1 : 0;
    EXPECT_EQ(holding, 2);
}

TEST(Vantor1Brush, NoIntersectionCopiesTheBrush)
{
    auto cube = box({0, 0, 0}, {64, 64, 64});
    auto cutter = box({100, 100, 100}, {120, 120, 120});
    std::vector<TQBrush*> out;
    cube->Subtract(*cutter, out);
    std::vector<std::unique_ptr<TQBrush>> owned(out.begin(), out.end());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->VertexCount(), 8);
}

TEST(Vantor1Brush, ExportRoundsHalvesToEvenAndWritesSixDecimalScales)
{
    auto b = box({2.5, 3.5, 0}, {10, 10, 10});
    b->GetPlane(0)->SetXScale(0.5);
    b->ApplyTransforms();
    std::vector<std::string> lines;
    b->ExportMap(lines);
    ASSERT_GE(lines.size(), 3u);
    bool sawTwo = false, sawFour = false, sawHalf = false;
    for (const std::string& l : lines) {
        sawTwo = sawTwo || l.find("( 2 ") != std::string::npos;
        sawFour = sawFour || l.find(" 4 ") != std::string::npos;
        sawHalf = sawHalf || l.find(" 0.500000 1.000000") != std::string::npos;
        EXPECT_EQ(l.find("2.5"), std::string::npos);
    }
    EXPECT_TRUE(sawTwo);
    EXPECT_TRUE(sawFour);
    EXPECT_TRUE(sawHalf);
    EXPECT_EQ(lines.front().rfind("{   // ", 0), 0u);
    EXPECT_EQ(lines.back(), "}");
}

TEST(Vantor1Brush, FaceWithoutThreeDistinctPointsIsLeftOut)
{
    auto b = box({0, 0, 0}, {10, 10, 10});
    b->ApplyTransforms();
    // Face 0 squeezed so that its vertices give only two distinct points.
    const TVec3 squeezed[4] = {{0, 0, 0}, {0.0003, 0, 0}, {0.0004, 0.0003, 0}, {9, 9, 9}};
    for (int j = 0; j < 4; ++j) {
        vantor::Vertex v = b->GetFaceVertex(0, j);
        vantor::SetVertexPosition(v, squeezed[j]);
        b->SetWorkingVertex(b->FaceVertexIndex(0, j), v);
    }
    std::vector<std::string> lines;
    b->ExportMap(lines);
    EXPECT_EQ(lines.size(), 2u + 5u);
}

#include "level-editor-mdi/v1core/model.h"

// The tree's "subtract brushes": the entity's brushes become the fragments, of class "custom",
// and the negative brush is gone; without a negative brush nothing changes.
TEST(Vantor1Brush, EntitySubtractionReplacesItsBrushesByTheFragments)
{
    TQEntity e;
    e.AddBrush(box({0, 0, 0}, {64, 64, 64}).release());
    EXPECT_FALSE(e.SubtractBrushes());
    ASSERT_EQ(e.Brushes().Count(), 1);
    EXPECT_NE(e.Brushes().GetBrush(0)->ClassName(), "custom");

    auto cutter = box({32, 32, 32}, {96, 96, 96});
    cutter->SetNegative(true);
    e.AddBrush(cutter.release());
    EXPECT_TRUE(e.SubtractBrushes());
    ASSERT_EQ(e.Brushes().Count(), 3);
    for (TQBrush* b : e.Brushes()) {
        EXPECT_FALSE(b->Negative());
        EXPECT_EQ(b->ClassName(), "custom");
        EXPECT_EQ(b->Parent(), &e);
    }
}

// Built from planes, a brush keeps its size in every axis, also below 2 units: the stored
// scale stays at least 2, the unit-box shape takes the rest.
TEST(Vantor1Brush, ThinBrushesKeepTheirThickness)
{
    struct Case {
        const char* what;
        TVec3 lo, hi;
    };
    const Case cases[] = {
        {"slab", {0, 0, 0}, {64, 64, 1}},
        {"wall", {-16, 0, 0}, {-15, 64, 128}},
        {"sliver", {0, 0, 10}, {32, 32, 10.4}},
        {"thick", {-8, -8, -8}, {8, 40, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = box(c.lo, c.hi);
        ASSERT_EQ(b->VertexCount(), 8);
        const Bounds r = boundsOf(*b);
        EXPECT_NEAR(r.lo.x, c.lo.x, 1e-9);
        EXPECT_NEAR(r.lo.y, c.lo.y, 1e-9);
        EXPECT_NEAR(r.lo.z, c.lo.z, 1e-9);
        EXPECT_NEAR(r.hi.x, c.hi.x, 1e-9);
        EXPECT_NEAR(r.hi.y, c.hi.y, 1e-9);
        EXPECT_NEAR(r.hi.z, c.hi.z, 1e-9);
        // A copy and a fragment go through the same builder.
        auto copy = std::unique_ptr<TQBrush>(CopyBrush(*b));
        const Bounds rc = boundsOf(*copy);
        EXPECT_NEAR(rc.hi.z - rc.lo.z, c.hi.z - c.lo.z, 1e-9);
        EXPECT_GE(std::min({b->Scale().x, b->Scale().y, b->Scale().z}), 2.0);
    }
}

// A cutter that only touches a brush leaves it whole; the fragments of a brush it cuts cover
// the brush outside the cutter and nothing inside, and none has two faces on one plane.
TEST(Vantor1Brush, CutterThatOnlyTouchesLeavesTheBrushWhole)
{
    auto door = box({-24, -32, 0}, {24, 32, 96});
    struct Case {
        const char* what;
        TVec3 lo, hi;
        bool cut;
    };
    const Case cases[] = {
        {"floor below the door", {-256, -256, -16}, {256, 256, 0}, false},
        {"block beside it", {24, -100, 0}, {64, 100, 96}, false},
        {"post on its edge", {24, 32, -50}, {40, 48, 200}, false},
        {"wall it goes through", {-8, -256, 0}, {8, 256, 128}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = box(c.lo, c.hi);
        std::vector<TQBrush*> out;
        b->Subtract(*door, out);
        std::vector<std::unique_ptr<TQBrush>> owned(out.begin(), out.end());
        if (!c.cut) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0]->VertexCount(), 8);
            EXPECT_EQ(out[0]->PlaneCount(), 6);
            continue;
        }
        std::vector<Bounds> parts;
        for (TQBrush* f : out) {
            parts.push_back(boundsOf(*f));
            for (int i = 0; i < f->PlaneCount(); ++i)
                for (int j = i + 1; j < f->PlaneCount(); ++j)
                    EXPECT_FALSE(vantor::DotProduct(f->GetPlane(i)->Normal(), f->GetPlane(j)->Normal()) > 0.9999 &&
                                 f->GetPlane(i)->PointSide(VertexPosition(f->GetFaceVertex(j, 0))) == 2);
        }
        for (double y = -250; y < 256; y += 10)
            for (double z = 2; z < 128; z += 9) {
                bool covered = false;
                for (const Bounds& p : parts)
                    covered = covered || inside(p, {0, y, z});
                EXPECT_EQ(covered, !(y > -32 && y < 32 && z < 96)) << y << " " << z;
            }
    }
}
