#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/sizinghandle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantor;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

class Obj : public TQMovable {
public:
    explicit Obj(TMovableKind kind) : kind_(kind) {}
    TMovableKind Kind() const override { return kind_; }
    void Draw(TCamera&, std::int32_t, TFastGraphBuffer&) override {}
    TTreeNodeRef* AddToTree(TObjectTree&, TTreeNodeRef*, bool) override { return nullptr; }
    bool CanMoveTo(const TQMovable*) const override { return true; }

private:
    TMovableKind kind_;
};

void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// The view pane's presets for a pane of 400 x 300.
void frontCamera(TCamera& c)
{
    c.SetDivisor(10);
    c.SetWidth(400);
    c.SetHeight(300);
    c.SetPosition({0, -32768, 128});
    c.LookAt({0, 0, 128});
    c.SetParallelScale(0.5);
    c.Update();
}

void topCamera(TCamera& c)
{
    c.SetDivisor(10);
    c.SetWidth(400);
    c.SetHeight(300);
    c.SetPosition({0, 0, 32768});
    c.LookAt({0, 0, 0});
    c.Turn(180);
    c.SetParallelScale(0.3);
    c.Update();
}

// A box framing `object` with its transforms, drawn once so that its handles are pickable.
struct Fixture {
    TCamera camera;
    TQSizingHandle box;
    TFastGraphBuffer buffer;

    void frame(Obj& object, const TVec3& scale, const TVec3& origin, std::uint8_t mode = 0)
    {
        box.SetObject(&object);
        box.SetMode(mode);
        box.SetScale(scale);
        box.SetOrigin(origin);
        box.SetShown(true);
        box.SetCamera(&camera);
        buffer.EnsureSize(400, 300);
        box.Draw(camera, 0x00FFFF00, buffer);
    }
    TPoint pixelOf(int handle)
    {
        if (box.Changed())
            box.UpdatePoints();
        Vertex v = box.WorldPoint(handle);
        camera.Project(v);
        return {v.x, v.y};
    }
    bool hit(int handle)
    {
        TPoint p = pixelOf(handle);
        return box.HandleAt(p.x, p.y, 0);
    }
};

} // namespace

TEST(TQSizingHandle, TemplateHandlesEdgesAndSigns)
{
    TQSizingHandle box;
    ASSERT_EQ(box.PointCount(), 25);
    ASSERT_EQ(box.EdgeCount(), 16);
    EXPECT_FALSE(box.Shown());
    EXPECT_FALSE(box.HasActiveHandle());
    expectVec(box.Scale(), 1, 1, 1);
    // Every box edge joins two corners that differ on exactly one axis.
    for (int j = 4; j < 16; ++j) {
        TQEdge* e = box.Edge(j);
        TVec3 a = VertexPosition(box.TemplatePoint(e->v1)), b = VertexPosition(box.TemplatePoint(e->v2));
        int differ = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        EXPECT_EQ(differ, 1) << "edge " << j;
        EXPECT_EQ(std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z), 1.5);
    }
    // The midpoints lie halfway between two corners.
    EXPECT_EQ(VertexPosition(box.TemplatePoint(13)).z, 0);
    EXPECT_EQ(VertexPosition(box.TemplatePoint(17)).x, 0);
    EXPECT_EQ(VertexPosition(box.TemplatePoint(21)).y, 0);
}

TEST(TQSizingHandle, NothingIsPickableBeforeTheFirstDraw)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.box.SetObject(&brush);
    f.box.SetScale({64, 64, 64});
    f.box.SetShown(true);
    f.box.SetCamera(&f.camera);
    TPoint p = f.pixelOf(0);
    EXPECT_FALSE(f.box.HandleAt(p.x, p.y, 2));
    f.box.Draw(f.camera, 0xFFFF00, f.buffer);
    EXPECT_TRUE(f.box.HandleAt(p.x, p.y, 2));
    // A new mode rebuilds the handles: nothing is pickable until the next drawing.
    f.box.SetMode(1);
    EXPECT_FALSE(f.box.HandleAt(p.x, p.y, 2));
    // A box that is off finds nothing and points nowhere.
    f.box.Draw(f.camera, 0xFFFF00, f.buffer);
    f.box.SetShown(false);
    EXPECT_FALSE(f.box.HandleAt(p.x, p.y, 2));
    TPoint pos;
    f.box.GetHandleScreenPos(pos);
    EXPECT_EQ(pos.x, -1);
    EXPECT_EQ(pos.y, -1);
}

TEST(TQSizingHandle, PickableHandlesByObjectAndMode)
{
    struct Case {
        TMovableKind kind;
        std::uint8_t mode;
        int pickableCount;
        bool centreMark;
    } cases[] = {
        {TMovableKind::Entity, 0, 1, false}, {TMovableKind::Group, 0, 5, true}, {TMovableKind::Brush, 0, 25, true},
        {TMovableKind::Brush, 1, 1, false},  {TMovableKind::Brush, 2, 5, true}, {TMovableKind::Entity, 2, 1, false},
        {TMovableKind::Group, 2, 1, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        frontCamera(f.camera);
        Obj o(c.kind);
        f.frame(o, {64, 64, 64}, {0, 0, 128}, c.mode);
        int n = 0;
        for (int i = 0; i < 25; ++i)
            n += f.box.Pickable(i);
        EXPECT_EQ(n, c.pickableCount) << int(c.kind) << "/" << int(c.mode);
        EXPECT_TRUE(f.box.Pickable(0));
        EXPECT_EQ(f.box.Pickable(1), c.centreMark);
    }
}

TEST(TQSizingHandle, HitTestTakesTheNearestWithinTwentyFivePixelsAndTheHigherIndexOnTies)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {64, 64, 64}, {0, 0, 128});
    // In the front pane corners 5 and 6 and the midpoint 21 project to one pixel.
    TPoint p5 = f.pixelOf(5);
    TPoint p21 = f.pixelOf(21);
    ASSERT_EQ(p5.x, p21.x);
    ASSERT_EQ(p5.y, p21.y);
    EXPECT_TRUE(f.box.HandleAt(p5.x, p5.y, 2));
    EXPECT_EQ(f.box.ActiveHandle(), 21);
    TPoint pos;
    f.box.GetHandleScreenPos(pos);
    EXPECT_EQ(pos.x, p5.x);
    EXPECT_EQ(pos.y, p5.y);
    // Exactly 25 pixels from the nearest handle still hits; 26 does not. The right-most
    // handles sit 16 pixels right of the centre: 25 further right is only the corner column.
    EXPECT_TRUE(f.box.HandleAt(p5.x + 25, p5.y, 2));
    EXPECT_EQ(f.box.ActiveHandle(), 21);
    EXPECT_FALSE(f.box.HandleAt(p5.x + 26, p5.y, 2));
    EXPECT_FALSE(f.box.HasActiveHandle());
}

TEST(TQSizingHandle, ScaleDragInTheFrontPaneKeepsTheOppositeFace)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {64, 64, 64}, {0, 0, 128});
    ASSERT_TRUE(f.hit(5)); // the +x, +z corner column (handle 21 wins the tie, sign (1, 0, 1))
    f.box.Drag(3, 0, 2, 0, ssLeft);
    expectVec(f.box.Scale(), 68, 64, 64);
    expectVec(f.box.Origin(), 2, 0, 128);
    // The -x face stays at -32.
    EXPECT_DOUBLE_EQ(f.box.Origin().x - f.box.Scale().x / 2, -32);
    f.box.Drag(1, 0, 2, 0, ssLeft);
    expectVec(f.box.Scale(), 70, 64, 64);
    // Up by 2 pixels grows z by 2 and lifts the centre by 1.
    f.box.Drag(0, 2, 2, 0, ssLeft);
    expectVec(f.box.Scale(), 70, 64, 66);
    expectVec(f.box.Origin(), 3, 0, 129);
    // The right button alone does nothing in a plan or elevation pane.
    f.box.Drag(5, 5, 2, 0, ssRight);
    expectVec(f.box.Scale(), 70, 64, 66);
    // The saved vectors are left alone while dragging, and follow the setters outside drags.
    expectVec(f.box.SavedScale(), 64, 64, 64);
    f.box.SetScale({10, 10, 10});
    expectVec(f.box.SavedScale(), 10, 10, 10);
}

TEST(TQSizingHandle, ScaleStepsNeverTakeAnAxisBelowTwoUnits)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {3, 64, 64}, {0, 0, 128});
    ASSERT_TRUE(f.hit(21));
    ASSERT_EQ(f.box.ActiveHandle(), 21);
    f.box.Drag(-1, 2, 2, 0, ssLeft); // inward on x (3 - 2 is below 2), up on z
    expectVec(f.box.Scale(), 3, 64, 66);
    expectVec(f.box.Origin(), 0, 0, 129);
    // A step refused on every axis changes nothing in a plan or elevation pane.
    f.box.Drag(-1, 0, 2, 0, ssLeft);
    expectVec(f.box.Scale(), 3, 64, 66);
}

TEST(TQSizingHandle, SnappedScaleStepIsHeldToTheFloorToo)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    // Faces at x = 0 and 16; the +x handle snaps to the grid line at 0 on a small step inward.
    f.frame(brush, {16, 64, 64}, {8, 0, 128});
    f.box.SetSnap(true, 64);
    ASSERT_TRUE(f.hit(21));
    f.box.Drag(-2, 0, 2, 0, ssLeft);
    // Unsnapped the handle would go to x = 14, snapped to 0: a brush of no width. The x step is
    // refused; z still lands on the grid (160 snaps to 192).
    EXPECT_GE(f.box.Scale().x, 2.0);
    expectVec(f.box.Scale(), 16, 64, 96);
    expectVec(f.box.Origin(), 8, 0, 144);
}

TEST(TQSizingHandle, CentreHandleMovesInTheTopPaneAndSnaps)
{
    Fixture f;
    topCamera(f.camera);
    Obj entity(TMovableKind::Entity);
    f.frame(entity, {16, 16, 16}, {3, 5, 37});
    ASSERT_TRUE(f.hit(0));
    ASSERT_EQ(f.box.ActiveHandle(), 0);
    f.box.Drag(5, 7, 3, 0, ssLeft); // up the screen is +y
    expectVec(f.box.Origin(), 8, 12, 37, 1e-9);
    f.box.SetSnap(true, 16);
    f.box.Drag(10, 0, 3, 0, ssLeft); // unsnapped (18, 12, 37)
    expectVec(f.box.Origin(), 16, 16, 37, 1e-9);
    f.box.Drag(-3, -1, 3, 0, ssLeft); // unsnapped (15, 11, 37): the collected position counts
    expectVec(f.box.Origin(), 16, 16, 37, 1e-9);
    f.box.Drag(-10, -10, 3, 0, ssLeft); // unsnapped (5, 1, 37)
    expectVec(f.box.Origin(), 0, 0, 37, 1e-9);
    // The brush's centre in the rotate mode is the only handle and moves the same way.
    Fixture g;
    topCamera(g.camera);
    Obj brush(TMovableKind::Brush);
    g.frame(brush, {64, 64, 64}, {0, 0, 0}, 1);
    ASSERT_TRUE(g.hit(0));
    g.box.Drag(-4, 2, 3, 0, ssLeft);
    expectVec(g.box.Origin(), -4, 2, 0, 1e-9);
}

TEST(TQSizingHandle, RotateModeTurnsAboutTheViewDirection)
{
    Fixture f;
    topCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {64, 64, 64}, {0, 0, 0}, 1);
    EXPECT_FALSE(f.box.HandleAt(390, 290, 3));
    f.box.Drag(30, 0, 3, 0, ssLeft);
    EXPECT_EQ(f.box.AngleX(), 0);
    EXPECT_EQ(f.box.AngleY(), 0);
    // The x tip turned by 30 degrees about the view direction (0, 0, -1): Rodrigues' formula
    // gives (cos 30, -sin 30, 0) for the unit x vector.
    f.box.UpdatePoints();
    TVec3 tip = VertexPosition(f.box.WorldPoint(3));
    expectVec(tip, 16 * std::cos(30 * kDeg), -16 * std::sin(30 * kDeg), 0, 1e-6);
    // An entity turns about z only, by dx degrees.
    Fixture g;
    topCamera(g.camera);
    Obj entity(TMovableKind::Entity);
    g.frame(entity, {16, 16, 16}, {0, 0, 0}, 1);
    EXPECT_FALSE(g.box.HandleAt(390, 290, 3));
    g.box.Drag(30, 9, 3, 0, ssLeft);
    expectVec(g.box.Rotation(), 0, 0, 30);
    // Without a handle and outside the rotate mode nothing happens.
    g.box.SetMode(0);
    g.box.Drag(30, 9, 3, 0, ssLeft);
    expectVec(g.box.Rotation(), 0, 0, 30);
}

TEST(TQSizingHandle, ShearModeAddsOneSixtyFourthPerPixel)
{
    Fixture f;
    frontCamera(f.camera);
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {64, 64, 64}, {0, 0, 128}, 2);
    ASSERT_TRUE(f.hit(2));
    ASSERT_EQ(f.box.ActiveHandle(), 2);
    f.box.Drag(64, 0, 2, 0, ssLeft);
    expectVec(f.box.Shear(), 0, 0, 1.0);
    ASSERT_TRUE(f.hit(3));
    f.box.Drag(-16, 5, 2, 0, 0); // no button needed
    expectVec(f.box.Shear(), -0.25, 0, 1.0);
    expectVec(f.box.Scale(), 64, 64, 64);
    // The shear shows in the world points: the z tip leans by shear z times its x.
    f.box.UpdatePoints();
    EXPECT_GT(std::fabs(VertexPosition(f.box.WorldPoint(5)).x - 32), 1.0);
    // An entity offers only its centre in this mode.
    Fixture g;
    frontCamera(g.camera);
    Obj entity(TMovableKind::Entity);
    g.frame(entity, {64, 64, 64}, {0, 0, 128}, 2);
    EXPECT_FALSE(g.box.Pickable(2));
    ASSERT_TRUE(g.hit(2));
    EXPECT_EQ(g.box.ActiveHandle(), 0);
}

TEST(TQSizingHandle, SnapVectorRoundsToTheNearestGridLine)
{
    TQSizingHandle box;
    struct Case {
        double in, out;
    } cases[] = {{31, 0}, {32, 64}, {95, 64}, {96, 128}, {-96, -128}, {-31, 0}, {-32, -64}, {0, 0}, {31.5, 64}};
    for (const Case& c : cases) {
        TVec3 s = box.SnapVector({c.in, c.in, c.in}, 64, 2);
        EXPECT_EQ(s.x, c.out) << c.in;
        EXPECT_EQ(s.y, c.in) << c.in; // the view axis keeps its value
        EXPECT_EQ(s.z, c.out) << c.in;
    }
    TVec3 s = box.SnapVector({7, 7, 7}, 0, 0); // a grid below 2 counts as 2
    expectVec(s, 8, 8, 8);
}

TEST(TQSizingHandle, WorldPointsCarryTheParentsTransforms)
{
    Obj group(TMovableKind::Group);
    group.SetScale({128, 128, 128}); // twice the size, in sixty-fourths
    group.SetRotation({0, 0, 90});
    group.SetOrigin({100, 0, 0});
    Obj entity(TMovableKind::Entity);
    entity.SetParent(&group);
    entity.SetOrigin({0, 0, 7});
    Obj brush(TMovableKind::Brush);
    brush.SetParent(&entity);
    TQSizingHandle box;
    box.SetObject(&brush);
    box.SetScale({64, 32, 16});
    box.SetOrigin({10, 0, 0});
    box.UpdatePoints();
    // The centre: (10, 0, 0) + entity (0, 0, 7); doubled by the group and turned 90 degrees
    // about z ((x, y) to (-y, x)), then moved by the group's origin.
    expectVec(VertexPosition(box.WorldPoint(0)), 100, 20, 14, 1e-9);
    // Corner 5 (0.5, 0.5, 0.5): box (42, 16, 8), entity (42, 16, 15), group (-32, 84, 30) + (100, 0, 0).
    expectVec(VertexPosition(box.WorldPoint(5)), 68, 84, 30, 1e-9);
    // The centre lines keep their proportions: the x tip is a quarter of the largest scale out.
    box.SetObject(nullptr);
    box.UpdatePoints();
    expectVec(VertexPosition(box.WorldPoint(3)), 26, 0, 0, 1e-9);
    expectVec(VertexPosition(box.WorldPoint(2)), 10, 0, 16, 1e-9);
    TMatrix3 m;
    box.SetObject(&brush);
    box.ChainMatrix(m);
    EXPECT_NEAR(m[0][1], 1.0, 1e-12); // the group's turn
}

TEST(TQSizingHandle, DrawsMarksAndTheEdgesThatBelongToTheObject)
{
    Fixture f;
    frontCamera(f.camera);
    Obj entity(TMovableKind::Entity);
    f.buffer.EnsureSize(400, 300);
    f.buffer.SetBackColor(0);
    f.buffer.Clear();
    f.frame(entity, {64, 64, 64}, {0, 0, 128});
    const std::uint8_t c = f.buffer.ColorIndex(0x00FFFF00);
    TPoint centre = f.pixelOf(0), xTip = f.pixelOf(3), zTip = f.pixelOf(2), corner = f.pixelOf(5);
    // The centre's 5 x 5 mark.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_EQ(f.buffer.PixelAt(centre.x + dx, centre.y + dy), c);
    // An entity keeps only the centre line to the x tip; its corners carry no marks.
    EXPECT_EQ(f.buffer.PixelAt(xTip.x, xTip.y), c);
    EXPECT_EQ(f.buffer.PixelAt(zTip.x, zTip.y), 0);
    EXPECT_EQ(f.buffer.PixelAt(corner.x, corner.y), c);         // on the box's outline
    EXPECT_EQ(f.buffer.PixelAt(corner.x - 1, corner.y + 1), 0); // no mark around it
    // Visibility flags are kept in the records.
    EXPECT_EQ(f.box.WorldPoint(0).tag, 1);
    // Drawing with a camera that sees none of it draws nothing and clears the flags.
    TCamera away;
    away.SetPerspective(true);
    away.SetWidth(100);
    away.SetHeight(100);
    away.SetPosition({0, 1000, 0});
    away.LookAt({0, 2000, 0});
    away.Update();
    TFastGraphBuffer b;
    b.EnsureSize(100, 100);
    b.Clear();
    f.box.Draw(away, 0x00FFFF00, b);
    EXPECT_EQ(f.box.WorldPoint(0).tag, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(b.PixelAt(x, y), 0);
}

TEST(TQSizingHandle, RightButtonInA3DPaneResizesAlongZ)
{
    Fixture f;
    f.camera.SetPerspective(true);
    f.camera.SetDivisor(2);
    f.camera.SetWidth(400);
    f.camera.SetHeight(300);
    f.camera.SetPosition({-512, -512, 1024});
    f.camera.LookAt({0, 0, 512});
    f.camera.Update();
    Obj brush(TMovableKind::Brush);
    f.frame(brush, {64, 64, 64}, {0, 0, 512});
    ASSERT_TRUE(f.hit(2));
    ASSERT_EQ(f.box.ActiveHandle(), 2); // the z tip: sign (0, 0, 1)
    f.box.Drag(0, 3, 0, 1, ssRight);    // 3 is odd: 4
    expectVec(f.box.Scale(), 64, 64, 68);
    expectVec(f.box.Origin(), 0, 0, 514);
    // With snapping the scale itself lands on the grid.
    f.box.SetSnap(true, 16);
    f.box.Drag(0, 2, 0, 1, ssRight); // collected 70: snaps to 64
    expectVec(f.box.Scale(), 64, 64, 64);
    f.box.Drag(0, 5, 0, 1, ssRight); // collected 76: snaps to 80
    expectVec(f.box.Scale(), 64, 64, 80);
    expectVec(f.box.Origin(), 0, 0, 520);
    // The release copies the box onto the brush, which hands its transforms back to the box.
    f.box.SetScale(f.box.Scale());
    f.box.SetOrigin(f.box.Origin());
    // The centre moves up and down with the right button.
    ASSERT_TRUE(f.hit(0));
    f.box.SetSnap(false, 16);
    f.box.Drag(0, 7, 0, 1, ssRight);
    expectVec(f.box.Origin(), 0, 0, 527);
}
