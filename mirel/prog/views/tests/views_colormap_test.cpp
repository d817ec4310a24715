// The colour-map dialog: which map is edited, when views hear of it, and what OK, Cancel,
// Revert and switching maps leave in the map.
#include <QTest>

#include "mirel/prog/views/ColorMapDlg.h"
#include "orvik/colour/DefPal.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TColormapDialog;

namespace {

class ColormapTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // Copies the default map, because tests calculate it in place; TearDown copies it back so
        // no test sees another's changes.
        saved.Assign(&DefaultColorMap());
        paletteEvents = 0;
        // Counts palette-change notifications from the hub, so a test can tell whether the views
        // heard of a calculation by comparing this count.
        watcher.OnPaletteChange = [this](TMDLObserver*) { ++paletteEvents; };
        watcher.Enabled = true;
        hub().AddObserver(&watcher);
        dlg = std::make_unique<TColormapDialog>();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the dialog goes first, then the watcher,
        // then the saved map is restored.
        dlg.reset();
        hub().RemoveObserver(&watcher);
        DefaultColorMap().Assign(&saved);
        HubTest::TearDown();
    }
    // Snapshot of the whole light table, 64 rows of 256 indices, so two states of a map compare
    // with a single ==.
    static std::vector<std::uint8_t> light(const TWinGColorMap& m)
    {
        return std::vector<std::uint8_t>(m.LightTable(), m.LightTable() + 64 * 256);
    }
    // Switches the model to one map per skin, each a copy of the default map, so every skin starts
    // from the same table.
    void perSkin()
    {
        mdl().Properties->GlobalPalette = false;
        for (int i = 0; i < mdl().Skins->SkinCount; ++i)
            mdl().Skins->Skins(i)->OwnColorMap().Assign(&DefaultColorMap());
    }

    TWinGColorMap saved;
    TMDLObserver watcher;
    int paletteEvents = 0;
    std::unique_ptr<TColormapDialog> dlg;
};

TEST_F(ColormapTest, GlobalPaletteEditsTheGlobalMapAndRefreshesTheViews)
{
    mdl().Properties->GlobalPalette = true;
    dlg->Begin();
    // With a global palette the combo offers only the single global entry.
    ASSERT_EQ(dlg->SkinCombo->count(), 1);
    EXPECT_EQ(dlg->SkinCombo->itemText(0), "Global colormap");
    EXPECT_EQ(dlg->windowTitle(), "Colormap - Global");
    EXPECT_EQ(dlg->EditedMap, &DefaultColorMap());
    EXPECT_TRUE(dlg->MapInUse);
    const auto before = light(DefaultColorMap());

    dlg->RangeEdit->SetValue(3);
    dlg->ApplyBtn->click();
    EXPECT_EQ(paletteEvents, 1);
    EXPECT_NE(light(DefaultColorMap()), before);
    EXPECT_TRUE(dlg->RevertBtn->isEnabled());
    // Cancel calculates the map back with the values it was selected with.
    dlg->Finish(QDialog::Rejected);
    EXPECT_EQ(light(DefaultColorMap()), before);
    // Cancel also leaves the map's brightness range at the value the dialog stored when Begin ran.
    EXPECT_EQ(DefaultColorMap().BrightnessRange, dlg->StoredRange);
}

TEST_F(ColormapTest, PerSkinMapsStartAtTheCurrentSkinAndSwitchingUndoesACalculation)
{
    perSkin();
    hub().SetCurrentSkin(2);
    dlg->Begin();
    // Combo entries are offset by one from skin indices: current skin 2 is entry 3, and entry 1
    // below edits skin 0.
    ASSERT_EQ(dlg->SkinCombo->count(), 4);
    EXPECT_EQ(dlg->SkinCombo->currentIndex(), 3);
    TMDLBitmap* third = mdl().Skins->Skins(2);
    EXPECT_EQ(dlg->EditedMap, &third->OwnColorMap());
    EXPECT_TRUE(dlg->MapInUse);
    const auto thirdBefore = light(third->OwnColorMap());
    dlg->RangeEdit->SetValue(1);
    dlg->ApplyBtnClick();
    EXPECT_GE(paletteEvents, 1);
    EXPECT_NE(light(third->OwnColorMap()), thirdBefore);

    // Another map: the third is calculated back first; the first skin's map is not in use.
    dlg->SkinCombo->setCurrentIndex(1);
    // Switching entries first restores the third skin's table to its state before Apply.
    EXPECT_EQ(light(third->OwnColorMap()), thirdBefore);
    EXPECT_EQ(dlg->EditedMap, &mdl().Skins->Skins(0)->OwnColorMap());
    // Skin 0 is not the current skin, so applying to its map sends no palette event, as the
    // unchanged count below checks.
    EXPECT_FALSE(dlg->MapInUse);
    const int events = paletteEvents;
    dlg->RangeEdit->SetValue(1);
    dlg->ApplyBtnClick();
    EXPECT_EQ(paletteEvents, events);
    dlg->Finish(QDialog::Accepted);
    // OK keeps the range edited into skin 0's map even though that map is not in use.
    EXPECT_EQ(double(mdl().Skins->Skins(0)->OwnColorMap().BrightnessRange), 1.0);
}

TEST_F(ColormapTest, OkCalculatesUnappliedEditsButKeepsAnAppliedCalculation)
{
    mdl().Properties->GlobalPalette = true;
    // Edited but not calculated: OK calculates once with the new values.
    dlg->Begin();
    const auto before = light(DefaultColorMap());
    dlg->RangeEdit->SetValue(3);
    // OK with no Apply calculates once with the edited range: one event, range 3.
    dlg->Finish(QDialog::Accepted);
    EXPECT_EQ(double(DefaultColorMap().BrightnessRange), 3.0);
    EXPECT_EQ(paletteEvents, 1);
    EXPECT_NE(light(DefaultColorMap()), before);

    // Calculated with 1.5, then edited to 3: the map keeps 1.5.
    dlg->Begin();
    dlg->RangeEdit->SetValue(1.5);
    dlg->ApplyBtnClick();
    dlg->RangeEdit->SetValue(3);
    // After Apply with 1.5, the later edit to 3 is dropped by OK; the map keeps the applied 1.5.
    dlg->Finish(QDialog::Accepted);
    EXPECT_EQ(double(DefaultColorMap().BrightnessRange), 1.5);
}

TEST_F(ColormapTest, EditsClampAndFullbrightsMapToThemselves)
{
    mdl().Properties->GlobalPalette = true;
    dlg->Begin();
    dlg->RangeEdit->SetValue(9);
    // The range clamps at 4.5, and the fullbright count to 1 through 256, as the next lines show.
    EXPECT_EQ(double(dlg->RangeEdit->Value()), 4.5);
    dlg->FullbrightEdit->SetValue(0);
    EXPECT_EQ(dlg->FullbrightEdit->Value(), 1);
    dlg->FullbrightEdit->SetValue(300);
    EXPECT_EQ(dlg->FullbrightEdit->Value(), 256);
    // 255 fullbrights: every index but 0 keeps itself in every light row.
    dlg->FullbrightEdit->SetValue(255);
    dlg->RangeEdit->SetValue(2);
    // Both calculation modes are checked, with the same edits applied each time.
    for (bool quake : {false, true}) {
        dlg->QuakeCheck->setChecked(quake);
        dlg->ApplyBtnClick();
        const TWinGColorMap& m = DefaultColorMap();
        ASSERT_EQ(m.FullbrightCount, 255);
        // Index 0 is skipped; in all 64 rows every other index must map to itself.
        for (int r = 0; r < 64; ++r)
            for (int i = 1; i < 256; ++i)
                ASSERT_EQ(m.Light(r, i), i) << "row " << r << " index " << i << (quake ? " quake" : "");
    }
    dlg->RevertBtn->click();
    // Revert returns the fullbright edit to the value stored at Begin and then disables itself.
    EXPECT_EQ(dlg->FullbrightEdit->Value(), dlg->StoredFullbrights);
    EXPECT_FALSE(dlg->RevertBtn->isEnabled());
    dlg->Finish(QDialog::Rejected);
}

TEST_F(ColormapTest, Screenshot)
{
    dlg->Begin();
    dlg->show();
    // Pending events are processed so the dialog is laid out and painted before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(dlg.get(), testsupport::screenshotDir() + "/views_colormap.png"));
    dlg->hide();
    dlg->Finish(QDialog::Rejected);
}

} // namespace
