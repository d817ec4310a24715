// The skin colours dialog on armor.mdl's first skin: the used ranges, excluding ranges,
// replacing one colour, Revert, Cancel and OK.
#include <QTest>

#include "mirel/prog/views/ColorView.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TColorViewer;

namespace {

class ColorViewerTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        dlg = std::make_unique<TColorViewer>();
    }
    void TearDown() override
    {
        dlg.reset();
        HubTest::TearDown();
    }
    std::vector<std::uint8_t> pixels()
    {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < skin().Height(); ++y)
            for (int x = 0; x < skin().Width(); ++x)
                out.push_back(skin().Pixels(x, y));
        return out;
    }
    void paint(std::uint8_t left, std::uint8_t right)
    {
        for (int y = 0; y < skin().Height(); ++y)
            for (int x = 0; x < skin().Width(); ++x)
                skin().Bitmap->Rows(y)[x] = x < skin().Width() / 2 ? left : right;
        skin().CountColorUsage();
    }
    int inRange(const std::vector<std::uint8_t>& px, int range)
    {
        int n = 0;
        for (std::uint8_t p : px)
            n += p / 16 == range;
        return n;
    }
    void uncheck(int range)
    {
        QCheckBox* box = dlg->FindRangeBox(range);
        ASSERT_TRUE(box->isChecked());
        box->click();
    }

    std::unique_ptr<TColorViewer> dlg;
};

TEST_F(ColorViewerTest, OpeningChecksExactlyTheUsedRanges)
{
    paint(5, 100);
    ASSERT_TRUE(dlg->Begin());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Skin Colors - " + skin().Name);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(dlg->FindRangeBox(r)->isChecked(), r == 0 || r == 6) << r;
    EXPECT_EQ(dlg->FindRangeBox(1)->text(), "Shirt");
    EXPECT_EQ(dlg->FindRangeBox(6)->text(), "Pants");
    EXPECT_FALSE(dlg->RevertBtn->isEnabled());
    // Checking an unused range changes nothing.
    const auto before = pixels();
    dlg->FindRangeBox(3)->click();
    EXPECT_EQ(pixels(), before);
    EXPECT_FALSE(hub().Modified);
    try {
        dlg->FindRangeBox(16);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Checkbox not found");
    }
    dlg->Finish(QDialog::Accepted);
}

TEST_F(ColorViewerTest, ExcludingRangesRepaintsWithTheNearestRemainingColourAndCancelRestores)
{
    // Shirt colours on the left half, the skin as it was on the right.
    for (int y = 0; y < skin().Height(); ++y)
        for (int x = 0; x < 20; ++x)
            skin().Bitmap->Rows(y)[x] = std::uint8_t(16 + (x + y) % 16);
    skin().CountColorUsage();
    const auto opened = pixels();
    ASSERT_TRUE(dlg->Begin());
    ASSERT_TRUE(dlg->FindRangeBox(1)->isChecked());

    uncheck(1);
    auto after = pixels();
    EXPECT_EQ(inRange(after, 1), 0);
    EXPECT_FALSE(dlg->FindRangeBox(1)->isChecked());
    EXPECT_TRUE(dlg->RevertBtn->isEnabled());
    EXPECT_TRUE(hub().Modified);
    // Shirt pixels moved out of 16-31; every other pixel is untouched.
    for (std::size_t k = 0; k < opened.size(); ++k) {
        if (opened[k] / 16 != 1)
            ASSERT_EQ(after[k], opened[k]) << k;
        else
            ASSERT_NE(after[k] / 16, 1) << k;
    }

    // A second range: the first stays excluded.
    const int second = after[std::size_t(skin().Width() * 64 + 100)] / 16;
    ASSERT_NE(second, 1);
    uncheck(second);
    after = pixels();
    EXPECT_EQ(inRange(after, 1), 0);
    EXPECT_EQ(inRange(after, second), 0);

    dlg->Finish(QDialog::Rejected);
    EXPECT_EQ(pixels(), opened);
    EXPECT_FALSE(dlg->HasBackup());
}

TEST_F(ColorViewerTest, OkAfterRevertKeepsTheOpeningPixelsButTheModelStaysModified)
{
    const auto opened = pixels();
    ASSERT_TRUE(dlg->Begin());
    const int used = opened[0] / 16;
    uncheck(used);
    ASSERT_NE(pixels(), opened);
    dlg->RevertBtn->click();
    EXPECT_EQ(pixels(), opened);
    EXPECT_FALSE(dlg->RevertBtn->isEnabled());
    EXPECT_TRUE(dlg->FindRangeBox(used)->isChecked());
    // Revert can be used again after a further change.
    uncheck(used);
    dlg->RevertBtn->click();
    EXPECT_EQ(pixels(), opened);
    dlg->Finish(QDialog::Accepted);
    EXPECT_EQ(pixels(), opened);
    EXPECT_TRUE(hub().Modified);
}

TEST_F(ColorViewerTest, ReplaceOpensThePalettePopupAtTheCellAndReplacesEverywhere)
{
    paint(5, 100);
    ASSERT_TRUE(dlg->Begin());
    dlg->show();
    QCoreApplication::processEvents();
    hub().SetCurrentColor(200);
    dlg->PalettePopupPopup();
    EXPECT_FALSE(dlg->Replace1->isEnabled());
    dlg->QuakePaletteDblClick();
    EXPECT_TRUE(!mirel::SelectColorDlg || !mirel::SelectColorDlg->isVisible());

    // The grid follows the hub's current colour.
    hub().SetCurrentColor(5);
    EXPECT_EQ(dlg->QuakePalette->ColorIndex(), 5);
    dlg->PalettePopupPopup();
    EXPECT_TRUE(dlg->Replace1->isEnabled());
    // A double click on the cell opens the palette pop-up at its lower-left corner,
    // starting from its colour.
    const TRect cell = dlg->QuakePalette->CellRect(5);
    QTest::mouseDClick(dlg->QuakePalette, Qt::LeftButton, {}, QPoint(cell.Left + 4, cell.Top + 4));
    ASSERT_TRUE(mirel::SelectColorDlg && mirel::SelectColorDlg->isVisible());
    mirel::TSelectColorDlg& popup = *mirel::SelectColorDlg;
    // The offscreen platform adds a frame margin of two pixels even to a pop-up.
    const QPoint off = popup.geometry().topLeft() - dlg->QuakePalette->mapToGlobal(QPoint(cell.Left, cell.Bottom));
    EXPECT_TRUE(off.x() >= 0 && off.x() <= 2 && off.y() >= 0 && off.y() <= 2) << off.x() << "," << off.y();
    EXPECT_EQ(popup.QuakePalette->ColorIndex(), 5);
    EXPECT_EQ(dlg->QuakePalette->ColorIndex(), 5);

    // Picking colour 100 in the pop-up turns every 5 into 100: a palette colour, never a
    // near one of the desktop.
    const TRect target = popup.QuakePalette->CellRect(100);
    QTest::mouseClick(popup.QuakePalette, Qt::LeftButton, {}, QPoint(target.Left + 3, target.Top + 3));
    EXPECT_FALSE(popup.isVisible());
    for (std::uint8_t p : pixels())
        ASSERT_EQ(p, 100);
    EXPECT_FALSE(dlg->FindRangeBox(0)->isChecked());
    EXPECT_TRUE(hub().Modified);
    dlg->hide();
    dlg->Finish(QDialog::Rejected);
    EXPECT_EQ(skin().Pixels(0, 0), 5);
}

TEST_F(ColorViewerTest, GridCrossesOutUnusedColoursAndLeavesThemOutOnRequest)
{
    paint(5, 100);
    ASSERT_TRUE(dlg->Begin());
    dlg->show();
    QCoreApplication::processEvents();
    TWinGPalette& pal = hub().GetCurrentColorMap().Palette();
    auto at = [&](int index, int dx, int dy) {
        const TRect r = dlg->QuakePalette->CellRect(index);
        const QRgb c = dlg->QuakePalette->grab().toImage().pixel(r.Left + dx, r.Top + dy);
        return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
    };
    auto colour = [&](int index) { return pal.ColorRef(index) & 0xFFFFFF; };
    const TColor black = pal.ColorRef(pal.NearestIndex(RGB(0, 0, 0))) & 0xFFFFFF;
    // Unused: a box with both diagonals over the colour.
    EXPECT_EQ(at(200, 0, 0), black);
    EXPECT_EQ(at(200, 6, 6), black);
    EXPECT_EQ(at(200, 11, 0), black);
    EXPECT_EQ(at(200, 2, 6), colour(200));
    // Used: the plain colour.
    EXPECT_EQ(at(100, 0, 0), colour(100));
    EXPECT_EQ(at(100, 6, 6), colour(100));

    // Without unused colours their cells take the button face.
    dlg->ShowColorsCheck->click();
    EXPECT_FALSE(dlg->QuakePalette->ShowAllColors());
    EXPECT_NE(at(200, 2, 6), colour(200));
    EXPECT_EQ(at(100, 2, 6), colour(100));
    dlg->hide();
    dlg->Finish(QDialog::Rejected);
}

TEST_F(ColorViewerTest, Screenshot)
{
    ASSERT_TRUE(dlg->Begin());
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(dlg.get(), testsupport::screenshotDir() + "/views_skin_colors.png"));
    dlg->hide();
    dlg->Finish(QDialog::Rejected);
}

} // namespace
