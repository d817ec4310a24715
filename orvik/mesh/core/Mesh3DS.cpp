/*
 * Imports the triangle objects of a 3DS chunk file into the mesh filer. The whole stream is read
 * into memory, and T3DSReader walks the chunk tree. Each chunk starts with a little-endian 2-byte
 * id and a 4-byte length that counts its 6-byte header; container chunks are walked into and other
 * chunks are passed over. A point list replaces points_, and each face list appends those points
 * as new vertices followed by its triangles. Errors from the byte reader become import errors.
 */
#include "orvik/mesh/core/Mesh3DS.h"

#include <algorithm>
#include <vector>

#include "orvik/mesh/core/MeshRead.h"
#include "platform/core/bytes.h"

namespace orvik {

namespace {

enum : std::uint16_t {
    MAIN3DS = 0x4D4D,
    M3D_VERSION = 0x0002,
    EDIT3DS = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    MASTER_SCALE = 0x0100,
    NAMED_OBJECT = 0x4000,
    N_TRI_OBJECT = 0x4100,
    POINT_ARRAY = 0x4110,
    POINT_FLAG_ARRAY = 0x4111,
    FACE_ARRAY = 0x4120,
    MESH_MATRIX = 0x4160,
    MESH_COLOR = 0x4165,
    KEYF3DS = 0xB000,
};

// Only these chunks are walked into; the sub-chunks of FACE_ARRAY follow its face records.
bool hasSubChunks(std::uint16_t id)
{
    switch (id) {
    case MAIN3DS:
    case EDIT3DS:
    case NAMED_OBJECT:
    case N_TRI_OBJECT:
    case FACE_ARRAY:
    case KEYF3DS: return true;
    default: return false;
    }
}

class T3DSReader {
public:
    T3DSReader(TMeshFiler& filer, const std::vector<std::uint8_t>& bytes, TProgressStep& step)
        : filer_(filer), r_(bytes, "3DS file"), step_(step)
    {
    }

    void Run()
    {
        // Fewer than 6 bytes hold no header, so the cleared filer stays empty.
        if (r_.size() < 6)
            return; // no chunk at all: an empty mesh
        const std::size_t start = r_.pos();
        const std::uint16_t id = r_.u16le();
        const std::uint32_t length = r_.u32le();
        if (!hasSubChunks(id))
            return;
        const std::size_t end = chunkEnd(start, id, length, r_.size());
        readOwnData(id, end);
        updatePosition();
        walk(end);
    }

private:
    // Where a chunk ends; a length that runs past its parent takes what is there.
    std::size_t chunkEnd(std::size_t start, std::uint16_t id, std::uint32_t length, std::size_t parentEnd)
    {
        // A length that does not even cover its own header would walk forever.
        if (length < 6)
            throw EImpExpError(Format("Damaged 3DS file: chunk %s at offset %d has a length of %d",
                                      {hexId(id), (long long)start, (long long)length}));
        // The sum is taken in 64 bits so a huge length cannot wrap: start 100, length 0xFFFFFFFF
        // and a parent end of 5000 give 5000.
        const std::uint64_t end = std::uint64_t(start) + length;
        return end > parentEnd ? parentEnd : std::size_t(end);
    }

    static std::string hexId(std::uint16_t id)
    {
        // The four uppercase digits are filled from the right, so 0x4110 becomes "4110".
        static const char* digits = "0123456789ABCDEF";
        std::string s(4, '0');
        for (int i = 3; i >= 0; --i) {
            s[std::size_t(i)] = digits[id & 15];
            id = std::uint16_t(id >> 4);
        }
        return s;
    }

    // Percent of the file read; the size is at least 6 once a header was read, so there is no
    // division by zero.
    void updatePosition() { step_.SetPosition(int(std::int64_t(r_.pos()) * 100 / std::int64_t(r_.size()))); }

    void walk(std::size_t end)
    {
        while (r_.pos() < end) {
            if (end - r_.pos() < 6)
                throw EImpExpError(Format("Damaged 3DS file: a chunk header at offset %d is cut short",
                                          {(long long)r_.pos()}));
            const std::size_t start = r_.pos();
            const std::uint16_t id = r_.u16le();
            const std::uint32_t length = r_.u32le();
            const std::size_t chunkEndPos = chunkEnd(start, id, length, end);
            readOwnData(id, chunkEndPos);
            if (hasSubChunks(id))
                walk(chunkEndPos);
            // Seeking to the clamped end keeps the walk in step even when a chunk's data was not
            // read to its end.
            r_.seek(chunkEndPos);
        }
    }

    // Reads (or passes over) the chunk's own data; the reader then stands at its sub-chunks.
    void readOwnData(std::uint16_t id, std::size_t end)
    {
        switch (id) {
        case MAIN3DS:
        case EDIT3DS:
        case N_TRI_OBJECT:
        case KEYF3DS: break;
        case NAMED_OBJECT:
            // The object name runs to a zero byte, which is consumed; the reader then stands at
            // the object's sub-chunks.
            while (r_.pos() < end && r_.u8() != 0) {
            }
            break;
        case POINT_ARRAY:
            updatePosition();
            readPoints(end);
            break;
        case FACE_ARRAY:
            updatePosition();
            readFaces(end);
            break;
        default: r_.seek(end); break;
        }
    }

    void readPoints(std::size_t end)
    {
        plat::ByteReader data(r_.take(end - r_.pos()), end - r_.pos(), "3DS point list");
        const int count = data.u16le();
        // Points beyond the count are passed over; fewer than the count is a damaged file.
        if (data.remaining() / 12 < std::size_t(count))
            throw EImpExpError("Unexpected EOF");
        points_.assign(std::size_t(count), TVector4{});
        for (int i = 0; i < count; ++i) {
            const float x = data.f32le();
            const float y = data.f32le();
            const float z = data.f32le();
            MakeVector(points_[std::size_t(i)], x, y, z);
            points_[std::size_t(i)].w = 1;
        }
    }

    void readFaces(std::size_t end)
    {
        const int count = r_.u16le();
        if (count > MeshLimit || filer_.TriangleCount() + count > MeshLimit)
            MeshLimitTriangles();
        // The object's indices start after the vertices already in the filer, and the whole point
        // list is appended for each face list.
        const int base = filer_.VertexCount();
        for (const TVector4& p : points_)
            filer_.AddVertex(p);
        for (int i = 0; i < count; ++i) {
            // Each face record is 8 bytes: three 16-bit indices and a flags word.
            if (end - r_.pos() < 8)
                throw EImpExpError("Unexpected EOF");
            const int a = r_.u16le();
            const int b = r_.u16le();
            const int c = r_.u16le();
            r_.u16le(); // flags
            // The indices are unsigned, so only the upper bound needs checking.
            if (a >= int(points_.size()) || b >= int(points_.size()) || c >= int(points_.size()))
                throw EImpExpError(Format("Damaged 3DS file: a face refers to point %d of a list of %d points",
                                          {std::max(a, std::max(b, c)), (long long)points_.size()}));
            // Corners go in as c, b, a, which reverses the file's winding.
            filer_.AddTriangle(base + c, base + b, base + a);
        }
    }

    TMeshFiler& filer_;
    plat::ByteReader r_;
    TProgressStep& step_;
    std::vector<TVector4> points_;
};

} // namespace

void T3DSFormat::ImportFromStream(TStream& stream)
{
    TProgressAfter after(90);
    TProgressStep step(">Reading Chunks...");
    TMeshFiler& filer = Filer();
    filer.Clear();
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    try {
        T3DSReader(filer, bytes, step).Run();
    } catch (const plat::FormatError& e) {
        throw EImpExpError(std::string("Unexpected EOF (") + e.what() + ")");
    }
    filer.CheckTriangles();
}

} // namespace orvik
