/*
 * Checks the palette grid, the pop-up colour selection dialog and the colour button against the
 * shared model editor's colour map. ViewerGrid builds a 16-by-16 grid of 12-pixel cells that
 * follows the editor's current colour, so clicks on it set that colour and changes to it move the
 * grid's selection. Pixel checks read the grabbed widget, locating palette index row times 16 plus
 * column at x column times 12 and y row times 12. The last test imports a fixture model so its
 * skin's colour usage decides which cells are crossed out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/model/MDLColor.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

using namespace mirel;
using orvik::MDLEditor;

namespace {
// The colour viewer's grid: 12-pixel cells, 16 a row, following the hub.
struct ViewerGrid {
    QWidget host;
    TWinGPaletteEdit* grid = new TWinGPaletteEdit(&host);
    ViewerGrid()
    {
        grid->SetCellWidth(12);
        grid->SetCellHeight(12);
        grid->SetObserveMDL(true);
        grid->SetShowAllColors(true);
        // 192 pixels is 16 cells of 12 each way, one per palette entry.
        grid->setGeometry(0, 0, 192, 192);
        grid->Loaded();
        host.resize(200, 200);
        host.show();
        (void)QTest::qWaitForWindowExposed(&host);
    }
};
QColor paletteColor(int i)
{
    const orvik::TColor c = MDLEditor().GetCurrentColorMap().Palette().ColorRef(i);
    // TColor keeps red in the low byte, green in bits 8-15 and blue in bits 16-23.
    return QColor(orvik::GetRValue(c), (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
} // namespace

TEST(PaletteGrid, CellGeometryAndBitmapSize)
{
    ViewerGrid v;
    EXPECT_EQ(v.grid->BitmapWidth(), 192);
    EXPECT_EQ(v.grid->BitmapHeight(), 192);
    // Index 35 is row 2, column 3, so the cell spans x 36 to 48 and y 24 to 36, right and bottom
    // being one past the last pixel.
    const orvik::TRect r = v.grid->CellRect(35);
    EXPECT_EQ(r.Left, 36);
    EXPECT_EQ(r.Top, 24);
    EXPECT_EQ(r.Right, 48);
    EXPECT_EQ(r.Bottom, 36);
    EXPECT_EQ(v.grid->CellRect(256 + 35).Left, 36); // taken as a byte
}

TEST(PaletteGrid, ClickPicksTheCellAndMakesItTheHubsColour)
{
    ViewerGrid v;
    int changes = 0;
    v.grid->OnColorIndexChange = [&](QObject*) { ++changes; };
    // The click lands inside column 3, row 2, which is index 35.
    QTest::mouseClick(v.grid, Qt::LeftButton, {}, QPoint(3 * 12 + 5, 2 * 12 + 5));
    EXPECT_EQ(v.grid->ColorIndex(), 35);
    EXPECT_EQ(MDLEditor().CurrentColor, 35);
    EXPECT_GE(changes, 1);

    // The hub's colour changed elsewhere: the grid follows.
    MDLEditor().SetCurrentColor(200);
    EXPECT_EQ(v.grid->ColorIndex(), 200);
}

TEST(PaletteGrid, DrawsEveryColourInItsCellWithAWhiteFrameOnTheSelection)
{
    ViewerGrid v;
    MDLEditor().SetCurrentColor(35);
    v.grid->repaint();
    const QImage img = v.grid->grab().toImage();
    // Pixel (66, 90) is the centre of column 5, row 7, index 117.
    EXPECT_EQ(img.pixelColor(5 * 12 + 6, 7 * 12 + 6), paletteColor(7 * 16 + 5));
    EXPECT_EQ(img.pixelColor(15 * 12 + 6, 15 * 12 + 6), paletteColor(255));
    const QColor white(255, 255, 255);
    // Both points lie on the edge of cell 35, the selection, while its centre keeps the colour.
    EXPECT_EQ(img.pixelColor(36, 24), white);
    EXPECT_EQ(img.pixelColor(47, 30), white);
    EXPECT_EQ(img.pixelColor(36 + 6, 24 + 6), paletteColor(35));
    EXPECT_TRUE(testsupport::saveScreenshot(v.grid, testsupport::screenshotDir() + "/mirel_ui_palettegrid.png"));
}

TEST(SelectColorDlg, RefusedBeforeCreationAndKeepsItsOwnSelection)
{
    try {
        ShowSelectColorAt(QPoint(0, 0), 0, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SelectColorDlg not created");
    }
    TSelectColorDlg dlg;
    EXPECT_EQ(dlg.QuakePalette->ColorIndex(), 10);
    MDLEditor().SetCurrentColor(99);
    EXPECT_EQ(dlg.QuakePalette->ColorIndex(), 10); // does not follow the current colour

    QWidget owner;
    auto* btn = new QWidget(&owner);
    btn->setGeometry(10, 10, 40, 20);
    owner.show();
    std::vector<QObject*> calls;
    const orvik::TColor start = MDLEditor().GetCurrentColorMap().Palette().ColorRef(40);
    ShowSelectColor(btn, start, [&](QObject* s) { calls.push_back(s); });
    ASSERT_TRUE(dlg.isVisible());
    // The dialog opens on the palette index nearest the colour passed in and calls nobody until
    // the selection changes.
    EXPECT_EQ(dlg.QuakePalette->ColorIndex(), MDLEditor().GetCurrentColorMap().Palette().NearestIndex(start));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dlg.size(), QSize(160, 160));

    // A change of the selected index reports at once and stays open; a click closes.
    QTest::mousePress(dlg.QuakePalette, Qt::LeftButton, {}, QPoint(2 * 10 + 3, 1 * 10 + 3));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], &dlg);
    // This grid has 10-pixel cells, so (23, 13) is column 2, row 1, index 18 at 16 per row.
    EXPECT_EQ(dlg.QuakePalette->ColorIndex(), 18) << dlg.QuakePalette->size().width() << "x" << dlg.QuakePalette->BitmapWidth();
    // SelectedColor gives the palette colour of the chosen index.
    EXPECT_EQ(SelectedColor(), MDLEditor().GetCurrentColorMap().Palette().ColorRef(18));
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseRelease(dlg.QuakePalette, Qt::LeftButton, {}, QPoint(2 * 10 + 3, 1 * 10 + 3));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(MDLEditor().CurrentColor, 99); // ShowCurrentColor off: the hub is left alone

    // Closing by a click elsewhere calls nobody.
    ShowSelectColor(btn, start, [&](QObject* s) { calls.push_back(s); });
    dlg.hide();
    EXPECT_EQ(calls.size(), 2u);
}

TEST(ColorButton, ClickRunsTheDialogAndReportsOnlyAConfirmedColour)
{
    QWidget w;
    auto* b = new TColorButton(&w);
    EXPECT_EQ(b->size(), QSize(45, 25));
    EXPECT_EQ(b->Color(), QColor(Qt::white));
    w.show();
    int changes = 0;
    b->OnColorChange = [&](QObject* s) {
        EXPECT_EQ(s, b);
        ++changes;
    };
    std::optional<QColor> answer = QColor(10, 20, 30);
    // Called on each click in place of a colour dialog: it gets the current colour, may rewrite
    // the custom list, and returns the chosen colour or nothing on cancel.
    b->RunColorDialog = [&](const QColor&, QStringList& custom) {
        custom = {"#010203"};
        return answer;
    };
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->Color(), QColor(10, 20, 30));
    EXPECT_EQ(b->CustomColors(), QStringList{"#010203"});
    EXPECT_EQ(changes, 1);
    answer.reset();
    QTest::mouseClick(b, Qt::LeftButton);
    // An empty answer counts as cancel: no change event, and the colour stays.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b->Color(), QColor(10, 20, 30));

    b->SetMargin(5);
    // A margin of 5 ends up as 1, while 2 is kept.
    EXPECT_EQ(b->Margin(), 1);
    b->SetMargin(2);
    EXPECT_EQ(b->Margin(), 2);
    EXPECT_TRUE(testsupport::saveScreenshot(b, testsupport::screenshotDir() + "/mirel_ui_colorbutton.png"));

    b->setEnabled(false);
    answer = QColor(Qt::red);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(changes, 1); // a disabled button ignores the mouse
    const QImage img = b->grab().toImage();
    const QRect s = b->SwatchRect();
    // A disabled button paints its swatch in the palette's button colour instead of its own
    // colour.
    EXPECT_EQ(img.pixelColor(s.center()), b->palette().color(QPalette::Button));
}

TEST(PaletteGrid, UnusedColoursOfTheSkinAreHiddenAndCrossedOut)
{
    testsupport::TempDir dir;
    MDLEditor().ImportByFileName(dir.copyFixture("mdl/armor.mdl").string());
    ASSERT_TRUE(MDLEditor().ModelUsable());
    orvik::TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
    ASSERT_NE(skin, nullptr);
    skin->CountColorUsage();
    int used = -1, unused = -1;
    // Indexes 0 and 255 are skipped, so the first used and first unused colours are found among 1
    // to 254.
    for (int i = 1; i < 255; ++i) {
        if (skin->ColorUsage[std::size_t(i)] != 0 && used < 0)
            used = i;
        if (skin->ColorUsage[std::size_t(i)] == 0 && unused < 0)
            unused = i;
    }
    ASSERT_GE(used, 0);
    ASSERT_GE(unused, 0);

    ViewerGrid v;
    v.grid->SetShowAllColors(false);
    v.grid->SetMarkUnusedColors(true);
    // Selecting 255, which neither probed cell can be, keeps the white selection frame off the
    // pixels checked below.
    MDLEditor().SetCurrentColor(255);
    v.grid->repaint();
    const QImage img = v.grid->grab().toImage();
    // Gives the pixel at offset (dx, dy) inside the cell of palette index i.
    auto cellPixel = [&](int i, int dx, int dy) { return img.pixelColor((i % 16) * 12 + dx, (i / 16) * 12 + dy); };
    EXPECT_EQ(cellPixel(used, 3, 6), paletteColor(used));
    // The cross is drawn in the palette entry nearest black.
    const QColor black = paletteColor(MDLEditor().GetCurrentColorMap().Palette().NearestIndex(orvik::RGB(0, 0, 0)));
    EXPECT_EQ(cellPixel(unused, 5, 5), black); // on the diagonal
    EXPECT_EQ(cellPixel(unused, 0, 4), black); // the outline
    EXPECT_NE(cellPixel(unused, 6, 3), paletteColor(unused)); // the button-face fill, not the colour
    EXPECT_TRUE(testsupport::saveScreenshot(v.grid, testsupport::screenshotDir() + "/mirel_ui_palettegrid_usage.png"));

    // Every colour shown again, unused ones still crossed out.
    v.grid->SetShowAllColors(true);
    v.grid->repaint();
    const QImage all = v.grid->grab().toImage();
    // With every colour shown the unused cell shows its colour off the diagonal, and the cross
    // stays on it.
    EXPECT_EQ(all.pixelColor((unused % 16) * 12 + 6, (unused / 16) * 12 + 3), paletteColor(unused));
    EXPECT_EQ(all.pixelColor((unused % 16) * 12 + 5, (unused / 16) * 12 + 5), black);
}
