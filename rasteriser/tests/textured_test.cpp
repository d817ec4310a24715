// Perspective-textured polygons: texture mapping, path choice, texel lookup on
// every path, runs, clipping and refusals.
#include "rasteriser/src/message_hook.h"
#include "rasteriser/tests/test_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

using namespace rastel;
using namespace rastel_test;

namespace {

// A polygon record over world points and their projections (2 x count vertices).
struct TexturedPolygon {
    std::vector<Vertex> vertices;
    std::vector<uint8_t> texels;
    DrawTexturedPolygonData data{};

    TexturedPolygon(const std::vector<Vertex>& world, const std::vector<Vertex>& screen, int32_t tw, int32_t th)
    {
        vertices = world;
        vertices.insert(vertices.end(), screen.begin(), screen.end());
        texels.resize(static_cast<size_t>(std::max(tw, 0)) * std::max(th, 0));
        // Texel (column c, row r) holds 100 + c + 10 r: every texel read is identifiable.
        for (int32_t r = 0; r < th; ++r)
            for (int32_t c = 0; c < tw; ++c)
                texels[static_cast<size_t>(c + r * tw)] = static_cast<uint8_t>(100 + c + 10 * r);
        data.size = sizeof(DrawTexturedPolygonData);
        data.vertices = vertices.data();
        data.count = static_cast<int32_t>(world.size());
        data.normalX = 0;
        data.normalY = 0;
        data.normalZ = 1; // a floor: u = x, v = -y
        data.viewNormalAcross = 1; // seen edge-on from the side: per-pixel path
        data.texels = texels.data();
        data.textureWidth = tw;
        data.textureHeight = th;
        data.scaleX = 1;
        data.scaleY = 1;
    }
    void facing() // normal straight at the viewer: the longest runs
    {
        data.viewNormalAcross = 0;
        data.viewNormalDepth = -1;
        data.viewNormalUp = 0;
    }
};

struct CapturedMessages {
    std::vector<std::pair<std::string, std::string>> messages;
    MessageHook previous;
    CapturedMessages()
    {
        previous = setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.emplace_back(caption, text);
        });
    }
    ~CapturedMessages() { setMessageHook(previous); }
};

// A quad over columns 0 .. right - 1 of rows 0 and 1, left side at depth zl and
// right side at depth zr, whose floor u runs from uLeft to uRight and v = -worldY.
TexturedPolygon strip(int32_t right, double zl, double zr, double uLeft, double uRight, double worldY, int32_t tw,
                      int32_t th)
{
    std::vector<Vertex> world = {worldVertex(uLeft, worldY, 0), worldVertex(uRight, worldY, 0),
                                 worldVertex(uRight, worldY, 0), worldVertex(uLeft, worldY, 0)};
    std::vector<Vertex> screen = {screenVertex(0, 0, zl), screenVertex(right, 0, zr), screenVertex(right, 2, zr),
                                  screenVertex(0, 2, zl)};
    return TexturedPolygon(world, screen, tw, th);
}

} // namespace

TEST(RastelTextureMapping, ProjectsOnTheNearestAxisPlane)
{
    struct Case {
        double nx, ny, nz;
        int plane;
        float u, v; // of the world point (1, 2, 3)
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {0, 0, 1, 0, 1, -2},  // floor: (x, -y)
        {0, 0, -1, 1, 1, -2}, // ceiling
        {0, 1, 0, 2, 1, -3},  // wall facing +y: (x, -z)
        {0, -1, 0, 3, 1, -3},
        {1, 0, 0, 4, 2, -3},  // wall facing +x: (y, -z)
        {-1, 0, 0, 5, 2, -3},
        {h, h, 0, 2, 1, -3},  // between +y and +x: +y is listed first
        {0, 0, 0, 0, 1, -2},  // no normal: all rows equally far, the first wins
        {0.2, 0.3, -0.9, 1, 1, -2},
    };
    for (const Case& c : cases) {
        const TextureMapping m(c.nx, c.ny, c.nz, 0, 1, 1, 0, 0);
        EXPECT_EQ(m.plane(), c.plane) << c.nx << " " << c.ny << " " << c.nz;
        const TextureVertex t = m.Map(1, 2, 3);
        EXPECT_EQ(t.u, c.u) << c.nx << " " << c.ny << " " << c.nz;
        EXPECT_EQ(t.v, c.v) << c.nx << " " << c.ny << " " << c.nz;
    }
}

TEST(RastelTextureMapping, RotationScalesAndOffsets)
{
    // Rotation 90 turns (1, 0) into (cos -90, -sin -90) = (0, 1).
    const TextureMapping turned(0, 0, 1, 90, 1, 1, 0, 0);
    TextureVertex t = turned.Map(1, 0, 0);
    EXPECT_NEAR(t.u, 0.0, 1e-6);
    EXPECT_NEAR(t.v, 1.0, 1e-6);
    t = TextureMapping(0, 0, 1, 180, 1, 1, 0, 0).Map(3, 2, 0); // (3, -2) -> (-3, 2)
    EXPECT_NEAR(t.u, -3.0, 1e-5);
    EXPECT_NEAR(t.v, 2.0, 1e-5);

    // Floor point (4, -6, 0) has (u, v) = (4, 6).
    struct Case {
        double sx, sy;
        int32_t ox, oy;
        float u, v;
    };
    const Case cases[] = {
        {2, 4, 3, -1, 5, 0.5f},  // 4 / 2 + 3, 6 / 4 - 1
        {0, 2, 0, 0, 4, 6},      // an x scale of 0 turns both divisions off
        {2, -0.0, 0, 0, 4, 6},   // so does a y scale of -0
        {1e-320, 2, 0, 0, 4, 6}, // zero in its upper bits
        {-1, 0.5, 1, 1, -3, 13},
    };
    for (const Case& c : cases) {
        t = TextureMapping(0, 0, 1, 0, c.sx, c.sy, c.ox, c.oy).Map(4, -6, 0);
        EXPECT_FLOAT_EQ(t.u, c.u) << c.sx << " " << c.sy;
        EXPECT_FLOAT_EQ(t.v, c.v) << c.sx << " " << c.sy;
    }
}

TEST(RastelTextured, SpanLengthGrowsAsTheFaceTurnsToTheViewer)
{
    RastelSystem sys;
    sys.spanFactor = 0.5f;
    EXPECT_EQ(sys.CalcSpanLength(std::sqrt(3.0), 0, 1), 85); // 60 degrees
    EXPECT_EQ(sys.CalcSpanLength(1, 0, 0), 0);               // edge-on from the side
    EXPECT_EQ(sys.CalcSpanLength(0, -1, 0), 256);            // face-on
    EXPECT_EQ(sys.CalcSpanLength(0, 0.6, -0.8), 256);        // no horizontal part
    EXPECT_EQ(sys.CalcSpanLength(0, 0, 0), 0);
    sys.spanFactor = 0.1f;
    EXPECT_EQ(sys.CalcSpanLength(0, -1, 0), 51);
    sys.spanFactor = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sys.CalcSpanLength(0, -1, 0), 0);
}

TEST(RastelTextured, PowersOfTwo)
{
    for (int32_t n : {1, 2, 4, 64, 1 << 20, 1 << 30})
        EXPECT_TRUE(IsPowOf2(n)) << n;
    for (int32_t n : {0, -64, 3, 48, 96, (1 << 30) + 1, std::numeric_limits<int32_t>::max()})
        EXPECT_FALSE(IsPowOf2(n)) << n;
}

TEST(RastelTextured, TexelLookupWrapsTowardZeroOnEveryPath)
{
    // u runs -4.5, -3.5, ... 2.5 over columns 0 .. 7. Truncation toward zero makes
    // texel column 0 twice as wide: u = -0.5 and 0.5 both read it, -1.5 reads the last.
    // World y = 1.5 gives v = -1.5: the last texture row.
    struct Case {
        int32_t tw;
        float spanFactor;
        bool facing;
        std::vector<int> columns;
    };
    const std::vector<int> wrap4 = {0, 1, 2, 3, 0, 0, 1, 2};
    const std::vector<int> wrap3 = {2, 0, 1, 2, 0, 0, 1, 2};
    const Case cases[] = {
        {4, 0.5f, false, wrap4},          // per pixel
        {3, 0.5f, false, wrap3},
        {4, 7.5f / 512, true, wrap4},     // power-of-two runs of 7 and a remainder of 1
        {3, 7.5f / 512, true, wrap3},     // general runs
        {4, 0.1f, true, wrap4},           // runs of 51: the remainder only
        {3, 0.1f, true, wrap3},
    };
    for (const Case& c : cases) {
        TestFrame f(8, 3);
        f.sys.spanFactor = c.spanFactor;
        TexturedPolygon p = strip(8, 1.0, 1.0, -4.5, 3.5, 1.5, c.tw, 2);
        if (c.facing)
            p.facing();
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        std::vector<int> expected;
        for (int col : c.columns)
            expected.push_back(100 + col + 10);
        EXPECT_EQ(f.row(0), expected) << "width " << c.tw << " factor " << c.spanFactor;
        EXPECT_EQ(f.row(1), expected) << "width " << c.tw << " factor " << c.spanFactor;
        EXPECT_EQ(f.row(2), std::vector<int>(8, 0));
        EXPECT_EQ(f.depth(3, 1), 1.0f);
    }
}

TEST(RastelTextured, PerspectiveIsExactPerPixelAndAtRunEnds)
{
    // Depth 1 at the left, 2 at the right over 20 columns; u from 0.25 to 20.25.
    // Per pixel: u(c) = (0.25 + 0.49375 c) / (1 - 0.025 c).
    const std::vector<int> perPixel = {0, 0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 11, 12, 13, 15, 16, 18};
    // Runs of 7: exact at columns 0, 7 and 14, straight in between; the last six
    // pixels run straight to the right edge's u of 20.25.
    const std::vector<int> runs = {0, 0, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18};
    struct Case {
        int32_t tw;
        bool facing;
        const std::vector<int>* columns;
    };
    const Case cases[] = {{32, false, &perPixel}, {33, false, &perPixel}, {32, true, &runs}, {33, true, &runs}};
    for (const Case& c : cases) {
        TestFrame f(24, 3);
        f.sys.spanFactor = 7.5f / 512;
        TexturedPolygon p = strip(20, 1.0, 2.0, 0.25, 20.25, 0, c.tw, 1);
        if (c.facing)
            p.facing();
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        std::vector<int> expected;
        for (int col : *c.columns)
            expected.push_back(100 + col);
        expected.resize(24, 0);
        EXPECT_EQ(f.row(0), expected) << "width " << c.tw << (c.facing ? " runs" : " per pixel");
        EXPECT_NEAR(f.depth(10, 0), 0.75, 1e-6);
    }
}

TEST(RastelTextured, WritesDepthAndKeepsTheFirstAtEqualDepth)
{
    for (bool facing : {false, true}) {
        TestFrame f(8, 3);
        f.sys.spanFactor = 7.5f / 512; // runs of 7 when facing
        TexturedPolygon first = strip(8, 2.0, 2.0, 0.5, 8.5, 0, 16, 1);
        TexturedPolygon second = strip(8, 2.0, 2.0, 3.5, 11.5, 0, 16, 1);
        TexturedPolygon nearer = strip(4, 1.0, 1.0, 5.5, 9.5, 0, 16, 1);
        if (facing) {
            first.facing();
            second.facing();
            nearer.facing();
        }
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&first.data), ResultOk);
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&second.data), ResultOk);
        EXPECT_EQ(f.row(0), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107})) << facing;
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&nearer.data), ResultOk);
        EXPECT_EQ(f.row(0), (std::vector<int>{105, 106, 107, 108, 104, 105, 106, 107})) << facing;
        EXPECT_EQ(f.depth(0, 0), 1.0f);
        EXPECT_EQ(f.depth(7, 0), 0.5f);
    }
}

TEST(RastelTextured, RunsStartAtTheLeftEdgesOwnPosition)
{
    // Left edge (0,0)-(2,4) is at x = 0.5 on row 1; u = x + 0.25 at every vertex.
    // Per pixel, column c reads u = c + 0.25. The runs start with the edge's own
    // u of 0.75 at column 1 and stretch 19.5 texels over the 19 pixels up to x = 20.
    const std::vector<Vertex> world = {worldVertex(0.25, 0, 0), worldVertex(20.25, 0, 0), worldVertex(20.25, 0, 0),
                                       worldVertex(2.25, 0, 0)};
    const std::vector<Vertex> screen = {screenVertex(0, 0, 1.0), screenVertex(20, 0, 1.0), screenVertex(20, 4, 1.0),
                                        screenVertex(2, 4, 1.0)};
    std::vector<int> perPixel = {0}, runs = {0};
    for (int c = 1; c < 20; ++c)
        perPixel.push_back(100 + c);
    for (int k = 0; k < 19; ++k)
        runs.push_back(100 + static_cast<int>(0.75 + 19.5 * k / 19));
    perPixel.resize(24, 0);
    runs.resize(24, 0);
    // 64 x 64 takes the power-of-two runs, 64 x 48 the general runs; both fall
    // back to per pixel when the runs would be 6 pixels or shorter.
    struct Case {
        int32_t tw, th;
        float spanFactor;
        bool facing;
        const std::vector<int>* expected;
    };
    const Case cases[] = {
        {64, 64, 7.5f / 512, true, &runs},      {64, 48, 7.5f / 512, true, &runs},
        {64, 64, 7.5f / 512, false, &perPixel}, {64, 48, 7.5f / 512, false, &perPixel},
        {64, 64, 6.9f / 512, true, &perPixel},  {64, 48, 6.9f / 512, true, &perPixel},
    };
    for (const Case& c : cases) {
        TestFrame f(24, 6);
        f.sys.spanFactor = c.spanFactor;
        TexturedPolygon p(world, screen, c.tw, c.th);
        if (c.facing)
            p.facing();
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        EXPECT_EQ(f.row(1), *c.expected) << c.tw << "x" << c.th << " factor " << c.spanFactor * 512 << "/512"
                                         << (c.facing ? " facing" : "");
    }
}

TEST(RastelTextured, WorldNormalIsNormalisedInTheCallersRecord)
{
    TestFrame f(8, 3);
    TexturedPolygon p = strip(8, 1.0, 1.0, 0.5, 8.5, 0, 16, 1);
    p.data.normalZ = 2.0;
    ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
    EXPECT_EQ(+p.data.normalX, 0.0);
    EXPECT_EQ(+p.data.normalZ, 1.0);
    p.data.normalX = 3;
    p.data.normalY = 0;
    p.data.normalZ = 4;
    ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
    EXPECT_DOUBLE_EQ(+p.data.normalX, 0.6);
    EXPECT_DOUBLE_EQ(+p.data.normalZ, 0.8);
}

TEST(RastelTextured, BadTexturesAndNumbersDrawAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(TexturedPolygon&, double, double);
    };
    const Case cases[] = {
        {"width 0", [](TexturedPolygon& p, double, double) { p.data.textureWidth = 0; }},
        {"height 0", [](TexturedPolygon& p, double, double) { p.data.textureHeight = 0; }},
        {"negative width", [](TexturedPolygon& p, double, double) { p.data.textureWidth = -16; }},
        {"no texels", [](TexturedPolygon& p, double, double) { p.data.texels = nullptr; }},
        {"world x NaN", [](TexturedPolygon& p, double n, double) { p.vertices[1].p0 = n; }},
        {"world z infinite", [](TexturedPolygon& p, double, double i) { p.vertices[2].p2 = i; }},
        {"depth NaN", [](TexturedPolygon& p, double n, double) { p.vertices[5].p1 = n; }},
        {"depth infinite", [](TexturedPolygon& p, double, double i) { p.vertices[4].p1 = -i; }},
        {"normal NaN", [](TexturedPolygon& p, double n, double) { p.data.normalY = n; }},
        {"view normal NaN", [](TexturedPolygon& p, double n, double) { p.data.viewNormalDepth = n; }},
        {"scale infinite", [](TexturedPolygon& p, double, double i) { p.data.scaleX = i; }},
    };
    for (const Case& c : cases) {
        TestFrame f(8, 3);
        TexturedPolygon p = strip(8, 1.0, 1.0, 0.5, 8.5, 0, 16, 1);
        p.data.normalZ = 5.0;
        c.spoil(p, nan, inf);
        EXPECT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk) << c.what;
        EXPECT_EQ(f.row(0), std::vector<int>(8, 0)) << c.what;
        EXPECT_EQ(f.depth(2, 0), 0.0f) << c.what;
        EXPECT_EQ(+p.data.normalZ, 5.0) << c.what;
        EXPECT_TRUE(f.guardsIntact()) << c.what;
    }
}

TEST(RastelTextured, ManyVerticesAreSafe)
{
    // A 200-sided polygon round (40, 30), clockwise on the screen (y down).
    // World points sit half a unit into their pixel, so u = x + 0.5 and v = y + 0.5.
    const int n = 200;
    std::vector<Vertex> world, screen;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const int32_t x = static_cast<int32_t>(std::lround(40 + 25 * std::cos(a)));
        const int32_t y = static_cast<int32_t>(std::lround(30 + 25 * std::sin(a)));
        world.push_back(worldVertex(x + 0.5, -(y + 0.5), 0));
        screen.push_back(screenVertex(x, y, 1.0));
    }
    for (bool facing : {false, true}) {
        TestFrame f(80, 60);
        TexturedPolygon p(world, screen, 64, 64);
        if (facing)
            p.facing();
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        if (!facing) {
            // Per pixel, each pixel shows texel (x mod 64, y mod 64).
            EXPECT_EQ(f.at(40, 30), static_cast<uint8_t>(100 + 40 + 10 * 30));
            EXPECT_EQ(f.at(20, 30), static_cast<uint8_t>(100 + 20 + 10 * 30));
        } else {
            // Runs start at the edge's own position, up to a column early.
            EXPECT_NE(f.at(40, 30), 0);
            EXPECT_NE(f.at(20, 30), 0);
        }
        EXPECT_EQ(f.at(2, 2), 0);
        EXPECT_EQ(f.at(78, 58), 0);
        EXPECT_TRUE(f.guardsIntact());
    }
}

TEST(RastelTextured, SpansNeverLeaveTheirRowOnAnyPath)
{
    for (float factor : {0.5f, 7.5f / 512, 0.1f}) {
        for (bool facing : {false, true}) {
            for (int32_t tw : {16, 12}) {
                TestFrame f(8, 3);
                f.sys.spanFactor = factor;
                // Columns -21 .. 28: u = x + 0.5 at every column.
                std::vector<Vertex> world = {worldVertex(-20.5, 0, 0), worldVertex(29.5, 0, 0),
                                             worldVertex(29.5, 0, 0), worldVertex(-20.5, 0, 0)};
                std::vector<Vertex> screen = {screenVertex(-21, 0, 1.0), screenVertex(29, 0, 1.0),
                                              screenVertex(29, 2, 1.0), screenVertex(-21, 2, 1.0)};
                TexturedPolygon p(world, screen, tw, 1);
                if (facing)
                    p.facing();
                ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
                std::vector<int> expected;
                for (int x = 0; x < 8; ++x)
                    expected.push_back(100 + x % tw);
                EXPECT_EQ(f.row(1), expected) << factor << " " << facing << " " << tw;
                EXPECT_EQ(f.row(2), std::vector<int>(8, 0));
                EXPECT_TRUE(f.guardsIntact());
            }
        }
    }

    // Vertices at the ends of the integer range, on every path.
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    for (bool facing : {false, true}) {
        TestFrame f(8, 5);
        std::vector<Vertex> world = {worldVertex(0, 0, 0), worldVertex(1e6, 0, 0), worldVertex(-1e6, -1e6, 0)};
        std::vector<Vertex> screen = {screenVertex(0, lo, 1.0), screenVertex(hi, hi, 1.0), screenVertex(lo, hi, 1.0)};
        TexturedPolygon p(world, screen, 16, 16);
        if (facing)
            p.facing();
        ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        EXPECT_TRUE(f.guardsIntact());
    }
}

TEST(RastelTextured, WrongSizeIsShown)
{
    CapturedMessages captured;
    TestFrame f(8, 3);
    TexturedPolygon p = strip(8, 1.0, 1.0, 0.5, 8.5, 0, 16, 1);
    p.data.size = 100;
    p.data.normalZ = 3.0;
    EXPECT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultBadSize);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0].first, "DrawTexturedPolygon Error");
    EXPECT_EQ(captured.messages[0].second, "Invalid structure size.  Expected: " +
                                               std::to_string(sizeof(DrawTexturedPolygonData)) + ".  Found: 100.");
    EXPECT_EQ(+p.data.normalZ, 3.0);
    EXPECT_EQ(f.row(0), std::vector<int>(8, 0));
}

TEST(RastelTextured, RandomPolygonsStayInsideTheFrame)
{
    // Whatever the vertices, depths, normals and texture, nothing is written
    // outside the frame (run under a memory checker, this also covers the depth buffer).
    std::mt19937 random(20261214);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto integer = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    auto coordinate = [&](int32_t size) {
        switch (integer(0, 9)) {
        case 0: return std::numeric_limits<int32_t>::min() + integer(0, 3);
        case 1: return std::numeric_limits<int32_t>::max() - integer(0, 3);
        case 2: return integer(-100000, 100000);
        default: return integer(-2 * size, 3 * size);
        }
    };
    auto depth = [&] {
        switch (integer(0, 7)) {
        case 0: return -uniform(0.001, 100);
        case 1: return uniform(1e-30, 1e-6);
        case 2: return 0.0;
        default: return uniform(0.1, 1000);
        }
    };
    TestFrame f(37, 23);
    for (int polygon = 0; polygon < 3000; ++polygon) {
        if (polygon % 16 == 0)
            f.sys.spanFactor = static_cast<float>(uniform(0, 2));
        f.sys.InitNextFrame();
        const int count = integer(0, polygon % 50 == 0 ? 150 : 9);
        std::vector<Vertex> world, screen;
        for (int i = 0; i < count; ++i) {
            world.push_back(worldVertex(uniform(-1e4, 1e4), uniform(-1e4, 1e4), uniform(-1e4, 1e4)));
            screen.push_back(screenVertex(coordinate(f.width), coordinate(f.height), depth()));
        }
        if (polygon % 2 == 0) {
            TexturedPolygon p(world, screen, integer(1, 70), integer(1, 70));
            p.data.normalX = uniform(-1, 1);
            p.data.normalY = uniform(-1, 1);
            p.data.normalZ = uniform(-1, 1);
            p.data.viewNormalAcross = uniform(-1, 1);
            p.data.viewNormalDepth = uniform(-1, 1);
            p.data.viewNormalUp = uniform(-1, 1);
            p.data.rotation = integer(-720, 720);
            p.data.scaleX = uniform(-4, 4);
            p.data.scaleY = uniform(-4, 4);
            p.data.offsetX = integer(-1000, 1000);
            p.data.offsetY = integer(-1000, 1000);
            ASSERT_EQ(f.sys.DrawTexturedPolygon(&p.data), ResultOk);
        } else {
            auto d = shadedPolygon(screen, integer(0, 255), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
        }
        if (count >= 2) {
            DrawZBufferedLineData l{};
            l.size = sizeof(l);
            l.vertices = screen.data();
            l.colour = 3;
            ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
        }
        ASSERT_TRUE(f.guardsIntact()) << "polygon " << polygon;
    }
}
