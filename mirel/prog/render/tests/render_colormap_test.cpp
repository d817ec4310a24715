/*
 * Checks that a flat front face takes its colour from the colour map's light table: a triangle lit
 * at row 40 with palette index 100 must paint cm.Light(40, 100), and that entry must differ from
 * row 0's.
 */
#include <gtest/gtest.h>

#include "mirel/prog/render/MdlRend.h"
#include "orvik/colour/WinGPal.h"

using namespace mirel;

// The renderer's colours come from a colour map's light rows: row * 256 + index.
TEST(RendererColorMap, SpansUseTheLightRows)
{
    orvik::TWinGColorMap cm;
    cm.Palette().LoadFromResource();
    cm.LoadFromResource();
    orvik::TWinGBitmap target(16, 16);
    std::vector<std::uint8_t*> rows(16);
    for (int y = 0; y < 16; ++y)
        rows[std::size_t(y)] = target.Rows(y);
    TRenderer r;
    r.SetTarget(rows.data(), 16, 16);
    r.ClearZBuffer();
    r.SpanColorTable = cm.LightTable();
    r.FrontColorIndex = 100;
    r.SetVertexCount(3);
    r.SetTexCoordCount(3);
    r.SetFaceCount(1);
    const int pts[3][2] = {{0, 0}, {15, 0}, {0, 15}};
    for (int k = 0; k < 3; ++k) {
        r.Vertices()[k] = TScreenVertex{pts[k][0], pts[k][1], 10, 40, 0, 0, 0};
        r.Faces()[0].Corners[k] = TRenderCornerRef{k, k};
    }
    r.Faces()[0].CornerCount = 3;
    r.RenderFaces();
    // Pixel (3, 3) lies well inside the triangle (0,0), (15,0), (0,15), away from its apex row and
    // its excluded right ends.
    EXPECT_EQ(target.Rows(3)[3], cm.Light(40, 100));
    EXPECT_NE(cm.Light(40, 100), cm.Light(0, 100)); // a darker row really is another colour
}
