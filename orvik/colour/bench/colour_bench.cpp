// Speed of the octree quantiser and of the colour-map calculation on a 512 x 512
// true-colour picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "orvik/colour/WinGPal.h"

namespace {

// A photo-like picture: smooth gradients with a little noise.
const std::vector<std::uint8_t>& picture()
{
    static const std::vector<std::uint8_t> rgb = [] {
        std::mt19937 rng(7);
        std::vector<std::uint8_t> v(512 * 512 * 3);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const std::size_t i = (std::size_t(y) * 512 + std::size_t(x)) * 3;
                v[i] = std::uint8_t((x / 2 + int(rng() % 9)) & 255);
                v[i + 1] = std::uint8_t((y / 2 + int(rng() % 9)) & 255);
                v[i + 2] = std::uint8_t(int(127 + 120 * std::sin((x + y) / 40.0)) & 255);
            }
        return v;
    }();
    return rgb;
}

void quantise512(benchmark::State& state)
{
    const auto& rgb = picture();
    for (auto _ : state) {
        orvik::TWinGPalette palette;
        orvik::CreateQuantizedPaletteRGB(rgb.data(), rgb.size() / 3, palette);
        benchmark::DoNotOptimize(palette.Count());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 512 * 512);
}

// The colour map of the palette quantised from the picture, both ways of calculating it.
void colourMap(benchmark::State& state)
{
    orvik::TWinGColorMap map;
    orvik::CreateQuantizedPaletteRGB(picture().data(), picture().size() / 3, map.Palette());
    for (auto _ : state) {
        if (state.range(0))
            map.Calculate();
        else
            map.CalcLightTable();
        benchmark::DoNotOptimize(map.LightTable()[100]);
        benchmark::DoNotOptimize(map.Blend(100, 100)); // the blend table is filled on first read
    }
}

} // namespace

BENCHMARK(quantise512)->Unit(benchmark::kMillisecond);
BENCHMARK(colourMap)->Arg(0)->Arg(1)->ArgNames({"octree"})->Unit(benchmark::kMillisecond);
