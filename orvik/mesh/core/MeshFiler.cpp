/*
 * Holds the mesh buffer's parallel arrays and their counts, growing storage in fixed steps and
 * checking each index an accessor is given against the live count. It also holds the helpers the
 * mesh formats share: number parsing, name cleaning, byte swapping, whole-stream reading and
 * progress scopes. AddVertexUnique keeps a grid index over positions that is built lazily:
 * vertices added any other way are indexed on its next call. Anything that may move an indexed
 * position (mutable Position, SetPosition, shrinking the vertex count, Clear) drops the whole
 * index, so it is rebuilt from vertex 0. Importers call CheckTriangles last, so a triangle naming
 * a missing vertex fails the import.
 */
#include "orvik/mesh/core/MeshFiler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "orvik/mesh/core/Mesh3DS.h"
#include "orvik/mesh/core/MeshCAD.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshHRC.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "orvik/mesh/core/MeshRead.h"
#include "orvik/foundation/core/Progress.h"
#include "platform/core/strings.h"

namespace orvik {

namespace {
// Rounds n up to the next whole step strictly above it, worked in 64 bits so the multiply cannot
// overflow near INT_MAX. With step 1000, n = 0 or 999 gives 1000 and n = 1000 gives 2000. The
// current capacity wins when it is larger, so storage never shrinks.
int grownCapacity(int n, int step, int capacity)
{
    const std::int64_t wanted = (std::int64_t(n) / step + 1) * step;
    return wanted > capacity ? int(wanted) : capacity;
}
} // namespace

TMeshFiler::TMeshFiler()
{
    // Each format's constructor registers it on this filer, which then holds it, so the pointer
    // from new is not kept here. The order of these lines is the order the formats are registered
    // in.
    new TDXFFormat(*this);
    new T3DSFormat(*this);
    new TLWOFormat(*this);
    new THRCFormat(*this);
    new TCADFormat(*this);
}

TMeshFiler::~TMeshFiler() { orvik::ReleaseInstance<TMeshFiler>(this); }

TMeshFiler& TMeshFiler::Instance() { return *AccessInstance<TMeshFiler>(1); }

void TMeshFiler::ReleaseInstance() { delete AccessInstance<TMeshFiler>(0); }

void TMeshFiler::Clear()
{
    // Only the counts and the position index are reset; names, positions and triangles stay in
    // storage and are overwritten as the counts grow again.
    objectCount_ = 0;
    triangleCount_ = 0;
    vertexCount_ = 0;
    dropUniqueIndex();
}

void TMeshFiler::SetObjectCount(int n)
{
    if (n < 0)
        n = 0;
    const int cap = grownCapacity(n, ObjectStep, ObjectCapacity());
    if (cap > ObjectCapacity())
        objectNames_.resize(std::size_t(cap));
    objectCount_ = n;
}

void TMeshFiler::SetTriangleCount(int n)
{
    if (n < 0)
        n = 0;
    const int cap = grownCapacity(n, TriangleStep, TriangleCapacity());
    if (cap > TriangleCapacity())
        triangles_.resize(std::size_t(cap));
    triangleCount_ = n;
}

void TMeshFiler::SetVertexCount(int n)
{
    if (n < 0)
        n = 0;
    const int cap = grownCapacity(n, VertexStep, VertexCapacity());
    // The three vertex arrays grow together, so any index below VertexCapacity is valid in all of
    // them.
    if (cap > VertexCapacity()) {
        positions_.resize(std::size_t(cap));
        normals_.resize(std::size_t(cap));
        vertexObjects_.resize(std::size_t(cap));
    }
    vertexCount_ = n;
    // Vertices at or above n leave the count but are still chained in the grid. AddVertex would
    // reuse those slots with new positions without moving their cells, so the whole index is
    // dropped.
    if (n < uniqueIndexed_)
        dropUniqueIndex();
}

const std::string& TMeshFiler::ObjectName(int i) const
{
    if (i < 0 || i >= objectCount_)
        throw EListError(Format("Object index out of bounds (%d)", {i}));
    return objectNames_[std::size_t(i)];
}

void TMeshFiler::SetObjectName(int i, const std::string& name)
{
    if (i < 0 || i >= objectCount_)
        throw EListError(Format("Object index out of bounds (%d)", {i}));
    // A 20-character name keeps its first 16 characters.
    objectNames_[std::size_t(i)] = name.substr(0, MaxObjectNameLength);
}

void TMeshFiler::checkVertex(int i) const
{
    if (i < 0 || i >= vertexCount_)
        throw EListError(Format("Vertex index out of bounds (%d)", {i}));
}

const TVector4& TMeshFiler::Position(int i) const
{
    checkVertex(i);
    return positions_[std::size_t(i)];
}

TVector4& TMeshFiler::Position(int i)
{
    checkVertex(i);
    // The caller may move the vertex through the returned reference, which would leave it in the
    // wrong grid cell, so any indexed vertex drops the index. The const overload, SetNormal and
    // SetVertexObject leave the index alone, since the grid uses positions only.
    if (i < uniqueIndexed_)
        dropUniqueIndex();
    return positions_[std::size_t(i)];
}

// Goes through the mutable Position, so it also drops the index.
void TMeshFiler::SetPosition(int i, const TVector4& position) { Position(i) = position; }

const TVector4& TMeshFiler::Normal(int i) const
{
    checkVertex(i);
    return normals_[std::size_t(i)];
}

void TMeshFiler::SetNormal(int i, const TVector4& normal)
{
    checkVertex(i);
    normals_[std::size_t(i)] = normal;
}

std::int32_t TMeshFiler::VertexObject(int i) const
{
    checkVertex(i);
    return vertexObjects_[std::size_t(i)];
}

void TMeshFiler::SetVertexObject(int i, std::int32_t object)
{
    checkVertex(i);
    vertexObjects_[std::size_t(i)] = object;
}

const TMeshTriangle& TMeshFiler::Triangle(int i) const
{
    if (i < 0 || i >= triangleCount_)
        throw EListError(Format("Triangle index out of bounds (%d)", {i}));
    return triangles_[std::size_t(i)];
}

void TMeshFiler::SetTriangle(int i, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (i < 0 || i >= triangleCount_)
        throw EListError(Format("Triangle index out of bounds (%d)", {i}));
    triangles_[std::size_t(i)] = TMeshTriangle{{a, b, c}};
}

int TMeshFiler::AddVertex(const TVector4& position)
{
    const int i = vertexCount_;
    // The count is set first because growing may reallocate the arrays; the reference is taken
    // only afterwards. The new vertex stays out of the grid until the next AddVertexUnique catches
    // up.
    SetVertexCount(i + 1);
    TVector4& p = positions_[std::size_t(i)];
    p = position;
    // w is forced to 1 whatever the caller passed, and the normal and owner start at zero.
    p.w = 1;
    normals_[std::size_t(i)] = TVector4{};
    vertexObjects_[std::size_t(i)] = 0;
    return i;
}

int TMeshFiler::AddVertex(double x, double y, double z)
{
    TVector4 v;
    MakeVector(v, x, y, z);
    return AddVertex(v);
}

namespace {

// Cells of 1/64 unit: a vertex within 0.001 of a position lies in the position's cell or,
// when the position is that close to a cell's side, in the neighbour across it. The sides lie
// half a cell off the round numbers models are built on, so those need one cell, not eight.
constexpr double CellSize = 1.0 / 64;
// cellOf(v) is floor((v + 1/128) * 64), so cell k spans k/64 - 1/128 up to k/64 + 1/128. Thus 0
// and 1.0 fall in the middles of cells 0 and 64, and 0.5078125 is the first value of cell 33.
constexpr double CellShift = CellSize / 2;
constexpr double MatchReach = 0.001 * 1.01; // a little over the match distance, for rounding
constexpr double CellLimit = 1e15;         // far beyond any cell a float coordinate can need

bool positionFinite(const TVector4& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::int64_t cellOf(double v)
{
    // The clamp keeps the floored value inside the int64 range before the conversion, which would
    // be undefined for huge finite coordinates; callers filter out infinities and NaN first.
    return std::int64_t(std::clamp(std::floor((v + CellShift) / CellSize), -CellLimit, CellLimit));
}

} // namespace

std::size_t TMeshFiler::TCellHash::operator()(const TCell& c) const
{
    // Folds x, y and z one after another into a single value. The hash only picks a bucket;
    // lookups still compare whole cells with operator==.
    std::uint64_t h = std::uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(c.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= std::uint64_t(c.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return std::size_t(h);
}

void TMeshFiler::dropUniqueIndex()
{
    uniqueCells_.clear();
    uniqueNext_.clear();
    uniqueIndexed_ = 0;
}

void TMeshFiler::indexUniqueVertex(int i)
{
    const TVector4& p = positions_[std::size_t(i)];
    // The next-links grow one slot per call, so vertices must be indexed in order 0, 1, 2 and so
    // on, as AddVertexUnique does through uniqueIndexed_++.
    uniqueNext_.resize(std::size_t(i) + 1);
    uniqueNext_[std::size_t(i)] = -1;
    // A position that is not a number matches nothing.
    if (!positionFinite(p))
        return;
    const TCell cell{cellOf(p.x), cellOf(p.y), cellOf(p.z)};
    // A new cell starts a one-vertex chain; an existing cell gets i appended at its tail. Since i
    // only increases, each chain stays in ascending index order, which the early exit in
    // AddVertexUnique relies on.
    const auto [it, added] = uniqueCells_.try_emplace(cell, TCellChain{i, i});
    if (!added) {
        uniqueNext_[std::size_t(it->second.Last)] = i;
        it->second.Last = i;
    }
}

int TMeshFiler::AddVertexUnique(const TVector4& position)
{
    // First indexes the vertices added by AddVertex or SetVertexCount since the last call, or all
    // of them after a drop, so the search sees every vertex.
    while (uniqueIndexed_ < vertexCount_)
        indexUniqueVertex(uniqueIndexed_++);
    if (positionFinite(position)) {
        // The cells to look in along each axis: the own one, and a neighbour whose side is
        // within reach.
        std::int64_t from[3], to[3];
        const double coords[3] = {position.x, position.y, position.z};
        // Each axis spans one cell, or two when the position lies within MatchReach of a side, so
        // at most 8 cells are searched. For example, x = 0.5 gives cells 32 to 32, and x = 0.5075
        // gives 32 to 33.
        for (int a = 0; a < 3; ++a) {
            from[a] = cellOf(coords[a] - MatchReach);
            to[a] = cellOf(coords[a] + MatchReach);
        }
        int found = -1;
        for (std::int64_t x = from[0]; x <= to[0]; ++x)
            for (std::int64_t y = from[1]; y <= to[1]; ++y)
                for (std::int64_t z = from[2]; z <= to[2]; ++z) {
                    const auto it = uniqueCells_.find(TCell{x, y, z});
                    if (it == uniqueCells_.end())
                        continue;
                    // Chains are ascending, so the first match in a chain is its lowest. Once an
                    // index reaches the best found in another cell, the rest cannot beat it. found
                    // thus ends as the lowest matching index over all cells, in whatever order the
                    // cells are visited.
                    for (int i = it->second.First; i >= 0; i = uniqueNext_[std::size_t(i)]) {
                        if (found >= 0 && i >= found)
                            break;
                        if (VectorsMatch(positions_[std::size_t(i)], position)) {
                            found = i;
                            break;
                        }
                    }
                }
        if (found >= 0)
            return found;
    }
    // A non-finite position skips the search and always gets a new vertex. The index was just
    // caught up, so uniqueIndexed_ equals the new index i here.
    const int i = AddVertex(position);
    indexUniqueVertex(uniqueIndexed_++);
    return i;
}

int TMeshFiler::AddVertexUnique(double x, double y, double z)
{
    TVector4 v;
    MakeVector(v, x, y, z);
    return AddVertexUnique(v);
}

int TMeshFiler::AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    const int i = triangleCount_;
    // Corner indices are not checked here; CheckTriangles rejects any outside the vertices once
    // the import is done.
    SetTriangleCount(i + 1);
    triangles_[std::size_t(i)] = TMeshTriangle{{a, b, c}};
    return i;
}

void TMeshFiler::CheckTriangles() const
{
    for (int i = 0; i < triangleCount_; ++i)
        for (int k = 0; k < 3; ++k) {
            const std::int32_t v = triangles_[std::size_t(i)][k];
            // The triangle is reported counted from 1, but the vertex and count as stored:
            // triangle 0 naming vertex 5 of 3 reads "Triangle 1 refers to vertex 5, but the mesh
            // has 3 vertices".
            if (v < 0 || v >= vertexCount_)
                throw EImpExpError(Format("Triangle %d refers to vertex %d, but the mesh has %d vertices",
                                          {i + 1, v, vertexCount_}));
        }
}

void MeshLimitTriangles()
{
    // Never returns; it only raises the error naming ImportLimit.
    throw EImpExpError(Format("Import is limited to %d triangles", {TMeshFiler::ImportLimit}));
}

void MeshLimitVertices()
{
    throw EImpExpError(Format("Import is limited to %d vertices", {TMeshFiler::ImportLimit}));
}

std::vector<std::uint8_t> ReadWholeStream(TStream& stream)
{
    std::vector<std::uint8_t> data;
    // Reads in 64 KiB pieces until Read returns 0 or less, so a stream of unknown size is read to
    // its end; the piece buffer lives on the stack.
    std::uint8_t chunk[65536];
    for (;;) {
        const std::int64_t n = stream.Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

TStreamText::TStreamText(TStream& stream) : start_(stream.GetPosition())
{
    // Takes the bytes from the current position to the end of the stream.
    const std::int64_t size = stream.GetSize() - start_;
    if (size <= 0)
        return;
    // A memory stream's bytes are borrowed, not copied, so that stream must keep its memory
    // unchanged while this object is used. Its position is moved to the end, as a read would leave
    // it.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        data_ = memory->Memory() + start_;
        size_ = std::size_t(size);
        stream.SetPosition(start_ + size);
        return;
    }
    own_.resize(std::size_t(size));
    // The buffer is cut to what Read actually delivered, and to nothing when Read returns a
    // negative count.
    own_.resize(std::size_t(std::max<std::int64_t>(0, stream.Read(own_.data(), size))));
    data_ = own_.data();
    size_ = own_.size();
}

double MeshStrToFloat(const std::string& text)
{
    std::string s = plat::trim(text);
    // from_chars accepts a leading minus but not a plus, so one plus is dropped: " +1.5 " gives
    // 1.5.
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole trimmed text must be consumed and the value finite: "1.5x", an empty string,
    // "inf", "nan" and values out of double range all throw EConvertError. from_chars ignores the
    // locale, so the decimal mark is always a point.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

int MeshStrToInt(const std::string& text)
{
    std::string s = plat::trim(text);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    std::int32_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Values outside the 32-bit range fail with result_out_of_range and throw, as does trailing
    // text such as "12.0".
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

std::string OneLineName(const std::string& name)
{
    std::string s = name;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = '_';
    return s;
}

namespace {
std::uint32_t swap32(std::uint32_t v)
{
    // Moves each byte to its mirrored place: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
} // namespace

std::int32_t SwapLong(std::int32_t value) { return std::int32_t(swap32(std::uint32_t(value))); }

// The swapped bits are reinterpreted as a float, not converted as a number.
float SwapFloat(std::uint32_t stored) { return std::bit_cast<float>(swap32(stored)); }

TProgressStep::TProgressStep(const std::string& text) { Progressor().Start(0, text); }

void TProgressStep::SetPosition(int position) { Progressor().SetPosition(position); }

TProgressStep::~TProgressStep()
{
    // A display may raise its abort from these notifications; the step is over either way.
    try {
        // Each notification has its own try, so Finish still runs when SetPosition throws. Nothing
        // escapes the destructor, which may be running while another exception unwinds the stack.
        Progressor().SetPosition(100);
    } catch (...) {
    }
    try {
        Progressor().Finish();
    } catch (...) {
    }
}

TProgressAfter::~TProgressAfter()
{
    try {
        // Reporter errors are swallowed for the same reason as in TProgressStep's destructor.
        Progressor().SetPosition(position_);
    } catch (...) {
    }
}

} // namespace orvik
