// Mesh files of other programs opened as a model with one frame named "skin".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/formats/tests/formats_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using namespace formats_test;

namespace {

std::vector<std::uint8_t> text(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// A DXF entity section: 3DFACEs with four corners (a triangle repeats its third corner).
std::string dxf(const std::vector<std::array<std::array<double, 3>, 4>>& faces, bool withLine = false)
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    for (const auto& f : faces) {
        s += "0\n3DFACE\n8\nL\n";
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                s += std::to_string(10 * (a + 1) + k) + "\n" + std::to_string(f[std::size_t(k)][std::size_t(a)]) + "\n";
    }
    if (withLine)
        s += "0\nLINE\n8\nL\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

TEST(FormatsMesh, OneTriangleBecomesAOneFrameModel)
{
    TTestFiler f;
    f.importBytes("dxf", text(dxf({{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 2, 0}}}})));
    TMDL& m = f.model;
    EXPECT_TRUE(f.modified);
    ASSERT_EQ(m.Frames->SceneCount(), 1);
    ASSERT_EQ(m.Frames->FrameCount, 1);
    EXPECT_EQ(m.Frames->Frames(0)->GetName(), "skin");
    EXPECT_EQ(m.Frames->VertexCount(), 3);
    ASSERT_EQ(m.Triangles->Count(), 1);
    const TMDLTriangle& t = m.Triangles->Items(0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(t.SkinVertices[k], t.Vertices[k]);
    EXPECT_EQ(t.BackSkin + t.Selected + t.Hidden, 0);
    // The corners as the mesh format read them (it maps the file's axes to the model's).
    const TMeshFiler& mesh = TMeshFiler::Instance();
    ASSERT_EQ(mesh.VertexCount(), 3);
    for (int v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(m.Frames->Frames(0)->Vertex(v).x, mesh.Position(v).x);
        EXPECT_FLOAT_EQ(m.Frames->Frames(0)->Vertex(v).y, mesh.Position(v).y);
        EXPECT_FLOAT_EQ(m.Frames->Frames(0)->Vertex(v).z, mesh.Position(v).z);
    }
    EXPECT_FLOAT_EQ(m.Frames->ModelMax.x + m.Frames->ModelMax.y + m.Frames->ModelMax.z, 6);
    EXPECT_EQ(m.SkinVertices->Count(), 3);
    EXPECT_GE(m.Skins->SkinCount, 1);
    ASSERT_EQ(m.Objects->Count(), 2);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(m.Frames->VertexInfo(v).Owner, 1u);
    EXPECT_EQ(m.Frames->Frames(0)->MeshCount(), 2);
}

TEST(FormatsMesh, NoTrianglesLeavesTheEmptiedModel)
{
    TTestFiler f;
    buildModel(f.model, {"a1", "a2"});
    f.modified = false;
    try {
        f.importBytes("dxf", text(dxf({}, true)));
        FAIL();
    } catch (const EMDLError& e) {
        EXPECT_STREQ(e.what(), "No triangles found in file");
    }
    EXPECT_FALSE(f.modified);
    ASSERT_EQ(f.model.Frames->FrameCount, 1);
    EXPECT_EQ(f.model.Frames->Frames(0)->GetName(), "skin");
    EXPECT_EQ(f.model.Skins->SkinCount, 1);
    EXPECT_EQ(f.model.Objects->Count(), 1);
    EXPECT_EQ(f.model.Triangles->Count(), 0);

    // The mesh format's own refusal passes through; mesh formats never write.
    EXPECT_THROW(f.importBytes("dxf", text("0\n3DFACE\n10\n1.5x\n0\nEOF\n")), orvik::Exception);
    EXPECT_THROW(f.exportBytes("lwo"), EImpExpError);
}

// A frame of a real model written through each mesh format that writes and read back into
// another frame lands vertex for vertex on the frame it came from, whatever order the
// format numbers its vertices in.
TEST(FormatsMesh, FrameRoundTripsThroughEveryWritingMeshFormat)
{
    testsupport::TempDir dir;
    for (const char* ext : {"cad", "dxf", "hrc", "lwo"}) {
        SCOPED_TRACE(ext);
        TTestFiler f;
        f.importBytes("md2", testsupport::readBytes(testsupport::fixture("md2/faerie.md2")),
                      (dir / "faerie").string());
        TMDLFrameList& frames = *f.model.Frames;
        ASSERT_GT(frames.FrameCount, 1);
        const std::string file = (dir / (std::string("frame0.") + ext)).string();
        frames.Frames(0)->ExportMesh(file);
        TMDLFrame& target = *frames.Frames(1);
        ASSERT_TRUE(target.ImportMesh(file));
        const TMDLFrame& source = *frames.Frames(0);
        float worst = 0;
        int worstAt = -1;
        for (int v = 0; v < frames.ModelVertexCount(); ++v) {
            const float d = std::max({std::fabs(target.Vertex(v).x - source.Vertex(v).x),
                                      std::fabs(target.Vertex(v).y - source.Vertex(v).y),
                                      std::fabs(target.Vertex(v).z - source.Vertex(v).z)});
            if (d > worst)
                worst = d, worstAt = v;
        }
        EXPECT_LT(worst, 0.01f) << "vertex " << worstAt;
    }
}

TEST(FormatsMesh, CoordinatesThatAreNoFiniteNumberAreRefused)
{
    // Numbers beyond a float's range (binary formats may also hold NaN) once reached the skin
    // layout, whose sizes they turned into nonsense.
    const std::string good = dxf({{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 2, 0}}}});
    const std::string corner = "\n21\n" + std::to_string(0.0) + "\n";
    ASSERT_NE(good.find(corner), std::string::npos);
    for (const char* value : {"3.5e38", "-1e40", "1e300"}) {
        SCOPED_TRACE(value);
        std::string bad = good;
        bad.replace(bad.find(corner), corner.size(), std::string("\n21\n") + value + "\n");
        TTestFiler f;
        try {
            f.importBytes("dxf", text(bad));
            FAIL();
        } catch (const EMDLError& e) {
            EXPECT_STREQ(e.what(), "Vertex 1 has a coordinate that is not a finite number");
        }
        EXPECT_FALSE(f.modified);
        EXPECT_EQ(f.model.Triangles->Count(), 0);
    }
}
