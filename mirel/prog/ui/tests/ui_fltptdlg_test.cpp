/*
 * Opens the floating-point dialog over a known control word and checks that its buttons and boxes
 * show that word, that each click writes to the FPU at once, and that Cancel reverts nothing. The
 * word is saved first and written back after the dialog is destroyed.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "mirel/prog/ui/core/FltMath.h"
#include "mirel/prog/ui/qt/FltPtdlg.h"
#include "testsupport/screenshot.h"

using namespace mirel;

TEST(FloatingPointDlg, ShowsTheCurrentWordAndAppliesEveryChangeAtOnce)
{
    const std::uint16_t saved = GetFPUControlWord();
    SetRoundMode(0);
    SetPrecisionMode(3);
    {
        TFloatingPointDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), "Floating Point Settings");
        EXPECT_TRUE(dlg.roundButtons->button(0)->isChecked());
        EXPECT_TRUE(dlg.precButtons->button(3)->isChecked());
        const int mask = GetExceptionMask();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dlg.exceptBoxes[i]->isChecked(), bool(mask & (1 << i)));

        const std::uint16_t before = GetFPUControlWord();
        QTest::mouseClick(dlg.roundButtons->button(3), Qt::LeftButton);
        EXPECT_EQ(GetFPUControlWord(), (before & 0xF3FF) | 0x0C00); // "Truncate": bits 10-11 = 3

        QTest::mouseClick(dlg.precButtons->button(0), Qt::LeftButton); // "Single"
        auto* zeroDivide = dlg.findChild<QCheckBox*>("CheckBox3");
        ASSERT_NE(zeroDivide, nullptr);
        EXPECT_EQ(zeroDivide->text(), "ZeroDivide");
        // Checking it first makes the next click an uncheck whatever the starting mask; an
        // unchecked box clears the mask bit.
        zeroDivide->setChecked(true);
        QTest::mouseClick(zeroDivide, Qt::LeftButton); // now unchecked
        EXPECT_EQ(GetExceptionMask() & 0x04, 0);
        QTest::mouseClick(zeroDivide, Qt::LeftButton);
        EXPECT_EQ(GetExceptionMask() & 0x04, 0x04);
        EXPECT_TRUE(testsupport::saveScreenshot(&dlg, testsupport::screenshotDir() + "/mirel_ui_floating_point_dlg.png"));
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(GetPrecisionMode(), 0); // Cancel undoes nothing
        EXPECT_EQ(GetRoundMode(), 3);
    }
    SetFPUControlWord(saved);
}
