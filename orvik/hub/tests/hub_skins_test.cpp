// Skin operations of the hub: deleting, moving, grouping, sizes, pictures, the clipboard.
#include <gtest/gtest.h>

#include "orvik/hub/tests/hub_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using hub_test::Events;
using hub_test::THubFixture;
using Names = std::vector<std::string>;

namespace {

// Keeps the clipboard bytes in bmp; an empty bmp reports no bitmap, which is how the clipboard
// test makes both pastes do nothing.
class TMemoryClipboard : public TSkinClipboard {
public:
    bool HasBitmap() override { return !bmp.empty(); }
    std::vector<std::uint8_t> GetBitmap() override { return bmp; }
    void SetBitmap(const std::vector<std::uint8_t>& b) override { bmp = b; }
    std::vector<std::uint8_t> bmp;
};

// gtest calls SetUp after the THubFixture constructor has made a model and attached the recorder;
// the DeleteSkin test also calls it by hand after NewModel to rebuild the four skins for each
// case.
class HubSkins : public ::testing::Test, public THubFixture {
protected:
    // Group 0: a b c, group 1: d; 64 x 32 skins, each filled with its own colour.
    void SetUp() override
    {
        hub.SetSkinClipboard(&clipboard);
        TMDLBitmapList& skins = *model().Skins;
        // The size is set before the skins added after 0 and 1, which gives a, b and c in group 0.
        skins.SetSkinSize(64, 32);
        skins.AddSkinAfter(0);
        skins.AddSkinAfter(1);
        // A skin made by group 0 goes into a new second group as d; RebuildIndex must run before
        // Skins(3) can reach it, and it is then sized by hand.
        skins.NewGroup()->Add(skins.Groups(0)->NewSkin());
        skins.RebuildIndex();
        skins.Skins(3)->SetSize(64, 32);
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            skins.Skins(i)->Name = names[i];
            // Colours 10 to 13 in skin order, so b holds 11, the value the clipboard test expects
            // after pasting b.
            fill(i, std::uint8_t(10 + i));
        }
        model().Properties->GlobalPalette = true;
        // Setup edits are forgotten so each test starts unmodified with an empty log.
        hub.Modified = false;
        recorder.clear();
    }
    void fill(int skin, std::uint8_t colour)
    {
        TWinGBitmap& b = *model().Skins->Skins(skin)->Bitmap;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                b.Rows(y)[x] = colour;
    }
    // Names in the list's overall index order, across all groups.
    Names skinNames()
    {
        Names n;
        for (int i = 0; i < model().Skins->SkinCount; ++i)
            n.push_back(model().Skins->Skins(i)->Name);
        return n;
    }
    // Queues one Yes for the next question the hub asks.
    void yes() { prompts.answers.push_back(plat::PromptAnswer::Yes); }

    TMemoryClipboard clipboard;
};

TEST_F(HubSkins, DeleteSkinMovesTheCurrentSkinFirst)
{
    // current is the skin deleted, left the names remaining and expected the current index after;
    // deleting c at 2 moves the current index to b at 1 and reports CurrentSkin before SkinCount,
    // while deleting a at 0 keeps index 0 with no CurrentSkin, and with the global palette off
    // Palette takes CurrentSkin's place.
    struct Case {
        int current;
        bool global;
        Names left;
        int expected;
        Events events;
    } cases[] = {
        {0, true, {"b", "c", "d"}, 0, {"SkinCount", "Modify"}},
        {2, true, {"a", "b", "d"}, 1, {"CurrentSkin", "SkinCount", "Modify"}},
        {2, false, {"a", "b", "d"}, 1, {"Palette", "SkinCount", "Modify"}},
        {3, true, {"a", "b", "c"}, 2, {"CurrentSkin", "SkinCount", "Modify"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        hub.NewModel();
        SetUp();
        // The palette flag and current index are set before the log is cleared, so only the
        // deletion's events are compared.
        model().Properties->GlobalPalette = c.global;
        hub.CurrentSkinIndex = c.current;
        recorder.clear();
        yes();
        hub.DeleteSkin();
        // The deleted skin's name follows from its index: 3 gives 'd'.
        const std::string name(1, char('a' + c.current));
        EXPECT_EQ(prompts.asked.back().text, "Delete skin '" + name + "'");
        EXPECT_EQ(skinNames(), c.left);
        EXPECT_EQ(hub.CurrentSkinIndex, c.expected);
        EXPECT_EQ(recorder.events(), c.events);
    }
    EXPECT_EQ(model().Skins->GroupCount(), 1); // d's group went with d
}

TEST_F(HubSkins, DeleteSkinGroupAsksByTheGroupsSize)
{
    // Group 0 holds three skins, so the question names the group by its first skin; No changes
    // nothing and sends no event.
    prompts.answers.push_back(plat::PromptAnswer::No);
    hub.DeleteSkinGroup();
    EXPECT_EQ(prompts.asked.back().text, "Delete skingroup 'a'");
    EXPECT_EQ(skinNames(), (Names{"a", "b", "c", "d"}));
    EXPECT_TRUE(recorder.events().empty());

    // d is alone in its group, so the question is about the skin, and the current index drops to c
    // at 2.
    hub.CurrentSkinIndex = 3;
    yes();
    hub.DeleteSkinGroup();
    EXPECT_EQ(prompts.asked.back().text, "Delete skin 'd'");
    EXPECT_EQ(skinNames(), (Names{"a", "b", "c"}));
    EXPECT_EQ(hub.CurrentSkinIndex, 2);
    EXPECT_EQ(recorder.events(), (Events{"CurrentSkin", "SkinCount", "Modify"}));

    // One group left: refused without a question.
    const std::size_t asked = prompts.asked.size();
    hub.DeleteSkinGroup();
    EXPECT_EQ(prompts.asked.size(), asked);
    EXPECT_EQ(model().Skins->SkinCount, 3);
}

TEST_F(HubSkins, DuplicateAndAdd)
{
    hub.CurrentSkinIndex = 1;
    // Two copies of b go right after it as b1 and b2, while the current index stays on b.
    hub.DuplicateSkin(2);
    EXPECT_EQ(skinNames(), (Names{"a", "b", "b1", "b2", "c", "d"}));
    EXPECT_EQ(hub.CurrentSkinIndex, 1);
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify"}));

    recorder.clear();
    hub.CurrentSkinIndex = 5;
    // Copying group 1, which holds only d, adds a third group with d1; Modify comes before
    // SkinCount here, the reverse of DuplicateSkin.
    hub.DuplicateSkinGroup(1);
    EXPECT_EQ(skinNames(), (Names{"a", "b", "b1", "b2", "c", "d", "d1"}));
    EXPECT_EQ(model().Skins->GroupCount(), 3);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "SkinCount"}));

    recorder.clear();
    hub.Modified = false;
    hub.CurrentSkinIndex = 0;
    // AddSkin returns the new index, just after current skin 0, with the list's 64 x 32 size; the
    // count is now 8.
    EXPECT_EQ(hub.AddSkin(), 1);
    EXPECT_EQ(model().Skins->Skins(1)->Width(), 64);
    EXPECT_EQ(hub.CurrentSkinIndex, 0);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify"}));

    // MaxSkins more copies on top of 8 throws EMDLError and adds none.
    EXPECT_THROW(hub.DuplicateSkin(MaxSkins), EMDLError);
    EXPECT_EQ(model().Skins->SkinCount, 8);

    // An editor that never ran NewModel answers AddSkin with -1.
    TMDLEditor idle;
    EXPECT_EQ(idle.AddSkin(), -1);
}

TEST_F(HubSkins, MovingSkinsAndGroups)
{
    // A move onto its own index returns false yet still marks the hub modified and sends Modify.
    EXPECT_FALSE(hub.MoveSkin(2, 2));
    EXPECT_EQ(hub.CurrentSkinIndex, 2);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    // d leaves its group, which goes.
    recorder.clear();
    EXPECT_TRUE(hub.MoveSkin(3, 0));
    EXPECT_EQ(skinNames(), (Names{"d", "a", "b", "c"}));
    EXPECT_EQ(model().Skins->GroupCount(), 1);
    EXPECT_EQ(recorder.events(), (Events{"Modify", "SkinCount"}));

    hub.SplitSkinGroupAtSkin(); // current 0: nothing moves
    EXPECT_EQ(model().Skins->GroupCount(), 1);
    hub.CurrentSkinIndex = 2;
    recorder.clear();
    // With b current at 2, the split leaves d a in group 0 and b c in group 1.
    hub.SplitSkinGroupAtSkin();
    EXPECT_EQ(model().Skins->GroupCount(), 2);
    EXPECT_EQ(model().Skins->Groups(0)->Count(), 2);
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify"}));

    EXPECT_FALSE(hub.MoveSkinGroup(1, 1));
    // Gives b c d a; index 2 had pointed at b, which is now at 0.
    EXPECT_TRUE(hub.MoveSkinGroup(1, 0));
    EXPECT_EQ(skinNames(), (Names{"b", "c", "d", "a"}));
    EXPECT_EQ(hub.CurrentSkinIndex, 0);

    recorder.clear();
    // b joins group 1 with d and a, leaving c alone in group 0; only Modify is sent.
    EXPECT_TRUE(hub.MoveSkinToGroup(0, 1));
    EXPECT_EQ(model().Skins->GroupCount(), 2);
    EXPECT_EQ(hub.CurrentSkinIndex, model().Skins->FirstSkinOfGroup(1));
    EXPECT_EQ(model().Skins->Groups(1)->Count(), 3);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    recorder.clear();
    hub.CurrentSkinIndex = 1;
    // Index 1 lies in group 1, which is appended to group 0.
    hub.AppendSkinGroupToPrevious();
    EXPECT_EQ(model().Skins->GroupCount(), 1);
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify"}));
    EXPECT_FALSE(hub.MoveSkinToGroup(9, 0));
}

TEST_F(HubSkins, NamesIntervalsAndSize)
{
    hub.SetCurrentSkinName("red");
    EXPECT_EQ(hub.GetCurrentSkinName(), "red");
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    recorder.clear();
    hub.Modified = false;
    // Read back with two decimals, so 0.125 returns as 0.13.
    hub.SetCurrentSkinGroupIntervals({"0.5", "1", "0.125"});
    EXPECT_EQ(hub.GetCurrentSkinGroupIntervals(), (Names{"0.50", "1.00", "0.13"}));
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(recorder.events(), Events{"Modify"});
    // A bad line anywhere stores none of the lines, so nothing is marked.
    hub.Modified = false;
    EXPECT_THROW(hub.SetCurrentSkinGroupIntervals({"1", "x"}), EConvertError);
    EXPECT_EQ(hub.GetCurrentSkinGroupIntervals(), (Names{"0.50", "1.00", "0.13"}));
    EXPECT_FALSE(hub.Modified);
    hub.Modified = false;
    EXPECT_THROW(hub.SetCurrentSkinGroupIntervals({"x"}), EConvertError);
    EXPECT_FALSE(hub.Modified);
    // One readable line for group 0, which has three skins, throws EListError instead.
    EXPECT_THROW(hub.SetCurrentSkinGroupIntervals({"1"}), EListError);

    model().SkinVertices->Add(MakeSkinVertex(32, 16, 0));
    // 4000 x 600 is clamped to 3072 wide and, by the T check, 512 high; the vertex at 32, 16 moves
    // to 32 * 3072 / 64 = 1536 and 16 * 512 / 32 = 256.
    hub.SetSkinSize(4000, 600);
    EXPECT_EQ(model().Skins->SkinWidth, MaxSkinWidth);
    EXPECT_EQ(model().Skins->SkinHeight, MaxSkinHeight);
    EXPECT_EQ(model().Skins->Skins(3)->Width(), 3072);
    EXPECT_EQ((*model().SkinVertices)[0].S, 32 * 3072 / 64);
    EXPECT_EQ((*model().SkinVertices)[0].T, 16 * 512 / 32);
    // A zero width throws EMDLError and the clamped width stays.
    EXPECT_THROW(hub.SetSkinSize(0, 10), EMDLError);
    EXPECT_EQ(model().Skins->SkinWidth, 3072);
}

TEST_F(HubSkins, SkinVerticesMoveInsideTheSkin)
{
    TMDLVertexList& sv = *model().SkinVertices;
    struct Case {
        // Each vertex starts at s, t, moves by dx, dy and must land at es, et inside the 64 x 32
        // skin: 3 - 10 stops at 0, 63 + 5 at 63, 30 + 9 at 31.
        int s, t, dx, dy, es, et;
    } cases[] = {{3, 5, -10, 0, 0, 5}, {63, 5, 5, 0, 63, 5}, {10, 30, 2, 9, 12, 31}, {10, 10, -3, -20, 7, 0}};
    for (const Case& c : cases) {
        sv.Clear();
        sv.Add(MakeSkinVertex(c.s, c.t, 0));
        hub.OffsetSkinVertices(c.dx, c.dy);
        EXPECT_EQ(sv[0].S, c.es) << c.s << "," << c.dx;
        EXPECT_EQ(sv[0].T, c.et) << c.t << "," << c.dy;
    }
    sv.Clear();
    sv.Add(MakeSkinVertex(5, 5, 0));
    sv.Add(MakeSkinVertex(5, 5, 0));
    sv[1].Selected = 1;
    // Only the selected second vertex moves; neither offset call sends events or marks the hub
    // modified.
    hub.OffsetSelectedSkinVertices(2, 1);
    EXPECT_EQ(sv[0].S, 5);
    EXPECT_EQ(sv[1].S, 7);
    EXPECT_EQ(sv[1].T, 6);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_FALSE(hub.Modified);
}

TEST_F(HubSkins, ClipboardCarriesAWindowsBitmap)
{
    hub.CurrentSkinIndex = 1;
    hub.CopySkin();
    ASSERT_FALSE(clipboard.bmp.empty());
    EXPECT_TRUE(recorder.events().empty());
    // A second reader agrees on what went out.
    if (testsupport::readerAvailable("identify")) {
        testsupport::TempDir dir;
        testsupport::writeBytes(dir / "clip.bmp", clipboard.bmp);
        std::string out;
        EXPECT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", (dir / "clip.bmp").string()}, &out), 0);
        EXPECT_EQ(out, "64 32");
    }

    hub.CurrentSkinIndex = 3;
    // Pasting over d fills it with b's colour 11.
    hub.PasteSkin(false);
    EXPECT_EQ(model().Skins->Skins(3)->Pixels(5, 5), 11);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    recorder.clear();
    hub.CurrentSkinIndex = 0;
    // The new skin lands at index 1 after current skin 0, and the current index stays 0.
    hub.PasteSkinAsNew(true);
    EXPECT_EQ(model().Skins->SkinCount, 5);
    EXPECT_EQ(model().Skins->Skins(1)->Pixels(0, 0), 11);
    EXPECT_EQ(hub.CurrentSkinIndex, 0);
    // The new skin is an edit of its own, before the picture fills it.
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify", "Modify"}));

    // Cut: copied, then deleted after the question.
    hub.CurrentSkinIndex = 4;
    // The Yes answers the delete question; index 4 is d after the insert above.
    yes();
    hub.CutSkin();
    EXPECT_EQ(model().Skins->SkinCount, 4);

    clipboard.bmp.clear();
    recorder.clear();
    hub.PasteSkin(false);
    hub.PasteSkinAsNew(false);
    EXPECT_EQ(model().Skins->SkinCount, 4);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(HubSkins, PicturesInAndOut)
{
    testsupport::TempDir dir;
    // The picture's size from identify must differ from 64 x 32 for the crop check to show
    // cropping.
    const auto bmp = dir.copyFixture("md2/sydney.bmp");
    std::string size;
    ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", bmp.string()}, &size), 0);

    model().Properties->GlobalPalette = false;
    hub.CurrentSkinIndex = 1;
    // The skin is named after the file name without its extension.
    hub.ImportSkinReplace(bmp.string(), false);
    EXPECT_EQ(hub.GetCurrentSkinName(), "sydney");
    // Unstretched, the larger picture arrives one to one from its top-left corner, cropped to
    // the skin size the list gives.
    TMDLBitmap& skin = *model().Skins->Skins(1);
    ASSERT_EQ(skin.Width(), 64);
    ASSERT_EQ(skin.Height(), 32);
    EXPECT_NE(size, "64 32");
    std::string corner;
    // convert writes the top-left 64 x 32 corner as raw 8-bit RGB, three bytes a pixel, 6144 in
    // all.
    ASSERT_EQ(testsupport::runProgram({"convert", bmp.string() + "[64x32+0+0]", "-depth", "8", "rgb:-"}, &corner), 0);
    ASSERT_EQ(corner.size(), 64u * 32 * 3);
    TWinGPalette& palette = skin.ColorMap().Palette();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // The skin holds palette indices; each is looked up in its palette and split into red,
            // green and blue.
            const std::uint32_t q = palette.Entries(skin.Pixels(x, y));
            const auto* rgb = reinterpret_cast<const std::uint8_t*>(corner.data()) + 3 * (y * 64 + x);
            ASSERT_EQ(std::tuple(int(QuadRed(q)), int(QuadGreen(q)), int(QuadBlue(q))),
                      std::tuple(int(rgb[0]), int(rgb[1]), int(rgb[2])))
                << x << "," << y;
        }
    EXPECT_EQ(recorder.events(), (Events{"Palette", "CurrentSkinName", "Modify"}));

    recorder.clear();
    // Inserted after current skin 1 at index 2; SkinCount and Modify for the new skin come before
    // the three events of a replace.
    hub.ImportSkinInsert(bmp.string(), true);
    EXPECT_EQ(hub.CurrentSkinIndex, 1);
    EXPECT_EQ(model().Skins->Skins(2)->Name, "sydney1"); // skin 1 has the picture's name already
    EXPECT_EQ(recorder.events(), (Events{"SkinCount", "Modify", "Palette", "CurrentSkinName", "Modify"}));

    hub.ExportSkin((dir / "out.bmp").string());
    std::string outSize;
    ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", (dir / "out.bmp").string()}, &outSize), 0);
    EXPECT_EQ(outSize, "64 32");

    // A picture that cannot be read: the name has changed, the error passes on.
    testsupport::writeText(dir / "broken.bmp", "BM");
    EXPECT_THROW(hub.ImportSkinReplace((dir / "broken.bmp").string(), false), Exception);
    EXPECT_EQ(hub.GetCurrentSkinName(), "broken");
}

TEST_F(HubSkins, ReplaceColourAndPaintTheMesh)
{
    fill(0, 7);
    model().Skins->Skins(0)->Bitmap->Rows(3)[4] = 9;
    // Only index 7 becomes 8; the single 9 at column 4, row 3 stays.
    hub.ReplaceSkinColor(7, 8);
    EXPECT_EQ(model().Skins->Skins(0)->Pixels(0, 0), 8);
    EXPECT_EQ(model().Skins->Skins(0)->Pixels(4, 3), 9);
    EXPECT_EQ(recorder.events(), Events{"Modify"});

    addVertices(3);
    TMDLVertexList& sv = *model().SkinVertices;
    // Skin vertices 0 to 2 at (4,2), (40,2) and (4,20) are the triangle's corners on the skin.
    sv.Add(MakeSkinVertex(4, 2, 0));
    sv.Add(MakeSkinVertex(40, 2, 0));
    sv.Add(MakeSkinVertex(4, 20, 0));
    addTriangle(0, 1, 2, 0, 1, 2);
    hub.SetCurrentColor(250);
    hub.PaintTrianglesOnSkin();
    const TMDLBitmap& skin = *model().Skins->Skins(0);
    EXPECT_EQ(skin.Pixels(20, 2), 250); // on the top edge
    EXPECT_EQ(skin.Pixels(4, 10), 250); // on the left edge
    EXPECT_EQ(skin.Pixels(30, 25), 8);  // outside
}

TEST_F(HubSkins, RecalcSkinVerticesWithoutASkinFrame)
{
    addVertices(3);
    // Vertices 1 and 2 leave the x axis, so the three vertices are not on one line.
    frames().Frames(0)->Vertex(1).y = 5;
    frames().Frames(0)->Vertex(2).z = 5;
    for (int i = 0; i < 3; ++i)
        model().SkinVertices->Add(MakeSkinVertex(1, 1, 0));
    addTriangle(0, 1, 2, 0, 1, 2);
    frames().Frames(0)->SetName("stand");
    ASSERT_EQ(model().SkinFrame(), nullptr);

    prompts.answers.push_back(plat::PromptAnswer::No);
    // No leaves the model untouched and sends no event.
    hub.RecalcSkinVertices(true);
    EXPECT_EQ(prompts.asked.back().text, "Cannot locate \"skin\" frame, shall I reconstruct it ?");
    EXPECT_EQ(model().SkinFrame(), nullptr);
    EXPECT_TRUE(recorder.events().empty());

    yes();
    hub.RecalcSkinVertices(true);
    EXPECT_NE(model().SkinFrame(), nullptr);
    EXPECT_TRUE(hub.Modified);
    EXPECT_EQ(model().Skins->SkinWidth, 64); // kept
}

} // namespace
