/*
 * Tests how the Qt paint panel and related helpers bring 8-bit palette-indexed pictures to screen,
 * and how the rasteriser library reports errors. TPaintPanel is checked for the order of its
 * resize and paint callbacks and for mouse mapping. BufferImage, CopyToCanvas and TDIBSection are
 * compared pixel by pixel against the palette's display colours, with pngtopnm as a second reader
 * of the saved PNG. TCanvasTarget lets a sizing handle draw through a QPainter. Tests that start
 * the rasteriser end with ShutDownSystem and SetRastelInitialised(false), so the next test starts
 * from a fresh state.
 */
#include "level-editor/common/draw/core/sizinghandle.h"
#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/draw/tests/draw_test_support.h"

#include "testsupport/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vantor;
using namespace drawtest;

namespace {

// qRgb makes the colour opaque, so the result compares directly with QImage::pixel on palette
// display colours.
QRgb rgbOf(const TRGB& c) { return qRgb(c.r, c.g, c.b); }

// Pixel colours of a PNG as a second reader (netpbm's pngtopnm, plain PPM) sees them.
std::string pnmPixels(const std::string& png, const std::vector<std::pair<int, int>>& points)
{
    std::string ppm;
    // A failure comes back as text instead of pixels, so the caller's string comparison fails and
    // shows the reason.
    if (testsupport::runProgram({"pngtopnm", "-plain", png}, &ppm) != 0)
        return "pngtopnm failed";
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    if (magic != "P3" || w <= 0 || h <= 0)
        return "not a plain PPM";
    std::vector<int> values(std::size_t(w) * h * 3);
    for (int& v : values)
        in >> v;
    std::string out;
    for (auto [x, y] : points) {
        // Offset of pixel (x, y) in the triples: for (131, 127) in a 132-wide image it is (127*132
        // + 131)*3 = 50685.
        std::size_t at = (std::size_t(y) * w + x) * 3;
        // One "r g b" line per point, the same format rgbLine writes, so the expected text is
        // built by concatenation.
        out += std::to_string(values[at]) + " " + std::to_string(values[at + 1]) + " " +
               std::to_string(values[at + 2]) + "\n";
    }
    return out;
}

std::string rgbLine(const TRGB& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
}

} // namespace

// The panel has the attribute set and background auto-fill off, so Qt does not erase the panel
// before OnPaint runs.
TEST(TPaintPanel, ReportsEverySizeChangeBeforeItPaintsAndErasesNothing)
{
    TPaintPanel panel;
    EXPECT_EQ(panel.width(), 196);
    EXPECT_EQ(panel.height(), 64);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(panel.autoFillBackground());
    std::vector<std::string> events;
    panel.OnResize = [&](TPaintPanel* sender) {
        EXPECT_EQ(sender, &panel);
        events.push_back("resize " + std::to_string(sender->width()));
    };
    panel.OnPaint = [&](TPaintPanel* sender, QPainter&) {
        EXPECT_EQ(sender, &panel);
        events.push_back("paint");
    };
    panel.resize(300, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Flushes the resize and paint events that are still queued after the expose, so the recorded
    // order is complete.
    QCoreApplication::processEvents();
    ASSERT_FALSE(events.empty());
    // The first recorded event must be the resize to 300, so OnResize fires before any OnPaint.
    EXPECT_EQ(events.front(), "resize 300");
    auto firstPaint = std::find(events.begin(), events.end(), "paint");
    ASSERT_NE(firstPaint, events.end());
    // A later resize while the panel is shown must be reported as well.
    panel.resize(320, 200);
    QCoreApplication::processEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "resize 320"), events.end());
}

TEST(TPaintPanel, MouseEventsCarryButtonKeysAndPosition)
{
    TPaintPanel panel;
    panel.resize(100, 100);
    std::vector<std::string> seen;
    panel.OnMouseDown = [&](TPaintPanel*, TMouseButton b, TShiftState s, int x, int y) {
        seen.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    };
    panel.OnMouseUp = [&](TPaintPanel*, TMouseButton b, TShiftState s, int x, int y) {
        seen.push_back("up " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    };
    QTest::mousePress(&panel, Qt::RightButton, Qt::ControlModifier, QPoint(5, 6));
    QTest::mouseRelease(&panel, Qt::RightButton, Qt::ControlModifier, QPoint(7, 8));
    ASSERT_EQ(seen.size(), 2u);
    // The right button arrives as button value 1, and ssRight also appears in the shift state
    // beside ssCtrl, on both press and release.
    EXPECT_EQ(seen[0], "down 1 " + std::to_string(ssCtrl | ssRight) + " 5,6");
    EXPECT_EQ(seen[1], "up 1 " + std::to_string(ssCtrl | ssRight) + " 7,8");
}

TEST(BufferImage, ShowsTheTopRowFirstWithThePaletteColours)
{
    // EnsureSize(130, 70) below gives 132 x 128, so index 131,127 is the last pixel of the bottom
    // row.
    TQPalette palette(quakeColours());
    TFastGraphBuffer buffer;
    buffer.SetPalette(&palette);
    buffer.EnsureSize(130, 70); // 132 x 128
    buffer.SetBackColor(0x000000);
    buffer.Clear();
    const TRGB a = palette.DisplayColors()[100], b = palette.DisplayColors()[200];
    // The colour is packed with red in the low byte and blue in bits 16-23, the order SetColor is
    // given everywhere in these tests.
    buffer.SetColor(a.r | (a.g << 8) | (std::uint32_t(a.b) << 16));
    // Both corners are included, so this fills a 2x2 block; that is why point (1, 1) is also
    // expected to show colour a.
    buffer.FillBox(0, 0, 1, 1);
    buffer.SetColor(b.r | (b.g << 8) | (std::uint32_t(b.b) << 16));
    buffer.FillBox(131, 127, 131, 127);
    QImage image = BufferImage(buffer);
    ASSERT_EQ(image.width(), 132);
    ASSERT_EQ(image.height(), 128);
    // With Format_Indexed8 each pixel holds a palette index, and pixel() returns the matching
    // colour table entry.
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.pixel(0, 0), rgbOf(a));
    EXPECT_EQ(image.pixel(131, 127), rgbOf(b));
    testsupport::TempDir dir;
    const std::string png = (dir / "buffer.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    // Only the cross-check below depends on pngtopnm. The Qt checks above have already run.
    SUITE_NEED_READER(testsupport::haveProgram("pngtopnm"), "pngtopnm (netpbm)");
    // (60, 60) is never drawn on, so it still holds the background index, read through
    // DisplayColors.
    EXPECT_EQ(pnmPixels(png, {{0, 0}, {1, 1}, {131, 127}, {60, 60}}),
              rgbLine(a) + rgbLine(a) + rgbLine(b) + rgbLine(palette.DisplayColors()[buffer.BackgroundColor()]));
}

TEST(BufferImage, PanelCopiesTheBufferInItsPaint)
{
    TQPalette palette(quakeColours());
    TFastGraphBuffer buffer;
    buffer.SetPalette(&palette);
    buffer.EnsureSize(200, 100);
    buffer.SetBackColor(0x000000);
    buffer.Clear();
    const TRGB c = palette.DisplayColors()[150];
    buffer.SetColor(c.r | (c.g << 8) | (std::uint32_t(c.b) << 16));
    buffer.MoveTo(0, 10);
    buffer.LineTo(199, 10);
    TPaintPanel panel;
    panel.resize(200, 100);
    // grab() renders the panel, so OnPaint runs and copies the buffer. The one-pixel line at row
    // 10 is checked against the background row just below it.
    panel.OnPaint = [&](TPaintPanel*, QPainter& canvas) { CopyToCanvas(buffer, canvas); };
    QImage shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixel(50, 10), rgbOf(c));
    EXPECT_EQ(shot.pixel(50, 11), rgbOf(palette.DisplayColors()[buffer.BackgroundColor()]));
    // Without a picture nothing is drawn and nothing fails.
    TFastGraphBuffer none;
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // A buffer that never got a picture must leave the white canvas unchanged.
    CopyToCanvas(none, p);
    p.end();
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(TDIBSection, ShowsItsFirstRowAtTheTopOneToOneOrStretched)
{
    TQPalette palette(quakeColours());
    TDIBSection section(&palette.DisplayColors(), 64, 32);
    EXPECT_EQ(section.RowStep(), 64);
    std::uint8_t* bits = section.FirstRow();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            bits[y * 64 + x] = y == 0 ? 100 : 200;
    QImage canvas(100, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // One-to-one at (10, 10) covers x 10..73 and y 10..41 (10+64-1, 10+32-1). The checks below
        // cover the last column and row and the pixels just outside them.
        section.Blt(p, 10, 10);
    }
    const QRgb top = rgbOf(palette.DisplayColors()[100]), rest = rgbOf(palette.DisplayColors()[200]);
    EXPECT_EQ(canvas.pixel(10, 10), top);
    EXPECT_EQ(canvas.pixel(73, 10), top);
    EXPECT_EQ(canvas.pixel(73, 41), rest);
    EXPECT_EQ(canvas.pixel(74, 41), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(73, 42), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(9, 9), qRgb(255, 255, 255));
    // Stretched: every pixel is one of the section's colours, never a blend.
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true); // the copy must still not blend
        // 93 x 47 is not a whole multiple of 64 x 32, so source rows and columns repeat unevenly.
        // Any blending would produce colours other than the two tested.
        section.Stretch(p, QRect(0, 0, 93, 47));
    }
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 93; ++x)
            ASSERT_TRUE(canvas.pixel(x, y) == top || canvas.pixel(x, y) == rest) << x << "," << y;
    EXPECT_EQ(canvas.pixel(50, 0), top);
    EXPECT_EQ(canvas.pixel(50, 46), rest);
    section.Clear();
    // After Clear the bits read as 0.
    EXPECT_EQ(section.FirstRow()[0], 0);
    // A null colour table with zero width throws, and so does a 2^20 by 2^20 section (2^40
    // pixels).
    EXPECT_THROW(TDIBSection(nullptr, 0, 5), Exception);
    EXPECT_THROW(TDIBSection(nullptr, 1 << 20, 1 << 20), Exception);
}

TEST(TCanvasTarget, SelectionBoxDrawsOnAWindowCanvas)
{
    // A minimal TQMovable that only gives the sizing handle an object to frame. Its drawing and
    // tree methods do nothing.
    class Brush : public TQMovable {
    public:
        TMovableKind Kind() const override { return TMovableKind::Brush; }
        void Draw(TCamera&, std::int32_t, TFastGraphBuffer&) override {}
        TTreeNodeRef* AddToTree(TObjectTree&, TTreeNodeRef*, bool) override { return nullptr; }
        bool CanMoveTo(const TQMovable*) const override { return true; }
    } brush;
    TCamera cam;
    cam.SetDivisor(10);
    cam.SetWidth(200);
    cam.SetHeight(200);
    // A parallel view from -y toward the origin on a 200 x 200 pane, so the box's centre projects
    // to about (100, 100).
    cam.SetPosition({0, -32768, 0});
    cam.LookAt({0, 0, 0});
    cam.SetParallelScale(1.0);
    cam.Update();
    TQSizingHandle box;
    box.SetObject(&brush);
    box.SetScale({100, 100, 100});
    box.SetShown(true);
    box.SetCamera(&cam);
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        TCanvasTarget target(p);
        box.DrawOn(target, cam, 0x00FFFF); // yellow
        // The handle under the pane centre must be picked first, because DrawActiveHandle draws
        // the handle that is currently active.
        ASSERT_TRUE(box.HandleAt(100, 100, 2));
        box.DrawActiveHandle(0x0000FF, target); // red over the centre
    }
    Vertex corner = box.WorldPoint(5);
    cam.Project(corner);
    EXPECT_EQ(canvas.pixel(corner.x, corner.y), qRgb(255, 255, 0));
    // Halfway between the corner's row and the centre row lies on the box's side edge.
    EXPECT_EQ(canvas.pixel(corner.x, (corner.y + 100) / 2), qRgb(255, 255, 0)); // the box's side
    EXPECT_EQ(canvas.pixel(100, 100), qRgb(255, 0, 0));
}

// Renders two textured boxes from the four panes' cameras into the shared buffer and writes
// them side by side as a PNG for a person to look at.
TEST(Demonstration, TexturedCubesFromTheFourCameras)
{
    TQPalette palette(quakeColours());
    TTextureList list(&palette);
    list.LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    ASSERT_GT(list.TextureCount(), 10);
    TFastGraphBuffer buffer;
    buffer.SetPalette(&palette);
    buffer.SetBackColor(0x302020);
    const int pane = 256;
    // The pane size is noted before RastelInitBuffer, so the buffer is sized to hold a 256 x 256
    // pane.
    RastelNotePaneSize(pane, pane);
    ASSERT_EQ(RastelInitBuffer(buffer), 1);

    struct View {
        const char* name;
        bool perspective;
        TVec3 from, to;
        int turn;
        double scale;
    } views[] = {
        {"top", false, {0, 0, 32768}, {0, 0, 0}, 180, 1.0},
        {"front", false, {0, -32768, 64}, {0, 0, 64}, 0, 1.0},
        {"side", false, {-32768, 0, 64}, {0, 0, 64}, 0, 1.0},
        {"iso", true, {-230, -170, 190}, {-20, -20, 50}, 0, 1.0},
    };
    const std::array<std::string, 6> big{"cr8_czg_1", "cr8_czg_2", "cr8_czg_3", "cr8_czg_4", "cr8_czg_5", "coffin1"};
    const std::array<std::string, 6> small{"dex_5", "dex_5", "can-o-jam", "can-o-jam", "eat_me", "eat_me"};
    QImage sheet(2 * pane, 2 * pane, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter out(&sheet);
    for (int i = 0; i < 4; ++i) {
        const View& v = views[i];
        TCamera cam;
        cam.SetPerspective(v.perspective);
        // Perspective views use divisor 2 and parallel views use 10, the same values aim() and the
        // sizing test use.
        cam.SetDivisor(v.perspective ? 2.0 : 10.0);
        cam.SetWidth(pane);
        cam.SetHeight(pane);
        cam.SetPosition(v.from);
        cam.LookAt(v.to);
        cam.Turn(v.turn);
        cam.SetParallelScale(v.scale);
        cam.Update();
        buffer.Clear();
        cam.DrawAxes(buffer, 1024, 0x008000, 0x00FFFF, 0xFF0000); // under the boxes
        RastelSystemSpeed(); // each view starts from a cleared depth buffer, as after a release
        InitNextFrame();
        // The far box first in the iso view, so that the near one must win the depth test.
        EXPECT_GT(drawTexturedBox(cam, list, {-64, -64, 0}, {64, 64, 128}, big), 0) << v.name;
        EXPECT_GT(drawTexturedBox(cam, list, {-150, -110, 0}, {-90, -50, 60}, small), 0) << v.name;
        // Only the pane-sized top-left part is taken, because the buffer is at least one pixel
        // larger than the pane on each side.
        QImage image = BufferImage(buffer).copy(0, 0, pane, pane);
        // Views are laid out in a 2 x 2 grid: i % 2 picks the column and i / 2 the row, so view 3
        // (iso) lands at (256, 256).
        out.drawImage(QPoint((i % 2) * pane, (i / 2) * pane), image);
        out.setPen(Qt::white);
        out.drawText(QPoint((i % 2) * pane + 4, (i / 2) * pane + 14), QString::fromLatin1(v.name));
        // Every view shows texels of the big box at its centre.
        Vertex centre = MakeVertex({0, 0, 64});
        // The top view looks straight down, so its check point is the centre of the box's top face
        // at z = 128, not the box's middle.
        if (i == 0)
            centre = MakeVertex({0, 0, 128});
        cam.Project(centre);
        EXPECT_NE(buffer.PixelAt(centre.x, centre.y), buffer.BackgroundColor()) << v.name;
    }
    out.end();
    QDir().mkpath(testsupport::screenshotDir());
    const QString png = testsupport::screenshotDir() + "/vdraw_textured_cubes.png";
    EXPECT_TRUE(sheet.save(png));
    ShutDownSystem();
    SetRastelInitialised(false);
}

// A record of the wrong size reaches the user as a message box from the program itself, with
// the library's caption and text and one OK button; drawing then goes on.
TEST(RastelMessages, WrongRecordSizeIsShownInAMessageBox)
{
    // The symbol the library uses to show messages must be resolvable in the running program;
    // otherwise no box could appear.
    ASSERT_NE(::dlsym(RTLD_DEFAULT, RASTEL_SHOW_MESSAGE_SYMBOL), nullptr);
    std::vector<std::uint8_t> pixels(64 * 64, 0);
    ASSERT_EQ(RastelInitSystem(pixels.data(), 64, 64), 1);

    struct Seen {
        QString title, text;
        int buttons = -1;
    };
    // The timer is armed before the draw call, because the call returns only after the box has
    // been answered. The checks run straight after it.
    auto closeNextBox = [](Seen& seen) {
        // Polled until the box is up, then answered with its OK button.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                seen.title = box->windowTitle();
                seen.text = box->text();
                seen.buttons = static_cast<int>(box->buttons().size());
                box->button(QMessageBox::Ok)->click();
                timer->stop();
                // Stopping and deleting the timer keeps it from answering a later box. Each call
                // to closeNextBox arms a new one.
                timer->deleteLater();
                return;
            }
        });
        timer->start(10);
    };

    Seen shaded;
    closeNextBox(shaded);
    DrawShadedPolygonData badShaded{};
    // 63 does not match sizeof(DrawShadedPolygonData), so the call rejects the record with -6 and
    // reports both sizes.
    badShaded.size = 63;
    EXPECT_EQ(DrawShadedPolygon(&badShaded), -6);
    EXPECT_EQ(shaded.title, "DrawShadedPolygon Error");
    EXPECT_EQ(shaded.text, QString("Invalid structure size.  Expected: %1.  Found: 63.")
                               .arg(static_cast<int>(sizeof(DrawShadedPolygonData))));
    EXPECT_EQ(shaded.buttons, 1);

    Seen textured;
    closeNextBox(textured);
    DrawTexturedPolygonData badTextured{};
    badTextured.size = 0;
    EXPECT_EQ(DrawTexturedPolygon(&badTextured), -6);
    EXPECT_EQ(textured.title, "DrawTexturedPolygon Error");
    EXPECT_EQ(textured.text, QString("Invalid structure size.  Expected: %1.  Found: 0.")
                                 .arg(static_cast<int>(sizeof(DrawTexturedPolygonData))));

    // The other calls stay silent.
    SystemSpeedData speed{};
    // No timer is armed here, so this wrong-size call is expected to return -6 without showing a
    // box.
    speed.size = 1;
    EXPECT_EQ(SystemSpeed(&speed), -6);
    // Resets the library and the initialised flag, so later tests start it afresh.
    ShutDownSystem();
    SetRastelInitialised(false);
}
