/*
 * Drives the shared Progressor and checks how a TProgressFrm parented to a shown owner widget
 * responds. The tests cover when the form appears and disables the owner, and which label and bar
 * a description or position lands in. They also cover how Abort, Escape and closing become a
 * single EUserAbort thrown by the next Progressor call. Each test builds its own Window, whose
 * destructor ends any operation still running so the shared Progressor is idle for the next test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "mirel/prog/ui/qt/ProgressForm.h"
#include "testsupport/screenshot.h"

using namespace mirel;
using orvik::Progressor;

namespace {
// The owner is placed at 100,100, sized 600 by 400 and shown before the form is created, so the
// form's centring and the owner's disabling can be checked.
struct Window {
    QWidget owner;
    TProgressFrm* frm;
    Window()
    {
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        frm = new TProgressFrm(&owner);
    }
    ~Window()
    {
        // Finish is repeated until Running is false, which also covers a test that stops on a
        // failed assertion before its own Finish.
        while (Progressor().Running())
            Progressor().Finish();
        delete frm;
    }
};
} // namespace

TEST(ProgressFrm, OperationStartingWithADetailTextNeverShowsTheWindow)
{
    Window w;
    // A leading '>' marks detail text; an operation that starts with one leaves the form hidden
    // and the owner enabled, even after a position change.
    Progressor().Start(0, ">Encoding Image 1 of 3");
    Progressor().SetPosition(50);
    EXPECT_FALSE(w.frm->isVisible());
    EXPECT_TRUE(w.owner.isEnabled());
    Progressor().Finish();
}

TEST(ProgressFrm, TwoLevelsOfStepsAndBars)
{
    Window w;
    Progressor().Start(0, "Saving Model...");
    ASSERT_TRUE(w.frm->isVisible());
    EXPECT_FALSE(w.owner.isEnabled());
    EXPECT_EQ(w.frm->windowTitle(), "Saving Model...");
    // The owner's centre is (100 + 300, 100 + 200), and the form is expected at that point less
    // 113 across and 49 down.
    EXPECT_EQ(w.frm->pos(), QPoint(100 + 300 - 113, 100 + 200 - 49));

    Progressor().SetDescription("Saving Frames...");
    Progressor().SetPosition(20);
    EXPECT_EQ(w.frm->DescriptionLbl->text(), "Saving Frames...");
    EXPECT_EQ(w.frm->ProgressBar->value(), 20);

    // The '>' sends the text, stripped of it, to the detail label and the following position to
    // the detail bar, while the main bar keeps 20.
    Progressor().SetDescription(">Saving Frame 3");
    Progressor().SetPosition(37);
    EXPECT_EQ(w.frm->DetailDescriptionLbl->text(), "Saving Frame 3");
    EXPECT_EQ(w.frm->DetailProgressBar->value(), 37);
    EXPECT_EQ(w.frm->ProgressBar->value(), 20);
    EXPECT_TRUE(testsupport::saveScreenshot(w.frm, testsupport::screenshotDir() + "/mirel_ui_progress.png"));

    // A new main description clears the detail label, and the next position resets the detail bar
    // to 0.
    Progressor().SetDescription("Saving Skins...");
    EXPECT_EQ(w.frm->DetailDescriptionLbl->text(), "");
    Progressor().SetPosition(60);
    EXPECT_EQ(w.frm->ProgressBar->value(), 60);
    EXPECT_EQ(w.frm->DetailProgressBar->value(), 0);

    Progressor().Finish();
    EXPECT_FALSE(w.frm->isVisible());
    EXPECT_TRUE(w.owner.isEnabled());
}

TEST(ProgressFrm, EachAbortPressRaisesOneUserAbort)
{
    Window w;
    Progressor().Start(0, "Loading Model...");
    // Two presses before any Progressor call still make one pending abort.
    QTest::mouseClick(w.frm->Button1, Qt::LeftButton);
    QTest::mouseClick(w.frm->Button1, Qt::LeftButton);
    int raised = 0;
    // Only the first of the four calls throws, because raising the abort consumes it.
    for (int i = 1; i <= 4; ++i) {
        try {
            Progressor().SetDescription("Step " + std::to_string(i));
        } catch (const orvik::EUserAbort& e) {
            EXPECT_STREQ(e.what(), "Operation aborted by user");
            ++raised;
        }
    }
    EXPECT_EQ(raised, 1);
    Progressor().Finish();
    EXPECT_FALSE(w.frm->isVisible());
}

TEST(ProgressFrm, EscapeActsAsTheAbortButton)
{
    Window w;
    Progressor().Start(0, "Loading Model...");
    QTest::keyClick(w.frm, Qt::Key_Escape);
    EXPECT_TRUE(w.frm->isVisible());
    EXPECT_THROW(Progressor().SetPosition(50), orvik::EUserAbort);
    Progressor().Finish();
}

// Some window managers show a close box on it all the same: closing acts as Abort.
TEST(ProgressFrm, TheWindowManagersCloseBoxActsAsTheAbortButton)
{
    Window w;
    Progressor().Start(0, "Loading Model...");
    ASSERT_TRUE(w.frm->isVisible());
    // close() returns false: the form refuses to close and only records an abort.
    EXPECT_FALSE(w.frm->close());
    EXPECT_TRUE(w.frm->isVisible());
    EXPECT_THROW(Progressor().SetPosition(50), orvik::EUserAbort);
    Progressor().Finish();
}

TEST(ProgressFrm, AnAbortLeftFromAFinishedOperationDoesNotAbortTheNext)
{
    Window w;
    Progressor().Start(0, "Loading Model...");
    QTest::mouseClick(w.frm->Button1, Qt::LeftButton);
    Progressor().Finish(); // ended before any further change
    // Finish drops the abort left pending from the first operation, so neither Start nor
    // SetDescription of the next operation throws.
    EXPECT_NO_THROW(Progressor().Start(0, "Saving Model..."));
    EXPECT_NO_THROW(Progressor().SetDescription("Saving Frames..."));
    Progressor().Finish();
}
