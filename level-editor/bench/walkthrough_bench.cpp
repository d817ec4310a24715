// The walk-through pane of a large level: from the player start, turning 10 degrees a frame,
// one frame of each kind (wireframe, shaded, textured) at 1920 x 1080, 1024 x 768 and
// 320 x 180. The time per iteration is the mean frame time over the turns. The fixtures' maps
// are drawn beside it as small cases.
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/draw/tests/large_level.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/core/map.h"

#include "rastel/rastel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

using namespace vantor;
namespace fs = std::filesystem;

namespace {

// Everything one map's runs share: the palette and textures it is drawn with, the imported map,
// the camera's start and the totals reported as counters.
struct Scene {
    fs::path folder;
    std::unique_ptr<TQPalette> palette;
    std::unique_ptr<TTextureList> textures;
    std::unique_ptr<TQMap> map;
    TVec3 start{0, 0, 0};
    int brushes = 0, faces = 0, entities = 0;
};

// The generated level's files, removed when the program ends.
struct ScratchFolder {
    // The process number in the name keeps two runs at the same time from sharing a folder.
    fs::path path = fs::temp_directory_path() / ("vantor_walk_bench_" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The folder is created on the first call and removed by the static's destructor when the program
// exits.
fs::path scratchFolder()
{
    static ScratchFolder folder;
    return folder.path;
}

// Counts the brushes of every entity and every group, and the faces over all of them.
void countBrushes(TQMap& map, int& brushes, int& faces)
{
    brushes = faces = 0;
    auto add = [&](TQBrushList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            ++brushes;
            faces += list.GetBrush(i)->FaceCount();
        }
    };
    for (int i = 0; i < map.EntityCount(); ++i)
        add(map.GetEntity(i)->Brushes());
    for (int i = 0; i < map.GroupCount(); ++i)
        add(map.GetGroup(i)->Brushes());
}

// "" for the generated level, else a fixture map (textured from the fixtures' WAD).
Scene& scene(const std::string& fixtureMap)
{
    // Each scene is built once per map name for the whole process. Generating, writing and
    // importing a level is therefore never timed, and every argument set of a map reuses the same
    // scene.
    static std::map<std::string, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[fixtureMap];
    if (slot)
        return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    s.folder = scratchFolder();
    const fs::path fixtures = SUITE_FIXTURES_DIR;
    s.palette = std::make_unique<TQPalette>((fixtures / "palette/palette.lmp").string());
    s.palette->BuildTranslation();
    s.textures = std::make_unique<TTextureList>(s.palette.get());
    s.map = std::make_unique<TQMap>();
    // The generated level is first written to the scratch folder; its textures come from the WAD
    // written beside it as "large_level.wad".
    if (fixtureMap.empty()) {
        const largelevel::Level level = largelevel::MakeLevel();
        const fs::path file = largelevel::WriteLevel(s.folder, level);
        s.textures->LoadWad((s.folder / "large_level.wad").string());
        s.map->ImportMap(file.string());
    } else {
        s.textures->LoadWad((fixtures / "wad/cr8_czg.wad").string());
        s.map->ImportMap((fixtures / "map" / fixtureMap).string());
    }
    // The player start gives both the camera's position and, in walkThrough, its yaw.
    s.map->PlayerStartOrigin(s.start);
    countBrushes(*s.map, s.brushes, s.faces);
    s.entities = s.map->EntityCount();
    return s;
}

void walkThrough(benchmark::State& state, const std::string& fixtureMap)
{
    // The arguments as set by frameArgs or smallArgs: the frame kind, then the pane's width and
    // height.
    const auto kind = static_cast<TFrameKind>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    Scene& s = scene(fixtureMap);

    TFastGraphBuffer buffer;
    buffer.SetPalette(s.palette.get());
    buffer.EnsureSize(width + 1, height + 1);
    buffer.CreateBuffer();
    // Only a return of 1 counts as started; otherwise the run is marked as failed and nothing is
    // timed.
    if (RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()) != 1) {
        state.SkipWithError("the rasteriser did not start");
        return;
    }
    TCamera camera;
    camera.SetPerspective(true);
    camera.SetDivisor(2.0);
    camera.SetParallelScale(1.0);
    camera.SetWidth(width);
    camera.SetHeight(height);
    camera.SetPosition(s.start);
    camera.SetYaw(s.map->PlayerStartAngle());
    camera.SetPitch(0);
    camera.SetLookDistance(1024);
    camera.Update();

    // Each iteration draws one frame and then turns 10 degrees. The camera stays at the start, so
    // only its direction changes. DoNotOptimize keeps the drawn pixels from being discarded.
    for (auto _ : state) {
        s.map->DrawFrame(kind, camera, buffer, nullptr, 3, 0, nullptr, s.textures.get());
        benchmark::DoNotOptimize(buffer.GetPixels());
        camera.Turn(10);
    }
    // The counters are set after the timed loop and report the map's totals, not per-iteration
    // values.
    ShutDownSystem();
    state.counters["brushes"] = s.brushes;
    state.counters["faces"] = s.faces;
    state.counters["entities"] = s.entities;
    state.SetLabel(kind == TFrameKind::Wireframe ? "wireframe" : kind == TFrameKind::Shaded ? "shaded" : "textured");
}

void BM_WalkThroughLargeLevel(benchmark::State& state) { walkThrough(state, ""); }
void BM_WalkThroughStairStepTest(benchmark::State& state) { walkThrough(state, "stairsteptest.map"); }
void BM_WalkThroughTestRotators(benchmark::State& state) { walkThrough(state, "testrotators.map"); }

void frameArgs(benchmark::internal::Benchmark* b)
{
    // Nine argument sets, three frame kinds at three pane sizes. The 72 iterations make two whole
    // turns of 10-degree steps.
    b->ArgNames({"kind", "w", "h"});
    // The smallest pane shows the work that does not depend on the pane's size.
    for (int kind : {0, 1, 2})
        for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}, std::pair{320, 180}})
            b->Args({kind, w, h});
    // Whole turns: 36 frames make one, so every repetition sees the same mix of views.
    b->Iterations(72)->Unit(benchmark::kMillisecond);
}

// For a fixture map, only the 1024 x 768 pane is drawn, in each of the three frame kinds, with the
// same 72 iterations.
void smallArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "w", "h"});
    for (int kind : {0, 1, 2})
        b->Args({kind, 1024, 768});
    b->Iterations(72)->Unit(benchmark::kMillisecond);
}

} // namespace

// The generated level gets all nine argument sets; each fixture map gets three.
BENCHMARK(BM_WalkThroughLargeLevel)->Apply(frameArgs);
BENCHMARK(BM_WalkThroughStairStepTest)->Apply(smallArgs);
BENCHMARK(BM_WalkThroughTestRotators)->Apply(smallArgs);
