// Paint time of the software renderer: a mesh of textured or flat triangles covering
// a 640 x 480 pane, the way the frame pane fills the arrays before each paint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mirel/prog/render/MdlRend.h"

namespace {

// The renderer only borrows the pixel, skin and table buffers through row pointers, so they must
// live as long as r.
struct Bench {
    std::vector<std::uint8_t> pixels, skin, table;
    std::vector<std::uint8_t*> rows;
    std::vector<const std::uint8_t*> skinRows;
    mirel::TRenderer r;

    Bench(int w, int h, int grid, bool textured)
        : pixels(std::size_t(w) * h), skin(256 * 256), table(64 * 256 + 1), rows(std::size_t(h)), skinRows(256)
    {
        for (int y = 0; y < h; ++y)
            rows[std::size_t(y)] = pixels.data() + std::size_t(y) * w;
        for (int y = 0; y < 256; ++y)
            skinRows[std::size_t(y)] = skin.data() + 256 * y;
        // Byte truncation gives a repeating texel pattern so textured spans read varied values.
        for (std::size_t i = 0; i < skin.size(); ++i)
            skin[i] = std::uint8_t(i * 7);
        // Entry i is i mod 256, so row r maps index c to (r * 256 + c) mod 256 = c: lighting
        // leaves colours unchanged.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = std::uint8_t(i);
        r.SetTarget(rows.data(), w, h);
        // With no skin set, the flat benchmark shades faces in a single colour.
        if (textured)
            r.SetSkin(skinRows.data(), 256, 256);
        r.SpanColorTable = table.data();
        r.LineColorTable = table.data();
        const int n = grid + 1;
        r.SetVertexCount(n * n);
        r.SetTexCoordCount(n * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int k = j * n + i;
                // For w = 640 and grid = 8, i = 8 gives 8 * 639 / 8 = 639, the last column, so the
                // grid spans the whole pane; depths fall in 1000..1499.
                r.Vertices()[k] = mirel::TScreenVertex{i * (w - 1) / grid, j * (h - 1) / grid, 1000 + (i * 31 + j * 17) % 500,
                                                       (i + j) % 64, 0, 0, 0};
                r.TexCoords()[k] = mirel::TRenderTexCoord{i * 255 / grid, j * 255 / grid, 0};
            }
        r.SetFaceCount(grid * grid * 2);
        int f = 0;
        for (int j = 0; j < grid; ++j)
            for (int i = 0; i < grid; ++i) {
                const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
                // Both triangles wind the same way as the tests' front faces, so they are filled
                // without FillBackFaces.
                for (auto tri : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
                    mirel::TRenderFace& face = r.Faces()[f++];
                    face.CornerCount = 3;
                    for (int k = 0; k < 3; ++k)
                        face.Corners[k] = mirel::TRenderCornerRef{tri[std::size_t(k)], tri[std::size_t(k)]};
                }
            }
        // Vertices never move, so their outcodes are computed once here and reused by every paint.
        r.ComputeOutCodes();
    }
};

void BM_RenderTextured(benchmark::State& state)
{
    Bench b(640, 480, int(state.range(0)), true);
    for (auto _ : state) {
        // An equal depth keeps the earlier pixel, so without clearing, the second paint would fail
        // every depth test.
        b.r.ClearZBuffer();
        b.r.RenderFaces();
        benchmark::DoNotOptimize(b.pixels.data());
    }
    // Counts pane pixels per paint, not pixels actually drawn.
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_RenderTextured)->Arg(8)->Arg(32);

void BM_RenderFlatWithOutlines(benchmark::State& state)
{
    Bench b(640, 480, int(state.range(0)), false);
    b.r.DrawOutlines = true;
    for (auto _ : state) {
        b.r.ClearZBuffer();
        b.r.RenderFaces();
        benchmark::DoNotOptimize(b.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_RenderFlatWithOutlines)->Arg(8)->Arg(32);

void BM_PickFace(benchmark::State& state)
{
    Bench b(640, 480, 32, true);
    int s, t, face;
    for (auto _ : state) {
        // PickFace writes the depth buffer, so each pick needs a fresh clear.
        b.r.ClearZBuffer();
        benchmark::DoNotOptimize(b.r.PickFace(mirel::sideFront, 320, 240, s, t, face));
    }
}
BENCHMARK(BM_PickFace);

} // namespace
