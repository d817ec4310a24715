/*
 * GUI tests for CWalToolDlg and the archive, properties, palette and about windows it opens. The
 * PemroseGui fixture writes colormap.pal (the Quake palette plus 256 flag bytes, with the last 32
 * bright) into a temporary program folder named by SUITE_PROGRAM_DIR. It then makes a dialog with
 * no splash time and scripted prompts. Each test queues answers and file choices in those prompts
 * before it runs a command, and finds controls by their numeric object names. onNextModal answers
 * a modal window from inside that window's own event loop, which is how propertiesThroughTheWindow
 * drives the Properties dialog as a user would.
 */
#include "wal-pak-tool/gui/aboutdlg.h"
#include "wal-pak-tool/tests/helpers.h"
#include "wal-pak-tool/gui/pakview.h"
#include "wal-pak-tool/gui/palettewnd.h"
#include "wal-pak-tool/gui/texprops.h"
#include "wal-pak-tool/gui/walapp.h"
#include "wal-pak-tool/gui/walmain.h"

#include "platform/core/prompts.h"
#include "platform/qt/single_instance.h"
#include "testsupport/namedpipe.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pemrose;

namespace {

// A program folder holding "colormap.pal": the Quake palette with its last 32 colours bright.
class PemroseGui : public ::testing::Test {
protected:
    // The colour map file is written before any test calls OnInitDialog, which loads it from the
    // program folder.
    void SetUp() override
    {
        palette = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
        // map is the 768 palette bytes followed by one flag byte per index.
        std::vector<std::uint8_t> map = palette;
        for (int i = 0; i < 256; ++i)
            map.push_back(i >= 224 ? 1 : 0);
        testsupport::writeBytes(programDir / "colormap.pal", map);
        dlg = std::make_unique<CWalToolDlg>();
        // A splash time of 0 lets OnInitDialog run without waiting on the splash.
        dlg->setSplashTime(0);
        // The dialog only holds this pointer, and the prompts field outlives dlg because dlg is
        // declared after it.
        dlg->setPrompts(&prompts);
    }
    void TearDown() override
    {
        dlg.reset();
    }
    // Controls carry their numeric id as the object name. For example, 1009 is the Properties
    // button, 1015 is Add to Pak, 1003 the zoom box, 1019 the lightness box, 1024 Apply, 1032 the
    // palette mode box, 1028 the status line and 1037 the hand-over list.
    template <class T>
    T* child(int id) const
    {
        return dlg->findChild<T*>(QString::number(id));
    }
    // Reads the RGB of a palette index from the 768-byte palette, for comparing with grabbed
    // pixels.
    QRgb paletteColour(int index) const
    {
        return qRgb(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
    }
    // Adds an answer for the next file chooser.
    void choose(const std::filesystem::path& p) { prompts.files.push_back(p.string()); }
    // True when any message the dialog has shown contains the given part, whatever the order.
    bool askedAbout(const std::string& part) const
    {
        for (auto& a : prompts.asked)
            if (a.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    testsupport::TempDir programDir;
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", programDir.path().string()};
    testsupport::TempDir work;
    std::vector<std::uint8_t> palette;
    plat::ScriptedPrompts prompts;
    std::unique_ptr<CWalToolDlg> dlg;
};

// The walk starts at the single top-level item, which is named after the archive. An empty path
// returns that item, and a missing part returns nullptr. The loop does not stop at the first
// match, so among children with the same text the last one is followed.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* item = tree->topLevelItem(0);
    for (const QString& part : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == part)
                next = item->child(i);
        item = next;
    }
    return item;
}

QStringList listTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Runs `act` on the next modal window that opens (after `after`, if given), from within its
// own event loop, as a user would answer it.
void onNextModal(std::function<void(QWidget*)> act, QWidget* after = nullptr)
{
    // A zero-delay timer fires on the next pass of whichever event loop is running, including a
    // modal window's exec. If no modal window is up yet, or only the one given as after, it
    // schedules itself again and keeps polling until a new one appears.
    QTimer::singleShot(0, [act = std::move(act), after] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == after)
            onNextModal(act, after);
        else
            act(w);
    });
}

// Clicks the Properties button of the main window; the dialog that opens gets the name (when
// given), the "light" box checked, and OK clicked.
void propertiesThroughTheWindow(CWalToolDlg* dlg, const QString& name = {})
{
    // The answer has to be queued before the click, because the click opens the dialog and runs it
    // to the end before mouseClick returns.
    bool answered = false;
    onNextModal([&](QWidget* w) {
        auto* props = qobject_cast<CTexturePropsDlg*>(w);
        EXPECT_TRUE(props) << w->metaObject()->className();
        // Closing an unexpected window keeps the click from blocking the test forever.
        if (!props) {
            w->close();
            return;
        }
        if (!name.isEmpty())
            props->findChild<QLineEdit*>("1010")->setText(name);
        // Field 1010 is the name, and box 1026 is the flag labelled "light", which sets bit 0x1.
        props->findChild<QCheckBox*>("1026")->setChecked(true);
        QTest::mouseClick(props->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(dlg->findChild<QPushButton*>("1009"), Qt::LeftButton);
    // False here means no modal window ran the answer before the click returned.
    EXPECT_TRUE(answered);
}

} // namespace

// The texture is drawn at zoom 3, and the grabbed pixels are compared with the palette colours of
// the file's own level 0 bytes.
TEST_F(PemroseGui, MainDialogShowsTextureAtZoom3)
{
    dlg->OnInitDialog();
    auto raw = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    // The status line shows the name from the file header and the size as (width,height).
    EXPECT_EQ(dlg->statusText(), "Texture loaded: lavatest (64,64)");
    EXPECT_TRUE(child<QPushButton>(1009)->isEnabled());
    EXPECT_TRUE(child<QPushButton>(1015)->isEnabled());
    // The view cache for a 64 x 64 texture is 68 x 102 pixels.
    EXPECT_EQ(dlg->viewCache().size(), QSize(68, 102));

    child<QSpinBox>(1003)->setValue(3);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QImage shot = dlg->client()->grab().toImage();
    // The 2-pixel step moves inside the border of view frame 1017.
    QPoint origin = child<QFrame>(1017)->geometry().topLeft() + QPoint(2, 2);
    // Level 0 pixels at zoom 3, coloured from the game palette by the file's own bytes.
    for (int y : {0, 5, 31, 63})
        for (int x : {0, 7, 40, 63}) {
            // At zoom 3 each texture pixel is three screen pixels wide, and +1 samples the middle
            // one.
            int tx = origin.x() + 3 * x + 1;
            // Sampling at y + 0.5 lands in the middle of each texture row at this vertical scale.
            int ty = origin.y() + int((y + 0.5) * 290.0 / 98.0);
            // Level 0 starts at byte 100 of the file, so pixel (x, y) is file byte 100 + 64 * y +
            // x.
            EXPECT_EQ(shot.pixel(tx, ty), paletteColour(raw[100 + y * 64 + x])) << x << "," << y;
        }
    // Level 1 starts below level 0 and 2 pixels apart.
    int ty = origin.y() + int((66 + 0.5) * 290.0 / 98.0);
    // Byte 4196 = 100 + 4096 is the first pixel of level 1, sampled two rows below the 64 rows of
    // level 0.
    EXPECT_EQ(shot.pixel(origin.x() + 1, ty), paletteColour(raw[4196]));
    EXPECT_TRUE(testsupport::saveScreenshot(dlg.get(), testsupport::screenshotDir() + "/pemrose_main_zoom3.png"));
}

// The file name contains a blank, so the unquoted command line only works if the whole line is
// taken as one path.
TEST_F(PemroseGui, CommandLineOpensQuotedAndPlainPaths)
{
    auto wal = work.copyFixture("wal/watertest.wal", "my texture.wal");
    std::string quoted = wal.string();
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    // A fresh dialog for each form of the line, because the command line is only read by
    // OnInitDialog.
    for (const std::string& line : {quoted, wal.string()}) {
        auto d = std::make_unique<CWalToolDlg>();
        d->setSplashTime(0);
        d->setPrompts(&prompts);
        d->setCommandLine(line);
        d->OnInitDialog();
        ASSERT_TRUE(d->texture()) << line;
        // The name comes from the file's header, not from the file name "my texture".
        EXPECT_EQ(d->texture()->name(), "watertest");
        EXPECT_EQ(d->texture()->value(), 120);
    }
}

TEST_F(PemroseGui, MissingColourMapIsReportedOnTheStatusLine)
{
    // Without the file the load fails quietly at start-up: the error goes to the status line and
    // the map stays unloaded.
    std::filesystem::remove(programDir / "colormap.pal");
    dlg->OnInitDialog();
    EXPECT_EQ(dlg->statusText(), "Error opening file: colormap.pal");
    EXPECT_FALSE(dlg->colorMap().loaded());
}

// A first start without the palette file: the user is told what is missing and where, and the
// texture view does not pass black pixels off as the texture.
TEST_F(PemroseGui, MissingColourMapIsExplainedAndTheViewSaysSo)
{
    std::filesystem::remove(programDir / "colormap.pal");
    dlg->setCommandLine(testsupport::fixture("wal/lavatest.wal").string());
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->texture());
    // A single message must name the file in quotes, the folder it was looked for in, and the
    // expected layout of a 768-byte palette plus 256 flag bytes.
    ASSERT_EQ(prompts.asked.size(), 1u);
    const std::string text = prompts.asked[0].text;
    for (const std::string& part : {std::string("\"colormap.pal\""), programDir.path().string(),
                                   std::string("Quake II palette"), std::string("768"), std::string("256 flag bytes")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;

    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The notice is a label named "NoPalette" inside the client area.
    auto* notice = dlg->client()->findChild<QLabel*>("NoPalette");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_NE(notice->text().indexOf("colormap.pal"), -1);
    // Where the texture would be drawn, no black picture.
    QImage shot = dlg->client()->grab().toImage();
    QPoint origin = child<QFrame>(1017)->geometry().topLeft() + QPoint(2, 2);
    // Fewer than a quarter of the 64 x 64 pixels where level 0 would be drawn may be black.
    int black = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            black += shot.pixel(origin + QPoint(x, y)) == qRgb(0, 0, 0);
    EXPECT_LT(black, 64 * 64 / 4);
    testsupport::saveScreenshot(dlg.get(), testsupport::screenshotDir() + "/pemrose_no_palette.png");

    // With the palette, the same texture shows and the notice goes.
    auto d = std::make_unique<CWalToolDlg>();
    d->setSplashTime(0);
    d->setPrompts(&prompts);
    std::vector<std::uint8_t> map = palette;
    // The palette is padded with 256 zero flag bytes to the full 1024 bytes, so this time the load
    // succeeds.
    map.resize(1024, 0);
    testsupport::writeBytes(programDir / "colormap.pal", map);
    d->setCommandLine(testsupport::fixture("wal/lavatest.wal").string());
    d->OnInitDialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    EXPECT_FALSE(d->client()->findChild<QLabel*>("NoPalette")->isVisible());
    // The count is still 1, so the second dialog showed no message of its own.
    EXPECT_EQ(prompts.asked.size(), 1u);
}

TEST_F(PemroseGui, BitmapBecomesATextureThatSavesAs5540Bytes)
{
    dlg->OnInitDialog();
    // The colour word is 0xRRGGBB with red from x, green from y and blue fixed at 0x40.
    auto bmp = test::makeBmp(64, 64, 24, {}, [](int x, int y) { return std::uint32_t((x * 4) << 16 | (y * 4) << 8 | 0x40); });
    testsupport::writeBytes(work / "brick.bmp", bmp);
    choose(work / "brick.bmp");
    dlg->OnFileOpen();
    ASSERT_TRUE(dlg->texture());
    EXPECT_EQ(dlg->texture()->name(), "brick");
    EXPECT_EQ(dlg->texture()->width(), 64u);
    // textureFromFile is true for a texture that came from a file, as opposed to an archive entry.
    EXPECT_TRUE(dlg->textureFromFile());
    EXPECT_EQ(dlg->statusText(), "Texture loaded: brick (64,64)");

    // The chosen path has no extension, and saving adds ".wal".
    choose(work / "brick_out");  // the default extension is added
    dlg->OnSaveWal();
    ASSERT_TRUE(std::filesystem::exists(work / "brick_out.wal"));
    // A 100-byte header plus levels of 4096, 1024, 256 and 64 bytes gives 5540.
    EXPECT_EQ(std::filesystem::file_size(work / "brick_out.wal"), 5540u);
    WalTexture back = WalTexture::load(work / "brick_out.wal");
    EXPECT_EQ(back.name(), "brick");
    // Level 3 starts after the header and the first three levels: 100 + 4096 + 1024 + 256 = 5476.
    EXPECT_EQ(back.offset(3), 100u + 4096 + 1024 + 256);
}

TEST_F(PemroseGui, DamagedFilesGetAMessageAndChangeNothing)
{
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    auto raw = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    // 3000 bytes is less than the 5540 a 64 x 64 texture needs.
    raw.resize(3000);
    testsupport::writeBytes(work / "cut.wal", raw);
    EXPECT_FALSE(dlg->LoadWal((work / "cut.wal").string()));
    EXPECT_TRUE(askedAbout("cut.wal"));
    // The failed load leaves the previous texture in place.
    EXPECT_EQ(dlg->texture()->name(), "lavatest");

    EXPECT_FALSE(dlg->LoadPak(testsupport::fixture("pak/corrupt_pak0.pak").string()));
    EXPECT_TRUE(askedAbout("corrupt_pak0.pak"));
    EXPECT_EQ(dlg->pakView(), nullptr);

    // The file starts with the right signature but has no valid header after it.
    testsupport::writeText(work / "bad.bmp", "BM not really");
    choose(work / "bad.bmp");
    dlg->OnFileOpen();
    EXPECT_TRUE(askedAbout("bad.bmp"));
    EXPECT_EQ(dlg->texture()->name(), "lavatest");
}

TEST_F(PemroseGui, PipesNamedAsTexturesArchivesOrBitmapsAreRefusedThroughOpen)
{
    // Each writer hands over a good file once a reader opens its pipe: a reader that waited
    // would load it.
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    // Turns the file bytes into the string that the pipe writer serves.
    auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const auto bmp = test::makeBmp(8, 8, 24, {}, [](int x, int) { return std::uint32_t(x * 30); });
    for (const auto& [name, data] :
         {std::pair{"pipe.wal", text(testsupport::readBytes(testsupport::fixture("wal/lavatest.wal")))},
          std::pair{"pipe.pak", text(testsupport::readBytes(testsupport::fixture("pak/idpak.pak")))},
          std::pair{"pipe.bmp", text(bmp)}}) {
        SCOPED_TRACE(name);
        // Each pipe's writer would deliver a valid file if it were read, so a refusal shows that
        // Open checks the file type before reading.
        testsupport::NamedPipe pipe(work / name, data);
        // Clearing the messages makes each pass check only its own message.
        prompts.asked.clear();
        choose(pipe.path());
        dlg->OnFileOpen();
        EXPECT_TRUE(askedAbout(name));
        EXPECT_TRUE(askedAbout("it is not a regular file"));
        EXPECT_EQ(dlg->texture()->name(), "lavatest");
        EXPECT_EQ(dlg->pakView(), nullptr);
    }
}

// Opening an archive shows the Pak View window and checks its menu item, 32774. The title counts
// the archive's 11 entries.
TEST_F(PemroseGui, ArchiveOpensAsTreeAndTexturesComeFromIt)
{
    dlg->OnInitDialog();
    choose(testsupport::fixture("pak/idpak.pak"));
    dlg->OnFileOpen();
    CPakViewDlg* view = dlg->pakView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(dlg->action(32774)->isChecked());
    EXPECT_EQ(view->windowTitle(), "Pakview : 11 internal files");
    QTreeWidget* tree = view->tree();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "idpak.pak");

    // a folder below textures: its first file becomes the texture, named into that folder
    tree->setCurrentItem(findItem(tree, {"textures", "e1u1"}));
    EXPECT_EQ(listTexts(view->fileList()), (QStringList{"brlava.wal", "box1_3.wal"}));
    EXPECT_EQ(view->textureFolder(), "e1u1/");
    ASSERT_TRUE(dlg->texture());
    EXPECT_EQ(dlg->texture()->name(), "e1u1/brlava");
    // A texture from an archive entry does not count as coming from a file.
    EXPECT_FALSE(dlg->textureFromFile());
    // Row 1 loads box1_3, which is 96 x 32.
    view->fileList()->setCurrentRow(1);
    EXPECT_EQ(dlg->texture()->width(), 96u);
    EXPECT_EQ(dlg->texture()->height(), 32u);

    EXPECT_TRUE(testsupport::saveScreenshot(view, testsupport::screenshotDir() + "/pemrose_pakview.png"));

    // a folder outside textures leaves the name alone
    tree->setCurrentItem(findItem(tree, {"pics"}));
    EXPECT_EQ(view->textureFolder(), "");
    EXPECT_EQ(dlg->texture()->name(), "e1u1/box1_3");

    // deleting: the version rules and the count
    tree->setCurrentItem(findItem(tree, {"pics"}));
    // OnDeleteFile removes the selected file of pics, leaving tag1.pcx, and the title count falls
    // to 10.
    view->OnDeleteFile();
    EXPECT_EQ(listTexts(view->fileList()), QStringList{"tag1.pcx"});
    EXPECT_EQ(view->windowTitle(), "Pakview : 10 internal files");
    EXPECT_TRUE(view->IsModified());
    // OnDeleteNode removes the rest of the pics folder, so the count drops to 9 and the tree item
    // disappears.
    view->OnDeleteNode();
    EXPECT_EQ(view->archive().fileCount, 9);
    EXPECT_EQ(findItem(tree, {"pics"}), nullptr);
}

TEST_F(PemroseGui, PropertiesRenameReplacesTheArchiveEntry)
{
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    CPakViewDlg* view = dlg->pakView();
    view->tree()->setCurrentItem(findItem(view->tree(), {"textures", "e1u1"}));
    ASSERT_EQ(dlg->texture()->name(), "e1u1/brlava");

    // Cancel changes nothing
    dlg->runDialog = [](QDialog& d) {
        d.findChild<QLineEdit*>("1010")->setText("never");
        return int(QDialog::Rejected);
    };
    dlg->OnProperties();
    EXPECT_EQ(dlg->texture()->name(), "e1u1/brlava");
    EXPECT_FALSE(view->IsModified());

    dlg->runDialog = [](QDialog& d) {
        auto& props = static_cast<CTexturePropsDlg&>(d);
        // Label 1011 shows 64, and the check boxes carry the flag labels, some as names and some
        // as hex values.
        EXPECT_EQ(props.findChild<QLabel*>("1011")->text(), "64");
        EXPECT_EQ(props.findChild<QCheckBox*>("1026")->text(), "light");
        EXPECT_EQ(props.findChild<QCheckBox*>("1037")->text(), "800");
        EXPECT_EQ(props.findChild<QCheckBox*>("1074")->text(), "playerclip");
        EXPECT_EQ(props.findChild<QCheckBox*>("1088")->text(), "40000000");
        EXPECT_TRUE(testsupport::saveScreenshot(&props, testsupport::screenshotDir() + "/pemrose_properties.png"));
        props.findChild<QLineEdit*>("1010")->setText("e1u1/floor");
        props.findChild<QCheckBox*>("1026")->setChecked(true);
        // Box 1026 sets 0x1 and box 1057 sets 0x80000000, which together give the 0x80000001
        // expected below.
        props.findChild<QCheckBox*>("1057")->setChecked(true);
        props.OnOK();
        // OnOK sets the result that OnProperties then acts on.
        return props.result();
    };
    // The flags are read before the change, so the expected value keeps the bits brlava already
    // had.
    const std::uint32_t flags = dlg->texture()->flags();  // brlava is already "warp"
    dlg->OnProperties();
    EXPECT_EQ(dlg->texture()->name(), "e1u1/floor");
    EXPECT_EQ(dlg->texture()->flags(), flags | 0x80000001u);
    PakArchive& a = view->archive();
    EXPECT_TRUE(a.isModified());
    // The rename replaces the entry: the old path is gone, the new one exists, and the count stays
    // at 11.
    EXPECT_EQ(a.findEntry("textures/e1u1/brlava.wal"), nullptr);
    CPakEntry* floor = a.findEntry("textures/e1u1/floor.wal");
    ASSERT_TRUE(floor);
    EXPECT_EQ(a.fileCount, 11);
    // The stored bytes carry the new name and flags in their own header.
    WalTexture stored = WalTexture::fromBytes(*floor->data, "floor");
    EXPECT_EQ(stored.name(), "e1u1/floor");
    EXPECT_EQ(stored.flags(), flags | 0x80000001u);
    // appended to the end of its folder's list
    EXPECT_EQ(listTexts(view->fileList()), (QStringList{"box1_3.wal", "floor.wal"}));
}

TEST_F(PemroseGui, PropertiesReplaceOnlyTheTexturesOwnEntry)
{
    // An archive whose texture folder also holds a text file.
    PakArchive made;
    made.open(testsupport::fixture("pak/idpak.pak"));
    made.addFile("textures/e1u1/readme.txt", {'h', 'i'});
    made.save(work / "a.pak");
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(dlg->LoadPak((work / "a.pak").string()));
    CPakViewDlg* view = dlg->pakView();
    view->tree()->setCurrentItem(findItem(view->tree(), {"textures", "e1u1"}));
    ASSERT_EQ(dlg->texture()->name(), "e1u1/brlava");
    ASSERT_EQ(listTexts(view->fileList()), (QStringList{"brlava.wal", "box1_3.wal", "readme.txt"}));

    // The text file is selected, the texture is still brlava: OK replaces brlava's entry only.
    view->fileList()->setCurrentRow(2);
    ASSERT_EQ(dlg->texture()->name(), "e1u1/brlava");
    propertiesThroughTheWindow(dlg.get());
    PakArchive& a = view->archive();
    // The count stays at 12, so the entry for brlava was replaced and not added next to the text
    // file.
    EXPECT_EQ(a.fileCount, 12);
    ASSERT_TRUE(a.findEntry("textures/e1u1/readme.txt"));
    EXPECT_EQ(a.loadData(*a.findEntry("textures/e1u1/readme.txt")), (std::vector<std::uint8_t>{'h', 'i'}));
    ASSERT_TRUE(a.findEntry("textures/e1u1/brlava.wal"));
    // The stored brlava now has the light bit set by propertiesThroughTheWindow.
    EXPECT_TRUE(WalTexture::fromBytes(a.loadData(*a.findEntry("textures/e1u1/brlava.wal")), "x").flags() & 1u);
    // The replaced entry moves to the end of its folder's list.
    EXPECT_EQ(listTexts(view->fileList()), (QStringList{"box1_3.wal", "readme.txt", "brlava.wal"}));

    // Changed once more, the texture replaces its new entry, not a second one.
    propertiesThroughTheWindow(dlg.get(), "e1u1/floor");
    EXPECT_EQ(a.fileCount, 12);
    EXPECT_EQ(a.findEntry("textures/e1u1/brlava.wal"), nullptr);
    EXPECT_TRUE(a.findEntry("textures/e1u1/floor.wal"));
    EXPECT_TRUE(a.findEntry("textures/e1u1/readme.txt"));

    // The texture from this archive, then another archive opened with a folder selected whose
    // first file is no texture: the texture is added beside, nothing is removed.
    view->fileList()->setCurrentRow(0);
    ASSERT_EQ(dlg->texture()->name(), "e1u1/box1_3");
    // The archive was changed above, so loading another archive first asks whether to save it, and
    // No drops the changes.
    prompts.answers.push_back(plat::PromptAnswer::No);  // "Save changes to Pak file?"
    // The same Pak View window stays open, and its archive becomes the freshly opened idpak.
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    PakArchive& b = view->archive();
    view->tree()->setCurrentItem(findItem(view->tree(), {"pics"}));
    ASSERT_TRUE(view->selectedEntry());
    const std::string selected = view->selectedEntry()->fullName;
    EXPECT_EQ(dlg->texture()->name(), "e1u1/box1_3");
    propertiesThroughTheWindow(dlg.get());
    EXPECT_EQ(b.fileCount, 12);
    // The count of 12 is the 11 entries of idpak plus box1_3 added beside them. The selected pics
    // entry is kept.
    EXPECT_TRUE(b.findEntry(selected)) << selected << " was removed";
    EXPECT_TRUE(b.findEntry("textures/e1u1/box1_3.wal"));
    EXPECT_TRUE(b.findEntry("textures/e1u1/brlava.wal"));
}

// After Properties the list highlights the entry that holds the texture, so that a second
// Properties, a Delete or an Extract acts on the entry the user sees as the texture.
TEST_F(PemroseGui, PropertiesHighlightTheEntryTheyStored)
{
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    CPakViewDlg* view = dlg->pakView();
    view->tree()->setCurrentItem(findItem(view->tree(), {"textures", "e1u1"}));
    ASSERT_EQ(listTexts(view->fileList()), (QStringList{"brlava.wal", "box1_3.wal"}));
    // Row 0 is brlava, the entry the texture came from.
    ASSERT_EQ(view->fileList()->currentRow(), 0);

    // The rename stores floor.wal at the end of the list, and the highlight follows it there.
    propertiesThroughTheWindow(dlg.get(), "e1u1/floor");
    ASSERT_EQ(listTexts(view->fileList()), (QStringList{"box1_3.wal", "floor.wal"}));
    ASSERT_TRUE(view->fileList()->currentItem());
    EXPECT_EQ(view->fileList()->currentItem()->text(), "floor.wal");
    EXPECT_EQ(view->selectedEntry(), view->archive().findEntry("textures/e1u1/floor.wal"));
    // The highlight moves without loading the entry again, so the texture is still the one just
    // stored.
    EXPECT_EQ(dlg->texture()->name(), "e1u1/floor") << "the highlight does not load another texture";

    // The second texture of the list, stored under its own name: it moves to the end, and so
    // does the highlight.
    view->fileList()->setCurrentRow(0);
    ASSERT_EQ(dlg->texture()->name(), "e1u1/box1_3");
    propertiesThroughTheWindow(dlg.get());
    ASSERT_EQ(listTexts(view->fileList()), (QStringList{"floor.wal", "box1_3.wal"}));
    EXPECT_EQ(view->fileList()->currentItem()->text(), "box1_3.wal");
    EXPECT_EQ(dlg->texture()->name(), "e1u1/box1_3");
}

TEST_F(PemroseGui, NamesThatLeadOutsideTheArchiveAreRefusedAndReported)
{
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    CPakViewDlg* view = dlg->pakView();
    view->tree()->setCurrentItem(findItem(view->tree(), {"textures", "e1u1"}));
    ASSERT_EQ(dlg->texture()->name(), "e1u1/brlava");

    // Typed into the name field: a warning, and the dialog stays open until Cancel.
    QString warning;
    bool stayedOpen = false;
    // The outer handler answers the Properties dialog. The inner handler, given props as after,
    // waits for the warning box opened on top of it.
    onNextModal([&](QWidget* w) {
        auto* props = qobject_cast<CTexturePropsDlg*>(w);
        ASSERT_TRUE(props);
        props->findChild<QLineEdit*>("1010")->setText("../../evil");
        onNextModal(
            [&](QWidget* box) {
                if (auto* m = qobject_cast<QMessageBox*>(box))
                    warning = m->text();
                box->close();
            },
            props);
        // OK must raise the warning and leave the dialog open, which is checked before the dialog
        // is cancelled.
        QTest::mouseClick(props->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        stayedOpen = props->isVisible();
        props->reject();
    });
    QTest::mouseClick(dlg->findChild<QPushButton*>("1009"), Qt::LeftButton);
    EXPECT_TRUE(warning.contains("\"../../evil\" would lead outside the archive")) << warning.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg->texture()->name(), "e1u1/brlava");
    EXPECT_FALSE(view->IsModified());
    // Nothing was added under the refused name.
    EXPECT_EQ(view->archive().findEntry("textures/../../evil.wal"), nullptr);

    // An archive made elsewhere holding such names opens with a warning that names them.
    testsupport::writeBytes(work / "odd.pak", pemrose::test::makePakFile({{"ok.txt", "1"}, {"../../up.txt", "2"}, {"/etc/x", "3"}}));
    prompts.asked.clear();
    ASSERT_TRUE(dlg->LoadPak((work / "odd.pak").string()));
    // All three entries still load.
    EXPECT_EQ(view->archive().fileCount, 3);
    ASSERT_EQ(prompts.asked.size(), 1u);
    // A single message names the count and lists the bad names in archive order.
    EXPECT_NE(prompts.asked[0].text.find("odd.pak holds 2 names that point outside the archive:\n../../up.txt\n/etc/x"),
              std::string::npos)
        << prompts.asked[0].text;
}

TEST_F(PemroseGui, ArchiveSavesACopyAndClosingAsksFirst)
{
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    // With no archive open, Add to Pak makes a new one with a version text file and adds the
    // texture under textures/.
    dlg->OnAddToPak();  // no archive yet: a new one
    CPakViewDlg* view = dlg->pakView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->archive().name, "Unnamed.pak");
    EXPECT_TRUE(view->archive().findEntry("Version/Version.txt"));
    EXPECT_TRUE(view->archive().findEntry("textures/lavatest.wal"));
    dlg->show();

    // Cancel, and Yes with the save dialog cancelled, both keep the program running.
    prompts.answers = {plat::PromptAnswer::Cancel, plat::PromptAnswer::Yes};
    dlg->OnExit();
    dlg->OnExit();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(view->IsModified());
    ASSERT_EQ(prompts.asked.size(), 2u);
    // Both exits asked the same three-button question with the program's caption.
    EXPECT_EQ(prompts.asked[0].text, "Save changes to Pak file?");
    EXPECT_EQ(prompts.asked[0].caption, "Pemrose");
    EXPECT_EQ(prompts.asked[0].buttons, plat::PromptButtons::YesNoCancel);

    // The close box and Esc ask the same question; Cancel keeps everything.
    prompts.answers = {plat::PromptAnswer::Cancel, plat::PromptAnswer::Cancel};
    // close goes through closeEvent and Esc through reject, and both end in the same question.
    dlg->close();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(view->IsModified());
    ASSERT_EQ(prompts.asked.size(), 4u);
    EXPECT_EQ(prompts.asked[3].text, "Save changes to Pak file?");
    prompts.asked.clear();

    // Yes with a file: saved, then the program ends.
    prompts.answers = {plat::PromptAnswer::Yes};
    // The saved archive gets the ".pak" extension added to "mine".
    choose(work / "mine");
    dlg->OnExit();
    EXPECT_FALSE(dlg->isVisible());
    // Result 1 means the dialog was accepted once the save succeeded.
    EXPECT_EQ(dlg->result(), 1);
    PakArchive saved;
    saved.open(work / "mine.pak");
    // The saved archive holds the version file and the texture, and the texture bytes match the
    // source file exactly.
    EXPECT_EQ(saved.fileCount, 2);
    auto wal = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    EXPECT_EQ(saved.loadData(*saved.findEntry("textures/lavatest.wal")), wal);
}

TEST_F(PemroseGui, NewArchiveAsksAboutTheModifiedOne)
{
    dlg->OnInitDialog();
    // The first New has no archive to ask about.
    dlg->OnPakNew();
    CPakViewDlg* first = dlg->pakView();
    ASSERT_TRUE(first);
    prompts.answers = {plat::PromptAnswer::Cancel};
    // A new archive already counts as modified, so the next New asks, and Cancel keeps the same
    // window and archive.
    dlg->OnPakNew();
    EXPECT_EQ(dlg->pakView(), first);
    prompts.answers = {plat::PromptAnswer::No};
    dlg->OnPakNew();
    ASSERT_TRUE(dlg->pakView());
    // After No, the new archive holds only its one version file, and exactly the last two News
    // asked.
    EXPECT_EQ(dlg->pakView()->archive().fileCount, 1);
    EXPECT_EQ(prompts.asked.size(), 2u);

    // Pak View toggles the window and its check mark.
    dlg->OnPakView();
    EXPECT_FALSE(dlg->pakView()->isVisible());
    EXPECT_FALSE(dlg->action(32774)->isChecked());
    dlg->OnPakView();
    EXPECT_TRUE(dlg->pakView()->isVisible());
}

TEST_F(PemroseGui, AddToPakNeedsANamedTexture)
{
    dlg->OnInitDialog();
    auto raw = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    // Zeroing the first 32 bytes blanks the texture's name field.
    std::fill(raw.begin(), raw.begin() + 32, 0);
    testsupport::writeBytes(work / "noname.wal", raw);
    ASSERT_TRUE(dlg->LoadWal((work / "noname.wal").string()));
    EXPECT_TRUE(child<QPushButton>(1009)->isEnabled());
    // Properties stays enabled so that a name can be given, but Add to Pak needs a name first.
    EXPECT_FALSE(child<QPushButton>(1015)->isEnabled());
}

TEST_F(PemroseGui, PasteAndOpenSubmipReplaceOneLevel)
{
    dlg->OnInitDialog();
    QImage picture(32, 32, QImage::Format_RGB32);
    // The fill is the exact colour of index 15, so each pasted pixel must map to 15.
    picture.fill(QColor(palette[3 * 15], palette[3 * 15 + 1], palette[3 * 15 + 2]));
    QGuiApplication::clipboard()->setImage(picture);
    // An empty clipboard image means this platform offers no clipboard, and the test is skipped.
    if (QGuiApplication::clipboard()->image().isNull())
        GTEST_SKIP() << "no clipboard on this platform";
    dlg->OnPasteSubmip();  // no texture yet: a new one named "pasted"
    ASSERT_TRUE(dlg->texture());
    EXPECT_EQ(dlg->texture()->name(), "pasted");
    EXPECT_EQ(dlg->texture()->width(), 32u);

    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    // A copy of the file image is kept to check the untouched levels later.
    auto before = dlg->texture()->image();
    dlg->OnPasteSubmip();  // 32 wide on a 64-wide texture: level 1 only
    const WalTexture& t = *dlg->texture();
    EXPECT_EQ(t.name(), "lavatest");
    for (std::size_t k = 0; k < t.levelSize(1); ++k)
        ASSERT_EQ(t.level(1)[k], 15) << k;
    // Level 0 (file bytes 100 onward) and level 2 (from 5220) must equal what was loaded.
    EXPECT_TRUE(std::equal(t.level(0), t.level(0) + 4096, before.begin() + 100));
    EXPECT_TRUE(std::equal(t.level(2), t.level(2) + 256, before.begin() + 5220));

    // Every pixel is the exact colour of index 20, packed as 0xRRGGBB.
    auto bmp = test::makeBmp(16, 16, 24, {}, [&](int, int) { return std::uint32_t(palette[3 * 20] << 16 | palette[3 * 20 + 1] << 8 | palette[3 * 20 + 2]); });
    testsupport::writeBytes(work / "sub.bmp", bmp);
    choose(work / "sub.bmp");
    // A 16-wide picture on a 64-wide texture gives ratio 4, so the open chooses level 2.
    dlg->OnOpenSubmip();  // ratio 4: level 2
    EXPECT_EQ(dlg->texture()->level(2)[0], 20);
    EXPECT_EQ(dlg->texture()->level(1)[0], 15);
}

TEST_F(PemroseGui, InternetMenuFromTheLinksFile)
{
    dlg->OnInitDialog();
    // Without internet.ini the menu has two built-in items.
    QList<QAction*> items = dlg->internetMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Thimbrel WebSite");
    EXPECT_EQ(items[1]->objectName(), "3001");

    // The url1 line with an empty title is dropped. The extra "|x" on url2 is ignored and only the
    // first two fields are used.
    testsupport::writeText(programDir / "internet.ini",
                           "[Net]\r\nurl0=Quake II|https://q2.example/\r\nurl1=|broken\r\nurl2=Maps|https://maps.example/|x\r\n");
    dlg->BuildInternetMenu();
    items = dlg->internetMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Quake II");
    EXPECT_EQ(items[1]->text(), "Maps");
    // Menu ids follow the order of the items, not the key numbers, so Maps gets the second id,
    // 3001.
    EXPECT_EQ(items[1]->objectName(), "3001");
    // The link list keeps the same order as the menu, and the target is the field after the title.
    EXPECT_EQ(dlg->links()[1].target, "https://maps.example/");
}

TEST_F(PemroseGui, MenusControlsAndWindows)
{
    dlg->OnInitDialog();
    EXPECT_EQ(dlg->windowTitle(), "Pemrose");
    // 32788 is Paste Sub-mip with Ctrl+Shift+V, 57601 is Open and 32780 is Exit.
    EXPECT_EQ(dlg->action(32788)->shortcut(), QKeySequence("Ctrl+Shift+V"));
    EXPECT_EQ(dlg->action(57601)->text(), "Open...");
    EXPECT_EQ(dlg->action(32780)->text(), "E&xit");
    auto* combo = child<QComboBox>(1032);
    // The four palette modes, with "Brites & Black" second.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(1), "Brites & Black");
    EXPECT_EQ(child<QSpinBox>(1019)->minimum(), -255);
    EXPECT_EQ(child<QSpinBox>(1003)->maximum(), 10);
    // The hand-over list exists but is never shown.
    EXPECT_FALSE(child<QListWidget>(1037)->isVisible());

    // the status line follows the right edge
    dlg->resize(700, 500);
    dlg->show();
    // Processing events lets the layout run at the new size before the status line's position is
    // read.
    QApplication::processEvents();
    QLabel* status = child<QLabel>(1028);
    // The status line ends 5 pixels short of the client area's right edge.
    EXPECT_EQ(status->geometry().right() + 1, dlg->client()->width() - 5);

    // palette window: the menu item's check follows it
    dlg->OnPalette();
    ASSERT_TRUE(dlg->paletteWnd());
    EXPECT_TRUE(dlg->paletteWnd()->isVisible());
    EXPECT_TRUE(testsupport::saveScreenshot(dlg->paletteWnd(), testsupport::screenshotDir() + "/pemrose_palette.png"));
    // 32773 is the Palette menu item. Its check follows the window even when the window is closed
    // from its own close box.
    EXPECT_TRUE(dlg->action(32773)->isChecked());
    dlg->paletteWnd()->close();
    EXPECT_FALSE(dlg->paletteWnd()->isVisible());
    EXPECT_FALSE(dlg->action(32773)->isChecked());
}

TEST_F(PemroseGui, OnePixelHighTextureIsShown)
{
    dlg->OnInitDialog();
    // A 32-byte name field holding "thin".
    std::vector<std::uint8_t> wal(32, 0);
    std::memcpy(wal.data(), "thin", 4);
    // Width 16 and height 1, followed by the four level offsets.
    test::put32(wal, 16);
    test::put32(wal, 1);
    for (std::uint32_t off : {100u, 116u, 116u, 116u})
        test::put32(wal, off);
    // Padding with 7 gives the 16 bytes of level 0 at 100 to 115. The other levels start at the
    // end of the file and are empty.
    wal.resize(116, 7);
    testsupport::writeBytes(work / "thin.wal", wal);
    ASSERT_TRUE(dlg->LoadWal((work / "thin.wal").string()));
    // The cache still has room for the one-row picture: 20 x 7.
    EXPECT_EQ(dlg->viewCache().size(), QSize(20, 7));
    EXPECT_EQ(dlg->statusText(), "Texture loaded: thin (16,1)");
}

TEST_F(PemroseGui, SplashClosesItselfAndIgnoresKeys)
{
    // A splash of 100 ms hides its OK button (id 1).
    CAboutDlg splash(nullptr, 100);
    EXPECT_FALSE(splash.findChild<QPushButton*>("1")->isVisibleTo(&splash));
    // Neither reject nor accept ends the splash early, so exec returns 1 only when the splash
    // closes itself after 100 ms.
    QTimer::singleShot(10, &splash, [&] { splash.reject(); splash.accept(); });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(splash.exec(), 1);
    EXPECT_GE(t.elapsed(), 90);

    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Pemrose");
    EXPECT_TRUE(testsupport::saveScreenshot(&about, testsupport::screenshotDir() + "/pemrose_about.png"));
    // The plain about box closes on reject and returns 0.
    QTimer::singleShot(10, &about, [&] { about.reject(); });
    EXPECT_EQ(about.exec(), 0);
}

TEST_F(PemroseGui, FilesHandedOverWhileABoxIsOpenAreTakenInTurn)
{
    dlg->OnInitDialog();
    testsupport::writeText(work / "bad1.wal", "not a texture");
    testsupport::writeText(work / "bad2.wal", "not one either");
    work.copyFixture("wal/lavatest.wal", "good.wal");

    // While the box about the first file is up, two more files arrive.
    struct BoxPrompts : plat::ScriptedPrompts {
        // Runs once while the first message is up, to hand over more files at that moment.
        std::function<void()> whileOpen;
        // open counts the messages showing now, and mostOpen keeps the largest count seen.
        int open = 0, mostOpen = 0;
        plat::PromptAnswer ask(const std::string& c, const std::string& t, plat::PromptButtons b,
                               plat::PromptIcon i) override
        {
            ++open;
            mostOpen = std::max(mostOpen, open);
            // exchange clears whileOpen, so only the first message triggers the extra hand-overs.
            if (auto f = std::exchange(whileOpen, nullptr))
                f();
            --open;
            return ScriptedPrompts::ask(c, t, b, i);
        }
    } boxes;
    dlg->setPrompts(&boxes);
    boxes.whileOpen = [&] {
        dlg->handOver((work / "bad2.wal").string());
        dlg->handOver((work / "good.wal").string());
        // Files handed over during a message must wait, so no texture exists yet.
        EXPECT_FALSE(dlg->texture()) << "taken while the box was still open";
    };
    dlg->handOver((work / "bad1.wal").string());
    // The files are handled one after another, so there is never more than one message at a time.
    EXPECT_EQ(boxes.mostOpen, 1) << "a second box was stacked on the first";
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_NE(boxes.asked[0].text.find("bad1.wal"), std::string::npos) << boxes.asked[0].text;
    EXPECT_NE(boxes.asked[1].text.find("bad2.wal"), std::string::npos) << "the boxes come in the order of the files";
    // After both bad files, the good one is loaded.
    ASSERT_TRUE(dlg->texture());
    EXPECT_EQ(dlg->texture()->name(), "lavatest");
    dlg->setPrompts(&prompts);

    // A file that arrives while any other modal window is open waits until it is closed.
    work.copyFixture("wal/watertest.wal", "water.wal");
    QMessageBox box(QMessageBox::Information, "Pemrose", "Something else", QMessageBox::Ok, dlg.get());
    bool waited = false;
    onNextModal([&](QWidget* w) {
        dlg->handOver((work / "water.wal").string());
        // While another modal box is open, the handed-over file is not loaded.
        waited = dlg->texture()->name() == "lavatest";
        w->close();
    });
    box.exec();
    EXPECT_TRUE(waited);
    // Once the box closes, a few event passes let the queued file be taken.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dlg->texture()->name(), "watertest");
}

TEST_F(PemroseGui, HelpSaysWhatIsMissing)
{
    dlg->OnInitDialog();
    // No help file.
    dlg->OnHelp();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].text.find("does not exist"), std::string::npos) << prompts.asked[0].text;
    // The file is there but no desktop opener is installed.
    testsupport::writeText(programDir / "pemrose.html", "<html></html>");
    testsupport::TempDir emptyBin;
    // A PATH that names an empty folder means xdg-open cannot be found.
    testsupport::ScopedEnv path("PATH", emptyBin.path().string());
    dlg->OnHelp();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_NE(prompts.asked[1].text.find("pemrose.html could not be opened: no program to open it is installed: the "
                                         "desktop's opener \"xdg-open\""),
              std::string::npos)
        << prompts.asked[1].text;
}

TEST_F(PemroseGui, SecondStartHandsItsFileToTheFirst)
{
    testsupport::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    testsupport::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().string());
    plat::SingleInstance instance("pemrose");
    ASSERT_TRUE(instance.tryBecomePrimary());
    dlg->OnInitDialog();
    // Connects the primary instance's incoming messages to handOver on the dialog.
    connectHandOver(instance, *dlg);
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    // With Shift reported held, the handed-over texture is also added to the open archive.
    dlg->shiftHeld = [] { return true; };

    // a relative path: the second copy makes it absolute for the first
    work.copyFixture("wal/lavatest.wal", "handed.wal");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    env.insert("SUITE_PROGRAM_DIR", QString::fromStdString(programDir.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QString::fromStdString(work.path().string()));
    // The second process starts in the work folder with a relative path, which it must make
    // absolute before passing it on.
    second.start(SUITE_BIN_DIR "/pemrose", {"handed.wal"});
    ASSERT_TRUE(second.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    // Waits up to 10 s for the texture to arrive, letting events run every 20 ms.
    while (!dlg->texture() && t.elapsed() < 10000)
        QTest::qWait(20);
    // The event loop above may already have seen it end; waitForFinished is false then.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
    // Exit code 0 means the second start handed over its file and ended.
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(dlg->texture());
    EXPECT_EQ(dlg->texture()->name(), "lavatest");
    // Shift was held: the texture went into the open archive too
    EXPECT_TRUE(dlg->pakView()->archive().findEntry("textures/lavatest.wal"));

    // A path with a blank given without quotes arrives as two arguments: still one file.
    work.copyFixture("wal/watertest.wal", "my water.wal");
    dlg->shiftHeld = [] { return false; };
    QProcess third;
    third.setProcessEnvironment(env);
    third.setWorkingDirectory(QString::fromStdString(work.path().string()));
    // Two arguments from an unquoted blank must be joined back into one path.
    third.start(SUITE_BIN_DIR "/pemrose", {"my", "water.wal"});
    ASSERT_TRUE(third.waitForStarted(5000));
    t.restart();
    while (dlg->texture()->name() != "watertest" && t.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_TRUE(third.state() == QProcess::NotRunning || third.waitForFinished(10000));
    EXPECT_EQ(dlg->texture()->name(), "watertest");
}

TEST_F(PemroseGui, ApplyWithNoBritesMovesEveryBrightPixel)
{
    dlg->OnInitDialog();
    auto raw = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    // Index 2 of the mode box is "No Brites". Apply then remaps pixels using the current
    // lightness.
    child<QComboBox>(1032)->setCurrentIndex(2);  // "No Brites"
    QTest::mouseClick(child<QPushButton>(1024), Qt::LeftButton);
    const auto& image = dlg->texture()->image();
    int moved = 0;
    // From byte 100 on, the loop covers every level, comparing the new file image with the
    // original bytes.
    for (std::size_t k = 100; k < raw.size(); ++k) {
        if (raw[k] >= 224) {
            EXPECT_LT(image[k], 224) << k;  // Quake's bright colours are 224 to 255
            ++moved;
        } else {
            // Pixels that were not bright stay exactly as they were.
            EXPECT_EQ(image[k], raw[k]) << k;
        }
    }
    EXPECT_GT(moved, 0);
    // Apply leaves a view cache behind.
    EXPECT_FALSE(dlg->viewCache().isNull());
}

TEST_F(PemroseGui, ExtractWritesTheEntryButNeverOverTheOpenArchive)
{
    dlg->OnInitDialog();
    auto pak = work.copyFixture("pak/idpak.pak");
    auto raw = testsupport::readBytes(pak);
    ASSERT_TRUE(dlg->LoadPak(pak.string()));
    CPakViewDlg* view = dlg->pakView();
    // Selecting the archive's own item lists the files at the root of the archive.
    view->tree()->setCurrentItem(view->tree()->topLevelItem(0));
    EXPECT_EQ(listTexts(view->fileList()), (QStringList{"amnet.cfg", "bear.cfg"}));
    view->fileList()->setCurrentRow(1);
    choose(work / "out.cfg");
    view->OnExtractFile();
    auto out = testsupport::readBytes(work / "out.cfg");
    // The extracted file must equal the entry's stored bytes, which sit at byte 43905 of the
    // fixture and are 1489 bytes long.
    EXPECT_EQ(out, std::vector<std::uint8_t>(raw.begin() + 43905, raw.begin() + 43905 + 1489));

    // Choosing the open archive's own path as the target is refused with a message, and the
    // archive file stays byte-for-byte the same.
    choose(pak);
    view->OnExtractFile();
    EXPECT_TRUE(askedAbout("is the open archive"));
    EXPECT_EQ(testsupport::readBytes(pak), raw);
}

TEST_F(PemroseGui, HandedOverArchiveAsksAboutTheModifiedOne)
{
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    // Adding a file marks the open archive as modified, so handing over another archive must ask
    // first.
    dlg->pakView()->AddFile("extra.txt", {'x'});
    auto other = work / "other.pak";
    PakArchive fresh;
    fresh.makeNew();
    fresh.save(other);

    prompts.answers = {plat::PromptAnswer::Cancel};
    // Cancel keeps idpak open.
    dlg->handOver(other.string());
    EXPECT_EQ(dlg->pakView()->archive().name, "idpak.pak");
    EXPECT_EQ(prompts.asked.size(), 1u);
    prompts.answers = {plat::PromptAnswer::No};
    std::string quoted = other.string();
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    // Quotes around a handed-over path are removed, and after No the new archive replaces the
    // modified one.
    dlg->handOver(quoted);
    EXPECT_EQ(dlg->pakView()->archive().name, "other.pak");
    EXPECT_EQ(dlg->pakView()->archive().fileCount, 1);
}

// A texture changed by a sub-level import (or a paste, or Apply) is in no file yet: closing
// asks before it goes, as choosing another archive entry does, and Open or a second start's
// file before another texture replaces it.
TEST_F(PemroseGui, ChangedTextureIsNotLostWhenClosingOrOpening)
{
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(dlg->LoadWal(testsupport::fixture("wal/lavatest.wal").string()));
    ASSERT_FALSE(dlg->textureModified());
    // A 32 x 32 picture for level 1 of the 64 x 64 texture.
    const std::filesystem::path bmp = work / "blue32.bmp";
    testsupport::writeBytes(bmp, test::makeBmp(32, 32, 24, {}, [](int, int) { return std::uint32_t(0x0000FF); }));
    choose(bmp);
    // A 32 x 32 picture replaces level 1 of the 64 x 64 texture, which leaves the texture with
    // changes that are in no file.
    dlg->OnOpenSubmip();
    ASSERT_TRUE(dlg->textureModified());
    const std::vector<std::uint8_t> changed = dlg->texture()->fileBytes();

    // Open of another texture: Cancel keeps the changed one.
    prompts.answers = {plat::PromptAnswer::Cancel};
    choose(testsupport::fixture("wal/watertest.wal"));
    dlg->OnFileOpen();
    // Only the texture question is asked, because no archive is open.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Save changes to the texture lavatest?");
    EXPECT_EQ(dlg->texture()->fileBytes(), changed);
    // ...and so does a texture handed over by a second start.
    prompts.answers = {plat::PromptAnswer::Cancel};
    // A handed-over file asks the same question, and Cancel keeps the changes.
    dlg->handOver(testsupport::fixture("wal/watertest.wal").string());
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(dlg->texture()->fileBytes(), changed);

    // Closing: Cancel keeps the program and the texture.
    prompts.answers = {plat::PromptAnswer::Cancel};
    dlg->OnExit();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[2].text, "Save changes to the texture lavatest?");
    EXPECT_EQ(prompts.asked[2].buttons, plat::PromptButtons::YesNoCancel);

    // Yes saves it through Save Wal's dialog, then the program ends.
    prompts.answers = {plat::PromptAnswer::Yes};
    choose(work / "lava2.wal");
    dlg->OnExit();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(testsupport::readBytes(work / "lava2.wal"), changed);
}

TEST_F(PemroseGui, ArchiveEntryAsksBeforeReplacingAChangedTexture)
{
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(dlg->LoadPak(testsupport::fixture("pak/idpak.pak").string()));
    CPakViewDlg* view = dlg->pakView();
    view->tree()->setCurrentItem(findItem(view->tree(), {"textures", "e1u1"}));
    QListWidget* list = view->fileList();
    ASSERT_EQ(listTexts(list), (QStringList{"brlava.wal", "box1_3.wal"}));
    // Clicks the middle of a row in the list's viewport, so the selection changes through the
    // mouse, as a user would make it.
    auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // An unchanged texture is replaced without a question.
    click(1);
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(dlg->texture()->name(), "e1u1/box1_3");

    // Lightness with "No Brites" changes the pixels.
    child<QComboBox>(1032)->setCurrentIndex(2);
    // Lightness 40 under No Brites, then Apply, makes the texture differ from its archive entry.
    child<QSpinBox>(1019)->setValue(40);
    QTest::mouseClick(child<QPushButton>(1024), Qt::LeftButton);
    const std::vector<std::uint8_t> changed = dlg->texture()->fileBytes();
    ASSERT_NE(changed, view->archive().loadData(*view->archive().findEntry("textures/e1u1/box1_3.wal")));

    // Cancel, and Yes with the save dialog cancelled, keep the changed texture and its entry.
    prompts.answers = {plat::PromptAnswer::Cancel, plat::PromptAnswer::Yes};
    // The first click is cancelled, and the second gets Yes but finds no file to save to. Both
    // keep the changed texture.
    click(0);
    click(0);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].text, "Save changes to the texture e1u1/box1_3?");
    EXPECT_EQ(prompts.asked[0].caption, "Pemrose");
    EXPECT_EQ(prompts.asked[0].buttons, plat::PromptButtons::YesNoCancel);
    EXPECT_EQ(dlg->texture()->fileBytes(), changed);
    // The selection goes back to row 1, the entry of the kept texture.
    EXPECT_EQ(list->currentRow(), 1);

    // Yes with a file: the changes are saved, then the entry is shown.
    prompts.answers = {plat::PromptAnswer::Yes};
    choose(work / "kept.wal");
    // With a file queued, Yes saves the changes and then loads the clicked entry.
    click(0);
    EXPECT_EQ(testsupport::readBytes(work / "kept.wal"), changed);
    EXPECT_EQ(dlg->texture()->name(), "e1u1/brlava");
    EXPECT_EQ(list->currentRow(), 0);

    // No: the entry replaces the changed texture.
    QTest::mouseClick(child<QPushButton>(1024), Qt::LeftButton);
    prompts.asked.clear();
    prompts.answers = {plat::PromptAnswer::No};
    click(1);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(dlg->texture()->name(), "e1u1/box1_3");
    // After No, the loaded entry is unchanged, so the texture no longer counts as modified.
    EXPECT_FALSE(dlg->textureModified());
}
