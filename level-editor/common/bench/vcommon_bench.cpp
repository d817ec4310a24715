// Costs of the level editor's hot common routines: rotations through the sine table, the
// number texts of the level files, and reading a texture archive.
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/vcore/vector.h"

#include <benchmark/benchmark.h>

using namespace vantor;

static void BM_RotateVertex(benchmark::State& state)
{
    TVec3 p{16, -32, 48};
    int a = 0;
    for (auto _ : state) {
        TMatrix3 m;
        AnglesToMatrix(a, a * 3, a * 7, m);
        p = VectorTransform(p, m);
        a = (a + 1) % 360;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RotateVertex);

static void BM_NumberTexts(benchmark::State& state)
{
    double v = 1234.5678;
    for (auto _ : state) {
        std::string a = FloatToStr(v);
        std::string b = FormatFixedSignificant(v, 10, 6);
        benchmark::DoNotOptimize(StrToDouble(a) + StrToDouble(b));
        v += 0.0001;
    }
}
BENCHMARK(BM_NumberTexts);

static void BM_LoadWad(benchmark::State& state)
{
    const std::string file = std::string(SUITE_FIXTURES_DIR) + "/wad/cr8_czg.wad";
    for (auto _ : state) {
        TTextureList list(nullptr);
        list.LoadWad(file);
        benchmark::DoNotOptimize(list.TextureCount());
    }
}
BENCHMARK(BM_LoadWad);
