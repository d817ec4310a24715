#pragma once
// What a view pane's frame is made of in both level editors: its kind, where the finished frame
// goes, and the start every frame shares (cleared buffer, grid and axes).
#include "level-editor/common/vcore/vector.h"

#include <cstdint>

namespace vantor {

class TCamera;
class TFastGraphBuffer;
struct TDrawSettings;

// Where a finished frame goes: the view's own bitmap and the screen.
class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    virtual void CopyFrame(const TFastGraphBuffer& buffer) = 0;
};

enum class TFrameKind { Wireframe, Shaded, Textured };

// The grid of an axis pair (0: x and y, 1: x and z, 2: y and z; the first runs across the
// pane, the second up it), lines `step` units apart from -extent to extent.
void DrawGrid(TCamera& camera, TFastGraphBuffer& buffer, std::int32_t axisPair, std::int32_t step,
              std::uint32_t colour, std::int32_t extent);

// The start of every frame: a new rasteriser frame for the shaded and textured kinds, the
// camera brought up to date, the buffer cleared to the background, and the grid (axis pairs
// 0..2, reaching `gridExtent`) and the axes while the grid is on or a drag of kind 0 or 1 runs.
void BeginFrame(TFrameKind kind, TCamera& camera, TFastGraphBuffer& buffer, const TDrawSettings& settings,
                std::int32_t axisPair, std::int32_t dragOperation, std::int32_t gridExtent);

// Before a pane's shaded or textured frame. The depth bias that grows from frame to frame
// between the rasteriser's depth-buffer clears is kept for the frames of a camera drag (drag
// operations 2 to 7); any other frame starts from a cleared depth buffer, so that an unchanged
// view drawn again shows the same picture.
void PrepareRastelFrame(std::int32_t dragOperation);

// Draws a 32-unit cross centred on the point, one line along each axis, each clipped.
void DrawOriginCross(TCamera& camera, const TVec3& o, TFastGraphBuffer& buffer);

} // namespace vantor
