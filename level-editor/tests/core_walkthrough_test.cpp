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
        {0xbda487a20f465ee8ull, 0xfa1b947a7a38a9b2ull, 0xb92f085ea91b2d2dull},
        {0x806f6c2d718aae13ull, 0x295a176718e96e26ull, 0xf127e5a4140a903full},
        {0xb1a346c1eafe911bull, 0x53cb9823ef95f31cull, 0x648bbf58c62bff7bull},
        {0x2c002ebdca2e410aull, 0xcce20412a8c3f1bbull, 0xfe1401f3e4012da9ull},
        {0xc3faa6222d23219dull, 0x3bbfde6de673b5b3ull, 0xa02c0d026de88c20ull},
        {0xb971867237bdb453ull, 0xc77b911132ed4ce4ull, 0x00b789451a96667full},
        {0x23b57e9fcf1ab833ull, 0xf1d5f964c61f6f25ull, 0x4d20d2b2e6f0da32ull},
        {0x3b22d46b171af4c8ull, 0x284d365fdd16689dull, 0x83e05c86d00251bcull},
        {0x00d47770fb1001bbull, 0x7730916287ac6a4aull, 0xe6d27b79ab63224dull},
        {0x4b7594aeb4be13f3ull, 0xf605a4c1b46cb6ddull, 0x15c820cd17ef2159ull},
        {0x866b784072426bb1ull, 0x365a8104529610bdull, 0x969f83812e7b6fe8ull},
        {0xa577d0aa53cd36f7ull, 0x8ae32e51e2b6d5efull, 0xf61015b0a20889c5ull},
        {0x415108cc64c09939ull, 0xd6345c8b03fa842dull, 0x4aeee8de7b26cdd9ull},
        {0x7b9d98e142775c3dull, 0x8188b5aaf8ec155eull, 0x7e0cb72a4416aca4ull},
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
