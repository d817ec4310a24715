#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/polygon.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <set>
#include <utility>

using namespace vantor;

namespace {

Vertex at(double x, double y, double z) { return MakeVertex({x, y, z}); }

// The picture's byte of pixel (x, y) by the layout itself: rows bottom-up, width bytes each.
std::uint8_t rawPixel(const TFastGraphBuffer& b, int x, int y)
{
    return b.GetPixels()[x + std::size_t(b.Width()) * std::size_t(b.Height() - 1 - y)];
}

std::set<std::pair<int, int>> drawn(const TFastGraphBuffer& b, std::uint8_t colour)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (rawPixel(b, x, y) == colour)
                s.insert({x, y});
    return s;
}

// A picture of at least w x h (never below the 128 x 128 of a new buffer), background black,
// drawing in white, with the default colour table.
void prepare(TFastGraphBuffer& b, int w = 128, int h = 128)
{
    b.EnsureSize(w, h);
    b.SetBackColor(0x000000);
    b.Clear();
    b.SetColor(0xFFFFFF);
}

} // namespace

TEST(TQPolygon, AddVertexDropsOnlyARepeatOfTheLastPoint)
{
    TQPolygon p;
    EXPECT_EQ(p.AddVertex(at(1, 2, 3)), 0);
    EXPECT_EQ(p.AddVertex(at(1.0005, 2, 3)), 0);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.AddVertex(at(1.002, 2, 3)), 1);
    EXPECT_EQ(p.AddVertex(at(1, 2, 3)), 2); // equal to the first, not the last: kept
    EXPECT_EQ(p.Count(), 3);
    // The records lie one after another for the rasteriser.
    EXPECT_DOUBLE_EQ(double(p.VertexData()[1].p0), 1.002);
    EXPECT_THROW(p.GetVertex(3), Exception);
}

TEST(TQPolygon, AssignDropsConsecutiveDuplicatesButKeepsAClosingRepeat)
{
    TQPolygon src;
    // Filled through SetVertex-free copies so that the duplicates really are in the source.
    TQPolygon raw;
    raw.AddVertex(at(0, 0, 0));
    raw.AddVertex(at(10, 0, 0));
    raw.AddVertex(at(10, 10, 0));
    raw.AddVertex(at(0, 0, 0));
    Vertex dup = raw.GetVertex(1);
    raw.AddVertex(at(5, 5, 5));
    raw.SetVertex(4, raw.GetVertex(3)); // ... (0,0,0), (0,0,0) at the end
    raw.SetVertex(2, dup);              // (10,0,0) twice in a row
    src.Assign(raw);
    ASSERT_EQ(src.Count(), 3);
    EXPECT_DOUBLE_EQ(double(src.GetVertex(0).p0), 0);
    EXPECT_DOUBLE_EQ(double(src.GetVertex(1).p0), 10);
    EXPECT_DOUBLE_EQ(double(src.GetVertex(2).p0), 0); // the repeat of the first point stays
    src.Assign(src);
    EXPECT_EQ(src.Count(), 3);
}

TEST(TFastGraphBuffer, GrowsInStepsOfFourAndNeverShrinks)
{
    TFastGraphBuffer b;
    EXPECT_EQ(b.Width(), 128);
    EXPECT_EQ(b.Height(), 128);
    EXPECT_EQ(b.GetPixels(), nullptr);
    EXPECT_EQ(b.DrawingColor(), 255);
    EXPECT_EQ(b.BackgroundColor(), 0);
    b.CreateBuffer();
    b.EnsureSize(130, 70);
    EXPECT_EQ(b.Width(), 132);
    EXPECT_EQ(b.Height(), 128);
    const std::uint8_t* pixels = b.GetPixels();
    ASSERT_NE(pixels, nullptr);
    b.EnsureSize(100, 100);
    EXPECT_EQ(b.Width(), 132);
    EXPECT_EQ(b.Height(), 128);
    EXPECT_EQ(b.GetPixels(), pixels); // nothing re-made
    b.EnsureSize(0, 513);
    EXPECT_EQ(b.Width(), 132);
    EXPECT_EQ(b.Height(), 516);
    // A size beyond any pane is held to the largest side.
    b.EnsureSize(INT_MAX, -5);
    EXPECT_EQ(b.Width(), TFastGraphBuffer::kMaxSide);
    EXPECT_EQ(b.Height(), 516);
    b.FreeBuffer();
    EXPECT_EQ(b.GetPixels(), nullptr);
}

TEST(TFastGraphBuffer, PixelsAreStoredBottomRowFirst)
{
    TFastGraphBuffer b;
    prepare(b);
    b.FillBox(0, 0, 0, 0); // top-left pixel
    const std::uint8_t white = b.CurrentColor();
    // By the layout: the top row is the last width bytes of the picture.
    EXPECT_EQ(b.GetPixels()[128 * 127 + 0], white);
    EXPECT_EQ(b.GetPixels()[0], 0);
    EXPECT_EQ(b.PixelAt(0, 0), white);
}

TEST(TFastGraphBuffer, ClearMakesTheBackgroundTheCurrentColour)
{
    TFastGraphBuffer b;
    b.EnsureSize(16, 16);
    b.SetBackColor(0x0000FF); // red
    b.SetColor(0xFFFFFF);
    b.Clear();
    const std::uint8_t red = b.BackgroundColor();
    EXPECT_NE(red, b.DrawingColor());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(rawPixel(b, x, y), red);
    // A line after Clear without SetColor is drawn in the background colour...
    b.FillBox(0, 0, 15, 15); // (also background)
    b.SetBackColor(0x000000);
    b.MoveTo(0, 5);
    b.LineTo(15, 5);
    EXPECT_EQ(rawPixel(b, 7, 5), red);
    // ... and SetColor brings the drawing colour back.
    b.SetColor(0xFFFFFF);
    b.LineTo(15, 10);
    EXPECT_EQ(rawPixel(b, 15, 10), b.DrawingColor());
    EXPECT_EQ(b.PenPosition().x, 15);
    EXPECT_EQ(b.PenPosition().y, 10);
}

TEST(TFastGraphBuffer, SetColorTakesTheNearestGamePaletteEntry)
{
    auto bytes = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    ASSERT_EQ(bytes.size(), 768u);
    TPaletteColors colours{};
    for (int i = 0; i < 256; ++i)
        colours[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    TQPalette palette(colours);
    TFastGraphBuffer b;
    b.SetPalette(&palette);
    ASSERT_TRUE(b.HasPicture());
    // Game colours between the reserved entries are found where the file has them, when no
    // other display entry has the same colour.
    int checked = 0;
    for (int i = 10; i <= 245; ++i) {
        const TRGB c = colours[i];
        bool unique = true;
        for (int j = 0; j < 256; ++j)
            if (j != i && palette.DisplayColors()[j] == c)
                unique = false;
        if (!unique)
            continue;
        std::uint32_t rgb = c.r | (c.g << 8) | (std::uint32_t(c.b) << 16);
        b.SetColor(rgb);
        ASSERT_EQ(b.DrawingColor(), i) << "entry " << i;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    std::uint8_t r, g, bl;
    SplitRGB(0x00C08040, r, g, bl);
    EXPECT_EQ(r, 0x40);
    EXPECT_EQ(g, 0x80);
    EXPECT_EQ(bl, 0xC0);
}

TEST(TFastGraphBuffer, PolygonFillsOnlyTheTriangleOfTheFirstThreePoints)
{
    TFastGraphBuffer b;
    prepare(b, 32, 32);
    const TPoint square[4] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};
    b.Polygon(square, 4);
    const std::uint8_t c = b.CurrentColor();
    EXPECT_EQ(rawPixel(b, 1, 1), c);
    EXPECT_EQ(rawPixel(b, 0, 20), c);
    EXPECT_EQ(rawPixel(b, 20, 0), c);
    EXPECT_EQ(rawPixel(b, 10, 10), c); // on the diagonal
    EXPECT_NE(rawPixel(b, 19, 19), c); // the fourth corner's half stays empty
    EXPECT_NE(rawPixel(b, 12, 12), c);
    // Every filled pixel lies in the triangle x + y <= 20.
    for (auto [x, y] : drawn(b, c))
        EXPECT_LE(x + y, 20) << x << "," << y;
    // Fewer than three points draw nothing.
    TFastGraphBuffer e;
    prepare(e, 8, 8);
    e.Polygon(square, 2);
    EXPECT_TRUE(drawn(e, e.CurrentColor()).empty());
}

TEST(TFastGraphBuffer, FillBoxIncludesBothCornersAndIsClipped)
{
    struct Case {
        int x1, y1, x2, y2;
        int expectCount;
    } cases[] = {
        {2, 3, 4, 5, 9},       // 3 x 3 with both corners
        {4, 5, 2, 3, 9},       // corners in either order
        {-10, -10, 1, 1, 4},   // cut at the top-left
        {126, 120, 1000, 1000, 16},
        {-100, 3, -1, 9, 0},   // wholly outside
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 128 * 128},
    };
    for (const Case& c : cases) {
        TFastGraphBuffer b;
        prepare(b);
        b.FillBox(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(int(drawn(b, b.CurrentColor()).size()), c.expectCount) << c.x1 << "," << c.y1;
    }
}

TEST(TFastGraphBuffer, LinesVisitOnePixelPerStepOnTheIdealLine)
{
    struct Case {
        int x0, y0, x1, y1;
    } cases[] = {{0, 0, 20, 0}, {3, 1, 3, 17}, {0, 0, 15, 15}, {2, 9, 29, 3}, {29, 3, 2, 9}, {5, 5, 5, 5}, {1, 30, 7, 0}};
    for (const Case& c : cases) {
        TFastGraphBuffer b;
        prepare(b, 32, 32);
        b.MoveTo(c.x0, c.y0);
        b.LineTo(c.x1, c.y1);
        auto pixels = drawn(b, b.CurrentColor());
        const int dx = c.x1 - c.x0, dy = c.y1 - c.y0;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(int(pixels.size()), steps + 1) << c.x0 << "," << c.y0;
        EXPECT_TRUE(pixels.count({c.x0, c.y0}));
        EXPECT_TRUE(pixels.count({c.x1, c.y1}));
        for (auto [x, y] : pixels) {
            // Within half a pixel of the ideal line along the minor axis.
            if (steps == 0)
                continue;
            if (std::abs(dx) >= std::abs(dy)) {
                double ideal = c.y0 + double(dy) * (x - c.x0) / dx;
                EXPECT_LE(std::fabs(y - ideal), 0.5 + 1e-9);
            } else {
                double ideal = c.x0 + double(dx) * (y - c.y0) / dy;
                EXPECT_LE(std::fabs(x - ideal), 0.5 + 1e-9);
            }
        }
    }
}

TEST(TFastGraphBuffer, LinesFromFarOutsideMatchTheSameLineDrawnWhole)
{
    // The same line drawn whole in a large picture and cut by a small one, shifted by whole
    // pixels: the small picture must hold exactly the large one's pixels in that window.
    struct Case {
        int x0, y0, x1, y1;
    } cases[] = {{-3000, -1000, 3000, 2000}, {-50, 200, 180, -90}, {64, -500, 10, 900}, {-700, 40, 900, 41}};
    for (const Case& c : cases) {
        const int ox = std::min(c.x0, c.x1), oy = std::min(c.y0, c.y1);
        TFastGraphBuffer big;
        prepare(big, std::abs(c.x1 - c.x0) + 1, std::abs(c.y1 - c.y0) + 1);
        big.MoveTo(c.x0 - ox, c.y0 - oy);
        big.LineTo(c.x1 - ox, c.y1 - oy);
        TFastGraphBuffer small;
        prepare(small, 128, 128);
        small.MoveTo(c.x0, c.y0);
        small.LineTo(c.x1, c.y1);
        const std::uint8_t col = small.CurrentColor();
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                std::uint8_t expect = big.PixelAt(x - ox, y - oy) == col ? col : 0;
                ASSERT_EQ(rawPixel(small, x, y), expect) << "case " << c.x0 << "," << c.y0 << " at " << x << "," << y;
            }
    }
}

TEST(TFastGraphBuffer, ExtremeCoordinatesDrawOnlyInsideAndQuickly)
{
    auto start = std::chrono::steady_clock::now();
    TFastGraphBuffer b;
    prepare(b, 64, 64);
    b.MoveTo(INT_MIN, INT_MIN);
    b.LineTo(INT_MAX, INT_MAX); // the main diagonal
    b.MoveTo(INT_MIN, 10);
    b.LineTo(INT_MAX, 10);
    b.MoveTo(-5, INT_MIN);
    b.LineTo(-5, INT_MAX); // wholly outside
    b.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    b.Ellipse(-1000000, 20, 1000030, 40);
    const TPoint tri[3] = {{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}};
    b.Polygon(tri, 3);
    auto pixels = drawn(b, b.CurrentColor());
    EXPECT_TRUE(pixels.count({0, 10}));
    EXPECT_TRUE(pixels.count({127, 10}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Drawing without a picture is harmless.
    TFastGraphBuffer none;
    none.MoveTo(0, 0);
    none.LineTo(10, 10);
    none.FillBox(0, 0, 5, 5);
    none.Ellipse(0, 0, 4, 4);
    none.Polygon(tri, 3);
    EXPECT_EQ(none.PixelAt(1, 1), 0);
}

TEST(TFastGraphBuffer, EllipseOutlineAroundTheCentreOfItsBox)
{
    TFastGraphBuffer b;
    prepare(b, 128, 128);
    b.Ellipse(30, 40, 71, 61); // centre (50, 50), half-axes 20 and 10 (div truncates)
    const std::uint8_t c = b.CurrentColor();
    auto pixels = drawn(b, c);
    for (auto [x, y] : {std::pair{70, 50}, {30, 50}, {50, 40}, {50, 60}})
        EXPECT_TRUE(pixels.count({x, y})) << x << "," << y;
    EXPECT_FALSE(pixels.count({50, 50}));
    for (auto [x, y] : pixels) {
        double e = std::pow((x - 50) / 20.0, 2) + std::pow((y - 50) / 10.0, 2);
        EXPECT_NEAR(e, 1.0, 0.25) << x << "," << y;
        EXPECT_TRUE(pixels.count({100 - x, y})); // symmetric
        EXPECT_TRUE(pixels.count({x, 100 - y}));
    }
    // A flat box draws the line through its centre.
    TFastGraphBuffer f;
    prepare(f, 32, 32);
    f.Ellipse(2, 9, 12, 9);
    EXPECT_EQ(drawn(f, f.CurrentColor()).size(), 11u);
}
