// Pixels per second of the rasteriser's fills on a 1024 x 768 frame.
#include "rasteriser/src/rastel_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t Width = 1024;
constexpr int32_t Height = 768;

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(Width) * Height);
    rastel::RastelSystem sys;
    Frame()
    {
        InitSystemData init{sizeof(InitSystemData), pixels.data(), Width, Height, 0};
        sys.Init(&init);
        // The callers' span factor; a clear interval so long that the frame
        // clear (a separate cost, once per 16 frames for the callers) stays
        // out of the figures.
        SystemSpeedData speed{sizeof(SystemSpeedData), 1, 1e6, 0.5};
        sys.SystemSpeed(&speed);
    }
    // Each frame's bias is one more than the last, so every polygon passes the
    // depth test against what earlier frames left.
    void nextFrame() { sys.InitNextFrame(); }
};

Vertex at(int32_t x, int32_t y, double p0, double p1, double p2)
{
    Vertex v{};
    v.x = x;
    v.y = y;
    v.p0 = p0;
    v.p1 = p1;
    v.p2 = p2;
    return v;
}

// A square of side n in the middle of the frame, depth 10 at its left and 14 at its right.
std::vector<Vertex> square(int32_t n)
{
    const int32_t x0 = (Width - n) / 2, y0 = (Height - n) / 2;
    return {at(x0, y0, 0, 10, 0), at(x0 + n, y0, 0, 14, 0), at(x0 + n, y0 + n, 0, 14, 0), at(x0, y0 + n, 0, 10, 0)};
}

void BM_ShadedPolygon(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    Frame f;
    std::vector<Vertex> v = square(n);
    DrawShadedPolygonData d{};
    d.size = sizeof(d);
    d.vertices = v.data();
    d.count = 4;
    d.baseColour = 32;
    d.normalX = 0.3;
    d.normalY = 0.4;
    d.normalZ = 0.5;
    for (auto _ : state) {
        f.nextFrame();
        benchmark::DoNotOptimize(f.sys.DrawShadedPolygon(&d));
    }
    state.SetItemsProcessed(state.iterations() * n * n);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n * n,
                                                    benchmark::Counter::kIsRate);
}

// path 0: per pixel; 1: power-of-two runs; 2: general runs.
void BM_TexturedPolygon(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    Frame f;
    const int32_t tw = path == 2 ? 96 : 64, th = 64;
    std::vector<uint8_t> texels(static_cast<size_t>(tw) * th);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7);
    std::vector<Vertex> screen = square(n);
    std::vector<Vertex> v = {at(0, 0, 0, 0, 0), at(0, 0, 2.0 * n, 0, 0), at(0, 0, 2.0 * n, -2.0 * n, 0),
                             at(0, 0, 0, -2.0 * n, 0)};
    v.insert(v.end(), screen.begin(), screen.end());
    DrawTexturedPolygonData d{};
    d.size = sizeof(d);
    d.vertices = v.data();
    d.count = 4;
    d.normalZ = 1;
    if (path == 0) {
        d.viewNormalAcross = 1; // edge-on from the side
    } else {
        d.viewNormalAcross = 0.2;
        d.viewNormalDepth = -1;
    }
    d.texels = texels.data();
    d.textureWidth = tw;
    d.textureHeight = th;
    d.rotation = 15;
    d.scaleX = 1;
    d.scaleY = 1;
    for (auto _ : state) {
        f.nextFrame();
        benchmark::DoNotOptimize(f.sys.DrawTexturedPolygon(&d));
    }
    state.SetLabel(path == 0 ? "per pixel" : path == 1 ? "power-of-two runs" : "general runs");
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n * n,
                                                    benchmark::Counter::kIsRate);
}

void BM_Line(benchmark::State& state)
{
    Frame f;
    Vertex v[2] = {at(0, 0, 0, 10, 0), at(Width - 1, Height - 1, 0, 20, 0)};
    DrawZBufferedLineData d{};
    d.size = sizeof(d);
    d.vertices = v;
    d.colour = 9;
    for (auto _ : state) {
        f.nextFrame();
        benchmark::DoNotOptimize(f.sys.DrawZBufferedLine(&d));
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Width, benchmark::Counter::kIsRate);
}

void BM_Pixel(benchmark::State& state)
{
    Frame f;
    PutZBufferedPixelData d{sizeof(PutZBufferedPixelData), 0, 0, 9, 5.0};
    int32_t i = 0;
    for (auto _ : state) {
        d.x = i & (Width - 1);
        d.y = (i >> 10) % Height;
        ++i;
        benchmark::DoNotOptimize(f.sys.PutZBufferedPixel(&d));
    }
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ShadedPolygon)->Arg(8)->Arg(64)->Arg(256)->Arg(700);
BENCHMARK(BM_TexturedPolygon)->ArgsProduct({{8, 64, 256, 700}, {0, 1, 2}});
// The depth buffer clear that every 16th frame of the callers pays.
void BM_FrameClear(benchmark::State& state)
{
    Frame f;
    SystemSpeedData speed{sizeof(SystemSpeedData), 1, 0.0, 0.5}; // clear every frame
    f.sys.SystemSpeed(&speed);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.sys.InitNextFrame());
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Width * Height,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Line);
BENCHMARK(BM_FrameClear);
BENCHMARK(BM_Pixel);
