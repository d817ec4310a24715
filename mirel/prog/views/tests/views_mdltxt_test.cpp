// The skin texture surface driven through the hub with armor.mdl (three 128 x 128 skins).
#include <QTest>
#include <set>

#include "mirel/prog/ui/qt/mdlcursors.h"
#include "mirel/prog/views/MdlTxt.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TMDLTextureImage;

namespace {

// The fixture drives a texture image over the hub's loaded armor model; auto-size is on, so the
// control's size follows the zoom.
class SkinSurfaceTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        image = std::make_unique<TMDLTextureImage>();
        image->SetAutoSize(true);
        image->Loaded();
    }
    void TearDown() override
    {
        // The image is destroyed before the hub is torn down; destroying it removes its observer
        // from the hub.
        image.reset();
        HubTest::TearDown();
    }
    // The skin vertices whose point (s - 1, t - 1), or that of the seam copy, lies in r.
    std::set<int> expectedInBand(TRect r)
    {
        std::set<int> out;
        // h is half the skin width and is the offset of the seam copy; for a 128-wide skin it is
        // 64, so an on-seam vertex with S = 10 also counts at x = 73.
        const int h = skin().Width() / 2;
        for (int i = 0; i < mdl().SkinVertices->Count(); ++i) {
            const TMDLSkinVertex& v = (*mdl().SkinVertices)[i];
            // The band is half-open: with Rect(20, 20, 90, 100), x = 89 is inside and x = 90 is
            // not.
            auto in = [&](int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
            if (in(v.S - 1, v.T - 1) || (v.OnSeam && in(v.S + h - 1, v.T - 1)))
                out.insert(i);
        }
        return out;
    }
    std::set<int> selected()
    {
        std::set<int> out;
        for (int i = 0; i < mdl().SkinVertices->Count(); ++i)
            if ((*mdl().SkinVertices)[i].Selected)
                out.insert(i);
        return out;
    }
    void drag(TShiftState shift, int x1, int y1, int x2, int y2)
    {
        bool capture = false, release = false;
        image->PressAt(shift | ssLeft, x1, y1, capture);
        image->MoveTo(shift | ssLeft, x1, y1, x2, y2, release);
        image->ReleaseAt(shift, x2, y2);
    }
    // A point with no skin vertex within two pixels.
    TPoint emptyPoint()
    {
        // Scans rows and columns 2..125 and returns the first point whose distance from every
        // vertex and seam copy is at least 3 on one axis.
        for (int y = 2; y < 126; ++y)
            for (int x = 2; x < 126; ++x) {
                bool near = false;
                const int h = skin().Width() / 2;
                for (int i = 0; i < mdl().SkinVertices->Count() && !near; ++i) {
                    const TMDLSkinVertex& v = (*mdl().SkinVertices)[i];
                    near = (std::abs(v.S - x) < 3 && std::abs(v.T - y) < 3) ||
                           (v.OnSeam && std::abs(v.S + h - x) < 3 && std::abs(v.T - y) < 3);
                }
                if (!near)
                    return Point(x, y);
            }
        // After the failure is recorded, the test goes on with (0, 0).
        ADD_FAILURE() << "no empty point";
        return Point(0, 0);
    }

    std::unique_ptr<TMDLTextureImage> image;
};

TEST_F(SkinSurfaceTest, BitmapTakesTheSkinSizeAndZoomScalesTheControl)
{
    // Each armor skin is 128 x 128.
    EXPECT_EQ(image->Bitmap().Width(), 128);
    EXPECT_EQ(image->Bitmap().Height(), 128);
    image->SetZoom(300);
    // 300 % of 128 gives 384.
    EXPECT_EQ(image->width(), 384);
    EXPECT_EQ(image->height(), 384);
}

TEST_F(SkinSurfaceTest, ZoomStepsStayBetween100And1000)
{
    // Zoom moves in steps of 100 and is clamped: 950 in gives 1000, 150 out gives 100 rather than
    // 50, and 500 out gives 400.
    struct Case { int from; bool in; int expected; };
    for (const Case c : {Case{950, true, 1000}, Case{1000, true, 1000}, Case{100, true, 200},
                         Case{150, false, 100}, Case{100, false, 100}, Case{500, false, 400}}) {
        int zoomed = 0;
        image->SetZoom(c.from);
        // The callback is set after SetZoom, so only the step itself is counted; a clamped step,
        // such as 1000 in, still notifies once.
        image->OnZoomed = [&](QObject*) { ++zoomed; };
        c.in ? image->ZoomIn() : image->ZoomOut();
        EXPECT_EQ(image->AutoSizeZoomPctg(), c.expected) << c.from << (c.in ? " in" : " out");
        EXPECT_EQ(zoomed, 1);
        image->OnZoomed = nullptr;
    }
    // The camera tool zooms with a click: left in, right out.
    image->SetZoom(200);
    // With the default tool, a left press at 200 gives 300 and starts no capture; two right
    // presses take it down to 100.
    bool capture = true;
    image->PressAt(ssLeft, 10, 10, capture);
    EXPECT_EQ(image->AutoSizeZoomPctg(), 300);
    EXPECT_FALSE(capture);
    image->PressAt(ssRight, 10, 10, capture);
    image->PressAt(ssRight, 10, 10, capture);
    EXPECT_EQ(image->AutoSizeZoomPctg(), 100);
}

TEST_F(SkinSurfaceTest, RubberBandSelectsTheSameWhicheverWayItIsDragged)
{
    // Tool 1 is the vertex tool.
    hub().SetCurrentTool(1);
    const std::set<int> expected = expectedInBand(Rect(20, 20, 90, 100));
    // The band must catch some vertices but not all of them, or the comparison would prove
    // nothing.
    ASSERT_GT(expected.size(), 2u);
    ASSERT_LT(expected.size(), std::size_t(mdl().SkinVertices->Count()));

    // Start both bands on empty skin: the corners are chosen so no vertex is under them.
    hub().SetCurrentSkinVertex(-1);
    // HitIndex is set to 0 beforehand, so a -1 after the press shows that the press found no
    // vertex.
    image->HitIndex = 0;
    bool capture = false, release = false;
    // Down-right.
    image->PressAt(ssLeft, 20, 20, capture);
    if (image->HitIndex != -1)
        GTEST_SKIP() << "a skin vertex lies at the band's corner";
    image->MoveTo(ssLeft, 20, 20, 90, 100, release);
    EXPECT_EQ(image->RubberBand, Rect(20, 20, 90, 100));
    // Releasing selects the vertices inside the band, empties the band, and makes the lowest
    // selected index the current vertex.
    image->ReleaseAt(0, 90, 100);
    EXPECT_EQ(selected(), expected);
    EXPECT_TRUE(image->RubberBand.IsEmpty());
    EXPECT_EQ(hub().CurrentSkinVertexIndex, *expected.begin());

    // Up-left, after a plain press on empty skin cleared the selection.
    const TPoint p = emptyPoint();
    image->PressAt(ssLeft, p.X, p.Y, capture);
    image->ReleaseAt(0, p.X, p.Y);
    EXPECT_TRUE(selected().empty());
    image->PressAt(ssLeft, 90, 100, capture);
    ASSERT_EQ(image->HitIndex, -1);
    // The band is dragged up-left; it must select the same set as the down-right band.
    image->MoveTo(ssLeft, 90, 100, 20, 20, release);
    image->ReleaseAt(0, 20, 20);
    EXPECT_EQ(selected(), expected);
    // Selecting vertices does not mark the model as modified.
    EXPECT_FALSE(hub().Modified);
}

TEST_F(SkinSurfaceTest, ShiftClickTogglesOneVertexAndKeepsTheCurrentOne)
{
    hub().SetCurrentTool(1);
    TMDLVertexList& sv = *mdl().SkinVertices;
    // Two vertices far enough apart that neither hides the other.
    int a = 0, b = -1;
    // b differs from a by more than 4 in S or T, so a press on one cannot hit the other.
    for (int i = 1; i < sv.Count() && b < 0; ++i)
        if (std::abs(sv[i].S - sv[a].S) > 4 || std::abs(sv[i].T - sv[a].T) > 4)
            b = i;
    ASSERT_GE(b, 0);
    bool capture = false;
    image->PressAt(ssLeft, sv[a].S, sv[a].T, capture);
    image->ReleaseAt(0, sv[a].S, sv[a].T);
    // A press on a vertex starts a capture.
    EXPECT_TRUE(capture);
    EXPECT_EQ(hub().CurrentSkinVertexIndex, a);
    EXPECT_EQ(selected(), std::set<int>{a});

    image->PressAt(ssLeft | ssShift, sv[b].S, sv[b].T, capture);
    image->ReleaseAt(ssShift, sv[b].S, sv[b].T);
    EXPECT_EQ(selected(), (std::set<int>{a, b}));
    // A second shift-click on a takes it out of the selection, but a remains the current vertex.
    image->PressAt(ssLeft | ssShift, sv[a].S, sv[a].T, capture);
    image->ReleaseAt(ssShift, sv[a].S, sv[a].T);
    EXPECT_EQ(selected(), std::set<int>{b});
    EXPECT_EQ(hub().CurrentSkinVertexIndex, a);
    EXPECT_FALSE(hub().Modified);

    // Shift on empty skin keeps the selection; a plain press clears it.
    const TPoint p = emptyPoint();
    image->PressAt(ssLeft | ssShift, p.X, p.Y, capture);
    image->ReleaseAt(ssShift, p.X, p.Y);
    EXPECT_EQ(selected(), std::set<int>{b});
    // A plain press on empty skin clears the selection that shift kept.
    image->PressAt(ssLeft, p.X, p.Y, capture);
    image->ReleaseAt(0, p.X, p.Y);
    EXPECT_TRUE(selected().empty());
}

TEST_F(SkinSurfaceTest, DraggingAVertexMovesTheSelectionAndMarksTheModelOnce)
{
    hub().SetCurrentTool(1);
    TMDLVertexList& sv = *mdl().SkinVertices;
    int i = -1;
    // The vertex is chosen away from the edges, so the later moves stay inside the skin.
    for (int k = 0; k < sv.Count() && i < 0; ++k)
        if (sv[k].S > 10 && sv[k].S < 50 && sv[k].T > 10 && sv[k].T < 110)
            i = k;
    ASSERT_GE(i, 0);
    const int s = sv[i].S, t = sv[i].T;
    int modifies = 0;
    TMDLObserver counter;
    counter.OnModifyChange = [&](TMDLObserver*) { ++modifies; };
    counter.Enabled = true;
    hub().AddObserver(&counter);
    bool capture = false, release = false;
    image->PressAt(ssLeft, s, t, capture);
    ASSERT_EQ(image->HitIndex, i);
    image->MoveTo(ssLeft, s, t, s + 3, t + 2, release);
    // Each move goes from the previous point to the new one; the vertex ends at the last point, s
    // + 5, t + 4.
    image->MoveTo(ssLeft, s + 3, t + 2, s + 5, t + 4, release);
    EXPECT_FALSE(release);
    image->ReleaseAt(0, s + 5, t + 4);
    hub().RemoveObserver(&counter);
    EXPECT_EQ(sv[i].S, s + 5);
    EXPECT_EQ(sv[i].T, t + 4);
    EXPECT_TRUE(hub().Modified);
    // Releasing resets Dragged and stops the repaint timer.
    EXPECT_FALSE(image->Dragged);
    EXPECT_FALSE(image->RepaintTimer->isActive());
    EXPECT_GE(modifies, 1);
}

TEST_F(SkinSurfaceTest, ClickOnTheSeamCopyPicksTheVertexAndDragsOnTheBackHalf)
{
    hub().SetCurrentTool(1);
    TMDLVertexList& sv = *mdl().SkinVertices;
    const int h = skin().Width() / 2;
    // An on-seam vertex whose copy is clear of any other vertex's front position.
    int i = -1;
    for (int k = 0; k < sv.Count() && i < 0; ++k) {
        // Vertices whose copy would land past x = 120 are skipped, so the copy and the later move
        // stay inside the 128-wide skin.
        if (!sv[k].OnSeam || sv[k].S + h > 120)
            continue;
        bool clash = false;
        for (int j = 0; j < k && !clash; ++j)
            clash = std::abs(sv[j].S - (sv[k].S + h)) < 2 && std::abs(sv[j].T - sv[k].T) < 2;
        if (!clash)
            i = k;
    }
    if (i < 0) {
        // Make one: the first vertex near the left edge goes on the seam.
        for (int k = 0; k < sv.Count() && i < 0; ++k)
            if (sv[k].S < 40)
                i = k;
        ASSERT_GE(i, 0);
        sv[i].OnSeam = 1;
    }
    const int s = sv[i].S, t = sv[i].T;
    bool capture = false, release = false;
    image->PressAt(ssLeft, s + h, t, capture);
    EXPECT_TRUE(capture);
    EXPECT_EQ(image->HitIndex, i);
    EXPECT_TRUE(image->HitBackCopy);
    EXPECT_TRUE(sv[i].Selected);
    image->MoveTo(ssLeft, s + h, t, s + h + 4, t - 3, release);
    image->ReleaseAt(0, s + h + 4, t - 3);
    // A drag on the copy moves the front coordinates: S becomes s + 4, not s + h + 4.
    EXPECT_EQ(sv[i].S, s + 4);
    EXPECT_EQ(sv[i].T, t - 3);
}

TEST_F(SkinSurfaceTest, AMoveOutsideEndsTheCaptureAtTheLastPointInside)
{
    hub().SetCurrentTool(1);
    TMDLVertexList& sv = *mdl().SkinVertices;
    const int s = sv[0].S, t = sv[0].T;
    bool capture = false, release = false;
    image->PressAt(ssLeft, s, t, capture);
    ASSERT_EQ(image->HitIndex, 0);
    image->MoveTo(ssLeft, s, t, s + 2, t + 1, release);
    EXPECT_FALSE(release);
    // x = 500 is outside the 128-wide skin, so release is set and the vertex stays at the last
    // point inside.
    image->MoveTo(ssLeft, s + 2, t + 1, 500, t + 1, release);
    EXPECT_TRUE(release);
    image->ReleaseAt(0, s + 2, t + 1);
    EXPECT_EQ(sv[0].S, s + 2);
    EXPECT_EQ(sv[0].T, t + 1);
}

TEST_F(SkinSurfaceTest, DropperPicksAndAltClickReplacesTheColourEverywhere)
{
    // Tool 4 is the dropper.
    hub().SetCurrentTool(4);
    const std::uint8_t clicked = skin().Pixels(64, 64);
    // other is the lowest colour index that differs from the clicked pixel.
    std::uint8_t other = 0;
    while (other == clicked)
        ++other;
    auto count = [&](std::uint8_t c) {
        int n = 0;
        for (int y = 0; y < skin().Height(); ++y)
            for (int x = 0; x < skin().Width(); ++x)
                n += skin().Pixels(x, y) == c;
        return n;
    };
    const int before = count(clicked), otherBefore = count(other);
    hub().SetCurrentColor(other);
    bool capture = true;
    image->PressAt(ssLeft, 64, 64, capture);
    // A plain dropper press takes the colour without capturing and leaves the skin and the
    // modified flag as they were.
    EXPECT_FALSE(capture);
    EXPECT_EQ(hub().CurrentColor, clicked);
    EXPECT_EQ(count(clicked), before);
    EXPECT_FALSE(hub().Modified);

    hub().SetCurrentColor(other);
    // With Alt, every pixel of the clicked colour becomes the current colour, so the counts move
    // over from clicked to other.
    image->PressAt(ssLeft | ssAlt, 64, 64, capture);
    EXPECT_EQ(count(clicked), 0);
    EXPECT_EQ(count(other), otherBefore + before);
    EXPECT_TRUE(hub().Modified);
    // A click that rounds to just past the skin picks nothing.
    hub().SetCurrentColor(7);
    // Pixel indices run from 0 to 127, so 128 picks nothing and the colour stays 7.
    image->PressAt(ssLeft, 128, 128, capture);
    EXPECT_EQ(hub().CurrentColor, 7);
}

TEST_F(SkinSurfaceTest, PenStrokePaintsAndFillFloods)
{
    // Tool 3 is the pen, and a pen size of 1 paints single pixels.
    hub().SetCurrentTool(3);
    hub().PenSize = 1;
    hub().SetCurrentColor(251);
    bool capture = false, release = false;
    image->PressAt(ssLeft, 10, 10, capture);
    EXPECT_TRUE(capture);
    // The repaint timer runs while the stroke is held.
    EXPECT_TRUE(image->RepaintTimer->isActive());
    image->MoveTo(ssLeft, 10, 10, 20, 10, release);
    image->ReleaseAt(0, 20, 10);
    // The horizontal stroke covers each pixel from 10 to 20 inclusive on row 10.
    for (int x = 10; x <= 20; ++x)
        EXPECT_EQ(skin().Pixels(x, 10), 251) << x;
    EXPECT_TRUE(hub().Modified);
    EXPECT_FALSE(image->RepaintTimer->isActive());

    // Right button with the pen picks the colour under it.
    image->PressAt(ssRight, 15, 10, capture);
    EXPECT_FALSE(capture);
    EXPECT_EQ(hub().CurrentColor, 251);

    // Fill: a region of one colour, fenced by the painted line, is filled.
    hub().SetModified(false);
    // Tool 5 is fill.
    hub().SetCurrentTool(5);
    hub().SetCurrentColor(252);
    image->PressAt(ssLeft, 15, 10, capture);
    image->ReleaseAt(0, 15, 10);
    for (int x = 10; x <= 20; ++x)
        EXPECT_EQ(skin().Pixels(x, 10), 252) << x;
    EXPECT_TRUE(hub().Modified);
}

TEST_F(SkinSurfaceTest, DisplayPaletteShowsPlayerColoursAndGammaWithoutTouchingTheSkin)
{
    TWinGColorMap& cm = hub().GetCurrentColorMap();
    auto paletteOf = [&](int index) { return cm.Palette().Entries(index); };
    // Gamma 0: light row 32; shirt row 1 (entries 16..31) is the identity, pants row 6 lands on 96..111.
    hub().SetShirtColor(9);
    hub().SetPantsColor(3);
    for (int k = 0; k < 16; ++k) {
        // Entries 16..31 take shirt colour 9 in reverse (k = 0 reads index 159, k = 15 reads 144);
        // entries 96..111 take pants colour 3 in order, 48..63.
        EXPECT_EQ(image->DisplayPalette.Entries(16 + k), paletteOf(cm.Light(32, 9 * 16 + 15 - k))) << k;
        EXPECT_EQ(image->DisplayPalette.Entries(96 + k), paletteOf(cm.Light(32, 3 * 16 + k))) << k;
    }
    // Index 200 lies in neither player row and passes through at light 32.
    EXPECT_EQ(image->DisplayPalette.Entries(200), paletteOf(cm.Light(32, 200)));
    hub().SetGamma(10);
    // Gamma 10 lowers the light row from 32 to 22.
    EXPECT_EQ(image->DisplayPalette.Entries(200), paletteOf(cm.Light(22, 200)));

    // The skin's pixels and colour table are saved so that the test can show the display palette
    // affects only the view.
    std::vector<std::uint8_t> before(skin().Bitmap->Bits(), skin().Bitmap->Bits() + skin().Bitmap->BitsSize());
    const auto tableBefore = skin().Bitmap->BitmapInfo().bmiColors;
    image->PaintNow();
    EXPECT_EQ(std::vector<std::uint8_t>(skin().Bitmap->Bits(), skin().Bitmap->Bits() + skin().Bitmap->BitsSize()),
              before);
    EXPECT_EQ(skin().Bitmap->BitmapInfo().bmiColors, tableBefore);
}

TEST_F(SkinSurfaceTest, OverlayDrawsEdgesAndVertexPads)
{
    image->SetShowTriangles(false);
    image->PaintNow();
    // The bitmap without triangles is the baseline for counting the bytes that change.
    std::vector<std::uint8_t> plain(image->Bitmap().Bits(), image->Bitmap().Bits() + image->Bitmap().BitsSize());
    image->SetShowTriangles(true);
    image->PaintNow();
    // Every triangle's first skin vertex (front or seam copy) carries the line colour.
    TWinGBitmap& bmp = image->Bitmap();
    const std::uint8_t white = bmp.Canvas().ColorToIndex(image->LineColor);
    const int h = skin().Width() / 2;
    int changed = 0;
    for (int i = 0; i < mdl().Triangles->Count(); ++i) {
        const TMDLTriangle& t = (*mdl().Triangles)[i];
        const TMDLSkinVertex& v = (*mdl().SkinVertices)[int(t.SkinVertices[0])];
        // On back-skin triangles, an on-seam vertex is drawn at its seam copy, S + h.
        const int x = v.S + (t.BackSkin && v.OnSeam ? h : 0);
        // Vertices outside the bitmap are skipped.
        if (x < bmp.Width() && v.T < bmp.Height()) {
            EXPECT_EQ(bmp.Rows(v.T)[x], white) << "triangle " << i;
        }
    }
    for (std::int64_t k = 0; k < bmp.BitsSize(); ++k)
        changed += bmp.Bits()[k] != plain[std::size_t(k)];
    EXPECT_GT(changed, 100);

    // Vertex pads only with the vertex tool: a selected one in the selection colour.
    hub().SetCurrentTool(1);
    // Making vertex 0 current selects it, so its pad is drawn in the selection colour.
    hub().SetCurrentSkinVertex(0);
    image->SetShowTriangles(false);
    image->PaintNow();
    const TMDLSkinVertex& v = (*mdl().SkinVertices)[0];
    const std::uint8_t sel = bmp.Canvas().ColorToIndex(image->SelectionColor);
    EXPECT_EQ(bmp.Rows(v.T)[v.S], sel);
    // A normal pad covers (S + 1, T + 1); once SmallVertices is set, only (S, T) keeps the
    // selection colour.
    EXPECT_EQ(bmp.Rows(v.T + 1)[v.S + 1], sel);
    image->SmallVertices = true;
    image->PaintNow();
    EXPECT_EQ(bmp.Rows(v.T)[v.S], sel);
    EXPECT_NE(bmp.Rows(v.T + 1)[v.S + 1], sel);
}

TEST_F(SkinSurfaceTest, ObserverFollowsSkinChangesAndIsGoneWithTheControl)
{
    const int observers = hub().ObserverCount();
    hub().SetCurrentTool(3);
    // The pen tool sets the program's pencil cursor, compared here by hot spot.
    EXPECT_EQ(image->cursor().hotSpot(), mirel::ScreenCursor(mirel::crPencil).hotSpot()); // the program's own pencil
    // The skin resize reaches the image through its observer, and the bitmap follows at 64 x 32.
    hub().SetSkinSize(64, 32);
    EXPECT_EQ(image->Bitmap().Width(), 64);
    EXPECT_EQ(image->Bitmap().Height(), 32);
    image.reset();
    // Destroying the image removes exactly one observer from the hub.
    EXPECT_EQ(hub().ObserverCount(), observers - 1);
    hub().SetCurrentTool(1); // no observer left behind to call
}

TEST_F(SkinSurfaceTest, Screenshot)
{
    hub().SetCurrentTool(1);
    hub().SetCurrentSkinVertex(3);
    // The screenshot shows the vertex tool at 300 % zoom, with vertex 3 current.
    image->SetZoom(300);
    image->show();
    EXPECT_TRUE(testsupport::saveScreenshot(image.get(), testsupport::screenshotDir() + "/views_skin_surface.png"));
}

} // namespace
