// The skin viewer with armor.mdl: triangle switch by tool, zoom menu, scrolling to the
// clicked point, and the options it takes and gives back.
#include <QAction>
#include <QScrollBar>
#include <QTest>

#include "mirel/prog/views/SkinView.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TSkinViewer;
using mirel::TSkinViewOptionValues;

namespace {

// Fixture that opens a skin viewer on armor.mdl with triangles on. The viewer is handed the
// fixture's options, which the close test reads back.
class SkinViewerTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        options.ShowTriangles = true;
        viewer = std::make_unique<TSkinViewer>(nullptr, &options);
        viewer->resize(260, 240);
        viewer->show();
        // Processing events lets the shown viewer lay itself out before tests measure sizes and
        // scroll positions.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        viewer.reset();
        HubTest::TearDown();
    }
    // Finds a zoom entry by its exact caption; returns null when there is none.
    QAction* zoomItem(const QString& caption)
    {
        for (QAction* a : viewer->ZoomMenu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    TSkinViewOptionValues options;
    std::unique_ptr<TSkinViewer> viewer;
};

TEST_F(SkinViewerTest, VertexToolForcesTheMeshAndDisablesTheSwitch)
{
    // Constructing the viewer sets the global mirel::SkinViewer to it, and destroying it clears
    // the global again, as the options test checks.
    EXPECT_EQ(mirel::SkinViewer, viewer.get());
    EXPECT_EQ(viewer->windowTitle(), "Skin Texture");
    EXPECT_TRUE(viewer->ShowTrianglesBtn->isChecked());
    viewer->ShowTrianglesBtn->click();
    EXPECT_FALSE(viewer->SkinImage->ShowTriangles());

    // Under tool 1 the button is disabled and unchecked, yet the image shows triangles. Under tool
    // 3 the button is enabled again, and the image follows the button's state.
    hub().SetCurrentTool(1);
    EXPECT_FALSE(viewer->ShowTrianglesBtn->isEnabled());
    EXPECT_FALSE(viewer->ShowTrianglesBtn->isChecked());
    EXPECT_TRUE(viewer->SkinImage->ShowTriangles());

    hub().SetCurrentTool(3);
    EXPECT_TRUE(viewer->ShowTrianglesBtn->isEnabled());
    EXPECT_FALSE(viewer->SkinImage->ShowTriangles());
    viewer->ShowTrianglesBtn->click();
    EXPECT_TRUE(viewer->SkinImage->ShowTriangles());
}

TEST_F(SkinViewerTest, ZoomMenuSetsAndMarksTheZoom)
{
    QAction* item = zoomItem("300 %");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(viewer->ZoomMenu->actions().size(), 10);
    item->trigger();
    EXPECT_EQ(viewer->SkinImage->AutoSizeZoomPctg(), 300);
    // The image is the 128 pixel skin times the zoom: at 300 % it is 384 by 384.
    EXPECT_EQ(viewer->SkinImage->width(), 3 * 128);
    EXPECT_EQ(viewer->SkinImage->height(), 3 * 128);
    viewer->ZoomCmdBtnCheckItem();
    for (QAction* a : viewer->ZoomMenu->actions())
        EXPECT_EQ(a->isChecked(), a == item) << a->text().toStdString();

    // ZoomOfItem reads the number in a caption. A caption with no number, or an empty one, gives
    // 100.
    struct Case { const char* caption; int zoom; };
    for (const Case c : {Case{"1000 %", 1000}, Case{"100 %", 100}, Case{"abc %", 100}, Case{"", 100}})
        EXPECT_EQ(TSkinViewer::ZoomOfItem(c.caption), c.zoom) << c.caption;
}

TEST_F(SkinViewerTest, ZoomingKeepsTheClickedPointInTheMiddle)
{
    hub().SetCurrentTool(0);
    // At 200 % the skin is 256 pixels wide, so x 250 lies near its right edge.
    viewer->SkinImage->SetZoom(200);
    QCoreApplication::processEvents();
    // A click near the right edge zooms in with the camera tool.
    const QPoint at(250, 60);
    QTest::mouseClick(viewer->SkinImage, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->SkinImage->AutoSizeZoomPctg(), 300);
    // fx and fy hold the click as a fraction of the image at the old zoom: 250/256 and 60/256.
    EXPECT_DOUBLE_EQ(viewer->fx, 250.0 / 256);
    EXPECT_DOUBLE_EQ(viewer->fy, 60.0 / 256);
    const int vw = viewer->ScrollBox->viewport()->width(), vh = viewer->ScrollBox->viewport()->height();
    // At 300 % the image is 384 pixels, so the point moves to 250 × 1.5 = 375 and 60 × 1.5 = 90.
    const int cx = 375, cy = 90; // the clicked point at 300 %
    QScrollBar* hs = viewer->ScrollBox->horizontalScrollBar();
    QScrollBar* vs = viewer->ScrollBox->verticalScrollBar();
    // Each scroll value centres the point, clamped between 0 and 384 minus the viewport size.
    EXPECT_EQ(hs->value(), std::clamp(cx - vw / 2, 0, 384 - vw));
    EXPECT_EQ(vs->value(), std::clamp(cy - vh / 2, 0, 384 - vh));
    // The clicked point is in view.
    EXPECT_GE(cx, hs->value());
    EXPECT_LT(cx, hs->value() + vw);
    EXPECT_GE(cy, vs->value());
    EXPECT_LT(cy, vs->value() + vh);
}

TEST_F(SkinViewerTest, OptionsAreAppliedAndGivenBackOnClose)
{
    TSkinViewOptionValues given;
    given.ShowTriangles = false;
    given.ZoomPctg = 400;
    given.LineColor = RGB(1, 2, 3);
    given.VertexColor = RGB(4, 5, 6);
    given.SelectionColor = RGB(7, 8, 9);
    given.SmallVertices = true;
    viewer->ApplyOptions(given);
    EXPECT_EQ(viewer->SkinImage->AutoSizeZoomPctg(), 400);
    // At 400 % the 128 pixel skin is 512 wide.
    EXPECT_EQ(viewer->SkinImage->width(), 512);
    EXPECT_FALSE(viewer->SkinImage->ShowTriangles());
    EXPECT_EQ(viewer->SkinImage->LineColor, RGB(1, 2, 3));
    EXPECT_EQ(viewer->SkinImage->VertexColor, RGB(4, 5, 6));
    EXPECT_EQ(viewer->SkinImage->SelectionColor, RGB(7, 8, 9));
    EXPECT_TRUE(viewer->SkinImage->SmallVertices);

    // Changes made after ApplyOptions are what closing writes back into options. The colours and
    // small vertices come back as they were given.
    viewer->SkinImage->SetZoom(700);
    viewer->ShowTrianglesBtn->click();
    viewer->close();
    EXPECT_EQ(options.ZoomPctg, 700);
    EXPECT_TRUE(options.ShowTriangles);
    EXPECT_EQ(options.LineColor, RGB(1, 2, 3));
    EXPECT_TRUE(options.SmallVertices);

    viewer.reset();
    EXPECT_EQ(mirel::SkinViewer, nullptr);
}

TEST_F(SkinViewerTest, FollowsTheCurrentSkin)
{
    // SetSkinSize resizes the image at once, and the skin made current afterwards has the new 64
    // pixel width as well.
    hub().SetSkinSize(64, 64);
    EXPECT_EQ(viewer->SkinImage->width(), 64);
    hub().SetCurrentSkin(1);
    EXPECT_EQ(viewer->SkinImage->Bitmap().Width(), 64);
}

TEST_F(SkinViewerTest, Screenshot)
{
    viewer->SkinImage->SetZoom(200);
    viewer->resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(viewer.get(), testsupport::screenshotDir() + "/views_skin_viewer.png"));
}

} // namespace
