// Speed of the mesh formats on a real polyface DXF (3205 vertices, 3732 faces), a 3DFACE
// DXF whose shared corners go through the unique-vertex search, CAD and 3DFACE DXF files of
// grids of 5 000, 20 000 and 39 200 triangles (every corner merged by position), and LWO and
// HRC round trips of a 20 000-triangle grid, HRC also split into writing and reading.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "orvik/mesh/core/MeshCAD.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshHRC.h"
#include "orvik/mesh/core/MeshLWO.h"

using namespace orvik;

namespace {

// Reads a whole fixture file under SUITE_FIXTURES_DIR; a file that cannot be opened gives an empty
// vector.
std::vector<std::uint8_t> fixtureBytes(const char* relative)
{
    std::ifstream in(std::string(SUITE_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file is read once outside the loop; each round parses a fresh memory stream over the same
// bytes, and throughput counts iterations times file size.
template <class F>
void importLoop(benchmark::State& state, const char* relative)
{
    const std::vector<std::uint8_t> bytes = fixtureBytes(relative);
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    F* format = new F(filer);
    for (auto _ : state) {
        TMemoryStream s(bytes);
        format->ImportFromStream(s);
        benchmark::DoNotOptimize(filer.TriangleCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

// Makes (n + 1)^2 vertices and 2 n^2 triangles, each cell split along one diagonal; n = 100 gives
// 10201 vertices and 20000 triangles. Vertex a = y (n + 1) + x, so a + 1 is right of it and a + n
// + 1 above it.
void fillGrid(TMeshFiler& f, int n)
{
    f.Clear();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            f.AddVertex(x * 0.5, y * 0.25, (x * y) % 7);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            f.AddTriangle(a, a + 1, a + n + 1);
            f.AddTriangle(a + 1, a + n + 2, a + n + 1);
        }
}

// The grid refill is kept out of the timing; each timed round writes to a fresh stream, rewinds it
// and reads it back into the same filer.
template <class F>
void roundTrip(benchmark::State& state)
{
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    F* format = new F(filer);
    for (auto _ : state) {
        state.PauseTiming();
        fillGrid(filer, 100);
        state.ResumeTiming();
        TMemoryStream s;
        format->ExportToStream(s);
        s.SetPosition(0);
        format->ImportFromStream(s);
        benchmark::DoNotOptimize(filer.VertexCount());
    }
}

// Writes a grid of 2 n^2 triangles with the format and reads the file back in each round.
template <class F>
void gridImport(benchmark::State& state, bool faces = false)
{
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    F* format = new F(filer);
    // Only the DXF format has FaceFormat; if constexpr keeps the other formats compiling.
    if constexpr (std::is_same_v<F, TDXFFormat>)
        format->FaceFormat = faces;
    fillGrid(filer, int(state.range(0)));
    TMemoryStream file;
    format->ExportToStream(file);
    // The file is written once before timing, so only reading is measured; the counters show the
    // counts left by the last read.
    const std::vector<std::uint8_t> bytes = file.Data();
    for (auto _ : state) {
        TMemoryStream s(bytes);
        format->ImportFromStream(s);
        benchmark::DoNotOptimize(filer.VertexCount());
    }
    state.counters["triangles"] = filer.TriangleCount();
    state.counters["vertices"] = filer.VertexCount();
}

void BM_CADGridImport(benchmark::State& state) { gridImport<TCADFormat>(state); }
void BM_DXF3DFaceGridImport(benchmark::State& state) { gridImport<TDXFFormat>(state, true); }
void BM_HRCGridImport(benchmark::State& state) { gridImport<THRCFormat>(state); }

// The grid is filled once; each round writes it again, and bytes keeps the last output's size for
// the throughput figure.
void BM_HRCGridExport(benchmark::State& state)
{
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    THRCFormat* format = new THRCFormat(filer);
    fillGrid(filer, int(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream s;
        format->ExportToStream(s);
        bytes = s.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

void BM_DXFPolyfaceImport(benchmark::State& state) { importLoop<TDXFFormat>(state, "mesh/dxf/wuson.dxf"); }
void BM_DXF3DFaceImport(benchmark::State& state) { importLoop<TDXFFormat>(state, "mesh/dxf/PinkEggFromLW.dxf"); }
void BM_LWORoundTrip(benchmark::State& state) { roundTrip<TLWOFormat>(state); }
void BM_HRCRoundTrip(benchmark::State& state) { roundTrip<THRCFormat>(state); }

} // namespace

// Each benchmark reports its times in milliseconds.
BENCHMARK(BM_DXFPolyfaceImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXF3DFaceImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWORoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HRCRoundTrip)->Unit(benchmark::kMillisecond);
// Grid sides 50, 100 and 140: 5 000, 20 000 and 39 200 triangles.
BENCHMARK(BM_CADGridImport)->Arg(50)->Arg(100)->Arg(140)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXF3DFaceGridImport)->Arg(50)->Arg(100)->Arg(140)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HRCGridExport)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HRCGridImport)->Arg(100)->Unit(benchmark::kMillisecond);
