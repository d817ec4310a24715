// Archive reading and writing, and the picture work that runs over every pixel.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "texture-editor/core/LibWadFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"

using namespace dappen;

namespace {
const std::filesystem::path Fixtures = SUITE_FIXTURES_DIR;

// Reads the fixture archive's bytes once, so file access stays out of the timed loops.
Bytes WadBytes()
{
    TMemoryStream s;
    s.LoadFromFile(Fixtures / "wad/cr8_czg.wad");
    return s.Data();
}
} // namespace

static void BM_WadLoad(benchmark::State& state)
{
    const Bytes file = WadBytes();
    // A new archive and stream are made on each pass, so every iteration times a full parse.
    for (auto _ : state) {
        TQuickWadFile wad;
        TMemoryStream s(file);
        wad.LoadFromStream(s);
        benchmark::DoNotOptimize(wad.Entries.Count());
    }
    // Throughput is the fixture's size times the iteration count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_WadLoad);

static void BM_WadSave(benchmark::State& state)
{
    const Bytes file = WadBytes();
    TQuickWadFile wad;
    TMemoryStream in(file);
    wad.LoadFromStream(in);
    // The archive was parsed once above; only saving is timed here.
    for (auto _ : state) {
        TMemoryStream out;
        wad.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
}
BENCHMARK(BM_WadSave);

static void BM_Resample(benchmark::State& state)
{
    const Bytes file = WadBytes();
    TQuickWadFile wad;
    TMemoryStream in(file);
    wad.LoadFromStream(in);
    auto* pal = new TMy256Palette;
    pal->LoadFromFile(Fixtures / "palette/palette.lmp");
    TMipMapGraphic m;
    m.SetPalette(pal);
    TMy256Palette::Release(pal);
    m.LoadFromStream(*wad.GetEntryStream("cr8_czg_3"));
    // Loading the entry and setting the palette stay outside the loop; each pass resamples the
    // same texture.
    for (auto _ : state)
        m.ResampleSubMips();
}
BENCHMARK(BM_Resample);

static void BM_FromBitmap320x200(benchmark::State& state)
{
    TBitmap b(320, 200);
    // Channel values are cast to 8 bits and wrap, e.g. x = 300 gives 44, so the picture holds many
    // distinct colours.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            b.SetPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y), 0});
    TFlatGraphic g;
    for (auto _ : state)
        g.SetFromBitmap(b);
}
BENCHMARK(BM_FromBitmap320x200);
