/*
 * Builds small WAD2 archives of solid-colour mip textures in a temporary directory and checks how
 * the texture viewer loads them. It checks one tab per archive after the "all" and "special" tabs,
 * names merged across archives with the first archive keeping a repeated name, selection by name
 * and by mouse, and how many picture columns fit. writeWad makes the files that SetUp hands to
 * SetWadFiles, and shownNames turns the viewer's shown indices back into names for comparison. A
 * damaged fixture archive and a real one drawn with a palette cover error reporting and drawing.
 */
#include "level-editor-mdi/gui/v1texviewer.h"

#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"
#include "level-editor-mdi/v1core/wadfile.h"
#include "level-editor/common/vcore/palette.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

// One texture to write: every byte of all four of its mip levels is the single value colour.
struct Tex {
    std::string name;
    int width, height;
    std::uint8_t colour;
};

// Appends v little-endian, low byte first; the archive's counts, offsets and sizes are all written
// this way.
void put32(std::vector<std::uint8_t>& d, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.push_back(std::uint8_t(v >> (8 * i)));
}

void putName(std::vector<std::uint8_t>& d, const std::string& name)
{
    // The 16-byte name field is zero-filled and takes at most 15 characters, so a longer name is
    // cut and the field always ends with a zero byte.
    char field[16] = {};
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 15));
    d.insert(d.end(), field, field + 16);
}

// A WAD2 archive of mip textures ("WAD2", entry count, directory offset; 32-byte directory
// entries; each texture a 40-byte header and its four mip levels).
void writeWad(const fs::path& file, const std::vector<Tex>& textures)
{
    std::vector<std::uint8_t> d = {'W', 'A', 'D', '2'};
    put32(d, std::uint32_t(textures.size()));
    // The directory offset is known only once every texture is written, so the loop after them
    // overwrites these four bytes.
    put32(d, 0);  // patched below
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    for (const Tex& t : textures) {
        const std::uint32_t start = std::uint32_t(d.size());
        putName(d, t.name);
        put32(d, t.width);
        put32(d, t.height);
        // Mip offsets count from the texture's own start, past its 40-byte header (16 name, 4
        // width, 4 height, 16 for four offsets); for 16 x 16 they are 40, 296, 360 and 376.
        std::uint32_t offset = 40;
        for (int level = 0; level < 4; ++level) {
            put32(d, offset);
            offset += (t.width >> level) * (t.height >> level);
        }
        for (int level = 0; level < 4; ++level)
            d.insert(d.end(), std::size_t((t.width >> level) * (t.height >> level)), t.colour);
        // The entry's size; for 16 x 16 it is 40 + 256 + 64 + 16 + 4 = 380 bytes.
        places.emplace_back(start, std::uint32_t(d.size()) - start);
    }
    const std::uint32_t dir = std::uint32_t(d.size());
    for (int i = 0; i < 4; ++i)
        d[8 + i] = std::uint8_t(dir >> (8 * i));
    // Each directory entry is 32 bytes: offset, size on disk and size (equal, as nothing is
    // compressed), type 'D', compression 0, two padding bytes and the name.
    for (std::size_t i = 0; i < textures.size(); ++i) {
        put32(d, places[i].first);
        put32(d, places[i].second);
        put32(d, places[i].second);
        d.push_back('D');
        d.push_back(0);
        d.push_back(0);
        d.push_back(0);
        putName(d, textures[i].name);
    }
    testsupport::writeBytes(file, d);
}

struct ViewerTest : ::testing::Test {
    testsupport::TempDir dir;
    TQuakeTextureViewer viewer;
    fs::path a, b;

    void SetUp() override
    {
        a = dir / "Base.wad";
        b = dir / "extra.wad";
        // Base.wad holds one plain name, four special names and a sky; extra.wad repeats "wall" at
        // another size and adds "floor".
        writeWad(a, {{"wall", 16, 16, 20}, {"*lava", 16, 16, 30}, {"+0btn", 16, 16, 40}, {"clip", 16, 16, 50},
                     {"trigger", 16, 16, 60}, {"sky4", 32, 16, 70}});
        writeWad(b, {{"wall", 64, 64, 80}, {"floor", 32, 64, 90}});
        viewer.resize(300, 300);
        // The list repeats Base.wad, names it again in capitals and names a file that does not
        // exist; the first test expects only the two real archives to remain.
        viewer.SetWadFiles({a.string(), b.string(), (dir / "BASE.WAD").string(), (dir / "missing.wad").string(),
                            a.string()});
    }

    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> out;
        // Shown() gives indices into Names(), whose pairs start with the texture name.
        for (int i : viewer.Shown())
            out.push_back(viewer.Names()[i].first);
        return out;
    }
};

} // namespace

TEST_F(ViewerTest, OneTabPerArchiveAndMergedNames)
{
    ASSERT_EQ(viewer.WadFiles().size(), 2u);
    // The "all" and "special" tabs come before one tab per archive, titled with its file name
    // without the extension.
    ASSERT_EQ(viewer.Tabs()->count(), 4);
    EXPECT_EQ(viewer.Tabs()->tabText(0), "all");
    EXPECT_EQ(viewer.Tabs()->tabText(1), "special");
    EXPECT_EQ(viewer.Tabs()->tabText(2), "Base");
    EXPECT_EQ(viewer.Tabs()->tabText(3), "extra");
    // Each name appears once, in byte order, so the '*' and '+' names sort ahead of the lowercase
    // ones.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"*lava", "+0btn", "clip", "floor", "sky4", "trigger", "wall"}));
    // "wall" belongs to the first archive: its picture and its tab.
    int w = 0, h = 0;
    EXPECT_TRUE(viewer.TextureInfo("wall", w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(viewer.ArchiveOf("wall"), viewer.Archives()[0].get());
    // Tab 3 is extra.wad and shows only "floor", since its "wall" is credited to Base.wad.
    viewer.SetTabIndex(3);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"floor"}));
    viewer.SetTabIndex(1);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"*lava", "+0btn", "clip", "trigger"}));
    viewer.SetTabIndex(2);
    EXPECT_EQ(shownNames().size(), 6u);
    // An unknown name gives false and sets both sizes to -1.
    EXPECT_FALSE(viewer.TextureInfo("nothere", w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    // A new list starts again from the "all" tab.
    viewer.SetWadFiles({b.string()});
    EXPECT_EQ(viewer.Tabs()->count(), 3);
    EXPECT_EQ(viewer.TabIndex(), 0);
    EXPECT_EQ(viewer.Names().size(), 2u);
}

TEST_F(ViewerTest, FirstNormalTextureSkipsSpecialNamesButNotSky)
{
    EXPECT_EQ(viewer.FirstNormalTexture(), "sky4");
    struct Case {
        const char* name;
        bool normal;
    } cases[] = {{"", false},      {"*water", false}, {"+0btn", false}, {"clip", false}, {"CLIP", false},
                 {"trigger", false}, {"sky1", true},  {"9x", true},     {"Wall", true},  {"_x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNormalTexture(c.name), c.normal) << c.name;
    TQuakeTextureViewer empty;
    EXPECT_EQ(empty.FirstNormalTexture(), "");
}

TEST_F(ViewerTest, DamagedArchiveGetsNoTabAndIsReported)
{
    const fs::path bad = dir.copyFixture("wad/directory_out_of_bounds.wad");
    viewer.SetWadFiles({bad.string(), b.string()});
    // The bad archive gets no tab, leaving all, special and extra, and loading carries on with the
    // next file.
    EXPECT_EQ(viewer.Tabs()->count(), 3);
    ASSERT_EQ(viewer.OpenErrors().size(), 1u);
    EXPECT_EQ(viewer.WadFiles(), (std::vector<std::string>{b.string()}));
}

TEST_F(ViewerTest, SelectionByNameAndMouse)
{
    viewer.PicProperties().SetSize(32);
    viewer.PicProperties().SetGapx(12);
    viewer.SetCurrentPic("sky4");
    EXPECT_EQ(viewer.CurrentPic(), "sky4");
    // In the "all" tab sky4 is fifth (*lava, +0btn, clip, floor, sky4), so its index is 4, and the
    // top row starts at the multiple of PicsAcross at or below it.
    EXPECT_EQ(viewer.CurrentSelection(), 4);
    EXPECT_EQ(viewer.TopPic(), 4 - 4 % viewer.PicsAcross());
    viewer.SetCurrentPic("nothere");
    EXPECT_EQ(viewer.CurrentPic(), "sky4");
    viewer.SetCurrentPic("Sky4");  // names match exactly
    EXPECT_EQ(viewer.CurrentPic(), "sky4");
    EXPECT_EQ(viewer.CurrentArchive(), viewer.Archives()[0].get());

    viewer.SetCurrentPic("*lava");
    viewer.show();
    // Holding the right button over the second cell shows it large with its caption.
    const QPoint second(4 + 32 + 12 + 5, 4 + 5);
    // x = 53 lies 5 pixels into the second cell, which starts after the 4-pixel margin, one
    // 32-pixel picture and a 12-pixel gap.
    QTest::mousePress(&viewer, Qt::RightButton, {}, second);
    EXPECT_EQ(viewer.DisplayMode(), 1);
    EXPECT_EQ(viewer.CurrentPic(), "+0btn");
    // The caption joins the name and the size with two spaces.
    EXPECT_EQ(viewer.SingleCaption(), "+0btn  16 x 16");
    EXPECT_FALSE(viewer.grab().isNull());
    QTest::mouseRelease(&viewer, Qt::RightButton, {}, second);
    EXPECT_EQ(viewer.DisplayMode(), 0);
}

TEST_F(ViewerTest, ColumnsThatFit)
{
    const int bar = viewer.ScrollBarWidth();
    viewer.show();
    viewer.resize(270 + bar, 200);
    EXPECT_EQ(viewer.PicsAcross(), 4);
    viewer.resize(265 + bar, 200);
    EXPECT_EQ(viewer.PicsAcross(), 3);
    // Small pictures: 32 wide with a gap of 12.
    viewer.PicProperties().SetSize(32);
    viewer.PicProperties().SetGapx(12);
    EXPECT_EQ(viewer.PicsAcross(), 6);  // 4 + 5 * 44 + 32 = 256 <= 265
    EXPECT_EQ(viewer.PicsDown(), (200 - 16 - 4) / 48);
}

TEST(TextureViewerFixture, RealArchiveWithThePalette)
{
    vantor::TQPalette palette(testsupport::fixture("palette/palette.lmp").string());
    // The translation is built before the palette is handed to the viewer, which is then drawn and
    // saved as a screenshot.
    palette.BuildTranslation();
    TQuakeTextureViewer viewer;
    viewer.SetPalette(&palette);
    viewer.resize(420, 300);
    viewer.SetWadFiles({testsupport::fixture("wad/cr8_czg.wad").string()});
    ASSERT_TRUE(viewer.OpenErrors().empty());
    // With a single archive, every texture it holds appears once in the merged names.
    EXPECT_EQ(viewer.Names().size(), std::size_t(viewer.Archives()[0]->Count()));
    const std::string first = viewer.FirstNormalTexture();
    ASSERT_FALSE(first.empty());
    viewer.SetCurrentPic(first);
    EXPECT_EQ(viewer.CurrentPic(), first);
    viewer.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&viewer, testsupport::screenshotDir() + "/vantor1_texture_browser.png"));
}
