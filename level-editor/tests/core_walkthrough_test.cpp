// The 3-D views of a large level: fixed frames of each kind are compared with hashes of their
// pixels as the drawing has always made them, and edits between frames show in the next frame.
#include "level-editor/tests/core_support.h"

#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/draw/tests/large_level.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

#include "rastel/rastel.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>


using namespace vantor;

namespace {

struct WalkLevel {
    testsupport::TempDir dir;
    TQPalette palette{testsupport::fixture("palette/palette.lmp").string()};
    TTextureList textures{&palette};
    TQMap map;
    std::vector<TQBrush*> brushes;

    WalkLevel()
    {
        palette.BuildTranslation();
        const largelevel::Level level = largelevel::MakeLevel();
        const std::filesystem::path file = largelevel::WriteLevel(dir.path(), level);
        textures.LoadWad((dir.path() / "large_level.wad").string());
        map.ImportMap(file.string());
        for (int e = 0; e < map.EntityCount(); ++e)
            for (int i = 0; i < map.GetEntity(e)->Brushes().Count(); ++i)
                brushes.push_back(map.GetEntity(e)->Brushes().GetBrush(i));
        // Shading colours come from a sequence the whole program shares: fixed here, so that
        // the frames do not depend on what ran before.
        for (std::size_t i = 0; i < brushes.size(); ++i)
            brushes[i]->SetColour(static_cast<std::int32_t>((i % 14 + 1) * 32));
        // A subtractive brush, a hidden one and a turned one, so that each drawing path is seen.
        brushes[40]->SetNegative(true);
        brushes[41]->SetVisible(false);
        brushes[300]->SetRotation({0, 0, 30});
    }
};

struct FrameDrawer {
    int width, height;
    TFastGraphBuffer buffer;
    TCamera camera;

    FrameDrawer(const TQPalette& palette, int w, int h) : width(w), height(h)
    {
        buffer.SetPalette(&palette);
        buffer.EnsureSize(w + 1, h + 1);
        buffer.CreateBuffer();
        EXPECT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
        camera.SetPerspective(true);
        camera.SetDivisor(2.0);
        camera.SetWidth(w);
        camera.SetHeight(h);
    }
    ~FrameDrawer() { ShutDownSystem(); }

    // FNV-1a over every byte of the picture. The rasteriser starts afresh for every frame: its
    // depths carry a bias that grows from frame to frame between clears, so a frame is only
    // comparable with one drawn at the same place in that cycle.
    std::uint64_t draw(TQMap& map, TFrameKind kind, const TTextureList& textures)
    {
        ShutDownSystem();
        EXPECT_EQ(RastelInitSystem(buffer.GetPixels(), buffer.Width(), buffer.Height()), 1);
        map.DrawFrame(kind, camera, buffer, nullptr, 3, 0, nullptr, &textures);
        std::uint64_t h = 1469598103934665603ull;
        const std::uint8_t* p = buffer.GetPixels();
        for (std::size_t i = 0, n = std::size_t(buffer.Width()) * buffer.Height(); i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }
};

struct ViewCase {
    TVec3 position;
    std::int32_t yaw, pitch;
};

// From the player start turning, from inside other rooms looking up and down, and from high
// above a corner with the whole level in view (most brushes cut by the view's sides).
const ViewCase kViews[] = {
    {{0, 0, 0}, 0, 0},          {{0, 0, 0}, 130, 0},        {{0, 0, 0}, 250, 0},
    {{-900, -1100, 120}, 45, 20}, {{700, 500, 60}, 200, 340}, {{-3000, -3000, 2500}, 45, 35},
    {{2600, -2600, 200}, 135, 0},
};

struct DrawSettingsGuard {
    TDrawSettings saved = DrawSettings();
    DrawSettingsGuard() { DrawSettings() = TDrawSettings{}; }
    ~DrawSettingsGuard() { DrawSettings() = saved; }
};

} // namespace

// Hashes recorded from the drawing as it was before the faces' geometry was kept between
// frames: any pixel that changes fails here.
TEST(WalkThroughFrames, PixelsStayAsTheyWere)
{
    DrawSettingsGuard settings;
    WalkLevel level;
    ASSERT_GE(level.brushes.size(), 1200u);
    TVec3 start;
    level.map.PlayerStartOrigin(start);
    level.map.SetSelectedObject(level.brushes[500]);
    level.map.SetSelectedBrush(level.brushes[500]);

    static const std::uint64_t expected[][3] = {
        {0xace7b61067020a11ull, 0xcd6d0ee657ecd945ull, 0x9174ed5426e184a3ull},
        {0x7771b88e36f6a913ull, 0xb67110666f3c208aull, 0x5852d05da663ff89ull},
        {0xd1851530d11197cdull, 0x08473db975f3e8baull, 0x2e5fc3ab0eb009efull},
        {0x916bd54d7980726dull, 0xc4a4db10b1d25250ull, 0xb989807f3306a57eull},
        {0x407c8fafaa5f43ddull, 0xc0489feab6b9287full, 0xff14386c99e51c37ull},
        {0xcb536fe731c8f8a8ull, 0x6b982a479d978475ull, 0xc4f52818b4bae7d1ull},
        {0x8655357e2aca86c5ull, 0x94346d3d90fb54fcull, 0xc43c92596ba3b953ull},
        {0x3f95c68892135ad9ull, 0x14bda5d75286d0efull, 0xf21b15ee38296f06ull},
        {0x7d13fc3afc3aa38eull, 0xd5e4d2067c3f0eb7ull, 0x2b3594fbbcd55793ull},
        {0x4cd15ed2de261efdull, 0x4d5a2cf15934bd28ull, 0x800d5c8baae913a1ull},
        {0x295d695f57d8f4adull, 0x0414499bcbad6bd2ull, 0x3331c5d00123ed30ull},
        {0xc348ad01a76e8c9aull, 0x42c4af77a6d69881ull, 0x4db211ac141b8210ull},
        {0x637161e080834f9bull, 0x36d665f89286f0bbull, 0xda80c7c927ff2468ull},
        {0xe49399f5f6a82f85ull, 0x99525800b27bc356ull, 0x43339e873f7f788full},
    };
    int row = 0;
    for (auto [w, h] : {std::pair{640, 400}, std::pair{333, 257}}) {
        FrameDrawer frame(level.palette, w, h);
        for (const ViewCase& v : kViews) {
            frame.camera.SetPosition(v.position.x == 0 && v.position.y == 0 ? start : v.position);
            frame.camera.SetYaw(v.yaw);
            frame.camera.SetPitch(v.pitch);
            for (int k = 0; k < 3; ++k) {
                const std::uint64_t got = frame.draw(level.map, static_cast<TFrameKind>(k), level.textures);
                EXPECT_EQ(got, expected[row][k]) << "size " << w << "x" << h << ", view " << row % 7 << ", kind " << k;
            }
            ++row;
        }
    }
}

// Every edit shows in the very next frame of each kind: the frame after the edit equals the
// frame of a level read afresh with the same edit made before its first frame, and the frame
// after the edit is undone equals the one before it.
TEST(WalkThroughFrames, AnEditShowsInTheNextFrame)
{
    DrawSettingsGuard settings;
    struct Saved {
        TVec3 origin, scale, rotation;
        std::vector<std::string> textures;
    };
    struct Edit {
        const char* what;
        void (*apply)(TQBrush&);
        void (*undo)(TQBrush&, const Saved&);
    };
    const Edit edits[] = {
        {"move", [](TQBrush& b) { b.SetOrigin(VectorAdd(b.Origin(), {40, 24, 16})); },
         [](TQBrush& b, const Saved& s) { b.SetOrigin(s.origin); }},
        {"resize", [](TQBrush& b) { b.SetScale({120, 150, 90}); },
         [](TQBrush& b, const Saved& s) { b.SetScale(s.scale); }},
        {"turn", [](TQBrush& b) { b.SetRotation({0, 0, 30}); },
         [](TQBrush& b, const Saved& s) { b.SetRotation(s.rotation); }},
        {"texture", [](TQBrush& b) { b.SetAllTextures("slime_pit"); },
         [](TQBrush& b, const Saved& s) {
             for (int i = 0; i < b.PlaneCount(); ++i)
                 b.GetPlane(i)->SetTexture(s.textures[static_cast<std::size_t>(i)]);
         }},
        {"make subtractive", [](TQBrush& b) { b.SetNegative(true); }, [](TQBrush& b, const Saved&) { b.SetNegative(false); }},
        {"hide", [](TQBrush& b) { b.SetVisible(false); }, [](TQBrush& b, const Saved&) { b.SetVisible(true); }},
    };
    // The brush nearest a point straight ahead of the player start, in the middle of the view.
    auto target = [](WalkLevel& l, const TVec3& start) {
        const TVec3 ahead = VectorAdd(start, {180, 60, 40});
        TQBrush* best = nullptr;
        double bestDistance = 1e30;
        for (TQBrush* b : l.brushes) {
            const double d = VectorLength(VectorSubtract(b->GetAbsoluteOrigin(), ahead));
            if (b->Visible() && !b->Negative() && d < bestDistance) {
                bestDistance = d;
                best = b;
            }
        }
        return best;
    };
    for (const Edit& edit : edits) {
        WalkLevel edited, fresh;
        TVec3 start;
        edited.map.PlayerStartOrigin(start);
        TQBrush* brush = target(edited, start);
        TQBrush* freshBrush = target(fresh, start);
        ASSERT_TRUE(brush && freshBrush);
        Saved saved{brush->Origin(), brush->Scale(), brush->Rotation(), {}};
        for (int i = 0; i < brush->PlaneCount(); ++i)
            saved.textures.push_back(brush->GetPlaneTexture(i));
        edit.apply(*freshBrush);
        for (int k = 0; k < 3; ++k) {
            const auto kind = static_cast<TFrameKind>(k);
            FrameDrawer f(edited.palette, 320, 200);
            f.camera.SetPosition(start);
            f.camera.SetYaw(10);
            f.camera.SetPitch(350);
            const std::uint64_t expected = f.draw(fresh.map, kind, fresh.textures);
            const std::uint64_t before = f.draw(edited.map, kind, edited.textures);
            f.draw(edited.map, kind, edited.textures);
            edit.apply(*brush);
            const std::uint64_t after = f.draw(edited.map, kind, edited.textures);
            edit.undo(*brush, saved);
            const std::uint64_t undone = f.draw(edited.map, kind, edited.textures);
            // A wireframe shows no textures.
            // A new texture shows in the textured frame only, a brush turned subtractive in the
            // shaded and textured ones (its wireframe colour may meet the same palette entry).
            const std::string what = edit.what;
            const bool shows = what == "texture" ? kind == TFrameKind::Textured
                                                 : !(what == "make subtractive" && kind == TFrameKind::Wireframe);
            if (shows) {
                EXPECT_NE(before, after) << edit.what << ", kind " << k << ": the edit is not in view";
            }
            EXPECT_EQ(after, expected) << edit.what << ", kind " << k;
            EXPECT_EQ(undone, before) << edit.what << ", kind " << k;
        }
    }
}
