#pragma once
// The shared triangle-mesh buffer between the model and the mesh files of other 3-D
// programs: object names, a mesh name, vertices (owner, normal, position) and triangles.
// A frame's export fills it and a format writes it; an import fills it from a file and
// the model builds a frame from it. The five mesh formats register themselves on the
// program's filer (TMeshFiler::Instance), in the order DXF, 3DS, LWO, HRC, CAD.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvik/foundation/core/Algebra.h"
#include "orvik/foundation/core/FmtFiler.h"

namespace orvik {

struct TMeshTriangle {
    std::int32_t v[3] = {0, 0, 0};
    std::int32_t& operator[](int k) { return v[k]; }
    std::int32_t operator[](int k) const { return v[k]; }
    friend bool operator==(const TMeshTriangle&, const TMeshTriangle&) = default;
};

class TMeshFiler : public TImpExpFiler {
public:
    static constexpr int ObjectStep = 100;
    static constexpr int TriangleStep = 1000;
    static constexpr int VertexStep = 1000;
    // The number the importers name in "Import is limited to %d ..."; 39999 is the most they take.
    static constexpr int ImportLimit = 40000;
    static constexpr int MaxObjectNameLength = 16;

    // Registers the five mesh formats.
    TMeshFiler();
    // An empty filer without formats (for tests of the buffer alone).
    struct NoFormats {};
    explicit TMeshFiler(NoFormats) {}
    ~TMeshFiler() override;

    // The program's filer, made with its formats on first use.
    static TMeshFiler& Instance();
    // Frees the program's filer (the next Instance makes a new one).
    static void ReleaseInstance();

    // Counts to 0; the storage is kept.
    void Clear();

    // Setting count n grows the capacity to (n div step + 1) * step when that is larger,
    // keeping the entries; the capacity never shrinks. A negative n counts as 0.
    void SetObjectCount(int n);
    void SetTriangleCount(int n);
    void SetVertexCount(int n);
    int ObjectCount() const { return objectCount_; }
    int ObjectCapacity() const { return int(objectNames_.size()); }
    int TriangleCount() const { return triangleCount_; }
    int TriangleCapacity() const { return int(triangles_.size()); }
    int VertexCount() const { return vertexCount_; }
    int VertexCapacity() const { return int(positions_.size()); }

    // Object i's name (at most 16 characters; a longer name is cut).
    const std::string& ObjectName(int i) const;
    void SetObjectName(int i, const std::string& name);

    // Vertex i: position (x, y, z, 1), normal and owning object. Indices are checked
    // against the count (EListError).
    const TVector4& Position(int i) const;
    TVector4& Position(int i);
    void SetPosition(int i, const TVector4& position);
    const TVector4& Normal(int i) const;
    void SetNormal(int i, const TVector4& normal);
    std::int32_t VertexObject(int i) const;
    void SetVertexObject(int i, std::int32_t object);

    const TMeshTriangle& Triangle(int i) const;
    void SetTriangle(int i, std::int32_t a, std::int32_t b, std::int32_t c);

    // Appends a vertex at (x, y, z, 1); returns its index.
    int AddVertex(const TVector4& position);
    int AddVertex(double x, double y, double z);
    // The first vertex within 0.001 of the position on every axis, else a new one.
    int AddVertexUnique(const TVector4& position);
    int AddVertexUnique(double x, double y, double z);
    // Appends a triangle; returns its index.
    int AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c);

    // Raises EImpExpError when a triangle names a vertex outside 0..VertexCount-1, so a
    // damaged file never hands the model an index it cannot hold.
    void CheckTriangles() const;

    std::string MeshName;

private:
    void checkVertex(int i) const;
    // Vertices by position for AddVertexUnique: cells of a grid over space, each holding the
    // first and last of the vertices inside it, chained in ascending order through
    // uniqueNext_ (-1 ends a chain). Covers vertices 0..uniqueIndexed_-1; a change of a
    // position through any other way drops it.
    struct TCell {
        std::int64_t x, y, z;
        bool operator==(const TCell&) const = default;
    };
    struct TCellHash {
        std::size_t operator()(const TCell& c) const;
    };
    void dropUniqueIndex();
    void indexUniqueVertex(int i);
    struct TCellChain {
        int First, Last;
    };
    std::unordered_map<TCell, TCellChain, TCellHash> uniqueCells_;
    std::vector<int> uniqueNext_;
    int uniqueIndexed_ = 0;

    int objectCount_ = 0;
    std::vector<std::string> objectNames_;
    int triangleCount_ = 0;
    std::vector<TMeshTriangle> triangles_;
    int vertexCount_ = 0;
    std::vector<std::int32_t> vertexObjects_;
    std::vector<TVector4> normals_;
    std::vector<TVector4> positions_;
};

// A mesh file format: reads a file into its filer's buffer or writes the buffer.
class TMeshImpExpFormat : public TImpExpFormat {
public:
    // Remembers the filer. Each format registers itself with Register() at the end of its
    // own constructor, where its extension is known; the filer then owns it.
    explicit TMeshImpExpFormat(TMeshFiler& filer) : filer_(filer) {}
    TMeshFiler& Filer() const { return filer_; }

protected:
    void Register() { filer_.RegisterFormat(this); }

private:
    TMeshFiler& filer_;
};

// Byte order of the big-endian format: the four bytes of a 32-bit value reversed.
std::int32_t SwapLong(std::int32_t value);
// A 32-bit float whose four bytes are stored reversed.
float SwapFloat(std::uint32_t stored);

// One step of the global progress reporter: Start(0, text) now; on leaving, position 100
// and Finish, also when the step fails.
class TProgressStep {
public:
    explicit TProgressStep(const std::string& text);
    ~TProgressStep();
    TProgressStep(const TProgressStep&) = delete;
    TProgressStep& operator=(const TProgressStep&) = delete;
    void SetPosition(int position);

private:
    bool finished_ = false;
};

// Sets the enclosing task's position when leaving a scope, also on failure.
class TProgressAfter {
public:
    explicit TProgressAfter(int position) : position_(position) {}
    ~TProgressAfter();
    TProgressAfter(const TProgressAfter&) = delete;
    TProgressAfter& operator=(const TProgressAfter&) = delete;

private:
    int position_;
};

} // namespace orvik
