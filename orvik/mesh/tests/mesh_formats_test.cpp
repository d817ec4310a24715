// The five mesh formats against real files and hand-made ones. Expected values of the
// fixtures come from a separate parse of each file's layout (chunk walk, group list),
// worked out by hand from the format definitions, not from this reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "orvik/mesh/core/Mesh3DS.h"
#include "orvik/mesh/core/MeshCAD.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshHRC.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "orvik/foundation/core/Progress.h"
#include "orvik/foundation/core/ScriptScan.h"
#include "platform/core/bytes.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// Copies the characters byte for byte into a memory stream.
TMemoryStream textStream(const std::string& s) { return TMemoryStream(std::vector<std::uint8_t>(s.begin(), s.end())); }

// Reads back all the stream's bytes as text, whatever its current position.
std::string textOf(const TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

// Bundles a filer with no registered formats and one format of type F bound to it. Tests drive the
// format directly through the helpers below. error catches any std::exception, not only
// EImpExpError.
template <class F>
struct Fixture {
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    F* format = new F(filer);

    void importFile(const std::string& relative)
    {
        TMemoryStream s(testsupport::readBytes(testsupport::fixture(relative)));
        format->ImportFromStream(s);
    }
    void importText(const std::string& text)
    {
        TMemoryStream s = textStream(text);
        format->ImportFromStream(s);
    }
    std::string error(const std::string& text)
    {
        try {
            importText(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    TMemoryStream exportMesh()
    {
        TMemoryStream s;
        format->ExportToStream(s);
        // Rewound, so the returned stream can be passed straight to ImportFromStream and read from
        // its first byte.
        s.SetPosition(0);
        return s;
    }
};

// Compares the three coordinates one by one; w is not checked.
void expectPosition(const TMeshFiler& f, int i, double x, double y, double z, double tol = 1e-5)
{
    EXPECT_NEAR(f.Position(i).x, x, tol) << "vertex " << i;
    EXPECT_NEAR(f.Position(i).y, y, tol) << "vertex " << i;
    EXPECT_NEAR(f.Position(i).z, z, tol) << "vertex " << i;
}

TMeshTriangle tri(int a, int b, int c) { return TMeshTriangle{{a, b, c}}; }

// A small mesh: a pyramid of five vertices and six triangles with awkward values.
void fillPyramid(TMeshFiler& f)
{
    // Cleared first, so a filer that already holds a mesh ends up with exactly the pyramid.
    f.Clear();
    f.MeshName = "pyramid";
    f.AddVertex(0, 0, 0);
    f.AddVertex(10.5, 0, 0);
    f.AddVertex(10.5, -7.25, 0);
    // Vertex 3 has z = 0.125, so the base is not flat; vertex 4 is the apex and the last two
    // triangles close the base.
    f.AddVertex(0, -7.25, 0.125);
    f.AddVertex(5.5, -3.5, 12);
    const int t[6][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 2, 1}, {0, 3, 2}};
    for (auto& c : t)
        f.AddTriangle(c[0], c[1], c[2]);
}

// Vertex and triangle counts must be equal, and ASSERT stops here if not. Positions must agree
// within tol, and triangles must match exactly and in the same order.
void expectSameMesh(const TMeshFiler& a, const TMeshFiler& b, double tol)
{
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    ASSERT_EQ(a.TriangleCount(), b.TriangleCount());
    for (int i = 0; i < a.VertexCount(); ++i)
        expectPosition(b, i, a.Position(i).x, a.Position(i).y, a.Position(i).z, tol);
    for (int i = 0; i < a.TriangleCount(); ++i)
        EXPECT_EQ(a.Triangle(i), b.Triangle(i)) << "triangle " << i;
}

} // namespace

// ---- 3DS

TEST(Mesh3DS, RealFilesGiveTheirPointsAndReversedFaces)
{
    // first is the first triangle in the buffer, whose corners come in reverse order of the file's
    // face.
    struct Case {
        const char* file;
        int vertices, triangles;
        TMeshTriangle first;
    } cases[] = {
        {"mesh/3ds/RotatingCube.3DS", 26, 12, tri(3, 2, 0)},
        {"mesh/3ds/cubes_with_alpha.3DS", 130, 60, tri(3, 2, 0)},
        {"mesh/3ds/fels.3ds", 386, 768, tri(183, 182, 64)},
        {"mesh/3ds/test1.3ds", 288, 108, tri(3, 0, 2)},
    };
    for (const Case& c : cases) {
        Fixture<T3DSFormat> fx;
        fx.importFile(c.file);
        EXPECT_EQ(fx.filer.VertexCount(), c.vertices) << c.file;
        EXPECT_EQ(fx.filer.TriangleCount(), c.triangles) << c.file;
        EXPECT_EQ(fx.filer.Triangle(0), c.first) << c.file;
    }
}

TEST(Mesh3DS, LaterObjectsIndexTheirOwnPoints)
{
    // Five cubes of 26 points and 12 faces each; the second cube's first face (0, 2, 3)
    // becomes (3, 2, 0) plus 26, and its first point comes after the first cube's 26.
    Fixture<T3DSFormat> fx;
    fx.importFile("mesh/3ds/cubes_with_alpha.3DS");
    // The second cube's face (0, 2, 3) reversed is (3, 2, 0); adding the first cube's 26 points
    // gives (29, 28, 26).
    EXPECT_EQ(fx.filer.Triangle(12), tri(29, 28, 26));
    expectPosition(fx.filer, 0, -1.189544677734375, 564.3858642578125, -13.579376220703125, 1e-3);
    expectPosition(fx.filer, 26, -425.481689453125, -55.10088348388672, -112.48524475097656, 1e-3);
}

namespace {
// 3DS chunks built by hand: id, length counting the header, then the body.
std::vector<std::uint8_t> chunk(std::uint16_t id, const std::vector<std::uint8_t>& body)
{
    // The 6-byte header is a 16-bit id and a 32-bit length, both little-endian; a 4-byte body
    // gives a length of 10.
    plat::ByteWriter w;
    w.u16le(id);
    w.u32le(std::uint32_t(body.size() + 6));
    w.bytes(body);
    return w.take();
}
std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A 0x4110 chunk holding a 16-bit point count followed by three little-endian floats per point: 2
// + 12n bytes.
std::vector<std::uint8_t> points(std::initializer_list<std::array<float, 3>> pts)
{
    plat::ByteWriter w;
    w.u16le(std::uint16_t(pts.size()));
    for (const auto& p : pts)
        for (float v : p)
            w.f32le(v);
    return chunk(0x4110, w.take());
}
// A 0x4120 chunk: a 16-bit face count, then three 16-bit corners and a 16-bit flag word (always 7
// here) per face, then any sub chunks.
std::vector<std::uint8_t> faces(std::initializer_list<std::array<std::uint16_t, 3>> fs, std::vector<std::uint8_t> sub = {})
{
    plat::ByteWriter w;
    w.u16le(std::uint16_t(fs.size()));
    for (const auto& f : fs) {
        for (std::uint16_t v : f)
            w.u16le(v);
        w.u16le(7);
    }
    w.bytes(sub);
    return chunk(0x4120, w.take());
}
std::vector<std::uint8_t> object(const std::vector<std::uint8_t>& mesh)
{
    // An object is a 0x4000 chunk: the zero-ended name "box", then a 0x4100 chunk holding the mesh
    // chunks.
    return chunk(0x4000, cat({{'b', 'o', 'x', 0}, chunk(0x4100, mesh)}));
}
std::vector<std::uint8_t> file3ds(const std::vector<std::uint8_t>& edit)
{
    // The outer 0x4D4D chunk holds a leading 0x0002 chunk, the 0x3D3D chunk with the given
    // contents and a trailing 0xB000 chunk with one nested chunk, which the reader has to pass
    // over.
    return chunk(0x4D4D, cat({chunk(0x0002, {3, 0, 0, 0}), chunk(0x3D3D, edit), chunk(0xB000, chunk(0xB002, {1, 2}))}));
}
} // namespace

TEST(Mesh3DS, HandMadeObjectsAndSkippedChunks)
{
    Fixture<T3DSFormat> fx;
    // The 0x3D3E chunk, the 48-byte 0x4160 chunk and the 0x4130 sub chunk after the face list are
    // all skipped.
    const auto bytes = file3ds(cat({
        chunk(0x3D3E, {3, 0, 0, 0}),
        object(cat({points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), chunk(0x4160, std::vector<std::uint8_t>(48, 0)),
                    faces({{0, 1, 2}}, chunk(0x4130, {'m', 0, 0, 0}))})),
        // An object without faces contributes nothing.
        object(points({{9, 9, 9}})),
        object(cat({points({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6}}), faces({{0, 1, 2}, {1, 3, 2}})})),
    }));
    TMemoryStream s(bytes);
    fx.format->ImportFromStream(s);
    // 7 = 3 + 4: the faceless object's point is not kept.
    ASSERT_EQ(fx.filer.VertexCount(), 7);
    ASSERT_EQ(fx.filer.TriangleCount(), 3);
    // The third object's faces (0, 1, 2) and (1, 3, 2), reversed and moved past the first object's
    // 3 points, become (5, 4, 3) and (5, 6, 4).
    EXPECT_EQ(fx.filer.Triangle(0), tri(2, 1, 0));
    EXPECT_EQ(fx.filer.Triangle(1), tri(5, 4, 3));
    EXPECT_EQ(fx.filer.Triangle(2), tri(5, 6, 4));
    expectPosition(fx.filer, 3, 5, 5, 5);
    EXPECT_EQ(fx.filer.Position(6).w, 1.0f);
}

TEST(Mesh3DS, FirstChunkWithoutSubChunksGivesAnEmptyMesh)
{
    Fixture<T3DSFormat> fx;
    // This triangle is there to show that a successful import clears what was in the buffer.
    fx.filer.AddTriangle(0, 0, 0);
    TMemoryStream s(chunk(0x0002, {3, 0, 0, 0}));
    fx.format->ImportFromStream(s);
    EXPECT_EQ(fx.filer.TriangleCount(), 0);
    fx.importFile("mesh/invalid/empty.3ds");
    EXPECT_EQ(fx.filer.TriangleCount(), 0);
}

TEST(Mesh3DS, RefusesShortFaceListsTooManyFacesAndBadPoints)
{
    Fixture<T3DSFormat> fx;
    // Only EImpExpError is caught, so any other exception fails the test.
    auto run = [&](const std::vector<std::uint8_t>& b) -> std::string {
        TMemoryStream s(b);
        try {
            fx.format->ImportFromStream(s);
        } catch (const EImpExpError& e) {
            return e.what();
        }
        return "(no error)";
    };
    // Face list claiming 2 faces but holding 1.
    plat::ByteWriter w;
    // A count of 2 followed by only four 16-bit words (three corners and a flag) is one face, so
    // reading the second runs out of data.
    w.u16le(2);
    for (int v : {0, 1, 2, 0})
        w.u16le(std::uint16_t(v));
    auto shortFaces = file3ds(object(cat({points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), chunk(0x4120, w.take())})));
    EXPECT_EQ(run(shortFaces), "Unexpected EOF");

    // A count of 40000 with no face data behind it gives the limit message rather than EOF, so the
    // count is checked before any face is read.
    plat::ByteWriter many;
    many.u16le(40000);
    EXPECT_EQ(run(file3ds(object(cat({points({{0, 0, 0}}), chunk(0x4120, many.take())})))),
              "Import is limited to 40000 triangles");

    // A face naming a point the object does not have.
    EXPECT_NE(run(file3ds(object(cat({points({{0, 0, 0}, {1, 0, 0}}), faces({{0, 1, 2}})})))).find("point 2"),
              std::string::npos);

    // A chunk whose length does not cover its own header.
    auto bad = file3ds(cat({chunk(0x3D3E, {}), {0x11, 0x11, 0, 0, 0, 0}}));
    EXPECT_NE(run(bad).find("has a length of 0"), std::string::npos);
    EXPECT_FALSE(Progressor().Running());
}

// ---- LWO

TEST(MeshLWO, SphereFixtureWithTrianglesAndQuads)
{
    // 266 points and 288 polygons of 3 or 4 corners: 528 triangles. Point 0 is
    // (0, -2.1, -0.05) in the file; polygon 24 is the first quad (1, 25, 26, 2).
    Fixture<TLWOFormat> fx;
    fx.importFile("mesh/lwo/sphere_with_mat_gloss_10pc.lwo");
    // 288 polygons giving 528 triangles means 240 quads and 48 triangles: t + q = 288 and t + 2q =
    // 528.
    EXPECT_EQ(fx.filer.VertexCount(), 266);
    EXPECT_EQ(fx.filer.TriangleCount(), 528);
    EXPECT_EQ(fx.filer.Triangle(0), tri(0, 1, 2));
    // A quad (a, b, c, d) splits into (a, b, c) and (c, d, a): (1, 25, 26, 2) gives (1, 25, 26)
    // and (26, 2, 1).
    EXPECT_EQ(fx.filer.Triangle(24), tri(1, 25, 26));
    EXPECT_EQ(fx.filer.Triangle(25), tri(26, 2, 1));
    // The file point (X, Y, Z) lands at (Z, -X, Y): (0, -2.1, -0.05) gives (-0.05, 0, -2.1).
    expectPosition(fx.filer, 0, -0.05, 0, -2.1);

    // With MirrorX every triangle's corners are reversed.
    fx.format->MirrorX = true;
    fx.importFile("mesh/lwo/sphere_with_mat_gloss_10pc.lwo");
    EXPECT_EQ(fx.filer.Triangle(0), tri(2, 1, 0));
    EXPECT_EQ(fx.filer.Triangle(24), tri(26, 25, 1));
    EXPECT_EQ(fx.filer.Triangle(25), tri(1, 2, 26));
}

TEST(MeshLWO, RefusesOtherLayoutsAndPolygonsOfOtherSizes)
{
    Fixture<TLWOFormat> fx;
    // Catches only EImpExpError; the same fixture serves each file in turn.
    auto err = [&](const std::string& rel) -> std::string {
        try {
            fx.importFile(rel);
        } catch (const EImpExpError& e) {
            return e.what();
        }
        return "(no error)";
    };
    // The refusal of an LWO2 file names both the layout it reads and the one it found.
    EXPECT_NE(err("mesh/lwo/lwo2_boxuv.lwo").find("LWOB"), std::string::npos);
    EXPECT_NE(err("mesh/lwo/lwo2_boxuv.lwo").find("LWO2"), std::string::npos);
    EXPECT_EQ(err("mesh/invalid/empty.lwo"), "Not a LightWave object file");
    // One polygon of 66 corners.
    EXPECT_EQ(err("mesh/lwo/ConcavePolygon.lwo"), "Only triangles and quads supported in LWO import");
}

namespace {
// FORM, then a big-endian size that counts the 4-byte LWOB tag and the chunks, then LWOB and the
// chunks.
std::vector<std::uint8_t> lwo(const std::vector<std::vector<std::uint8_t>>& chunks)
{
    std::vector<std::uint8_t> body;
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    plat::ByteWriter w;
    w.bytes("FORM", 4);
    w.u32be(std::uint32_t(body.size() + 4));
    w.bytes("LWOB", 4);
    w.bytes(body);
    return w.take();
}
// The size excludes the pad byte; an odd-sized chunk gets one zero byte so the next chunk starts
// on an even offset.
std::vector<std::uint8_t> lwoChunk(const char* id, const std::vector<std::uint8_t>& data)
{
    plat::ByteWriter w;
    w.bytes(id, 4);
    w.u32be(std::uint32_t(data.size()));
    w.bytes(data);
    if (data.size() & 1)
        w.u8(0);
    return w.take();
}
// Point i is (base + i, 2i, 3i), as big-endian floats.
std::vector<std::uint8_t> lwoPoints(int n, float base = 0)
{
    plat::ByteWriter w;
    for (int i = 0; i < n; ++i) {
        w.f32be(base + float(i));
        w.f32be(2 * float(i));
        w.f32be(3 * float(i));
    }
    return lwoChunk("PNTS", w.take());
}
// A polygon record: 16-bit corner count, the corners, then a signed 16-bit surface number.
std::vector<std::uint8_t> lwoPolygon(std::initializer_list<int> corners, int surface = 1)
{
    plat::ByteWriter w;
    w.u16be(std::uint16_t(corners.size()));
    for (int c : corners)
        w.u16be(std::uint16_t(c));
    w.i16be(std::int16_t(surface));
    return w.take();
}
// Catches any std::exception and returns its message, or "(no error)".
std::string lwoError(TLWOFormat& f, const std::vector<std::uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    try {
        f.ImportFromStream(s);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}
} // namespace

TEST(MeshLWO, QuadsTwoPointChunksAndPolygonSizes)
{
    Fixture<TLWOFormat> fx;
    auto pols = lwoPolygon({0, 1, 2, 3});
    // An unknown XXXX chunk of 3 bytes, padded to 4, must be skipped; the second PNTS chunk's
    // points are appended after those of the first.
    auto file = lwo({lwoChunk("SRFS", {'0', 0}), lwoPoints(2), lwoPoints(2, 100), lwoChunk("POLS", pols),
                     lwoChunk("XXXX", {1, 2, 3})});
    EXPECT_EQ(lwoError(*fx.format, file), "(no error)");
    ASSERT_EQ(fx.filer.VertexCount(), 4);
    ASSERT_EQ(fx.filer.TriangleCount(), 2);
    EXPECT_EQ(fx.filer.Triangle(0), tri(0, 1, 2));
    EXPECT_EQ(fx.filer.Triangle(1), tri(2, 3, 0));
    // The second PNTS chunk's first point (100, 0, 0) follows the first chunk's points.
    expectPosition(fx.filer, 2, 0, -100, 0);
    // Point 3 is the second chunk's point 1, (101, 2, 3) in the file, which lands at (3, -101, 2).
    expectPosition(fx.filer, 3, 3, -101, 2);

    fx.format->MirrorX = true;
    EXPECT_EQ(lwoError(*fx.format, file), "(no error)");
    EXPECT_EQ(fx.filer.Triangle(0), tri(2, 1, 0));
    // Mirrored, the two halves of the quad are reversed, and file X goes to y without its sign
    // (101 instead of -101).
    EXPECT_EQ(fx.filer.Triangle(1), tri(0, 3, 2));
    expectPosition(fx.filer, 3, 3, 101, 2);

    // Polygons of 2 and of 5 corners are both refused.
    for (auto corners : {std::initializer_list<int>{0, 1}, std::initializer_list<int>{0, 1, 2, 3, 0}})
        EXPECT_EQ(lwoError(*fx.format, lwo({lwoPoints(4), lwoChunk("POLS", lwoPolygon(corners))})),
                  "Only triangles and quads supported in LWO import");
    // A corner beyond the points.
    EXPECT_NE(lwoError(*fx.format, lwo({lwoPoints(3), lwoChunk("POLS", lwoPolygon({0, 1, 3}))})).find("vertex 3"),
              std::string::npos);
    // Detail polygons after a negative surface are read as polygons.
    auto detail = lwoPolygon({0, 1, 2}, -1);
    // The two bytes form the big-endian count 1 of the detail polygons that follow.
    detail.push_back(0);
    detail.push_back(1);
    auto d2 = lwoPolygon({1, 2, 3});
    detail.insert(detail.end(), d2.begin(), d2.end());
    fx.format->MirrorX = false;
    // The polygon (0, 1, 2) and its detail polygon (1, 2, 3) each give one triangle.
    EXPECT_EQ(lwoError(*fx.format, lwo({lwoPoints(4), lwoChunk("POLS", detail)})), "(no error)");
    EXPECT_EQ(fx.filer.TriangleCount(), 2);
    EXPECT_EQ(fx.filer.Triangle(1), tri(1, 2, 3));
}

TEST(MeshLWO, VertexLimit)
{
    Fixture<TLWOFormat> fx;
    // 39999 points are accepted; 40000 bring the limit message.
    EXPECT_EQ(lwoError(*fx.format, lwo({lwoPoints(39999)})), "(no error)");
    EXPECT_EQ(fx.filer.VertexCount(), 39999);
    EXPECT_EQ(lwoError(*fx.format, lwo({lwoPoints(40000)})), "Import is limited to 40000 vertices");
}

TEST(MeshLWO, ExportLayoutAndRoundTrip)
{
    for (bool mirror : {false, true}) {
        Fixture<TLWOFormat> fx;
        fx.format->MirrorX = mirror;
        fillPyramid(fx.filer);
        TMeshFiler original{TMeshFiler::NoFormats{}};
        fillPyramid(original);
        TMemoryStream out = fx.exportMesh();
        const auto& b = out.Data();
        // FORM size = 12 V + 10 T + 110 = the file length less 8.
        ASSERT_EQ(b.size(), std::size_t(12 * 5 + 10 * 6 + 110 + 8));
        plat::ByteReader r(b);
        EXPECT_EQ(r.fixedString(4), "FORM");
        EXPECT_EQ(r.u32be(), b.size() - 8);
        EXPECT_EQ(r.fixedString(4), "LWOB");
        EXPECT_EQ(r.fixedString(4), "SRFS");
        // SRFS holds 2 bytes, the one surface name.
        EXPECT_EQ(r.u32be(), 2u);
        r.skip(2);
        EXPECT_EQ(r.fixedString(4), "PNTS");
        EXPECT_EQ(r.u32be(), 60u);
        // Vertex 1 (10.5, 0, 0): file X = -y (or y), Y = z, Z = x.
        r.skip(12);
        EXPECT_EQ(r.f32be(), 0.0f);
        EXPECT_EQ(r.f32be(), 0.0f);
        EXPECT_EQ(r.f32be(), 10.5f);
        // Skips vertices 2 to 4, 12 bytes each.
        r.skip(36);
        EXPECT_EQ(r.fixedString(4), "POLS");
        // 60 bytes: six polygons of a count, three corners and a surface, 10 bytes each.
        EXPECT_EQ(r.u32be(), 60u);
        EXPECT_EQ(r.u16be(), 3);
        // Triangle (0, 1, 4) is written in order, or as (4, 1, 0) with MirrorX.
        EXPECT_EQ(r.u16be(), mirror ? 4 : 0);
        EXPECT_EQ(r.u16be(), 1);
        EXPECT_EQ(r.u16be(), mirror ? 0 : 4);
        EXPECT_EQ(r.u16be(), 1);
        // Skips the surface of polygon 0 and the other five polygons.
        r.skip(50);
        EXPECT_EQ(r.fixedString(4), "SURF");
        // 72 = 62 skipped + 4 for the SMAN tag + 2 for its size + 4 for its value, the last bytes
        // of the file.
        EXPECT_EQ(r.u32be(), 72u);
        r.skip(62);
        EXPECT_EQ(r.fixedString(4), "SMAN");
        EXPECT_EQ(r.u16be(), 4);
        EXPECT_EQ(r.u32be(), 0x3FC7F1E6u);
        EXPECT_TRUE(r.atEnd());

        fx.format->ImportFromStream(out);
        // Tolerance 0: whole and quarter values survive float storage exactly, with or without
        // MirrorX.
        expectSameMesh(original, fx.filer, 0);
    }
}

// ---- DXF

TEST(MeshDXF, PolyfaceFixtureInsideABlock)
{
    // One polyface POLYLINE of 3205 vertices (flag 192) and 3732 faces (flag 128).
    // First vertex: 10 = -0.0, 20 = 0.498178, 30 = -0.2783; last face 3200 3165 3205.
    Fixture<TDXFFormat> fx;
    fx.importFile("mesh/dxf/wuson.dxf");
    EXPECT_EQ(fx.filer.VertexCount(), 3205);
    EXPECT_EQ(fx.filer.TriangleCount(), 3732);
    expectPosition(fx.filer, 0, 0.498178, 0, -0.2783);
    // Polyface corners are 1-based in the file, so the last face (3200, 3165, 3205) becomes (3199,
    // 3164, 3204).
    EXPECT_EQ(fx.filer.Triangle(3731), tri(3199, 3164, 3204));
}

TEST(MeshDXF, ThreeDFaceFixtures)
{
    // 288 3DFACEs written by LightWave with the corners in the order 13, 12, 11, 10;
    // corners shared within 0.001 give 266 vertices, faces whose fourth corner differs
    // from the third give two triangles: 576 in all.
    Fixture<TDXFFormat> fx;
    fx.importFile("mesh/dxf/PinkEggFromLW.dxf");
    EXPECT_EQ(fx.filer.VertexCount(), 266);
    EXPECT_EQ(fx.filer.TriangleCount(), 576);
    EXPECT_EQ(fx.filer.Triangle(1), tri(1, 2, 0));
    expectPosition(fx.filer, 2, -2.1, 0, 0.05);

    // Two 3DFACEs (a quad and a triangle) among tables and a LINE.
    fx.importFile("mesh/dxf/lineTest.dxf");
    EXPECT_EQ(fx.filer.VertexCount(), 5);
    EXPECT_EQ(fx.filer.TriangleCount(), 3);
    EXPECT_EQ(fx.filer.Triangle(1), tri(2, 3, 0));
}

namespace {
// Writes one 3DFACE with right-aligned group codes. Corner k's axis a uses code 10 * (a + 1) + k,
// so corner 2's y is 22; values get std::to_string's six decimals.
std::string face3d(const double c[4][3], const std::string& eol = "\n")
{
    std::string s;
    for (const char* part : {"  0", "3DFACE", "  8", "L"}) {
        s.append(part);
        s.append(eol);
    }
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a) {
            s.append(" ");
            s.append(std::to_string(10 * (a + 1) + k));
            s.append(eol);
            s.append(std::to_string(c[k][a]));
            s.append(eol);
        }
    return s;
}
} // namespace

TEST(MeshDXF, ThreeDFacesWithRightAlignedCodesAndEveryLineEnd)
{
    const double quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The fourth corner repeats the third, so this face gives one triangle.
    const double triangle[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
    // Every line-end style, and a file with or without a final line end, must give the same mesh.
    for (const std::string eol : {"\n", "\r\n", "\r", "\n\r"})
        for (const bool lastEnded : {true, false}) {
            Fixture<TDXFFormat> fx;
            fx.importText("  0" + eol + "SECTION" + eol + "  2" + eol + "ENTITIES" + eol + face3d(quad, eol) +
                          face3d(triangle, eol) + "  0" + eol + "ENDSEC" + eol + "  0" + eol + "EOF" +
                          (lastEnded ? eol : std::string()));
            ASSERT_EQ(fx.filer.TriangleCount(), 3) << int(eol[0]) << lastEnded;
            // The triangle's three corners merge with the quad's first three, so 4 vertices
            // remain.
            EXPECT_EQ(fx.filer.VertexCount(), 4);
            EXPECT_EQ(fx.filer.Triangle(0), tri(0, 1, 2));
            EXPECT_EQ(fx.filer.Triangle(1), tri(2, 3, 0));
            EXPECT_EQ(fx.filer.Triangle(2), tri(0, 1, 2));
            // File X goes to the buffer's y and Y to x.
            expectPosition(fx.filer, 1, 0, 1, 0);
            expectPosition(fx.filer, 3, 1, 0, 0);
        }
}

namespace {
// Writes a polyface POLYLINE with the given flag (group 70). Vertices carry flag 192 and faces
// flag 128, with 1-based corners in groups 71 to 73 and 74 only when nonzero. SEQEND closes the
// sequence.
std::string polyface(int flag, const std::vector<std::array<double, 3>>& vs, const std::vector<std::array<int, 4>>& fs)
{
    std::string s = "0\nPOLYLINE\n8\nM\n66\n1\n70\n" + std::to_string(flag) + "\n";
    for (const auto& v : vs)
        s += "0\nVERTEX\n8\nM\n10\n" + std::to_string(v[0]) + "\n20\n" + std::to_string(v[1]) + "\n30\n" +
             std::to_string(v[2]) + "\n70\n192\n";
    for (const auto& f : fs) {
        s += "0\nVERTEX\n8\nM\n10\n0\n20\n0\n30\n0\n70\n128\n71\n" + std::to_string(f[0]) + "\n72\n" +
             std::to_string(f[1]) + "\n73\n" + std::to_string(f[2]) + "\n";
        if (f[3])
            s += "74\n" + std::to_string(f[3]) + "\n";
    }
    return s + "0\nSEQEND\n";
}
} // namespace

TEST(MeshDXF, PolyfaceMeshesKeepTheirOwnVertices)
{
    Fixture<TDXFFormat> fx;
    const std::vector<std::array<double, 3>> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    fx.importText("0\nSECTION\n2\nENTITIES\n" + polyface(64, three, {{1, 2, 3, 0}}) +
                  polyface(1, three, {{1, 2, 3, 0}}) + // an open 2-D polyline: passed over
                  polyface(64, {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}}, {{-1, 2, 3, 4}, {1, 2, 0, 0}}) +
                  "0\nENDSEC\n0\nEOF\n");
    // 7 = 3 + 4: the passed-over polyline contributes no vertices.
    ASSERT_EQ(fx.filer.VertexCount(), 7);
    // The quad (1, 2, 3, 4) of the second mesh gives (3, 4, 5) and (5, 6, 3); the face
    // naming only two vertices is an edge and adds nothing.
    ASSERT_EQ(fx.filer.TriangleCount(), 3);
    EXPECT_EQ(fx.filer.Triangle(0), tri(0, 1, 2));
    // The corner -1 is used as 1.
    EXPECT_EQ(fx.filer.Triangle(1), tri(3, 4, 5));
    EXPECT_EQ(fx.filer.Triangle(2), tri(5, 6, 3));
    expectPosition(fx.filer, 4, 0, 2, 5);
}

TEST(MeshDXF, Refusals)
{
    Fixture<TDXFFormat> fx;
    struct Case {
        std::string text, message;
    } cases[] = {
        {"0\nSECTION\n", "Error in DXF file, group code expected at line 3"},
        {"0\nSECTION\nabc\nX\n", "Error in DXF file, group code expected at line 3"},
        {"0\n3DFACE\n10\n1.5x\n0\nEOF\n", "Error in DXF file, invalid group token at line 4"},
        {"0\nPOLYLINE\n70\nsixty\n", "Error in DXF file, invalid group token at line 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx.error(c.text), c.message) << c.text;
    // A mesh of one vertex whose face names vertices 2 and 3.
    EXPECT_NE(fx.error(polyface(64, {{0, 0, 0}}, {{1, 2, 3, 0}}) + "0\nEOF\n")
                  .find("a face refers to vertex 2 of a mesh of 1 vertices"),
              std::string::npos);
}

// FaceFormat false writes one polyface mesh, true writes one 3DFACE per triangle; both use CR LF
// line ends.
TEST(MeshDXF, ExportInBothLayoutsReadsBack)
{
    for (bool faces : {false, true}) {
        Fixture<TDXFFormat> fx;
        fx.format->FaceFormat = faces;
        fillPyramid(fx.filer);
        TMeshFiler original{TMeshFiler::NoFormats{}};
        fillPyramid(original);
        TMemoryStream out = fx.exportMesh();
        const std::string text = textOf(out);
        if (!faces) {
            EXPECT_TRUE(text.starts_with("0\r\nSECTION\r\n2\r\nHEADER\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n"
                                           "0\r\nPOLYLINE\r\n8\r\npyramid\r\n66\r\n1\r\n10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0"));
            // Group 71 gives the 5 vertices and 72 the 6 faces.
            EXPECT_NE(text.find("70\r\n64\r\n71\r\n5\r\n72\r\n6\r\n"), std::string::npos);
            // Vertex 1 (10.5, 0, 0): group 10 holds y and 20 holds x.
            EXPECT_NE(text.find("10\r\n0.000000\r\n20\r\n10.500000\r\n30\r\n0.000000\r\n70\r\n192\r\n"), std::string::npos);
            // Triangle 0 (0, 1, 4) is written with 1-based corners 1, 2, 5.
            EXPECT_NE(text.find("70\r\n128\r\n71\r\n1\r\n72\r\n2\r\n73\r\n5\r\n"), std::string::npos);
        } else {
            // Triangle 0's fourth corner repeats its third, the apex (5.5, -3.5, 12), with y in
            // code 13 and x in code 23, so it reads back as one triangle.
            EXPECT_NE(text.find("13\r\n-3.500000\r\n23\r\n5.500000\r\n33\r\n12.000000\r\n"), std::string::npos);
        }
        EXPECT_TRUE(text.ends_with("0\r\nENDSEC\r\n0\r\nEOF\r\n"));
        fx.format->ImportFromStream(out);
        // Shared corners meet again in 3DFACE mode; the vertex order is that of first use.
        if (!faces)
            expectSameMesh(original, fx.filer, 1e-6);
        else {
            // Corners are merged again on import, numbered in order of first use, so the indices
            // can differ from the pyramid's. Each corner is therefore compared by its position.
            ASSERT_EQ(fx.filer.VertexCount(), 5);
            ASSERT_EQ(fx.filer.TriangleCount(), 6);
            for (int i = 0; i < 6; ++i)
                for (int k = 0; k < 3; ++k) {
                    const TVector4& a = original.Position(original.Triangle(i)[k]);
                    const TVector4& b = fx.filer.Position(fx.filer.Triangle(i)[k]);
                    EXPECT_TRUE(VectorsMatch(a, b)) << i << "," << k;
                }
        }
    }
}

// ---- CAD

TEST(MeshCAD, ExportLayoutAndRoundTrip)
{
    Fixture<TCADFormat> fx;
    fillPyramid(fx.filer);
    TMeshFiler original{TMeshFiler::NoFormats{}};
    fillPyramid(original);
    TMemoryStream out = fx.exportMesh();
    const std::string text = textOf(out);
    // The file begins with a version line, a distance line and a camera.
    EXPECT_TRUE(text.starts_with("version 1.3\r\ndistance 20.3961\r\n_camera _camera0\r\n  size 0 0 0\r\n"));
    EXPECT_NE(text.find("_light _light1\r\n  size 1 1 1\r\n  extra 0 0 24\r\n  scale 1 1 1\r\n  move 0 0 24\r\n"
                        "points frame\r\n3\r\n"),
              std::string::npos);
    // Triangle 0: (0,0,0), (10.5,0,0), (5.5,-3.5,12) as halves in the order x, z, y.
    EXPECT_NE(text.find("\r\nF 0.00 0.00 0.00 5.25 0.00 0.00 2.75 6.00 -1.75\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("end\r\nend\r\n"));

    fx.format->ImportFromStream(out);
    ASSERT_EQ(fx.filer.TriangleCount(), 6);
    ASSERT_EQ(fx.filer.VertexCount(), 5);
    // Halves rounded to two decimals: -7.25 / 2 comes back within 0.01.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) {
            const TVector4& a = original.Position(original.Triangle(i)[k]);
            const TVector4& b = fx.filer.Position(fx.filer.Triangle(i)[k]);
            EXPECT_NEAR(a.x, b.x, 0.011);
            EXPECT_NEAR(a.y, b.y, 0.011);
            EXPECT_NEAR(a.z, b.z, 0.011);
        }
}

TEST(MeshCAD, SceneWithSeveralObjectsCommentsAndEarlyEnd)
{
    Fixture<TCADFormat> fx;
    // Text after ';' and a line starting with '#' are skipped, and the camera entry adds no
    // geometry.
    fx.importText("version 1.3\n_camera c ; a comment\n  move 0 4 20\n"
                  "points one\n3\nF 0 0 0 1 0 0 0 1 0\nend\n"
                  "# between objects\npoints two\n3\nF 0 0 0 0 0 1 1 0 0\nF 5 5 5 6 5 5 5 6 5\nend\n");
    ASSERT_EQ(fx.filer.TriangleCount(), 3);
    // (a, b, c) becomes (2a, 2c, 2b); the corner (0,0,0) of the second object is shared.
    EXPECT_EQ(fx.filer.VertexCount(), 7);
    expectPosition(fx.filer, 1, 2, 0, 0);
    expectPosition(fx.filer, 2, 0, 0, 2);
    expectPosition(fx.filer, 3, 0, 2, 0);
    // The second object's first face maps to (0,0,0), (0,2,0) and (2,0,0), which are vertices 0, 3
    // and 1.
    EXPECT_EQ(fx.filer.Triangle(1), tri(0, 3, 1));

    // Another token in a face list ends the whole import with what was read.
    fx.importText("points a\n3\nF 0 0 0 1 0 0 0 1 0\nX 1 2 3\nF 9 9 9 8 8 8 7 7 7\nend\n");
    EXPECT_EQ(fx.filer.TriangleCount(), 1);
}

TEST(MeshCAD, Refusals)
{
    Fixture<TCADFormat> fx;
    // A corner count other than 3 is refused.
    EXPECT_EQ(fx.error("points a\n4\nF 0 0 0 1 0 0 0 1 0\nend\n"), "CAD file contains an object that was not decomposed");
    // Eight numbers instead of nine; the line is counted from 1.
    EXPECT_EQ(fx.error("points a\n3\nF 0 0 0 1 0 0 0 1\nend\n"), "Line 3 is incomplete");
    EXPECT_EQ(fx.error("points a\n3\nF 0 0 0 1 0 0 0 1 zz\nend\n"), "'zz' is not a valid floating point value");
    std::string many = "points a\n3\n";
    for (int i = 0; i < 40000; ++i)
        many += "F 0 0 0 1 0 0 0 1 0\n";
    EXPECT_EQ(fx.error(many + "end\n"), "Import is limited to 40000 triangles");
    // The refused import keeps the 39999 triangles read before the limit.
    EXPECT_EQ(fx.filer.TriangleCount(), 39999);
}

// ---- HRC

TEST(MeshHRC, ExportLayout)
{
    Fixture<THRCFormat> fx;
    fx.filer.Clear();
    fx.filer.MeshName = "tri";
    fx.filer.AddVertex(1, 2, 3);
    fx.filer.AddVertex(4, 5, 6);
    fx.filer.AddVertex(7, 8, 9.5);
    fx.filer.AddTriangle(0, 1, 2);
    fx.filer.AddTriangle(2, 1, 0);
    TVector4 n;
    MakeVector(n, 0.5, 0.25, -1);
    // The normal is written in the same axis order as positions, y, z, x: 0.250 -1.000 0.500.
    fx.filer.SetNormal(2, n);
    TMemoryStream out = fx.exportMesh();
    // Positions are written y, z, x, so (1, 2, 3) appears as 2 3 1. Each polygon lists its corners
    // in reverse, so (0, 1, 2) appears as nodes 2, 1, 0.
    const std::string expected =
        "HRCH: Softimage 4D Creative Environment v3.50\r\n\r\n\r\nmodel\r\n{\r\n"
        "  name         \"tri\"\r\n  scaling      1.000 1.000 1.000\r\n  rotation     0.000 0.000 0.000\r\n"
        "  translation  0.000 0.000 0.000\r\n\r\n  mesh\r\n  {\r\n    flag    (PROCESS AVERAGED)\r\n"
        "    discontinuity  60.000\r\n\r\n    vertices   3\r\n    {\r\n"
        "      [0] position  2.000  3.000  1.000\r\n      [1] position  5.000  6.000  4.000\r\n"
        "      [2] position  8.000  9.500  7.000\r\n    }\r\n\r\n    polygons   2\r\n    {\r\n"
        "      [0] nodes  3\r\n          {\r\n"
        "            [0] vertex  2\r\n                normal  0.250  -1.000  0.500\r\n                uvTexture  0.000  0.000\r\n"
        "            [1] vertex  1\r\n                normal  0.000  0.000  0.000\r\n                uvTexture  0.000  0.000\r\n"
        "            [2] vertex  0\r\n                normal  0.000  0.000  0.000\r\n                uvTexture  0.000  0.000\r\n"
        "          }\r\n          material 0\r\n"
        "      [1] nodes  3\r\n          {\r\n"
        "            [0] vertex  0\r\n                normal  0.000  0.000  0.000\r\n                uvTexture  0.000  0.000\r\n"
        "            [1] vertex  1\r\n                normal  0.000  0.000  0.000\r\n                uvTexture  0.000  0.000\r\n"
        "            [2] vertex  2\r\n                normal  0.250  -1.000  0.500\r\n                uvTexture  0.000  0.000\r\n"
        "          }\r\n          material 0\r\n    }\r\n\r\n"
        // Edges of (0, 1, 2): 1 0, 0 2, 2 1; the reversed triangle adds none.
        "    edges   3\r\n    {\r\n      [1] vertices  1  0\r\n      [2] vertices  0  2\r\n      [3] vertices  2  1\r\n"
        "    }\r\n  }\r\n}\r\n";
    EXPECT_EQ(textOf(out), expected);
}

TEST(MeshHRC, RoundTripAndNameUpToTheFirstSpace)
{
    Fixture<THRCFormat> fx;
    fillPyramid(fx.filer);
    fx.filer.MeshName = "two words";
    TMeshFiler original{TMeshFiler::NoFormats{}};
    fillPyramid(original);
    TMemoryStream out = fx.exportMesh();
    fx.format->ImportFromStream(out);
    expectSameMesh(original, fx.filer, 0.0005);
    // The name is read only up to its first space.
    EXPECT_EQ(fx.filer.MeshName, "two");
}

TEST(MeshHRC, Refusals)
{
    Fixture<THRCFormat> fx;
    // The least header the reader accepts before the vertex and polygon lists.
    const std::string head = "HRCH: x\nmodel\n{\nmesh\n{\n";
    struct Case {
        // The triangle message counts from 1 while the bracketed polygon and corner numbers count
        // from 0. The huge vertex count is refused as soon as it is read, before any vertex.
        std::string text, message;
    } cases[] = {
        {"", "Unexpected EOF"},
        {"HRCX: Softimage\n", "Not recognized as a Softimage 4D file"},
        {head + "vertices 3\n{\n[0] position 1 2 3\n", "Unexpected EOF"},
        {head + "vertices 1\n{\n[0] position 1 2 3\n}\npolygons 1\n{\n[0] nodes 3\n{\n[0] vertex 0\nuvTexture 0 0\n",
         "Vertex normal expected"},
        {head + "vertices 1\n{\n[1] position 1 2 3\n}\n", "Vertex [1] lies outside the 1 vertices of the mesh"},
        {head + "vertices 1\n{\n[0] position 1 b 3\n}\n", "'b' is not a valid floating point value"},
        {head + "polygons 1\n{\n[0] nodes 4\n{\n}\n}\n",
         "Softimage 4D import reads triangles only; polygon [0] has 4 nodes"},
        {head + "polygons 2\n{\n[0] nodes 3\n{\n}\n}\n", "Softimage 4D file declares 2 polygons but gives 1 of them"},
        {head + "polygons 1\n{\n[0] nodes 3\n{\n[3] vertex 0\nnormal 0 0 0\n}\n}\n",
         "Polygon [0] has a corner [3]; a triangle has corners 0 to 2"},
        {head + "vertices 999999999\n{\n", "Softimage 4D file declares 999999999 vertices"},
        {head + "vertices 1\n{\n[0] position 1 2 3\n}\npolygons 1\n{\n[0] nodes 3\n{\n[0] vertex 0\nnormal 0 0 0\n"
                "[1] vertex 0\nnormal 0 0 0\n[2] vertex 5\nnormal 0 0 0\n}\n}\n}\n}\n",
         "Triangle 1 refers to vertex 5, but the mesh has 1 vertices"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx.error(c.text), c.message) << c.text;
    // After eleven refused imports no progress task may be left running.
    EXPECT_FALSE(Progressor().Running());
}

// ---- By file name through the program's filer

TEST(MeshFormats, ExportAndImportByFileName)
{
    // Instance chooses the format from the file extension.
    testsupport::TempDir dir;
    TMeshFiler& filer = TMeshFiler::Instance();
    for (const char* ext : {"dxf", "lwo", "hrc"}) {
        fillPyramid(filer);
        const std::string name = (dir / (std::string("mesh.") + ext)).string();
        filer.ExportByFileName(name);
        filer.Clear();
        filer.ImportByFileName(name);
        TMeshFiler original{TMeshFiler::NoFormats{}};
        fillPyramid(original);
        expectSameMesh(original, filer, 0.0005);
    }
    // 3ds reads but cannot write, and obj is no registered extension; both are refused with
    // EImpExpError.
    EXPECT_THROW(filer.ExportByFileName((dir / "mesh.3ds").string()), EImpExpError);
    EXPECT_THROW(filer.ImportByFileName((dir / "mesh.obj").string()), EImpExpError);
}

TEST(MeshFormats, RefusedExportLeavesTheOldFile)
{
    // LightWave corners are 16-bit: a mesh of 65537 vertices cannot be written.
    testsupport::TempDir dir;
    const auto target = dir / "big.lwo";
    testsupport::writeText(target, "old");
    TMeshFiler& filer = TMeshFiler::Instance();
    filer.Clear();
    // 65537 distinct vertices so the count is 65537.
    for (int i = 0; i < 65537; ++i)
        filer.AddVertex(i, 0, 0);
    filer.AddTriangle(0, 1, 65536);
    try {
        filer.ExportByFileName(target.string());
        ADD_FAILURE() << "exported";
    } catch (const EImpExpError& e) {
        EXPECT_EQ(std::string(e.what()), "A LightWave object holds at most 65536 vertices; this mesh has 65537");
    }
    // The refusal comes before the target file is written, so its old contents stay.
    EXPECT_EQ(testsupport::readText(target), "old");
    EXPECT_FALSE(Progressor().Running());
}

TEST(MeshFormats, NamesWithLineBreaksDoNotBreakTextFiles)
{
    Fixture<TDXFFormat> dxf;
    fillPyramid(dxf.filer);
    dxf.filer.MeshName = "a\r\n0\r\nEOF";
    TMemoryStream d = dxf.exportMesh();
    // Each CR and LF of the name becomes '_': "a\r\n0\r\nEOF" is written as a__0__EOF, so the name
    // cannot end the file early.
    EXPECT_NE(textOf(d).find("8\r\na__0__EOF\r\n"), std::string::npos);
    dxf.format->ImportFromStream(d);
    EXPECT_EQ(dxf.filer.TriangleCount(), 6);

    Fixture<THRCFormat> hrc;
    fillPyramid(hrc.filer);
    hrc.filer.MeshName = "x\"\n}";
    TMemoryStream h = hrc.exportMesh();
    hrc.format->ImportFromStream(h);
    // In the HRC name the double quote becomes a single quote and the line feed '_', so the quoted
    // name cannot end early.
    EXPECT_EQ(hrc.filer.MeshName, "x'_}");
    EXPECT_EQ(hrc.filer.TriangleCount(), 6);
}
