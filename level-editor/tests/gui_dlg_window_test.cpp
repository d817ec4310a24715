// The main window with the dialogs installed: its commands reach them, the game of the
// settings file is loaded, the integrity tab lists findings and the property panels hold fields.
#include "level-editor/gui/sketa.h"

#include "level-editor/gui/planedlg.h"
#include "level-editor/gui/prefs.h"
#include "level-editor/gui/proppages.h"
#include "level-editor/gui/surface.h"
#include "level-editor/common/widgets/attredit.h"

#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/texmanager.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vantor;
namespace fs = std::filesystem;

TEST(DialogsInWindow, CommandsGameIntegrityAndPanels)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    testsupport::writeText(dir / "VANTOR.INI",
                           "[setup]\r\nRunOnce=1\r\nLastGame=0\r\n"
                           "[game0]\r\nname=Quake\r\npalette=" +
                               testsupport::fixture("palette/palette.lmp").string() +
                               "\r\nwadfile0=" + testsupport::fixture("wad/cr8_czg.wad").string() + "\r\n");
    testsupport::writeText(dir / "vantormain.wad", "old work archive");
    plat::ScriptedPrompts prompts;
    {
        TSketa w(dir / "VANTOR.INI", prompts);
        w.show();
        w.SketaShow("");
        QApplication::processEvents();

        EXPECT_TRUE(w.mGameSetupClick && w.mBuildClick && w.Preferences1Click && w.IntegrityGoClick &&
                    w.SelectGame && w.OnFillProperties);
        EXPECT_EQ(w.currentGame, 0);
        EXPECT_GT(w.TextureList().TextureCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "vantormain.wad")) << "a game change deletes the work archive";

        auto* go = w.tsInteg->findChild<QPushButton*>();
        auto* list = w.tsInteg->findChild<QListWidget*>("lbInteg");
        ASSERT_TRUE(go && list);
        go->click();
        ASSERT_GT(list->count(), 0);
        bool exitLine = false;
        for (int i = 0; i < list->count(); ++i)
            exitLine |= list->item(i)->text() == "no \"trigger_changelevel\" entity found (exits map)";
        EXPECT_TRUE(exitLine);

        EXPECT_NE(w.brPropPanel->findChild<QLineEdit*>("tbsx"), nullptr);
        EXPECT_NE(w.enPropPanel->findChild<QListWidget*>("lbAttributes"), nullptr);
        // The boxes of the property panels carry their whole captions.
        const std::pair<QWidget*, std::pair<const char*, const char*>> boxes[] = {
            {w.brPropPanel, {"gbSize", "size <x,y,z>"}},
            {w.brPropPanel, {"gbRotate", "rotate <x,y,z>"}},
            {w.brPropPanel, {"gbTranslate", "translate <x,y,z>"}},
            {w.brPropPanel, {"gbShear", "shear <x,y,z>"}},
            {w.enPropPanel, {"gbETranslate", "translate <x,y,z>"}},
            {w.enPropPanel, {"gbAttributes", "attributes"}},
        };
        for (const auto& [panel, box] : boxes) {
            auto* group = panel->findChild<QGroupBox*>(box.first);
            ASSERT_NE(group, nullptr) << box.first;
            EXPECT_EQ(group->title().toStdString(), box.second);
        }
        auto* attributes = w.enPropPanel->findChild<QGroupBox*>("gbAttributes");
        for (const char* name : {"lbAttributes", "cbENew", "cbEDel"})
            EXPECT_NE(attributes->findChild<QWidget*>(name), nullptr) << name;
        w.Map().SetModified(false);
    }
}

namespace {

// A program folder of its own with the given settings file.
struct DialogWindow {
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> w;

    explicit DialogWindow(const std::string& ini)
    {
        testsupport::writeText(dir / "VANTOR.INI", "[setup]\r\nRunOnce=1\r\n" + ini);
        w = std::make_unique<TSketa>(dir / "VANTOR.INI", prompts);
        w->show();
        w->SketaShow("");
        QApplication::processEvents();
    }
    ~DialogWindow()
    {
        w->Map().SetModified(false);
        w.reset();
    }
};

std::string gameSection(int index, const std::string& name, const std::vector<std::string>& wads)
{
    std::string s = "[game" + std::to_string(index) + "]\r\nname=" + name +
                    "\r\npalette=" + testsupport::fixture("palette/palette.lmp").string() + "\r\n";
    for (std::size_t i = 0; i < wads.size(); ++i)
        s += "wadfile" + std::to_string(i) + "=" + wads[i] + "\r\n";
    return s;
}

} // namespace

TEST(DialogsInWindow, DamagedArchivesAreNamedAndTheOthersLoad)
{
    const std::string good = testsupport::fixture("wad/cr8_a_excerpt.wad").string();
    const std::string outside = testsupport::fixture("wad/entry_out_of_bounds.wad").string();
    const std::string notWad = testsupport::fixture("wad/wad3_hl.wad").string();
    DialogWindow d(gameSection(0, "Quake", {outside, good, notWad}));
    EXPECT_EQ(d.w->TextureList().TextureCount(), 2) << "the sound archive's textures load";
    EXPECT_EQ(d.w->TextureList().SourceCount(), 3);
    ASSERT_EQ(d.prompts.asked.size(), 1u) << "one message, and no warning about an empty list";
    const std::string& text = d.prompts.asked[0].text;
    EXPECT_EQ(d.prompts.asked[0].icon, plat::PromptIcon::Warning);
    EXPECT_NE(text.find(outside + ": entry 0 "), std::string::npos) << text;
    EXPECT_NE(text.find("lies outside the file"), std::string::npos) << text;
    EXPECT_NE(text.find(notWad + ": not a valid WAD file"), std::string::npos) << text;
}

TEST(DialogsInWindow, ExportPassesOverDamagedArchivesAsTheLoadDid)
{
    const std::string good = testsupport::fixture("wad/cr8_a_excerpt.wad").string();
    const std::string specials = testsupport::fixture("wad/hintskip.wad").string();
    const std::string outside = testsupport::fixture("wad/entry_out_of_bounds.wad").string();
    const std::string badMagic = testsupport::fixture("wad/bad_magic.wad").string();
    DialogWindow d(gameSection(0, "Quake", {outside, good, badMagic, specials}));
    TSketa& w = *d.w;
    ASSERT_EQ(d.prompts.asked.size(), 1u) << "the load warns once about both archives";
    // The start room's faces use the first usable texture of the sound archive.
    const std::string used = w.TextureList().FirstNormalTexture();
    ASSERT_EQ(used, "added");

    w.mExportClick();
    EXPECT_EQ(d.prompts.asked.size(), 1u) << (d.prompts.asked.size() > 1 ? d.prompts.asked.back().text : "");
    const fs::path exported = d.dir / "untitled.map";
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(w.StatusText(0), exported.string() + " exported.");
    const fs::path work = d.dir / "vantormain.wad";
    const TQAttribute* wad = w.Map().GetEntity(0)->FindAttribute("wad");
    ASSERT_NE(wad, nullptr);
    EXPECT_EQ(wad->value, work.string());
    const std::string text = testsupport::readText(exported);
    EXPECT_NE(text.find("\"wad\" \"" + work.string() + "\""), std::string::npos);
    EXPECT_NE(text.find(" added "), std::string::npos);

    TTextureList fromWork(nullptr);
    fromWork.LoadWad(work.string());
    EXPECT_TRUE(fromWork.Errors().empty());
    std::vector<std::string> names;
    fromWork.FillStrings(names);
    EXPECT_EQ(names, (std::vector<std::string>{"*waterskip", "added"}));

    // Export As into a folder named in mixed case: the status names the file as it is on disk.
    fs::create_directories(d.dir / "Levels");
    const fs::path mixed = d.dir / "Levels" / "First.map";
    d.prompts.files.push_back(mixed.string());
    w.mExportAsClick();
    ASSERT_TRUE(fs::exists(mixed));
    EXPECT_EQ(w.StatusText(0), mixed.string() + " exported");
    EXPECT_TRUE(fs::exists(w.StatusText(0).substr(0, w.StatusText(0).size() - 9)));
}

TEST(DialogsInWindow, OnlyDamagedArchivesGiveBothMessages)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/bad_magic.wad").string()}));
    EXPECT_EQ(d.w->TextureList().TextureCount(), 0);
    ASSERT_EQ(d.prompts.asked.size(), 2u);
    EXPECT_NE(d.prompts.asked[0].text.find("bad_magic.wad"), std::string::npos);
    EXPECT_EQ(d.prompts.asked[1].text.rfind("Warning: your textures and/or palette", 0), 0u);
}

TEST(DialogsInWindow, GameRadioButtonsChangeTheGame)
{
    const std::string q = testsupport::fixture("wad/cr8_czg.wad").string();
    const std::string h = testsupport::fixture("wad/hintskip.wad").string();
    DialogWindow d("LastGame=1\r\n" + gameSection(0, "Quake", {q}) + gameSection(1, "Hexen II", {h}));
    TSketa& w = *d.w;
    auto* quake = w.lvPropPanel->findChild<QRadioButton*>("rbgame0");
    auto* hexen = w.lvPropPanel->findChild<QRadioButton*>("rbgame1");
    ASSERT_TRUE(quake && hexen);
    EXPECT_EQ(quake->text(), "Quake");
    EXPECT_EQ(hexen->text(), "Hexen II");
    EXPECT_EQ(w.currentGame, 1);
    EXPECT_TRUE(hexen->isChecked());
    EXPECT_EQ(w.TextureList().SourceName(0), h);

    // The level's own node shows the level panel with the buttons; a click changes the game.
    w.tvMap->SetSelection(w.tvMap->Items()->GetFirstNode());
    QApplication::processEvents();
    ASSERT_TRUE(quake->isVisible());
    QTest::mouseClick(quake, Qt::LeftButton, {}, QPoint(6, quake->height() / 2));
    EXPECT_EQ(w.currentGame, 0);
    EXPECT_TRUE(quake->isChecked());
    EXPECT_FALSE(hexen->isChecked());
    EXPECT_EQ(w.TextureList().SourceName(0), q);
    EXPECT_EQ(w.LastGameRadio(), quake);
}

TEST(DialogsInWindow, PropertyPanelsAreNotCutOffInASmallWindow)
{
    DialogWindow d("");
    TSketa& w = *d.w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(850, 650);
    QApplication::processEvents();
    auto select = [&](const std::string& text) {
        for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                w.tvMap->SetSelection(n);
        QApplication::processEvents();
    };
    for (const auto& [node, panel] : {std::pair<std::string, QWidget*>{"floor", w.brPropPanel},
                                      std::pair<std::string, QWidget*>{"info_player_start", w.enPropPanel}}) {
        select(node);
        ASSERT_TRUE(panel->isVisible()) << node;
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << node << " " << b->text().toStdString();
        for (QLineEdit* e : panel->findChildren<QLineEdit*>())
            EXPECT_GE(e->width(), e->minimumWidth()) << node << " " << e->objectName().toStdString();
        // Nothing of the panel reaches past the page's right edge.
        EXPECT_LE(panel->mapTo(&w, QPoint(panel->width(), 0)).x(),
                  w.tsProp->mapTo(&w, QPoint(w.tsProp->width(), 0)).x())
            << node;
    }
}

TEST(DialogsInWindow, GridOptionsButtonOpensThePreferencesOnTheGridPage)
{
    DialogWindow d("");
    TSketa& w = *d.w;
    QAction* gridOptions = nullptr;
    for (QAction* a : w.Toolbar97->actions())
        if (a->text() == "grid options")
            gridOptions = a;
    ASSERT_NE(gridOptions, nullptr);
    ASSERT_FALSE(w.GridOn());
    std::string page, title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfPreferences*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle().toStdString();
        page = dialog->pcPrefs->tabText(dialog->pcPrefs->currentIndex()).toStdString();
        dialog->cbGrid->setChecked(true);
        dialog->accept();
    });
    gridOptions->trigger();
    EXPECT_EQ(title, "preferences");
    EXPECT_EQ(page, "grid");
    EXPECT_TRUE(w.GridOn());
    EXPECT_EQ(w.StatusText(2), "grid: 64");
}

TEST(DialogsInWindow, TextureManagerOpensFromTheEditMenu)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    // The start room's faces use the list's first usable texture.
    const std::string used = w.TextureList().FirstNormalTexture();
    ASSERT_FALSE(used.empty());
    std::vector<TTextureUseRow> rows;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfTextureManager*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "texture manager");
        rows = dialog->Rows();
        dialog->accept();
    });
    QAction* item = nullptr;
    for (QAction* a : w.mEdit->actions())
        if (a->text() == "Texture Manager...")
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_FALSE(rows.empty());
    int w0 = 0, h0 = 0;
    w.TextureList().GetTextureSize(used, w0, h0);
    bool found = false;
    for (const TTextureUseRow& r : rows)
        found = found || (r.texture == used && r.size == std::to_string(w0) + "x" + std::to_string(h0));
    EXPECT_TRUE(found) << used;
}

TEST(DialogsInWindow, AnUntitledLevelExportsBesideTheBuildNotIntoTheStartFolder)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    testsupport::TempDir elsewhere;
    {
        testsupport::ScopedCwd inElsewhere(elsewhere.path());
        ASSERT_EQ(d.w->Map().MapFileName(), "untitled.map");
        d.w->mExportClick();
    }
    EXPECT_TRUE(fs::exists(d.dir / "untitled.map"));
    EXPECT_FALSE(fs::exists(elsewhere / "untitled.map"));
    EXPECT_EQ(d.w->ExportFileName(), (d.dir / "untitled.map").string());
}

TEST(DialogsInWindow, AGameWithoutItsPaletteSaysSo)
{
    DialogWindow d("[game0]\r\nname=Quake\r\npalette=c:\\quake\\qpal.lmp\r\n");
    EXPECT_EQ(d.w->currentGame, 0);
    EXPECT_EQ(d.w->TextureList().TextureCount(), 0);
    EXPECT_EQ(d.w->StatusText(0), "The palette \"" + (plat::homeDir() / "quake/qpal.lmp").string() +
                                      "\" of Quake is not there: give the game's palette in Edit > Game Setup...");
}

TEST(DialogsInWindow, SurfaceResetAfterGameChangesUsesTheCurrentTextures)
{
#ifdef __GLIBC__
    // Freed memory is scribbled over, so that a texture list kept past its replacement shows.
    mallopt(M_PERTURB, 0xa5);
    struct Restore {
        ~Restore() { mallopt(M_PERTURB, 0); }
    } restore;
#endif
    testsupport::TempDir walDir;
    for (const char* name : {"alphamask.wal", "lavatest.wal"})
        walDir.copyFixture(std::string("wal/") + name);
    const std::string q = testsupport::fixture("wad/cr8_czg.wad").string();
    DialogWindow d("LastGame=0\r\n[game0]\r\nname=Quake II\r\nwalformat=1\r\nwaldir=" + walDir.path().string() +
                   "\r\npalette=" + testsupport::fixture("palette/palette.lmp").string() + "\r\n" +
                   gameSection(1, "Quake", {q}));
    TSketa& w = *d.w;
    ASSERT_EQ(w.currentGame, 0);
    // The texture that carries surface values.
    auto withValues = [&w]() -> const TTexture* {
        for (int i = 0; i < w.TextureList().TextureCount(); ++i) {
            const TTexture* t = w.TextureList().Texture(i);
            if (t->flags != 0 || t->contents != 0 || t->value != 0)
                return t;
        }
        return nullptr;
    };
    const TTexture* alpha = withValues();
    ASSERT_NE(alpha, nullptr);
    const std::string name = alpha->name;

    // To the other game and back with the radio buttons: the texture list is made anew twice.
    w.tvMap->SetSelection(w.tvMap->Items()->GetFirstNode());
    QApplication::processEvents();
    auto* quake2 = w.lvPropPanel->findChild<QRadioButton*>("rbgame0");
    auto* quake = w.lvPropPanel->findChild<QRadioButton*>("rbgame1");
    ASSERT_TRUE(quake2 && quake);
    QTest::mouseClick(quake, Qt::LeftButton, {}, QPoint(6, quake->height() / 2));
    ASSERT_EQ(w.currentGame, 1);
    w.tvMap->SetSelection(w.tvMap->Items()->GetFirstNode());
    QApplication::processEvents();
    QTest::mouseClick(quake2, Qt::LeftButton, {}, QPoint(6, quake2->height() / 2));
    ASSERT_EQ(w.currentGame, 0);
    alpha = w.TextureList().FindTexture(name);
    ASSERT_NE(alpha, nullptr);

    // A brush's face takes that texture; the surface dialog's "reset" gives its values back.
    TTree2Node* floor = nullptr;
    for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == "floor")
            floor = n;
    ASSERT_NE(floor, nullptr);
    w.tvMap->SetSelection(floor);
    QApplication::processEvents();
    auto* brush = static_cast<TQBrush*>(w.Map().SelectedObject());
    ASSERT_NE(brush, nullptr);
    brush->SetAllTextures(name);
    brush->GetPlane(0)->flags = brush->GetPlane(0)->contents = brush->GetPlane(0)->value = 0;
    auto* pages = w.findChild<TPropertyPages*>();
    ASSERT_NE(pages, nullptr);
    pages->FillProperties(true, false);
    w.lbPlanes->setCurrentRow(1);
    QApplication::processEvents();
    std::uint32_t flags = 0, contents = 0;
    std::int32_t value = 0;
    pages->execDialog = [&](QDialog& dialog) {
        auto& surface = dynamic_cast<TfSurface&>(dialog);
        surface.cbReset->click();
        flags = surface.Flags();
        contents = surface.Contents();
        value = surface.Value();
        return true;
    };
    pages->mEditSurf->trigger();
    EXPECT_EQ(flags, std::uint32_t(alpha->flags));
    EXPECT_EQ(contents, std::uint32_t(alpha->contents));
    EXPECT_EQ(value, alpha->value);
    EXPECT_EQ(brush->GetPlane(0)->flags, alpha->flags);
}

TEST(DialogsInWindow, AttributeWithAQuoteIsRefusedWhereItIsTyped)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    TQEntity* entity = w.Map().GetEntity(0);
    w.tvMap->SetSelection(dynamic_cast<TTree2Node*>(entity->TreeNode()));
    QApplication::processEvents();
    ASSERT_EQ(w.Map().SelectedObject(), entity);
    const int count = entity->AttributeCount();
    auto* pages = w.findChild<TPropertyPages*>();
    ASSERT_NE(pages, nullptr);
    auto* newButton = w.enPropPanel->findChild<QPushButton*>("cbENew");
    ASSERT_NE(newButton, nullptr);

    struct Case {
        std::string key, value;
        bool taken;
    } cases[] = {
        {"message", "hello \"world\" } {", false},
        {"mess\"age", "hello", false},
        {"message", "two\nlines", false},
        {"message", "hello world", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        bool closed = false;
        QString fault;
        pages->execDialog = [&](QDialog& dialog) {
            auto& edit = dynamic_cast<TfAttrEdit&>(dialog);
            edit.tbAttr->setText(QString::fromStdString(c.key));
            edit.tbValue->setText(QString::fromStdString(c.value));
            // "ok" as a user presses it: the dialog stays open with a message when refused.
            edit.cbOk->click();
            closed = edit.result() == QDialog::Accepted;
            fault = edit.lbFault->isHidden() ? QString() : edit.lbFault->text();
            return closed;
        };
        newButton->click();
        EXPECT_EQ(closed, c.taken);
        EXPECT_EQ(fault.isEmpty(), c.taken) << fault.toStdString();
        EXPECT_EQ(entity->AttributeCount(), count + (c.taken ? 1 : 0));
    }
    // A dialog that is confirmed anyway still adds nothing with a quote.
    pages->execDialog = [](QDialog& dialog) {
        auto& edit = dynamic_cast<TfAttrEdit&>(dialog);
        edit.tbAttr->setText("target");
        edit.tbValue->setText("a\"b");
        return true;
    };
    newButton->click();
    EXPECT_EQ(entity->AttributeCount(), count + 1);
    EXPECT_NE(w.StatusText(0).find("double quote"), std::string::npos) << w.StatusText(0);
}

namespace {

// A text typed into a field of the property panels as a user does: the field gets the focus,
// the text replaces its own, the focus leaves.
void typeInto(QLineEdit* field, const QString& text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(field, &in);
    field->selectAll();
    QTest::keyClicks(field, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

TTree2Node* nodeNamed(TSketa& w, const std::string& text)
{
    for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == text)
            return n;
    return nullptr;
}

} // namespace

TEST(DialogsInWindow, TypedNumbersOutsideWhatTheLevelTakesAreRefusedAndNamed)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    struct Case {
        const char* node;
        const char* field;
        const char* text;
        const char* refusal; // the field named on the status bar; empty: taken
        double x, y, z;       // the object's value afterwards (scale, origin or rotation)
    } cases[] = {
        {"floor", "tbsx", "1e30", "size x must be", 512, 512, 16},
        {"floor", "tbsy", "abc", "size y must be", 512, 512, 16},
        {"floor", "tbsz", "0", "size z must be", 512, 512, 16},
        {"floor", "tbsz", "-16", "size z must be", 512, 512, 16},
        {"floor", "tbsx", "256", "", 256, 512, 16},
        {"floor", "tbtx", "1e300", "translate x must be", 0, 0, -8},
        {"floor", "tbty", "-4097", "translate y must be", 0, 0, -8},
        {"floor", "tbtz", "abc", "", 0, 0, 0}, // no number is 0, as it always was
        {"floor", "tbtx", "4096", "", 4096, 0, 0},
        {"floor", "tbrx", "1e400", "rotate x must be", 0, 0, 0},
        {"floor", "tbhy", "1e300", "shear y must be", 0, 0, 0},
        {"floor", "tbhy", "0.5", "", 0, 0.5, 0},
        {"start room", "tbsx", "1e308", "size x must be", 64, 64, 64},
        {"start room", "tbsy", "abc", "size y must be", 64, 64, 64},
        {"start room", "tbsz", "2", "", 64, 64, 128},
        {"start room", "tbtx", "1e300", "translate x must be", 0, 0, 0},
        {"info_player_start", "tbEtx", "9999", "translate x must be", -216, 216, 32},
        {"info_player_start", "tbEtz", "64", "", -216, 216, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.field + " \"" + c.text + "\"");
        TTree2Node* node = nodeNamed(w, c.node);
        ASSERT_NE(node, nullptr);
        w.tvMap->SetSelection(node);
        QApplication::processEvents();
        auto* object = static_cast<TQMovable*>(w.Map().SelectedObject());
        ASSERT_NE(object, nullptr);
        auto* field = w.findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr);
        const QString shown = field->text();
        w.Map().SetModified(false);
        w.SetStatus("");
        typeInto(field, c.text);
        const char kind = c.field[2];
        const TVec3 v = kind == 'r' ? object->Rotation() : kind == 'h' ? object->Shear()
                        : kind == 's' ? object->Scale() : object->Origin();
        EXPECT_DOUBLE_EQ(v.x, c.x);
        EXPECT_DOUBLE_EQ(v.y, c.y);
        EXPECT_DOUBLE_EQ(v.z, c.z);
        if (*c.refusal) {
            EXPECT_EQ(w.StatusText(0).rfind(c.refusal, 0), 0u) << w.StatusText(0);
            EXPECT_NE(w.StatusText(0).find(std::string("\"") + c.text + "\""), std::string::npos);
            EXPECT_EQ(field->text(), shown) << "the shown value is back";
            EXPECT_FALSE(w.Map().Modified());
        } else {
            EXPECT_EQ(w.StatusText(0), "");
            EXPECT_TRUE(w.Map().Modified());
        }
    }
}

TEST(DialogsInWindow, FaceAndSurfaceNumbersAreCheckedOnOk)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    TTree2Node* floor = nodeNamed(w, "floor");
    ASSERT_NE(floor, nullptr);
    w.tvMap->SetSelection(floor);
    QApplication::processEvents();
    auto* brush = static_cast<TQBrush*>(w.Map().SelectedObject());
    ASSERT_NE(brush, nullptr);
    auto* pages = w.findChild<TPropertyPages*>();
    ASSERT_NE(pages, nullptr);
    pages->FillProperties(true, false);
    w.lbPlanes->setCurrentRow(1);
    QApplication::processEvents();
    TQPlane* face = brush->GetPlane(0);
    face->xOffset = 4;
    face->rotation = 0;
    face->SetXScale(1);

    struct Case {
        const char* field;
        const char* text;
        const char* refusal; // empty: taken
        std::int32_t xOffset, rotation;
        double xScale;
    } cases[] = {
        {"tbPxScl", "1E300", "texture scale h must be", 4, 0, 1},
        {"tbPxScl", "1e-300", "texture scale h must be", 4, 0, 1},
        {"tbPxOff", "99999999999", "texture offset h must be", 4, 0, 1},
        {"tbPRot", "-2147483649", "texture rotate must be", 4, 0, 1},
        {"tbPxScl", "abc", "", 4, 0, 1}, // no number: 1 and 0, as they always were
        {"tbPxOff", "abc", "", 0, 0, 1},
        {"tbPxScl", "-0.5", "", 0, 0, -0.5},
        {"tbPRot", "90", "", 0, 90, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text + "\"");
        bool closed = false;
        QString fault, restored, shown;
        pages->execDialog = [&](QDialog& dialog) {
            auto& plane = dynamic_cast<TfPlane&>(dialog);
            auto* field = plane.findChild<QLineEdit*>(c.field);
            shown = field->text();
            field->setText(c.text);
            plane.cbOk->click();
            closed = plane.result() == QDialog::Accepted;
            fault = plane.lbFault->isHidden() ? QString() : plane.lbFault->text();
            restored = field->text();
            return closed;
        };
        pages->lbPlanesDblClick();
        EXPECT_EQ(closed, !*c.refusal);
        EXPECT_EQ(fault.toStdString().rfind(c.refusal, 0), 0u) << fault.toStdString();
        if (*c.refusal)
            EXPECT_EQ(restored, shown);
        EXPECT_EQ(face->xOffset, c.xOffset);
        EXPECT_EQ(face->rotation, c.rotation);
        EXPECT_DOUBLE_EQ(face->XScale(), c.xScale);
    }
}
