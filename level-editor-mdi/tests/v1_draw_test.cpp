// Shaded and textured faces reach the rasteriser through the brush's own records.
#include "level-editor-mdi/v1core/wadfile.h"

#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantor1;

namespace {

// Draws a cube brush shaded and then textured into a 64 by 64 byte buffer through the rasteriser,
// and a new map as a wireframe into a palette buffer. Then it checks the painted pixels and the
// records a brush keeps of its last draw. Frame starts the rasteriser on its own pixels and aims a
// perspective camera at the origin from (-200, -150, 120); its destructor shuts the system down.
// For that reason the textured test closes its first Frame in a block before it makes the second,
// so each draw starts the system on that frame's pixels. Picking at a projected point is also
// checked to select the entity there.
struct Frame {
    // Zero is the background, and painted() counts the bytes that are not zero.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64 * 64, 0);
    vantor::TCamera camera;
    Frame()
    {
        // Returns 1 when the system starts on this buffer.
        EXPECT_EQ(vantor::RastelInitSystem(pixels.data(), 64, 64), 1);
        InitNextFrame();
        camera.SetWidth(64);
        camera.SetHeight(64);
        camera.SetPerspective(true);
        camera.SetPosition({-200, -150, 120});
        camera.LookAt({0, 0, 0});
        camera.Update();
    }
    ~Frame() { ShutDownSystem(); }
    int painted() const
    {
        int n = 0;
        for (std::uint8_t p : pixels)
            n += p != 0;
        return n;
    }
};

// The cube is scaled to 64 units a side and its transforms are applied, so it has real corners
// before drawing.
std::unique_ptr<TQBrush> cube(const char* texture)
{
    auto b = std::make_unique<TQBrush>();
    b->MakeCube();
    b->SetAllTextures(texture);
    b->SetScale({64, 64, 64});
    b->ApplyTransforms();
    return b;
}

} // namespace

TEST(Vantor1Draw, ShadedFacesUseTheBrushColourAndNormals)
{
    Frame frame;
    auto b = cube("x");
    // Colour 96 is the start of the ramp checked below, so painted pixels must lie from 96 to 111.
    b->SetColour(3 * 32);
    b->DrawShaded(frame.camera);
    EXPECT_GT(frame.painted(), 20);
    EXPECT_EQ(b->shaded.baseColour, 3 * 32);
    EXPECT_GT(b->shaded.count, 2);
    EXPECT_NEAR(std::hypot(b->shaded.normalX, b->shaded.normalY, b->shaded.normalZ), 1.0, 1e-9);
    const vantor::Vertex* kept = b->shaded.vertices;
    // The record does not keep its vertex pointer once the draw is done.
    EXPECT_EQ(kept, nullptr);
    // Painted pixels lie in the brush's 16-entry shade ramp.
    for (std::uint8_t p : frame.pixels)
        if (p != 0) {
            EXPECT_GE(p, 3 * 32);
            EXPECT_LT(p, 3 * 32 + 16);
        }
}

TEST(Vantor1Draw, TexturedFacesNeedTheirPicture)
{
    TQWadFile wad(testsupport::fixture("wad/cr8_czg.wad").string(), nullptr);
    TWadPictures pictures;
    pictures.archives = {&wad};
    {
        Frame frame;
        auto unknown = cube("nothing_here");
        // No archive holds this texture, so nothing is painted and no face is recorded.
        unknown->DrawTextured(frame.camera, pictures);
        EXPECT_EQ(frame.painted(), 0);
        EXPECT_EQ(unknown->textured.count, 0);
    }
    Frame frame;
    auto b = cube("cr8_czg_1");
    b->GetPlane(0)->xOffset = 3;
    b->DrawTextured(frame.camera, pictures);
    EXPECT_GT(frame.painted(), 20);
    // The picture found for cr8_czg_1 is the archive's entry 0.
    EXPECT_EQ(b->textured.textureWidth, wad.Width(0));
    EXPECT_EQ(b->textured.textureHeight, wad.Height(0));
    EXPECT_NEAR(std::hypot(b->textured.viewNormalAcross, b->textured.viewNormalDepth, b->textured.viewNormalUp), 1.0,
                1e-9);
    // Every painted pixel is a colour of the texture.
    std::vector<bool> inTexture(256, false);
    // Marks every byte value the picture uses, so that painted pixels can be tested against it.
    for (std::uint8_t p : wad.Picture(0))
        inTexture[p] = true;
    for (std::uint8_t p : frame.pixels) {
        if (p != 0) {
            EXPECT_TRUE(inTexture[p]) << int(p);
        }
    }
}

TEST(Vantor1Draw, MapFramesDrawTheLevelAndPickingSelects)
{
    vantor::TQPalette palette(testsupport::fixture("palette/palette.lmp").string());
    palette.BuildTranslation();
    vantor::TFastGraphBuffer buffer;
    buffer.SetPalette(&palette);
    buffer.EnsureSize(128, 128);
    TQMap map;
    map.NewMap("a", "b", "c");
    vantor::TCamera top;
    top.SetWidth(128);
    top.SetHeight(128);
    top.SetPosition({0, 0, 2000});
    top.LookAt({0, 0, 0});
    top.Update();
    // A wireframe of the new map seen from 2000 above; more than 200 pixels that differ from the
    // background means the level was drawn.
    map.DrawFrame(vantor::TFrameKind::Wireframe, top, buffer, nullptr, 0, 0, nullptr);
    int drawn = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            drawn += buffer.PixelAt(x, y) != buffer.BackgroundColor();
    EXPECT_GT(drawn, 200);

    // The player start stands at (-216, 216): picking at its projection selects it.
    vantor::Vertex v = vantor::MakeVertex({-216, 216, 32});
    // Project turns v's world position into the screen x and y that are then picked.
    top.Project(v);
    vantor::TQMovable* picked = map.PickAtScreen(top, v.x, v.y);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked, map.Groups().First()->Entities().First());
    EXPECT_EQ(map.SelectedEntity(), picked);
    // The frame is drawn again once the pick has selected the player start.
    map.DrawFrame(vantor::TFrameKind::Wireframe, top, buffer, nullptr, 3, 0, nullptr);

    TQMap empty;
    // A map with nothing in it picks nothing.
    EXPECT_EQ(empty.PickAtScreen(top, 10, 10), nullptr);
}
