#pragma once
// The model editor's software renderer: flat-shaded and textured triangles with
// per-vertex light, outlines, back faces, vertex dots and 3-D overlay lines into an
// 8-bit bitmap the caller owns, tested against a 16-bit depth buffer the renderer owns;
// and face picking. Colours go through 64-row light tables (row * 256 + palette index).
//
// Sizes are not limited by the renderer's tables: any target height, spans and edges of
// any length; corner depths outside 0..65535 are clamped, skin coordinates are kept
// inside the skin.
#include <array>
#include <cstdint>
#include <vector>

namespace mirel {

// Reciprocals 1/n for n = 1..1024, rounded to six decimals; and twice those.
extern const std::array<float, 1024> OneOverN;
extern const std::array<float, 1024> TwoOverN;
// 1/n from the table, or computed for longer runs.
inline float Reciprocal(int n) { return n >= 1 && n <= 1024 ? OneOverN[n - 1] : 1.0f / float(n); }
inline float TwoReciprocal(int n) { return n >= 1 && n <= 1024 ? TwoOverN[n - 1] : 2.0f / float(n); }

struct TScreenVertex {
    std::int32_t X = 0, Y = 0;
    std::int32_t Z = 0;     // 0 nearest, 65535 farthest
    std::int32_t Light = 0; // light row 0..63
    std::uint8_t Marked = 0, Hidden = 0, OutCode = 0;
};

struct TRenderTexCoord {
    std::int32_t S = 0, T = 0;
    std::uint8_t OnSeam = 0;
};

struct TRenderCornerRef {
    std::int32_t Vertex = 0, TexCoord = 0;
};

struct TRenderFace {
    std::int32_t Triangle = 0;
    std::uint8_t CornerCount = 0;
    TRenderCornerRef Corners[8];
    std::uint8_t BackSkin = 0, Selected = 0;
};

// Working corner: outcode in bits 12-15 of Flags, 0x10000 for a corner made by clipping.
struct TRenderCorner {
    std::int32_t X = 0, Y = 0, Z = 0, Light = 0, Flags = 0, S = 0, T = 0;
};

inline constexpr std::int32_t cfLeft = 0x1000, cfRight = 0x2000, cfBelow = 0x4000, cfAbove = 0x8000;
inline constexpr std::int32_t cfOutMask = 0xF000, cfClipped = 0x10000;
inline constexpr int sideFront = 1, sideBack = 2;

class TRenderer {
public:
    TRenderer() = default;
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // The target's row table (row y's first pixel) and size; the depth buffer is rebuilt
    // only when the height or the width rounded up to a multiple of 4 changes.
    void SetTarget(std::uint8_t* const* rows, int width, int height);
    // Nil rows select flat shading.
    void SetSkin(const std::uint8_t* const* rows, int width, int height);
    void SetVertexCount(int n);
    void SetTexCoordCount(int n);
    void SetFaceCount(int n);

    void ClearZBuffer();
    void ComputeOutCodes();
    void ComputePointCodes(int px, int py);
    bool FaceOutside(const TRenderFace& face) const;
    void RenderFaces();
    // Antialiased depth-tested polyline of count segments through count + 1 corners.
    void DrawLine3D(const TRenderCorner* corners, int count, std::uint8_t color);
    // Depth-tested outline of count segments through count + 1 corners.
    void DrawPolygonOutline(const TRenderCorner* corners, int count, std::uint8_t color);
    // The nearest face of the allowed sides (sideFront | sideBack) covering (x, y) and the
    // skin coordinates there; writes the depth buffer, so clear it first.
    bool PickFace(int sides, int x, int y, int& s, int& t, int& face);

    // Arrays: the caller writes entries after sizing them.
    TScreenVertex* Vertices() { return vertices_.data(); }
    TRenderTexCoord* TexCoords() { return texCoords_.data(); }
    TRenderFace* Faces() { return faces_.data(); }
    int VertexCount() const { return vertexCount_; }
    int TexCoordCount() const { return texCoordCount_; }
    int FaceCount() const { return faceCount_; }
    int VertexCapacity() const { return int(vertices_.size()); }
    int TexCoordCapacity() const { return int(texCoords_.size()); }
    int FaceCapacity() const { return int(faces_.size()); }

    std::uint16_t ZAt(int x, int y) const { return zRows_[std::size_t(y)][x]; }
    int ZBufferHeight() const { return zBufferHeight_; }
    int ZBufferRowWidth() const { return zBufferRowWidth_; }
    const std::uint16_t* ZBufferData() const { return zBuffer_.data(); }
    int TargetWidth() const { return targetWidth_; }
    int TargetHeight() const { return targetHeight_; }

    // Borrowed light tables (64 * 256 + 1 bytes) and the skin-recording bitmap's rows
    // (the skin's size).
    const std::uint8_t* LineColorTable = nullptr;
    const std::uint8_t* RecordColorTable = nullptr;
    const std::uint8_t* SpanColorTable = nullptr;
    std::uint8_t* const* RecordRows = nullptr;

    std::uint8_t OutlineColorIndex = 0;
    std::int32_t VertexSize = 0;
    std::uint8_t BackColorIndex = 0;
    std::uint8_t FrontColorIndex = 0;
    bool Recording = false;
    bool DrawBackOutlines = false;
    bool FillBackFaces = false;
    bool DrawOutlines = false;
    bool FillFaces = true;
    bool DrawVertices = false;
    float EdgeTime = 0;
    float SpanTime = 0;
    std::uint8_t SelectionColorIndex = 0;
    std::uint8_t VertexColorIndex = 0;

    // Internal steps, public for the pane's picking and for tests.
    // Builds the corners of a face (first corner repeated at the end); false when the
    // face refers to vertices or texture coordinates that do not exist.
    bool BuildCorners(const TRenderFace& face, std::vector<TRenderCorner>& corners) const;
    // Clips the closed corner list against the target; the result is not closed.
    void ClipPolygon(std::vector<TRenderCorner>& corners) const;
    void BuildEdgeTable(const std::vector<TRenderCorner>& corners);
    void FillFlatSpan(std::uint8_t color);
    void FillTexturedSpan();
    void FillRecordingSpan();
    void FillFlatPolygon(const std::vector<TRenderCorner>& corners, std::uint8_t color);

private:
    struct EdgeValues {
        float X, Z, Light, S, T;
    };
    struct EdgeRow {
        EdgeValues Side[2];
    };
    std::uint8_t texel(int s, int t) const;
    void linePixel(int x, int y, float depth, const std::uint8_t* table, int row, std::uint8_t color);

    std::vector<TRenderFace> faces_;
    int faceCount_ = 0;
    std::vector<TRenderTexCoord> texCoords_;
    int texCoordCount_ = 0;
    std::vector<TScreenVertex> vertices_;
    int vertexCount_ = 0;
    std::vector<std::uint16_t> zBuffer_;
    int zBufferHeight_ = -1;
    int zBufferRowWidth_ = -1;
    std::vector<std::uint16_t*> zRows_;

    std::uint8_t* const* targetRows_ = nullptr;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    const std::uint8_t* const* skinRows_ = nullptr;
    int skinWidth_ = 0;
    int skinHeight_ = 0;

    std::vector<EdgeRow> edges_;
    int edgeLow_ = 0, edgeHigh_ = -1;
};

} // namespace mirel
