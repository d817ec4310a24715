/*
 * Checks the texture manager dialog over a fake level and a texture list read from a WAD built at
 * run time. The cases cover rows of name, size and use count; sorting by column clicks, with a
 * mark on the sorted header; column widths; header positions that stay put while sorting; showing
 * the selected row's texture in the viewer; and replacing a texture after a Yes/No prompt. The
 * attribute edit dialog's focus, fault label and on-screen placement are checked at the end.
 */
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/texmanager.h"
#include "level-editor/common/widgets/texviewer.h"

#include "level-editor/common/widgets/tests/wadbuilder.h"

#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include "platform/core/prompts.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace vantor;

namespace {

// A level reduced to what the texture manager asks of it: faces by texture name.
class FakeLevel : public TTextureUseSource {
public:
    // The order of this list is the order in which CountTextureUse reports rows. ReplaceTexture
    // edits it in place, so a refill shows the merged counts.
    std::vector<std::pair<std::string, int>> faces; // texture, number of faces, in first-use order
    std::vector<std::pair<std::string, std::string>> replaced;

    // Every row carries "<n/a>" as its size. The dialog is expected to put the real size in from
    // the texture list, so only names absent from the WAD keep the placeholder, such as
    // lost_texture.
    void CountTextureUse(std::vector<TTextureUseRow>& rows) override
    {
        for (const auto& [name, count] : faces)
            rows.push_back({name, "<n/a>", std::to_string(count)});
    }
    // Records the call and then merges counts the way a level would. Every oldName entry is
    // removed and its faces are summed, then added to an existing newName entry or appended at the
    // end. For example, brick 6 into floor 12 leaves floor 18 at floor's place.
    void ReplaceTexture(const std::string& oldName, const std::string& newName) override
    {
        replaced.emplace_back(oldName, newName);
        int moved = 0;
        for (auto it = faces.begin(); it != faces.end();)
            if (it->first == oldName) {
                moved += it->second;
                it = faces.erase(it);
            } else {
                ++it;
            }
        auto target = std::find_if(faces.begin(), faces.end(), [&](const auto& f) { return f.first == newName; });
        if (target != faces.end())
            target->second += moved;
        else
            faces.emplace_back(newName, moved);
    }
};

// Members are destroyed in reverse order, so the dialog goes first, before the level, prompts,
// list and palette it refers to.
struct Fixture {
    testsupport::TempDir dir;
    std::unique_ptr<TQPalette> palette;
    std::unique_ptr<TTextureList> list;
    FakeLevel level;
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TfTextureManager> dialog;

    Fixture()
    {
        palette = std::make_unique<TQPalette>(testsupport::fixture("palette/palette.lmp").string());
        list = std::make_unique<TTextureList>(palette.get());
        // The WAD holds four textures, where sky1 is never used by the level. The level in turn
        // uses lost_texture, which the WAD does not have.
        testsupport::writeBytes(dir / "t.wad", wadtest::buildWad({{"brick", 64, 64, 100},
                                                                 {"floor", 128, 128, 120},
                                                                 {"metal", 64, 32, 140},
                                                                 {"sky1", 32, 32, 160}}));
        list->LoadWad((dir / "t.wad").string());
        level.faces = {{"brick", 6}, {"floor", 12}, {"lost_texture", 3}, {"metal", 24}};
        // The dialog is given the level and the scripted prompts at construction, and the palette
        // and texture list only afterwards.
        dialog = std::make_unique<TfTextureManager>(level, prompts);
        dialog->SetTextures(palette.get(), list.get());
    }
    // Column c of the dialog's rows in their current order: 0 is the name, 1 the size and any
    // other value the count.
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> r;
        for (const auto& row : dialog->Rows())
            r.push_back(c == 0 ? row.texture : c == 1 ? row.size : row.count);
        return r;
    }
    // The header captions, which carry the sort marks.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> r;
        for (int i = 0; i < 3; ++i)
            r.push_back(dialog->lvTextures->headerItem()->text(i).toStdString());
        return r;
    }
    // Makes the row whose name matches exactly the current item. An unknown name leaves the
    // current row as it was.
    void select(const std::string& texture)
    {
        auto* lv = dialog->lvTextures;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            if (lv->topLevelItem(i)->text(0).toStdString() == texture)
                lv->setCurrentItem(lv->topLevelItem(i));
    }
};

} // namespace

TEST(TextureManager, ListsEveryUsedTextureWithItsSizeAndCount)
{
    Fixture f;
    EXPECT_EQ(f.dialog->windowTitle(), "texture manager");
    // Rows appear in the level's first-use order, and sky1 is absent because no face uses it.
    EXPECT_EQ(f.column(0), (std::vector<std::string>{"brick", "floor", "lost_texture", "metal"}));
    EXPECT_EQ(f.column(1), (std::vector<std::string>{"64x64", "128x128", "<n/a>", "64x32"}));
    EXPECT_EQ(f.column(2), (std::vector<std::string>{"6", "12", "3", "24"}));
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"texture", "size", "occurs"}));
    EXPECT_FALSE(f.dialog->qtViewer->TabVisible());
    EXPECT_TRUE(testsupport::saveScreenshot(f.dialog.get(), testsupport::screenshotDir() + "/vwidgets_texmanager.png"));
}

TEST(TextureManager, ColumnClicksSortAndMarkTheHeader)
{
    Fixture f;
    // lvTexturesColumnClick counts columns from 1, so 3 is "occurs". A first click sorts ascending
    // and marks the caption " ^", and a second click on the same column sorts descending with "
    // v". As text, "12" and "24" would come before "3".
    f.dialog->lvTexturesColumnClick(3);
    EXPECT_EQ(f.column(2), (std::vector<std::string>{"3", "6", "12", "24"})); // as numbers, not text
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"texture", "size", "occurs ^"}));
    f.dialog->lvTexturesColumnClick(3);
    EXPECT_EQ(f.column(2), (std::vector<std::string>{"24", "12", "6", "3"}));
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"texture", "size", "occurs v"}));

    // Sizes sort as text in the user's collation: 128x128 before 64x...; where "<n/a>" goes
    // depends on how the language orders punctuation. The old mark goes.
    const auto sizes = [&] {
        std::vector<std::string> shown = f.column(1);
        shown.erase(std::remove(shown.begin(), shown.end(), "<n/a>"), shown.end());
        return shown;
    };
    // The header's signal counts sections from 0, so section 1 is the size column. SortState gives
    // the 1-based column, positive for ascending and negative for descending.
    f.dialog->lvTextures->header()->sectionClicked(1);
    EXPECT_EQ(f.dialog->SortState(), 2);
    EXPECT_EQ(sizes(), (std::vector<std::string>{"128x128", "64x32", "64x64"}));
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"texture", "size ^", "occurs"}));

    // A refill keeps the sort.
    f.dialog->FillList();
    EXPECT_EQ(sizes(), (std::vector<std::string>{"128x128", "64x32", "64x64"}));
}

TEST(TextureManager, EveryColumnShowsWhole)
{
    Fixture f;
    f.level.faces.push_back({"a_texture_with_a_really_long_name", 1234567});
    f.dialog->FillList();
    f.dialog->show();
    // Sorted by "occurs": the caption carries its mark too.
    f.dialog->lvTexturesColumnClick(3);
    QApplication::processEvents();
    QTreeWidget* lv = f.dialog->lvTextures;
    QHeaderView* header = lv->header();
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), lv->viewport()->width())
        << "\"occurs\" is cut off";
}

// Clicks on the headers with the mouse, at the places on the screen the headers had at first: a
// sort moves no header (nor the list), so each click keeps reaching the same column.
TEST(TextureManager, ASortMovesNoHeaderFromUnderThePointer)
{
    Fixture f;
    f.level.faces.push_back({"a_texture_with_a_long_name", 7});
    f.dialog->FillList();
    f.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dialog.get()));
    QHeaderView* header = f.dialog->lvTextures->header();
    ASSERT_GT(header->height(), 4);
    auto screenStarts = [&] {
        std::vector<int> starts;
        for (int i = 0; i < 3; ++i)
            starts.push_back(header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(i), 0)).x());
        return starts;
    };
    const std::vector<int> starts = screenStarts();
    // Each click carries its 1-based column and the SortState expected afterwards. A click on
    // another column always starts ascending, as {3,3} after {1,1} shows, and a repeat click flips
    // the sign, as {1,1} then {1,-1} shows.
    const struct {
        int column;
        int sort;
    } clicks[] = {{2, 2}, {3, 3}, {3, -3}, {2, 2}, {1, 1}, {3, 3}, {1, 1}, {1, -1}};
    for (const auto& c : clicks) {
        // Clear of the section edges, where a press grabs the edge to resize.
        const QPoint at = header->viewport()->mapFromGlobal(
            QPoint(starts[std::size_t(c.column - 1)] + 12, header->viewport()->mapToGlobal(QPoint(0, 0)).y() + 5));
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        // The expected state holds only if the press landed on the intended section, which is true
        // only while the headers stay where they were measured.
        EXPECT_EQ(f.dialog->SortState(), c.sort) << "click on column " << c.column;
        EXPECT_EQ(screenStarts(), starts);
    }
}

TEST(TextureManager, SelectingALineShowsItsTextureInTheBrowser)
{
    Fixture f;
    f.select("metal");
    EXPECT_EQ(f.dialog->qtViewer->CurrentPic(), "metal");
    // lost_texture has no picture in the texture list, so the viewer keeps its previous picture.
    f.select("lost_texture"); // not in the texture list: the browser stays
    EXPECT_EQ(f.dialog->qtViewer->CurrentPic(), "metal");
}

TEST(TextureManager, DoubleClickReplacesAfterConfirmation)
{
    Fixture f;
    // The same texture in line and browser: nothing asked.
    f.select("brick");
    // The dialog compares the selected row's texture with the viewer's current picture. Here both
    // are brick, so no prompt is asked.
    f.dialog->qtViewerDblClick();
    EXPECT_TRUE(f.prompts.asked.empty());

    f.dialog->qtViewer->SetCurrentPic("floor");
    // Each prompt takes the next scripted answer, while asked keeps growing with every question.
    f.prompts.answers = {plat::PromptAnswer::No};
    f.dialog->qtViewerDblClick();
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_EQ(f.prompts.asked[0].text,
              "Confirm: replace ALL occurences of \n texture \"brick\"  with texture \"floor\" ?");
    EXPECT_EQ(f.prompts.asked[0].buttons, plat::PromptButtons::YesNo);
    EXPECT_TRUE(f.level.replaced.empty());

    f.prompts.answers = {plat::PromptAnswer::Yes};
    f.dialog->qtViewerDblClick();
    ASSERT_EQ(f.level.replaced.size(), 1u);
    EXPECT_EQ(f.level.replaced[0], (std::pair<std::string, std::string>{"brick", "floor"}));
    // After the replacement the list is refilled from the level. brick is gone and floor keeps its
    // place with 6 + 12 = 18 faces.
    EXPECT_EQ(f.column(0), (std::vector<std::string>{"floor", "lost_texture", "metal"}));
    EXPECT_EQ(f.column(2).front(), "18");
}

TEST(AttrEdit, KeyAndValueWithTheFocusWhereTheUserTypes)
{
    TfAttrEdit edit;
    edit.show();
    // Made active so that focusWidget reports where keyboard focus went.
    QApplication::setActiveWindow(&edit);
    EXPECT_EQ(edit.windowTitle(), "attribute edit");
    edit.SetAttribute("classname", "light");
    EXPECT_EQ(edit.Key(), "classname");
    EXPECT_EQ(edit.Value(), "light");
    EXPECT_EQ(QApplication::focusWidget(), edit.tbValue);
    // For the placeholder key, focus goes to the key field. For a real key it goes to the value
    // field.
    edit.SetAttribute("<new attribute>", "<new value>");
    EXPECT_EQ(QApplication::focusWidget(), edit.tbAttr);
    EXPECT_TRUE(testsupport::saveScreenshot(&edit, testsupport::screenshotDir() + "/vwidgets_attredit.png"));

    // A refusal shows whole, the dialog growing to hold it.
    edit.SetAttribute("message", "one \"quoted\" word and a long line of text after it");
    // A value holding double quotes is refused when OK is pressed, and the refusal is shown in the
    // fault label.
    edit.cbOk->click();
    ASSERT_TRUE(edit.lbFault->isVisible());
    EXPECT_GE(edit.lbFault->height(), edit.lbFault->heightForWidth(edit.lbFault->width()));
    EXPECT_LE(edit.lbFault->geometry().bottom(), edit.rect().bottom());

    // A place far off the screen is pulled back onto it.
    edit.PlaceAt(QPoint(100000, 100000));
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    // QRect's right() and bottom() are inclusive, so the dialog's far edge may reach one pixel
    // past them.
    EXPECT_LE(edit.x() + edit.width(), screen.right() + 1);
    EXPECT_LE(edit.y() + edit.height(), screen.bottom() + 1);
}
