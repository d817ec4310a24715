/*
 * Drives the editor's dialogs without a user, through their public widgets, and checks what they
 * show and return. It covers the surface dialog against a settings file of bit names, the plane
 * dialog's typed fields, the splash and about window with its logo animation, the folder picker
 * with scripted prompts and with its own file dialog, and the links menu read from a links file.
 * Each test builds its own temporary folder and settings, so no state passes between tests. Where
 * a dialog runs modally, a zero-delay timer queues the test's actions so that they run once the
 * dialog's event loop is going.
 */
#include "level-editor/gui/browsefolder.h"
#include "level-editor/gui/internetmenu.h"
#include "level-editor/gui/planedlg.h"
#include "level-editor/gui/splash.h"
#include "level-editor/gui/surface.h"

#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/plane.h"
#include "level-editor/common/vcore/textures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace vantor;

namespace {

// The bit names the installer writes for Quake II: flags f0..f7, contents c0..c29.
std::filesystem::path writeSettings(const testsupport::TempDir& dir)
{
    // Lines end in CRLF. The section is named for game index 2, which the surface tests pass to
    // TfSurface, so game 0 has no surface section at all.
    std::string text = "[setup]\r\nLastGame=2\r\n[game2surface]\r\n";
    // Eight flag names for keys f0 to f7, which leaves flag boxes 8 to 31 without a name.
    const char* flags[8] = {"light", "slick", "sky", "warp", "trans33", "trans66", "flowing", "nodraw"};
    for (int i = 0; i < 8; ++i)
        text += std::string("f").append(std::to_string(i)).append("=").append(flags[i]).append("\r\n");
    // Thirty content keys c0 to c29 with the value "content<i>", which leaves content boxes 30 and
    // 31 without a name.
    for (int i = 0; i < 30; ++i)
        text += std::string("c").append(std::to_string(i)).append("=content").append(std::to_string(i)).append("\r\n");
    auto ini = dir / "VANTOR.INI";
    testsupport::writeText(ini, text);
    return ini;
}

} // namespace

// Only bits that have a name in the game's surface section get a visible box; the box's text is
// that name.
TEST(Surface, BoxesShowOnlyTheNamedBits)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    TfSurface dialog(settings, 2, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "surface properties");
    // All 32 boxes of both arrays exist whatever the section holds; only their visibility follows
    // the names, and each object name ends in its bit index.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(dialog.cbFlags[i]->isHidden(), i >= 8) << "flag " << i;
        EXPECT_EQ(dialog.cbContents[i]->isHidden(), i >= 30) << "contents " << i;
        EXPECT_EQ(dialog.cbFlags[i]->objectName(), QString("cbFlags%1").arg(i));
        EXPECT_EQ(dialog.cbContents[i]->objectName(), QString("cbContents%1").arg(i));
    }
    // Box texts come straight from the settings values: f2=sky and c29=content29.
    EXPECT_EQ(dialog.cbFlags[2]->text(), "sky");
    EXPECT_EQ(dialog.cbContents[29]->text(), "content29");
    dialog.SetTexture("e1u1/floor1_3");
    // 0x0C sets bits 2 and 3, so the screenshot shows the "sky" and "warp" boxes checked.
    dialog.SetFlags(0x0C);
    dialog.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&dialog, testsupport::screenshotDir() + "/vantor_gui_surface.png"));

    // A game without a surface section shows no box; the value still works.
    TfSurface bare(settings, 0, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_TRUE(bare.cbFlags[i]->isHidden());
        EXPECT_TRUE(bare.cbContents[i]->isHidden());
    }
    bare.tbValue->setText("42");
    EXPECT_EQ(bare.Value(), 42);
}

TEST(Surface, BitsRoundTripAndHiddenBitsSurvive)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    TfSurface dialog(settings, 2, nullptr);
    // 5 is binary 101, so only boxes 0 and 2 become checked.
    dialog.SetFlags(5);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(dialog.cbFlags[i]->isChecked(), i == 0 || i == 2) << i;
    // Bits 31 and 30 have no names: their hidden boxes carry them through.
    dialog.SetFlags(0x80000005u);
    // 0xC0000001 sets content bits 31 and 30, whose boxes are hidden, and bit 0, which is named.
    dialog.SetContents(0xC0000001u);
    EXPECT_EQ(dialog.Flags(), 0x80000005u);
    EXPECT_EQ(dialog.Contents(), 0xC0000001u);
    // Clicking box 1 adds bit 1: 0x80000005 | 0x2 = 0x80000007, and the hidden bit 31 is still
    // there.
    dialog.cbFlags[1]->click();
    EXPECT_EQ(dialog.Flags(), 0x80000007u);
}

// Value reads the whole field as one whole number, or else gives 0.
TEST(Surface, ValueTextThatIsNoWholeNumberGivesZero)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    TfSurface dialog(settings, 2, nullptr);
    struct Case { const char* text; std::int32_t value; };
    // Blanks around the number are allowed. Trailing text, a decimal point or an empty field give
    // 0, as does 99999999999, which is larger than 32 bits allow. 2147483647, the largest 32-bit
    // value, is kept, and "$10" is read as hexadecimal, giving 16.
    for (Case c : {Case{"120", 120}, Case{" -3 ", -3}, Case{"", 0}, Case{"12abc", 0}, Case{"1.5", 0},
                   Case{"99999999999", 0}, Case{"2147483647", 2147483647}, Case{"$10", 16}}) {
        dialog.tbValue->setText(c.text);
        EXPECT_EQ(dialog.Value(), c.value) << "'" << c.text << "'";
    }
}

// OK checks only the range: 99999999999 and -2147483649, which is one below the smallest 32-bit
// value, are refused. Text that is no number at all, such as "abc", passes OK, because Value turns
// it into 0.
TEST(Surface, OkRefusesAValueTooLargeForThirtyTwoBits)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    TfSurface dialog(settings, 2, nullptr);
    dialog.SetValue(7);
    dialog.show();
    struct Case {
        const char* text;
        bool taken;
    };
    for (Case c : {Case{"99999999999", false}, Case{"-2147483649", false}, Case{"abc", true}, Case{"-12", true}}) {
        SCOPED_TRACE(c.text);
        // The result and the fault label are reset before each click, so every case is judged on
        // its own.
        dialog.setResult(QDialog::Rejected);
        dialog.lbFault->hide();
        dialog.tbValue->setText(c.text);
        dialog.cbOk->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
        EXPECT_EQ(dialog.lbFault->isHidden(), c.taken);
        if (!c.taken) {
            // rfind with position 0 matches only at the start, so this checks that the fault text
            // begins with the phrase.
            EXPECT_EQ(dialog.lbFault->text().toStdString().rfind("value must be a whole number", 0), 0u);
            // A refused value puts back the 7 last set through SetValue.
            EXPECT_EQ(dialog.tbValue->text(), "7") << "the shown value is back";
        }
    }
}

TEST(Surface, ResetTakesTheTexturesOwnSurfaceOrClears)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    // The texture list gets no owner. The dialog gets the list, so that Reset can look up the
    // texture's own surface.
    TTextureList textures(nullptr);
    // lavatest.wal: flags 9, contents 8, value 700 in its header (bytes 88 to 99).
    textures.AddWal(testsupport::fixture("wal/lavatest.wal").string());
    TfSurface dialog(settings, 2, &textures);
    dialog.SetTexture("lavatest");
    dialog.SetFlags(0xFFFF);
    dialog.SetValue(5);
    // Reset replaces the typed 0xFFFF and 5 with the WAL header's 9, 8 and 700.
    QTest::mouseClick(dialog.cbReset, Qt::LeftButton);
    EXPECT_EQ(dialog.Flags(), 9u);
    EXPECT_EQ(dialog.Contents(), 8u);
    EXPECT_EQ(dialog.Value(), 700);

    // For a name that is not in the list, Reset clears all three values, and the value field shows
    // "0".
    dialog.SetTexture("unknown");
    dialog.cbResetClick();
    EXPECT_EQ(dialog.Flags(), 0u);
    EXPECT_EQ(dialog.Contents(), 0u);
    EXPECT_EQ(dialog.tbValue->text(), "0");
}

TEST(Surface, HelpKeyReportsAMissingHelpFile)
{
    testsupport::TempDir dir;
    plat::ProfileFile settings(writeSettings(dir));
    plat::ScriptedPrompts prompts;
    // The program folder points at the empty temporary folder, so the help file cannot be found
    // there.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    TfSurface dialog(settings, 2, nullptr, &prompts);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_F1);
    // F1 gives exactly one prompt, and that prompt names the missing help file.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].text.find("Vantor.Hlp"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible()); // F1 does not close the dialog
}

TEST(PlaneDialog, ShowsTheFaceAndAppliesTypedValuesWithDefaults)
{
    TQPlane plane;
    plane.SetName("Plane 3");
    plane.xOffset = 16;
    plane.yOffset = -8;
    plane.rotation = 90;
    // The scales are set through their setters; XScale and YScale read them back below.
    plane.SetXScale(0.5);
    plane.SetYScale(2);
    TfPlane dialog;
    EXPECT_EQ(dialog.windowTitle(), "plane properties");
    dialog.SetPlane(plane);
    EXPECT_EQ(dialog.tbPName->text(), "Plane 3");
    EXPECT_EQ(dialog.tbPxOff->text(), "16");
    EXPECT_EQ(dialog.tbPyOff->text(), "-8");
    EXPECT_EQ(dialog.tbPRot->text(), "90");
    // Scales are shown without trailing zeros: 0.5 and 2, not 0.500 and 2.000.
    EXPECT_EQ(dialog.tbPxScl->text(), "0.5");
    EXPECT_EQ(dialog.tbPyScl->text(), "2");
    dialog.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&dialog, testsupport::screenshotDir() + "/vantor_gui_plane.png"));

    struct Case { const char* xOff; const char* rot; const char* xScl; const char* yScl;
                  std::int32_t xOffset, rotation; double xScale, yScale; };
    // The third row shows that offsets take only whole numbers ("1.5" gives 0), that rotation
    // keeps its sign, and that scales accept a negative value and exponent form ("1e1" gives 10).
    // The second row shows that a zero scale also becomes 1.
    const Case cases[] = {
        {"4", "45", "0.25", "1.5", 4, 45, 0.25, 1.5},
        {"abc", "", "x", "0", 0, 0, 1.0, 1.0}, // no number: 0 for offsets and rotation, 1 for scales
        {"1.5", "-30", "-2", "1e1", 0, -30, -2.0, 10.0},
    };
    for (const Case& c : cases) {
        TQPlane face;
        face.SetName("keep");
        dialog.tbPxOff->setText(c.xOff);
        dialog.tbPRot->setText(c.rot);
        dialog.tbPxScl->setText(c.xScl);
        dialog.tbPyScl->setText(c.yScl);
        dialog.tbPName->setText("renamed");
        // With false, ApplyTo leaves the face's name alone; with true, it copies the name field as
        // well.
        dialog.ApplyTo(face, false);
        EXPECT_EQ(face.xOffset, c.xOffset) << c.xOff;
        EXPECT_EQ(face.rotation, c.rotation) << c.rot;
        EXPECT_DOUBLE_EQ(face.XScale(), c.xScale) << c.xScl;
        EXPECT_DOUBLE_EQ(face.YScale(), c.yScale) << c.yScl;
        EXPECT_EQ(face.Name(), "keep");
        dialog.ApplyTo(face, true);
        EXPECT_EQ(face.Name(), "renamed");
    }
}

TEST(Splash, VersionTextAndTheTwoUses)
{
    TqSplash splash;
    EXPECT_EQ(splash.windowTitle(), "about");
    int major, minor, release, build;
    GetFileVersion(major, minor, release, build);
    // The version label shows major.minor.release from GetFileVersion; the build number is not
    // part of it.
    const QString expected = QString("Version %1.%2.%3").arg(major).arg(minor).arg(release);
    EXPECT_EQ(splash.lbVersion->text(), expected);
    // Used as a splash, the window has no OK button.
    EXPECT_TRUE(splash.cbOk->isHidden());
    splash.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&splash, testsupport::screenshotDir() + "/vantor_gui_splash.png"));

    // The splash window cannot be closed by the user.
    QCloseEvent close;
    QApplication::sendEvent(&splash, &close);
    // The close event is ignored, so the window stays open.
    EXPECT_FALSE(close.isAccepted());
    QTest::keyClick(&splash, Qt::Key_Escape);
    EXPECT_TRUE(splash.isVisible());

    // The about box shows the same version with "ok", which closes it.
    TqSplash about;
    EXPECT_EQ(about.lbVersion->text(), expected);
    // ShowAbout blocks in its own event loop, so the click is queued to run once that loop starts;
    // without the timer the test would never get past ShowAbout.
    QTimer::singleShot(0, &about, [&about] { QTest::mouseClick(about.cbOk, Qt::LeftButton); });
    EXPECT_EQ(about.ShowAbout(), QDialog::Accepted);
    // The about use shows OK, and it is still shown after the dialog closes.
    EXPECT_FALSE(about.cbOk->isHidden());
}

TEST(Splash, LogoAnimationKeepsThePictureSizeAndDarkensIt)
{
    TqSplash splash;
    const QImage before = splash.Logo();
    // Sums the gray value of every pixel, so one total compares the overall lightness of two
    // images.
    auto brightness = [](const QImage& image) {
        long long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum;
    };
    // The double-click handler has already changed the logo when it returns, because Logo is read
    // right after it.
    splash.imLogoDblClick();
    const QImage after = splash.Logo();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    // Strips fall and black bands come in from the top: the top row turns mostly black.
    int black = 0;
    for (int x = 0; x < after.width(); ++x)
        if (qGray(after.pixel(x, 0)) < 40)
            ++black;
    EXPECT_GT(black, after.width() / 2);
    EXPECT_LT(brightness(after), brightness(before));
    splash.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&splash, testsupport::screenshotDir() + "/vantor_gui_splash_animated.png"));
}

TEST(BrowseFolder, ExecuteReturnsTheChosenFolderOrLeavesItOnCancel)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "maps");
    plat::ScriptedPrompts prompts;
    // With scripted prompts, Execute asks for the folder through the prompts object and not
    // through a dialog of its own.
    TBrowseFolder picker(&prompts);
    picker.Title = "Select Directory to place compiled map";
    picker.Flags = bfFileSysDirsOnly | bfStatusText;
    picker.Directory = "/start/that/is/not/there";

    // A nullopt answer stands for cancel: Execute gives false, and Directory keeps its start value
    // even though that folder does not exist.
    prompts.files = {std::nullopt};
    EXPECT_FALSE(picker.Execute());
    EXPECT_EQ(picker.Directory, "/start/that/is/not/there");
    // The chooser's caption is the picker's Title.
    ASSERT_EQ(prompts.chooserCaptions.size(), 1u);
    EXPECT_EQ(prompts.chooserCaptions[0], "Select Directory to place compiled map");

    prompts.files = {(dir / "maps").string()};
    EXPECT_TRUE(picker.Execute());
    EXPECT_EQ(picker.Directory, (dir / "maps").string());

    // Something that is no folder is not taken when only folders may be chosen.
    prompts.files = {(dir / "nothing").string()};
    EXPECT_FALSE(picker.Execute());
    EXPECT_EQ(picker.Directory, (dir / "maps").string());
}

TEST(BrowseFolder, OwnDialogShowsStatusLineAndTheExtraCheckBox)
{
    testsupport::TempDir dir;
    const auto maps = dir / "quake" / "id1" / "maps" / "compiled" / "levels";
    std::filesystem::create_directories(maps);
    // With no prompts object, the picker shows its own QFileDialog, which OnInitialized receives.
    TBrowseFolder picker;
    picker.Title = "Select Directory to place compiled map";
    picker.Flags = bfFileSysDirsOnly | bfStatusText;
    picker.ShowPathInStatusArea = true;
    picker.CustomButtonVisible = true;
    picker.CustomButtonType = btCheckBox;
    picker.CustomButtonCaption = "remember";
    picker.Directory = dir.path().string();
    std::string status, lastSelected;
    int clicks = 0;
    picker.OnCustomButtonClick = [&](QDialog*) { ++clicks; };
    picker.OnSelectionChanged = [&](QDialog*, const std::string& d) { lastSelected = d; };
    // OnInitialized runs before the dialog's loop, so the checks are queued on a zero-delay timer
    // and run inside the running dialog.
    picker.OnInitialized = [&](QDialog* dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), "Select Directory to place compiled map");
            EXPECT_EQ(std::filesystem::path(fd->directory().absolutePath().toStdString()), dir.path());
            auto* box = dialog->findChild<QCheckBox*>("cbCustom");
            ASSERT_NE(box, nullptr);
            box->click();
            // Emitting currentChanged by hand drives both OnSelectionChanged and the status label,
            // which is read straight after.
            emit fd->currentChanged(QString::fromStdString(maps.string()));
            status = dialog->findChild<QLabel*>("lbStatus")->text().toStdString();
            fd->setDirectory(QString::fromStdString(maps.string()));
            // accept() is called through QDialog, which ends Execute with the folder set one line
            // above.
            static_cast<QDialog*>(fd)->accept();
        });
    };
    ASSERT_TRUE(picker.Execute());
    EXPECT_EQ(std::filesystem::path(picker.Directory), maps);
    EXPECT_TRUE(picker.CustomButtonChecked);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastSelected, maps.string());
    // The status label holds the path shortened to at most 35 characters by the same ShortenPath.
    EXPECT_EQ(status, TBrowseFolder::ShortenPath(maps.string(), 35));
    EXPECT_LE(status.size(), 35u);
}

TEST(BrowseFolder, OwnDialogStartsNowhereForAMissingFolderAndCancels)
{
    TBrowseFolder picker;
    picker.Directory = "/no/such/folder/here";
    bool initialised = false;
    picker.OnInitialized = [&](QDialog* dialog) {
        initialised = true;
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fd, nullptr);
        // A start folder that is missing is not passed to the dialog, so the dialog opens
        // somewhere else.
        EXPECT_NE(fd->directory().absolutePath(), "/no/such/folder/here");
        // Neither bfStatusText nor ShowPathInStatusArea is set here, so no status label is made.
        EXPECT_EQ(dialog->findChild<QLabel*>("lbStatus"), nullptr); // no status line asked for
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    };
    EXPECT_FALSE(picker.Execute());
    EXPECT_TRUE(initialised);
    EXPECT_EQ(picker.Directory, "/no/such/folder/here");
}

TEST(BrowseFolder, ShortenPathForTheStatusLine)
{
    struct Case { const char* path; std::size_t limit; const char* expected; };
    // Worked case: the 33-character drive-letter path gets forward slashes and "..." for its
    // second part, giving 29 characters. Dropping "quake" gives 24, and dropping "id1" gives 20,
    // which fits. For the home path with limit 20: "/.../user/quake/id1/maps" is 24, and dropping
    // "user" gives 19.
    const Case cases[] = {
        {"/short/path", 35, "/short/path"},
        // Three parts are never shortened, whatever the length.
        {"verylongfirstpartofthepath/verylongsecondpart/verylongthirdpart", 10,
         "verylongfirstpartofthepath/verylongsecondpart/verylongthirdpart"},
        // Second part to "...", then third parts go while too long and four remain.
        {"c:\\games\\quake\\id1\\maps\\compiled", 20, "c:/.../maps/compiled"},
        {"/home/user/quake/id1/maps", 20, "/.../quake/id1/maps"},
        {"/home/user/quake/id1/maps", 24, "/.../user/quake/id1/maps"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBrowseFolder::ShortenPath(c.path, c.limit), c.expected) << c.path;
}

TEST(InternetMenu, LinksFromTheLinksFile)
{
    testsupport::TempDir dir;
    auto ini = dir / "internet.ini";
    QMenu menu("&Internet");
    // The menu belongs to the caller. BuildInternetMenu fills it again on each call and shows or
    // hides its menu action.
    TInternetMenu links(&menu);
    std::vector<std::string> opened;
    // Opener takes the place of opening a link for real; it records the target and reports
    // success.
    links.Opener = [&](const std::string& target) {
        opened.push_back(target);
        return true;
    };

    // No file: the menu is hidden.
    links.BuildInternetMenu(ini);
    EXPECT_FALSE(menu.menuAction()->isVisible());
    EXPECT_TRUE(menu.actions().isEmpty());

    // url2 missing ends the scan; a second "|" belongs to the target.
    testsupport::writeText(ini, "[Net]\r\nurl0=Quake site|http://www.example.org/quake\r\n"
                                "url1=Docs|docs/readme.html|anchor\r\nurl3=Never|http://example.org/\r\n");
    links.BuildInternetMenu(ini);
    EXPECT_TRUE(menu.menuAction()->isVisible());
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "Quake site");
    EXPECT_EQ(menu.actions()[1]->text(), "Docs");
    EXPECT_EQ(links.Links()[1].target, "docs/readme.html|anchor");
    EXPECT_EQ(menu.actions()[0]->property("helpContext").toInt(), 25);
    // Triggering an item passes its stored target, untouched, to Opener.
    menu.actions()[1]->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"docs/readme.html|anchor"}));

    // A value without "|" adds no item but the menu shows.
    testsupport::writeText(ini, "[Net]\r\nurl0=just text\r\n");
    links.BuildInternetMenu(ini);
    EXPECT_TRUE(menu.menuAction()->isVisible());
    EXPECT_TRUE(menu.actions().isEmpty());

    // An empty first value is no value.
    testsupport::writeText(ini, "[Net]\r\nurl0=\r\nurl1=A|b\r\n");
    links.BuildInternetMenu(ini);
    // The empty url0 stops the scan before url1, so no item is made and the menu is hidden.
    EXPECT_FALSE(menu.menuAction()->isVisible());
}

TEST(InternetMenu, FileBesideTheProgramFoundInAnyCase)
{
    testsupport::TempDir dir;
    // The file name, the section and the key all differ in case from the lower-case names the
    // first test uses.
    testsupport::writeText(dir / "Internet.INI", "[net]\r\nURL0=Site|https://example.org/\r\n");
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    QMenu menu;
    TInternetMenu links(&menu);
    // Without an argument, the links file is looked for in the folder that SUITE_PROGRAM_DIR
    // names.
    links.BuildInternetMenu();
    ASSERT_EQ(links.Links().size(), 1u);
    EXPECT_EQ(links.Links()[0].target, "https://example.org/");
    // A missing file gives no links.
    EXPECT_EQ(ReadInternetLinks(dir / "none.ini").size(), 0u);
}
