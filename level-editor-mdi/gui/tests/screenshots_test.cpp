/*
 * Renders the about splash, the preferences dialog on two of its pages, the face dialog and a row
 * of three toolbar buttons, and saves each as a PNG in the screenshot folder, expecting every save
 * to succeed. A stub host and scripted prompts drive the preferences dialog, so it needs no
 * settings file and no user.
 */
#include "level-editor-mdi/gui/iebutton.h"
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/prefs.h"
#include "level-editor-mdi/gui/splash.h"

#include "platform/core/prompts.h"
#include "testsupport/screenshot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace vantor1;

namespace {

// Stub host for the preferences dialog: it offers one texture archive path and ignores any
// preferences applied back to it.
struct Frame : TPrefHost {
    TPrefValues PrefValues() const override
    {
        TPrefValues v;
        v.wadFiles = {"/home/user/quake/id1/base.wad"};
        return v;
    }
    void ApplyPreferences(const TPrefValues&, bool, bool) override {}
};

QString shot(const char* name)
{
    return testsupport::screenshotDir() + "/" + name;
}

} // namespace

TEST(Vantor1Screens, DialogsAndToolBarRenderForReview)
{
    TqSplash splash;
    splash.cbOk->show();
    splash.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&splash, shot("vantor1_about.png")));

    Frame frame;
    plat::ScriptedPrompts prompts;
    TfPreferences prefs(frame, prompts);
    prefs.FormActivate();
    prefs.resize(420, 360);
    prefs.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&prefs, shot("vantor1_prefs_colors.png")));
    prefs.pcPref->setCurrentWidget(prefs.tsGrid);
    EXPECT_TRUE(testsupport::saveScreenshot(&prefs, shot("vantor1_prefs_grid.png")));

    TfPlane plane;
    plane.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&plane, shot("vantor1_plane.png")));

    QWidget bar;
    auto* row = new QHBoxLayout(&bar);
    // Magenta ground crossed by two diagonals from pixel 2 to 13: at i = 2 the red point is (2,2)
    // and the blue one is (13,2).
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(qRgb(255, 0, 255));
    for (int i = 2; i < 14; ++i) {
        glyph.setPixel(i, i, qRgb(200, 0, 0));
        glyph.setPixel(15 - i, i, qRgb(0, 0, 160));
    }
    // The three buttons share the glyph and show the default style, the unfocused-coloured style
    // and the disabled look, in that order.
    for (int k = 0; k < 3; ++k) {
        auto* b = new TIEButton(&bar);
        b->setFixedSize(32, 32);
        b->SetGlyph(glyph);
        if (k == 1)
            b->SetStyle(bsUnfocusedColoured);
        if (k == 2)
            b->setEnabled(false);
        row->addWidget(b);
    }
    bar.show();
    EXPECT_TRUE(testsupport::saveScreenshot(&bar, shot("vantor1_buttons.png")));
}
