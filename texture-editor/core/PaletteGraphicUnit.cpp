/*
 * Draws a palette as a 16 x 16 grid of colour cells and loads or saves that palette. Loading puts
 * a new palette on the item and fills it from the stream.
 */
#include "texture-editor/core/PaletteGraphicUnit.h"

namespace dappen {

TRect TPaletteGraphic::CellRect(const TRect& rect, int index)
{
    // Integer division drops any remainder, so the last pixels on the right and bottom stay
    // unfilled: with a 130 x 130 rect each cell is 8 x 8, and entry 17 lands at column 1, row 1,
    // offset 8 pixels each way.
    const int cw = RectWidth(rect) / 16, ch = RectHeight(rect) / 16;
    const int col = index % 16, row = index / 16;
    TRect r;
    r.Left = rect.Left + col * cw;
    r.Top = rect.Top + row * ch;
    r.Right = r.Left + cw;
    r.Bottom = r.Top + ch;
    return r;
}

void TPaletteGraphic::Draw(TCanvas& canvas, const TRect& rect)
{
    TMy256Palette* p = GetPalette();
    for (int i = 0; i < 256; ++i)
        canvas.FillRect(CellRect(rect, i), p->RGBQuad(i));
}

void TPaletteGraphic::LoadFromStream(TMemoryStream& stream)
{
    auto* p = new TMy256Palette;
    SetPalette(p);
    TMy256Palette::Release(p);
    p->LoadFromStream(stream);
}

void TPaletteGraphic::SaveToStream(TMemoryStream& stream)
{
    GetPalette()->SaveToStream(stream);
}

} // namespace dappen
