// A modeller's road through the real main window: open a model from the command line, edit a
// vertex and the skin, import a skin picture, look at the preferences, save in every format,
// reopen each file and close with the save question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/MdlTxt.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/OptionsContainer.h"
#include "mirel/prog/views/SkinGroupView.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "orvik/hub/MDLEdit.h"
#include "platform/core/strings.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

// Returns a file's first four bytes as a string, which the checks below compare with the format's
// expected header, or an empty string when the file is shorter than four bytes, so a missing or
// truncated file fails the comparison.
std::string Magic(const fs::path& p)
{
    const auto bytes = testsupport::readBytes(p);
    return bytes.size() < 4 ? std::string() : std::string(bytes.begin(), bytes.begin() + 4);
}

// The parameter is a fixture path such as "mdl/armor.mdl". The fields are built in declaration
// order, so temp must come before the two ScopedEnv members whose values are derived from it.
class RoadTest : public ::testing::TestWithParam<const char*> {
protected:
    // The window's error boxes are turned into entries in errors, so each step can assert that
    // nothing went wrong without a modal box blocking the run.
    void SetUp() override
    {
        fs::create_directories(temp / "config");
        fs::create_directories(temp / "prog");
        CreateProgramPopups();
        Application().ExceptionBox = [this](const QString& text) { errors << text; };
        orvik::MDLEditor().NewModel(); // the hub outlives each window
    }
    // The window goes first, while errors and prompts still exist. The hub lives past the fixture,
    // so its prompts pointer is dropped before the fixture's prompts member is destroyed.
    void TearDown() override
    {
        window.reset();
        Application().ExceptionBox = nullptr;
        orvik::MDLEditor().SetPrompts(nullptr);
    }
    orvik::TMDLEditor& hub() { return orvik::MDLEditor(); }

    testsupport::TempDir temp;
    // Points XDG_CONFIG_HOME and SUITE_PROGRAM_DIR at the folders SetUp creates under temp, for as
    // long as the fixture lives.
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", (temp / "config").string()};
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", (temp / "prog").string()};
    // Scripted answers: files feeds the next file dialogs, answers feeds the next questions, and
    // asked records each question put.
    plat::ScriptedPrompts prompts;
    QStringList errors;
    std::unique_ptr<TModelViewer> window;
};

} // namespace

TEST_P(RoadTest, OpenEditSaveReopenClose)
{
    const std::string fixture = GetParam();
    const fs::path model = temp.copyFixture(fixture);
    // The extension picks the branches below: the md2 fixture has its own skin picture, and it
    // cannot be saved as Quake 1.
    const bool md2 = model.extension() == ".md2";
    // The picture lands in temp's root, the same folder as the copied model, and the skin import
    // reuses it later.
    if (md2)
        temp.copyFixture("md2/sydney.bmp");

    window = std::make_unique<TModelViewer>();
    TModelViewer& w = *window;
    w.SetPrompts(&prompts);
    // Given as the command line. StartupTriggerTimer below opens it directly, without waiting for
    // a timer.
    w.Arguments = {QString::fromStdString(model.string())};
    // Turned off so that opening the model does not stop on an options dialog.
    w.ImpExpPage->SetAskImportOptions(false);
    w.resize(1000, 700);
    w.show();
    // Waits until the window is really on screen, because playing, focus and key clicks need a
    // shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.StartupTriggerTimer();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Kept so that each reopened file can be checked against the original frame count.
    const int frames = hub().Model->Frames->FrameCount;
    const int vertices = hub().Model->Frames->ModelVertexCount();
    ASSERT_GT(frames, 0);
    ASSERT_GT(vertices, 0);
    EXPECT_EQ(w.ActivePage(1), 0); // the frame editor shows the model
    ASSERT_NE(FrameViewer, nullptr);
    ASSERT_GE(FrameViewer->PaneCount, 1);

    // Play the animation: the frame changes and the status line shows the frame rate.
    FrameViewer->PlayBtn->click();
    EXPECT_TRUE(FrameViewer->CurrentPane()->Playing());
    // Only a scene with more than one frame is checked for the " fps" status text. qWaitFor keeps
    // events running for up to 5000 ms while it polls.
    if (hub().CurrentSceneFrameCount() > 1) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.PanelText(1).endsWith(" fps"); }, 5000))
            << w.PanelText(1).toStdString();
    }
    FrameViewer->StopBtn->click();
    EXPECT_FALSE(FrameViewer->CurrentPane()->Playing());
    // Back to frame 0, so the vertex edit below changes frame 0, which is the frame the reopen
    // loop compares through Frames(0).
    hub().SetCurrentFrame(0);

    // Record the scene as an animated GIF through the snapshot menu.
    const fs::path gif = temp / "anim.gif";
    // The record action's save dialog takes this path from the scripted prompts.
    prompts.files = {gif.string()};
    QAction* record = nullptr;
    // The action is found by its menu text, so renaming the menu item makes the ASSERT below fail.
    for (QAction* a : FrameViewer->SnapShotMenu->actions())
        if (a->text() == "Record Animation to File...")
            record = a;
    ASSERT_NE(record, nullptr);
    record->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // "GIF8" is the start of every GIF header. Loading the file into a QImage then proves it
    // decodes.
    EXPECT_EQ(Magic(gif), "GIF8");
    QImage firstGifFrame(QString::fromStdString(gif.string()));
    EXPECT_FALSE(firstGifFrame.isNull());

    // The hidden rendering performance item shows the current pane's figures.
    QString rate;
    // Armed before the trigger, because trigger() runs the dialog's modal loop and returns only
    // after it closes. The 5 ms timer fires inside that loop.
    OnNextModal([&rate](QWidget* dlg) {
        rate = dlg->findChild<QLabel*>("FrameRateLbl")->text();
        dlg->findChild<QPushButton*>("OKBtn")->click();
    });
    w.RenderingPerformance1->trigger();
    EXPECT_TRUE(rate.endsWith("fps")) << rate.toStdString();

    // Move a vertex with the tool box.
    ASSERT_NE(ToolBoxViewer, nullptr);
    // Checked right after through CurrentTool, which must become the vertex tool.
    ToolBoxViewer->ToolButton2->click();
    EXPECT_EQ(hub().CurrentTool, orvik::ToolVertex);
    hub().SetCurrentVertex(0);
    // Called directly so the vertex edits reflect vertex 0 now, rather than after a timer.
    ToolBoxViewer->UpdateControlTimer();
    orvik::TMDLFrame& frame = *hub().GetCurrentFrame();
    const float x0 = frame.Vertex(0).x;
    TEditReal* xEdt = ToolBoxViewer->VertexEdits[0];
    ASSERT_TRUE(xEdt->isEnabled());
    // Key clicks need the window active and the edit focused. selectAll makes the typed text
    // replace the old value, and Return commits it. For example, x0 = 1.5 is typed as "5.500".
    w.activateWindow();
    xEdt->setFocus();
    xEdt->selectAll();
    QTest::keyClicks(xEdt, QString::number(double(x0) + 4.0, 'f', 3));
    QTest::keyClick(xEdt, Qt::Key_Return);
    // The 0.01 tolerance absorbs rounding to the three typed decimals.
    EXPECT_NEAR(frame.Vertex(0).x, x0 + 4.0f, 0.01);
    EXPECT_TRUE(w.SaveBtn->isEnabled());

    // Paint on the skin in the skin texture editor.
    w.PageButtons[1][1]->trigger();
    ASSERT_NE(SkinViewer, nullptr);
    ToolBoxViewer->ToolButton4->click(); // paint tools
    ToolBoxViewer->ToolButton8->click(); // pen
    EXPECT_EQ(hub().CurrentTool, orvik::ToolPen);
    // A one-pixel pen in palette index 251, so the count below can recognise painted pixels by
    // that index.
    hub().PenSize = 1;
    hub().SetCurrentColor(251);
    SkinViewer->SkinImage->SetZoom(100);
    // Lets the zoom change settle before the mouse events are sent.
    QCoreApplication::processEvents();
    QTest::mousePress(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(SkinViewer->SkinImage, QPoint(25, 5));
    QTest::mouseRelease(SkinViewer->SkinImage, Qt::LeftButton, {}, QPoint(25, 5));
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    int painted = 0;
    // The drag runs from x 5 to 25 on row 5. Counting columns 0 to 39 and asking for only 10 hits
    // leaves room for the mapping from widget to skin pixels.
    for (int x = 0; x < 40; ++x)
        painted += skin.Pixels(x, 5) == 251;
    EXPECT_GE(painted, 10);

    // Import a skin picture through the File menu.
    fs::path picture;
    if (md2) {
        picture = temp / "sydney.bmp";
    } else {
        // A flat picture the size of the current skin. Index 251 at (5,5) should no longer be
        // there once it replaces the skin.
        picture = temp / "skin.bmp";
        QImage img(skin.Width(), skin.Height(), QImage::Format_RGB32);
        img.fill(QColor(10, 200, 10));
        ASSERT_TRUE(img.save(QString::fromStdString(picture.string())));
    }
    w.PageButtons[0][3]->trigger(); // the skins page
    ASSERT_NE(SkinGroupViewer, nullptr);
    const int skins = hub().SkinCount();
    prompts.files = {picture.string()};
    w.ImportSkin1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The count stays the same because the import overwrites the current skin instead of adding
    // one.
    EXPECT_EQ(hub().SkinCount(), skins); // replaces the current skin
    EXPECT_NE(hub().GetCurrentSkin()->Pixels(5, 5), 251);

    // Preferences, cancelled.
    OnNextModal([](QWidget* dlg) { dlg->findChild<QPushButton*>("CancelBtn")->click(); });
    w.Preferences1->trigger();

    // Save in every format and reopen each.
    const struct { const char* name; const char* magic; } outs[] = {{"out.mdl", "IDPO"}, {"out.md2", "IDP2"},
                                                                  {"out.mdo", nullptr}};
    for (const auto& o : outs) {
        const fs::path file = temp / o.name;
        prompts.files = {file.string()};
        w.SaveModelAs1->trigger();
        // The refused save leaves exactly one error and no file behind. The error is cleared so
        // the next format starts clean, and the magic check is skipped.
        if (md2 && std::string(o.name) == "out.mdl") {
            // Quake 1 keeps one skin vertex per frame vertex; this model has more: refused whole.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains("cannot be saved as Quake 1")) << errors[0].toStdString();
            EXPECT_FALSE(fs::exists(file));
            errors.clear();
            continue;
        }
        ASSERT_TRUE(errors.isEmpty()) << o.name << ": " << errors.join("\n").toStdString();
        ASSERT_TRUE(fs::exists(file)) << o.name;
        if (o.magic) {
            EXPECT_EQ(Magic(file), o.magic);
        }
    }
    // Files that were never written, such as the refused Quake 1 save from sydney, are skipped.
    for (const auto& o : outs) {
        const fs::path file = temp / o.name;
        if (!fs::exists(file))
            continue;
        // A No is queued in case opening asks whether to save the current model.
        prompts.answers = {plat::PromptAnswer::No};
        prompts.files = {file.string()};
        w.OpenModel1->trigger();
        ASSERT_TRUE(errors.isEmpty()) << o.name << ": " << errors.join("\n").toStdString();
        EXPECT_EQ(w.FileDialogs->FileName(), file.string());
        EXPECT_EQ(hub().Model->Frames->FrameCount, frames) << o.name;
        // The tolerance is wider than in the edit check because the Quake formats store vertex
        // coordinates packed into bytes with a per-frame scale.
        EXPECT_NEAR(hub().Model->Frames->Frames(0)->Vertex(0).x, x0 + 4.0f, 0.5) << o.name;
    }
    // out.mdo is last in outs and is written for both fixtures, so the title shows its path.
    EXPECT_EQ(w.windowTitle(), QString("Mirel - %1").arg(QString::fromStdString((temp / "out.mdo").string())));

    // Close with the save question.
    hub().SetModified(true);
    prompts.asked.clear();
    prompts.answers = {plat::PromptAnswer::No};
    EXPECT_TRUE(w.close());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Model modified, save changes ?");
}

// Test names come from the parameter index: armor for the first value, sydney for the second.
INSTANTIATE_TEST_SUITE_P(Models, RoadTest, ::testing::Values("mdl/armor.mdl", "md2/sydney.md2"),
                         [](const auto& info) { return std::string(info.index == 0 ? "armor" : "sydney"); });

namespace {

// Saving through the main window's File menu.
class SaveRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp / "config");
        fs::create_directories(temp / "prog");
        CreateProgramPopups();
        Application().ExceptionBox = [this](const QString& text) { errors << text; };
        orvik::MDLEditor().NewModel();
    }
    void TearDown() override
    {
        window.reset();
        Application().ExceptionBox = nullptr;
        orvik::MDLEditor().SetPrompts(nullptr);
    }
    orvik::TMDLEditor& hub() { return orvik::MDLEditor(); }

    // It uses EXPECT rather than ASSERT because gtest's fatal assertions can only appear in
    // functions returning void.
    TModelViewer& open(const fs::path& model)
    {
        window = std::make_unique<TModelViewer>();
        TModelViewer& w = *window;
        w.SetPrompts(&prompts);
        w.Arguments = {QString::fromStdString(model.string())};
        w.ImpExpPage->SetAskImportOptions(false);
        w.resize(1000, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.StartupTriggerTimer();
        return w;
    }

    // The skin names the skin list shows, in order.
    QStringList listedSkinNames()
    {
        QStringList names;
        // Walks two levels, groups and then the skins inside each, reading column 0.
        auto* tree = SkinGroupViewer->TreeView;
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            for (int k = 0; k < tree->topLevelItem(g)->childCount(); ++k)
                names << tree->topLevelItem(g)->child(k)->text(0);
        return names;
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", (temp / "config").string()};
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", (temp / "prog").string()};
    plat::ScriptedPrompts prompts;
    QStringList errors;
    std::unique_ptr<TModelViewer> window;
};

} // namespace

TEST_F(SaveRoadTest, ASaveAsThatCannotWriteKeepsTheModelModified)
{
    TModelViewer& w = open(temp.copyFixture("mdl/armor.mdl"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const int frames = hub().Model->Frames->FrameCount;
    // Renaming the skin modifies the model, which enables the Save button.
    hub().SetCurrentSkinName("painted");
    ASSERT_TRUE(w.SaveBtn->isEnabled());

    // Into a folder that is not there, in the native format and as Quake II.
    for (const char* name : {"out.mdo", "out.md2"}) {
        errors.clear();
        // A folder that does not exist. Each attempt must leave exactly one error and must not
        // create the folder.
        prompts.files = {(temp / "missing" / name).string()};
        w.SaveModelAs1->trigger();
        ASSERT_EQ(errors.size(), 1) << name;
        EXPECT_TRUE(errors[0].startsWith("Could not write to file")) << errors[0].toStdString();
        // A failed write leaves the model modified, so the unsaved work is still guarded by the
        // save question.
        EXPECT_TRUE(hub().Modified) << name;
        EXPECT_TRUE(w.SaveBtn->isEnabled()) << name;
        EXPECT_FALSE(fs::exists(temp / "missing")) << name;
    }

    // New still asks, and Cancel keeps the model.
    prompts.asked.clear();
    // Cancel must abandon New and leave both the frames and the renamed skin in place.
    prompts.answers = {plat::PromptAnswer::Cancel};
    w.NewModel1->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Model modified, save changes ?");
    EXPECT_EQ(hub().Model->Frames->FrameCount, frames);
    EXPECT_EQ(hub().GetCurrentSkinName(), "painted");
}

TEST_F(SaveRoadTest, ARenderedSkinInsertedNewSavedAsQuakeTwoBesideAnotherModel)
{
    const fs::path folder = temp / "q2";
    fs::create_directories(folder);
    // The second argument places the copy in the q2 folder made above.
    const fs::path model = temp.copyFixture("md2/sydney.md2", "q2/sydney.md2");
    const fs::path picture = temp.copyFixture("md2/sydney.bmp");
    // Another model in the folder, whose skin picture is "sydney.pcx".
    std::vector<std::uint8_t> otherPicture;
    {
        // A separate editor, not the shared hub. It saves armor as other.md2 with a skin named
        // "sydney", which writes folder/sydney.pcx, the same file name the fixture's skin would
        // use.
        orvik::TMDLEditor other;
        other.ImportByFileName(testsupport::fixture("mdl/armor.mdl"));
        other.SetCurrentSkinName("sydney");
        other.ExportByFileName((folder / "other.md2").string());
        // The bytes are kept to prove below that this picture is never overwritten without
        // consent.
        otherPicture = testsupport::readBytes(folder / "sydney.pcx");
    }

    TModelViewer& w = open(model);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // The skin picture through File > Import Skin, into the current skin.
    w.PageButtons[0][3]->trigger(); // the skins page
    ASSERT_NE(SkinGroupViewer, nullptr);
    prompts.files = {picture.string()};
    w.ImportSkin1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), 1);
    EXPECT_EQ(hub().GetCurrentSkinName(), "sydney");

    // A rendered skin, inserted as a new one through the frame viewer's question.
    ASSERT_NE(FrameViewer, nullptr);
    w.PageButtons[1][0]->trigger();
    QTest::mouseClick(FrameViewer->Btn3, Qt::LeftButton);
    FrameViewer->CurrentPane()->repaint();
    QApplication::processEvents();
    // Insert is chosen in the dialog, so the rendered skin is added as a second skin instead of
    // replacing the current one.
    OnNextModal([](QWidget* dlg) {
        dlg->findChild<QRadioButton*>("InsertBtn")->setChecked(true);
        dlg->findChild<QPushButton*>("CloseBtn")->click();
    });
    QTest::mouseClick(FrameViewer->Btn2, Qt::LeftButton);
    ASSERT_EQ(hub().SkinCount(), 2);
    const std::string first = hub().Model->Skins->Skins(0)->Name, second = hub().Model->Skins->Skins(1)->Name;
    EXPECT_EQ(first, "sydney");
    // A name that differs even ignoring case gives the new skin a picture file of its own.
    EXPECT_NE(plat::lowerCase(second), plat::lowerCase(first));
    EXPECT_EQ(hub().CurrentSkinIndex, 1);
    EXPECT_EQ(listedSkinNames(), QStringList({QString::fromStdString(first), QString::fromStdString(second)}));

    // Saved beside the other model: its picture is replaced only when the user says so.
    const fs::path mine = folder / "mine.md2";
    prompts.asked.clear();
    // Saving beside other.md2 would overwrite sydney.pcx. One question naming that path is
    // expected, and No must leave the other model's bytes unchanged.
    prompts.answers = {plat::PromptAnswer::No};
    prompts.files = {mine.string()};
    w.SaveModelAs1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].text.find((folder / "sydney.pcx").string()), std::string::npos)
        << prompts.asked[0].text;
    EXPECT_EQ(testsupport::readBytes(folder / "sydney.pcx"), otherPicture);
    // The new skin is written under its own name whatever the answer was.
    const fs::path rendered = folder / (second + ".pcx");
    ASSERT_TRUE(fs::exists(rendered));
    const orvik::TMDLBitmap& renderedSkin = *hub().Model->Skins->Skins(1);
    // A copy of the rendered skin's pixels, compared with the skin read back after reopening.
    const std::vector<std::uint8_t> renderedPixels(renderedSkin.Bitmap->Bits(),
                                                   renderedSkin.Bitmap->Bits() + renderedSkin.Bitmap->BitsSize());

    // Both reopen with their own skins.
    prompts.answers = {plat::PromptAnswer::No};
    prompts.files = {(folder / "other.md2").string()};
    w.OpenModel1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Opening the other model still finds its untouched picture.
    EXPECT_EQ(testsupport::readBytes(folder / "sydney.pcx"), otherPicture);
    prompts.answers = {plat::PromptAnswer::No};
    prompts.files = {mine.string()};
    w.OpenModel1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), 2);
    // The second skin must come back byte for byte from its own picture file.
    const orvik::TMDLBitmap& back = *hub().Model->Skins->Skins(1);
    EXPECT_EQ(std::vector<std::uint8_t>(back.Bitmap->Bits(), back.Bitmap->Bits() + back.Bitmap->BitsSize()),
              renderedPixels);
}

TEST_F(SaveRoadTest, DuplicatedSkinsKeepTheirOwnPicturesThroughAQuakeTwoSave)
{
    TModelViewer& w = open(temp.copyFixture("mdl/armor.mdl"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    w.PageButtons[0][3]->trigger(); // the skins page
    ASSERT_NE(SkinGroupViewer, nullptr);
    auto* tree = SkinGroupViewer->TreeView;
    // The armor fixture lists three groups. The first is selected so that Duplicate 2x acts on it.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    tree->setCurrentItem(tree->topLevelItem(0));

    // Skin list > Duplicate > Duplicate 2x.
    QAction* twice = SkinGroupViewer->MenuItem(-2);
    ASSERT_NE(twice, nullptr);
    twice->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), 5);
    // The two copies take the next free names, skin3 and skin4, and are listed right after their
    // source, skin0.
    EXPECT_EQ(listedSkinNames(), QStringList({"skin0", "skin3", "skin4", "skin1", "skin2"}));
    EXPECT_TRUE(w.SaveBtn->isEnabled());

    // Each skin painted apart, saved as Quake II through Save As and opened again.
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 5; ++i) {
        orvik::TMDLBitmap& skin = *hub().Model->Skins->Skins(i);
        // A distinct first pixel per skin, so a save that gave duplicates one shared picture file
        // would fail the comparison after reopening.
        skin.Bitmap->Rows(0)[0] = std::uint8_t(20 + i);
        pictures.emplace_back(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize());
    }
    const fs::path saved = temp / "armor.md2";
    prompts.files = {saved.string()};
    w.SaveModelAs1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Each of the five skins must have its own picture file beside the saved model.
    for (const char* name : {"skin0.pcx", "skin1.pcx", "skin2.pcx", "skin3.pcx", "skin4.pcx"})
        EXPECT_TRUE(fs::exists(temp / name)) << name;
    prompts.answers = {plat::PromptAnswer::No};
    prompts.files = {saved.string()};
    w.OpenModel1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(hub().SkinCount(), 5);
    // Each reopened skin must match the bytes recorded before saving, at the same index.
    for (int i = 0; i < 5; ++i) {
        const orvik::TMDLBitmap& skin = *hub().Model->Skins->Skins(i);
        EXPECT_EQ(std::vector<std::uint8_t>(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize()),
                  pictures[std::size_t(i)])
            << i;
    }
}
