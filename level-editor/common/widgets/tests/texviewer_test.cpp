/*
 * Checks TQuakeTextureViewer: grid size from the widget size, the all/special/recent tabs, the
 * bounded recent-use list, selection by name and by mouse, and painting of thumbnails, names and
 * the single tiled view. It also checks what is painted when empty or suspended. Textures come
 * from a WAD written at run time, each filled with one palette index, so pixel checks compare
 * against colours read straight from the palette file. Cell geometry in the large mode is 64-pixel
 * thumbnails from x 4 every 66 pixels, and rows every 80 pixels from y 4.
 */
#include "level-editor/common/widgets/texviewer.h"

#include "level-editor/common/widgets/tests/wadbuilder.h"

#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vantor;

namespace {

// A texture list read from a WAD2 archive written for the test, with the Quake palette.
struct Textures {
    testsupport::TempDir dir;
    std::unique_ptr<TQPalette> palette;
    std::unique_ptr<TTextureList> list;
    std::vector<std::uint8_t> rawPalette;

    // The palette file is read twice: as bytes for the expected colours, and as a TQPalette for
    // the list and viewer.
    explicit Textures(const std::vector<wadtest::Tex>& textures)
    {
        rawPalette = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
        palette = std::make_unique<TQPalette>(testsupport::fixture("palette/palette.lmp").string());
        list = std::make_unique<TTextureList>(palette.get());
        auto wad = dir / "test.wad";
        testsupport::writeBytes(wad, wadtest::buildWad(textures));
        list->LoadWad(wad.string());
    }
    // The colour the file gives a palette index.
    QColor colour(int index) const
    {
        // Three bytes, red, green and blue, per index. Index 100, for example, is read from bytes
        // 300 to 302.
        auto i = static_cast<std::size_t>(index) * 3;
        return QColor(rawPalette[i], rawPalette[i + 1], rawPalette[i + 2]);
    }
};

// Names are the prefix plus a two-digit number, so 35 textures run from tex00 to tex34. All are 64
// x 64 and texture i is filled with index 20 + i.
std::vector<wadtest::Tex> numbered(int count, const std::string& prefix = "tex")
{
    std::vector<wadtest::Tex> r;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", prefix.c_str(), i);
        r.push_back({name, 64, 64, static_cast<std::uint8_t>(20 + i)});
    }
    return r;
}

// Suspends the viewer while its palette and list are swapped, and Refresh then rebuilds it.
// Attaching again is what the tabs test treats as a game change that empties the recent list.
void attach(TQuakeTextureViewer& viewer, const Textures& t)
{
    viewer.Suspend();
    viewer.SetPalette(t.palette.get());
    viewer.SetTextureList(t.list.get());
    viewer.Refresh();
}

// Shown() holds indices into the texture list, and this turns them into names.
std::vector<std::string> shownNames(const TQuakeTextureViewer& v, const TTextureList& list)
{
    std::vector<std::string> r;
    for (int i : v.Shown())
        r.push_back(list.Texture(i)->name);
    return r;
}

} // namespace

TEST(TextureViewer, ColumnsFitTheWidthLessTheScrollBar)
{
    TQuakeTextureViewer v;
    v.show(); // sizes reach a hidden widget only when it shows
    struct Case { int usable; int across; };
    // Four thumbnails need 4 + 3 x 66 + 64 = 266 usable pixels, so 266 fits four and 265 only
    // three. With only 60 pixels, one column is still expected.
    for (Case c : {Case{270, 4}, Case{266, 4}, Case{265, 3}, Case{60, 1}}) {
        v.resize(c.usable + v.ScrollBarWidth(), 200);
        EXPECT_EQ(v.PicsAcross(), c.across) << c.usable;
    }
    // (200 - 16 tab strip - 4 top) div (64 + 16)
    EXPECT_EQ(v.PicsDown(), 2);
    v.SetTabVisible(false);
    EXPECT_EQ(v.PicsDown(), 2); // (200 - 4) div 80
    v.resize(v.width(), 260);
    EXPECT_EQ(v.PicsDown(), 3);

    // Small thumbnails: size 32, horizontal gap 12.
    v.SetLargeThumbs(false);
    EXPECT_EQ(v.PicProperties().Size(), 32);
    EXPECT_EQ(v.PicProperties().Gapx(), 12);
    v.resize(270 + v.ScrollBarWidth(), 200);
    EXPECT_EQ(v.PicsAcross(), 6); // 4 + 5 x 44 + 32 = 256 <= 270
}

TEST(TextureViewer, TabsFilterAllSpecialAndRecent)
{
    Textures t({{"brick", 64, 64, 30}, {"*water", 64, 64, 40}, {"sky1", 64, 64, 50}, {"clip", 64, 64, 60},
                {"wall/stone", 64, 64, 70}, {"+0button", 64, 64, 80}, {"origin", 16, 16, 90}});
    TQuakeTextureViewer v;
    // Only "all" and "special" exist before the first refresh; the refresh adds "recent".
    ASSERT_EQ(v.Tabs()->count(), 2); // "all" and "special" until the first refresh
    attach(v, t);
    ASSERT_EQ(v.Tabs()->count(), 3);
    EXPECT_EQ(v.Tabs()->tabText(2), "recent");
    EXPECT_EQ(static_cast<int>(v.Shown().size()), t.list->TextureCount());

    v.SetTabIndex(1);
    for (const std::string& name : shownNames(v, *t.list))
        EXPECT_FALSE(TTextureList::IsNormalTexture(name)) << name;
    // The five names IsNormalTexture rejects are *water, sky1, clip, +0button and origin. brick
    // and wall/stone stay out of this tab.
    EXPECT_EQ(v.Shown().size(), 5u);

    v.SetTabIndex(2);
    EXPECT_TRUE(v.Shown().empty());

    v.SetTabIndex(0);
    v.SetCurrentPic("brick");
    v.AddRecent();
    v.SetTabIndex(2);
    EXPECT_EQ(shownNames(v, *t.list), (std::vector<std::string>{"brick"}));
    EXPECT_EQ(v.TopPic(), 0);
    EXPECT_EQ(v.CurrentSelection(), 0);

    // A game change empties the recent list.
    attach(v, t);
    v.SetTabIndex(2);
    EXPECT_TRUE(v.Shown().empty());
    EXPECT_TRUE(v.Recent().empty());

    // Hiding the tab strip returns to "all".
    v.SetTabIndex(1);
    v.SetTabVisible(false);
    EXPECT_EQ(v.TabIndex(), 0);
    EXPECT_EQ(static_cast<int>(v.Shown().size()), t.list->TextureCount());
}

// Recent() holds pairs of name and use count. Adding a 34th name to a full list of 33 evicts
// tex00, the oldest among those used once.
TEST(TextureViewer, RecentListKeepsAtMost33AndDropsTheLeastUsedFirst)
{
    Textures t(numbered(35));
    TQuakeTextureViewer v;
    attach(v, t);
    auto apply = [&](int i) {
        v.SetCurrentPic(t.list->Texture(i)->name);
        v.AddRecent();
    };
    for (int i = 0; i < 33; ++i)
        apply(i);
    ASSERT_EQ(v.Recent().size(), 33u);
    apply(33);
    ASSERT_EQ(v.Recent().size(), 33u);
    EXPECT_EQ(v.Recent().front().first, "tex01");
    EXPECT_EQ(v.Recent().back().first, "tex33");

    // A texture used twice outlives the ones used once.
    apply(1);
    EXPECT_EQ(v.Recent().front().second, 2);
    apply(34);
    EXPECT_EQ(v.Recent().front().first, "tex01");
    EXPECT_EQ(v.Recent()[1].first, "tex03");
}

TEST(TextureViewer, SelectingByNameScrollsToItsRowAndIgnoresUnknownNames)
{
    Textures t(numbered(20));
    TQuakeTextureViewer v;
    v.resize(270 + v.ScrollBarWidth(), 200);
    attach(v, t);
    ASSERT_EQ(v.PicsAcross(), 4);
    // With four across, tex13 is in row 13 / 4 = 3. The view scrolls so that row is the top: the
    // first drawn index is 3 x 4 = 12 and the scroll value is 3.
    v.SetCurrentPic("tex13");
    EXPECT_EQ(v.CurrentSelection(), 13);
    EXPECT_EQ(v.CurrentPic(), "tex13");
    EXPECT_EQ(v.TopPic(), 12);
    EXPECT_EQ(v.ScrollBar()->value(), 3);

    v.SetCurrentPic("nothere");
    EXPECT_EQ(v.CurrentSelection(), 13);
    v.SetCurrentPic("TEX05"); // names match exactly
    EXPECT_EQ(v.CurrentSelection(), 13);

    // Scrolling moves the first thumbnail drawn by whole rows.
    v.ScrollBar()->setValue(1);
    EXPECT_EQ(v.TopPic(), 4);
    // Every row, the last partial one too, can be scrolled to: 20 / 4 = 5 rows.
    EXPECT_EQ(v.ScrollBar()->maximum(), 4);
}

TEST(TextureViewer, ClickingSelectsTheTextureUnderTheMouse)
{
    Textures t(numbered(6));
    TQuakeTextureViewer v;
    v.resize(270 + v.ScrollBarWidth(), 200);
    attach(v, t);
    v.show();
    struct Case { int x, y, selection; };
    // Cells: x 4..68, 70..134, ...; rows y 4..68, 84..148.
    for (Case c : {Case{40, 40, 0}, Case{100, 40, 1}, Case{240, 60, 3}, Case{40, 100, 4}, Case{100, 100, 5}}) {
        QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(c.x, c.y));
        EXPECT_EQ(v.CurrentSelection(), c.selection) << c.x << "," << c.y;
    }
    // Past the last texture, and in the margin before the first column: no change.
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(180, 100));
    EXPECT_EQ(v.CurrentSelection(), 5);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(2, 100));
    EXPECT_EQ(v.CurrentSelection(), 5);

    int dbl = 0;
    v.OnDblClick = [&](TQuakeTextureViewer*) { ++dbl; };
    // The double click also selects the texture under the mouse before OnDblClick runs.
    QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(v.CurrentPic(), "tex01");
}

TEST(TextureViewer, GridShowsThumbnailsAndTheSelectedNameInYellow)
{
    Textures t({{"big", 128, 128, 100}, {"small", 32, 16, 120}, {"third", 64, 64, 140}});
    TQuakeTextureViewer v;
    v.resize(270 + v.ScrollBarWidth(), 200);
    attach(v, t);
    v.SetCurrentPic("small");
    v.show();
    QImage shot = v.grab().toImage();
    // 128 x 128 is halved to fit the 64 cell: it fills x 4..67, nothing beyond.
    EXPECT_EQ(shot.pixelColor(4 + 60, 4 + 60), t.colour(100));
    EXPECT_EQ(shot.pixelColor(4 + 64, 4 + 10), QColor(Qt::black));
    // 32 x 16 is drawn unscaled at the cell's corner.
    EXPECT_EQ(shot.pixelColor(70 + 30, 4 + 14), t.colour(120));
    EXPECT_EQ(shot.pixelColor(70 + 34, 4 + 14), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(70 + 10, 4 + 18), QColor(Qt::black));

    // Searches the name strip under the thumbnails, y 70..83, across one 64-pixel cell for a
    // yellowish pixel. Only the selected texture, the second cell, should have one.
    auto hasYellow = [&](int x0) {
        for (int y = 4 + 64 + 2; y < 4 + 64 + 16; ++y)
            for (int x = x0; x < x0 + 64; ++x) {
                QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() > 150 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasYellow(70));
    EXPECT_FALSE(hasYellow(4));
    EXPECT_TRUE(testsupport::saveScreenshot(&v, testsupport::screenshotDir() + "/vwidgets_texviewer_grid.png"));
}

TEST(TextureViewer, RightButtonShowsTheTextureTiledWithItsSize)
{
    Textures t({{"brick", 64, 64, 100}, {"stone", 32, 32, 150}});
    TQuakeTextureViewer v;
    v.resize(270 + v.ScrollBarWidth(), 200);
    attach(v, t);
    v.show();
    // A right press switches to the single view for the texture under the mouse, brick, and
    // release switches back. The caption has four spaces before the size.
    QTest::mousePress(&v, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_EQ(v.DisplayMode(), 1);
    EXPECT_EQ(v.SingleCaption(), "brick    64 x 64");
    QImage shot = v.grab().toImage();
    // Tiled over the whole panel, far from the first copy too.
    EXPECT_EQ(shot.pixelColor(200, 150), t.colour(100));
    EXPECT_TRUE(testsupport::saveScreenshot(&v, testsupport::screenshotDir() + "/vwidgets_texviewer_single.png"));
    QTest::mouseRelease(&v, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_EQ(v.DisplayMode(), 0);
}

TEST(TextureViewer, EmptyOrSuspendedPaintsOnlyTheBackground)
{
    TQuakeTextureViewer v;
    v.resize(200, 150);
    v.show();
    EXPECT_EQ(v.CurrentPic(), "");
    // With no texture list there is no current picture, so AddRecent has nothing to count.
    v.AddRecent(); // nothing to count
    EXPECT_TRUE(v.Recent().empty());
    QImage shot = v.grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::black));

    Textures t(numbered(3));
    attach(v, t);
    v.Suspend();
    // While suspended, painting must not reach the emptied list, and only the background is
    // expected where the first thumbnail was.
    t.list->Clear(); // the owner replaces the list while suspended
    shot = v.grab().toImage();
    EXPECT_EQ(shot.pixelColor(36, 36), QColor(Qt::black));
}

TEST(TextureViewer, ScreenshotOfARealArchive)
{
    testsupport::TempDir dir;
    TQPalette palette(testsupport::fixture("palette/palette.lmp").string());
    TTextureList list(&palette);
    list.LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    ASSERT_GT(list.TextureCount(), 10);
    TQuakeTextureViewer v;
    v.resize(360, 300);
    v.Suspend();
    v.SetPalette(&palette);
    v.SetTextureList(&list);
    v.Refresh();
    // Selects the third texture so the screenshot shows a selection name.
    v.SetCurrentPic(list.Texture(2)->name);
    v.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&v, testsupport::screenshotDir() + "/vwidgets_texviewer_wad.png"));
}
