/*
 * Checks the editor's level project files: maps are built in memory or imported from map sources,
 * saved, read back, and then compared as text descriptions, brush corners, face planes, exported
 * map text and compiler results. A recording `Window` is attached wherever a test needs to see the
 * layout and status calls a map makes on load. Other tests feed in hand-written files, files in
 * the earlier layouts, and cut or altered files. They expect each one either to load with the
 * listed values or to be refused with a message that leaves the open map untouched. Symlinks,
 * named pipes and group library files are covered too.
 */
#include "level-editor/tests/files_support.h"

#include "level-editor/core/levelfile.h"
#include "platform/core/prompts.h"
#include "level-editor/common/vcore/errors.h"

#include "level-editor/core/mapsource.h"
#include "testsupport/mapcompiler.h"
#include "platform/core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <sstream>

using namespace vantor;
using namespace filestest;
namespace fs = std::filesystem;

namespace {

// Records what a map asks of its window. StoreLayout hands out `current`, ApplyLayout overwrites
// it and counts the call, status texts pile up in order, and template brushes are looked up by
// name.
struct Window : TProjectWindow {
    TProjectLayout current;
    // The number of ApplyLayout calls. Loading the current layout is expected to apply it exactly
    // once, and the earlier layout not at all.
    int applied = 0;
    // Every status text in the order it arrived. EarlierLayout expects exactly one entry, the
    // message for the brush of unknown class.
    std::vector<std::string> status;
    std::map<std::string, TQBrush*> templates;
    // Returned by FirstNormalTexture. EarlierLayout expects this same name on the faces of the
    // brush whose class could not be found.
    std::string firstNormal = "brick";
    // Saving copies `current` into the layout being written, so the header lines in
    // SavedAndLoadedMapIsTheSame come from the values the test sets here.
    void StoreLayout(TProjectLayout& layout) override { layout = current; }
    void ApplyLayout(const TProjectLayout& layout) override
    {
        current = layout;
        ++applied;
    }
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    // Only names put into `templates` are found; any other name gives nullptr. EarlierLayout
    // registers just "Wedge".
    const TQBrush* TemplateBrush(const std::string& name) override
    {
        auto it = templates.find(name);
        return it == templates.end() ? nullptr : it->second;
    }
    std::string FirstNormalTexture() override { return firstNormal; }
};

// What a project keeps of a brush, written out by the test from the model's own fields.
void describe(TQBrush& b, std::ostringstream& out)
{
    // Writes each component followed by a space, so two descriptions can be compared as plain
    // strings.
    auto vec = [&](const TVec3& v) { out << v.x << ' ' << v.y << ' ' << v.z << ' '; };
    // Visible and Negative are streamed as the digits 0 or 1 with no space between them, so a
    // visible solid brush shows "10".
    out << "brush " << b.Name() << ' ' << b.ClassName() << ' ' << b.Visible() << b.Negative() << ' ';
    vec(b.Scale());
    vec(b.Rotation());
    vec(b.Origin());
    vec(b.Shear());
    out << '\n';
    // Vertices are listed in the brush's own order, so a read that reorders them changes the text
    // even if the shape is the same.
    for (int k = 0; k < b.VertexCount(); ++k) {
        TVec3 p = VertexPosition(b.GetVertex(k));
        // Rounds each coordinate to a millionth first, so 0.4999999997 and 0.5 print alike. Only
        // differences at or above that size show.
        out << "  v " << std::round(p.x * 1e6) / 1e6 << ' ' << std::round(p.y * 1e6) / 1e6 << ' '
            << std::round(p.z * 1e6) / 1e6 << '\n';
    }
    for (int i = 0; i < b.FaceCount(); ++i) {
        const TQPlane* p = b.GetPlane(i);
        // One line per face: name, texture, offsets, rotation, scales and the three surface
        // numbers, then after the colon the face's vertex indices in order.
        out << "  f " << p->Name() << ' ' << p->Texture() << ' ' << p->xOffset << ' ' << p->yOffset << ' '
            << p->rotation << ' ' << p->XScale() << ' ' << p->YScale() << ' ' << p->flags << ' ' << p->contents
            << ' ' << p->value << ':';
        // The indices are printed in face order, so the winding and starting corner of each face
        // must also survive the round trip.
        for (int j = 0; j < b.FaceVertexCount(i); ++j)
            out << ' ' << b.FaceVertexIndex(i, j);
        out << '\n';
    }
}

void describe(TQEntity& e, std::ostringstream& out)
{
    // The three flags print as adjacent digits. "box 1" or "box 0" records only whether a bounds
    // box exists, not its size.
    out << "entity " << e.Name() << ' ' << e.ClassName() << ' ' << e.Visible() << e.BrushEntity()
        << e.ExportOrigin() << ' ' << e.Origin().x << ' ' << e.Origin().y << ' ' << e.Origin().z << " box "
        << (e.BoundsBox() != nullptr) << '\n';
    // Attributes are printed in their stored order, so a reader that reorders keys fails the
    // comparison.
    for (int i = 0; i < e.AttributeCount(); ++i)
        out << "  " << e.GetAttribute(i)->key << '=' << e.GetAttribute(i)->value << '\n';
    for (int i = 0; i < e.BrushCount(); ++i)
        describe(*e.GetBrush(i), out);
}

void describe(TQGroup& g, std::ostringstream& out)
{
    out << "group " << g.Name() << ' ' << g.Visible() << ' ' << g.Scale().x << ' ' << g.Scale().z << ' '
        << g.Rotation().z << ' ' << g.Origin().x << ' ' << g.Origin().y << '\n';
    // Within a group: subgroups first, then brushes, then entities, each described recursively, so
    // nesting depth and order both count.
    for (int i = 0; i < g.GroupCount(); ++i)
        describe(*g.GetGroup(i), out);
    for (int i = 0; i < g.BrushCount(); ++i)
        describe(*g.GetBrush(i), out);
    for (int i = 0; i < g.EntityCount(); ++i)
        describe(*g.GetEntity(i), out);
}

// Entities first, then groups. Equal strings for two maps mean the same tree with the same fields
// down to the rounded vertices.
std::string describe(TQMap& map)
{
    std::ostringstream out;
    for (int i = 0; i < map.EntityCount(); ++i)
        describe(*map.GetEntity(i), out);
    for (int i = 0; i < map.GroupCount(); ++i)
        describe(*map.GetGroup(i), out);
    return out.str();
}

// A map with every kind of object: nested groups, a hidden negative brush, a brush entity with
// surface fields, bounds and an empty name, a turned and sheared brush.
void buildMap(TQMap& map)
{
    // The code below takes group 0 straight after NewMap. SavedAndLoadedMapIsTheSame finds two
    // entities in the saved file (this one plus the door), so NewMap leaves one entity of its own.
    map.NewMap("sky1", "ground", "brick");
    TQGroup* room = map.GetGroup(0);
    // Each object is held by a unique_ptr until release() hands the raw pointer to the group or
    // map that is to hold it.
    auto inner = std::make_unique<TQGroup>();
    inner->SetName("inner");
    inner->SetScale({128, 64, 32});
    inner->SetRotation({0, 0, 45});
    inner->SetOrigin({10, 20, 30});
    auto cut = std::make_unique<TQBrush>();
    cut->MakeCube();
    cut->SetName("cut");
    cut->SetNegative(true);
    cut->SetVisible(false);
    // The fractional size, shear and tilt about y give the cube corners that are no round numbers,
    // which the round trip and the corner comparison must keep.
    cut->SetScale({32, 33.5, 40});
    cut->SetShear({0.25, 0, 0});
    cut->SetRotation({0, 30, 0});
    inner->AddBrush(cut.release());
    room->AddGroup(inner.release());

    auto door = std::make_unique<TQEntity>();
    // The quotes in targetname and the newline in message test how values are escaped. After
    // loading, the message comes back as "two lines", with a space for the newline.
    door->AddAttribute(TQAttribute("classname", "func_door"));
    door->AddAttribute(TQAttribute("angle", "-1"));
    door->AddAttribute(TQAttribute("targetname", "Door \"one\""));
    door->AddAttribute(TQAttribute("message", "two\nlines"));
    // The empty name is saved as the class name, which SavedAndLoadedMapIsTheSame expects back as
    // "func_door".
    door->SetName("");
    door->SetBrushEntity(true);
    door->SetExportOrigin(true);
    // A z of 1e-7 checks that very small values are written and read without being lost.
    door->SetOrigin({-1.5, 2.25, 1e-7});
    door->SetBounds({-16, -16, -24}, {16, 16, 32});
    auto slab = std::make_unique<TQBrush>();
    slab->MakeCube();
    slab->SetName("slab");
    slab->SetAllTextures("door1");
    // Surface numbers go on one face and an offset and x scale on another, so the description
    // shows whether each face keeps its own values.
    slab->GetPlane(2)->flags = 4;
    slab->GetPlane(2)->contents = 8;
    slab->GetPlane(2)->value = 700;
    slab->GetPlane(3)->xOffset = -16;
    slab->GetPlane(3)->SetXScale(0.5);
    slab->SetScale({8, 64, 96});
    door->AddBrush(slab.release());
    map.AddEntity(door.release());
}

TEST(LevelFile, SavedAndLoadedMapIsTheSame)
{
    testsupport::TempDir dir;
    Window window;
    // Only display[0] and display[3] are set, and the saved line reads "display: 6 1 2 4", so the
    // untouched entries 1 and 2 hold 1 and 2.
    window.current.game = 2;
    window.current.display[0] = 6;
    window.current.display[3] = 4;
    window.current.window[0] = 240;
    window.current.window[1] = 410;
    window.current.window[2] = 399;
    TQMap map;
    map.SetProjectWindow(&window);
    buildMap(map);
    const std::string file = (dir / "level.vantor").string();
    // Marked modified just before saving, so the check below shows that SaveToFile clears the
    // flag.
    map.SetModified(true);
    map.SaveToFile(file);
    EXPECT_FALSE(map.Modified());
    const std::vector<std::string> lines = Lines(testsupport::readText(file));
    ASSERT_GE(lines.size(), 5u);
    // The first five lines are the header: version, game, display, window, then the entity count
    // with its trailing comment.
    EXPECT_EQ(lines[0], "VANTOR LEVEL 1.5");
    EXPECT_EQ(lines[1], "game: 2");
    EXPECT_EQ(lines[2], "display: 6 1 2 4");
    EXPECT_EQ(lines[3], "window: 240 410 399");
    EXPECT_EQ(lines[4], "2    //#ents");

    // A second window starting from default values, so whatever it ends up holding came from the
    // file.
    Window other;
    TQMap loaded;
    loaded.SetProjectWindow(&other);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    // ApplyLayout must be called exactly once with the layout read from the header.
    EXPECT_EQ(other.applied, 1);
    EXPECT_EQ(other.current.game, 2);
    EXPECT_EQ(other.current.display[0], 6);
    EXPECT_EQ(other.current.window[2], 399);
    EXPECT_FALSE(loaded.Modified());
    // Loading() must be false again once LoadFromFile returns.
    EXPECT_FALSE(loaded.Loading());
    // An empty entity name is written as the class; brushes come back as "custom" (the saved
    // map was set so too).
    EXPECT_EQ(loaded.GetEntity(1)->Name(), "func_door");
    // The original is changed to what the file gives back (the class name for the empty name, a
    // space for the newline), so describe can compare everything else.
    map.GetEntity(1)->SetName("func_door");
    EXPECT_EQ(loaded.GetEntity(1)->FindAttribute("message")->value, "two lines");
    map.GetEntity(1)->AddAttribute(TQAttribute("message", "two lines"));
    EXPECT_EQ(describe(loaded), describe(map));
    EXPECT_EQ(loaded.GetGroup(0)->GetGroup(0)->GetBrush(0)->ClassName(), "custom");

    // Corners are compared brush by brush, to within 1e-4.
    auto a = Corners(map), b = Corners(loaded);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(SameCorners(a[i], b[i], 1e-4)) << "brush " << i;

    // Saving over it keeps the previous file as the backup.
    const std::string before = testsupport::readText(file);
    loaded.GetEntity(1)->SetOrigin({5, 5, 5});
    loaded.SaveToFile(file);
    // The backup sits beside the project, with the extension replaced by ".~va", and holds the
    // previous file's text.
    EXPECT_EQ(testsupport::readText(dir / "level.~va"), before);
    EXPECT_NE(testsupport::readText(file), before);
    // A missing file gives false, and the entities already loaded stay in place (two of them).
    EXPECT_FALSE(loaded.LoadFromFile((dir / "missing.vantor").string()));
    EXPECT_EQ(loaded.EntityCount(), 2);
}

// A current-layout project written by hand with CRLF endings and extra text after the version.
// Each face line reads name, texture, x and y offset, rotation, x and y scale, vertex count and
// indices, then optional flags, contents and value. For face "b", 3 gives the count, 0 1 3 the
// corners, and 5 6 7 the surface numbers. Face "a" has a y scale of 0.
const char* const kHandProject =
    "VANTOR LEVEL 1.5 and more\r\n"
    "game: 1\r\n"
    "display: 0 1 2 3\r\n"
    "window: 1 2 3\r\n"
    "1    //#ents\r\n"
    "Ent {  \r\n"
    "\"flags\" \"YNN\" \r\n"
    "\"name\" \"worldspawn\" \r\n"
    "\"origin\" \"0 0 zero\" \r\n"
    "\"boundmin\" \"0 0 0\" \r\n"
    "\"boundmax\" \"0 0 0\" \r\n"
    "1    //# attr\r\n"
    "\"classname\" \"worldspawn\" \r\n"
    "1    //# brushes\r\n"
    "Brush { \r\n"
    "\"flags\" \"YN\" \r\n"
    "\"name\" \"wedge\" \r\n"
    "\"scl\" \"64 64 64\" \r\n"
    "\"rot\" \"0 0 0\" \r\n"
    "\"ori\" \"0 0 0\" \r\n"
    "\"shr\" \"0 0 0\" \r\n"
    "4\r\n"
    "0.000000 0.000000 0.000000\r\n"
    "0.500000 0.000000 0.000000\r\n"
    "0.000000 0.500000 0.000000\r\n"
    "0.000000 0.000000 0.500000\r\n"
    "4\r\n"
    "\"a\" \"t1\" 1 2 3 0.5 0 3 0 2 1 \r\n"
    "\"b\" \"t2\" 0 0 0 1 1 3 0 1 3 5 6 7\r\n"
    "\"c\" \"t3\" 0 0 0 1 1 3 0 3 2 \r\n"
    "\"d\" \"t4\" 0 0 0 1 1 3 1 2 3 \r\n"
    "}  EndBrush \r\n"
    "}  EndEnt \r\n"
    "0    //#grps\r\n";

// The planes of every brush face in level coordinates, with the face's corners.
struct FacePlanes {
    // Three parallel lists with one entry per face, in the order the brushes and faces are
    // visited, so two maps are compared index by index.
    std::vector<TVec3> normals;
    std::vector<double> offsets;
    std::vector<std::vector<TVec3>> corners;
};
// Only the brushes held by entities are collected; brushes in groups are not.
FacePlanes facePlanes(TQMap& map)
{
    FacePlanes out;
    std::vector<TQBrush*> brushes;
    for (int e = 0; e < map.EntityCount(); ++e)
        for (int i = 0; i < map.GetEntity(e)->Brushes().Count(); ++i)
            brushes.push_back(map.GetEntity(e)->Brushes().GetBrush(i));
    for (TQBrush* b : brushes) {
        // The transforms are applied first, so the normals, points and corners are read in level
        // coordinates.
        b->ApplyTransforms();
        for (int i = 0; i < b->FaceCount(); ++i) {
            const TQPlane* p = b->GetPlane(i);
            out.normals.push_back(p->Normal());
            // The plane offset d = n·p for the face's first point. A corner c lies on the plane
            // when n·c − d is near zero.
            out.offsets.push_back(DotProduct(p->Normal(), p->Point(0)));
            std::vector<TVec3> c;
            for (int j = 0; j < b->FaceVertexCount(i); ++j)
                c.push_back(VertexPosition(b->GetFaceVertex(i, j)));
            out.corners.push_back(c);
        }
    }
    return out;
}

TEST(LevelFile, ReopenedProjectKeepsEveryPlane)
{
    // Long brushes with short chamfered corners (faces whose neighbouring corners lie close
    // together), a sliver of a real level, and the turned brushes of a real map.
    std::string chamfered = "{\n\"classname\" \"worldspawn\"\n";
    for (int c = 0; c < 3; ++c) {
        // Three long brushes: w is 1024, 512 and 256, and the chamfer size cut is 1, 2 and 3.
        const int w = 1024 >> c, cut = 1 + c;
        // Builds one map face line from three points, with texture "t" and zero offsets, no
        // rotation and unit scales.
        auto face = [](int ax, int ay, int az, int bx, int by, int bz, int cx, int cy, int cz) {
            return "( " + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(az) + " ) ( " +
                   std::to_string(bx) + " " + std::to_string(by) + " " + std::to_string(bz) + " ) ( " +
                   std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(cz) + " ) t 0 0 0 1 1\n";
        };
        chamfered += "{\n";
        chamfered += face(0, 0, 0, 0, 1, 0, 0, 0, 1);
        chamfered += face(w, 0, 0, w, 0, 1, w, 1, 0);
        chamfered += face(0, 0, 0, 0, 0, 1, 1, 0, 0);
        chamfered += face(0, w, 0, 1, w, 0, 0, w, 1);
        chamfered += face(0, 0, 0, 1, 0, 0, 0, 1, 0);
        // Rises 1 over 64 along x, so the corners where it meets the four chamfers have fractional
        // heights.
        chamfered += face(0, 0, 16, 0, 1, 16, 64, 0, 17); // sloping: its corners are no round numbers
        chamfered += face(0, cut, 0, cut, 0, 1, cut, 0, 0); // corner at (0, 0)
        chamfered += face(w - cut, 0, 1, w, cut, 0, w - cut, 0, 0); // corner at (w, 0)
        chamfered += face(w, w - cut, 0, w - cut, w, 1, w - cut, w, 0); // corner at (w, w)
        chamfered += face(0, w - cut, 0, cut, w, 0, 0, w - cut, 1); // corner at (0, w)
        chamfered += "}\n";
    }
    // A fourth brush with four sloping faces taken from a real level, closing both the brush and
    // the worldspawn entity.
    chamfered += "{\n"
                 "( 672 240 -72 ) ( 672 240 -152 ) ( 704 200 -72 ) t 0 0 0 1 1\n"
                 "( 704 224 -88 ) ( 704 256 -104 ) ( 576 256 -104 ) t 0 0 0 1 1\n"
                 "( 576 224 -88 ) ( 576 256 -88 ) ( 704 256 -88 ) t 0 0 0 1 1\n"
                 "( 696 272 -152 ) ( 696 272 -72 ) ( 680 216 -152 ) t 0 0 0 1 1\n"
                 "}\n}\n";
    testsupport::TempDir dir;
    testsupport::writeText(dir / "chamfered.map", chamfered);
    for (const fs::path& source : {dir / "chamfered.map", testsupport::fixture("map/testrotators.map")}) {
        SCOPED_TRACE(source.filename().string());
        TQMap map;
        plat::ScriptedPrompts prompts;
        map.ImportMap(source.string(), &prompts);
        // The import must not ask anything. If it does, the message shows the first question.
        ASSERT_TRUE(prompts.asked.empty()) << prompts.asked[0].text;
        const FacePlanes before = facePlanes(map);
        // More than 20 faces, so the check covers more than a single box.
        ASSERT_GT(before.normals.size(), 20u);
        const std::string file = (dir / "level.vantor").string();
        map.SaveToFile(file);
        TQMap loaded;
        ASSERT_TRUE(loaded.LoadFromFile(file));
        const FacePlanes after = facePlanes(loaded);
        // The same number of faces in the same order, so the lists can be paired by index.
        ASSERT_EQ(after.normals.size(), before.normals.size());
        for (std::size_t i = 0; i < before.normals.size(); ++i) {
            // Every corner of the face lies within 0.01 of the plane it has after reopening.
            for (const TVec3& c : before.corners[i])
                EXPECT_LT(std::fabs(DotProduct(after.normals[i], c) - after.offsets[i]), 0.01) << "face " << i;
            EXPECT_GT(DotProduct(after.normals[i], before.normals[i]), 0.99999) << "face " << i;
        }
    }
}

TEST(LevelFile, SavesAndExportsThroughALinkKeepTheLinkAndTheirBackups)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "store");
    fs::create_directories(dir / "work");
    TQMap map;
    buildMap(map);
    // The project is linked through a relative target and the map source through an absolute one,
    // so both kinds of link are covered.
    const std::string project = (dir / "work" / "level.vantor").string();
    const std::string source = (dir / "work" / "level.map").string();
    testsupport::writeText(dir / "store" / "level.vantor", "old project");
    testsupport::writeText(dir / "store" / "level.map", "old source");
    fs::create_symlink("../store/level.vantor", project);
    fs::create_symlink(dir / "store" / "level.map", source);

    map.SaveToFile(project);
    map.ExportMap(source, false, TMapSourceGame{"Quake", false, nullptr});
    // Saving and exporting write through the links: both paths are still symlinks afterwards.
    for (const std::string& link : {project, source})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    // The backups are made beside the links in work/ and hold the old contents of the files in
    // store/.
    EXPECT_EQ(testsupport::readText(dir / "work" / "level.~va"), "old project");
    EXPECT_EQ(testsupport::readText(dir / "work" / "level.~ma"), "old source");
    TQMap back;
    ASSERT_TRUE(back.LoadFromFile(project));
    EXPECT_EQ(back.EntityCount(), map.EntityCount());
    // The file the link points to was rewritten with the exported map.
    EXPECT_NE(testsupport::readText(dir / "store" / "level.map"), "old source");

    // A named pipe is refused before anything is read from it or written.
    const fs::path pipe = dir / "work" / "pipe.vantor";
    // A named pipe: opening it to read or write could block, so this checks that both calls refuse
    // it first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_THROW(map.SaveToFile(pipe.string()), plat::FileError);
    EXPECT_THROW(map.ExportMap(pipe.string(), false, TMapSourceGame{"Quake", false, nullptr}), plat::FileError);
    // After the refusals the pipe is still a pipe and no backup was made of it.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(dir / "work" / "pipe.~va"));
}

TEST(LevelFile, HandWrittenProject)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "hand.vantor", kHandProject);
    TQMap map;
    ASSERT_TRUE(map.LoadFromFile((dir / "hand.vantor").string()));
    EXPECT_EQ(map.Layout().game, 1);
    ASSERT_EQ(map.EntityCount(), 1);
    TQBrush* b = map.GetEntity(0)->GetBrush(0);
    ASSERT_EQ(b->FaceCount(), 4);
    EXPECT_EQ(b->ClassName(), "custom");
    // A scale of 0 reads as 1; a face line without surface numbers leaves them at 0.
    EXPECT_DOUBLE_EQ(b->GetPlane(0)->XScale(), 0.5);
    EXPECT_DOUBLE_EQ(b->GetPlane(0)->YScale(), 1.0);
    EXPECT_EQ(b->GetPlane(0)->xOffset, 1);
    EXPECT_EQ(b->GetPlane(0)->rotation, 3);
    EXPECT_EQ(b->GetPlane(0)->flags, 0);
    EXPECT_EQ(b->GetPlane(1)->flags, 5);
    EXPECT_EQ(b->GetPlane(1)->contents, 6);
    EXPECT_EQ(b->GetPlane(1)->value, 7);
    // Four triangular faces over four vertices make a tetrahedron, which has six edges.
    EXPECT_EQ(b->EdgeCount(), 6);
}

// An earlier-layout project: header with a date, one-line block heads, template brushes.
TEST(LevelFile, EarlierLayout)
{
    // The earlier layout puts every field of an entity, brush or group on its block's first line.
    // A brush line reads visible, class, name, scale, rotation, origin, shear, then negative,
    // which is why "16 0 0" becomes the ramp's origin x.
    testsupport::TempDir dir;
    const std::string old =
        "VANTOR LEVEL 12.03.98\r\n"
        "2    //entity count\r\n"
        "Entity   { \"Y\" \"worldspawn\" \"world\" \"0\" \r\n"
        "1    //# attributes\r\n"
        "\"wad\" \"gfx.wad\" \r\n"
        "2    //# brushes\r\n"
        "Brush { \"Y\" \"Wedge\" \"ramp\" \"64 64 64\" \"0 0 0\" \"16 0 0\" \"0 0 0\" \"N\" \r\n"
        "7    //# faces\r\n"
        "\"a\" \"t1\" 0 0 0 1 1 \r\n"
        "\"b\" \"t1\" 0 0 0 1 1 \r\n"
        "\"c\" \"t1\" 0 0 0 1 1 \r\n"
        "\"d\" \"t1\" 0 0 0 1 1 \r\n"
        "\"e\" \"t1\" 0 0 0 1 1 \r\n"
        "\"f\" \"t1\" 0 0 0 1 1 \r\n"
        "\"g\" \"extra\" 0 0 0 1 1 \r\n"
        "}  EndBrush \r\n"
        "Brush { \"n\" \"blob\" \"thing\" \"32 32 32\" \"0 0 0\" \"0 0 0\" \"0 0 0\" \"y\" \r\n"
        "0    //# faces\r\n"
        "}  EndBrush \r\n"
        "}  EndEntity \r\n"
        "Entity   { \"N\" \"light\" \"lamp\" \"0\" \r\n"
        "2    //# attributes\r\n"
        "\"Origin\" \"8 16 24\" \r\n"
        "\"light\" \"300\" \r\n"
        "0    //# brushes\r\n"
        "}  EndEntity \r\n"
        "1    //Group count\r\n"
        "Group   { \"Y\" \"box\" \"64 64 64\" \"0 0 90\" \"100 0 0\" \r\n"
        "0     //# Groups\r\n"
        "1    //# brushes\r\n"
        "Brush { \"Y\" \"custom\" \"tri\" \"64 64 64\" \"0 0 0\" \"0 0 0\" \"0 0 0\" \"N\" \r\n"
        "4\r\n"
        "0 0 0\r\n"
        "0.5 0 0\r\n"
        "0 0.5 0\r\n"
        "0 0 0.5\r\n"
        "4    //# faces\r\n"
        "\"a\" \"t1\" 0 0 0 1 1 \r\n"
        "3 0 2 1 \r\n"
        "\"b\" \"t1\" 0 0 0 1 1 \r\n"
        "3 0 1 3 \r\n"
        "\"c\" \"t1\" 0 0 0 1 1 \r\n"
        "3 0 3 2 \r\n"
        "\"d\" \"t1\" 0 0 0 1 1 \r\n"
        "3 1 2 3 \r\n"
        "}  EndBrush \r\n"
        "0    //# entities\r\n"
        "}  EndGroup \r\n";
    testsupport::writeText(dir / "old.vantor", old);
    Window window;
    // Registered as the "Wedge" template. It is a local, so it must outlive the load that reads
    // from it.
    TQBrush wedge;
    wedge.MakeCube();
    window.templates["Wedge"] = &wedge;
    TQMap map;
    map.SetProjectWindow(&window);
    // Set before the load, so the check that nothing was applied also shows the layout was left
    // alone.
    map.Layout().game = 3;
    ASSERT_TRUE(map.LoadFromFile((dir / "old.vantor").string()));
    EXPECT_EQ(window.applied, 0) << "the earlier layout keeps game and panes";
    ASSERT_EQ(map.EntityCount(), 2);
    TQEntity* world = map.GetEntity(0);
    EXPECT_EQ(world->Name(), "world");
    ASSERT_EQ(world->BrushCount(), 2);
    TQBrush* ramp = world->GetBrush(0);
    EXPECT_EQ(ramp->Name(), "ramp");
    // The file lists seven faces, but only six planes come out.
    EXPECT_EQ(ramp->PlaneCount(), 6) << "the seventh face line is read and passed over";
    EXPECT_EQ(ramp->GetPlane(0)->Name(), "a");
    EXPECT_DOUBLE_EQ(ramp->Origin().x, 16);
    TQBrush* blob = world->GetBrush(1);
    // A lower-case "n" reads as hidden and a lower-case "y" as negative. The class "blob" is
    // unknown, so the brush is built as a cube of six planes.
    EXPECT_FALSE(blob->Visible());
    EXPECT_TRUE(blob->Negative());
    EXPECT_EQ(blob->PlaneCount(), 6);
    EXPECT_EQ(blob->GetPlane(0)->Texture(), "brick");
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0], "error: brush \"thing\" is of unknown class \"blob\", defaulting to cube");

    TQEntity* lamp = map.GetEntity(1);
    EXPECT_FALSE(lamp->Visible());
    EXPECT_EQ(lamp->ClassName(), "light");
    // The "Origin" attribute becomes the entity's origin (8 16 24) and is not kept as an
    // attribute.
    EXPECT_DOUBLE_EQ(lamp->Origin().y, 16);
    EXPECT_EQ(lamp->FindAttribute("origin"), nullptr);
    EXPECT_EQ(lamp->FindAttribute("light")->value, "300");

    ASSERT_EQ(map.GroupCount(), 1);
    TQGroup* box = map.GetGroup(0);
    EXPECT_EQ(box->Name(), "box");
    EXPECT_DOUBLE_EQ(box->Rotation().z, 90);
    ASSERT_EQ(box->BrushCount(), 1);
    EXPECT_EQ(box->GetBrush(0)->FaceCount(), 4);
    EXPECT_EQ(box->GetBrush(0)->EdgeCount(), 6);
}

// A level the earlier edition saved (its own tests check that its writer still writes this).
TEST(LevelFile, EarlierEditionsLevelOpens)
{
    TQMap map;
    // A file saved by the earlier edition, read from the source tree under SUITE_SOURCE_DIR.
    ASSERT_TRUE(map.LoadFromFile(std::string(SUITE_SOURCE_DIR) + "/level-editor/tests/data/earlier-edition.vantor"));
    EXPECT_EQ(map.EntityCount(), 2);
    EXPECT_EQ(map.GroupCount(), 1);
}

TEST(LevelFile, HeaderChoosesTheReader)
{
    // A header is accepted when it begins with "VANTOR LEVEL 1.5" in capitals, whatever follows;
    // "1.4", "1." and lower case are not.
    EXPECT_TRUE(IsCurrentLevelHeader("VANTOR LEVEL 1.5"));
    EXPECT_TRUE(IsCurrentLevelHeader("VANTOR LEVEL 1.5x"));
    EXPECT_TRUE(IsCurrentLevelHeader("VANTOR LEVEL 1.5.1998"));
    EXPECT_FALSE(IsCurrentLevelHeader("VANTOR LEVEL 1.4"));
    EXPECT_FALSE(IsCurrentLevelHeader("VANTOR LEVEL 1."));
    EXPECT_FALSE(IsCurrentLevelHeader("vantor level 1.5"));
}

TEST(GroupLibrary, SavedGroupReadsBackAtTheCentre)
{
    testsupport::TempDir dir;
    TQMap map;
    buildMap(map);
    TQGroup* room = map.GetGroup(0);
    room->SetOrigin({300, -40, 8});
    // The group is read back under the file's stem as its name, "start room".
    const std::string file = (dir / "start room.qgp").string();
    room->SaveToFile(file);
    EXPECT_EQ(Lines(testsupport::readText(file))[0], "VANTOR LEVEL 1.5");
    TQGroup read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.Name(), "start room");
    // The group was saved at 300, −40, 8, but it reads back at the origin.
    EXPECT_EQ(read.Origin().x, 0);
    EXPECT_EQ(read.Origin().y, 0);
    // Six brushes, one entity, and the "inner" group added by buildMap.
    EXPECT_EQ(read.BrushCount(), 6);
    EXPECT_EQ(read.GroupCount(), 1);
    EXPECT_EQ(read.EntityCount(), 1);

    // An earlier group library file: another first line and an earlier block.
    testsupport::writeText(dir / "old.qgp",
                           "VANTOR GROUP FILE version 1/26\r\n"
                           "Group   { \"Y\" \"crate\" \"64 64 64\" \"0 0 0\" \"5 5 5\" \r\n"
                           "0     //# Groups\r\n0    //# brushes\r\n0    //# entities\r\n}  EndGroup \r\n");
    // The old group file has its own first line and a one-line group block. Its origin of 5 5 5 is
    // also read as 0.
    TQGroup old;
    old.LoadFromFile((dir / "old.qgp").string());
    EXPECT_EQ(old.Name(), "crate");
    EXPECT_EQ(old.Origin().x, 0);

    // A damaged file leaves the group as it was.
    testsupport::writeText(dir / "cut.qgp", "VANTOR LEVEL 1.5\r\nGrp { \r\n\"vis\" \"Y\" \r\n");
    // The block stops after its first field, so the read throws and the name loaded before stays
    // "crate".
    EXPECT_THROW(old.LoadFromFile((dir / "cut.qgp").string()), ELevelFileError);
    EXPECT_EQ(old.Name(), "crate");
}

// Cuts and byte changes of a real project: every read either gives a map or refuses the file
// with a message, and a refused file leaves the open map as it was.
TEST(LevelFile, DamagedFilesAreRefusedWhole)
{
    testsupport::TempDir dir;
    TQMap source;
    buildMap(source);
    const std::string good = (dir / "good.vantor").string();
    source.SaveToFile(good);
    const std::string text = testsupport::readText(good);
    const std::string path = (dir / "damaged.vantor").string();
    std::uint32_t seed = 99;
    // A linear congruential generator started from 99, so every run damages the file the same way.
    auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        std::string damaged = text;
        // Even rounds cut the text to a length from 0 to size − 1. Odd rounds overwrite four bytes
        // with characters from an 18-character set of digits, signs, quotes, braces and a newline.
        if (round % 2 == 0) {
            damaged.resize(next() % text.size());
        } else {
            for (int k = 0; k < 4; ++k)
                damaged[next() % damaged.size()] = static_cast<char>("0123456789-\" {}xY\n"[next() % 18]);
        }
        testsupport::writeText(path, damaged);
        // A fresh map for every round. Its one entity and its modified flag are what a refused
        // read must leave untouched.
        TQMap map;
        map.NewMap("a", "b", "c");
        TQEntity* world = map.GetEntity(0);
        map.SetModified(true);
        // A read that succeeds is fine; only refusals are checked, and each must carry a message.
        try {
            map.LoadFromFile(path);
        } catch (const Exception& e) {
            ++refused;
            EXPECT_FALSE(std::string(e.what()).empty());
            EXPECT_EQ(map.EntityCount(), 1);
            EXPECT_EQ(map.GetEntity(0), world);
            EXPECT_FALSE(map.Loading());
            EXPECT_TRUE(map.Modified()) << "the open map's changes are still unsaved";
        }
    }
    // At least 51 of the 200 damaged files must be refused, so the checks in the catch block run
    // often.
    EXPECT_GT(refused, 50);

    // A cut through a block names the file and says what is wrong.
    testsupport::writeText(path, text.substr(0, text.find('\n', text.size() / 2) + 1));
    TQMap map;
    try {
        map.LoadFromFile(path);
        ADD_FAILURE() << "read";
    } catch (const ELevelFileError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged.vantor"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("ends before"), std::string::npos) << e.what();
    }

    // Counts far beyond the lines there, vertex numbers out of range and endless nesting.
    const std::string head = "VANTOR LEVEL 1.5\r\ngame: 0\r\ndisplay: 0 1 2 3\r\nwindow: 0 0 0\r\n";
    // Declares one group, then 2000 groups nested one inside the next, each saying it holds one
    // more, with no closing line.
    std::string nest = head + "0    //#ents\r\n1    //#grps\r\n";
    for (int i = 0; i < 2000; ++i)
        nest += "Grp { \r\n\"vis\" \"Y\" \r\n\"name\" \"g\" \r\n\"scl\" \"64 64 64\" \r\n\"rot\" \"0 0 0\" \r\n"
                "\"ori\" \"0 0 0\" \r\n1     //# grps\r\n";
    // A current-layout entity with one brush, stopping just before the brush's vertex count, so
    // each case below supplies only the vertex and face lines.
    const std::string brushHead = head + "1    //#ents\r\nEnt {  \r\n\"flags\" \"YNN\" \r\n\"name\" \"w\" \r\n"
                                         "\"origin\" \"0 0 0\" \r\n\"boundmin\" \"0 0 0\" \r\n\"boundmax\" \"0 0 0\" \r\n"
                                         "0    //# attr\r\n1    //# brushes\r\nBrush { \r\n\"flags\" \"YN\" \r\n"
                                         "\"name\" \"b\" \r\n\"scl\" \"2 2 2\" \r\n\"rot\" \"0 0 0\" \r\n"
                                         "\"ori\" \"0 0 0\" \r\n\"shr\" \"0 0 0\" \r\n";
    // In order: two billion entities with none there, the endless nesting, a face naming vertex 7
    // of 3, a face claiming 99 corners, and 999999 vertices with none listed.
    for (const std::string& bad :
         {head + "2000000000    //#ents\r\n", nest,
          brushHead + "3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1\r\n\"a\" \"t\" 0 0 0 1 1 3 0 1 7 0 0 0\r\n",
          brushHead + "3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1\r\n\"a\" \"t\" 0 0 0 1 1 99 0 1 2\r\n",
          brushHead + "999999\r\n"}) {
        testsupport::writeText(path, bad);
        TQMap m;
        EXPECT_THROW(m.LoadFromFile(path), ELevelFileError);
        // After each refusal the map has no entities, so nothing partly read is left in it.
        EXPECT_EQ(m.EntityCount(), 0);
    }
}

} // namespace

namespace {

// Boxes with a corner cut off by a sloping plane through whole-number points that reaches past
// the box's sides, and an upright edge cut at 45 degrees, as mappers make them: the corners
// where the cuts meet are no whole numbers, and the unit box of a level file keeps every corner
// to six decimals.
const char* const kCutCornerBoxes = "{\n\"classname\" \"worldspawn\"\n"
                                    "{\n( -608 0 0 ) ( -608 1 0 ) ( -608 0 1 ) rock 0 0 0 1 1\n"
                                    "( -480 0 0 ) ( -480 0 1 ) ( -480 1 0 ) rock 0 0 0 1 1\n"
                                    "( 0 -872 0 ) ( 0 -872 1 ) ( 1 -872 0 ) rock 0 0 0 1 1\n"
                                    "( 0 -744 0 ) ( 1 -744 0 ) ( 0 -744 1 ) rock 0 0 0 1 1\n"
                                    "( 0 0 444 ) ( 1 0 444 ) ( 0 1 444 ) rock 0 0 0 1 1\n"
                                    "( 0 0 452 ) ( 0 1 452 ) ( 1 0 452 ) rock 0 0 0 1 1\n"
                                    "( -489 -744 452 ) ( -480 -744 442 ) ( -480 -762 452 ) rock 0 0 0 1 1\n"
                                    "( -592 -872 0 ) ( -608 -856 0 ) ( -608 -856 1 ) rock 0 0 0 1 1\n}\n"
                                    "{\n( -1416 0 0 ) ( -1416 1 0 ) ( -1416 0 1 ) rock 0 0 0 1 1\n"
                                    "( -1288 0 0 ) ( -1288 0 1 ) ( -1288 1 0 ) rock 0 0 0 1 1\n"
                                    "( 0 1344 0 ) ( 0 1344 1 ) ( 1 1344 0 ) rock 0 0 0 1 1\n"
                                    "( 0 1360 0 ) ( 1 1360 0 ) ( 0 1360 1 ) rock 0 0 0 1 1\n"
                                    "( 0 0 204 ) ( 1 0 204 ) ( 0 1 204 ) rock 0 0 0 1 1\n"
                                    "( 0 0 340 ) ( 0 1 340 ) ( 1 0 340 ) rock 0 0 0 1 1\n"
                                    "( -1291 1360 340 ) ( -1288 1360 330 ) ( -1288 1342 340 ) rock 0 0 0 1 1\n"
                                    "( -1400 1344 0 ) ( -1416 1360 0 ) ( -1416 1360 1 ) rock 0 0 0 1 1\n}\n"
                                    "{\n( 1136 0 0 ) ( 1136 1 0 ) ( 1136 0 1 ) rock 0 0 0 1 1\n"
                                    "( 1264 0 0 ) ( 1264 0 1 ) ( 1264 1 0 ) rock 0 0 0 1 1\n"
                                    "( 0 -1248 0 ) ( 0 -1248 1 ) ( 1 -1248 0 ) rock 0 0 0 1 1\n"
                                    "( 0 -1232 0 ) ( 1 -1232 0 ) ( 0 -1232 1 ) rock 0 0 0 1 1\n"
                                    "( 0 0 -276 ) ( 1 0 -276 ) ( 0 1 -276 ) rock 0 0 0 1 1\n"
                                    "( 0 0 -180 ) ( 0 1 -180 ) ( 1 0 -180 ) rock 0 0 0 1 1\n"
                                    "( 1249 -1232 -180 ) ( 1264 -1232 -195 ) ( 1264 -1250 -180 ) rock 0 0 0 1 1\n"
                                    "( 1156 -1248 0 ) ( 1136 -1228 0 ) ( 1136 -1228 1 ) rock 0 0 0 1 1\n}\n"
                                    // As long as a level: a millionth of it is more than 0.001.
                                    "{\n( -2048 0 0 ) ( -2048 1 0 ) ( -2048 0 1 ) rock 0 0 0 1 1\n"
                                    "( 2048 0 0 ) ( 2048 0 1 ) ( 2048 1 0 ) rock 0 0 0 1 1\n"
                                    "( 0 512 0 ) ( 0 512 1 ) ( 1 512 0 ) rock 0 0 0 1 1\n"
                                    "( 0 528 0 ) ( 1 528 0 ) ( 0 528 1 ) rock 0 0 0 1 1\n"
                                    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) rock 0 0 0 1 1\n"
                                    "( 0 0 136 ) ( 0 1 136 ) ( 1 0 136 ) rock 0 0 0 1 1\n"
                                    "( 2045 528 136 ) ( 2048 528 126 ) ( 2048 510 136 ) rock 0 0 0 1 1\n"
                                    "( -2032 512 0 ) ( -2048 528 0 ) ( -2048 528 1 ) rock 0 0 0 1 1\n}\n}\n";

// Counts the coordinates among the face's three points that are not whole numbers, from 0 to 9. A
// return of 0 means a face written entirely in whole numbers.
int fractions(const SourcePlane& f)
{
    int n = 0;
    for (const auto& q : f.p)
        for (double c : q)
            n += c != std::round(c) ? 1 : 0;
    return n;
}

// The planes of a whole map once each, as a compiler finds them: facings within 1e-5 and
// distances within 0.01 are one plane.
std::size_t uniquePlanes(const std::vector<SourceEntity>& map)
{
    // Each plane is divided through by its normal's length, so planes given by different point
    // triples can be compared. Every new plane is checked against all those kept so far.
    std::vector<std::array<double, 4>> planes;
    for (const SourceEntity& e : map)
        for (const SourceBrush& b : e.brushes)
            for (const SourcePlane& f : b.planes) {
                const Plane3 p = PlaneOf(f.p);
                const double l = Length(p.n);
                const std::array<double, 4> u{p.n[0] / l, p.n[1] / l, p.n[2] / l, p.d / l};
                bool known = false;
                for (const auto& q : planes)
                    known = known || (std::fabs(q[0] - u[0]) < 1e-5 && std::fabs(q[1] - u[1]) < 1e-5 &&
                                      std::fabs(q[2] - u[2]) < 1e-5 && std::fabs(q[3] - u[3]) < 0.01);
                if (!known)
                    planes.push_back(u);
            }
    return planes.size();
}

} // namespace

// Saved and reopened, a level exports the planes its first import exported: a face written
// with whole numbers then is written with whole numbers on the very same plane again, and the
// others lie on their planes of then. Read back apart from the editor's reader.
TEST(LevelFile, ReopenedProjectExportsTheFreshImportsPlanes)
{
    // Each source is imported, exported straight away, saved, reopened and exported again, then
    // the two exports are compared plane by plane.
    testsupport::TempDir dir;
    testsupport::writeText(dir / "cut.map", kCutCornerBoxes);
    for (const fs::path& source : {dir / "cut.map", testsupport::fixture("map/stairsteptest.map"),
                                   testsupport::fixture("map/testrotators.map"),
                                   testsupport::fixture("map/q2_seal_empty_rooms.map")}) {
        SCOPED_TRACE(source.filename().string());
        plat::ScriptedPrompts prompts;
        TQMap map;
        map.ImportMap(source.string(), &prompts);
        ASSERT_TRUE(prompts.asked.empty());
        const TMapSourceGame game{"Quake", false, nullptr};
        ASSERT_TRUE(map.ExportMap((dir / "fresh.map").string(), false, game));
        map.SaveToFile((dir / "level.vantor").string());
        TQMap reopened;
        ASSERT_TRUE(reopened.LoadFromFile((dir / "level.vantor").string()));
        ASSERT_TRUE(reopened.ExportMap((dir / "again.map").string(), false, game));

        // Both exports are parsed by ParseSource rather than by the editor's own reader.
        const auto fresh = ParseSource(testsupport::readText(dir / "fresh.map"));
        const auto again = ParseSource(testsupport::readText(dir / "again.map"));
        ASSERT_EQ(fresh.size(), again.size());
        int wholeFaces = 0;
        for (std::size_t e = 0; e < fresh.size(); ++e) {
            ASSERT_EQ(fresh[e].brushes.size(), again[e].brushes.size());
            for (std::size_t b = 0; b < fresh[e].brushes.size(); ++b) {
                const auto& before = fresh[e].brushes[b].planes;
                const auto& after = again[e].brushes[b].planes;
                ASSERT_EQ(before.size(), after.size()) << "brush " << b;
                for (const SourcePlane& f : before) {
                    const SourcePlane* match = nullptr;
                    // Looks for a plane in the same brush within 0.01; if several match, the last
                    // one is kept.
                    for (const SourcePlane& g : after)
                        if (SamePlane(PlaneOf(f.p), g.p, 0.01))
                            match = &g;
                    ASSERT_NE(match, nullptr) << "entity " << e << " brush " << b << ": a plane is lost";
                    // No coordinate written whole then is written as a fraction now.
                    EXPECT_LE(fractions(*match), fractions(f))
                        << "entity " << e << " brush " << b << ": a face came back as ( " << match->p[0][0] << " "
                        << match->p[0][1] << " " << match->p[0][2] << " ) ( " << match->p[1][0] << " "
                        << match->p[1][1] << " " << match->p[1][2] << " ) ( " << match->p[2][0] << " "
                        << match->p[2][1] << " " << match->p[2][2] << " )";
                    // A face written wholly in whole numbers must come back on exactly the same
                    // plane, to 1e-9. More than ten such faces are required across each map.
                    if (fractions(f) == 0) {
                        ++wholeFaces;
                        EXPECT_TRUE(SamePlane(PlaneOf(f.p), match->p, 1e-9)) << "entity " << e << " brush " << b;
                    }
                }
            }
        }
        EXPECT_GT(wholeFaces, 10);
        // The set of distinct planes across the whole map stays the same size, with facings merged
        // within 1e-5 and distances within 0.01.
        EXPECT_EQ(uniquePlanes(again), uniquePlanes(fresh));
    }
}

// Every number of a level file reads back as the very double it was: a reopened level exports
// the very text of its fresh import, and the real compiler finds the same planes in both.
TEST(LevelFile, ReopenedProjectExportsTheVeryMapItsImportExported)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "cut.map", kCutCornerBoxes);
    struct Case {
        fs::path source;
        testsupport::QbspGame game;
    };
    for (const Case& c : {Case{dir / "cut.map", testsupport::QbspGame::Quake},
                          Case{testsupport::fixture("map/testrotators.map"), testsupport::QbspGame::Quake},
                          Case{testsupport::fixture("map/stairsteptest.map"), testsupport::QbspGame::Quake},
                          Case{testsupport::fixture("map/q2_seal_empty_rooms.map"), testsupport::QbspGame::Quake2}}) {
        SCOPED_TRACE(c.source.filename().string());
        plat::ScriptedPrompts prompts;
        TQMap map;
        map.ImportMap(c.source.string(), &prompts);
        ASSERT_TRUE(prompts.asked.empty());
        // The export's game name follows the compiler game, "Quake II" for the Quake 2 source and
        // "Quake" for the rest.
        const TMapSourceGame game{c.game == testsupport::QbspGame::Quake2 ? "Quake II" : "Quake", false, nullptr};
        ASSERT_TRUE(map.ExportMap((dir / "fresh.map").string(), false, game));
        map.SaveToFile((dir / "level.vantor").string());
        TQMap reopened;
        ASSERT_TRUE(reopened.LoadFromFile((dir / "level.vantor").string()));
        ASSERT_TRUE(reopened.ExportMap((dir / "again.map").string(), false, game));
        // The two exports must match character for character, so every number read from the
        // project is the exact double that was saved.
        EXPECT_EQ(testsupport::readText(dir / "again.map"), testsupport::readText(dir / "fresh.map"));

        // Everything below runs the external compiler on both exports and compares its plane and
        // brush counts.
        SUITE_NEED_QBSP();
        const auto fresh = testsupport::runQbsp(dir / "fresh.map", c.game);
        const auto again = testsupport::runQbsp(dir / "again.map", c.game);
        ASSERT_TRUE(fresh.ok()) << fresh.output;
        ASSERT_TRUE(again.ok()) << again.output;
        EXPECT_GT(fresh.uniquePlanes, 0);
        EXPECT_EQ(again.uniquePlanes, fresh.uniquePlanes);
        EXPECT_EQ(again.brushes, fresh.brushes);
        // Prints the compiler's plane counts for each source.
        std::cout << c.source.filename().string() << ": qbsp unique planes, fresh import " << fresh.uniquePlanes
                  << ", after Save and Open " << again.uniquePlanes << "\n";
    }
}

// Numbers of a level file are checked as the same numbers typed into the fields are: one the
// level cannot take refuses the file, named with its line and its field, and the open level
// stays as it was.
TEST(LevelFile, NumbersNoFieldWouldTakeAreRefusedWithLineAndField)
{
    testsupport::TempDir dir;
    TQMap source;
    source.NewMap("sky1", "floor1", "wall1");
    const std::string good = (dir / "good.vantor").string();
    source.SaveToFile(good);
    const std::vector<std::string> lines = Lines(testsupport::readText(good));
    // The line `n` after the first one that begins with `start` becomes `text`.
    auto changed = [&](const std::string& start, int n, const std::string& text, std::size_t& at) {
        at = 0;
        while (at < lines.size() && lines[at].rfind(start, 0) != 0)
            ++at;
        at += static_cast<std::size_t>(n);
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            out += (i == at ? text : lines[i]) + "\r\n";
        return out;
    };
    struct Case {
        const char* start;
        int offset;
        const char* text;
        const char* says;
    } cases[] = {
        {"\"name\" \"floor\"", 1, "\"scl\" \"1e30 512 16\" ", "brush \"floor\" size x must be a size from 0.001 to 8192, not \"1e30\""},
        {"\"name\" \"floor\"", 3, "\"ori\" \"0 0 -5000\" ", "brush \"floor\" translate z must be a number from -4096 to 4096, not \"-5000\""},
        {"\"name\" \"floor\"", 2, "\"rot\" \"0 1e400 0\" ", "rotate y"},
        {"\"name\" \"start room\"", 1, "\"scl\" \"64 0 64\" ", "group \"start room\" scale y"},
        {"\"name\" \"floor\"", 6, "1e30 0.5 0.5", "brush \"floor\" vertex 0 x"},
        {"VANTOR LEVEL", 4, "abc    //#ents", "the count must be a whole number from 0 to 2147483647, not \"abc\""},
        {"\"name\" \"info_player_start\"", 1, "\"origin\" \"99999 0 0\" ", "translate x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t at = 0;
        const std::string path = (dir / "damaged.vantor").string();
        testsupport::writeText(path, changed(c.start, c.offset, c.text, at));
        TQMap map;
        map.NewMap("a", "b", "c");
        TQEntity* world = map.GetEntity(0);
        map.SetModified(true);
        try {
            map.LoadFromFile(path);
            ADD_FAILURE() << "read";
        } catch (const ELevelFileError& e) {
            const std::string what = e.what();
            // The message must name the file, the line as counted from 1 (so `at` + 1), and the
            // field with the bad text.
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find("(line " + std::to_string(at + 1) + ")"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        // After a refusal the open map keeps its world entity and its one group, and is still
        // modified.
        EXPECT_EQ(map.GetEntity(0), world);
        EXPECT_EQ(map.GroupCount(), 1);
        EXPECT_TRUE(map.Modified());
    }
    // A face's surface numbers (flags, contents, value) are whole 32-bit numbers.
    std::size_t face = 0;
    // The first face line after "floor": one that begins with a quote and ends with " 0 0 0", its
    // flags, contents and value.
    while (face < lines.size() && lines[face].rfind("\"name\" \"floor\"", 0) != 0)
        ++face;
    while (face < lines.size() && !(lines[face].rfind("\"", 0) == 0 && lines[face].size() > 6 &&
                                    lines[face].compare(lines[face].size() - 6, 6, " 0 0 0") == 0))
        ++face;
    ASSERT_LT(face, lines.size());
    // The face line without its three surface numbers, so a different tail can be put on.
    const std::string stem = lines[face].substr(0, lines[face].size() - 6);
    // 99999999999 does not fit in 32 bits, signed or unsigned. Each case puts it in one of the
    // three fields, and the message must name that field.
    for (const auto& [tail, says] : {std::pair{" 99999999999 0 0", "surface flags"}, std::pair{" 0 -99999999999 0", "contents"},
                                     std::pair{" 0 0 99999999999", "surface value"}}) {
        SCOPED_TRACE(tail);
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i == face ? stem + tail : lines[i]) + "\r\n";
        const std::string path = (dir / "surface.vantor").string();
        testsupport::writeText(path, text);
        TQMap map;
        try {
            map.LoadFromFile(path);
            ADD_FAILURE() << "read";
        } catch (const ELevelFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("(line " + std::to_string(face + 1) + ")"), std::string::npos) << what;
            EXPECT_NE(what.find(says), std::string::npos) << what;
        }
    }
    // The file as written still opens.
    TQMap map;
    // The unchanged file written at the start still opens.
    EXPECT_TRUE(map.LoadFromFile(good));
}
