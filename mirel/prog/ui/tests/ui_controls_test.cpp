/*
 * Tests the Qt controls one by one. Covered are the speed button's drop-down menu, the flat tool
 * bar, the string grid with its header lists and text requests, sorting in the tree view, the 21
 * tool cursors and the cycle-count format, and the directory chooser. Tests that need a modal
 * dialog to be answered start a polling timer with whenOpen before calling Execute, because
 * Execute blocks until the dialog closes. Some tests also save a screenshot of the control as it
 * appears.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "mirel/prog/ui/qt/BrowseDr.h"
#include "mirel/prog/ui/qt/GridsEx.h"
#include "mirel/prog/ui/qt/HETreeView.h"
#include "mirel/prog/ui/qt/Spdbtns.h"
#include "mirel/prog/ui/qt/ToolBarEx.h"
#include "mirel/prog/ui/qt/mdlcursors.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

using namespace mirel;

TEST(SpeedBtnMenu, MenuOpensBelowTheButtonWithTheOwnersChecks)
{
    QWidget w;
    w.setGeometry(50, 50, 200, 100);
    auto* btn = new TSpeedBtnMenu(&w);
    btn->setObjectName("ShirtColorBtn");
    btn->setGeometry(10, 10, 23, 23);
    QMenu menu;
    for (int i = 0; i < 5; ++i)
        menu.addAction(QString::number(i));
    menu.actions()[4]->setEnabled(false);
    // Setting the menu links its actions to the button's item events.
    btn->SetMenu(&menu);
    // Runs just before the menu opens and checks only the item captioned "3".
    btn->OnCheckItem = [](QAction*, const QString& caption, bool& checked) { checked = caption == "3"; };
    QString chosen;
    btn->OnItemClick = [&](QAction*, const QString& caption) { chosen = caption; };
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    QTest::mouseClick(btn, Qt::LeftButton);
    ASSERT_TRUE(menu.isVisible());
    // The menu opens at the button's bottom-left corner: local (0, 23), because the button is 23
    // pixels high.
    EXPECT_EQ(menu.pos(), btn->mapToGlobal(QPoint(0, 23)));
    for (QAction* a : menu.actions())
        EXPECT_EQ(a->isChecked(), a->text() == "3") << a->text().toStdString();
    // Without OnEnableItem the enabled states stay as they were.
    EXPECT_FALSE(menu.actions()[4]->isEnabled());
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    int clicks = 0;
    btn->OnItemClick = [&](QAction*, const QString& caption) {
        chosen = caption;
        ++clicks;
    };
    // Setting the same menu again must not connect it twice. One trigger still gives exactly one
    // OnItemClick.
    btn->SetMenu(&menu); // assigned again: still one report a click
    menu.actions()[1]->trigger();
    EXPECT_EQ(chosen, "1");
    EXPECT_EQ(clicks, 1);
    menu.hide();

    btn->OnEnableItem = [](QAction*, const QString& caption, bool& enabled) { enabled = caption != "0"; };
    // UpdateItems applies OnEnableItem to every action, so item 0 becomes disabled and the
    // earlier-disabled item 4 becomes enabled.
    btn->UpdateItems();
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_TRUE(menu.actions()[4]->isEnabled());
}

TEST(ToolBarEx, CheckedButtonsOfAFlatBarShowDown)
{
    TToolBarEx bar;
    QAction* a = bar.addAction("Grid");
    a->setCheckable(true);
    a->setChecked(true);
    bar.addAction("Plain");
    bar.show();
    auto* b = qobject_cast<QToolButton*>(bar.widgetForAction(a));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isChecked());
    // A new TToolBarEx is flat, and the checked button still reads as checked. The screenshot
    // records how it looks.
    EXPECT_TRUE(bar.Flat());
    EXPECT_TRUE(testsupport::saveScreenshot(&bar, testsupport::screenshotDir() + "/mirel_ui_toolbar.png"));
}

TEST(StringGridEx, HeaderListsAndTextRequests)
{
    TStringGridEx g;
    g.SetColCount(2);
    g.SetRowCount(4);
    g.SetColHeaders({"Index", "Duration (Sec)"});
    // Row 2's header is empty, so that row's column-0 cell shows its own text.
    g.SetRowHeaders({"Index", "1", "", "3"});
    g.SetCells(0, 2, "own");
    g.SetCells(1, 1, "0.10");
    // Cell (0,0) belongs to both header lists; the column header wins.
    EXPECT_EQ(g.DisplayText(0, 0), "Index"); // the corner takes the column header
    EXPECT_EQ(g.DisplayText(1, 0), "Duration (Sec)");
    EXPECT_EQ(g.DisplayText(0, 1), "1");
    EXPECT_EQ(g.DisplayText(0, 2), "own"); // an empty header leaves the cell's text
    EXPECT_EQ(g.DisplayText(1, 1), "0.10");

    // The handler can rewrite text, alignment and font. DisplayText passes them back through the
    // pointers it was given.
    g.OnRequestText = [](QObject*, int col, int row, int, QBrush&, QFont& f, TAlignment& a, QString& t) {
        if (col == 1 && row == 1) {
            t = "[" + t + "]";
            a = taRightJustify;
            f.setBold(true);
        }
    };
    TAlignment a = taLeftJustify;
    QFont f;
    EXPECT_EQ(g.DisplayText(1, 1, &a, nullptr, &f), "[0.10]");
    EXPECT_EQ(a, taRightJustify);
    EXPECT_TRUE(f.bold());
}

TEST(StringGridEx, LastColumnReachesTheRightEdgeAndSelectionIsReported)
{
    TStringGridEx g;
    g.SetColCount(3);
    g.SetRowCount(3);
    g.setColumnWidth(0, 40);
    g.setColumnWidth(1, 60);
    // With ExpandLastCol on, the last column takes the space left over in the viewport, both now
    // and after each resize. The checks allow 2 pixels for the frame.
    g.SetExpandLastCol(true);
    g.resize(300, 120);
    g.show();
    // Column geometry is settled only once pending layout events have run.
    QApplication::processEvents();
    auto rightEdge = [&] { return g.columnViewportPosition(2) + g.columnWidth(2); };
    EXPECT_NEAR(rightEdge(), g.viewport()->width(), 2);
    g.resize(420, 120);
    QApplication::processEvents();
    EXPECT_NEAR(rightEdge(), g.viewport()->width(), 2);

    std::vector<int> change;
    g.OnSelectedCellChange = [&](QObject*, int fc, int fr, int tc, int tr) { change = {fc, fr, tc, tr}; };
    // The second move reports the cell it left (1,1) and the cell it reached (2,2).
    g.setCurrentCell(1, 1);
    g.setCurrentCell(2, 2);
    EXPECT_EQ(change, (std::vector<int>{1, 1, 2, 2}));
    g.SetCells(1, 0, "Frame");
    g.SetCells(2, 0, "Value");
    g.SetCell3D(true);
    EXPECT_TRUE(testsupport::saveScreenshot(&g, testsupport::screenshotDir() + "/mirel_ui_stringgrid.png"));
}

TEST(HETreeView, SortingByTextReachesEveryLevel)
{
    THETreeView t;
    auto add = [](QTreeWidgetItem* parent, const char* text) { return new QTreeWidgetItem(parent, QStringList{text}); };
    auto* b = new QTreeWidgetItem(&t, QStringList{"b"});
    new QTreeWidgetItem(&t, QStringList{"a"});
    add(b, "z");
    add(b, "y");
    auto* x = add(b, "x");
    add(x, "2");
    add(x, "1");
    // Setting stText sorts every level at once: the top items, b's children and x's children.
    t.SetSortType(stText);
    EXPECT_EQ(t.topLevelItem(0)->text(0), "a");
    EXPECT_EQ(b->child(0)->text(0), "x");
    EXPECT_EQ(b->child(2)->text(0), "z");
    EXPECT_EQ(x->child(0)->text(0), "1");

    // A data sort only with a compare handler; reversed here.
    THETreeView d;
    new QTreeWidgetItem(&d, QStringList{"a"});
    new QTreeWidgetItem(&d, QStringList{"b"});
    // stData needs OnCompare, so without one the order is left as it was.
    d.SetSortType(stData); // no handler: nothing happens
    EXPECT_EQ(d.topLevelItem(0)->text(0), "a");
    d.SetSortType(stNone);
    // Returns the compare result negated, which sorts by text in reverse, so "b" comes first.
    d.OnCompare = [](QTreeWidgetItem* p, QTreeWidgetItem* q, long) { return -QString::compare(p->text(0), q->text(0)); };
    d.SetSortType(stData);
    EXPECT_EQ(d.topLevelItem(0)->text(0), "b");
}

TEST(Cursors, TwentyOneCursorsWithTheirHotSpots)
{
    EXPECT_STREQ(CursorInfo(crZoom).name, "ZOOM");
    EXPECT_STREQ(CursorInfo(crObjIK).name, "OBJIK");
    struct Case {
        int n, x, y;
    } cases[] = {{crCopyDrag, 5, 9}, {crHotSpotGo, 18, 6}, {crCrFill, 7, 28}, {crEmptyPipet, 1, 16}, {crObjIK, 0, 0}};
    for (const auto& c : cases) {
        QCursor cur = ScreenCursor(c.n);
        EXPECT_EQ(cur.hotSpot(), QPoint(c.x, c.y)) << c.n;
        EXPECT_EQ(cur.bitmap().size(), QSize(32, 32));
    }
    // 0 and 22 lie just outside 1..21 and give the standard arrow.
    EXPECT_EQ(ScreenCursor(0).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ScreenCursor(22).shape(), Qt::ArrowCursor);
}

TEST(Cursors, CycleCountsAreGroupedWithoutDecimals)
{
    // FormatCycleCount follows the default locale, so each case sets it first. US English groups
    // with commas; German groups with dots.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatCycleCount(1234567890123LL), "1,234,567,890,123");
    EXPECT_EQ(FormatCycleCount(999), "999");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatCycleCount(1234567), "1.234.567");
    // Puts back the C locale so later tests see the usual default.
    QLocale::setDefault(QLocale::c());
}

namespace {
// Runs `act` on the chooser once it is open.
void whenOpen(std::function<void(QFileDialog*)> act)
{
    // Polls every 20 ms until a QFileDialog is the active modal widget. The dialog only appears
    // inside Execute, which blocks the test.
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            t->stop();
            // The timer has no parent; deleteLater frees it once the dialog has been found.
            t->deleteLater();
            // The 150 ms wait lets the dialog finish laying out before `act` inspects or closes
            // it. The dialog is the context, so the call is dropped if the dialog closes first.
            QTimer::singleShot(150, d, [d, act] { act(d); });
        }
    });
    t->start();
}
} // namespace

TEST(BrowseDirectoryDlg, OkGivesTheFolderAndCancelClearsTheSelection)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "models");
    const QString models = QString::fromStdString((dir / "models").string());

    TBrowseDirectoryDlg b;
    // The trailing separator is stripped, so Selection reads back as the bare folder path.
    b.SetSelection(models + "/"); // a trailing separator names the same folder
    EXPECT_EQ(b.Selection(), models);
    b.SetEnableOKButton(true);
    bool created = false;
    // Execute calls OnCreate as it builds the dialog.
    b.OnCreate = [&](QObject*) { created = true; };
    whenOpen([&](QFileDialog* d) {
        EXPECT_EQ(QDir(d->directory()).absolutePath(), models);
        // Wide enough for its detail columns: Size and Date Modified were cut off.
        auto* tree = d->findChild<QTreeView*>("treeView");
        ASSERT_NE(tree, nullptr);
        int columns = 0;
        for (int i = 0; i < tree->header()->count(); ++i)
            columns += tree->header()->isSectionHidden(i) ? 0 : tree->header()->sectionSize(i);
        // The visible detail columns must fit inside the tree's viewport.
        EXPECT_LE(columns, tree->viewport()->width());
        QMetaObject::invokeMethod(d, "accept"); // the folder it opened on
    });
    EXPECT_TRUE(b.Execute());
    EXPECT_TRUE(created);
    EXPECT_EQ(QDir(b.Selection()).absolutePath(), models);

    whenOpen([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(b.Execute());
    // A rejected dialog makes Execute return false and clears Selection.
    EXPECT_EQ(b.Selection(), "");
}

TEST(BrowseDirectoryDlg, StatusLineOnlyWhenGivenAndOkFollowsTheOwner)
{
    TBrowseDirectoryDlg b;
    bool hadStatus = true;
    bool okEnabled = true;
    whenOpen([&](QFileDialog* d) {
        // No status text was set before Execute, so no status line was built.
        hadStatus = d->findChild<QLabel*>("StatusText") != nullptr;
        b.SetStatusText("later"); // no line was made: nothing shows
        EXPECT_EQ(d->findChild<QLabel*>("StatusText"), nullptr);
        // Read later, so the dialog has set the OK button's state before the check.
        QTimer::singleShot(250, d, [&, d] {
            for (QAbstractButton* btn : d->findChild<QDialogButtonBox*>()->buttons())
                if (d->findChild<QDialogButtonBox*>()->buttonRole(btn) == QDialogButtonBox::AcceptRole)
                    okEnabled = btn->isEnabled();
            d->reject();
        });
    });
    b.Execute();
    EXPECT_FALSE(hadStatus);
    // The OK button follows EnableOKButton, which was never set here.
    EXPECT_FALSE(okEnabled); // EnableOKButton is False by default

    QString shown;
    whenOpen([&](QFileDialog* d) {
        if (auto* l = d->findChild<QLabel*>("StatusText")) {
            b.SetStatusText("Choose the model library");
            shown = l->text();
        }
        d->reject();
    });
    // Setting status text before Execute makes the dialog build the "StatusText" label. Setting it
    // again while the dialog is open updates that label.
    b.SetStatusText("Pick a folder");
    b.Execute();
    EXPECT_EQ(shown, "Choose the model library");
}
