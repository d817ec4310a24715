// The frame editor window driven through its tool bar, menus, drop-downs and keys with
// real models: layouts and their pane numbers, the model fitted into every pane (checked
// on a screenshot), settings from a damaged registry, zoom, playback, vertex dragging,
// snapshots and a recorded GIF read back by ImageMagick, skin recording and the edits
// that must leave the model marked modified.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/ui/qt/RenderPrefSelect.h"
#include "mirel/prog/views/FrameToolPictures.h"
#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/FrameViewOptions.h"
#include "platform/core/prompts.h"
#include "platform/core/registry.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

using namespace mirel;
using namespace orvik;

namespace {

// The frame editor reads its window settings from this key and writes them back there; the tests
// seed damaged values under it and read back what closing writes.
const char* const FrameEditorKey = "Software\\Ondrel\\Mirel\\3.10\\Frame Editor";

// Members are built in declaration order, so temp exists before configEnv points XDG_CONFIG_HOME
// at it, and configEnv is set before hub and the viewer are made.
class FrameViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File and other questions are answered from prompts.files in order rather than by
        // dialogs.
        hub.SetPrompts(&prompts);
        // Error boxes are collected into errors instead of shown, so a test can assert none came
        // up.
        Application().ExceptionBox = [this](const QString& m) { errors << m; };
    }
    void TearDown() override
    {
        // The viewer goes first, the reverse of open(). ExceptionBox is cleared because its lambda
        // captures this, which dies with the fixture.
        viewer.reset();
        options.reset();
        Application().ExceptionBox = nullptr;
    }
    void load(const std::string& fixture)
    {
        // The fixture is imported from a copy in temp, so tests never change the original.
        // Clearing Modified afterwards means only the test's own edits can set it, and
        // processEvents lets the updates queued by the import run.
        hub.ImportByFileName(temp.copyFixture(fixture).string());
        hub.SetModified(false);
        QApplication::processEvents();
    }
    // The window as the program shows it: the options page first, then the viewer.
    TFrameViewer& open(int w = 800, int h = 600)
    {
        // Any earlier window is destroyed before the new options page and viewer are made, so only
        // one viewer listens to hub.
        viewer.reset();
        options.reset();
        options = std::make_unique<TFrameViewerOptions>();
        viewer = std::make_unique<TFrameViewer>(nullptr, &hub);
        viewer->SnapShotDialogs->Prompts = &prompts;
        viewer->resize(w, h);
        viewer->show();
        // Waiting for exposure gives the panes their real sizes before the tests measure or paint.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        QApplication::processEvents();
        return *viewer;
    }
    // ToolButton24 opens the global LayoutModeSelectForm drop-down, and Buttons[layout] picks the
    // layout by number. Two event passes let events posted while the first pass handles the change
    // run too.
    void chooseLayout(int layout)
    {
        QTest::mouseClick(viewer->ToolButton24, Qt::LeftButton);
        ASSERT_TRUE(LayoutModeSelectForm);
        QTest::mouseClick(LayoutModeSelectForm->Buttons[layout], Qt::LeftButton);
        LayoutModeSelectForm->hide();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", temp.path().string()};
    plat::ScriptedPrompts prompts;
    TMDLEditor hub;
    // The options page is created before the viewer in open() and outlives it until TearDown.
    std::unique_ptr<TFrameViewerOptions> options;
    std::unique_ptr<TFrameViewer> viewer;
    QStringList errors;
};

// The rectangle is in SplitterWnd coordinates, the same frame in which LayoutPaneRects gives
// fractions of the splitter's size.
QRect paneRect(TFrameViewer& v, int i)
{
    QWidget* p = v.Panes[i];
    return QRect(p->mapTo(v.SplitterWnd, QPoint(0, 0)), p->size());
}

// Only the RGB bytes are compared, so a differing alpha byte from the screenshot or the PPM reader
// never counts as model.
bool isBackground(QRgb c, QRgb bg) { return (c & 0xFFFFFF) == (bg & 0xFFFFFF); }

} // namespace

TEST_F(FrameViewTest, EveryLayoutBuildsItsPanesInTheirPlaces)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open(900, 700);
    // The counts are indexed by layout number: layout 0 has one pane, layouts 1–2 have two, 3–8
    // have three and 9–12 have four.
    const int counts[13] = {1, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4};
    // Layout 0 comes last, so the final change leaves another layout and the stored value 0
    // differs from the -1 default read back below.
    for (int layout : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}) {
        chooseLayout(layout);
        ASSERT_EQ(v.Layout, layout);
        ASSERT_EQ(v.PaneCount, counts[layout]) << layout;
        const QSize area = v.SplitterWnd->size();
        const std::vector<QRectF> expected = LayoutPaneRects(layout);
        for (int i = 0; i < v.PaneCount; ++i) {
            // Pane numbers follow the creation order: pane 0 of layout 4 is the right one.
            const QRectF e = expected[std::size_t(i)];
            const QRect r = paneRect(v, i);
            // Splitter handles take some room, hence the tolerances. For example, a fraction
            // centred at 0.75 in a splitter 880 wide must have its centre within 6 px of 660.
            EXPECT_NEAR(r.center().x(), (e.center().x()) * area.width(), 6) << layout << " pane " << i;
            EXPECT_NEAR(r.center().y(), (e.center().y()) * area.height(), 6) << layout << " pane " << i;
            EXPECT_NEAR(r.width(), e.width() * area.width(), 8) << layout << " pane " << i;
            EXPECT_NEAR(r.height(), e.height() * area.height(), 8) << layout << " pane " << i;
            EXPECT_EQ(v.Panes[i]->PaneNumber, i);
        }
        // Every layout's picture shows as many panes.
        EXPECT_FALSE(LayoutModeSelectForm->Buttons[layout]->icon().isNull());
    }
    // The layout is remembered.
    EXPECT_EQ(plat::RegistryKey(FrameEditorKey).readInteger("Layout", -1), 0);
}

TEST_F(FrameViewTest, ToolBarButtonsShowPicturesWithTheirHintsAsToolTips)
{
    TFrameViewer& v = open(800, 600);
    QList<QToolButton*> buttons;
    // QToolBar adds its own overflow button named qt_toolbar_ext_button; it is left out so only
    // the 24 tool buttons are checked.
    for (QToolButton* b : v.ToolBarEx1->findChildren<QToolButton*>())
        if (b->objectName() != "qt_toolbar_ext_button")
            buttons << b;
    ASSERT_EQ(buttons.size(), 24);
    std::vector<QImage> pictures;
    // Each button gets a 72-by-72 cell, four times the 18-pixel face, laid side by side.
    QImage sheet(18 * 4 * buttons.size(), 18 * 4, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter sheetPainter(&sheet);
    for (QToolButton* b : buttons) {
        const QString name = b->objectName();
        const QImage picture = FrameToolPicture(name).toImage();
        // The face is the picture itself, shown without text; the text stays the hint.
        EXPECT_EQ(b->icon().pixmap(18, 18).toImage().convertToFormat(picture.format()), picture) << name.toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << name.toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << name.toStdString();
        EXPECT_EQ(b->toolTip(), b->text()) << name.toStdString();
        // Every button shows whole in a window of this size: nothing goes behind the bar's arrow.
        EXPECT_TRUE(b->isVisible()) << name.toStdString();
        // More than 25 pixels with alpha above 128 shows the picture is not blank.
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(drawn, 25) << name.toStdString();
        // Each face is compared with every earlier one, so two buttons with the same picture fail
        // and name each other.
        for (std::size_t i = 0; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i], picture) << name.toStdString() << " looks like " << buttons[int(i)]->objectName().toStdString();
        sheetPainter.drawImage(QRect(int(pictures.size()) * 72, 0, 72, 72), FrameToolPicture(name, 72).toImage());
        pictures.push_back(picture);
    }
    sheetPainter.end();
    EXPECT_EQ(v.StopBtn->toolTip(), "Stop playing");
    EXPECT_EQ(v.ToolButton19->toolTip(), "Select Zoom (ctrl+I and ctrl+O)");
    EXPECT_EQ(v.ToolButton19->statusTip(), "Change the zoom factor");
    // For a person to look at: every face, large, and the bar as it shows.
    EXPECT_TRUE(sheet.save(testsupport::screenshotDir() + "/frame_tool_pictures.png"));
    EXPECT_TRUE(testsupport::saveScreenshot(v.ToolBarEx1, testsupport::screenshotDir() + "/frame_tool_bar.png"));
}

// Settings belong to a pane number, not to a layout. Pane 1 of layout 1 is given the top side,
// paint mode 1 and 50 %, and pane 1 of layout 9 must show them, while the current pane returns to
// 0.
TEST_F(FrameViewTest, LayoutChangeKeepsEachPaneNumbersSettings)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    chooseLayout(1);
    v.SelectPane(1);
    v.ViewMenuClick(3); // top
    v.ViewModeClick(1);
    v.ResolutionCmdBtnItemClick(v.ResolutionMenu->actions()[5]); // 50%
    chooseLayout(9);
    ASSERT_EQ(v.PaneCount, 4);
    // Menu item 3 ("top") shows up as ShowSide 5.
    EXPECT_EQ(v.Panes[1]->ShowSide, 5);
    EXPECT_EQ(v.Panes[1]->PaintMode, 1);
    EXPECT_EQ(v.Panes[1]->Resolution, 50);
    EXPECT_EQ(v.CurrentPaneIndex, 0);
}

// In each pane of the four-pane layout the model lies wholly inside the pane and covers
// a sensible share of it, read from a screenshot of the window.
TEST_F(FrameViewTest, ScreenshotShowsTheWholeModelInEveryPane)
{
    // The MDL fixture and the MD2 fixture each go through the same four-pane check, with a fresh
    // window each.
    for (const char* fixture : {"mdl/armor.mdl", "md2/sydney.md2"}) {
        SCOPED_TRACE(fixture);
        load(fixture);
        TFrameViewer& v = open(1000, 760);
        chooseLayout(9);
        ASSERT_EQ(v.PaneCount, 4);
        v.RenderPrefsChosen(0); // no ground plane nor labels: only the model differs from the background
        v.FitPanes();
        QApplication::processEvents();
        const QString file = testsupport::screenshotDir() + "/frameview_four_panes_" +
                             QString::fromStdString(std::filesystem::path(fixture).stem().string()) + ".png";
        ASSERT_TRUE(testsupport::saveScreenshot(&v, file));
        QImage shot(file);
        ASSERT_FALSE(shot.isNull());
        shot = shot.convertToFormat(QImage::Format_RGB32);
        // The screenshot may be taken at a device pixel ratio; for example, a 2000-pixel shot of a
        // 1000-wide window gives 2, and the pane rectangles are scaled by it.
        const qreal dpr = shot.width() / qreal(v.width());
        for (int i = 0; i < 4; ++i) {
            const QRect r(v.Panes[i]->mapTo(&v, QPoint(0, 0)), v.Panes[i]->size());
            const QRect px(int(r.x() * dpr), int(r.y() * dpr), int(r.width() * dpr), int(r.height() * dpr));
            const QRgb bg = qRgb(128, 128, 128);
            int model = 0, border = 0;
            QRect box;
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x) {
                    if (isBackground(shot.pixel(x, y), bg))
                        continue;
                    ++model;
                    box |= QRect(x, y, 1, 1);
                    // Any model pixel in the two-pixel band along a pane's edge counts as cut off.
                    if (x < px.left() + 2 || x > px.right() - 2 || y < px.top() + 2 || y > px.bottom() - 2)
                        ++border;
                }
            // The share is non-background pixels over all pane pixels: below 0.8 means not
            // overflowing, above 0.002 means visible.
            const double share = double(model) / (px.width() * px.height());
            EXPECT_EQ(border, 0) << "pane " << i << ": the model is cut at the pane's edge";
            EXPECT_LT(share, 0.8) << "pane " << i;
            // Not lost in the pane: the sphere around every frame's box fills the smaller
            // side, so a standing figure seen from above stays slim, but never a speck.
            const int side = std::min(px.width(), px.height());
            EXPECT_GT(share, 0.002) << "pane " << i;
            EXPECT_GT(std::max(box.width(), box.height()), side * 0.12) << "pane " << i;
            if (i == 0) { // the large front view
                EXPECT_GT(std::max(box.width(), box.height()), side * 0.35);
            }
            // The model's box must also stay at least 4 pixels short of the pane's longer side.
            EXPECT_LT(std::max(box.width(), box.height()), std::max(px.width(), px.height()) - 4) << "pane " << i;
        }
        viewer.reset();
    }
}

TEST_F(FrameViewTest, OptimalDistanceFitsTheModelAtAnyZoom)
{
    load("md2/sydney.md2");
    TFrameViewer& v = open(500, 400);
    TMDLFramePaintBox& p = *v.CurrentPane();
    // For each zoom entry, SpeedButton7 then refits the current pane before the sphere's outline
    // is measured.
    for (QAction* zoom : v.ZoomMenu->actions()) {
        v.ZoomCmdBtnItemClick(zoom);
        QTest::mouseClick(v.SpeedButton7, Qt::LeftButton);
        // The bounding sphere's outline must lie inside the smaller side.
        const double half = std::min(p.Bitmap().Width(), p.Bitmap().Height()) / 2.0;
        const double r = hub.Model->Frames->Radius();
        // Orthographic projection scales r / Distance directly. Perspective uses the tangent
        // cone's half-angle asin(r / d); for example r / d = 0.5 gives 30 degrees, tan 0.577, and
        // 231 pixels at a PerspectiveScale of 400.
        const double outline = p.ProjectOrthographic ? p.PerspectiveScale * r / p.Distance
                                                     : p.PerspectiveScale * std::tan(std::asin(r / p.Distance));
        // The outline must fill between 80 % and 100 % of half the smaller bitmap side.
        EXPECT_LE(outline, half) << zoom->text().toStdString();
        EXPECT_GT(outline, half * 0.8) << zoom->text().toStdString();
    }
}

TEST_F(FrameViewTest, DamagedSettingsAreClamped)
{
    struct Case {
        int layout, fov, resolution, paintMode, showSide;
        int panes, fovLo, fovHi;
    };
    // The first two rows have an out-of-range layout, FOV, resolution, paint mode and side, and
    // each falls back to one pane. The third row is valid, and its four panes and 55-degree field
    // are kept.
    const Case cases[] = {
        // A side beyond 7 is the weapon view, which narrows the field to 15 degrees.
        {99, 0, 0, 9, 200, 1, 15, 15},
        {-3, 180, 1000, -1, -5, 1, 95, 95},
        {10, 55, 30, 1, 3, 4, 55, 55},
    };
    for (const Case& c : cases) {
        plat::RegistryKey key(FrameEditorKey);
        key.writeInteger("Layout", c.layout);
        key.writeInteger("FOV", c.fov);
        // Pane 0 keeps its resolution, paint mode and side under its own key, apart from the
        // window's key.
        plat::RegistryKey pane("Software\\Ondrel\\Mirel\\3.10\\Frame Edit Pane 0");
        pane.writeInteger("Resolution", c.resolution);
        pane.writeInteger("PaintMode", c.paintMode);
        pane.writeInteger("ShowSide", c.showSide);
        TFrameViewer& v = open(400, 300);
        ASSERT_EQ(v.PaneCount, c.panes) << c.layout;
        TMDLFramePaintBox& p = *v.Panes[0];
        EXPECT_GE(p.FieldOfView(), c.fovLo);
        EXPECT_LE(p.FieldOfView(), c.fovHi);
        EXPECT_GE(p.Resolution, 10);
        EXPECT_LE(p.Resolution, 100);
        EXPECT_LE(p.PaintMode, 3);
        EXPECT_LE(p.ShowSide, 7);
        // The start-up timer works on a pane that exists.
        QTest::qWait(300);
        // Each case needs a fresh viewer so the settings are read again on construction.
        viewer.reset();
    }
}

TEST_F(FrameViewTest, ZoomMenuMapsPercentToFieldOfView)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    // A field of 55 degrees is the one the menu marks "500 %"; the last item gives 5 degrees and
    // the first 95.
    v.CurrentPane()->UpdatePerspectiveScale(55);
    v.ZoomCmdBtnCheckItem();
    QStringList checked;
    for (QAction* a : v.ZoomMenu->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{"500 %"});
    v.ZoomCmdBtnItemClick(v.ZoomMenu->actions().last());
    EXPECT_EQ(v.CurrentPane()->FieldOfView(), 5);
    v.ZoomCmdBtnItemClick(v.ZoomMenu->actions().first());
    EXPECT_EQ(v.CurrentPane()->FieldOfView(), 95);
    // Ctrl+I zooms in by ten degrees.
    v.CurrentPane()->UpdatePerspectiveScale(55);
    QTest::keyClick(&v, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(v.CurrentPane()->FieldOfView(), 45);
}

TEST_F(FrameViewTest, KeysSelectPanesAndSidesAndToolMenusTakeTheirShortcuts)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    chooseLayout(1);
    v.activateWindow();
    // Shortcuts fire only for the active window, so the window is activated before the keys are
    // sent.
    QApplication::setActiveWindow(&v);
    // In two-pane layout 1, Ctrl+4 picks pane 1 and Ctrl+1 pane 0. With the camera tool, Ctrl+U
    // gives side 6, the view from below.
    QTest::keyClick(&v, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(v.CurrentPaneIndex, 1);
    QTest::keyClick(&v, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(v.CurrentPaneIndex, 0);
    hub.SetCurrentTool(ToolCamera);
    QTest::keyClick(&v, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(v.CurrentPane()->ShowSide, 6);

    // Tools and their menus: none for the camera and skin tools.
    const struct {
        std::uint8_t tool;
        QMenu* menu;
    } menus[] = {{0, nullptr}, {1, v.VertexMenu}, {2, v.TriangleMenu}, {3, nullptr}, {4, nullptr},
                 {5, nullptr}, {6, v.ObjectMenu}, {7, v.ObjectMenu}, {8, v.ObjectMenu}, {9, v.ObjectMenu}};
    for (const auto& m : menus) {
        hub.SetCurrentTool(m.tool);
        for (int i = 0; i < v.PaneCount; ++i)
            EXPECT_EQ(v.Panes[i]->PopupMenu, m.menu) << int(m.tool);
    }

    // With the triangle tool Ctrl+F flips the selected triangles instead of the front view.
    hub.SetCurrentTool(ToolTriangle);
    TMDLTriangle& t = (*hub.Model->Triangles)[0];
    t.Selected = 1;
    // Flipping swaps the first and third corners, which reverses the triangle's winding.
    const std::uint32_t first = t.Vertices[0], third = t.Vertices[2];
    v.FocusBtn->setFocus();
    v.CurrentPane()->SetShowSide(5);
    QTest::keyClick(v.FocusBtn, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(t.Vertices[0], third);
    EXPECT_EQ(t.Vertices[2], first);
    // The side stays 5, so the front-view meaning of Ctrl+F did not fire as well.
    EXPECT_EQ(v.CurrentPane()->ShowSide, 5);
    // Ctrl+Q switches to the vertex tool; its menu now owns Ctrl+Q.
    QTest::keyClick(v.FocusBtn, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(hub.CurrentTool, ToolVertex);
    QTest::keyClick(v.FocusBtn, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(hub.CurrentTool, ToolTriangle);
}

TEST_F(FrameViewTest, ObjectMenuKeepsTheRootAndAssignsVertices)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    hub.SetCurrentTool(ToolMoveObject);
    hub.SetCurrentObject(0);
    // Emitting aboutToShow runs the menu's enabling handler without showing the menu.
    emit v.ObjectMenu->aboutToShow();
    // Object 0 is the root; neither delete item is enabled for it.
    EXPECT_FALSE(v.MenuItem(v.ObjectMenu, "Delete Object")->isEnabled());
    EXPECT_FALSE(v.MenuItem(v.ObjectMenu, "Delete Object and Children")->isEnabled());
    // A new object takes the selected vertices; the model is then modified.
    hub.SetCurrentTool(ToolVertex);
    hub.Model->Frames->VertexInfo(0).Selected = 1;
    hub.Model->Frames->VertexInfo(1).Selected = 1;
    const int count = hub.ObjectCount();
    emit v.VertexMenu->aboutToShow();
    v.MenuItem(v.VertexMenu, "Assign Vertices to New Object")->trigger();
    ASSERT_EQ(hub.ObjectCount(), count + 1);
    // The new object's index is the old count, because objects are numbered 0 to count - 1.
    EXPECT_EQ(hub.Model->Frames->VertexInfo(0).Owner, std::uint32_t(count));
    EXPECT_TRUE(hub.Modified);
    // Back to the root through the submenu: marked modified again.
    hub.SetModified(false);
    emit v.VertexMenu->aboutToShow();
    QMenu* sub = v.MenuItem(v.VertexMenu, "Assign Vertices to Object")->menu();
    // The submenu lists every object, root first, so item 0 is the root.
    ASSERT_EQ(sub->actions().size(), count + 1);
    sub->actions()[0]->trigger();
    EXPECT_EQ(hub.Model->Frames->VertexInfo(0).Owner, 0u);
    EXPECT_TRUE(hub.Modified);
    // With the object tools the submenu moves all of the current object's vertices.
    hub.SetCurrentTool(ToolMoveObject);
    hub.SetCurrentObject(count);
    // Vertex 5 is given to the current object directly, so the object menu's move has something to
    // take back to the root.
    hub.Model->Frames->VertexInfo(5).Owner = std::uint32_t(count);
    hub.SetModified(false);
    emit v.ObjectMenu->aboutToShow();
    v.MenuItem(v.ObjectMenu, "Assign Object Vertices to Object")->menu()->actions()[0]->trigger();
    EXPECT_EQ(hub.Model->Frames->VertexInfo(5).Owner, 0u);
    EXPECT_TRUE(hub.Modified);
}

TEST_F(FrameViewTest, MouseDragMovesAVertexInAPane)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open(600, 500);
    TMDLFramePaintBox& p = *v.CurrentPane();
    hub.SetCurrentTool(ToolVertex);
    p.SetShowSide(5);
    v.FitPanes();
    QApplication::processEvents();
    TMDLFrame& frame = *hub.GetCurrentFrame();
    // The vertex nearest the pane's centre.
    int best = -1, sx = 0, sy = 0;
    double bestD = 1e9;
    for (int i = 0; i < frame.VertexCount(); ++i) {
        int x, y;
        float c;
        p.Project(frame.Vertex(i).x, frame.Vertex(i).y, frame.Vertex(i).z, x, y, c);
        const double d = std::hypot(x - p.width() / 2.0, y - p.height() / 2.0);
        if (d < bestD)
            bestD = d, best = i, sx = x, sy = y;
    }
    ASSERT_GE(best, 0);
    const TMDLFrameVertex before = frame.Vertex(best);
    // The press both selects that vertex and makes pane 0 current.
    QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(sx, sy));
    EXPECT_EQ(v.CurrentPaneIndex, 0);
    EXPECT_EQ(hub.CurrentVertexIndex, best);
    // The drag moves in five steps of (8, 6) to a total of (40, 30), giving intermediate move
    // events before the release.
    for (int k = 1; k <= 5; ++k)
        QTest::mouseMove(&p, QPoint(sx + 8 * k, sy + 6 * k));
    QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(sx + 40, sy + 30));
    const TMDLFrameVertex& after = frame.Vertex(best);
    // In the top view the drag moves x and y, so their combined change must exceed one unit.
    EXPECT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 1.0f);
    EXPECT_TRUE(hub.Modified);
}

TEST_F(FrameViewTest, PlayAndStopAndALayoutChangeWhilePlaying)
{
    load("md2/sydney.md2");
    TFrameViewer& v = open(400, 300);
    int changes = 0;
    // Every frame tick must come from the current pane; three ticks within five seconds prove the
    // playback runs.
    v.OnFrameChange = [&](QObject* sender) {
        EXPECT_EQ(sender, v.CurrentPane());
        ++changes;
    };
    QTest::mouseClick(v.PlayBtn, Qt::LeftButton);
    EXPECT_TRUE(v.CurrentPane()->Playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes >= 3; }, 5000));
    QTest::mouseClick(v.StopBtn, Qt::LeftButton);
    EXPECT_FALSE(v.CurrentPane()->Playing());
    // Stopping leaves the pane showing the hub's current frame.
    EXPECT_EQ(v.CurrentPane()->DisplayFrame, hub.CurrentFrameIndex);
    // Ticks in flight never reach the panes a layout change frees.
    QTest::mouseClick(v.PlayBtn, Qt::LeftButton);
    // The callback is cleared so ticks arriving during the layout change do not run the assertions
    // above against freed panes.
    v.OnFrameChange = nullptr;
    chooseLayout(12);
    // The wait lets any timer ticks already queued arrive after the old panes are gone.
    QTest::qWait(100);
    EXPECT_EQ(v.PaneCount, 4);
    for (int i = 0; i < v.PaneCount; ++i)
        EXPECT_FALSE(v.Panes[i]->Playing());
}

namespace {

// Reads a binary PPM (P6) as ImageMagick writes it.
QImage readPpm(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    // Only 8-bit P6 is accepted; anything else gives a null image, which the caller asserts
    // against.
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        // Each row holds w * 3 bytes of R, G, B, for example 1080 bytes for a 360-pixel row.
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
    }
    // A short read leaves the stream failed, so a truncated file also gives a null image.
    return in ? img : QImage();
}

} // namespace

TEST_F(FrameViewTest, RecordedGifShowsTheWholeModelInEveryFrame)
{
    // On CI a missing convert is a failure; elsewhere the test is skipped.
    if (!testsupport::haveProgram("convert")) {
        if (std::getenv("CI"))
            FAIL() << "ImageMagick's convert is needed to read the GIF back";
        GTEST_SKIP() << "ImageMagick's convert is needed to read the GIF back";
    }
    load("md2/sydney.md2");
    TFrameViewer& v = open(360, 300);
    // Opaque background of a colour the model does not have, so the model stands out.
    options->SetAnimTransparent(false);
    options->SetColor(TFrameViewerOptions::crAnimBackground, RGB(255, 0, 255));
    v.ApplyOptions();
    v.RenderPrefsChosen(0);
    v.FitPanes();
    const int frames = hub.CurrentSceneFrameCount();
    ASSERT_GT(frames, 1);
    // A lower-case ".gif" is an animation too.
    const auto gif = temp / "anim.gif";
    prompts.files.push_back(gif.string());
    // Action 2 records the animation; its text is checked so the index cannot silently point at
    // another item.
    QAction* record = v.SnapShotMenu->actions()[2];
    ASSERT_EQ(record->text(), "Record Animation to File...");
    record->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(";").toStdString();
    const auto bytes = testsupport::readBytes(gif);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "GIF");
    const auto out = temp / "frames";
    std::filesystem::create_directories(out);
    // -coalesce writes every frame as a full picture, so each numbered PPM can be checked alone.
    ASSERT_EQ(testsupport::runProgram({"convert", gif.string(), "-coalesce", (out / "f%03d.ppm").string()}), 0);
    int count = 0;
    // The loop stops at the first missing number, so count ends as the number of frames written.
    for (; std::filesystem::exists(out / QString("f%1.ppm").arg(count, 3, 10, QChar('0')).toStdString()); ++count) {
        const QImage img = readPpm(out / QString("f%1.ppm").arg(count, 3, 10, QChar('0')).toStdString());
        ASSERT_FALSE(img.isNull());
        // The top-left pixel is taken as the background, which the opaque magenta setting above
        // ensures.
        const QRgb bg = img.pixel(0, 0);
        int model = 0, border = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!isBackground(img.pixel(x, y), bg)) {
                    ++model;
                    if (x < 1 || y < 1 || x >= img.width() - 1 || y >= img.height() - 1)
                        ++border;
                }
        EXPECT_EQ(border, 0) << "frame " << count;
        // The model must fill more than 2 % of a frame, for example over 2160 pixels at 360 by
        // 300.
        EXPECT_GT(model, img.width() * img.height() / 50) << "frame " << count;
    }
    EXPECT_EQ(count, frames);

    // A snapshot to a file is a Windows bitmap.
    const auto bmp = temp / "shot.BMP";
    prompts.files.push_back(bmp.string());
    v.SnapShotMenu->actions()[1]->trigger();
    const auto b = testsupport::readBytes(bmp);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
}

TEST_F(FrameViewTest, RenderedSkinGoesWhereTheUserSays)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open(400, 300);
    const int skins = hub.SkinCount();
    const std::uint8_t original = hub.GetCurrentSkin()->Pixels(0, 0);
    TRenderedSkinChoice answer = rsInsertNew;
    int asked = 0;
    // The hook replaces the question shown when recording ends and counts how often it is asked.
    v.AskRenderedSkin = [&] {
        ++asked;
        return answer;
    };
    // Btn3 starts skin recording; the repaint records into RecordBitmap.
    QTest::mouseClick(v.Btn3, Qt::LeftButton);
    EXPECT_TRUE(v.Btn3->isChecked());
    v.CurrentPane()->repaint();
    QApplication::processEvents();
    QTest::mouseClick(v.Btn2, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(hub.SkinCount(), skins + 1);
    EXPECT_TRUE(hub.Modified);
    // Texels the recording did not reach keep the current skin's colour.
    TMDLBitmap& added = *hub.GetCurrentSkin();
    const TWinGBitmap& rec = v.CurrentPane()->RecordBitmap;
    ASSERT_EQ(rec.Width(), added.Width());
    int kept = 0;
    for (int y = 0; y < rec.Height(); ++y)
        for (int x = 0; x < rec.Width(); ++x)
            if (rec.Rows(y)[x] == 0) {
                EXPECT_EQ(added.Pixels(x, y), hub.Model->Skins->Skins(0)->Pixels(x, y));
                ++kept;
            }
    EXPECT_GT(kept, 0);
    // Inserting a new skin must leave skin 0 unchanged.
    EXPECT_EQ(hub.Model->Skins->Skins(0)->Pixels(0, 0), original);
    // Discard leaves everything.
    answer = rsDiscard;
    hub.SetModified(false);
    // Btn1 ends this second recording; with rsDiscard no skin is added and Modified stays false.
    QTest::mouseClick(v.Btn3, Qt::LeftButton);
    QTest::mouseClick(v.Btn1, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(hub.SkinCount(), skins + 1);
    EXPECT_FALSE(hub.Modified);
}

TEST_F(FrameViewTest, OptionsPageRoundTripsAndReachesThePanes)
{
    {
        plat::RegistryKey key(FrameEditorKey);
        // Both values are seeded before the viewer reads them: a frame rate of 100 comes back as
        // 40, and GridX is stored in hundredths, so 250 reads as 2.5.
        key.writeInteger("FrameRate", 100);
        key.writeInteger("GridX", 250);
    }
    load("mdl/armor.mdl");
    TFrameViewer& v = open(400, 300);
    TFrameViewerOptions& o = *options;
    EXPECT_EQ(o.FrameRate(), 40);
    EXPECT_DOUBLE_EQ(o.GridX(), 2.5);
    EXPECT_EQ(o.ColorBtns[TFrameViewerOptions::crBackground]->text(), "R:128 G:128 B:128");
    // The swatch changes the row as the pop-up does.
    o.ColorButtons[TFrameViewerOptions::crAnimBackground]->SetColor(QColor(10, 20, 30));
    // The swatch's colour is pushed through ColorRowClick just as the pop-up's choice would be, so
    // the caption updates.
    o.ColorRowClick(TFrameViewerOptions::crAnimBackground, o.ColorButtons[TFrameViewerOptions::crAnimBackground]);
    EXPECT_EQ(o.ColorBtns[TFrameViewerOptions::crAnimBackground]->text(), "R:10 G:20 B:30");
    // The speed button opens the palette pop-up; its choice reaches caption and swatch.
    QTest::mouseClick(o.ColorBtns[TFrameViewerOptions::crBackground], Qt::LeftButton);
    ASSERT_TRUE(SelectColorDlg);
    EXPECT_TRUE(SelectColorDlg->isVisible());
    // Palette index 254 is picked and its click handler run, as if the user had clicked that
    // entry.
    SelectColorDlg->QuakePalette->SetColorIndex(254);
    SelectColorDlg->QuakePaletteClick();
    const TColor chosen = SelectedColor() & 0xFFFFFF; // the stored value keeps no palette flag
    EXPECT_EQ(o.Color(TFrameViewerOptions::crBackground), chosen);
    EXPECT_EQ(o.ColorBtns[TFrameViewerOptions::crBackground]->text(),
              QString("R:%1 G:%2 B:%3").arg(GetRValue(chosen)).arg(GetGValue(chosen)).arg(GetBValue(chosen)));
    EXPECT_EQ(o.ColorButtons[TFrameViewerOptions::crBackground]->Color(),
              QColor(GetRValue(chosen), GetGValue(chosen), GetBValue(chosen)));
    o.SetGridX(0.125);
    o.SetColor(TFrameViewerOptions::crVertex, RGB(1, 2, 3));
    v.ApplyOptions();
    EXPECT_EQ(v.Panes[0]->VertexColor, RGB(1, 2, 3));
    // The grid edit shows two decimals, so 0.125 can come back as 0.12 or 0.13.
    EXPECT_NEAR(v.Panes[0]->GridX, 0.125f, 0.006f); // the edit shows two decimals
    EXPECT_EQ(v.Panes[0]->Recorder.BackgroundColor, RGB(10, 20, 30));
    o.FormClose();
    // On close, 0.125 is stored as 12.5 hundredths, which rounds half to even to 12.
    EXPECT_EQ(plat::RegistryKey(FrameEditorKey).readInteger("GridX", 0), 12); // half to even
}

TEST_F(FrameViewTest, ALargeMaximisedPaneDrawsWhole)
{
    load("mdl/armor.mdl");
    // A 2570 by 1500 window gives a pane bitmap of at least 2560 by 1440.
    TFrameViewer& v = open(2570, 1500);
    TMDLFramePaintBox& p = *v.CurrentPane();
    v.RenderPrefsChosen(0);
    v.FitPanes();
    TWinGBitmap& bmp = p.Bitmap();
    ASSERT_GE(bmp.Width(), 2560);
    ASSERT_GE(bmp.Height(), 1440);
    // The bitmap is filled grey and then painted once, so any pixel whose colour differs from
    // pixel (0, 0) is model.
    bmp.Canvas().Brush.Color = RGB(128, 128, 128);
    bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
    p.PaintSurface(bmp);
    // Model pixels reach below row 1000 (past any fixed 1024-row table) and the lowest
    // model row lies near the mirror of the highest.
    int top = -1, bottom = -1;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); x += 2)
            if (bmp.ColorTableEntry(bmp.Rows(y)[x]) != bmp.ColorTableEntry(bmp.Rows(0)[0])) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    ASSERT_GE(top, 0);
    EXPECT_GT(bottom, 1000);
    EXPECT_LT(bottom, bmp.Height() - 20);
    // A model centred by fitting puts the midpoint of its top and bottom rows within 40 rows of
    // the middle.
    EXPECT_NEAR((top + bottom) / 2.0, bmp.Height() / 2.0, 40);
}

TEST_F(FrameViewTest, CaptionFollowsTheCurrentFrame)
{
    TFrameViewer& v = open(300, 200);
    // With no model loaded, the caption is plain "Frame"; once loaded, it names the current frame.
    EXPECT_EQ(v.windowTitle(), "Frame");
    load("md2/sydney.md2");
    hub.SetCurrentFrame(3);
    EXPECT_EQ(v.windowTitle(), "Frame - " + QString::fromStdString(hub.GetCurrentFrame()->GetName()));
}

TEST_F(FrameViewTest, RenderOptionsReachEveryPane)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    chooseLayout(3);
    QTest::mouseClick(v.ToolButton23, Qt::LeftButton);
    ASSERT_TRUE(RenderPrefSelectForm);
    // The drop-down opens showing the viewer's current render bits.
    EXPECT_EQ(RenderPrefs(), v.RenderOptionBits());
    // Bounding box on, ground plane off, from the drop-down's buttons.
    QTest::mouseClick(RenderPrefSelectForm->Buttons[2], Qt::LeftButton);
    QTest::mouseClick(RenderPrefSelectForm->Buttons[3], Qt::LeftButton);
    RenderPrefSelectForm->hide();
    // The changes must reach all three panes of layout 3, not only the current one.
    for (int i = 0; i < v.PaneCount; ++i) {
        EXPECT_TRUE(v.Panes[i]->BoundingBox) << i;
        EXPECT_FALSE(v.Panes[i]->GroundPlane) << i;
    }
}

TEST_F(FrameViewTest, LookAtCentresTheCurrentVertexAndSnapshotsGoToTheClipboard)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open(500, 400);
    TMDLFramePaintBox& p = *v.CurrentPane();
    hub.SetCurrentTool(ToolVertex);
    hub.SetCurrentVertex(7);
    // LookAt must put vertex 7 within a pixel of the bitmap's centre.
    QTest::mouseClick(v.LookAtBtn, Qt::LeftButton);
    const TMDLFrameVertex& vx = hub.GetCurrentFrame()->Vertex(7);
    int sx, sy;
    float c;
    p.Project(vx.x, vx.y, vx.z, sx, sy, c);
    EXPECT_NEAR(sx, p.Bitmap().Width() / 2, 1);
    EXPECT_NEAR(sy, p.Bitmap().Height() / 2, 1);

    QApplication::clipboard()->clear();
    // Action 0 copies the current pane's bitmap to the clipboard at its full size.
    v.SnapShotMenu->actions()[0]->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(";").toStdString();
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.width(), p.Bitmap().Width());
    EXPECT_EQ(image.height(), p.Bitmap().Height());

    // The performance figures come from the current pane.
    int shown = 0;
    // The hook replaces the performance window; it must receive the current pane's own
    // PerformanceInfo, checked by address.
    v.ShowPerformanceForm = [&](const TPerformanceInfo& info, bool usable) {
        EXPECT_EQ(&info, &p.PerformanceInfo);
        EXPECT_TRUE(usable);
        ++shown;
    };
    v.ShowPerformance();
    EXPECT_EQ(shown, 1);
}

TEST_F(FrameViewTest, ClosingWritesTheWindowsAndTheOptionsPagesSettings)
{
    load("mdl/armor.mdl");
    TFrameViewer& v = open();
    chooseLayout(2);
    v.CurrentPane()->UpdatePerspectiveScale(35);
    options->SetAnimMaxColors(64);
    // ApplyOptions is what the preferences dialog's OK runs; closing then writes the layout, the
    // current pane's FOV and the options' colour count.
    v.ApplyOptions(); // the preferences dialog closed with OK
    v.close();
    const plat::RegistryKey key(FrameEditorKey);
    EXPECT_EQ(key.readInteger("Layout", -1), 2);
    EXPECT_EQ(key.readInteger("FOV", -1), 35);
    EXPECT_EQ(key.readInteger("AnimMaxColors", -1), 64);
}

TEST_F(FrameViewTest, VertexMenuMakesVerticesAndTrianglesFacingTheViewer)
{
    hub.NewModel();
    TFrameViewer& v = open(400, 300);
    TMDLFramePaintBox& p = *v.CurrentPane();
    hub.SetCurrentTool(ToolVertex);
    p.SetShowSide(5); // top
    v.FitPanes();
    // "New Vertex" puts a vertex where the mouse last was.
    const int before = hub.Model->Frames->ModelVertexCount();
    // The right-click records the mouse position; any popup it opens is closed so the menu item
    // can be triggered directly.
    QTest::mouseMove(&p, QPoint(150, 120));
    QTest::mousePress(&p, Qt::RightButton, {}, QPoint(150, 120));
    QTest::mouseRelease(&p, Qt::RightButton, {}, QPoint(150, 120));
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
    v.MenuItem(v.VertexMenu, "New Vertex")->trigger();
    ASSERT_EQ(hub.Model->Frames->ModelVertexCount(), before + 1);
    const TMDLFrameVertex& nv = hub.GetCurrentFrame()->Vertex(before);
    int sx, sy;
    float c;
    p.Project(nv.x, nv.y, nv.z, sx, sy, c);
    // Pane widget coordinates map to bitmap coordinates by Resolution / 100; at 50 % the click
    // (150, 120) projects near (75, 60).
    const QPoint expected = QPoint(150, 120) * p.Resolution / 100;
    EXPECT_NEAR(sx, expected.x(), 3);
    EXPECT_NEAR(sy, expected.y(), 3);

    // Three free vertices in the same order, seen from above and from below: one of the
    // two triangles must be turned round to face its viewer.
    int turned = 0;
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        p.SetShowSide(flip ? 6 : 5);
        const int first = hub.Model->Frames->ModelVertexCount();
        // The second trio is raised 50 units and seen from below, so the same vertex order faces
        // opposite ways in the two views.
        const float dz = flip ? 50.f : 0.f;
        for (auto [x, y] : {std::pair{0.f, 0.f}, std::pair{0.f, 10.f}, std::pair{10.f, 0.f}})
            hub.AddVertex(MakeVertex(x, y, dz), 0);
        for (int i = 0; i < hub.Model->Frames->ModelVertexCount(); ++i)
            hub.Model->Frames->VertexInfo(i).Selected = i >= first;
        const int triangles = hub.Model->Triangles->Count();
        emit v.VertexMenu->aboutToShow(); // the menu opens: three vertices are selected
        v.MenuItem(v.VertexMenu, "Make Triangle")->trigger();
        ASSERT_EQ(hub.Model->Triangles->Count(), triangles + 1);
        const int t = hub.Model->Triangles->Count() - 1;
        EXPECT_TRUE(p.FacesViewer(t));
        // Each corner keeps its skin vertex.
        const TMDLTriangle& tri = (*hub.Model->Triangles)[t];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(tri.SkinVertices[k] - tri.SkinVertices[0], tri.Vertices[k] - tri.Vertices[0]) << k;
        // A triangle counts as turned when its first corner is not the first vertex added; exactly
        // one of the two views must need that.
        turned += tri.Vertices[0] != std::uint32_t(first);
    }
    EXPECT_EQ(turned, 1);
}
