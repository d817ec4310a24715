// Operations of the model that grow with its size: GL command building, object
// reconstruction, pose changes that move vertices, and re-laying the skin.
#include <benchmark/benchmark.h>

#include "orvik/model/Mdl.h"

using namespace orvik;

namespace {

// A grid of w x h quads (two triangles each) in `frames` frames; `parts` separate grids side by side.
void gridModel(TMDL& model, int w, int h, int frames, int parts = 1)
{
    // Clearing first lets the helper rebuild the same model from nothing, whatever it held before.
    model.Clear();
    TMDLFrameGroup* scene = model.Frames->NewScene();
    for (int f = 0; f < frames; ++f)
        scene->NewFrame();
    // The frame index is rebuilt after the frames exist and before any vertex is added, so the
    // vertices added below reach every frame.
    model.Frames->RebuildIndex();
    model.Objects->SetCount(0); // a root with a pose in every frame
    model.Objects->Reset();
    // The skin is 256 by 128, and the skin coordinates below wrap at 120, so every skin vertex
    // stays inside it.
    model.Skins->SkinWidth = 256;
    model.Skins->SkinHeight = 128;
    for (int p = 0; p < parts; ++p) {
        // Each part numbers its vertices from the count already present, so its triangles never
        // point into an earlier part.
        const std::uint32_t base = std::uint32_t(model.Frames->ModelVertexCount());
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) {
                // Part p starts at x = p * (w + 2) and ends at p * (w + 2) + w, which leaves a gap
                // of two units before the next part, so the parts share no vertex and no position.
                model.Frames->AddVertex(MakeVertex(float(x + p * (w + 2)), float(y), 0), 0);
                // One skin vertex is added per frame vertex, in the same order, so a triangle can
                // use the same number for both.
                model.SkinVertices->Add(MakeSkinVertex(x % 120, y % 120, 0));
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The grid is row-major with w + 1 vertices per row. For w = 2, y = 1, x = 1 and
                // base 0, a = 4, b = 5, c = 7 and d = 8.
                const std::uint32_t a = base + std::uint32_t(y * (w + 1) + x), b = a + 1, c = a + std::uint32_t(w + 1),
                                    d = c + 1;
                TMDLTriangle t;
                // The quad is split along its b-c diagonal into (a, c, b) and (b, c, d), both
                // wound the same way.
                t.Vertices[0] = t.SkinVertices[0] = a;
                t.Vertices[1] = t.SkinVertices[1] = c;
                t.Vertices[2] = t.SkinVertices[2] = b;
                model.Triangles->Add(t);
                t.Vertices[0] = t.SkinVertices[0] = b;
                t.Vertices[1] = t.SkinVertices[1] = c;
                t.Vertices[2] = t.SkinVertices[2] = d;
                model.Triangles->Add(t);
            }
    }
}

void BM_BuildGLCommands(benchmark::State& state)
{
    TMDL model;
    // A side of 16 gives 16 * 16 * 2 = 512 triangles, and a side of 45 gives 4050.
    const int side = int(state.range(0));
    gridModel(model, side, side, 1);
    for (auto _ : state) {
        model.BuildGLCommands();
        // DoNotOptimize keeps the compiler from dropping the rebuilt command list as unused.
        benchmark::DoNotOptimize(model.GLCommands->Count());
    }
    state.SetLabel(std::to_string(model.Triangles->Count()) + " triangles");
}
BENCHMARK(BM_BuildGLCommands)->Arg(16)->Arg(45)->Unit(benchmark::kMillisecond);

void BM_ReconstructObjects(benchmark::State& state)
{
    TMDL model;
    // Each part is an 8 by 8 grid of 128 triangles, and there are 4 or 20 parts, each with 100
    // frames.
    gridModel(model, 8, 8, 100, int(state.range(0)));
    // Each call rebuilds the objects from the same vertices, so every iteration does the same
    // work.
    for (auto _ : state)
        model.Objects->ReconstructObjects(true);
    // The root is not counted, so the label gives the number of objects rebuilt from the parts.
    state.SetLabel(std::to_string(model.Objects->Count() - 1) + " parts, 100 frames");
}
BENCHMARK(BM_ReconstructObjects)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_ChangePoseMovesVertices(benchmark::State& state)
{
    TMDL model;
    // The 40 by 40 grid has 41 * 41 = 1681 vertices in each of its 10 frames.
    gridModel(model, 40, 40, 10);
    TMDLMesh* pose = model.Objects->Root()->GetMesh(5);
    float angle = 0;
    for (auto _ : state) {
        // The angle grows by one degree on every pass, so each SetChannel call is a real change
        // that moves frame 5's vertices.
        angle += 1;
        pose->SetChannel(5, angle);
    }
}
BENCHMARK(BM_ChangePoseMovesVertices);

void BM_CropSkins(benchmark::State& state)
{
    TMDL model;
    gridModel(model, 20, 20, 1, 8);
    model.Skins->EnsureSkin();
    model.Skins->SetGroupCount(4);
    for (auto _ : state) {
        // The skin size and skin vertices are restored outside the timed part, so each timed
        // CropSkins call starts from the same layout.
        state.PauseTiming();
        model.Skins->SkinWidth = 256;
        model.Skins->SkinHeight = 128;
        for (int i = 0; i < model.SkinVertices->Count(); ++i)
            (*model.SkinVertices)[i] = MakeSkinVertex(i % 120, (i / 120) % 120, 0);
        state.ResumeTiming();
        model.Skins->CropSkins();
    }
}
BENCHMARK(BM_CropSkins)->Unit(benchmark::kMillisecond);

} // namespace
