// The skin group viewer with armor.mdl (three skins): the tree, selection, dragging,
// renaming, the menu's enabling and commands, and the import and paste options.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QDialog>
#include "mirel/prog/ui/qt/GridsEx.h"
#include "mirel/prog/ui/qt/IntervalEdit.h"
#include <QApplication>
#include <QTimer>

#include "orvik/foundation/core/OrvikErrors.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinImportOptionsDialog.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TSkinGroupViewer;
using mirel::TSkinImportSettings;

namespace {

// Fixture that regroups armor.mdl's three skins into two named groups and opens a skin group
// viewer over them. Every test starts with skin 0 current, the model unmodified, and the viewer
// shown at 240 by 300 with its dialogs answered by the scripted prompts.
class SkinGroupTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // Two groups: (a, b) and (c).
        TMDLBitmapList& skins = *mdl().Skins;
        // Both checks guard the grouping step below. Three skins in three single-skin groups are
        // needed so that one append leaves exactly the groups (a, b) and (c).
        ASSERT_EQ(skins.SkinCount, 3);
        ASSERT_EQ(skins.GroupCount(), 3);
        // Skin 1 is made current first so that its group is the one appended to group 0.
        hub().SetCurrentSkin(1);
        hub().AppendSkinGroupToPrevious();
        const char* names[] = {"a", "b", "c"};
        // Names are set through the hub one skin at a time, so each name goes to whichever skin is
        // current. The tree captions and groupNames() read them back.
        for (int i = 0; i < 3; ++i) {
            hub().SetCurrentSkin(i);
            hub().SetCurrentSkinName(names[i]);
        }
        // Going back to skin 0 and clearing Modified after the setup edits lets a test see whether
        // a viewer action alone marks the model changed, as a drop does, or leaves it unchanged,
        // as a cancelled import does.
        hub().SetCurrentSkin(0);
        hub().SetModified(false);
        // The viewer is built after the hub is regrouped, so its first tree already shows the two
        // groups. It is handed the fixture's own settings, which the import test reads back after
        // a dialog.
        viewer = std::make_unique<TSkinGroupViewer>(nullptr, &settings);
        // With the dialogs routed to the scripted prompts, delete confirmations come from
        // prompts.answers and chosen file names from prompts.files.
        viewer->SkinDialogs->Prompts = &prompts;
        viewer->resize(240, 300);
        viewer->show();
    }
    void TearDown() override
    {
        // The viewer goes first because its dialogs hold a pointer to the fixture's prompts, which
        // HubTest::TearDown then detaches from the hub.
        viewer.reset();
        HubTest::TearDown();
    }
    QTreeWidget& tree() { return *viewer->TreeView; }
    // Returns the top-level captions in order. A group node is titled by its first skin, so the
    // fixture starts with {"a", "c"}.
    std::vector<std::string> groupNames()
    {
        std::vector<std::string> out;
        for (int g = 0; g < tree().topLevelItemCount(); ++g)
            out.push_back(tree().topLevelItem(g)->text(0).toStdString());
        return out;
    }
    // Reads skin names from the model rather than the tree, so a test can tell whether a drop
    // changed the stored order.
    std::vector<std::string> skinOrder()
    {
        std::vector<std::string> out;
        for (int i = 0; i < mdl().Skins->SkinCount; ++i)
            out.push_back(mdl().Skins->Skins(i)->Name);
        return out;
    }
    // Reads the item's enabled state after SkinMenuPopup has run, so the state reflects the node
    // current at that moment.
    bool enabledAfterPopup(int tag)
    {
        viewer->SkinMenuPopup();
        return viewer->MenuItem(tag)->isEnabled();
    }

    TSkinImportSettings settings;
    std::unique_ptr<TSkinGroupViewer> viewer;
};

TEST_F(SkinGroupTest, TreeShowsGroupsByTheirFirstSkinAndSelectsIntoTheHub)
{
    EXPECT_EQ(viewer->windowTitle(), "Skin Group Editor");
    ASSERT_EQ(groupNames(), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(tree().topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree().topLevelItem(0)->child(1)->text(0), "b");
    // Groups collapsed: the current skin shows as its group.
    EXPECT_EQ(tree().currentItem(), tree().topLevelItem(0));

    // Selecting a collapsed group node makes its first skin current: group 1 starts at skin 2.
    tree().setCurrentItem(tree().topLevelItem(1));
    EXPECT_EQ(hub().CurrentSkinIndex, 2);
    tree().topLevelItem(0)->setExpanded(true);
    // Once group 0 is expanded, a child node selects its own skin, here b at index 1.
    tree().setCurrentItem(tree().topLevelItem(0)->child(1));
    EXPECT_EQ(hub().CurrentSkinIndex, 1);
    EXPECT_EQ(viewer->UpdateCount(), 0);

    // The hub's choice shows in the tree.
    hub().SetCurrentSkin(0);
    // Group 0 is expanded by now, so skin 0 shows as its own child node rather than as the group.
    EXPECT_EQ(tree().currentItem(), tree().topLevelItem(0)->child(0));
    hub().SetCurrentSkin(2);
    // Group 1 is still collapsed, so skin 2 shows as the group node.
    EXPECT_EQ(tree().currentItem(), tree().topLevelItem(1));
}

TEST_F(SkinGroupTest, RenamingInPlaceGoesThroughTheHub)
{
    tree().topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem* b = tree().topLevelItem(0)->child(1);
    tree().setCurrentItem(b);
    // With b current, item 18 opens an in-place editor, found below as the tree's QLineEdit child.
    viewer->SkinMenuClick(viewer->MenuItem(18));
    auto* editor = tree().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The pop-up menu is away while the name is edited.
    EXPECT_TRUE(viewer->EnablePopupTimer.Enabled());
    // A context menu request while the timer runs must leave SkinMenu hidden.
    emit tree().customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(viewer->SkinMenu->isVisible());
    viewer->activateWindow();
    // Key clicks need an active window, so the test waits for activation before giving the editor
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
    editor->setFocus();
    editor->selectAll();
    // After selectAll the typing replaces "b" with "bee". Home then Delete drops the first
    // character, which leaves "ee".
    QTest::keyClicks(editor, "bee");
    // Del edits the name, it does not delete the skin.
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), "ee");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits from a queued call
    // The count of 3 shows that Delete stayed in the editor. The new name reaches both the model
    // and the tree without any prompt being asked.
    EXPECT_EQ(mdl().Skins->SkinCount, 3);
    EXPECT_EQ(mdl().Skins->Skins(1)->Name, "ee");
    EXPECT_EQ(tree().topLevelItem(0)->child(1)->text(0), "ee");
    EXPECT_TRUE(prompts.asked.empty());
    // The pool's next tick after the edit gives the menu back.
    viewer->EnablePopupTimer.OnTimer(&viewer->EnablePopupTimer);
    EXPECT_FALSE(viewer->EnablePopupTimer.Enabled());
    emit tree().customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(viewer->SkinMenu->isVisible());
    viewer->SkinMenu->close();
    // A group node's name follows its first skin.
    hub().SetCurrentSkin(0);
    hub().SetCurrentSkinName("first");
    // The name is set and the change notified separately; after the notification, group 0's
    // caption reads skin 0's new name.
    hub().NotifyCurrentSkinNameChange();
    EXPECT_EQ(groupNames()[0], "first");
}

TEST_F(SkinGroupTest, DraggingMovesSkinsAndGroups)
{
    // The only skin of the second group onto the first group: the empty group goes.
    tree().setCurrentItem(tree().topLevelItem(1));
    tree().topLevelItem(1)->setExpanded(true);
    tree().setCurrentItem(tree().topLevelItem(1)->child(0));
    // DropOn takes the target node. Moving c into group 0 leaves group 1 empty, and it is removed,
    // giving one group of three in both the model and the tree.
    viewer->DropOn(tree().topLevelItem(0));
    EXPECT_EQ(mdl().Skins->GroupCount(), 1);
    EXPECT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(tree().topLevelItem(0)->childCount(), 3);
    EXPECT_TRUE(hub().Modified);

    // Split again, then a group dropped below the tree moves to the end.
    hub().SetCurrentSkin(1);
    // Splitting at skin 1 gives two groups again, so only the count is asserted before the
    // group-level drop.
    hub().SplitSkinGroupAtSkin();
    ASSERT_EQ(tree().topLevelItemCount(), 2);
    const std::string firstOfFirst = groupNames()[0];
    tree().setCurrentItem(tree().topLevelItem(0));
    // A null target stands for a drop below the last node. Group 0 moves to the end, so its first
    // skin's name is now the last caption and the first name in model group 1.
    viewer->DropOn(nullptr);
    EXPECT_EQ(groupNames().back(), firstOfFirst);
    EXPECT_EQ(mdl().Skins->Groups(1)->Bitmaps(0)->Name, firstOfFirst);

    // A group dropped on a skin does nothing.
    const auto before = skinOrder();
    tree().topLevelItem(0)->setExpanded(true);
    tree().setCurrentItem(tree().topLevelItem(1));
    // Dropping a group node on a skin node is refused; the model's skin order before and after is
    // the same.
    viewer->DropOn(tree().topLevelItem(0)->child(0));
    EXPECT_EQ(skinOrder(), before);
}

TEST_F(SkinGroupTest, MenuItemsAreEnabledByTheSelectedNode)
{
    tree().topLevelItem(0)->setExpanded(true);
    // Each case names a node by group and child index, where -1 means the group node itself, and
    // gives the expected state of items 8, 9, 10 and 18.
    struct Case { int group, child; bool split, append, durations, rename; };
    // In this table split is on only for the second skin of group 0, and append only for group 1's
    // node. Durations are on for every node of group 0 and off for group 1, and rename is on for
    // skin nodes only.
    for (const Case c : {Case{0, -1, false, false, true, false}, Case{0, 0, false, false, true, true},
                         Case{0, 1, true, false, true, true}, Case{1, -1, false, true, false, false}}) {
        QTreeWidgetItem* node = tree().topLevelItem(c.group);
        if (c.child >= 0)
            node = node->child(c.child);
        tree().setCurrentItem(node);
        const std::string at = std::to_string(c.group) + "/" + std::to_string(c.child);
        EXPECT_EQ(enabledAfterPopup(8), c.split) << at;
        EXPECT_EQ(enabledAfterPopup(9), c.append) << at;
        EXPECT_EQ(enabledAfterPopup(10), c.durations) << at;
        EXPECT_EQ(enabledAfterPopup(18), c.rename) << at;
        // Item 5 is on and item 3 is off for each of the four nodes.
        EXPECT_TRUE(enabledAfterPopup(5)) << at;
        EXPECT_FALSE(enabledAfterPopup(3)) << at; // no picture on the clipboard
    }
    // Without a selection everything is off.
    tree().setCurrentItem(nullptr);
    // With no current node, item 0 is off as well.
    EXPECT_FALSE(enabledAfterPopup(0));
}

TEST_F(SkinGroupTest, CommandsGoToTheHub)
{
    tree().topLevelItem(0)->setExpanded(true);
    tree().setCurrentItem(tree().topLevelItem(0)->child(1));
    // With skin b current, item -2 takes the count from 3 to 5, and item 0 then takes it to 6.
    viewer->SkinMenuClick(viewer->MenuItem(-2));
    EXPECT_EQ(mdl().Skins->SkinCount, 5);
    viewer->SkinMenuClick(viewer->MenuItem(0));
    EXPECT_EQ(mdl().Skins->SkinCount, 6);

    // Delete asks first; No keeps the skin, Yes deletes it.
    prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Yes};
    viewer->SpeedButton1Click();
    EXPECT_EQ(mdl().Skins->SkinCount, 6);
    viewer->SpeedButton1Click();
    EXPECT_EQ(mdl().Skins->SkinCount, 5);
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(viewer->UpdateCount(), 0);

    // An action carrying 77 matches no command. SkinMenuClick throws with the action's caption in
    // the message, and UpdateCount stays at zero afterwards.
    QAction stray("Stray", nullptr);
    stray.setData(77);
    try {
        viewer->SkinMenuClick(&stray);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Menu item 'Stray' not supported");
    }
    EXPECT_EQ(viewer->UpdateCount(), 0);

    // Player colours: the menu marks the hub's value and sets a new one.
    viewer->ShirtCmdBtnCheckItem();
    EXPECT_TRUE(viewer->ShirtMenu->actions()[1]->isChecked());
    viewer->ShirtMenu->actions()[12]->trigger();
    EXPECT_EQ(hub().ShirtColor, 12);
    viewer->PantsMenu->actions()[3]->trigger();
    EXPECT_EQ(hub().PantsColor, 3);
}

// The durations of a skin group are edited in the duration grid, as a scene's are: a text that
// is no duration above 0 keeps the value before it.
TEST_F(SkinGroupTest, SkinGroupDurationsAreEditedInTheDurationGrid)
{
    hub().SetCurrentSkin(0);
    // Group 0, which holds a and b, gets one duration per skin.
    hub().SetCurrentSkinGroupIntervals({"0.25", "0.75"});
    hub().SetModified(false);
    tree().setCurrentItem(tree().topLevelItem(0));
    QStringList shown;
    QString caption;
    bool ran = false;
    // The duration form is modal, so its script must be queued before the menu click;
    // singleShot(0) runs it inside the form's event loop. Any other modal dialog is rejected so
    // the test cannot hang, and ran stays false.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<mirel::TDurationEditForm*>(QApplication::activeModalWidget());
        if (!form) {
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        ran = true;
        caption = form->windowTitle();
        mirel::TStringGridEx* grid = form->Grid;
        // Row 0 is skipped; column 1 holds one duration per row.
        for (int r = 1; r < grid->rowCount(); ++r)
            shown << grid->Cells(1, r);
        // type opens a cell's editor, finds the visible line edit, replaces its text and commits
        // with Return.
        auto type = [&](int row, const QString& text) {
            grid->setCurrentCell(row, 1);
            grid->editItem(grid->item(row, 1));
            QLineEdit* editor = nullptr; // the open one; closed editors linger until deleted
            for (QLineEdit* e : grid->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            ASSERT_TRUE(editor);
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
        };
        // Neither "abc" nor "-1" is above 0. After the click on column 0, the two cells still read
        // 0.25 and 0.75, which is the second pair in the expected list.
        type(1, "abc");
        type(2, "-1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 0)).center());
        shown << grid->Cells(1, 1) << grid->Cells(1, 2);
        // 1.5 is accepted, and the hub returns it as "1.50" once OK closes the form.
        type(2, "1.5");
        form->OKBtn->click();
    });
    viewer->SkinMenuClick(viewer->MenuItem(10));
    ASSERT_TRUE(ran) << "no duration grid";
    // The form's caption is the group's name, taken from its first skin, "a".
    EXPECT_EQ(caption, "a");
    EXPECT_EQ(shown, (QStringList{"0.25", "0.75", "0.25", "0.75"}));
    EXPECT_EQ(hub().GetCurrentSkinGroupIntervals(), (std::vector<std::string>{"0.25", "1.50"}));
}

TEST_F(SkinGroupTest, ImportAndPasteFollowTheOptions)
{
    // A 32 x 16 BMP picture written by a second program.
    const auto pic = temp.path() / "pic.bmp";
    // ImageMagick's convert writes a 32 by 16 red palette BMP to read as an imported skin.
    ASSERT_EQ(testsupport::runProgram({"convert", "-size", "32x16", "xc:red", "-type", "Palette", "BMP3:" + pic.string()}),
              0);
    // Cancel: nothing imported, nothing asked of the user.
    int asked = 0;
    // Returning false stands for Cancel. The callback also checks the starting values:
    // ReplaceSkins is on and the don't-ask box is clear.
    viewer->AskOptions = [&](const QString& caption, TSkinImportSettings& s, bool& dontAsk) {
        ++asked;
        EXPECT_EQ(caption, "Import Options");
        EXPECT_TRUE(s.ReplaceSkins);
        EXPECT_FALSE(dontAsk);
        return false;
    };
    // SkinDialogsLoad calls AskOptions because asking starts on. After the cancel, the count and
    // the Modified flag stay as set up.
    viewer->SkinDialogsLoad(pic.string());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(mdl().Skins->SkinCount, 3);
    EXPECT_FALSE(hub().Modified);

    // Insert, stretched, and do not ask again: written back to the settings.
    viewer->AskOptions = [&](const QString&, TSkinImportSettings& s, bool& dontAsk) {
        s.ReplaceSkins = false;
        s.CropSkins = false;
        dontAsk = true;
        return true;
    };
    // prompts.files supplies the name the open dialog returns.
    prompts.files = {pic.string()};
    viewer->ImportSkin();
    EXPECT_EQ(viewer->SkinOpenDialog->Title, "Import Skin");
    EXPECT_EQ(mdl().Skins->SkinCount, 4);
    EXPECT_FALSE(settings.AskImportOptions);
    EXPECT_FALSE(settings.ReplaceSkins);
    EXPECT_FALSE(settings.CropSkins);

    // Paste with asking on and Cancel: the skins stay and no message shows.
    settings.AskImportOptions = true;
    QString pasteCaption;
    viewer->AskOptions = [&](const QString& caption, TSkinImportSettings&, bool&) {
        pasteCaption = caption;
        return false;
    };
    const int count = mdl().Skins->SkinCount;
    prompts.asked.clear();
    viewer->SkinMenuClick(viewer->MenuItem(3));
    EXPECT_EQ(pasteCaption, "Paste Options");
    EXPECT_EQ(mdl().Skins->SkinCount, count);
    EXPECT_TRUE(prompts.asked.empty());

    // Export writes the current skin as a picture another program reads.
    const auto out = temp.path() / "out.bmp";
    prompts.files = {out.string()};
    viewer->ExportSkin();
    ASSERT_TRUE(std::filesystem::exists(out));
    std::string size;
    ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%wx%h", out.string()}, &size), 0);
    EXPECT_EQ(size, std::to_string(skin().Width()) + "x" + std::to_string(skin().Height()));
}

TEST_F(SkinGroupTest, WithoutOwnSettingsTheImportExportPageDecides)
{
    const auto pic = temp.path() / "pic.bmp";
    ASSERT_EQ(testsupport::runProgram({"convert", "-size", "16x16", "xc:blue", "-type", "Palette", "BMP3:" + pic.string()}), 0);
    // Constructing the page sets the global mirel::ImportExportOptions to it, and a viewer built
    // without its own settings reads that page.
    mirel::TImportExportOptions page;
    ASSERT_EQ(mirel::ImportExportOptions, &page);
    page.SetAskImportOptions(false);
    page.SetReplaceSkins(false);
    TSkinGroupViewer plain;
    int asked = 0;
    plain.AskOptions = [&](const QString&, TSkinImportSettings& s, bool& dontAsk) {
        ++asked;
        EXPECT_FALSE(s.ReplaceSkins);
        s.ReplaceSkins = true;
        dontAsk = true;
        return true;
    };
    // With asking off and ReplaceSkins false on the page, the picture is inserted without calling
    // AskOptions: 3 skins become 4.
    plain.SkinDialogsLoad(pic.string());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(mdl().Skins->SkinCount, 4);
    // Asking again: the answers go back to the page.
    page.SetAskImportOptions(true);
    // With asking on, the callback answers replace, so the count stays at 4. Its answers, replace
    // on and asking off, are written back to the page.
    plain.SkinDialogsLoad(pic.string());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(mdl().Skins->SkinCount, 4);
    EXPECT_TRUE(page.ReplaceSkins());
    EXPECT_FALSE(page.AskImportOptions());
}

TEST(SkinImportOptionsDlg, StartsWithReplaceAndCropAndAsksAgain)
{
    mirel::TSkinImportOptionsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Import Options");
    EXPECT_EQ(dlg.ReplaceInsertGrp->title(), "Replace or Insert");
    EXPECT_EQ(dlg.ReplaceInsertGrp->Buttons[1]->text(), "Insert new skin");
    EXPECT_EQ(dlg.CropStretchGrp->Buttons[1]->text(), "Stretch to skin size");
    EXPECT_EQ(dlg.ReplaceInsertGrp->ItemIndex(), 0);
    EXPECT_EQ(dlg.CropStretchGrp->ItemIndex(), 0);
    EXPECT_FALSE(dlg.DontAskChk->isChecked());
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    // One choice per group; an index outside the items chooses none.
    dlg.ReplaceInsertGrp->SetItemIndex(1);
    // Choosing index 1 unchecks button 0, so each group allows one choice at a time.
    EXPECT_FALSE(dlg.ReplaceInsertGrp->Buttons[0]->isChecked());
    EXPECT_EQ(dlg.ReplaceInsertGrp->ItemIndex(), 1);
    // Index 2 is past the two buttons, so none is checked and ItemIndex gives -1; setting 1
    // afterwards restores a choice.
    dlg.CropStretchGrp->SetItemIndex(2);
    EXPECT_EQ(dlg.CropStretchGrp->ItemIndex(), -1);
    dlg.CropStretchGrp->SetItemIndex(1);
    EXPECT_EQ(dlg.CropStretchGrp->ItemIndex(), 1);
}

TEST_F(SkinGroupTest, Screenshot)
{
    // Expanding group 0 and processing events lays out its child nodes before the grab.
    tree().topLevelItem(0)->setExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(viewer.get(), testsupport::screenshotDir() + "/views_skin_groups.png"));
}

} // namespace
