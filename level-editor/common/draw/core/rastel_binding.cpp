#include "level-editor/common/draw/core/rastel_binding.h"

#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/plane.h"
#include "level-editor/common/vcore/textures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vantor {

namespace {

DrawShadedPolygonData g_shaded{};
DrawTexturedPolygonData g_textured{};
bool g_initialised = false;
std::int32_t g_frameWidth = 0;
std::int32_t g_frameHeight = 0;
std::int32_t g_largestWidth = 0;
std::int32_t g_largestHeight = 0;
// The textured record's vertex array: world points, then their projections. Kept between
// faces, so drawing allocates nothing once it has grown.
std::vector<Vertex> g_texturedVertices;

// Shuts the library down when the program ends.
struct Finaliser {
    ~Finaliser() { ShutDownSystem(); }
} g_finaliser;

bool finite3(double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Holds projected points inside the frame: columns 0..width, the rasteriser's contract (a span
// ends before the column of its right edge, so x = width fills the last column; a point
// further out would run spans into the next row or past the picture), and rows within a range
// that keeps row differences far from overflow (the rasteriser clips rows itself).
// False when a point is not usable at all.
bool holdInFrame(Vertex* v, std::int32_t count)
{
    if (g_frameWidth <= 0 || g_frameHeight <= 0)
        return false;
    const std::int32_t rowLimit = 1 << 20;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i].p1) || !(v[i].p1 > 0))
            return false;
        v[i].x = std::clamp(v[i].x, 0, g_frameWidth);
        v[i].y = std::clamp(v[i].y, -rowLimit, rowLimit);
    }
    return true;
}

} // namespace

DrawShadedPolygonData& RastelShadedRecord() { return g_shaded; }
DrawTexturedPolygonData& RastelTexturedRecord() { return g_textured; }
bool RastelInitialised() { return g_initialised; }
void SetRastelInitialised(bool on) { g_initialised = on; }

std::int32_t RastelInitSystem(std::uint8_t* pixels, std::int32_t width, std::int32_t height)
{
    g_shaded.size = sizeof(DrawShadedPolygonData);
    g_textured.size = sizeof(DrawTexturedPolygonData);
    InitSystemData init{};
    init.size = sizeof(InitSystemData);
    init.buffer = pixels;
    init.width = width;
    init.height = height;
    init.reserved = 0;
    std::int32_t result = InitSystem(&init);
    // Without a picture nothing may be drawn: the frame stays empty.
    bool usable = result == 1 && pixels && width > 0 && height > 0;
    g_frameWidth = usable ? width : 0;
    g_frameHeight = usable ? height : 0;
    RastelSystemSpeed(0);
    return result;
}

std::int32_t RastelSystemSpeed(double)
{
    SystemSpeedData speed{};
    speed.size = sizeof(SystemSpeedData);
    speed.mode = 1;
    speed.clearInterval = 0.1;
    speed.spanQuality = 0.5;
    return SystemSpeed(&speed);
}

void RastelDrawShadedPolygon(DrawShadedPolygonData* data)
{
    if (!data || !data->vertices || data->count < 3)
        return;
    if (!finite3(data->normalX, data->normalY, data->normalZ))
        return;
    if (!holdInFrame(data->vertices, data->count))
        return;
    try {
        DrawShadedPolygon(data);
    } catch (const std::domain_error&) {
        // An invalid floating-point operation loses this face only.
    }
}

void RastelDrawTexturedPolygon(DrawTexturedPolygonData* data)
{
    if (!data || !data->vertices || data->count < 3 || !data->texels || data->textureWidth < 1 ||
        data->textureHeight < 1)
        return;
    if (!finite3(data->normalX, data->normalY, data->normalZ) ||
        !finite3(data->viewNormalAcross, data->viewNormalDepth, data->viewNormalUp) ||
        !std::isfinite(data->scaleX) || !std::isfinite(data->scaleY))
        return;
    for (std::int32_t i = 0; i < data->count; ++i)
        if (!finite3(data->vertices[i].p0, data->vertices[i].p1, data->vertices[i].p2))
            return;
    if (!holdInFrame(data->vertices + data->count, data->count))
        return;
    try {
        DrawTexturedPolygon(data);
    } catch (...) {
        // Any failure inside loses this face only.
    }
}

void RastelNotePaneSize(std::int32_t width, std::int32_t height)
{
    g_largestWidth = std::max(g_largestWidth, width);
    g_largestHeight = std::max(g_largestHeight, height);
}

std::int32_t RastelLargestPaneWidth() { return g_largestWidth; }
std::int32_t RastelLargestPaneHeight() { return g_largestHeight; }

std::int32_t RastelInitBuffer(TFastGraphBuffer& buffer)
{
    buffer.EnsureSize(g_largestWidth + 1, g_largestHeight + 1);
    if (g_initialised)
        ShutDownSystem();
    std::int32_t result = RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height());
    g_initialised = true;
    return result;
}

bool RastelDrawShadedFace(const TCamera& camera, const TQPolygon& world, const TVec3& normal,
                          std::int32_t baseColour, TQPolygon& clipped)
{
    g_shaded.baseColour = baseColour;
    return RastelDrawShadedFace(g_shaded, camera, world, normal, clipped);
}

bool RastelDrawShadedFace(DrawShadedPolygonData& rec, const TCamera& camera, const TQPolygon& world,
                          const TVec3& normal, TQPolygon& clipped)
{
    if (!camera.ClipPolygon(world, clipped))
        return false;
    Vertex* v = clipped.VertexData();
    for (int i = 0; i < clipped.Count(); ++i) {
        Vertex projected;
        camera.ProjectVertex(v[i], projected);
        v[i] = projected;
    }
    TVec3 viewNormal = camera.WorldToView(normal);
    rec.vertices = v;
    rec.count = clipped.Count();
    rec.normalX = normal.x;
    rec.normalY = normal.y;
    rec.normalZ = normal.z;
    rec.viewNormalAcross = viewNormal.x;
    rec.viewNormalDepth = viewNormal.y;
    rec.viewNormalUp = viewNormal.z;
    if (!finite3(normal.x, normal.y, normal.z) || !holdInFrame(v, rec.count))
        return false;
    RastelDrawShadedPolygon(&rec);
    rec.vertices = nullptr; // the polygon goes with this face
    return true;
}

bool RastelDrawTexturedFace(const TCamera& camera, const TQPolygon& world, const TQPlane& plane,
                            const TTextureList& textures, TQPolygon& clipped)
{
    int texWidth = 0, texHeight = 0;
    const std::uint8_t* texels = textures.GetTextureInfo(plane.Texture(), texWidth, texHeight);
    return RastelDrawTexturedFace(g_textured, g_texturedVertices, camera, world, plane, texels, texWidth, texHeight,
                                  clipped);
}

bool RastelDrawTexturedFace(DrawTexturedPolygonData& rec, std::vector<Vertex>& vertices, const TCamera& camera,
                            const TQPolygon& world, const TQPlane& plane, const std::uint8_t* texels,
                            std::int32_t texWidth, std::int32_t texHeight, TQPolygon& clipped)
{
    if (!texels || texWidth < 1 || texHeight < 1)
        return false;
    if (!camera.ClipPolygon(world, clipped))
        return false;
    // The projections follow the world points one for one. They are appended without the
    // duplicate test of AddVertex: a projection that happened to equal the last world point
    // would otherwise be dropped and shift every later point against its texture position.
    const int count = clipped.Count();
    vertices.resize(static_cast<std::size_t>(count) * 2);
    const Vertex* w = clipped.VertexData();
    for (int i = 0; i < count; ++i) {
        vertices[static_cast<std::size_t>(i)] = w[i];
        camera.ProjectVertex(w[i], vertices[static_cast<std::size_t>(count + i)]);
    }
    TVec3 normal = plane.Normal();
    TVec3 viewNormal = camera.WorldToView(normal);
    if (!(VectorLength(viewNormal) > 0))
        return false;
    NormalizeVec(viewNormal);
    rec.vertices = vertices.data();
    rec.count = count;
    rec.normalX = normal.x;
    rec.normalY = normal.y;
    rec.normalZ = normal.z;
    rec.viewNormalAcross = viewNormal.x;
    rec.viewNormalDepth = viewNormal.y;
    rec.viewNormalUp = viewNormal.z;
    rec.texels = const_cast<std::uint8_t*>(texels); // the rasteriser only reads them
    rec.textureWidth = texWidth;
    rec.textureHeight = texHeight;
    rec.offsetX = plane.xOffset;
    rec.offsetY = plane.yOffset;
    rec.rotation = plane.rotation;
    rec.scaleX = plane.XScale();
    rec.scaleY = plane.YScale();
    if (!std::isfinite(viewNormal.x) || !std::isfinite(viewNormal.y) || !std::isfinite(viewNormal.z))
        return false;
    for (int i = 0; i < count; ++i)
        if (!finite3(w[i].p0, w[i].p1, w[i].p2))
            return false;
    if (!holdInFrame(vertices.data() + count, count))
        return false;
    RastelDrawTexturedPolygon(&rec);
    rec.vertices = nullptr; // the vertices go with this face
    return true;
}

} // namespace vantor
