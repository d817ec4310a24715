// The colours the main window shows: the paint tools' palette grid for the current skin, and
// the colour-map dialog's picture of the model's tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/ui/model/MDLColor.h"
#include "mirel/prog/views/ColorMapDlg.h"
#include "mirel/prog/views/MdlTxt.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/model/Mdl.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

class ColoursTest : public ModelWindowFixture<> {
protected:
    TModelViewer& open(const fs::path& model)
    {
        startShown({QString::fromStdString(model.string())});
        QApplication::processEvents();
        return *window;
    }
    // What the screen shows of a control: the window's painted pixels, not a fresh paint.
    static QImage onScreen(QWidget* control)
    {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, QPoint(0, 0));
        return top->screen()->grabWindow(top->winId(), at.x(), at.y(), control->width(), control->height()).toImage();
    }
    static QRgb rgbOf(orvik::TColor c) { return qRgb(orvik::GetRValue(c), orvik::GetGValue(c), orvik::GetBValue(c)); }
};

} // namespace

// A Quake II model whose skins keep palettes of their own: choosing another skin in the skin list
// shows that skin's palette in the paint tools' grid at once, and a cell of the grid paints the
// colour it shows.
TEST_F(ColoursTest, PaintToolsPaletteFollowsTheSkinChosenInTheList)
{
    const fs::path sydney = temp.copyFixture("md2/sydney.md2");
    const fs::path faerie = temp.copyFixture("md2/faerie2.bmp");
    TModelViewer& w = open(sydney);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_FALSE(hub().Model->Properties->GlobalPalette);
    hub().SetCurrentSkin(0);
    hub().ImportSkinInsert(faerie.string(), false);
    ASSERT_EQ(hub().SkinCount(), 2);
    w.SetLeftPage(2);
    w.SetRightPage(0);
    w.SetCenterPage(1);
    ASSERT_NE(SkinGroupViewer, nullptr);
    ASSERT_NE(ToolBoxViewer, nullptr);
    ASSERT_NE(SkinViewer, nullptr);
    ToolBoxViewer->ToolButton4->click(); // Paint tools
    ToolBoxViewer->ToolButton14->click(); // Fill
    ASSERT_EQ(hub().CurrentTool, orvik::ToolFill);
    SkinViewer->SkinImage->SetZoom(100);
    TWinGPaletteEdit* grid = ToolBoxViewer->QuakePalette;
    auto choose = [&](int skin) {
        QTreeWidget* tree = SkinGroupViewer->TreeView;
        // The skins are the tree's leaves, in the model's order.
        QTreeWidgetItem* node = nullptr;
        int leaf = 0;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if ((*it)->childCount() == 0 && leaf++ == skin)
                node = *it;
        ASSERT_NE(node, nullptr);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QApplication::processEvents();
        ASSERT_EQ(hub().CurrentSkinIndex, skin);
    };
    // Cells whose colour differs between the two skins' palettes.
    std::vector<int> differing;
    for (int i = 0; i < 256; ++i)
        if (rgbOf(hub().Model->Skins->Skins(0)->ColorMap().Palette().Colors(i)) !=
            rgbOf(hub().Model->Skins->Skins(1)->ColorMap().Palette().Colors(i)))
            differing.push_back(i);
    ASSERT_GT(differing.size(), 100u);
    auto shownColour = [&](const QImage& shot, int index) {
        const orvik::TRect c = grid->CellRect(index);
        return shot.pixel((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
    };

    for (int skin : {1, 0, 1}) {
        SCOPED_TRACE(skin);
        choose(skin);
        const orvik::TWinGPalette& palette = hub().GetCurrentSkin()->ColorMap().Palette();
        const QImage shot = onScreen(grid);
        int wrong = 0;
        for (int i : differing)
            wrong += shownColour(shot, i) != rgbOf(palette.Colors(i));
        EXPECT_EQ(wrong, 0);
    }

    // The swatch paints the colour it shows.
    const int index = differing[differing.size() / 2];
    const orvik::TRect cell = grid->CellRect(index);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(cell.Left + 2, cell.Top + 2));
    ASSERT_EQ(hub().CurrentColor, index);
    const QRgb swatch = shownColour(onScreen(grid), index);
    QTest::mouseClick(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(5, 5));
    orvik::TMDLBitmap& painted = *hub().GetCurrentSkin();
    EXPECT_EQ(painted.Pixels(5, 5), index);
    EXPECT_EQ(rgbOf(painted.ColorMap().Palette().Colors(painted.Pixels(5, 5))), swatch);
}

// After a .mdl or .md2 opens, the colour-map dialog's lower 256 rows show the blend table before
// any Calculate: entry (a, b) is the palette colour among 1 to 254 nearest to two thirds of a
// and one third of b.
TEST_F(ColoursTest, ColourMapDialogShowsTheBlendRowsOfAModelJustOpened)
{
    for (const char* fixture : {"mdl/armor.mdl", "md2/sydney.md2"}) {
        SCOPED_TRACE(fixture);
        orvik::DropCalculatedColorTables();
        const fs::path model = temp.copyFixture(fixture);
        TModelViewer& w = open(model);
        ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        QImage shown;
        std::vector<QRgb> palette;
        std::vector<int> table;
        OnNextModal([&](QWidget* dlg) {
            auto* map = qobject_cast<TColormapDialog*>(dlg);
            if (map) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(map));
                QApplication::processEvents();
                shown = onScreen(map->Surface);
                for (int i = 0; i < 256; ++i)
                    palette.push_back(rgbOf(map->EditedMap->Palette().Colors(i)));
                // The picture the dialog draws.
                const orvik::TWinGBitmap& picture = *map->Surface->BackgroundBitmap;
                for (int a = 0; a < 256; ++a)
                    for (int b = 0; b < 256; ++b)
                        table.push_back(64 + a < picture.Height() && b < picture.Width() ? picture.Rows(64 + a)[b] : -1);
            }
            dlg->close();
        });
        w.ColormapEditor1->trigger();
        ASSERT_EQ(shown.width(), 256);
        ASSERT_EQ(shown.height(), 320);
        ASSERT_EQ(palette.size(), 256u);
        auto nearest = [&](int r, int g, int b) {
            int best = 1, bestDistance = -1;
            for (int i = 1; i <= 254; ++i) {
                const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
                const int d = dr * dr + dg * dg + db * db;
                if (bestDistance < 0 || d < bestDistance) {
                    best = i;
                    bestDistance = d;
                    if (d == 0)
                        break;
                }
            }
            return best;
        };
        // Every entry of the picture is the independent table's; on the screen the entries show
        // their palette colours (a zero fill showed black throughout).
        int wrong = 0, shownRight = 0;
        for (int a = 0; a < 255; ++a)
            for (int b = 0; b < 255; ++b) {
                auto mix = [](int ca, int cb) { return (66 * ca + 33 * cb) / 100; };
                const int expected = nearest(mix(qRed(palette[a]), qRed(palette[b])),
                                             mix(qGreen(palette[a]), qGreen(palette[b])), mix(qBlue(palette[a]), qBlue(palette[b])));
                const int held = table[std::size_t(a * 256 + b)];
                if (held < 0 || (palette[std::size_t(held)] & 0xFFFFFF) != (palette[std::size_t(expected)] & 0xFFFFFF))
                    if (++wrong <= 3)
                        ADD_FAILURE() << "blend " << a << "," << b << " holds " << held << " for " << expected;
                shownRight += (shown.pixel(b, 64 + a) & 0xFFFFFF) == (palette[std::size_t(expected)] & 0xFFFFFF);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(shownRight, 255 * 255 * 99 / 100);
        window.reset();
    }
}

// The status line's count of the current colour follows the skin's pixels: a fill or a stroke
// with that colour changes how many pixels hold it.
TEST_F(ColoursTest, StatusCountFollowsAFillOnTheSkin)
{
    const fs::path sydney = temp.copyFixture("md2/sydney.md2");
    TModelViewer& w = open(sydney);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    w.SetRightPage(0);
    w.SetCenterPage(1);
    ASSERT_NE(ToolBoxViewer, nullptr);
    ASSERT_NE(SkinViewer, nullptr);
    ToolBoxViewer->ToolButton4->click(); // Paint tools
    ToolBoxViewer->ToolButton14->click(); // Fill
    ASSERT_EQ(hub().CurrentTool, orvik::ToolFill);
    SkinViewer->SkinImage->SetZoom(100);
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    auto count = [&](int index) {
        int n = 0;
        for (int y = 0; y < skin.Height(); ++y)
            for (int x = 0; x < skin.Width(); ++x)
                n += skin.Pixels(x, y) == index;
        return n;
    };
    // A colour the skin does not hold, picked from the grid.
    int unused = -1;
    for (int i = 1; i < 255 && unused < 0; ++i)
        if (count(i) == 0)
            unused = i;
    ASSERT_GE(unused, 0);
    TWinGPaletteEdit* grid = ToolBoxViewer->QuakePalette;
    const orvik::TRect cell = grid->CellRect(unused);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(cell.Left + 2, cell.Top + 2));
    ASSERT_EQ(hub().CurrentColor, unused);
    EXPECT_EQ(w.PanelText(1), "Count: 0");
    QTest::mouseClick(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_EQ(skin.Pixels(5, 5), unused);
    const int filled = count(unused);
    ASSERT_GT(filled, 0);
    EXPECT_EQ(w.PanelText(1), QString("Count: %1").arg(filled));
}

// The colour-map dialog shows every entry of the picture in the colour the picture holds for it,
// the last palette entries (255, the fullbrights) too: no entry gives way to a display colour.
TEST_F(ColoursTest, ColourMapDialogShowsEveryEntryInItsOwnColour)
{
    for (const char* fixture : {"mdl/armor.mdl", "md2/sydney.md2"}) {
        SCOPED_TRACE(fixture);
        const fs::path model = temp.copyFixture(fixture);
        TModelViewer& w = open(model);
        ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        int wrong = 0, checked = 0;
        std::set<int> wrongIndices;
        OnNextModal([&](QWidget* dlg) {
            if (auto* map = qobject_cast<TColormapDialog*>(dlg)) {
                QTest::qWaitForWindowExposed(map);
                QApplication::processEvents();
                const QImage shown = onScreen(map->Surface);
                const orvik::TWinGBitmap& picture = *map->Surface->BackgroundBitmap;
                const int h = std::min(picture.Height(), shown.height()), wd = std::min(picture.Width(), shown.width());
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < wd; ++x) {
                        const int index = picture.Rows(y)[x];
                        const orvik::TColor c = map->EditedMap->Palette().Colors(index);
                        ++checked;
                        if ((shown.pixel(x, y) & 0xFFFFFF) != (rgbOf(c) & 0xFFFFFF)) {
                            ++wrong;
                            wrongIndices.insert(index);
                        }
                    }
            }
            dlg->close();
        });
        w.ColormapEditor1->trigger();
        EXPECT_EQ(checked, 256 * 320);
        std::string listed;
        for (int i : wrongIndices)
            listed += " " + std::to_string(i);
        EXPECT_EQ(wrong, 0) << "entries shown in another colour:" << listed;
        window.reset();
    }
}
