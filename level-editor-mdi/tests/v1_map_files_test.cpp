// Level files, group files and map source of the earlier edition, checked against the level
// editor's own reader, the map source fixtures and hand-made damaged files.
#include "level-editor-mdi/tests/v1_support.h"
#include "level-editor-mdi/v1core/tagloaders.h"

#include "testsupport/map_source.h"
#include "testsupport/mapcompiler.h"
#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textfile.h"

#include "platform/core/files.h"
#include "platform/core/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantor1;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Saves, reopens, imports and exports whole levels through TQMap and TQGroup, and checks the text
// written, the objects read back and how damaged input is refused. fillLevel builds the shared
// level: a new map, a light with a fractional origin, and a pillars group holding one negative
// custom brush inside the start room. LoadFromFile either reads a level file or group file whole
// or throws a vantor::Exception naming the file and line, leaving the open level as it was.
// ImportMap reads map source, and ExportMap writes it and keeps the replaced file as a backup.
// Many tests read the exported source with testsupport's own parser.
std::string lineStarting(const std::string& text, const std::string& start)
{
    auto pos = text.find(start);
    if (pos == std::string::npos)
        return {};
    // Cuts at the next carriage return; when there is none, npos minus pos is still larger than
    // the rest, so substr takes the rest of the text.
    return text.substr(pos, text.find('\r', pos) - pos);
}

// A level with a custom brush, a negative brush and nested groups.
void fillLevel(TQMap& map)
{
    // Starts from a new map: worldspawn and the start room with its six brushes and player start.
    map.NewMap("sky1", "floor1", "wall1");
    auto light = std::make_unique<TQEntity>();
    light->AddAttribute("classname", "light");
    light->AddAttribute("spawnflags", "3");
    // A half-unit x, which the level file must write as 10.5 and read back exactly.
    light->SetOrigin({10.5, -20, 30});
    map.AddEntity(light.release());
    TQGroup* room = map.Groups().First();
    auto inner = std::make_unique<TQGroup>();
    inner->SetName("pillars");
    // The inner group's scale, written later as its "32 64 64" field.
    inner->SetScale({32, 64, 64});
    auto custom = std::make_unique<TQBrush>();
    custom->MakeCube();
    custom->SetClassName("custom");
    custom->SetName("odd");
    custom->SetAllTextures("metal");
    custom->SetScale({32, 16, 8});
    // Negative, so reading the file back must keep this flag.
    custom->SetNegative(true);
    inner->AddBrush(custom.release());
    room->AddGroup(inner.release());
}

} // namespace

TEST(Vantor1Map, NewLevelWorldspawnHasExactlyItsThreeAttributes)
{
    TQMap map;
    map.NewMap("sky1", "floor1", "wall1");
    TQEntity* world = map.Worldspawn();
    ASSERT_NE(world, nullptr);
    // Exactly three keys, in this order: classname, message, wad.
    ASSERT_EQ(world->AttributeCount(), 3);
    EXPECT_EQ(world->Attribute(0)->key, "classname");
    EXPECT_EQ(world->Attribute(1)->key, "message");
    EXPECT_EQ(world->Attribute(2)->key, "wad");
    EXPECT_EQ(world->Attribute(2)->value, "vantormain.wad");
    ASSERT_EQ(map.Groups().Count(), 1);
    TQGroup* room = map.Groups().First();
    EXPECT_EQ(room->Name(), "start room");
    EXPECT_EQ(room->Brushes().Count(), 6);
    ASSERT_EQ(room->Entities().Count(), 1);
    EXPECT_EQ(room->Entities().First()->Value("origin"), "-216 216 32");
    EXPECT_EQ(room->Entities().First()->Value("angle"), "315");
    TVec3 start;
    // The player start of the start room, found through the map.
    ASSERT_TRUE(map.PlayerStartOrigin(start));
    EXPECT_EQ(start.x, -216);
    EXPECT_FALSE(map.Modified());
    // The map source name of a map that has never been saved.
    EXPECT_EQ(map.MapFileName(), "untitled.map");
}

TEST(Vantor1Map, TwoMapsKeepTheirOwnSelectionAndFlags)
{
    // Each TQMap holds its own selection and modified flag, so what is done to a leaves b
    // untouched.
    TQMap a, b;
    a.NewMap("x", "y", "z");
    b.NewMap("x", "y", "z");
    a.SelectEntity(a.Worldspawn());
    a.SetModified(true);
    EXPECT_EQ(b.SelectedObject(), nullptr);
    EXPECT_FALSE(b.Modified());
    EXPECT_EQ(a.SelectedEntity(), a.Worldspawn());
}

TEST(Vantor1LevelFile, SavedLevelReadsBackAndKeepsABackup)
{
    TempDir dir;
    const std::string file = (dir / "test.vantor").string();
    TQMap map;
    fillLevel(map);
    map.SaveToFile(file);
    const std::string text = testsupport::readText(file);
    EXPECT_EQ(text.rfind("VANTOR LEVEL ", 0), 0u);
    // Counts are written as the number, four spaces and a comment; the two entities are worldspawn
    // and the light.
    EXPECT_NE(text.find("\r\n2    //entity count\r\n"), std::string::npos);
    // The light's first line: "Y", then the class, an empty name and spawn flags 3. A file with
    // "N" in that place reads the entity back hidden, as a later test shows.
    EXPECT_EQ(lineStarting(text, "Entity   { \"Y\" \"light\""), "Entity   { \"Y\" \"light\" \"\" \"3\" ");
    EXPECT_NE(text.find("\"origin\" \"10.5 -20 30\" "), std::string::npos);
    EXPECT_NE(text.find("}  EndBrush \r\n"), std::string::npos);
    // A custom brush: vertex count, eight vertex lines in fixed notation, face count.
    EXPECT_NE(text.find("Brush { \"Y\" \"custom\" \"odd\" \"32 16 8\" \"0 0 0\" \"0 0 0\" \"0 0 0\" \"Y\" \r\n8\r\n"),
              std::string::npos);
    // The custom cube's corners are written at plus or minus half a unit in six decimals.
    EXPECT_NE(text.find("\r\n-0.500000 -0.500000 -0.500000\r\n"), std::string::npos);

    TQMap back;
    ASSERT_TRUE(back.LoadFromFile(file));
    // Worldspawn first, then the light.
    ASSERT_EQ(back.Entities().Count(), 2);
    TQEntity* light = back.Entities()[1];
    EXPECT_EQ(light->ClassName(), "light");
    EXPECT_EQ(light->SpawnFlags(), 3);
    EXPECT_DOUBLE_EQ(light->Origin().x, 10.5);
    ASSERT_EQ(back.Groups().Count(), 1);
    TQGroup* room = back.Groups().First();
    EXPECT_EQ(room->Brushes().Count(), 6);
    ASSERT_EQ(room->Groups().Count(), 1);
    TQGroup* inner = room->Groups().First();
    EXPECT_EQ(inner->Scale().x, 32);
    ASSERT_EQ(inner->Brushes().Count(), 1);
    TQBrush* odd = inner->Brushes().GetBrush(0);
    EXPECT_TRUE(odd->Negative());
    EXPECT_EQ(odd->VertexCount(), 8);
    EXPECT_EQ(odd->FaceCount(), 6);
    EXPECT_EQ(odd->GetPlane(0)->Texture(), "metal");
    // The wall brushes have no stored shape: without templates they become cubes.
    EXPECT_EQ(room->Brushes().GetBrush(0)->VertexCount(), 8);
    EXPECT_FALSE(back.Modified());

    // Saving over the file moves the old text to test.~va byte for byte before the new one is
    // written.
    map.SaveToFile(file);
    EXPECT_TRUE(fs::exists(dir / "test.~va"));
    EXPECT_EQ(testsupport::readText(dir / "test.~va"), text);
}

// The level editor's tests read a sample of this layout (its own reader, in its own program):
// the sample must be what this writer writes, apart from the header line with the date.
TEST(Vantor1LevelFile, TheLevelEditorsSampleIsWhatThisWriterWrites)
{
    TempDir dir;
    const std::string file = (dir / "shared.vantor").string();
    TQMap map;
    fillLevel(map);
    map.SaveToFile(file);
    // Everything from the first line break on; the header line holds the date and differs from run
    // to run.
    auto afterHeader = [](const std::string& text) { return text.substr(text.find("\r\n")); };
    const std::string sample =
        testsupport::readText(std::string(SUITE_SOURCE_DIR) + "/level-editor/tests/data/earlier-edition.vantor");
    EXPECT_EQ(afterHeader(testsupport::readText(file)), afterHeader(sample));
}

TEST(Vantor1LevelFile, HeaderChoosesTheReader)
{
    TempDir dir;
    // The earliest layout: one value per line, no header.
    const std::string earliest = "1\r\nY\r\nlight\r\nlamp\r\n5 2\r\norigin\r\n1 2 3\r\nlight\r\n200\r\nY\r\n"
                                 "8 8 8\r\n0\r\n}\r\n0\r\n";
    testsupport::writeText(dir / "old.vantor", earliest);
    TQMap map;
    // Read as one entity: class light, name lamp, spawn flags 5 with two keys (origin and light),
    // then a bounds size of 8 8 8.
    ASSERT_TRUE(map.LoadFromFile((dir / "old.vantor").string()));
    ASSERT_EQ(map.Entities().Count(), 1);
    TQEntity* e = map.Entities().First();
    EXPECT_EQ(e->Name(), "lamp");
    EXPECT_EQ(e->SpawnFlags(), 5);
    EXPECT_EQ(e->Value("light"), "200");
    EXPECT_EQ(e->Origin().z, 3);
    ASSERT_NE(e->BoundsBox(), nullptr);
    EXPECT_EQ(e->BoundsBox()->Scale().x, 8);

    // "VANTOR LEVEL" followed by anything is the earlier layout.
    testsupport::writeText(dir / "new.vantor",
                           "VANTOR LEVELxyz\r\n1    //entity count\r\nEntity   { \"N\" \"light\" \"l\" \"0\" \r\n"
                           "0    //# attributes\r\n0    //# brushes\r\n}  EndEntity \r\n0    //Group count\r\n");
    // A header that only begins with the layout's name still picks the earlier reader, and the "N"
    // field reads the entity back hidden.
    ASSERT_TRUE(map.LoadFromFile((dir / "new.vantor").string()));
    ASSERT_EQ(map.Entities().Count(), 1);
    EXPECT_FALSE(map.Entities().First()->Visible());
    // A missing file returns false and keeps what was loaded before.
    EXPECT_FALSE(map.LoadFromFile((dir / "missing.vantor").string()));
    EXPECT_EQ(map.Entities().Count(), 1);
}

TEST(Vantor1LevelFile, DamagedFilesNeverCrash)
{
    TempDir dir;
    const std::string file = (dir / "good.vantor").string();
    TQMap map;
    fillLevel(map);
    map.SaveToFile(file);
    const std::string text = testsupport::readText(file);
    // Cut at many places, and with counts and indices replaced by huge or negative numbers.
    std::vector<std::string> damaged;
    // Cuts every 97 bytes, so they fall at varied places in the headers, counts, vertices and
    // faces.
    for (std::size_t cut = 0; cut < text.size(); cut += 97)
        damaged.push_back(text.substr(0, cut));
    for (const char* bad : {"99999999", "-5", "2147483647", "x"}) {
        std::string t = text;
        // "\r\n8\r\n" is the custom brush's vertex count line, and its digit is replaced.
        auto pos = t.find("\r\n8\r\n");
        if (pos != std::string::npos)
            t.replace(pos + 2, 1, bad);
        damaged.push_back(t);
        t = text;
        // "4 0 1 3 2 " is a face's corner list; its first index, after the count 4, is replaced.
        pos = t.find("4 0 1 3 2 ");
        if (pos != std::string::npos)
            t.replace(pos + 2, 1, bad);
        damaged.push_back(t);
    }
    int n = 0;
    for (const std::string& d : damaged) {
        const std::string path = (dir / ("d" + std::to_string(n++) + ".vantor")).string();
        testsupport::writeText(path, d);
        TQMap back;
        // Either read whole or refused with a message that names the file.
        try {
            // No result is checked here: the file is either read or refused, and both are allowed.
            back.LoadFromFile(path);
        } catch (const vantor::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // Loading() must be false whatever the outcome, thrown or not.
        EXPECT_FALSE(back.Loading());
        // Brushes of nested groups, where the custom brush lives, must have valid geometry
        // whatever was read.
        for (TQGroup* g : back.Groups())
            for (TQGroup* s : g->Groups())
                for (TQBrush* b : s->Brushes())
                    EXPECT_TRUE(b->GeometryValid());
    }
}

TEST(Vantor1LevelFile, ADamagedFileIsRefusedAndTheOpenLevelKept)
{
    TempDir dir;
    const std::string good = (dir / "good.vantor").string();
    TQMap source;
    fillLevel(source);
    source.SaveToFile(good);
    const std::string text = testsupport::readText(good);
    // The vertex count of the custom brush, on its own line after the brush's first line.
    const std::size_t countAt = text.find("\r\n8\r\n") + 2;
    // Line numbers count from 1: the newlines before the position, plus one.
    const std::size_t countLine = std::count(text.begin(), text.begin() + std::ptrdiff_t(countAt), '\n') + 1;
    std::string huge = text;
    huge.replace(countAt, 1, "2000000000");
    // The entity count made negative: it read as 0 and the entities' lines as what follows.
    const std::size_t entitiesAt = text.rfind("\n", text.find("    //entity count")) + 1;
    const std::size_t entitiesLine = std::count(text.begin(), text.begin() + std::ptrdiff_t(entitiesAt), '\n') + 1;
    std::string negative = text;
    // Only the digits of the entity count, up to the first space, are replaced, so its comment
    // stays.
    negative.replace(entitiesAt, text.find(' ', entitiesAt) - entitiesAt, "-5");

    struct Case {
        const char* name;
        std::string text;
        std::string says;
    } cases[] = {
        {"half.vantor", text.substr(0, text.find('\n', text.size() / 2) + 1), "is damaged (line "},
        {"huge.vantor", huge, "(line " + std::to_string(countLine) + "): the count 2000000000"},
        {"negative.vantor", negative, "(line " + std::to_string(entitiesLine) + "): the count -5 is negative"},
        {"empty.vantor", "", "(line 1): the file ends before"},
        {"oldest.vantor", "1\r\nY\r\nworldspawn\r\n", "(line 4): the file ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        testsupport::writeText(path, c.text);
        TQMap map;
        fillLevel(map);
        // Kept to show that the very same worldspawn object is still there after the refusal.
        TQEntity* world = map.Entities().First();
        // Unsaved changes must survive a refused load, so the mark is set beforehand.
        map.SetModified(true);
        try {
            map.LoadFromFile(path);
            ADD_FAILURE() << "a damaged file was read";
        } catch (const vantor::Exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        // The open level is whole: its objects, its changes still unsaved.
        EXPECT_EQ(map.Entities().Count(), 2);
        EXPECT_EQ(map.Entities().First(), world);
        EXPECT_EQ(map.Groups().Count(), 1);
        EXPECT_TRUE(map.Modified());
        EXPECT_FALSE(map.Loading());
    }
}

TEST(Vantor1LevelFile, SavesAndExportsThroughALinkKeepTheLinkAndTheirBackups)
{
    TempDir dir;
    fs::create_directories(dir / "store");
    fs::create_directories(dir / "work");
    TQMap map;
    fillLevel(map);
    const std::string level = (dir / "work" / "hall.vantor").string();
    const std::string source = (dir / "work" / "hall.map").string();
    testsupport::writeText(dir / "store" / "hall.vantor", "old level");
    testsupport::writeText(dir / "store" / "hall.map", "old source");
    // A relative link and, next, an absolute one, so saving must follow both kinds to their
    // targets.
    fs::create_symlink("../store/hall.vantor", level);
    fs::create_symlink(dir / "store" / "hall.map", source);

    map.SaveToFile(level);
    map.ExportMap(source, false);
    for (const std::string& link : {level, source})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    // The backups sit beside the links, in work, and hold what the targets held before.
    EXPECT_EQ(testsupport::readText(dir / "work" / "hall.~va"), "old level");
    EXPECT_EQ(testsupport::readText(dir / "work" / "hall.~ma"), "old source");
    // The new text reached the target in store through the link.
    EXPECT_EQ(testsupport::readText(dir / "store" / "hall.vantor").rfind("VANTOR LEVEL ", 0), 0u);

    const fs::path pipe = dir / "work" / "pipe.vantor";
    // A named pipe is not a regular file: save and export must throw FileError, leave the pipe in
    // place and make no backup.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_THROW(map.SaveToFile(pipe.string()), plat::FileError);
    EXPECT_THROW(map.ExportMap(pipe.string(), false), plat::FileError);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(dir / "work" / "pipe.~va"));
}

// Random bytes, another kind of file or a group cut short is refused with the file's name; the
// group reads nothing that could be placed.
TEST(Vantor1GroupFile, FilesThatHoldNoWholeGroupAreRefused)
{
    TempDir dir;
    TQMap map;
    fillLevel(map);
    const std::string good = (dir / "room.qgp").string();
    map.Groups().First()->SaveToFile(good);
    const std::string text = testsupport::readText(good);
    std::string noise;
    // A linear congruential step from a fixed seed, so the noise is the same on every run; every
    // fiftieth byte is a newline.
    std::uint32_t seed = 4242;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += (i % 50 == 49) ? '\n' : static_cast<char>(seed >> 24);
    }
    // A level file, to offer a file of another kind under a group file's name.
    map.SaveToFile((dir / "level.vantor").string());
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    } const cases[] = {
        {"noise.qgp", noise, "line 2 does not begin a group (\"Group {\") block."},
        {"level.qgp", testsupport::readText(dir / "level.vantor"), "line 2 does not begin a group (\"Group {\") block."},
        {"empty.qgp", "", "line 2 does not begin a group (\"Group {\") block."},
        {"cut.qgp", text.substr(0, text.size() / 2), "it ends before the group is complete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeText(dir / c.name, c.text);
        TQGroup back;
        try {
            // The second argument is passed empty in each case.
            back.LoadFromFile((dir / c.name).string(), {});
            ADD_FAILURE() << "read";
        } catch (const vantor::Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The group file \"" + (dir / c.name).string() + "\" is damaged: " + c.why);
        }
    }
    // A count the group cannot have: the message names a group file, not a level file.
    std::string negative = text;
    const std::size_t count = negative.find("     //# Groups");
    ASSERT_NE(count, std::string::npos);
    negative.replace(negative.rfind('\n', count) + 1, count - negative.rfind('\n', count) - 1, "-1");
    testsupport::writeText(dir / "negative.qgp", negative);
    TQGroup back;
    try {
        back.LoadFromFile((dir / "negative.qgp").string(), {});
        ADD_FAILURE() << "read";
    } catch (const vantor::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "The group file \"" + (dir / "negative.qgp").string() +
                                             "\" is damaged (line 3): the count -1 is negative.");
    }
}

TEST(Vantor1GroupFile, HeaderIsWrittenButNotChecked)
{
    TempDir dir;
    TQMap map;
    fillLevel(map);
    TQGroup* room = map.Groups().First();
    room->SetOrigin({64, 0, 0});
    const std::string file = (dir / "room.qgp").string();
    room->SaveToFile(file);
    std::string text = testsupport::readText(file);
    // The header, then the group's first line.
    EXPECT_EQ(text.rfind("VANTOR GROUP FILE version 1/26\r\nGroup   { ", 0), 0u);
    // The 30-byte header is overwritten; the reader still finds the group on the next line.
    text.replace(0, 30, "anything at all");
    testsupport::writeText(file, text);
    TQGroup back;
    back.LoadFromFile(file, {});
    EXPECT_EQ(back.Name(), "start room");
    EXPECT_EQ(back.Brushes().Count(), 6);
    // The group reads back at x 0, although its origin was set to 64 before the save.
    EXPECT_EQ(back.Origin().x, 0);
}

TEST(Vantor1MapSource, FixturesImportWithEveryEntityAndBrush)
{
    for (const char* name : {"map/cube.map", "map/q1_sealing.map", "map/q1_light_surflight_group.map",
                             "map/q1_vis_noambient_func_group.map", "map/stairsteptest.map"}) {
        const auto path = testsupport::fixture(name);
        // The entities and brushes the fixture holds by its braces, to compare with what the
        // import holds.
        const auto counts = v1test::countBraces(testsupport::readText(path));
        TQMap map;
        map.ImportMap(path.string());
        EXPECT_EQ(map.Entities().Count(), counts.entities) << name;
        EXPECT_EQ(v1test::totalBrushes(map), counts.brushes) << name;
        // Worldspawn comes first in every fixture read.
        EXPECT_TRUE(map.Entities().First()->IsWorldspawn()) << name;
    }
}

TEST(Vantor1MapSource, ExportThenImportKeepsTheShapes)
{
    TempDir dir;
    TQMap map;
    map.ImportMap(testsupport::fixture("map/cube.map").string());
    ASSERT_EQ(v1test::totalBrushes(map), 1);
    const std::string out = (dir / "cube.map").string();
    map.ExportMap(out, false);
    EXPECT_EQ(map.MapFileName(), out);
    const std::string text = testsupport::readText(out);
    // The export begins with worldspawn and names its first brush "Brush 0001".
    EXPECT_EQ(text.rfind("{\r\n\"classname\" \"worldspawn\" \r\n{   // Brush 0001\r\n", 0), 0u) << text;
    // The fixture's box: x and y from -32 to 32, z from -32 to -16... and every point whole.
    TQMap back;
    back.ImportMap(out);
    ASSERT_EQ(v1test::totalBrushes(back), 1);
    TQBrush* a = map.Entities().First()->Brushes().GetBrush(0);
    TQBrush* b = back.Entities().First()->Brushes().GetBrush(0);
    ASSERT_EQ(a->VertexCount(), b->VertexCount());
    for (int k = 0; k < a->VertexCount(); ++k) {
        int found = -1;
        // Each corner of the first import must be found among the reimported brush's corners.
        EXPECT_TRUE(b->FindVertex(vantor::VertexPosition(a->GetWorkingVertex(k)), found));
    }
    // A second export to the same path keeps the first as cube.~ma.
    map.ExportMap(out, false);
    EXPECT_TRUE(fs::exists(dir / "cube.~ma"));
}

namespace {

// The faces of exported map source whose three points lie on one line.
std::vector<std::string> collinearFaces(const std::string& text, int& faces)
{
    std::vector<std::string> bad;
    for (const std::string& line : vantor::SplitLines(text)) {
        // Only face lines hold "("; braces and key lines are skipped and not counted.
        if (line.find('(') == std::string::npos)
            continue;
        ++faces;
        double p[3][3];
        // A face line that does not give nine numbers counts as bad too.
        if (std::sscanf(line.c_str(), " ( %lf %lf %lf ) ( %lf %lf %lf ) ( %lf %lf %lf )", &p[0][0], &p[0][1],
                        &p[0][2], &p[1][0], &p[1][1], &p[1][2], &p[2][0], &p[2][1], &p[2][2]) != 9) {
            bad.push_back(line);
            continue;
        }
        // Two edges from the second point; their cross product is exactly zero when all three
        // points are on one line. Worked: (0 0 0) (1 1 1) (2 2 2) gives a = (-1,-1,-1) and b =
        // (1,1,1), so n = (0,0,0).
        const double a[3] = {p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]};
        const double b[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if (n[0] == 0 && n[1] == 0 && n[2] == 0)
            bad.push_back(line);
    }
    return bad;
}

} // namespace

TEST(Vantor1MapSource, NoFaceIsExportedWithThreePointsOnOneLine)
{
    // A sliver of a real Quake II level, and a prism whose top has a corner 0.4 units off the
    // line of its neighbours: rounded, three corners in a row fall on one line. The side planes
    // go in each turn, so that each corner comes first in its face once.
    const std::string sliver = "{\n( 672 240 -72 ) ( 672 240 -152 ) ( 704 200 -72 ) floor 0 0 0 1 1\n"
                               "( 704 224 -88 ) ( 704 256 -104 ) ( 576 256 -104 ) floor 0 0 0 1 1\n"
                               "( 576 224 -88 ) ( 576 256 -88 ) ( 704 256 -88 ) floor 0 0 0 1 1\n"
                               "( 696 272 -152 ) ( 696 272 -72 ) ( 680 216 -152 ) floor 0 0 0 1 1\n}\n";
    const std::vector<std::string> sides = {
        "( 250 1 0 ) ( 0 0 1 ) ( 0 0 0 ) w 0 0 0 1 1\n",        // A (0 0) to B (100 0.4)
        "( 200 0 0 ) ( 100 0.4 1 ) ( 100 0.4 0 ) w 0 0 0 1 1\n", // B to C (200 0)
        "( 100 -50 0 ) ( 200 0 1 ) ( 200 0 0 ) w 0 0 0 1 1\n",  // C to D (100 -50)
        "( 0 0 0 ) ( 100 -50 1 ) ( 100 -50 0 ) w 0 0 0 1 1\n",  // D to A
    };
    TempDir dir;
    // Each turn moves the side list on by one, so a different side plane comes first.
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
        std::string prism = "{\n( 0 0 16 ) ( 0 1 16 ) ( 1 0 16 ) w 0 0 0 1 1\n"
                            "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) w 0 0 0 1 1\n";
        for (std::size_t i = 0; i < sides.size(); ++i)
            prism += sides[(i + turn) % sides.size()];
        prism += "}\n";
        testsupport::writeText(dir / "thin.map", "{\n\"classname\" \"worldspawn\"\n" + sliver + prism + "}\n");
        TQMap map;
        map.ImportMap((dir / "thin.map").string());
        // The sliver and the prism.
        ASSERT_EQ(v1test::totalBrushes(map), 2);
        const std::string out = (dir / "out.map").string();
        map.ExportMap(out, false);
        int faces = 0;
        for (const std::string& line : collinearFaces(testsupport::readText(out), faces))
            ADD_FAILURE() << "turn " << turn << ": three points on one line: " << line;
        // At least ten faces: the sliver's four and the prism's six.
        EXPECT_GE(faces, 10);
    }
}

TEST(Vantor1MapSource, NewLevelExportsWorldspawnWithTheGroupsBrushes)
{
    TempDir dir;
    TQMap map;
    map.NewMap("sky1", "floor1", "wall1");
    const std::string out = (dir / "room.map").string();
    map.ExportMap(out, false);
    const auto counts = v1test::countBraces(testsupport::readText(out));
    // Worldspawn and the player start; the start room's six brushes go out inside worldspawn.
    EXPECT_EQ(counts.entities, 2);
    EXPECT_EQ(counts.brushes, 6);
    const std::string text = testsupport::readText(out);
    // The player start's origin is written as whole numbers.
    EXPECT_NE(text.find("\"origin\" \"-216 216 32\" "), std::string::npos);
    TQMap back;
    back.ImportMap(out);
    EXPECT_EQ(back.Entities().Count(), 2);
    EXPECT_EQ(v1test::totalBrushes(back), 6);
}

TEST(Vantor1MapSource, ImportKeepsCaseLowerCasesTexturesAndSkipsComments)
{
    TempDir dir;
    // Leading comments, blank lines, indentation, mixed-case keys, upper-case textures, and a last
    // face with three numbers after its y scale.
    testsupport::writeText(dir / "a.map",
                           "// header\n\n   {\n  \"ClassName\" \"WorldSpawn\"\n // brush\n{\n"
                           "( -32 -32 -32 ) ( -32 -31 -32 ) ( -32 -32 -31 ) WALL 4 8 90 0.5 2\n"
                           "( -32 -32 -32 ) ( -32 -32 -31 ) ( -31 -32 -32 ) WALL 0 0 0 1 1\n"
                           "( -32 -32 -32 ) ( -31 -32 -32 ) ( -32 -31 -32 ) WALL 0 0 0 1 1\n"
                           "( 32 32 32 ) ( 32 33 32 ) ( 33 32 32 ) WALL 0 0 0 1 1\n"
                           "( 32 32 32 ) ( 33 32 32 ) ( 32 32 33 ) WALL 0 0 0 1 1\n"
                           "( 32 32 32 ) ( 32 32 33 ) ( 32 33 32 ) WALL 0 0 0 1 1 7 8 9\n"
                           "}\n}\n");
    TQMap map;
    map.ImportMap((dir / "a.map").string());
    ASSERT_EQ(map.Entities().Count(), 1);
    TQEntity* world = map.Entities().First();
    // Keys and values as written; the key is still found without regard to case.
    EXPECT_EQ(world->Value("classname"), "WorldSpawn");
    EXPECT_EQ(world->Attribute(0)->key, "ClassName");
    EXPECT_TRUE(world->IsWorldspawn());
    ASSERT_EQ(world->Brushes().Count(), 1);
    TQBrush* b = world->Brushes().GetBrush(0);
    bool sawFirst = false, sawExtra = false;
    for (int i = 0; i < b->PlaneCount(); ++i) {
        const TQPlane* p = b->GetPlane(i);
        EXPECT_EQ(p->Texture(), "wall");
        // Only the first face has x offset 4, so this finds it.
        if (p->xOffset == 4) {
            sawFirst = true;
            EXPECT_EQ(p->yOffset, 8);
            EXPECT_EQ(p->rotation, 90);
            EXPECT_EQ(p->XScale(), 0.5);
            EXPECT_EQ(p->YScale(), 2);
        }
        // Numbers after the y scale make the y scale 1.
        if (p->Name() == "Plane 6") {
            sawExtra = true;
            EXPECT_EQ(p->YScale(), 1.0);
        }
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawExtra);
}

// Class names, keys and values keep the case they were written with through import, level
// save and reopen, and export (the game matches them exactly); texture names are held in
// lower case.
TEST(Vantor1MapSource, CaseIsKeptThroughImportLevelFileAndExport)
{
    TempDir dir;
    testsupport::writeText(dir / "mixed.map",
                           "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"The Slipgate Complex\"\r\n{\r\n"
                           "( -32 -32 -32 ) ( -32 -31 -32 ) ( -32 -32 -31 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "( -32 -32 -32 ) ( -32 -32 -31 ) ( -31 -32 -32 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "( -32 -32 -32 ) ( -31 -32 -32 ) ( -32 -31 -32 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "( 32 32 32 ) ( 32 33 32 ) ( 33 32 32 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "( 32 32 32 ) ( 33 32 32 ) ( 32 32 33 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "( 32 32 32 ) ( 32 32 33 ) ( 32 33 32 ) WBRICK1_5 0 0 0 1 1\r\n"
                           "}\r\n}\r\n"
                           "{\r\n\"classname\" \"item_armorInv\"\r\n\"Origin\" \"32 16 8\"\r\n"
                           "\"targetname\" \"Door_A\"\r\n}\r\n");
    TQMap map;
    map.ImportMap((dir / "mixed.map").string());
    ASSERT_EQ(map.Entities().Count(), 2);
    TQEntity* armor = map.Entities()[1];
    EXPECT_EQ(armor->ClassName(), "item_armorInv");
    // The mixed-case key is still the origin.
    EXPECT_DOUBLE_EQ(armor->Origin().x, 32);
    EXPECT_EQ(map.Entities()[0]->Brushes().GetBrush(0)->GetPlane(0)->Texture(), "wbrick1_5");

    using KV = std::vector<std::pair<std::string, std::string>>;
    // Reads an export with testsupport's parser and checks the keys in their written case and
    // order, one worldspawn brush, and the texture in lower case.
    auto check = [&](const std::string& exported) {
        const auto read = testsupport::mapsource::ParseSource(testsupport::readText(exported));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].attributes, (KV{{"classname", "worldspawn"}, {"message", "The Slipgate Complex"}}));
        EXPECT_EQ(read[0].brushes.size(), 1u);
        EXPECT_EQ(read[1].attributes,
                  (KV{{"classname", "item_armorInv"}, {"Origin", "32 16 8"}, {"targetname", "Door_A"}}));
        EXPECT_NE(testsupport::readText(exported).find(" wbrick1_5 "), std::string::npos);
    };
    const std::string first = (dir / "first.map").string();
    map.ExportMap(first, false);
    check(first);

    const std::string level = (dir / "mixed.vantor").string();
    map.SaveToFile(level);
    TQMap back;
    ASSERT_TRUE(back.LoadFromFile(level));
    ASSERT_EQ(back.Entities().Count(), 2);
    EXPECT_EQ(back.Entities()[1]->ClassName(), "item_armorInv");
    const std::string second = (dir / "second.map").string();
    back.ExportMap(second, false);
    check(second);
}

// A level file gives back the entities it holds: a class template's default keys belong to a newly
// placed entity only. The keys of the map source in their case, and the spawn flags, come back
// through Save and Open and the export, read apart from the editor's reader; the earliest layout's
// flags field too.
TEST(Vantor1LevelFile, ReadingKeepsTheFilesKeysNotTheTemplatesDefaults)
{
    namespace ms = testsupport::mapsource;
    using KV = std::vector<std::pair<std::string, std::string>>;
    TempDir dir;
    TTagTemplates templates;
    // Templates for three classes with default keys. None of those defaults may show up on
    // entities read from a file.
    templates.entities.ReadEntityText(
        (dir / "test.qet").string(),
        "[light]\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\nAttributes=2\r\nAttr0=light|200\r\nAttr1=style|0\r\n"
        "[func_door]\r\nBrush=1\r\nAttributes=3\r\nAttr0=speed|100\r\nAttr1=wait|3\r\nAttr2=spawnflags|0\r\n"
        "[info_player_start]\r\nBoundMin=-16 -16 -24\r\nBoundMax=16 16 32\r\nAttributes=1\r\nAttr0=angle|0\r\n",
        "test");
    // The light and the player start carry only a class and an origin, and the door's Wait key is
    // capitalised.
    const std::string source = "{\n\"classname\" \"worldspawn\"\n\"message\" \"Keys as written\"\n" +
                               ms::BoxSource({-64, -64, -16}, {64, 64, 0}, "floor") +
                               "}\n{\n\"classname\" \"light\"\n\"origin\" \"32 16 8\"\n}\n"
                               "{\n\"classname\" \"func_door\"\n\"Wait\" \"-1\"\n\"targetname\" \"Door_A\"\n" +
                               ms::BoxSource({0, 0, 0}, {8, 64, 96}, "door") +
                               "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"-32 -32 24\"\n}\n";
    testsupport::writeText(dir / "level.map", source);
    std::vector<KV> expected;
    for (const ms::SourceEntity& e : ms::ParseSource(source))
        expected.push_back(e.attributes);

    auto attributesOf = [&](TQMap& map, const std::string& name) {
        const fs::path file = dir / name;
        map.ExportMap(file.string(), false);
        std::vector<KV> out;
        for (const ms::SourceEntity& e : ms::ParseSource(testsupport::readText(file)))
            out.push_back(e.attributes);
        return out;
    };
    TQMap map;
    // Templates are set so that reading could reach them; the exported keys must still be exactly
    // those of the source.
    map.SetContext({&templates, nullptr});
    map.ImportMap((dir / "level.map").string());
    ASSERT_EQ(attributesOf(map, "fresh.map"), expected);
    const std::string level = (dir / "level.vantor").string();
    map.SaveToFile(level);
    // Two rounds: each reopen saves again, so the second round reads what a reopened level wrote.
    for (const char* round : {"first open", "second open"}) {
        SCOPED_TRACE(round);
        TQMap back;
        back.SetContext({&templates, nullptr});
        ASSERT_TRUE(back.LoadFromFile(level));
        EXPECT_EQ(attributesOf(back, "again.map"), expected);
        ASSERT_EQ(back.Entities().Count(), 4);
        EXPECT_NE(back.Entities()[1]->BoundsBox(), nullptr) << "the light's box from its template";
        back.SaveToFile(level);
    }

    // The earliest layout keeps the spawn flags in a field of their own: they come back as the
    // "spawnflags" key, and the class as written stands in for the "classname" it does not hold.
    testsupport::writeText(dir / "earliest.vantor", "1\r\nY\r\nfunc_door\r\ndoor1\r\n1 2\r\nWait\r\n-1\r\n"
                                                    "targetname\r\nd1\r\nN\r\n0 0 0\r\n0\r\n}\r\n0\r\n");
    // The class comes first, and the earliest layout's flags field comes last as the spawnflags
    // key.
    const KV door = {{"classname", "func_door"}, {"Wait", "-1"}, {"targetname", "d1"}, {"spawnflags", "1"}};
    TQMap old;
    old.SetContext({&templates, nullptr});
    ASSERT_TRUE(old.LoadFromFile((dir / "earliest.vantor").string()));
    ASSERT_EQ(old.Entities().Count(), 1);
    EXPECT_EQ(old.Entities().First()->SpawnFlags(), 1);
    EXPECT_EQ(attributesOf(old, "earliest.map"), std::vector<KV>{door});
    old.SaveToFile((dir / "resaved.vantor").string());
    TQMap resaved;
    resaved.SetContext({&templates, nullptr});
    ASSERT_TRUE(resaved.LoadFromFile((dir / "resaved.vantor").string()));
    EXPECT_EQ(resaved.Entities().First()->SpawnFlags(), 1);
    EXPECT_EQ(attributesOf(resaved, "resaved.map"), std::vector<KV>{door});
}

TEST(Vantor1MapSource, QuakeTwoFacesGetAYScaleOfOne)
{
    TQMap map;
    map.ImportMap(testsupport::fixture("map/q2_seal_empty_rooms.map").string());
    ASSERT_GT(v1test::totalBrushes(map), 0);
    // Every face of the fixture must have y scale 1.
    for (TQEntity* e : map.Entities())
        for (TQBrush* b : e->Brushes())
            for (int i = 0; i < b->PlaneCount(); ++i)
                EXPECT_EQ(b->GetPlane(i)->YScale(), 1.0);
}

TEST(Vantor1MapSource, BadFilesAreRefusedAndTheMapKept)
{
    TempDir dir;
    // A worldspawn whose brush is never closed.
    testsupport::writeText(dir / "open.map", "{\n\"classname\" \"worldspawn\"\n{\n");
    // A real map with one point entity's closing brace (line 89) taken out.
    const std::string real = testsupport::readText(testsupport::fixture("map/glasstest.map"));
    // Finds the entity with angle 90 just before the "// entity 2" comment and drops its closing
    // brace line.
    std::string::size_type at = real.find("\"angle\" \"90\"\n}\n// entity 2");
    ASSERT_NE(at, std::string::npos);
    at = real.find("}\n", at);
    testsupport::writeText(dir / "lost.map", real.substr(0, at) + real.substr(at + 2));
    std::vector<std::string> files = {(dir / "open.map").string(), (dir / "lost.map").string()};
    // Valve 220 sources, which this reader refuses.
    for (const char* v : {"map/valve220/q1_cube.map", "map/valve220/q2_door.map", "map/valve220/qbspfeatures.map"})
        files.push_back(testsupport::fixture(v).string());
    for (const std::string& f : files) {
        TQMap map;
        map.NewMap("a", "b", "c");
        try {
            map.ImportMap(f);
            ADD_FAILURE() << f << " was accepted";
        } catch (const vantor::Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad map data. ", 0), 0u) << e.what();
        }
        // After each refusal the new map still holds its worldspawn and start room.
        EXPECT_EQ(map.Entities().Count(), 1) << f;
        EXPECT_EQ(map.Groups().Count(), 1) << f;
    }
    TQMap map;
    map.NewMap("a", "b", "c");
    // A missing file throws nothing and leaves the map as it was.
    map.ImportMap((dir / "missing.map").string());
    EXPECT_EQ(map.Groups().Count(), 1);
}

TEST(Vantor1MapSource, BadCoordinateIsReportedAndEndsThatEntitysBrushes)
{
    TempDir dir;
    const std::string good = "( -32 -32 -32 ) ( -32 -31 -32 ) ( -32 -32 -31 ) w 0 0 0 1 1\n"
                             "( -32 -32 -32 ) ( -32 -32 -31 ) ( -31 -32 -32 ) w 0 0 0 1 1\n"
                             "( -32 -32 -32 ) ( -31 -32 -32 ) ( -32 -31 -32 ) w 0 0 0 1 1\n"
                             "( 32 32 32 ) ( 32 33 32 ) ( 33 32 32 ) w 0 0 0 1 1\n"
                             "( 32 32 32 ) ( 33 32 32 ) ( 32 32 33 ) w 0 0 0 1 1\n"
                             "( 32 32 32 ) ( 32 32 33 ) ( 32 33 32 ) w 0 0 0 1 1\n";
    // Worldspawn holds a good brush, one whose first point is not numbers, and a second good
    // brush; a light follows.
    testsupport::writeText(dir / "bad.map", "{\n\"classname\" \"worldspawn\"\n{\n" + good + "}\n{\n( a b c ) ( 1 2 3 ) ( 4 5 6 ) w 0 0 0 1 1\n}\n{\n" +
                                                good + "}\n}\n{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n}\n");
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.SetPrompts(&prompts);
    map.ImportMap((dir / "bad.map").string());
    ASSERT_EQ(map.Entities().Count(), 2);
    // Only the brush before the bad one is kept: the rest of that entity's brushes are dropped
    // with one prompt, and the light after it is read whole.
    EXPECT_EQ(map.Entities().First()->Brushes().Count(), 1);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(map.Entities()[1]->Origin().z, 3);
}

TEST(Vantor1MapSource, DamagedMapSourceNeverCrashes)
{
    TempDir dir;
    const std::string text = testsupport::readText(testsupport::fixture("map/q1_light_surflight_group.map"));
    std::vector<std::string> damaged;
    // About forty cuts, evenly spaced, with the step at least 1.
    for (std::size_t cut = 0; cut < text.size(); cut += text.size() / 40 + 1)
        damaged.push_back(text.substr(0, cut));
    // Bytes replaced at fixed steps by characters that mean something to the reader.
    const char marks[] = {'(', ')', '{', '}', '"', '[', 'x', '\n', '\0'};
    for (std::size_t i = 0; i < 60; ++i) {
        std::string t = text;
        // A stride of 7919 spreads the sixty replacements across the text, and the marks cycle
        // through the reader's special characters.
        t[(i * 7919) % t.size()] = marks[i % sizeof marks];
        damaged.push_back(t);
    }
    plat::ScriptedPrompts prompts;
    int n = 0;
    for (const std::string& d : damaged) {
        const std::string path = (dir / ("m" + std::to_string(n++) + ".map")).string();
        testsupport::writeText(path, d);
        TQMap map;
        map.SetPrompts(&prompts);
        try {
            map.ImportMap(path);
        } catch (const vantor::Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad map data. ", 0), 0u) << e.what();
            // A refused import leaves a fresh map with no entities.
            EXPECT_EQ(map.Entities().Count(), 0);
            continue;
        }
        for (TQEntity* e : map.Entities())
            for (TQBrush* b : e->Brushes())
                EXPECT_TRUE(b->GeometryValid()) << path;
    }
}

TEST(Vantor1Map, FileNameRenamesTheTreeRoot)
{
    // Records the text it is given, so the test can read each node's caption.
    struct Node : vantor::TTreeNodeRef {
        std::string text;
        std::string Text() const override { return text; }
        void SetText(const std::string& t) override { text = t; }
        void SetImageIndex(int) override {}
        void SetSelectedIndex(int) override {}
    };
    struct Tree : vantor::TObjectTree {
        // Nodes in the order they were added, so nodes[0] is the root.
        std::vector<std::unique_ptr<Node>> nodes;
        void BeginUpdate() override {}
        void EndUpdate() override {}
        vantor::TTreeNodeRef* AddChildObject(vantor::TTreeNodeRef*, const std::string& text, vantor::TQMovable*) override
        {
            nodes.push_back(std::make_unique<Node>());
            nodes.back()->text = text;
            return nodes.back().get();
        }
        void SortChildren(vantor::TTreeNodeRef*) override {}
    } tree;
    TQMap map;
    map.NewMap("a", "b", "c");
    map.FillTree(tree);
    ASSERT_FALSE(tree.nodes.empty());
    EXPECT_EQ(tree.nodes[0]->text, "untitled.vantor");
    // worldspawn, the group, its six brushes and the player start.
    EXPECT_EQ(tree.nodes.size(), 1u + 1u + 1u + 6u + 1u);
    // Renaming the file renames the root node and gives the map source name by swapping the
    // extension.
    map.SetFileName("/levels/Start.vantor");
    EXPECT_EQ(tree.nodes[0]->text, "/levels/Start.vantor");
    EXPECT_EQ(map.MapFileName(), "/levels/Start.map");
}

TEST(Vantor1Map, TextureUseAndNearestEntity)
{
    TQMap map;
    // FLOOR1 is written in upper case, so the floor1 set below is counted with it.
    map.NewMap("sky1", "FLOOR1", "wall1");
    map.Groups().First()->Brushes().GetBrush(1)->GetPlane(0)->SetTexture("floor1");
    vantor::TTextureUsageList list;
    map.CountTextureUse(list);
    ASSERT_EQ(list.size(), 3u);
    // Six faces each for floor and ceiling, one ceiling face renamed to the floor's texture.
    EXPECT_EQ(list[0].caption, "FLOOR1");
    EXPECT_EQ(list[0].count, "7");
    EXPECT_EQ(list[1].count, "5");
    EXPECT_EQ(list[2].count, "24");
    // The entity nearest a point close to the player start is picked and also selected.
    TQEntity* start = map.PickNearest({-200, 200, 0});
    EXPECT_EQ(start, map.Groups().First()->Entities().First());
    EXPECT_EQ(map.SelectedEntity(), start);
}

TEST(Vantor1LevelFile, AFailedSaveLeavesTheOldFile)
{
    TempDir dir;
    const auto file = dir / "kept.vantor";
    testsupport::writeText(file, "old level");
    // A read-only folder makes the write fail (where permissions are enforced).
    TQMap map;
    map.NewMap("a", "b", "c");
    // The folder is made read-only, with owner read and exec kept so the file can still be read.
    std::filesystem::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = ::access(dir.path().c_str(), W_OK) == 0; // root ignores permissions
    if (!writable) {
        EXPECT_ANY_THROW(map.SaveToFile(file.string()));
        EXPECT_EQ(testsupport::readText(file), "old level");
    }
    std::filesystem::permissions(dir.path(), fs::perms::owner_all);
    // Write rights restored: a save now succeeds and keeps the old text as kept.~va.
    map.SaveToFile(file.string());
    EXPECT_EQ(testsupport::readText(dir / "kept.~va"), "old level");
    EXPECT_EQ(testsupport::readText(file).rfind("VANTOR LEVEL ", 0), 0u);
}

// A 1-unit slab, a 1-unit wall and a box are exported as thick as they were read: checked by
// sampling points against the exported planes, read apart from the editor's reader.
TEST(Vantor1MapSource, ThinBrushesComeOutAsThickAsTheyWentIn)
{
    namespace ms = testsupport::mapsource;
    const std::string source = "{\n\"classname\" \"worldspawn\"\n"
                               "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) floor 0 0 0 1 1\n"
                               "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) floor 0 0 0 1 1\n"
                               "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) floor 0 0 0 1 1\n"
                               "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) floor 0 0 0 1 1\n"
                               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) floor 0 0 0 1 1\n"
                               "( 0 0 1 ) ( 0 1 1 ) ( 1 0 1 ) floor 0 0 0 1 1\n}\n"
                               "{\n( 100 0 0 ) ( 100 1 0 ) ( 100 0 1 ) wall 0 0 0 1 1\n"
                               "( 101 0 0 ) ( 101 0 1 ) ( 101 1 0 ) wall 0 0 0 1 1\n"
                               "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) wall 0 0 0 1 1\n"
                               "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) wall 0 0 0 1 1\n"
                               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n"
                               "( 0 0 128 ) ( 0 1 128 ) ( 1 0 128 ) wall 0 0 0 1 1\n}\n}\n";
    TempDir dir;
    testsupport::writeText(dir / "thin.map", source);
    TQMap map;
    map.ImportMap((dir / "thin.map").string());
    ASSERT_EQ(v1test::totalBrushes(map), 2);
    const std::string out = (dir / "out.map").string();
    map.ExportMap(out, false);
    const auto brushes = ms::AllBrushes(ms::ParseSource(testsupport::readText(out)));
    ASSERT_EQ(brushes.size(), 2u);
    // True when any exported brush contains the point.
    auto covered = [&](double x, double y, double z) {
        for (const auto& b : brushes)
            if (ms::BrushContains(b, {x, y, z}))
                return true;
        return false;
    };
    // Samples from 0.5 to 63.5 in steps of 7: half a unit inside each brush, and half a unit past
    // its faces outside.
    for (double a = 0.5; a < 64; a += 7) {
        EXPECT_TRUE(covered(a, a, 0.5)) << a;    // in the slab
        EXPECT_FALSE(covered(a, a, 1.5)) << a;   // above it
        EXPECT_FALSE(covered(a, a, -0.5)) << a;  // below it
        EXPECT_TRUE(covered(100.5, a, a)) << a;  // in the wall
        EXPECT_FALSE(covered(101.5, a, a)) << a; // beside it
        EXPECT_FALSE(covered(99.5, a, a)) << a;
    }
}

// The door of a wall made by a negative brush, exported and read back apart from the editor:
// the floor the door's bottom lies on stays whole, the wall is open only where the door is.
TEST(Vantor1MapSource, NegativeBrushCutsOnlyWhatItOverlaps)
{
    TempDir dir;
    testsupport::writeText(dir / "door.map", testsupport::mapsource::DoorwaySource());
    // In the worldspawn entity, and moved into a group whose origin carries them 1500 along x.
    for (const double shift : {0.0, 1500.0}) {
        SCOPED_TRACE(shift);
        TQMap map;
        map.ImportMap((dir / "door.map").string());
        ASSERT_EQ(v1test::totalBrushes(map), 3);
        TQBrushList& brushes = map.Entities().First()->Brushes();
        // The third brush, the door, becomes the cut.
        brushes.GetBrush(2)->SetNegative(true);
        if (shift != 0) {
            auto group = std::make_unique<TQGroup>();
            group->SetName("doorway");
            group->SetOrigin({shift, 0, 0});
            // Moves every brush out of worldspawn into the group, taking GetBrush(0) each time
            // because Remove shifts the rest down.
            while (brushes.Count() > 0) {
                TQBrush* b = brushes.GetBrush(0);
                brushes.Remove(b);
                group->AddBrush(b);
            }
            map.AddGroup(group.release());
        }
        const std::string out = (dir / "out.map").string();
        map.ExportMap(out, false);
        for (const std::string& fault : testsupport::mapsource::DoorwayFaults(testsupport::readText(out), shift))
            ADD_FAILURE() << fault;
    }
}

// Saved and reopened, a level exports the very faces its first import exported (this edition
// writes every corner rounded to whole numbers), read apart from the editor's reader.
TEST(Vantor1LevelFile, ReopenedLevelExportsTheFreshImportsFaces)
{
    namespace ms = testsupport::mapsource;
    TempDir dir;
    for (const fs::path& source :
         {testsupport::fixture("map/stairsteptest.map"), testsupport::fixture("map/testrotators.map")}) {
        SCOPED_TRACE(source.filename().string());
        TQMap map;
        map.ImportMap(source.string());
        map.ExportMap((dir / "fresh.map").string(), false);
        map.SaveToFile((dir / "level.vantor").string());
        TQMap reopened;
        ASSERT_TRUE(reopened.LoadFromFile((dir / "level.vantor").string()));
        reopened.ExportMap((dir / "again.map").string(), false);
        const auto fresh = ms::AllBrushes(ms::ParseSource(testsupport::readText(dir / "fresh.map")));
        const auto again = ms::AllBrushes(ms::ParseSource(testsupport::readText(dir / "again.map")));
        // Same brush count, then the same three points face by face.
        ASSERT_EQ(fresh.size(), again.size());
        ASSERT_GT(fresh.size(), 10u);
        for (std::size_t b = 0; b < fresh.size(); ++b) {
            ASSERT_EQ(fresh[b].planes.size(), again[b].planes.size()) << "brush " << b;
            for (std::size_t f = 0; f < fresh[b].planes.size(); ++f)
                EXPECT_EQ(fresh[b].planes[f].p, again[b].planes[f].p) << "brush " << b << " face " << f;
        }
    }
}

// A brush of more faces than the compilers take, and origins that are no numbers or lie outside
// the world: each is named with its line in the import's message, not passed over in silence.
TEST(Vantor1MapSource, LeftOutBrushesAndOriginsNotTakenAreNamed)
{
    TempDir dir;
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    // A prism of 128 sides with a top and a bottom: 130 faces (line 3 opens it).
    for (int i = 0; i < 128; ++i) {
        // Each side has a point on the circle of radius 512, a second one a unit along the tangent
        // and a third one straight up.
        const double a = 2 * 3.14159265358979 * i / 128, x = 512 * std::cos(a), y = 512 * std::sin(a);
        text += "( " + vantor::FloatToStr(x) + " " + vantor::FloatToStr(y) + " 0 ) ( " +
                vantor::FloatToStr(x - std::sin(a)) + " " + vantor::FloatToStr(y + std::cos(a)) + " 0 ) ( " +
                vantor::FloatToStr(x) + " " + vantor::FloatToStr(y) + " 1 ) t 0 0 0 1 1\n";
    }
    text += "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) t 0 0 0 1 1\n}\n}\n";
    const int entityLine = 3 + 130 + 3; // "{" of the first point entity
    text += "{\n\"classname\" \"light\"\n\"origin\" \"abc 16 32\"\n}\n"
            "{\n\"classname\" \"light\"\n\"origin\" \"1e300 0 0\"\n}\n"
            "{\n\"classname\" \"light\"\n\"origin\" \"16 32 48\"\n}\n";
    const std::string path = (dir / "many.map").string();
    testsupport::writeText(path, text);
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.SetPrompts(&prompts);
    map.ImportMap(path);
    ASSERT_EQ(map.Entities().Count(), 4);
    // The 130-face brush is left out, so worldspawn keeps none.
    EXPECT_EQ(map.Entities().First()->Brushes().Count(), 0);
    // "abc" reads 0 in x alone; 1e300 lies outside the world, so that origin reads all zeros; the
    // last light keeps what was written.
    const TVec3 expected[3] = {{0, 16, 32}, {0, 0, 0}, {16, 32, 48}};
    for (int i = 0; i < 3; ++i) {
        const TVec3 o = map.Entities()[i + 1]->Origin();
        EXPECT_EQ(o.x, expected[i].x) << i;
        EXPECT_EQ(o.y, expected[i].y) << i;
        EXPECT_EQ(o.z, expected[i].z) << i;
    }
    // All the notes come in one prompt.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "1 brushes of " + path + " were left out:\nline 3: more than 128 faces\n"
              "Values of " + path + " not taken as written:\n"
              "line " + std::to_string(entityLine + 2) +
                  ": the origin \"abc 16 32\" is not three numbers from -4096 to 4096 (what is not reads 0)\n"
              "line " + std::to_string(entityLine + 6) +
                  ": the origin \"1e300 0 0\" is not three numbers from -4096 to 4096 (what is not reads 0)");
}

namespace {

// A 64 x 64 floor from z 10 to z 10.4: rounded to whole numbers, its top and bottom fall on one
// plane and its sides on none.
const char* const kSliverSource = "{\n\"classname\" \"worldspawn\"\n"
                                  "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) floor 0 0 0 1 1\n"
                                  "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) floor 0 0 0 1 1\n"
                                  "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) floor 0 0 0 1 1\n"
                                  "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) floor 0 0 0 1 1\n"
                                  "( 0 0 10 ) ( 1 0 10 ) ( 0 1 10 ) floor 0 0 0 1 1\n"
                                  "( 0 0 10.4 ) ( 0 1 10.4 ) ( 1 0 10.4 ) floor 0 0 0 1 1\n}\n"
                                  // Sealing room around it, for the compiler.
                                  "{\n( -128 0 0 ) ( -128 1 0 ) ( -128 0 1 ) wall 0 0 0 1 1\n"
                                  "( 192 0 0 ) ( 192 0 1 ) ( 192 1 0 ) wall 0 0 0 1 1\n"
                                  "( 0 -128 0 ) ( 0 -128 1 ) ( 1 -128 0 ) wall 0 0 0 1 1\n"
                                  "( 0 192 0 ) ( 1 192 0 ) ( 0 192 1 ) wall 0 0 0 1 1\n"
                                  "( 0 0 -16 ) ( 1 0 -16 ) ( 0 1 -16 ) wall 0 0 0 1 1\n"
                                  "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) wall 0 0 0 1 1\n}\n"
                                  "}\n"
                                  "{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 48\"\n}\n";

// Each brush of the exported text has six faces on six planes, and a point inside the sliver
// lies inside a brush while points just above and below it do not.
void expectSliverKept(const std::string& text)
{
    namespace ms = testsupport::mapsource;
    const auto brushes = ms::AllBrushes(ms::ParseSource(text));
    ASSERT_FALSE(brushes.empty());
    for (const auto& b : brushes) {
        EXPECT_EQ(b.planes.size(), 6u) << text;
        // No two faces may lie on one plane. The second test reverses one face's points, so a
        // plane facing the other way is caught too.
        for (std::size_t i = 0; i < b.planes.size(); ++i)
            for (std::size_t j = i + 1; j < b.planes.size(); ++j) {
                const ms::Plane3 p = ms::PlaneOf(b.planes[i].p);
                EXPECT_FALSE(ms::SamePlane(p, b.planes[j].p, 0.01) ||
                             ms::SamePlane(ms::PlaneOf({b.planes[j].p[2], b.planes[j].p[1], b.planes[j].p[0]}),
                                           b.planes[i].p, 0.01))
                    << "faces " << i << " and " << j << " lie on one plane:\n" << text;
            }
    }
    auto covered = [&](double z) {
        for (const auto& b : brushes)
            if (ms::BrushContains(b, {32, 32, z}))
                return true;
        return false;
    };
    // 10.2 is inside the sliver; 10.6 and 9.8 lie just above and below it.
    EXPECT_TRUE(covered(10.2));
    EXPECT_FALSE(covered(10.6));
    EXPECT_FALSE(covered(9.8));
}

} // namespace

// A brush thinner than a unit keeps all six faces on its planes through import, export, a level
// file and subtraction; the real compiler reads it without a duplicate plane.
TEST(Vantor1MapSource, ASliverKeepsItsSixFaces)
{
    TempDir dir;
    testsupport::writeText(dir / "sliver.map", kSliverSource);
    TQMap map;
    map.ImportMap((dir / "sliver.map").string());
    ASSERT_EQ(v1test::totalBrushes(map), 2);
    map.ExportMap((dir / "out.map").string(), false);
    const std::string fresh = testsupport::readText(dir / "out.map");
    {
        SCOPED_TRACE("imported");
        expectSliverKept(fresh);
    }

    // Saved and reopened: the same text, to the last digit.
    map.SaveToFile((dir / "level.vantor").string());
    TQMap reopened;
    ASSERT_TRUE(reopened.LoadFromFile((dir / "level.vantor").string()));
    reopened.ExportMap((dir / "again.map").string(), false);
    EXPECT_EQ(testsupport::readText(dir / "again.map"), fresh);

    // Cut out of a whole block by a negative brush above it: the piece left is the sliver.
    const std::string block = "{\n\"classname\" \"worldspawn\"\n"
                              "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) floor 0 0 0 1 1\n"
                              "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) floor 0 0 0 1 1\n"
                              "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) floor 0 0 0 1 1\n"
                              "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) floor 0 0 0 1 1\n"
                              "( 0 0 10 ) ( 1 0 10 ) ( 0 1 10 ) floor 0 0 0 1 1\n"
                              "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) floor 0 0 0 1 1\n}\n"
                              "{\n( -8 0 0 ) ( -8 1 0 ) ( -8 0 1 ) cut 0 0 0 1 1\n"
                              "( 72 0 0 ) ( 72 0 1 ) ( 72 1 0 ) cut 0 0 0 1 1\n"
                              "( 0 -8 0 ) ( 0 -8 1 ) ( 1 -8 0 ) cut 0 0 0 1 1\n"
                              "( 0 72 0 ) ( 1 72 0 ) ( 0 72 1 ) cut 0 0 0 1 1\n"
                              "( 0 0 10.4 ) ( 1 0 10.4 ) ( 0 1 10.4 ) cut 0 0 0 1 1\n"
                              "( 0 0 80 ) ( 0 1 80 ) ( 1 0 80 ) cut 0 0 0 1 1\n}\n}\n";
    testsupport::writeText(dir / "block.map", block);
    TQMap cut;
    cut.ImportMap((dir / "block.map").string());
    ASSERT_EQ(v1test::totalBrushes(cut), 2);
    // The upper brush becomes negative and cuts the block down to z from 10 to 10.4.
    cut.Entities().First()->Brushes().GetBrush(1)->SetNegative(true);
    cut.ExportMap((dir / "cut.map").string(), false);
    {
        SCOPED_TRACE("subtracted");
        expectSliverKept(testsupport::readText(dir / "cut.map"));
    }

    SUITE_NEED_QBSP();
    // What follows runs the real compiler on the imported export.
    const auto run = testsupport::runQbsp(dir / "out.map", testsupport::QbspGame::Quake, 30);
    EXPECT_FALSE(run.duplicatePlane) << run.output;
    EXPECT_TRUE(run.ok()) << run.output;
    EXPECT_EQ(run.brushes, 2) << run.output;
    std::cout << "sliver: qbsp " << run.brushes << " brushes, " << run.uniquePlanes << " unique planes\n";
}

// Numbers of a level file are checked as the same numbers typed into the fields are: one the
// level cannot take refuses the file, named with its line and its field, and the open level
// stays as it was.
TEST(Vantor1LevelFile, NumbersNoFieldWouldTakeAreRefusedWithLineAndField)
{
    TempDir dir;
    TQMap source;
    fillLevel(source);
    const std::string good = (dir / "good.vantor").string();
    source.SaveToFile(good);
    const std::string text = testsupport::readText(good);
    // Each case gives the text to find, its damaged form and part of the message.
    struct Case {
        const char* find;
        const char* replace;
        const char* says;
    } cases[] = {
        {"\"odd\" \"32 16 8\"", "\"odd\" \"1e30 16 8\"", "brush \"odd\" size x must be a size from 0.001 to 8192, not \"1e30\""},
        {"\"pillars\" \"32 64 64\"", "\"pillars\" \"32 nan 64\"", "group \"pillars\" scale y must be a scale"},
        {"    //entity count", "abc    //entity count", "the count must be a whole number from 0 to 2147483647, not \"abc\""},
        {"\r\n-0.500000 0.500000 -0.500000\r\n", "\r\n-0.500000 1e30 -0.500000\r\n", "brush \"odd\" vertex 0 y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        std::string damaged = text;
        std::size_t at = damaged.find(c.find);
        ASSERT_NE(at, std::string::npos);
        // For the count case, the number at the start of the count's line is replaced by abc.
        if (std::string(c.find).rfind("    //", 0) == 0)
            at = damaged.rfind('\n', at) + 1, damaged.replace(at, damaged.find(' ', at) - at, "abc");
        else
            damaged.replace(at, std::string(c.find).size(), c.replace);
        // The vertex case's find begins at the line break, so the line counted is the one after
        // it.
        if (c.find[0] == '\r')
            at += 2;
        // Newlines before the damaged spot, plus one.
        const std::size_t line = std::count(damaged.begin(), damaged.begin() + std::ptrdiff_t(at), '\n') + 1;
        const std::string path = (dir / "damaged.vantor").string();
        testsupport::writeText(path, damaged);
        TQMap map;
        fillLevel(map);
        // Kept to show that the refused load left this very object in place.
        TQEntity* world = map.Entities().First();
        map.SetModified(true);
        try {
            map.LoadFromFile(path);
            ADD_FAILURE() << "a damaged file was read";
        } catch (const vantor::Exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find("(line " + std::to_string(line) + ")"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        EXPECT_EQ(map.Entities().First(), world);
        EXPECT_TRUE(map.Modified());
    }
    TQMap map;
    // The good file still loads into a fresh map.
    EXPECT_TRUE(map.LoadFromFile(good));
}

// Map source needs a texture name on every face: a face without one would be a line no compiler
// reads. The export stops, naming the brush and its owner, and the file on disk stays as it was.
TEST(Vantor1MapSource, AFaceWithoutATextureStopsTheExportNamingTheBrush)
{
    TempDir dir;
    TQMap map;
    fillLevel(map);
    auto bare = std::make_unique<TQBrush>();
    bare->MakeCube();
    bare->SetName("bare");
    bare->SetScale({64, 64, 64});
    // Only face 3 gets a texture; the other faces keep none.
    bare->GetPlane(3)->SetTexture("metal");
    map.Entities().First()->AddBrush(bare.release());
    const std::string out = (dir / "room.map").string();
    testsupport::writeText(out, "old");
    try {
        map.ExportMap(out, false);
        ADD_FAILURE() << "exported";
    } catch (const vantor::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("The brush \"bare\" in \"worldspawn\" has a face without a texture"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(testsupport::readText(out), "old");
    // No backup either, so the export stopped before touching the file.
    EXPECT_FALSE(fs::exists(dir / "room.~ma"));
}

// A level file gives back every number as the very double it held: the corners of the turned
// brushes of a real map and their sizes and places, not six decimals of them.
TEST(Vantor1LevelFile, ReopenedLevelHoldsTheVeryNumbersSaved)
{
    TempDir dir;
    TQMap map;
    map.ImportMap(testsupport::fixture("map/testrotators.map").string());
    map.SaveToFile((dir / "level.vantor").string());
    TQMap reopened;
    ASSERT_TRUE(reopened.LoadFromFile((dir / "level.vantor").string()));
    ASSERT_EQ(reopened.Entities().Count(), map.Entities().Count());
    int numbers = 0;
    // Doubles compared exactly, with FloatToStrExact to show them in full on failure.
    auto same = [](const vantor::TVec3& a, const vantor::TVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    auto text = [](const vantor::TVec3& v) { return vantor::FloatToStrExact(v.x) + " " + vantor::FloatToStrExact(v.y) + " " + vantor::FloatToStrExact(v.z); };
    for (int e = 0; e < map.Entities().Count(); ++e) {
        TQBrushList& before = map.Entities()[e]->Brushes();
        TQBrushList& after = reopened.Entities()[e]->Brushes();
        ASSERT_EQ(before.Count(), after.Count());
        for (int b = 0; b < before.Count(); ++b) {
            const TQBrush* x = before.GetBrush(b);
            const TQBrush* y = after.GetBrush(b);
            EXPECT_TRUE(same(x->Scale(), y->Scale())) << text(x->Scale()) << " / " << text(y->Scale());
            EXPECT_TRUE(same(x->Origin(), y->Origin())) << text(x->Origin()) << " / " << text(y->Origin());
            ASSERT_EQ(x->VertexCount(), y->VertexCount());
            for (int k = 0; k < x->VertexCount(); ++k, ++numbers)
                EXPECT_TRUE(same(vantor::VertexPosition(x->GetVertex(k)), vantor::VertexPosition(y->GetVertex(k))))
                    << "entity " << e << " brush " << b << " vertex " << k << ": "
                    << text(vantor::VertexPosition(x->GetVertex(k))) << " / "
                    << text(vantor::VertexPosition(y->GetVertex(k)));
        }
    }
    // More than a hundred corners compared, so the turned brushes of the fixture were actually
    // checked.
    EXPECT_GT(numbers, 100);
}
