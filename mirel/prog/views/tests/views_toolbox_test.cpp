// The tool box with armor.mdl: tool buttons and pages, vertex coordinates, the object page
// with inverse kinematics, limits captions and the pen size.
#include <QTest>

#include "orvik/model/Mdl.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TEditReal;
using mirel::TToolBoxViewer;

namespace {

// Fixture that shows a tool box over the hub prepared by HubTest, which starts at tool 0.
class ToolBoxTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        box = std::make_unique<TToolBoxViewer>();
        box->resize(260, 520);
        box->show();
    }
    void TearDown() override
    {
        box.reset();
        HubTest::TearDown();
    }
    std::unique_ptr<TToolBoxViewer> box;
};

TEST_F(ToolBoxTest, ButtonsChooseTheToolAndGroupsRememberTheirLastTool)
{
    EXPECT_EQ(box->windowTitle(), "Tool Box");
    // ToolButton2 selects tool 1 and the VertexProps page. ToolButton4 selects tool 3 with the pen
    // size box shown, and ToolButton9 selects tool 4 and hides it.
    box->ToolButton2->click();
    EXPECT_EQ(hub().CurrentTool, 1);
    EXPECT_EQ(box->ToolNotebook->currentWidget()->objectName(), "VertexProps");
    box->ToolButton4->click();
    EXPECT_EQ(hub().CurrentTool, 3);
    EXPECT_TRUE(box->PenSizeBox->isVisible());
    box->ToolButton9->click();
    EXPECT_EQ(hub().CurrentTool, 4);
    EXPECT_FALSE(box->PenSizeBox->isVisible());
    box->ToolButton1->click();
    EXPECT_EQ(hub().CurrentTool, 0);
    EXPECT_EQ(box->ToolNotebook->currentIndex(), 0);
    // After tool 0, ToolButton4 brings back tool 4, the last one chosen in its group, and checks
    // ToolButton9. The paint page shows the current skin's name.
    box->ToolButton4->click();
    EXPECT_EQ(hub().CurrentTool, 4);
    EXPECT_TRUE(box->ToolButton9->isChecked());
    EXPECT_EQ(box->ToolNotebook->currentWidget()->objectName(), "PaintProps");
    EXPECT_EQ(box->SkinNameEdt->text().toStdString(), hub().GetCurrentSkinName());

    // The pen size goes to the hub.
    box->ToolButton8->click();
    box->PenSizeBox->setCurrentIndex(4);
    // The activated signal carries the choice to the hub; index 4 gives pen size 5.
    emit box->PenSizeBox->activated(4);
    EXPECT_EQ(hub().PenSize, 5);
    // The hub's choice shows in the buttons.
    hub().SetCurrentTool(2);
    EXPECT_TRUE(box->ToolButton3->isChecked());
    EXPECT_EQ(box->TriFrameNameEdt->text().toStdString(), hub().GetCurrentFrame()->GetName());
}

TEST_F(ToolBoxTest, PaintPalettePicksAndDragsColoursAndFollowsTheHub)
{
    box->ToolButton4->click();
    QCoreApplication::processEvents();
    mirel::TWinGPaletteEdit& grid = *box->QuakePalette;
    ASSERT_TRUE(grid.isVisible());
    // Column 3 of row 2 is colour 35.
    const TRect c35 = grid.CellRect(35);
    // CellRect gives a colour's cell, and pressing two pixels inside it picks that colour.
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(c35.Left + 2, c35.Top + 2));
    EXPECT_EQ(hub().CurrentColor, 35);
    // Dragging with the button held picks as it goes.
    const TRect c90 = grid.CellRect(90);
    // A move with Qt::NoButton as its cause but the left button held stands for a drag, so the
    // event is built and sent by hand.
    QMouseEvent move(QEvent::MouseMove, QPointF(c90.Left + 2, c90.Top + 2), grid.mapToGlobal(QPointF(c90.Left + 2, c90.Top + 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &move);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(c90.Left + 2, c90.Top + 2));
    EXPECT_EQ(hub().CurrentColor, 90);
    EXPECT_EQ(grid.ColorIndex(), 90);
    // Another view's choice moves the frame.
    hub().SetCurrentColor(7);
    EXPECT_EQ(grid.ColorIndex(), 7);

    // Colours the skin does not use are shown plainly, not crossed out.
    for (int y = 0; y < skin().Height(); ++y)
        for (int x = 0; x < skin().Width(); ++x)
            skin().Bitmap->Rows(y)[x] = 5;
    skin().CountColorUsage();
    hub().SetModified(true);
    const TRect c200 = grid.CellRect(200);
    // The top-left pixel of colour 200's cell must equal its palette colour, compared without the
    // top byte.
    const QRgb corner = grid.grab().toImage().pixel(c200.Left, c200.Top);
    const TColor want = hub().GetCurrentColorMap().Palette().ColorRef(200);
    EXPECT_EQ(RGB(std::uint8_t(qRed(corner)), std::uint8_t(qGreen(corner)), std::uint8_t(qBlue(corner))),
              want & 0xFFFFFF);
}

TEST_F(ToolBoxTest, VertexEditsMoveTheSelectedVerticesByTheDifference)
{
    hub().SetCurrentTool(1);
    // With no vertex selected, the coordinate edits and VtxMode are disabled and read 0.
    // UpdateControlTimer is called directly to refresh them.
    hub().SetCurrentVertex(-1);
    box->UpdateControlTimer();
    for (TEditReal* e : box->VertexEdits) {
        EXPECT_FALSE(e->isEnabled());
        EXPECT_EQ(e->Value(), 0);
    }
    EXPECT_FALSE(box->VtxMode->isEnabled());

    TMDLFrame& frame = *hub().GetCurrentFrame();
    // x = 10.004 shows as "10". Typing 12.345 moves the vertex by the shown difference of 2.345
    // from its true value, so x becomes 12.349; y and z stay put.
    frame.Vertex(0).x = 10.004f;
    const float y = frame.Vertex(0).y, z = frame.Vertex(0).z;
    hub().SetCurrentVertex(0);
    box->UpdateControlTimer();
    TEditReal* xEdt = box->VertexEdits[0];
    ASSERT_TRUE(xEdt->isEnabled());
    EXPECT_EQ(xEdt->text(), "10");
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    xEdt->setFocus();
    xEdt->selectAll();
    QTest::keyClicks(xEdt, "12.345");
    QTest::keyClick(xEdt, Qt::Key_Return);
    EXPECT_NEAR(frame.Vertex(0).x, 10.004 + 2.345, 1e-4);
    EXPECT_FLOAT_EQ(frame.Vertex(0).y, y);
    EXPECT_FLOAT_EQ(frame.Vertex(0).z, z);
    EXPECT_TRUE(hub().Modified);
    // Committing clears the edit's modified flag.
    EXPECT_FALSE(xEdt->isModified());
}

TEST_F(ToolBoxTest, ObjectPageShowsLimitsAndLocksNonAnimatableChannelsUnderInverseKinematics)
{
    TMDLObject* object = hub().GetCurrentObject();
    ASSERT_NE(object, nullptr);
    // Only channel 0 stays animatable. Under tool 6, channel 4's edit can be typed in but its
    // limits button is off; under tool 9 its edit is locked while channel 0's stays enabled.
    for (int c = 0; c < 9; ++c)
        object->SetAnimatable(c, c == 0);
    // The scope is chosen through the activated signal, and the hub still holds 2 after switching
    // to tool 6.
    box->ScopeBox->setCurrentIndex(2);
    emit box->ScopeBox->activated(2);
    hub().SetCurrentTool(6);
    EXPECT_EQ(hub().ToolScope, 2);
    EXPECT_TRUE(box->ModeBox->isEnabled());
    // Limits show as "min,max": -180,180 for channel 3 and -1000,1000 for channel 0.
    EXPECT_EQ(box->LimitBtns[3]->text(), "-180,180");
    EXPECT_EQ(box->LimitBtns[0]->text(), "-1000,1000");
    EXPECT_TRUE(box->ChannelEdits[4]->isEnabled());
    EXPECT_TRUE(box->PivotBtns[0]->isChecked());
    EXPECT_FALSE(box->LimitBtns[4]->isEnabled());

    // Tool 9 hides the scope and subject boxes and sets scope, mode and subject to 0 in the hub.
    hub().SetCurrentTool(9);
    EXPECT_FALSE(box->ScopeBox->isVisible());
    EXPECT_FALSE(box->SubjectBox->isVisible());
    EXPECT_EQ(hub().ToolScope, 0);
    EXPECT_EQ(hub().ToolMode, 0);
    EXPECT_EQ(hub().ToolSubject, 0);
    EXPECT_TRUE(box->ChannelEdits[0]->isEnabled());
    EXPECT_FALSE(box->ChannelEdits[4]->isEnabled());

    // Back to moving: the stored scope returns to the hub.
    hub().SetCurrentTool(6);
    EXPECT_EQ(hub().ToolScope, 2);

    // Renaming the object goes through the hub.
    box->ObjectNameEdt->setText("body");
    // The text counts only once it is marked modified; ApplyObjectEdits then sends it to the hub.
    box->ObjectNameEdt->setModified(true);
    box->ApplyObjectEdits(0);
    EXPECT_EQ(hub().GetObjectName(hub().CurrentObjectIndex), "body");
}

TEST_F(ToolBoxTest, Screenshot)
{
    hub().SetCurrentTool(6);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(box.get(), testsupport::screenshotDir() + "/views_toolbox.png"));
}

} // namespace
