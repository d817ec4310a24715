// Flat-shaded polygons: the scan's covered pixels, depth handling, clipping and
// the shade chosen from the normal.
#include "rasteriser/src/message_hook.h"
#include "rasteriser/src/poly_scan.h"
#include "rasteriser/tests/test_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace rastel;
using namespace rastel_test;

namespace {

// Colour 0 counts as uncovered, so the tests draw with nonzero colours.
int coveredCount(const TestFrame& f)
{
    int n = 0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            n += f.at(x, y) != 0;
    return n;
}

// Captures the library's messages for one test.
struct CapturedMessages {
    std::vector<std::pair<std::string, std::string>> messages;
    // The hook that was active before, put back on destruction so other tests are unaffected.
    MessageHook previous;
    CapturedMessages()
    {
        // The lambda captures this, so the object must stay at its address while the hook is set.
        previous = setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.emplace_back(caption, text);
        });
    }
    ~CapturedMessages() { setMessageHook(previous); }
};

} // namespace

TEST(RastelShaded, SquareCoversItsRowsAndColumnsButNotTheLastOfEach)
{
    TestFrame f(8, 8);
    std::vector<Vertex> v = {screenVertex(2, 2, 1), screenVertex(6, 2, 1), screenVertex(6, 6, 1),
                             screenVertex(2, 6, 1)};
    auto d = flatPolygon(v, 40);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    EXPECT_EQ(f.picture(),
              "........\n"
              "........\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "........\n"
              "........\n");
    // A pixel that was drawn has depth 1; column 6 was never written and keeps 0.
    EXPECT_EQ(f.at(2, 2), 40);
    EXPECT_EQ(f.depth(5, 5), 1.0f);
    EXPECT_EQ(f.depth(6, 5), 0.0f);
    // baseColour is state the system keeps after the draw; it is not the pixel value 40.
    EXPECT_EQ(f.sys.baseColour, 25);
}

TEST(RastelShaded, ClockwiseTriangleRows)
{
    TestFrame f(24, 24);
    std::vector<Vertex> v = {screenVertex(10, 10, 1), screenVertex(20, 20, 1), screenVertex(0, 20, 1)};
    auto d = flatPolygon(v, 1);
    // The edges are x = 10 ∓ (y - 10). Row y covers 2 × (y - 10) pixels: row 10, the apex, is
    // empty, and row 20, the bottom, is not filled.
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    auto rowRange = [&](int y) {
        std::string s;
        for (int x = 0; x < f.width; ++x)
            s += f.at(x, y) ? '#' : '.';
        return s;
    };
    EXPECT_EQ(rowRange(10), std::string(24, '.'));
    EXPECT_EQ(rowRange(11), std::string(9, '.') + "##" + std::string(13, '.'));
    // Row 19 spans 1 .. 19 and covers 18 pixels, columns 1 .. 18.
    EXPECT_EQ(rowRange(19), "." + std::string(18, '#') + ".....");
    EXPECT_EQ(rowRange(20), std::string(24, '.'));
    // Rows 11 to 19 cover 2, 4, ... 18 pixels.
    EXPECT_EQ(coveredCount(f), 90);
}

TEST(RastelShaded, CounterClockwisePolygonDrawsNothing)
{
    TestFrame f(24, 24);
    // The same three corners in the opposite order.
    std::vector<Vertex> v = {screenVertex(10, 10, 1), screenVertex(0, 20, 1), screenVertex(20, 20, 1)};
    auto d = flatPolygon(v, 1);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    EXPECT_EQ(coveredCount(f), 0);
    // Depth stays zero as well, so nothing was written anywhere.
    for (int i = 0; i < 24 * 24; ++i)
        ASSERT_EQ(f.sys.depthBuffer[i], 0.0f);
}

TEST(RastelShaded, TopVertexIsFoundWhereverItIsInTheArray)
{
    // The same square starting from each corner draws the same pixels.
    const std::vector<Vertex> corners = {screenVertex(1, 1, 1), screenVertex(4, 1, 1), screenVertex(4, 3, 1),
                                         screenVertex(1, 3, 1)};
    std::string first;
    for (int start = 0; start < 4; ++start) {
        TestFrame f(6, 5);
        std::vector<Vertex> v;
        for (int i = 0; i < 4; ++i)
            v.push_back(corners[(start + i) % 4]);
        auto d = flatPolygon(v, 1);
        ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
        EXPECT_EQ(f.picture(),
                  "......\n"
                  ".###..\n"
                  ".###..\n"
                  "......\n"
                  "......\n")
            << "start " << start;
    }
}

TEST(RastelShaded, EqualDepthKeepsTheFirstPolygon)
{
    TestFrame f(8, 4);
    std::vector<Vertex> a = {screenVertex(0, 0, 2), screenVertex(5, 0, 2), screenVertex(5, 3, 2),
                             screenVertex(0, 3, 2)};
    std::vector<Vertex> b = {screenVertex(3, 0, 2), screenVertex(8, 0, 2), screenVertex(8, 3, 2),
                             screenVertex(3, 3, 2)};
    auto da = flatPolygon(a, 10);
    auto db = flatPolygon(b, 20);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&da), ResultOk);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&db), ResultOk);
    // Columns 3 and 4 overlap at equal depth 2 and keep 10: a later polygon replaces a pixel only
    // when it is strictly nearer.
    EXPECT_EQ(f.row(1), (std::vector<int>{10, 10, 10, 10, 10, 20, 20, 20}));

    // Nearer wins, farther loses.
    std::vector<Vertex> near = {screenVertex(4, 0, 1), screenVertex(6, 0, 1), screenVertex(6, 3, 1),
                                screenVertex(4, 3, 1)};
    std::vector<Vertex> far = {screenVertex(0, 0, 3), screenVertex(8, 0, 3), screenVertex(8, 3, 3),
                               screenVertex(0, 3, 3)};
    auto dn = flatPolygon(near, 30);
    auto df = flatPolygon(far, 40);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&dn), ResultOk);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&df), ResultOk);
    // Depth 1 takes columns 4 and 5 from both earlier polygons. Depth 3 is behind everything and
    // changes nothing.
    EXPECT_EQ(f.row(1), (std::vector<int>{10, 10, 10, 10, 30, 30, 20, 20}));
}

TEST(RastelShaded, DepthIsSampledAtPixelColumns)
{
    // Left edge (5,0)-(1,8) at w = 1, right edge (5,0)-(13,8) from w = 1 to 3:
    // the plane is w = 1 + (x - 5 + y/2) / 6, taken at whole columns.
    TestFrame f(16, 10);
    std::vector<Vertex> v = {screenVertex(5, 0, 1.0), screenVertex(13, 8, 1.0 / 3.0), screenVertex(1, 8, 1.0)};
    auto d = flatPolygon(v, 1);
    // The left edge is x = 5 - y / 2 and the right edge is x = 5 + y.
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    // Row 1 runs from x = 4.5 to 6: only column 5.
    EXPECT_EQ(f.at(4, 1), 0);
    EXPECT_EQ(f.at(5, 1), 1);
    EXPECT_EQ(f.at(6, 1), 0);
    // For example, (7, 3) expects 1 + (2 + 1.5) / 6 ≈ 1.583.
    for (auto [x, y] : {std::pair{5, 1}, {4, 3}, {7, 3}, {2, 7}, {11, 7}}) {
        const double expected = 1.0 + (x - 5 + y / 2.0) / 6.0;
        EXPECT_NEAR(f.depth(x, y), expected, 1e-5) << x << "," << y;
    }

    // In a later frame every depth carries the bias.
    TestFrame g(16, 10);
    // The same record drawn after one InitNextFrame must read exactly 1 higher at the same pixel.
    g.sys.InitNextFrame();
    ASSERT_EQ(g.sys.DrawShadedPolygon(&d), ResultOk);
    EXPECT_NEAR(g.depth(4, 3), 2.0 + (4 - 5 + 1.5) / 6.0, 1e-5);
}

TEST(RastelShaded, LastScreenRowIsNeverFilled)
{
    TestFrame f(6, 6);
    std::vector<Vertex> v = {screenVertex(1, 3, 1), screenVertex(4, 3, 1), screenVertex(4, 9, 1),
                             screenVertex(1, 9, 1)};
    auto d = flatPolygon(v, 1);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    // The polygon spans rows 3 .. 9, but only rows 3 and 4 are filled. Row 5, the frame's last,
    // stays empty.
    EXPECT_EQ(f.picture(),
              "......\n"
              "......\n"
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n");
    EXPECT_TRUE(f.guardsIntact());
}

TEST(RastelShaded, PolygonAboveTheFrameIsEnteredAtRowZero)
{
    // Edges (10,-10)-(0,10) and (10,-10)-(20,10) move half a column a row: at
    // row 0 they have moved ten rows, to 5 and 15.
    TestFrame f(24, 12);
    std::vector<Vertex> v = {screenVertex(10, -10, 1), screenVertex(20, 10, 1), screenVertex(0, 10, 1)};
    auto d = flatPolygon(v, 1);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    auto covered = [&](int y) {
        std::vector<int> xs;
        for (int x = 0; x < f.width; ++x)
            if (f.at(x, y))
                xs.push_back(x);
        return xs;
    };
    // Row 0 spans 5 .. 15 and covers 5 .. 14. Row 1 spans 4.5 .. 15.5, both ends round up, and it
    // covers 5 .. 15. Row 9 spans 0.5 .. 19.5 and covers 1 .. 19.
    std::vector<int> row0, row1, row9;
    for (int x = 5; x <= 14; ++x)
        row0.push_back(x);
    for (int x = 5; x <= 15; ++x)
        row1.push_back(x);
    for (int x = 1; x <= 19; ++x)
        row9.push_back(x);
    EXPECT_EQ(covered(0), row0);
    EXPECT_EQ(covered(1), row1);
    EXPECT_EQ(covered(9), row9);
    EXPECT_TRUE(covered(10).empty());
}

TEST(RastelShaded, SpansNeverLeaveTheirRow)
{
    TestFrame f(8, 5);
    // A rectangle from -10 to 18 is cut to columns 0 .. 7, and rows 1 .. 2 are filled.
    std::vector<Vertex> wide = {screenVertex(-10, 1, 1), screenVertex(18, 1, 1), screenVertex(18, 3, 1),
                                screenVertex(-10, 3, 1)};
    auto d = flatPolygon(wide, 7);
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    EXPECT_EQ(f.picture(),
              "........\n"
              "########\n"
              "########\n"
              "........\n"
              "........\n");
    EXPECT_TRUE(f.guardsIntact());

    // Vertices at the ends of the integer range: drawn where they meet the frame, nothing outside.
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    TestFrame g(8, 5);
    // Differences such as hi - lo do not fit in int32.
    std::vector<Vertex> huge = {screenVertex(0, lo, 1), screenVertex(hi, hi, 1), screenVertex(lo, hi, 1)};
    auto dh = flatPolygon(huge, 7);
    ASSERT_EQ(g.sys.DrawShadedPolygon(&dh), ResultOk);
    EXPECT_TRUE(g.guardsIntact());
    // (4, 2) lies inside the triangle, so its colour must be drawn there.
    EXPECT_EQ(g.at(4, 2), 7);
}

TEST(RastelShaded, SpanColumnsRoundBothEndsUp)
{
    struct Case {
        float left, right;
        int32_t start, end;
    };
    const Case cases[] = {
        {2.0f, 5.0f, 2, 5},    // covers 2, 3, 4
        {2.1f, 5.0f, 3, 5},    // covers 3, 4
        {2.0f, 5.1f, 2, 6},
        {5.0f, 5.0f, 0, 0},    // empty
        {5.0f, 2.0f, 0, 0},    // reversed: empty
        {-3.5f, 2.0f, 0, 2},   // cut at column 0
        {6.5f, 40.0f, 7, 10},  // cut at the width
        {-40.0f, -3.0f, 0, 0}, // wholly left
        {12.0f, 40.0f, 0, 0},  // wholly right
    };
    for (const Case& c : cases) {
        // start is left rounded up and clamped at 0, and end is right rounded up and clamped at
        // the width. For example, 6.5 .. 40 gives 7 .. 10.
        const SpanColumns s = spanColumns(c.left, c.right, 10);
        // An empty span is reported as 0, so its own start and end are not checked.
        EXPECT_EQ(s.empty() ? 0 : s.start, c.start) << c.left << ".." << c.right;
        EXPECT_EQ(s.empty() ? 0 : s.end, c.end) << c.left << ".." << c.right;
    }
}

TEST(RastelShaded, FewerThanThreeVerticesOrBadDepthsDrawNothing)
{
    TestFrame f(8, 8);
    std::vector<Vertex> two = {screenVertex(0, 0, 1), screenVertex(6, 6, 1)};
    auto d2 = flatPolygon(two, 1);
    // Two corners, a count of zero with no array, and a negative count all return ResultOk and
    // draw nothing.
    EXPECT_EQ(f.sys.DrawShadedPolygon(&d2), ResultOk);
    auto none = flatPolygon(two, 1);
    none.count = 0;
    none.vertices = nullptr;
    EXPECT_EQ(f.sys.DrawShadedPolygon(&none), ResultOk);
    none.count = -5;
    EXPECT_EQ(f.sys.DrawShadedPolygon(&none), ResultOk);

    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // One non-finite depth on a single corner is enough for the whole polygon to be skipped,
        // still with ResultOk.
        std::vector<Vertex> v = {screenVertex(1, 1, 1), screenVertex(6, 1, bad), screenVertex(6, 6, 1)};
        auto d = flatPolygon(v, 1);
        EXPECT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    }
    EXPECT_EQ(coveredCount(f), 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(f.sys.depthBuffer[i], 0.0f);
}

TEST(RastelShaded, WrongSizeIsShownAndNothingIsDrawn)
{
    CapturedMessages captured;
    TestFrame f(8, 8);
    std::vector<Vertex> v = {screenVertex(2, 2, 1), screenVertex(6, 2, 1), screenVertex(6, 6, 1)};
    auto d = flatPolygon(v, 40);
    d.size = 64;
    EXPECT_EQ(f.sys.DrawShadedPolygon(&d), ResultBadSize);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0].first, "DrawShadedPolygon Error");
    EXPECT_EQ(captured.messages[0].second, "Invalid structure size.  Expected: " +
                                               std::to_string(sizeof(DrawShadedPolygonData)) + ".  Found: 64.");
    EXPECT_EQ(coveredCount(f), 0);
    // baseColour keeps 32, so the size check rejects the record before any state changes.
    EXPECT_EQ(f.sys.baseColour, 32);

    // Not initialised is reported before the size, without a message.
    RastelSystem idle;
    // An uninitialised system returns ResultNotInitialised without a message, so this check comes
    // before the size check.
    EXPECT_EQ(idle.DrawShadedPolygon(&d), ResultNotInitialised);
    EXPECT_EQ(captured.messages.size(), 1u);
}

TEST(RastelCalcColor, ShadeFollowsTheAngleToTheLight)
{
    double lx = 1.5, ly = -2.6, lz = -7.1;
    Normalize(lx, ly, lz);
    // A unit vector at a right angle to the light: light x (1, 0, 0), normalised.
    double px = 0, py = lz, pz = -ly;
    Normalize(px, py, pz);
    auto at = [&](double d) {
        const double s = std::sqrt(1 - d * d);
        return std::array<double, 3>{d * lx + s * px, d * ly + s * py, d * lz + s * pz};
    };
    struct Case {
        std::array<double, 3> normal;
        int32_t shade;
    };
    const Case cases[] = {
        {{0, 0, 0}, 7},          // no normal: d = 0, angle pi/2
        {{1.5, -2.6, -7.1}, 0},  // along the light
        {{3, -5.2, -14.2}, 0},   // length does not matter
        {{-1.5, 2.6, 7.1}, 15},  // opposite: never 16
        {at(0.5), 5},
        {at(-0.5), 10},
        {at(0.0), 7},
        {at(0.99), 0},
        {at(0.9), 2},
        {at(-0.9), 13},
        {at(-0.99), 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcShade(c.normal[0], c.normal[1], c.normal[2]), c.shade)
            << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];

    const auto half = at(-0.5);
    EXPECT_EQ(CalcColor(248, half[0], half[1], half[2]), 2); // 248 + 10 wraps
    // A zero normal gives shade 7, so 32 becomes 39, as in the library test's square.
    EXPECT_EQ(CalcColor(32, 0, 0, 0), 39);
}

TEST(RastelCalcColor, PolygonIsDrawnInBasePlusShade)
{
    TestFrame f(6, 6);
    std::vector<Vertex> v = {screenVertex(1, 1, 1), screenVertex(5, 1, 1), screenVertex(5, 5, 1)};
    auto d = shadedPolygon(v, 0x150, 0, 0, 0); // low byte 0x50, shade 7
    ASSERT_EQ(f.sys.DrawShadedPolygon(&d), ResultOk);
    EXPECT_EQ(f.at(4, 2), 0x57);
    // Only the low byte of 0x150 is kept as the base: 0x50 + 7 = 0x57.
    EXPECT_EQ(f.sys.baseColour, 0x50);
}

TEST(RastelNormalize, ScalesToUnitLengthAndLeavesZeroAlone)
{
    double a = 3, b = 0, c = 4;
    Normalize(a, b, c);
    // (3, 0, 4) has length 5, giving (0.6, 0, 0.8).
    EXPECT_DOUBLE_EQ(a, 0.6);
    EXPECT_DOUBLE_EQ(b, 0.0);
    EXPECT_DOUBLE_EQ(c, 0.8);
    double x = 0, y = -0.0, z = 0;
    // A zero vector is left as it is rather than divided by its length.
    Normalize(x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(z, 0.0);
}
