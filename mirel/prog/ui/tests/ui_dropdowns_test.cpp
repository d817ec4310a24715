/*
 * Tests the two drop-down selectors and the duration editor. The render-preference and layout
 * selectors are shown under a tool button through free functions. These functions reach an
 * existing form, report each change and the final close to a callback, and expose the chosen value
 * through RenderPrefs() and SelectedLayout(). The duration editor loads a list of interval strings
 * into a string grid and checks each typed value at once. It writes valid values back with two
 * decimals, restores the previous value for invalid ones, and returns the list from Result or
 * through Execute.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "mirel/prog/ui/qt/IntervalEdit.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/ui/qt/RenderPrefSelect.h"
#include "testsupport/screenshot.h"

using namespace mirel;

TEST(RenderPrefSelect, RefusedBeforeCreationThenShowsTheBitsAndReportsEveryToggle)
{
    QWidget w;
    auto* tool = new QToolButton(&w);
    tool->setGeometry(10, 10, 24, 22);
    w.show();
    try {
        // Before any TRenderPrefSelectForm exists, the call throws std::runtime_error.
        ShowRenderPrefSelect(tool, 0, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RenderPrefSelectForm not created");
    }
    TRenderPrefSelectForm form;
    std::vector<int> seen;
    // Starting from 36, the Bounding box button shows checked.
    ShowRenderPrefSelect(tool, 36, [&](QObject* s) {
        EXPECT_EQ(s, &form);
        seen.push_back(RenderPrefs());
    });
    ASSERT_TRUE(form.isVisible());
    // The form opens under the tool button's bottom-left corner, within 4 pixels.
    EXPECT_LE((form.geometry().topLeft() - tool->mapToGlobal(QPoint(0, 22))).manhattanLength(), 4);
    QStringList labels;
    for (QLabel* l : form.Labels)
        labels << l->text();
    EXPECT_EQ(labels, (QStringList{"Perspective", "Triangle back sides hidden", "Bounding box shown",
                                   "Ground plane hidden", "World origin hidden", "View description shown"}));
    EXPECT_TRUE(form.findChild<QToolButton*>("BoundingboxBtn")->isChecked());
    EXPECT_TRUE(testsupport::saveScreenshot(&form, testsupport::screenshotDir() + "/mirel_ui_renderprefs.png"));

    QTest::mouseClick(form.findChild<QToolButton*>("PerpectiveBtn"), Qt::LeftButton);
    // The perspective button toggles a bit worth 1, so 36 becomes 37 and the first label changes
    // to "Orthographic".
    EXPECT_EQ(seen, (std::vector<int>{37}));
    EXPECT_EQ(form.Labels[0]->text(), "Orthographic");
    QTest::mouseClick(form.findChild<QToolButton*>("BoundingboxBtn"), Qt::LeftButton);
    // The bounding box button toggles a bit worth 4, so 37 becomes 33.
    EXPECT_EQ(seen, (std::vector<int>{37, 33}));
    // Hiding counts as closing, so the callback runs once more with the current 33.
    form.hide(); // losing activation closes it: the caller hears once more
    EXPECT_EQ(seen, (std::vector<int>{37, 33, 33}));
}

TEST(LayoutModeSelect, ShowsTheCurrentLayoutDownAndReportsTheChoice)
{
    QWidget w;
    auto* tool = new QToolButton(&w);
    w.show();
    TLayoutModeSelectForm form;
    int calls = 0;
    // A layout number indexes Buttons directly, so layout 7 is Buttons[7].
    ShowLayoutModeSelect(tool, 7, [&](QObject*) { ++calls; });
    // Layout 7 is the fifth button of the third row (layouts 3 to 8).
    EXPECT_TRUE(form.Buttons[7]->isChecked());
    EXPECT_EQ(form.Buttons[7]->toolTip(), "Three edit panes");
    EXPECT_EQ(form.Buttons[0]->toolTip(), "Single edit pane");
    EXPECT_EQ(form.Buttons[12]->toolTip(), "Four edit panes");
    // A choice closes the drop-down; closing reports it once more.
    QTest::mouseClick(form.Buttons[10], Qt::LeftButton);
    EXPECT_EQ(SelectedLayout(), 10);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(form.isVisible());
    // After the choice, only the chosen layout's button stays down, so 7 is no longer checked.
    EXPECT_FALSE(form.Buttons[7]->isChecked());
}

TEST(DurationEditor, TypedValuesAreCommittedWithTwoDecimalsOrFallBack)
{
    TDurationEditForm f;
    QStringList in;
    for (int i = 0; i < 60; ++i)
        in << "0.05";
    f.Prepare(in);
    // Row 0 holds the headers, so 60 durations give 61 rows.
    EXPECT_EQ(f.Grid->RowCount(), 61);
    EXPECT_EQ(f.Grid->DisplayText(0, 0), "Index");
    EXPECT_EQ(f.Grid->DisplayText(1, 0), "Duration (Sec)");
    EXPECT_EQ(f.Grid->DisplayText(0, 50), "50");
    EXPECT_EQ(f.Grid->DisplayText(0, 51), ""); // row headers end at 50
    // Row 55 has no header, yet its cell still returns the loaded duration.
    EXPECT_EQ(f.GridGetEditText(1, 55), "0.05");

    f.Grid->SetCells(1, 1, "0.1"); // as the in-place editor leaves it
    // GridClick commits the typed cell, so "0.1" is stored and listed as "0.10".
    f.GridClick();
    EXPECT_EQ(f.Grid->Cells(1, 1), "0.10");
    EXPECT_EQ(f.DurationList()[1], "0.10");

    f.Grid->SetCells(1, 2, "abc");
    // "abc" is not a number, so the cell falls back to the previous "0.05".
    f.GridClick();
    EXPECT_EQ(f.Grid->Cells(1, 2), "0.05");
    // The games refuse an interval not above 0; a float holds none past 3.4e38.
    for (const char* typed : {"-1", "0", "0.004", "nan", "inf", "1e39"}) {
        f.Grid->SetCells(1, 3, typed);
        // These values are refused as soon as they are set, so the cell never keeps them.
        EXPECT_EQ(f.Grid->Cells(1, 3), "0.05") << typed; // at once, also when the keyboard moves on
        EXPECT_EQ(f.DurationList()[3], "0.05") << typed;
    }

    f.Grid->SetCells(1, 55, "1.5"); // editable beyond the numbered rows; OK right after typing
    // Result formats every entry with two decimals: row 55 is list index 54, and it gives "1.50".
    QStringList out = f.Result();
    ASSERT_EQ(out.size(), 60);
    EXPECT_EQ(out[0], "0.10");
    EXPECT_EQ(out[54], "1.50");
}

TEST(DurationEditor, CancelLeavesTheListAndOkThroughTheDialog)
{
    QStringList list{"0.10", "0.20"};
    {
        TDurationEditForm f;
        // A zero-delay timer runs only once Execute's event loop is running, so the edit and the
        // click happen while the dialog is open.
        QTimer::singleShot(0, &f, [&f] {
            f.Grid->SetCells(1, 1, "9");
            QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
        });
        // Cancel makes Execute return false and leaves the list as it was, despite the edit.
        EXPECT_FALSE(f.Execute(list));
        EXPECT_EQ(list, (QStringList{"0.10", "0.20"}));
    }
    TDurationEditForm f;
    QTimer::singleShot(0, &f, [&f] {
        f.Grid->SetCells(1, 2, "0.333");
        QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    });
    // OK writes the committed values back, so "0.333" in row 2 becomes "0.33".
    EXPECT_TRUE(f.Execute(list));
    EXPECT_EQ(list, (QStringList{"0.10", "0.33"}));
}
