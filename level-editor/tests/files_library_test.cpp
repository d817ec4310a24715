// The starter library the build writes beside the programs, read by the editor's own loaders.
#include "level-editor/core/entity.h"
#include "level-editor/core/templates.h"
#include "level-editor/common/vcore/lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace vantor;
namespace fs = std::filesystem;

namespace {

// kBin comes from SUITE_BIN_DIR, and every folder read below is taken relative to it. These tests
// therefore check the library files where the build placed them, not any copy kept with the
// sources.
const fs::path kBin = SUITE_BIN_DIR;

// Loaders report into a template tree. These empty overrides drop every notice, so templates load
// with no view behind them.
struct LibraryView : TTemplateTreeView {
    void TemplatesRebuilt(TQMoveableLoader&) override {}
    void TemplateNodeAdded(TQMoveableLoader&, TTemplateNode&) override {}
};

// Loads one game's entity templates in the constructor. The tree and the root folder are given
// before ReloadTemplates, so the reload reads kBin/folder and reports into the silent view.
struct GameLibrary {
    LibraryView view;
    TEntityLoader loader;
    explicit GameLibrary(const std::string& folder)
    {
        loader.SetTree(&view);
        loader.SetRootDir((kBin / folder).string());
        loader.ReloadTemplates();
    }
    const TEntityTemplate* find(const std::string& name)
    {
        // IndexOfClass gives a negative index for an unknown class, and that becomes nullptr.
        // Callers can then test whether a class is present with one comparison.
        const int i = loader.IndexOfClass(name);
        return i < 0 ? nullptr : &loader.Template(i);
    }
};

} // namespace

// The table pairs each shape name with its expected plane count. A shape the loader cannot find
// fails on the null check before any plane is read.
TEST(StarterLibrary, BrushShapesAreClosedSolidsWithOutwardFaces)
{
    LibraryView view;
    TBrushLoader loader;
    loader.SetTree(&view);
    loader.SetRootDir((kBin / "brush").string());
    const struct {
        const char* name;
        int faces;
    } shapes[] = {{"cube", 6}, {"wedge", 5}, {"column6", 8}, {"column8", 10}, {"stairstep", 6}, {"archpiece", 6}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        TQBrush* brush = loader.TemplateBrush(s.name);
        ASSERT_NE(brush, nullptr);
        EXPECT_FALSE(brush->Negative());
        ASSERT_EQ(brush->PlaneCount(), s.faces);
        // Every corner lies behind or on every face plane: the solid is convex and each plane
        // faces out, as the compilers read them.
        for (int p = 0; p < brush->PlaneCount(); ++p)
            for (int v = 0; v < brush->VertexCount(); ++v)
                EXPECT_NE(brush->GetPlane(p)->PointSide(VertexPosition(brush->GetWorkingVertex(v))), 1)
                    << "face " << p << " vertex " << v;
    }
}

TEST(StarterLibrary, QuakeClassesWithTheGamesSizes)
{
    // Reads the Quake templates from kBin/quake/entity. Every check below looks classes up by name
    // through find.
    GameLibrary quake("quake/entity");
    // One class of every kind a Quake level uses.
    for (const char* name :
         {"worldspawn", "info_player_start", "info_player_deathmatch", "info_player_coop", "info_intermission",
          "info_teleport_destination", "light", "light_torch_small_walltorch", "light_flame_large_yellow",
          "monster_army", "monster_dog", "monster_ogre", "monster_knight", "monster_hell_knight", "monster_wizard",
          "monster_demon1", "monster_shambler", "monster_zombie", "monster_enforcer", "monster_fish",
          "monster_shalrath", "monster_tarbaby", "monster_boss", "monster_oldone", "item_health", "item_armor1",
          "item_armorinv", "item_artifact_super_damage", "item_sigil", "weapon_supershotgun", "weapon_lightning",
          "item_shells", "item_cells", "item_key1", "item_key2", "func_door", "func_door_secret", "func_button",
          "func_plat", "func_train", "func_wall", "trigger_multiple", "trigger_once", "trigger_teleport",
          "trigger_changelevel", "trigger_secret", "path_corner", "ambient_drip", "ambient_suck_wind",
          "misc_explobox", "misc_fireball"})
        EXPECT_NE(quake.find(name), nullptr) << name;

    // Sizes the game's own code gives (player hull, large monster hull, item boxes).
    const struct {
        const char* name;
        TVec3 min, max;
    } boxes[] = {{"info_player_start", {-16, -16, -24}, {16, 16, 32}},
                 {"monster_army", {-16, -16, -24}, {16, 16, 40}},
                 {"monster_shambler", {-32, -32, -24}, {32, 32, 64}},
                 {"item_health", {0, 0, 0}, {32, 32, 56}},
                 {"weapon_rocketlauncher", {-16, -16, 0}, {16, 16, 56}}};
    // Only min x, min z, max y and max z are compared. A missing class stops the rest of its row
    // through ASSERT. weapon_rocketlauncher is checked here even though the presence list above
    // leaves it out.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        const TEntityTemplate* t = quake.find(b.name);
        ASSERT_NE(t, nullptr);
        // A class with a box is a point class, so brush must be false for every row.
        EXPECT_FALSE(t->brush);
        EXPECT_EQ(t->boundMin.x, b.min.x);
        EXPECT_EQ(t->boundMin.z, b.min.z);
        EXPECT_EQ(t->boundMax.y, b.max.y);
        EXPECT_EQ(t->boundMax.z, b.max.z);
    }

    // A brush class has no box; its main keys come as attributes, its flags in the hint.
    const TEntityTemplate* door = quake.find("func_door");
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->brush);
    // A brush class leaves its box unset, so its max x reads 0.
    EXPECT_EQ(door->boundMax.x, 0);
    std::set<std::string> keys;
    for (const TQAttribute& a : door->attributes)
        keys.insert(a.key + "=" + a.value);
    EXPECT_TRUE(keys.count("speed=100") && keys.count("wait=3") && keys.count("spawnflags=0"));
    // The searched text begins with a carriage return, so it only matches a flag line that starts
    // on its own line in the hint, with value 16 and its name.
    EXPECT_NE(door->description.find("\r  16 silver_key"), std::string::npos) << door->description;

    // A new light is lit and takes the template's box.
    TQEntity light;
    // AssignClass gives the new entity the template's default keys, here a light value of 300, and
    // a bounds box.
    quake.loader.AssignClass(light, "light");
    const TQAttribute* brightness = light.FindAttribute("light");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->value, "300");
    ASSERT_NE(light.BoundsBox(), nullptr);
}

TEST(StarterLibrary, QuakeTwoAndHexenTwoHaveWhatAFirstLevelNeeds)
{
    for (const char* folder : {"quake2/entity", "hexen2/entity"}) {
        SCOPED_TRACE(folder);
        // A fresh GameLibrary is built for each folder, so templates from one game cannot satisfy
        // the other's checks.
        GameLibrary game(folder);
        for (const char* name : {"worldspawn", "info_player_start", "light", "func_door", "func_button",
                                 "trigger_multiple", "trigger_once"})
            EXPECT_NE(game.find(name), nullptr) << name;
        int monsters = 0, items = 0;
        for (int i = 0; i < game.loader.TemplateCount(); ++i) {
            const std::string& c = game.loader.Template(i).className;
            // rfind(prefix, 0) == 0 is a starts-with test, and the bools add as 0 or 1. item_,
            // weapon_ and ammo_ classes all count as items.
            monsters += c.rfind("monster_", 0) == 0;
            items += c.rfind("item_", 0) == 0 || c.rfind("weapon_", 0) == 0 || c.rfind("ammo_", 0) == 0;
        }
        EXPECT_GE(monsters, 3);
        EXPECT_GE(items, 3);
    }
    // The group folder is only checked to exist; nothing in it is read.
    EXPECT_TRUE(fs::is_directory(kBin / "group"));
}
