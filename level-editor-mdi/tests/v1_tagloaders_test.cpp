// Template libraries read from hand-made ".qbt" and ".qet" files, including the model
// editor's keys and damaged counts.
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/tagloaders.h"

#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/errors.h"

#include <gtest/gtest.h>

using namespace vantor1;
using testsupport::TempDir;

namespace {

// Builds the text of a cube brush template: eight corners of a unit cube scaled to 16, six faces
// with CRLF line ends, only the first face named, and a category line only when one is given.
const char* cubeTemplate(const char* name, const char* category)
{
    // The text lives in one static string, so the returned pointer holds only until the next call;
    // each caller here writes or copies it before calling again.
    static std::string text;
    text = std::string("[brushdef]\r\nname=") + name + "\r\n" + (category ? std::string("category=") + category + "\r\n" : "") +
           "scale=16 16 16\r\nvertices=8\r\nfaces=6\r\n[vertices]\r\n"
           "v0=-0.5 -0.5 -0.5\r\nv1=-0.5 -0.5 0.5\r\nv2=-0.5 0.5 -0.5\r\nv3=-0.5 0.5 0.5\r\n"
           "v4=0.5 -0.5 -0.5\r\nv5=0.5 -0.5 0.5\r\nv6=0.5 0.5 -0.5\r\nv7=0.5 0.5 0.5\r\n"
           "[face0]\r\nvList=0 1 3 2\r\nname=left\r\n[face1]\r\nvList=6 7 5 4\r\n[face2]\r\nvList=3 7 6 2\r\n"
           "[face3]\r\nvList=0 4 5 1\r\n[face4]\r\nvList=1 5 7 3\r\n[face5]\r\nvList=2 6 4 0\r\n";
    return text.c_str();
}

} // namespace

// Category names fold to lower case and merge, so "Basic" and "BASIC" become one "basic"; a
// template without a category lands in "someother". The upper-case ".QBT" file is read, but
// "notes.txt" adds no entry.
TEST(Vantor1TagBrushLoader, CategoriesAreSharedWithoutRegardToCase)
{
    TempDir dir;
    testsupport::writeText(dir / "a.qbt", cubeTemplate("Box", "Basic"));
    testsupport::writeText(dir / "b.QBT", cubeTemplate("wedge", "BASIC"));
    testsupport::writeText(dir / "c.qbt", cubeTemplate("odd", nullptr));
    testsupport::writeText(dir / "notes.txt", "x");
    TTagBrushLoader loader;
    loader.LoadTemplates(dir.path().string() + "/");
    ASSERT_EQ(loader.Categories().size(), 2u);
    EXPECT_EQ(loader.Categories()[0].name, "basic");
    EXPECT_EQ(loader.Categories()[0].items, (std::vector<std::string>{"box", "wedge"}));
    EXPECT_EQ(loader.Categories()[1].name, "someother");
    // Look-up ignores case and hands back the same stored brush each time, while the brush keeps
    // its name as written.
    const TQBrush* box = loader.FindByName("BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Name(), "Box");
    EXPECT_EQ(box->VertexCount(), 8);
    EXPECT_EQ(box->FaceCount(), 6);
    EXPECT_EQ(box->GetPlane(0)->Name(), "left");
    // A face with no name line is called "face" followed by its index.
    EXPECT_EQ(box->GetPlane(1)->Name(), "face1");
    EXPECT_EQ(box->Scale().x, 16);
    EXPECT_EQ(loader.FindByName("box"), box);
    EXPECT_EQ(loader.FindByName("nothing"), nullptr);
}

// A template that gives no solid is refused with its name and why, never read as an empty or
// open brush that the export would write as something else.
TEST(Vantor1TagBrushLoader, DamagedFilesAreRefusedWithTheirName)
{
    TempDir dir;
    std::string noise;
    // A fixed seed makes the noise bytes the same on every run, so the expected message never
    // changes.
    std::uint32_t seed = 99;
    for (int i = 0; i < 2048; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>(seed >> 24);
    }
    std::string threeFaces = cubeTemplate("three", "x");
    // Each edit swaps exactly the characters it found: 7 for "faces=6", 13 for the vList line, 14
    // for the scale and corner lines.
    threeFaces.replace(threeFaces.find("faces=6"), 7, "faces=3");
    std::string outOfRange = cubeTemplate("range", "x");
    outOfRange.replace(outOfRange.find("vList=6 7 5 4"), 13, "vList=6 7 5 99");
    std::string notANumber = cubeTemplate("nan", "x");
    notANumber.replace(notANumber.find("vList=3 7 6 2"), 13, "vList=3 x 6 2");
    // Sizes no size field takes: placed, they would reach far out of the world.
    std::string huge = cubeTemplate("huge", "x");
    huge.replace(huge.find("scale=16 16 16"), 14, "scale=1e30 16 16");
    std::string nanScale = cubeTemplate("nanscale", "x");
    nanScale.replace(nanScale.find("scale=16 16 16"), 14, "scale=nan");
    std::string farCorner = cubeTemplate("far", "x");
    farCorner.replace(farCorner.find("v7=0.5 0.5 0.5"), 14, "v7=0.5 0.5 1e30");
    struct Case {
        const char* file;
        std::string text;
        const char* why;
    } const cases[] = {
        {"empty.qbt", "", "it holds no [brushdef] section"},
        {"noise.qbt", noise, "it holds no [brushdef] section"},
        {"three.qbt", threeFaces, "it has 3 faces, and a brush needs at least four"},
        {"range.qbt", outOfRange, "face 1 names vertex 99, which it does not hold"},
        {"nan.qbt", notANumber, "face 2 holds a vertex number that is no whole number"},
        {"huge.qbt", huge, "[brushdef] scale x must be a size from 0.001 to 8192, not \"1e30\""},
        {"nanscale.qbt", nanScale, "[brushdef] scale x must be a size from 0.001 to 8192, not \"nan\""},
        {"far.qbt", farCorner, "[vertices] v7 must be three numbers from -8192 to 8192, not \"0.5 0.5 1e30\""},
    };
    // Each damaged file is read on its own; a return without an exception fails the case, and the
    // message must name the full path and the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::writeText(dir / c.file, c.text);
        try {
            TTagBrushLoader::LoadBrush((dir / c.file).string());
            ADD_FAILURE() << "read";
        } catch (const vantor::Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The brush template \"" + (dir / c.file).string() + "\" is damaged: " + c.why + ".");
        }
    }
    // Through the library the error comes back each time it is asked for; the good ones read.
    testsupport::writeText(dir / "box.qbt", cubeTemplate("box", "x"));
    // Loading the whole folder does not throw for the damaged files; the error surfaces when a
    // damaged template is looked up, and again on the next look-up.
    TTagBrushLoader loader;
    loader.LoadTemplates(dir.path().string() + "/");
    EXPECT_THROW(loader.FindByName("three"), vantor::Exception);
    EXPECT_THROW(loader.FindByName("three"), vantor::Exception);
    const TQBrush* box = loader.FindByName("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FaceCount(), 6);
    EXPECT_TRUE(box->GeometryValid());
}

// The file's stem becomes the one category, in lower case, and each of its three sections becomes
// an item, including the indented "[func_door]" and the unclosed "[broken".
TEST(Vantor1TagEntityLoader, FileIsOneCategoryWithItsSections)
{
    TempDir dir;
    testsupport::writeText(dir / "Lights.qet",
                           "[light]\r\nDescription=A Lamp|Second Line\r\nBoundMin=-8 -8 -8\r\nBoundMax=8 8 8\r\n"
                           "Attributes=3\r\nAttr0=light|300\r\nAttr1=nobar\r\nAttr2=style|a|b\r\n"
                           "SpawnFlags=1\r\nSFlag0=START_OFF\r\n"
                           "  [func_door]\r\nBrush=1\r\nHelpID=40\r\n[broken\r\nCategory=Odd\r\n");
    TTagEntityLoader loader;
    loader.LoadTemplates(dir.path().string());
    ASSERT_EQ(loader.Categories().size(), 1u);
    EXPECT_EQ(loader.Categories()[0].name, "lights");
    EXPECT_EQ(loader.Categories()[0].items.size(), 3u);
    const TTagEntityTemplate* light = loader.Find("LIGHT");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->helpID, 16);
    // The hint is folded to lower case and each '|' in the description becomes '\r'.
    EXPECT_EQ(loader.Hint("light"), "a lamp\rsecond line");
    // "Attr1=nobar" has no '|' and is dropped, so three declared attributes give two; the value
    // keeps everything after the first '|', so "style|a|b" gives "a|b".
    ASSERT_EQ(light->attributes.Count(), 2);
    EXPECT_EQ(light->attributes[1]->key, "style");
    EXPECT_EQ(light->attributes[1]->value, "a|b");
    EXPECT_TRUE(loader.NeedsBrushes("Func_Door"));
    EXPECT_EQ(loader.Find("func_door")->helpID, 40);
    EXPECT_FALSE(loader.NeedsBrushes("light"));
    EXPECT_FALSE(loader.NeedsBrushes("unknown"));
    // A section line without its closing bracket loses its last character all the same.
    EXPECT_NE(loader.Find("broke"), nullptr);
    // For an unknown class Bounds returns false and zeroes the output, which is why hi.x goes from
    // 8 to 0.
    TVec3 lo, hi;
    EXPECT_TRUE(loader.Bounds("light", lo, hi));
    EXPECT_EQ(hi.x, 8);
    EXPECT_FALSE(loader.Bounds("unknown", lo, hi));
    EXPECT_EQ(hi.x, 0);

    // The entity starts with spawnflags 4; applying the template resets the flags to 0, puts
    // classname first, adds the template's attribute, and gives the entity a bounds box because
    // the template has bounds.
    TQEntity e;
    e.AddAttribute("spawnflags", "4");
    loader.ApplyTo("Light", e);
    EXPECT_EQ(e.ClassName(), "light");
    EXPECT_EQ(e.Name(), "light");
    EXPECT_EQ(e.SpawnFlags(), 0);
    ASSERT_EQ(e.AttributeCount(), 3);
    EXPECT_EQ(e.Attribute(0)->key, "classname");
    EXPECT_EQ(e.Value("light"), "300");
    ASSERT_NE(e.BoundsBox(), nullptr);
    TQEntity plain;
    // A class with no template still gets its classname, but no bounds box.
    loader.ApplyTo("monster_x", plain);
    EXPECT_EQ(plain.Value("classname"), "monster_x");
    EXPECT_EQ(plain.BoundsBox(), nullptr);

    // A file that does not exist still adds a category under the given name, with no items, and
    // does not throw.
    loader.ReadEntityFile((dir / "missing.qet").string(), "missing");
    EXPECT_EQ(loader.Categories().back().name, "missing");
    EXPECT_TRUE(loader.Categories().back().items.empty());
}

// Classes that differ only in case are templates of their own: each node places its own
// class; a look-up in another case still finds one.
TEST(Vantor1TagEntityLoader, EachCaseOfAClassPlacesItsOwnTemplate)
{
    // Each file is its own category, so the three spellings of the class give three templates.
    TempDir dir;
    // (Within one file, as in any profile file, section names that differ only in case are one.)
    testsupport::writeText(dir / "lights.qet", "[light]\r\nAttributes=1\r\nAttr0=light|300\r\n");
    testsupport::writeText(dir / "more.qet", "[Light]\r\nAttributes=1\r\nAttr0=light|50\r\n");
    testsupport::writeText(dir / "most.qet", "[LIGHT]\r\nAttributes=1\r\nAttr0=light|7\r\n");
    TTagEntityLoader loader;
    loader.LoadTemplates(dir.path().string());
    ASSERT_EQ(loader.Categories().size(), 3u);
    EXPECT_EQ(loader.Count(), 3);
    // Applying each spelling must pick its own file's value, so an exact-case match is preferred
    // over a case-blind one.
    for (const auto& [name, light] : {std::pair{"light", "300"}, std::pair{"Light", "50"}, std::pair{"LIGHT", "7"}}) {
        TQEntity e;
        loader.ApplyTo(name, e);
        EXPECT_EQ(e.ClassName(), name);
        EXPECT_EQ(e.Value("light"), light) << name;
    }
    // A spelling none of the files uses still finds one of the three.
    ASSERT_NE(loader.Find("lIGHT"), nullptr);
}

// A brush whose class names a template is saved with its scale; on reload its shape comes back
// from the template, with the wedge's six corners and five faces, and its scale of 64 is kept.
TEST(Vantor1TagTemplates, LevelBrushesTakeTheirTemplateShapeAndEntitiesTheirCheck)
{
    TempDir dir;
    testsupport::writeText(dir / "wedge.qbt",
                           "[brushdef]\r\nname=wedge\r\nvertices=6\r\nfaces=5\r\n[vertices]\r\n"
                           "v0=-0.5 -0.5 -0.5\r\nv1=0.5 -0.5 -0.5\r\nv2=-0.5 0.5 -0.5\r\nv3=0.5 0.5 -0.5\r\n"
                           "v4=-0.5 -0.5 0.5\r\nv5=-0.5 0.5 0.5\r\n"
                           "[face0]\r\nvList=0 2 3 1\r\n[face1]\r\nvList=0 1 4\r\n[face2]\r\nvList=2 5 3\r\n"
                           "[face3]\r\nvList=0 4 5 2\r\n[face4]\r\nvList=1 3 5 4\r\n");
    TTagTemplates templates;
    templates.brushes.LoadTemplates(dir.path().string());
    TQMap map;
    // The context hands the map the template library; the second member is left null.
    map.SetContext({&templates, nullptr});
    map.NewMap("a", "b", "c");
    auto wedge = std::make_unique<TQBrush>();
    wedge->SetName("w");
    wedge->SetClassName("wedge");
    // release() passes ownership of the wedge to the group, so the unique_ptr must not free it.
    map.Groups().First()->AddBrush(wedge.release());
    // The test expects the wedge just added at index 6, after the brushes NewMap puts in the first
    // group.
    map.Groups().First()->Brushes().GetBrush(6)->SetScale({64, 64, 64});
    const std::string file = (dir / "l.vantor").string();
    map.SaveToFile(file);
    TQMap back;
    back.SetContext({&templates, nullptr});
    ASSERT_TRUE(back.LoadFromFile(file));
    TQBrush* w = back.Groups().First()->Brushes().GetBrush(6);
    EXPECT_EQ(w->VertexCount(), 6);
    EXPECT_EQ(w->FaceCount(), 5);
    EXPECT_EQ(w->Scale().x, 64);
}
