// The main window with the dialogs installed: its commands reach them, the game of the
// settings file is loaded, the integrity tab lists findings and the property panels hold fields.
#include "level-editor/gui/sketa.h"

#include "level-editor/gui/planedlg.h"
#include "level-editor/gui/prefs.h"
#include "level-editor/gui/proppages.h"
#include "level-editor/gui/surface.h"
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/texviewer.h"
#include "level-editor/common/widgets/tests/drag_loop.h"
#include "level-editor/common/widgets/tests/wadbuilder.h"

#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/texmanager.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "testsupport/fonts.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vantor;
namespace fs = std::filesystem;

// Starts the window on a settings file that names one game, with the fixture palette and one
// archive, and checks that the dialogs' handlers are installed, that the game is loaded, that the
// integrity tab reports the level's lack of an exit, and that the property panels hold their named
// fields under boxes with full captions.
TEST(DialogsInWindow, CommandsGameIntegrityAndPanels)
{
    // The folder lives until the test ends, so it outlasts the window that is destroyed at the end
    // of the inner block.
    testsupport::TempDir dir;
    // For the test's length, the program folder is this temporary folder. The work archive checked
    // below is looked for there, not in a shared place.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    // The settings use CR LF line endings, as the file is read. LastGame=0 picks the [game0]
    // section, whose palette and single archive come from the test fixtures.
    testsupport::writeText(dir / "VANTOR.INI",
                           "[setup]\r\nRunOnce=1\r\nLastGame=0\r\n"
                           "[game0]\r\nname=Quake\r\npalette=" +
                               testsupport::fixture("palette/palette.lmp").string() +
                               "\r\nwadfile0=" + testsupport::fixture("wad/cr8_czg.wad").string() + "\r\n");
    // This file sits at the work archive's name but holds plain text. Its removal after start
    // shows that loading the game cleared the old work archive.
    testsupport::writeText(dir / "vantormain.wad", "old work archive");
    // Declared outside the block so that it outlives the window that is handed it.
    plat::ScriptedPrompts prompts;
    {
        // The window is scoped to this block, so it is destroyed before the folder and the
        // environment setting are undone.
        TSketa w(dir / "VANTOR.INI", prompts);
        w.show();
        w.SketaShow("");
        QApplication::processEvents();

        // Each handler member is tested for truth, so any one left empty by the dialogs fails the
        // whole check.
        EXPECT_TRUE(w.mGameSetupClick && w.mBuildClick && w.Preferences1Click && w.IntegrityGoClick &&
                    w.SelectGame && w.OnFillProperties);
        EXPECT_EQ(w.currentGame, 0);
        // A count above zero shows that the archive named in the settings file was read through
        // the palette.
        EXPECT_GT(w.TextureList().TextureCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "vantormain.wad")) << "a game change deletes the work archive";

        // This takes the first push button found under the integrity tab as its "go" button. A
        // button placed ahead of it would be clicked instead.
        auto* go = w.tsInteg->findChild<QPushButton*>();
        // The list is found by its object name, so renaming the widget breaks this lookup.
        auto* list = w.tsInteg->findChild<QListWidget*>("lbInteg");
        ASSERT_TRUE(go && list);
        go->click();
        ASSERT_GT(list->count(), 0);
        // Every line is scanned, because the order of the findings is not fixed here. A new level
        // has no trigger_changelevel entity, so that finding must appear somewhere.
        bool exitLine = false;
        for (int i = 0; i < list->count(); ++i)
            exitLine |= list->item(i)->text() == "no \"trigger_changelevel\" entity found (exits map)";
        EXPECT_TRUE(exitLine);

        // Both lookups go by object name, which other code also uses to reach these fields.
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
        // Each pair gives the panel to search, the box's object name and the exact caption it must
        // carry.
        for (const auto& [panel, box] : boxes) {
            auto* group = panel->findChild<QGroupBox*>(box.first);
            // ASSERT stops the test when a box is absent, so the title is never read through a
            // null pointer.
            ASSERT_NE(group, nullptr) << box.first;
            EXPECT_EQ(group->title().toStdString(), box.second);
        }
        // The list and its "new" and "del" buttons must be children of the attributes box itself,
        // not merely of the entity panel.
        auto* attributes = w.enPropPanel->findChild<QGroupBox*>("gbAttributes");
        for (const char* name : {"lbAttributes", "cbENew", "cbEDel"})
            EXPECT_NE(attributes->findChild<QWidget*>(name), nullptr) << name;
        // Clears the level's mark before the window is destroyed at the block's end, as
        // DialogWindow's destructor also does.
        w.Map().SetModified(false);
    }
}

namespace {

// A program folder of its own with the given settings file.
struct DialogWindow {
    // Members are destroyed in reverse order, so the window goes first, then the prompts, then the
    // environment setting, and last the folder.
    testsupport::TempDir dir;
    // Set before the window is made in the constructor body, so the window sees this folder as its
    // program folder.
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> w;

    // The given text follows a [setup] section with RunOnce=1. An empty string therefore gives a
    // window with no game sections at all.
    explicit DialogWindow(const std::string& ini)
    {
        testsupport::writeText(dir / "VANTOR.INI", "[setup]\r\nRunOnce=1\r\n" + ini);
        w = std::make_unique<TSketa>(dir / "VANTOR.INI", prompts);
        w->show();
        w->SketaShow("");
        QApplication::processEvents();
    }
    // Clears the level's mark and then destroys the window explicitly, ahead of the members it was
    // built on.
    ~DialogWindow()
    {
        w->Map().SetModified(false);
        w.reset();
    }
};

// Builds one [gameN] section with the fixture palette and archives keyed wadfile0, wadfile1 and
// on, in list order. For example, gameSection(1, "Hexen II", {h}) yields "[game1]", "name=Hexen
// II", the palette line and "wadfile0=" followed by h, each ending in CR LF.
std::string gameSection(int index, const std::string& name, const std::vector<std::string>& wads)
{
    std::string s = "[game" + std::to_string(index) + "]\r\nname=" + name +
                    "\r\npalette=" + testsupport::fixture("palette/palette.lmp").string() + "\r\n";
    for (std::size_t i = 0; i < wads.size(); ++i)
        s += "wadfile" + std::to_string(i) + "=" + wads[i] + "\r\n";
    return s;
}

} // namespace

// At start the texture a mapper last used is current, or else the archive's first ordinary one:
// most archives begin with a liquid ("*slime0"), and the first brush dropped would be slime.
TEST(DialogsInWindow, StartMakesTheLastTextureCurrentElseTheFirstOrdinaryOne)
{
    testsupport::TempDir wads;
    const fs::path wad = wads / "start.wad";
    // Six 16 by 16 entries, in this order: a liquid, a "+" texture, a sky, a clip and two ordinary
    // ones. Without a LastTex key, the first four are passed over and brick1 becomes current.
    testsupport::writeBytes(wad, wadtest::buildWad({{"*slime0", 16, 16, 1},
                                                   {"+0button", 16, 16, 2},
                                                   {"sky4", 16, 16, 3},
                                                   {"clip", 16, 16, 4},
                                                   {"brick1", 16, 16, 5},
                                                   {"wall2", 16, 16, 6}}));
    // Each case gives a LastTex value, or none, and the texture that must be current afterwards.
    struct Case {
        // A null here writes no LastTex line at all, which differs from writing an empty value.
        const char* lastTex; // none: the key is missing
        const char* current;
    } const cases[] = {
        {nullptr, "brick1"}, {"wall2", "wall2"}, {"brick1", "brick1"}, {"*slime0", "brick1"},
        {"sky4", "brick1"},  {"clip", "brick1"}, {"gone", "brick1"},
    };
    // Every case builds a fresh window in its own folder, so no case inherits the current texture
    // of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTex ? c.lastTex : "no LastTex");
        // A LastTex line, when there is one, comes before LastGame in the same [setup] section.
        DialogWindow d(std::string(c.lastTex ? "LastTex=" + std::string(c.lastTex) + "\r\n" : "") + "LastGame=0\r\n" +
                       gameSection(0, "Quake", {wad.string()}));
        // The browser's shown picture and the window's current texture must agree. The unknown
        // "gone" and the special names fall back to brick1 in both.
        EXPECT_EQ(d.w->TexView->CurrentPic(), c.current);
        EXPECT_EQ(d.w->CurrentTexture(), c.current);
    }
}

// Three archives: one whose entry 0 points past the file's end, one sound archive, and a file of a
// different WAD kind. Only the sound archive's two textures load, yet all three count as sources.
TEST(DialogsInWindow, DamagedArchivesAreNamedAndTheOthersLoad)
{
    const std::string good = testsupport::fixture("wad/cr8_a_excerpt.wad").string();
    const std::string outside = testsupport::fixture("wad/entry_out_of_bounds.wad").string();
    const std::string notWad = testsupport::fixture("wad/wad3_hl.wad").string();
    DialogWindow d(gameSection(0, "Quake", {outside, good, notWad}));
    EXPECT_EQ(d.w->TextureList().TextureCount(), 2) << "the sound archive's textures load";
    EXPECT_EQ(d.w->TextureList().SourceCount(), 3);
    // Exactly one prompt is expected. Because textures did load, the separate warning about an
    // empty list must not follow.
    ASSERT_EQ(d.prompts.asked.size(), 1u) << "one message, and no warning about an empty list";
    const std::string& text = d.prompts.asked[0].text;
    EXPECT_EQ(d.prompts.asked[0].icon, plat::PromptIcon::Warning);
    // One message names both damaged archives, each by its path, followed by what is wrong with
    // it.
    EXPECT_NE(text.find(outside + ": entry 0 "), std::string::npos) << text;
    EXPECT_NE(text.find("lies outside the file"), std::string::npos) << text;
    EXPECT_NE(text.find(notWad + ": not a valid WAD file"), std::string::npos) << text;
}

// Export must skip the same damaged archives the load skipped, and must raise no second message
// while writing the work archive.
TEST(DialogsInWindow, ExportPassesOverDamagedArchivesAsTheLoadDid)
{
    const std::string good = testsupport::fixture("wad/cr8_a_excerpt.wad").string();
    const std::string specials = testsupport::fixture("wad/hintskip.wad").string();
    const std::string outside = testsupport::fixture("wad/entry_out_of_bounds.wad").string();
    const std::string badMagic = testsupport::fixture("wad/bad_magic.wad").string();
    DialogWindow d(gameSection(0, "Quake", {outside, good, badMagic, specials}));
    TSketa& w = *d.w;
    // At load, two damaged archives still produce a single warning.
    ASSERT_EQ(d.prompts.asked.size(), 1u) << "the load warns once about both archives";
    // The start room's faces use the first usable texture of the sound archive.
    const std::string used = w.TextureList().FirstNormalTexture();
    // The start room's faces take this texture, so the export has to carry it into the work
    // archive.
    ASSERT_EQ(used, "added");

    w.mExportClick();
    // When an extra prompt appears, the failure message shows its text.
    EXPECT_EQ(d.prompts.asked.size(), 1u) << (d.prompts.asked.size() > 1 ? d.prompts.asked.back().text : "");
    const fs::path exported = d.dir / "untitled.map";
    ASSERT_TRUE(fs::exists(exported));
    // Plain Export puts a period after "exported". Export As, below, does not.
    EXPECT_EQ(w.StatusText(0), exported.string() + " exported.");
    const fs::path work = d.dir / "vantormain.wad";
    // Export sets the world entity's "wad" attribute to the work archive's path, and the map text
    // carries that same value.
    const TQAttribute* wad = w.Map().GetEntity(0)->FindAttribute("wad");
    ASSERT_NE(wad, nullptr);
    EXPECT_EQ(wad->value, work.string());
    const std::string text = testsupport::readText(exported);
    EXPECT_NE(text.find("\"wad\" \"" + work.string() + "\""), std::string::npos);
    // Face lines write the texture name between spaces, so " added " shows a face using it.
    EXPECT_NE(text.find(" added "), std::string::npos);

    TTextureList fromWork(nullptr);
    // The work archive written by the export must read back without errors and hold exactly these
    // two names, in this order.
    fromWork.LoadWad(work.string());
    EXPECT_TRUE(fromWork.Errors().empty());
    std::vector<std::string> names;
    fromWork.FillStrings(names);
    EXPECT_EQ(names, (std::vector<std::string>{"*waterskip", "added"}));

    // Export As into a folder named in mixed case: the status names the file as it is on disk.
    fs::create_directories(d.dir / "Levels");
    const fs::path mixed = d.dir / "Levels" / "First.map";
    // The scripted prompts return this path as the chosen file of the save dialog that Export As
    // opens.
    d.prompts.files.push_back(mixed.string());
    w.mExportAsClick();
    ASSERT_TRUE(fs::exists(mixed));
    EXPECT_EQ(w.StatusText(0), mixed.string() + " exported");
    // Removing the trailing nine characters, " exported", leaves the path as the status shows it.
    // That path must name a file on disk, case included.
    EXPECT_TRUE(fs::exists(w.StatusText(0).substr(0, w.StatusText(0).size() - 9)));
}

// With no usable archive there are two prompts: first the one naming the damaged file, then the
// general warning. rfind with position 0 is a starts-with test.
TEST(DialogsInWindow, OnlyDamagedArchivesGiveBothMessages)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/bad_magic.wad").string()}));
    EXPECT_EQ(d.w->TextureList().TextureCount(), 0);
    ASSERT_EQ(d.prompts.asked.size(), 2u);
    EXPECT_NE(d.prompts.asked[0].text.find("bad_magic.wad"), std::string::npos);
    EXPECT_EQ(d.prompts.asked[1].text.rfind("Warning: your textures and/or palette", 0), 0u);
}

// LastGame=1 starts on the second game. Each game gets a radio button named rbgame<index>,
// captioned with the game's name.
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
    // Source 0 is the first wadfile of the current game, so its path shows which game's archives
    // are loaded.
    EXPECT_EQ(w.TextureList().SourceName(0), h);

    // The level's own node shows the level panel with the buttons; a click changes the game.
    w.tvMap->SetSelection(w.tvMap->Items()->GetFirstNode());
    QApplication::processEvents();
    ASSERT_TRUE(quake->isVisible());
    // The click lands near the button's left end at half its height, as a user clicks the button's
    // mark.
    QTest::mouseClick(quake, Qt::LeftButton, {}, QPoint(6, quake->height() / 2));
    EXPECT_EQ(w.currentGame, 0);
    EXPECT_TRUE(quake->isChecked());
    EXPECT_FALSE(hexen->isChecked());
    EXPECT_EQ(w.TextureList().SourceName(0), q);
    // After the change, the window remembers the clicked button as the game's last choice.
    EXPECT_EQ(w.LastGameRadio(), quake);
}

// In an 850 by 650 window, no button may be narrower than its size hint, no field narrower than
// its minimum, and no panel may extend past the property page's right edge.
TEST(DialogsInWindow, PropertyPanelsAreNotCutOffInASmallWindow)
{
    DialogWindow d("");
    TSketa& w = *d.w;
    // The window state is cleared first so that the resize that follows takes effect.
    w.setWindowState(Qt::WindowNoState);
    w.resize(850, 650);
    QApplication::processEvents();
    // Selects every node with this text, so with duplicates the last one stays selected.
    // Processing events lets the panel switch before it is measured.
    auto select = [&](const std::string& text) {
        for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                w.tvMap->SetSelection(n);
        QApplication::processEvents();
    };
    // The floor brush shows the brush panel and the start entity shows the entity panel.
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

// Moving the selection between a brush, a group, an entity and the level leaves the four view
// panes where they were: the left column keeps one width, that of the widest panel.
TEST(DialogsInWindow, ThePanesStayPutAsTheSelectionMovesBetweenPanels)
{
    // Two games put two radio buttons on the level panel, which takes part in the width check
    // along with the other panels.
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}) +
                   gameSection(1, "Hexen II", {testsupport::fixture("wad/hintskip.wad").string()}));
    TSketa& w = *d.w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(850, 650);
    QApplication::processEvents();
    // The first node is the level itself, so the walk for objects starts at the node after it.
    TTree2Node* root = w.tvMap->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    std::map<TMovableKind, TTree2Node*> byKind;
    // For each kind, keeps the first node in tree order that holds an object of that kind.
    for (TTree2Node* n = root->GetNext(); n; n = n->GetNext())
        if (const auto* o = static_cast<const TQMovable*>(n->Data()); o && !byKind.count(o->Kind()))
            byKind[o->Kind()] = n;
    ASSERT_TRUE(byKind.count(TMovableKind::Brush) && byKind.count(TMovableKind::Group) &&
                byKind.count(TMovableKind::Entity));
    // Visits every panel kind and then returns to each one, so a width that changed and came back
    // would still be caught.
    const std::vector<std::pair<const char*, TTree2Node*>> order = {
        {"brush", byKind[TMovableKind::Brush]}, {"group", byKind[TMovableKind::Group]},
        {"entity", byKind[TMovableKind::Entity]}, {"level", root}, {"brush again", byKind[TMovableKind::Brush]},
        {"entity again", byKind[TMovableKind::Entity]}, {"group again", byKind[TMovableKind::Group]}};
    // Writes each of the four panes as "x,y wxh" in window coordinates, so a failure message shows
    // both layouts in full.
    auto panes = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) {
            const QPoint at = w.PanePanel(i)->mapTo(&w, QPoint(0, 0));
            const QSize size = w.PanePanel(i)->size();
            out.push_back(std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(size.width()) +
                          "x" + std::to_string(size.height()));
        }
        return out;
    };
    // As the window opened, before anything is selected.
    const std::vector<std::string> first = panes();
    for (const auto& [what, node] : order) {
        w.tvMap->SetSelection(node);
        QApplication::processEvents();
        const std::vector<std::string> now = panes();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(now[i], first[i]) << what << ", pane " << i;
    }
}

// The attribute list shows every key and value whole: every character one width, the values in
// one column just past the longest key (the start's values fit the column as it is), and a
// sideways scroll to a long value's end.
TEST(DialogsInWindow, TheAttributeListShowsKeysAndValuesWhole)
{
    // No games are set, and the start entity from the new level is enough for the list.
    DialogWindow d("");
    TSketa& w = *d.w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(850, 650);
    QApplication::processEvents();
    TTree2Node* startNode = nullptr;
    for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == "info_player_start")
            startNode = n;
    ASSERT_NE(startNode, nullptr);
    w.tvMap->SetSelection(startNode);
    QApplication::processEvents();
    auto* list = w.findChild<QListWidget*>("lbAttributes");
    ASSERT_TRUE(list && list->isVisible());
    // With every character one width, the padding of keys into a column lines the values up.
    EXPECT_TRUE(testsupport::everyCharacterOneWidth(list->font())) << list->fontInfo().family().toStdString();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    ASSERT_GT(list->count(), 0);
    // Every line of the start entity must fit the list's visible width without scrolling.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(list->sizeHintForIndex(list->model()->index(i, 0)).width(), list->viewport()->width())
            << list->item(i)->text().toStdString();

    const std::string longValue = "A long message that runs on well past the column's edge, to its very end";
    // A node's data is stored as a TQMovable, so it is cast to that first and then down to the
    // entity.
    auto* e = static_cast<TQEntity*>(static_cast<TQMovable*>(startNode->Data()));
    e->AddAttribute(TQAttribute("message", longValue));
    e->AddAttribute(TQAttribute("a_rather_long_key_name", "12345"));
    // Selecting the level and then the entity again refills the attribute list with the two new
    // lines.
    w.tvMap->SetSelection(w.tvMap->Items()->GetFirstNode());
    w.tvMap->SetSelection(startNode);
    QApplication::processEvents();
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->item(i)->text().toStdString());
    // Keys are padded with spaces to 16 characters and then a tab. "message" is 7 characters and
    // gets 9 spaces. The 22-character key gets no padding and the tab follows it directly.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a_rather_long_key_name\t12345"), lines.end());
    const auto message = std::find(lines.begin(), lines.end(), "message         \t" + longValue);
    ASSERT_NE(message, lines.end());
    const QFontMetrics fm(list->font());
    // The combined width of the longest key and the long value is a lower bound for the long
    // line's width.
    const int needed = fm.horizontalAdvance("a_rather_long_key_name") + fm.horizontalAdvance(QString::fromStdString(longValue));
    EXPECT_GE(list->sizeHintForIndex(list->model()->index(int(message - lines.begin()), 0)).width(), needed);
    // The scroll maximum plus the visible width equals the list's full content width, so a user
    // can scroll to the long value's end.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), needed);
}

// The "grid options" tool button must open the preferences on their grid page. Accepting the
// dialog with the grid box ticked turns the grid on.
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
    // The single shot runs inside the modal dialog's own event loop, after trigger has opened the
    // dialog and is waiting. An ASSERT there leaves only the lambda.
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
    // Status field 2 shows the grid's size once the grid is on.
    EXPECT_EQ(w.StatusText(2), "grid: 64");
}

TEST(DialogsInWindow, PasteOffsetBoxesShowWhatThePreferencesSet)
{
    DialogWindow d("");
    TSketa& w = *d.w;
    // Puts the paste offset boxes in the state this test checks, where they show 0 before the
    // preferences change anything.
    w.SetPasteMode(3);
    ASSERT_EQ(w.tb97sx->text(), "0");
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfPreferences*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The two offsets set in the dialog must appear both in the clipboard's paste offset and
        // in the tool bar's boxes.
        dialog->tbtox->setText("16");
        dialog->tbtoy->setText("-8");
        dialog->accept();
    });
    QAction* item = nullptr;
    // Menu items are matched by their exact text, including any "&" mnemonic.
    for (QAction* a : w.mEdit->actions())
        if (a->text() == "Preferences...")
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(w.ClipBoard().PasteOffset().x, 16);
    EXPECT_EQ(w.tb97sx->text(), "16");
    EXPECT_EQ(w.tb97sy->text(), "-8");
}

TEST(DialogsInWindow, TextureManagerOpensFromTheEditMenu)
{
    // The texture manager, opened from the Edit menu, must list the texture the start room uses
    // along with its size as "WxH".
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    // The start room's faces use the list's first usable texture.
    const std::string used = w.TextureList().FirstNormalTexture();
    ASSERT_FALSE(used.empty());
    std::vector<TTextureUseRow> rows;
    // The dialog's rows are copied while it is open and before accept closes it.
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
    // Reads the texture's size from the list, to build the expected "WxH" text, for example
    // "64x64".
    w.TextureList().GetTextureSize(used, w0, h0);
    bool found = false;
    for (const TTextureUseRow& r : rows)
        found = found || (r.texture == used && r.size == std::to_string(w0) + "x" + std::to_string(h0));
    EXPECT_TRUE(found) << used;
}

// Export of an untitled level must write next to the build, in the program folder, whatever the
// current folder is.
TEST(DialogsInWindow, AnUntitledLevelExportsBesideTheBuildNotIntoTheStartFolder)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    testsupport::TempDir elsewhere;
    {
        // The current folder is changed only inside this block and is restored before the checks.
        testsupport::ScopedCwd inElsewhere(elsewhere.path());
        ASSERT_EQ(d.w->Map().MapFileName(), "untitled.map");
        d.w->mExportClick();
    }
    EXPECT_TRUE(fs::exists(d.dir / "untitled.map"));
    EXPECT_FALSE(fs::exists(elsewhere / "untitled.map"));
    EXPECT_EQ(d.w->ExportFileName(), (d.dir / "untitled.map").string());
}

// The palette is given as a drive path. The status names it under the home folder, so
// c:\quake\qpal.lmp appears as homeDir()/quake/qpal.lmp. No textures load without the palette.
TEST(DialogsInWindow, AGameWithoutItsPaletteSaysSo)
{
    DialogWindow d("[game0]\r\nname=Quake\r\npalette=c:\\quake\\qpal.lmp\r\n");
    EXPECT_EQ(d.w->currentGame, 0);
    EXPECT_EQ(d.w->TextureList().TextureCount(), 0);
    EXPECT_EQ(d.w->StatusText(0), "The palette \"" + (plat::homeDir() / "quake/qpal.lmp").string() +
                                      "\" of Quake is not there: give the game's palette in Edit > Game Setup...");
}

// Switches the game away and back, which rebuilds the texture list twice. The surface dialog's
// reset must then take its values from the current list.
TEST(DialogsInWindow, SurfaceResetAfterGameChangesUsesTheCurrentTextures)
{
#ifdef __GLIBC__
    // Freed memory is scribbled over, so that a texture list kept past its replacement shows.
    mallopt(M_PERTURB, 0xa5);
    // Turns the malloc setting off again on any exit from the test, a failed ASSERT included.
    struct Restore {
        ~Restore() { mallopt(M_PERTURB, 0); }
    } restore;
#endif
    // Both .wal textures are copied into one folder, which becomes the Quake II game's texture
    // folder.
    testsupport::TempDir walDir;
    for (const char* name : {"alphamask.wal", "lavatest.wal"})
        walDir.copyFixture(std::string("wal/") + name);
    const std::string q = testsupport::fixture("wad/cr8_czg.wad").string();
    // Game 0 reads .wal textures from that folder, and game 1 is Quake with one archive.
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
    // The name is copied because the list that alpha points into is replaced by the game switches
    // below.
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
    // Looked up again in the rebuilt list. Its values are those that reset must produce.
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
    // Plane 0's values are zeroed, so only a reset that works can bring them back.
    brush->GetPlane(0)->flags = brush->GetPlane(0)->contents = brush->GetPlane(0)->value = 0;
    auto* pages = w.findChild<TPropertyPages*>();
    ASSERT_NE(pages, nullptr);
    // Refills the face list, where row 0 is the whole brush and row 1 is plane 0.
    pages->FillProperties(true, false);
    w.lbPlanes->setCurrentRow(1);
    QApplication::processEvents();
    std::uint32_t flags = 0, contents = 0;
    std::int32_t value = 0;
    // Replaces the dialog runner. Reset is clicked, the dialog's values are recorded, and the
    // dialog is reported as accepted.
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
    // Accepting writes the reset values into plane 0, the face chosen at row 1.
    EXPECT_EQ(brush->GetPlane(0)->flags, alpha->flags);
}

// Keys or values containing a double quote or a line break are refused inside the attribute dialog
// on "ok". The dialog stays open and shows a message, and nothing is added.
TEST(DialogsInWindow, AttributeWithAQuoteIsRefusedWhereItIsTyped)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    TQEntity* entity = w.Map().GetEntity(0);
    // The entity's tree node is stored as a general pointer, so dynamic_cast recovers the tree
    // node type for selection.
    w.tvMap->SetSelection(dynamic_cast<TTree2Node*>(entity->TreeNode()));
    QApplication::processEvents();
    ASSERT_EQ(w.Map().SelectedObject(), entity);
    const int count = entity->AttributeCount();
    auto* pages = w.findChild<TPropertyPages*>();
    ASSERT_NE(pages, nullptr);
    auto* newButton = w.enPropPanel->findChild<QPushButton*>("cbENew");
    ASSERT_NE(newButton, nullptr);

    // Only the last case is taken. The count therefore stays at count for the three refusals
    // before it and rises by one at the end.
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
            // A hidden fault label counts as no message, so fault is empty exactly when the text
            // was taken.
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

#include "testsupport/map_source.h"

namespace {

// Returns the first node in tree order with this text, or records a failure and returns null. The
// select lambda above, by contrast, keeps the last match.
TTree2Node* nodeNamed(TSketa& w, const std::string& text)
{
    for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == text)
            return n;
    ADD_FAILURE() << text;
    return nullptr;
}

// Types the three values into the fields as a user does, leaving each for the next.
void typeInto(TSketa& w, const char* const (&names)[3], const QString (&values)[3])
{
    for (int i = 0; i < 3; ++i) {
        auto* field = w.brPropPanel->findChild<QLineEdit*>(names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        field->setFocus();
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, values[i]);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
}

// A copy of the named brush of the new level, sized, moved and renamed through the brush panel.
void pasteBrush(TSketa& w, const std::string& from, const QString (&size)[3], const QString (&at)[3],
                const QString& name)
{
    w.tvMap->SetSelection(nodeNamed(w, from));
    w.sbCutClick(false);
    w.sbPasteClick();
    QApplication::processEvents();
    typeInto(w, {"tbsx", "tbsy", "tbsz"}, size);
    typeInto(w, {"tbtx", "tbty", "tbtz"}, at);
    auto* field = w.brPropPanel->findChild<QLineEdit*>("tbBName");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace

// A door cut into the new level's east wall by a negative brush standing on the floor, and a
// ledge: saved, opened again and exported, the map source (read apart from the editor) has the
// whole floor, the wall open only at the door, and the ledge.
TEST(DialogsInWindow, DoorAndLedgeComeThroughSaveOpenAndExport)
{
    DialogWindow d("");
    TSketa& w = *d.w;
    // Sizes are full extents around the given centre. The door at (264, 0, 48) sized 48, 64, 96
    // spans x 240 to 288, y -32 to 32 and z 0 to 96, which matches the gap checked in the east
    // wall.
    pasteBrush(w, "east wall", {"48", "64", "96"}, {"264", "0", "48"}, "door");
    w.tvMap->SetSelection(nodeNamed(w, "door"));
    // Turns the door into a negative brush, so it cuts its space out of the wall.
    w.pmNegBrush->trigger();
    // The ledge at (228, 128, 65) sized 56, 128, 2 spans x 200 to 256 and z 64 to 66, so z 65 is
    // solid and z 66.5 is air.
    pasteBrush(w, "floor", {"56", "128", "2"}, {"228", "128", "65"}, "ledge");

    // The project name contains a space, and the export below must keep that name with .map in
    // place of its extension.
    const std::string project = (d.dir / "door room.vantor").string();
    d.prompts.files = {project};
    ASSERT_TRUE(w.mSaveAsClick());
    // Open after New shows the door and ledge come back from the saved file, not from memory.
    w.mNewClick();
    d.prompts.files = {project};
    w.mOpenClick();
    ASSERT_EQ(w.Map().FileName(), project);
    w.mExportClick();
    const fs::path exported = d.dir / "door room.map";
    ASSERT_TRUE(fs::exists(exported));

    namespace ms = testsupport::mapsource;
    // Reads the exported text with the test support's own parser, apart from the editor's code.
    const auto brushes = ms::AllBrushes(ms::ParseSource(testsupport::readText(exported)));
    auto covered = [&](double x, double y, double z) {
        for (const auto& b : brushes)
            if (ms::BrushContains(b, {x, y, z}))
                return true;
        return false;
    };
    // The floor is sampled just below z = 0 on a 10-unit grid across the room.
    for (double x = -250; x < 256; x += 10)
        for (double y = -250; y < 256; y += 10)
            EXPECT_TRUE(covered(x, y, -0.5)) << "floor at " << x << " " << y;
    for (double y = -253; y < 256; y += 6)
        for (double z = 1; z < 256; z += 7) {
            // Points inside the door's span must be open. Every other sampled point of the wall at
            // x = 264 must be solid.
            const bool door = y > -32 && y < 32 && z < 96;
            EXPECT_EQ(covered(264, y, z), !door) << "east wall at " << y << " " << z;
        }
    for (double x = 201; x < 256; x += 6) {
        EXPECT_TRUE(covered(x, 128, 65)) << "ledge at " << x;
        EXPECT_FALSE(covered(x, 128, 66.5)) << "above the ledge at " << x;
    }
    // The room's centre, at height 100, lies in no brush.
    EXPECT_FALSE(covered(0, 0, 100)) << "the room's air";
}

namespace {

// A program folder with a template of each kind and two games (Quake with an archive, Quake II
// with its own textures, whose faces carry surface values), and the window on it.
struct MarkingWindow {
    // Members are destroyed in reverse order, with the window reset explicitly first in the
    // destructor, so the folders are removed last.
    testsupport::TempDir dir;
    testsupport::TempDir walDir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    dragtest::DragLoop loop;
    std::unique_ptr<TSketa> w;

    MarkingWindow()
    {
        // The program folder gets one template of each kind, under the brush, entity and group
        // folders the template trees read.
        fs::create_directories(dir / "brush");
        fs::create_directories(dir / "entity");
        fs::create_directories(dir / "group");
        TQBrush cube;
        cube.MakeCube();
        cube.SaveTemplate((dir / "brush" / "block.qbt").string());
        // An entity template with a bounding box 16 units wide and a single attribute.
        testsupport::writeText(dir / "entity" / "light.qet",
                               "[EntDef]\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\nAttr0=light|300\r\n");
        {
            // The group template is the first group of a freshly made level, saved to its own
            // file.
            TQMap map;
            map.NewMap("c", "f", "w");
            map.GetGroup(0)->SaveToFile((dir / "group" / "hall.qgp").string());
        }
        for (const char* name : {"alphamask.wal", "lavatest.wal"})
            walDir.copyFixture(std::string("wal/") + name);
        testsupport::writeText(dir / "VANTOR.INI",
                               "[setup]\r\nRunOnce=1\r\nLastGame=0\r\n" +
                                   gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}) +
                                   "[game1]\r\nname=Quake II\r\nwalformat=1\r\nwaldir=" + walDir.path().string() +
                                   "\r\npalette=" + testsupport::fixture("palette/palette.lmp").string() + "\r\n");
        // Resized both before showing and after the state is set to normal, so the window ends at
        // 900 by 700.
        w = std::make_unique<TSketa>(dir / "VANTOR.INI", prompts);
        w->resize(900, 700);
        w->show();
        w->SketaShow("");
        w->setWindowState(Qt::WindowNoState);
        w->resize(900, 700);
        QApplication::processEvents();
    }
    ~MarkingWindow()
    {
        w->Map().SetModified(false);
        w.reset();
    }
    // Finds an action by exact text, "&" included, and records a failure, returning null, when
    // none matches.
    static QAction* itemIn(const QList<QAction*>& actions, const QString& text)
    {
        for (QAction* a : actions)
            if (a->text() == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    // Returns the first node with this text in the given tree, or records a failure and returns
    // null.
    static TTree2Node* nodeIn(TCustomTree2View* tree, const std::string& text)
    {
        for (TTree2Node* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                return n;
        ADD_FAILURE() << text;
        return nullptr;
    }
    void select(const std::string& text)
    {
        // An empty text selects the level's own node.
        w->tvMap->SetSelection(text.empty() ? w->tvMap->Items()->GetFirstNode() : nodeIn(w->tvMap, text));
        QApplication::processEvents();
    }
    void pickTemplate(THintTree* tree, const std::string& text)
    {
        tree->SetSelection(nodeIn(tree, text));
        QApplication::processEvents();
    }
    // An item of the map tree's pop-up as it shows when opened: it must be there and enabled.
    void popup(QAction* item)
    {
        // The pop-up's items are brought up to date before their visibility and enabled state are
        // checked.
        w->pmTreePopup();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
        item->trigger();
        QApplication::processEvents();
    }
    void popup(const QString& text) { popup(itemIn(w->pmTree->actions(), text)); }
    // Clear buttons are named cbClear<tag>. The tests use tags 0, 1, 2 and 4 on the brush panel
    // and 3 on the entity panel.
    QPushButton* clearButton(QWidget* panel, int tag)
    {
        auto* b = panel->findChild<QPushButton*>(QString("cbClear%1").arg(tag));
        EXPECT_TRUE(b && b->isVisible()) << tag;
        return b;
    }
    // A user's double-click: the first press, then the second one.
    static void doubleClick(QListWidget* list, QListWidgetItem* item)
    {
        const QPoint p = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    }
    // Assumes the window has property pages and dereferences the result without checking.
    TPropertyPages& pages() { return *w->findChild<TPropertyPages*>(); }
    // Scrolls the node into view first, so its rectangle lies within the viewport.
    QPoint at(TCustomTree2View* tree, TTree2Node* node)
    {
        tree->scrollToItem(node);
        return tree->visualItemRect(node).center();
    }
    // An open rename box is a visible line edit inside the map tree's viewport. Null means no box
    // is open.
    QLineEdit* openEditor()
    {
        for (QLineEdit* e : w->tvMap->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // A rename box opened as a user does, by F2 on the selected node, with a new name typed but
    // not yet confirmed. Where the selection has no name (the level's node) the box opens on the
    // floor, the selection kept.
    void openRename(const char* on = nullptr)
    {
        TTree2Node* node = w->tvMap->Selected();
        if (on) {
            w->tvMap->editItem(nodeIn(w->tvMap, on));
        } else if (node && node->Data()) {
            w->tvMap->setFocus();
            QTest::keyClick(w->tvMap, Qt::Key_F2);
        } else {
            w->tvMap->editItem(nodeIn(w->tvMap, "floor"));
        }
        QApplication::processEvents();
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
    }
    // Whatever the command left, the box (if still open) confirms on a node that is there, and
    // every node shows its object's name.
    void endRename()
    {
        if (QLineEdit* editor = openEditor())
            QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        for (TTree2Node* n = w->tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
            if (auto* o = static_cast<TQMovable*>(n->Data())) {
                EXPECT_EQ(n->Text(), o->Name());
            }
    }
    // loop.drag returns the drop's action. IgnoreAction means nothing was dropped onto the target
    // node.
    void dragInTree(TCustomTree2View* from, const std::string& node, const std::string& target)
    {
        TTree2Node* n = nodeIn(from, node);
        TTree2Node* t = nodeIn(w->tvMap, target);
        ASSERT_NE(loop.drag(from->viewport(), at(from, n), w->tvMap->viewport(), at(w->tvMap, t)), Qt::IgnoreAction);
    }
};

} // namespace

// Every command that changes the level marks it, so that New (as Open and closing) asks before
// the change is lost: menus, tool bars, the tree's pop-up, the property pages and their
// dialogs, and drags, each on a level just saved.
TEST(DialogsInWindow, EveryChangeMarksTheLevelAndNewAsks)
{
    MarkingWindow m;
    TSketa& w = *m.w;
    auto toolButton = [&](const QString& hint) { return MarkingWindow::itemIn(w.Toolbar97->actions(), hint); };
    auto editItem = [&](const QString& text) { return MarkingWindow::itemIn(w.mEdit->actions(), text); };
    // The key and value are string literals captured by value, so the dialog runner keeps valid
    // pointers after this lambda returns.
    auto attributeDialog = [&m](const char* key, const char* value) {
        m.pages().execDialog = [key, value](QDialog& dialog) {
            auto& edit = dynamic_cast<TfAttrEdit&>(dialog);
            edit.tbAttr->setText(key);
            edit.tbValue->setText(value);
            return true;
        };
    };
    // The face list's tab is shown before a row is set, so the list is visible for double-clicks.
    auto faceRow = [&w](int row) {
        w.pgLevel->setCurrentWidget(w.tbtex);
        QApplication::processEvents();
        w.lbPlanes->setCurrentRow(row);
    };
    // Set by the "move to" case's preparation and given to the window as the move target.
    TQGroup* room = nullptr;
    struct Case {
        const char* command;
        std::function<void()> prepare, act;
        // Where the rename box opens: the selected node, or this one (the node a drag starts on
        // lies under a box opened on it).
        const char* renamed = nullptr;
    };
    // Each case's prepare leaves a selection or template pick, and its act runs the one command
    // under test.
    const std::vector<Case> cases = {
        {"Edit > Cut", [&] { m.select("floor"); }, [&] { editItem("Cu&t")->trigger(); }},
        {"Edit > Paste", [&] { m.select("floor"); editItem("&Copy")->trigger(); }, [&] { editItem("&Paste")->trigger(); }},
        {"Edit > Delete", [&] { m.select("floor"); }, [&] { editItem("&Delete")->trigger(); }},
        {"tool bar cut", [&] { m.select("floor"); }, [&] { toolButton("cut")->trigger(); }},
        {"tool bar paste", [&] { m.select("floor"); toolButton("copy")->trigger(); }, [&] { toolButton("paste")->trigger(); }},
        {"tool bar new group", [&] { m.select(""); }, [&] { toolButton("new group")->trigger(); }},
        {"pop-up hide", [&] { m.select("floor"); }, [&] { m.popup(w.pmShow); }},
        {"pop-up show", [&] { m.select("floor"); m.popup(w.pmShow); }, [&] { m.popup(w.pmShow); }},
        {"pop-up hide all", [&] { m.select(""); }, [&] { m.popup(w.pmhideall); }},
        {"pop-up show all", [&] { m.select(""); m.popup(w.pmhideall); }, [&] { m.popup(w.pmShow); }},
        {"pop-up delete", [&] { m.select("floor"); }, [&] { m.popup("delete"); }},
        {"pop-up cut", [&] { m.select("floor"); }, [&] { m.popup("cut"); }},
        {"pop-up paste", [&] { m.select("floor"); m.popup("copy"); }, [&] { m.popup(w.pmPaste); }},
        {"pop-up paste here", [&] { m.select("floor"); m.popup("copy"); m.select("start room"); },
         [&] { m.popup(w.pmPasteHere); }},
        {"pop-up new empty group", [&] { m.select(""); }, [&] { m.popup(w.pmEmptyGroupItem); }},
        {"pop-up new group", [&] { m.select(""); m.pickTemplate(w.twGroupLoader, "hall"); }, [&] { m.popup(w.pmGroupItem); }},
        {"pop-up new entity", [&] { m.select(""); m.pickTemplate(w.tvEntity, "light"); }, [&] { m.popup(w.pmEntityItem); }},
        {"pop-up new brush", [&] { m.select("start room"); m.pickTemplate(w.twBrushLoader, "block"); },
         [&] { m.popup(w.pmBrushItem); }},
        {"pop-up move to",
         [&] {
             // Adds a light entity from its template, makes the start room the move target and
             // selects the light to be moved.
             m.select("");
             m.pickTemplate(w.tvEntity, "light");
             m.popup(w.pmEntityItem);
             room = static_cast<TQGroup*>(static_cast<TQMovable*>(MarkingWindow::nodeIn(w.tvMap, "start room")->Data()));
             w.SetMoveTarget(room);
             m.select("light");
         },
         [&] { m.popup(w.pmMoveTo); }},
        {"pop-up rename",
         [&] { m.select("floor"); },
         [&] {
             // The rename is typed and confirmed in the box that the pop-up's "rename" item
             // opened.
             m.popup("rename");
             QLineEdit* editor = nullptr;
             for (QLineEdit* e : w.tvMap->viewport()->findChildren<QLineEdit*>())
                 if (e->isVisible())
                     editor = e;
             ASSERT_NE(editor, nullptr);
             editor->setText("ground");
             QTest::keyClick(editor, Qt::Key_Return);
             QApplication::processEvents();
         }},
        {"pop-up normalize brush", [&] { m.select("floor"); }, [&] { m.popup(w.pmNormalize); }},
        {"pop-up negative brush", [&] { m.select("floor"); }, [&] { m.popup(w.pmNegBrush); }},
        {"pop-up subtract brushes", [&] { m.select("start room"); }, [&] { m.popup(w.pmNegBrush); }},
        {"brush size field",
         [&] { m.select("floor"); },
         [&] {
             // The size is applied only when the focus leaves the field, so the focus moves on to
             // tbsy.
             m.pages().tbsx->setFocus();
             QApplication::processEvents();
             m.pages().tbsx->selectAll();
             QTest::keyClicks(m.pages().tbsx, "3");
             m.pages().tbsy->setFocus();
             QApplication::processEvents();
         }},
        {"brush size clear", [&] { m.select("floor"); }, [&] { m.clearButton(w.brPropPanel, 0)->click(); }},
        {"brush rotate clear", [&] { m.select("floor"); }, [&] { m.clearButton(w.brPropPanel, 1)->click(); }},
        {"brush translate clear", [&] { m.select("floor"); }, [&] { m.clearButton(w.brPropPanel, 2)->click(); }},
        {"brush shear clear", [&] { m.select("floor"); }, [&] { m.clearButton(w.brPropPanel, 4)->click(); }},
        {"group size clear", [&] { m.select("start room"); }, [&] { m.clearButton(w.brPropPanel, 0)->click(); }},
        {"group rotate clear", [&] { m.select("start room"); }, [&] { m.clearButton(w.brPropPanel, 1)->click(); }},
        {"group translate clear", [&] { m.select("start room"); }, [&] { m.clearButton(w.brPropPanel, 2)->click(); }},
        {"entity translate clear", [&] { m.select("info_player_start"); }, [&] { m.clearButton(w.enPropPanel, 3)->click(); }},
        {"attribute new",
         [&] { m.select("info_player_start"); },
         [&] {
             // "new" with a dialog that returns a new key and value.
             attributeDialog("target", "t1");
             m.pages().cbENew->click();
         }},
        {"attribute edit",
         [&] { m.select("info_player_start"); },
         [&] {
             attributeDialog("angle", "90");
             QListWidget* list = m.pages().lbAttributes;
             // The start entity's "angle" line is found by the text it begins with. A double-click
             // then opens the edit dialog on it.
             const auto rows = list->findItems("angle", Qt::MatchStartsWith);
             ASSERT_FALSE(rows.empty());
             MarkingWindow::doubleClick(list, rows[0]);
         }},
        {"attribute del",
         [&] { m.select("info_player_start"); },
         [&] {
             QListWidget* list = m.pages().lbAttributes;
             const auto rows = list->findItems("angle", Qt::MatchStartsWith);
             ASSERT_FALSE(rows.empty());
             list->setCurrentItem(rows[0]);
             m.pages().cbEDel->click();
         }},
        {"face dialog by double-click",
         [&] {
             m.select("floor");
             faceRow(1);
         },
         [&] {
             // A face's offset is changed through the face dialog opened by double-clicking plane
             // 0's row.
             m.pages().execDialog = [](QDialog& dialog) {
                 dynamic_cast<TfPlane&>(dialog).tbPxOff->setText("8");
                 return true;
             };
             MarkingWindow::doubleClick(w.lbPlanes, w.lbPlanes->item(1));
         }},
        {"face dialog from the face list's pop-up",
         [&] {
             m.select("floor");
             faceRow(0);
         },
         [&] {
             // Row 0 is the whole brush, so the dialog reached from the pop-up applies the
             // rotation to every face.
             m.pages().execDialog = [](QDialog& dialog) {
                 dynamic_cast<TfPlane&>(dialog).tbPRot->setText("45");
                 return true;
             };
             // Updates the pop-up's items so their enabled state can be checked before triggering.
             m.pages().pmTexturePopup();
             ASSERT_TRUE(m.pages().mEditProp->isEnabled());
             m.pages().mEditProp->trigger();
         }},
        {"texture double-clicked in the browser", [&] { m.select("floor"); }, [&] { w.TexView->OnDblClick(w.TexView); }},
        {"surface dialog",
         [&] {
             // Switches to Quake II, whose faces carry surface values, so the surface item is
             // enabled.
             m.select("");
             auto* quake2 = w.lvPropPanel->findChild<QRadioButton*>("rbgame1");
             ASSERT_NE(quake2, nullptr);
             quake2->click();
             ASSERT_EQ(w.currentGame, 1);
             m.select("floor");
             faceRow(1);
         },
         [&] {
             m.pages().execDialog = [](QDialog& dialog) {
                 dynamic_cast<TfSurface&>(dialog).cbFlags[0]->setChecked(true);
                 return true;
             };
             m.pages().pmTexturePopup();
             ASSERT_TRUE(m.pages().mEditSurf->isEnabled());
             m.pages().mEditSurf->trigger();
         }},
        {"game radio button",
         [&] { m.select(""); },
         [&] {
             // Picks whichever game is not current. An earlier case may have left Quake II
             // selected, since New does not change the game.
             auto* other = w.lvPropPanel->findChild<QRadioButton*>(w.currentGame == 0 ? "rbgame1" : "rbgame0");
             ASSERT_NE(other, nullptr);
             QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
         }},
        {"brush template dragged onto the map tree",
         [&] {
             // Shows the brush template tab, so the template tree is visible for the drag.
             w.pgLevel->setCurrentWidget(w.tsBrush);
             QApplication::processEvents();
         },
         [&] { m.dragInTree(w.twBrushLoader, "block", "start room"); }},
        {"map tree node dragged onto a group",
         [&] {
             // Adds a light so there is a node to drag. Its rename box opens on the floor, not on
             // the drag's start.
             m.select("");
             m.pickTemplate(w.tvEntity, "light");
             m.popup(w.pmEntityItem);
         },
         [&] { m.dragInTree(w.tvMap, "light", "start room"); }, "floor"},
        {"brush template dropped on a view",
         [&] {
             m.select("");
             m.pickTemplate(w.twBrushLoader, "block");
         },
         [&] { w.Pane(0)->vPicDragDrop(w.PanePanel(0), w.twBrushLoader, 0, 0); }},
        {"box dragged in a view",
         [&] {
             // Edit mode 1 is the one in which a drag in a view turns the selected box, as the
             // comment on this case's act describes.
             w.SetEditMode(1);
             m.select("floor");
         },
         [&] {
             // Away from every handle of the floor's box, as a user turns it.
             TPaintPanel* panel = w.PanePanel(0);
             // A point at (120, 70) from the view's centre, chosen away from every handle of the
             // floor's box.
             const QPoint from = panel->rect().center() + QPoint(120, 70);
             // Builds each mouse event with both local and global positions and sends it straight
             // to the view.
             auto send = [panel](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
                 QMouseEvent e(type, QPointF(p), QPointF(panel->mapToGlobal(p)), button, buttons, Qt::NoModifier);
                 QApplication::sendEvent(panel, &e);
             };
             // Press, a move 10 units right with the button held, then release.
             send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
             send(QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
             send(QEvent::MouseButtonRelease, from + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
         }},
    };

    const fs::path level = m.dir / "room.Vantor";
    // Each command runs once as it is and once while a rename box is open in the map tree.
    for (const bool renaming : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (renaming ? ", a rename open" : ""));
        // No answers the question New may ask when the case before left the level marked.
        m.prompts.answers = {plat::PromptAnswer::No};
        MarkingWindow::itemIn(w.mFile->actions(), "&New")->trigger();
        // The property page is shown again, because some cases switched the level tabs.
        w.pgLevel->setCurrentWidget(w.tsProp);
        QApplication::processEvents();
        ASSERT_FALSE(w.Map().Modified());
        c.prepare();
        m.prompts.files = {level.string()};
        // Save As to the same file each time, so every case starts unmarked and the question names
        // this path.
        MarkingWindow::itemIn(w.mFile->actions(), "Save &As...")->trigger();
        ASSERT_FALSE(w.Map().Modified());
        ASSERT_EQ(w.Map().FileName(), level.string());
        if (renaming)
            m.openRename(c.renamed);

        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(w.Map().Modified());
        if (renaming)
            m.endRename();
        // New asks; Cancel keeps the level and its mark.
        const std::size_t asked = m.prompts.asked.size();
        m.prompts.answers = {plat::PromptAnswer::Cancel};
        MarkingWindow::itemIn(w.mFile->actions(), "&New")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(m.prompts.asked.size(), asked + 1);
        if (m.prompts.asked.size() > asked) {
            EXPECT_EQ(m.prompts.asked.back().text, "Save changes to " + level.string() + "?");
        }
        // The mark must remain exactly when the question was asked and answered Cancel.
        EXPECT_EQ(w.Map().Modified(), m.prompts.asked.size() > asked);
        // Back to edit mode 0, which the view-drag case changed, so the next case starts alike.
        w.SetEditMode(0);
    }
}

// A rename box confirmed with the text it opened with changes nothing: not the object's name
// (an entity without one shows its class) and not the level's mark. A new name still marks it.
TEST(DialogsInWindow, ARenameEndedUnchangedLeavesTheLevelUnmarked)
{
    MarkingWindow m;
    TSketa& w = *m.w;
    const fs::path level = m.dir / "room.Vantor";
    m.prompts.answers = {plat::PromptAnswer::No};
    MarkingWindow::itemIn(w.mFile->actions(), "&New")->trigger();
    m.prompts.files = {level.string()};
    MarkingWindow::itemIn(w.mFile->actions(), "Save &As...")->trigger();
    ASSERT_FALSE(w.Map().Modified());
    // With a null text the box is confirmed as it opened. Otherwise the text is replaced first.
    auto confirm = [&](const char* node, const char* text) {
        m.select(node);
        w.tvMap->setFocus();
        QTest::keyClick(w.tvMap, Qt::Key_F2);
        QApplication::processEvents();
        QLineEdit* editor = m.openEditor();
        ASSERT_NE(editor, nullptr);
        if (text)
            editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    // Covers a brush, an entity that shows its class as its name, and a group.
    for (const char* node : {"floor", "info_player_start", "start room"}) {
        SCOPED_TRACE(node);
        const auto* o = static_cast<TQMovable*>(MarkingWindow::nodeIn(w.tvMap, node)->Data());
        const std::string name = o->Name();
        confirm(node, nullptr);
        EXPECT_FALSE(w.Map().Modified());
        EXPECT_EQ(o->Name(), name);
        EXPECT_EQ(MarkingWindow::nodeIn(w.tvMap, node)->Data(), o);
    }
    // A real new name marks the level, and the node is then found by that name.
    confirm("floor", "ground");
    EXPECT_TRUE(w.Map().Modified());
    EXPECT_NE(MarkingWindow::nodeIn(w.tvMap, "ground"), nullptr);
}

// A name typed into a rename box and not yet confirmed is work: Open, Import and closing ask
// about it. A real file dialog takes the focus and so confirms the box after the question; the
// level then went without one, and the name with it.
TEST(DialogsInWindow, ANameBeingTypedIsAskedAboutBeforeTheLevelGoes)
{
    MarkingWindow m;
    TSketa& w = *m.w;
    const fs::path level = m.dir / "room.Vantor";
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Open", [&] { MarkingWindow::itemIn(w.mFile->actions(), "&Open...")->trigger(); }},
        {"Import", [&] { MarkingWindow::itemIn(w.mFile->actions(), "Import &MAP...")->trigger(); }},
        {"closing", [&] { EXPECT_FALSE(w.SketaCloseQuery()); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        m.prompts.answers = {plat::PromptAnswer::No};
        MarkingWindow::itemIn(w.mFile->actions(), "&New")->trigger();
        m.prompts.files = {level.string()};
        MarkingWindow::itemIn(w.mFile->actions(), "Save &As...")->trigger();
        ASSERT_FALSE(w.Map().Modified());
        m.select("floor");
        m.openRename();
        const std::size_t asked = m.prompts.asked.size();
        m.prompts.answers = {plat::PromptAnswer::Cancel};
        // A file is queued in case a file dialog is asked for. With Cancel, none should be used.
        m.prompts.files = {(m.dir / "other.map").string()};
        command();
        QApplication::processEvents();
        // Only one question, and after it the level keeps its file, its mark and the typed name,
        // with no box left open.
        ASSERT_EQ(m.prompts.asked.size(), asked + 1);
        EXPECT_EQ(m.prompts.asked.back().text, "Save changes to " + level.string() + "?");
        EXPECT_TRUE(w.Map().Modified());
        EXPECT_EQ(w.Map().FileName(), level.string());
        EXPECT_NE(MarkingWindow::nodeIn(w.tvMap, "typed"), nullptr);
        EXPECT_EQ(m.openEditor(), nullptr);
    }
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

} // namespace

// Each case types into one field of the selected object. A refusal leaves the value, the field's
// text and the level's mark unchanged. A value that is taken clears the status bar and marks the
// level.
TEST(DialogsInWindow, TypedNumbersOutsideWhatTheLevelTakesAreRefusedAndNamed)
{
    DialogWindow d(gameSection(0, "Quake", {testsupport::fixture("wad/cr8_czg.wad").string()}));
    TSketa& w = *d.w;
    struct Case {
        const char* node;
        const char* field;
        const char* text;
        // Each case starts from the state the cases before it left, and the floor's translation
        // cases rely on that.
        const char* refusal; // the field named on the status bar; empty: taken
        double x, y, z;       // the object's value afterwards (scale, origin or rotation)
    } cases[] = {
        {"floor", "tbsx", "1e30", "size x must be", 512, 512, 16},
        {"floor", "tbsy", "abc", "size y must be", 512, 512, 16},
        {"floor", "tbsz", "0", "size z must be", 512, 512, 16},
        {"floor", "tbsz", "-16", "size z must be", 512, 512, 16},
        {"floor", "tbsx", "1.5", "size x must be a size from 2 to 8192", 512, 512, 16},
        {"floor", "tbsx", "256", "", 256, 512, 16},
        {"floor", "tbtx", "1e300", "translate x must be", 0, 0, -8},
        {"floor", "tbty", "-4097", "translate y must be", 0, 0, -8},
        {"floor", "tbtz", "abc", "", 0, 0, 0}, // no number is 0, as it always was
        {"floor", "tbtx", "3968", "", 3968, 0, 0},
        // In range, but the floor 256 wide would reach beyond the world's edge.
        {"floor", "tbtx", "4096", "Refused: the brush \"floor\" reaches x = 4224, outside the world", 3968, 0, 0},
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
        // The refusal before stays on the status bar until a value is taken.
        w.Map().SetModified(false);
        typeInto(field, c.text);
        // The field's third character picks the value: "tbsx" gives 's' for scale. The entity
        // fields, such as "tbEtx" giving 'E', fall through to Origin.
        const char kind = c.field[2];
        const TVec3 v = kind == 'r' ? object->Rotation() : kind == 'h' ? object->Shear()
                        : kind == 's' ? object->Scale() : object->Origin();
        EXPECT_DOUBLE_EQ(v.x, c.x);
        EXPECT_DOUBLE_EQ(v.y, c.y);
        EXPECT_DOUBLE_EQ(v.z, c.z);
        if (*c.refusal) {
            // A starts-with test. A "Refused:" message names the world limit, while the other
            // messages also quote the typed text.
            EXPECT_EQ(w.StatusText(0).rfind(c.refusal, 0), 0u) << w.StatusText(0);
            if (std::string(c.refusal).rfind("Refused:", 0) != 0) {
                EXPECT_NE(w.StatusText(0).find(std::string("\"") + c.text + "\""), std::string::npos);
            }
            // On a refusal the field shows again the text it had before typing.
            EXPECT_EQ(field->text(), shown) << "the shown value is back";
            EXPECT_FALSE(w.Map().Modified());
        } else {
            EXPECT_EQ(w.StatusText(0), "");
            EXPECT_TRUE(w.Map().Modified());
        }
    }
}

// The face dialog checks offset, scale and rotation on "ok". Each refusal keeps the dialog open,
// shows a fault and puts back the field's text, while plane 0 keeps its values.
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
    // Refills the face list, so row 1 is plane 0 for the dialog opened below.
    pages->FillProperties(true, false);
    w.lbPlanes->setCurrentRow(1);
    QApplication::processEvents();
    TQPlane* face = brush->GetPlane(0);
    // A known start: offset 4, rotation 0 and scale 1. "abc" for the offset is taken as 0.
    face->xOffset = 4;
    face->rotation = 0;
    face->SetXScale(1);

    // Values such as 99999999999 for the offset and -2147483649 for the rotation fall outside a
    // 32-bit signed integer. Scales of 1E300 and 1e-300 are refused too.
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
            // The field's text on entry is saved, so that after a refusal it can be compared with
            // the text the dialog puts back.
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
        // An empty refusal matches any fault as a prefix, so this check only bites in the refused
        // cases.
        EXPECT_EQ(fault.toStdString().rfind(c.refusal, 0), 0u) << fault.toStdString();
        if (*c.refusal) {
            EXPECT_EQ(restored, shown);
        }
        EXPECT_EQ(face->xOffset, c.xOffset);
        EXPECT_EQ(face->rotation, c.rotation);
        EXPECT_DOUBLE_EQ(face->XScale(), c.xScale);
    }
}
