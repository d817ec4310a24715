// Paint and pick times of a frame view: the armor model drawn textured into a 640 x 480
// bitmap, and a vertex pick, as a pane does them at each paint and pointer movement.
#include <benchmark/benchmark.h>

#include <string>

#include "mirel/prog/frame/core/MdlFrameCore.h"

using namespace mirel;
using namespace orvik;

namespace {

// Overrides the pane hooks with empty ones so that painting and picking run on the plain bitmap
// bmp. Its 640 x 480 size equals the control size, so control and bitmap coordinates are the same.
class TBenchView : public TMDLFrameView {
public:
    explicit TBenchView(TMDLEditor* hub) : TMDLFrameView(hub)
    {
        // The bitmap is sized before ResetView, which centres the view on the bitmap's size.
        bmp.SetSize(640, 480);
        UpdatePalette();
        SetShowSide(0);
        UpdatePerspectiveScale(45);
        ResetView();
    }
    TWinGBitmap bmp;

protected:
    void RepaintNow() override {}
    int ControlWidth() const override { return 640; }
    int ControlHeight() const override { return 480; }
    TWinGBitmap& SurfaceBitmap() override { return bmp; }
    void ApplyCursor(int) override {}
    void SetRefreshTimer(bool) override {}
    void AddDirty(const TRect&) override {}
    double PaintImmediately(bool) override { return 0; }
    void ClearToBackground() override {}
    void ResizeBitmap() override {}
    void SetThreadEnabled(bool) override {}
    bool ThreadEnabled() const override { return false; }
    void SetThreadTarget(int) override {}
};

TMDLEditor& armorHub()
{
    // Static, so the model is imported once for all benchmarks and the import never falls inside a
    // timed loop.
    static TMDLEditor hub;
    static bool loaded = false;
    if (!loaded) {
        hub.ImportByFileName(std::string(SUITE_FIXTURES_DIR) + "/mdl/armor.mdl");
        loaded = true;
    }
    return hub;
}

void BM_PaintArmorTextured(benchmark::State& state)
{
    TBenchView v(&armorHub());
    // Argument 1 or 2 selects PaintMode; mode 2 textures the faces when the current skin is not
    // empty.
    v.PaintMode = std::uint8_t(state.range(0));
    for (auto _ : state) {
        v.PaintFrame(v.bmp);
        // Keeps the painted pixels in use so the loop body is not dropped.
        benchmark::DoNotOptimize(v.bmp.Bits());
    }
}
BENCHMARK(BM_PaintArmorTextured)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PickVertex(benchmark::State& state)
{
    TBenchView v(&armorHub());
    int nearest = -1;
    // Picks at the bitmap's centre, where ResetView places the model.
    for (auto _ : state)
        benchmark::DoNotOptimize(v.PickVertex(320, 240, nearest));
}
BENCHMARK(BM_PickVertex)->Unit(benchmark::kMicrosecond);

} // namespace
