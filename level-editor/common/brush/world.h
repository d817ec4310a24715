#pragma once
// The games' world (-4096..4096 on each axis) checked for a brush of either edition: an edit
// whose result carries a corner beyond it is refused as a typed value out of range is.
#include <string>

namespace vantor {

class TConvexBrush;

// "the brush \"floor\" reaches x = 262208" for the first corner outside the world, or "" when
// every corner lies inside. Brings the working vertices up to date first.
std::string BrushLeavesWorld(TConvexBrush& brush);

} // namespace vantor
