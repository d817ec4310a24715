// Saving through the hub: the modified mark, Quake skins in the game's palette, the pictures of
// a Quake II model beside other models' pictures, and copies of a skin under names of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>

#include "orvik/foundation/core/Progress.h"
#include "orvik/hub/tests/hub_support.h"
#include "platform/core/strings.h"
#include "testsupport/testsupport.h"

using namespace orvik;
namespace fs = std::filesystem;

namespace {

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 3)) << 24;
}

// Every file under the folder, by its path relative to it.
std::vector<std::string> filesUnder(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(HubSaves, ARefusedSaveKeepsTheMarkAndWritesNothing)
{
    testsupport::TempDir dir;
    const fs::path source = dir.copyFixture("mdl/armor.mdl");
    const struct {
        const char* ext;
        bool clearedBySave;
    } cases[] = {{"mdo", true}, {"mdl", false}, {"md2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        TMDLEditor hub;
        plat::ScriptedPrompts prompts;
        hub.SetPrompts(&prompts);
        hub.ImportByFileName(source.string());
        hub.SetModified(true);
        const auto before = filesUnder(dir.path());
        // A folder that is not there: the file cannot be written.
        const fs::path target = dir / "missing" / (std::string("out.") + c.ext);
        try {
            hub.ExportByFileName(target.string());
            FAIL() << "saved into a missing folder";
        } catch (const EImpExpError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Could not write to file", 0), 0u) << e.what();
        }
        EXPECT_TRUE(hub.Modified);
        EXPECT_EQ(filesUnder(dir.path()), before); // no skin picture either
        EXPECT_TRUE(prompts.asked.empty());

        // The same save where it can be written.
        fs::create_directories(target.parent_path());
        hub.ExportByFileName(target.string());
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(hub.Modified, !c.clearedBySave);
        fs::remove_all(target.parent_path());
    }
}

// The nearest colour of palette.lmp by its own definition: 256 triples, least squared
// distance, the lowest index on a tie.
int nearestInLmp(const std::vector<std::uint8_t>& lmp, int r, int g, int b)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = r - lmp[std::size_t(3 * i)], dg = g - lmp[std::size_t(3 * i + 1)],
                   db = b - lmp[std::size_t(3 * i + 2)];
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

TEST(HubSaves, AQuakeSkinWithItsOwnPaletteIsSavedInTheGamePalette)
{
    testsupport::TempDir dir;
    dir.copyFixture("palette/palette.lmp");
    const auto lmp = testsupport::readBytes(dir / "palette.lmp");
    ASSERT_EQ(lmp.size(), 768u);
    const fs::path mesh = dir.copyFixture("mesh/3ds/test1.3ds");
    TMDLEditor hub;
    hub.ImportByFileName(mesh.string());
    ASSERT_FALSE(hub.Model->Properties->GlobalPalette); // a mesh's skins keep their pictures' palettes
    hub.ImportSkinReplace(testsupport::fixture("md2/sydney.bmp"), true);
    TMDLBitmap& skin = *hub.GetCurrentSkin();
    const int w = skin.Width(), h = skin.Height();

    const fs::path saved = dir / "out.mdl";
    hub.ExportByFileName(saved.string());
    const auto bytes = testsupport::readBytes(saved);
    ASSERT_EQ(u32At(bytes, 48), 1u);
    ASSERT_EQ(int(u32At(bytes, 52)), w);
    ASSERT_EQ(int(u32At(bytes, 56)), h);
    ASSERT_EQ(u32At(bytes, 84), 0u); // one single skin
    ASSERT_GE(bytes.size(), 88u + std::size_t(w) * std::size_t(h));
    // Each saved index is the game colour nearest to the picture's own colour there.
    long error = 0;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t q = skin.ColorMap().Palette().Entries(skin.Pixels(x, y));
            const int r = QuadRed(q), g = QuadGreen(q), b = QuadBlue(q);
            const int index = bytes[88 + std::size_t(y) * std::size_t(w) + std::size_t(x)];
            wrong += index != nearestInLmp(lmp, r, g, b);
            error += std::abs(r - lmp[std::size_t(3 * index)]) + std::abs(g - lmp[std::size_t(3 * index + 1)]) +
                     std::abs(b - lmp[std::size_t(3 * index + 2)]);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(double(error) / (3.0 * 255.0 * w * h), 0.05);

    // Reopened, the skin shows the same game colours.
    TMDLEditor reopened;
    reopened.ImportByFileName(saved.string());
    TMDLBitmap& back = *reopened.GetCurrentSkin();
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            const int index = bytes[88 + std::size_t(y) * std::size_t(w) + std::size_t(x)];
            ASSERT_EQ(back.Pixels(x, y), index);
            const std::uint32_t q = back.ColorMap().Palette().Entries(index);
            EXPECT_EQ(QuadRed(q), lmp[std::size_t(3 * index)]);
        }
}

// Two Quake II models saved into one folder, each with its skin named "skin0".
class HubMd2Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir / "q2";
        fs::create_directories(folder);
        const fs::path source = dir.copyFixture("mdl/armor.mdl");
        for (TMDLEditor* hub : {&first, &second}) {
            hub->SetPrompts(&prompts);
            hub->ImportByFileName(source.string());
        }
        ASSERT_EQ(first.GetCurrentSkin()->Name, "skin0");
        // The second model's skin differs.
        TMDLBitmap& other = *second.GetCurrentSkin();
        for (int y = 0; y < other.Height(); ++y)
            for (int x = 0; x < other.Width(); ++x)
                other.Bitmap->Rows(y)[x] = std::uint8_t(x + y);
        first.ExportByFileName((folder / "first.md2").string());
        firstPicture = testsupport::readBytes(folder / "skin0.pcx");
        prompts.asked.clear();
    }

    // The first model as it reopens.
    std::vector<std::uint8_t> reopenedFirstSkin()
    {
        TMDLEditor hub;
        hub.ImportByFileName((folder / "first.md2").string());
        TMDLBitmap& skin = *hub.GetCurrentSkin();
        return std::vector<std::uint8_t>(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize());
    }
    std::vector<std::uint8_t> skinOf(TMDLEditor& hub)
    {
        TMDLBitmap& skin = *hub.GetCurrentSkin();
        return std::vector<std::uint8_t>(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize());
    }

    testsupport::TempDir dir;
    fs::path folder;
    plat::ScriptedPrompts prompts;
    TMDLEditor first, second;
    std::vector<std::uint8_t> firstPicture;
};

TEST_F(HubMd2Pictures, AnotherModelsPictureIsReplacedOnlyWhenTheUserSaysSo)
{
    const fs::path secondFile = folder / "second.md2";
    second.SetModified(true);

    // Cancel: nothing is written, the mark stays.
    prompts.answers = {plat::PromptAnswer::Cancel};
    EXPECT_THROW(second.ExportByFileName(secondFile.string()), EUserAbort);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].buttons, plat::PromptButtons::YesNoCancel);
    EXPECT_NE(prompts.asked[0].text.find((folder / "skin0.pcx").string()), std::string::npos)
        << prompts.asked[0].text;
    EXPECT_FALSE(fs::exists(secondFile));
    EXPECT_EQ(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
    EXPECT_TRUE(second.Modified);

    // No: the model is saved, the other model's picture kept; saved again, it asks again.
    for (int round = 0; round < 2; ++round) {
        prompts.asked.clear();
        prompts.answers = {plat::PromptAnswer::No};
        second.ExportByFileName(secondFile.string());
        EXPECT_EQ(prompts.asked.size(), 1u);
        EXPECT_TRUE(fs::exists(secondFile));
        EXPECT_EQ(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
    }
    EXPECT_EQ(reopenedFirstSkin(), skinOf(first));

    // Yes replaces it; from then on it is the second model's own.
    prompts.asked.clear();
    prompts.answers = {plat::PromptAnswer::Yes};
    second.ExportByFileName(secondFile.string());
    EXPECT_EQ(prompts.asked.size(), 1u);
    const auto secondPicture = testsupport::readBytes(folder / "skin0.pcx");
    EXPECT_NE(secondPicture, firstPicture);
    prompts.asked.clear();
    second.ExportByFileName(secondFile.string());
    EXPECT_TRUE(prompts.asked.empty());

    // The first model finds its picture changed by another: it asks before taking it back.
    prompts.answers = {plat::PromptAnswer::No};
    first.ExportByFileName((folder / "first.md2").string());
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(testsupport::readBytes(folder / "skin0.pcx"), secondPicture);
}

TEST_F(HubMd2Pictures, AModelReopenedReplacesThePicturesItReadWithoutAsking)
{
    TMDLEditor reopened;
    reopened.SetPrompts(&prompts);
    reopened.ImportByFileName((folder / "first.md2").string());
    TMDLBitmap& skin = *reopened.GetCurrentSkin();
    skin.Bitmap->Rows(0)[0] = std::uint8_t(skin.Bitmap->Rows(0)[0] + 1);
    reopened.ExportByFileName((folder / "first.md2").string());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_NE(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
}

TEST_F(HubMd2Pictures, APictureWrittenForOneFileIsThatFilesNotTheSameModelsUnderAnotherName)
{
    // The first model changed and saved under a new name beside its first file.
    TMDLBitmap& skin = *first.GetCurrentSkin();
    skin.Bitmap->Rows(0)[0] = std::uint8_t(skin.Bitmap->Rows(0)[0] + 1);
    prompts.answers = {plat::PromptAnswer::No};
    first.ExportByFileName((folder / "renamed.md2").string());
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
    // Under its first name it is the model's own picture still.
    prompts.asked.clear();
    first.ExportByFileName((folder / "first.md2").string());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_NE(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
}

TEST_F(HubMd2Pictures, NoQuestionWhenThePictureIsAlreadyAsItWouldBeWrittenOrNoOneToAsk)
{
    // The first model under another name: its picture is there already, the same.
    first.ExportByFileName((folder / "copy.md2").string());
    EXPECT_TRUE(prompts.asked.empty());
    // Without prompts the other model's picture is kept.
    second.SetPrompts(nullptr);
    second.ExportByFileName((folder / "second.md2").string());
    EXPECT_TRUE(fs::exists(folder / "second.md2"));
    EXPECT_EQ(testsupport::readBytes(folder / "skin0.pcx"), firstPicture);
}

class HubSkinCopy : public ::testing::Test, public hub_test::THubFixture {};

TEST_F(HubSkinCopy, ACopyGetsANameOfItsOwnAndTheViewsHearOfIt)
{
    TMDLBitmapList& skins = *model().Skins;
    skins.Skins(0)->Name = "models\\players\\sydney\\sydney.pcx";
    skins.Skins(0)->Bitmap->Rows(0)[1] = 77;
    hub.AddSkin();
    skins.Skins(1)->Name = "models/players/sydney/Sydney1.bmp";
    hub.SetCurrentSkin(0);
    std::string nameWhenCounted;
    recorder.observer.OnSkinCountChange = [&](TMDLObserver*) {
        nameWhenCounted = skins.Skins(1)->Name;
        recorder.events().push_back("SkinCount");
    };
    recorder.clear();
    hub.SetModified(false);
    recorder.clear();

    const int index = hub.AddSkinCopy();
    ASSERT_EQ(index, 1);
    ASSERT_EQ(skins.SkinCount, 3);
    EXPECT_EQ(skins.Skins(1)->Name, "models\\players\\sydney\\sydney2.pcx");
    EXPECT_EQ(nameWhenCounted, skins.Skins(1)->Name);
    EXPECT_EQ(skins.Skins(1)->Pixels(1, 0), 77);
    EXPECT_EQ(skins.Skins(0)->Name, "models\\players\\sydney\\sydney.pcx");
    EXPECT_EQ(hub.CurrentSkinIndex, 1);
    EXPECT_TRUE(hub.Modified);
    const auto& e = recorder.events();
    EXPECT_NE(std::find(e.begin(), e.end(), "SkinCount"), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "CurrentSkinName"), e.end());
}

TEST_F(HubSkinCopy, UniqueNamesFollowTheWayAQuakeTwoModelListsItsPictures)
{
    TMDLBitmapList& skins = *model().Skins;
    skins.Skins(0)->Name = "skin0";
    for (const char* name : {"skin1", "Red.PCX", "sub\\blue.bmp", "a.b\\c"})
        skins.Skins(hub.AddSkin())->Name = name;
    const struct {
        const char* wanted;
        const char* expected;
    } cases[] = {
        {"skin0", "skin2"},               // the number replaced, past the names taken
        {"fresh", "fresh"},               // free names stay
        {"red.bmp", "red1.bmp"},          // any case, whatever the extension
        {"sub/blue.pcx", "sub/blue1.pcx"}, // either slash
        {"a.b\\c", "a.b\\c1"},            // a dot in a folder is no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(hub.UniqueSkinName(c.wanted), c.expected) << c.wanted;
}

// Duplicate Skin and Duplicate Skin Group: every copy gets a name of its own, the views hear
// of the new skins with those names, and a Quake II save keeps one picture per skin.
TEST(HubSkinDuplicate, CopiesGetNamesOfTheirOwnAndEachKeepsItsPictureThroughAQuakeTwoSave)
{
    const struct {
        const char* what;
        bool group;
        std::vector<std::string> names;
    } cases[] = {
        {"skin", false, {"skin0", "skin3", "skin4", "skin1", "skin2"}},
        {"group", true, {"skin0", "skin3", "skin4", "skin1", "skin2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        TMDLEditor hub;
        plat::ScriptedPrompts prompts;
        hub.SetPrompts(&prompts);
        hub.ImportByFileName(testsupport::fixture("mdl/armor.mdl"));
        TMDLBitmapList& skins = *hub.Model->Skins;
        ASSERT_EQ(skins.SkinCount, 3);
        ASSERT_EQ(skins.Skins(2)->Name, "skin2");
        hub_test::TRecorder recorder;
        std::vector<std::string> namesWhenCounted;
        recorder.observer.OnSkinCountChange = [&](TMDLObserver*) {
            for (int i = 0; i < skins.SkinCount; ++i)
                namesWhenCounted.push_back(skins.Skins(i)->Name);
        };
        hub.AddObserver(&recorder.observer);
        hub.SetModified(false);

        if (c.group)
            hub.DuplicateSkinGroup(2);
        else
            hub.DuplicateSkin(2);
        hub.RemoveObserver(&recorder.observer);
        ASSERT_EQ(skins.SkinCount, 5);
        std::vector<std::string> names;
        for (int i = 0; i < skins.SkinCount; ++i)
            names.push_back(skins.Skins(i)->Name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(namesWhenCounted, c.names);
        EXPECT_TRUE(hub.Modified);

        // Each skin painted apart, saved as Quake II and read back.
        std::vector<std::vector<std::uint8_t>> pictures;
        for (int i = 0; i < skins.SkinCount; ++i) {
            TMDLBitmap& skin = *skins.Skins(i);
            skin.Bitmap->Rows(0)[0] = std::uint8_t(10 + i);
            pictures.emplace_back(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize());
        }
        hub.ExportByFileName((dir / "armor.md2").string());
        EXPECT_TRUE(prompts.asked.empty());
        TMDLEditor back;
        back.ImportByFileName((dir / "armor.md2").string());
        ASSERT_EQ(back.Model->Skins->SkinCount, 5);
        for (int i = 0; i < 5; ++i) {
            const TMDLBitmap& skin = *back.Model->Skins->Skins(i);
            EXPECT_EQ(std::vector<std::uint8_t>(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize()),
                      pictures[std::size_t(i)])
                << i;
        }
    }
}

class TSaveTestClipboard : public TSkinClipboard {
public:
    bool HasBitmap() override { return !bmp.empty(); }
    std::vector<std::uint8_t> GetBitmap() override { return bmp; }
    void SetBitmap(const std::vector<std::uint8_t>& b) override { bmp = b; }
    std::vector<std::uint8_t> bmp;
};

// The skin names a Quake II model lists, read from its bytes (count at 20, offset at 44,
// 64-byte fields).
std::vector<std::string> listedMd2Skins(const std::vector<std::uint8_t>& b)
{
    std::vector<std::string> names;
    const std::uint32_t count = u32At(b, 20), at = u32At(b, 44);
    for (std::uint32_t i = 0; i < count && at + 64 * (i + 1) <= b.size(); ++i) {
        const char* p = reinterpret_cast<const char*>(b.data() + at + 64 * i);
        names.emplace_back(p, strnlen(p, 64));
    }
    return names;
}

// New Skin, Paste as new and Import Skin (insert, two pictures of one name from two folders):
// every skin added gets a name of its own, and a Quake II save writes one picture per skin,
// each with that skin's pixels (read back by ImageMagick and by the model reader).
TEST(HubSkinAdd, NewPastedAndInsertedSkinsEachKeepTheirPictureThroughAQuakeTwoSave)
{
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick's convert");
    testsupport::TempDir dir;
    const fs::path source = dir.copyFixture("md2/sydney.md2");
    const fs::path picture = dir.copyFixture("md2/sydney.bmp");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    dir.copyFixture("md2/sydney.bmp", "a/skin.bmp");
    dir.copyFixture("md2/sydney.bmp", "b/skin.bmp");
    TMDLEditor hub;
    plat::ScriptedPrompts prompts;
    hub.SetPrompts(&prompts);
    TSaveTestClipboard clipboard;
    hub.SetSkinClipboard(&clipboard);
    hub.ImportByFileName(source.string());
    hub.ImportSkinReplace(picture.string(), true);

    hub.AddSkin();
    hub.AddSkin();
    hub.CopySkin();
    hub.PasteSkinAsNew(true);
    hub.PasteSkinAsNew(true);
    hub.ImportSkinInsert((dir / "a" / "skin.bmp").string(), true);
    hub.ImportSkinInsert((dir / "b" / "skin.bmp").string(), true);
    TMDLBitmapList& skins = *hub.Model->Skins;
    ASSERT_EQ(skins.SkinCount, 7);
    std::set<std::string> names;
    for (int i = 0; i < skins.SkinCount; ++i)
        EXPECT_TRUE(names.insert(plat::lowerCase(skins.Skins(i)->Name)).second) << skins.Skins(i)->Name;
    EXPECT_TRUE(names.count("new skin"));
    EXPECT_TRUE(names.count("skin"));

    // Each skin painted apart: a stripe of its own colour across its top rows.
    struct Painted {
        std::vector<std::uint8_t> bits;
        std::vector<std::uint32_t> palette;
    };
    std::vector<Painted> painted;
    for (int i = 0; i < skins.SkinCount; ++i) {
        TMDLBitmap& skin = *skins.Skins(i);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < skin.Width(); ++x)
                skin.Bitmap->Rows(y)[x] = std::uint8_t(40 + 16 * i);
        Painted p;
        p.bits.assign(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize());
        for (int c = 0; c < 256; ++c)
            p.palette.push_back(skin.ColorMap().Palette().Entries(c));
        painted.push_back(std::move(p));
    }
    fs::create_directories(dir / "out");
    const fs::path saved = dir / "out" / "sydney.md2";
    hub.ExportByFileName(saved.string());
    EXPECT_TRUE(prompts.asked.empty());

    const std::vector<std::string> listed = listedMd2Skins(testsupport::readBytes(saved));
    ASSERT_EQ(listed.size(), 7u);
    const int width = skins.SkinWidth, height = skins.SkinHeight;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i]);
        std::string rgb;
        ASSERT_EQ(testsupport::runProgram({"convert", (dir / "out" / listed[i]).string(), "-depth", "8", "rgb:-"}, &rgb),
                  0);
        ASSERT_EQ(rgb.size(), std::size_t(3 * width * height));
        const Painted& p = painted[i];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t q = p.palette[skins.Skins(int(i))->Pixels(x, y)];
                const auto* px = reinterpret_cast<const std::uint8_t*>(rgb.data()) + 3 * (y * width + x);
                ASSERT_EQ(std::tuple(int(QuadRed(q)), int(QuadGreen(q)), int(QuadBlue(q))),
                          std::tuple(int(px[0]), int(px[1]), int(px[2])))
                    << x << "," << y;
            }
    }

    TMDLEditor back;
    back.ImportByFileName(saved.string());
    ASSERT_EQ(back.Model->Skins->SkinCount, 7);
    for (int i = 0; i < 7; ++i) {
        const TMDLBitmap& skin = *back.Model->Skins->Skins(i);
        EXPECT_EQ(std::vector<std::uint8_t>(skin.Bitmap->Bits(), skin.Bitmap->Bits() + skin.Bitmap->BitsSize()),
                  painted[std::size_t(i)].bits)
            << i;
    }
}

// Names typed by hand may still meet in one picture: the save is refused and names both
// skins; the same picture listed twice is saved once.
TEST(HubSkinAdd, AQuakeTwoSaveOfTwoSkinsInOnePictureIsRefused)
{
    testsupport::TempDir dir;
    TMDLEditor hub;
    plat::ScriptedPrompts prompts;
    hub.SetPrompts(&prompts);
    hub.ImportByFileName(dir.copyFixture("md2/sydney.md2").string());
    hub.AddSkin();
    TMDLBitmapList& skins = *hub.Model->Skins;
    skins.Skins(0)->Name = "Player/Red.bmp";
    skins.Skins(1)->Name = "player\\red";
    skins.Skins(1)->Bitmap->Rows(0)[0] = std::uint8_t(skins.Skins(0)->Bitmap->Rows(0)[0] + 1);
    hub.SetModified(true);
    fs::create_directories(dir / "out");
    const fs::path saved = dir / "out" / "sydney.md2";
    try {
        hub.ExportByFileName(saved.string());
        FAIL() << "saved";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Skins \"Player\\Red.bmp\" and \"player\\red\" would be saved to one picture "
                               "\"player/red.pcx\"; rename one of them");
    }
    EXPECT_TRUE(filesUnder(dir / "out").empty());
    EXPECT_TRUE(hub.Modified);

    skins.Skins(1)->Bitmap->Rows(0)[0] = skins.Skins(0)->Bitmap->Rows(0)[0];
    hub.ExportByFileName(saved.string());
    EXPECT_EQ(filesUnder(dir / "out"), (std::vector<std::string>{"Player", "Player/Red.pcx", "sydney.md2"}));
}

// Names that are spelled apart but resolve to one file ("./a", "a//b", "a/../a") meet in one
// picture just the same.
TEST(HubSkinAdd, AQuakeTwoSaveOfTwoNamesForOnePathIsRefusedAndTheirPicturesKeptApart)
{
    const struct {
        const char* first;
        const char* second;
        const char* picture;
    } cases[] = {
        {"new skin", "./new skin", "./new skin.pcx"},
        {"skins/red", "skins//red", "skins//red.pcx"},
        {"skins/red", "skins/../skins/Red.bmp", "skins/../skins/Red.pcx"},
        {"./a/b", "a/./B", "a/./B.pcx"},
    };
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick's convert");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        testsupport::TempDir dir;
        TMDLEditor hub;
        plat::ScriptedPrompts prompts;
        hub.SetPrompts(&prompts);
        hub.ImportByFileName(dir.copyFixture("md2/sydney.md2").string());
        hub.AddSkin();
        TMDLBitmapList& skins = *hub.Model->Skins;
        skins.Skins(0)->Name = c.first;
        skins.Skins(1)->Name = c.second;
        for (int x = 0; x < skins.SkinWidth; ++x) {
            skins.Skins(0)->Bitmap->Rows(0)[x] = 40;
            skins.Skins(1)->Bitmap->Rows(0)[x] = 200;
        }
        hub.SetModified(true);
        fs::create_directories(dir / "out");
        const fs::path saved = dir / "out" / "sydney.md2";
        try {
            hub.ExportByFileName(saved.string());
            FAIL() << "saved";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      Format("Skins \"%s\" and \"%s\" would be saved to one picture \"%s\"; rename one of them",
                             {plat::replaceAll(c.first, "/", "\\"), plat::replaceAll(c.second, "/", "\\"), c.picture}));
        }
        EXPECT_TRUE(filesUnder(dir / "out").empty());
        EXPECT_TRUE(hub.Modified);

        // Renamed apart, each picture keeps its own pixels, as another reader sees them.
        skins.Skins(1)->Name = "other";
        hub.ExportByFileName(saved.string());
        const std::vector<std::string> listed = listedMd2Skins(testsupport::readBytes(saved));
        ASSERT_EQ(listed.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            std::string rgb;
            ASSERT_EQ(testsupport::runProgram(
                          {"convert", (dir / "out" / listed[std::size_t(i)]).string(), "-depth", "8", "rgb:-"}, &rgb),
                      0);
            ASSERT_EQ(rgb.size(), std::size_t(3 * skins.SkinWidth * skins.SkinHeight));
            const std::uint32_t q = skins.Skins(i)->ColorMap().Palette().Entries(i == 0 ? 40 : 200);
            for (int x = 0; x < skins.SkinWidth; ++x)
                ASSERT_EQ(std::tuple(int(QuadRed(q)), int(QuadGreen(q)), int(QuadBlue(q))),
                          std::tuple(int(std::uint8_t(rgb[std::size_t(3 * x)])),
                                     int(std::uint8_t(rgb[std::size_t(3 * x + 1)])),
                                     int(std::uint8_t(rgb[std::size_t(3 * x + 2)]))))
                    << i << ": " << x;
        }
    }
}

} // namespace
