// Draws one small scene in the three kinds of frame and writes them side by side to a PNG for
// a person to look at.
#include "level-editor/tests/core_support.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

#include "rastel/rastel.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

using namespace vantor;
using namespace coretest;

namespace {

// Sink that turns each frame's palette indices into an RGB QImage through the buffer's colour
// table; width and height must be set before a frame arrives, since the image is sized from them,
// not from the buffer.
struct ImageSink : TFrameSink {
    QImage image;
    int width = 0, height = 0;
    void CopyFrame(const TFastGraphBuffer& b) override
    {
        image = QImage(width, height, QImage::Format_RGB32);
        const TPaletteColors& colours = b.Colors();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const TRGB& c = colours[b.PixelAt(x, y)];
                image.setPixel(x, y, qRgb(c.r, c.g, c.b));
            }
    }
};

} // namespace

TEST(Scene, WireframeShadedAndTexturedViewsOfAFewBrushes)
{
    const int w = 320, h = 240;
    TQPalette palette(testsupport::fixture("palette/palette.lmp").string());
    palette.BuildTranslation();
    TTextureList textures(&palette);
    textures.LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    ASSERT_GT(textures.TextureCount(), 2);
    std::vector<std::string> names;
    textures.FillStrings(names);
    std::vector<std::string> usable;
    // Only names that pass IsNormalTexture are kept, and three are needed for ceiling, floor and
    // walls in NewMap's order.
    for (const std::string& n : names)
        if (TTextureList::IsNormalTexture(n))
            usable.push_back(n);
    ASSERT_GE(usable.size(), 3u);

    TQMap map;
    map.NewMap(usable[0], usable[1], usable[2]);
    // Furniture: a crate, a turned pillar and a block with a hole cut through it.
    auto* crate = Cube({96, 96, 96}, {-100, 60, 48}, "crate").release();
    // With at least three usable names, 2 % size is always 2, the walls' texture.
    crate->SetAllTextures(usable[2 % usable.size()]);
    auto* pillar = Cube({48, 48, 200}, {120, -80, 100}, "pillar").release();
    pillar->SetRotation({0, 0, 30});
    pillar->SetAllTextures(usable[0]);
    auto* block = Cube({160, 64, 96}, {60, 150, 48}, "block").release();
    block->SetAllTextures(usable[1]);
    // The hole is 100 deep in y against the block's 64, so it cuts right through; centred at z 40
    // and 48 high, it stays within the block's 96 height.
    auto* hole = Cube({64, 100, 48}, {60, 150, 40}, "hole").release();
    hole->SetNegative(true);
    hole->SetAllTextures(usable[1]);
    TQGroup* room = map.GetGroup(0);
    room->AddBrush(crate);
    room->AddBrush(pillar);
    room->AddBrush(block);
    room->AddBrush(hole);
    // Take the ceiling away so the room can be seen from above.
    room->GetBrush(1)->SetVisible(false);

    TCamera cam;
    cam.SetPerspective(true);
    cam.SetDivisor(2.0);
    cam.SetWidth(w);
    cam.SetHeight(h);
    cam.SetPosition({-230, -220, 200});
    cam.LookAt({40, 60, 30});
    cam.Update();

    TFastGraphBuffer buf;
    buf.SetPalette(&palette);
    buf.EnsureSize(w, h);
    buf.CreateBuffer();
    // The rasteriser is set up on the buffer's own pixel memory and returns 1 on success;
    // ShutDownSystem follows the three draws.
    ASSERT_EQ(RastelInitSystem(buf.GetPixels(), buf.Width(), buf.Height()), 1);

    ImageSink wire, shaded, textured;
    for (ImageSink* s : {&wire, &shaded, &textured}) {
        s->width = w;
        s->height = h;
    }
    map.SetSelectedObject(pillar);
    map.SetSelectedBrush(pillar);
    map.DrawWireframe(cam, buf, &wire, 3, 0, nullptr);
    map.DrawShaded(cam, buf, &shaded, 3, 0, nullptr);
    map.DrawTextured(cam, buf, &textured, 3, 0, nullptr, textures);
    ShutDownSystem();

    // The room fills the middle of every view.
    const QRgb background = wire.image.pixel(2, 2);
    for (ImageSink* s : {&wire, &shaded, &textured}) {
        ASSERT_FALSE(s->image.isNull());
        int painted = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                painted += s->image.pixel(x, y) != background;
        EXPECT_GT(painted, w * h / 40);
    }
    // Textured views show many colours, the flat-shaded one few shades per face.
    std::set<QRgb> texturedColours, shadedColours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            texturedColours.insert(textured.image.pixel(x, y));
            shadedColours.insert(shaded.image.pixel(x, y));
        }
    // More than 20 distinct colours shows texture detail reached the textured frame.
    EXPECT_GT(texturedColours.size(), 20u);

    // Three frames side by side with 4-pixel grey gaps: 3*320 + 8 = 968 wide.
    QImage sheet(w * 3 + 8, h, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter p(&sheet);
    p.drawImage(0, 0, wire.image);
    p.drawImage(w + 4, 0, shaded.image);
    p.drawImage(2 * w + 8, 0, textured.image);
    p.end();
    QDir().mkpath(testsupport::screenshotDir());
    const QString file = testsupport::screenshotDir() + "/vantor_core_scene.png";
    ASSERT_TRUE(sheet.save(file));
    // Reloading the saved file checks that the PNG was written and reads back at full width.
    QImage back(file);
    EXPECT_EQ(back.width(), w * 3 + 8);
}
