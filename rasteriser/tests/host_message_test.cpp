// A caller with a window system: it exports the message function, and the library's
// wrong-size message reaches it instead of standard error.
#include <rastel/rastel.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

// Every caption and text passed to RastelShowMessage, in call order.
static std::vector<std::pair<std::string, std::string>> g_shown;

// Exported from the test program with C linkage and default visibility. The test expects the
// loaded library to call it instead of writing to standard error.
extern "C" __attribute__((visibility("default"))) void RastelShowMessage(const char* caption, const char* text)
{
    g_shown.emplace_back(caption, text);
}

TEST(RastelHost, WrongSizeMessageGoesToTheHostProgram)
{
    // RTLD_NOW resolves everything at load. RTLD_LOCAL keeps the library's own symbols out of the
    // global scope.
    void* lib = dlopen((std::string(SUITE_BIN_DIR) + "/librastel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<decltype(&::InitSystem)>(dlsym(lib, "InitSystem"));
    auto shaded = reinterpret_cast<decltype(&::DrawShadedPolygon)>(dlsym(lib, "DrawShadedPolygon"));
    auto shutDown = reinterpret_cast<decltype(&::ShutDownSystem)>(dlsym(lib, "ShutDownSystem"));
    ASSERT_TRUE(init && shaded && shutDown);

    std::vector<uint8_t> pixels(16 * 16, 0);
    InitSystemData data{sizeof(InitSystemData), pixels.data(), 16, 16, 0};
    ASSERT_EQ(init(&data), 1);
    DrawShadedPolygonData record{};
    // A size field of 64 is refused with -6.
    record.size = 64;
    testing::internal::CaptureStderr();
    EXPECT_EQ(shaded(&record), -6);
    // No text on standard error, and exactly one message delivered here, is what proves the
    // message was redirected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].first, "DrawShadedPolygon Error");
    EXPECT_EQ(g_shown[0].second, "Invalid structure size.  Expected: " + std::to_string(sizeof(DrawShadedPolygonData)) +
                                     ".  Found: 64.");
    shutDown();
    dlclose(lib);
}
