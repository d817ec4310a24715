// The frame view without a window: camera and projection worked out from the view
// definition, paint coverage and depth order, picking, drags through the hub, camera
// clicks and playback stepping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mirel/prog/frame/core/MdlFrameCore.h"
#include "orvik/foundation/core/Filters.h"
#include "orvik/foundation/core/OrvikErrors.h"

using namespace mirel;
using namespace orvik;

namespace {

// A view on a plain bitmap: repaints paint at once, the thread is a flag.
class TTestView : public TMDLFrameView {
public:
    TTestView(TMDLEditor* hub, int w, int h) : TMDLFrameView(hub), controlW(w), controlH(h)
    {
        bmp.SetSize(w, h);
        UpdatePalette();
    }
    void paint()
    {
        bmp.Canvas().Brush.Color = clPaneBackground;
        bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
        PaintFrame(bmp);
    }
    // The RGB colour shown at a pixel.
    void rgb(int x, int y, int& r, int& g, int& b) const
    {
        const std::uint32_t q = bmp.ColorTableEntry(bmp.Rows(y)[x]);
        r = QuadRed(q), g = QuadGreen(q), b = QuadBlue(q);
    }

    TWinGBitmap bmp;
    int controlW, controlH;
    int repaints = 0;
    int cursor = 0;
    bool timer = false, thread = false;
    int target = -1;
    bool paintOnRepaint = false;

protected:
    void RepaintNow() override
    {
        ++repaints;
        if (paintOnRepaint)
            paint();
    }
    int ControlWidth() const override { return controlW; }
    int ControlHeight() const override { return controlH; }
    TWinGBitmap& SurfaceBitmap() override { return bmp; }
    void ApplyCursor(int n) override { cursor = n; }
    void SetRefreshTimer(bool on) override { timer = on; }
    void AddDirty(const TRect&) override {}
    double PaintImmediately(bool) override
    {
        paint();
        return 0;
    }
    void ClearToBackground() override {}
    void ResizeBitmap() override
    {
        bmp.SetSize(std::max(4, controlW * Resolution / 100) & ~3, std::max(1, controlH * Resolution / 100));
    }
    void SetThreadEnabled(bool v) override { thread = v; }
    bool ThreadEnabled() const override { return thread; }
    void SetThreadTarget(int ms) override { target = ms; }
};

struct THub {
    THub()
    {
        hub.NewModel();
        hub.AddObserver(&log);
        log.Enabled = true;
        log.OnModifyChange = [this](TMDLObserver*) { events.push_back("Modify"); };
        log.OnSelectionChange = [this](TMDLObserver*) { events.push_back("Selection"); };
        log.OnCurrentVertexChange = [this](TMDLObserver*) { events.push_back("CurrentVertex"); };
    }
    int vertex(float x, float y, float z)
    {
        hub.Model->Frames->AddVertex(MakeVertex(x, y, z), 0);
        return hub.Model->Frames->ModelVertexCount() - 1;
    }
    int triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        if (hub.Model->SkinVertices->Count() == 0)
            hub.Model->SkinVertices->Add(MakeSkinVertex(0, 0, 0));
        TMDLTriangle t;
        t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
        return hub.Model->Triangles->Add(t);
    }
    TMDLFrame& frame() { return *hub.Model->Frames->Frames(0); }
    TMDLEditor hub;
    TMDLObserver log;
    std::vector<std::string> events;
};

int roundf_(double v) { return int(std::nearbyint(v)); }

} // namespace

TEST(FrameCamera, ProjectionFollowsTheViewDefinition)
{
    THub h;
    TTestView v(&h.hub, 200, 160);
    v.ViewCenterX = 100, v.ViewCenterY = 80;
    const double F = v.PerspectiveScale, D = v.Distance;
    struct Case {
        int side;
        float x, y, z;
        int ex, ey;
        double depth;
    };
    // Top view (yaw 0, pitch 0): right is +y, up is -x, depth is D - z.
    // Front view (yaw 0, pitch pi/2): right is +y, up is +z, depth is D - x.
    const Case cases[] = {
        {5, 2, 3, -4, roundf_(F * 3 / D + 100), roundf_(80 + F * 2 / D), D + 4},
        {5, -1, -0.5f, 7, roundf_(F * -0.5 / D + 100), roundf_(80 - F / D), D - 7},
        {1, 2, 3, 4, roundf_(F * 3 / D + 100), roundf_(80 - F * 4 / D), D - 2},
    };
    for (const Case& c : cases) {
        v.SetShowSide(c.side);
        ASSERT_TRUE(v.ProjectOrthographic) << c.side;
        int sx, sy;
        float depth;
        v.Project(c.x, c.y, c.z, sx, sy, depth);
        EXPECT_EQ(sx, c.ex) << c.side;
        EXPECT_EQ(sy, c.ey) << c.side;
        EXPECT_NEAR(depth, c.depth, 1e-3) << c.side;
    }
    // Free perspective view: the depth divides, and unprojection at that depth comes back.
    v.SetShowSide(0);
    EXPECT_FALSE(v.ProjectOrthographic);
    const TVector4 cam = v.CameraPoint(5, -3, 2);
    int sx, sy;
    float depth;
    v.Project(5, -3, 2, sx, sy, depth);
    EXPECT_EQ(sx, roundf_(F * cam.x / cam.z + 100));
    EXPECT_EQ(sy, roundf_(80 - F * cam.y / cam.z));
    const TVector4 back = v.Unproject(sx, sy, depth);
    EXPECT_NEAR(back.x, 5, 0.05);
    EXPECT_NEAR(back.y, -3, 0.05);
    EXPECT_NEAR(back.z, 2, 0.05);
}

TEST(FrameCamera, FieldOfViewAndSides)
{
    THub h;
    TTestView v(&h.hub, 200, 150);
    EXPECT_EQ(v.FieldOfView(), 10);
    v.UpdatePerspectiveScale(93);
    v.IncreaseFieldOfView();
    EXPECT_EQ(v.FieldOfView(), 95);
    v.UpdatePerspectiveScale(7);
    v.DecreaseFieldOfView();
    EXPECT_EQ(v.FieldOfView(), 5);

    // Fixed sides are orthographic whatever the choice; free and weapon follow it.
    v.SetOrthographic(false);
    for (int side : {1, 2, 3, 4, 5, 6}) {
        v.SetShowSide(side);
        EXPECT_TRUE(v.ProjectOrthographic) << side;
    }
    v.SetShowSide(7);
    EXPECT_FALSE(v.ProjectOrthographic);
    EXPECT_EQ(v.FieldOfView(), 15);
    EXPECT_EQ(v.ViewCenterY, 140); // 14/15 of 150
    EXPECT_EQ(v.ViewLabel(), "weapon");
    const int before = v.repaints;
    v.SetOrthographic(true);
    EXPECT_TRUE(v.ProjectOrthographic);
    EXPECT_EQ(v.repaints, before); // no repaint of its own
    v.SetShowSide(3);
    v.SetOrthographic(false);
    EXPECT_TRUE(v.ProjectOrthographic);
    EXPECT_EQ(v.ViewLabel(), "right");
}

TEST(FrameCore, SmallRules)
{
    // Masks of move, rotate, scale by axis (0 = whole object).
    const int expected[3][4] = {{7, 1, 2, 4}, {56, 8, 16, 32}, {448, 64, 128, 256}};
    for (int op = 0; op < 3; ++op)
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(ChannelMask(op, axis), expected[op][axis]);
    // A scene of frames 10-14 loops; a frame before the scene walks into it.
    std::vector<int> shown;
    int d = 13;
    for (int k = 0; k < 4; ++k)
        shown.push_back(d = NextDisplayFrame(d, 10, 14));
    EXPECT_EQ(shown, (std::vector<int>{14, 10, 11, 12}));
    EXPECT_EQ(NextDisplayFrame(3, 10, 14), 4);
    EXPECT_EQ(TargetIntervalFor(40), 25);
    EXPECT_EQ(TargetIntervalFor(3), 333);
    EXPECT_EQ(TargetIntervalFor(1000), 1);
    EXPECT_EQ(TargetIntervalFor(2000), 0);
    EXPECT_EQ(TargetIntervalFor(0), 1000);
}

TEST(FrameCore, GridDragSteps)
{
    const float grid[3] = {0.1f, 0.1f, 0.1f}, ref[3] = {0, 0, 0}, origin[3] = {0, 0, 0};
    float rem[3] = {0, 0, 0}, d[3];
    const float step[3] = {0.04f, 0, 0};
    std::vector<float> moves;
    for (int k = 0; k < 4; ++k) {
        GridDragStep(rem, origin, step, grid, false, ref, d);
        moves.push_back(d[0]);
        if (k == 1) {
            EXPECT_NEAR(rem[0], -0.02f, 1e-5);
        }
    }
    EXPECT_NEAR(moves[0], 0, 1e-6);
    EXPECT_NEAR(moves[1], 0.1, 1e-6);
    EXPECT_NEAR(moves[2], 0, 1e-6);
    EXPECT_NEAR(moves[3], 0.1, 1e-6);

    // Snapping: the reference at 0.27 dragged one step lands on 0.4.
    float rem2[3] = {0, 0, 0};
    const float one[3] = {0.1f, 0, 0}, r[3] = {0.27f, 0, 0};
    ASSERT_TRUE(GridDragStep(rem2, origin, one, grid, true, r, d));
    EXPECT_NEAR(r[0] + d[0], 0.4, 1e-5);
}

TEST(FrameCore, ZSorter)
{
    TZSorter s(3);
    s.Add(5, 0);
    s.Add(1, 1);
    s.Add(3, 2);
    s.Sort();
    EXPECT_EQ(s.At(0).Index, 1);
    EXPECT_EQ(s.At(2).Index, 0);
    EXPECT_THROW(s.Add(0, 3), std::exception);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_NE(FindStreamable("TZSorter"), nullptr);

    TZSorter p(4);
    p.PutAt(2, {7, 9});
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(p.At(1).Depth, 0);
    p.ReplaceAt(0, {-1, 4});
    EXPECT_EQ(p.Count(), 3);
    p.Sort();
    EXPECT_EQ(p.At(0).Index, 4);
    EXPECT_EQ(p.At(2).Index, 9);
    try {
        (void)s.GetString(0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Method TZBuffer.GetString not implemented");
    }
}

// Top view, orthographic: bitmap (x, y) = (100 + F y / D, 80 + F x / D).
struct TTopView {
    TTopView() : v(&h.hub, 200, 160)
    {
        v.SetShowSide(5);
        v.ViewCenterX = 100, v.ViewCenterY = 80;
        v.GroundPlane = false;
        v.PaintMode = 1;
        k = v.PerspectiveScale / v.Distance; // pixels per model unit
    }
    // The model point shown at bitmap (x, y), at height z.
    TMDLFrameVertex at(double x, double y, double z) const
    {
        return MakeVertex(float((y - 80) / k), float((x - 100) / k), float(z));
    }
    int vertexAt(double x, double y, double z)
    {
        const TMDLFrameVertex p = at(x, y, z);
        return h.vertex(p.x, p.y, p.z);
    }
    THub h;
    TTestView v;
    double k;
};

TEST(FramePaint, CoverageAndDepthOrder)
{
    TTopView t;
    // Two squares' worth of triangles: A (far, z = 0) covers x 40..120, B (near, z = 10)
    // covers x 80..160; both y 40..120. Clockwise on screen.
    auto quad = [&](int x0, int x1, double z) {
        const int a = t.vertexAt(x0, 40, z), b = t.vertexAt(x1, 40, z), c = t.vertexAt(x1, 120, z),
                  d = t.vertexAt(x0, 120, z);
        return std::pair{t.h.triangle(a, b, c), t.h.triangle(a, c, d)};
    };
    quad(40, 120, 0);
    const auto [n1, n2] = quad(80, 160, 10);
    (*t.h.hub.Model->Triangles)[n1].Selected = 1;
    (*t.h.hub.Model->Triangles)[n2].Selected = 1;
    t.v.paint();

    int r, g, b;
    // Background outside both.
    t.v.rgb(20, 20, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(128, 128, 128));
    t.v.rgb(20, 80, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(128, 128, 128));
    // Only A: white lit at the middle light row, a grey.
    t.v.rgb(60, 80, r, g, b);
    EXPECT_NEAR(r, g, 12);
    EXPECT_NEAR(g, b, 12);
    EXPECT_GT(r, 40);
    EXPECT_NE(std::tuple(r, g, b), std::tuple(128, 128, 128));
    // Where both lie, the nearer (selected, blue) one wins; and where only B lies.
    for (int x : {100, 140}) {
        t.v.rgb(x, 80, r, g, b);
        EXPECT_GT(b, 150) << x;
        EXPECT_LT(r, 60) << x;
        EXPECT_LT(g, 60) << x;
    }
    // The drawn rectangle holds the vertices, widened by 1 and 2.
    EXPECT_EQ(t.v.DrawnRect.Left, 39);
    EXPECT_EQ(t.v.DrawnRect.Right, 162);
    EXPECT_EQ(t.v.DrawnRect.Top, 39);
    EXPECT_EQ(t.v.DrawnRect.Bottom, 122);

    // Mode 0 without wire frame shows only selected faces; hidden triangles never show.
    t.v.PaintMode = 0;
    t.v.paint();
    t.v.rgb(60, 80, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(128, 128, 128));
    t.v.rgb(140, 80, r, g, b);
    EXPECT_GT(b, 150);
    (*t.h.hub.Model->Triangles)[n1].Hidden = 1;
    (*t.h.hub.Model->Triangles)[n2].Hidden = 1;
    t.v.paint();
    t.v.rgb(140, 80, r, g, b);
    EXPECT_EQ(std::tuple(r, g, b), std::tuple(128, 128, 128));
}

TEST(FramePick, VertexRadiusAndDepthOrder)
{
    TTopView t;
    const int a = t.vertexAt(50, 50, 0);
    t.v.PickRadius = 4;
    int nearest = -1;
    EXPECT_EQ(t.v.PickVertex(54, 54, nearest), a);
    EXPECT_EQ(t.v.PickVertex(55, 50, nearest), -1);
    EXPECT_EQ(nearest, a);
    EXPECT_EQ(t.v.PickVertex(50, 45, nearest), -1);

    // Two vertices in the square: the one nearer the camera (higher z here) wins even
    // though the other is right under the pointer.
    const int under = t.vertexAt(100, 100, 0);
    const int nearer = t.vertexAt(103, 103, 20);
    EXPECT_EQ(t.v.PickVertex(100, 100, nearest), nearer);
    EXPECT_EQ(nearest, nearer); // the walk ended at the first hit
    // A hidden vertex is not a candidate.
    t.h.hub.Model->Frames->VertexInfo(nearer).Hidden = 1;
    EXPECT_EQ(t.v.PickVertex(100, 100, nearest), under);
}

TEST(FramePick, FaceFrontAndBack)
{
    TTopView t;
    const int a = t.vertexAt(40, 40, 0), b = t.vertexAt(120, 40, 0), c = t.vertexAt(40, 120, 0);
    const int front = t.h.triangle(a, b, c); // clockwise on screen
    int s, tt;
    EXPECT_EQ(t.v.PickFace(sideFront, 60, 60, s, tt), front);
    EXPECT_EQ(t.v.PickFace(sideFront, 110, 110, s, tt), -1);
    (*t.h.hub.Model->Triangles)[front] = TMDLTriangle{};
    TMDLTriangle back;
    back.Vertices[0] = a, back.Vertices[1] = c, back.Vertices[2] = b;
    (*t.h.hub.Model->Triangles)[front] = back;
    EXPECT_EQ(t.v.PickFace(sideFront, 60, 60, s, tt), -1);
    EXPECT_EQ(t.v.PickFace(sideFront | sideBack, 60, 60, s, tt), front);
    // Outside the bitmap nothing is picked.
    EXPECT_EQ(t.v.PickFace(sideFront | sideBack, -5, 60, s, tt), -1);
}

TEST(FrameTools, VertexDragThroughTheHub)
{
    TTopView t;
    const int a = t.vertexAt(100, 80, 0);
    const int b = t.vertexAt(140, 80, 0);
    const int c = t.vertexAt(20, 20, 0);
    t.h.hub.SetCurrentTool(ToolVertex);
    t.v.SetGridX(0.1f), t.v.SetGridY(0.1f), t.v.SetGridZ(0.1f);
    bool capture = false;
    t.v.PressAction(ssLeft, 100, 80, capture);
    EXPECT_TRUE(capture);
    EXPECT_TRUE(t.v.timer);
    EXPECT_EQ(t.h.hub.CurrentVertexIndex, a);
    // Shift-click adds b to the selection.
    t.v.ReleaseAction(ssLeft, 100, 80);
    t.v.PressAction(ssLeft | ssShift, 140, 80, capture);
    t.v.ReleaseAction(ssLeft | ssShift, 140, 80);
    ASSERT_TRUE(t.h.hub.Model->Frames->VertexInfo(b).Selected);
    t.h.hub.SetModified(false);
    t.h.events.clear();

    // Drag a by 10 pixels to the right: +y in the top view.
    const TMDLFrameVertex a0 = t.h.frame().Vertex(a), b0 = t.h.frame().Vertex(b), c0 = t.h.frame().Vertex(c);
    t.v.PressAction(ssLeft, 100, 80, capture);
    t.v.MoveAction(ssLeft, 100, 80, 110, 80);
    EXPECT_TRUE(t.h.hub.Modified);
    t.v.ReleaseAction(ssLeft, 110, 80);
    EXPECT_FALSE(t.v.timer);
    const double moved = std::nearbyint(10 / t.k / 0.1) * 0.1;
    EXPECT_NEAR(t.h.frame().Vertex(a).y - a0.y, moved, 1e-4);
    EXPECT_NEAR(t.h.frame().Vertex(b).y - b0.y, moved, 1e-4);
    EXPECT_FLOAT_EQ(t.h.frame().Vertex(a).x, a0.x);
    EXPECT_FLOAT_EQ(t.h.frame().Vertex(c).y, c0.y); // not selected
    EXPECT_NE(std::find(t.h.events.begin(), t.h.events.end(), "Modify"), t.h.events.end());

    // A plain click on empty space clears the vertex selection.
    t.v.PressAction(ssLeft, 180, 150, capture);
    EXPECT_EQ(t.h.hub.CurrentVertexIndex, -1);
    EXPECT_FALSE(t.h.hub.Model->Frames->VertexInfo(b).Selected);
}

TEST(FrameTools, RubberBandAddsAndAltAddsVertex)
{
    TTopView t;
    const int a = t.vertexAt(50, 50, 0), b = t.vertexAt(60, 60, 0), c = t.vertexAt(150, 150, 0);
    t.h.hub.SetCurrentTool(ToolVertex);
    t.h.hub.SetCurrentVertex(c);
    bool capture;
    t.v.PressAction(ssLeft | ssShift, 40, 40, capture);
    t.v.MoveAction(ssLeft | ssShift, 40, 40, 70, 70);
    t.v.ReleaseAction(ssLeft | ssShift, 70, 70);
    const TMDLFrameList& f = *t.h.hub.Model->Frames;
    EXPECT_TRUE(f.VertexInfo(a).Selected);
    EXPECT_TRUE(f.VertexInfo(b).Selected);
    EXPECT_TRUE(f.VertexInfo(c).Selected); // kept: the band only adds
    EXPECT_EQ(t.h.hub.CurrentVertexIndex, a);

    // Alt over empty space: a vertex at the origin's depth, owned by the root.
    const int before = f.ModelVertexCount();
    t.v.PressAction(ssLeft | ssAlt, 120, 30, capture);
    ASSERT_EQ(f.ModelVertexCount(), before + 1);
    const TMDLFrameVertex& nv = t.h.frame().Vertex(before);
    EXPECT_NEAR(nv.z, 0, 1e-4);
    EXPECT_NEAR(nv.y, (120 - 100) / t.k, 1e-3);
    EXPECT_NEAR(nv.x, (30 - 80) / t.k, 1e-3);
    EXPECT_EQ(f.VertexInfo(before).Owner, 0u);
}

TEST(FrameTools, CameraClicksAndTurns)
{
    TTopView t;
    t.vertexAt(100, 80, 0);
    t.h.hub.SetCurrentTool(ToolCamera);
    t.v.UpdatePerspectiveScale(30);
    bool capture;
    auto click = [&](TShiftState s) {
        t.v.PressAction(s, 50, 50, capture);
        t.v.ReleaseAction(s, 50, 50);
    };
    click(ssLeft);
    EXPECT_EQ(t.v.FieldOfView(), 20);
    click(ssRight);
    EXPECT_EQ(t.v.FieldOfView(), 30);
    // The click that moved the focus here does not zoom.
    t.v.SetFocused(true);
    click(ssLeft);
    EXPECT_EQ(t.v.FieldOfView(), 30);
    click(ssLeft);
    EXPECT_EQ(t.v.FieldOfView(), 20);
    // A click with movement does not zoom; a right drag turns and frees the view.
    t.v.PressAction(ssRight, 50, 50, capture);
    t.v.MoveAction(ssRight, 50, 50, 45, 52);
    t.v.ReleaseAction(ssRight, 45, 52);
    EXPECT_EQ(t.v.FieldOfView(), 20);
    EXPECT_NEAR(t.v.Yaw, 0.1, 1e-6);
    EXPECT_NEAR(t.v.Pitch, -0.04, 1e-6);
    EXPECT_EQ(t.v.ShowSide, 0);
    EXPECT_FALSE(t.v.ProjectOrthographic);
    EXPECT_FALSE(t.v.RightClick);
}

TEST(FramePlayback, PlayTickStop)
{
    THub h;
    // Scene 1 of three copies of the base frame after the base scene.
    TMDLFrameList& f = *h.hub.Model->Frames;
    TMDLFrameGroup* scene = f.AddScene();
    for (int k = 0; k < 3; ++k) {
        auto frame = std::make_unique<TMDLFrame>(h.hub.Model.get());
        frame->Assign(*f.Frames(0));
        frame->SetName("run" + std::to_string(k + 1));
        scene->Add(std::move(frame));
    }
    f.RebuildIndex();
    h.hub.SetCurrentFrame(2);
    ASSERT_EQ(h.hub.SceneFirstFrame, 1);
    ASSERT_EQ(h.hub.SceneLastFrame, 3);
    TTestView v(&h.hub, 100, 100);
    v.SetFrameRate(40);
    EXPECT_EQ(v.target, 25);
    int changes = 0;
    v.OnFrameChange = [&] { ++changes; };
    v.Play();
    EXPECT_TRUE(v.Playing());
    EXPECT_EQ(v.DisplayFrame, 1);
    std::vector<int> shown;
    for (int k = 0; k < 4; ++k) {
        v.AnimationTick();
        shown.push_back(v.DisplayFrame);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(v.PerformanceInfo.FrameName, "run2");
    // Retargeting while playing keeps it playing.
    v.SetFrameRate(3);
    EXPECT_TRUE(v.Playing());
    EXPECT_EQ(v.target, 333);
    v.Stop();
    EXPECT_FALSE(v.Playing());
    EXPECT_EQ(v.DisplayFrame, 2);
    // Stop while stopped: only the frame, no repaint.
    const int repaints = v.repaints;
    v.DisplayFrame = 3;
    v.Stop();
    EXPECT_EQ(v.DisplayFrame, 2);
    EXPECT_EQ(v.repaints, repaints);
    // A paint outside playback leaves the playback times at 0.
    v.paint();
    EXPECT_EQ(v.PerformanceInfo.FrameChangeTime, 0);
    EXPECT_EQ(v.PerformanceInfo.SurfacePaintTime, 0);
}

TEST(FrameObserver, FollowsTheHub)
{
    THub h;
    TTestView v(&h.hub, 100, 100);
    v.Observer.Enabled = true;
    h.hub.AddObserver(&v.Observer);
    h.hub.SetCurrentTool(ToolVertex);
    EXPECT_EQ(v.cursor, 14);
    h.hub.SetCurrentTool(ToolPen);
    EXPECT_EQ(v.cursor, 8);
    h.hub.SetCurrentTool(ToolRotateObject);
    EXPECT_EQ(v.cursor, 16);
    h.hub.SetCurrentTool(ToolIKMoveObject);
    EXPECT_EQ(v.cursor, 16); // unchanged
    h.hub.SetCurrentTool(ToolCamera);
    EXPECT_EQ(v.cursor, 5);
    const int before = v.repaints;
    h.hub.SetModified(true);
    EXPECT_GT(v.repaints, before);
}

TEST(FrameTools, ObjectToolPicksAndMovesAlongAHandle)
{
    TTopView t;
    const int a = t.vertexAt(60, 60, 0), b = t.vertexAt(120, 60, 0), c = t.vertexAt(60, 120, 0);
    const int tri = t.h.triangle(a, b, c);
    (void)tri;
    TMDLFrameList& f = *t.h.hub.Model->Frames;
    for (int v : {a, b, c})
        f.VertexInfo(v).Selected = 1;
    t.h.hub.NewObjectFromSelectedVertices();
    ASSERT_EQ(t.h.hub.ObjectCount(), 2);
    const std::uint32_t owner = f.VertexInfo(a).Owner;
    ASSERT_NE(owner, 0u);
    t.h.hub.SetCurrentObject(0);
    t.h.hub.SetCurrentTool(ToolMoveObject);
    bool capture;
    // Over the triangle (no handle there): its owning object becomes current.
    t.v.PressAction(ssLeft, 75, 75, capture);
    t.v.ReleaseAction(ssLeft, 75, 75);
    EXPECT_EQ(t.h.hub.CurrentObjectIndex, int(owner));
    // Over empty space: the root.
    t.v.PressAction(ssLeft, 180, 20, capture);
    t.v.ReleaseAction(ssLeft, 180, 20);
    EXPECT_EQ(t.h.hub.CurrentObjectIndex, 0);
    t.h.hub.SetCurrentObject(int(owner));

    // The X handle: the pose's origin plus 5 along x, which the top view shows downwards.
    TMatrix4 m = f.Frames(0)->Meshes(int(owner))->Transform;
    TVector4 o;
    MatrixGetColumn(m, 4, o);
    const int hx = int(std::lround(100 + t.k * o.y)), hy = int(std::lround(80 + t.k * (o.x + 5)));
    t.v.PressAction(ssLeft, hx, hy, capture);
    EXPECT_EQ(t.v.PickedAxis, 1);
    const TMDLFrameVertex a0 = t.h.frame().Vertex(a);
    t.h.hub.SetModified(false);
    t.v.MoveAction(ssLeft, hx, hy, hx + 6, hy + 10); // only x may move
    t.v.ReleaseAction(ssLeft, hx + 6, hy + 10);
    EXPECT_NEAR(t.h.frame().Vertex(a).x - a0.x, 10 / t.k, 1e-3);
    EXPECT_NEAR(t.h.frame().Vertex(a).y, a0.y, 1e-4);
    EXPECT_TRUE(t.h.hub.Modified);
}

TEST(FrameObserver, ModelChangeRecentresAndRepaintsOnlyWhenTextured)
{
    THub h;
    TTestView v(&h.hub, 100, 80);
    v.Observer.Enabled = true;
    h.hub.AddObserver(&v.Observer);
    h.vertex(0, 0, 0);
    h.vertex(10, 0, 0);
    for (int mode : {0, 1, 2, 3}) {
        v.PaintMode = std::uint8_t(mode);
        v.ViewCenterX = 7;
        const int before = v.repaints;
        h.hub.NotifyMDLChange();
        EXPECT_NE(v.ViewCenterX, 7) << mode;
        EXPECT_EQ(v.repaints > before, mode >= 2) << mode;
    }
}

TEST(FramePlayback, NothingToPlayWithoutAUsableModel)
{
    TMDLEditor hub; // no model loaded
    TTestView v(&hub, 100, 100);
    v.Play();
    EXPECT_FALSE(v.Playing());
    EXPECT_EQ(v.repaints, 1);
    v.AnimationTick();
    EXPECT_EQ(v.PerformanceInfo.FrameName, "");
    int nearest = 7;
    EXPECT_EQ(v.PickVertex(1, 1, nearest), -1);
    EXPECT_EQ(nearest, 7);
    bool capture = false;
    hub.CurrentTool = ToolVertex;
    v.PressAction(ssLeft, 1, 1, capture);
    EXPECT_FALSE(capture);
}

TEST(FrameTools, PaintToolsWorkOnTheSkinThroughTheView)
{
    TTopView t;
    TMDLEditor& hub = t.h.hub;
    hub.SetSkinSize(64, 64);
    TMDLBitmap& skin = *hub.GetCurrentSkin();
    skin.Bitmap->Canvas().Brush.Color = PaletteIndex(10);
    skin.Bitmap->Canvas().FillRect(Rect(0, 0, 64, 64));
    // The triangle's corners carry the skin's corners: S runs with x, T with y.
    TMDLVertexList& sv = *hub.Model->SkinVertices;
    sv.Add(MakeSkinVertex(0, 0, 0));
    sv.Add(MakeSkinVertex(63, 0, 0));
    sv.Add(MakeSkinVertex(0, 63, 0));
    const int a = t.vertexAt(40, 40, 0), b = t.vertexAt(120, 40, 0), c = t.vertexAt(40, 120, 0);
    TMDLTriangle tr;
    tr.Vertices[0] = a, tr.Vertices[1] = b, tr.Vertices[2] = c;
    tr.SkinVertices[0] = 0, tr.SkinVertices[1] = 1, tr.SkinVertices[2] = 2;
    hub.Model->Triangles->Add(tr);

    hub.SetCurrentTool(ToolPen);
    hub.CurrentColor = 200;
    hub.PenSize = 1;
    int cs = -1, ct = -1;
    t.v.OnCursorMove = [&](int s, int tt) { cs = s, ct = tt; };
    bool capture;
    hub.SetModified(false);
    t.v.PressAction(ssLeft, 60, 80, capture);
    // A quarter of the way along x and half along y of the 80-pixel legs.
    EXPECT_NEAR(cs, 16, 1);
    EXPECT_NEAR(ct, 31, 1);
    EXPECT_EQ(skin.Pixels(cs, ct), 200);
    const int ps = cs, pt = ct;
    t.v.MoveAction(ssLeft, 60, 80, 70, 80);
    EXPECT_EQ(skin.Pixels(cs, ct), 200);
    EXPECT_NEAR(cs, 24, 1);
    t.v.ReleaseAction(ssLeft, 70, 80);
    EXPECT_TRUE(hub.Modified);
    // Over empty space the pen paints nothing.
    cs = -1;
    t.v.PressAction(ssLeft, 180, 150, capture);
    EXPECT_EQ(cs, -1);

    // The dropper picks the colour under it; the fill floods the region.
    hub.SetCurrentTool(ToolDropper);
    t.v.PressAction(ssLeft, 45, 100, capture);
    EXPECT_EQ(hub.CurrentColor, 10);
    hub.SetCurrentTool(ToolFill);
    hub.CurrentColor = 77;
    t.v.PressAction(ssLeft, 45, 100, capture);
    EXPECT_EQ(skin.Pixels(5, 60), 77);
    EXPECT_EQ(skin.Pixels(ps, pt), 200); // the stroke is another region
}

TEST(FramePlayback, ATickAfterStopChangesNothing)
{
    THub h;
    TMDLFrameList& f = *h.hub.Model->Frames;
    TMDLFrameGroup* scene = f.AddScene();
    for (int k = 0; k < 3; ++k) {
        auto frame = std::make_unique<TMDLFrame>(h.hub.Model.get());
        frame->Assign(*f.Frames(0));
        scene->Add(std::move(frame));
    }
    f.RebuildIndex();
    h.hub.SetCurrentFrame(1);
    TTestView v(&h.hub, 50, 50);
    v.Play();
    v.Stop();
    const int shown = v.DisplayFrame;
    v.AnimationTick();
    EXPECT_EQ(v.DisplayFrame, shown);
}

TEST(FramePaint, SkinRecordingAndFacing)
{
    TTopView t;
    TMDLEditor& hub = t.h.hub;
    hub.SetSkinSize(64, 64);
    TMDLBitmap& skin = *hub.GetCurrentSkin();
    skin.Bitmap->Canvas().Brush.Color = PaletteIndex(15);
    skin.Bitmap->Canvas().FillRect(Rect(0, 0, 64, 64));
    TMDLVertexList& sv = *hub.Model->SkinVertices;
    sv.Add(MakeSkinVertex(0, 0, 0));
    sv.Add(MakeSkinVertex(63, 0, 0));
    sv.Add(MakeSkinVertex(0, 63, 0));
    const int a = t.vertexAt(40, 40, 0), b = t.vertexAt(120, 40, 0), c = t.vertexAt(40, 120, 0);
    TMDLTriangle tr;
    tr.Vertices[0] = a, tr.Vertices[1] = b, tr.Vertices[2] = c;
    tr.SkinVertices[0] = 0, tr.SkinVertices[1] = 1, tr.SkinVertices[2] = 2;
    hub.Model->Triangles->Add(tr);
    EXPECT_TRUE(t.v.FacesViewer(0));
    std::swap(tr.Vertices[1], tr.Vertices[2]);
    hub.Model->Triangles->Add(tr);
    EXPECT_FALSE(t.v.FacesViewer(1));
    (*hub.Model->Triangles)[1].Hidden = 1;

    // Recording: the visible texels of the face, lit, land in the recording bitmap.
    t.v.PaintMode = 3;
    t.v.paint();
    ASSERT_EQ(t.v.RecordBitmap.Width(), 64);
    ASSERT_EQ(t.v.RecordBitmap.Height(), 64);
    const std::uint8_t lit = hub.GetCurrentColorMap().Light(32, 15);
    EXPECT_EQ(t.v.RecordBitmap.Rows(10)[10], lit);
    EXPECT_EQ(t.v.RecordBitmap.Rows(20)[30], lit);
    EXPECT_EQ(t.v.RecordBitmap.Rows(60)[60], 0); // beyond the triangle's half of the skin
}

TEST(FrameCamera, LookAtResolutionAndLight)
{
    TTopView t;
    t.v.LookAt(3, 4, 5);
    int sx, sy;
    float c;
    t.v.Project(3, 4, 5, sx, sy, c);
    EXPECT_EQ(sx, 100);
    EXPECT_EQ(sy, 80);

    const float f = t.v.PerspectiveScale;
    t.v.ViewCenterX = 101, t.v.ViewCenterY = 60;
    t.v.SetResolution(50);
    EXPECT_NEAR(t.v.PerspectiveScale, f / 2, 1e-3);
    EXPECT_EQ(t.v.ViewCenterX, 50); // 50.5 rounds to even
    EXPECT_EQ(t.v.ViewCenterY, 30);
    EXPECT_EQ(t.v.bmp.Width(), 100);
    EXPECT_EQ(t.v.FieldOfView(), 10); // the field of view is kept

    // Light: without lighting the middle row less the gamma; with it, from the normals.
    t.h.hub.Gamma = 4;
    EXPECT_EQ(t.v.VertexLight(0), 28);
    t.v.Lighting = true;
    // Normal 5 of the table points straight up (0, 0, 1): against the default light
    // (0, 0, -1) it is fully lit.
    EXPECT_NEAR(VertexNormals[5].z, 1.0, 1e-4);
    EXPECT_EQ(t.v.VertexLight(5), 0);
    // The light follows a camera that turns when asked to.
    t.v.LightFollowsCamera = true;
    t.v.SetShowSide(0);
    t.v.SnapLightToCamera();
    // The camera sits at D (cos y sin p, sin y sin p, cos p): the light shines back from it.
    EXPECT_NEAR(t.v.LightVector.x, -std::cos(0.7) * std::sin(1.1), 1e-4);
    EXPECT_NEAR(t.v.LightVector.y, -std::sin(0.7) * std::sin(1.1), 1e-4);
    EXPECT_NEAR(t.v.LightVector.z, -std::cos(1.1), 1e-4);
}

TEST(FrameTools, TriangleToolPicksTogglesAndBands)
{
    TTopView t;
    TMDLEditor& hub = t.h.hub;
    // Two triangles side by side, both clockwise on screen.
    const int a = t.vertexAt(20, 20, 0), b = t.vertexAt(60, 20, 0), c = t.vertexAt(20, 60, 0);
    const int d = t.vertexAt(120, 20, 0), e = t.vertexAt(160, 20, 0), f = t.vertexAt(120, 60, 0);
    const int t1 = t.h.triangle(a, b, c), t2 = t.h.triangle(d, e, f);
    hub.SetCurrentTool(ToolTriangle);
    bool capture;
    auto click = [&](TShiftState s, int x, int y) {
        t.v.PressAction(s, x, y, capture);
        t.v.ReleaseAction(s, x, y);
    };
    click(ssLeft, 30, 30);
    EXPECT_EQ(hub.CurrentTriangleIndex, t1);
    click(ssLeft, 100, 140);
    EXPECT_EQ(hub.CurrentTriangleIndex, -1);
    click(ssLeft | ssShift, 30, 30);
    EXPECT_EQ(hub.CurrentTriangleIndex, t1);
    // With a current triangle, Shift toggles another one quietly, with its vertices.
    t.h.events.clear();
    t.v.PressAction(ssLeft | ssShift, 130, 30, capture);
    EXPECT_TRUE((*hub.Model->Triangles)[t2].Selected);
    EXPECT_TRUE(hub.Model->Frames->VertexInfo(e).Selected);
    EXPECT_TRUE(t.h.events.empty());
    t.v.ReleaseAction(ssLeft | ssShift, 130, 30);
    click(ssLeft | ssShift, 130, 30);
    EXPECT_FALSE((*hub.Model->Triangles)[t2].Selected);

    // A band around the second triangle selects it (all three vertices inside).
    t.v.PressAction(ssLeft | ssShift, 110, 10, capture);
    t.v.MoveAction(ssLeft | ssShift, 110, 10, 170, 70);
    t.v.ReleaseAction(ssLeft | ssShift, 170, 70);
    EXPECT_TRUE((*hub.Model->Triangles)[t2].Selected);
    EXPECT_EQ(t.v.RubberBand, Rect(170, 70, 170, 70));
}
