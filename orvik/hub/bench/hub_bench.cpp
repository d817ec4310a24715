// Loading a model through the hub (every frame, the skins, the colour map it needs) beside
// assimp's importer reading every frame of the same file. assimp gives one frame per read,
// so reading them all takes one read per key frame. The assimp side is built only when
// CMake finds the library.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "orvik/colour/WinGPal.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/model/Mdl.h"

#ifdef SUITE_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#endif

using namespace orvik;

namespace {

std::string fixture(const char* relative) { return std::string(SUITE_FIXTURES_DIR) + "/" + relative; }

void hubLoad(TMDLEditor& hub, const std::string& file)
{
    hub.ImportByFileName(file);
    benchmark::DoNotOptimize(hub.Model->Frames->FrameCount);
}

void BM_HubLoad(benchmark::State& state, const char* relative)
{
    const std::string file = fixture(relative);
    TMDLEditor hub;
    for (auto _ : state)
        hubLoad(hub, file);
    state.counters["frames"] = hub.Model->Frames->FrameCount;
}

BENCHMARK_CAPTURE(BM_HubLoad, sydney_md2, "md2/sydney.md2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HubLoad, armor_mdl, "mdl/armor.mdl")->Unit(benchmark::kMillisecond);

// sydney.md2 with its picture as its skin, saved once into a folder of its own: the skin is
// a PCX picture with its own palette, as a Quake II model's skins are.
char skinnedFolder[] = "/tmp/hub-bench-XXXXXX";

const std::string& skinnedModel()
{
    static const std::string file = [] {
        if (!mkdtemp(skinnedFolder))
            throw std::runtime_error("no temporary folder");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(skinnedFolder, ec);
        });
        const std::string model = std::string(skinnedFolder) + "/sydney.md2";
        TMDLEditor hub;
        hub.ImportByFileName(fixture("md2/sydney.md2"));
        hub.ImportSkinReplace(fixture("md2/sydney.bmp"), true);
        hub.ExportByFileName(model);
        return model;
    }();
    return file;
}

// The first open in a fresh process: a new hub, and the colour tables worked out earlier in
// the process forgotten.
void firstOpen(const std::string& file)
{
    DropCalculatedColorTables();
    TMDLEditor hub;
    hub.ImportByFileName(file);
    if (hub.Model->Skins->SkinCount != 1 || hub.Model->Properties->GlobalPalette)
        throw std::runtime_error("the skinned model lost its skin");
    benchmark::DoNotOptimize(hub.Model->Frames->FrameCount);
}

void BM_HubFirstSkinnedOpen(benchmark::State& state)
{
    const std::string& file = skinnedModel();
    for (auto _ : state)
        firstOpen(file);
}

BENCHMARK(BM_HubFirstSkinnedOpen)->Unit(benchmark::kMillisecond);

#ifdef SUITE_HAVE_ASSIMP

const char* keyFrameSetting(const std::string& file)
{
    return file.ends_with(".md2") ? AI_CONFIG_IMPORT_MD2_KEYFRAME : AI_CONFIG_IMPORT_MDL_KEYFRAME;
}

// Every frame through assimp: one read per key frame.
void assimpLoad(Assimp::Importer& importer, const std::string& file, int frames)
{
    for (int k = 0; k < frames; ++k) {
        importer.SetPropertyInteger(keyFrameSetting(file), k);
        const aiScene* scene = importer.ReadFile(file, 0);
        if (!scene || scene->mNumMeshes == 0)
            throw std::runtime_error("assimp cannot read " + file + ": " + importer.GetErrorString());
        benchmark::DoNotOptimize(scene->mMeshes[0]->mVertices[0].x);
    }
}

int frameCount(const std::string& file)
{
    TMDLEditor hub;
    hub.ImportByFileName(file);
    return hub.Model->Frames->FrameCount;
}

void BM_AssimpLoadAllFrames(benchmark::State& state, const char* relative)
{
    const std::string file = fixture(relative);
    const int frames = frameCount(file);
    Assimp::Importer importer;
    for (auto _ : state)
        assimpLoad(importer, file, frames);
    state.counters["frames"] = frames;
}

BENCHMARK_CAPTURE(BM_AssimpLoadAllFrames, sydney_md2, "md2/sydney.md2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpLoadAllFrames, armor_mdl, "mdl/armor.mdl")->Unit(benchmark::kMillisecond);

// The hub's open and assimp's reading of the same file in one run, alternating, with the times
// and their ratio as counters (hub_ms / assimp_ms).
void runBesideAssimp(benchmark::State& state, const std::string& file, const std::function<void()>& hubOpen)
{
    using Clock = std::chrono::steady_clock;
    const int frames = frameCount(file);
    Assimp::Importer importer;
    double hubSeconds = 0, assimpSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hubOpen();
        const auto t1 = Clock::now();
        assimpLoad(importer, file, frames);
        const auto t2 = Clock::now();
        hubSeconds += std::chrono::duration<double>(t1 - t0).count();
        assimpSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["hub_ms"] = hubSeconds * 1000 / n;
    state.counters["assimp_ms"] = assimpSeconds * 1000 / n;
    state.counters["ratio"] = assimpSeconds > 0 ? hubSeconds / assimpSeconds : 0;
}

// Below 0.5 is the goal.
void BM_HubBesideAssimp(benchmark::State& state, const char* relative)
{
    const std::string file = fixture(relative);
    TMDLEditor hub;
    runBesideAssimp(state, file, [&] { hubLoad(hub, file); });
}

BENCHMARK_CAPTURE(BM_HubBesideAssimp, sydney_md2, "md2/sydney.md2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HubBesideAssimp, armor_mdl, "mdl/armor.mdl")->Unit(benchmark::kMillisecond);

// The first open of the skinned model (goal: the hub within 10 ms).
void BM_FirstSkinnedOpenBesideAssimp(benchmark::State& state)
{
    const std::string& file = skinnedModel();
    runBesideAssimp(state, file, [&] { firstOpen(file); });
}

BENCHMARK(BM_FirstSkinnedOpenBesideAssimp)->Unit(benchmark::kMillisecond);

#endif

} // namespace
