/*
 * Reads and writes LightWave objects of the LWOB layout through the mesh filer. Import loads the
 * whole stream, walks the IFF chunks inside FORM, hands PNTS to readPoints and POLS to
 * readPolygons, and passes over every other chunk. Byte reader errors become EImpExpError. Export
 * builds the whole file in one ByteWriter, with one fixed surface, and writes it to the stream in
 * a single call. Both directions map the filer's x, y, z to the file's z, x, y, negating the
 * file's x unless MirrorX is set; with MirrorX the corner order is reversed instead.
 */
#include "orvik/mesh/core/MeshLWO.h"

#include <cstring>

#include "orvik/mesh/core/MeshRead.h"
#include "platform/core/bytes.h"

namespace orvik {

namespace {

constexpr std::uint32_t kSmoothingAngle = 0x3FC7F1E6; // 89.5 degrees in radians

std::string chunkId(plat::ByteReader& r)
{
    const std::uint8_t* p = r.take(4);
    return std::string(reinterpret_cast<const char*>(p), 4);
}

// A PNTS chunk is a packed run of 12-byte points, three big-endian floats each. The size check
// refuses a trailing partial point before any vertex is added. Progress is the share of the chunk
// consumed, e.g. 600 of 1200 bytes gives 50.
void readPoints(TMeshFiler& filer, plat::ByteReader& data, bool mirrorX)
{
    TProgressStep step(">Reading Vertices...");
    if (data.size() % 12 != 0)
        throw EImpExpError(Format("Damaged LWO file: a point list of %d bytes does not hold whole points",
                                  {(long long)data.size()}));
    while (!data.atEnd()) {
        if (filer.VertexCount() >= MeshLimit)
            MeshLimitVertices();
        const float fx = data.f32be();
        const float fy = data.f32be();
        const float fz = data.f32be();
        // File (x, y, z) becomes filer (z, -x, y), or (z, x, y) with MirrorX; ExportToStream
        // applies the inverse.
        const int i = filer.AddVertex(fz, mirrorX ? fx : -fx, fy);
        (void)i;
        step.SetPosition(int(std::int64_t(data.pos()) * 100 / std::int64_t(data.size())));
    }
}

void addTriangle(TMeshFiler& filer, int a, int b, int c)
{
    if (filer.TriangleCount() >= MeshLimit)
        MeshLimitTriangles();
    filer.AddTriangle(a, b, c);
}

// Each polygon is a 16-bit corner count, that many 16-bit point indices and a signed 16-bit
// surface number. Only 3 or 4 corners are accepted, and a quad becomes two triangles.
void readPolygons(TMeshFiler& filer, plat::ByteReader& data, bool mirrorX)
{
    TProgressStep step(">Reading Triangles...");
    while (!data.atEnd()) {
        const int n = data.u16be();
        if (n != 3 && n != 4)
            throw EImpExpError("Only triangles and quads supported in LWO import");
        int c[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k)
            c[k] = data.u16be();
        const std::int16_t surface = data.i16be();
        if (mirrorX)
            addTriangle(filer, c[2], c[1], c[0]);
        else
            addTriangle(filer, c[0], c[1], c[2]);
        // A quad a, b, c, d is split along its a–c diagonal into (a, b, c) and (c, d, a), each
        // reversed with MirrorX.
        if (n == 4) {
            if (mirrorX)
                addTriangle(filer, c[0], c[3], c[2]);
            else
                addTriangle(filer, c[2], c[3], c[0]);
        }
        // A negative surface announces detail polygons: their count, then polygons of the
        // same layout, which are read as ordinary ones.
        if (surface < 0)
            data.u16be();
        step.SetPosition(int(std::int64_t(data.pos()) * 100 / std::int64_t(data.size())));
    }
}

void putId(plat::ByteWriter& w, const char* id) { w.bytes(id, 4); }

} // namespace

void TLWOFormat::ImportFromStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    filer.Clear();
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    try {
        plat::ByteReader r(bytes, "LWO file");
        if (bytes.size() < 12)
            throw EImpExpError("Not a LightWave object file");
        const std::string form = chunkId(r);
        const std::uint32_t formSize = r.u32be();
        const std::string type = chunkId(r);
        if (form != "FORM")
            throw EImpExpError("Not a LightWave object file");
        // Later LightWave versions write LWO2 (and LWLO) objects with another polygon layout.
        if (type != "LWOB")
            throw EImpExpError(Format("Not a LightWave object of the LWOB layout (the file is of type \"%s\")",
                                      {type}));
        // The form size counts everything after the first 8 bytes, and bytes past the form are
        // ignored. Example: formSize 100 needs at least 108 bytes, and the chunk walk stops at
        // offset 108.
        if (std::uint64_t(formSize) + 8 > bytes.size())
            throw EImpExpError("Unexpected EOF");
        const std::size_t end = 8 + std::size_t(formSize);
        // A chunk starts only where its 8 header bytes fit before end. The sub-reader spans
        // exactly the chunk's declared size, so the chunk readers cannot run into the next chunk.
        while (r.pos() + 8 <= end) {
            const std::string id = chunkId(r);
            const std::uint32_t size = r.u32be();
            if (std::uint64_t(size) > end - r.pos())
                throw EImpExpError(Format("Damaged LWO file: chunk %s runs past the end of the file", {id}));
            plat::ByteReader data(r.take(size), size, "LWO " + id + " chunk");
            // The pad byte of an odd-sized chunk is skipped only when one lies inside the form, so
            // a form that ends on an unpadded last chunk is still accepted.
            if ((size & 1) && r.pos() < end)
                r.skip(1); // chunks are padded to an even length
            if (id == "PNTS")
                readPoints(filer, data, MirrorX);
            else if (id == "POLS")
                readPolygons(filer, data, MirrorX);
        }
        if (r.pos() != end)
            throw EImpExpError("Damaged LWO file: the last chunk is cut short");
    } catch (const plat::FormatError& e) {
        throw EImpExpError(std::string("Unexpected EOF (") + e.what() + ")");
    }
    filer.CheckTriangles();
}

void TLWOFormat::ExportToStream(TStream& stream)
{
    TMeshFiler& filer = Filer();
    const std::int64_t v = filer.VertexCount();
    const std::int64_t t = filer.TriangleCount();
    // Corners are 16-bit indices in this layout.
    if (v > 65536)
        throw EImpExpError(Format("A LightWave object holds at most 65536 vertices; this mesh has %d", {v}));
    plat::ByteWriter w;
    putId(w, "FORM");
    // The FORM size counts all bytes after its 8-byte header: 4 for "LWOB", 10 for SRFS, 8 + 12v
    // for PNTS, 8 + 10t for POLS and 80 for SURF. Together these give 12v + 10t + 110, which must
    // change with any chunk written here.
    w.u32be(std::uint32_t(12 * v + 10 * t + 110));
    putId(w, "LWOB");
    putId(w, "SRFS");
    w.u32be(2);
    w.bytes("0\0", 2);
    {
        TProgressStep step(">Writing Vertices...");
        putId(w, "PNTS");
        w.u32be(std::uint32_t(12 * v));
        for (int i = 0; i < v; ++i) {
            const TVector4& p = filer.Position(i);
            w.f32be(MirrorX ? p.y : -p.y);
            w.f32be(p.z);
            w.f32be(p.x);
        }
    }
    Progressor().SetPosition(40);
    {
        TProgressStep step(">Writing Triangles...");
        putId(w, "POLS");
        w.u32be(std::uint32_t(10 * t));
        for (int i = 0; i < t; ++i) {
            const TMeshTriangle& tri = filer.Triangle(i);
            w.u16be(3);
            for (int k = 0; k < 3; ++k)
                w.u16be(std::uint16_t(tri[MirrorX ? 2 - k : k]));
            w.u16be(1);
            step.SetPosition(int(std::int64_t(i) * 100 / t));
        }
    }
    putId(w, "SURF");
    // The 72 bytes are the 2-byte name, 50 for the six sub-chunks written by sub (a 6-byte header
    // plus 4 or 2 data bytes each), and 10 each for VDIF and SMAN.
    w.u32be(72);
    w.bytes("0\0", 2);
    const auto sub = [&](const char* id, std::initializer_list<std::uint8_t> data) {
        putId(w, id);
        w.u16be(std::uint16_t(data.size()));
        for (std::uint8_t b : data)
            w.u8(b);
    };
    sub("COLR", {200, 200, 200, 0});
    sub("FLAG", {0, 0});
    sub("DIFF", {1, 0});
    sub("TRAN", {0, 0});
    sub("SPEC", {0, 0});
    sub("GLOS", {0, 16});
    putId(w, "VDIF");
    w.u16be(4);
    w.f32be(1.0f);
    putId(w, "SMAN");
    w.u16be(4);
    w.u32be(kSmoothingAngle);
    stream.WriteBuffer(w.buffer().data(), std::int64_t(w.size()));
}

} // namespace orvik
