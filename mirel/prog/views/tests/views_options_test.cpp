// The General and Import/Export option pages: first-start values, the registry round trip,
// the gamma text and the mesh formats' options.
#include <QTest>

#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "platform/core/registry.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TImportExportOptions;
using mirel::TModelViewerOptions;

namespace {

using OptionsTest = views_test::HubTest;

// Looks the extension up in the filer's format registry and casts the result to the requested
// type. Gives nullptr when the extension is unknown or the format has another type.
template <class Format>
Format* meshFormat(const char* ext)
{
    int index = -1;
    if (!TMeshFiler::Instance().FindFormat(ext, index))
        return nullptr;
    return dynamic_cast<Format*>(TMeshFiler::Instance().Formats(index));
}

// Without stored settings the pages show these values.
TEST_F(OptionsTest, FirstStartDefaults)
{
    TModelViewerOptions general;
    EXPECT_EQ(general.GammaPanel->text(), "none");
    EXPECT_EQ(general.NewFillColorBtn->text(), "R:0 G:0 B:0");
    EXPECT_TRUE(general.ShowHints());
    EXPECT_TRUE(general.ReopenLast());
    TImportExportOptions impexp;
    EXPECT_FALSE(impexp.Mirror());
    EXPECT_FALSE(impexp.DXFFaces());
    EXPECT_TRUE(impexp.CropSkins());
    EXPECT_TRUE(impexp.ReplaceSkins());
    EXPECT_TRUE(impexp.AskImportOptions());
    EXPECT_EQ(general.windowTitle(), "General Options");
    EXPECT_EQ(impexp.windowTitle(), "Import Export Options");
}

TEST_F(OptionsTest, GammaText)
{
    // Zero reads "none", a negative value "N darker" and a positive one "N lighter", N being the
    // absolute value.
    struct Case { int value; const char* text; };
    for (const Case c : {Case{0, "none"}, Case{-5, "5 darker"}, Case{32, "32 lighter"}, Case{1, "1 lighter"},
                         Case{-31, "31 darker"}})
        EXPECT_EQ(TModelViewerOptions::GammaText(c.value), c.text) << c.value;
    TModelViewerOptions general;
    general.GammaUpDown->setValue(-5);
    EXPECT_EQ(general.GammaPanel->text(), "5 darker");
    // 40 reads back as 32, so the up-down stops at 32.
    general.GammaUpDown->setValue(40);
    EXPECT_EQ(general.Gamma(), 32);
}

// The inner block changes values through the widgets, and the pages are destroyed at its end. The
// registry is then read directly, and new pages must load the same values.
TEST_F(OptionsTest, ValuesSurviveARestartThroughTheRegistry)
{
    {
        TModelViewerOptions general;
        // The colour dialog is replaced, so the click yields a fixed colour without opening a
        // modal window.
        general.NewFillColorButton->RunColorDialog = [](const QColor&, QStringList&) -> std::optional<QColor> {
            return QColor(10, 20, 30);
        };
        QTest::mouseClick(general.NewFillColorButton, Qt::LeftButton, {}, general.NewFillColorButton->rect().center());
        EXPECT_EQ(general.NewFillColorBtn->text(), "R:10 G:20 B:30");
        general.SetGamma(-7);
        general.ReloadChk->click();
        general.close();
        TImportExportOptions impexp;
        // Each click flips one stored option: 3DFaces on, CropSkins and ReplaceSkins off, the
        // import question off and LWO mirroring on.
        impexp.FacesBtn->click();
        impexp.StretchBtn->click();
        impexp.InsertBtn->click();
        impexp.AskChk->click();
        impexp.LWOMirrorCheck->click();
        impexp.close();
    }
    plat::RegistryKey key("Software\\Ondrel\\Mirel\\3.10");
    // The fill colour is stored as the integer of its RGB value.
    EXPECT_EQ(key.readInteger("NewFillColor", -1), std::int32_t(RGB(10, 20, 30)));
    EXPECT_EQ(key.readInteger("Gamma", 0), -7);
    EXPECT_FALSE(key.readBool("ReopenLast", true));
    plat::RegistryKey section("Software\\Ondrel\\Mirel\\3.10\\Import Export");
    EXPECT_TRUE(section.readBool("3DFaces", false));
    EXPECT_FALSE(section.readBool("CropSkins", true));

    TModelViewerOptions general;
    EXPECT_EQ(general.NewFillColor(), RGB(10, 20, 30));
    EXPECT_EQ(general.Gamma(), -7);
    EXPECT_EQ(general.GammaPanel->text(), "7 darker");
    EXPECT_FALSE(general.ReopenLast());
    EXPECT_TRUE(general.ShowHints());
    TImportExportOptions impexp;
    EXPECT_TRUE(impexp.DXFFaces());
    EXPECT_FALSE(impexp.CropSkins());
    EXPECT_FALSE(impexp.ReplaceSkins());
    EXPECT_FALSE(impexp.AskImportOptions());
    EXPECT_TRUE(impexp.Mirror());
    // Reading the settings hands the options to the mesh formats.
    ASSERT_NE(meshFormat<TDXFFormat>("dxf"), nullptr);
    EXPECT_TRUE(meshFormat<TDXFFormat>("dxf")->FaceFormat);
    EXPECT_TRUE(meshFormat<TLWOFormat>("lwo")->MirrorX);
    impexp.PolyfaceBtn->click();
    impexp.LWOMirrorCheck->click();
    EXPECT_FALSE(meshFormat<TDXFFormat>("dxf")->FaceFormat);
    EXPECT_FALSE(meshFormat<TLWOFormat>("lwo")->MirrorX);
}

TEST_F(OptionsTest, Screenshot)
{
    TImportExportOptions impexp;
    impexp.show();
    // Events are processed so each page is painted before it is captured.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(&impexp, testsupport::screenshotDir() + "/views_options_impexp.png"));
    TModelViewerOptions general;
    general.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::saveScreenshot(&general, testsupport::screenshotDir() + "/views_options_general.png"));
}

} // namespace
