// The earlier edition's 3-D views of a large level: fixed frames of each kind are compared with
// hashes of their pixels as the drawing has always made them, and edits between frames show in
// the next frame.
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/wadfile.h"

#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/draw/tests/large_level.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/palette.h"

#include "rastel/rastel.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantor1;
using vantor::TFrameKind;

namespace {

struct V1WalkLevel {
    testsupport::TempDir dir;
    vantor::TQPalette palette{testsupport::fixture("palette/palette.lmp").string()};
    std::unique_ptr<TQWadFile> wad;
    TWadPictures pictures;
    TQMap map;
    std::vector<TQBrush*> brushes;

    V1WalkLevel()
    {
        palette.BuildTranslation();
        const largelevel::Level level = largelevel::MakeLevel();
        const std::filesystem::path file = largelevel::WriteLevel(dir.path(), level);
        wad = std::make_unique<TQWadFile>((dir.path() / "large_level.wad").string(), &palette);
        pictures.archives.push_back(wad.get());
        map.ImportMap(file.string());
        for (TQEntity* e : map.Entities())
            for (int i = 0; i < e->Brushes().Count(); ++i)
                brushes.push_back(e->Brushes().GetBrush(i));
        // Shading colours come from a sequence the whole program shares: fixed here.
        for (std::size_t i = 0; i < brushes.size(); ++i)
            brushes[i]->SetColour(static_cast<std::int32_t>((i % 14 + 1) * 32));
        brushes[40]->SetNegative(true);
        brushes[41]->SetVisible(false);
        brushes[300]->SetRotation({0, 0, 30});
    }
};

struct V1FrameDrawer {
    vantor::TFastGraphBuffer buffer;
    vantor::TCamera camera;

    V1FrameDrawer(const vantor::TQPalette& palette, int w, int h)
    {
        buffer.SetPalette(&palette);
        buffer.EnsureSize(w + 1, h + 1);
        buffer.CreateBuffer();
        EXPECT_EQ(vantor::RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
        camera.SetPerspective(true);
        camera.SetDivisor(2.0);
        camera.SetWidth(w);
        camera.SetHeight(h);
    }
    ~V1FrameDrawer() { ShutDownSystem(); }

    // FNV-1a over every byte of the picture; the rasteriser starts afresh for every frame (its
    // depth bias grows from frame to frame between clears).
    std::uint64_t draw(V1WalkLevel& level, TFrameKind kind)
    {
        ShutDownSystem();
        EXPECT_EQ(vantor::RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
        level.map.DrawFrame(kind, camera, buffer, nullptr, 3, 0, nullptr, &level.pictures);
        std::uint64_t h = 1469598103934665603ull;
        const std::uint8_t* p = buffer.GetPixels();
        for (std::size_t i = 0, n = std::size_t(buffer.Width()) * buffer.Height(); i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }
};

struct V1DrawSettingsGuard {
    vantor::TDrawSettings saved = vantor::DrawSettings();
    V1DrawSettingsGuard() { vantor::DrawSettings() = vantor::TDrawSettings{}; }
    ~V1DrawSettingsGuard() { vantor::DrawSettings() = saved; }
};

} // namespace

// Hashes recorded from the drawing as it was before the faces' geometry was kept between
// frames: any pixel that changes fails here.
TEST(V1WalkThroughFrames, PixelsStayAsTheyWere)
{
    V1DrawSettingsGuard settings;
    V1WalkLevel level;
    ASSERT_GE(level.brushes.size(), 1200u);
    TVec3 start;
    ASSERT_TRUE(level.map.PlayerStartOrigin(start));
    level.map.SelectBrush(level.brushes[500]);

    struct View {
        TVec3 position;
        std::int32_t yaw, pitch;
    };
    const View views[] = {
        {start, 0, 0},           {start, 130, 0},           {start, 250, 0},
        {{-900, -1100, 120}, 45, 20}, {{700, 500, 60}, 200, 340}, {{-3000, -3000, 2500}, 45, 35},
        {{2600, -2600, 200}, 135, 0},
    };
    static const std::uint64_t expected[][3] = {
        {0xa7aca42b0eb04611ull, 0x35be9a94ac2012ecull, 0x3a2863f529fcc695ull},
        {0xdb3c96a2534f5733ull, 0x86e505c537b8fc73ull, 0xa13a315411f27e64ull},
        {0xbe13fa5dd5c2e9d3ull, 0x2f684ddd1810c32eull, 0x1e270db9f959743cull},
        {0x5923e639e400c497ull, 0xa358d8ff00d30433ull, 0xf6240c35a49d9cb1ull},
        {0x2c221488e524d002ull, 0xb32cbbf208ce6952ull, 0x16def3f5b32d8bccull},
        {0x8a69be381420451dull, 0x5226bd16df22f9c3ull, 0x98bcbfb566167ba3ull},
        {0x2661bb834043da0aull, 0xfaed91b6500c4b94ull, 0xd41367f76a6d8386ull},
    };
    V1FrameDrawer frame(level.palette, 480, 300);
    int row = 0;
    for (const View& v : views) {
        frame.camera.SetPosition(v.position);
        frame.camera.SetYaw(v.yaw);
        frame.camera.SetPitch(v.pitch);
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t got = frame.draw(level, static_cast<TFrameKind>(k));
            EXPECT_EQ(got, expected[row][k]) << "view " << row << ", kind " << k;
        }
        ++row;
    }
}

// A brush moved, resized or given another texture shows so in the very next frame of each
// kind, the same as in a level read afresh with the edit made first; undone, the frame is
// the one before.
TEST(V1WalkThroughFrames, AnEditShowsInTheNextFrame)
{
    V1DrawSettingsGuard settings;
    struct Edit {
        const char* what;
        void (*apply)(TQBrush&);
    };
    const Edit edits[] = {
        {"move", [](TQBrush& b) { b.SetOrigin(vantor::VectorAdd(b.Origin(), {40, 24, 16})); }},
        {"resize", [](TQBrush& b) { b.SetScale({120, 150, 90}); }},
        {"texture", [](TQBrush& b) { b.SetAllTextures("slime_pit"); }},
    };
    auto target = [](V1WalkLevel& l, const TVec3& start) {
        const TVec3 ahead = vantor::VectorAdd(start, {180, 60, 40});
        TQBrush* best = nullptr;
        double bestDistance = 1e30;
        for (TQBrush* b : l.brushes) {
            const double d = vantor::VectorLength(vantor::VectorSubtract(b->GetAbsoluteOrigin(), ahead));
            if (b->Visible() && !b->Negative() && d < bestDistance) {
                bestDistance = d;
                best = b;
            }
        }
        return best;
    };
    for (const Edit& edit : edits) {
        V1WalkLevel edited, fresh;
        TVec3 start;
        ASSERT_TRUE(edited.map.PlayerStartOrigin(start));
        TQBrush* brush = target(edited, start);
        ASSERT_TRUE(brush);
        edit.apply(*target(fresh, start));
        for (int k = 0; k < 3; ++k) {
            const auto kind = static_cast<TFrameKind>(k);
            const bool shows = std::string(edit.what) != "texture" || kind == TFrameKind::Textured;
            V1FrameDrawer f(edited.palette, 320, 200);
            f.camera.SetPosition(start);
            f.camera.SetYaw(10);
            f.camera.SetPitch(350);
            const std::uint64_t expected = f.draw(fresh, kind);
            const std::uint64_t before = f.draw(edited, kind);
            // Each kind gets its own copy of the edit: the brush is taken back through a copy.
            TQBrush saved;
            saved.Assign(*brush);
            edit.apply(*brush);
            const std::uint64_t after = f.draw(edited, kind);
            brush->Assign(saved);
            const std::uint64_t undone = f.draw(edited, kind);
            if (shows) {
                EXPECT_NE(before, after) << edit.what << ", kind " << k << ": the edit is not in view";
            }
            EXPECT_EQ(after, expected) << edit.what << ", kind " << k;
            EXPECT_EQ(undone, before) << edit.what << ", kind " << k;
        }
    }
}
