// The rasteriser state: initialisation, the clear cycle, the factors, the
// screen-to-3-D query, depth-tested pixels and lines.
#include "rasteriser/tests/test_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rastel;
using namespace rastel_test;

namespace {

// Builds a SystemSpeedData whose size field is its own sizeof, so only the mode and the two
// factors decide the result. Mode 1 sets the factors and mode 0 reads them back, as the tests
// below show.
SystemSpeedData speed(int32_t mode, double clear, double span)
{
    return SystemSpeedData{sizeof(SystemSpeedData), mode, clear, span};
}

// The aggregate order is size, x, y, colour, z, and it must follow the record's field order. The
// colour is an int32_t, so values above 255 can be passed to test how the byte is truncated.
PutZBufferedPixelData pixel(int32_t x, int32_t y, int32_t colour, double z)
{
    return PutZBufferedPixelData{sizeof(PutZBufferedPixelData), x, y, colour, z};
}

// Value-initialised so every field not set here is zero. The record only points at the caller's
// vertices: DrawZBufferedLine reads two of them and may write a replaced depth back into them, so
// the array must outlive the call.
DrawZBufferedLineData line(Vertex* v, uint8_t colour)
{
    DrawZBufferedLineData d{};
    d.size = sizeof(DrawZBufferedLineData);
    d.vertices = v;
    d.colour = colour;
    return d;
}

// The outputs depth, across and along start at zero through value-initialisation. A test that
// needs to see whether the call wrote them must preset a sentinel.
Get3DPointData query(int32_t x, int32_t y, int32_t cx, int32_t cy, double scale)
{
    Get3DPointData d{};
    d.size = sizeof(Get3DPointData);
    d.x = x;
    d.y = y;
    d.centreX = cx;
    d.centreY = cy;
    d.scale = scale;
    return d;
}

} // namespace

// A default-constructed system refuses every drawing and query call with ResultNotInitialised.
// ShutDown still returns ResultOk, even twice in a row with nothing set up.
TEST(RastelState, EveryCallButInitAndShutDownNeedsInitialisation)
{
    RastelSystem sys;
    auto s = speed(0, 0, 0);
    auto q = query(0, 0, 0, 0, 1);
    auto p = pixel(0, 0, 1, 1);
    Vertex v[2] = {screenVertex(0, 0, 1), screenVertex(1, 1, 1)};
    auto l = line(v, 1);
    // The polygon and line records are well formed, so the refusal can only come from the missing
    // initialisation.
    std::vector<Vertex> poly = {screenVertex(0, 0, 1), screenVertex(2, 0, 1), screenVertex(2, 2, 1)};
    auto shaded = shadedPolygon(poly, 1);
    DrawTexturedPolygonData textured{};
    textured.size = sizeof(textured);

    EXPECT_EQ(sys.InitNextFrame(), ResultNotInitialised);
    EXPECT_EQ(sys.SystemSpeed(&s), ResultNotInitialised);
    EXPECT_EQ(sys.Get3DPoint(&q), ResultNotInitialised);
    EXPECT_EQ(sys.PutZBufferedPixel(&p), ResultNotInitialised);
    EXPECT_EQ(sys.DrawZBufferedLine(&l), ResultNotInitialised);
    EXPECT_EQ(sys.DrawShadedPolygon(&shaded), ResultNotInitialised);
    EXPECT_EQ(sys.DrawTexturedPolygon(&textured), ResultNotInitialised);
    EXPECT_EQ(sys.ShutDown(), ResultOk);
    EXPECT_EQ(sys.ShutDown(), ResultOk);

    // The initialised flag is checked before the size.
    s.size = 3;
    // A size of 3 would be a size error, but the call still reports ResultNotInitialised, which
    // proves the order of the two checks.
    EXPECT_EQ(sys.SystemSpeed(&s), ResultNotInitialised);
}

TEST(RastelState, WrongInitSizeKeepsThePreviousState)
{
    TestFrame f(8, 8);
    std::vector<uint8_t> other(16 * 16, 0);
    // Four bytes short. The 16 x 16 buffer would change the recorded width if the record were
    // accepted, so width 8 afterwards proves nothing was taken.
    InitSystemData bad{sizeof(InitSystemData) - 4, other.data(), 16, 16, 0};
    EXPECT_EQ(f.sys.Init(&bad), ResultBadSize);
    // A null record is reported as a size error, like a short one.
    EXPECT_EQ(f.sys.Init(nullptr), ResultBadSize);
    EXPECT_TRUE(f.sys.initialised);
    EXPECT_EQ(f.sys.width, 8);

    auto p = pixel(3, 4, 9, 2.0);
    // The pixel lands in the original 8 x 8 buffer, so the earlier frame is still fully in use.
    EXPECT_EQ(f.sys.PutZBufferedPixel(&p), ResultOk);
    EXPECT_EQ(f.at(3, 4), 9);
}

// Init records the caller's colour buffer pointer itself (not a copy), together with the size and
// the reserved value. It sets up a zeroed depth buffer of width x height floats. ShutDown clears
// the flag and sets the depth buffer pointer back to null.
TEST(RastelState, InitRecordsTheFrameAndShutDownForgetsIt)
{
    RastelSystem sys;
    std::vector<uint8_t> pixels(6 * 4, 0);
    InitSystemData init{sizeof(InitSystemData), pixels.data(), 6, 4, 77};
    EXPECT_EQ(sys.Init(&init), ResultOk);
    EXPECT_TRUE(sys.initialised);
    EXPECT_EQ(sys.colourBuffer, pixels.data());
    EXPECT_EQ(sys.width, 6);
    EXPECT_EQ(sys.height, 4);
    EXPECT_EQ(sys.reserved, 77u);
    ASSERT_NE(sys.depthBuffer, nullptr);
    // 24 is 6 x 4, one float per pixel.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(sys.depthBuffer[i], 0.0f);
    EXPECT_EQ(sys.ShutDown(), ResultOk);
    EXPECT_FALSE(sys.initialised);
    EXPECT_EQ(sys.depthBuffer, nullptr);
}

TEST(RastelState, FrameSizesThatCannotBeDrawnAreRefused)
{
    RastelSystem sys;
    std::vector<uint8_t> pixels(16, 0);
    InitSystemData negative{sizeof(InitSystemData), pixels.data(), -4, 4, 0};
    // A negative width is reported as ResultNoMemory rather than a size error, and the system
    // stays uninitialised.
    EXPECT_EQ(sys.Init(&negative), ResultNoMemory);
    EXPECT_FALSE(sys.initialised);
    EXPECT_EQ(sys.width, -4); // recorded, as a failed allocation records it

    InitSystemData noBuffer{sizeof(InitSystemData), nullptr, 4, 4, 0};
    // A null colour buffer is refused for a 4 x 4 frame but accepted for the 0 x 0 frame below.
    EXPECT_EQ(sys.Init(&noBuffer), ResultNoMemory);
    EXPECT_FALSE(sys.initialised);

    // An empty frame is initialised and every drawing call draws nothing.
    InitSystemData empty{sizeof(InitSystemData), nullptr, 0, 0, 0};
    EXPECT_EQ(sys.Init(&empty), ResultOk);
    auto p = pixel(0, 0, 1, 1);
    // Only the pixel call reports that it drew nothing. The line and polygon calls return ResultOk
    // on an empty frame.
    EXPECT_EQ(sys.PutZBufferedPixel(&p), ResultNotDrawn);
    Vertex v[2] = {screenVertex(0, 0, 1), screenVertex(5, 5, 1)};
    auto l = line(v, 1);
    EXPECT_EQ(sys.DrawZBufferedLine(&l), ResultOk);
    std::vector<Vertex> poly = {screenVertex(0, 0, 1), screenVertex(4, 0, 1), screenVertex(4, 4, 1)};
    auto shaded = shadedPolygon(poly, 1);
    EXPECT_EQ(sys.DrawShadedPolygon(&shaded), ResultOk);
    auto q = query(0, 0, 0, 0, 1);
    EXPECT_EQ(sys.Get3DPoint(&q), ResultNoDepth);
}

// Get3DPoint gives a depth only when entry minus bias is above zero. It returns 1 / (entry -
// bias): for example 3.25 - 3 = 0.25 gives depth 4. NaN fails the comparison and so gets "no
// depth".
TEST(RastelState, PointBehindAPixelNeedsADepthOfThisFrame)
{
    // The entry minus the bias is the reciprocal depth of a surface drawn in this frame. Zero is
    // a pixel cleared in this frame; below zero is an entry older than the bias (cleared or drawn
    // in an earlier frame): its reciprocal would be a point behind the viewer, so it gets "no
    // depth" too, not a result that no surface can have.
    struct Case {
        float entry;
        float bias;
        int32_t result;
        double depth;
    };
    const Case cases[] = {
        {0.5f, 0.0f, ResultOk, 2.0},
        {3.25f, 3.0f, ResultOk, 4.0},
        {0.0f, 0.0f, ResultNoDepth, 0},  // cleared in this frame
        {3.0f, 3.0f, ResultNoDepth, 0},  // exactly the bias
        {0.0f, 5.0f, ResultNoDepth, 0},  // cleared five frames ago: would be depth -0.2
        {1.5f, 3.0f, ResultNoDepth, 0},  // drawn in an earlier frame, far away
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, ResultNoDepth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " bias " << c.bias);
        TestFrame f(4, 4);
        // index() flips y, so screen row 1 of a 4-row frame is memory row 2.
        f.sys.depthBuffer[f.index(2, 1)] = c.entry;
        f.sys.depthBias = c.bias;
        // Pixel (2, 1), centre (1, 1), scale 2: across = (2 - 1) x depth / 2 and along = (1 - 1) x
        // depth / 2 = 0, matching the checks below.
        auto q = query(2, 1, 1, 1, 2);
        // The sentinel shows whether a refused query wrote anything.
        q.depth = -99;
        ASSERT_EQ(f.sys.Get3DPoint(&q), c.result);
        if (c.result == ResultOk) {
            EXPECT_DOUBLE_EQ(+q.depth, c.depth);
            EXPECT_DOUBLE_EQ(+q.across, c.depth / 2);
            EXPECT_DOUBLE_EQ(+q.along, 0.0);
        } else {
            EXPECT_EQ(+q.depth, -99.0) << "the record is left alone";
        }
    }
}

// ClearInterval scales the factor by 160 into a whole frame count. Results below 1, and zero,
// negative or NaN factors, become 1; a huge factor saturates at the int32_t maximum. For example
// 0.1f is 0.10000000149, and x 160 gives 16.0000002, so the interval is 16.
TEST(RastelState, ClearIntervalFollowsTheFactor)
{
    struct Case {
        float factor;
        int32_t interval;
    };
    const Case cases[] = {
        {0.1f, 16},      // the callers' factor: 0.10000000149 x 160
        {1.0f, 160},
        {0.00625f, 1},   // exactly 1/160
        {0.001f, 1},     // below 1/160: would be 0 frames
        {1e-30f, 1},
        {0.0f, 1},
        {-0.0f, 1},
        {-1.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {1e30f, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        // ClearInterval reads only clearFactor, so a system that was never initialised is enough.
        RastelSystem sys;
        sys.clearFactor = c.factor;
        EXPECT_EQ(sys.ClearInterval(), c.interval) << "factor " << c.factor;
    }
}

// With the default factor 0.1 the interval is 16. Each InitNextFrame adds 1 to the counter and the
// bias. The step taken when the counter reaches 16 instead zeroes the depth buffer, sets the bias
// to 0 and leaves the counter at 1. Trace: counter 1, bias 0; after 15 steps counter 16, bias 15;
// the 16th step clears.
TEST(RastelState, DepthBufferIsClearedOnceEverySixteenFrames)
{
    TestFrame f(4, 4);
    EXPECT_EQ(f.sys.frameCounter, 1); // the first Init after loading clears
    EXPECT_EQ(f.sys.depthBias, 0.0f);

    // Entry 5 marks whether a step cleared the buffer.
    f.sys.depthBuffer[5] = 3.0f;
    for (int frame = 1; frame <= 15; ++frame) {
        ASSERT_EQ(f.sys.InitNextFrame(), ResultOk);
        EXPECT_EQ(f.sys.depthBias, static_cast<float>(frame));
        EXPECT_EQ(f.sys.depthBuffer[5], 3.0f); // not cleared in between
    }
    ASSERT_EQ(f.sys.InitNextFrame(), ResultOk);
    EXPECT_EQ(f.sys.depthBias, 0.0f);
    EXPECT_EQ(f.sys.frameCounter, 1);
    EXPECT_EQ(f.sys.depthBuffer[5], 0.0f);
}

TEST(RastelState, TinyPositiveClearFactorClearsEveryFrame)
{
    TestFrame f(4, 4);
    // 0.001 x 160 = 0.16, which is raised to an interval of 1, so every step is a clearing step.
    f.sys.clearFactor = 0.001f;
    for (int frame = 0; frame < 3; ++frame) {
        f.sys.depthBuffer[0] = 1.0f;
        ASSERT_EQ(f.sys.InitNextFrame(), ResultOk);
        EXPECT_EQ(f.sys.depthBuffer[0], 0.0f);
        EXPECT_EQ(f.sys.depthBias, 0.0f);
    }
}

TEST(RastelState, LaterInitClearsOnlyOnAClearingFrame)
{
    TestFrame f(4, 4);
    // Trace: the TestFrame Init cleared and left counter 1. This step gives counter 2, bias 1, and
    // the next gives counter 3, bias 2.
    ASSERT_EQ(f.sys.InitNextFrame(), ResultOk); // counter 1 -> 2, bias 1
    ASSERT_EQ(f.sys.InitNextFrame(), ResultOk); // counter 3, bias 2
    InitSystemData again{sizeof(InitSystemData), f.pixels, 4, 4, 0};
    // Init restarts the bias at 0 and then steps as InitNextFrame does. Counter 3 is not a
    // clearing count, so the result is counter 4 and bias 1, with no clear.
    ASSERT_EQ(f.sys.Init(&again), ResultOk);
    // The bias starts over at 0 and this is not a clearing frame, so it steps to 1.
    EXPECT_EQ(f.sys.frameCounter, 4);
    EXPECT_EQ(f.sys.depthBias, 1.0f);
    // The counter survives a shut down too.
    f.sys.ShutDown();
    EXPECT_EQ(f.sys.frameCounter, 4);
}

// The double 0.1 differs from the stored float 0.1f (0.10000000149...). So each set counts as a
// new factor and resets the counter to 0, which makes the next InitNextFrame clear. The read-back
// at the end shows the float value widened to double.
TEST(RastelState, SettingTheCallersFactorsForcesAClearEachTime)
{
    TestFrame f(4, 4);
    for (int call = 0; call < 2; ++call) {
        f.sys.InitNextFrame();
        f.sys.InitNextFrame();
        // A nonzero counter before the call makes the reset to 0 observable.
        ASSERT_NE(f.sys.frameCounter % 16, 0);
        auto set = speed(1, 0.1, 0.5);
        ASSERT_EQ(f.sys.SystemSpeed(&set), ResultOk);
        EXPECT_EQ(f.sys.frameCounter, 0) << "call " << call;
        f.sys.depthBuffer[3] = 2.0f;
        f.sys.InitNextFrame();
        EXPECT_EQ(f.sys.depthBuffer[3], 0.0f);
    }
    // The -1 values are placeholders; mode 0 overwrites them with the stored factors.
    auto read = speed(0, -1, -1);
    ASSERT_EQ(f.sys.SystemSpeed(&read), ResultOk);
    EXPECT_EQ(+read.clearInterval, 0.10000000149011612);
    EXPECT_EQ(+read.spanQuality, 0.5);
}

// 0.25 is exact in float, so setting it again compares equal to the stored factor and the counter
// is left alone.
TEST(RastelState, SettingAnExactFactorAgainIsNoChange)
{
    TestFrame f(4, 4);
    auto set = speed(1, 0.25, 0.5);
    ASSERT_EQ(f.sys.SystemSpeed(&set), ResultOk);
    EXPECT_EQ(f.sys.frameCounter, 0);
    f.sys.InitNextFrame();
    f.sys.InitNextFrame();
    const int32_t counter = f.sys.frameCounter;
    ASSERT_EQ(f.sys.SystemSpeed(&set), ResultOk);
    EXPECT_EQ(f.sys.frameCounter, counter);
    // A new span factor alone does not restart the cycle.
    auto span = speed(1, 0.25, 0.75);
    // Changing only the span factor stores it without touching the clear cycle.
    ASSERT_EQ(f.sys.SystemSpeed(&span), ResultOk);
    EXPECT_EQ(f.sys.frameCounter, counter);
    EXPECT_EQ(f.sys.spanFactor, 0.75f);
}

// Modes 2, -1 and 1000 get ResultBadMode. A wrong size or a null record gets ResultBadSize. The
// default clear factor of 0.1f survives all of these calls.
TEST(RastelState, SystemSpeedRefusesBadModesAndSizes)
{
    TestFrame f(4, 4);
    for (int32_t mode : {2, -1, 1000}) {
        auto s = speed(mode, 0.3, 0.3);
        EXPECT_EQ(f.sys.SystemSpeed(&s), ResultBadMode) << mode;
    }
    auto s = speed(1, 0.3, 0.3);
    s.size = 20;
    EXPECT_EQ(f.sys.SystemSpeed(&s), ResultBadSize);
    EXPECT_EQ(f.sys.SystemSpeed(nullptr), ResultBadSize);
    EXPECT_EQ(f.sys.clearFactor, 0.1f);
}

// Pixels off the frame are refused, and so are pixels whose depth is zero, negative zero,
// negative, a positive subnormal, NaN or infinite. The guard bytes and row 1 show that no refused
// pixel wrote anywhere.
TEST(RastelPixel, RefusesPixelsOffTheFrameOrBehindTheViewer)
{
    TestFrame f(8, 6);
    const struct {
        int32_t x, y;
        double z;
    } refused[] = {
        {8, 0, 1.0}, {-1, 0, 1.0}, {0, 6, 1.0}, {0, -1, 1.0},
        {1, 1, 0.0}, {1, 1, -0.0}, {1, 1, -2.0}, {1, 1, 1e-320},
        {1, 1, std::numeric_limits<double>::quiet_NaN()},
        {1, 1, std::numeric_limits<double>::infinity()},
    };
    for (const auto& r : refused) {
        auto p = pixel(r.x, r.y, 5, r.z);
        EXPECT_EQ(f.sys.PutZBufferedPixel(&p), ResultNotDrawn) << r.x << "," << r.y << " z " << r.z;
    }
    EXPECT_TRUE(f.guardsIntact());
    for (uint8_t b : f.row(1))
        EXPECT_EQ(b, 0);
}

// A pixel draws when its 1 / z plus the bias is at least the stored entry, so equal depth draws.
// Only the low byte of the colour is stored, and the depth buffer is not updated by pixels.
TEST(RastelPixel, DepthTestIsNotStrictAndLeavesTheDepthBuffer)
{
    TestFrame f(8, 6);
    // Bottom screen row: the first row in memory, which pixels may write.
    auto corner = pixel(0, 5, 3, 1.0);
    EXPECT_EQ(f.sys.PutZBufferedPixel(&corner), ResultOk);
    EXPECT_EQ(f.pixels[0], 3);

    f.sys.depthBuffer[f.index(2, 2)] = 0.5f; // a surface at depth 2
    auto equal = pixel(2, 2, 7, 2.0);
    EXPECT_EQ(f.sys.PutZBufferedPixel(&equal), ResultOk);
    EXPECT_EQ(f.at(2, 2), 7);
    auto farther = pixel(2, 2, 8, 4.0);
    EXPECT_EQ(f.sys.PutZBufferedPixel(&farther), ResultNotDrawn);
    EXPECT_EQ(f.at(2, 2), 7);
    auto nearer = pixel(2, 2, 0x1FF, 1.0);
    EXPECT_EQ(f.sys.PutZBufferedPixel(&nearer), ResultOk);
    EXPECT_EQ(f.at(2, 2), 0xFF); // low byte of the colour
    // Still the 0.5 set by hand, although a pixel at depth 1 (1 / z = 1.0) was just drawn there.
    EXPECT_EQ(f.depth(2, 2), 0.5f);
}

// The stored entry is 1.0 from bias 0. After one step the new pixel compares 1 / 10 + 1 = 1.1,
// which is at least 1.0, so it wins although it is ten times farther away.
TEST(RastelPixel, BiasMakesALaterFrameWin)
{
    TestFrame f(4, 4);
    f.sys.depthBuffer[f.index(1, 1)] = 1.0f; // depth 1, written in frame with bias 0
    f.sys.InitNextFrame();                   // bias 1
    auto p = pixel(1, 1, 4, 10.0);           // 0.1 + 1 > 1.0
    EXPECT_EQ(f.sys.PutZBufferedPixel(&p), ResultOk);
}

// x steps by 1 and y by 1/3 from the pixel centre 0.5, each truncated, so rows 0, 0, 1, 1 are
// drawn. The line also writes 1 / z = 0.5 into the depth buffer, unlike a single pixel.
TEST(RastelLine, ShallowLineRoundsRowsFromTheCentre)
{
    TestFrame f(6, 4);
    Vertex v[2] = {screenVertex(0, 0, 2.0), screenVertex(3, 1, 2.0)};
    auto l = line(v, 9);
    EXPECT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    // Rows trunc(0.5), trunc(0.833), trunc(1.167), trunc(1.5).
    EXPECT_EQ(f.picture(),
              "##....\n"
              "..##..\n"
              "......\n"
              "......\n");
    EXPECT_EQ(f.depth(0, 0), 0.5f);
    EXPECT_EQ(f.depth(3, 1), 0.5f);

    // Drawn the other way round it covers the same pixels.
    TestFrame g(6, 4);
    Vertex r[2] = {screenVertex(3, 1, 2.0), screenVertex(0, 0, 2.0)};
    auto back = line(r, 9);
    EXPECT_EQ(g.sys.DrawZBufferedLine(&back), ResultOk);
    EXPECT_EQ(g.picture(), f.picture());
}

// The longer axis is y here, so each row gets one pixel and x moves by -1/5 per row from 2.5.
TEST(RastelLine, SteepLineAndSinglePoint)
{
    TestFrame f(4, 6);
    Vertex v[2] = {screenVertex(2, 5, 1.0), screenVertex(1, 0, 1.0)};
    auto l = line(v, 1);
    EXPECT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    // From row 5 up, x steps by -0.2: trunc(2.5), trunc(2.3), trunc(2.1), trunc(1.9),
    // trunc(1.7), trunc(1.5).
    EXPECT_EQ(f.picture(),
              ".#..\n"
              ".#..\n"
              ".#..\n"
              "..#.\n"
              "..#.\n"
              "..#.\n");

    TestFrame g(4, 4);
    // Equal end points still draw their one pixel.
    Vertex p[2] = {screenVertex(1, 2, 1.0), screenVertex(1, 2, 1.0)};
    auto dot = line(p, 1);
    EXPECT_EQ(g.sys.DrawZBufferedLine(&dot), ResultOk);
    EXPECT_EQ(g.picture(),
              "....\n"
              "....\n"
              ".#..\n"
              "....\n");
}

// The line interpolates 1 / z, not z: from 1 to 0.5 in steps of 0.125. A second line at the same
// depths overwrites the first, because the test is not strict.
TEST(RastelLine, InterpolatesReciprocalDepthAndWritesOnEqualDepth)
{
    TestFrame f(5, 2);
    // 1/z from 1 to 0.5 over four steps.
    Vertex v[2] = {screenVertex(0, 0, 1.0), screenVertex(4, 0, 2.0)};
    auto l = line(v, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    const float expected[] = {1.0f, 0.875f, 0.75f, 0.625f, 0.5f};
    for (int x = 0; x < 5; ++x)
        EXPECT_FLOAT_EQ(f.depth(x, 0), expected[x]) << x;

    auto again = line(v, 2);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&again), ResultOk);
    EXPECT_EQ(f.at(0, 0), 2); // equal depth: drawn over
    EXPECT_EQ(f.at(4, 0), 2);
}

// Both zero and negative zero depths are replaced by 0.0001 in the caller's own vertex array.
TEST(RastelLine, ZeroDepthIsReplacedInTheCallersRecord)
{
    TestFrame f(4, 4);
    Vertex v[2] = {screenVertex(0, 0, 0.0), screenVertex(3, 0, -0.0)};
    auto l = line(v, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    EXPECT_EQ(+v[0].p1, 0.0001);
    EXPECT_EQ(+v[1].p1, 0.0001);
}

TEST(RastelLine, WrongSizeAndMissingVertices)
{
    TestFrame f(4, 4);
    Vertex v[2] = {screenVertex(0, 0, 0.0), screenVertex(3, 0, 1.0)};
    auto l = line(v, 1);
    // 13 bytes is a wrong size. The zero depth of v[0] staying unchanged shows the size check runs
    // before any depth is replaced.
    l.size = 12 + 1;
    EXPECT_EQ(f.sys.DrawZBufferedLine(&l), ResultBadSize);
    EXPECT_EQ(+v[0].p1, 0.0); // nothing changed
    l = line(nullptr, 1);
    // A correctly sized record with no vertices returns ResultOk and draws nothing.
    EXPECT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    EXPECT_EQ(f.sys.DrawZBufferedLine(nullptr), ResultBadSize);
}

// A NaN or infinite depth at one end makes the whole line draw nothing, and it still returns
// ResultOk.
TEST(RastelLine, DepthsThatAreNotNumbersDrawNothing)
{
    TestFrame f(4, 4);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Vertex v[2] = {screenVertex(0, 1, 1.0), screenVertex(3, 1, bad)};
        auto l = line(v, 1);
        EXPECT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    }
    EXPECT_EQ(f.row(1), std::vector<int>(4, 0));
    EXPECT_EQ(f.depth(0, 1), 0.0f);
}

// End points at the int32_t extremes are clipped to the frame. The whole of row 2 and column 3 are
// drawn, and a line wholly to the left of the frame leaves the guard bytes intact.
TEST(RastelLine, LinesFarOffTheFrameAreCutQuicklyAndSafely)
{
    TestFrame f(8, 4);
    Vertex across[2] = {screenVertex(std::numeric_limits<int32_t>::min(), 2, 1.0),
                        screenVertex(std::numeric_limits<int32_t>::max(), 2, 1.0)};
    auto l = line(across, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(f.at(x, 2), 1) << x;

    Vertex backwards[2] = {screenVertex(3, 2000000000, 1.0), screenVertex(3, -2000000000, 1.0)};
    l = line(backwards, 2);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(f.at(3, y), 2) << y;

    Vertex outside[2] = {screenVertex(-50, -50, 1.0), screenVertex(-10, 100, 1.0)};
    l = line(outside, 3);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    EXPECT_TRUE(f.guardsIntact());
}

// trunc(-2 + 0.5) is -1, which is off the frame, so the second dot draws nothing.
TEST(RastelLine, EndPointsJustOffTheFrameRoundOntoIt)
{
    // trunc(-1 + 0.5) is 0: a line starting one column left of the frame
    // begins on column 0, as it always has.
    TestFrame f(4, 2);
    Vertex v[2] = {screenVertex(-1, 0, 1.0), screenVertex(-1, 0, 1.0)};
    auto l = line(v, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    EXPECT_EQ(f.at(0, 0), 1);
    Vertex w[2] = {screenVertex(-2, 1, 1.0), screenVertex(-2, 1, 1.0)};
    l = line(w, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);
    EXPECT_EQ(f.at(0, 1), 0);
}

// At bias 3 the line stores 1 / 4 + 3 = 3.25. Get3DPoint takes off the bias to get depth 4, then t
// = 4 / 2 = 2, across = (10 - 8) x 2 = 4 and along = (5 - 4) x 2 = 2.
TEST(RastelGet3DPoint, ReportsTheCameraSpacePointBehindAPixel)
{
    TestFrame f(16, 8);
    // Three frames on, the bias is 3; the pixel is written at depth 4.
    f.sys.InitNextFrame();
    f.sys.InitNextFrame();
    f.sys.InitNextFrame();
    ASSERT_EQ(f.sys.depthBias, 3.0f);
    Vertex v[2] = {screenVertex(10, 5, 4.0), screenVertex(10, 5, 4.0)};
    auto l = line(v, 1);
    ASSERT_EQ(f.sys.DrawZBufferedLine(&l), ResultOk);

    auto q = query(10, 5, 8, 4, 2.0);
    ASSERT_EQ(f.sys.Get3DPoint(&q), ResultOk);
    // depth 4, t = 4 / 2 = 2: across (10 - 8) x 2, along (5 - 4) x 2.
    EXPECT_DOUBLE_EQ(+q.depth, 4.0);
    EXPECT_DOUBLE_EQ(+q.across, 4.0);
    EXPECT_DOUBLE_EQ(+q.along, 2.0);
}

TEST(RastelGet3DPoint, NoDepthWhereNothingWasDrawn)
{
    TestFrame f(16, 8);
    auto q = query(3, 3, 8, 4, 2.0);
    // A cleared entry of 0 at bias 0 gives 0 - 0 = 0, which is no depth.
    EXPECT_EQ(f.sys.Get3DPoint(&q), ResultNoDepth); // cleared, bias 0
    f.sys.InitNextFrame();
    f.sys.InitNextFrame();
    // 0 - 2 = -2, which is refused, and q.depth keeps the zero from value-initialisation.
    EXPECT_EQ(f.sys.Get3DPoint(&q), ResultNoDepth); // cleared, bias 2: not a negative depth
    EXPECT_EQ(+q.depth, 0.0);

    // An entry left from an earlier frame whose bias is now far below the
    // current one would give a negative depth: no depth either.
    f.sys.depthBuffer[f.index(5, 5)] = 1.25f; // depth 4 at bias 1
    f.sys.InitNextFrame();
    ASSERT_EQ(f.sys.depthBias, 3.0f);
    auto stale = query(5, 5, 8, 4, 2.0);
    // 1.25 - 3 = -1.75: a stale entry gives no depth.
    EXPECT_EQ(f.sys.Get3DPoint(&stale), ResultNoDepth);

    // Pixels off the frame have no depth either.
    for (auto [x, y] : {std::pair{16, 0}, {-1, 0}, {0, 8}, {0, -1}, {100000, 100000}}) {
        auto off = query(x, y, 8, 4, 2.0);
        EXPECT_EQ(f.sys.Get3DPoint(&off), ResultNoDepth) << x << "," << y;
    }
    auto bad = query(3, 3, 8, 4, 2.0);
    // Only the size is wrong here, and it gives ResultBadSize.
    bad.size = 48;
    EXPECT_EQ(f.sys.Get3DPoint(&bad), ResultBadSize);
}
