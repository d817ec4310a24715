// The mesh buffer: growth steps, unique vertices, the registered formats and the limits.
#include <gtest/gtest.h>

#include <cstring>

#include "orvik/mesh/core/Mesh3DS.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "orvik/foundation/core/Progress.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

TMemoryStream textStream(const std::string& s)
{
    return TMemoryStream(std::vector<std::uint8_t>(s.begin(), s.end()));
}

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
    f.SetObjectCount(99);
    EXPECT_EQ(f.ObjectCapacity(), 100);
    f.SetObjectCount(100);
    EXPECT_EQ(f.ObjectCapacity(), 200);
    f.SetTriangleCount(1);
    EXPECT_EQ(f.TriangleCapacity(), 1000);

    // Entries survive a growth.
    f.Clear();
    for (int i = 0; i < 1500; ++i)
        f.AddTriangle(i, i + 1, i + 2);
    EXPECT_EQ(f.TriangleCapacity(), 2000);
    EXPECT_EQ(f.Triangle(0), (TMeshTriangle{{0, 1, 2}}));
    EXPECT_EQ(f.Triangle(1499), (TMeshTriangle{{1499, 1500, 1501}}));
    // Clear keeps the storage.
    f.Clear();
    EXPECT_EQ(f.TriangleCount(), 0);
    EXPECT_EQ(f.TriangleCapacity(), 2000);
    EXPECT_THROW(f.Triangle(0), EListError);
}

TEST(MeshFiler, AddVertexUniqueMergesWithinAThousandth)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    EXPECT_EQ(f.AddVertex(1, 2, 3), 0);
    EXPECT_EQ(f.AddVertex(5, 5, 5), 1);
    EXPECT_EQ(f.Position(0).w, 1.0f);
    EXPECT_EQ(f.AddVertexUnique(1.0005, 2, 3), 0);
    EXPECT_EQ(f.AddVertexUnique(1, 2, 2.9995), 0);
    EXPECT_EQ(f.AddVertexUnique(1.002, 2, 3), 2);
    EXPECT_EQ(f.AddVertexUnique(1, 2.002, 3), 3);
    // The first match wins even when a later vertex is nearer.
    EXPECT_EQ(f.AddVertexUnique(1.0011, 2, 3), 2);
    EXPECT_EQ(f.VertexCount(), 4);
}

TEST(MeshFiler, ObjectNamesAreCutToSixteenCharacters)
{
    TMeshFiler f{TMeshFiler::NoFormats{}};
    f.SetObjectCount(2);
    f.SetObjectName(0, "a_name_of_twenty_chars");
    f.SetObjectName(1, "short");
    EXPECT_EQ(f.ObjectName(0), "a_name_of_twenty");
    EXPECT_EQ(f.ObjectName(1), "short");
}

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
    EXPECT_EQ(SwapLong(0x01020304), 0x04030201);
    EXPECT_EQ(SwapLong(std::int32_t(0xFF000000u)), 0x000000FF);
    // 1.0f is 3F 80 00 00; stored reversed it reads as 00 00 80 3F.
    EXPECT_EQ(SwapFloat(0x0000803Fu), 1.0f);
}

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
