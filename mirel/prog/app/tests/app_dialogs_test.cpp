// The small dialogs and the "Skin Texture Editor" options page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/SkinViewOptions.h"
#include "mirel/prog/views/SmallDialogs.h"
#include "platform/core/registry.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;

namespace {

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so stored settings start empty. The
// member order matters: temp is built before configEnv uses its path, and members are destroyed in
// reverse order, so the variable is restored before the folder is removed.
class DialogsTest : public ::testing::Test {
protected:
    // The section that the skin options page reads when it is built and writes when it closes, as
    // the tests below show.
    plat::RegistryKey skinKey() { return plat::RegistryKey(std::string(MirelRegistryKey) + "\\Skin Editor"); }
    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", temp.path().string()};
};

} // namespace

TEST_F(DialogsTest, SkinPageStartsFromDefaultsWithAnEmptySection)
{
    TSkinViewerOptions page;
    EXPECT_EQ(page.Values.ZoomPctg, 100);
    EXPECT_EQ(page.LinesColor(), 0xFFFFFFu);
    EXPECT_EQ(page.SelectionColor(), 0xFF0000u); // blue: red in the low byte
    EXPECT_EQ(page.VertexColor(), 0u);
    EXPECT_FALSE(page.Values.ShowTriangles);
    EXPECT_FALSE(page.SmallVertices());
    EXPECT_FALSE(page.Maximized);
    // All four bounds are zero when no place has been stored; a non-zero sum would mean a stored
    // place leaked in.
    EXPECT_EQ(page.Left + page.Top + page.Width + page.Height, 0);
    EXPECT_EQ(page.SelectionColorBtn->text(), "R:0 G:0 B:255");
    EXPECT_EQ(page.windowTitle(), "Skin Viewer Options");
}

// The settings are written before the page is built, so its constructor reads them. Closing the
// page writes its values back.
TEST_F(DialogsTest, SkinPageWritesColoursAlsoWhileMaximised)
{
    {
        plat::RegistryKey k = skinKey();
        k.writeInteger("Left", 10);
        k.writeInteger("Top", 20);
        k.writeInteger("Width", 300);
        k.writeInteger("Height", 200);
        k.writeInteger("LinesColor", 0x00FF00);
    }
    {
        TSkinViewerOptions page;
        EXPECT_EQ(page.Width, 300);
        page.Maximized = true;
        // While the page is maximised, its normal size must not be overwritten: Width is still
        // read back as 300, while the colours, zoom and SmallVertices are saved.
        page.Width = 999; // a maximised window's size is not its normal place
        // 0x0000FF keeps red in the low byte, so the next page reads it back and shows it as
        // "R:255 G:0 B:0".
        page.SetLinesColor(0x0000FF);
        page.Values.ZoomPctg = 300;
        page.SetSmallVertices(true);
        page.close();
    }
    plat::RegistryKey k = skinKey();
    EXPECT_TRUE(k.readBool("Maximized", false));
    EXPECT_EQ(k.readInteger("Width", 0), 300);
    EXPECT_EQ(k.readInteger("LinesColor", 0), 0x0000FF);
    EXPECT_EQ(k.readInteger("ZoomPctg", 0), 300);
    EXPECT_TRUE(k.readBool("SmallVertices", false));
    TSkinViewerOptions next;
    EXPECT_EQ(next.LinesColor(), 0x0000FFu);
    EXPECT_EQ(next.LinesColorBtn->text(), "R:255 G:0 B:0");
}

TEST_F(DialogsTest, SkinPageRefusesStoredValuesOutsideTheirRange)
{
    // wantZoom is the zoom the page should show, and boundsKept says whether the stored place is
    // kept (Width non-zero). A zoom of 50 gives 100, 5000 gives 1000, and 250 stays. A zero width,
    // a negative height or a left edge 5000 pixels past the screen drops the whole place.
    struct Case { int zoom, left, top, width, height; int wantZoom; bool boundsKept; };
    // The available area of the primary screen is read, so the last case lies off the right edge
    // whatever the screen's size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const Case cases[] = {
        {50, 10, 10, 300, 200, 100, true},
        {5000, 10, 10, 0, 200, 1000, false},
        {250, 10, 10, 300, -5, 250, false},
        {100, screen.right() + 5000, 10, 300, 200, 100, false},
    };
    for (const Case& c : cases) {
        // The values are rewritten for each case before a new page is built, so each page reads
        // only its own case.
        plat::RegistryKey k = skinKey();
        k.writeInteger("ZoomPctg", c.zoom);
        k.writeInteger("Left", c.left);
        k.writeInteger("Top", c.top);
        k.writeInteger("Width", c.width);
        k.writeInteger("Height", c.height);
        TSkinViewerOptions page;
        EXPECT_EQ(page.Values.ZoomPctg, c.wantZoom) << c.zoom;
        EXPECT_EQ(page.Width != 0, c.boundsKept) << c.left << " " << c.width << " " << c.height;
    }
}

TEST_F(DialogsTest, SkinPageColourRowsFollowSwatchAndPopup)
{
    TSkinViewerOptions page;
    // The colour dialog is replaced, so no real dialog opens. It answers pure blue, which is held
    // with blue in the high byte as 0xFF0000.
    page.VertexColorButton->RunColorDialog = [](const QColor&, QStringList&) { return std::optional<QColor>(QColor(0, 0, 255)); };
    QTest::mouseClick(page.VertexColorButton, Qt::LeftButton);
    EXPECT_EQ(page.VertexColor(), 0xFF0000u);
    EXPECT_EQ(page.VertexColorBtn->text(), "R:0 G:0 B:255");

    // A pop-up of this test's own; the program's one (when an earlier test made it) comes back after.
    const QPointer<TSelectColorDlg> programs = SelectColorDlg;
    // The destructor puts the program's pop-up pointer back when the scope ends, even if an ASSERT
    // returns early. Because popup is declared after restore, popup is destroyed first, then the
    // pointer is restored.
    struct Restore {
        QPointer<TSelectColorDlg> dlg;
        ~Restore() { SelectColorDlg = dlg; }
    } restore{programs};
    TSelectColorDlg popup;
    // Clicking the row is expected to show the pop-up built just above, which the next assertion
    // checks.
    page.LinesColorBtn->click(); // opens the palette pop-up with the row's colour
    ASSERT_TRUE(popup.isVisible());
    popup.QuakePalette->SetColor(0x00FF00);
    // This runs the pop-up's click handler directly after setting its colour, so SelectedColor
    // changes and the row's caption and swatch must follow it.
    popup.QuakePaletteClick();
    EXPECT_EQ(page.LinesColorBtn->text(), TSkinViewerOptions::ColorCaption(SelectedColor()));
    EXPECT_EQ(page.LinesColorButton->Color(), QColor(orvik::GetRValue(SelectedColor()), orvik::GetGValue(SelectedColor()), orvik::GetBValue(SelectedColor())));
}

// Worked figures: a 25 ms frame change gives 1000/25 = 40.00 fps in green; 25 minus the 20 ms
// surface paint leaves 5; scan converting plus texture mapping is 3+2 = 5; triangle painting 8
// leaves 3 beyond those 5.
TEST(PerformanceForm, ShowsFramesPerSecondAndShares)
{
    TPerformanceForm form;
    EXPECT_EQ(form.FrameRateLbl->text(), "? fps");
    TPerformanceInfo p;
    p.FrameChangeTime = 25;
    p.SurfacePaintTime = 20;
    p.FramePaintingTime = 10;
    p.TrianglePaintingTime = 8;
    p.ScanConvertingTime = 3;
    p.TextureMappingTime = 2;
    p.FrameName = "stand1";
    form.ShowFigures(p);
    EXPECT_EQ(form.FrameRateLbl->text(), "40.00 fps");
    EXPECT_EQ(form.FrameRateColor(), QColor(0, 128, 0));
    EXPECT_EQ(form.FrameChangeLbl->text(), "25 (5) ");
    EXPECT_EQ(form.ScanConvertingTextureMappingLbl->text(), "5 (3+2) ");
    EXPECT_EQ(form.TrianglePaintingLbl->text(), "8 (3) ");
    EXPECT_EQ(form.NameLbl->text(), "stand1");
    EXPECT_EQ(form.TotalCyclesLbl->text(), "?"); // no counts: the rows keep their placeholders

    p.FrameChangeTime = 125;
    p.TotalCycles = 2000000;
    p.ScanConvertCycles = 500000;
    p.TextureMapCycles = 250000;
    p.ScanlineFillCycles = 5000;
    form.ShowFigures(p);
    // At 125 ms, 1000/125 = 8.00 fps, now shown in red.
    EXPECT_EQ(form.FrameRateLbl->text(), "8.00 fps");
    EXPECT_EQ(form.FrameRateColor(), QColor(128, 0, 0));
    EXPECT_EQ(form.TotalCyclesLbl->text(), "2,000,000 (100%)");
    // 2,000,000 − 500,000 − 250,000 − 5,000 = 1,245,000, which is 62.25% and rounds to 62.
    EXPECT_EQ(form.PerformanceCounter0Lbl->text(), "1,245,000 (62%)");
    EXPECT_EQ(form.PerformanceCounter2Lbl->text(), "250,000 (12%)"); // 12.5 rounds to even
}

TEST(MemoryUsage, KilobytesRoundHalfToEvenAndFiguresComeFromTheProcess)
{
    // Bytes are divided by 1024 and rounded half to even: 1536 is 1.5 and becomes 2, 2560 is 2.5
    // and becomes 2, 3584 is 3.5 and becomes 4, and 1023 is just under 1 and becomes 1.
    EXPECT_EQ(KbText(1536), "2 Kb");
    EXPECT_EQ(KbText(2560), "2 Kb");
    EXPECT_EQ(KbText(3584), "4 Kb");
    EXPECT_EQ(KbText(1023), "1 Kb");
    // The system's figures; the allocator's depend on which allocator runs (a sanitizer's keeps none).
    const TMemoryFigures f = ReadMemoryFigures();
    EXPECT_GT(f.TotalAddrSpace, 0u);
    EXPECT_GT(f.TotalCommitted, 0u);
    // The uncommitted figure is exactly the address space that is not committed.
    EXPECT_EQ(f.TotalUncommitted, f.TotalAddrSpace - f.TotalCommitted);
    TMemUsageDialog dlg;
    EXPECT_TRUE(dlg.TotalAllocatedLbl->text().endsWith(" Kb"));
    TMemoryFigures shown;
    shown.TotalAddrSpace = 10240;
    shown.TotalAllocated = 2560;
    shown.Overhead = 3584;
    // Only three figures are set; FreeSmall keeps its default and shows as "0 Kb".
    dlg.ShowFigures(shown);
    EXPECT_EQ(dlg.TotalAddrSpaceLbl->text(), "10 Kb");
    EXPECT_EQ(dlg.TotalAllocatedLbl->text(), "2 Kb");
    EXPECT_EQ(dlg.OverheadLbl->text(), "4 Kb");
    EXPECT_EQ(dlg.FreeSmallLbl->text(), "0 Kb");
}

TEST(RenderedSkin, AnythingButCloseDiscards)
{
    // Only Close keeps the checked choice. Escape returns Discard whichever radio button was
    // checked.
    struct Case { const char* choose; bool escape; TTextureDestinationDialog::TDestination want; };
    const Case cases[] = {{"InsertBtn", false, TTextureDestinationDialog::InsertNew},
                          {"ReplaceBtn", false, TTextureDestinationDialog::ReplaceCurrent},
                          {"DiscardBtn", false, TTextureDestinationDialog::Discard},
                          {"InsertBtn", true, TTextureDestinationDialog::Discard},
                          {"ReplaceBtn", true, TTextureDestinationDialog::Discard}};
    for (const Case& c : cases) {
        // The handler runs once, when Ask's dialog opens modally. It captures the case by value,
        // so it does not depend on the loop variable.
        OnNextModal([c](QWidget* w) {
            w->findChild<QRadioButton*>(c.choose)->setChecked(true);
            if (c.escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->findChild<QPushButton*>("CloseBtn")->click();
        });
        EXPECT_EQ(TTextureDestinationDialog::Ask(nullptr), c.want) << c.choose << c.escape;
    }
}

TEST_F(DialogsTest, PluginDialogListsWithoutLoading)
{
    // The scripted chooser answers each LoadBtn click with the next name in files. The file is not
    // a library, yet it is still listed, because listing never loads it.
    plat::ScriptedPrompts prompts;
    const auto file = temp / "effects.dpl";
    testsupport::writeText(file, "not a library");
    prompts.files = {file.string(), file.string()};
    TPluginDialog dlg;
    dlg.PluginFiles->Prompts = &prompts;
    dlg.LoadBtn->click();
    dlg.LoadBtn->click();
    // The same file chosen twice gives two entries, so duplicates are kept.
    ASSERT_EQ(dlg.Lbx->count(), 2);
    EXPECT_EQ(dlg.Lbx->item(1)->text(), "effects.dpl");
    EXPECT_TRUE(dlg.NoteLbl->text().contains("never loaded"));
    EXPECT_EQ(prompts.chooserCaptions.front(), "Open Plugin");
}

TEST_F(DialogsTest, OnlyWebMailAndLocalLinksOpen)
{
    const auto doc = temp / "manual.html";
    testsupport::writeText(doc, "<html></html>");
    struct Case { std::string target; bool ok; };
    const Case cases[] = {{"https://example.org/mirel", true}, {"http://example.org", true},
                          {"mailto:someone@example.org", true}, {doc.string(), true},
                          {"file://" + doc.string(), true}, {(temp / "missing.html").string(), false},
                          {"smb://server/share", false}, {"javascript:alert(1)", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableLink(c.target), c.ok) << c.target;
    // OpenLink throws for a scheme that IsOpenableLink refuses.
    EXPECT_THROW(OpenLink("ftp://example.org/file"), std::runtime_error);

    // With no desktop opener the message says so.
    testsupport::TempDir emptyBin;
    // With PATH pointing at an empty folder, no opener can be found, even for an existing local
    // file.
    testsupport::ScopedEnv path("PATH", emptyBin.path().string());
    try {
        OpenLink(doc.string());
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open \"" + doc.string() +
                                             "\": no program to open it is installed: the desktop's opener "
                                             "\"xdg-open\" (package xdg-utils) was not found on the PATH");
    }
}

TEST_F(DialogsTest, AboutLinksComeFromTheProgramFolder)
{
    // The about.ini file uses CRLF line endings. The box takes the temporary folder as its program
    // folder, so the News link becomes the second label's tooltip.
    testsupport::writeText(temp / "about.ini", "[Links]\r\nNews=https://example.org/news\r\n");
    TAboutBox box(nullptr, temp.path().string());
    ASSERT_EQ(box.LinkLabels.size(), 4);
    EXPECT_EQ(box.LinkLabels[1]->toolTip(), "https://example.org/news");
    EXPECT_TRUE(box.LinkLabels[0]->toolTip().isEmpty()); // no target: plain text
    EXPECT_EQ(box.windowTitle(), "About");
}
