// The editor window's tiled view of a large mip texture (4096 x 4096, tiled 3 x 3 at zoom 2
// as the settings start): one step of the scroll bar, and a repaint of the whole view.
#include "texture-editor/gui/EditorForm.h"

#include <QApplication>
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace dappen;

namespace {

// A mip texture of the given size whose pixels are a pattern of all 256 colours.
std::unique_ptr<TMipMapGraphic> BigTexture(int size)
{
    Bytes data(40);
    std::memcpy(data.data(), "big", 3);
    auto put = [&](std::size_t at, std::int32_t v) { std::memcpy(data.data() + at, &v, 4); };
    put(16, size);
    put(20, size);
    std::int32_t offset = 40;
    for (int level = 0; level < 4; ++level) {
        put(24 + 4 * std::size_t(level), offset);
        const int n = size >> level;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                data.push_back(std::uint8_t((x * 7 + y * 13 + level) & 0xFF));
        offset += n * n;
    }
    auto mip = std::make_unique<TMipMapGraphic>();
    auto* palette = new TMy256Palette;
    mip->SetPalette(palette);
    TMy256Palette::Release(palette);
    TMemoryStream s(data);
    mip->LoadFromStream(s);
    return mip;
}

struct TiledEditor {
    TfEditorForm editor{nullptr};
    explicit TiledEditor(int size)
    {
        editor.resize(1024, 768);
        editor.SetMyGraphic(BigTexture(size));
        editor.show();
        editor.ViewTiled->trigger();
        QApplication::processEvents();
    }
};

void BM_TiledViewScrollStep(benchmark::State& state)
{
    TiledEditor t(int(state.range(0)));
    QScrollBar* bar = t.editor.ScrollBox1->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TiledViewScrollStep)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiledViewRepaint(benchmark::State& state)
{
    TiledEditor t(int(state.range(0)));
    for (auto _ : state)
        t.editor.PaintBox->repaint();
}
BENCHMARK(BM_TiledViewRepaint)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
