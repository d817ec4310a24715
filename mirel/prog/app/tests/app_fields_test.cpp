// The main window as a modeller meets it: numbers typed into its dialogs and tool box, the
// playback rate, the Help links, the middle button for the Alt+click tools, and the messages
// and looks of its boxes, choosers and drop-downs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QToolButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/ui/qt/mdlcursors.h"
#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/views/FrameView.h"
#include "mirel/prog/views/MdlTxt.h"
#include "mirel/prog/views/ModelLibView.h"
#include "mirel/prog/views/ModelPropEditDialog.h"
#include "mirel/prog/views/SkinView.h"
#include "mirel/prog/views/ToolBoxView.h"
#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/app/tests/app_test_support.h"
#include "testsupport/testsupport.h"

using namespace mirel;
namespace fs = std::filesystem;

namespace {

// Replaces the text of a numeric edit as a user does: focus, select all, type.
void TypeOver(QLineEdit* edit, const QString& text)
{
    // The focus is set first so the keys reach this edit, and all text is selected so the typing
    // replaces the old text instead of adding to it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// open passes the model path as the window's only argument, sizes and shows the window, waits
// until it is exposed, and then calls StartupTriggerTimer directly instead of waiting for the
// timer.
class FieldsTest : public ModelWindowFixture<> {
protected:
    TModelViewer& open(const fs::path& model)
    {
        make({QString::fromStdString(model.string())}).resize(1000, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->StartupTriggerTimer();
        return *window;
    }
};

TEST_F(FieldsTest, ModelPropertiesCheckWhatEveryFieldHoldsAtOkWhateverHasTheFocus)
{
    TModelViewer& w = open(armor);
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    const int width = skin.Width(), height = skin.Height();
    const float eyeX = hub().Model->Properties->EyePosition[0];
    // Modified is cleared, so the last check shows that only the accepted OK marks the model as
    // changed.
    hub().SetModified(false);

    // Width 99999 and Height 0, OK; dismiss; OK again; Width 300, a click into Height, OK:
    // every OK is refused, naming the field, and the skins keep their size.
    QStringList messages;
    // This records what Height shows after a click into it, proving that the focus change did not
    // rewrite the typed 0.
    QStringList heightShown;
    bool stillOpen = false;
    // The handler runs when the properties dialog opens modally from the menu action below;
    // ShowMessage is replaced so that refusals are collected instead of shown in boxes.
    OnNextModal([&](QWidget* w1) {
        auto* dlg = qobject_cast<TModelPropEditDlg*>(w1);
        ASSERT_NE(dlg, nullptr);
        dlg->ShowMessage = [&](const QString& text) { messages << text; };
        dlg->PageControl2->setCurrentIndex(2);
        TypeOver(dlg->WidthEdt, "99999");
        TypeOver(dlg->HeightEdt, "0");
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        // With both fields invalid, each OK names only Skin Width, the first bad field. Height is
        // named only once Width holds 300, which gives three messages in all.
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        TypeOver(dlg->WidthEdt, "300");
        QTest::mouseClick(dlg->HeightEdt, Qt::LeftButton);
        dlg->HeightEdt->setFocus();
        heightShown << dlg->HeightEdt->text();
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        // The dialog must still be open after a refused OK; Cancel then closes it without changes.
        stillOpen = dlg->isVisible();
        dlg->CancelBtn->click();
    });
    w.ModelProperties1->trigger();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 3) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].startsWith("Skin Width must be a whole number from 2 to 3072")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith("Skin Width")) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].startsWith("Skin Height must be a whole number from 1 to 512")) << messages[2].toStdString();
    EXPECT_EQ(heightShown, QStringList{"0"});
    EXPECT_EQ(skin.Width(), width);
    EXPECT_EQ(skin.Height(), height);
    EXPECT_FALSE(hub().Modified);

    // The eye position: past the games' world, or past what a 32-bit float holds, is refused.
    for (const char* typed : {"1E40", "-9000", "8192.5"}) {
        messages.clear();
        OnNextModal([&](QWidget* w1) {
            auto* dlg = qobject_cast<TModelPropEditDlg*>(w1);
            ASSERT_NE(dlg, nullptr);
            dlg->ShowMessage = [&](const QString& text) { messages << text; };
            TypeOver(dlg->XEdt, typed);
            dlg->OKBtn->setFocus(); // leaving the edit changes nothing of what OK checks
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
            dlg->CancelBtn->click();
        });
        w.ModelProperties1->trigger();
        ASSERT_EQ(messages.size(), 1) << typed;
        EXPECT_EQ(messages[0], "Eye Position X must be a number from -8192 to 8192.") << typed;
        EXPECT_EQ(hub().Model->Properties->EyePosition[0], eyeX) << typed;
    }

    // The limits themselves are taken.
    OnNextModal([&](QWidget* w1) {
        auto* dlg = qobject_cast<TModelPropEditDlg*>(w1);
        ASSERT_NE(dlg, nullptr);
        dlg->ShowMessage = [&](const QString& text) { messages << text; };
        TypeOver(dlg->XEdt, "-8192");
        TypeOver(dlg->WidthEdt, "3072");
        TypeOver(dlg->HeightEdt, "512");
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    messages.clear();
    w.ModelProperties1->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(hub().Model->Properties->EyePosition[0], -8192.0f);
    EXPECT_EQ(hub().GetCurrentSkin()->Width(), 3072);
    EXPECT_EQ(hub().GetCurrentSkin()->Height(), 512);
    EXPECT_TRUE(hub().Modified);
}

TEST_F(FieldsTest, VertexEditsRefuseCoordinatesPastTheGamesWorld)
{
    TModelViewer& w = open(armor);
    ASSERT_NE(ToolBoxViewer, nullptr);
    // Chooses the vertex tool, so the tool box shows the per-axis vertex edits.
    ToolBoxViewer->ToolButton2->click();
    hub().SetCurrentVertex(0);
    // Called directly, so the edits show vertex 0 now instead of after the timer fires.
    ToolBoxViewer->UpdateControlTimer();
    hub().SetModified(false);
    orvik::TMDLFrame& frame = *hub().GetCurrentFrame();
    const orvik::TMDLFrameVertex before = frame.Vertex(0);
    w.activateWindow();
    struct Case { int axis; const char* typed; };
    // One case for each axis: 1e30, -8193 and 9E3 (9000) are all outside ±8192.
    for (const Case& c : {Case{0, "1e30"}, Case{1, "-8193"}, Case{2, "9E3"}}) {
        errors.clear();
        TEditReal* edit = ToolBoxViewer->VertexEdits[std::size_t(c.axis)];
        TypeOver(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(errors.size(), 1) << c.typed;
        // "XYZ"[axis] picks the axis letter that the message names.
        EXPECT_EQ(errors[0], QString("Vertex %1 must be a number from -8192 to 8192.").arg(QChar("XYZ"[c.axis])));
        EXPECT_EQ(frame.Vertex(0).x, before.x) << c.typed;
        EXPECT_EQ(frame.Vertex(0).y, before.y) << c.typed;
        EXPECT_EQ(frame.Vertex(0).z, before.z) << c.typed;
        EXPECT_FALSE(hub().Modified) << c.typed;
        // The edit shows the vertex again.
        QTest::qWait(30);
        EXPECT_EQ(edit->Value(), ToolBoxViewer->VertexEdits[std::size_t(c.axis)]->Value());
        EXPECT_NEAR(double(edit->Value()), double(c.axis == 0 ? before.x : c.axis == 1 ? before.y : before.z), 0.01);
    }
    // A coordinate inside the world moves the vertex.
    errors.clear();
    // 8192 is exactly the limit, so it is accepted and moves the vertex.
    TypeOver(ToolBoxViewer->VertexEdits[0], "8192");
    QTest::keyClick(ToolBoxViewer->VertexEdits[0], Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_NEAR(frame.Vertex(0).x, 8192.0f, 0.01);
    EXPECT_TRUE(hub().Modified);
}

// A Relative edit moves every selected vertex by the same step: each of them is held to the
// games' world, not only the one the edits show.
TEST_F(FieldsTest, RelativeVertexEditRefusesAStepThatTakesAnySelectedVertexPastTheWorld)
{
    TModelViewer& w = open(armor);
    ToolBoxViewer->ToolButton2->click();
    orvik::TMDLFrame& frame = *hub().GetCurrentFrame();
    orvik::TMDLFrameList& frames = *hub().Model->Frames;
    // Vertex 1 is placed near the lower edge. A step of −200 would take it to −8300, past −8192,
    // while a step of −50 gives −8150 and stays inside.
    frame.Vertex(1).z = -8100;
    frames.VertexInfo(0).Selected = 1;
    frames.VertexInfo(1).Selected = 1;
    hub().SetCurrentVertex(0);
    ToolBoxViewer->UpdateControlTimer();
    hub().SetModified(false);
    const float z0 = frame.Vertex(0).z;
    w.activateWindow();
    TEditReal* edit = ToolBoxViewer->VertexEdits[2];
    // In Relative mode, typing z0 − 200 into vertex 0's Z edit asks for a step of −200 for every
    // selected vertex; the value is written with two decimals.
    TypeOver(edit, QString::number(double(z0) - 200, 'f', 2));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1);
    // The message names vertex 1, the one that would leave the world, even though the edits show
    // vertex 0.
    EXPECT_EQ(errors[0], "Vertex Z would move selected vertex 1 past -8192 to 8192: nothing was moved");
    EXPECT_EQ(frame.Vertex(0).z, z0);
    EXPECT_EQ(frame.Vertex(1).z, -8100);
    EXPECT_FALSE(hub().Modified);
    QTest::qWait(30);
    EXPECT_NEAR(double(edit->Value()), double(z0), 0.01);

    // A step that keeps both inside moves both.
    errors.clear();
    TypeOver(edit, QString::number(double(z0) - 50, 'f', 2));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // −8100 − 50 = −8150; the tolerance covers the two-decimal rounding of z0 in the typed text.
    EXPECT_NEAR(frame.Vertex(1).z, -8150, 0.02);
    EXPECT_TRUE(hub().Modified);
}

// The object's move, rotate and scale edits refuse what no pose should hold (1e30 put the model
// out of every pane, 1e39 made every vertex infinite and every save refused).
TEST_F(FieldsTest, ObjectChannelEditsRefuseValuesPastWhatTheyHold)
{
    TModelViewer& w = open(armor);
    hub().SetCurrentTool(6);
    orvik::TMDLMesh* mesh = hub().GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    ToolBoxViewer->UpdateControlTimer();
    hub().SetModified(false);
    orvik::TMDLFrame& frame = *hub().GetCurrentFrame();
    // Every coordinate of the frame is flattened to x, y, z triples, so each refused edit can be
    // checked against the whole frame.
    std::vector<float> vertices;
    for (int v = 0; v < frame.VertexCount(); ++v)
        vertices.insert(vertices.end(), {frame.Vertex(v).x, frame.Vertex(v).y, frame.Vertex(v).z});
    float channels[9];
    for (int c = 0; c < 9; ++c)
        channels[c] = mesh->Channel(c);
    w.activateWindow();
    struct Case {
        int channel;
        const char* typed;
        const char* message;
    };
    // By the messages, channels 0–2 are MX, MY and MZ, 4 is RY and 7 is SY. Move and rotate are
    // held to ±8192 and scale to ±20; 1e39 also lies past the float range.
    for (const Case& c : {Case{0, "1e30", "MX must be a number from -8192 to 8192."},
                          Case{2, "1e39", "MZ must be a number from -8192 to 8192."},
                          Case{1, "-8193", "MY must be a number from -8192 to 8192."},
                          Case{4, "99999", "RY must be a number from -8192 to 8192."},
                          Case{7, "1e39", "SY must be a number from -20 to 20."}}) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        QLineEdit* edit = ToolBoxViewer->ChannelEdits[std::size_t(c.channel)];
        TypeOver(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], c.message);
        // A refused edit must leave all nine channels, not only the one edited, exactly as they
        // were.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(mesh->Channel(k), channels[k]) << k;
        std::vector<float> now;
        for (int v = 0; v < frame.VertexCount(); ++v)
            now.insert(now.end(), {frame.Vertex(v).x, frame.Vertex(v).y, frame.Vertex(v).z});
        EXPECT_EQ(now, vertices);
        EXPECT_FALSE(hub().Modified);
    }
    // A value inside moves the object.
    errors.clear();
    // 8000 is inside the limit, so the object moves.
    TypeOver(ToolBoxViewer->ChannelEdits[0], "8000");
    QTest::keyClick(ToolBoxViewer->ChannelEdits[0], Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_NEAR(mesh->Channel(0), 8000, 0.01);
    EXPECT_TRUE(hub().Modified);
}

// The status line tells of the model open: another one opening takes the frame shown away.
TEST_F(FieldsTest, StatusLineFrameTextClearsWhenAnotherModelOpens)
{
    TModelViewer& w = open(armor);
    hub().SetCurrentFrame(0);
    ASSERT_TRUE(w.PanelText(0).startsWith("Frame:000")) << w.PanelText(0).toStdString();
    const QString armorFrame = w.PanelText(0);
    const auto other = temp.copyFixture("md2/sydney.md2");
    // This answers No when asked to save the open model before the other one loads.
    prompts.defaultAnswer = plat::PromptAnswer::No; // the Quake model is not saved
    w.FileDialogs->Load(other.string());
    ASSERT_EQ(w.FileDialogs->FileName(), other.string());
    EXPECT_NE(w.PanelText(0), armorFrame);
    // mid(11) skips the first eleven characters, the start of the status text, and checks that the
    // rest of the old frame text does not appear in the new one.
    EXPECT_FALSE(w.PanelText(0).contains(armorFrame.mid(11))) << w.PanelText(0).toStdString();
}

TEST_F(FieldsTest, PlaybackShowsTheFramesPerSecondShownAndAskedFor)
{
    // A model with more than one frame, so playback really advances.
    TModelViewer& w = open(temp.copyFixture("md2/faerie.md2"));
    ASSERT_NE(FrameViewer, nullptr);
    ASSERT_GT(hub().CurrentSceneFrameCount(), 1);
    const int asked = FrameViewer->CurrentPane()->FrameRate;
    FrameViewer->PlayBtn->click();
    // This matches a shown rate with no leading zero, then a slash, the asked rate and " fps", for
    // example "9/10 fps" when 10 is asked for.
    const QRegularExpression rate(QString("^[1-9][0-9]*/%1 fps$").arg(asked));
    // The status is polled for up to five seconds, because the rate appears only after playback
    // has run for a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rate.match(w.PanelText(1)).hasMatch(); }, 5000))
        << w.PanelText(1).toStdString();
    FrameViewer->StopBtn->click();
}

TEST_F(FieldsTest, HelpMenuListsTheLinksInstalledBesideTheProgram)
{
    // The program folder as built, with what the build put beside the program.
    testsupport::ScopedEnv realProgram{"SUITE_PROGRAM_DIR", SUITE_BIN_DIR};
    ASSERT_TRUE(fs::is_regular_file(fs::path(SUITE_BIN_DIR) / "internet.ini"));
    TModelViewer& w = open(armor);
    const QList<QAction*> items = w.HelpMenu->actions();
    ASSERT_GE(items.size(), 3);
    // The first two entries come from internet.ini, in its order, with each link as the status
    // tip; a separator follows them.
    EXPECT_EQ(items[0]->text(), "Thimbrel WebSite");
    EXPECT_EQ(items[0]->statusTip(), "https://www.thimbrel.example/");
    EXPECT_EQ(items[1]->text(), "Corbane WebSite");
    EXPECT_EQ(items[1]->statusTip(), "https://www.corbane.example/");
    EXPECT_TRUE(items[2]->isSeparator());
}

TEST_F(FieldsTest, MiddleButtonStandsForAltWithTheLeftButton)
{
    open(armor);
    ASSERT_NE(FrameViewer, nullptr);
    TMDLFramePaintBox* pane = FrameViewer->CurrentPane();
    ASSERT_NE(pane, nullptr);
    ToolBoxViewer->ToolButton2->click(); // vertex tool
    ASSERT_EQ(hub().CurrentTool, orvik::ToolVertex);
    QApplication::processEvents();
    // Over empty space, Alt+click adds a vertex; so does a middle click.
    const QPoint corner(8, 8);
    const int vertices = hub().Model->Frames->ModelVertexCount();
    QTest::mouseClick(pane, Qt::MiddleButton, {}, corner);
    EXPECT_EQ(hub().Model->Frames->ModelVertexCount(), vertices + 1);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::AltModifier, corner);
    EXPECT_EQ(hub().Model->Frames->ModelVertexCount(), vertices + 2);
    // A plain left click over empty space adds none.
    QTest::mouseClick(pane, Qt::LeftButton, {}, corner);
    EXPECT_EQ(hub().Model->Frames->ModelVertexCount(), vertices + 2);

    // On the skin texture surface the dropper's Alt+click replaces a colour everywhere: a middle
    // click does the same.
    window->PageButtons[1][1]->trigger();
    ASSERT_NE(SkinViewer, nullptr);
    ToolBoxViewer->ToolButton4->click();
    ToolBoxViewer->ToolButton9->click(); // dropper
    ASSERT_EQ(hub().CurrentTool, orvik::ToolDropper);
    SkinViewer->SkinImage->SetZoom(100);
    QApplication::processEvents();
    orvik::TMDLBitmap& skin = *hub().GetCurrentSkin();
    const std::uint8_t old = skin.Pixels(5, 5);
    // The replacement is 251, or 250 when the pixel already holds 251, so it always differs from
    // old.
    const std::uint8_t replacement = old == 251 ? 250 : 251;
    hub().SetCurrentColor(replacement);
    QTest::mouseClick(SkinViewer->SkinImage, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(skin.Pixels(5, 5), replacement);
    // No pixel may keep the old index: a middle click replaces the colour across the whole skin,
    // not only under the cursor.
    for (int y = 0; y < skin.Height(); ++y)
        for (int x = 0; x < skin.Width(); ++x)
            ASSERT_NE(skin.Pixels(x, y), old) << x << "," << y;
}

TEST_F(FieldsTest, QuakeOneSaveSaysWhyItIsRefused)
{
    // This fixture has a different number of skin vertices and frame vertices, which is the
    // condition the refusal below names.
    const fs::path md2 = temp.copyFixture("md2/faerie.md2");
    TModelViewer& w = open(md2);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const int skinVertices = hub().Model->SkinVertices->Count();
    const int frameVertices = hub().Model->Frames->VertexCount();
    ASSERT_NE(skinVertices, frameVertices);
    const fs::path out = temp / "faerie.mdl";
    // The scripted chooser answers the save dialog with this path.
    prompts.files = {out.string()};
    w.SaveModelAs1->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QString("Model cannot be saved as Quake 1 file: it has %1 skin vertices and %2 frame "
                                 "vertices, and a Quake 1 model keeps one skin vertex for each frame vertex")
                             .arg(skinVertices)
                             .arg(frameVertices));
    // A refused save must leave no file behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(FieldsTest, MeshWithoutFacesIsRefusedWithAMessage)
{
    // Lines only, no entities, no entities section, a polyface mesh of vertices only: nothing
    // to make triangles of, and the open document stays.
    const char* dxfs[] = {"0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n0.0\r\n20\r\n0.0\r\n"
                          "30\r\n0.0\r\n11\r\n10.0\r\n21\r\n10.0\r\n31\r\n0.0\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n",
                          "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n", "0\r\nEOF\r\n",
                          "0\r\nSECTION\r\n2\r\nHEADER\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n",
                          "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n70\r\n64\r\n0\r\nVERTEX\r\n10\r\n1.0\r\n20\r\n2.0\r\n30\r\n3.0\r\n70\r\n192\r\n0\r\nSEQEND\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n"};
    TModelViewer& w = open(armor);
    // Each case rewrites the same file, clears the collected errors and Modified, and opens the
    // file through the scripted chooser.
    for (const char* text : dxfs) {
        const fs::path dxf = temp / "lines.dxf";
        testsupport::writeText(dxf, text);
        errors.clear();
        hub().SetModified(false);
        prompts.files = {dxf.string()};
        w.OpenModel1->trigger();
        ASSERT_EQ(errors.size(), 1) << text;
        EXPECT_TRUE(errors[0].startsWith("No triangles found in file")) << errors[0].toStdString();
    }
}

TEST_F(FieldsTest, FolderBrowserGreysChooseForATypedFolderThatDoesNotExist)
{
    // The folder "monsters" exists; "nosuchfolder", typed later, does not.
    fs::create_directories(temp / "library" / "monsters");
    TModelViewer& w = open(armor);
    w.PageButtons[2][1]->trigger();
    auto* library = w.findChild<TModelLibViewer*>();
    ASSERT_NE(library, nullptr);
    bool missingGrey = false, existingLive = false;
    OnNextModal([&](QWidget* w1) {
        auto* dlg = qobject_cast<QFileDialog*>(w1);
        ASSERT_NE(dlg, nullptr);
        dlg->setDirectory(QString::fromStdString((temp / "library").string()));
        QApplication::processEvents();
        // Finds the name field by its object name, which requires the widget-based file dialog.
        auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
        auto* box = dlg->findChild<QDialogButtonBox*>();
        ASSERT_NE(name, nullptr);
        ASSERT_NE(box, nullptr);
        // The choose button is the one with AcceptRole, whatever its caption.
        QAbstractButton* choose = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                choose = b;
        ASSERT_NE(choose, nullptr);
        name->setFocus();
        QTest::keyClicks(name, "nosuchfolder");
        // The button's state is polled for up to two seconds, because the dialog updates it only
        // after the typing is processed.
        missingGrey = QTest::qWaitFor([&] { return !choose->isEnabled(); }, 2000);
        // The text is selected first, so "monsters" replaces "nosuchfolder" instead of being added
        // to it.
        name->selectAll();
        QTest::keyClicks(name, "monsters");
        existingLive = QTest::qWaitFor([&] { return choose->isEnabled(); }, 2000);
        dlg->reject();
    });
    library->FolderBtn->click();
    EXPECT_TRUE(missingGrey);
    EXPECT_TRUE(existingLive);
}

TEST_F(FieldsTest, SkinTextureSurfaceShowsTheProgramsOwnCursors)
{
    TModelViewer& w = open(armor);
    w.PageButtons[1][1]->trigger();
    ASSERT_NE(SkinViewer, nullptr);
    // The group button is clicked before the tool. For zoom and move, the group and the tool are
    // the same button.
    struct Case { QAbstractButton* group; QAbstractButton* tool; int cursor; };
    ToolBoxViewer->ToolButton4->click();
    for (const Case& c : {Case{ToolBoxViewer->ToolButton4, ToolBoxViewer->ToolButton8, crPencil},
                          Case{ToolBoxViewer->ToolButton4, ToolBoxViewer->ToolButton9, crEmptyPipet},
                          Case{ToolBoxViewer->ToolButton4, ToolBoxViewer->ToolButton14, crCrFill},
                          Case{ToolBoxViewer->ToolButton1, ToolBoxViewer->ToolButton1, crZoom},
                          Case{ToolBoxViewer->ToolButton2, ToolBoxViewer->ToolButton2, crMshMove}}) {
        c.group->click();
        c.tool->click();
        const QCursor shown = SkinViewer->SkinImage->cursor();
        const QCursor own = ScreenCursor(c.cursor);
        // A bitmap shape means the program's own cursor is used instead of a system shape; the
        // hotspot and the image must also match it.
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << c.cursor;
        EXPECT_EQ(shown.hotSpot(), own.hotSpot()) << c.cursor;
        EXPECT_EQ(shown.pixmap().toImage(), own.pixmap().toImage()) << c.cursor;
    }
}

TEST_F(FieldsTest, LayoutDropDownClosesOnceALayoutIsChosen)
{
    open(armor);
    ASSERT_NE(FrameViewer, nullptr);
    // Opens the layout drop-down, which must close by itself once a layout is chosen.
    QTest::mouseClick(FrameViewer->ToolButton24, Qt::LeftButton);
    ASSERT_TRUE(LayoutModeSelectForm);
    EXPECT_TRUE(LayoutModeSelectForm->isVisible());
    QTest::mouseClick(LayoutModeSelectForm->Buttons[1], Qt::LeftButton);
    EXPECT_FALSE(LayoutModeSelectForm->isVisible());
    QApplication::processEvents(); // the new layout is built once the click is over
    // Layout 1 has two panes.
    EXPECT_EQ(FrameViewer->Layout, 1);
    EXPECT_EQ(FrameViewer->PaneCount, 2);
}

TEST_F(FieldsTest, ErrorBoxesShowTheirWholeTitle)
{
    // A short message with the program's title, as the window's unhandled errors show.
    TModelViewer& w = open(armor);
    // With no custom exception box set, HandleException shows a QMessageBox, which the handler
    // measures.
    Application().ExceptionBox = nullptr;
    int width = 0, needed = 0;
    QString title;
    OnNextModal([&](QWidget* w1) {
        auto* box = qobject_cast<QMessageBox*>(w1);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        QFont bold = box->font();
        bold.setBold(true);
        // The title is measured in bold, the box's font made bold.
        needed = QFontMetrics(bold).horizontalAdvance(title);
        width = box->width();
        box->accept();
    });
    // The title is saved and restored, so later tests keep whatever title was set before.
    const QString before = Application().Title;
    Application().Title = "3D Model Editor";
    Application().HandleException(&w, std::runtime_error("No."));
    Application().Title = before;
    EXPECT_EQ(title, "3D Model Editor");
    // Room for the title, the window icon and the title bar's buttons.
    EXPECT_GE(width, needed + 4 * QFontMetrics(QApplication::font()).height()) << width << " " << needed;
}

TEST_F(FieldsTest, ColourButtonsShowTheirWholeCaption)
{
    TModelViewer& w = open(armor);
    int seen = 0;
    OnNextModal([&](QWidget* dlg) {
        for (QToolButton* b : dlg->findChildren<QToolButton*>()) {
            if (!b->text().startsWith("R:"))
                continue;
            ++seen;
            // The widest caption in the button's own font, with the button's own margins.
            const QString shown = b->text();
            // The widest caption, "R:255 G:255 B:255", is set only to read its size hint in the
            // button's own font and margins; the shown text is then put back.
            b->setText(ColorCaption(255, 255, 255));
            const int needed = b->sizeHint().width();
            b->setText(shown);
            EXPECT_GE(b->width(), needed) << b->objectName().toStdString();
            EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(ColorCaption(255, 255, 255)))
                << b->objectName().toStdString();
        }
        dlg->findChild<QPushButton*>("CancelBtn")->click();
    });
    // The Preferences dialog opens modally, and the handler checks every colour button in it
    // before pressing Cancel.
    w.Preferences1->trigger();
    EXPECT_GE(seen, 14); // the frame editor's ten, the skin editor's three, the new skin fill
}

} // namespace
