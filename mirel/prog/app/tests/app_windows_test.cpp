// The model editor's smaller windows reached from the main window: the preference pages,
// the progress window over a refused import, the track viewer's value box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/ui/qt/LblEffct.h"
#include "mirel/prog/ui/qt/ProgressForm.h"
#include "mirel/prog/views/ColorView.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/OptionsContainer.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinViewOptions.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "mirel/prog/views/TrackView.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/model/Mdl.h"
#include "platform/core/registry.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

// Whether a pop-up window stands at a point; the offscreen platform adds a frame margin of
// two pixels even to a window without a frame.
bool placedAt(const QWidget* popup, QPoint at)
{
    // d is the pop-up's offset from the wanted point, and each axis must lie in 0..2. For a target
    // of (100, 200), a pop-up at (102, 201) passes, while one at (99, 200) fails because d.x is
    // -1.
    const QPoint d = popup->geometry().topLeft() - at;
    return d.x() >= 0 && d.x() <= 2 && d.y() >= 0 && d.y() <= 2;
}

// Scripted answers that also note whether the progress window stood over each message.
class ProgressWatchingPrompts : public plat::ScriptedPrompts {
public:
    // Records the watched window's visibility before handing the prompt on to the scripted
    // answers, so progressShown[i] belongs to the i-th prompt asked. With no watched window, every
    // entry is false.
    plat::PromptAnswer ask(const std::string& caption, const std::string& text, plat::PromptButtons buttons,
                           plat::PromptIcon icon) override
    {
        progressShown.push_back(watched && watched->isVisible());
        return ScriptedPrompts::ask(caption, text, buttons, icon);
    }
    // Set by WindowsTest::start once the main window exists; null before that.
    QWidget* watched = nullptr;
    std::vector<bool> progressShown;
};

// Runs the main-window fixture with the watching prompts, so each test can read
// prompts.progressShown next to prompts.asked.
class WindowsTest : public ModelWindowFixture<ProgressWatchingPrompts> {
protected:
    // The progress window exists only after the base start has built the main window, so watched
    // is set afterwards; a prompt raised during start itself is recorded as not shown.
    TModelViewer& start(const QStringList& args = {})
    {
        ModelWindowFixture::start(args);
        prompts.watched = window->ProgressFrm;
        return *window;
    }
    // Starts with the fixture's armor path as the only argument, so the window opens with that
    // model.
    TModelViewer& startWithArmor() { return start({QString::fromStdString(armor.string())}); }
};

} // namespace

// Both sheets are shown in turn inside one dialog session. The skin sheet's swatch width is read
// first, then every frame-page swatch is checked for a usable size and a non-empty swatch area,
// and one swatch is clicked.
TEST_F(WindowsTest, FrameEditorPageShowsItsColourSwatchesAsTheSkinPageDoes)
{
    TModelViewer& w = start();
    const char* swatches[] = {"BackgroundColorButton", "GroundplaneColorButton", "VertexColorButton",
                              "EdgeColorButton",       "TriangleFrontColorButton", "TriangleBackColorButton",
                              "SelectionColorButton",  "BoundsColorButton",      "BonesColorButton"};
    int skinWidth = 0;
    QString caption;
    bool picked = false;
    // The handler runs while the dialog opened by Preferences1 is up. An ASSERT that fails inside
    // it only leaves the lambda, so picked stays false and the ASSERT_TRUE after the trigger
    // reports it.
    OnNextModal([&](QWidget* dlg) {
        w.OptionsDlg->PageControl->setCurrentWidget(w.OptionsDlg->SkinSheet);
        // Events are processed after each page switch so that the shown page is laid out before
        // any width is measured.
        QApplication::processEvents();
        skinWidth = w.OptionsDlg->SkinSheet->findChild<TColorButton*>("VertexColorButton")->width();
        w.OptionsDlg->PageControl->setCurrentWidget(w.OptionsDlg->FrameSheet);
        QApplication::processEvents();
        for (const char* name : swatches) {
            auto* s = w.FramePage->findChild<TColorButton*>(name);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_TRUE(s->isVisible()) << name;
            EXPECT_GE(s->width(), 25) << name;
            EXPECT_GE(s->height(), 20) << name;
            EXPECT_GT(s->SwatchRect().width(), 5) << name;
        }
        // A click on the background swatch picks its colour.
        auto* bg = w.FramePage->findChild<TColorButton*>("BackgroundColorButton");
        // The stubbed dialog answers at once with (10, 20, 30), so the click opens no desktop
        // colour dialog and the caption can be predicted.
        bg->RunColorDialog = [](const QColor&, QStringList&) -> std::optional<QColor> { return QColor(10, 20, 30); };
        QTest::mouseClick(bg, Qt::LeftButton, {}, bg->rect().center());
        caption = w.FramePage->findChild<QToolButton*>("BackgroundColorBtn")->text();
        picked = true;
        // Cancel ends the modal loop; the caption was read before it, so the check does not depend
        // on what Cancel keeps.
        dlg->findChild<QPushButton*>("CancelBtn")->click();
    });
    w.Preferences1->trigger();
    ASSERT_TRUE(picked);
    EXPECT_GE(skinWidth, 25);
    EXPECT_EQ(caption, "R:10 G:20 B:30");
}

// Changes on the general and import-export pages survive Cancel; the registry values written at
// close are then read back.
TEST_F(WindowsTest, PreferencesCancelKeepsImportExportAndReloadChoices)
{
    TModelViewer& w = start();
    // Read first because the click below flips whatever the setting was.
    const bool mirror = w.ImpExpPage->Mirror();
    OnNextModal([&](QWidget* dlg) {
        w.GeneralPage->ReloadChk->click();
        w.OptionsDlg->PageControl->setCurrentWidget(w.OptionsDlg->ImpExpSheet);
        w.ImpExpPage->LWOMirrorCheck->click();
        w.ImpExpPage->FacesBtn->click();
        w.ImpExpPage->InsertBtn->click();
        // Set to 4 so that the check after Cancel has a change to undo.
        w.GeneralPage->SetGamma(4);
        dlg->findChild<QPushButton*>("CancelBtn")->click();
    });
    w.Preferences1->trigger();
    EXPECT_FALSE(w.GeneralPage->ReopenLast());
    EXPECT_EQ(w.ImpExpPage->Mirror(), !mirror);
    EXPECT_TRUE(w.ImpExpPage->DXFFaces());
    EXPECT_FALSE(w.ImpExpPage->ReplaceSkins());
    // The gamma still goes back with Cancel.
    EXPECT_EQ(w.GeneralPage->Gamma(), 0);

    // What the pages hold at the end is what the next start reads.
    ASSERT_TRUE(w.close());
    // Each readBool gets the opposite of the expected value as its default, so a value that was
    // never written fails the check.
    plat::RegistryKey key(MirelRegistryKey);
    EXPECT_FALSE(key.readBool("ReopenLast", true));
    plat::RegistryKey impExp(std::string(MirelRegistryKey) + "\\Import Export");
    EXPECT_TRUE(impExp.readBool("3DFaces", false));
    EXPECT_FALSE(impExp.readBool("ReplaceSkins", true));
}

// The cube's triangle count does not match the armor model's, so the import is refused. Exactly
// one prompt may appear, after the progress window is hidden, and the frame count and the enabled
// window stay as they were.
TEST_F(WindowsTest, RefusedFrameImportShowsItsMessageAfterTheProgressWindowIsGone)
{
    TModelViewer& w = startWithArmor();
    const int frames = hub().Model->Frames->FrameCount;
    const fs::path cube = temp.copyFixture("mesh/3ds/RotatingCube.3DS");
    // Queues the copied cube as the answer to the next multi-file open prompt.
    prompts.fileLists = {{cube.string()}};
    w.ImportFrames1->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Number of triangles in imported frame does not match the number of triangles in the model");
    // progressShown[0] was taken inside the prompt itself, so false means the progress window was
    // already hidden when the message appeared.
    EXPECT_FALSE(prompts.progressShown[0]);
    EXPECT_FALSE(w.ProgressFrm->isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(hub().Model->Frames->FrameCount, frames);
}

// Channel 3 is limited to -50..50. Typing 500 in the grid and -70 in the value box must store the
// clamped 50 and -50, mark the model modified and keep the grid's current cell.
TEST_F(WindowsTest, TrackValueBeyondTheLimitKeepsTheCellAndShowsTheStoredValue)
{
    TModelViewer& w = startWithArmor();
    orvik::TMDLObject* root = hub().Model->Objects->Root();
    ASSERT_NE(root, nullptr);
    // Leaves channel 3 as the only animatable channel of the nine.
    for (int c = 0; c < 9; ++c)
        root->SetAnimatable(c, c == 3);
    root->SetMinLimit(3, -50);
    root->SetMaxLimit(3, 50);
    // Selecting bottom page 0 must leave the TrackViewer global set, as the next assertion checks.
    w.SetBottomPage(0);
    ASSERT_NE(TrackViewer, nullptr);
    TTrackViewer& t = *TrackViewer;
    t.Fill();
    ASSERT_TRUE(t.AutoUpdateBtn->isChecked());
    t.Grid->setCurrentCell(1, 1);
    // Makes the current cell a key before any value is typed, which IsKeyCell confirms.
    t.LinearBtn->click();
    ASSERT_TRUE(t.IsKeyCell(1, 1));
    // Cleared so that the Modified check after Enter shows the edit set it.
    hub().SetModified(false);

    // Typed into the cell: Enter stores the clamped value and the place stays.
    t.Grid->setFocus();
    QTest::keyClicks(t.Grid, "500");
    // Keys typed into the grid land in the value box before Enter applies them.
    EXPECT_EQ(t.ValueEdit->text(), "500");
    QTest::keyClick(t.Grid, Qt::Key_Return);
    EXPECT_EQ(root->GetMesh(0)->Channel(3), 50);
    EXPECT_TRUE(hub().Modified);
    EXPECT_EQ(t.Grid->currentRow(), 1);
    EXPECT_EQ(t.Grid->currentColumn(), 1);
    EXPECT_TRUE(t.LinearBtn->isEnabled());
    EXPECT_TRUE(t.TweenBtn->isEnabled());
    // Deleting a frame is allowed unless the scene has a single frame, so either condition passes.
    EXPECT_TRUE(t.DeleteFrameBtn->isEnabled() || hub().CurrentSceneFrameCount() == 1);
    EXPECT_TRUE(t.ValueEdit->isEnabled());
    EXPECT_EQ(t.ValueEdit->text(), "50");
    EXPECT_EQ(t.Grid->item(1, 1)->text(), "50");

    // Typed into the value box: Enter there applies it the same way.
    hub().SetModified(false);
    t.ValueEdit->setFocus();
    // selectAll makes the typed -70 replace the 50 shown rather than append to it.
    t.ValueEdit->selectAll();
    QTest::keyClicks(t.ValueEdit, "-70");
    QTest::keyClick(t.ValueEdit, Qt::Key_Return);
    EXPECT_EQ(root->GetMesh(0)->Channel(3), -50);
    EXPECT_EQ(t.Grid->currentRow(), 1);
    EXPECT_EQ(t.Grid->currentColumn(), 1);
    EXPECT_EQ(t.ValueEdit->text(), "-50");
    EXPECT_EQ(t.Grid->item(1, 1)->text(), "-50");
}

// Three new frames give four frames. Keys on the first and last frame, with 30 on the last, give
// 0, 10, 20, 30; saving and reopening must bring back these values, the limits, the animatable
// flags and the key cells.
TEST_F(WindowsTest, TrackKeysAndLimitsComeBackFromTheSavedModel)
{
    TModelViewer& w = startWithArmor();
    orvik::TMDLObject* root = hub().Model->Objects->Root();
    ASSERT_NE(root, nullptr);
    for (int c = 0; c < 9; ++c)
        root->SetAnimatable(c, c == 3);
    root->SetMinLimit(3, -90);
    root->SetMaxLimit(3, 90);
    w.SetBottomPage(0);
    ASSERT_NE(TrackViewer, nullptr);
    TTrackViewer& t = *TrackViewer;
    t.Fill();
    // Each click adds one frame from cell (1, 1), taking the scene from one frame to the four
    // checked below.
    for (int i = 0; i < 3; ++i) {
        t.Grid->setCurrentCell(1, 1);
        t.NewFrameBtn->click();
    }
    ASSERT_EQ(hub().CurrentSceneFrameCount(), 4);
    // Keys at the first and last frame; the frames between follow in a straight line.
    for (int col : {1, 4}) {
        t.Grid->setCurrentCell(1, col);
        t.LinearBtn->click();
        ASSERT_TRUE(t.IsKeyCell(col, 1)) << col;
    }
    t.Grid->setCurrentCell(1, 4);
    t.Grid->setFocus();
    QTest::keyClicks(t.Grid, "30");
    QTest::keyClick(t.Grid, Qt::Key_Return);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Reads channel 3 of the first four frames through the global editor on each call, so after
    // reopening it sees the new model. -1000 marks a frame without a mesh for the root.
    auto values = [] {
        std::vector<float> v;
        orvik::TMDLObject* r = orvik::MDLEditor().Model->Objects->Root();
        for (int f = 0; f < 4; ++f)
            v.push_back(r->GetMesh(f) ? r->GetMesh(f)->Channel(3) : -1000.0f);
        return v;
    };
    // With a key of 0 at frame 0 and 30 at frame 3, the straight line adds 30 / 3 = 10 per frame.
    const std::vector<float> expected{0, 10, 20, 30};
    EXPECT_EQ(values(), expected);

    const fs::path file = temp / "tracks.mdo";
    prompts.files = {file.string()};
    w.SaveModelAs1->trigger();
    // A single No is queued for the yes/no prompt the open may raise, and the next files entry
    // gives the file to open.
    prompts.answers = {plat::PromptAnswer::No};
    prompts.files = {file.string()};
    w.OpenModel1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // root is fetched again because the open builds new objects; the old pointer is not used after
    // it.
    root = hub().Model->Objects->Root();
    EXPECT_EQ(values(), expected);
    EXPECT_EQ(root->MinLimit(3), -90);
    EXPECT_EQ(root->MaxLimit(3), 90);
    EXPECT_TRUE(root->Animatable(3));
    EXPECT_FALSE(root->Animatable(0));
    TrackViewer->Fill();
    EXPECT_TRUE(TrackViewer->IsKeyCell(1, 1));
    EXPECT_TRUE(TrackViewer->IsKeyCell(4, 1));
    EXPECT_FALSE(TrackViewer->IsKeyCell(2, 1));
}

// While the window is minimised, its icon is what the observer's handler painted on the canvas;
// restoring the window brings back its own icon.
TEST_F(WindowsTest, MinimisedMainWindowShowsTheIconAnObserverPaints)
{
    InstallApplicationHooks();
    TModelViewer& w = start();
    // cacheKey identifies the icon itself, so an equal key after restoring shows that the same
    // icon came back, not just a similar image.
    const qint64 ownIcon = w.windowIcon().cacheKey();
    TAppObserver painter(&w);
    bool hadCanvas = false;
    painter.OnPaintIcon = [&](QObject* sender) {
        EXPECT_EQ(sender, &painter);
        hadCanvas = painter.Canvas != nullptr;
        if (painter.Canvas)
            painter.Canvas->fillRect(8, 8, 16, 16, Qt::red);
    };
    w.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(hadCanvas);
    // The canvas is set only while the handler runs and is null again afterwards.
    EXPECT_EQ(painter.Canvas, nullptr);
    const QImage icon = w.windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QColor(icon.pixel(16, 16)), QColor(Qt::red));
    // Outside the painted square the canvas was filled before the handler ran.
    EXPECT_EQ(qAlpha(icon.pixel(2, 2)), 255);

    w.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(w.windowIcon().cacheKey(), ownIcon);
}

// The about-box label must have fixed text settings, and its grabbed image must show maroon text
// inside the box, slanting upward to the right.
TEST_F(WindowsTest, AboutBoxShowsTheNameRotatedInMaroonWithoutLayers)
{
    TModelViewer& w = start();
    TLabelEffect* label = nullptr;
    QImage shot;
    OnNextModal([&](QWidget* dlg) {
        label = dlg->findChild<TLabelEffect*>("LabelEffect1");
        if (label) {
            EXPECT_EQ(label->Angle(), 45);
            EXPECT_EQ(label->font().pixelSize(), 133);
            EXPECT_EQ(label->font().family(), "Arial");
            EXPECT_EQ(label->FontColour(), QColor(128, 0, 0));
            EXPECT_EQ(label->EffectStyle(), esNone);
            EXPECT_EQ(label->DepthHighlight(), 0);
            EXPECT_EQ(label->DepthShadow(), 0);
            // Grabbed while the dialog is still open, before OK closes it.
            shot = dlg->grab().toImage();
        }
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    w.About1->trigger();
    ASSERT_NE(label, nullptr);
    // The caption shows in maroon, rising to the right, whole inside the box.
    QRect maroon;
    // The bounding rectangle of every pixel that is exactly (128, 0, 0); blended edge pixels of
    // other shades are left out.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(128, 0, 0))
                maroon |= QRect(x, y, 1, 1);
    ASSERT_FALSE(maroon.isEmpty());
    // More than 200 pixels both wide and tall, as a caption at 45 degrees spans both ways.
    EXPECT_GT(maroon.width(), 200);
    EXPECT_GT(maroon.height(), 200);
    EXPECT_GT(maroon.left(), 0);
    EXPECT_GT(maroon.top(), 0);
    EXPECT_LT(maroon.right(), shot.width() - 1);
    EXPECT_LT(maroon.bottom(), shot.height() - 1);
    // Rising: the lower-left quarter of the text box holds maroon, the lower-right does not.
    auto count = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += shot.pixelColor(x, y) == QColor(128, 0, 0);
        return n;
    };
    const QPoint mid = maroon.center();
    // The lower-left region lies more than 40 below the centre and more than 40 left of it, and
    // text rising to the right has strokes there. The lower-right corner, from 60 right of and 60
    // below the centre, must stay empty.
    EXPECT_GT(count(QRect(QPoint(maroon.left(), mid.y() + 40), QPoint(mid.x() - 40, maroon.bottom()))), 0);
    EXPECT_EQ(count(QRect(QPoint(mid.x() + 60, mid.y() + 60), maroon.bottomRight())), 0);
}

// Any message box shown while the window starts is closed and recorded. The main window, the tool
// box and the skin page must all be TFormEx objects, and the last two must have no window frame of
// their own.
TEST_F(WindowsTest, MainWindowToolBoxAndSkinPageAreExtendedFormsWithoutTheMisuseMessage)
{
    QStringList boxes;
    QTimer watch;
    // A modal box runs its own event loop and the timer still fires there, so each box is read and
    // rejected without blocking the start.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->reject();
        }
    });
    // Polls every 5 ms through start and through the event processing after it.
    watch.start(5);
    TModelViewer& w = start();
    QApplication::processEvents();
    watch.stop();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_NE(qobject_cast<TFormEx*>(&w), nullptr);
    // The wrapper serves the window itself: its settings are the window's.
    EXPECT_TRUE(w.FormExWrapper->AcceptFiles());
    EXPECT_TRUE(w.AcceptFiles());
    EXPECT_EQ(w.FormExWrapper->TrackSizeOptions(), 0);
    EXPECT_EQ(w.FormExWrapper->MinTrackSizeWidth(), 800);
    EXPECT_EQ(w.FormExWrapper->MinTrackSizeHeight(), 74);
    ASSERT_NE(ToolBoxViewer, nullptr);
    EXPECT_NE(qobject_cast<TFormEx*>(ToolBoxViewer), nullptr);
    EXPECT_NE(qobject_cast<TFormEx*>(w.SkinPage), nullptr);
    // The embedded forms have no frame of their own.
    EXPECT_FALSE(ToolBoxViewer->isWindow());
    EXPECT_FALSE(w.SkinPage->isWindow());
}

// For the shirt and the pants button, a click opens the button's menu at its lower-left corner.
// The menu ticks only the colour set before, and picking an entry stores that number in the
// editor's matching field.
TEST_F(WindowsTest, ShirtAndPantsButtonsDropTheirMenusBelowThemselves)
{
    TModelViewer& w = startWithArmor();
    w.SetLeftPage(2);
    ASSERT_NE(SkinGroupViewer, nullptr);
    QApplication::processEvents();
    // value points at the editor field that the button controls, so one loop body serves both
    // buttons.
    struct Case { TSpeedBtnMenu* button; int before, pick; int orvik::TMDLEditor::*value; };
    for (const Case c : {Case{SkinGroupViewer->ShirtCmdBtn, 3, 12, &orvik::TMDLEditor::ShirtColor},
                         Case{SkinGroupViewer->PantsCmdBtn, 5, 2, &orvik::TMDLEditor::PantsColor}}) {
        // Only the field under test is set to its before value; the other field is written back
        // with what it already holds.
        hub().SetShirtColor(c.value == &orvik::TMDLEditor::ShirtColor ? c.before : hub().ShirtColor);
        hub().SetPantsColor(c.value == &orvik::TMDLEditor::PantsColor ? c.before : hub().PantsColor);
        QTest::mouseClick(c.button, Qt::LeftButton);
        QMenu* menu = c.button->Menu();
        ASSERT_TRUE(menu->isVisible());
        // The expected place is the button's bottom-left corner in screen coordinates.
        EXPECT_EQ(menu->pos(), c.button->mapToGlobal(QPoint(0, c.button->height())));
        QStringList checked;
        QAction* pick = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isChecked())
                checked << a->text();
            if (a->text() == QString::number(c.pick))
                pick = a;
        }
        EXPECT_EQ(checked, QStringList{QString::number(c.before)});
        ASSERT_NE(pick, nullptr);
        pick->trigger();
        menu->close();
        // Reads the field through the member pointer; for the shirt case, ShirtColor must now be
        // 12.
        EXPECT_EQ(hub().*c.value, c.pick);
    }
}

// The new-fill colour is set in two dialog sessions. The first clicks palette cell 100 in the
// pop-up under the button, the second uses the swatch's stubbed colour dialog, and each time the
// caption, the swatch and the editor's NewFillColor must agree.
TEST_F(WindowsTest, NewSkinFillTakesAPaletteColourFromThePopupOrTheSwatch)
{
    TModelViewer& w = start();
    orvik::TWinGPalette& pal = hub().GetCurrentColorMap().Palette();
    // Only the low 24 bits are compared, so whatever the palette keeps in the top byte does not
    // matter.
    const orvik::TColor c100 = pal.ColorRef(100) & 0xFFFFFF;
    QString caption;
    QColor swatch;
    bool popupUnderButton = false;
    OnNextModal([&](QWidget* dlg) {
        TModelViewerOptions& g = *w.GeneralPage;
        w.OptionsDlg->PageControl->setCurrentWidget(w.OptionsDlg->GeneralSheet);
        QApplication::processEvents();
        EXPECT_TRUE(g.NewFillColorButton->isVisible());
        EXPECT_GE(g.NewFillColorButton->width(), 25);
        g.NewFillColorBtn->click();
        // If the pop-up did not appear, popupUnderButton stays false and the checks after the
        // trigger fail.
        if (SelectColorDlg && SelectColorDlg->isVisible()) {
            popupUnderButton =
                placedAt(SelectColorDlg, g.NewFillColorBtn->mapToGlobal(QPoint(0, g.NewFillColorBtn->height())));
            const orvik::TRect cell = SelectColorDlg->QuakePalette->CellRect(100);
            // Three pixels in from the cell's corner lands inside cell 100 rather than on its
            // border.
            QTest::mouseClick(SelectColorDlg->QuakePalette, Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
        }
        caption = g.NewFillColorBtn->text();
        swatch = g.NewFillColorButton->Color();
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    w.Preferences1->trigger();
    EXPECT_TRUE(popupUnderButton);
    EXPECT_EQ(caption, QString("R:%1 G:%2 B:%3").arg(orvik::GetRValue(c100)).arg(orvik::GetGValue(c100)).arg(orvik::GetBValue(c100)));
    EXPECT_EQ(swatch, QColor(orvik::GetRValue(c100), orvik::GetGValue(c100), orvik::GetBValue(c100)));
    EXPECT_EQ(hub().NewFillColor & 0xFFFFFF, c100);

    // The swatch takes any colour from the desktop's colour dialog.
    OnNextModal([&](QWidget* dlg) {
        TColorButton* s = w.GeneralPage->NewFillColorButton;
        s->RunColorDialog = [](const QColor&, QStringList&) -> std::optional<QColor> { return QColor(1, 2, 3); };
        QTest::mouseClick(s, Qt::LeftButton, {}, s->rect().center());
        caption = w.GeneralPage->NewFillColorBtn->text();
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    w.Preferences1->trigger();
    EXPECT_EQ(caption, "R:1 G:2 B:3");
    EXPECT_EQ(hub().NewFillColor & 0xFFFFFF, orvik::RGB(1, 2, 3));
}

// The palette index of the top-left skin pixel is made current, then the skin colours dialog
// replaces it with target through the palette pop-up. No pixel may keep the old index afterwards.
TEST_F(WindowsTest, SkinColoursFromTheToolBoxReplaceThroughThePalettePopup)
{
    TModelViewer& w = startWithArmor();
    w.SetRightPage(0);
    ASSERT_NE(ToolBoxViewer, nullptr);
    ToolBoxViewer->ToolButton4->click();
    QApplication::processEvents();
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    const std::uint8_t used = skin.Pixels(0, 0);
    // 200 unless the used colour is 200 itself, in which case 201, so the source and target
    // colours always differ.
    const std::uint8_t target = used == 200 ? 201 : 200;
    int before = 0;
    for (int y = 0; y < skin.Height(); ++y)
        for (int x = 0; x < skin.Width(); ++x)
            before += skin.Pixels(x, y) == used;
    // The paint page's grid makes the colour current.
    const orvik::TRect cell = ToolBoxViewer->QuakePalette->CellRect(used);
    QTest::mouseClick(ToolBoxViewer->QuakePalette, Qt::LeftButton, {}, QPoint(cell.Left + 2, cell.Top + 2));
    ASSERT_EQ(hub().CurrentColor, used);

    bool replaced = false, popupAtCell = false;
    OnNextModal([&](QWidget* dlg) {
        auto* viewer = qobject_cast<TColorViewer*>(dlg);
        QTest::qWait(50); // the dialog takes its place on the screen
        if (viewer) {
            const orvik::TRect c = viewer->QuakePalette->CellRect(used);
            QTest::mouseDClick(viewer->QuakePalette, Qt::LeftButton, {}, QPoint(c.Left + 3, c.Top + 3));
            if (SelectColorDlg && SelectColorDlg->isVisible()) {
                // The pop-up is expected at the double-clicked cell's bottom-left corner in screen
                // coordinates, within placedAt's margin.
                popupAtCell = placedAt(SelectColorDlg, viewer->QuakePalette->mapToGlobal(QPoint(c.Left, c.Bottom)));
                const orvik::TRect t = SelectColorDlg->QuakePalette->CellRect(target);
                QTest::mouseClick(SelectColorDlg->QuakePalette, Qt::LeftButton, {}, QPoint(t.Left + 3, t.Top + 3));
                replaced = true;
            }
        }
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    ToolBoxViewer->SkinColorsBtn->click();
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(popupAtCell);
    int after = 0, stillUsed = 0;
    for (int y = 0; y < skin.Height(); ++y)
        for (int x = 0; x < skin.Width(); ++x) {
            after += skin.Pixels(x, y) == target;
            stillUsed += skin.Pixels(x, y) == used;
        }
    EXPECT_EQ(stillUsed, 0);
    // Every formerly used pixel became target and any pixel already holding target stays, so the
    // count can only grow.
    EXPECT_GE(after, before);
    EXPECT_TRUE(hub().Modified);
}
