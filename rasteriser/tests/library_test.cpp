// Drives the built librastel.so the way the level editors do: loaded by name,
// the nine calls looked up, records filled with the public header's layout.
#include <rastel/rastel.h>

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SUITE_BIN_DIR comes from the build and names the directory holding the built library.
const std::string LibraryPath = std::string(SUITE_BIN_DIR) + "/librastel.so";

// Holds the dlopen handle and one pointer per exported call. Each pointer is typed from the public
// header's declaration, so calls use the header's signatures.
struct Library {
    void* handle = nullptr;
    decltype(&::InitSystem) InitSystem = nullptr;
    decltype(&::ShutDownSystem) ShutDownSystem = nullptr;
    decltype(&::InitNextFrame) InitNextFrame = nullptr;
    decltype(&::SystemSpeed) SystemSpeed = nullptr;
    decltype(&::Get3DPoint) Get3DPoint = nullptr;
    decltype(&::DrawZBufferedLine) DrawZBufferedLine = nullptr;
    decltype(&::PutZBufferedPixel) PutZBufferedPixel = nullptr;
    decltype(&::DrawShadedPolygon) DrawShadedPolygon = nullptr;
    decltype(&::DrawTexturedPolygon) DrawTexturedPolygon = nullptr;

    Library()
    {
        // If loading fails, every pointer stays null and complete() is false. The test then prints
        // dlerror.
        handle = dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        bind(InitSystem, "InitSystem");
        bind(ShutDownSystem, "ShutDownSystem");
        bind(InitNextFrame, "InitNextFrame");
        bind(SystemSpeed, "SystemSpeed");
        bind(Get3DPoint, "Get3DPoint");
        bind(DrawZBufferedLine, "DrawZBufferedLine");
        bind(PutZBufferedPixel, "PutZBufferedPixel");
        bind(DrawShadedPolygon, "DrawShadedPolygon");
        bind(DrawTexturedPolygon, "DrawTexturedPolygon");
    }
    ~Library()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    // dlsym gives null for a missing name, which complete() then reports.
    template <class F>
    void bind(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
    // True only if the library loaded and all nine names resolved.
    bool complete() const
    {
        return handle && InitSystem && ShutDownSystem && InitNextFrame && SystemSpeed && Get3DPoint &&
               DrawZBufferedLine && PutZBufferedPixel && DrawShadedPolygon && DrawTexturedPolygon;
    }
};

Vertex vertex(int32_t x, int32_t y, double p0, double p1, double p2)
{
    // Value-initialised, so every field other than x, y and p0 .. p2 is zero.
    Vertex v{};
    v.x = x;
    v.y = y;
    v.p0 = p0;
    v.p1 = p1;
    v.p2 = p2;
    return v;
}

} // namespace

TEST(RastelLibrary, ExportsExactlyTheNineCalls)
{
    if (!testsupport::haveProgram("nm"))
        GTEST_SKIP() << "nm is not installed";
    std::string out;
    // Lists only the dynamic symbols the library itself defines.
    ASSERT_EQ(testsupport::runProgram({"nm", "-D", "--defined-only", LibraryPath}, &out), 0);
    std::vector<std::string> names;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // Each line reads as address, kind, name. A line without a third field leaves name empty
        // and is skipped.
        fields >> address >> kind >> name;
        if (!name.empty())
            names.push_back(name);
    }
    // Sorted so the result does not depend on nm's order. Any extra exported name, or any missing
    // one, fails the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DrawShadedPolygon", "DrawTexturedPolygon", "DrawZBufferedLine",
                                               "Get3DPoint", "InitNextFrame", "InitSystem", "PutZBufferedPixel",
                                               "ShutDownSystem", "SystemSpeed"}));
}

TEST(RastelLibrary, DrivesAFrameLikeTheLevelEditors)
{
    Library lib;
    ASSERT_TRUE(lib.complete()) << LibraryPath << ": " << dlerror();

    // Before InitSystem only ShutDownSystem succeeds.
    EXPECT_EQ(lib.InitNextFrame(), -3);
    EXPECT_EQ(lib.ShutDownSystem(), 1);

    const int32_t width = 16, height = 12;
    std::vector<uint8_t> pixels(width * height, 0);
    // Row y is stored at height - 1 - y, so y counts up from the last row in memory. For example,
    // at(2, 2) reads pixels[2 + 16 × 9].
    auto at = [&](int x, int y) { return pixels[x + width * (height - 1 - y)]; };

    InitSystemData init{sizeof(InitSystemData), pixels.data(), width, height, 0};
    ASSERT_EQ(lib.InitSystem(&init), 1);
    // Mode 1 writes clearInterval and spanQuality.
    SystemSpeedData speed{sizeof(SystemSpeedData), 1, 0.1, 0.5};
    ASSERT_EQ(lib.SystemSpeed(&speed), 1);
    // Mode 0 with zeroed fields reads the stored settings back into the record.
    SystemSpeedData read{sizeof(SystemSpeedData), 0, 0, 0};
    ASSERT_EQ(lib.SystemSpeed(&read), 1);
    // 0.10000000149011612 is 0.1 after passing through a float. 0.5 is exact in both types. The
    // unary plus passes a copy of the field rather than a reference to it.
    EXPECT_EQ(+read.clearInterval, 0.10000000149011612);
    EXPECT_EQ(+read.spanQuality, 0.5);
    ASSERT_EQ(lib.InitNextFrame(), 1);

    // A flat square at depth 4, its normal at a right angle to the light: base + 7.
    Vertex square[4] = {vertex(2, 2, 0, 4, 0), vertex(6, 2, 0, 4, 0), vertex(6, 6, 0, 4, 0), vertex(2, 6, 0, 4, 0)};
    DrawShadedPolygonData shaded{};
    shaded.size = sizeof(shaded);
    shaded.vertices = square;
    shaded.count = 4;
    shaded.baseColour = 32;
    ASSERT_EQ(lib.DrawShadedPolygon(&shaded), 1);
    // 39 is 32 plus shade 7. Columns and rows 2 .. 5 are covered, while column 6 and row 6 stay
    // empty.
    EXPECT_EQ(at(2, 2), 39);
    EXPECT_EQ(at(5, 5), 39);
    EXPECT_EQ(at(6, 5), 0);
    EXPECT_EQ(at(5, 6), 0);

    // A nearer textured floor quad over columns 8 .. 11, rows 2 .. 3: u = x + 0.5.
    std::vector<uint8_t> texels(16 * 16);
    // Texel i holds 128 + i % 16, so every row is the same and a pixel's colour minus 128 gives
    // the column read.
    for (int i = 0; i < 16 * 16; ++i)
        texels[i] = static_cast<uint8_t>(128 + i % 16);
    // Four world points, whose first value runs from 8.5 to 12.5, then four screen points at depth
    // 2, nearer than the square's 4.
    Vertex quad[8] = {vertex(0, 0, 8.5, 0, 0),  vertex(0, 0, 12.5, 0, 0), vertex(0, 0, 12.5, 0, 0),
                      vertex(0, 0, 8.5, 0, 0),  vertex(8, 2, 0, 2, 0),    vertex(12, 2, 0, 2, 0),
                      vertex(12, 4, 0, 2, 0),   vertex(8, 4, 0, 2, 0)};
    DrawTexturedPolygonData textured{};
    textured.size = sizeof(textured);
    textured.vertices = quad;
    textured.count = 4;
    textured.normalZ = 2;
    textured.viewNormalAcross = 1;
    textured.texels = texels.data();
    textured.textureWidth = 16;
    textured.textureHeight = 16;
    textured.scaleX = 1;
    textured.scaleY = 1;
    ASSERT_EQ(lib.DrawTexturedPolygon(&textured), 1);
    // The caller's normal of (0, 0, 2) reads back as length 1, so the call writes the normalised
    // vector into the record.
    EXPECT_EQ(+textured.normalZ, 1.0);
    // Columns 8 and 11 read texels 8 and 11. Column 12, the right edge, is not filled.
    EXPECT_EQ(at(8, 2), 128 + 8);
    EXPECT_EQ(at(11, 3), 128 + 11);
    EXPECT_EQ(at(12, 3), 0);

    // A line and a pixel, then the point behind the line.
    Vertex ends[2] = {vertex(0, 9, 0, 2, 0), vertex(15, 9, 0, 2, 0)};
    DrawZBufferedLineData line{};
    line.size = sizeof(line);
    line.vertices = ends;
    line.colour = 5;
    ASSERT_EQ(lib.DrawZBufferedLine(&line), 1);
    EXPECT_EQ(at(0, 9), 5);
    EXPECT_EQ(at(15, 9), 5);
    // The fields are size, x, y, colour and depth. At depth 3 the pixel is behind the line's 2, so
    // it returns 2 and draws nothing. At depth 1 it returns 1 and draws.
    PutZBufferedPixelData behind{sizeof(PutZBufferedPixelData), 3, 9, 6, 3.0};
    EXPECT_EQ(lib.PutZBufferedPixel(&behind), 2);
    PutZBufferedPixelData front{sizeof(PutZBufferedPixelData), 3, 9, 6, 1.0};
    EXPECT_EQ(lib.PutZBufferedPixel(&front), 1);
    EXPECT_EQ(at(3, 9), 6);

    Get3DPointData point{};
    point.size = sizeof(point);
    point.x = 12;
    point.y = 9;
    point.centreX = 8;
    point.centreY = 6;
    point.scale = 4;
    ASSERT_EQ(lib.Get3DPoint(&point), 1);
    // The expected values fit depth 2 with across = 2 × (12 - 8) / 4 = 2 and along = 2 × (9 - 6) /
    // 4 = 1.5.
    EXPECT_DOUBLE_EQ(+point.depth, 2.0);
    EXPECT_DOUBLE_EQ(+point.across, 2.0);
    EXPECT_DOUBLE_EQ(+point.along, 1.5);
    point.x = 15;
    point.y = 0;
    // Nothing was drawn at (15, 0), and the call returns -7 there.
    EXPECT_EQ(lib.Get3DPoint(&point), -7);

    // A record of the wrong size is refused; the polygon calls also tell the user.
    testing::internal::CaptureStderr();
    shaded.size = 64;
    EXPECT_EQ(lib.DrawShadedPolygon(&shaded), -6);
    textured.size = 100;
    EXPECT_EQ(lib.DrawTexturedPolygon(&textured), -6);
    line.size = 11;
    // The line call is refused as well, but only the two polygon messages are checked.
    EXPECT_EQ(lib.DrawZBufferedLine(&line), -6);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("DrawShadedPolygon Error"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Invalid structure size.  Expected: " + std::to_string(sizeof(DrawShadedPolygonData)) +
                            ".  Found: 64."),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("DrawTexturedPolygon Error"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Found: 100."), std::string::npos) << messages;

    SystemSpeedData badMode{sizeof(SystemSpeedData), 7, 0, 0};
    // Mode 7 is refused with -5.
    EXPECT_EQ(lib.SystemSpeed(&badMode), -5);

    EXPECT_EQ(lib.ShutDownSystem(), 1);
    // After ShutDownSystem the calls report -3 again, as they did before InitSystem.
    EXPECT_EQ(lib.InitNextFrame(), -3);
    EXPECT_EQ(lib.DrawShadedPolygon(&shaded), -3);
}
