// Every fill path against pictures recorded from the straightforward per-pixel
// code: many random polygons, their colour and depth buffers hashed. A faster
// fill must give every pixel and every depth exactly as before.
#include "rasteriser/src/numeric.h"
#include "rasteriser/tests/test_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace rastel;
using namespace rastel_test;

namespace {

// Every golden scene is drawn at this size, so the recorded hashes hold only for 320 by 240.
constexpr int32_t GoldenWidth = 320;
constexpr int32_t GoldenHeight = 240;

// Folds n bytes into the running hash h: each byte is xored in, then h is multiplied, wrapping
// modulo 2^64. Passing the previous result back in as h chains buffers into one hash.
uint64_t fnv1a(uint64_t h, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Hashes width × height colour bytes, then the same number of floats of depth as raw bytes. Any
// change in either buffer alters the result, down to the last bit of a depth or the sign of a
// zero.
uint64_t frameHash(const TestFrame& f)
{
    const size_t n = static_cast<size_t>(f.width) * f.height;
    uint64_t h = fnv1a(0xcbf29ce484222325ull, f.pixels, n);
    return fnv1a(h, f.sys.depthBuffer, n * sizeof(float));
}

// A convex polygon, clockwise on the screen, around (cx, cy): 3 to 8 corners,
// some reaching past the frame's edges.
std::vector<Vertex> randomScreenPolygon(std::mt19937& rng, int32_t width, int32_t height)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // rng() % 6 is 0 to 5, so a polygon has 3 to 8 corners.
    const int n = 3 + static_cast<int>(rng() % 6);
    // Centres range from 20 pixels left of and above the frame to 20 past its far edges.
    const double cx = -20 + unit(rng) * (width + 40), cy = -20 + unit(rng) * (height + 40);
    // The product of two uniforms leans towards small values, so most polygons are small. The
    // radius still runs from 2 up to 262, wider than the frame.
    const double radius = 2 + unit(rng) * unit(rng) * 260;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(unit(rng) * 2 * M_PI);
    std::sort(angles.begin(), angles.end()); // y down: growing angles run clockwise
    std::vector<Vertex> v;
    for (double a : angles) {
        // Each corner takes its own third value, from 1 to 61, so one polygon slopes in depth.
        const double z = 1.0 + unit(rng) * 60.0;
        // Corners are rounded to whole screen coordinates.
        v.push_back(screenVertex(static_cast<int32_t>(std::lround(cx + radius * std::cos(a))),
                                 static_cast<int32_t>(std::lround(cy + radius * std::sin(a))), z));
    }
    return v;
}

// Flat scenes go through DrawShadedPolygon. The other four go through DrawTexturedPolygon and
// differ in the texture sizes and view normals chosen below.
enum class Fill { Flat, PowerOfTwoRuns, GeneralRuns, PerPixelPowerOfTwo, PerPixelGeneral };

// One recorded expectation: the scene drawn with this fill and seed must hash to exactly this
// value.
struct GoldenCase {
    Fill fill;
    uint32_t seed;
    uint64_t hash;
};

// Draws 300 polygons over 3 frames (the depth bias grows) and hashes the result.
uint64_t drawRandomScene(Fill fill, uint32_t seed)
{
    TestFrame f(GoldenWidth, GoldenHeight);
    // The speed settings are part of every scene, so the recorded hashes hold only for these
    // values.
    SystemSpeedData speed{sizeof(SystemSpeedData), 1, 1e6, 0.5};
    f.sys.SystemSpeed(&speed);
    // One generator feeds every random choice in a fixed order. Adding, removing or reordering any
    // rng() or unit(rng) call gives a different scene and invalidates every recorded hash.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Both dimensions here are powers of two. The extreme shapes 1 by 4 and 256 by 2 are included.
    static const int32_t powerOfTwoSizes[][2] = {{64, 64}, {16, 32}, {128, 8}, {1, 4}, {256, 2}};
    // Each of these sizes has at least one dimension that is not a power of two, for example 3 by
    // 5 and 1 by 7.
    static const int32_t generalSizes[][2] = {{96, 64}, {48, 80}, {80, 96}, {3, 5}, {64, 48}, {1, 7}};
    for (int frame = 0; frame < 3; ++frame) {
        f.sys.InitNextFrame();
        for (int k = 0; k < 100; ++k) {
            std::vector<Vertex> screen = randomScreenPolygon(rng, GoldenWidth, GoldenHeight);
            if (fill == Fill::Flat) {
                DrawShadedPolygonData d = shadedPolygon(screen, static_cast<int32_t>(rng() & 0xFF),
                                                        unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5);
                f.sys.DrawShadedPolygon(&d);
                continue;
            }
            const bool p2 = fill == Fill::PowerOfTwoRuns || fill == Fill::PerPixelPowerOfTwo;
            // The moduli 5 and 6 must equal the lengths of the two lists.
            const int32_t* size = p2 ? powerOfTwoSizes[rng() % 5] : generalSizes[rng() % 6];
            std::vector<uint8_t> texels(static_cast<size_t>(size[0]) * size[1]);
            for (auto& t : texels)
                t = static_cast<uint8_t>(rng());
            // World points on a tilted plane, far enough out that u and v go negative and large.
            std::vector<Vertex> v;
            // Offsets of up to 2000 either way push the world points far from the origin.
            const double ox = (unit(rng) - 0.5) * 4000, oy = (unit(rng) - 0.5) * 4000;
            // One world point per screen corner. x is scaled by 0.2 to 1.2, y is negated and
            // scaled by 0.5 to 1.5, and the third coordinate lies within 25 of zero.
            for (const Vertex& s : screen)
                v.push_back(worldVertex(ox + s.x * (0.2 + unit(rng)), oy - s.y * (0.5 + unit(rng)),
                                        (unit(rng) - 0.5) * 50));
            // The record's array holds count world points followed by the same count of screen
            // points, so count is the number of corners, not the array length.
            v.insert(v.end(), screen.begin(), screen.end());
            DrawTexturedPolygonData d{};
            d.size = sizeof(d);
            d.vertices = v.data();
            d.count = static_cast<int32_t>(screen.size());
            d.normalX = unit(rng) - 0.5;
            d.normalY = unit(rng) - 0.5;
            d.normalZ = unit(rng) - 0.5;
            const bool perPixel = fill == Fill::PerPixelPowerOfTwo || fill == Fill::PerPixelGeneral;
            if (perPixel) {
                d.viewNormalAcross = 1; // seen edge-on: span length 0
                d.viewNormalDepth = unit(rng) * 0.001;
            } else {
                // Run lengths from 7 to 256.
                d.viewNormalAcross = unit(rng) * 4;
                d.viewNormalDepth = -1;
                d.viewNormalUp = unit(rng) - 0.5;
                // A normal whose span length would be 6 or less gets its across part set to 0
                // instead. The recorded hashes were made with this substitution.
                if (f.sys.CalcSpanLength(d.viewNormalAcross, d.viewNormalDepth, d.viewNormalUp) <= 6)
                    d.viewNormalAcross = 0;
            }
            d.texels = texels.data();
            d.textureWidth = size[0];
            d.textureHeight = size[1];
            // Offsets run from -100 to 99, rotation from 0 to 359, and scales from 0.25 to 2.25.
            d.offsetX = static_cast<int32_t>(rng() % 200) - 100;
            d.offsetY = static_cast<int32_t>(rng() % 200) - 100;
            d.rotation = static_cast<int32_t>(rng() % 360);
            d.scaleX = 0.25 + unit(rng) * 2;
            d.scaleY = 0.25 + unit(rng) * 2;
            f.sys.DrawTexturedPolygon(&d);
        }
    }
    EXPECT_TRUE(f.guardsIntact());
    // The scene must really cover the frame, or the hash would prove little.
    size_t drawn = 0;
    // A depth of zero marks a pixel nothing was drawn on. More than three quarters of the 76800
    // pixels, that is over 57600, must carry a depth.
    for (int32_t i = 0; i < GoldenWidth * GoldenHeight; ++i)
        drawn += f.sys.depthBuffer[i] != 0.0f;
    EXPECT_GT(drawn, static_cast<size_t>(GoldenWidth * GoldenHeight) * 3 / 4);
    return frameHash(f);
}

// Used only to label a failing case. The final return is reached only by a value outside the five
// enumerators.
const char* fillName(Fill fill)
{
    switch (fill) {
    case Fill::Flat: return "flat";
    case Fill::PowerOfTwoRuns: return "power-of-two runs";
    case Fill::GeneralRuns: return "general runs";
    case Fill::PerPixelPowerOfTwo: return "per pixel, power-of-two texture";
    case Fill::PerPixelGeneral: return "per pixel, any texture";
    }
    return "";
}

} // namespace

TEST(RastelGolden, EveryFillDrawsWhatItAlwaysDrew)
{
    // Recorded from the fills before they were made faster.
    const GoldenCase cases[] = {
        {Fill::Flat, 1, 0x40b8bb133c1b36f1ull},
        {Fill::Flat, 2, 0x0d02822ce326ea23ull},
        {Fill::PowerOfTwoRuns, 1, 0xf0cb50a74608ba52ull},
        {Fill::PowerOfTwoRuns, 2, 0x7c710b6d73863befull},
        {Fill::GeneralRuns, 1, 0x9475111be2e06cc5ull},
        {Fill::GeneralRuns, 2, 0xe9fe885b95872e9full},
        {Fill::PerPixelPowerOfTwo, 1, 0x092622407a8dfbe4ull},
        {Fill::PerPixelPowerOfTwo, 2, 0xee1f80ec8dc1f722ull},
        {Fill::PerPixelGeneral, 1, 0x83b2ba215c7c12caull},
        {Fill::PerPixelGeneral, 2, 0x83cdef7f45e9328eull},
    };
    // EXPECT rather than ASSERT, so every mismatching fill and seed is reported in one run.
    for (const GoldenCase& c : cases)
        EXPECT_EQ(drawRandomScene(c.fill, c.seed), c.hash) << fillName(c.fill) << ", seed " << c.seed;
}

TEST(RastelNumeric, WrapByGivesTheMathematicalRemainder)
{
    // The sizes span 1, odd, even, power-of-two, just past a power of two and the largest int32.
    const int32_t sizes[] = {1, 2, 3, 5, 7, 48, 64, 80, 96, 255, 256, 1000, 65537, INT32_MAX};
    std::mt19937 rng(7);
    for (int32_t size : sizes) {
        const WrapBy wrap(size);
        // These values sit at zero, around ±size and at the int32 limits, where a plain % would
        // give negative results. For INT32_MAX, -size - 1 is exactly INT32_MIN, still in range.
        std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, -size - 1, -size, -size + 1, -1, 0, 1,
                                       size - 1, size, INT32_MAX - 1, INT32_MAX};
        for (int i = 0; i < 1000; ++i)
            values.push_back(static_cast<int32_t>(rng()));
        for (int32_t v : values)
            ASSERT_EQ(wrap(v), wrapIndex(v, size)) << v << " by " << size;
    }
}

// Where ExactSteps allows a block, the sums of repeated addition are x + k r.
// The textured runs step in float and in double, over blocks as long as a run.
template <class T>
int checkExactSteps(uint32_t seed, int mantissa, int longestBlock)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> unit(0, 1);
    int blocks = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        // x is (u - 0.3) × 2^(0..11 - 4): mostly positive, with magnitudes up to about 90.
        T x = (unit(rng) - T(0.3)) * std::ldexp(T(1), static_cast<int>(rng() % 12) - 4);
        // d is a step of either sign, from below 0.5 down to about 2^-30.
        T d = (unit(rng) - T(0.5)) * std::ldexp(T(1), -static_cast<int>(rng() % 30));
        if (trial % 7 == 0) // exactly half the grid's spacing: rounding alternates
            d = std::ldexp(T(1), std::ilogb(x) - mantissa - 1);
        if (trial % 11 == 0)
            x = 0;
        // One ExactSteps is built per trial and reused over four rounds while x moves on.
        ExactSteps<T> steps(d);
        for (int round = 0; round < 4; ++round) {
            const int n = 1 + static_cast<int>(rng() % static_cast<uint32_t>(longestBlock));
            // Only accepted blocks are checked. Every partial sum must equal x + k × step() bit
            // for bit.
            if (steps.block(x, n)) {
                ++blocks;
                T serial = x;
                for (int k = 1; k <= n; ++k) {
                    serial += d;
                    EXPECT_EQ(serial, x + static_cast<T>(k) * steps.step()) << x << " + " << d << " x" << k;
                    // After the first mismatch the trial stops, so one fault does not flood the
                    // output with thousands of failures.
                    if (serial != x + static_cast<T>(k) * steps.step())
                        return blocks;
                }
                // The next round continues from the summed value, so later blocks start where
                // earlier ones left rounding.
                x = serial;
            } else {
                // A refused block still advances x by one step, so the next round starts from a
                // new value.
                x += d;
            }
        }
    }
    return blocks;
}

TEST(RastelNumeric, ExactStepsBlocksMatchRepeatedAddition)
{
    // The fast case is the common one.
    EXPECT_GT(checkExactSteps<float>(11, 23, 16), 10000);
    EXPECT_GT(checkExactSteps<float>(12, 23, 300), 10000);
    EXPECT_GT(checkExactSteps<double>(13, 52, 300), 10000);
}
