// Drawing costs: wireframe lines into the off-screen buffer (inside and from far outside),
// clipping a face against the view, and a textured face through the rasteriser binding.
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/polygon.h"
#include "level-editor/common/draw/core/rastel_binding.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vantor;

// Lines run from the left column to the right column of a 1024 by 768 buffer. The start row moves
// down and the end row up with each iteration, so successive lines cross different pixels.
static void BM_LineAcrossBuffer(benchmark::State& state)
{
    TFastGraphBuffer b;
    b.EnsureSize(1024, 768);
    b.SetColor(0xFFFFFF);
    int i = 0;
    for (auto _ : state) {
        b.MoveTo(0, i % 768);
        b.LineTo(1023, 767 - i % 768);
        ++i;
    }
    // Handing the pixels to DoNotOptimize stops the drawing from being discarded as unused work.
    benchmark::DoNotOptimize(b.GetPixels());
}
BENCHMARK(BM_LineAcrossBuffer);

// Both ends lie far beyond every edge, but the line passes through the buffer near its origin
// corner. This measures how LineTo walks only the steps that can land inside the buffer.
static void BM_LineFromFarOutside(benchmark::State& state)
{
    TFastGraphBuffer b;
    b.EnsureSize(1024, 768);
    b.SetColor(0xFFFFFF);
    for (auto _ : state) {
        b.MoveTo(-16384, -16000);
        b.LineTo(16384, 16000);
    }
    benchmark::DoNotOptimize(b.GetPixels());
}
BENCHMARK(BM_LineFromFarOutside);

static void BM_ClipPolygon(benchmark::State& state)
{
    TCamera cam;
    cam.SetPerspective(true);
    cam.SetWidth(800);
    cam.SetHeight(600);
    cam.SetPosition({-512, -512, 1024});
    cam.LookAt({0, 0, 512});
    // Update builds the side planes from the settings above, and ClipPolygon reads those planes,
    // so Update must run first.
    cam.Update();
    TQPolygon in, out;
    for (TVec3 p : {TVec3{-4096, -4096, 0}, TVec3{-4096, 4096, 0}, TVec3{4096, 4096, 0}, TVec3{4096, -4096, 0}})
        in.AddVertex(MakeVertex(p));
    // Each iteration clips the same 8192-unit square at z 0 into the same output polygon.
    for (auto _ : state)
        benchmark::DoNotOptimize(cam.ClipPolygon(in, out));
}
BENCHMARK(BM_ClipPolygon);

static void BM_ShadedFloorFace(benchmark::State& state)
{
    TFastGraphBuffer b;
    RastelNotePaneSize(800, 600);
    RastelInitBuffer(b);
    TCamera cam;
    cam.SetPerspective(true);
    cam.SetWidth(800);
    cam.SetHeight(600);
    cam.SetPosition({-512, -512, 1024});
    cam.LookAt({0, 0, 512});
    cam.Update();
    TQPolygon world, clipped;
    for (TVec3 p : {TVec3{-1024, -1024, 0}, TVec3{-1024, 1024, 0}, TVec3{1024, 1024, 0}, TVec3{1024, -1024, 0}})
        world.AddVertex(MakeVertex(p));
    for (auto _ : state) {
        // Each iteration starts a new frame before it draws the single face.
        InitNextFrame();
        RastelDrawShadedFace(cam, world, {0, 0, 1}, 32, clipped);
    }
    // Teardown happens after the timed loop, so it is not part of the measurement.
    ShutDownSystem();
    SetRastelInitialised(false);
}
BENCHMARK(BM_ShadedFloorFace);
