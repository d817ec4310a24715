/*
 * Starts each view pane's frame and draws the grid and origin cross into the shared buffer.
 * BeginFrame readies the rasteriser for shaded and textured frames, brings the camera up to date
 * before anything is projected, makes the picture only when there is none, clears it and then
 * draws grid and axes. DrawGrid and DrawOriginCross both turn world points into pixels through the
 * camera and draw with the buffer's pen.
 */
#include "level-editor/common/draw/core/frame.h"

#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/lists.h"

#include "rastel/rastel.h"

#include <algorithm>

namespace vantor {

void DrawGrid(TCamera& camera, TFastGraphBuffer& buffer, std::int32_t axisPair, std::int32_t step,
              std::uint32_t colour, std::int32_t extent)
{
    // A step of 0 or less would divide by zero below and would never advance the perspective loop.
    step = std::max<std::int32_t>(step, 1);
    buffer.SetColor(colour);
    // Pair 0 and any value other than 1 and 2 keep x across and y up; c[] indices 0, 1, 2 are x,
    // y, z.
    int across = 0, up = 1;
    if (axisPair == 1) {
        up = 2;
    } else if (axisPair == 2) {
        across = 1;
        up = 2;
    }
    auto point = [](int axis, double value, int otherAxis, double otherValue) {
        double c[3] = {0, 0, 0};
        c[axis] = value;
        c[otherAxis] = otherValue;
        return TVec3{c[0], c[1], c[2]};
    };
    // Integer division truncates toward zero: extent 100 and step 30 give -100 / 30 = -3, so the
    // first line lies at -90.
    const std::int32_t first = (-extent / step) * step;
    // In parallel views one projected point per line is enough: its x gives a column and its y a
    // row, each drawn over a fixed 0..2000 pixel span.
    if (!camera.Perspective()) {
        const std::int32_t count = 2 * extent / step;
        for (std::int32_t i = 0; i < count; ++i) {
            const double pos = first + static_cast<double>(i) * step;
            Vertex v = MakeVertex(point(across, pos, up, 0));
            camera.Project(v);
            buffer.MoveTo(v.x, 0);
            buffer.LineTo(v.x, 2000);
            Vertex h = MakeVertex(point(up, pos, across, 0));
            camera.Project(h);
            buffer.MoveTo(0, h.y);
            buffer.LineTo(2000, h.y);
        }
        return;
    }
    // 64-bit so that pos + step cannot overflow near the int32 limit; each pos gives one line
    // along each axis of the pair, from -extent to extent, skipped when the camera clips it away.
    for (std::int64_t pos = first; pos < extent + 1; pos += step)
        for (int dir = 0; dir < 2; ++dir) {
            const int axis = dir == 0 ? across : up, other = dir == 0 ? up : across;
            TQEdge e;
            e.vertex1 = MakeVertex(point(axis, static_cast<double>(pos), other, -extent));
            e.vertex2 = MakeVertex(point(axis, static_cast<double>(pos), other, extent));
            if (!camera.ClipEdge(e))
                continue;
            camera.Project(e.vertex1);
            camera.Project(e.vertex2);
            buffer.MoveTo(e.vertex1.x, e.vertex1.y);
            buffer.LineTo(e.vertex2.x, e.vertex2.y);
        }
}

void BeginFrame(TFrameKind kind, TCamera& camera, TFastGraphBuffer& buffer, const TDrawSettings& settings,
                std::int32_t axisPair, std::int32_t dragOperation, std::int32_t gridExtent)
{
    const TMapColors& colours = settings.colors;
    if (kind != TFrameKind::Wireframe)
        InitNextFrame();
    camera.Update();
    if (!buffer.HasPicture())
        buffer.CreateBuffer();
    buffer.SetBackColor(colours.MapBackGround);
    buffer.Clear();
    // Axis pair 3 gets no grid but still gets the axes, drawn 1024 units long.
    if (settings.DrawGrid || dragOperation == 0 || dragOperation == 1) {
        if (axisPair != 3)
            DrawGrid(camera, buffer, axisPair, settings.GridSize, colours.Grid, gridExtent);
        camera.DrawAxes(buffer, 1024, colours.xAxis, colours.yAxis, colours.zAxis);
    }
}

void PrepareRastelFrame(std::int32_t dragOperation)
{
    if (dragOperation < 2 || dragOperation > 7)
        RastelSystemSpeed();
}

void DrawOriginCross(TCamera& camera, const TVec3& o, TFastGraphBuffer& buffer)
{
    const TVec3 axes[3] = {AxisX(), AxisY(), AxisZ()};
    for (const TVec3& a : axes) {
        TQEdge e;
        e.vertex1 = MakeVertex(VectorSubtract(o, ScaleVector(a, 16)));
        e.vertex2 = MakeVertex(VectorAdd(o, ScaleVector(a, 16)));
        if (!camera.ClipEdge(e))
            continue;
        camera.Project(e.vertex1);
        camera.Project(e.vertex2);
        buffer.MoveTo(e.vertex1.x, e.vertex1.y);
        buffer.LineTo(e.vertex2.x, e.vertex2.y);
    }
}

} // namespace vantor
