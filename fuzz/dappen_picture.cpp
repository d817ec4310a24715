// Picture files the texture editor loads on their own, each read from every input: mip
// textures (".mip"), flat pictures (".lmp" with size header), palettes (".lmp" raw, ".asc"
// text) and the global palette read at start.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dappen;
    TMy256Palette* palette = new TMy256Palette;
    fuzz::refused<EDappenError>([&] {
        TMy256Palette* global = new TMy256Palette;
        try {
            global->LoadFromFile(fuzz::writeInput(data, size, "global.pal"));
        } catch (...) {
            TMy256Palette::Release(global);
            throw;
        }
        TMy256Palette::Release(global);
    });
    static const char* const names[] = {"item.mip", "item.lmp", "palette.lmp", "palette.asc"};
    for (int kind = 0; kind < 4; ++kind)
        fuzz::refused<EDappenError>([&] {
            std::unique_ptr<TSubFlatGraphic> g;
            if (kind == 0)
                g = std::make_unique<TMipMapGraphic>();
            else if (kind == 1)
                g = std::make_unique<TFlatSizeGraphic>();
            else
                g = std::make_unique<TPaletteGraphic>();
            g->SetPalette(palette);
            g->LoadFromFile(fuzz::writeInput(data, size, names[kind]));
            TBitmap target(32, 32);
            TBitmapCanvas canvas(target);
            g->Draw(canvas, TRect{0, 0, 32, 32});
        });
    TMy256Palette::Release(palette);
    return 0;
}
