#pragma once
// The palette item: shows a palette as a 16 x 16 grid and stores it raw or as text.
#include "texture-editor/core/FlatGraphicUnit.h"

namespace dappen {

class TPaletteGraphic : public TSubFlatGraphic {
public:
    TPaletteGraphic()
    {
        Width = 128;
        Height = 128;
    }
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool GetEmpty() const override { return Palette == nullptr; }
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    // 0 text ("JASC-PAL"), 1 raw.
    void SetSaveFormat(std::uint8_t format) { GetPalette()->Format = format; }
    std::string ClipboardFormat() const override { return cfPaletteGraphic; }
    std::string ClassName() const override { return "TPaletteGraphic"; }

    // The cell of the 16 x 16 grid that shows palette entry `index` inside rect.
    static TRect CellRect(const TRect& rect, int index);
};

} // namespace dappen
