#pragma once
// The level editor's binding of the rasteriser: one record of each polygon kind reused for
// every face, the calls wrapped so that a failing face is lost alone, and the buffer kept at
// least as large as every pane the rasteriser draws for.
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/vcore/vector.h"

#include "rastel/rastel.h"

#include <cstdint>
#include <vector>

namespace vantor {

class TCamera;
class TFastGraphBuffer;
class TQPlane;
class TTextureList;

// Sets the two records' sizes, starts the rasteriser for the picture, then RastelSystemSpeed.
// Returns InitSystem's result.
std::int32_t RastelInitSystem(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
// Mode 1, clear-interval factor 0.1, span-quality factor 0.5: the next frame clears its depths.
std::int32_t RastelSystemSpeed(double unused = 0);
// The record's projected vertices are first held inside the frame the rasteriser was started
// for, and a face with a value that is not finite or a point not in front of the camera is
// dropped. A failure inside the call loses this face only.
void RastelDrawShadedPolygon(DrawShadedPolygonData* data);
void RastelDrawTexturedPolygon(DrawTexturedPolygonData* data);

// The two records shared by every pane.
DrawShadedPolygonData& RastelShadedRecord();
DrawTexturedPolygonData& RastelTexturedRecord();

// Set by the first pane resize after its InitSystem: later resizes shut the library down first.
bool RastelInitialised();
void SetRastelInitialised(bool on);

// Every pane reports its size; the binding keeps the largest.
void RastelNotePaneSize(std::int32_t width, std::int32_t height);
std::int32_t RastelLargestPaneWidth();
std::int32_t RastelLargestPaneHeight();
// Grows the buffer to hold the largest pane with a spare column and row (projected points can
// fall a pixel outside a pane), shuts the library down when it runs, and starts it on the
// buffer's picture. Returns InitSystem's result.
std::int32_t RastelInitBuffer(TFastGraphBuffer& buffer);

// One face of a brush: the world polygon is clipped by the camera into `clipped` and drawn.
// False when nothing of it was drawn (clipped away, no texture, or a value not finite).
bool RastelDrawShadedFace(const TCamera& camera, const TQPolygon& world, const TVec3& normal,
                          std::int32_t baseColour, TQPolygon& clipped);
bool RastelDrawTexturedFace(const TCamera& camera, const TQPolygon& world, const TQPlane& plane,
                            const TTextureList& textures, TQPolygon& clipped);
// The same with the caller's own record (the earlier edition's brushes each own theirs; the
// shaded record's colour is the caller's) and, for a textured face, the caller's picture and
// the buffer that holds its world points followed by their projections.
bool RastelDrawShadedFace(DrawShadedPolygonData& rec, const TCamera& camera, const TQPolygon& world,
                          const TVec3& normal, TQPolygon& clipped);
bool RastelDrawTexturedFace(DrawTexturedPolygonData& rec, std::vector<Vertex>& vertices, const TCamera& camera,
                            const TQPolygon& world, const TQPlane& plane, const std::uint8_t* texels,
                            std::int32_t texWidth, std::int32_t texHeight, TQPolygon& clipped);

} // namespace vantor
