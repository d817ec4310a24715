// The GIF encoder next to giflib's on the same frames.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <random>
#include <vector>

#include "mirel/prog/gif/GifCoder.h"

namespace {

// A frame of 8-bit colour indices, w by h pixels, stored row by row.
struct Frame {
    int w, h;
    std::vector<std::uint8_t> px;
};

// A rendered-looking frame: a shaded model in front of a flat background, 256 colours.
Frame renderedFrame(int w, int h)
{
    Frame f{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h), 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 3.0), dy = (y - h / 2.0) / (h / 3.0);
            const double r = dx * dx + dy * dy;
            // Inside the ellipse the value is 32, plus up to 180 of shading, plus a dither of 0 to
            // 3, giving 32 to 215. Outside the ellipse it stays 0.
            if (r < 1.0)
                f.px[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                    std::uint8_t(32 + int(std::sqrt(1.0 - r) * 180.0) + ((x / 7 + y / 5) % 4));
        }
    return f;
}

Frame noiseFrame(int w, int h)
{
    // A fixed seed gives every run the same noise, so coded sizes can be compared across runs.
    std::mt19937 rng(1);
    Frame f{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h))};
    for (auto& v : f.px)
        v = std::uint8_t(rng());
    return f;
}

const Frame& frameFor(int kind)
{
    // Both frames are built once on first use, outside the timed loops.
    static const Frame rendered = renderedFrame(320, 240);
    static const Frame noise = noiseFrame(320, 240);
    return kind == 0 ? rendered : noise;
}

void ours(benchmark::State& state, int kind)
{
    const Frame& f = frameFor(kind);
    std::size_t bytes = 0;
    for (auto _ : state) {
        plat::ByteWriter w;
        mirel::GifEncode(w, f.w, f.h, false, 256, [&](std::int32_t r, const std::uint8_t*& d) {
            d = f.px.data() + std::size_t(r) * std::size_t(f.w);
        });
        // The writer starts empty, so its whole size is the coded data: the minimum code size, the
        // sub-blocks and the closing 0.
        bytes = w.size();
        benchmark::DoNotOptimize(w.buffer().data());
    }
    // Throughput counts input pixels at one byte each, not coded bytes.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.px.size()));
    state.counters["coded_bytes"] = double(bytes);
}

// This is giflib's output function: it appends each chunk to the vector passed to EGifOpen as user
// data and reports all n bytes as written.
int collect(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

void giflib(benchmark::State& state, int kind)
{
    const Frame& f = frameFor(kind);
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(i)};
    std::size_t bytes = 0;
    std::vector<GifPixelType> line(std::size_t(f.w));
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        int err = 0;
        GifFileType* gif = EGifOpen(&out, collect, &err);
        ColorMapObject* map = GifMakeMapObject(256, colors);
        EGifPutScreenDesc(gif, f.w, f.h, 8, 0, map);
        // The image is not interlaced, covers the whole screen and has no local table, matching
        // the call in ours.
        EGifPutImageDesc(gif, 0, 0, f.w, f.h, false, nullptr);
        for (int y = 0; y < f.h; ++y) {
            std::copy_n(f.px.data() + std::size_t(y) * std::size_t(f.w), f.w, line.begin());
            EGifPutLine(gif, line.data(), f.w);
        }
        EGifCloseFile(gif, &err);
        GifFreeMapObject(map);
        // Screen descriptor, colour table and image descriptor around the coded data.
        bytes = out.size() - 13 - 768 - 10 - 1;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.px.size()));
    state.counters["coded_bytes"] = double(bytes);
}

} // namespace

// Each case names the frame it codes: a rendered-looking 320 x 240 frame, or one of noise.
BENCHMARK_CAPTURE(ours, rendered_frame, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ours, noise_frame, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(giflib, rendered_frame, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(giflib, noise_frame, 1)->Unit(benchmark::kMicrosecond);
