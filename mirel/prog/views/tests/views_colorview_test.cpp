// The skin colours dialog on armor.mdl's first skin: the used ranges, excluding ranges,
// replacing one colour, Revert, Cancel and OK.
#include <QTest>

#include "mirel/prog/views/ColorView.h"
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

TEST_F(ColorViewerTest, ReplaceIsOfferedForUsedColoursAndReplacesEverywhere)
{
    paint(5, 100);
    ASSERT_TRUE(dlg->Begin());
    hub().SetCurrentColor(200);
    dlg->PalettePopupPopup();
    EXPECT_FALSE(dlg->Replace1->isEnabled());
    int asked = 0;
    dlg->ChooseColor = [&](TColor, TColor&) { return ++asked, false; };
    dlg->QuakePaletteDblClick();
    EXPECT_EQ(asked, 0);

    hub().SetCurrentColor(5);
    EXPECT_EQ(dlg->QuakePalette->ColorIndex, 5);
    dlg->PalettePopupPopup();
    EXPECT_TRUE(dlg->Replace1->isEnabled());
    // Pick the exact colour of index 100: every 5 becomes 100.
    const TColor target = hub().GetCurrentColorMap().Palette().ColorRef(100);
    dlg->ChooseColor = [&](TColor start, TColor& chosen) {
        EXPECT_EQ(start & 0xFFFFFF, hub().GetCurrentColorMap().Palette().ColorRef(5) & 0xFFFFFF);
        chosen = target;
        return true;
    };
    dlg->QuakePaletteDblClick();
    for (std::uint8_t p : pixels())
        ASSERT_EQ(p, 100);
    EXPECT_FALSE(dlg->FindRangeBox(0)->isChecked());
    EXPECT_TRUE(hub().Modified);
    dlg->Finish(QDialog::Rejected);
    EXPECT_EQ(skin().Pixels(0, 0), 5);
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
