// The template pages of the main window used with the mouse: templates dragged from their trees
// into the views and the map tree, map objects dragged from the map tree onto the template trees
// to save them, the worldspawn template that cannot be dragged, the brush preview, and damaged
// template files.
#include "level-editor/gui/sketa.h"

#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/tests/drag_loop.h"
#include "platform/core/files.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace vantor;
namespace fs = std::filesystem;

namespace {

const char* const kWedge = "[BrushDef]\r\nName=wedge\r\nVertices=6\r\nFaces=5\r\n"
                           "[vertices]\r\nv0=-0.5 -0.5 -0.5\r\nv1=0.5 -0.5 -0.5\r\nv2=0.5 0.5 -0.5\r\n"
                           "v3=-0.5 0.5 -0.5\r\nv4=-0.5 -0.5 0.5\r\nv5=-0.5 0.5 0.5\r\n"
                           "[face0]\r\nVList=0 3 2 1 \r\n[face1]\r\nVList=0 1 4 \r\n[face2]\r\nVList=3 5 2 \r\n"
                           "[face3]\r\nVList=0 4 5 3 \r\n[face4]\r\nVList=1 2 5 4 \r\n";

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program folder the window finds its brush library in, for one test.
struct ProgramFolder {
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    ProgramFolder()
    {
        fs::create_directories(dir / "brush" / "doors");
        fs::create_directories(dir / "entity" / "monsters");
        fs::create_directories(dir / "group" / "rooms");
        testsupport::writeText(dir / "brush" / "wedge.qbt", kWedge);
        testsupport::writeText(dir / "entity" / "worldspawn.qet", "[EntDef]\r\nDescription=the world\r\n");
        testsupport::writeText(dir / "entity" / "light.qet",
                               "[EntDef]\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\nAttr0=light|300\r\n");
    }
    fs::path operator/(const std::string& name) const { return dir / name; }
};

struct Editor {
    ProgramFolder program;
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> sketa;
    dragtest::DragLoop loop;

    explicit Editor(const std::string& extraSetup = "", const std::string& groupDir = "group")
    {
        fs::create_directories(program / groupDir);
        testsupport::writeText(program / "VANTOR.INI", "[setup]\nRunOnce=1\nGroupDir=" +
                                                          (program / groupDir).string() + "\n" + extraSetup);
        sketa = std::make_unique<TSketa>(program / "VANTOR.INI", prompts);
        // What the game change does with the game's entity folder.
        sketa->SetEntityFolder((program / "entity").string());
        sketa->resize(1400, 1000);
        sketa->show();
        sketa->SketaShow("");
        sketa->setWindowState(Qt::WindowNoState);
        sketa->resize(1400, 1000);
        QApplication::processEvents();
    }
    ~Editor()
    {
        if (sketa)
            sketa->Map().SetModified(false);
    }
    TSketa& s() { return *sketa; }

    static TTree2Node* find(THintTree* tree, const std::string& text)
    {
        for (TTree2Node* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                return n;
        return nullptr;
    }
    TTree2Node* mapNode(const std::string& text)
    {
        for (TTree2Node* n = sketa->tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                return n;
        return nullptr;
    }
    // The middle of a node's line, in the tree's client area, scrolled into view.
    static QPoint at(TCustomTree2View* tree, TTree2Node* node)
    {
        tree->scrollToItem(node);
        return tree->visualItemRect(node).center();
    }
    void showPage(QWidget* page)
    {
        sketa->pgLevel->setCurrentWidget(page);
        QApplication::processEvents();
    }
    void click(TCustomTree2View* tree, TTree2Node* node)
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at(tree, node));
        QApplication::processEvents();
    }
    // From a node of one tree to a node of another (or the same) tree.
    Qt::DropAction dragNode(TCustomTree2View* from, TTree2Node* node, TCustomTree2View* to, TTree2Node* target)
    {
        const QPoint start = at(from, node);
        return loop.drag(from->viewport(), start, to->viewport(), at(to, target));
    }
    // From a node of a tree into the middle of a view pane.
    Qt::DropAction dragToPane(TCustomTree2View* from, TTree2Node* node, int pane)
    {
        const QPoint start = at(from, node);
        QWidget* panel = sketa->PanePanel(pane);
        return loop.drag(from->viewport(), start, panel, panel->rect().center());
    }
};

int brushesIn(const TQEntity* e) { return e->BrushCount(); }

} // namespace

TEST(VantorTemplatePages, BrushTemplateDraggedIntoAViewAndAMapBrushSavedByDroppingItOnTheTree)
{
    Editor ed;
    TSketa& s = ed.s();
    ed.showPage(s.tsBrush);
    TTree2Node* wedge = Editor::find(s.twBrushLoader, "wedge");
    ASSERT_NE(wedge, nullptr);
    TQEntity* world = s.Map().GetEntity(0);
    const int before = brushesIn(world);
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());

    // Pressed and carried into the top view: a copy of the template goes into worldspawn.
    EXPECT_NE(ed.dragToPane(s.twBrushLoader, wedge, 0), Qt::IgnoreAction);
    EXPECT_EQ(ed.loop.source, s.twBrushLoader);
    ASSERT_EQ(brushesIn(world), before + 1);
    TQBrush* placed = world->GetBrush(before);
    EXPECT_EQ(placed->PlaneCount(), 5);
    EXPECT_EQ(s.Map().SelectedBrush(), placed);
    EXPECT_TRUE(s.Map().Modified());

    // The shape in the preview is dragged the same way.
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    QWidget* preview = s.pbBrushLoader;
    EXPECT_NE(ed.loop.drag(preview, preview->rect().center() - QPoint(20, 0), s.PanePanel(1),
                           s.PanePanel(1)->rect().center()),
              Qt::IgnoreAction);
    EXPECT_EQ(ed.loop.source, preview);
    ASSERT_EQ(brushesIn(world), before + 2);
    EXPECT_EQ(world->GetBrush(before + 1)->PlaneCount(), 5);

    // The placed brush, renamed, carried from the map tree onto the folder "doors".
    placed->SetName("ramp");
    s.RefillTree();
    TTree2Node* ramp = ed.mapNode("ramp");
    ASSERT_NE(ramp, nullptr);
    TTree2Node* doors = Editor::find(s.twBrushLoader, "doors");
    ASSERT_NE(doors, nullptr);
    EXPECT_NE(ed.dragNode(s.tvMap, ramp, s.twBrushLoader, doors), Qt::IgnoreAction);
    EXPECT_EQ(s.Map().SelectedObject(), placed);
    const fs::path saved = ed.program / "brush/doors/ramp.qbt";
    ASSERT_TRUE(fs::exists(saved));
    // The new node is there under its folder and reads the saved shape.
    TTree2Node* node = Editor::find(s.twBrushLoader, "ramp");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), doors);
    auto read = ReadBrushTemplate(saved.string());
    EXPECT_EQ(read->VertexCount(), placed->VertexCount());
    EXPECT_EQ(read->PlaneCount(), 5);

    // Dropped again on the file's own node: the replace question; Cancel keeps the file.
    const std::string old = readAll(saved);
    placed->SetScale({200, 200, 200});
    ed.prompts.asked.clear();
    ed.prompts.answers = {plat::PromptAnswer::Cancel};
    ed.dragNode(s.tvMap, ed.mapNode("ramp"), s.twBrushLoader, Editor::find(s.twBrushLoader, "ramp"));
    ASSERT_EQ(ed.prompts.asked.size(), 1u);
    EXPECT_EQ(ed.prompts.asked[0].text.rfind("Replace Existing Brush Template \r", 0), 0u);
    EXPECT_EQ(readAll(saved), old);
}

TEST(VantorTemplatePages, TemplateNamesCannotBeEditedAndTheSelectedTemplateStillDrags)
{
    Editor ed;
    TSketa& s = ed.s();
    struct Page {
        QWidget* page;
        THintTree* tree;
        const char* node;
    } pages[] = {{s.tsBrush, s.twBrushLoader, "wedge"}, {s.tsEntity, s.tvEntity, "light"},
                 {s.tsGroup, s.twGroupLoader, "rooms"}};
    const int pause = QApplication::doubleClickInterval() + 50;
    for (const Page& p : pages) {
        ed.showPage(p.page);
        TTree2Node* node = Editor::find(p.tree, p.node);
        ASSERT_NE(node, nullptr) << p.node;
        // A second click on the selected node opens no editor on its name.
        ed.click(p.tree, node);
        QTest::qWait(pause);
        const QPoint at = Editor::at(p.tree, node);
        QTest::mousePress(p.tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(p.tree->viewport(), Qt::LeftButton, {}, at, 20);
        QTest::qWait(pause);
        int editors = 0;
        for (QLineEdit* e : p.tree->viewport()->findChildren<QLineEdit*>())
            editors += e->isVisible();
        EXPECT_EQ(editors, 0) << p.node;
        QTest::keyClicks(QApplication::focusWidget(), "zz");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(node->Text(), p.node);
    }
    // The selected template is dragged into a view as any other.
    ed.showPage(s.tsBrush);
    TTree2Node* wedge = Editor::find(s.twBrushLoader, "wedge");
    TQEntity* world = s.Map().GetEntity(0);
    const int before = brushesIn(world);
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    EXPECT_NE(ed.dragToPane(s.twBrushLoader, wedge, 0), Qt::IgnoreAction);
    EXPECT_EQ(brushesIn(world), before + 1);
}

TEST(VantorTemplatePages, TheTreesTakeOnlyAMapObjectOfTheirKindFromTheMapTree)
{
    Editor ed;
    TSketa& s = ed.s();
    TTree2Node* room = ed.mapNode("start room");
    TTree2Node* start = ed.mapNode("info_player_start");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(start, nullptr);
    struct Case {
        const char* what;
        QWidget* page;
        THintTree* tree;
        TTree2Node* from;
        const char* onto;
    } const cases[] = {
        {"a group on the brush tree", s.tsBrush, s.twBrushLoader, room, "doors"},
        {"an entity on the group tree", s.tsGroup, s.twGroupLoader, start, "rooms"},
        {"a group on the entity tree", s.tsEntity, s.tvEntity, room, "monsters"},
    };
    for (const Case& c : cases) {
        ed.showPage(c.page);
        TTree2Node* target = Editor::find(c.tree, c.onto);
        ASSERT_NE(target, nullptr) << c.what;
        EXPECT_EQ(ed.dragNode(s.tvMap, c.from, c.tree, target), Qt::IgnoreAction) << c.what;
        EXPECT_EQ(ed.loop.reached, c.tree->viewport()) << c.what;
        EXPECT_FALSE(ed.loop.accepted) << c.what;
    }
    // Nothing was written anywhere.
    EXPECT_TRUE(fs::is_empty(ed.program / "brush/doors"));
    EXPECT_TRUE(fs::is_empty(ed.program / "group/rooms"));
    EXPECT_TRUE(fs::is_empty(ed.program / "entity/monsters"));
    // A template node dragged onto its own tree saves nothing either, whatever the map selects.
    ed.showPage(s.tsBrush);
    s.tvMap->SetSelection(room);
    EXPECT_EQ(ed.dragNode(s.twBrushLoader, Editor::find(s.twBrushLoader, "wedge"), s.twBrushLoader,
                          Editor::find(s.twBrushLoader, "doors")),
              Qt::IgnoreAction);
    EXPECT_TRUE(fs::is_empty(ed.program / "brush/doors"));
}

TEST(VantorTemplatePages, EntityTemplatesWorldspawnRefusedOthersPlacedAndSaved)
{
    Editor ed;
    TSketa& s = ed.s();
    ed.showPage(s.tsEntity);
    TTree2Node* worldspawn = Editor::find(s.tvEntity, "worldspawn");
    TTree2Node* light = Editor::find(s.tvEntity, "light");
    ASSERT_NE(worldspawn, nullptr);
    ASSERT_NE(light, nullptr);
    // The game's entity folder gives the tree and the list of classes at once.
    EXPECT_EQ(s.EntityLoader().TemplateCount(), 2);
    const int entities = s.Map().EntityCount();

    // The worldspawn template never starts a drag: the status line says why.
    const int started = ed.loop.started;
    EXPECT_EQ(ed.dragToPane(s.tvEntity, worldspawn, 0), Qt::IgnoreAction);
    EXPECT_EQ(ed.loop.started, started);
    EXPECT_EQ(s.StatusText(0), "cannot place second worldspawn entity in map");
    EXPECT_EQ(ed.dragNode(s.tvEntity, worldspawn, s.tvMap, s.tvMap->Items()->GetFirstNode()), Qt::IgnoreAction);
    // Pressed and moved across the other templates, it stays the one selected.
    {
        QWidget* port = s.tvEntity->viewport();
        const QPoint from = Editor::at(s.tvEntity, worldspawn);
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        for (TTree2Node* n : {light, Editor::find(s.tvEntity, "monsters")})
            QTest::mouseMove(port, Editor::at(s.tvEntity, n));
        QTest::mouseRelease(port, Qt::LeftButton, {}, Editor::at(s.tvEntity, light));
        EXPECT_EQ(s.tvEntity->Selected(), worldspawn);
        EXPECT_EQ(ed.loop.started, started);
    }
    EXPECT_EQ(s.Map().EntityCount(), entities);
    int worlds = 0;
    for (int i = 0; i < s.Map().EntityCount(); ++i)
        worlds += s.Map().GetEntity(i)->ClassName() == "worldspawn";
    EXPECT_EQ(worlds, 1);

    // Light: into a view and onto the map tree, each a new light with the template's defaults.
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    EXPECT_NE(ed.dragToPane(s.tvEntity, light, 1), Qt::IgnoreAction);
    ASSERT_EQ(s.Map().EntityCount(), entities + 1);
    EXPECT_NE(ed.dragNode(s.tvEntity, light, s.tvMap, s.tvMap->Items()->GetFirstNode()), Qt::IgnoreAction);
    ASSERT_EQ(s.Map().EntityCount(), entities + 2);
    for (int i : {entities, entities + 1}) {
        TQEntity* e = s.Map().GetEntity(i);
        EXPECT_EQ(e->ClassName(), "light") << i;
        const TQAttribute* a = e->FindAttribute("light");
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->value, "300") << i;
    }

    // The player start carried onto the folder "monsters" becomes a template there.
    TTree2Node* start = ed.mapNode("info_player_start");
    ASSERT_NE(start, nullptr);
    EXPECT_NE(ed.dragNode(s.tvMap, start, s.tvEntity, Editor::find(s.tvEntity, "monsters")), Qt::IgnoreAction);
    EXPECT_TRUE(fs::exists(ed.program / "entity/monsters/info_player_start.qet"));
    TTree2Node* added = Editor::find(s.tvEntity, "info_player_start");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent()->Text(), "monsters");
    EXPECT_TRUE(s.EntityLoader().HasTemplate("info_player_start"));
}

// A "Light" entity saved on the entity page beside light.qet: the replace question comes and the
// one template is replaced, with no second file beside it; where the library holds both files,
// each node places its own file's class.
TEST(VantorTemplatePages, AnEntitySavedUnderAClassInAnotherCaseReplacesItsTemplate)
{
    Editor ed;
    TSketa& s = ed.s();
    testsupport::writeText(ed.program / "lamp.map",
                           "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"Light\"\n\"light\" \"150\"\n"
                           "\"origin\" \"32 16 8\"\n}\n");
    ASSERT_TRUE(s.ImportMapFile((ed.program / "lamp.map").string()));
    TTree2Node* lamp = ed.mapNode("Light");
    ASSERT_NE(lamp, nullptr);
    ed.showPage(s.tsEntity);
    TTree2Node* light = Editor::find(s.tvEntity, "light");
    ASSERT_NE(light, nullptr);
    const fs::path file = ed.program / "entity/light.qet";
    const std::string before = readAll(file);
    auto files = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(ed.program / "entity"))
            out.insert(e.path().filename().string());
        return out;
    };
    const std::set<std::string> library = files();

    ed.prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_NE(ed.dragNode(s.tvMap, lamp, s.tvEntity, light), Qt::IgnoreAction);
    ASSERT_EQ(ed.prompts.asked.size(), 1u);
    EXPECT_EQ(ed.prompts.asked[0].text, "Replace Existing Entity Class \r" + file.string() + "?");
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(files(), library);

    ed.prompts.answers = {plat::PromptAnswer::Ok};
    EXPECT_NE(ed.dragNode(s.tvMap, ed.mapNode("Light"), s.tvEntity, light), Qt::IgnoreAction);
    ASSERT_EQ(ed.prompts.asked.size(), 2u);
    EXPECT_EQ(files(), library);
    EXPECT_NE(readAll(file).find("Attr0=light|150"), std::string::npos) << readAll(file);
    EXPECT_EQ(Editor::find(s.tvEntity, "Light"), nullptr);
    const int entities = s.Map().EntityCount();
    EXPECT_NE(ed.dragToPane(s.tvEntity, Editor::find(s.tvEntity, "light"), 1), Qt::IgnoreAction);
    ASSERT_EQ(s.Map().EntityCount(), entities + 1);
    EXPECT_EQ(s.Map().GetEntity(entities)->ClassName(), "light");
    EXPECT_EQ(s.Map().GetEntity(entities)->FindAttribute("light")->value, "150");

    // Both files in the library: each node places its own class.
    testsupport::writeText(ed.program / "entity/Light.qet", "[EntDef]\r\nAttr0=light|50\r\n");
    s.SetEntityFolder((ed.program / "entity").string());
    for (const char* name : {"light", "Light"}) {
        TTree2Node* n = Editor::find(s.tvEntity, name);
        ASSERT_NE(n, nullptr) << name;
        const int count = s.Map().EntityCount();
        EXPECT_NE(ed.dragToPane(s.tvEntity, n, 1), Qt::IgnoreAction) << name;
        ASSERT_EQ(s.Map().EntityCount(), count + 1) << name;
        EXPECT_EQ(s.Map().GetEntity(count)->ClassName(), name);
    }
}

TEST(VantorTemplatePages, GroupSavedByDroppingItOnTheGroupTreeAndPlacedFromIt)
{
    Editor ed;
    TSketa& s = ed.s();
    ed.showPage(s.tsGroup);
    TTree2Node* room = ed.mapNode("start room");
    ASSERT_NE(room, nullptr);
    TTree2Node* rooms = Editor::find(s.twGroupLoader, "rooms");
    ASSERT_NE(rooms, nullptr);
    EXPECT_NE(ed.dragNode(s.tvMap, room, s.twGroupLoader, rooms), Qt::IgnoreAction);
    const fs::path saved = ed.program / "group/rooms/start room.qgp";
    ASSERT_TRUE(fs::exists(saved));
    TTree2Node* node = Editor::find(s.twGroupLoader, "start room");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), rooms);

    // The saved group carried back into a view: a second room of the same brushes.
    const int groups = s.Map().GroupCount();
    const int brushes = s.Map().GetGroup(0)->BrushCount();
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    EXPECT_NE(ed.dragToPane(s.twGroupLoader, node, 2), Qt::IgnoreAction);
    ASSERT_EQ(s.Map().GroupCount(), groups + 1);
    EXPECT_EQ(s.Map().GetGroup(groups)->BrushCount(), brushes);
    // The separate save and load commands stay out of the menus.
    for (QAction* a : s.findChildren<QAction*>())
        EXPECT_FALSE(a->text().contains("Group Library", Qt::CaseInsensitive)) << a->text().toStdString();
}

// A drag leaves no row highlighted as a drop target: not the template a refused drag passed
// over, not the group a node was dropped on, and after "move to" only the selected node.
TEST(VantorTemplatePages, NoRowKeepsADropHighlightAfterADragOrAMoveTo)
{
    Editor ed;
    TSketa& s = ed.s();
    auto highlighted = [](TCustomTree2View* tree) {
        std::vector<std::string> rows;
        for (TTree2Node* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->DropTarget() || n->data(0, Qt::BackgroundRole).isValid())
                rows.push_back(n->Text());
        return rows;
    };
    ed.showPage(s.tsBrush);
    TTree2Node* wedge = Editor::find(s.twBrushLoader, "wedge");
    TTree2Node* doors = Editor::find(s.twBrushLoader, "doors");
    ASSERT_TRUE(wedge && doors);
    EXPECT_EQ(ed.dragNode(s.twBrushLoader, wedge, s.twBrushLoader, doors), Qt::IgnoreAction);
    EXPECT_EQ(highlighted(s.twBrushLoader), std::vector<std::string>{});

    TTree2Node* floor = ed.mapNode("floor");
    TTree2Node* world = ed.mapNode("worldspawn");
    ASSERT_TRUE(floor && world);
    EXPECT_NE(ed.dragNode(s.tvMap, floor, s.tvMap, world), Qt::IgnoreAction);
    ASSERT_TRUE(s.pmMoveTo->isVisible());
    EXPECT_EQ(highlighted(s.tvMap), std::vector<std::string>{s.tvMap->Selected()->Text()});
    // A click moves the highlight along with the selection.
    ed.click(s.tvMap, ed.mapNode("ceiling"));
    EXPECT_EQ(highlighted(s.tvMap), std::vector<std::string>{"ceiling"});
    s.pmMoveTo->trigger();
    QApplication::processEvents();
    ASSERT_EQ(s.Map().GetEntity(0)->BrushCount(), 2);
    EXPECT_EQ(highlighted(s.tvMap), std::vector<std::string>{s.tvMap->Selected()->Text()});
}

// The group library as installed is an empty folder: a group dropped on the empty tree is the
// library's first entry, in its own folder.
TEST(VantorTemplatePages, AFirstGroupIsSavedIntoAnEmptyLibrary)
{
    Editor ed("", "empty group");
    TSketa& s = ed.s();
    ed.showPage(s.tsGroup);
    ASSERT_EQ(s.twGroupLoader->Items()->GetFirstNode(), nullptr);
    TTree2Node* room = ed.mapNode("start room");
    ASSERT_NE(room, nullptr);
    const QPoint empty = s.twGroupLoader->viewport()->rect().center();
    s.tvMap->SetSelection(ed.mapNode("floor"));
    EXPECT_NE(ed.loop.drag(s.tvMap->viewport(), Editor::at(s.tvMap, room), s.twGroupLoader->viewport(), empty),
              Qt::IgnoreAction);
    // The node the drag began on is selected and highlighted; the one selected before is not.
    EXPECT_EQ(s.tvMap->Selected(), room);
    EXPECT_EQ(s.tvMap->DropTarget(), room);
    EXPECT_TRUE(fs::exists(ed.program / "empty group/start room.qgp"));
    TTree2Node* node = Editor::find(s.twGroupLoader, "start room");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);
}

TEST(VantorTemplatePages, BrushPreviewDrawsTheSelectedTemplate)
{
    Editor ed;
    TSketa& s = ed.s();
    ed.showPage(s.tsBrush);
    s.pbBrushLoader->resize(240, 180);
    QApplication::processEvents();
    // Pixels other than the background's colour, and how many of them lie in the middle half.
    auto lit = [&](int& middle) {
        const QImage picture = s.pbBrushLoader->grab().toImage();
        const QRgb back = picture.pixel(0, 0);
        int n = 0;
        middle = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != back) {
                    ++n;
                    if (std::abs(x - picture.width() / 2) < picture.width() / 4 &&
                        std::abs(y - picture.height() / 2) < picture.height() / 4)
                        ++middle;
                }
        return n;
    };
    int middleEmpty = 0;
    const int empty = lit(middleEmpty);
    ed.click(s.twBrushLoader, Editor::find(s.twBrushLoader, "wedge"));
    ASSERT_NE(s.CurrentBrushTemplate(), nullptr);
    int middle = 0;
    const int withWedge = lit(middle);
    // The axes show without a template; the wedge adds its lines about the middle.
    EXPECT_GT(empty, 50);
    EXPECT_GT(withWedge, empty + 100);
    EXPECT_GT(middle, middleEmpty + 50);
    // A folder selected: back to the axes alone.
    ed.click(s.twBrushLoader, Editor::find(s.twBrushLoader, "doors"));
    EXPECT_EQ(s.CurrentBrushTemplate(), nullptr);
    int unused = 0;
    EXPECT_EQ(lit(unused), empty);
}

TEST(VantorTemplatePages, DamagedTemplatesAreReportedWhenClickedAndTheEditorGoesOn)
{
    Editor ed;
    TSketa& s = ed.s();
    // A sound group file, and one cut off in the middle.
    {
        TQMap map;
        map.NewMap("c", "f", "w");
        map.GetGroup(0)->SaveToFile((ed.program / "group/whole.qgp").string());
        const std::string whole = readAll(ed.program / "group/whole.qgp");
        testsupport::writeText(ed.program / "group/cut.qgp", whole.substr(0, whole.size() / 2));
    }
    testsupport::writeText(ed.program / "brush/huge.qbt", "[BrushDef]\nName=huge\nVertices=2000000000\nFaces=1\n");
    testsupport::writeText(ed.program / "brush/flat.qbt", "[BrushDef]\nName=flat\nVertices=3\nFaces=1\n[vertices]\n"
                                                          "v0=1 1 1\nv1=1 1 1\nv2=1 1 1\n[face0]\nVList=0 1 2\n");
    testsupport::writeText(ed.program / "brush/astray.qbt", "[BrushDef]\nName=astray\nVertices=3\nFaces=1\n[vertices]\n"
                                                            "v0=0 0 1\nv1=1 0 0\nv2=0 1 0\n[face0]\nVList=0 1 7\n");
    // Three faces enclose nothing, and random bytes are no template: both once read as a
    // negative brush (which cut the floor out of the export) or an empty nameless group.
    testsupport::writeText(ed.program / "brush/three.qbt",
                           "[BrushDef]\nName=three\nVertices=4\nFaces=3\n[vertices]\nv1=1 0 0\nv2=0 1 0\nv3=0 0 1\n"
                           "[face0]\nVList=0 2 1\n[face1]\nVList=0 1 3\n[face2]\nVList=0 3 2\n");
    std::string noise;
    std::uint32_t seed = 2024;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += (i % 60 == 59) ? '\n' : static_cast<char>(seed >> 24);
    }
    testsupport::writeText(ed.program / "brush/noise.qbt", noise);
    testsupport::writeText(ed.program / "group/noisy.qgp", noise);
    s.BrushLoader().SetRootDir((ed.program / "brush").string());
    s.GroupLoader().SetRootDir((ed.program / "group").string());
    // Reading the folders selects nothing, so no damaged file is read before it is clicked.
    EXPECT_TRUE(ed.prompts.asked.empty());
    EXPECT_EQ(s.twBrushLoader->Selected(), nullptr);

    struct Case {
        const char* name;
        QWidget* page;
        THintTree* tree;
        const char* says;
    } const cases[] = {
        {"huge", s.tsBrush, s.twBrushLoader, "2000000000"},
        {"flat", s.tsBrush, s.twBrushLoader, ""},
        {"astray", s.tsBrush, s.twBrushLoader, "vertex 7"},
        {"cut", s.tsGroup, s.twGroupLoader, ""},
        {"three", s.tsBrush, s.twBrushLoader, "three.qbt\" is damaged: it has 3 faces, and a brush needs at least four"},
        {"noise", s.tsBrush, s.twBrushLoader, "noise.qbt\" is damaged: it holds no [BrushDef] section"},
        {"noisy", s.tsGroup, s.twGroupLoader, "noisy.qgp\" is damaged (line 2): the line does not begin a group"},
    };
    s.Map().SetModified(false);
    for (const Case& c : cases) {
        ed.showPage(c.page);
        TTree2Node* node = Editor::find(c.tree, c.name);
        ASSERT_NE(node, nullptr) << c.name;
        ed.prompts.asked.clear();
        ed.click(c.tree, node);
        ASSERT_EQ(ed.prompts.asked.size(), 1u) << c.name;
        EXPECT_EQ(ed.prompts.asked[0].icon, plat::PromptIcon::Error) << c.name;
        EXPECT_FALSE(ed.prompts.asked[0].text.empty()) << c.name;
        EXPECT_NE(ed.prompts.asked[0].text.find(c.says), std::string::npos) << c.name << ": " << ed.prompts.asked[0].text;
        if (c.tree == s.twGroupLoader) {
            EXPECT_EQ(ed.prompts.asked[0].text.rfind("The group library file \"", 0), 0u) << ed.prompts.asked[0].text;
        }
        // Nothing is left to drag, and a drag from the damaged node places nothing.
        const int entities = s.Map().EntityCount();
        const int groups = s.Map().GroupCount();
        const int brushes = s.Map().GetEntity(0)->BrushCount();
        ed.prompts.asked.clear();
        ed.dragToPane(c.tree, node, 0);
        EXPECT_EQ(s.Map().EntityCount(), entities) << c.name;
        EXPECT_EQ(s.Map().GroupCount(), groups) << c.name;
        EXPECT_EQ(s.Map().GetEntity(0)->BrushCount(), brushes) << c.name;
        EXPECT_FALSE(s.Map().Modified()) << c.name;
    }
    EXPECT_EQ(s.CurrentBrushTemplate(), nullptr);
    EXPECT_EQ(s.CurrentGroupTemplate(), nullptr);
    // The sound templates still work.
    ed.showPage(s.tsBrush);
    ed.click(s.twBrushLoader, Editor::find(s.twBrushLoader, "wedge"));
    EXPECT_NE(s.CurrentBrushTemplate(), nullptr);
    ed.showPage(s.tsGroup);
    ed.click(s.twGroupLoader, Editor::find(s.twGroupLoader, "whole"));
    EXPECT_NE(s.CurrentGroupTemplate(), nullptr);
}

