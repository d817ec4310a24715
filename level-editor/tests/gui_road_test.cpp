// A new mapper's whole road through the real main window: the first start with no settings
// file, a game set up in Game Setup, a new level, a brush added, moved and textured, saved,
// opened again, exported and built with stub compilers whose output shows in the build console.
// Once for Quake (WAD textures, a game added by hand) and once for Quake II (WAL textures, the
// game chosen at the first start, surface flags from a face).
#include "level-editor/gui/build.h"
#include "level-editor/gui/firststart.h"
#include "level-editor/gui/gamesetup.h"
#include "level-editor/gui/sketa.h"
#include "level-editor/gui/surface.h"

#include "level-editor/core/brush.h"
#include "level-editor/core/entity.h"
#include "level-editor/core/group.h"
#include "platform/core/prompts.h"
#include "platform/core/profile.h"
#include "platform/core/strings.h"
#include "platform/qt/batch_console.h"
#include "testsupport/map_source.h"
#include "testsupport/mapcompiler.h"
#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/texviewer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vantor;

namespace {

void script(const fs::path& path, const std::string& body)
{
    testsupport::writeText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

// Runs `fn` on the dialog of type T once it is the modal window (the caller then opens it).
template <class T>
void whenShown(std::function<void(T*)> fn)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        fn(dialog);
        // A step that failed must not leave the test waiting on the dialog.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

void trigger(QMenu* menu, const QString& text)
{
    if (QAction* a = menuItem(menu, text))
        a->trigger();
    QApplication::processEvents();
}

void collectBrushes(TQGroup& g, std::vector<TQBrush*>& out)
{
    for (int i = 0; i < g.Brushes().Count(); ++i)
        out.push_back(g.Brushes().GetBrush(i));
    for (int i = 0; i < g.EntityCount(); ++i)
        for (int k = 0; k < g.GetEntity(i)->Brushes().Count(); ++k)
            out.push_back(g.GetEntity(i)->Brushes().GetBrush(k));
    for (int i = 0; i < g.GroupCount(); ++i)
        collectBrushes(*g.GetGroup(i), out);
}

std::vector<TQBrush*> allBrushes(TQMap& map)
{
    std::vector<TQBrush*> out;
    for (int i = 0; i < map.EntityCount(); ++i)
        for (int k = 0; k < map.GetEntity(i)->Brushes().Count(); ++k)
            out.push_back(map.GetEntity(i)->Brushes().GetBrush(k));
    for (int i = 0; i < map.GroupCount(); ++i)
        collectBrushes(*map.GetGroup(i), out);
    return out;
}

TTree2Node* nodeOfObject(TSketa& w, const TQMovable* object)
{
    for (TTree2Node* n = w.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Data() == object)
            return n;
    return nullptr;
}

// Everything a road needs around the window: a program folder of its own with the batch
// interpreter, stub compilers first on PATH, the suite's console instead of a terminal.
struct Road {
    testsupport::TempDir tmp;
    fs::path prog = tmp / "vantor";
    fs::path tools = tmp / "tools";
    fs::path maps = tmp / "my maps";
    fs::path ini = prog / "VANTOR.INI";
    plat::ScriptedPrompts prompts;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", prog.string()};
    testsupport::ScopedEnv terminal{"SUITE_TERMINAL", "none"};
    testsupport::ScopedEnv path{"PATH", tools.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
    std::unique_ptr<TSketa> w;

    Road()
    {
        fs::create_directories(prog);
        fs::create_directories(tools);
        fs::create_directories(maps);
        fs::create_symlink(fs::path(SUITE_BIN_DIR) / "batrun", prog / "batrun");
        // Compilers as strict as the real ones: each opens exactly the file named, its own
        // extension added to a name without one, case-sensitively; it records its arguments and
        // what it read, says a line, and fails when the file is not there. The map compilers
        // leave a compiled level beside the map.
        for (const auto& [name, ext] : {std::pair{"qbsp", ".map"}, std::pair{"qbsp3", ".map"},
                                        std::pair{"light", ".bsp"}, std::pair{"vis", ".bsp"}})
            script(tools / name, compiler(name, ext));
    }
    static std::string compiler(const std::string& name, const std::string& ext)
    {
        return "echo \"$@\" > \"$0.args\"\n"
               "case \"${1##*/}\" in *.*) f=\"$1\";; *) f=\"$1" +
               ext + "\";; esac\n"
                     "if [ ! -f \"$f\" ]; then echo \"" + name + " stub: cannot open $f\" >&2; exit 1; fi\n"
                     "cp \"$f\" \"$0.saw\"\n"
                     "case \"$f\" in *.map) echo \"bsp of $f\" > \"${f%.map}.bsp\";; esac\n"
                     "echo \"" + name + " stub: compiling $f\"\n";
    }
    ~Road()
    {
        if (w) {
            w->Map().SetModified(false);
            w->close();
            w.reset();
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<plat::BatchConsole*>(top))
                top->close();
    }

    void start()
    {
        w = std::make_unique<TSketa>(ini, prompts);
        w->resize(1200, 900);
        w->show();
        w->SketaShow("");
        w->setWindowState(Qt::WindowNoState);
        w->resize(1200, 900);
        // Typing goes to the focused field of the active window.
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QApplication::processEvents();
    }

    QRadioButton* radio(int game) { return w->lvPropPanel->findChild<QRadioButton*>(QString("rbgame%1").arg(game)); }

    // New level; a brush of the start room copied and pasted, then moved 100 units along x by
    // typing into the property page. Returns the new brush.
    TQBrush* newLevelWithAMovedBrush()
    {
        trigger(w->mFile, "&New");
        const std::vector<TQBrush*> before = allBrushes(w->Map());
        EXPECT_FALSE(before.empty());
        TTree2Node* node = nodeOfObject(*w, before.front());
        EXPECT_NE(node, nullptr);
        w->tvMap->SelectNode(node);
        trigger(w->mEdit, "&Copy");
        trigger(w->mEdit, "&Paste");
        std::vector<TQBrush*> after = allBrushes(w->Map());
        EXPECT_EQ(after.size(), before.size() + 1);
        TQBrush* added = nullptr;
        const std::set<TQBrush*> old(before.begin(), before.end());
        for (TQBrush* b : after)
            if (!old.count(b))
                added = b;
        if (!added)
            return nullptr;
        TTree2Node* addedNode = nodeOfObject(*w, added);
        EXPECT_NE(addedNode, nullptr) << "the pasted brush is in the tree";
        w->tvMap->SelectNode(addedNode);
        QApplication::processEvents();
        EXPECT_EQ(w->Map().SelectedObject(), added);
        auto* tbtx = w->brPropPanel->findChild<QLineEdit*>("tbtx");
        EXPECT_NE(tbtx, nullptr);
        if (!tbtx)
            return added;
        const double x = added->Origin().x;
        // A closed dialog leaves no window active on this platform.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        tbtx->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), tbtx);
        tbtx->selectAll();
        QTest::keyClicks(tbtx, QString::number(x + 100));
        QTest::keyClick(tbtx, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(tbtx->text(), QString::number(x + 100)) << QApplication::focusWidget();
        EXPECT_DOUBLE_EQ(added->Origin().x, x + 100);
        return added;
    }

    // The texture named is double-clicked in the browser on the "texture" page.
    void applyTexture(const std::string& name)
    {
        w->pgLevel->setCurrentWidget(w->tbtex);
        QApplication::processEvents();
        TQuakeTextureViewer* view = w->TexView;
        int wanted = -1;
        for (std::size_t pos = 0; pos < view->Shown().size(); ++pos)
            if (view->TextureList()->Texture(view->Shown()[pos])->name == name)
                wanted = static_cast<int>(pos);
        ASSERT_GE(wanted, 0) << name;
        // Scroll it into view, then find its cell by the browser's own hit test.
        view->SetCurrentPic(name);
        QApplication::processEvents();
        QPoint hit(-1, -1);
        for (int y = 0; y < view->height() && hit.x() < 0; y += 4)
            for (int x = 0; x < view->width() && hit.x() < 0; x += 4)
                if (view->PositionAt(x, y) == wanted)
                    hit = QPoint(x, y);
        ASSERT_GE(hit.x(), 0) << "no cell for " << name;
        QTest::mouseDClick(view, Qt::LeftButton, {}, hit);
        QApplication::processEvents();
    }

    void saveAs(const fs::path& project)
    {
        prompts.files.push_back(project.string());
        trigger(w->mFile, "&Save...");
        EXPECT_EQ(w->StatusText(0), project.string() + " saved.");
    }

    void reopen(const fs::path& project)
    {
        prompts.files.push_back(project.string());
        trigger(w->mFile, "&Open...");
        EXPECT_EQ(w->Map().FileName(), project.string());
    }

    // Build Level... with the dialog's "ok"; returns the console the batch runs in, once the
    // stub's line has shown in it.
    plat::BatchConsole* build()
    {
        whenShown<TFBuild>([](TFBuild* d) { QTest::mouseClick(d->cbOk, Qt::LeftButton); });
        trigger(w->mFile, "Build Level...");
        plat::BatchConsole* console = nullptr;
        EXPECT_TRUE(waitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<plat::BatchConsole*>(top); c && c->isVisible())
                    console = c;
            return console != nullptr;
        }));
        return console;
    }
};

} // namespace

TEST(MapperRoad, QuakeFromAFreshInstallToABuiltLevel)
{
    Road r;
    const fs::path wad = r.tmp.copyFixture("wad/cr8_czg.wad");
    const fs::path palette = r.tmp.copyFixture("palette/palette.lmp");

    // First start: no settings file. The mapper cancels the questions and gets a working
    // editor without a game.
    ASSERT_FALSE(fs::exists(r.ini));
    r.prompts.answers = {plat::PromptAnswer::Cancel};
    r.start();
    ASSERT_EQ(r.prompts.asked.size(), 1u);
    EXPECT_NE(r.prompts.asked[0].text.find("no settings file"), std::string::npos) << r.prompts.asked[0].text;
    EXPECT_EQ(r.w->currentGame, -1);
    EXPECT_EQ(r.radio(0), nullptr);
    EXPECT_EQ(r.w->Map().GetEntity(0)->ClassName(), "worldspawn");
    trigger(r.w->mFile, "Build Level...");
    EXPECT_EQ(r.w->StatusText(0), "No game is set up to build for: Edit > Game Setup... adds one.");

    // Game Setup adds the game: name, the game's palette and WAD, where the level goes, and
    // the build lines instead of a build tool.
    whenShown<TfgmPref>([&](TfgmPref* d) {
        EXPECT_EQ(d->lbGame->count(), 0);
        d->askGameName = [] { return std::optional<std::string>("Quake"); };
        QTest::mouseClick(d->cbNewGame, Qt::LeftButton);
        ASSERT_EQ(d->lbGame->count(), 1);
        EXPECT_TRUE(d->pcSetup->isEnabled());
        d->tbPalFile->clear();
        QTest::keyClicks(d->tbPalFile, QString::fromStdString(palette.string()));
        r.prompts.files.push_back(wad.string());
        QTest::mouseClick(d->cbNewWad, Qt::LeftButton);
        EXPECT_EQ(d->lbWadFiles->count(), 1);
        d->tbMapDir->setText(QString::fromStdString((r.tmp / "quake/id1/maps").string()));
        d->cbTolvBuild->setChecked(false);
        d->meBuild->setPlainText("@echo off\nqbsp <file>\nlight <file>\npause\necho built <map>\n");
        QTest::mouseClick(d->cbOk, Qt::LeftButton);
    });
    trigger(r.w->mEdit, "Game Setup...");
    EXPECT_EQ(r.w->currentGame, 0) << "the added game is selected";
    ASSERT_NE(r.radio(0), nullptr);
    EXPECT_TRUE(r.radio(0)->isChecked());
    EXPECT_EQ(r.radio(0)->text(), "Quake");
    ASSERT_GT(r.w->TextureList().TextureCount(), 0);

    // New level, a brush added and moved, a texture applied from the browser.
    TQBrush* brush = r.newLevelWithAMovedBrush();
    ASSERT_NE(brush, nullptr);
    const double movedX = brush->Origin().x;
    const std::string texture = r.w->TextureList().FirstNormalTexture() == brush->GetPlane(0)->Texture()
                                    ? r.w->TextureList().Texture(r.w->TextureList().TextureCount() - 1)->name
                                    : r.w->TextureList().FirstNormalTexture();
    r.applyTexture(texture);
    for (int i = 0; i < brush->PlaneCount(); ++i)
        EXPECT_EQ(brush->GetPlane(i)->Texture(), texture);

    // Saved, and opened again: the brush is where it was moved, with its texture.
    const fs::path project = r.maps / "first level.Vantor";
    r.saveAs(project);
    r.reopen(project);
    bool found = false;
    for (TQBrush* b : allBrushes(r.w->Map()))
        if (b->Origin().x == movedX && b->GetPlane(0)->Texture() == texture)
            found = true;
    EXPECT_TRUE(found);

    // Export writes the map source beside the project, the game's WAD named in it.
    trigger(r.w->mFile, "&Export...");
    // The export name follows the project's.
    const fs::path exported = r.w->Map().MapFileName();
    EXPECT_EQ(exported.parent_path(), r.maps);
    EXPECT_EQ(exported.stem(), "first level");
    ASSERT_TRUE(fs::exists(exported)) << r.w->StatusText(0);
    const std::string source = testsupport::readText(exported);
    EXPECT_NE(source.find(") " + texture + " "), std::string::npos);
    EXPECT_NE(source.find("\"wad\" \"" + plat::lowerCase(wad.string()) + "\""), std::string::npos);

    // Build: the batch runs in the suite's console; the stub compiler gets the exported map
    // (its path has a blank) and its line shows; "pause" is answered from the console.
    plat::BatchConsole* console = r.build();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(waitFor([&] { return console->transcript().contains("Press any key"); }))
        << console->transcript().toStdString();
    EXPECT_TRUE(console->transcript().contains("qbsp stub: compiling")) << console->transcript().toStdString();
    EXPECT_TRUE(console->transcript().contains("light stub: compiling"));
    QTest::keyClick(console->input, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); }));
    EXPECT_EQ(*console->exitCode(), 0) << console->transcript().toStdString();
    EXPECT_TRUE(console->transcript().contains("built \"first level\""));
    EXPECT_TRUE(console->transcript().contains("The batch ended with exit code 0."));
    const std::string withoutExt = (r.maps / "first level").string();
    EXPECT_EQ(testsupport::readText(r.tools / "qbsp.args"), withoutExt + "\n");
    EXPECT_EQ(testsupport::readText(r.tools / "qbsp.saw"), source) << "the stub read the exported map";
    EXPECT_TRUE(r.w->StatusText(0).find("exported") != std::string::npos);
}

TEST(MapperRoad, QuakeTwoWithTheFirstStartsQuestionsAndSurfaceFlags)
{
    Road r;
    const fs::path palette = r.tmp.copyFixture("palette/palette.lmp");
    const fs::path q2 = r.tmp / "games/quake2";
    fs::create_directories(q2);
    script(q2 / "quake2.exe", "echo \"$@\" > \"$0.args\"\n");

    // First start: the installer's questions. Not Quake, not Hexen II, Quake II here.
    ASSERT_FALSE(fs::exists(r.ini));
    r.prompts.answers = {plat::PromptAnswer::Ok, plat::PromptAnswer::No, plat::PromptAnswer::No,
                         plat::PromptAnswer::Yes};
    r.prompts.files.push_back((q2 / "quake2.exe").string());
    r.start();
    ASSERT_TRUE(fs::exists(r.ini));
    EXPECT_EQ(r.prompts.chooserCaptions, std::vector<std::string>{"Find 3D Game Engine"});
    const plat::ProfileFile settings(r.ini);
    EXPECT_EQ(settings.readString("game2", "EXE", ""), (q2 / "quake2.exe").string());
    const fs::path walDir = q2 / "baseq2/textures/vantor";
    EXPECT_TRUE(fs::is_directory(walDir)) << "the questions make the game's folders";
    // The last message names what the settings point at that is not there.
    const std::string told = r.prompts.asked.back().text;
    EXPECT_NE(told.find("Quake2: palette"), std::string::npos) << told;
    EXPECT_NE(told.find("Game Setup"), std::string::npos) << told;
    EXPECT_EQ(r.w->currentGame, 2);
    ASSERT_NE(r.radio(2), nullptr);
    EXPECT_TRUE(r.radio(2)->isChecked());
    EXPECT_NE(r.radio(0), nullptr);
    EXPECT_NE(r.radio(3), nullptr);

    // The mapper's own textures go where the settings put them.
    for (const auto& e : fs::directory_iterator(testsupport::fixture("wal")))
        fs::copy_file(e.path(), walDir / e.path().filename());

    // Game Setup: the palette, and the build lines instead of the build tool.
    whenShown<TfgmPref>([&](TfgmPref* d) {
        EXPECT_EQ(d->ShownGame(), 2);
        EXPECT_TRUE(d->cbWalFormat->isChecked());
        EXPECT_EQ(d->tbWalDir->text().toStdString(), walDir.string());
        d->tbPalFile->clear();
        QTest::keyClicks(d->tbPalFile, QString::fromStdString(palette.string()));
        d->cbTolvBuild->setChecked(false);
        d->meBuild->setPlainText("qbsp3 <file>\n");
        QTest::mouseClick(d->cbOk, Qt::LeftButton);
    });
    trigger(r.w->mEdit, "Game Setup...");
    EXPECT_EQ(r.w->currentGame, 2);
    ASSERT_GT(r.w->TextureList().TextureCount(), 0);

    // A brush textured with a WAL texture; one face gets surface flags and a value.
    TQBrush* brush = r.newLevelWithAMovedBrush();
    ASSERT_NE(brush, nullptr);
    const std::string texture = r.w->TextureList().Texture(0)->name;
    r.applyTexture(texture);
    const TTexture* wal = r.w->TextureList().FindTexture(texture);
    ASSERT_NE(wal, nullptr);
    ASSERT_GT(r.w->lbPlanes->count(), 1);
    const QRect row = r.w->lbPlanes->visualItemRect(r.w->lbPlanes->item(1));
    QTest::mouseClick(r.w->lbPlanes->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(r.w->lbPlanes->currentRow(), 1);
    const TQPlane* face = brush->GetPlane(0);
    const std::int32_t flags = wal->flags ^ 1, value = wal->value + 77;
    whenShown<TfSurface>([&](TfSurface* d) {
        EXPECT_FALSE(d->cbFlags[0]->isHidden()) << "flag 0 is named (Light)";
        EXPECT_TRUE(d->cbFlags[8]->isHidden()) << "flag 8 has no name";
        QTest::mouseClick(d->cbFlags[0], Qt::LeftButton);
        d->tbValue->setText(QString::number(value));
        QTest::mouseClick(d->cbOk, Qt::LeftButton);
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row.center(), r.w->lbPlanes->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(r.w->lbPlanes->viewport(), &menuEvent);
    QMenu* menu = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(top); m && m->objectName() == "pmTexture" && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr) << "the face list's menu";
    QAction* surface = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "edit surface attributes...")
            surface = a;
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->isEnabled());
    menu->hide();
    surface->trigger();
    QApplication::processEvents();
    EXPECT_EQ(face->flags, flags);
    EXPECT_EQ(face->value, value);

    // Saved, opened again, exported: the face's values reach the map source, contents first.
    const fs::path project = r.maps / "q2 level.Vantor";
    r.saveAs(project);
    r.reopen(project);
    trigger(r.w->mFile, "&Export...");
    const fs::path exported = r.w->Map().MapFileName();
    EXPECT_EQ(exported.stem(), "q2 level");
    ASSERT_TRUE(fs::exists(exported)) << r.w->StatusText(0);
    const std::string source = testsupport::readText(exported);
    const std::string fields = ") " + texture + " ";
    const std::string tail = " " + std::to_string(wal->contents) + " " + std::to_string(flags) + " " +
                             std::to_string(value) + "\r\n";
    bool withFields = false;
    for (std::size_t at = source.find(fields); at != std::string::npos; at = source.find(fields, at + 1)) {
        const std::size_t end = source.find("\r\n", at);
        withFields = withFields || source.compare(end + 2 - tail.size(), tail.size(), tail) == 0;
    }
    EXPECT_TRUE(withFields) << "a face line ending in" << tail << "\n" << source;

    // Build: the stub sees the exported map, its line shows in the console.
    plat::BatchConsole* console = r.build();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); })) << console->transcript().toStdString();
    EXPECT_EQ(*console->exitCode(), 0) << console->transcript().toStdString();
    EXPECT_TRUE(console->transcript().contains("qbsp3 stub: compiling"));
    EXPECT_EQ(testsupport::readText(r.tools / "qbsp3.saw"), source);
}

// The first Game Setup leaves an ordinary texture current, as a start does, not the list's first
// texture, a special one: a brush dropped from the library must not become a water volume.
TEST(MapperRoad, TheFirstGameSetupChoosesAnOrdinaryTexture)
{
    Road r;
    const fs::path palette = r.tmp.copyFixture("palette/palette.lmp");
    const fs::path specials = r.tmp.copyFixture("wad/hintskip.wad");
    const fs::path ordinary = r.tmp.copyFixture("wad/cr8_czg.wad");
    r.prompts.answers = {plat::PromptAnswer::Cancel};
    r.start();
    whenShown<TfgmPref>([&](TfgmPref* d) {
        d->askGameName = [] { return std::optional<std::string>("Quake"); };
        QTest::mouseClick(d->cbNewGame, Qt::LeftButton);
        d->tbPalFile->clear();
        QTest::keyClicks(d->tbPalFile, QString::fromStdString(palette.string()));
        for (const fs::path& wad : {specials, ordinary}) {
            r.prompts.files.push_back(wad.string());
            QTest::mouseClick(d->cbNewWad, Qt::LeftButton);
        }
        EXPECT_EQ(d->lbWadFiles->count(), 2);
        QTest::mouseClick(d->cbOk, Qt::LeftButton);
    });
    trigger(r.w->mEdit, "Game Setup...");
    ASSERT_EQ(r.w->currentGame, 0);
    const TTextureList& list = r.w->TextureList();
    ASSERT_GT(list.TextureCount(), 0);
    EXPECT_EQ(list.Texture(0)->name, "*waterskip") << "the list starts with a special texture";
    ASSERT_FALSE(list.FirstNormalTexture().empty());
    EXPECT_EQ(r.w->TexView->CurrentPic(), list.FirstNormalTexture());
}

namespace {

// The starter library as the build installs it beside the programs.
void installLibrary(const fs::path& prog)
{
    for (const char* folder : {"brush", "entity", "group", "quake", "quake2", "hexen2"})
        fs::copy(fs::path(SUITE_BIN_DIR) / folder, prog / folder, fs::copy_options::recursive);
}

TTree2Node* treeNode(TCustomTree2View* tree, const std::string& text)
{
    for (TTree2Node* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == text)
            return n;
    ADD_FAILURE() << "no node " << text;
    return nullptr;
}

// A template of the library dragged into the top view, as a drop of the tree's selection.
void placeTemplate(TSketa& w, THintTree* tree, const std::string& name)
{
    TTree2Node* node = treeNode(tree, name);
    ASSERT_NE(node, nullptr);
    tree->SetSelection(node);
    QApplication::processEvents();
    TVPic& pane = *w.Pane(0);
    ASSERT_TRUE(pane.vPicDragOver(w.PanePanel(0), tree, 0, 0)) << name;
    pane.vPicDragDrop(w.PanePanel(0), tree, 0, 0);
    QApplication::processEvents();
}

TQEntity* entityOfClass(TQMap& map, const std::string& name)
{
    for (int i = 0; i < map.EntityCount(); ++i)
        if (map.GetEntity(i)->ClassName() == name)
            return map.GetEntity(i);
    return nullptr;
}

// The first start of a Quake installation with the starter library, its palette and sample WAD
// beside the program and the game program at `game`: welcome OK; Quake yes (its program
// chosen), Hexen II no, Quake II no; the switch to the compilers on PATH yes.
void firstStartWithTheStarterLibrary(Road& r, const fs::path& game)
{
    installLibrary(r.prog);
    r.tmp.copyFixture("palette/palette.lmp");
    fs::copy_file(r.tmp / "palette.lmp", r.prog / "quake/qpal.lmp");
    fs::copy_file(r.tmp.copyFixture("wad/cr8_czg.wad"), r.prog / "quake/vantorsampq.wad");
    fs::create_directories(game);
    script(game / "quakespasm", "echo \"$PWD $@\" > \"$0.args\"\n");
    r.prompts.answers = {plat::PromptAnswer::Ok, plat::PromptAnswer::Yes, plat::PromptAnswer::No,
                         plat::PromptAnswer::No, plat::PromptAnswer::Yes};
    r.prompts.files.push_back((game / "quakespasm").string());
    r.start();
}

} // namespace

// A Quake mapper on this system: the game program has no extension, the build tool the
// settings name is not installed, the compilers are on PATH. The first start switches the game
// to them; the starter library is on the template pages; the level builds after Save As and
// after Open, each time from the one map source the export wrote, into the game's maps folder.
TEST(MapperRoad, QuakeWithCompilersOnPathAndTheStarterLibrary)
{
    Road r;
    const fs::path game = r.tmp / "games/quake";
    firstStartWithTheStarterLibrary(r, game);
    ASSERT_FALSE(r.prompts.openFilters.empty());
    EXPECT_EQ(r.prompts.openFilters[0].rfind("ALL Files (*.*)|*.*|", 0), 0u) << "every file is offered first";
    const auto switchQuestion = std::find_if(r.prompts.asked.begin(), r.prompts.asked.end(), [](const auto& a) {
        return a.text.find("qbsp, light, vis") != std::string::npos;
    });
    ASSERT_NE(switchQuestion, r.prompts.asked.end());
    for (const char* name : {"\nQuake: ", "\nX-Men: "})
        EXPECT_NE(switchQuestion->text.find(name + (r.prog / "tolvq.exe").string()), std::string::npos)
            << switchQuestion->text;
    for (auto a = switchQuestion + 1; a != r.prompts.asked.end(); ++a)
        EXPECT_EQ(a->text.find(": build tool"), std::string::npos) << "no build tool is missing any more:\n" << a->text;
    {
        const plat::ProfileFile settings(r.ini);
        EXPECT_FALSE(settings.readBool("game0", "tolvbuild", true));
        EXPECT_EQ(settings.readString("game0build", "line00", ""), "qbsp <file>.map");
        EXPECT_EQ(settings.readString("game3build", "line09", ""), "<gEXE> -game xmen +map <map>");
        EXPECT_TRUE(settings.readBool("game1", "tolvbuild", false)) << "Hexen II keeps its build tool";
        EXPECT_EQ(settings.readString("game0", "EntDir", ""), (r.prog / "quake/entity").string());
    }
    ASSERT_EQ(r.w->currentGame, 0);
    ASSERT_GT(r.w->TextureList().TextureCount(), 0);

    // The library is on the pages: a light, a monster and a door placed, a wedge into the door.
    trigger(r.w->mFile, "&New");
    placeTemplate(*r.w, r.w->tvEntity, "light");
    placeTemplate(*r.w, r.w->tvEntity, "monster_ogre");
    r.w->tvMap->SetSelection(r.w->tvMap->Items()->GetFirstNode());
    placeTemplate(*r.w, r.w->tvEntity, "func_door");
    TQEntity* light = entityOfClass(r.w->Map(), "light");
    TQEntity* ogre = entityOfClass(r.w->Map(), "monster_ogre");
    TQEntity* door = entityOfClass(r.w->Map(), "func_door");
    ASSERT_TRUE(light && ogre && door);
    ASSERT_NE(ogre->BoundsBox(), nullptr);
    EXPECT_DOUBLE_EQ(ogre->BoundsBox()->Scale().z, 88) << "the ogre's height from -24 to 64";
    ASSERT_NE(nodeOfObject(*r.w, door), nullptr);
    r.w->tvMap->SelectNode(nodeOfObject(*r.w, door));
    placeTemplate(*r.w, r.w->twBrushLoader, "wedge");
    ASSERT_EQ(door->BrushCount(), 1);
    EXPECT_EQ(door->GetBrush(0)->PlaneCount(), 5);

    // The integrity check knows the game's classes.
    r.w->pgLevel->setCurrentWidget(r.w->tsInteg);
    r.w->IntegrityGoClick();
    auto* findings = r.w->tsInteg->findChild<QListWidget*>("lbInteg");
    ASSERT_NE(findings, nullptr);
    for (int i = 0; i < findings->count(); ++i)
        EXPECT_FALSE(findings->item(i)->text().contains("unknown in current game")) << findings->item(i)->text().toStdString();

    // Saved as room1, built at once; then opened again and built again.
    const fs::path project = r.maps / "room1.vantor";
    const fs::path level = game / "id1/maps/room1.bsp";
    for (const char* step : {"after Save As", "after Open"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "after Save As")
            r.saveAs(project);
        else
            r.reopen(project);
        fs::remove(level);
        plat::BatchConsole* console = r.build();
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); })) << console->transcript().toStdString();
        EXPECT_EQ(*console->exitCode(), 0) << console->transcript().toStdString();
        EXPECT_EQ(testsupport::readText(r.tools / "qbsp.args"), (r.maps / "room1.map").string() + "\n");
        EXPECT_EQ(testsupport::readText(r.tools / "vis.args"), (r.maps / "room1.bsp").string() + "\n");
        EXPECT_EQ(testsupport::readText(level), "bsp of " + (r.maps / "room1.map").string() + "\n");
        EXPECT_EQ(testsupport::readText(game / "quakespasm.args"), game.string() + " +map room1\n");
        std::set<std::string> sources;
        for (const auto& e : fs::directory_iterator(r.maps))
            if (plat::sameText(e.path().extension().string(), ".map"))
                sources.insert(e.path().filename().string());
        EXPECT_EQ(sources, std::set<std::string>{"room1.map"});
        console->close();
        QApplication::processEvents();
    }
}

namespace {

// A Quake II texture: the fixture's WAL picture under another name, with other surface values.
void writeWal(const fs::path& file, const std::string& name, std::int32_t flags, std::int32_t contents,
              std::int32_t value)
{
    std::vector<std::uint8_t> bytes = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    ASSERT_GE(bytes.size(), 100u);
    std::fill(bytes.begin(), bytes.begin() + 32, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    put(88, flags);
    put(92, contents);
    put(96, value);
    fs::create_directories(file.parent_path());
    testsupport::writeBytes(file, bytes);
}

// Contents, flags and value of a face as a Quake II compiler takes them: the three numbers of its
// line, or its texture's own when the line has none.
using Surface = std::array<std::int32_t, 3>;
Surface surfaceOf(const testsupport::mapsource::SourcePlane& face, const std::map<std::string, Surface>& walValues)
{
    if (face.rest.size() >= 8)
        return {std::stoi(face.rest[5]), std::stoi(face.rest[6]), std::stoi(face.rest[7])};
    const auto it = walValues.find(face.texture);
    return it == walValues.end() ? Surface{0, 0, 0} : it->second;
}

std::multiset<std::pair<std::string, Surface>> surfacesOf(const std::string& source,
                                                          const std::map<std::string, Surface>& walValues)
{
    std::multiset<std::pair<std::string, Surface>> out;
    for (const auto& brush : testsupport::mapsource::AllBrushes(testsupport::mapsource::ParseSource(source)))
        for (const auto& face : brush.planes)
            out.insert({face.texture, surfaceOf(face, walValues)});
    return out;
}

} // namespace

// A Quake II level whose sky and clip faces carry no numbers of their own keeps them as sky and
// clip: the faces take contents, flags and value from the game's WAL textures on import, and so
// does every face a texture is applied to (the browser, a dropped brush), after Game Setup,
// through Save and Open, in the export.
TEST(MapperRoad, QuakeTwoFacesKeepTheSurfaceValuesOfTheirTextures)
{
    Road r;
    installLibrary(r.prog);
    const fs::path palette = r.tmp.copyFixture("palette/palette.lmp");
    const fs::path walDir = r.tmp / "quake2/baseq2/textures";
    // Sky (flags 4), player and monster clip (contents 0x30000), warped light water (contents 32,
    // flags 9, value 120) and a plain wall.
    const std::map<std::string, Surface> walValues = {{"e1u1/sky1", {0, 4, 0}},
                                                      {"e1u1/clip", {0x30000, 0, 0}},
                                                      {"e1u1/water1", {32, 9, 120}},
                                                      {"e1u1/wall1", {0, 0, 0}}};
    for (const auto& [name, s] : walValues)
        writeWal(walDir / (name + ".wal"), name, s[1], s[0], s[2]);

    r.prompts.answers = {plat::PromptAnswer::Cancel};
    r.start();
    auto gameSetup = [&](bool add) {
        whenShown<TfgmPref>([&, add](TfgmPref* d) {
            if (add) {
                d->askGameName = [] { return std::optional<std::string>("Quake2"); };
                QTest::mouseClick(d->cbNewGame, Qt::LeftButton);
                d->tbPalFile->clear();
                QTest::keyClicks(d->tbPalFile, QString::fromStdString(palette.string()));
                d->cbWalFormat->setChecked(true);
                d->tbWalDir->setText(QString::fromStdString(walDir.string()));
            }
            QTest::mouseClick(d->cbOk, Qt::LeftButton);
        });
        trigger(r.w->mEdit, "Game Setup...");
    };
    gameSetup(true);
    ASSERT_EQ(r.w->currentGame, 0);
    ASSERT_EQ(r.w->TextureList().TextureCount(), 4);

    // A room under a sky with a clip brush in it, none of their faces with numbers; one more sky
    // brush whose faces were cleared by hand (" 0 0 0").
    using testsupport::mapsource::BoxSource;
    std::string cleared = BoxSource({-64, 64, 64}, {-32, 96, 96}, "e1u1/sky1");
    for (std::size_t at = cleared.find("1 1\n"); at != std::string::npos; at = cleared.find("1 1\n", at + 1))
        cleared.replace(at, 4, "1 1 0 0 0\n");
    const std::string source =
        "{\n\"classname\" \"worldspawn\"\n" + BoxSource({-256, -256, -16}, {256, 256, 0}, "e1u1/wall1") +
        BoxSource({-272, -256, 0}, {-256, 256, 256}, "e1u1/wall1") + BoxSource({256, -256, 0}, {272, 256, 256}, "e1u1/wall1") +
        BoxSource({-256, -272, 0}, {256, -256, 256}, "e1u1/wall1") + BoxSource({-256, 256, 0}, {256, 272, 256}, "e1u1/wall1") +
        BoxSource({-256, -256, 256}, {256, 256, 272}, "e1u1/sky1") + BoxSource({0, 0, 0}, {32, 32, 64}, "e1u1/clip") +
        cleared + "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"-64 -64 32\"\n}\n";
    const fs::path mapFile = r.maps / "base1 test.map";
    testsupport::writeText(mapFile, source);
    r.prompts.files.push_back(mapFile.string());
    trigger(r.w->mFile, "Import &MAP...");
    ASSERT_EQ(allBrushes(r.w->Map()).size(), 8u);

    auto exportAs = [&](const std::string& name) {
        const fs::path file = r.maps / name;
        r.prompts.files.push_back(file.string());
        trigger(r.w->mFile, "Export As...");
        EXPECT_TRUE(fs::exists(file)) << r.w->StatusText(0);
        return testsupport::readText(file);
    };
    const std::string first = exportAs("first export.map");
    EXPECT_EQ(surfacesOf(first, walValues), surfacesOf(source, walValues)) << first;

    // After Game Setup once more, water from the browser on the east wall and on a dropped wedge.
    gameSetup(false);
    ASSERT_EQ(r.w->TextureList().TextureCount(), 4);
    TQBrush* wall = nullptr;
    for (TQBrush* b : allBrushes(r.w->Map()))
        if (b->Origin().x > 256)
            wall = b;
    ASSERT_NE(wall, nullptr);
    r.w->tvMap->SelectNode(nodeOfObject(*r.w, wall));
    r.applyTexture("e1u1/water1");
    for (int i = 0; i < wall->PlaneCount(); ++i) {
        const TQPlane* face = wall->GetPlane(i);
        EXPECT_EQ(face->Texture(), "e1u1/water1");
        EXPECT_EQ((Surface{face->contents, face->flags, face->value}), (Surface{32, 9, 120})) << "face " << i;
    }
    placeTemplate(*r.w, r.w->twBrushLoader, "wedge");
    ASSERT_EQ(allBrushes(r.w->Map()).size(), 9u);

    // Saved beside the map source it came from, and opened again.
    const fs::path project = r.maps / "base1 test.Vantor";
    trigger(r.w->mFile, "&Save...");
    EXPECT_EQ(r.w->StatusText(0), project.string() + " saved.");
    r.reopen(project);
    const std::string second = exportAs("second export.map");
    std::map<Surface, int> sky;
    int water = 0;
    for (const auto& [texture, s] : surfacesOf(second, walValues)) {
        if (texture == "e1u1/sky1")
            ++sky[s];
        else
            EXPECT_EQ(s, walValues.at(texture)) << texture << "\n" << second;
        water += texture == "e1u1/water1";
    }
    EXPECT_EQ(water, 6 + 5) << "the wall's faces and the wedge's";
    EXPECT_EQ(sky, (std::map<Surface, int>{{{0, 4, 0}, 6}, {{0, 0, 0}, 6}})) << second;
}

namespace {

// Quake set up with the compilers on PATH, as the first start does it.
void setUpCompilerBuild(Road& r, const fs::path& game)
{
    r.tmp.copyFixture("palette/palette.lmp");
    fs::create_directories(game);
    script(game / "quakespasm", "echo started > \"$0.args\"\n");
    testsupport::writeText(r.ini, "[setup]\r\nRunOnce=1\r\n[game0]\r\nName=Quake\r\nEXE=" + (game / "quakespasm").string() +
                                      "\r\nMapDir=" + (game / "id1/maps").string() + "\r\npalette=" +
                                      (r.tmp / "palette.lmp").string() + "\r\ntolvbuild=0\r\n");
    plat::ProfileFile settings(r.ini);
    const std::vector<std::string> lines = CompilerBuildLines("");
    for (std::size_t i = 0; i < lines.size(); ++i)
        settings.writeString("game0build", (i < 10 ? "line0" : "line") + std::to_string(i), lines[i]);
}

} // namespace

// The editor closed while its build runs in the console: the program goes on until the console
// is closed too, the build finishes, the level is copied and the game starts. The compiler waits
// until the main window has closed.
TEST(MapperRoad, ClosingTheEditorDuringABuildLetsTheBuildFinish)
{
    Road r;
    const fs::path game = r.tmp / "games/quake";
    setUpCompilerBuild(r, game);
    const fs::path gate = r.tmp / "window closed";
    script(r.tools / "qbsp", "echo \"qbsp stub: waiting\"\nwhile [ ! -f \"" + gate.string() + "\" ]; do sleep 0.02; done\n" +
                                 Road::compiler("qbsp", ".map"));
    r.start();
    r.saveAs(r.maps / "room1.vantor");
    QPointer<plat::BatchConsole> console = r.build();
    ASSERT_FALSE(console.isNull());
    ASSERT_TRUE(waitFor([&] { return console && console->transcript().contains("qbsp stub: waiting"); }));

    // The program's own loop: it runs until its last window has closed. The user closes the
    // main window; the console says how the build ended and is closed once it has.
    std::string transcript;
    QTimer::singleShot(0, [&] {
        r.w->close();
        testsupport::writeText(gate, "");
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (console && console->exitCode()) {
            transcript = console->transcript().toStdString();
            console->close();
        }
    });
    watch.start(5);
    // Only a build that never ends stops the loop from here.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
    guard.start(60000);
    QApplication::exec();
    guard.stop();
    watch.stop();
    // After its loop the program takes its window down.
    r.w.reset();
    EXPECT_NE(transcript.find("The batch ended with exit code 0."), std::string::npos) << transcript;
    EXPECT_EQ(testsupport::readText(game / "id1/maps/room1.bsp"), "bsp of " + (r.maps / "room1.map").string() + "\n");
    EXPECT_TRUE(fs::exists(game / "quakespasm.args")) << "the game starts on the built level";
}

// A compiler that is not on PATH is named in the console and the build stops there.
TEST(MapperRoad, AMissingCompilerIsNamed)
{
    Road r;
    fs::remove(r.tools / "light");
    const fs::path game = r.tmp / "games/quake";
    setUpCompilerBuild(r, game);
    r.start();
    r.saveAs(r.maps / "room1.vantor");
    plat::BatchConsole* console = r.build();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(waitFor([&] { return console->exitCode().has_value(); })) << console->transcript().toStdString();
    const std::string said = console->transcript().toStdString();
    EXPECT_NE(said.find("qbsp stub: compiling"), std::string::npos) << said;
    EXPECT_NE(said.find("'light' is not recognized"), std::string::npos) << said;
    EXPECT_NE(said.find("The build stopped"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(game / "quakespasm.args")) << "the game does not start after a failed build";
    EXPECT_FALSE(fs::exists(game / "id1/maps/room1.bsp"));
}

// A brush added through the map tree's pop-up ("new > brush" on a group and on worldspawn) gets
// the current texture on every face, as the drops give it, and the level exports to map source
// the real compiler builds. A face left without a texture stops the export with the brush named
// and the file on disk as it was.
TEST(MapperRoad, TheTreesPopUpGivesANewBrushTheCurrentTexture)
{
    Road r;
    firstStartWithTheStarterLibrary(r, r.tmp / "games/quake");
    ASSERT_EQ(r.w->currentGame, 0);
    ASSERT_GT(r.w->TextureList().TextureCount(), 0);
    trigger(r.w->mFile, "&New");
    const std::string texture = r.w->TextureList().Texture(r.w->TextureList().TextureCount() - 1)->name;
    r.w->TexView->SetCurrentPic(texture);
    QApplication::processEvents();
    ASSERT_EQ(r.w->CurrentTexture(), texture);

    TTree2Node* wedge = treeNode(r.w->twBrushLoader, "wedge");
    ASSERT_NE(wedge, nullptr);
    r.w->twBrushLoader->SetSelection(wedge);
    QApplication::processEvents();
    // On the group "start room", then on the worldspawn entity.
    std::vector<TQBrush*> added;
    for (const char* owner : {"start room", "worldspawn"}) {
        SCOPED_TRACE(owner);
        TTree2Node* node = treeNode(r.w->tvMap, owner);
        ASSERT_NE(node, nullptr);
        r.w->tvMap->SetSelection(node);
        QApplication::processEvents();
        const std::vector<TQBrush*> before = allBrushes(r.w->Map());
        r.w->pmTreePopup();
        ASSERT_TRUE(r.w->pmBrushItem->isVisible() && r.w->pmBrushItem->isEnabled());
        r.w->pmBrushItem->trigger();
        QApplication::processEvents();
        const std::vector<TQBrush*> after = allBrushes(r.w->Map());
        ASSERT_EQ(after.size(), before.size() + 1);
        for (TQBrush* b : after)
            if (std::find(before.begin(), before.end(), b) == before.end())
                added.push_back(b);
        ASSERT_EQ(added.size(), std::size_t(owner == std::string("start room") ? 1 : 2));
        TQBrush* b = added.back();
        EXPECT_EQ(b->PlaneCount(), 5);
        for (int i = 0; i < b->PlaneCount(); ++i)
            EXPECT_EQ(b->GetPlane(i)->Texture(), texture) << "face " << i;
    }
    // The one in the room is moved off the floor, so that it stands inside the room.
    added[0]->SetOrigin({0, 0, 64});
    added[1]->SetOrigin({0, 0, 16});

    const fs::path exported = r.maps / "popup.map";
    r.prompts.files.push_back(exported.string());
    trigger(r.w->mFile, "Export As...");
    ASSERT_TRUE(fs::exists(exported)) << r.w->StatusText(0);
    const std::string source = testsupport::readText(exported);
    for (const auto& b : testsupport::mapsource::AllBrushes(testsupport::mapsource::ParseSource(source)))
        for (const auto& f : b.planes)
            EXPECT_FALSE(f.texture.empty() || f.rest.size() < 5) << source;
    {
        SUITE_NEED_QBSP();
        const auto run = testsupport::runQbsp(exported);
        EXPECT_TRUE(run.ok()) << run.output;
        EXPECT_FALSE(run.lineIncomplete) << run.output;
        EXPECT_FALSE(run.leaked) << run.output;
    }

    // A brush whose faces lost their texture: the export names it and writes nothing.
    added[0]->SetName("bare wedge");
    added[0]->SetAllTextures("");
    r.prompts.asked.clear();
    r.prompts.files.push_back(exported.string());
    trigger(r.w->mFile, "Export As...");
    ASSERT_FALSE(r.prompts.asked.empty());
    const std::string said = r.prompts.asked.back().text;
    EXPECT_NE(said.find("\"bare wedge\""), std::string::npos) << said;
    EXPECT_NE(said.find("without a texture"), std::string::npos) << said;
    EXPECT_EQ(testsupport::readText(exported), source) << "the map on disk is as it was";
    EXPECT_FALSE(fs::exists(r.maps / "popup.~ma")) << "no backup of a map that was not replaced";
}
