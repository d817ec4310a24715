// The main window through its own menus, tool bars, status line and dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/ModelPropEditDialog.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/OptionsContainer.h"
#include "mirel/prog/views/SceneEditor.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinImportOptionsDialog.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/SkinViewOptions.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "mirel/prog/views/TrackView.h"
#include "orvik/hub/MDLEdit.h"
#include "platform/core/registry.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/namedpipe.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

// The program's pop-up forms live for the whole run, as in the program, and are freed while the
// application still stands, as its main block does.
class ProgramPopupsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { FreeProgramPopups(); }
};
[[maybe_unused]] ::testing::Environment* const programPopups =
    ::testing::AddGlobalTestEnvironment(new ProgramPopupsEnvironment);

// Counts the tool-tip requests that reach a control, past the program's hint switch.
class ToolTipSpy : public QObject {
public:
    explicit ToolTipSpy(QWidget* control) : control_(control) { control->installEventFilter(this); }
    // Rests the mouse on the control as the window system reports it; true when the
    // request reached the control.
    bool hover()
    {
        const int before = seen;
        QHelpEvent e(QEvent::ToolTip, QPoint(3, 3), control_->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(control_, &e);
        return seen > before;
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip)
            ++seen;
        return QObject::eventFilter(o, e);
    }
    int seen = 0;

private:
    QWidget* control_;
};

class MainWindowTest : public ModelWindowFixture<> {
protected:
    plat::RegistryKey key() { return plat::RegistryKey(MirelRegistryKey); }
    QAction* viewItem(const QString& caption)
    {
        for (QAction* a : window->ViewMenu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
};

} // namespace

TEST(MainWindowTexts, StatusTextsAndHints)
{
    EXPECT_EQ(Pad3(5), "005");
    EXPECT_EQ(Pad3(1234), "1234");
    struct Case { int s; bool seam; const char* end; };
    for (const Case& c : {Case{100, false, " (front)"}, Case{149, false, " (back)"}, Case{148, false, " (front)"},
                          Case{149, true, " (seam)"}}) {
        const QString t = SkinVertexStatus(5, c.s, 7, c.seam, 296);
        EXPECT_TRUE(t.startsWith(QString("Skin Vertex:005  X:%1  Y:007").arg(c.s))) << t.toStdString();
        EXPECT_TRUE(t.endsWith(c.end)) << t.toStdString();
    }
    // Shown and asked for.
    EXPECT_EQ(FrameRateStatus(0, 40), "?/? fps");
    EXPECT_EQ(FrameRateStatus(50, 20), "20/20 fps");
    EXPECT_EQ(FrameRateStatus(25, 60), "40/60 fps");
    EXPECT_EQ(FrameRateStatus(400, 40), "2/40 fps"); // 2.5 rounds half to even
    EXPECT_EQ(FrameRateStatus(1000.0 / 3.5, 40), "4/40 fps");
    QAction a;
    SetHint(&a, "Open a model|Open an existing model");
    EXPECT_EQ(a.toolTip(), "Open a model");
    EXPECT_EQ(a.statusTip(), "Open an existing model");
}

TEST_F(MainWindowTest, FirstStartOpensEveryAreaOnItsFirstPage)
{
    TModelViewer& w = start();
    EXPECT_EQ(w.windowTitle(), "Mirel");
    EXPECT_TRUE(w.MainPanel->isVisible());
    for (int a = 0; a < 4; ++a) {
        ASSERT_NE(w.Area(a), nullptr) << a;
        EXPECT_EQ(w.ActivePage(a), 0) << a;
    }
    // The side areas at least at their first widths (wider where their pages need it).
    EXPECT_GE(w.LeftWidth(), 145);
    EXPECT_GE(w.RightWidth(), std::min(210, w.width() / 2));
    EXPECT_EQ(w.BottomHeight(), 120);
    EXPECT_NE(ToolBoxViewer, nullptr);
    EXPECT_NE(TrackViewer, nullptr);
    EXPECT_NE(SkinGroupViewer, nullptr);
    EXPECT_NE(SkinViewer, nullptr);
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.WriteQET1->isEnabled());
    EXPECT_TRUE(w.PageButtons[0][1]->isChecked());
    EXPECT_TRUE(w.PageButtons[1][0]->isChecked());
}

// Whether every control of a page lies whole inside it, at no less than its wanted width.
bool ShowsWhole(QWidget* page, const QList<QAbstractButton*>& controls)
{
    bool whole = true;
    for (QAbstractButton* c : controls) {
        const QRect r(c->mapTo(page, QPoint(0, 0)), c->size());
        if (!page->rect().contains(r) || c->width() < c->sizeHint().width()) {
            ADD_FAILURE() << c->text().toStdString() << " is cut off in " << page->objectName().toStdString();
            whole = false;
        }
    }
    return whole;
}

TEST_F(MainWindowTest, FirstStartTakesAShareOfTheScreenAndShowsThePagesWhole)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    QApplication::processEvents();
    const QRect avail = w.screen()->availableGeometry();
    EXPECT_LE(w.width(), avail.width());
    EXPECT_LE(w.height(), avail.height());
    EXPECT_GE(w.width(), avail.width() * 3 / 4);
    EXPECT_GE(w.height(), avail.height() * 3 / 4);
    EXPECT_TRUE(avail.contains(w.frameGeometry())) << "placed off the screen";
    ASSERT_NE(ToolBoxViewer, nullptr);
    ASSERT_NE(FrameViewer, nullptr);
    QList<QAbstractButton*> tools;
    for (QToolButton* b : {ToolBoxViewer->ToolButton1, ToolBoxViewer->ToolButton2, ToolBoxViewer->ToolButton3,
                           ToolBoxViewer->ToolButton4, ToolBoxViewer->ToolButton7})
        tools << b;
    // Run once more with a large screen (the second CTest entry): there nothing may be cut off.
    const bool large = std::getenv("MIREL_TEST_LARGE_SCREEN") != nullptr;
    if (large) {
        ASSERT_GE(avail.width(), 1600);
    }
    if (w.width() / 2 >= ToolBoxViewer->minimumSizeHint().width()) {
        EXPECT_GE(w.RightWidth(), ToolBoxViewer->minimumSizeHint().width());
        EXPECT_TRUE(ShowsWhole(ToolBoxViewer, tools));
    } else {
        // A small screen: the side area keeps to half the window.
        EXPECT_EQ(w.RightWidth(), w.width() / 2);
        EXPECT_FALSE(large);
    }
    if (large) {
        EXPECT_GE(w.LeftWidth(), SkinGroupViewer->minimumSizeHint().width());
        QList<QAbstractButton*> frameTools;
        for (QToolButton* b : FrameViewer->ToolBarEx1->findChildren<QToolButton*>())
            if (b->objectName() != "qt_toolbar_ext_button")
                frameTools << b;
        EXPECT_TRUE(ShowsWhole(FrameViewer->ToolBarEx1, frameTools));
        EXPECT_GE(TrackViewer->width(), TrackViewer->minimumSizeHint().width());
        const QString shot = testsupport::screenshotDir() + "/mirel_first_start.png";
        EXPECT_TRUE(testsupport::saveScreenshot(&w, shot));
    }
    // The size chosen is the size stored: the next start opens the same.
    const QRect chosen = w.geometry();
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.close();
    ASSERT_TRUE(w.Closed());
    EXPECT_EQ(key().readInteger("Width", 0), chosen.width());
    EXPECT_EQ(key().readInteger("Height", 0), chosen.height());
    EXPECT_EQ(key().readInteger("RightPagesWidth", 0), w.RightWidth());
}

TEST_F(MainWindowTest, StoredLayoutIsReadWithinLimitsAndWrittenBack)
{
    {
        plat::RegistryKey k = key();
        k.writeInteger("ActiveRightPage", 7);
        k.writeInteger("ActiveLeftPage", -1);
        k.writeInteger("ActiveBottomPage", -9);
        k.writeInteger("ActiveCenterPage", 5);
        k.writeInteger("RightPagesWidth", 5000);
        k.writeInteger("BottomPagesHeight", 3);
        k.writeInteger("Left", -30000);
        k.writeInteger("Top", 40);
        k.writeInteger("Width", 100000);
        k.writeInteger("Height", 500);
    }
    TModelViewer& w = start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(w.geometry().left(), screen.left());
    EXPECT_LE(w.geometry().width(), screen.width());
    EXPECT_EQ(w.Area(0), nullptr);
    EXPECT_TRUE(w.PageButtons[0][0]->isChecked());
    EXPECT_EQ(w.Area(3), nullptr);
    EXPECT_EQ(w.ActivePage(2), 2);
    EXPECT_EQ(w.ActivePage(1), 1);
    EXPECT_LE(w.RightWidth(), std::max(50, w.width() / 2));
    EXPECT_EQ(w.BottomHeight(), 50);
    w.close();
    ASSERT_TRUE(w.Closed());
    plat::RegistryKey k = key();
    EXPECT_EQ(k.readInteger("ActiveRightPage", 0), 2);
    EXPECT_EQ(k.readInteger("ActiveLeftPage", 0), -1);
    EXPECT_EQ(k.readInteger("ActiveBottomPage", 0), -1);
    EXPECT_GE(k.readInteger("Left", -1), screen.left());
}

TEST_F(MainWindowTest, ZeroSizedWindowBoundsAreIgnored)
{
    key().writeInteger("Width", 0);
    key().writeInteger("Height", 300);
    TModelViewer& w = start();
    EXPECT_GT(w.width(), 0);
    EXPECT_GT(w.height(), 0);
}

TEST_F(MainWindowTest, CommandLineModelOpensEvenWithoutReloadLast)
{
    key().writeBool("ReopenLast", false);
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    EXPECT_GT(hub().Model->Frames->FrameCount, 0);
    EXPECT_EQ(w.LastDocument(), armor.string());
    EXPECT_TRUE(w.WriteQET1->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Mirel"); // not the native format
    EXPECT_TRUE(errors.isEmpty());
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.close();
    EXPECT_EQ(key().readString("ModelFile", ""), armor.string());
}

TEST_F(MainWindowTest, StartUpFailureIsReportedOnTheStatusLine)
{
    const auto bad = temp.copyFixture("mdl/invalid.mdl");
    for (const std::string& arg : {(temp / "missing.mdl").string(), bad.string()}) {
        TModelViewer& w = start({QString::fromStdString(arg)});
        EXPECT_TRUE(w.PanelText(0).startsWith("Cannot open"));
        EXPECT_TRUE(w.PanelText(0).contains(QString::fromStdString(fs::path(arg).filename().string())))
            << w.PanelText(0).toStdString();
        EXPECT_FALSE(hub().Modified);
        EXPECT_TRUE(w.FileDialogs->FileName().empty());
        EXPECT_TRUE(errors.isEmpty()); // no box at start-up
        window.reset();
    }
}

TEST_F(MainWindowTest, ReopensTheLastModelWhenAsked)
{
    key().writeString("ModelFile", armor.string());
    start();
    EXPECT_EQ(window->FileDialogs->FileName(), armor.string());
    EXPECT_GT(hub().Model->Frames->FrameCount, 0);
}

TEST_F(MainWindowTest, FailedLoadLeavesNothingToOverwrite)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    const auto bad = temp.copyFixture("mdl/invalid.mdl");
    const auto before = testsupport::readBytes(bad);
    prompts.defaultAnswer = plat::PromptAnswer::No; // armor.mdl is modified after loading: do not save
    prompts.files = {bad.string()};
    w.OpenModel1->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(w.FileDialogs->FileName().empty());
    EXPECT_TRUE(w.ModelFile().empty());
    EXPECT_TRUE(w.LastDocument().empty());
    EXPECT_FALSE(w.WriteQET1->isEnabled());
    EXPECT_FALSE(hub().Modified);
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    // Save now asks for a name; cancelling it writes nothing.
    w.SaveModel1->trigger();
    EXPECT_EQ(prompts.chooserCaptions.back(), "Save Model");
    EXPECT_EQ(testsupport::readBytes(bad), before);
    EXPECT_TRUE(std::find(w.FileDialogs->Entries().begin(), w.FileDialogs->Entries().end(), bad.string()) ==
                w.FileDialogs->Entries().end());
}

TEST_F(MainWindowTest, APipeNamedAsAModelIsRefusedNotWaitedOn)
{
    // The writer hands over the whole armor model once a reader opens the pipe: a reader that
    // waited would load it.
    TModelViewer& w = start();
    const int triangles = hub().Model->Triangles->Count();
    const auto model = testsupport::readBytes(armor);
    testsupport::NamedPipe pipe(temp / "pipe.mdl", std::string(model.begin(), model.end()));
    prompts.files = {pipe.path().string()};
    w.OpenModel1->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("it is not a regular file")) << errors[0].toStdString();
    EXPECT_EQ(hub().Model->Triangles->Count(), triangles);
    EXPECT_TRUE(w.FileDialogs->FileName().empty());
    errors.clear();
}

TEST_F(MainWindowTest, NativeFilesNeedNoNewNameOtherFormatsDo)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    EXPECT_TRUE(w.FileDialogs->SaveAsRequired);
    const auto native = temp / "a.mdo";
    prompts.files = {native.string()};
    w.SaveModelAs1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(w.FileDialogs->SaveAsRequired);
    EXPECT_EQ(w.windowTitle(), QString("Mirel - %1").arg(QString::fromStdString(native.string())));
    // Saving as another format keeps the native file as the document.
    const auto md2 = temp / "b.md2";
    prompts.files = {md2.string()};
    w.SaveModelAs1->trigger();
    EXPECT_TRUE(fs::exists(md2));
    EXPECT_EQ(w.FileDialogs->FileName(), native.string());
    EXPECT_EQ(w.LastDocument(), md2.string());
    EXPECT_EQ(w.ModelFile(), native.string());
    // Another format loaded, then the native file again: Save goes straight to it.
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.FileDialogs->Load(armor.string());
    EXPECT_TRUE(w.FileDialogs->SaveAsRequired);
    w.FileDialogs->Load(native.string());
    EXPECT_FALSE(w.FileDialogs->SaveAsRequired);
    const std::size_t asked = prompts.chooserCaptions.size();
    fs::remove(native);
    w.SaveModel1->trigger();
    EXPECT_EQ(prompts.chooserCaptions.size(), asked);
    EXPECT_TRUE(fs::exists(native));
}

TEST_F(MainWindowTest, ARefusedSaveAsKeepsTheDocumentsNameTitleAndRecentList)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    const auto native = temp / "a.mdo";
    prompts.files = {native.string()};
    w.SaveModelAs1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const QString title = w.windowTitle();
    ASSERT_EQ(title, QString("Mirel - %1").arg(QString::fromStdString(native.string())));
    const std::vector<std::string> recent = w.FileDialogs->Entries();
    hub().SetModified(true);

    // A place nothing can be written to (its folder is a file, for every user): refused.
    testsupport::writeText(temp / "not-a-folder", "x");
    for (const char* name : {"b.mdo", "b.md2"}) {
        SCOPED_TRACE(name);
        errors.clear();
        const auto unwritable = temp / "not-a-folder" / name;
        prompts.files = {unwritable.string()};
        w.SaveModelAs1->trigger();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(w.windowTitle(), title);
        EXPECT_EQ(w.FileDialogs->FileName(), native.string());
        EXPECT_EQ(w.ModelFile(), native.string());
        EXPECT_EQ(w.LastDocument(), native.string());
        EXPECT_EQ(w.FileDialogs->Entries(), recent);
        EXPECT_TRUE(hub().Modified);
        EXPECT_TRUE(w.SaveBtn->isEnabled());
    }
    // The next Save goes to the document's own file, without asking for a name.
    const std::size_t asked = prompts.chooserCaptions.size();
    fs::remove(native);
    w.SaveModel1->trigger();
    EXPECT_EQ(prompts.chooserCaptions.size(), asked);
    EXPECT_TRUE(fs::exists(native));
    EXPECT_FALSE(hub().Modified);
}

TEST_F(MainWindowTest, SaveQuestionFollowsTheHubNotTheButton)
{
    TModelViewer& w = start();
    hub().Modified = true; // changed without an announcement: the button still shows unmodified
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    prompts.answers = {plat::PromptAnswer::No};
    w.NewModel1->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Model modified, save changes ?");
    hub().SetModified(true);
    EXPECT_TRUE(w.SaveBtn->isEnabled());
    hub().SetModified(false);
    EXPECT_FALSE(w.SaveBtn->isEnabled());
}

TEST_F(MainWindowTest, ClosingAsksAndCancelKeepsTheWindow)
{
    TModelViewer& w = start();
    hub().SetModified(true);
    prompts.answers = {plat::PromptAnswer::Cancel};
    w.SetBottomPage(-1);
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.Closed());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(key().readInteger("ActiveBottomPage", 0), -1); // settings already written
    // Logging out asks the same question.
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(w.SessionEnding(true));
    EXPECT_EQ(prompts.asked.size(), 2u);
    const auto saved = temp / "saved.mdo";
    prompts.answers = {plat::PromptAnswer::Yes};
    prompts.files = {saved.string()};
    w.Exit1->trigger();
    EXPECT_TRUE(w.Closed());
    EXPECT_TRUE(fs::exists(saved));
}

// A settings store that takes nothing (a full or read-only settings folder; here its file is a
// link into a folder that does not exist, which no user can write) keeps no one from closing:
// the model's question comes first, the failure is shown once, and the window closes.
TEST_F(MainWindowTest, ClosingWithUnwritableSettingsAsksReportsOnceAndCloses)
{
    TModelViewer& w = start();
    hub().SetModified(true);
    const fs::path store = temp / "config" / "quake-suite" / "registry" / "store.reg";
    fs::create_directories(store.parent_path());
    fs::remove(store);
    fs::create_symlink("missing/store.reg", store);
    std::vector<std::size_t> questionsAtError;
    Application().ExceptionBox = [&](const QString& text) {
        errors << text;
        questionsAtError.push_back(prompts.asked.size());
    };

    // Cancel: the window stays, and nothing is reported yet.
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.Closed());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Model modified, save changes ?");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // No: asked first, then the failure once, then closed.
    prompts.answers = {plat::PromptAnswer::No};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.Closed());
    ASSERT_EQ(prompts.asked.size(), 2u);
    ASSERT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
    EXPECT_TRUE(errors[0].startsWith("Cannot write file")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("store.reg")) << errors[0].toStdString();
    EXPECT_EQ(questionsAtError, std::vector<std::size_t>{2});
    EXPECT_TRUE(fs::is_symlink(store));
}

TEST_F(MainWindowTest, PreferencesCancelPutsThePagesBack)
{
    TModelViewer& w = start();
    w.SetCenterPage(1);
    const orvik::TColor vertex = w.SkinPage->VertexColor();
    int sheet = -1;
    OnNextModal([&](QWidget* dlg) {
        sheet = w.OptionsDlg->PageControl->currentIndex();
        w.GeneralPage->SetGamma(7);
        w.GeneralPage->SetReopenLast(false);
        w.SkinPage->SetVertexColor(0x123456);
        w.ImpExpPage->SetMirror(!w.ImpExpPage->Mirror());
        dlg->findChild<QPushButton*>("CancelBtn")->click();
    });
    const bool mirror = w.ImpExpPage->Mirror();
    w.Preferences1->trigger();
    EXPECT_EQ(sheet, 2); // the skin editor's sheet
    EXPECT_EQ(w.GeneralPage->Gamma(), 0);
    EXPECT_FALSE(w.GeneralPage->ReopenLast()); // taken as left
    EXPECT_EQ(w.SkinPage->VertexColor(), vertex);
    EXPECT_EQ(w.ImpExpPage->Mirror(), !mirror); // acts at once
    EXPECT_EQ(hub().Gamma, 0);

    w.SetCenterPage(0);
    OnNextModal([&](QWidget* dlg) {
        sheet = w.OptionsDlg->PageControl->currentIndex();
        w.GeneralPage->SetGamma(3);
        w.SkinPage->SetLinesColor(0x00FF00);
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    w.Preferences1->trigger();
    EXPECT_EQ(sheet, 1);
    EXPECT_EQ(hub().Gamma, 3);
    TSkinViewOptionValues shown;
    SkinViewer->StoreOptions(shown);
    EXPECT_EQ(shown.LineColor, 0x00FF00u);
    hub().SetGamma(0);
}

TEST_F(MainWindowTest, StatusLineFollowsTheHub)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    hub().SetCurrentFrame(0);
    EXPECT_EQ(w.PanelText(0), QString("Frame:000  %1").arg(QString::fromStdString(hub().GetCurrentFrame()->GetName())));
    hub().SetCurrentVertex(5);
    EXPECT_EQ(w.PanelText(0), "Frame Vertex:005");
    EXPECT_EQ(w.PanelText(1), QString::fromStdString(hub().GetObjectName(int(hub().Model->Frames->VertexInfo(5).Owner))));
    hub().SetCurrentTriangle(7);
    EXPECT_EQ(w.PanelText(0), "Triangle:007");
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    const std::uint8_t colour = skin.Pixels(0, 0);
    int count = 0;
    for (int y = 0; y < skin.Height(); ++y)
        for (int x = 0; x < skin.Width(); ++x)
            count += skin.Pixels(x, y) == colour;
    hub().SetCurrentColor(colour);
    EXPECT_TRUE(w.PanelText(0).startsWith(QString("Pal Color:%1  R:").arg(Pad3(colour))));
    EXPECT_EQ(w.PanelText(1), QString("Count: %1").arg(count));
    hub().SetCurrentSkinVertex(3);
    EXPECT_TRUE(w.PanelText(0).startsWith("Skin Vertex:003  X:"));
    // Hints take the whole line while they last.
    Application().DoHint("Save the current model");
    EXPECT_TRUE(w.HintMode());
    EXPECT_EQ(w.StatusBar->currentMessage(), "Save the current model");
    Application().DoHint("");
    EXPECT_FALSE(w.HintMode());
}

TEST_F(MainWindowTest, StatusLineNamesTheFrameThatTakesTheDeletedScenesPlace)
{
    const fs::path sydney = temp.copyFixture("md2/sydney.md2");
    TModelViewer& w = start({QString::fromStdString(sydney.string())});
    ASSERT_NE(SceneViewer, nullptr);
    orvik::TMDLFrameList& frames = *hub().Model->Frames;
    ASSERT_GT(frames.SceneCount(), 2);
    // The second scene's first frame, then that scene deleted from the scene list's menu.
    const int first = frames.FirstFrameOfScene(1);
    hub().SetCurrentFrame(first);
    EXPECT_EQ(w.PanelText(0), QString("Frame:%1  %2").arg(Pad3(first), QString::fromStdString(frames.Frames(first)->GetName())));
    prompts.answers = {plat::PromptAnswer::Yes};
    SceneViewer->MenuItem(4)->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().CurrentFrameIndex, first);
    EXPECT_EQ(w.PanelText(0), QString("Frame:%1  %2").arg(Pad3(first), QString::fromStdString(frames.Frames(first)->GetName())));
    // Other texts stay as they are.
    hub().SetCurrentTriangle(7);
    const int scenes = frames.SceneCount();
    prompts.answers = {plat::PromptAnswer::Yes};
    SceneViewer->MenuItem(4)->trigger();
    ASSERT_EQ(frames.SceneCount(), scenes - 1);
    EXPECT_EQ(w.PanelText(0), "Triangle:007");
}

TEST_F(MainWindowTest, StatusLineColourFollowsTheSkinAndItsPalette)
{
    // A Quake II model's skins keep palettes of their own: one colour index, two colours.
    const fs::path sydney = temp.copyFixture("md2/sydney.md2");
    const fs::path faerie = temp.copyFixture("md2/faerie2.bmp");
    TModelViewer& w = start({QString::fromStdString(sydney.string())});
    ASSERT_FALSE(hub().Model->Properties->GlobalPalette);
    hub().SetCurrentSkin(0);
    hub().ImportSkinInsert(faerie.string(), false);
    ASSERT_EQ(hub().SkinCount(), 2);
    auto expected = [&] {
        const int index = hub().CurrentColor;
        orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
        const orvik::TColor c = skin.ColorMap().Palette().Colors(index);
        int count = 0;
        for (int y = 0; y < skin.Height(); ++y)
            for (int x = 0; x < skin.Width(); ++x)
                count += skin.Pixels(x, y) == index;
        return QString("Pal Color:%1  R:%2  G:%3  B:%4|Count: %5")
            .arg(Pad3(index), Pad3(orvik::GetRValue(c)), Pad3(orvik::GetGValue(c)), Pad3(orvik::GetBValue(c)))
            .arg(count);
    };
    auto shown = [&] { return w.PanelText(0) + "|" + w.PanelText(1); };
    hub().SetCurrentSkin(1);
    const int colour = hub().GetCurrentSkin()->Pixels(10, 10);
    hub().SetCurrentColor(colour);
    const QString onFaerie = expected();
    EXPECT_EQ(shown(), onFaerie);
    hub().SetCurrentSkin(0);
    ASSERT_NE(expected(), onFaerie);
    EXPECT_EQ(shown(), expected());
    // Other texts stay as they are.
    hub().SetCurrentTriangle(7);
    hub().SetCurrentSkin(1);
    EXPECT_EQ(w.PanelText(0), "Triangle:007");
}

TEST_F(MainWindowTest, DroppedPicturesBecomeSkinsAndMeshesFrames)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    orvik::TMDLBitmap& first = *hub().GetCurrentSkin();
    QImage pic(first.Width(), first.Height(), QImage::Format_RGB32);
    pic.fill(QColor(200, 30, 30));
    ASSERT_TRUE(pic.save(QString::fromStdString((temp / "a.bmp").string())));
    ASSERT_TRUE(pic.save(QString::fromStdString((temp / "c.jpg").string())));
    ASSERT_TRUE(pic.save(QString::fromStdString((temp / "d.bmp").string())));
    temp.copyFixture("picture/q2_colormap.pcx", "b.pcx");
    hub().ExportFrame((temp / "m.dxf").string());
    const int skins = hub().SkinCount();
    const int frames = hub().Model->Frames->FrameCount;
    QStringList files;
    for (const char* n : {"a.bmp", "b.pcx", "c.jpg", "d.bmp", "m.dxf"})
        files << QString::fromStdString((temp / n).string());
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    urls << QUrl("https://example.org/remote.bmp"); // not a local file: ignored
    mime->setUrls(urls);
    EXPECT_EQ(DroppedLocalFiles(mime), files);
    delete mime;
    AppWrapper()->FilesDropped(files, 10, 10); // as the window hands on a drop
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(hub().SkinCount(), skins + 3);
    EXPECT_EQ(hub().Model->Frames->FrameCount, frames + 1);

    // A native model among the files: only the model is loaded.
    const auto native = temp / "x.MDO";
    hub().ExportByFileName(native.string());
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.FilesDropped({files[0], QString::fromStdString(native.string())});
    EXPECT_EQ(w.FileDialogs->FileName(), native.string());
    EXPECT_EQ(w.ModelFile(), native.string());
}

// Drags files over the window and drops them at a point, as the window system hands a drop to
// the window: the window finds the control under the point and the one that takes drops.
bool DropFiles(QWidget* window, const QPoint& at, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QWindow* handle = window->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    // As the window system does: the move that follows an accepted enter starts accepted.
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QCoreApplication::sendEvent(handle, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

TEST_F(MainWindowTest, ModelsDroppedOnThePagesOpenAndADamagedOneIsRefused)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    const auto native = temp / "dropped.mdo";
    hub().ExportByFileName(native.string());
    const auto damaged = temp / "damaged.mdo";
    testsupport::writeText(damaged, "not a model");
    prompts.defaultAnswer = plat::PromptAnswer::No;
    const int triangles = hub().Model->Triangles->Count();
    // Every area hands them on, the frame editor's view too (it merged the model as an object).
    for (int area : {0, 1, 2, 3}) {
        QWidget* page = w.Area(area);
        ASSERT_NE(page, nullptr) << area;
        const QPoint at = page->mapTo(&w, page->rect().center());
        hub().NewModel();
        EXPECT_TRUE(DropFiles(&w, at, {QString::fromStdString(native.string())})) << area;
        EXPECT_EQ(w.FileDialogs->FileName(), native.string()) << area;
        EXPECT_EQ(hub().Model->Triangles->Count(), triangles) << area;
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // A picture dropped on the frame editor's view becomes a skin, as on the window.
    const int skins = hub().Model->Skins->SkinCount;
    const auto picture = temp.copyFixture("md2/sydney.bmp");
    EXPECT_TRUE(DropFiles(&w, w.Area(1)->mapTo(&w, w.Area(1)->rect().center()),
                          {QString::fromStdString(picture.string())}));
    EXPECT_EQ(hub().Model->Skins->SkinCount, skins + 1);
    EXPECT_EQ(hub().Model->Triangles->Count(), triangles);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // A damaged model is refused with a message, as the Open command refuses it, and leaves no
    // file name that a save could write over.
    DropFiles(&w, w.Area(3)->mapTo(&w, w.Area(3)->rect().center()), {QString::fromStdString(damaged.string())});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w.FileDialogs->FileName().empty());
    EXPECT_EQ(testsupport::readText(damaged), "not a model");
    errors.clear();
}

TEST_F(MainWindowTest, ViewMenuSwitchesAreasBarsAndMarksTheActivePages)
{
    TModelViewer& w = start();
    viewItem("Objects")->trigger();
    EXPECT_EQ(w.ActivePage(0), 1);
    EXPECT_TRUE(w.PageButtons[0][2]->isChecked());
    viewItem("Right Pages Hidden")->trigger();
    EXPECT_EQ(w.Area(2), nullptr);
    EXPECT_EQ(ToolBoxViewer, nullptr);
    w.PageButtons[2][3]->trigger(); // Motion Library
    EXPECT_EQ(w.ActivePage(2), 2);
    w.PageButtons[1][1]->trigger();
    EXPECT_EQ(w.ActivePage(1), 1);
    viewItem("Bottom Pages Hidden")->trigger();
    w.ViewMenuPopup();
    EXPECT_TRUE(viewItem("Objects")->isChecked());
    EXPECT_TRUE(viewItem("Motion Library")->isChecked());
    EXPECT_TRUE(viewItem("&Skin Texture Editor")->isChecked());
    EXPECT_TRUE(viewItem("Bottom Pages Hidden")->isChecked());
    EXPECT_TRUE(viewItem("Toolbar")->isChecked());
    w.Toolbar1->trigger();
    w.Statusbar1->trigger();
    EXPECT_FALSE(w.ToolBarVisible());
    EXPECT_FALSE(w.StatusBarVisible());
    w.ViewMenuPopup();
    EXPECT_FALSE(w.Toolbar1->isChecked());
    EXPECT_FALSE(w.Statusbar1->isChecked());
    EXPECT_FALSE(w.Plugins1->isVisible());
    // Full screen and back; the bounds written are those of the normal window.
    const QRect normal = w.geometry();
    w.FullScreen1->trigger();
    EXPECT_TRUE(w.FullScreen());
    w.WriteSettings();
    EXPECT_EQ(key().readInteger("Width", 0), normal.width());
    w.FullScreen1->trigger();
    EXPECT_FALSE(w.FullScreen());
}

TEST_F(MainWindowTest, UtilitiesCallTheHub)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    ASSERT_EQ(w.UtilityItems.size(), 10);
    EXPECT_FALSE(w.UtilityItems[7]->isEnabled());
    EXPECT_FALSE(w.UtilityItems[8]->isEnabled());
    prompts.defaultAnswer = plat::PromptAnswer::Yes;
    const int objects = hub().ObjectCount();
    w.UtilityItems[1]->trigger(); // Reconstruct Objects from Mesh
    w.UtilityItems[0]->trigger(); // Contstruct single Object for Mesh
    EXPECT_EQ(hub().ObjectCount(), 2);
    (void)objects;
    hub().SetModified(false);
    for (int i : {2, 3, 4, 5, 6, 9})
        w.UtilityItems[i]->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(hub().Modified);
}

TEST_F(MainWindowTest, CleanUpUtilitiesMarkTheModelSoClosingAsks)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    orvik::TMDL& model = *hub().Model;
    const int triangles = model.Triangles->Count();
    orvik::TMDLTriangle& t = (*model.Triangles)[triangles - 1];
    t.Vertices[1] = t.Vertices[0];
    hub().SetCurrentTriangle(triangles - 1);
    hub().SetModified(false);
    w.UtilityItems[9]->trigger(); // Remove Degenerate Triangles
    EXPECT_EQ(model.Triangles->Count(), triangles - 1);
    EXPECT_TRUE(hub().Modified);
    EXPECT_EQ(hub().CurrentTriangleIndex, -1);

    // The triangle's corner left unused is dangling now.
    const int vertices = model.Frames->ModelVertexCount();
    hub().SetModified(false);
    w.UtilityItems[6]->trigger(); // Remove Dangling Vertices
    EXPECT_LT(model.Frames->ModelVertexCount(), vertices);
    EXPECT_TRUE(hub().Modified);

    // Closing asks before the clean-up's result goes.
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Types into a numeric edit of a dialog as a user does: the old text selected, then replaced.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST_F(MainWindowTest, ModelPropertiesRefuseBadValuesAndTheSavedModelKeepsGoodOnes)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    hub().SetModified(false);
    // A width past the limit, then an eye position that is no number: each refused with a
    // message naming it, the dialog stays open with the text as typed, Cancel changes nothing.
    struct Bad { const char* edit; const char* text; const char* says; };
    const Bad bads[] = {{"WidthEdt", "5000", "Skin Width"}, {"HeightEdt", "0", "Skin Height"},
                        {"ZEdt", "-", "Eye Position Z"}};
    for (const Bad& b : bads) {
        QStringList messages;
        QString left;
        bool stillOpen = false;
        OnNextModal([&](QWidget* w1) {
            auto* dlg = qobject_cast<TModelPropEditDlg*>(w1);
            ASSERT_NE(dlg, nullptr);
            dlg->ShowMessage = [&](const QString& text) { messages << text; };
            auto* edit = dlg->findChild<QLineEdit*>(b.edit);
            ASSERT_NE(edit, nullptr);
            TypeInto(edit, b.text);
            dlg->OKBtn->setFocus(); // leaving the edit keeps the text as typed
            dlg->OKBtn->click();
            stillOpen = dlg->isVisible();
            left = edit->text();
            dlg->CancelBtn->click();
        });
        w.ModelProperties1->trigger();
        EXPECT_TRUE(stillOpen) << b.edit;
        ASSERT_EQ(messages.size(), 1) << b.edit;
        EXPECT_TRUE(messages[0].contains(b.says)) << messages[0].toStdString();
        EXPECT_EQ(left, b.text);
    }
    EXPECT_EQ(hub().GetCurrentSkin()->Width(), 128);
    EXPECT_FALSE(hub().Modified);

    // Good values on every page reach the model and come back from the saved file.
    OnNextModal([&](QWidget* w1) {
        auto* dlg = qobject_cast<TModelPropEditDlg*>(w1);
        ASSERT_NE(dlg, nullptr);
        TypeInto(dlg->WidthEdt, "63"); // rounded up to even
        TypeInto(dlg->HeightEdt, "32");
        TypeInto(dlg->XEdt, "1.5");
        TypeInto(dlg->YEdt, "-2");
        TypeInto(dlg->ZEdt, "24");
        dlg->CheckBox9->click(); // armor's frames start at random: now from the first
        dlg->NameBoxes[0]->click(); // Rocket Smoke Trail
        dlg->NumberBoxes[31]->click();
        dlg->OKBtn->setFocus();
        dlg->OKBtn->click();
    });
    w.ModelProperties1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(hub().Modified);
    for (const char* name : {"props.mdo", "props.mdl"}) {
        const fs::path file = temp / name;
        prompts.files = {file.string()};
        w.SaveModelAs1->trigger();
        prompts.answers = {plat::PromptAnswer::No};
        prompts.files = {file.string()};
        w.OpenModel1->trigger();
        ASSERT_TRUE(errors.isEmpty()) << name << ": " << errors.join("\n").toStdString();
        const orvik::TMDLProperties& p = *hub().Model->Properties;
        EXPECT_EQ(hub().GetCurrentSkin()->Width(), 64) << name;
        EXPECT_EQ(hub().GetCurrentSkin()->Height(), 32) << name;
        EXPECT_EQ(p.EyePosition[0], 1.5f) << name;
        EXPECT_EQ(p.EyePosition[1], -2.0f) << name;
        EXPECT_EQ(p.EyePosition[2], 24.0f) << name;
        EXPECT_EQ(p.SyncType, 0) << name;
        EXPECT_EQ(p.Flags, 0x80000000u | 8u | 1u) << name;
    }
}

TEST_F(MainWindowTest, DialogsOpenFromTheMenus)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    struct Case { QAction* action; const char* title; };
    const Case cases[] = {{w.MemoryUsage1, "Memory Usage"}, {w.About1, "About"}, {w.Plugins1, "Plugins"},
                          {w.ModelProperties1, "Model Properties"}, {w.ColormapEditor1, "Colormap"},
                          {w.FloatingPointSettings1, "Floating Point Settings"}};
    for (const Case& c : cases) {
        QString shown;
        OnNextModal([&](QWidget* dlg) {
            shown = dlg->windowTitle();
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        c.action->trigger();
        EXPECT_TRUE(shown.startsWith(c.title)) << shown.toStdString();
    }
    // The entity template is named after the last document.
    prompts.files = {(temp / "armor.QET").string()};
    w.WriteQET1->trigger();
    EXPECT_EQ(testsupport::readText(temp / "armor.QET").substr(0, 9), "[armor]\r\n");
    // Close Model: the command is off again.
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.CloseModel1->trigger();
    EXPECT_FALSE(w.WriteQET1->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(MainWindowTest, RecentModelsReopenFromTheFileMenu)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    prompts.defaultAnswer = plat::PromptAnswer::No;
    w.FileDialogs->New();
    QMenu* reopen = nullptr;
    for (QAction* a : w.FileMenu->actions())
        if (a->menu() && a->text() == "&Reopen Model")
            reopen = a->menu();
    ASSERT_NE(reopen, nullptr);
    ASSERT_FALSE(reopen->actions().isEmpty());
    EXPECT_TRUE(reopen->actions()[0]->text().startsWith("&1 "));
    reopen->actions()[0]->trigger();
    EXPECT_EQ(w.FileDialogs->FileName(), armor.string());
    EXPECT_GT(hub().Model->Frames->FrameCount, 0);
}

TEST_F(MainWindowTest, ExceptionsInCommandsAreShownNotThrown)
{
    TModelViewer& w = start();
    prompts.files = {(temp / "nothing.mdl").string()};
    EXPECT_NO_THROW(w.ImportObjects1->trigger());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(MainWindowTest, ArmorShowsWholeInTheFrameEditor)
{
    window = std::make_unique<TModelViewer>();
    TModelViewer& w = *window;
    w.SetPrompts(&prompts);
    w.Arguments = {QString::fromStdString(armor.string())};
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.StartupTriggerTimer();
    ASSERT_NE(FrameViewer, nullptr);
    QWidget* pane = FrameViewer->Panes[0];
    ASSERT_NE(pane, nullptr);
    QTest::qWait(400); // the frame editor's start-up timer and the first paints
    const QImage shot = w.grab().toImage();
    testsupport::saveScreenshot(&w, testsupport::screenshotDir() + "/mirel_armor.png");
    const QRect r(pane->mapTo(&w, QPoint(0, 0)), pane->size());
    ASSERT_GT(r.width(), 100);
    ASSERT_GT(r.height(), 100);
    const QImage img = shot.copy(r);
    // The background is the colour of the pane's corner; the model is what differs from it
    // in the middle of the pane, and it must not be cut by the pane's edges.
    // The ground plane is a black line and the view's name stands at the top left.
    const QRgb bg = img.pixel(img.width() - 3, 3);
    int model = 0, left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 30; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != bg && qGray(img.pixel(x, y)) > 0) {
                ++model;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(model, img.width() * img.height() / 50) << "too few model pixels";
    EXPECT_LT(model, img.width() * img.height() * 9 / 10);
    EXPECT_GT(right - left, img.width() / 5);
    EXPECT_GT(bottom - top, img.height() / 5);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, img.width() - 1);
    EXPECT_GT(top, 30);
    EXPECT_LT(bottom, img.height() - 1);
}

TEST_F(MainWindowTest, FrameAndTrackCommandsGoToTheSceneViewer)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    const int frames = hub().Model->Frames->FrameCount;
    const fs::path frame = temp / "one.dxf", scene = temp / "scene.dxf", all = temp / "all.dxf",
                   tracks = temp / "armor.jtr";
    struct Case { QAction* action; fs::path file; const char* caption; };
    const Case exports[] = {{w.ExportFrame1, frame, "Export Frame"}, {w.ExportScene1, scene, "Export Scene"},
                            {w.ExportAllFrames1, all, "Export All Frames"}, {w.ExportTracks1, tracks, ""}};
    for (const Case& c : exports) {
        prompts.files = {c.file.string()};
        c.action->trigger();
        EXPECT_TRUE(errors.isEmpty()) << c.caption << ": " << errors.join("\n").toStdString();
        if (*c.caption) {
            EXPECT_EQ(prompts.chooserCaptions.back(), c.caption);
        }
        // A scene or all frames may be written as numbered files.
        bool written = false;
        for (const auto& e : fs::directory_iterator(temp.path()))
            written = written || e.path().stem().string().rfind(c.file.stem().string(), 0) == 0;
        EXPECT_TRUE(written) << c.file;
    }
    prompts.files = {frame.string()};
    w.ImportFrames1->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(hub().Model->Frames->FrameCount, frames + 1);
    // The track file reaches the hub, which reports what does not match this model.
    prompts.files = {tracks.string()};
    const std::size_t before = prompts.chooserCaptions.size();
    w.ImportTracks1->trigger();
    EXPECT_EQ(prompts.chooserCaptions.size(), before + 1);
    EXPECT_LE(errors.size(), 1);
    // Without the left area the commands do nothing.
    w.SetLeftPage(-1);
    const std::size_t asked = prompts.chooserCaptions.size();
    w.ImportFrames1->trigger();
    w.ExportSkin1->trigger();
    EXPECT_EQ(prompts.chooserCaptions.size(), asked);
}

TEST_F(MainWindowTest, ImportFramesTakesSeveralFilesAsScenesInSequenceOrder)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    orvik::TMDLFrameList& frames = *hub().Model->Frames;
    const int before = frames.FrameCount, scenes = frames.SceneCount();
    // Three meshes told apart by one vertex.
    struct Mesh { const char* name; float x; };
    for (const Mesh& m : {Mesh{"walk1.lwo", 10}, Mesh{"walk2.lwo", 20}, Mesh{"run_01.lwo", 99}}) {
        hub().SetCurrentFrame(0);
        frames.Frames(0)->Vertex(2).x = m.x;
        hub().ExportFrame((temp / m.name).string());
    }
    auto path = [&](const char* n) { return (temp / n).string(); };

    prompts.fileLists = {{}}; // cancelled
    w.ImportFrames1->trigger();
    EXPECT_EQ(frames.FrameCount, before);
    EXPECT_EQ(prompts.chooserCaptions.back(), "Import Frames");

    prompts.fileLists = {{path("walk2.lwo"), path("run_01.lwo"), path("walk1.lwo")}};
    w.ImportFrames1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(frames.FrameCount, before + 3);
    EXPECT_EQ(frames.SceneCount(), scenes + 2);
    // One scene per sequence, the sequence in number order whatever order the files were chosen in.
    const float xs[3] = {99, 10, 20};
    const char* names[3] = {"01", "walk1", "walk2"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames.Frames(before + i)->GetName(), names[i]);
        EXPECT_FLOAT_EQ(frames.Frames(before + i)->Vertex(2).x, xs[i]);
    }
    EXPECT_EQ(frames.SceneFrameCount(scenes), 1);
    EXPECT_EQ(frames.SceneFrameCount(scenes + 1), 2);
    ASSERT_NE(SceneViewer, nullptr);
    EXPECT_EQ(SceneViewer->TreeView->topLevelItemCount(), frames.SceneCount());
    EXPECT_TRUE(hub().Modified);
}

TEST_F(MainWindowTest, SkinImportAndPasteAskWithTheImportOptionsDialog)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    ASSERT_NE(SkinGroupViewer, nullptr);
    w.ImpExpPage->SetAskImportOptions(true);
    w.ImpExpPage->SetReplaceSkins(false);
    w.ImpExpPage->SetCropSkins(true);
    // A small picture, far from the skin's size.
    const fs::path pic = temp / "red.bmp";
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(pic.string())));
    auto pixels = [&] {
        const orvik::TMDLBitmap& s = *hub().GetCurrentSkin();
        std::vector<std::uint8_t> out;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                out.push_back(s.Pixels(x, y));
        return out;
    };
    const int skins = hub().SkinCount();
    const std::vector<std::uint8_t> original = pixels();

    // Preset from the options; Cancel imports nothing.
    struct Shown { QString caption; int replace = -2, crop = -2; bool dontAsk = true; bool isDialog = false; };
    Shown shown;
    auto answer = [&](bool ok, int replace = 0, int crop = 0, bool dontAsk = false) {
        OnNextModal([&, ok, replace, crop, dontAsk](QWidget* w) {
            auto* dlg = qobject_cast<TSkinImportOptionsDlg*>(w);
            shown.isDialog = dlg != nullptr;
            if (!dlg) {
                w->close();
                return;
            }
            shown.caption = dlg->windowTitle();
            shown.replace = dlg->ReplaceInsertGrp->ItemIndex();
            shown.crop = dlg->CropStretchGrp->ItemIndex();
            shown.dontAsk = dlg->DontAskChk->isChecked();
            if (!ok) {
                QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
                return;
            }
            QTest::mouseClick(dlg->ReplaceInsertGrp->Buttons[replace], Qt::LeftButton);
            QTest::mouseClick(dlg->CropStretchGrp->Buttons[crop], Qt::LeftButton);
            if (dlg->DontAskChk->isChecked() != dontAsk)
                QTest::mouseClick(dlg->DontAskChk, Qt::LeftButton);
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        });
    };
    answer(false);
    prompts.files = {pic.string()};
    w.ImportSkin1->trigger();
    ASSERT_TRUE(shown.isDialog);
    EXPECT_EQ(shown.caption, "Import Options");
    EXPECT_EQ(shown.replace, 1);
    EXPECT_EQ(shown.crop, 0);
    EXPECT_FALSE(shown.dontAsk);
    EXPECT_EQ(hub().SkinCount(), skins);
    EXPECT_EQ(pixels(), original);
    EXPECT_TRUE(w.ImpExpPage->AskImportOptions());
    EXPECT_FALSE(w.ImpExpPage->ReplaceSkins());

    // OK: replace, stretched, and do not ask again, all three written back.
    answer(true, 0, 1, true);
    prompts.files = {pic.string()};
    w.ImportSkin1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(hub().SkinCount(), skins);
    const std::vector<std::uint8_t> now = pixels();
    EXPECT_NE(now, original);
    // Stretched: the picture's one colour covers the whole skin.
    EXPECT_EQ(std::count(now.begin(), now.end(), now[0]), std::ptrdiff_t(now.size()));
    EXPECT_TRUE(w.ImpExpPage->ReplaceSkins());
    EXPECT_FALSE(w.ImpExpPage->CropSkins());
    EXPECT_FALSE(w.ImpExpPage->AskImportOptions());

    // Pasting asks under its own caption; Cancel changes nothing and says nothing.
    w.ImpExpPage->SetAskImportOptions(true);
    QApplication::clipboard()->setImage(red);
    answer(false);
    prompts.asked.clear();
    SkinGroupViewer->MenuItem(3)->trigger();
    EXPECT_EQ(shown.caption, "Paste Options");
    EXPECT_EQ(shown.replace, 0);
    EXPECT_EQ(shown.crop, 1);
    EXPECT_FALSE(shown.dontAsk);
    EXPECT_EQ(hub().SkinCount(), skins);
    EXPECT_EQ(pixels(), now);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowTest, SkinsCopyCutAndPasteThroughTheSystemClipboard)
{
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    ASSERT_NE(SkinGroupViewer, nullptr);
    w.ImpExpPage->SetReplaceSkins(false);
    w.ImpExpPage->SetCropSkins(true);
    auto pixels = [&](int index) {
        const orvik::TMDLBitmap& s = *hub().Model->Skins->Skins(index);
        std::vector<std::uint8_t> out;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                out.push_back(s.Pixels(x, y));
        return out;
    };
    auto pasteOffered = [&] {
        emit SkinGroupViewer->SkinMenu->aboutToShow();
        return SkinGroupViewer->MenuItem(3)->isEnabled();
    };
    QApplication::clipboard()->clear();
    EXPECT_FALSE(pasteOffered());

    // Copy puts the skin on the clipboard for this and other programs.
    const int skins = hub().SkinCount();
    const std::vector<std::uint8_t> first = pixels(0);
    hub().SetCurrentSkin(0);
    SkinGroupViewer->MenuItem(2)->trigger();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.width(), hub().Model->Skins->SkinWidth);
    EXPECT_EQ(copied.height(), hub().Model->Skins->SkinHeight);
    ASSERT_TRUE(pasteOffered());

    // Cut takes the skin away; pasted as a new skin it comes back with every index as it was.
    prompts.answers = {plat::PromptAnswer::Yes};
    SkinGroupViewer->MenuItem(1)->trigger();
    ASSERT_EQ(hub().SkinCount(), skins - 1);
    // A new skin goes in after the current one.
    int added = hub().CurrentSkinIndex + 1;
    SkinGroupViewer->MenuItem(3)->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), skins);
    EXPECT_EQ(pixels(added), first);

    // A picture another program put there (with an alpha channel) is pasted too.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QApplication::clipboard()->setImage(red);
    ASSERT_TRUE(pasteOffered());
    added = hub().CurrentSkinIndex + 1;
    SkinGroupViewer->MenuItem(3)->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), skins + 1);
    const std::vector<std::uint8_t> pasted = pixels(added);
    EXPECT_NE(pasted, first);
    EXPECT_EQ(pasted[0], pasted[7]);
    const orvik::TColor red0 = hub().Model->Skins->Skins(added)->ColorMap().Palette().Colors(pasted[0]);
    EXPECT_GT(orvik::GetRValue(red0), 2 * orvik::GetGValue(red0));
    EXPECT_GT(orvik::GetRValue(red0), 2 * orvik::GetBValue(red0));
}

TEST_F(MainWindowTest, RemainingFileCommandsAndToolButtons)
{
    testsupport::writeText(temp / "prog" / "internet.ini", "[Links]\r\nNews=Mirel news|https://example.org/news\r\n");
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    // Help begins with the link items read beside the program.
    ASSERT_FALSE(w.HelpMenu->actions().isEmpty());
    EXPECT_EQ(w.HelpMenu->actions()[0]->text(), "Mirel news");
    EXPECT_EQ(w.HelpMenu->actions()[0]->statusTip(), "https://example.org/news");

    // Export Skin writes the current skin as a Windows bitmap.
    const fs::path bmp = temp / "skin.bmp";
    prompts.files = {bmp.string()};
    w.ExportSkin1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(testsupport::readText(bmp).substr(0, 2), "BM");
    EXPECT_FALSE(QImage(QString::fromStdString(bmp.string())).isNull());

    // Import Objects merges another model's objects.
    const int objects = hub().ObjectCount();
    const int vertices = hub().Model->Frames->ModelVertexCount();
    prompts.files = {armor.string()};
    prompts.defaultAnswer = plat::PromptAnswer::Yes;
    w.ImportObjects1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_GT(hub().ObjectCount(), objects);
    EXPECT_EQ(hub().Model->Frames->ModelVertexCount(), 2 * vertices);

    // The file bar: Save As and New.
    const fs::path native = temp / "tool.mdo";
    prompts.files = {native.string()};
    w.SaveAsBtn->trigger();
    EXPECT_TRUE(fs::exists(native));
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    prompts.asked.clear();
    w.NewBtn->trigger();
    EXPECT_TRUE(prompts.asked.empty()); // saved: no question
    EXPECT_EQ(w.windowTitle(), "Mirel");
    QString shown;
    OnNextModal([&](QWidget* dlg) {
        shown = dlg->windowTitle();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    w.ModelPropertiesBtn->trigger();
    EXPECT_TRUE(shown.startsWith("Model Properties")) << shown.toStdString();
}

TEST_F(MainWindowTest, FrameEditorHintsFollowTheMainWindow)
{
    key().writeBool("ShowHints", false);
    TModelViewer& w = start({QString::fromStdString(armor.string())});
    ASSERT_NE(FrameViewer, nullptr);
    EXPECT_FALSE(FrameViewer->ShowHint()); // made while the main window's hints were off
    ToolTipSpy stop(FrameViewer->StopBtn), layout(FrameViewer->ToolButton24);
    ToolTipSpy toolbox(ToolBoxViewer->ToolButton1);
    EXPECT_FALSE(stop.hover());
    EXPECT_FALSE(toolbox.hover());

    auto preferences = [&](bool hints) {
        OnNextModal([&, hints](QWidget* dlg) {
            w.GeneralPage->SetShowHints(hints);
            dlg->findChild<QPushButton*>("OKBtn")->click();
        });
        w.Preferences1->trigger();
    };
    preferences(true);
    EXPECT_TRUE(FrameViewer->ShowHint());
    EXPECT_TRUE(stop.hover());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Stop playing");
    EXPECT_TRUE(toolbox.hover());

    // The frame editor's own switch counts even while the main window's is on; a new
    // layout takes the main window's again.
    FrameViewer->SetShowHint(false);
    EXPECT_FALSE(layout.hover());
    EXPECT_TRUE(toolbox.hover());
    QTest::mouseClick(FrameViewer->ToolButton24, Qt::LeftButton);
    ASSERT_TRUE(LayoutModeSelectForm);
    QTest::mouseClick(LayoutModeSelectForm->Buttons[1], Qt::LeftButton);
    LayoutModeSelectForm->hide();
    QApplication::processEvents(); // the new layout is built once the click is over
    EXPECT_EQ(FrameViewer->Layout, 1);
    EXPECT_TRUE(FrameViewer->ShowHint());
    EXPECT_TRUE(layout.hover());

    preferences(false);
    EXPECT_FALSE(FrameViewer->ShowHint());
    EXPECT_FALSE(stop.hover());
    EXPECT_FALSE(layout.hover());
    EXPECT_FALSE(toolbox.hover());
    w.close();
    EXPECT_FALSE(key().readBool("ShowHints", true));
}
