#pragma once
// The rasteriser's one process-wide state and its drawing operations.
#include <rastel/rastel.h>

#include <cstdint>

namespace rastel {

// Result codes of the exported calls.
enum : int32_t {
    ResultOk = 1,
    ResultNotDrawn = 2,
    ResultFreeFailed = -1,
    ResultNoMemory = -2,
    ResultNotInitialised = -3,
    ResultBadMode = -5,
    ResultBadSize = -6,
    ResultNoDepth = -7,
};

class RastelSystem {
public:
    RastelSystem() = default;
    ~RastelSystem();
    RastelSystem(const RastelSystem&) = delete;
    RastelSystem& operator=(const RastelSystem&) = delete;

    int32_t Init(const InitSystemData* data);
    int32_t ShutDown();
    int32_t InitNextFrame();
    int32_t SystemSpeed(SystemSpeedData* data);
    int32_t Get3DPoint(Get3DPointData* data);
    int32_t DrawZBufferedLine(DrawZBufferedLineData* data);
    int32_t PutZBufferedPixel(const PutZBufferedPixelData* data);
    int32_t DrawShadedPolygon(const DrawShadedPolygonData* data);
    int32_t DrawTexturedPolygon(DrawTexturedPolygonData* data);

    // Frames between two depth-buffer clears for the current clear-interval factor.
    int32_t ClearInterval() const;
    // Textured run length for a camera-space normal (across, depth, up).
    int32_t CalcSpanLength(double across, double depth, double up) const;

    // The state, in the order the library has always kept it.
    bool initialised = false;
    uint8_t* colourBuffer = nullptr;   // the caller's; never freed here
    uint8_t baseColour = 32;
    float* depthBuffer = nullptr;      // width x height entries of 1/z + bias; 0 is cleared
    float depthBias = 0.0f;
    float clearFactor = 0.1f;
    float spanFactor = 0.1f;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t reserved = 0;
    int32_t frameCounter = 0;

private:
    bool HasPixels() const { return width > 0 && height > 0; }
    int32_t DrawPerfectTexturedPolygon(const DrawTexturedPolygonData& data);
    template <bool PowerOfTwo>
    int32_t DrawRunTexturedPolygon(const DrawTexturedPolygonData& data, int32_t spanLength);
    int32_t DrawTexturedPolygonP2(const DrawTexturedPolygonData& data);
};

// The process-wide state behind the exported calls.
extern RastelSystem System;

// Shade (0..15) added to the base colour for a world normal lit by the fixed light.
int32_t CalcShade(double nx, double ny, double nz);
// Palette index of a polygon: (base + shade) mod 256.
uint8_t CalcColor(uint8_t base, double nx, double ny, double nz);
// Scales (a, b, c) to length 1; a zero vector is left as it is.
void Normalize(double& a, double& b, double& c);
bool IsPowOf2(int32_t n);

// Texture coordinates of one polygon vertex.
struct TextureVertex {
    float u = 0.0f;
    float v = 0.0f;
};

// Maps world points of one polygon to texture coordinates: projection on the
// axis plane nearest the (normalised) normal, rotation, scales and offsets.
class TextureMapping {
public:
    TextureMapping(double nx, double ny, double nz, int32_t rotation, double scaleX,
                   double scaleY, int32_t offsetX, int32_t offsetY);
    TextureVertex Map(double x, double y, double z) const;
    // Index into DefPlanes of the chosen axis plane.
    int plane() const { return plane_; }

private:
    int plane_ = 0;
    double cos_ = 1.0, sin_ = 0.0;
    bool scaled_ = false;
    double invScaleX_ = 1.0, invScaleY_ = 1.0;
    int32_t offsetX_ = 0, offsetY_ = 0;
};

} // namespace rastel
