// The mesh buffer: growth steps, unique vertices, the registered formats and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "orvik/mesh/core/Mesh3DS.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "orvik/foundation/core/Progress.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// Copies the characters byte for byte into a memory stream.
TMemoryStream textStream(const std::string& s)
{
    return TMemoryStream(std::vector<std::uint8_t>(s.begin(), s.end()));
}

// Returns the message of an EImpExpError or "(no error)"; any other exception passes through to
// the test.
std::string errorOf(TImpExpFormat& format, const std::string& text)
{
    TMemoryStream s = textStream(text);
    try {
        format.ImportFromStream(s);
    } catch (const EImpExpError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// Capacity grows in fixed steps once the count reaches it: vertices by 1000, so 999 needs 1000 and
// 1000 needs 2000. The cases run in order on one filer, so the rows 10 and 0 show that the 2000
// reached at 1001 is kept.
TEST(MeshFiler, CountsGrowCapacityInStepsAndNeverShrink)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    struct Case {
        int n, vertexCap;
    } cases[] = {{999, 1000}, {1000, 2000}, {1001, 2000}, {10, 2000}, {0, 2000}};
    for (const Case& c : cases) {
        f.SetVertexCount(c.n);
        EXPECT_EQ(f.VertexCount(), c.n);
        EXPECT_EQ(f.VertexCapacity(), c.vertexCap) << c.n;
    }
    // Objects grow in steps of 100, triangles in steps of 1000, by the same rule.
    f.SetObjectCount(99);
    EXPECT_EQ(f.ObjectCapacity(), 100);
    f.SetObjectCount(100);
    EXPECT_EQ(f.ObjectCapacity(), 200);
    f.SetTriangleCount(1);
    EXPECT_EQ(f.TriangleCapacity(), 1000);

    // Entries survive a growth.
    f.Clear();
    // 1500 triangles pass the first capacity of 1000, so both ends are checked after the copy into
    // the larger storage. AddTriangle takes corners without checking them against the vertices,
    // which are absent here.
    for (int i = 0; i < 1500; ++i)
        f.AddTriangle(i, i + 1, i + 2);
    EXPECT_EQ(f.TriangleCapacity(), 2000);
    EXPECT_EQ(f.Triangle(0), (TMeshTriangle{{0, 1, 2}}));
    EXPECT_EQ(f.Triangle(1499), (TMeshTriangle{{1499, 1500, 1501}}));
    // Clear keeps the storage.
    f.Clear();
    EXPECT_EQ(f.TriangleCount(), 0);
    EXPECT_EQ(f.TriangleCapacity(), 2000);
    // Triangle checks the index against the count, not the capacity, so index 0 of an empty but
    // allocated list is refused.
    EXPECT_THROW(f.Triangle(0), EListError);
}

// AddVertexUnique returns the index of a vertex within the tolerance, or appends and returns the
// new index. Offsets of 0.0005 merge with vertex 0, while 0.002 in one coordinate gives new
// vertices 2 and 3.
TEST(MeshFiler, AddVertexUniqueMergesWithinAThousandth)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    EXPECT_EQ(f.AddVertex(1, 2, 3), 0);
    EXPECT_EQ(f.AddVertex(5, 5, 5), 1);
    // AddVertex sets the fourth coordinate w to 1.
    EXPECT_EQ(f.Position(0).w, 1.0f);
    EXPECT_EQ(f.AddVertexUnique(1.0005, 2, 3), 0);
    EXPECT_EQ(f.AddVertexUnique(1, 2, 2.9995), 0);
    EXPECT_EQ(f.AddVertexUnique(1.002, 2, 3), 2);
    EXPECT_EQ(f.AddVertexUnique(1, 2.002, 3), 3);
    // The first match wins even when a later vertex is nearer.
    EXPECT_EQ(f.AddVertexUnique(1.0011, 2, 3), 2);
    EXPECT_EQ(f.VertexCount(), 4);
}

// The index by position finds what a search through every vertex finds: near cell sides,
// at negative and large coordinates, after positions are changed or the count cut back.
TEST(MeshFiler, AddVertexUniqueFindsWhatASearchOfEveryVertexFinds)
{
    // reference is a plain search of every vertex. It gives the first match or, failing one,
    // VertexCount, which is the index a new vertex would receive. Positions are read through the
    // const reference seen.
    TMeshFiler f{TMeshFiler::NoFormats{}};
    const TMeshFiler& seen = f;
    auto reference = [&](const TVector4& p) {
        for (int i = 0; i < f.VertexCount(); ++i)
            if (VectorsMatch(seen.Position(i), p))
                return i;
        return f.VertexCount();
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 7);
    // Bases sit on and near cell sides (1/64), below zero, and far out. The offsets (k - 3.5) *
    // 0.0004 for k = 0..7 run from -0.0014 to 0.0014, so neighbouring points fall both inside and
    // outside the thousandth. z takes a base only.
    const double bases[] = {0, 1.0 / 64, -1.0 / 64, 3.0, -2.5, 12345.671875, -0.0005, 1e6};
    for (int round = 0; round < 4000; ++round) {
        TVector4 p;
        MakeVector(p, bases[pick(rng)] + (pick(rng) - 3.5) * 0.0004, bases[pick(rng)] + (pick(rng) - 3.5) * 0.0004,
                   bases[pick(rng)]);
        const int expected = reference(p);
        ASSERT_EQ(f.AddVertexUnique(p), expected) << round;
        // A query 0.0005 from the new place must return 3, so SetPosition has to move the vertex
        // within the index as well.
        if (round == 1500) {
            // Moved through the buffer's own setter: the index must not remember the old place.
            TVector4 moved;
            MakeVector(moved, 77, 77, 77);
            f.SetPosition(3, moved);
            ASSERT_EQ(f.AddVertexUnique(77.0005, 77, 77), 3);
        }
        // Halving the count must drop the removed vertices from the index; the vertex added next
        // reuses the freed index range.
        if (round == 2500) {
            f.SetVertexCount(f.VertexCount() / 2);
            f.AddVertex(99, 99, 99);
        }
    }
    // Positions that are not numbers never match, also not each other.
    const int nan = f.AddVertexUnique(std::nan(""), 0, 0);
    EXPECT_EQ(f.AddVertexUnique(std::nan(""), 0, 0), nan + 1);
    const int inf = f.AddVertexUnique(INFINITY, 0, 0);
    EXPECT_EQ(f.AddVertexUnique(INFINITY, 0, 0), inf + 1);
}

// Names keep their first 16 characters: "a_name_of_twenty_chars" becomes "a_name_of_twenty", and
// shorter names stay whole.
TEST(MeshFiler, ObjectNamesAreCutToSixteenCharacters)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    f.SetObjectCount(2);
    f.SetObjectName(0, "a_name_of_twenty_chars");
    f.SetObjectName(1, "short");
    EXPECT_EQ(f.ObjectName(0), "a_name_of_twenty");
    EXPECT_EQ(f.ObjectName(1), "short");
}

// CheckTriangles throws EImpExpError for a corner at or past VertexCount (3 of 3 vertices) and for
// a negative corner.
TEST(MeshFiler, CheckTrianglesRefusesCornersOutsideTheVertices)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    f.AddVertex(0, 0, 0);
    f.AddVertex(1, 0, 0);
    f.AddVertex(0, 1, 0);
    f.AddTriangle(0, 1, 2);
    EXPECT_NO_THROW(f.CheckTriangles());
    f.AddTriangle(0, 3, 1);
    EXPECT_THROW(f.CheckTriangles(), EImpExpError);
    f.SetTriangle(1, -1, 0, 1);
    EXPECT_THROW(f.CheckTriangles(), EImpExpError);
}

// Instance returns one shared filer that holds five formats in a fixed order. Only index 1 (3ds)
// cannot export, so ExportFilter lists the other four in the same order. FindFormat matches "LWO"
// to the extension "lwo". After ReleaseInstance nothing is held, and the next Instance call builds
// a new filer with all five formats.
TEST(MeshFiler, InstanceHasTheFiveFormatsInOrder)
{
    TMeshFiler& f = TMeshFiler::Instance();
    EXPECT_EQ(&f, &TMeshFiler::Instance());
    ASSERT_EQ(f.FormatCount(), 5);
    const char* ext[] = {"dxf", "3ds", "lwo", "hrc", "cad"};
    const char* desc[] = {"AutoCAD", "3D Studio", "LightWave", "Softimage 4D", "Breeze Designer"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.Formats(i)->Extension(), ext[i]);
        EXPECT_EQ(f.Formats(i)->Description(), desc[i]);
        EXPECT_TRUE(f.Formats(i)->CanImport());
        EXPECT_EQ(f.Formats(i)->CanExport(), i != 1);
    }
    EXPECT_EQ(f.ExportFilter(),
              "AutoCAD (*.dxf)|*.dxf|LightWave (*.lwo)|*.lwo|Softimage 4D (*.hrc)|*.hrc|"
              "Breeze Designer (*.cad)|*.cad");
    int index = -1;
    ASSERT_TRUE(f.FindFormat("LWO", index));
    EXPECT_NE(dynamic_cast<TLWOFormat*>(f.Formats(index)), nullptr);

    TMeshFiler::ReleaseInstance();
    EXPECT_EQ(AccessInstance<TMeshFiler>(0), nullptr);
    EXPECT_EQ(TMeshFiler::Instance().FormatCount(), 5);
}

TEST(MeshFiler, ByteOrderRoutines)
{
    // SwapLong reverses the four bytes, including those of a negative value.
    EXPECT_EQ(SwapLong(0x01020304), 0x04030201);
    EXPECT_EQ(SwapLong(std::int32_t(0xFF000000u)), 0x000000FF);
    // 1.0f is 3F 80 00 00; stored reversed it reads as 00 00 80 3F.
    EXPECT_EQ(SwapFloat(0x0000803Fu), 1.0f);
}

// Each 3DFACE repeats its third corner as the fourth, giving one triangle, and the three corners
// merge to 3 vertices. 39999 faces are accepted, but a 40000th is refused with this message.
TEST(MeshFiler, ImportLimitIs39999Triangles)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    auto* dxf = new TDXFFormat(f);
    // The same three corners over and over: the triangle limit without the vertex limit.
    std::string fan = "0\nSECTION\n2\nENTITIES\n";
    const std::string face = "0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
                             "13\n0\n23\n1\n33\n0\n";
    for (int i = 0; i < 39999; ++i)
        fan += face;
    {
        TMemoryStream s = textStream(fan + "0\nEOF\n");
        dxf->ImportFromStream(s);
        EXPECT_EQ(f.TriangleCount(), 39999);
        EXPECT_EQ(f.VertexCount(), 3);
    }
    EXPECT_EQ(errorOf(*dxf, fan + face + "0\nEOF\n"), "Import is limited to 40000 triangles");
    EXPECT_EQ(Progressor().Running(), false);
}
