/*
 * Exercises two dialogs through their widgets. The splash is checked for its version text, for a
 * date label built from the running program's file date, and for a fixed date when the injected
 * date reader throws. The plane dialog is filled from a TQPlane with SetPlane and written back
 * with ApplyTo, showing how field text is parsed. F1 with no help file in the program folder is
 * checked to report through the scripted prompts while the dialog stays open.
 */
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/splash.h"

#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/plane.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantor1;

TEST(Splash, ShowsVersionAndTheProgramFileDate)
{
    TqSplash splash;
    EXPECT_EQ(splash.lbVersion->text(), "Version 1.0");
    EXPECT_TRUE(splash.cbOk->isHidden());
    // The date of this program's file, worked out independently.
    const QDateTime modified = QFileInfo("/proc/self/exe").symLinkTarget().isEmpty()
                                   ? QDateTime()
                                   : QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).lastModified();
    // An invalid date would make the label comparison below meaningless, so the test stops here
    // instead.
    ASSERT_TRUE(modified.isValid());
    EXPECT_EQ(splash.lbDate->text(), modified.toString("M/d/yy"));
    splash.show();
    // geometry().right() is the last pixel column, so +1 gives the label's right edge, which must
    // sit 4 pixels inside the panel once shown.
    EXPECT_EQ(splash.lbDate->geometry().right() + 1, splash.LabelPanel->width() - 4);
}

TEST(Splash, UnreadableDateShowsTheFixedDate)
{
    // The second argument replaces the date reader; it throws, so the label falls back to the
    // fixed date instead of failing.
    TqSplash splash(nullptr, []() -> std::string { throw std::runtime_error("no file"); });
    EXPECT_EQ(splash.lbDate->text(), "1/31/97");
    // The OK button starts hidden, as the first test shows, so it is shown before it can be
    // clicked.
    splash.cbOk->show();
    splash.show();
    QTest::mouseClick(splash.cbOk, Qt::LeftButton);
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

TEST(PlaneDialog, ShowsAndAppliesTheFace)
{
    vantor::TQPlane plane;
    plane.SetName("north");
    plane.SetTexture("wbrick1_5");
    plane.xOffset = 16;
    plane.yOffset = -8;
    plane.rotation = 45;
    plane.SetXScale(0.5);
    plane.SetYScale(2);
    TfPlane dlg;
    dlg.SetPlane(plane);
    EXPECT_EQ(dlg.tbPName->text(), "north");
    EXPECT_EQ(dlg.lbPtexture->text(), "wbrick1_5");
    EXPECT_EQ(dlg.tbPxOff->text(), "16");
    EXPECT_EQ(dlg.tbPyOff->text(), "-8");
    EXPECT_EQ(dlg.tbPRot->text(), "45");
    EXPECT_EQ(dlg.tbPxScl->text(), "0.5");
    EXPECT_EQ(dlg.tbPyScl->text(), "2");

    // Row two: "abc" and "1.5" are not whole numbers and give 0, while "0" and "x" give a scale of
    // 1. Row three: "" and "-" give 0, and "-0.5" is kept as a negative scale.
    struct Case {
        const char *xOff, *rot, *xScl, *yScl;
        int xOffset, rotation;
        double xScale, yScale;
    } cases[] = {
        {"3", "90", "1.25", "3", 3, 90, 1.25, 3.0},
        {"abc", "1.5", "0", "x", 0, 0, 1.0, 1.0},   // not whole numbers give 0; 0 and non-numbers give 1
        {"", "-", "-0.5", "", 0, 0, -0.5, 1.0},
    };
    for (const Case& c : cases) {
        dlg.tbPName->setText("face");
        dlg.tbPxOff->setText(c.xOff);
        dlg.tbPRot->setText(c.rot);
        dlg.tbPxScl->setText(c.xScl);
        dlg.tbPyScl->setText(c.yScl);
        dlg.ApplyTo(plane);
        EXPECT_EQ(plane.Name(), "face");
        EXPECT_EQ(plane.xOffset, c.xOffset) << c.xOff;
        // The y offset field is never edited in the loop, so ApplyTo keeps writing back the -8
        // that SetPlane showed.
        EXPECT_EQ(plane.yOffset, -8);
        EXPECT_EQ(plane.rotation, c.rotation) << c.rot;
        EXPECT_DOUBLE_EQ(plane.XScale(), c.xScale) << c.xScl;
        EXPECT_DOUBLE_EQ(plane.YScale(), c.yScale) << c.yScl;
    }
}

TEST(PlaneDialog, F1WithoutHelpFileIsReported)
{
    testsupport::TempDir dir;
    // The program folder points at an empty temporary folder, so the help file cannot be found
    // there.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    plat::ScriptedPrompts prompts;
    TfPlane dlg(nullptr, &prompts);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_F1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    // rfind with position 0 returning 0 means the message starts with this text.
    EXPECT_EQ(prompts.asked[0].text.rfind("Cannot open the help file ", 0), 0u);
    EXPECT_NE(prompts.asked[0].text.find("Vantor.Hlp"), std::string::npos);
    EXPECT_TRUE(dlg.isVisible());
}
