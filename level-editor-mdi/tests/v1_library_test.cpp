// The starter library beside the programs as Vantor1 reads it: its brush folder and its
// one-file-per-theme entity folder.
#include "level-editor-mdi/v1core/tagloaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace vantor1;
namespace fs = std::filesystem;

// Reads the starter brush and entity template folders found beside the built programs and checks
// what the loaders give. The brush shapes must be exactly the six named, each one found by name
// and none of them negative. The entity classes, lowered, must match the stems of the .qet files
// under quake/entity one for one, and there must be more than 80 of them. The player start's
// bounds run from -24 to 32 in z. func_door and trigger_changelevel need brushes, while
// monster_ogre does not. Each folder is passed with a trailing slash.
TEST(Vantor1StarterLibrary, BrushesAndQuakeClassesAreRead)
{
    const fs::path bin = SUITE_BIN_DIR;
    TTagBrushLoader brushes;
    brushes.LoadTemplates((bin / "brush").string() + "/");
    std::set<std::string> shapes;
    for (const TTemplateCategory& c : brushes.Categories())
        shapes.insert(c.items.begin(), c.items.end());
    EXPECT_EQ(shapes, (std::set<std::string>{"archpiece", "column6", "column8", "cube", "stairstep", "wedge"}));
    for (const std::string& name : shapes) {
        const TQBrush* brush = brushes.FindByName(name);
        ASSERT_NE(brush, nullptr) << name;
        EXPECT_FALSE(brush->Negative()) << name;
    }

    TTagEntityLoader entities;
    entities.LoadTemplates((bin / "entity").string() + "/");
    // The same classes as Vantor's Quake folder, which holds one file per class.
    std::set<std::string> classes, files;
    for (const TTemplateCategory& c : entities.Categories())
        for (const std::string& name : c.items)
            classes.insert(name);
    for (const auto& e : fs::recursive_directory_iterator(bin / "quake/entity"))
        if (e.path().extension() == ".qet")
            files.insert(e.path().stem().string());
    std::set<std::string> lowered;
    for (std::string c : classes) {
        for (char& ch : c)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lowered.insert(c);
    }
    EXPECT_EQ(lowered, files);
    EXPECT_GT(classes.size(), 80u);

    TVec3 lo, hi;
    ASSERT_TRUE(entities.Bounds("info_player_start", lo, hi));
    EXPECT_EQ(lo.z, -24);
    EXPECT_EQ(hi.z, 32);
    EXPECT_TRUE(entities.NeedsBrushes("func_door"));
    EXPECT_TRUE(entities.NeedsBrushes("trigger_changelevel"));
    EXPECT_FALSE(entities.NeedsBrushes("monster_ogre"));
}
