#pragma once
// The texture editor opening a library file: the directory, then one item per entry built and
// read as the browser does, each drawn once.
#include <algorithm>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/prompts.h"
#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/GraphicRegistry.h"
#include "texture-editor/core/LibFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"

namespace fuzz {

inline void browseLibrary(dappen::TLibFile& lib)
{
    using namespace dappen;
    std::unique_ptr<TMyList<TLibFileEntryInfo>> infos = lib.GetEntryList();
    if (!infos)
        return;
    TMy256Palette* palette = new TMy256Palette;
    for (int i = 0; i < infos->Count(); ++i) {
        TLibFileEntryInfo* info = infos->Items(i);
        std::unique_ptr<TSubFlatGraphic> item = CreateGraphicForTypeCode(info->TypeCode);
        if (auto* flat = dynamic_cast<TFlatGraphic*>(item.get()); flat && info->TypeCode == etConsolePicture) {
            // The user is asked for the size; a width of 16 is one answer.
            flat->SetWidth(16);
            flat->SetHeight(info->Size > 0 ? std::min(info->Size / 16, 256) : 1);
        } else if (auto* mip = dynamic_cast<TMipMapGraphic*>(item.get())) {
            mip->ShowMainOnly();
        }
        item->SetPalette(palette);
        try {
            TMemoryStream* s = lib.GetEntryStream(info->Id);
            if (!s)
                continue;
            s->SetPosition(0);
            item->LoadFromStream(*s);
            TBitmap target(32, 32);
            TBitmapCanvas canvas(target);
            item->Draw(canvas, TRect{0, 0, 32, 32});
        } catch (const EDappenError&) {
        } catch (const plat::FormatError&) {
        }
    }
    TMy256Palette::Release(palette);
}

} // namespace fuzz
