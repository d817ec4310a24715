#include "orvik/mesh/core/MeshFiler.h"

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
int grownCapacity(int n, int step, int capacity)
{
    const std::int64_t wanted = (std::int64_t(n) / step + 1) * step;
    return wanted > capacity ? int(wanted) : capacity;
}
} // namespace

TMeshFiler::TMeshFiler()
{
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
    objectCount_ = 0;
    triangleCount_ = 0;
    vertexCount_ = 0;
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
    if (cap > VertexCapacity()) {
        positions_.resize(std::size_t(cap));
        normals_.resize(std::size_t(cap));
        vertexObjects_.resize(std::size_t(cap));
    }
    vertexCount_ = n;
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
    return positions_[std::size_t(i)];
}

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
    SetVertexCount(i + 1);
    TVector4& p = positions_[std::size_t(i)];
    p = position;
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

int TMeshFiler::AddVertexUnique(const TVector4& position)
{
    for (int i = 0; i < vertexCount_; ++i)
        if (VectorsMatch(positions_[std::size_t(i)], position))
            return i;
    return AddVertex(position);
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
    SetTriangleCount(i + 1);
    triangles_[std::size_t(i)] = TMeshTriangle{{a, b, c}};
    return i;
}

void TMeshFiler::CheckTriangles() const
{
    for (int i = 0; i < triangleCount_; ++i)
        for (int k = 0; k < 3; ++k) {
            const std::int32_t v = triangles_[std::size_t(i)][k];
            if (v < 0 || v >= vertexCount_)
                throw EImpExpError(Format("Triangle %d refers to vertex %d, but the mesh has %d vertices",
                                          {i + 1, v, vertexCount_}));
        }
}

void MeshLimitTriangles()
{
    throw EImpExpError(Format("Import is limited to %d triangles", {TMeshFiler::ImportLimit}));
}

void MeshLimitVertices()
{
    throw EImpExpError(Format("Import is limited to %d vertices", {TMeshFiler::ImportLimit}));
}

std::vector<std::uint8_t> ReadWholeStream(TStream& stream)
{
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::int64_t n = stream.Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

double MeshStrToFloat(const std::string& text)
{
    std::string s = plat::trim(text);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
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
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
} // namespace

std::int32_t SwapLong(std::int32_t value) { return std::int32_t(swap32(std::uint32_t(value))); }

float SwapFloat(std::uint32_t stored) { return std::bit_cast<float>(swap32(stored)); }

TProgressStep::TProgressStep(const std::string& text) { Progressor().Start(0, text); }

void TProgressStep::SetPosition(int position) { Progressor().SetPosition(position); }

TProgressStep::~TProgressStep()
{
    // A display may raise its abort from these notifications; the step is over either way.
    try {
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
        Progressor().SetPosition(position_);
    } catch (...) {
    }
}

} // namespace orvik
