/*
 * Exercises the brush, entity and group template libraries. Each loader needs a tree view through
 * SetTree before SetRootDir or ReloadTemplates, and otherwise throws. SetRootDir scans the folder
 * into nodes and reports the rebuild to the view. Selecting a node with TreeChange reads that
 * node's file on first use, caches the result on the node and makes it the current object. A
 * damaged file throws to the caller and clears the current object. Dropping a brush, entity or
 * group writes a template file, asks before replacing an existing one, and reports each new node
 * to the view.
 */
#include "level-editor/tests/files_support.h"

#include "level-editor/core/mapsource.h"
#include "level-editor/core/templates.h"
#include "platform/core/prompts.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace vantor;
using namespace filestest;
namespace fs = std::filesystem;

namespace {

// Test tree view. `rebuilt` counts whole-tree rebuilds, and `added` keeps the nodes the loader
// reports, so the tests can check that a replacement adds no node.
struct View : TTemplateTreeView {
    int rebuilt = 0;
    std::vector<TTemplateNode*> added;
    void TemplatesRebuilt(TQMoveableLoader&) override { ++rebuilt; }
    void TemplateNodeAdded(TQMoveableLoader&, TTemplateNode& node) override { added.push_back(&node); }
};

// Keeps only the last status text, which is enough to check why TreeMouseDown refused a drag.
struct Status : TStatusSink {
    std::string text;
    void SetStatusText(const std::string& t) override { text = t; }
};

// Node texts in AllNodes order, with folders prefixed by "+". This lets a folder and a file of the
// same text be told apart, as in {"Arch", "+doors", "arch", "arch", "testqbt"}.
std::vector<std::string> texts(const TQMoveableLoader& loader)
{
    std::vector<std::string> out;
    for (TTemplateNode* n : loader.AllNodes())
        out.push_back((n->data.isFile ? "" : "+") + n->text);
    return out;
}

// Returns the first node whose text matches exactly, case included, or nullptr. Several callers
// pass the result straight on, so the text must exist in the tree.
TTemplateNode* node(const TQMoveableLoader& loader, const std::string& text)
{
    for (TTemplateNode* n : loader.AllNodes())
        if (n->text == text)
            return n;
    return nullptr;
}

// A wedge with six corners and five faces, using CRLF line ends. The name=slope key after face4's
// VList becomes that plane's name, while the other planes read back as "face0" and so on.
const char* const kWedge = "[BrushDef]\r\nName=wedge\r\nVertices=6\r\nFaces=5\r\n"
                           "[vertices]\r\nv0=-0.5 -0.5 -0.5\r\nv1=0.5 -0.5 -0.5\r\nv2=0.5 0.5 -0.5\r\n"
                           "v3=-0.5 0.5 -0.5\r\nv4=-0.5 -0.5 0.5\r\nv5=-0.5 0.5 0.5\r\n"
                           "[face0]\r\nVList=0 3 2 1 \r\n[face1]\r\nVList=0 1 4 \r\n[face2]\r\nVList=3 5 2 \r\n"
                           "[face3]\r\nVList=0 4 5 3 \r\n[face4]\r\nVList=1 2 5 4 \r\nname=slope\r\n";

// Only the two .qbt files, the extensionless testqbt and the doors folder appear in the tree.
// notes.txt, the dot-prefixed file and the .svn folder are left out, and both files in doors show
// the text "arch".
TEST(TemplateTree, FoldersFilesAndPaths)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "brush" / "doors");
    fs::create_directories(dir / "brush" / ".svn");
    testsupport::writeText(dir / "brush" / "Arch.QBT", kWedge);
    testsupport::writeText(dir / "brush" / "testqbt", kWedge);
    testsupport::writeText(dir / "brush" / "notes.txt", "x");
    testsupport::writeText(dir / "brush" / ".hidden.qbt", kWedge);
    testsupport::writeText(dir / "brush" / ".svn" / "x.qbt", kWedge);
    testsupport::writeText(dir / "brush" / "doors" / "arch.qbt", kWedge);
    testsupport::writeText(dir / "brush" / "doors" / "arch.v2.qbt", kWedge);

    TBrushLoader loader;
    // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        {
            try {
                loader.SetRootDir((dir / "brush").string());
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Error: Tree property must be assigned before calling SetRootDir");
                throw;
            }
        },
        Exception);
    View view;
    loader.SetTree(&view);
    // The trailing separator is accepted, but RootDir and every NodePath are built without it, so
    // each path has exactly one "/" between its parts.
    loader.SetRootDir((dir / "brush").string() + "/");
    EXPECT_EQ(view.rebuilt, 1);
    EXPECT_EQ(texts(loader), (std::vector<std::string>{"Arch", "+doors", "arch", "arch", "testqbt"}));
    const std::string root = (dir / "brush").string();
    EXPECT_EQ(loader.RootDir(), root);
    EXPECT_EQ(loader.NodePath(node(loader, "doors")), root + "/doors");
    EXPECT_EQ(loader.NodePath(node(loader, "Arch")), root + "/Arch.QBT");
    EXPECT_EQ(loader.NodePath(node(loader, "testqbt")), root + "/testqbt");
    // A name with two dots keeps its own file.
    EXPECT_EQ(loader.NodePath(loader.AllNodes()[3]), root + "/doors/arch.v2.qbt");
    // Folder and file nodes take different image indexes from the same FileImage base. Folders
    // also have a separate selected index, and the numbers are pinned exactly.
    EXPECT_EQ(node(loader, "doors")->ImageIndex(loader.FileImage()), 9);
    EXPECT_EQ(node(loader, "doors")->SelectedIndex(loader.FileImage()), 10);
    EXPECT_EQ(node(loader, "Arch")->ImageIndex(loader.FileImage()), 3);

    // Without a trailing separator the same tree and paths.
    loader.SetRootDir(root);
    EXPECT_EQ(texts(loader).size(), 5u);
    EXPECT_EQ(loader.NodePath(node(loader, "Arch")), root + "/Arch.QBT");

    // OnChange fires only when a selection leaves a template behind. Selecting the file raises the
    // count to 1, and selecting the folder clears Current without raising it.
    int changes = 0;
    loader.OnChange = [&](TQMoveableLoader&) { ++changes; };
    loader.TreeChange(node(loader, "Arch"));
    EXPECT_NE(loader.Current(), nullptr);
    EXPECT_EQ(changes, 1);
    loader.TreeChange(node(loader, "doors"));
    EXPECT_EQ(loader.Current(), nullptr) << "a folder leaves no template to drag";
    EXPECT_EQ(changes, 1);

    // Two nodes of one text: the first in the tree's order wins.
    TQBrush* first = loader.TemplateBrush("ARCH");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, node(loader, "Arch")->data.object.get());

    // A root that does not exist gives an empty tree rather than an exception.
    loader.SetRootDir((dir / "missing").string());
    EXPECT_TRUE(loader.Nodes().empty());
}

TEST(BrushTemplates, ReadCachedAndLookedUp)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "Wedge.qbt", kWedge);
    // tri declares Vertices=4 but lists only v1 to v3, and it has three faces. Only the face count
    // is named in the expected error.
    testsupport::writeText(dir / "tri.qbt", "[BrushDef]\r\nName=tri\r\nScale=8 16 24\r\nVertices=4\r\nFaces=3\r\n"
                                            "[vertices]\r\nv1=1 0 0\r\nv2=0 1 0\r\nv3=0 0 1\r\n"
                                            "[face0]\r\nVList=0 2 1\r\n[face1]\r\nVList=0 1 3\r\n[face2]\r\nVList=0 3 2\r\n");
    TBrushLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    // Lookup by name ignores case, and the second call returns the same pointer, which shows the
    // brush was read once.
    TQBrush* wedge = loader.TemplateBrush("WEDGE");
    ASSERT_NE(wedge, nullptr);
    EXPECT_EQ(wedge, loader.TemplateBrush("wedge")) << "read once, then cached";
    EXPECT_EQ(wedge->Name(), "wedge");
    EXPECT_EQ(wedge->ClassName(), "wedge");
    EXPECT_DOUBLE_EQ(wedge->Scale().x, 32) << "no Scale key";
    EXPECT_EQ(wedge->VertexCount(), 6);
    ASSERT_EQ(wedge->PlaneCount(), 5);
    EXPECT_FALSE(wedge->Negative());
    EXPECT_EQ(wedge->GetPlane(0)->Name(), "face0");
    EXPECT_EQ(wedge->GetPlane(4)->Name(), "slope");
    // Nine edges agree with Euler's formula for a closed solid, V - E + F = 2: here 6 - 9 + 5 = 2.
    EXPECT_EQ(wedge->EdgeCount(), 9);
    EXPECT_TRUE(wedge->GeometryValid());

    // Three faces enclose nothing: refused, never placed as a brush that cuts what it touches.
    try {
        // The message carries the full file path and the face count, so a user can find the
        // damaged file.
        loader.TemplateBrush("tri");
        ADD_FAILURE() << "three faces read";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "The brush template \"" + (dir / "tri.qbt").string() +
                                             "\" is damaged: it has 3 faces, and a brush needs at least four.");
    }
    // An unknown name returns nullptr instead of throwing, while a damaged file throws.
    EXPECT_EQ(loader.TemplateBrush("none"), nullptr);
    // Wedge is selected first, so the null CurrentBrush after the failed select shows that the
    // error clears the previous selection too.
    loader.TreeChange(node(loader, "Wedge"));
    EXPECT_THROW(loader.TreeChange(node(loader, "tri")), Exception);
    EXPECT_EQ(loader.CurrentBrush(), nullptr);

    // The preview: the grid alone, then the current brush drawn over it.
    TFastGraphBuffer buffer;
    // The buffer and the camera are both set to 96 by 96, and Update runs before drawing so the
    // preview uses that size.
    buffer.EnsureSize(96, 96);
    buffer.CreateBuffer();
    buffer.SetBackColor(0);
    loader.Camera().SetWidth(96);
    loader.Camera().SetHeight(96);
    loader.Camera().Update();
    // Counts the pixels that differ from the top-left pixel, which is taken as the background
    // colour.
    auto drawn = [&]() {
        int n = 0;
        for (int y = 0; y < buffer.Height(); ++y)
            for (int x = 0; x < buffer.Width(); ++x)
                n += buffer.PixelAt(x, y) != buffer.PixelAt(0, 0);
        return n;
    };
    loader.TreeChange(node(loader, "Wedge"));
    // Selecting null after Wedge leaves no current brush, so this first draw gives the grid-only
    // baseline.
    loader.TreeChange(nullptr);
    loader.DrawPreview(buffer, nullptr);
    const int gridOnly = drawn();
    loader.TreeChange(node(loader, "Wedge"));
    loader.DrawPreview(buffer, nullptr);
    // The brush must add more than 20 pixels over the grid alone.
    EXPECT_GT(drawn(), gridOnly + 20);
}

TEST(BrushTemplates, SavedBrushReadsBackAndDamageIsRefused)
{
    testsupport::TempDir dir;
    // A brush with a vertex at the very centre keeps it.
    TQBrush pyramid;
    const TVec3 corners[5] = {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5}, {0, 0, 0}};
    for (const TVec3& c : corners)
        pyramid.AddVertex(MakeVertex(c));
    // A square base and four triangles. The -1 entries only pad the triangles to four slots and
    // are skipped below.
    const int faces[5][4] = {{0, 3, 2, 1}, {0, 1, 4, -1}, {1, 2, 4, -1}, {2, 3, 4, -1}, {3, 0, 4, -1}};
    for (const auto& f : faces) {
        TIntegerCollection list;
        for (int k : f)
            if (k >= 0)
                list.Add(k);
        pyramid.AddFace(list);
        TQPlane plane;
        // Each plane goes through the face's first three listed corners.
        plane.Set3Points(corners[f[0]], corners[f[1]], corners[f[2]]);
        pyramid.AddPlane(plane);
    }
    pyramid.SetName("pyramid");
    pyramid.SetScale({64, 64, 32});
    const std::string file = (dir / "pyramid.qbt").string();
    pyramid.SaveTemplate(file);
    // The round trip keeps the centre vertex at z 0 and the z scale of 32. Planes that were never
    // named come back as "face<n>".
    auto read = ReadBrushTemplate(file);
    ASSERT_EQ(read->VertexCount(), 5);
    EXPECT_EQ(VertexPosition(read->GetVertex(4)).z, 0);
    EXPECT_EQ(read->PlaneCount(), 5);
    EXPECT_DOUBLE_EQ(read->Scale().z, 32);
    EXPECT_EQ(read->GetPlane(1)->Name(), "face1");

    // Each text must make ReadBrushTemplate throw. In the count case, a declared 2000000000
    // vertices with no keys behind it is refused.
    struct Case {
        const char* what;
        std::string text;
    } const cases[] = {
        {"vertex number out of range", "[BrushDef]\nVertices=3\nFaces=1\n[vertices]\nv0=0 0 0\nv1=1 0 0\nv2=0 1 0\n"
                                       "[face0]\nVList=0 1 9\n"},
        {"count far above the keys", "[BrushDef]\nVertices=2000000000\nFaces=1\n"},
        {"bad number in a list", "[BrushDef]\nVertices=3\nFaces=1\n[vertices]\nv1=1 0 0\nv2=0 1 0\n[face0]\nVList=0 x 2\n"},
        {"face of two points", "[BrushDef]\nVertices=3\nFaces=1\n[vertices]\nv1=1 0 0\nv2=0 1 0\n[face0]\nVList=0 1\n"},
        {"points on one line", "[BrushDef]\nVertices=3\nFaces=1\n[vertices]\nv1=1 0 0\nv2=2 0 0\n[face0]\nVList=0 1 2\n"},
        {"vertex not a number", "[BrushDef]\nVertices=1\nFaces=0\n[vertices]\nv0=1 zwei 3\n"},
    };
    for (const Case& c : cases) {
        testsupport::writeText(dir / "bad.qbt", c.text);
        EXPECT_THROW(ReadBrushTemplate((dir / "bad.qbt").string()), Exception) << c.what;
    }
    // Through the tree the node caches nothing and the error reaches the caller.
    TBrushLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    loader.TreeChange(node(loader, "pyramid"));
    EXPECT_NE(loader.CurrentBrush(), nullptr);
    EXPECT_THROW(loader.TreeChange(node(loader, "bad")), Exception);
    EXPECT_EQ(node(loader, "bad")->data.object, nullptr);
    EXPECT_EQ(loader.CurrentBrush(), nullptr);
    // Missing counts, random bytes and another kind of file give no brush at all.
    std::string noise;
    // A linear congruential sequence whose top byte forms each character. The same seed gives the
    // same 2048 bytes on every run.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 2048; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>(seed >> 24);
    }
    struct Refused {
        const char* file;
        std::string text;
        const char* why;
    } const refused[] = {
        {"empty.qbt", "[BrushDef]\nName=empty\n", "it has 0 faces, and a brush needs at least four"},
        {"noise.qbt", noise, "it holds no [BrushDef] section"},
        {"group.qbt", "VANTOR LEVEL 1.5\r\nGrp { \r\n", "it holds no [BrushDef] section"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.file);
        testsupport::writeText(dir / r.file, r.text);
        try {
            ReadBrushTemplate((dir / r.file).string());
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The brush template \"" + (dir / r.file).string() + "\" is damaged: " + r.why + ".");
        }
    }
}

TEST(BrushTemplates, DroppedBrushBecomesATemplate)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "Doors");
    testsupport::writeText(dir / "Doors" / "gate.qbt", kWedge);
    TBrushLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    TQBrush cube;
    cube.MakeCube();
    cube.SetName("block");
    TQGroup notABrush;
    // Only a brush may be dragged over this library; a group is refused.
    EXPECT_FALSE(loader.TreeDragOver(&notABrush, node(loader, "gate")));
    EXPECT_TRUE(loader.TreeDragOver(&cube, node(loader, "gate")));
    // Beside the nodes: the library's own folder, which an empty library offers alone.
    EXPECT_TRUE(loader.TreeDragOver(&cube, nullptr));

    plat::ScriptedPrompts prompts;
    // Dropped on a file: saved into that file's folder, its case kept.
    ASSERT_TRUE(loader.TreeDragDrop(cube, node(loader, "gate"), prompts));
    EXPECT_TRUE(fs::exists(dir / "Doors" / "block.qbt"));
    ASSERT_EQ(view.added.size(), 1u);
    EXPECT_EQ(view.added[0]->text, "block");
    // The saved cube reads back with the six planes that MakeCube gives it.
    EXPECT_EQ(loader.TemplateBrush("block")->PlaneCount(), 6);

    // Replacing asks first; Cancel leaves the file.
    const std::string before = testsupport::readText(dir / "Doors" / "block.qbt");
    cube.SetScale({100, 100, 100});
    prompts.answers = {plat::PromptAnswer::Cancel};
    // Dropping on the folder node resolves to the same block.qbt, so the loader asks before
    // replacing. The question puts "\r" before the path.
    EXPECT_FALSE(loader.TreeDragDrop(cube, node(loader, "Doors"), prompts));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Replace Existing Brush Template \r" + (dir / "Doors" / "block.qbt").string() + "?");
    EXPECT_EQ(testsupport::readText(dir / "Doors" / "block.qbt"), before);
    prompts.answers = {plat::PromptAnswer::Ok};
    EXPECT_TRUE(loader.TreeDragDrop(cube, node(loader, "Doors"), prompts));
    // After Ok, both the current brush and the existing node's cached template show the new scale
    // of 100. No stale copy is left in the cache.
    EXPECT_DOUBLE_EQ(loader.CurrentBrush()->Scale().x, 100);
    EXPECT_DOUBLE_EQ(loader.TemplateBrush("block")->Scale().x, 100) << "its own node shows the new shape";

    // A name that would leave the folder is refused.
    cube.SetName("../escape");
    // A null target means the library's root. A name with a parent step is refused, and no file
    // appears in the folder above.
    EXPECT_FALSE(loader.TreeDragDrop(cube, nullptr, prompts));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.qbt"));
}

TEST(EntityTemplates, ReadingAndClasses)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "monsters");
    // A '|' in Description becomes '\r'. Attributes split at the first '|' only, so "message|a|b"
    // gives the value "a|b". spawnflags has no '|' and gets an empty value.
    testsupport::writeText(dir / "light.qet",
                           "[EntDef]\r\nDescription=A light|Bright\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\n"
                           "Attr0=light|300\r\nAttr1=Angle|-90\r\nAttr2=spawnflags\r\nAttr3=message|a|b\r\n");
    // The section name is lowercase here and still read. helpfile and Category are stored
    // lowercased, and reading attributes stops at the first missing index, so Attr1 without Attr0
    // gives none.
    testsupport::writeText(dir / "monsters" / "Monster_Army.QET",
                           "[entdef]\r\nhelpid=40\r\nhelpfile=Army.HLP\r\nCategory=Monsters\r\nBrush=0\r\n"
                           "Attr1=never|read\r\n");
    testsupport::writeText(dir / "func_door.qet", "[EntDef]\r\nBrush=1\r\nExportOrigin=1\r\n");
    testsupport::writeText(dir / "worldspawn.qet", "[EntDef]\r\n");
    // Junk still yields a template named after its file, which makes five templates in all.
    testsupport::writeText(dir / "junk.qet", "\x01\x02 not a profile at all\r\n[[[\r\n");
    TEntityLoader loader;
    // Reloading before SetTree throws, just as SetRootDir does for brushes.
    EXPECT_THROW(loader.ReloadTemplates(), Exception);
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    loader.ReloadTemplates();
    ASSERT_EQ(loader.TemplateCount(), 5);
    EXPECT_EQ(loader.Template(0).className, "func_door");
    EXPECT_EQ(loader.Template(2).className, "light");
    EXPECT_EQ(loader.Template(2).description, "A light\rBright");
    // A file without help keys gets the default id and help file pinned here.
    EXPECT_EQ(loader.Template(2).helpId, 16);
    EXPECT_EQ(loader.Template(2).helpFile, "vantor.hlp");
    const TEntityTemplate& army = loader.Template(loader.IndexOfClass("MONSTER_ARMY"));
    // The class keeps the file name's case (the games match classes exactly); look-ups ignore it.
    EXPECT_EQ(army.className, "Monster_Army");
    EXPECT_EQ(army.helpId, 40);
    EXPECT_EQ(army.helpFile, "army.hlp");
    EXPECT_EQ(army.category, "monsters");
    EXPECT_TRUE(army.attributes.empty()) << "Attr1 without Attr0";
    EXPECT_EQ(loader.IndexOfClass("unknown"), -1);

    std::string hint = "old";
    // A file node sets the hint to its description. A folder node leaves the string as it was, so
    // the old text remains.
    loader.GetHint(*node(loader, "light"), hint);
    EXPECT_EQ(hint, "A light\rBright");
    loader.GetHint(*node(loader, "monsters"), hint);
    EXPECT_EQ(hint, "A light\rBright");

    TQEntity lamp;
    // "Light" finds light.qet regardless of case. The entity takes the template's class and name
    // and gets five attributes: classname plus the four Attr keys.
    loader.AssignClass(lamp, "Light");
    EXPECT_EQ(lamp.ClassName(), "light");
    EXPECT_EQ(lamp.Name(), "light");
    ASSERT_EQ(lamp.AttributeCount(), 5);
    EXPECT_EQ(lamp.GetAttribute(0)->key, "classname");
    // The template's -90 is stored as "270", which is -90 + 360. The key keeps the template's case
    // "Angle", while FindAttribute matches "angle".
    EXPECT_EQ(lamp.FindAttribute("angle")->value, "270");
    EXPECT_EQ(lamp.FindAttribute("angle")->key, "Angle");
    EXPECT_EQ(lamp.GetAngle(), 270);
    EXPECT_EQ(lamp.FindAttribute("spawnflags")->value, "");
    EXPECT_EQ(lamp.FindAttribute("message")->value, "a|b");
    ASSERT_NE(lamp.BoundsBox(), nullptr);
    // BoundMin -8 and BoundMax 8 give a box 16 wide.
    EXPECT_DOUBLE_EQ(lamp.BoundsBox()->Scale().x, 16);

    TQEntity other;
    // An unknown class still gets a classname attribute, in the case it was given.
    loader.AssignClass(other, "Unknown_Thing");
    EXPECT_EQ(other.FindAttribute("classname")->value, "Unknown_Thing");

    // The map source import takes bounds and flags from here.
    TQEntity door;
    door.AddAttribute(TQAttribute("classname", "func_door"));
    // ApplyTemplate copies the Brush and ExportOrigin flags. func_door has no Bound keys, so no
    // box is created.
    loader.ApplyTemplate(door);
    EXPECT_TRUE(door.BrushEntity());
    EXPECT_TRUE(door.ExportOrigin());
    EXPECT_EQ(door.BoundsBox(), nullptr);

    // Selecting a node prepares the work entity; dragging worldspawn is refused.
    loader.TreeChange(node(loader, "Monster_Army"));
    ASSERT_NE(loader.Current(), nullptr);
    EXPECT_EQ(loader.Current()->ClassName(), "Monster_Army");
    // CurrentTemplate is the same object that `army` refers to, so selection does not copy the
    // template.
    EXPECT_EQ(loader.CurrentTemplate(), &army);
    Status status;
    EXPECT_TRUE(loader.TreeMouseDown(*node(loader, "light"), &status));
    EXPECT_FALSE(loader.TreeMouseDown(*node(loader, "worldspawn"), &status));
    EXPECT_EQ(status.text, "cannot place second worldspawn entity in map");

    // As the map's class source: imported entities take their bounds and flags from here.
    testsupport::writeText(dir / "small.map", "{\n\"classname\" \"worldspawn\"\n}\n"
                                              "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n");
    // The class source is global. It is cleared right after the import so that later tests do not
    // use this loader.
    SetEntityClassSource(&loader);
    TQMap map;
    map.ImportMap((dir / "small.map").string());
    SetEntityClassSource(nullptr);
    ASSERT_EQ(map.EntityCount(), 2);
    ASSERT_NE(map.GetEntity(1)->BoundsBox(), nullptr);
    // The imported light gets the template's box, with z max 8, while worldspawn, whose template
    // has no bounds, gets none.
    EXPECT_DOUBLE_EQ(map.GetEntity(1)->BoundMax().z, 8);
    EXPECT_EQ(map.GetEntity(0)->BoundsBox(), nullptr);
}

TEST(EntityTemplates, SavedEntityAndReplacing)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "items");
    TEntityLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    loader.ReloadTemplates();

    TQEntity knight;
    knight.AddAttribute(TQAttribute("classname", "monster_knight"));
    knight.AddAttribute(TQAttribute("origin", "1 2 3"));
    knight.AddAttribute(TQAttribute("angle", "90"));
    knight.AddAttribute(TQAttribute("target", "t1"));
    // The box is 32 by 32 by 56. Centring halves each size, so z becomes -28 to 28 even though it
    // was set from -24 to 32.
    knight.SetBounds({-16, -16, -24}, {16, 16, 32});
    plat::ScriptedPrompts prompts;
    ASSERT_TRUE(loader.TreeDragDrop(knight, node(loader, "items"), prompts));
    const fs::path file = dir / "items" / "monster_knight.qet";
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(view.added.size(), 1u);
    // Centred bounds: the box's size halved either way.
    const std::vector<std::string> lines = Lines(testsupport::readText(file));
    // Written in this order: name, description (the class name), bounds to four decimals, the
    // remaining attributes, then their count. classname and origin are not written as attributes.
    EXPECT_EQ(lines, (std::vector<std::string>{"[EntDef]", "Name=monster_knight", "Description=monster_knight",
                                               "BoundMin=-16.0000 -16.0000 -28.0000",
                                               "BoundMax=16.0000 16.0000 28.0000", "Attr0=angle|90",
                                               "Attr1=target|t1", "Attributes=2"}));
    const int i = loader.IndexOfClass("monster_knight");
    ASSERT_GE(i, 0);
    EXPECT_FALSE(loader.Template(i).brush);
    EXPECT_EQ(loader.Template(i).attributes.size(), 2u);

    // A brush entity without a box writes no bounds and reads back without one.
    TQEntity door;
    door.AddAttribute(TQAttribute("classname", "func_door"));
    // A null target saves into the root folder.
    ASSERT_TRUE(loader.TreeDragDrop(door, nullptr, prompts));
    EXPECT_EQ(testsupport::readText(dir / "func_door.qet").find("Bound"), std::string::npos);
    TQEntity placed;
    loader.AssignClass(placed, "func_door");
    EXPECT_EQ(placed.BoundsBox(), nullptr);

    // Replacing answered with Cancel leaves file and list alone.
    const std::string before = testsupport::readText(file);
    knight.AddAttribute(TQAttribute("health", "1"));
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(loader.TreeDragDrop(knight, node(loader, "monster_knight"), prompts));
    EXPECT_EQ(testsupport::readText(file), before);
    EXPECT_EQ(loader.Template(loader.IndexOfClass("monster_knight")).attributes.size(), 2u);
    prompts.answers = {plat::PromptAnswer::Ok};
    // Ok rewrites the file and reloads the template with the added health attribute. The template
    // count stays at 2 and the view gets no third node.
    EXPECT_TRUE(loader.TreeDragDrop(knight, node(loader, "monster_knight"), prompts));
    EXPECT_EQ(loader.Template(loader.IndexOfClass("monster_knight")).attributes.size(), 3u);
    EXPECT_EQ(loader.TemplateCount(), 2);
    EXPECT_EQ(view.added.size(), 2u);
}

TEST(EntityTemplates, ClassWithoutItsOwnFileNameEnds)
{
    // "testqet" has no dot: its class is its name less four characters, and a lookup by the
    // node's text must end.
    testsupport::TempDir dir;
    testsupport::writeText(dir / "testqet", "[EntDef]\r\nAttr0=a|1\r\n");
    TEntityLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    loader.ReloadTemplates();
    EXPECT_EQ(loader.IndexOfClass("testqet"), -1);
    // With no dot in the name, cutting four characters turns "testqet" into "tes". Only "tes" is
    // found, and selecting the node by its text still ends with that class.
    EXPECT_EQ(loader.IndexOfClass("tes"), 0);
    loader.TreeChange(node(loader, "testqet"));
    EXPECT_EQ(loader.Current()->ClassName(), "tes");
}

// Reading an earlier-layout level (Vantor1's) keeps exactly the entity keys of the file in their
// case; the class's template gives bounds and flags only. The current layout keeps them too,
// through Save and Open and the export.
TEST(EntityTemplates, ReadLevelsKeepTheFilesKeysNotTheTemplatesDefaults)
{
    using KV = std::vector<std::pair<std::string, std::string>>;
    testsupport::TempDir dir;
    fs::create_directories(dir / "entity");
    testsupport::writeText(dir / "entity" / "light.qet",
                           "[EntDef]\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\nAttr0=light|200\r\nAttr1=style|0\r\n");
    testsupport::writeText(dir / "entity" / "func_door.qet",
                           "[EntDef]\r\nBrush=1\r\nAttr0=speed|100\r\nAttr1=wait|3\r\nAttr2=spawnflags|0\r\n");
    // The templates give light default attributes and give func_door defaults plus the Brush flag.
    // The test checks that loading a level adds none of those defaults.
    TEntityLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir((dir / "entity").string());
    loader.ReloadTemplates();
    SetEntityClassSource(&loader);
    // The destructor clears the global class source even when an ASSERT returns early.
    struct Reset {
        ~Reset() { SetEntityClassSource(nullptr); }
    } reset;
    auto keys = [](const TQEntity& e) {
        KV out;
        for (int i = 0; i < e.AttributeCount(); ++i)
            out.emplace_back(e.GetAttribute(i)->key, e.GetAttribute(i)->value);
        return out;
    };

    // In the earlier layout, the entity header carries the entity's class, name and an extra field
    // before its attribute count. Only the attributes listed in the file are kept.
    testsupport::writeText(dir / "earlier.vantor",
                           "VANTOR LEVEL 12/14/26\r\n2    //entity count\r\n"
                           "Entity   { \"Y\" \"light\" \"lamp\" \"3\" \r\n3    //# attributes\r\n"
                           "\"classname\" \"light\" \r\n\"spawnflags\" \"3\" \r\n\"origin\" \"10 -20 30\" \r\n"
                           "0    //# brushes\r\n}  EndEntity \r\n"
                           "Entity   { \"Y\" \"func_door\" \"\" \"0\" \r\n2    //# attributes\r\n"
                           "\"Wait\" \"-1\" \r\n\"targetname\" \"Door_A\" \r\n0    //# brushes\r\n}  EndEntity \r\n"
                           "0    //Group count\r\n");
    TQMap earlier;
    ASSERT_TRUE(earlier.LoadFromFile((dir / "earlier.vantor").string()));
    ASSERT_EQ(earlier.EntityCount(), 2);
    const TQEntity& lamp = *earlier.GetEntity(0);
    // origin is read into Origin() and is absent from the key list. The template's light and style
    // defaults are not added either.
    EXPECT_EQ(keys(lamp), (KV{{"classname", "light"}, {"spawnflags", "3"}}));
    EXPECT_EQ(lamp.Name(), "lamp");
    EXPECT_DOUBLE_EQ(lamp.Origin().z, 30);
    ASSERT_NE(lamp.BoundsBox(), nullptr) << "the box from the template";
    const TQEntity& door = *earlier.GetEntity(1);
    // "Wait" keeps its capital letter, and speed and spawnflags from the template are not added.
    // Only the brush flag comes from the template.
    EXPECT_EQ(keys(door), (KV{{"classname", "func_door"}, {"Wait", "-1"}, {"targetname", "Door_A"}}));
    EXPECT_TRUE(door.BrushEntity()) << "the flag from the template";

    // Two box brushes and three entities. The map is imported, saved, loaded and exported, and
    // then compared with the source parsed independently of the editor's reader.
    const std::string source = "{\n\"classname\" \"worldspawn\"\n" +
                               testsupport::mapsource::BoxSource({-64, -64, -16}, {64, 64, 0}, "floor") +
                               "}\n{\n\"classname\" \"light\"\n\"origin\" \"32 16 8\"\n}\n"
                               "{\n\"classname\" \"func_door\"\n\"Wait\" \"-1\"\n" +
                               testsupport::mapsource::BoxSource({0, 0, 0}, {8, 64, 96}, "door") + "}\n";
    testsupport::writeText(dir / "level.map", source);
    TQMap map;
    map.ImportMap((dir / "level.map").string());
    map.SaveToFile((dir / "level.vantor").string());
    TQMap back;
    ASSERT_TRUE(back.LoadFromFile((dir / "level.vantor").string()));
    back.ExportMap((dir / "again.map").string(), false, TMapSourceGame{});
    std::vector<KV> expected, exported;
    for (const SourceEntity& e : ParseSource(source))
        expected.push_back(e.attributes);
    for (const SourceEntity& e : ParseSource(testsupport::readText(dir / "again.map")))
        exported.push_back(e.attributes);
    // The lists must match entity by entity, in key order and key case.
    EXPECT_EQ(exported, expected);
}

// An entity saved under a class that differs from a template's only in case replaces that
// template after the question, never writes a second file beside it; and where a library holds
// both, each node places its own file's class.
TEST(EntityTemplates, AClassInAnotherCaseIsReplacedNotShadowed)
{
    testsupport::TempDir dir;
    // One library file with a lowercase class.
    testsupport::writeText(dir / "light.qet", "[EntDef]\r\nAttr0=light|300\r\n");
    TEntityLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    loader.ReloadTemplates();
    auto files = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            out.insert(e.path().filename().string());
        return out;
    };

    TQEntity lamp;
    lamp.AddAttribute(TQAttribute("classname", "Light"));
    lamp.AddAttribute(TQAttribute("light", "150"));
    plat::ScriptedPrompts prompts;
    prompts.answers = {plat::PromptAnswer::Cancel};
    // The entity's class "Light" differs from light.qet only in case. The loader asks about that
    // file instead of writing Light.qet.
    EXPECT_FALSE(loader.TreeDragDrop(lamp, nullptr, prompts));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Replace Existing Entity Class \r" + (dir / "light.qet").string() + "?");
    EXPECT_EQ(files(), std::set<std::string>{"light.qet"});
    EXPECT_EQ(testsupport::readText(dir / "light.qet"), "[EntDef]\r\nAttr0=light|300\r\n");

    prompts.answers = {plat::PromptAnswer::Ok};
    // Ok overwrites light.qet in place. The directory still holds that one file, and no node is
    // added.
    EXPECT_TRUE(loader.TreeDragDrop(lamp, nullptr, prompts));
    EXPECT_EQ(files(), std::set<std::string>{"light.qet"});
    EXPECT_NE(testsupport::readText(dir / "light.qet").find("Attr0=light|150"), std::string::npos);
    EXPECT_TRUE(view.added.empty()) << "no second node";
    ASSERT_EQ(loader.TemplateCount(), 1);
    loader.TreeChange(node(loader, "light"));
    ASSERT_NE(loader.Current(), nullptr);
    // The node still places the file's class "light" and not the dropped entity's "Light". The
    // work entity carries the new value 150.
    EXPECT_EQ(loader.Current()->ClassName(), "light");
    EXPECT_EQ(loader.WorkEntity()->FindAttribute("light")->value, "150");

    // A library that holds both files: each node places its own class, and replacing one keeps
    // the other's template.
    testsupport::writeText(dir / "Light.qet", "[EntDef]\r\nAttr0=light|50\r\n");
    // The new file appears only after a rescan and reload, and node() is called again inside the
    // loop because the tree was rebuilt.
    loader.SetRootDir(dir.path().string());
    loader.ReloadTemplates();
    for (const char* name : {"light", "Light"}) {
        loader.TreeChange(node(loader, name));
        ASSERT_NE(loader.Current(), nullptr) << name;
        EXPECT_EQ(loader.Current()->ClassName(), name);
        TQEntity placed;
        loader.AssignClass(placed, name);
        EXPECT_EQ(placed.ClassName(), name);
    }
    TQEntity plain;
    plain.AddAttribute(TQAttribute("classname", "light"));
    prompts.answers = {plat::PromptAnswer::Ok};
    // An exact-case "light" replaces light.qet only. Both templates remain, and Light's value of
    // 50 is kept.
    EXPECT_TRUE(loader.TreeDragDrop(plain, nullptr, prompts));
    EXPECT_EQ(prompts.asked.back().text, "Replace Existing Entity Class \r" + (dir / "light.qet").string() + "?");
    EXPECT_EQ(loader.TemplateCount(), 2);
    EXPECT_EQ(loader.Template(loader.IndexOfClass("Light")).attributes.at(0).value, "50");
}

TEST(GroupTemplates, SaveSelectAndReplace)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "rooms");
    TGroupLoader loader;
    View view;
    loader.SetTree(&view);
    loader.SetRootDir(dir.path().string());
    TQMap map;
    // The group saved below is named "start room", as the file name it is saved under shows.
    map.NewMap("c", "f", "w");
    TQGroup* room = map.GetGroup(0);
    room->SetOrigin({128, 64, 0});
    TQBrush cube;
    EXPECT_FALSE(loader.TreeDragOver(&cube, node(loader, "rooms")));
    EXPECT_TRUE(loader.TreeDragOver(room, node(loader, "rooms")));
    plat::ScriptedPrompts prompts;
    // The group is saved under its own name in the target folder. On reading back, its origin x is
    // 0 although the room's is 128.
    ASSERT_TRUE(loader.TreeDragDrop(*room, node(loader, "rooms"), prompts));
    EXPECT_TRUE(fs::exists(dir / "rooms" / "start room.qgp"));
    TTemplateNode* saved = node(loader, "start room");
    ASSERT_NE(saved, nullptr);
    loader.TreeChange(saved);
    ASSERT_NE(loader.CurrentGroup(), nullptr);
    EXPECT_EQ(loader.CurrentGroup()->BrushCount(), 6);
    EXPECT_EQ(loader.CurrentGroup()->Origin().x, 0);

    // Replaced: the same node reads the new contents.
    room->GetBrush(0)->SetName("new floor");
    prompts.answers = {plat::PromptAnswer::Ok};
    ASSERT_TRUE(loader.TreeDragDrop(*room, saved, prompts));
    EXPECT_EQ(prompts.asked.back().text,
              "Replace Existing Group Library entry \r" + (dir / "rooms" / "start room.qgp").string() + "?");
    // The replacement asks with its own wording and adds no second node.
    EXPECT_EQ(view.added.size(), 1u);
    loader.TreeChange(saved);
    EXPECT_EQ(loader.CurrentGroup()->GetBrush(0)->Name(), "new floor");
    // A folder node clears both the current object and the current group.
    loader.TreeChange(node(loader, "rooms"));
    EXPECT_EQ(loader.Current(), nullptr);
    EXPECT_EQ(loader.CurrentGroup(), nullptr);

    // A damaged library file reaches the caller as an error, and leaves no group to place.
    testsupport::writeText(dir / "bad.qgp", "VANTOR LEVEL 1.5\r\nGrp { \r\n");
    std::string noise;
    std::uint32_t seed = 777;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char c = static_cast<char>(seed >> 24);
        // A newline every 40 characters (i = 39, 79, and so on) spreads the noise over many lines,
        // so the reader's line numbers appear in the error.
        noise += (i % 40 == 39) ? '\n' : c;
    }
    testsupport::writeText(dir / "noise.qgp", noise);
    // A project file is a level, not a group.
    map.SaveToFile((dir / "level.qgp").string());
    loader.SetRootDir(dir.path().string());
    for (const char* name : {"bad", "noise", "level"}) {
        SCOPED_TRACE(name);
        // start room is reselected first each time, so the test shows that a failed read clears
        // the group that was current.
        loader.TreeChange(node(loader, "start room"));
        ASSERT_NE(loader.CurrentGroup(), nullptr);
        try {
            loader.TreeChange(node(loader, name));
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            // Every error message names the failing file's full path.
            EXPECT_NE(std::string(e.what()).find((dir / (std::string(name) + ".qgp")).string()), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(loader.CurrentGroup(), nullptr);
    }
    try {
        loader.TreeChange(node(loader, "noise"));
    } catch (const Exception& e) {
        // The message gives the line number and the block head the reader expected there.
        EXPECT_NE(std::string(e.what()).find("(line 2): the line does not begin a group (\"Group {\") block"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace

// A template's size and corners are checked as typed ones are: a size no field takes is refused
// with the file and the key, and nothing is placed from it.
TEST(BrushTemplates, SizesNoFieldWouldTakeAreRefused)
{
    // A cube template is saved and read back as text, so each case below changes only its Scale
    // line.
    testsupport::TempDir dir;
    TQBrush cube;
    cube.MakeCube();
    cube.SetName("cube");
    cube.SetScale({64, 64, 64});
    const std::string good = (dir / "cube.qbt").string();
    cube.SaveTemplate(good);
    const std::string text = testsupport::readText(good);
    const std::size_t at = text.find("Scale=");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at);
    // Replaces the whole Scale line from "Scale=" up to its newline and keeps every other line as
    // saved.
    auto withScale = [&](const std::string& line) { return text.substr(0, at) + line + text.substr(end); };
    struct Case {
        std::string line;
        const char* says; // empty: read
        double x;
    } const cases[] = {
        {"Scale=1e30 64 64", "[BrushDef] Scale x must be a size from 0.001 to 8192, not \"1e30\"", 0},
        {"Scale=nan", "[BrushDef] Scale x must be a size from 0.001 to 8192, not \"nan\"", 0},
        {"Scale=64 -5 64", "[BrushDef] Scale y must be a size", 0},
        {"Scale=", "", 32},
        {"Scale=8192 1 1", "", 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = (dir / "sized.qbt").string();
        testsupport::writeText(file, withScale(c.line));
        // An empty message string marks the cases that must read.
        if (*c.says == 0) {
            EXPECT_DOUBLE_EQ(ReadBrushTemplate(file)->Scale().x, c.x);
            continue;
        }
        try {
            ReadBrushTemplate(file);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            const std::string what = e.what();
            // A refusal must name both the file and the key with its axis.
            EXPECT_NE(what.find(file), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
    // A corner far outside its box.
    std::string far = text;
    const std::size_t v0 = far.find("v0=");
    // Only v0's y is changed, which puts that corner far outside the range a corner may take.
    far.replace(v0, far.find('\n', v0) - v0, "v0=-0.5 1e30 -0.5");
    testsupport::writeText(dir / "far.qbt", far);
    try {
        ReadBrushTemplate((dir / "far.qbt").string());
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("[vertices] v0 y must be a number from -8192 to 8192"), std::string::npos)
            << e.what();
    }
}
