/*
 * Drives TQMap through map source files. Import reads text written to a temporary folder or taken
 * from the fixtures; export writes a file that the test parses again with its own ParseSource
 * reader, apart from the editor. Planes are compared as geometry through PlaneOf and SamePlane
 * with a stated tolerance, and brush shapes through Corners and SameCorners. Warnings reach a
 * ScriptedPrompts object, whose asked list stays empty when import had nothing to report. Failing
 * imports and exports are expected to throw Exception and to leave the open map, its file name,
 * its modified flag and any file on disk as they were.
 */
#include "level-editor/tests/files_support.h"

#include "level-editor/core/mapsource.h"
#include "platform/core/prompts.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/vcore/wad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace vantor;
using namespace filestest;
namespace fs = std::filesystem;

namespace {

// Each name is a file under the fixtures' map folder. The parameterised round trip runs once for
// every name.
const char* const kFixtureMaps[] = {"cube.map",
                                    "glasstest.map",
                                    "h2rotate.map",
                                    "q1_light_surflight_group.map",
                                    "q1_sealing.map",
                                    "q1_vis_noambient_func_group.map",
                                    "q2_light_group_dirt.map",
                                    "q2_seal_empty_rooms.map",
                                    "stairsteptest.map",
                                    "testrotators.map"};

// Carries no state; it exists only to hand TEST_P the file name through GetParam.
class MapSourceFixtures : public ::testing::TestWithParam<const char*> {};

// Every standard map source fixture imports whole; its export reads back to the same brushes,
// and every exported face lies on a plane of the original brush, facing the same way.
bool sourcePointsWhole(const std::array<std::array<double, 3>, 3>& p)
{
    // True only when all nine coordinates equal their own rounding. For example, ( 0.5 0 0 ) fails
    // on its first value and ( -64 0 32 ) passes.
    for (const auto& q : p)
        for (double c : q)
            if (c != std::round(c))
                return false;
    return true;
}

TEST_P(MapSourceFixtures, ImportExportRoundTrip)
{
    testsupport::TempDir dir;
    const fs::path source = testsupport::fixture(std::string("map/") + GetParam());
    // The test's own parse of the fixture is the reference for the entity, brush and plane counts
    // below.
    const std::vector<SourceEntity> original = ParseSource(testsupport::readText(source));

    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap(source.string(), &prompts);
    EXPECT_TRUE(prompts.asked.empty()) << "no brush of a fixture is bad";
    // Entities and brushes are compared by position, so import must keep the file's order, and
    // entity 0 must be worldspawn.
    ASSERT_EQ(map.EntityCount(), static_cast<int>(original.size()));
    for (int i = 0; i < map.EntityCount(); ++i) {
        EXPECT_EQ(map.GetEntity(i)->BrushCount(), static_cast<int>(original[i].brushes.size())) << "entity " << i;
        const TQAttribute* cls = map.GetEntity(i)->FindAttribute("classname");
        ASSERT_NE(cls, nullptr);
    }
    EXPECT_TRUE(map.GetEntity(0)->IsWorldspawn());

    // The same imported map is exported for two games; only the tail of each face line may differ
    // between them.
    for (const char* gameName : {"Quake", "Hexen II"}) {
        SCOPED_TRACE(gameName);
        const std::string exported = (dir / "out.map").string();
        // The same three fields as every Quake and Hexen II export here: the game name, false and
        // no texture list.
        TMapSourceGame game{gameName, false, nullptr};
        ASSERT_TRUE(map.ExportMap(exported, false, game));
        // A successful export makes the written file the map's own map file name.
        EXPECT_EQ(map.MapFileName(), exported);

        const std::string text = testsupport::readText(exported);
        const bool hexen = std::string(gameName) == "Hexen II";
        for (const std::string& l : Lines(text)) {
            // Face lines begin with a space, as MapFaceLine writes them. Each must end in " -1"
            // for Hexen II and must not for Quake.
            if (!l.empty() && l[0] == ' ') {
                EXPECT_EQ(l.size() > 3 && l.compare(l.size() - 3, 3, " -1") == 0, hexen) << l;
            }
        }
        const std::vector<SourceEntity> written = ParseSource(text);
        // The written file must hold the same number of entities and, for each entity, the same
        // number of brushes in the same order.
        ASSERT_EQ(written.size(), original.size());
        for (std::size_t e = 0; e < original.size(); ++e) {
            ASSERT_EQ(written[e].brushes.size(), original[e].brushes.size());
            for (std::size_t b = 0; b < original[e].brushes.size(); ++b) {
                const auto& faces = written[e].brushes[b].planes;
                // Four planes is the fewest that can enclose a volume, so fewer means a brush lost
                // faces on export.
                EXPECT_GE(faces.size(), 4u);
                for (const SourcePlane& f : faces) {
                    bool onOne = false;
                    for (const SourcePlane& o : original[e].brushes[b].planes)
                        onOne = onOne || SamePlane(PlaneOf(o.p), f.p, 0.01);
                    EXPECT_TRUE(onOne) << GetParam() << " entity " << e << " brush " << b << " face "
                                       << f.texture;
                }
                // A plane given by points that are not whole numbers is written as the same
                // plane, not a rounded neighbour.
                for (const SourcePlane& o : original[e].brushes[b].planes) {
                    // Whole-number planes are left to the 0.01 check above. Only planes through
                    // fractional points must come back within 1e-6.
                    if (sourcePointsWhole(o.p))
                        continue;
                    bool same = false;
                    for (const SourcePlane& f : faces)
                        same = same || SamePlane(PlaneOf(o.p), f.p, 1e-6);
                    EXPECT_TRUE(same) << GetParam() << " entity " << e << " brush " << b << " plane " << o.texture;
                }
                // A brush of whole-number points only is written with whole numbers, as it
                // always was.
                bool allWhole = true;
                for (const SourcePlane& o : original[e].brushes[b].planes)
                    allWhole = allWhole && sourcePointsWhole(o.p);
                for (const SourcePlane& f : faces) {
                    // Only when every source point of the brush was whole must every written point
                    // be whole too.
                    if (allWhole) {
                        EXPECT_TRUE(sourcePointsWhole(f.p)) << GetParam() << " entity " << e << " brush " << b;
                    }
                }
            }
        }

        TQMap again;
        // Importing the export again, with the same prompts, must add no warning, and every brush
        // must keep its corners within 0.02.
        again.ImportMap(exported, &prompts);
        EXPECT_TRUE(prompts.asked.empty());
        auto first = Corners(map), second = Corners(again);
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(SameCorners(first[i], second[i], 0.02)) << GetParam() << " brush " << i;
    }
}

// Creates one instance of ImportExportRoundTrip per name in kFixtureMaps, each shown under the
// Fixtures prefix.
INSTANTIATE_TEST_SUITE_P(Fixtures, MapSourceFixtures, ::testing::ValuesIn(kFixtureMaps));

TEST(MapSourceImport, ValveLayoutIsRefusedAndTheMapStays)
{
    // Each Valve 220 file is imported over a fresh new map. The refusal must name the layout and
    // leave the one entity, the same worldspawn object and the one group that NewMap made.
    for (const char* name :
         {"h2_skip_only.map", "q1_cube.map", "q1_cubes.map", "q2_cubes.map", "q2_door.map", "qbspfeatures.map"}) {
        TQMap map;
        map.NewMap("c", "f", "w");
        TQEntity* world = map.GetEntity(0);
        try {
            map.ImportMap(testsupport::fixture(std::string("map/valve220/") + name).string());
            ADD_FAILURE() << name << " was read";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Valve 220"), std::string::npos) << e.what();
        }
        EXPECT_EQ(map.EntityCount(), 1);
        EXPECT_EQ(map.GetEntity(0), world);
        EXPECT_EQ(map.GroupCount(), 1);
    }
}

// Uses carriage-return line ends, a leading comment line, and a mixed-case key and texture. The
// first brush's face tails cover plain five fields, a trailing -1 and three extra Quake II fields.
// The second brush has three planes and no volume. The door holds two 32-unit boxes, at x 100 to
// 132 and x 200 to 232.
const char* const kSmallMap =
    "// comment\r\n"
    "{\r\n"
    "\"classname\" \"worldspawn\"\r\n"
    "\"Message\" \"Hello World\"\r\n"
    "{\r\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) Wall_A 0 0 0 1 1 -1\r\n"
    "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) wall_a 0 0 0 1 1 -1\r\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) wall_a 0 0 0 1 1\r\n"
    "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) wall_a 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall_a 16 32 90 0.5 2\r\n"
    "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) wall_a 0 0 0 1 1 8 3 700\r\n"
    "}\r\n"
    "{\r\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) wall_a 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) wall_a 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall_a 0 0 0 1 1\r\n"
    "}\r\n"
    "}\r\n"
    "{\r\n"
    "\"classname\" \"light\"\r\n"
    "\"origin\" \"10 -20 30\"\r\n"
    "}\r\n"
    "{\r\n"
    "\"classname\" \"func_door\"\r\n"
    "{\r\n"
    "( 100 0 0 ) ( 100 1 0 ) ( 100 0 1 ) door 0 0 0 1 1\r\n"
    "( 132 0 0 ) ( 132 0 1 ) ( 132 1 0 ) door 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) door 0 0 0 1 1\r\n"
    "( 0 32 0 ) ( 1 32 0 ) ( 0 32 1 ) door 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) door 0 0 0 1 1\r\n"
    "( 0 0 32 ) ( 0 1 32 ) ( 1 0 32 ) door 0 0 0 1 1\r\n"
    "}\r\n"
    "{\r\n"
    "( 200 0 0 ) ( 200 1 0 ) ( 200 0 1 ) door 0 0 0 1 1\r\n"
    "( 232 0 0 ) ( 232 0 1 ) ( 232 1 0 ) door 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) door 0 0 0 1 1\r\n"
    "( 0 32 0 ) ( 1 32 0 ) ( 0 32 1 ) door 0 0 0 1 1\r\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) door 0 0 0 1 1\r\n"
    "( 0 0 32 ) ( 0 1 32 ) ( 1 0 32 ) door 0 0 0 1 1\r\n"
    "}\r\n"
    "}\r\n";

TEST(MapSourceImport, EntitiesBrushesAndFaceFields)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "small.map", kSmallMap);
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.NewMap("c", "f", "w");
    map.ImportMap((dir / "small.map").string(), &prompts);
    // NewMap made a group, yet no group is left after the import: the imported file's contents
    // take the map's place.
    EXPECT_EQ(map.GroupCount(), 0);
    ASSERT_EQ(map.EntityCount(), 3);

    // The brush of three planes is dropped and counted, with where it began and why.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Warning: 1 bad brushes found and ignored on import\nline 13: its planes enclose no volume");

    TQEntity* world = map.GetEntity(0);
    ASSERT_EQ(world->BrushCount(), 1);
    // FindAttribute matches keys without regard to case, and the key keeps the case it was written
    // with.
    EXPECT_EQ(world->FindAttribute("message")->key, "Message");
    EXPECT_EQ(world->FindAttribute("message")->value, "Hello World");
    TQBrush* b = world->GetBrush(0);
    EXPECT_EQ(b->Name(), "Brush 0000");
    EXPECT_EQ(b->ClassName(), "custom");
    ASSERT_EQ(b->PlaneCount(), 6);
    // Texture names are held in lower case, so Wall_A comes back as wall_a.
    EXPECT_EQ(b->GetPlane(0)->Texture(), "wall_a");
    // Hexen II's trailing -1 leaves the surface fields alone; Quake II's three are contents, flags, value.
    EXPECT_EQ(b->GetPlane(0)->contents, 0);
    bool sawDetail = false, sawAligned = false;
    for (int i = 0; i < 6; ++i) {
        const TQPlane* p = b->GetPlane(i);
        // Only the face with the tail 8 3 700 has value 700, so it is the one whose contents and
        // flags must be 8 and 3.
        if (p->value == 700) {
            sawDetail = true;
            EXPECT_EQ(p->contents, 8);
            EXPECT_EQ(p->flags, 3);
        }
        // Only one face has x offset 16. Its tail 16 32 90 0.5 2 gives the y offset, the rotation
        // and the two scales.
        if (p->xOffset == 16) {
            sawAligned = true;
            EXPECT_EQ(p->yOffset, 32);
            EXPECT_EQ(p->rotation, 90);
            EXPECT_DOUBLE_EQ(p->XScale(), 0.5);
            EXPECT_DOUBLE_EQ(p->YScale(), 2.0);
        }
    }
    EXPECT_TRUE(sawDetail);
    EXPECT_TRUE(sawAligned);

    TQEntity* light = map.GetEntity(1);
    EXPECT_EQ(light->ClassName(), "light");
    EXPECT_EQ(light->BrushCount(), 0);
    // The origin key is taken into Origin() on import and is not kept as an attribute.
    EXPECT_EQ(light->FindAttribute("origin"), nullptr);
    EXPECT_DOUBLE_EQ(light->Origin().x, 10);
    EXPECT_DOUBLE_EQ(light->Origin().y, -20);
    EXPECT_DOUBLE_EQ(light->Origin().z, 30);

    // A brush entity sits at the mean of its brushes' centres; the brushes stay where they were.
    TQEntity* door = map.GetEntity(2);
    ASSERT_EQ(door->BrushCount(), 2);
    EXPECT_EQ(door->GetBrush(1)->Name(), "Brush 0001");
    // The box centres are at x 116 and x 216, so their mean is 166. Both boxes span 0 to 32 in y
    // and z, so those come to 16.
    EXPECT_DOUBLE_EQ(door->Origin().x, (116.0 + 216.0) / 2);
    EXPECT_DOUBLE_EQ(door->Origin().y, 16);
    EXPECT_DOUBLE_EQ(door->Origin().z, 16);
    std::vector<std::vector<TVec3>> corners;
    CollectCorners(door->Brushes(), corners);
    // Bounds are gathered from the first brush's corners; starting lo high and hi low lets the
    // first corner set both.
    TVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const TVec3& p : corners[0]) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(lo.x, 100, 1e-9);
    EXPECT_NEAR(hi.x, 132, 1e-9);
    EXPECT_NEAR(hi.z, 32, 1e-9);
}

// A sliver of a real Quake II level, a box 1 unit thick and a tilted slab half a unit thick:
// each keeps its planes through import and export.
const char* const kThinBrushes =
    "{\n\"classname\" \"worldspawn\"\n"
    "{\n"
    "( 672 240 -72 ) ( 672 240 -152 ) ( 704 200 -72 ) e1u1/floor3_1 0 0 0 1 1\n"
    "( 704 224 -88 ) ( 704 256 -104 ) ( 576 256 -104 ) e1u1/floor3_1 0 0 0 1 1\n"
    "( 576 224 -88 ) ( 576 256 -88 ) ( 704 256 -88 ) e1u1/floor3_1 0 0 0 1 1\n"
    "( 696 272 -152 ) ( 696 272 -72 ) ( 680 216 -152 ) e1u1/floor3_1 0 0 0 1 1\n"
    "}\n"
    "{\n"
    "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) t 0 0 0 1 1\n"
    "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) t 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) t 0 0 0 1 1\n"
    "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) t 0 0 0 1 1\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n"
    "( 0 0 1 ) ( 0 1 1 ) ( 1 0 1 ) t 0 0 0 1 1\n"
    "}\n"
    "{\n"
    "( 100 0 0 ) ( 100 1 0 ) ( 100 0 1 ) t 0 0 0 1 1\n"
    "( 164 0 0 ) ( 164 0 1 ) ( 164 1 0 ) t 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) t 0 0 0 1 1\n"
    "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) t 0 0 0 1 1\n"
    "( 0 0 0 ) ( 1 0 0 ) ( 0 64 32 ) t 0 0 0 1 1\n"
    "( 0 0 0.5 ) ( 0 64 32.5 ) ( 1 0 0.5 ) t 0 0 0 1 1\n"
    "}\n"
    "}\n";

double distanceToPlane(const Plane3& plane, const TVec3& p)
{
    // Gives the signed distance of p from the plane n·p = d, divided by the normal's length so
    // normals that are not unit length still work; positive means in front. For n = (0, 0, 2), d =
    // 4 and z = 3: (6 - 4) / 2 = 1.
    return (plane.n[0] * p.x + plane.n[1] * p.y + plane.n[2] * p.z - plane.d) / Length(plane.n);
}

TEST(MapSourceImport, ThinBrushesKeepTheirPlanesThroughImportAndExport)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "thin.map", kThinBrushes);
    const std::vector<SourceEntity> original = ParseSource(kThinBrushes);
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap((dir / "thin.map").string(), &prompts);
    // The streamed text is only built when the check fails, which is when asked has an entry, so
    // asked[0] is never read on an empty list.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked[0].text;
    ASSERT_EQ(map.EntityCount(), 1);
    TQEntity* world = map.GetEntity(0);
    ASSERT_EQ(world->BrushCount(), 3);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE("brush " + std::to_string(b));
        TQBrush* brush = world->Brushes().GetBrush(b);
        // The brush keeps the same plane count as the source: no thin brush loses a face for lying
        // close to another.
        ASSERT_EQ(brush->PlaneCount(), static_cast<int>(original[0].brushes[b].planes.size()));
        // Every corner lies on or behind every original plane, and on the planes of its faces.
        for (int k = 0; k < brush->VertexCount(); ++k) {
            const TVec3 p = VertexPosition(brush->GetWorkingVertex(k));
            for (const SourcePlane& o : original[0].brushes[b].planes)
                EXPECT_LT(distanceToPlane(PlaneOf(o.p), p), 0.001);
        }
    }
    // The sliver's top stays at z = -88.
    TQBrush* sliver = world->Brushes().GetBrush(0);
    // The test expects the highest corner at -88, the z shared by the third plane's three points.
    double top = -1e9;
    for (int k = 0; k < sliver->VertexCount(); ++k)
        top = std::max(top, VertexPosition(sliver->GetWorkingVertex(k)).z);
    EXPECT_NEAR(top, -88, 1e-6);

    const std::string exported = (dir / "out.map").string();
    // Exported for Quake II and parsed apart from the editor. The face counts must match, and
    // every source plane must be among the written faces.
    ASSERT_TRUE(map.ExportMap(exported, false, TMapSourceGame{"Quake II", false, nullptr}));
    const std::vector<SourceEntity> written = ParseSource(testsupport::readText(exported));
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].brushes.size(), 3u);
    for (std::size_t b = 0; b < 3; ++b) {
        const auto& faces = written[0].brushes[b].planes;
        ASSERT_EQ(faces.size(), original[0].brushes[b].planes.size()) << "brush " << b;
        for (const SourcePlane& o : original[0].brushes[b].planes) {
            bool found = false;
            for (const SourcePlane& f : faces)
                found = found || SamePlane(PlaneOf(o.p), f.p, 0.01);
            EXPECT_TRUE(found) << "brush " << b << " lost a plane";
        }
    }
}

TEST(MapSourceImport, BrushWithoutVolumeIsNamedNotReshaped)
{
    // A slab whose top and bottom are one plane: nothing inside it.
    testsupport::TempDir dir;
    testsupport::writeText(dir / "flat.map",
                           "{\n\"classname\" \"worldspawn\"\n"
                           "{\n"
                           "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) t 0 0 0 1 1\n"
                           "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) t 0 0 0 1 1\n"
                           "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) t 0 0 0 1 1\n"
                           "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) t 0 0 0 1 1\n"
                           "( 0 0 8 ) ( 1 0 8 ) ( 0 1 8 ) t 0 0 0 1 1\n"
                           "( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) t 0 0 0 1 1\n"
                           "}\n"
                           "}\n");
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap((dir / "flat.map").string(), &prompts);
    // The zero-thickness brush is dropped rather than thickened, so worldspawn holds none. The
    // warning names the brush's "{" on the text's third line.
    ASSERT_EQ(map.EntityCount(), 1);
    EXPECT_EQ(map.GetEntity(0)->BrushCount(), 0);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Warning: 1 bad brushes found and ignored on import\nline 3: its planes enclose no volume");
}

TEST(MapSourceImport, BrushNamesKeepFourDigits)
{
    testsupport::TempDir dir;
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    // 10002 brushes, two past the four-digit range, so the names after Brush 9999 show how
    // numbering carries on.
    for (int i = 0; i < 10002; ++i) {
        // A grid of 100 brushes per row, 16 units apart, each an 8-unit box. For example, i = 250
        // gives x = 800 and y = 32.
        const int x = (i % 100) * 16, y = (i / 100) * 16;
        // Builds one face line through three points, with texture t and default offsets, rotation
        // and scales.
        auto face = [](int ax, int ay, int az, int bx, int by, int bz, int cx, int cy, int cz) {
            return "( " + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(az) + " ) ( " +
                   std::to_string(bx) + " " + std::to_string(by) + " " + std::to_string(bz) + " ) ( " +
                   std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(cz) + " ) t 0 0 0 1 1\n";
        };
        text += "{\n";
        text += face(x, 0, 0, x, 1, 0, x, 0, 1);
        text += face(x + 8, 0, 0, x + 8, 0, 1, x + 8, 1, 0);
        text += face(0, y, 0, 0, y, 1, 1, y, 0);
        text += face(0, y + 8, 0, 1, y + 8, 0, 0, y + 8, 1);
        text += face(0, 0, 0, 1, 0, 0, 0, 1, 0);
        text += face(0, 0, 8, 0, 1, 8, 1, 0, 8);
        text += "}\n";
    }
    text += "}\n";
    testsupport::writeText(dir / "many.map", text);
    TQMap map;
    map.ImportMap((dir / "many.map").string());
    TQEntity* world = map.GetEntity(0);
    ASSERT_EQ(world->BrushCount(), 10002);
    // Names only take four digits: brush 10000 is Brush 0000 again and 10001 is Brush 0001, so
    // names can repeat.
    EXPECT_EQ(world->GetBrush(9999)->Name(), "Brush 9999");
    EXPECT_EQ(world->GetBrush(10000)->Name(), "Brush 0000");
    EXPECT_EQ(world->GetBrush(10001)->Name(), "Brush 0001");
}

TEST(MapSourceImport, MissingRightBraceLeavesTheMapAsItWas)
{
    testsupport::TempDir dir;
    // A real map cut off in the middle, and a small one cut inside its last entity.
    const std::string real = testsupport::readText(testsupport::fixture("map/testrotators.map"));
    // Keeps half the fixture's characters, so the text stops wherever the midpoint falls.
    testsupport::writeText(dir / "cut.map", real.substr(0, real.size() / 2));
    // Parses as one whole worldspawn, then a light with no closing brace.
    testsupport::writeText(dir / "short.map",
                           "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n");
    for (const char* name : {"cut.map", "short.map"}) {
        SCOPED_TRACE(name);
        TQMap map;
        map.NewMap("c", "f", "w");
        // A file name and a cleared modified flag are set first, so the failed import can be shown
        // to leave both.
        map.SetFileName((dir / "level.vantor").string());
        map.SetModified(false);
        TQEntity* world = map.GetEntity(0);
        TQGroup* room = map.GetGroup(0);
        try {
            map.ImportMap((dir / name).string());
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            const std::string what = e.what();
            // rfind at position 0 checks that the message begins with this prefix. The line number
            // after it is left free to vary between the two files.
            EXPECT_EQ(what.rfind("bad map data. missing right brace: in \"" + (dir / name).string() +
                                     "\" the entity opened in line ",
                                 0),
                      0u)
                << what;
            EXPECT_NE(what.find(" is not closed at the end of the file."), std::string::npos) << what;
        }
        ASSERT_EQ(map.EntityCount(), 1);
        EXPECT_EQ(map.GetEntity(0), world);
        ASSERT_EQ(map.GroupCount(), 1);
        EXPECT_EQ(map.GetGroup(0), room);
        // The start room that NewMap made keeps its six brushes.
        EXPECT_EQ(room->BrushCount(), 6);
        EXPECT_EQ(map.FileName(), (dir / "level.vantor").string());
        EXPECT_FALSE(map.Modified());
    }
    // A missing file changes nothing.
    TQMap map;
    // A fresh map without NewMap has no entities. Importing a missing file throws nothing and adds
    // none.
    map.ImportMap((dir / "none.map").string());
    EXPECT_EQ(map.EntityCount(), 0);
}

// A real map with one entity's closing brace taken out: reading on would merge the entities
// that follow into it. Lines counted from 1 in the fixture as it stands.
TEST(MapSourceImport, LostClosingBraceInsideTheFileIsRefusedWithItsLine)
{
    testsupport::TempDir dir;
    const std::string real = testsupport::readText(testsupport::fixture("map/glasstest.map"));
    std::vector<std::string> lines;
    {
        // Splits on newlines, so lines[i] is the file's line i + 1.
        std::istringstream in(real);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // The fixture's own layout: a point entity (lines 85-89) and a brush entity (107-120).
    ASSERT_GE(lines.size(), 126u);
    ASSERT_EQ(lines[84].substr(0, 1), "{");
    ASSERT_EQ(lines[85].rfind("\"classname\" \"info_player_start\"", 0), 0u);
    ASSERT_EQ(lines[88].substr(0, 1), "}");
    ASSERT_EQ(lines[90].substr(0, 1), "{");
    ASSERT_EQ(lines[106].substr(0, 1), "{");
    ASSERT_EQ(lines[107].rfind("\"classname\" \"func_wall\"", 0), 0u);
    ASSERT_EQ(lines[118].substr(0, 1), "}");
    ASSERT_EQ(lines[119].substr(0, 1), "}");
    ASSERT_EQ(lines[121].substr(0, 1), "{");
    struct Case {
        const char* name;
        std::size_t dropped; // 0-based line taken out
        const char* message;
    } const cases[] = {
        // The point entity's "}": the next entity's "{" and key lines fall inside it.
        {"point.map", 88, "the entity opened in line 85 is not closed before line 90."},
        // The brush entity's own "}": the next entity's "{" reads as a brush holding key lines.
        {"brushentity.map", 119, "the entity opened in line 107 is not closed before line 121."},
        // A brush's "}": the entity's "}" closes the brush, and the next "{" follows.
        {"brush.map", 118, "the entity opened in line 107 is not closed before line 121."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i != c.dropped)
                text += lines[i] + "\n";
        testsupport::writeText(dir / c.name, text);
        plat::ScriptedPrompts prompts;
        TQMap map;
        map.NewMap("c", "f", "w");
        // Modified is set so the failed import can be shown to keep it true.
        map.SetModified(true);
        TQEntity* world = map.GetEntity(0);
        try {
            map.ImportMap((dir / c.name).string(), &prompts);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            // The whole message is compared: the file name in quotes, then the entity's opening
            // line and the line where the next entity starts.
            EXPECT_EQ(std::string(e.what()), "bad map data. missing right brace: in \"" + (dir / c.name).string() +
                                                 "\" " + c.message);
        }
        // No misleading bad-brush warning, and the open level as it was.
        EXPECT_TRUE(prompts.asked.empty());
        ASSERT_EQ(map.EntityCount(), 1);
        EXPECT_EQ(map.GetEntity(0), world);
        EXPECT_EQ(map.GroupCount(), 1);
        EXPECT_TRUE(map.Modified());
    }
    // The whole fixture still reads, every entity on its own.
    TQMap map;
    map.ImportMap(testsupport::fixture("map/glasstest.map"));
    // One "classname" line starts each entity in this fixture, so their count is the number of
    // entities a good read gives.
    int blocks = 0;
    for (const std::string& l : lines)
        blocks += l.rfind("\"classname\"", 0) == 0 ? 1 : 0;
    EXPECT_EQ(map.EntityCount(), blocks);
}

// Class names, keys and values keep the case they were written with through import, project
// save and reopen, and export; texture names are held in lower case. Checked against the
// test's own reading of the exported text.
TEST(MapSourceImport, CaseIsKeptThroughImportProjectAndExport)
{
    testsupport::TempDir dir;
    // Mixed case in the class name, keys, values and texture, with Windows line ends.
    const std::string source =
        "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"The Slipgate Complex\"\r\n\"wad\" \"Gfx/Base.WAD\"\r\n"
        "{\r\n"
        "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) WBRICK1_5 0 0 0 1 1\r\n"
        "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) WBRICK1_5 0 0 0 1 1\r\n"
        "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) WBRICK1_5 0 0 0 1 1\r\n"
        "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) WBRICK1_5 0 0 0 1 1\r\n"
        "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) WBRICK1_5 0 0 0 1 1\r\n"
        "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) WBRICK1_5 0 0 0 1 1\r\n"
        "}\r\n}\r\n"
        "{\r\n\"classname\" \"item_armorInv\"\r\n\"Origin\" \"32 16 8\"\r\n\"Angle\" \"-90\"\r\n"
        "\"targetname\" \"Door_A\"\r\n}\r\n";
    testsupport::writeText(dir / "mixed.map", source);
    TQMap map;
    map.ImportMap((dir / "mixed.map").string());
    ASSERT_EQ(map.EntityCount(), 2);
    TQEntity* armor = map.GetEntity(1);
    EXPECT_EQ(armor->ClassName(), "item_armorInv");
    // Key look-ups ignore case: the mixed-case origin places the entity, the angle turns it.
    EXPECT_EQ(armor->FindAttribute("origin"), nullptr);
    EXPECT_DOUBLE_EQ(armor->Origin().x, 32);
    // An angle of -90 is held as 270.
    EXPECT_EQ(armor->GetAngle(), 270);
    ASSERT_NE(armor->FindAttribute("ANGLE"), nullptr);
    EXPECT_EQ(armor->FindAttribute("angle")->key, "Angle");
    EXPECT_EQ(map.GetEntity(0)->GetBrush(0)->GetPlane(0)->Texture(), "wbrick1_5");

    auto check = [&](const std::string& exported) {
        // Every attribute of both entities is compared in order, so both the written case and the
        // written order are fixed.
        const std::vector<filestest::SourceEntity> read = filestest::ParseSource(testsupport::readText(exported));
        ASSERT_EQ(read.size(), 2u);
        using KV = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(read[0].attributes,
                  (KV{{"classname", "worldspawn"}, {"message", "The Slipgate Complex"}, {"wad", "Gfx/Base.WAD"}}));
        ASSERT_EQ(read[0].brushes.size(), 1u);
        ASSERT_EQ(read[0].brushes[0].planes.size(), 6u);
        EXPECT_EQ(read[0].brushes[0].planes[0].texture, "wbrick1_5");
        // The armour's origin comes back last, under a lower-case key and taken from Origin().
        // Angle keeps its written key with the held value 270.
        EXPECT_EQ(read[1].attributes, (KV{{"classname", "item_armorInv"},
                                          {"Angle", "270"},
                                          {"targetname", "Door_A"},
                                          {"origin", "32 16 8"}}));
    };
    const std::string first = (dir / "first.map").string();
    map.ExportMap(first, false, TMapSourceGame{"Quake", false, nullptr});
    check(first);

    const std::string project = (dir / "mixed.vantor").string();
    // Saved as a project and reopened in a new map; the second export must read back exactly like
    // the first.
    map.SaveToFile(project);
    TQMap reopened;
    ASSERT_TRUE(reopened.LoadFromFile(project));
    ASSERT_EQ(reopened.EntityCount(), 2);
    EXPECT_EQ(reopened.GetEntity(1)->ClassName(), "item_armorInv");
    const std::string second = (dir / "second.map").string();
    reopened.ExportMap(second, false, TMapSourceGame{"Quake", false, nullptr});
    check(second);
}

TEST(MapSourceImport, DamagedFilesNeverCrash)
{
    // Cuts and byte changes of a real map: each read ends in a result or an Exception.
    const std::string text = testsupport::readText(testsupport::fixture("map/stairsteptest.map"));
    testsupport::TempDir dir;
    const std::string path = (dir / "damaged.map").string();
    // A fixed seed makes the 60 damaged texts the same on every run, so any failure can be
    // repeated.
    std::uint32_t seed = 12345;
    // A 32-bit linear congruential step; unsigned overflow wraps, which is defined behaviour.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 60; ++round) {
        std::string damaged = text;
        // Even rounds cut the text to a length below its full size. Odd rounds overwrite eight
        // characters with ones from a ten-character set: braces, parentheses, quote, minus, a
        // digit, a letter, space and newline.
        if (round % 2 == 0)
            damaged.resize(next() % text.size());
        else
            for (int k = 0; k < 8; ++k)
                damaged[next() % damaged.size()] = static_cast<char>("{}()\"-9x \n"[next() % 10]);
        testsupport::writeText(path, damaged);
        TQMap map;
        plat::ScriptedPrompts prompts;
        try {
            // Any Exception is an accepted outcome. The test fails only on a crash or on an
            // exception of another type escaping.
            map.ImportMap(path, &prompts);
        } catch (const Exception&) {
        }
    }
}

// The new map as Quake map source: its lines worked out from the room's boxes.
TEST(MapSourceExport, NewMapForQuake)
{
    testsupport::TempDir dir;
    TQMap map;
    map.NewMap("ceil", "floor", "wall");
    const std::string file = (dir / "room.map").string();
    map.ExportMap(file, false, TMapSourceGame{"Quake", false, nullptr});
    const std::vector<std::string> lines = Lines(testsupport::readText(file));
    ASSERT_GE(lines.size(), 3u);
    // The first two lines are compared as text, including the trailing space after the key pair.
    EXPECT_EQ(lines[0], "{   // map file for quake");
    EXPECT_EQ(lines[1], "\"classname\" \"worldspawn\" ");
    const std::vector<SourceEntity> parsed = ParseSource(testsupport::readText(file));
    // Worldspawn with the room's six brushes, and one info_player_start.
    ASSERT_EQ(parsed.size(), 2u);
    ASSERT_EQ(parsed[0].brushes.size(), 6u);
    // Each brush is a box: every face line has one coordinate shared by its three points, on
    // the box's bound in that axis.
    const double boxes[6][6] = {{-256, -256, -16, 256, 256, 0},    {-256, -256, 256, 256, 256, 272},
                                {-272, -256, 0, -256, 256, 256},   {256, -256, 0, 272, 256, 256},
                                {-256, -272, 0, 256, -256, 256},   {-256, 256, 0, 256, 272, 256}};
    // Each boxes row is low x, y, z then high x, y, z. Brush 0 spans z -16 to 0 below the room,
    // brush 1 spans z 256 to 272 above it, and the other four close the sides, 16 units thick.
    for (int i = 0; i < 6; ++i) {
        const SourceBrush& b = parsed[0].brushes[static_cast<std::size_t>(i)];
        ASSERT_EQ(b.planes.size(), 6u);
        int seen[6] = {0, 0, 0, 0, 0, 0};
        for (const SourcePlane& f : b.planes) {
            // Brush 0 carries floor, brush 1 ceil and the rest wall, the names given to NewMap.
            EXPECT_EQ(f.texture, i == 0 ? "floor" : (i == 1 ? "ceil" : "wall"));
            // Five fields follow the texture: x and y offset, rotation and the two scales, the
            // scales written with three decimals.
            ASSERT_EQ(f.rest.size(), 5u);
            EXPECT_EQ(f.rest[3], "1.000");
            EXPECT_EQ(f.rest[4], "1.000");
            // A face whose three points share one axis value lies on that axis plane, and it must
            // sit on the box's low or high bound.
            for (int axis = 0; axis < 3; ++axis)
                if (f.p[0][axis] == f.p[1][axis] && f.p[1][axis] == f.p[2][axis]) {
                    const double c = f.p[0][axis];
                    if (c == boxes[i][axis])
                        ++seen[axis];
                    else if (c == boxes[i][axis + 3])
                        ++seen[axis + 3];
                    else
                        ADD_FAILURE() << "brush " << i << " face off its box at " << c;
                    // The normal points out of the box (towards lower values on the low side).
                    const Plane3 pl = PlaneOf(f.p);
                    EXPECT_EQ(pl.n[axis] < 0, c == boxes[i][axis]) << "brush " << i << " axis " << axis;
                }
        }
        // Each of the six bounds carries exactly one face.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(seen[k], 1) << "brush " << i << " bound " << k;
    }
    EXPECT_EQ(parsed[1].attributes[0], (std::pair<std::string, std::string>("classname", "info_player_start")));
    bool origin = false;
    for (const std::string& l : lines)
        origin = origin || l == "\"origin\" \"-216 216 32\" ";
    EXPECT_TRUE(origin);
}

// The door of a wall made by a negative brush, exported and read back apart from the editor:
// the floor the door's bottom lies on stays whole, the wall is open only where the door is.
TEST(MapSourceExport, NegativeBrushCutsOnlyWhatItOverlaps)
{
    testsupport::TempDir dir;
    // DoorwaySource gives worldspawn three brushes, the third being the box in the doorway.
    // DoorwayFaults then checks the exported text apart from the editor.
    testsupport::writeText(dir / "door.map", testsupport::mapsource::DoorwaySource());
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap((dir / "door.map").string(), &prompts);
    ASSERT_EQ(map.EntityCount(), 1);
    ASSERT_EQ(map.GetEntity(0)->BrushCount(), 3);
    const std::string file = (dir / "out.map").string();
    TMapSourceGame game{"Quake", false, nullptr};
    // Without the negative flag the box is a solid block in the doorway: the check sees that.
    ASSERT_TRUE(map.ExportMap(file, false, game));
    EXPECT_FALSE(testsupport::mapsource::DoorwayFaults(testsupport::readText(file)).empty());

    // Only the third brush becomes negative; the next export must leave DoorwayFaults with nothing
    // to report.
    map.GetEntity(0)->Brushes().GetBrush(2)->SetNegative(true);
    ASSERT_TRUE(map.ExportMap(file, false, game));
    for (const std::string& fault : testsupport::mapsource::DoorwayFaults(testsupport::readText(file)))
        ADD_FAILURE() << fault;

    // Moved into a group whose origin carries them 1500 along x, they are cut the same way.
    TQBrushList& brushes = map.GetEntity(0)->Brushes();
    auto group = std::make_unique<TQGroup>();
    group->SetName("doorway");
    group->SetOrigin({1500, 0, 0});
    // Always takes the first brush, since Remove shifts the rest down. The loop ends when
    // worldspawn has no brushes left.
    while (brushes.Count() > 0) {
        TQBrush* b = brushes.GetBrush(0);
        brushes.Remove(b);
        group->AddBrush(b);
    }
    // release hands ownership of the group to the map.
    map.AddGroup(group.release());
    ASSERT_TRUE(map.ExportMap(file, false, game));
    // The offset tells DoorwayFaults to look for the doorway 1500 along x.
    for (const std::string& fault : testsupport::mapsource::DoorwayFaults(testsupport::readText(file), 1500))
        ADD_FAILURE() << "in a group: " << fault;
}

TEST(MapSourceExport, NumberForms)
{
    TQEntity e;
    e.AddAttribute(TQAttribute("classname", "light"));
    std::vector<std::string> lines;
    struct Case {
        TVec3 origin;
        const char* text;
    } const cases[] = {{{63.996, -0.004, 2.5}, "\"origin\" \"64 0 3\" "},
                       {{-2.5, 0.005, -63.5}, "\"origin\" \"-3 0 -64\" "},
                       {{4096, -4096, 10000}, "\"origin\" \"4096 -4096 10000\" "}};
    // Origins round to the nearest whole number, with halves away from zero, and -0.004 writes 0
    // with no sign. For example, 2.5 gives 3, -2.5 gives -3 and -63.5 gives -64.
    for (const Case& c : cases) {
        // The list is cleared each round so that the one line written can be checked alone.
        lines.clear();
        e.SetOrigin(c.origin);
        e.WriteMapOrigin(lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.text);
    }

    TQPlane plane;
    plane.Set3Points({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    plane.SetTexture("base");
    plane.SetXScale(0.5);
    plane.SetYScale(1.25);
    plane.xOffset = -8;
    // Each point is in brackets, with two spaces between groups. The offsets and rotation are
    // integers, and the scales have three decimals.
    EXPECT_EQ(MapFaceLine(plane, {"Quake", false, nullptr}),
              " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) base -8 0 0 0.500 1.250");
    // Hexen II, whatever the case of its name.
    for (const char* name : {"Hexen II", "hexen2", "HEX"})
        EXPECT_EQ(MapFaceLine(plane, {name, false, nullptr}),
                  " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) base -8 0 0 0.500 1.250 -1");
    TQPlane none;
    // A plane never given points cannot be written, and throws.
    EXPECT_THROW(MapFaceLine(none, {"Quake", false, nullptr}), Exception);
}

// Quake II: a face carries its surface fields only when they differ from its texture's.
TEST(MapSourceExport, QuakeTwoSurfaceFields)
{
    const fs::path wal = testsupport::fixture("wal/lavatest.wal");
    const std::vector<std::uint8_t> bytes = testsupport::readBytes(wal);
    ASSERT_GE(bytes.size(), 100u);
    // Reads a little-endian 32-bit signed value from four bytes at the given offset.
    auto field = [&](std::size_t at) {
        return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                         static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    // The three values the texture itself carries are read from the file's bytes, so the test does
    // not rely on the texture list to report them.
    const std::int32_t flags = field(88), contents = field(92), value = field(96);
    TTextureList textures(nullptr);
    textures.AddWal(wal.string());
    // The lookup is set only around SetTexture, so the plane takes the texture's fields. It is
    // then cleared so no later step sees it.
    SetCurrentTextureLookup(&textures);
    TQPlane plane;
    plane.Set3Points({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    plane.SetTexture("lavatest");
    SetCurrentTextureLookup(nullptr);
    EXPECT_EQ(plane.flags, flags);
    TMapSourceGame q2{"Quake II", true, &textures};
    const std::string plain = " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) lavatest 0 0 0 1.000 1.000";
    // The plane's fields equal its texture's, so the line ends after the scales.
    EXPECT_EQ(MapFaceLine(plane, q2), plain);
    // Changing one field is enough: all three are then written, in the order contents, flags,
    // value.
    plane.value = value + 1;
    EXPECT_EQ(MapFaceLine(plane, q2), plain + " " + std::to_string(contents) + " " + std::to_string(flags) + " " +
                                          std::to_string(value + 1));
    // A texture the list does not know: the face keeps its own values, and writes none when
    // it has none.
    plane.SetTexture("unknown");
    plane.flags = plane.contents = plane.value = 0;
    EXPECT_EQ(MapFaceLine(plane, q2), " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) unknown 0 0 0 1.000 1.000");
    plane.contents = 1;
    plane.flags = 512;
    plane.value = 5;
    EXPECT_EQ(MapFaceLine(plane, q2), " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) unknown 0 0 0 1.000 1.000 1 512 5");
    // With no texture list, the face writes its own non-zero fields just the same.
    TMapSourceGame noList{"Quake II", true, nullptr};
    EXPECT_EQ(MapFaceLine(plane, noList), " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) unknown 0 0 0 1.000 1.000 1 512 5");
}

// Another editor's map source: offsets written as fractions and planes through points that are
// not whole numbers.
TEST(MapSourceImport, FractionalOffsetsRoundHalfAwayFromZero)
{
    testsupport::TempDir dir;
    // Offsets and rotations are written with fractions, halves, a word and an exponent. Each face
    // has its own texture so it can be found after import.
    const std::string faces[6] = {
        "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 8.00024 -7.99963 270 1 1",
        "( 64 0 0 ) ( 64 0 1 ) ( 64 1 0 ) b 2.5 -2.5 89.5 1 1",
        "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) c -0.4 0.49 -89.5 1 1",
        "( 0 64 0 ) ( 1 64 0 ) ( 0 64 1 ) d 16 -16 0 1 1",
        "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) e x 1e1 0 1 1",
        "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) f 0 0 0 1 1",
    };
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    for (const std::string& f : faces)
        text += f + "\n";
    text += "}\n}\n";
    testsupport::writeText(dir / "frac.map", text);
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap((dir / "frac.map").string(), &prompts);
    ASSERT_EQ(map.EntityCount(), 1);
    ASSERT_EQ(map.GetEntity(0)->BrushCount(), 1);
    struct Want {
        const char* texture;
        int x, y, rotation;
    } const wants[] = {{"a", 8, -8, 270}, {"b", 3, -3, 90}, {"c", 0, 0, -90}, {"d", 16, -16, 0}, {"e", 0, 10, 0}};
    TQBrush* b = map.GetEntity(0)->GetBrush(0);
    // Expected values: 8.00024 gives 8, -7.99963 gives -8, 2.5 gives 3, -2.5 gives -3, 89.5 gives
    // 90 and -89.5 gives -90. Both -0.4 and 0.49 give 0, x reads 0, and 1e1 reads 10.
    for (const Want& w : wants) {
        const TQPlane* found = nullptr;
        for (int i = 0; i < b->PlaneCount(); ++i)
            if (b->GetPlane(i)->Texture() == w.texture)
                found = b->GetPlane(i);
        ASSERT_NE(found, nullptr) << w.texture;
        EXPECT_EQ(found->xOffset, w.x) << w.texture;
        EXPECT_EQ(found->yOffset, w.y) << w.texture;
        EXPECT_EQ(found->rotation, w.rotation) << w.texture;
    }
}

TEST(MapSourceExport, PointsThatAreNotWholeKeepTheirPlane)
{
    struct Case {
        TVec3 p[3];
        const char* points;
    } const cases[] = {
        // Whole numbers, or within 0.01 of them, are written as before.
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, " ( 0 0 0 )  ( 0 1 0 )  ( 0 0 1 ) "},
        {{{63.996, 0, 0}, {63.996, 1, 0}, {63.996, 0, 1}}, " ( 64 0 0 )  ( 64 1 0 )  ( 64 0 1 ) "},
        // Others as they are, in the shortest text that reads back the same.
        {{{0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0, 1}}, " ( 0.5 0 0 )  ( 0.5 1 0 )  ( 0.5 0 1 ) "},
        {{{493.40000000000003, -166.20000000000002, 32}, {501.40000000000003, -190.20000000000002, 32},
          {501.40000000000003, -190.20000000000002, 0}},
         " ( 493.40000000000003 -166.20000000000002 32 )  ( 501.40000000000003 -190.20000000000002 32 )  "
         "( 501.40000000000003 -190.20000000000002 0 ) "},
        {{{1.0 / 3, 0, 0}, {1.0 / 3, 1, 0}, {1.0 / 3, 0, 1}},
         " ( 0.3333333333333333 0 0 )  ( 0.3333333333333333 1 0 )  ( 0.3333333333333333 0 1 ) "},
    };
    // Only the points part varies; every face ends in texture t and the default fields.
    for (const Case& c : cases) {
        TQPlane plane;
        plane.Set3Points(c.p[0], c.p[1], c.p[2]);
        plane.SetTexture("t");
        EXPECT_EQ(MapFaceLine(plane, {"Quake", false, nullptr}), std::string(c.points) + "t 0 0 0 1.000 1.000");
    }
}

TEST(MapSourceExport, VisibleOnlyOriginsAndBackup)
{
    testsupport::TempDir dir;
    TQMap map;
    map.NewMap("c", "f", "w");
    // A hidden brush entity with the export-origin flag, and a hidden worldspawn brush.
    auto door = std::make_unique<TQEntity>();
    door->AddAttribute(TQAttribute("classname", "func_door"));
    door->AddAttribute(TQAttribute("origin", "1 2 3"));
    door->AddBrush(new TQBrush);
    door->GetBrush(0)->MakeCube();
    door->GetBrush(0)->SetAllTextures("door");
    door->GetBrush(0)->SetScale({16, 16, 16});
    door->SetOrigin({100, 0, 0});
    door->SetExportOrigin(true);
    TQEntity* doorRef = door.get();
    map.AddEntity(door.release());
    // An 8-unit cube placed hidden in worldspawn, to tell the two export modes apart.
    auto hidden = std::make_unique<TQBrush>();
    hidden->MakeCube();
    hidden->SetName("secret");
    hidden->SetAllTextures("w");
    hidden->SetScale({8, 8, 8});
    hidden->SetVisible(false);
    map.GetEntity(0)->AddBrush(hidden.release());

    const std::string file = (dir / "level.map").string();
    map.ExportMap(file, false, TMapSourceGame{"Quake", false, nullptr});
    const std::string first = testsupport::readText(file);
    auto all = ParseSource(first);
    ASSERT_EQ(all.size(), 3u);
    // Without visible-only, worldspawn writes the room's six brushes and the hidden one.
    EXPECT_EQ(all[0].brushes.size(), 7u);
    // The brush entity writes its origin line only for the export-origin flag, never the attribute.
    int origins = 0;
    for (const auto& kv : all[1].attributes)
        if (kv.first == "origin") {
            ++origins;
            EXPECT_EQ(kv.second, "100 0 0");
        }
    EXPECT_EQ(origins, 1);
    // No backup is written when there was no old file to keep.
    EXPECT_FALSE(fs::exists(dir / "level.~ma"));

    map.GetEntity(0)->SetVisible(false);
    doorRef->SetVisible(false);
    // Visible-only, after hiding worldspawn and the door. The previous file is first kept as
    // level.~ma, byte for byte the first export.
    map.ExportMap(file, true, TMapSourceGame{"Quake", false, nullptr});
    auto visible = ParseSource(testsupport::readText(file));
    ASSERT_EQ(visible.size(), 2u) << "the hidden door is left out";
    EXPECT_EQ(visible[0].attributes[0].second, "worldspawn");
    // worldspawn stays, without its own hidden brushes; the room's brushes are visible.
    EXPECT_EQ(visible[0].brushes.size(), 6u);
    EXPECT_EQ(testsupport::readText(dir / "level.~ma"), first);

    // Without the export-origin flag, no origin line is written at all, not even the attribute's 1
    // 2 3.
    doorRef->SetExportOrigin(false);
    map.ExportMap(file, false, TMapSourceGame{"Quake", false, nullptr});
    const auto last = ParseSource(testsupport::readText(file));
    ASSERT_EQ(last.size(), 3u);
    for (const auto& kv : last[1].attributes)
        EXPECT_NE(kv.first, "origin");
}

TEST(MapSourceExport, FirstEntityOtherThanWorldspawn)
{
    // An imported file may begin with another entity; hidden, a visible-only export leaves it out.
    testsupport::TempDir dir;
    testsupport::writeText(dir / "odd.map", "{\n\"classname\" \"light\"\n\"origin\" \"1 2 3\"\n}\n"
                                            "{\n\"classname\" \"worldspawn\"\n}\n");
    TQMap map;
    map.ImportMap((dir / "odd.map").string());
    // Import keeps the file's entity order even when worldspawn is not first.
    ASSERT_EQ(map.EntityCount(), 2);
    map.GetEntity(0)->SetVisible(false);
    const std::string file = (dir / "out.map").string();
    map.ExportMap(file, true, TMapSourceGame{"Quake", false, nullptr});
    const auto parsed = ParseSource(testsupport::readText(file));
    ASSERT_EQ(parsed.size(), 2u);
    // The visible-only export keeps two blocks: the first with no keys at all, and worldspawn
    // second.
    EXPECT_TRUE(parsed[0].attributes.empty());
    EXPECT_EQ(parsed[1].attributes[0].second, "worldspawn");
    // A full export writes the light first again.
    map.ExportMap(file, false, TMapSourceGame{"Quake", false, nullptr});
    EXPECT_EQ(ParseSource(testsupport::readText(file))[0].attributes[0].second, "light");
}

TEST(MapSourceExport, AFaceWithoutPointsLeavesTheOldFile)
{
    testsupport::TempDir dir;
    const std::string file = (dir / "level.map").string();
    testsupport::writeText(file, "old");
    TQMap map;
    map.NewMap("c", "f", "w");
    auto broken = std::make_unique<TQBrush>();
    // A plane added but never given points.
    broken->AddNewPlane();
    broken->SetChanged(false);
    map.GetEntity(0)->AddBrush(broken.release());
    map.GetEntity(0)->GetBrush(0)->SetChanged(false);
    // Export throws before touching the file: the old text stays and no backup appears.
    EXPECT_THROW(map.ExportMap(file, false, TMapSourceGame{"Quake", false, nullptr}), Exception);
    EXPECT_EQ(testsupport::readText(file), "old");
    EXPECT_FALSE(fs::exists(dir / "level.~ma"));
}

// Before an export with two WAD2 archives the work archive takes the textures the map uses and
// worldspawn names it; the exported map carries that name.
TEST(MapSourceExport, WorkArchiveNamedInTheMap)
{
    testsupport::TempDir dir;
    TTextureList textures(nullptr);
    textures.LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    textures.LoadWad(testsupport::fixture("wad/fence.wad").string());
    TQMap map;
    // The room uses three texture names, and the work archive must then hold all of them.
    map.NewMap("cr8_czg_1", "cr8_czg_2", "{trigger");
    // PrepareWad writes the work archive into the temporary folder. The exported worldspawn must
    // then name it in its wad key.
    map.PrepareWad(textures, false, nullptr, dir.path());
    const std::string file = (dir / "level.map").string();
    map.ExportMap(file, false, TMapSourceGame{"Quake", false, &textures});
    const auto parsed = ParseSource(testsupport::readText(file));
    std::string wad;
    for (const auto& kv : parsed[0].attributes)
        if (kv.first == "wad")
            wad = kv.second;
    ASSERT_FALSE(wad.empty());
    // Only the file name is checked. The archive at that path is then opened and must hold each
    // map texture.
    EXPECT_EQ(fs::path(wad).filename(), "vantormain.wad");
    TQWadFile archive(wad);
    for (const char* name : {"cr8_czg_1", "cr8_czg_2", "{trigger"})
        EXPECT_TRUE(archive.Contains(name)) << name;
    // Preparing the archive and exporting leave the map unmodified.
    EXPECT_FALSE(map.Modified());
}

TEST(PointFile, PointsLinesAndDamage)
{
    testsupport::TempDir dir;
    TQMap map;
    map.SetFileName((dir / "level.vantor").string());
    // There is no point or line file beside level.vantor, so nothing is loaded.
    map.LoadPointFile();
    EXPECT_FALSE(map.HasPointFile());

    // A .lin file of three points with carriage returns; -5.5 0 1e2 reads as z 100.
    testsupport::writeText(dir / "level.lin", "0 0 0\r\n10 20 30\r\n-5.5 0 1e2\r\n");
    map.LoadPointFile();
    ASSERT_EQ(map.PointFilePoints().Count(), 3);
    EXPECT_TRUE(map.PointFileIsLine());
    EXPECT_DOUBLE_EQ(VertexPosition(map.PointFilePoints().GetVertex(2)).z, 100);

    // With both present the points file wins.
    testsupport::writeText(dir / "level.pts", "1 2 3\n");
    map.LoadPointFile();
    // The .pts file holds one point and is not a line.
    ASSERT_EQ(map.PointFilePoints().Count(), 1);
    EXPECT_FALSE(map.PointFileIsLine());

    testsupport::writeText(dir / "level.pts", "1 2 3\nrubbish\n");
    // A line that is no point throws, and the points loaded before are dropped.
    EXPECT_THROW(map.LoadPointFile(), Exception);
    EXPECT_FALSE(map.HasPointFile());
}

} // namespace

// A brush of more faces than the compilers take, and origins that are no numbers or lie outside
// the world: each is named with its line in the import's message, not passed over in silence.
TEST(MapSourceImport, LeftOutBrushesAndOriginsNotTakenAreNamed)
{
    testsupport::TempDir dir;
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    // A prism of 128 sides with a top and a bottom: 130 faces (line 3 opens it).
    for (int i = 0; i < 128; ++i) {
        // Points lie on a circle of radius 512. The second point steps along the tangent (-sin a,
        // cos a) and the third rises 1 in z, so each face is a vertical side.
        const double a = 2 * 3.14159265358979 * i / 128, x = 512 * std::cos(a), y = 512 * std::sin(a);
        text += "( " + FloatToStr(x) + " " + FloatToStr(y) + " 0 ) ( " + FloatToStr(x - std::sin(a)) + " " +
                FloatToStr(y + std::cos(a)) + " 0 ) ( " + FloatToStr(x) + " " + FloatToStr(y) + " 1 ) t 0 0 0 1 1\n";
    }
    text += "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) t 0 0 0 1 1\n}\n}\n";
    // The first light's "{" follows three opening lines, 130 faces and two closing braces: 3 + 130
    // + 3 = 136. Each origin line sits two lines after its entity's "{", so at 138 and 142.
    const int entityLine = 3 + 130 + 3; // "{" of the first point entity
    text += "{\n\"classname\" \"light\"\n\"origin\" \"abc 16 32\"\n}\n"
            "{\n\"classname\" \"light\"\n\"origin\" \"1e300 0 0\"\n}\n"
            "{\n\"classname\" \"light\"\n\"origin\" \"16 32 48\"\n}\n";
    testsupport::writeText(dir / "many.map", text);
    plat::ScriptedPrompts prompts;
    TQMap map;
    map.ImportMap((dir / "many.map").string(), &prompts);
    ASSERT_EQ(map.EntityCount(), 4);
    EXPECT_EQ(map.GetEntity(0)->BrushCount(), 0);
    // abc reads 0 and keeps 16 32. 1e300 is out of range and leaves the origin at 0 0 0. The third
    // origin is taken as written.
    const TVec3 expected[3] = {{0, 16, 32}, {0, 0, 0}, {16, 32, 48}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map.GetEntity(i + 1)->Origin().x, expected[i].x) << i;
        EXPECT_EQ(map.GetEntity(i + 1)->Origin().y, expected[i].y) << i;
        EXPECT_EQ(map.GetEntity(i + 1)->Origin().z, expected[i].z) << i;
    }
    // Both warnings come in one prompt, the dropped brush first.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "Warning: 1 bad brushes found and ignored on import\nline 3: more than 128 faces\n"
              "Warning: values not taken as written on import:\n"
              "line " + std::to_string(entityLine + 2) +
                  ": the origin \"abc 16 32\" is not three numbers from -4096 to 4096 (what is not reads 0)\n"
              "line " + std::to_string(entityLine + 6) +
                  ": the origin \"1e300 0 0\" is not three numbers from -4096 to 4096 (what is not reads 0)");
}

// Map source needs a texture name on every face: a face without one would be a line no compiler
// reads. The export stops, naming the brush and its owner, and the file on disk stays as it was;
// a negative brush without a texture would give its faces to what it cuts and is refused too.
TEST(MapSourceExport, AFaceWithoutATextureStopsTheExportNamingTheBrush)
{
    testsupport::TempDir dir;
    const std::string out = (dir / "room.map").string();
    const TMapSourceGame game{"Quake", false, nullptr};
    // Runs once with a positive and once with a negative textureless brush, each on a fresh map.
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "positive");
        TQMap map;
        map.NewMap("sky1", "floor1", "wall1");
        TQGroup* room = map.GetGroup(0);
        // A copy of the room's first brush, stripped of textures, made a 64-unit box and raised to
        // z 64 when positive.
        TQBrush* bare = CopyBrush(*room->GetBrush(0));
        bare->SetName("bare");
        bare->SetAllTextures("");
        bare->SetScale({64, 64, 64});
        bare->SetOrigin({0, 0, negative ? 0.0 : 64.0});
        bare->SetNegative(negative);
        room->AddBrush(bare);
        testsupport::writeText(out, "old");
        // Removed so that a backup made by the failed export would show.
        fs::remove(dir / "room.~ma");
        try {
            map.ExportMap(out, false, game);
            ADD_FAILURE() << "exported";
        } catch (const Exception& e) {
            const std::string what = e.what();
            // The positive case must name the brush and its group; the negative case only the
            // group and the missing texture.
            if (!negative)
                EXPECT_NE(what.find("The brush \"bare\" in \"start room\" has a face without a texture"),
                          std::string::npos)
                    << what;
            else
                EXPECT_NE(what.find("in \"start room\" has a face without a texture"), std::string::npos) << what;
        }
        EXPECT_EQ(testsupport::readText(out), "old");
        EXPECT_FALSE(fs::exists(dir / "room.~ma"));
        EXPECT_NE(map.MapFileName(), out) << "a map not written is not the map's own";
        // Given a texture, it exports.
        bare->SetAllTextures("wall1");
        EXPECT_TRUE(map.ExportMap(out, false, game));
        EXPECT_EQ(map.MapFileName(), out);
    }
}
