// Skins, skin groups, the skin list and the skin-vertex and triangle records.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "orvik/colour/BmpFiler.h"
#include "orvik/model/Mdl.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// Holds the skin fill colour at c for the guard's scope. The constructor first lets the mode-0
// call fill old, then sets c through mode 1. The destructor sets old back through mode 1, so later
// tests see the colour as it was.
struct FillColor {
    explicit FillColor(std::uint8_t c)
    {
        TMDLBitmap::AccessFillColor(0, old);
        TMDLBitmap::AccessFillColor(1, c);
    }
    ~FillColor() { TMDLBitmap::AccessFillColor(1, old); }
    std::uint8_t old = 0;
};

// Summed in 64 bits so the counters of a large skin cannot wrap the total.
std::uint64_t usageSum(const TMDLBitmap& b)
{
    return std::accumulate(b.ColorUsage.begin(), b.ColorUsage.end(), std::uint64_t(0));
}

// Every count equals a fresh count of the pixel bytes.
void expectUsageConsistent(TMDLBitmap& b)
{
    // The copy is taken before the recount, so the comparison shows whether the incremental
    // counting of the method under test matched a full recount.
    const auto kept = b.ColorUsage;
    b.CountColorUsage();
    EXPECT_EQ(kept, b.ColorUsage);
    // The total equals BitsSize rather than width times height because the padding bytes at the
    // end of each row are counted too.
    EXPECT_EQ(usageSum(b), std::uint64_t(b.Bitmap->BitsSize()));
}

// Writes x + 16 * y, truncated to a byte, into the visible columns only; on a 16×16 skin each
// index 0..255 then appears once, e.g. 17 only at (1,1) and 5 only at (5,0). The recount is needed
// because writes through Rows bypass ColorUsage.
void fillPattern(TMDLBitmap& b)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.Bitmap->Rows(y)[x] = std::uint8_t(x + 16 * y);
    b.CountColorUsage();
}

} // namespace

TEST(ModelSkin, SetSizeClampsAndFillsWithTheFillColourCountingPadding)
{
    TMDL model;
    TMDLBitmap skin(&model);
    // Sizes below the minimum are raised: a 1×0 request gives 2×1.
    skin.SetSize(1, 0);
    EXPECT_EQ(skin.Width(), 2);
    EXPECT_EQ(skin.Height(), 1);

    // The guard must exist before SetSize so the new pixels take colour 7.
    FillColor fill(7);
    // Five columns pad to 8 bytes, so 3 rows give 24 bytes, and every one of them, padding
    // included, is counted under colour 7.
    skin.SetSize(5, 3); // rows padded to 8 bytes
    EXPECT_EQ(skin.Bitmap->BitsSize(), 24);
    EXPECT_EQ(skin.ColorUsage[7], 24u);
    EXPECT_EQ(usageSum(skin), 24u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(skin.Pixels(x, y), 7);
    EXPECT_FLOAT_EQ(skin.Interval, 0.1f);
    EXPECT_EQ(skin.PenSize, 6);
}

TEST(ModelSkin, PaintDotCoversThePenSquareClippedToTheSkin)
{
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(16, 16);
    // x0..y1 follow d = pen - 1 and h = d / 2: the square runs from x - h to x - h + d, so pen 4
    // at 8 covers 7..10, and pens 1 and 0 cover only the point.
    struct Case {
        int pen, x, y;
        int x0, y0, x1, y1; // painted rectangle, inclusive
    } cases[] = {
        {6, 0, 0, 0, 0, 3, 3},    // d = 5, h = 2: -2..3, clipped
        {1, 5, 5, 5, 5, 5, 5},    // one pixel
        {0, 5, 5, 5, 5, 5, 5},    // no positive size: one pixel
        {4, 8, 8, 7, 7, 10, 10},  // d = 3, h = 1: 7..10
        {6, 15, 15, 13, 13, 15, 15},
    };
    // Each case resizes first so no earlier dot remains; the expected 0 outside the square relies
    // on the default fill colour, since no FillColor guard is active here.
    for (const Case& c : cases) {
        skin.SetSize(16, 16);
        skin.PenSize = c.pen;
        // The last case mirrors the first: pen 6 at 15 spans 13..18, clipped to 13..15.
        skin.PaintDot(c.x, c.y, 9);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                EXPECT_EQ(skin.Pixels(x, y), inside ? 9 : 0) << "pen " << c.pen << " at " << x << "," << y;
            }
        // The count equals the clipped area, so pixels falling outside the skin were not counted.
        EXPECT_EQ(skin.ColorUsage[9], std::uint32_t((c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1)));
        expectUsageConsistent(skin);
    }
}

TEST(ModelSkin, LineToJoinsOnlyPointsCloserThanTheStrokeGap)
{
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(64, 64);
    skin.PenSize = 1;
    skin.PaintColor = 3;
    // The stroke gap is compared with the distance between the pen and the new point; 25 exceeds
    // 20, so no line is drawn.
    skin.MaxStrokeGap = 20;
    skin.MoveTo(0, 0);
    skin.LineTo(25, 0); // too far: a dot only
    // Two pixels: the dot MoveTo painted at (0,0) and the dot at the end point, with nothing
    // between them at (12,0).
    EXPECT_EQ(skin.ColorUsage[3], 2u);
    EXPECT_EQ(skin.Pixels(25, 0), 3);
    EXPECT_EQ(skin.Pixels(12, 0), 0);

    // x-major line: one pixel per column, y rounded half to even.
    skin.SetSize(64, 64);
    skin.MoveTo(10, 10);
    // dx 4 exceeds dy 2, so y advances 2 / 4 = 0.5 per column; the halves 10.5 and 11.5 round to
    // 10 and 12, the even neighbours.
    skin.LineTo(14, 12); // f: 10, 10.5, 11, 11.5, 12
    const int expectY[] = {10, 10, 11, 12, 12};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(skin.Pixels(10 + i, expectY[i]), 3) << i;
    // Five pixels, the start pixel painted by MoveTo included, so no column is painted twice.
    EXPECT_EQ(skin.ColorUsage[3], 5u);
    EXPECT_EQ(skin.PenX, 14);
    EXPECT_EQ(skin.PenY, 12);

    // y-major, drawn upwards.
    skin.SetSize(64, 64);
    // dy 5 exceeds dx 0, so one pixel is drawn per row, from 20 down to 15, six in all.
    skin.MoveTo(5, 20);
    skin.LineTo(5, 15);
    for (int y = 15; y <= 20; ++y)
        EXPECT_EQ(skin.Pixels(5, y), 3);
    EXPECT_EQ(skin.ColorUsage[3], 6u);
    expectUsageConsistent(skin);
}

TEST(ModelSkin, FloodFillFillsTheConnectedRegionOnly)
{
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(8, 8);
    // A wall of colour 1 in column 3 splits the skin.
    for (int y = 0; y < 8; ++y)
        skin.Bitmap->Rows(y)[3] = 1;
    skin.CountColorUsage();
    // Columns 4..7 also hold colour 0, the start colour, but stay 0 because the wall separates
    // them from (0,0).
    skin.FloodFill(0, 0, 5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(skin.Pixels(x, y), x < 3 ? 5 : x == 3 ? 1 : 0);
    expectUsageConsistent(skin);

    const auto before = skin.ColorUsage;
    // Filling with the colour already there must change no count, which would not hold if the
    // pixels were counted as repainted.
    skin.FloodFill(1, 1, 5); // already that colour
    EXPECT_EQ(before, skin.ColorUsage);

    // A large skin fills without deep recursion.
    skin.SetSize(1024, 512);
    skin.FloodFill(500, 300, 2);
    // Every byte is expected, padding too; 1024 is already a multiple of the row padding seen
    // above.
    EXPECT_EQ(skin.ColorUsage[2], 1024u * 512u);
}

TEST(ModelSkin, MergeSkinPutsFrontHalvesLeftAndBackHalvesRight)
{
    TMDL model;
    TMDLBitmap a(&model), b(&model);
    a.SetSize(10, 4);
    b.SetSize(10, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            a.Bitmap->Rows(y)[x] = std::uint8_t(x);
            b.Bitmap->Rows(y)[x] = std::uint8_t(100 + x);
        }
    // Each 10-wide skin is split at 5: a's left half goes to 0..4, b's left half to 5..9, a's
    // right half to 10..14 and b's right half to 15..19. So x 12 reads a's 7, and x 17 reads b's
    // 107.
    a.MergeSkin(b);
    ASSERT_EQ(a.Width(), 20);
    ASSERT_EQ(a.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) {
            const int expected = x < 5 ? x : x < 10 ? 100 + (x - 5) : x < 15 ? x - 5 : 100 + (x - 10);
            EXPECT_EQ(a.Pixels(x, y), expected) << x << "," << y;
        }
    expectUsageConsistent(a);

    // The taller of the two sets the height; the shorter one's missing rows keep the fill colour.
    TMDLBitmap c(&model), d(&model);
    c.SetSize(4, 2);
    d.SetSize(6, 5);
    // Widths add, 4 + 6 = 10, and the height is the larger one, 5.
    c.MergeSkin(d);
    EXPECT_EQ(c.Width(), 10);
    EXPECT_EQ(c.Height(), 5);
}

TEST(ModelSkin, ReplaceColorAndReplaceColorsKeepCountsCurrent)
{
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(16, 16);
    fillPattern(skin);
    // The pattern places 17 only at (1,1), so exactly one pixel changes and its count must move to
    // 200.
    skin.ReplaceColor(17, 200);
    EXPECT_EQ(skin.ColorUsage[17], 0u);
    EXPECT_EQ(skin.Pixels(1, 1), 200);
    expectUsageConsistent(skin);

    // Every pixel of a removed index takes the nearest colour among those kept.
    std::bitset<256> set;
    // Indices 5 and 6 sit at (5,0) and (6,0) in the pattern.
    set[5] = set[6] = true;
    skin.ReplaceColors(set);
    EXPECT_EQ(skin.ColorUsage[5], 0u);
    EXPECT_EQ(skin.ColorUsage[6], 0u);
    TWinGPalette& pal = skin.ColorMap().Palette();
    const int nowAt5 = skin.Pixels(5, 0);
    EXPECT_FALSE(set[std::size_t(nowAt5)]);
    // Squared RGB distance between two palette entries, the measure the nearest-colour check uses.
    auto dist = [&](int i, int j) {
        const std::uint32_t a = pal.Entries(i), b = pal.Entries(j);
        const int dr = QuadRed(a) - QuadRed(b), dg = QuadGreen(a) - QuadGreen(b), db = QuadBlue(a) - QuadBlue(b);
        return dr * dr + dg * dg + db * db;
    };
    // Every kept index must be no nearer than the chosen one. Equal distances pass, so the test
    // does not fix which of several equally near colours wins.
    for (int k = 0; k < 256; ++k) {
        if (!set[std::size_t(k)]) {
            EXPECT_LE(dist(5, nowAt5), dist(5, k));
        }
    }
    EXPECT_EQ(skin.Pixels(7, 0), 7); // indices outside the set stay
    expectUsageConsistent(skin);
}

TEST(ModelSkin, PixelStreamsRoundTripAndRefuseShortData)
{
    TMDL model;
    TMDLBitmap skin(&model), copy(&model);
    skin.SetSize(6, 3);
    fillPattern(skin);
    TMemoryStream mem;
    skin.SaveToStream(mem);
    // The stream holds exactly the pixel bytes, row padding included, with no header.
    EXPECT_EQ(mem.GetSize(), skin.Bitmap->BitsSize());
    copy.SetSize(6, 3);
    // The position is set off the start to show that loading reads from the beginning regardless.
    mem.SetPosition(5); // read from the start whatever the position
    copy.LoadFromStream(mem);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(copy.Pixels(x, y), skin.Pixels(x, y));
    expectUsageConsistent(copy);

    // Five bytes are fewer than the 24 of a 6×3 skin, whose rows pad to 8 bytes.
    TMemoryStream shortData(std::vector<std::uint8_t>(5, 9));
    copy.SetSize(6, 3);
    EXPECT_THROW(copy.LoadFromStream(shortData), EMDLError);
    // After the failed load every byte is still the fill colour 0, so no partial data reached the
    // pixels or the counts.
    EXPECT_EQ(copy.ColorUsage[0], std::uint32_t(copy.Bitmap->BitsSize())); // untouched
}

TEST(ModelSkin, SkinFilesRoundTripAndAreReadableByAnotherReader)
{
    testsupport::TempDir dir;
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(20, 10);
    fillPattern(skin);
    const std::string bmp = (dir / "skin.bmp").string();
    skin.SaveToFile(bmp);

    TMDLBitmap back(&model);
    back.SetSize(20, 10);
    back.LoadFromFile(bmp, false);
    ASSERT_EQ(back.Width(), 20);
    ASSERT_EQ(back.Height(), 10);
    // Colours survive; an index whose colour repeats earlier in the palette (the Quake
    // palette's 48 is black like 0) may come back as the earlier index.
    TWinGPalette& pa = skin.ColorMap().Palette();
    TWinGPalette& pb = back.ColorMap().Palette();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pb.Entries(back.Pixels(x, y)), pa.Entries(skin.Pixels(x, y))) << x << "," << y;
    expectUsageConsistent(back);
    EXPECT_EQ(back.OwnColorMap().FullbrightCount, 1);

    // The external reader is optional; when it is absent, only the in-process checks run. Its
    // format string prints width and height separated by a space.
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", bmp}, &out), 0);
        EXPECT_EQ(out, "20 10");
    }

    // Without stretching the skin keeps its size too: the picture arrives one to one from
    // its top-left corner, cropped, and a smaller picture leaves the rest as it was.
    TMDLBitmap cropped(&model);
    cropped.SetSize(6, 4);
    // The 20×10 picture is loaded into a 6×4 skin without stretching, so only its top-left 6×4
    // corner arrives.
    cropped.LoadFromFile(bmp, false);
    ASSERT_EQ(cropped.Width(), 6);
    ASSERT_EQ(cropped.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(cropped.ColorMap().Palette().Entries(cropped.Pixels(x, y)), pa.Entries(skin.Pixels(x, y)))
                << x << "," << y;
    expectUsageConsistent(cropped);
    TMDLBitmap larger(&model);
    larger.SetSize(30, 12);
    larger.LoadFromFile(bmp, false);
    ASSERT_EQ(larger.Width(), 30);
    ASSERT_EQ(larger.Height(), 12);
    // (19,9) is the picture's last pixel, which must land at the same place in the 30×12 skin.
    EXPECT_EQ(larger.ColorMap().Palette().Entries(larger.Pixels(19, 9)), pa.Entries(skin.Pixels(19, 9)));

    // Stretching keeps the skin's size.
    TMDLBitmap stretched(&model);
    stretched.SetSize(40, 20);
    stretched.LoadFromFile(bmp, true);
    EXPECT_EQ(stretched.Width(), 40);
    EXPECT_EQ(stretched.Height(), 20);
    // With stretching, the 20×10 picture fills 40×20, so the top-left pixel still comes from the
    // picture's top-left pixel.
    EXPECT_EQ(stretched.Pixels(0, 0), skin.Pixels(0, 0));

    // A damaged file is refused and leaves the skin consistent.
    testsupport::writeBytes(dir / "bad.bmp", {'B', 'M', 1, 2, 3});
    EXPECT_ANY_THROW(back.LoadFromFile((dir / "bad.bmp").string(), false));
    expectUsageConsistent(back);
}

TEST(ModelSkin, BitmapStreamsCarryTheSkinAsAWindowsBitmap)
{
    testsupport::TempDir dir;
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(9, 5);
    fillPattern(skin);
    TMemoryStream bmp;
    skin.SaveToBMPStream(bmp);
    // 54 bytes is the size of the Windows bitmap file header plus its 40-byte info header, so any
    // larger stream carries more than headers.
    ASSERT_GT(bmp.GetSize(), 54);
    EXPECT_EQ(bmp.Data()[0], 'B');
    EXPECT_EQ(bmp.Data()[1], 'M');
    testsupport::writeBytes(dir / "clip.bmp", bmp.Data());
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", (dir / "clip.bmp").string()}, &out), 0);
        EXPECT_EQ(out, "9 5");
    }
    TMDLBitmap back(&model);
    back.SetSize(9, 5);
    bmp.SetPosition(0);
    // false means no stretching; the skin was already sized to the picture, so the size stays 9×5.
    back.LoadFromBMPStream(bmp, false);
    EXPECT_EQ(back.Width(), 9);
    EXPECT_EQ(back.Height(), 5);
    EXPECT_EQ(back.Pixels(8, 4), skin.Pixels(8, 4));
    expectUsageConsistent(back);
}

TEST(ModelSkin, CopyToTakesNameIntervalSizeAndPixels)
{
    TMDL model;
    TMDLBitmap a(&model), b(&model);
    a.SetSize(8, 4);
    fillPattern(a);
    a.Name = "front";
    a.Interval = 0.25f;
    // b was never sized, so its size, pixels and counts can only come from a.
    a.CopyTo(b);
    EXPECT_EQ(b.Name, "front");
    EXPECT_FLOAT_EQ(b.Interval, 0.25f);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Pixels(7, 3), a.Pixels(7, 3));
    EXPECT_EQ(a.ColorUsage, b.ColorUsage);
}

TEST(ModelSkin, ResizeStretchesThePicture)
{
    TMDL model;
    TMDLBitmap skin(&model);
    skin.SetSize(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            skin.Bitmap->Rows(y)[x] = std::uint8_t(10 * y + x);
    // Doubling both sides repeats each source pixel as a 2×2 block: (5,3) takes source (2,1),
    // which holds 12.
    skin.Resize(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(skin.Pixels(x, y), 10 * (y / 2) + x / 2);
    expectUsageConsistent(skin);
}

TEST(ModelSkin, PaintTrianglesOnSkinDrawsOutlinesWithBackTrianglesShifted)
{
    TMDL model;
    // Half of this width, 20, is the shift applied to back triangles.
    model.Skins->SkinWidth = 40;
    TMDLBitmap skin(&model);
    skin.SetSize(40, 20);
    skin.PaintColor = 48; // black in the Quake palette, like index 0: the index itself is painted
    model.SkinVertices->Add(MakeSkinVertex(2, 2, 1));
    model.SkinVertices->Add(MakeSkinVertex(10, 2, 0));
    model.SkinVertices->Add(MakeSkinVertex(2, 10, 1));
    TMDLTriangle t;
    // Corners (2,2), (10,2) and (2,10); only the first and third are marked as on the seam.
    t.SkinVertices[0] = 0, t.SkinVertices[1] = 1, t.SkinVertices[2] = 2;
    model.Triangles->Add(t);
    // The same corners again, now flagged as a back triangle. Its on-seam corners move right by
    // half the skin width, while (10,2) stays, giving (22,2), (10,2) and (22,10).
    t.BackSkin = 1;
    model.Triangles->Add(t);
    skin.PaintTrianglesOnSkin();
    EXPECT_EQ(skin.Pixels(2, 2), 48);
    EXPECT_EQ(skin.Pixels(6, 2), 48);  // top edge
    EXPECT_EQ(skin.Pixels(2, 6), 48);  // left edge
    EXPECT_EQ(skin.Pixels(22, 2), 48); // on-seam corners of the back triangle moved by 20
    EXPECT_EQ(skin.Pixels(22, 10), 48);
    // (5,5) lies inside the front outline, since 5 + 5 is less than the 12 of the hypotenuse x + y
    // = 12, so only outlines are drawn.
    EXPECT_EQ(skin.Pixels(5, 5), 0); // inside stays
    expectUsageConsistent(skin);
}

// ---- groups and the list

namespace {
// Names the skins s0, s1, ... in flat order.
void nameSkins(TMDLBitmapList& list)
{
    for (int i = 0; i < list.SkinCount; ++i)
        list.Skins(i)->Name = std::string(1, 's') + char('0' + i);
}

// Groups are joined by "|" and the skins within a group by ",", e.g. "s0,s1,s2|s3|s4,s5".
std::string layout(const TMDLBitmapList& list)
{
    std::string s;
    for (int g = 0; g < list.GroupCount(); ++g) {
        s += g ? "|" : "";
        for (int k = 0; k < list.Groups(g)->Count(); ++k) {
            if (k)
                s += ',';
            s += list.Groups(g)->Bitmaps(k)->Name;
        }
    }
    return s;
}

// Three groups: s0,s1,s2 | s3 | s4,s5.
void threeGroups(TMDLBitmapList& list)
{
    // Group 1 is never resized yet ends up holding one skin, so it keeps the single skin it starts
    // with.
    list.SetGroupCount(3);
    list.Groups(0)->SetCount(3);
    list.Groups(2)->SetCount(2);
    // Rebuilt after the group sizes change so SkinCount and the flat index cover all six skins
    // before they are named.
    list.RebuildIndex();
    nameSkins(list);
}
} // namespace

TEST(ModelSkinList, ResetEnsureSkinAndTheFlatIndex)
{
    TMDL model;
    TMDLBitmapList& list = *model.Skins;
    EXPECT_EQ(list.SkinCount, 0);
    EXPECT_EQ(list.SkinWidth, 2);
    EXPECT_EQ(list.SkinHeight, 1);
    list.SkinWidth = 32;
    list.SkinHeight = 16;
    // The list starts empty, so one skin is created at the list's 32×16 size; the second call
    // finds a skin and adds none.
    list.EnsureSkin();
    ASSERT_EQ(list.SkinCount, 1);
    EXPECT_EQ(list.Skins(0)->Width(), 32);
    list.EnsureSkin();
    EXPECT_EQ(list.SkinCount, 1);

    TMDLBitmapList other(&model);
    threeGroups(other);
    EXPECT_EQ(other.SkinCount, 6);
    EXPECT_EQ(other.GroupOfSkin(4), 2);
    EXPECT_EQ(other.IndexOfSkin(other.Skins(3)), 3);
    // A skin belonging to another list is not found and gives -1.
    EXPECT_EQ(other.IndexOfSkin(list.Skins(0)), -1);
    EXPECT_EQ(other.FirstSkinOfGroup(1), 3);
    // A group index past the end gives the first skin of the last group, 4, rather than failing.
    EXPECT_EQ(other.FirstSkinOfGroup(9), 4);
    // Group 0 holds three skins and counts as animated; group 1 holds one and does not.
    EXPECT_TRUE(other.Groups(0)->IsAnimated());
    EXPECT_FALSE(other.Groups(1)->IsAnimated());
    EXPECT_EQ(other.Groups(1)->Bitmaps(0)->Name, "s3");
}

TEST(ModelSkinList, StructuralOperations)
{
    TMDL model;
    // Each case runs on a fresh three-group list. A MoveSkin destination counts in flat order
    // after removal: moving s0 to 4 gives s1,s2,s3,s4,s0,s5. A MoveGroup destination past the end
    // goes to the end, MoveSkinToGroup makes the skin the group's first, DuplicateSkin(3, 2) adds
    // two copies and DuplicateGroup adds one.
    struct Case {
        const char* what;
        std::function<bool(TMDLBitmapList&)> op;
        const char* expected;
        bool result;
    } cases[] = {
        {"delete last skin of a group drops the group", [](TMDLBitmapList& l) { l.DeleteSkin(3); return true; },
         "s0,s1,s2|s4,s5", true},
        {"delete group", [](TMDLBitmapList& l) { l.DeleteGroup(0); return true; }, "s3|s4,s5", true},
        {"move skin forward", [](TMDLBitmapList& l) { return l.MoveSkin(0, 4); }, "s1,s2|s3|s4,s0,s5", true},
        {"move skin back", [](TMDLBitmapList& l) { return l.MoveSkin(5, 1); }, "s0,s5,s1,s2|s3|s4", true},
        {"move skin to itself", [](TMDLBitmapList& l) { return l.MoveSkin(2, 2); }, "s0,s1,s2|s3|s4,s5", false},
        {"move group to the end", [](TMDLBitmapList& l) { return l.MoveGroup(0, 5); }, "s3|s4,s5|s0,s1,s2", true},
        {"move group forward", [](TMDLBitmapList& l) { return l.MoveGroup(2, 0); }, "s4,s5|s0,s1,s2|s3", true},
        {"only skin into its own group", [](TMDLBitmapList& l) { return l.MoveSkinToGroup(3, 1); },
         "s0,s1,s2|s3|s4,s5", false},
        {"skin becomes first of another group", [](TMDLBitmapList& l) { return l.MoveSkinToGroup(2, 2); },
         "s0,s1|s3|s2,s4,s5", true},
        {"moving a lone skin drops its group", [](TMDLBitmapList& l) { return l.MoveSkinToGroup(3, 0); },
         "s3,s0,s1,s2|s4,s5", true},
        {"append group to previous", [](TMDLBitmapList& l) { l.AppendGroupToPrevious(2); return true; },
         "s0,s1,s2|s3,s4,s5", true},
        {"append group 0 does nothing", [](TMDLBitmapList& l) { l.AppendGroupToPrevious(0); return true; },
         "s0,s1,s2|s3|s4,s5", true},
        {"split at a first skin does nothing", [](TMDLBitmapList& l) { l.SplitGroupAtSkin(0); return true; },
         "s0,s1,s2|s3|s4,s5", true},
        {"split", [](TMDLBitmapList& l) { l.SplitGroupAtSkin(2); return true; }, "s0,s1|s2|s3|s4,s5", true},
        {"duplicate skin", [](TMDLBitmapList& l) { l.DuplicateSkin(3, 2); return true; },
         "s0,s1,s2|s3,s3,s3|s4,s5", true},
        {"duplicate group", [](TMDLBitmapList& l) { l.DuplicateGroup(2, 1); return true; },
         "s0,s1,s2|s3|s4,s5|s4,s5", true},
    };
    for (const Case& c : cases) {
        TMDLBitmapList list(&model);
        threeGroups(list);
        // result records the operation's return value; the no-op cases that return false leave the
        // layout as built.
        EXPECT_EQ(c.op(list), c.result) << c.what;
        EXPECT_EQ(layout(list), c.expected) << c.what;
        int n = 0;
        // After every operation no group may be empty, and SkinCount must equal the sum of the
        // group sizes.
        for (int g = 0; g < list.GroupCount(); ++g) {
            EXPECT_GT(list.Groups(g)->Count(), 0) << c.what;
            n += list.Groups(g)->Count();
        }
        EXPECT_EQ(list.SkinCount, n) << c.what;
    }

    TMDLBitmapList list(&model);
    threeGroups(list);
    list.SkinWidth = 12;
    list.SkinHeight = 6;
    // The new skin's flat index is returned: it follows skin 3 and joins that skin's group, 1, at
    // the list's 12×6 size.
    EXPECT_EQ(list.AddSkinAfter(3), 4);
    EXPECT_EQ(list.Skins(4)->Name, "new skin");
    EXPECT_EQ(list.Skins(4)->Width(), 12);
    EXPECT_EQ(list.GroupOfSkin(4), 1);
    EXPECT_EQ(list.SkinCount, 7);
}

TEST(ModelSkinList, SetSkinSizeScalesSkinVerticesAndStretchesSkins)
{
    TMDL model;
    TMDLBitmapList& list = *model.Skins;
    list.SkinWidth = 32;
    list.SkinHeight = 32;
    list.EnsureSkin();
    model.SkinVertices->Add(MakeSkinVertex(5, 7, 0));
    model.SkinVertices->Add(MakeSkinVertex(31, 0, 1));
    // Coordinates scale by new over old size: 5 × 64 / 32 = 10, 7 → 14 and 31 → 62.
    list.SetSkinSize(64, 64);
    EXPECT_EQ((*model.SkinVertices)[0].S, 10);
    EXPECT_EQ((*model.SkinVertices)[0].T, 14);
    EXPECT_EQ((*model.SkinVertices)[1].S, 62);
    EXPECT_EQ(list.SkinWidth, 64);
    EXPECT_EQ(list.Skins(0)->Width(), 64);
    // From 64 to 20 wide: 10 × 20 / 64 = 3.125 → 3, and T 14 × 10 / 64 = 2.1875 → 2.
    list.SetSkinSize(20, 10); // integer division truncates
    EXPECT_EQ((*model.SkinVertices)[0].S, 3);
    EXPECT_EQ((*model.SkinVertices)[0].T, 2);
}

TEST(ModelSkinList, CropSkinsPacksIslandsAndMovesTheirPixels)
{
    TMDL model;
    TMDLBitmapList& list = *model.Skins;
    list.SkinWidth = 100;
    list.SkinHeight = 50;
    list.EnsureSkin();
    model.SkinVertices->Add(MakeSkinVertex(10, 5, 0));
    model.SkinVertices->Add(MakeSkinVertex(20, 5, 0));
    model.SkinVertices->Add(MakeSkinVertex(15, 9, 0));
    TMDLTriangle t;
    t.SkinVertices[0] = 0, t.SkinVertices[1] = 1, t.SkinVertices[2] = 2;
    model.Triangles->Add(t);
    TMDLBitmap* skin = list.Skins(0);
    skin->Bitmap->Rows(5)[10] = 33;      // front corner of the island
    skin->Bitmap->Rows(9)[70] = 44;      // its back-half twin (s 20 + 50)
    // The island spans s 10..20 and t 5..9, so it is 11 wide and 5 tall, with a border of 2. The
    // front copy starts at x 2 and the back copy 15 further right. The width is (2 + 11 + 2) × 2 =
    // 30 and the height is 5 + 2 + 2 = 9.
    list.CropSkins();
    EXPECT_EQ(list.SkinWidth, 30);
    EXPECT_EQ(list.SkinHeight, 9);
    EXPECT_EQ(skin->Width(), 30);
    EXPECT_EQ(skin->Height(), 9);
    const TMDLVertexList& sv = *model.SkinVertices;
    // Each vertex moves by the island's new corner minus its old one: (10,5) → (2,2), so 20 → 12,
    // 15 → 7 and t 9 → 6.
    EXPECT_EQ(sv[0].S, 2);
    EXPECT_EQ(sv[0].T, 2);
    EXPECT_EQ(sv[1].S, 12);
    EXPECT_EQ(sv[2].S, 7);
    EXPECT_EQ(sv[2].T, 6);
    EXPECT_EQ(skin->Pixels(2, 2), 33);
    // offset = 2 + 11 + 2 = 15: the back rectangle starts at 2 + 15.
    EXPECT_EQ(skin->Pixels(17 + 10, 6), 44);
    expectUsageConsistent(*skin);
}

TEST(ModelSkinList, CropSkinsFoldsBackVerticesAndKeepsLoneVerticesAsIslands)
{
    TMDL model;
    TMDLBitmapList& list = *model.Skins;
    list.SkinWidth = 100;
    list.SkinHeight = 40;
    list.EnsureSkin();
    // One triangle with a corner on the back half, one unused vertex.
    model.SkinVertices->Add(MakeSkinVertex(10, 10, 0));
    model.SkinVertices->Add(MakeSkinVertex(64, 10, 0)); // back: folds to 14
    model.SkinVertices->Add(MakeSkinVertex(12, 14, 0));
    model.SkinVertices->Add(MakeSkinVertex(30, 30, 0)); // lone
    TMDLTriangle t;
    t.SkinVertices[0] = 0, t.SkinVertices[1] = 1, t.SkinVertices[2] = 2;
    model.Triangles->Add(t);
    // The fold takes 64 to 64 - 50 = 14, half of the width of 100, so vertices 0..2 form one
    // island; vertex 3 belongs to no triangle and becomes a 1×1 island of its own.
    list.CropSkins();
    // island 0: s 10..14 -> width 5, t 10..14 -> height 5; island 1: width 1, height 1.
    // offset = 2 + 5 + 1 + 2 = 10; x runs 2 -> 7 -> 8; width (8 + 2) * 2 = 20; height 5 + 2 + 2 = 9.
    EXPECT_EQ(list.SkinWidth, 20);
    // The tallest island, 5, plus borders of 2 above and 2 below.
    EXPECT_EQ(list.SkinHeight, 9);
    const TMDLVertexList& sv = *model.SkinVertices;
    EXPECT_EQ(sv[0].S, 2);
    // The folded 14 moves like its island, 14 - 10 + 2 = 6, and lies on the back half, so the
    // offset 10 is added, giving 16.
    EXPECT_EQ(sv[1].S, (64 - 50) - 10 + 2 + 10);
    // The lone island directly follows island 0 at x 7, with no gap between islands.
    EXPECT_EQ(sv[3].S, 7);
    EXPECT_EQ(sv[3].T, 2);
}

// ---- record lists

TEST(ModelRecords, RecordListsGrowOnlyAndDeleteInPlace)
{
    TMDL model;
    TMDLVertexList& sv = *model.SkinVertices;
    sv.SetCount(5);
    EXPECT_EQ(sv.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sv[i].S, 0);
    sv[0] = MakeSkinVertex(1, 2, 0);
    sv[1] = MakeSkinVertex(3, 4, 1);
    // Shrinking keeps the storage, so Capacity stays 5 while the first two records are unchanged.
    sv.SetCount(2);
    EXPECT_EQ(sv.Capacity(), 5);
    EXPECT_EQ(sv[1].T, 4);
    // Records brought back by growing are zeroed rather than showing earlier contents.
    sv.SetCount(3); // regrown records are zero again
    EXPECT_EQ(sv[2].S, 0);
    // Deleting shifts the later records down: after removing index 0 the record (3,4) becomes the
    // first.
    sv.Delete(2);
    EXPECT_EQ(sv.Count(), 2);
    EXPECT_EQ(sv[1].S, 3);
    sv.Delete(0);
    EXPECT_EQ(sv[0].S, 3);
    sv[0].Selected = 1;
    // The copy is appended, so its index is the old count, 1, and it keeps the Selected flag of
    // its source.
    EXPECT_EQ(sv.DuplicateSkinVertex(0), 1);
    EXPECT_EQ(sv[1].Selected, 1);
    sv.ClearSelection();
    EXPECT_EQ(sv[0].Selected + sv[1].Selected, 0);
    const TMDLSkinVertex v = MakeSkinVertex(10, 20, 1);
    EXPECT_EQ(v.S, 10);
    EXPECT_EQ(v.T, 20);
    EXPECT_EQ(v.OnSeam, 1);
    EXPECT_EQ(v.Selected, 0);
    // Adding a record of the list itself survives the growth.
    sv.SetCount(1);
    sv.Add(sv[0]);
    EXPECT_EQ(sv[1].S, 3);
}

TEST(ModelRecords, TriangleDeletionsAndSelectionFromVertices)
{
    TMDL model;
    TMDLTriangleList& tris = *model.Triangles;
    auto tri = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        TMDLTriangle t;
        t.Vertices[0] = a, t.Vertices[1] = b, t.Vertices[2] = c;
        return t;
    };
    tris.Add(tri(1, 2, 7));
    tris.Add(tri(3, 4, 5));
    tris.Add(tri(7, 8, 9));
    // Any triangle naming vertex 7 in any corner goes, here the first and third, so only (3,4,5)
    // is left.
    tris.DeleteUsingVertex(7);
    ASSERT_EQ(tris.Count(), 1);
    EXPECT_EQ(tris[0].Vertices[0], 3u);

    tris.Clear();
    tris.Add(tri(4, 4, 9));
    tris.Add(tri(4, 5, 9));
    tris.Add(tri(1, 2, 1));
    tris.Add(tri(0, 2, 2));
    // A triangle with a repeated index in any pair of corners goes: first and second, first and
    // third, or second and third. Only (4,5,9) survives.
    tris.DeleteDegenerate();
    ASSERT_EQ(tris.Count(), 1);
    EXPECT_EQ(tris[0].Vertices[1], 5u);

    // Information for vertices 0..9, so triangles may name only indices below 10.
    model.Frames->SetVertexInfoCount(10);
    for (int v : {4, 5, 9})
        model.Frames->VertexInfo(v).Selected = 1;
    model.Frames->VertexInfo(4).Hidden = 1;
    tris.Add(tri(4, 5, 6));
    tris.SelectFromVertices();
    tris.HideFromVertices();
    // Selection needs all three corners selected: (4,5,9) qualifies, while (4,5,6) fails on 6.
    EXPECT_EQ(tris[0].Selected, 1);
    EXPECT_EQ(tris[1].Selected, 0);
    EXPECT_EQ(tris.SelectedCount(), 1);
    // One hidden corner, vertex 4, does not hide the triangle.
    EXPECT_EQ(tris[0].Hidden, 0);
    // A triangle naming a vertex the model does not have is not selected.
    tris.Add(tri(4, 5, 99));
    tris.SelectFromVertices();
    EXPECT_EQ(tris[2].Selected, 0);
}
