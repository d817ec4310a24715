// The model properties dialog on armor.mdl (3 skins 128 x 128, 114 skin vertices,
// 94 triangles, 1 frame, as its header says).
#include <QTest>

#include "mirel/prog/views/ModelPropEditDialog.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TModelPropEditDlg;

namespace {

// Each test gets a fresh dialog, created after the base fixture's setup and destroyed before its
// teardown, so the dialog never exists without the hub state around it.
class ModelPropsTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        dlg = std::make_unique<TModelPropEditDlg>();
    }
    void TearDown() override
    {
        dlg.reset();
        HubTest::TearDown();
    }
    // A cell with no item reads as an empty string, so an unfilled cell fails the comparison
    // instead of dereferencing null.
    QString cell(QTableWidget* grid, int row, int col) { return grid->item(row, col) ? grid->item(row, col)->text() : ""; }
    // Finds a box on the named-flags page by its caption; the first match wins and nullptr comes
    // back when none matches.
    QCheckBox* named(const QString& caption)
    {
        for (QCheckBox* b : dlg->NameBoxes)
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    // Same lookup on the page of numbered bit boxes, whose captions are the bit values in hex.
    QCheckBox* numbered(const QString& caption)
    {
        for (QCheckBox* b : dlg->NumberBoxes)
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    std::unique_ptr<TModelPropEditDlg> dlg;
};

TEST_F(ModelPropsTest, CountsAndSkinSizeComeFromTheModel)
{
    dlg->Begin();
    EXPECT_EQ(dlg->windowTitle(), "Model Properties");
    // Rows 2 and 4 have no fixed text here; row 4 is compared with the current frame's vertex
    // count below, and row 2 is not checked.
    const char* expected[6] = {"3", "1", nullptr, "114", nullptr, "94"};
    for (int r = 0; r < 6; ++r)
        if (expected[r]) {
            EXPECT_EQ(cell(dlg->ContentsGrid, r, 1), expected[r]) << r;
        }
    EXPECT_EQ(cell(dlg->ContentsGrid, 4, 1).toInt(), mdl().Frames->VertexCount());
    EXPECT_EQ(dlg->WidthEdt->Value(), 128);
    EXPECT_EQ(dlg->HeightEdt->Value(), 128);
    EXPECT_EQ(dlg->PageControl2->count(), 6);
    // The numbered boxes run from the lowest bit to the highest, 32 boxes in caption order.
    EXPECT_EQ(dlg->NumberBoxes.front()->text(), "0x00000001");
    EXPECT_EQ(dlg->NumberBoxes.back()->text(), "0x80000000");
}

// With x at -12.5 and 20.2 and every other vertex at 0, the x range rounds outwards to max 21 and
// min -13, and the size row shows 21 - (-13) = 34. Rows are size, max, min; each cell begins with
// the x value and a comma.
TEST_F(ModelPropsTest, BoundsRoundOutwardsToWholeUnits)
{
    TMDLFrame& frame = *hub().GetCurrentFrame();
    ASSERT_GE(frame.VertexCount(), 2);
    frame.Vertex(0).x = -12.5f;
    frame.Vertex(1).x = 20.2f;
    for (int i = 2; i < frame.VertexCount(); ++i)
        frame.Vertex(i).x = 0;
    dlg->Begin();
    for (int col : {1, 2}) {
        EXPECT_TRUE(cell(dlg->BoundsGrid, 1, col).startsWith("21,")) << cell(dlg->BoundsGrid, 1, col).toStdString();
        EXPECT_TRUE(cell(dlg->BoundsGrid, 2, col).startsWith("-13,")) << cell(dlg->BoundsGrid, 2, col).toStdString();
        EXPECT_TRUE(cell(dlg->BoundsGrid, 0, col).startsWith("34,")) << cell(dlg->BoundsGrid, 0, col).toStdString();
        EXPECT_FALSE(cell(dlg->BoundsGrid, 0, col).contains(' '));
    }
}

TEST_F(ModelPropsTest, FlagPagesAgreeAndOkWritesEverything)
{
    // With sync type 3 and only the top flag bit set, CheckBox9 and the 0x80000000 box start
    // checked.
    mdl().Properties->SyncType = 3;
    mdl().Properties->Flags = 0x80000000u;
    dlg->Begin();
    EXPECT_TRUE(dlg->CheckBox9->isChecked());
    EXPECT_TRUE(numbered("0x80000000")->isChecked());
    // The named and numbered pages mirror each other: Rotate is bit 0x8 and Vore Purple Tracer bit
    // 0x80, and clicking either side updates the other.
    named("Rotate")->click();
    EXPECT_TRUE(numbered("0x00000008")->isChecked());
    numbered("0x00000008")->click();
    EXPECT_FALSE(named("Rotate")->isChecked());
    named("Vore Purple Tracer")->click();
    EXPECT_TRUE(numbered("0x00000080")->isChecked());

    // Width 5 is written as 6 and height 600 as 512, and every skin gets the new size, as skin 2
    // shows. Rotate was set and cleared again, so the flags end as 0x80000000 | 0x80 = 0x80000080.
    dlg->WidthEdt->SetValue(5);
    dlg->HeightEdt->SetValue(600);
    dlg->ZEdt->SetValue(-24.5);
    EXPECT_TRUE(dlg->Finish(QDialog::Accepted));
    EXPECT_EQ(skin().Width(), 6);
    EXPECT_EQ(skin().Height(), 512);
    EXPECT_EQ(mdl().Skins->Skins(2)->Width(), 6);
    EXPECT_EQ(mdl().Properties->SyncType, 1);
    EXPECT_EQ(mdl().Properties->Flags, 0x80000080u);
    EXPECT_EQ(mdl().Properties->EyePosition[2], -24.5f);
    EXPECT_TRUE(hub().Modified);

    // Width 3071 rounds up to 3072.
    dlg->Begin();
    dlg->WidthEdt->SetValue(3071);
    dlg->Finish(QDialog::Accepted);
    EXPECT_EQ(skin().Width(), 3072);
}

// Cancel returns false and writes nothing. OK without any change returns true and still marks the
// model modified, while the skin's bitmap bytes stay as they were.
TEST_F(ModelPropsTest, CancelChangesNothingAndOkWithoutChangesStillMarksModified)
{
    const std::uint32_t flags = mdl().Properties->Flags;
    dlg->Begin();
    named("Rotate")->click();
    dlg->WidthEdt->SetValue(64);
    EXPECT_FALSE(dlg->Finish(QDialog::Rejected));
    EXPECT_EQ(mdl().Properties->Flags, flags);
    EXPECT_EQ(skin().Width(), 128);
    EXPECT_FALSE(hub().Modified);

    std::vector<std::uint8_t> before(skin().Bitmap->Bits(), skin().Bitmap->Bits() + skin().Bitmap->BitsSize());
    dlg->Begin();
    EXPECT_TRUE(dlg->Finish(QDialog::Accepted));
    EXPECT_TRUE(hub().Modified);
    EXPECT_EQ(std::vector<std::uint8_t>(skin().Bitmap->Bits(), skin().Bitmap->Bits() + skin().Bitmap->BitsSize()),
              before);
}

TEST_F(ModelPropsTest, SwitchingToOneGlobalPaletteIsRefused)
{
    mdl().Properties->GlobalPalette = false;
    dlg->Begin();
    try {
        // The handler is called directly after setChecked; it throws and leaves the box unchecked
        // again.
        dlg->GlobalPaletteChk->setChecked(true);
        dlg->GlobalPaletteChkClick();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Local to global palette switching not implemented yet");
    }
    EXPECT_FALSE(dlg->GlobalPaletteChk->isChecked());
    // The other way is allowed and takes effect on OK.
    mdl().Properties->GlobalPalette = true;
    dlg->Begin();
    // Going from global to local is accepted in the dialog and reaches the model only through
    // Finish.
    dlg->GlobalPaletteChk->click();
    EXPECT_FALSE(dlg->GlobalPaletteChk->isChecked());
    dlg->Finish(QDialog::Accepted);
    EXPECT_FALSE(mdl().Properties->GlobalPalette);
}

TEST_F(ModelPropsTest, Screenshot)
{
    dlg->Begin();
    // Page 5 is shown, and events are processed so the dialog is painted before it is captured.
    dlg->PageControl2->setCurrentIndex(5);
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(dlg.get(), testsupport::screenshotDir() + "/views_model_props.png"));
    dlg->hide();
}

} // namespace
