// The library's nine exported calls: each hands its record to the one state.
#include <rastel/rastel.h>

#include "rasteriser/src/rastel_system.h"

extern "C" {

// Init's code comes back unchanged; calling it again first frees the previous depth buffer, since
// Init shuts the state down before reading the record.
int32_t InitSystem(InitSystemData* data)
{
    return rastel::System.Init(data);
}

int32_t ShutDownSystem(void)
{
    return rastel::System.ShutDown();
}

// Clears the depth buffer once every ClearInterval frames and otherwise raises the depth bias by
// one, so later polygons pass the depth test.
int32_t InitNextFrame(void)
{
    return rastel::System.InitNextFrame();
}

int32_t SystemSpeed(SystemSpeedData* data)
{
    return rastel::System.SystemSpeed(data);
}

int32_t Get3DPoint(Get3DPointData* data)
{
    return rastel::System.Get3DPoint(data);
}

int32_t DrawZBufferedLine(DrawZBufferedLineData* data)
{
    return rastel::System.DrawZBufferedLine(data);
}

int32_t PutZBufferedPixel(PutZBufferedPixelData* data)
{
    return rastel::System.PutZBufferedPixel(data);
}

int32_t DrawShadedPolygon(DrawShadedPolygonData* data)
{
    return rastel::System.DrawShadedPolygon(data);
}

int32_t DrawTexturedPolygon(DrawTexturedPolygonData* data)
{
    return rastel::System.DrawTexturedPolygon(data);
}

} // extern "C"
