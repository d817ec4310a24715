// The frame pane as a window: a real model drawn where its geometry says, settings in the
// registry, playback on the animation thread, GIF recording read back by another reader,
// and a vertex dragged with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <string>

#include "mirel/prog/frame/qt/MdlFrame.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"
#include "platform/core/registry.h"

using namespace mirel;
using namespace orvik;

namespace {

// Points the registry at a private folder for the test's lifetime.
struct TPrivateConfig {
    testsupport::TempDir dir;
    // dir is declared first, so the folder exists before its path is put in XDG_CONFIG_HOME, and
    // it outlives config, which is destroyed first.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().string()};
};

// Shows a pane over its own editor and imports a fixture model; hub is declared before pane, so
// the editor exists when the pane's constructor gets its address and is destroyed after the pane.
struct TLoadedPane {
    explicit TLoadedPane(const std::string& fixture, int w = 320, int h = 240) : pane(nullptr, &hub)
    {
        pane.resize(w, h);
        pane.show();
        pane.Loaded();
        hub.ImportByFileName(testsupport::fixture(fixture).string());
        // Handles the events queued by showing and importing, so each test starts from a pane that
        // has taken them in.
        QApplication::processEvents();
    }
    TMDLEditor hub;
    TMDLFramePaintBox pane;
};

// A point outside the bitmap records a non-fatal failure and answers false, so the caller's own
// assertion fails too instead of reading past the rows.
bool isBackground(const TWinGBitmap& bmp, int x, int y)
{
    if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) {
        ADD_FAILURE() << "outside the bitmap: " << x << "," << y;
        return false;
    }
    // The bitmap holds palette indices, so the colour is looked up in its colour table before the
    // channels are compared with mid grey.
    const std::uint32_t q = bmp.ColorTableEntry(bmp.Rows(y)[x]);
    return QuadRed(q) == 128 && QuadGreen(q) == 128 && QuadBlue(q) == 128;
}

} // namespace

TEST(FramePane, DrawsArmorWhereItsGeometryLies)
{
    TLoadedPane t("mdl/armor.mdl");
    ASSERT_TRUE(t.hub.ModelUsable());
    TMDLFramePaintBox& p = t.pane;
    p.GroundPlane = false;
    p.SetShowSide(5); // top, orthographic
    p.UpdatePerspectiveScale(60); // the whole model in view
    p.ResetView();
    TWinGBitmap& bmp = p.Bitmap();
    ASSERT_EQ(bmp.Width(), 320);
    // Filled with the background first, so any pixel PaintSurface leaves untouched reads as
    // background below.
    bmp.Canvas().Brush.Color = clPaneBackground;
    bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
    p.PaintSurface(bmp);

    // Top view: bitmap x = cx + F y / D, y = cy + F x / D (worked out from the view rows).
    const TMDLFrame& frame = *t.hub.Model->Frames->Frames(0);
    // Pixels per model unit in the orthographic view; the lambda swaps axes, model y going to
    // screen x and model x to screen y.
    const double k = p.PerspectiveScale / p.Distance;
    auto screen = [&](const TMDLFrameVertex& v) {
        return std::pair{p.ViewCenterX + k * v.y, p.ViewCenterY + k * v.x};
    };
    // Screen bounding box of every vertex of frame 0.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < frame.VertexCount(); ++i) {
        const auto [x, y] = screen(frame.Vertex(i));
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Centred by the reset.
    EXPECT_NEAR((minX + maxX) / 2, bmp.Width() / 2.0, 2);
    EXPECT_NEAR((minY + maxY) / 2, bmp.Height() / 2.0, 2);
    // Outside the model's box: background all round.
    for (int y = 0; y < bmp.Height(); y += 7)
        for (int x = 0; x < bmp.Width(); x += 7)
            if (x < minX - 3 || x > maxX + 3 || y < minY - 3 || y > maxY + 3) {
                // Only every seventh pixel, and only those more than 3 pixels outside the box, so
                // rounding at the model's edge cannot fail the check.
                ASSERT_TRUE(isBackground(bmp, x, y)) << x << "," << y;
            }
    // Inside every large front-facing triangle (seen from above), its centroid is drawn.
    int checked = 0;
    const TMDLTriangleList& tris = *t.hub.Model->Triangles;
    for (int i = 0; i < tris.Count(); ++i) {
        std::pair<double, double> c[3];
        for (int j = 0; j < 3; ++j)
            c[j] = screen(frame.Vertex(int(tris[i].Vertices[j])));
        // The cross product is twice the signed screen area; with y pointing down a positive value
        // is clockwise. E.g. (0,0), (10,0), (0,10) gives 10*10 - 0*0 = 100 and is kept; under 60
        // (an area under 30 square pixels) is skipped.
        const double cross = (c[1].first - c[0].first) * (c[2].second - c[0].second) -
                             (c[1].second - c[0].second) * (c[2].first - c[0].first);
        if (cross < 60) // front faces are clockwise on screen; skip slivers
            continue;
        const int cx = int((c[0].first + c[1].first + c[2].first) / 3);
        const int cy = int((c[0].second + c[1].second + c[2].second) / 3);
        EXPECT_FALSE(isBackground(bmp, cx, cy)) << "triangle " << i;
        ++checked;
    }
    // At least six triangles must pass the filter, so the loop cannot succeed by checking nothing.
    EXPECT_GT(checked, 5);

    // Perspective view with ground plane, world origin and bounding box, kept only as a
    // screenshot; the check is that the save worked.
    p.SetShowSide(0);
    p.GroundPlane = true;
    p.WorldOrigin = true;
    p.BoundingBox = true;
    p.repaint();
    EXPECT_TRUE(testsupport::saveScreenshot(&p, testsupport::screenshotDir() + "/frame_pane_armor.png"));

    // Front view, wire frame, vertex tool with a few selected vertices.
    p.SetShowSide(1);
    p.ResetView();
    p.WireFrame = true;
    p.PaintMode = 1;
    // Marks the first 20 vertices selected through the frames' vertex info, so the screenshot
    // shows a selection under the vertex tool.
    for (int i = 0; i < 20; ++i)
        t.hub.Model->Frames->VertexInfo(i).Selected = 1;
    t.hub.SetCurrentTool(ToolVertex);
    p.repaint();
    EXPECT_TRUE(testsupport::saveScreenshot(&p, testsupport::screenshotDir() + "/frame_pane_armor_front.png"));
}

TEST(FramePane, SettingsByPaneNumber)
{
    // Settings go to a fresh folder, so the loop below reads defaults only.
    TPrivateConfig config;
    TMDLEditor hub;
    hub.NewModel();
    // Default view side expected for panes 0 to 3 when nothing is stored.
    const int sides[4] = {1, 4, 5, 0};
    for (int n = 0; n < 4; ++n) {
        TMDLFramePaintBox p(nullptr, &hub);
        p.PaneNumber = n;
        p.LoadSettings();
        EXPECT_EQ(p.ShowSide, sides[n]) << n;
        EXPECT_EQ(p.Resolution, 100);
        EXPECT_EQ(p.PaintMode, 2);
    }
    {
        // Saved from a pane destroyed before q loads, so the values can reach q only through the
        // registry.
        TMDLFramePaintBox p(nullptr, &hub);
        p.PaneNumber = 2;
        p.SetResolution(50);
        p.PaintMode = 0;
        p.SetShowSide(6);
        p.SaveSettings();
    }
    TMDLFramePaintBox q(nullptr, &hub);
    q.PaneNumber = 2;
    q.LoadSettings();
    EXPECT_EQ(q.Resolution, 50);
    EXPECT_EQ(q.PaintMode, 0);
    EXPECT_EQ(q.ShowSide, 6);
    // The bitmap follows the loaded resolution: the pane width at 50%, at least 4, rounded down to
    // a multiple of 4; e.g. a 250-pixel pane gives 125, then 124.
    EXPECT_EQ(q.Bitmap().Width(), std::max(4, q.width() * 50 / 100) / 4 * 4);
    // A damaged stored resolution does not make an empty bitmap.
    plat::RegistryKey(q.SettingsKey()).writeInteger("Resolution", 0);
    q.LoadSettings();
    EXPECT_EQ(q.Resolution, 10); // the frame editor's lowest
}

TEST(FramePane, PlaysTheSceneOnItsThread)
{
    TLoadedPane t("md2/faerie.md2", 160, 120);
    ASSERT_TRUE(t.hub.ModelUsable());
    // Frame 1 lies in a scene of several frames, whose first and last frames bound the playback
    // checked below.
    t.hub.SetCurrentFrame(1);
    const int first = t.hub.SceneFirstFrame, last = t.hub.SceneLastFrame;
    ASSERT_LT(first, last);
    TMDLFramePaintBox& p = t.pane;
    p.SetFrameRate(100);
    std::vector<int> shown;
    p.OnFrameChange = [&] { shown.push_back(p.DisplayFrame); };
    p.Play();
    ASSERT_TRUE(p.Playing());
    QElapsedTimer clock;
    clock.start();
    // qWait keeps the event loop running so ticks from the animation thread are delivered; gives
    // up after 5 s.
    while (shown.size() < 4 && clock.elapsed() < 5000)
        QTest::qWait(5);
    p.Stop();
    ASSERT_GE(shown.size(), 4u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], first + 1 + int(i)) << i;
    EXPECT_FALSE(p.Playing());
    // Stopping leaves the editor's current frame at the one last displayed.
    EXPECT_EQ(p.DisplayFrame, t.hub.CurrentFrameIndex);
    EXPECT_GT(p.PerformanceInfo.FramePaintingTime, -1);
}

TEST(FramePane, RecordsTheSceneAsALoopingGif)
{
    // Skipped unless python3 can import PIL, the second reader that checks the file.
    SUITE_NEED_READER(testsupport::runProgram({"/usr/bin/python3", "-c", "import PIL"}) == 0, "python3 with PIL");
    TLoadedPane t("md2/faerie.md2", 160, 120);
    t.hub.SetCurrentFrame(1);
    const int frames = t.hub.CurrentSceneFrameCount();
    ASSERT_GT(frames, 1);
    testsupport::TempDir dir;
    const auto file = dir / "scene.gif";
    // 20 frames per second is 50 ms a frame, the duration PIL reports.
    t.pane.Recorder.FrameRate = 20;
    t.pane.RecordAnimation(file.string());
    ASSERT_TRUE(std::filesystem::exists(file));
    // The recorder's in-memory GIF holds no images once the file is written.
    EXPECT_EQ(t.pane.Recorder.GifFile().ImageCount(), 0); // cleared afterwards
    std::string out;
    const int rc = testsupport::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
         "print(im.format, im.n_frames, im.info.get('loop'), im.info.get('duration'))",
         file.string()},
        &out);
    ASSERT_EQ(rc, 0) << out;
    // Format, one frame per scene frame, loop 0 (PIL's value for endless repeat) and 50 ms per
    // frame.
    EXPECT_EQ(out, "GIF " + std::to_string(frames) + " 0 50\n");
}

TEST(FramePane, RecordingOfADrawingThatTouchesEveryEdgeKeepsTheWholePane)
{
    // Skipped unless giftext, which prints the header of each GIF block, is available.
    SUITE_NEED_READER(testsupport::haveProgram("giftext"), "giftext");
    TLoadedPane t("mdl/armor.mdl", 320, 240);
    ASSERT_EQ(t.pane.Bitmap().Width(), 320);
    ASSERT_EQ(t.pane.Bitmap().Height(), 240);
    // Close enough, and centred, that the model overflows the pane on every side.
    t.pane.PerspectiveScale *= 12;
    const TMDLFrame& frame = *t.hub.Model->Frames->Frames(0);
    int minX, maxX, minY, maxY;
    // Recomputes the projected bounding box of frame 0 with the pane's own Project.
    auto extent = [&] {
        minX = minY = 1 << 30, maxX = maxY = -(1 << 30);
        for (int v = 0; v < frame.VertexCount(); ++v) {
            int sx, sy;
            float depth;
            t.pane.Project(frame.Vertex(v).x, frame.Vertex(v).y, frame.Vertex(v).z, sx, sy, depth);
            minX = std::min(minX, sx), maxX = std::max(maxX, sx), minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    };
    extent();
    // Shifts the view so the box centre lands on the pane centre (160, 120), then measures again
    // to confirm all four sides overflow.
    t.pane.ViewCenterX += 160 - (minX + maxX) / 2;
    t.pane.ViewCenterY += 120 - (minY + maxY) / 2;
    extent();
    ASSERT_LT(minX, 0);
    ASSERT_GT(maxX, 320);
    ASSERT_LT(minY, 0);
    ASSERT_GT(maxY, 240);
    TWinGBitmap drawn;
    drawn.SetSize(320, 240);
    TRect rect{0, 0, 0, 0};
    // The rectangle the recorder stores for this frame must be the whole pane, not the drawing's
    // larger extent.
    t.pane.RenderFrameForRecorder(0, drawn, rect);
    EXPECT_EQ(std::tuple(rect.Left, rect.Top, rect.Right, rect.Bottom), std::tuple(0, 0, 320, 240));

    testsupport::TempDir dir;
    const auto file = dir / "edges.gif";
    t.pane.RecordAnimation(file.string());
    std::string text;
    ASSERT_EQ(testsupport::runProgram({"giftext", file.string()}, &text), 0);
    // giftext must report a full-size screen and an image at the origin covering it.
    EXPECT_NE(text.find("Screen Size - Width = 320, Height = 240"), std::string::npos) << text;
    EXPECT_NE(text.find("Image Size - Left = 0, Top = 0, Width = 320, Height = 240"), std::string::npos) << text;
}

TEST(FramePane, MouseDragMovesTheVertex)
{
    TMDLEditor hub;
    hub.NewModel();
    TMDLFramePaintBox p(nullptr, &hub);
    p.resize(200, 160);
    p.show();
    p.Loaded();
    hub.Model->Frames->AddVertex(MakeVertex(0, 0, 0), 0);
    p.SetShowSide(5);
    // With the view centred on (100, 80), the origin vertex appears at that pixel in the top view.
    p.ViewCenterX = 100, p.ViewCenterY = 80;
    hub.SetCurrentTool(ToolVertex);
    EXPECT_EQ(p.CursorNumber(), 14);
    // Cleared so only the drag can set Modified.
    hub.SetModified(false);
    QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(100, 80));
    EXPECT_EQ(hub.CurrentVertexIndex, 0);
    // Dragging 20 pixels down moves the vertex along model x in the top view, by 20 / k units.
    QTest::mouseMove(&p, QPoint(100, 100));
    QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(100, 100));
    const double k = p.PerspectiveScale / p.Distance;
    const TMDLFrameVertex& v = hub.Model->Frames->Frames(0)->Vertex(0);
    // The move is snapped to tenths: with k = 2 the drag is 10 units, nearbyint(100) * 0.1 = 10.0.
    EXPECT_NEAR(v.x, std::nearbyint(20 / k / 0.1) * 0.1, 1e-4);
    EXPECT_TRUE(hub.Modified);
    // Over the vertex the hover cursor says it can be moved.
    QTest::mouseMove(&p, QPoint(100 + int(std::lround(k * v.y)), 80 + int(std::lround(k * v.x))));
    EXPECT_EQ(p.CursorNumber(), 15);
}

TEST(FramePane, RightClickOpensTheMenuButARightDragDoesNot)
{
    TMDLEditor hub;
    hub.NewModel();
    TMDLFramePaintBox p(nullptr, &hub);
    p.resize(200, 160);
    p.show();
    p.Loaded();
    QMenu menu;
    menu.addAction("Reset View");
    p.PopupMenu = &menu;
    hub.SetCurrentTool(ToolCamera);
    // Press, a 10-pixel move and a release elsewhere make a drag, so no menu opens.
    QTest::mousePress(&p, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseMove(&p, QPoint(60, 55));
    QTest::mouseRelease(&p, Qt::RightButton, {}, QPoint(60, 55));
    EXPECT_FALSE(menu.isVisible());
    // Press and release at one point make a click, which pops up the menu.
    QTest::mousePress(&p, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&p, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

// A file dragged from the desktop is the window's to handle (it opens a model, adds a skin):
// the pane takes none. Its DropFile merges a model at the point.
TEST(FramePane, DesktopDropsGoToTheWindowAndDropFileMergesAtThePoint)
{
    TLoadedPane t("mdl/armor.mdl", 200, 160);
    const int triangles = t.hub.Model->Triangles->Count();
    const int objects = t.hub.ObjectCount();
    EXPECT_FALSE(t.pane.acceptDrops());
    // Merging the same model at pane point (100, 80) doubles the triangle count and adds objects.
    t.pane.DropFile(testsupport::fixture("mdl/armor.mdl").string(), 100, 80);
    EXPECT_EQ(t.hub.Model->Triangles->Count(), 2 * triangles);
    EXPECT_GT(t.hub.ObjectCount(), objects);
}

TEST(FramePane, ViewLabelHiddenWhilePlaying)
{
    // Without a font family the label cannot be drawn, so the test is skipped.
    if (QFontDatabase::families().isEmpty())
        GTEST_SKIP() << "no fonts to draw the label with";
    TLoadedPane t("md2/faerie.md2", 200, 150);
    t.hub.SetCurrentFrame(1);
    TMDLFramePaintBox& p = t.pane;
    p.SetShowSide(1);
    // Counts pixels of the label colour (192, 192, 192) in the top-left area x 8-59, y 8-29 of a
    // fresh grab.
    auto labelPixels = [&] {
        const QImage img = p.grab().toImage();
        int n = 0;
        for (int y = 8; y < 30; ++y)
            for (int x = 8; x < 60; ++x)
                if (img.pixelColor(x, y) == QColor(192, 192, 192))
                    ++n;
        return n;
    };
    EXPECT_GT(labelPixels(), 10);
    p.SetFrameRate(1); // slow ticks: the grab below is what paints
    p.Play();
    // While playing, the grab shows no label pixels.
    EXPECT_EQ(labelPixels(), 0);
    p.Stop();
    EXPECT_GT(labelPixels(), 10);
}

TEST(FramePane, DestroyedWhilePlayingReceivesNoTick)
{
    TMDLEditor hub;
    hub.ImportByFileName(testsupport::fixture("md2/faerie.md2").string());
    hub.SetCurrentFrame(1);
    int ticks = 0;
    {
        // Held by a unique_ptr so it can be destroyed mid-playback at a chosen point.
        auto pane = std::make_unique<TMDLFramePaintBox>(nullptr, &hub);
        pane->resize(80, 60);
        pane->show();
        pane->OnFrameChange = [&] { ++ticks; };
        // 500 frames per second is a tick every 2 ms.
        pane->SetFrameRate(500);
        pane->Play();
        QElapsedTimer clock;
        clock.start();
        while (ticks < 2 && clock.elapsed() < 3000)
            QTest::qWait(2);
        pane.reset();
    }
    const int atDestruction = ticks;
    // At 500 frames per second a tick source still running would add about 25 ticks in these 50
    // ms.
    QTest::qWait(50);
    EXPECT_EQ(ticks, atDestruction);
    // Confirms playback was running before the pane was destroyed.
    EXPECT_GE(ticks, 2);
}
