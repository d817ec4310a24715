/*
 * Checks the joint dialog against a real model object: its buttons and track-name fields show
 * which channels are animatable, clicks flip them on the object at once, and only closing after a
 * net change fires the observer's joints event and marks the editor modified. JointFixture starts
 * each test with the shared editor unmodified.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "mirel/prog/ui/model/JointsEditDialog.h"
#include "orvik/hub/MDLEdit.h"

using namespace mirel;
using namespace orvik;

namespace {
struct JointFixture {
    TMDL model;
    // Declared after model, so the joint is destroyed before the model it was made for.
    std::unique_ptr<TMDLObject> joint = std::make_unique<TMDLObject>(&model, 0, nullptr);
    int jointEvents = 0;
    TMDLObserver observer;
    JointFixture()
    {
        joint->Name = "arm";
        joint->SetAnimatable(3, true); // Rotate X
        observer.OnJointsChange = [this](TMDLObserver*) { ++jointEvents; };
        observer.Enabled = true;
        observer.Attach();
        MDLEditor().SetModified(false);
    }
};
} // namespace

TEST(JointsEditDlg, ShowsTheChannelsAndTogglesThemOnTheObject)
{
    JointFixture f;
    TJointsEditDlg dlg;
    dlg.Object = f.joint.get();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Edit Joint");
    EXPECT_TRUE(dlg.Buttons[3]->isChecked());
    EXPECT_FALSE(dlg.Buttons[0]->isChecked());
    EXPECT_EQ(dlg.Edits[3]->text().toStdString(), f.joint->TrackName(3));
    EXPECT_FALSE(dlg.Edits[3]->text().isEmpty());
    EXPECT_TRUE(dlg.Edits[0]->text().isEmpty());

    QTest::mouseClick(dlg.Buttons[0], Qt::LeftButton);
    EXPECT_TRUE(f.joint->Animatable(0));
    EXPECT_EQ(dlg.Edits[0]->text().toStdString(), f.joint->TrackName(0));
    // A bold field marks a channel that differs from where it started; toggling back clears it.
    EXPECT_TRUE(dlg.Edits[0]->font().bold());
    QTest::mouseClick(dlg.Buttons[0], Qt::LeftButton); // back as it was
    EXPECT_FALSE(dlg.Edits[0]->font().bold());
    EXPECT_FALSE(dlg.ChannelsChanged());
    QTest::mouseClick(dlg.CloseBtn, Qt::LeftButton);
    EXPECT_EQ(f.jointEvents, 0);
    EXPECT_FALSE(MDLEditor().Modified);
}

TEST(JointsEditDlg, ClosingAfterAChangeAnnouncesItAndMarksTheModel)
{
    JointFixture f;
    TJointsEditDlg dlg;
    dlg.Object = f.joint.get();
    dlg.show();
    QTest::mouseClick(dlg.Buttons[3], Qt::LeftButton);
    EXPECT_FALSE(f.joint->Animatable(3));
    QTest::mouseClick(dlg.CloseBtn, Qt::LeftButton);
    EXPECT_EQ(f.jointEvents, 1);
    EXPECT_TRUE(MDLEditor().Modified);
    // MDLEditor is shared across tests, so the flag is reset here.
    MDLEditor().SetModified(false);
}
