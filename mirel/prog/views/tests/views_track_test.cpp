// The track viewer on armor.mdl's root object: cells, keys and tweens, typing, limits,
// selecting a frame from a column and the settings.
#include <QTest>

#include "orvik/model/Mdl.h"
#include "mirel/prog/views/TrackView.h"
#include "platform/core/registry.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TTrackViewer;

namespace {

// Fixture that leaves only channel 3 of the root object animatable, so the grid has a title row
// and one channel row.
class TrackViewerTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        root = mdl().Objects->Root();
        ASSERT_NE(root, nullptr);
        for (int c = 0; c < 9; ++c)
            root->SetAnimatable(c, c == 3);
        viewer = std::make_unique<TTrackViewer>();
        viewer->resize(600, 200);
        viewer->show();
    }
    void TearDown() override
    {
        viewer.reset();
        HubTest::TearDown();
    }
    // Duplicating frame 0 gives three frames, that is a name column plus columns 1 to 3; Fill
    // rebuilds the grid.
    void threeFrames()
    {
        hub().SetCurrentFrame(0);
        hub().DuplicateFrame(2);
        hub().SetCurrentFrame(0);
        viewer->Fill();
    }
    // Selects the row's frame cells from column 1 to the last, with column 1 current, so commands
    // act on every frame of that channel.
    void selectRow(int row)
    {
        viewer->Grid->setCurrentCell(row, 1);
        viewer->Grid->clearSelection();
        viewer->Grid->setRangeSelected(
            QTableWidgetSelectionRange(row, 1, row, viewer->Grid->columnCount() - 1), true);
    }
    QString text(int row, int col) { return viewer->Grid->item(row, col)->text(); }

    TMDLObject* root = nullptr;
    std::unique_ptr<TTrackViewer> viewer;
};

TEST_F(TrackViewerTest, OneFrameSceneKeepsTwoColumnsAndCannotLoseItsFrame)
{
    ASSERT_EQ(viewer->Tracks().Count(), 1);
    // A single frame still gives a name column and one frame column.
    EXPECT_EQ(viewer->Grid->columnCount(), 2);
    EXPECT_EQ(viewer->Grid->rowCount(), 2);
    EXPECT_EQ(text(0, 0), "All");
    EXPECT_EQ(text(0, 1), "1");
    viewer->Grid->setCurrentCell(1, 1);
    viewer->UpdateButtons();
    EXPECT_TRUE(viewer->RecalcAllBtn->isEnabled());
    // Delete frame is off, so the only frame cannot be removed, while RecalcAll still marks the
    // model modified.
    EXPECT_FALSE(viewer->DeleteFrameBtn->isEnabled());
    viewer->RecalcAll();
    EXPECT_TRUE(hub().Modified);
}

TEST_F(TrackViewerTest, TypingWritesEverySelectedCellAndEscapeRestores)
{
    threeFrames();
    ASSERT_EQ(viewer->Grid->columnCount(), 4);
    selectRow(1);
    // LinearBtn makes every selected cell a key.
    viewer->LinearBtn->click();
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(viewer->IsKeyCell(c, 1)) << c;
    const QString before = text(1, 2);
    // Typed text shows in every selected cell before it is committed, and Escape restores the
    // earlier text.
    QTest::keyClicks(viewer->Grid, "-12");
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(text(1, c), "-12") << c;
    QTest::keyClick(viewer->Grid, Qt::Key_Escape);
    EXPECT_EQ(text(1, 2), before);

    // 500 on a rotation limited to -180..180 is stored as 180.
    QTest::keyClicks(viewer->Grid, "500");
    QTest::keyClick(viewer->Grid, Qt::Key_Return);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(root->GetMesh(f)->Channel(3), 180) << f;
    EXPECT_TRUE(hub().Modified);
    EXPECT_EQ(text(1, 1), "180");
}

// Digits typed for one model are no value for the next one opened.
TEST_F(TrackViewerTest, DigitsTypedDoNotSurviveAModelChange)
{
    viewer->Grid->setCurrentCell(1, 1);
    viewer->LinearBtn->click();
    QTest::keyClicks(viewer->Grid, "12");
    EXPECT_EQ(text(1, 1), "12");
    // Re-importing replaces the model, so the root is fetched again, its channels reset and the
    // grid refilled. The pending "12" must not become "123".
    hub().ImportByFileName(testsupport::fixture("mdl/armor.mdl").string());
    root = mdl().Objects->Root();
    for (int c = 0; c < 9; ++c)
        root->SetAnimatable(c, c == 3);
    viewer->Fill();
    viewer->Grid->setCurrentCell(1, 1);
    viewer->LinearBtn->click();
    QTest::keyClicks(viewer->Grid, "3");
    EXPECT_EQ(text(1, 1), "3");
    QTest::keyClick(viewer->Grid, Qt::Key_Return);
    EXPECT_EQ(root->GetMesh(0)->Channel(3), 3);
}

TEST_F(TrackViewerTest, TweensAreInterpolatedBetweenKeys)
{
    threeFrames();
    // Keys of 0 and 90 at frames 0 and 2. The whole row is made tweens, then columns 1 and 3 keys,
    // which leaves column 2 a tween. RecalcAll puts it halfway, at 45.
    root->GetMesh(0)->SetChannel(3, 0);
    root->GetMesh(2)->SetChannel(3, 90);
    viewer->Fill();
    selectRow(1);
    viewer->TweenBtn->click();
    viewer->Grid->clearSelection();
    viewer->Grid->setCurrentCell(1, 1);
    viewer->LinearBtn->click();
    viewer->Grid->setCurrentCell(1, 3);
    viewer->LinearBtn->click();
    EXPECT_FALSE(viewer->IsKeyCell(2, 1));
    viewer->RecalcAll();
    EXPECT_NEAR(root->GetMesh(1)->Channel(3), 45, 1e-3);

    // A double click on a key turns the selection into tweens.
    selectRow(1);
    // A double click on the selected row turns all three cells into tweens.
    viewer->GridDoubleClick();
    for (int c = 1; c <= 3; ++c)
        EXPECT_FALSE(viewer->IsKeyCell(c, 1)) << c;
}

TEST_F(TrackViewerTest, ColumnTitleSelectsTheFrameAndArrowsWrap)
{
    threeFrames();
    // Row 0 holds the column titles. Clicking column 3's title starts SelectFrameTimer, whose
    // handler is called directly and selects frame index 2.
    const QRect title = viewer->Grid->visualRect(viewer->Grid->model()->index(0, 3));
    QTest::mouseClick(viewer->Grid->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_TRUE(viewer->SelectFrameTimer->Enabled());
    viewer->SelectFrameTimerTimer();
    EXPECT_EQ(hub().CurrentFrameIndex, 2);

    viewer->Grid->setCurrentCell(1, 1);
    // Left from the first frame column wraps to column 3, and Right from column 3 wraps back to 1.
    QTest::keyClick(viewer->Grid, Qt::Key_Left);
    EXPECT_EQ(viewer->Grid->currentColumn(), 3);
    QTest::keyClick(viewer->Grid, Qt::Key_Right);
    EXPECT_EQ(viewer->Grid->currentColumn(), 1);
}

TEST_F(TrackViewerTest, SettingsAreWrittenWhenHidden)
{
    EXPECT_EQ(viewer->ColumnWidth, 64);
    EXPECT_TRUE(viewer->AutoUpdateBtn->isChecked());
    // GridBiggerBtnClick widens columns from 64 to 74. Hiding writes the width and filter to the
    // key in the temporary config folder, and a new viewer reads them back.
    viewer->GridBiggerBtnClick();
    viewer->FilterCombo->setCurrentIndex(2);
    viewer->hide();
    plat::RegistryKey key("Software\\Ondrel\\Mirel\\3.10\\Track Editor");
    EXPECT_EQ(key.readInteger("ColumnWidth", 0), 74);
    EXPECT_EQ(key.readInteger("TrackFilter", 0), 2);
    TTrackViewer again;
    EXPECT_EQ(again.ColumnWidth, 74);
    EXPECT_EQ(again.FilterCombo->currentIndex(), 2);
}

TEST_F(TrackViewerTest, Screenshot)
{
    threeFrames();
    selectRow(1);
    viewer->LinearBtn->click();
    // With the row made keys and column 2 turned into a tween, the image shows both kinds of cell.
    viewer->Grid->setCurrentCell(1, 2);
    viewer->TweenBtn->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(viewer.get(), testsupport::screenshotDir() + "/views_tracks.png"));
}

} // namespace
