#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/tests/draw_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantor;
using namespace drawtest;

namespace {

// A perspective camera of a w x h pane at `from` looking at `to`.
void aim(TCamera& c, int w, int h, const TVec3& from, const TVec3& to)
{
    c.SetPerspective(true);
    c.SetDivisor(2.0);
    c.SetWidth(w);
    c.SetHeight(h);
    c.SetPosition(from);
    c.LookAt(to);
    c.Update();
}

std::uint8_t pixelOf(const TFastGraphBuffer& b, const TCamera& c, const TVec3& p)
{
    Vertex v = MakeVertex(p);
    c.Project(v);
    return b.PixelAt(v.x, v.y);
}

Vertex screen(int x, int y, double depth)
{
    Vertex v{};
    v.x = x;
    v.y = y;
    v.p1 = depth;
    return v;
}

} // namespace

TEST(RastelBinding, InitSetsTheRecordSizesAndAFreshDepthBuffer)
{
    TFastGraphBuffer buffer;
    buffer.EnsureSize(64, 64);
    RastelShadedRecord().size = 0;
    RastelTexturedRecord().size = 0;
    EXPECT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
    EXPECT_EQ(RastelShadedRecord().size, int(sizeof(DrawShadedPolygonData)));
    EXPECT_EQ(RastelTexturedRecord().size, int(sizeof(DrawTexturedPolygonData)));
    SystemSpeedData read{};
    read.size = sizeof(read);
    read.mode = 0;
    ASSERT_EQ(SystemSpeed(&read), 1);
    EXPECT_DOUBLE_EQ(read.clearInterval, double(0.1f));
    EXPECT_DOUBLE_EQ(read.spanQuality, 0.5);
    EXPECT_EQ(RastelSystemSpeed(), 1);
    ShutDownSystem();
}

TEST(RastelBinding, BufferIsKeptLargerThanTheLargestPane)
{
    TFastGraphBuffer buffer;
    buffer.EnsureSize(512, 512); // as re-made after a game change
    RastelNotePaneSize(800, 600);
    RastelNotePaneSize(300, 700);
    EXPECT_EQ(RastelInitBuffer(buffer), 1);
    EXPECT_TRUE(RastelInitialised());
    EXPECT_GE(buffer.Width(), 801);
    EXPECT_GE(buffer.Height(), 701);
    EXPECT_EQ(buffer.Width() % 4, 0);
    // Drawing a face that covers the largest pane and more lands in the buffer.
    TCamera cam;
    aim(cam, 800, 600, {0, 0, 0}, {100, 0, 0});
    TQPolygon world, clipped;
    for (TVec3 p : {TVec3{100, 500, 500}, TVec3{100, -500, 500}, TVec3{100, -500, -500}, TVec3{100, 500, -500}})
        world.AddVertex(MakeVertex(p));
    InitNextFrame();
    EXPECT_TRUE(RastelDrawShadedFace(cam, world, {-1, 0, 0}, 32, clipped));
    EXPECT_NE(buffer.PixelAt(0, 1), 0);
    EXPECT_NE(buffer.PixelAt(798, 598), 0);
    // A pane that grows later: the library is started again on the grown picture and draws
    // into its new columns.
    RastelNotePaneSize(1200, 600);
    EXPECT_EQ(RastelInitBuffer(buffer), 1);
    EXPECT_GE(buffer.Width(), 1201);
    buffer.Clear();
    TCamera wide;
    aim(wide, 1200, 600, {0, 0, 0}, {100, 0, 0});
    InitNextFrame();
    EXPECT_TRUE(RastelDrawShadedFace(wide, world, {-1, 0, 0}, 32, clipped));
    EXPECT_NE(buffer.PixelAt(1100, 300), 0);
    ShutDownSystem();
    SetRastelInitialised(false);
}

TEST(RastelBinding, NothingIsWrittenOutsideTheFrame)
{
    // A frame laid inside a larger block: the guard bytes around it must stay untouched
    // whatever the vertices say.
    const int w = 40, h = 30, guard = 4096;
    std::vector<std::uint8_t> block(std::size_t(w * h + 2 * guard), 0xAB);
    std::uint8_t* frame = block.data() + guard;
    std::fill(frame, frame + w * h, 0);
    ASSERT_EQ(RastelInitSystem(frame, w, h), 1);
    InitNextFrame();
    Vertex v[4] = {screen(-500, -80, 10), screen(w + 500, -80, 10), screen(w + 900, h + 80, 10),
                   screen(-900, h + 80, 10)};
    DrawShadedPolygonData& rec = RastelShadedRecord();
    rec.vertices = v;
    rec.count = 4;
    rec.baseColour = 32;
    rec.normalX = 0;
    rec.normalY = 0;
    rec.normalZ = 1;
    RastelDrawShadedPolygon(&rec);
    for (int i = 0; i < guard; ++i) {
        ASSERT_EQ(block[std::size_t(i)], 0xAB) << "before the frame at " << i;
        ASSERT_EQ(block[std::size_t(guard + w * h + i)], 0xAB) << "after the frame at " << i;
    }
    // The frame itself is covered, up to its last column.
    EXPECT_NE(frame[std::size_t(w * (h - 1 - 5) + w - 1)], 0);
    EXPECT_NE(frame[std::size_t(w * (h - 1 - 5))], 0);
    ShutDownSystem();
}

TEST(RastelBinding, FacesWithValuesThatAreNotFiniteAreDroppedAlone)
{
    TFastGraphBuffer buffer;
    buffer.EnsureSize(64, 64);
    buffer.Clear();
    ASSERT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
    InitNextFrame();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DrawShadedPolygonData& rec = RastelShadedRecord();
    Vertex v[3] = {screen(10, 10, 5), screen(50, 50, 5), screen(10, 50, 5)};
    rec.vertices = v;
    rec.count = 3;
    rec.baseColour = 64;
    rec.normalX = nan;
    rec.normalY = 0;
    rec.normalZ = 1;
    RastelDrawShadedPolygon(&rec);
    EXPECT_EQ(buffer.PixelAt(20, 40), 0);
    rec.normalX = 0;
    v[1].p1 = nan;
    RastelDrawShadedPolygon(&rec);
    EXPECT_EQ(buffer.PixelAt(20, 40), 0);
    v[1].p1 = 0; // on the eye: no depth to draw with
    RastelDrawShadedPolygon(&rec);
    EXPECT_EQ(buffer.PixelAt(20, 40), 0);
    v[1].p1 = 5;
    RastelDrawShadedPolygon(&rec);
    EXPECT_NE(buffer.PixelAt(20, 40), 0);

    // Through the camera: a damaged world point, a damaged normal.
    TCamera cam;
    aim(cam, 64, 64, {0, 0, 0}, {100, 0, 0});
    TQPolygon world, clipped;
    world.AddVertex(MakeVertex({100, 10, 10}));
    world.AddVertex(MakeVertex({100, -10, 10}));
    world.AddVertex(MakeVertex({100, -10, -10}));
    world.AddVertex(MakeVertex({100, 10, -10}));
    EXPECT_FALSE(RastelDrawShadedFace(cam, world, {nan, 0, 0}, 32, clipped));
    world.SetVertex(2, MakeVertex({nan, nan, nan}));
    buffer.Clear();
    InitNextFrame();
    RastelDrawShadedFace(cam, world, {-1, 0, 0}, 32, clipped); // whatever is left of it, no crash
    ShutDownSystem();
}

TEST(RastelBinding, ShadedFaceTakesTheShadeOfItsNormal)
{
    TFastGraphBuffer buffer;
    buffer.EnsureSize(200, 200);
    buffer.Clear();
    ASSERT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
    TCamera cam;
    aim(cam, 200, 200, {0, 0, 100}, {0, 0, 0}); // looking straight down
    ASSERT_EQ(cam.Pitch(), 90);
    auto faces = boxFaces({-20, -20, -10}, {20, 20, 0});
    TQPolygon world, clipped;
    for (const auto& c : faces[0].corners)
        world.AddVertex(MakeVertex(c));
    InitNextFrame();
    ASSERT_TRUE(RastelDrawShadedFace(cam, world, faces[0].normal, 16, clipped));
    // The shade of (0, 0, 1) against the light (1.5, -2.6, -7.1): trunc(acos(d) * 16 / pi).
    const double len = std::sqrt(1.5 * 1.5 + 2.6 * 2.6 + 7.1 * 7.1);
    const int shade = int(std::acos(-7.1 / len) * 5.092958178275649);
    EXPECT_EQ(shade, 13);
    EXPECT_EQ(pixelOf(buffer, cam, {0, 0, 0}), 16 + shade);
    EXPECT_EQ(pixelOf(buffer, cam, {15, -15, 0}), 16 + shade);
    EXPECT_EQ(pixelOf(buffer, cam, {30, 0, 0}), 0);
    // The same face the other way round is a back face.
    buffer.Clear();
    RastelSystemSpeed();
    InitNextFrame();
    world.Clear();
    for (int i = 3; i >= 0; --i)
        world.AddVertex(MakeVertex(faces[0].corners[std::size_t(i)]));
    RastelDrawShadedFace(cam, world, faces[0].normal, 16, clipped);
    EXPECT_EQ(pixelOf(buffer, cam, {0, 0, 0}), 0);
    // A face wholly behind the camera is not drawn.
    world.Clear();
    for (TVec3 p : {TVec3{-5, -5, 200}, TVec3{5, -5, 200}, TVec3{5, 5, 200}})
        world.AddVertex(MakeVertex(p));
    EXPECT_FALSE(RastelDrawShadedFace(cam, world, {0, 0, -1}, 16, clipped));
    ShutDownSystem();
}

class TexturedFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        colours = quakeColours();
        palette = std::make_unique<TQPalette>(colours);
        // Half columns of two colours, and six solid faces.
        MipTexture halves{"halves", 16, 16, std::vector<std::uint8_t>(256)};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                halves.pixels[std::size_t(y * 16 + x)] = x < 8 ? 100 : 200;
        std::vector<MipTexture> tex{halves};
        for (int i = 0; i < 6; ++i)
            tex.push_back(solid("face" + std::to_string(i), std::uint8_t(20 + 30 * i)));
        tex.push_back(solid("near", 250));
        testsupport::writeBytes(dir / "test.wad", makeWad(tex));
        list = std::make_unique<TTextureList>(palette.get());
        list->LoadWad((dir / "test.wad").string());
        ASSERT_EQ(list->TextureCount(), 8);
        buffer.EnsureSize(256, 256);
        buffer.SetPalette(palette.get());
        buffer.Clear();
        ASSERT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
        InitNextFrame();
    }
    void TearDown() override { ShutDownSystem(); }
    std::uint8_t shown(std::uint8_t textureIndex) const { return palette->Translation()[textureIndex]; }

    testsupport::TempDir dir;
    TPaletteColors colours;
    std::unique_ptr<TQPalette> palette;
    std::unique_ptr<TTextureList> list;
    TFastGraphBuffer buffer;
};

TEST_F(TexturedFaces, WorldPointsAndProjectionsStayPaired)
{
    TCamera cam;
    aim(cam, 256, 256, {8, 0, 60}, {8, 0, 0}); // looking down at a floor
    auto faces = boxFaces({-24, -24, -4}, {40, 24, 0});
    TQPolygon world, clipped;
    for (const auto& c : faces[0].corners)
        world.AddVertex(MakeVertex(c));
    TQPlane plane;
    plane.SetNormal({0, 0, 1});
    plane.SetTexture("halves");
    ASSERT_TRUE(RastelDrawTexturedFace(cam, world, plane, *list, clipped));
    // A floor maps world x to u: texel columns 1..7 are the first colour, 8..15 the second.
    for (double x : {2.5, 4.5, 6.5, 18.5, 22.5})
        EXPECT_EQ(pixelOf(buffer, cam, {x, 5, 0}), shown(100)) << x;
    for (double x : {9.5, 12.5, 15.5, 25.5})
        EXPECT_EQ(pixelOf(buffer, cam, {x, 5, 0}), shown(200)) << x;
    // An x offset of 8 texels swaps them.
    buffer.Clear();
    RastelSystemSpeed();
    InitNextFrame();
    plane.xOffset = 8;
    ASSERT_TRUE(RastelDrawTexturedFace(cam, world, plane, *list, clipped));
    EXPECT_EQ(pixelOf(buffer, cam, {4.5, 5, 0}), shown(200));
    EXPECT_EQ(pixelOf(buffer, cam, {12.5, 5, 0}), shown(100));
    // A face whose texture is unknown is not drawn.
    plane.SetTexture("missing");
    EXPECT_FALSE(RastelDrawTexturedFace(cam, world, plane, *list, clipped));
}

TEST_F(TexturedFaces, AClosingRepeatOfTheFirstPointKeepsTheTextureInPlace)
{
    // With the camera at the origin looking along +y, camera space equals world space, so the
    // first projection equals a closing repeat of the first world point. Both faces must look
    // the same.
    TCamera cam;
    aim(cam, 256, 256, {0, 0, 0}, {0, 100, 0});
    ASSERT_EQ(cam.Yaw(), 90);
    auto faces = boxFaces({-40, 60, -30}, {40, 100, 30});
    TQPolygon world, clipped;
    for (const auto& c : faces[5].corners) // the wall facing the camera
        world.AddVertex(MakeVertex(c));
    TQPlane plane;
    plane.SetNormal(faces[5].normal);
    plane.SetTexture("halves");
    ASSERT_TRUE(RastelDrawTexturedFace(cam, world, plane, *list, clipped));
    std::vector<std::uint8_t> plain(buffer.GetPixels(), buffer.GetPixels() + 256 * 256);
    buffer.Clear();
    RastelSystemSpeed();
    InitNextFrame();
    world.AddVertex(world.GetVertex(0));
    ASSERT_EQ(world.Count(), 5);
    ASSERT_TRUE(RastelDrawTexturedFace(cam, world, plane, *list, clipped));
    std::vector<std::uint8_t> repeated(buffer.GetPixels(), buffer.GetPixels() + 256 * 256);
    EXPECT_EQ(plain, repeated);
    EXPECT_NE(std::count(plain.begin(), plain.end(), shown(100)), 0);
}

TEST_F(TexturedFaces, CubesAreTexturedFaceByFaceAndSortedByDepth)
{
    TCamera cam;
    aim(cam, 256, 256, {-300, -200, 250}, {0, 0, 32});
    const std::array<std::string, 6> names{"face0", "face1", "face2", "face3", "face4", "face5"};
    const TVec3 lo{-64, -64, 0}, hi{64, 64, 128};
    // The near box is drawn first, so that the far one has to lose the depth test.
    const TVec3 nlo{-150, -110, 0}, nhi{-90, -50, 60};
    EXPECT_GT(drawTexturedBox(cam, *list, nlo, nhi, {"near", "near", "near", "near", "near", "near"}), 0);
    EXPECT_GT(drawTexturedBox(cam, *list, lo, hi, names), 0);
    // Seen from -x, -y and above: the top, the -x and the -y faces show at their centres.
    EXPECT_EQ(pixelOf(buffer, cam, {0, 0, 128}), shown(20));  // face0: top
    EXPECT_EQ(pixelOf(buffer, cam, {-64, 30, 100}), shown(110)); // face3: -x
    EXPECT_EQ(pixelOf(buffer, cam, {30, -64, 100}), shown(170)); // face5: -y
    // The hidden faces never show.
    int counts[256] = {};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ++counts[buffer.PixelAt(x, y)];
    EXPECT_EQ(counts[shown(50)], 0);  // bottom
    EXPECT_EQ(counts[shown(80)], 0);  // +x
    EXPECT_EQ(counts[shown(140)], 0); // +y
    // Where the near box covers the big one, the near box shows.
    EXPECT_EQ(pixelOf(buffer, cam, {-90, -80, 30}), shown(250));
    Vertex nearCorner = MakeVertex({-90, -50, 60}), farPoint = MakeVertex({-64, -40, 40});
    cam.Project(nearCorner);
    cam.Project(farPoint);
    EXPECT_EQ(buffer.PixelAt(nearCorner.x - 2, nearCorner.y + 3), shown(250));
}
