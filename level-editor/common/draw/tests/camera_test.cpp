#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantor;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A perspective camera of a 400 x 300 pane at the origin looking along +x.
void perspective(TCamera& c)
{
    c.SetPerspective(true);
    c.SetDivisor(2.0);
    c.SetWidth(400);
    c.SetHeight(300);
    c.Update();
}

const TQPolygon& square(double x, double half)
{
    static TQPolygon p;
    p.Clear();
    p.AddVertex(MakeVertex({x, -half, half}));
    p.AddVertex(MakeVertex({x, half, half}));
    p.AddVertex(MakeVertex({x, half, -half}));
    p.AddVertex(MakeVertex({x, -half, -half}));
    return p;
}

} // namespace

TEST(TCamera, AnglesAreWholeDegreesInRange)
{
    struct Case {
        int set, expect;
    } cases[] = {{450, 90}, {-30, 330}, {360, 0}, {-720, 0}, {359, 359}, {std::numeric_limits<int>::min(), 232}};
    for (const Case& c : cases) {
        TCamera cam;
        cam.SetYaw(c.set);
        EXPECT_EQ(cam.Yaw(), c.expect) << c.set;
        cam.SetPitch(c.set);
        EXPECT_EQ(cam.Pitch(), c.expect) << c.set;
    }
    TCamera cam;
    cam.SetYaw(90);
    cam.Update();
    EXPECT_FALSE(cam.Changed());
    cam.SetYaw(450); // the same angle: nothing to recompute
    EXPECT_FALSE(cam.Changed());
    cam.Turn(-100);
    EXPECT_EQ(cam.Yaw(), 350);
    EXPECT_TRUE(cam.Changed());
}

TEST(TCamera, OrientationVectorsFollowYawAndPitch)
{
    struct Case {
        int yaw, pitch;
    } cases[] = {{0, 0}, {90, 0}, {45, 35}, {270, 90}, {123, 17}, {300, 330}};
    for (const Case& c : cases) {
        TCamera cam;
        cam.SetYaw(c.yaw);
        cam.SetPitch(c.pitch);
        cam.Update();
        const double y = c.yaw * kDeg, p = c.pitch * kDeg;
        SCOPED_TRACE(::testing::Message() << c.yaw << "/" << c.pitch);
        expectVec(cam.RightVector(), std::sin(y), -std::cos(y), 0, 1e-6);
        expectVec(cam.ViewVector(), std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p), 1e-6);
        expectVec(cam.UpVector(), std::sin(p) * std::cos(y), std::sin(p) * std::sin(y), std::cos(p), 1e-6);
    }
}

TEST(TCamera, PositionIsClampedAndNeverTakesANonNumber)
{
    TCamera cam;
    cam.SetPosition({0, 0, 32768});
    expectVec(cam.Position(), 0, 0, 16384);
    cam.SetPosition({-1e300, std::numeric_limits<double>::infinity(), 5});
    expectVec(cam.Position(), -16384, 16384, 5);
    cam.SetPosition({std::nan(""), 7, std::nan("")});
    expectVec(cam.Position(), -16384, 7, 5);
}

TEST(TCamera, LookAtGivesYawPitchAndDistance)
{
    struct Case {
        TVec3 from, to;
        int yaw, pitch;
    } cases[] = {
        {{0, 0, 16384}, {0, 0, 0}, 270, 90},
        {{-512, -512, 1024}, {0, 0, 512}, 45, 35},
        {{0, -16384, 128}, {0, 0, 128}, 90, 0},
        {{-16384, 0, 0}, {0, 0, 0}, 0, 0},
        {{100, 0, 0}, {0, 0, 100}, 180, 315}, // looking up 45 degrees
        {{0, 10, 0}, {0, 0, 0}, 270, 0},
    };
    for (const Case& c : cases) {
        TCamera cam;
        cam.SetPosition(c.from);
        cam.LookAt(c.to);
        EXPECT_EQ(cam.Yaw(), c.yaw);
        EXPECT_EQ(cam.Pitch(), c.pitch);
        EXPECT_NEAR(cam.LookDistance(), VectorLength(VectorSubtract(c.to, c.from)), 1e-9);
    }
    // At its own position the camera keeps its orientation (the pitch would be undefined).
    TCamera cam;
    cam.SetPosition({5, 5, 5});
    cam.LookAt({0, 0, 0});
    int yaw = cam.Yaw(), pitch = cam.Pitch();
    double dist = cam.LookDistance();
    cam.LookAt({5, 5, 5});
    EXPECT_EQ(cam.Yaw(), yaw);
    EXPECT_EQ(cam.Pitch(), pitch);
    EXPECT_EQ(cam.LookDistance(), dist);
    cam.LookAt({std::nan(""), 0, 0});
    EXPECT_EQ(cam.Yaw(), yaw);
}

TEST(TCamera, ZoomAndSidePlanesOfAPane)
{
    TCamera cam;
    perspective(cam);
    EXPECT_DOUBLE_EQ(cam.Zoom(), 200);
    EXPECT_DOUBLE_EQ(cam.HalfWidth(), 200);
    EXPECT_DOUBLE_EQ(cam.HalfHeight(), 150);
    EXPECT_DOUBLE_EQ(cam.CentreX(), 199.5);
    EXPECT_DOUBLE_EQ(cam.CentreY(), 149.5);
    // The planes' normals make a degrees with the line of sight: a = atan(2 zoom / width) = 45
    // left and right, round(atan(400 / 300)) = 53 top and bottom.
    const int expectAngle[4] = {45, 45, 53, 53};
    for (int i = 0; i < 4; ++i) {
        const TClipPlane& p = cam.ClipPlane(i);
        double angle = std::acos(DotProduct(p.normal, cam.ViewVector())) / kDeg;
        EXPECT_NEAR(angle, expectAngle[i], 1e-6) << i;
        EXPECT_NEAR(p.d, DotProduct(p.normal, cam.Position()) + 0.01, 1e-12);
    }
    // Left plane faces right, right plane faces left, top faces down, bottom faces up.
    EXPECT_GT(DotProduct(cam.ClipPlane(0).normal, cam.RightVector()), 0);
    EXPECT_LT(DotProduct(cam.ClipPlane(1).normal, cam.RightVector()), 0);
    EXPECT_GT(DotProduct(cam.ClipPlane(2).normal, cam.UpVector()), 0);
    EXPECT_LT(DotProduct(cam.ClipPlane(3).normal, cam.UpVector()), 0);
    // A refused divisor leaves the zoom; an empty pane gives no non-number.
    cam.SetDivisor(0);
    cam.SetDivisor(std::nan(""));
    EXPECT_DOUBLE_EQ(cam.Zoom(), 200);
    TCamera empty;
    empty.SetPerspective(true);
    empty.Update();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(empty.ClipPlane(i).d));
    Vertex v = MakeVertex({10, 1, 1});
    empty.Project(v);
    EXPECT_EQ(v.x, 0);
}

TEST(TCamera, PerspectiveProjection)
{
    TCamera cam;
    perspective(cam); // yaw 0: R = (0, -1, 0), V = (1, 0, 0), U = (0, 0, 1)
    Vertex out;
    // (across, depth, up) = (-50, 100, 25): x = round(-0.5 * 200 + 199.5), y = 300 - round(0.25 * 200 + 149.5).
    cam.ProjectVertex(MakeVertex({100, 50, 25}), out);
    EXPECT_DOUBLE_EQ(double(out.p0), -50);
    EXPECT_DOUBLE_EQ(double(out.p1), 100);
    EXPECT_DOUBLE_EQ(double(out.p2), 25);
    EXPECT_EQ(out.x, 100);     // 99.5 to even
    EXPECT_EQ(out.y, 300 - 200); // 199.5 to even
    // Depth 0.005 uses f = 100, not 200: across -0.001 gives -20 pixels, 179.5 rounds to 180.
    cam.ProjectVertex(MakeVertex({0.005, 0.001, 0}), out);
    EXPECT_EQ(out.x, 180);
    // A point almost in the eye stays within the pixel range the rasteriser can take.
    cam.ProjectVertex(MakeVertex({1e-12, -1e9, 1e9}), out);
    EXPECT_LE(std::abs(out.x), 1 << 20);
    EXPECT_LE(std::abs(out.y), (1 << 20) + 300);
    cam.ProjectVertex(MakeVertex({std::nan(""), 0, 0}), out);
    EXPECT_EQ(out.x, 0); // a defined pixel, no undefined conversion
}

TEST(TCamera, ParallelProjectionIsClamped)
{
    TCamera cam;
    cam.SetDivisor(10);
    cam.SetWidth(200);
    cam.SetHeight(100);
    cam.SetPosition({0, 0, 16384});
    cam.SetYaw(90);
    cam.SetPitch(90);
    cam.SetParallelScale(0.5);
    cam.Update();
    Vertex v = MakeVertex({40, 20, 0});
    cam.Project(v);
    EXPECT_EQ(v.x, 120); // round(20 + 99.5) to even
    EXPECT_EQ(v.y, 40);  // 100 - round(10 + 49.5)
    Vertex far = MakeVertex({1e9, -1e9, 0});
    cam.Project(far);
    EXPECT_EQ(far.x, 16384);
    EXPECT_EQ(far.y, 16384);
    cam.SetParallelScale(-1);
    EXPECT_DOUBLE_EQ(cam.ParallelScale(), 0.5);
}

TEST(TCamera, MovesAlongItsVectors)
{
    TCamera cam;
    cam.SetPitch(30);
    cam.Update(); // yaw 0
    const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
    cam.MoveAhead(10);
    expectVec(cam.Position(), 10 * c30, 0, 0, 1e-9); // the view vector's horizontal part
    cam.MoveSideways(4);
    expectVec(cam.Position(), 10 * c30, 4, 0, 1e-9); // positive moves left (+y looking along +x)
    cam.MoveAlongUp(2);
    expectVec(cam.Position(), 10 * c30 + 2 * s30, 4, 2 * c30, 1e-9);
    cam.MoveAhead(0);
    cam.MoveSideways(0);
    cam.SetPosition({0, 0, 0});
    cam.Update();
    cam.SetLookDistance(100.4);
    TVec3 t;
    cam.TargetPoint(t);
    expectVec(t, 100 * std::cos(30 * kDeg), 0, -100 * std::sin(30 * kDeg), 1e-9);
    cam.SetPosition({16000, 0, 0});
    cam.Update();
    cam.SetLookDistance(5000);
    cam.TargetPoint(t);
    EXPECT_DOUBLE_EQ(t.x, 16384);
}

TEST(TCamera, PolygonClipping)
{
    TCamera cam;
    perspective(cam);
    // Wholly behind the camera: the first plane removes it.
    TQPolygon out;
    EXPECT_FALSE(cam.ClipPolygon(square(-100, 10), out));
    EXPECT_LE(out.Count(), 2);
    // Wholly inside: unchanged.
    EXPECT_TRUE(cam.ClipPolygon(square(100, 10), out));
    EXPECT_EQ(out.Count(), 4);
    // Larger than the view: cut to it, every point inside (within rounding) and projected
    // onto the pane's edges within about a pixel.
    ASSERT_TRUE(cam.ClipPolygon(square(100, 1000), out));
    EXPECT_GE(out.Count(), 4);
    for (int i = 0; i < out.Count(); ++i) {
        Vertex v = out.GetVertex(i);
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(DotProduct(cam.ClipPlane(k).normal, VertexPosition(v)), cam.ClipPlane(k).d - 1e-6);
        cam.Project(v);
        EXPECT_GE(v.x, -2);
        EXPECT_LE(v.x, 402);
        EXPECT_GE(v.y, -2);
        EXPECT_LE(v.y, 302);
    }
    // Crossing the eye: cut to the part in front.
    TQPolygon floor;
    floor.AddVertex(MakeVertex({-50, -50, -10}));
    floor.AddVertex(MakeVertex({500, -50, -10}));
    floor.AddVertex(MakeVertex({500, 50, -10}));
    floor.AddVertex(MakeVertex({-50, 50, -10}));
    ASSERT_TRUE(cam.ClipPolygon(floor, out));
    for (int i = 0; i < out.Count(); ++i) {
        Vertex p;
        cam.ProjectVertex(out.GetVertex(i), p);
        EXPECT_GT(double(p.p1), 0.01);
    }
}

TEST(TCamera, EdgeClipping)
{
    TCamera cam;
    perspective(cam);
    TQEdge e;
    e.vertex1 = MakeVertex({100, 0, 0});
    e.vertex2 = MakeVertex({100, 1000, 0}); // leaves through the left side
    ASSERT_TRUE(cam.ClipEdge(e));
    EXPECT_DOUBLE_EQ(double(e.vertex1.p1), 0);
    EXPECT_NEAR(DotProduct(cam.ClipPlane(0).normal, VertexPosition(e.vertex2)), cam.ClipPlane(0).d, 1e-9);
    EXPECT_NEAR(double(e.vertex2.p1), 100.0, 0.02); // tan(45) * 100 from the line of sight, less the 0.01 margin
    TQEdge behind;
    behind.vertex1 = MakeVertex({-1, 0, 0});
    behind.vertex2 = MakeVertex({-100, 5, 5});
    EXPECT_FALSE(cam.ClipEdge(behind));
    EXPECT_TRUE(cam.PointVisible({10, 0, 0}));
    EXPECT_FALSE(cam.PointVisible({10, 20, 0}));
}

TEST(TCamera, AxisCrossInAPlanView)
{
    TCamera cam;
    cam.SetDivisor(10);
    cam.SetWidth(100);
    cam.SetHeight(100);
    cam.SetPosition({0, 0, 32768});
    cam.LookAt({0, 0, 0});
    cam.Turn(180); // x to the right, y up the screen
    cam.Update();
    ASSERT_EQ(cam.Yaw(), 90);
    TFastGraphBuffer b;
    b.EnsureSize(100, 100);
    b.SetBackColor(0);
    b.Clear();
    cam.DrawAxes(b, 1024, 0x0000FF, 0x00FF00, 0xFF0000);
    const std::uint8_t red = b.ColorIndex(0x0000FF), green = b.ColorIndex(0x00FF00);
    // The origin projects to (round(49.5), 100 - round(49.5)) = (50, 50); x runs right, y up.
    EXPECT_EQ(b.PixelAt(90, 50), red);
    EXPECT_EQ(b.PixelAt(99, 50), red);
    EXPECT_EQ(b.PixelAt(50, 10), green);
    EXPECT_EQ(b.PixelAt(50, 90), 0);
    EXPECT_EQ(b.PixelAt(10, 50), 0);
}

TEST(TCamera, AssignTakesTheOtherCamerasPlaceAndView)
{
    TCamera walk;
    walk.SetPerspective(true);
    walk.SetWidth(320);
    walk.SetHeight(240);
    walk.SetPosition({100, -50, 64});
    walk.SetYaw(30);
    walk.SetPitch(10);
    walk.SetParallelScale(2.0);
    walk.Update();
    TCamera shaded;
    shaded.SetWidth(100);
    shaded.SetHeight(100);
    shaded.Assign(walk);
    shaded.Update();
    expectVec(shaded.Position(), 100, -50, 64);
    EXPECT_EQ(shaded.Yaw(), 30);
    EXPECT_EQ(shaded.Pitch(), 10);
    EXPECT_TRUE(shaded.Perspective());
    EXPECT_EQ(shaded.Width(), 320);
    EXPECT_EQ(shaded.Height(), 240);
    EXPECT_DOUBLE_EQ(shaded.Zoom(), walk.Zoom());
    EXPECT_DOUBLE_EQ(shaded.ParallelScale(), 2.0);
    expectVec(shaded.ViewVector(), walk.ViewVector().x, walk.ViewVector().y, walk.ViewVector().z, 1e-12);
    TVec3 a, b;
    walk.TargetPoint(a);
    shaded.TargetPoint(b);
    expectVec(b, a.x, a.y, a.z, 1e-9);
}
