/*
 * Builds GIF files from application, extension and image blocks, saves them through SaveToStream
 * or SaveToFile, and checks the resulting bytes: header version, padded colour tables, descriptor
 * and application fields, and each block's own Write/Read round trip. The helpers make palette
 * bitmaps and work out the RGBA a correct reader must produce. One test saves an animation and
 * compares what giftext, PIL and ImageMagick report with what was set. The rest check refusals:
 * images without pixels, sizes past the 16-bit fields, oversized descriptors, and a failed save
 * that must leave the existing file untouched.
 */
#include "mirel/prog/gif/GIF.h"

#include <gtest/gtest.h>

#include <regex>

#include "orvik/foundation/core/WinGComp.h"
#include "mirel/prog/gif/tests/gif_test_util.h"
#include "testsupport/testsupport.h"

using namespace mirel;
using orvik::RGBQuadColor;

namespace {

std::vector<std::uint8_t> save(TGifFile& gif)
{
    // A fresh writer per call makes every result a complete file, so a test can save the same
    // TGifFile again after changing it.
    plat::ByteWriter w;
    gif.SaveToStream(w);
    return w.take();
}

// An 8-bit bitmap whose colour table holds `colors` from index 0 and whose pixel (x, y) is
// index pick(x, y).
template <class Pick>
std::unique_ptr<orvik::TWinGBitmap> makeBitmap(int w, int h, const std::vector<std::uint32_t>& colors, Pick pick)
{
    auto bmp = std::make_unique<orvik::TWinGBitmap>(w, h);
    // Zero-initialised, so entries past the given colours are black; index i of the bitmap maps to
    // colors[i].
    std::array<std::uint32_t, 256> table{};
    std::copy(colors.begin(), colors.end(), table.begin());
    bmp->SetColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->Rows(y)[x] = std::uint8_t(pick(x, y));
    return bmp;
}

// RGBA bytes of one frame as ImageMagick decodes it (the frame's own rectangle).
std::vector<std::uint8_t> imageMagickFrame(const std::filesystem::path& file, int frame)
{
    std::string out;
    // "[n]" selects one frame, "+repage" drops its offset on the screen so only the frame's own
    // rectangle is output, and "rgba:-" writes raw 8-bit RGBA to standard output, captured in out.
    int rc = testsupport::runProgram(
        {"convert", file.string() + "[" + std::to_string(frame) + "]", "+repage", "-depth", "8", "rgba:-"}, &out);
    EXPECT_EQ(rc, 0);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Each pixel becomes its palette entry as R, G, B with alpha 255, or four zeros when its index is
// transparentIndex; the default -1 matches no index, since pixels are bytes 0..255.
std::vector<std::uint8_t> expectedRGBA(const orvik::TWinGBitmap& bmp, int transparentIndex = -1)
{
    std::vector<std::uint8_t> v;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const int i = bmp.Rows(y)[x];
            const auto q = bmp.ColorTableEntry(i);
            if (i == transparentIndex)
                v.insert(v.end(), {0, 0, 0, 0});
            else
                v.insert(v.end(), {orvik::QuadRed(q), orvik::QuadGreen(q), orvik::QuadBlue(q), 255});
        }
    return v;
}

} // namespace

TEST(GifFile, TableSizeBits)
{
    // The second value is the table size field, where entries = 2 << bits: 2 colours give 0 (2
    // entries), 5 give 2 (8 entries), 129 give 7 (256); counts of 0 and 1 also give 7.
    const std::pair<int, int> cases[] = {{0, 7}, {1, 7}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {16, 3},
                                         {17, 4}, {128, 6}, {129, 7}, {200, 7}, {256, 7}};
    for (auto [count, bits] : cases)
        EXPECT_EQ(GifTableSizeBits(count), bits) << count;
}

TEST(GifFile, VersionFollowsTheBlocks)
{
    auto bmp = makeBitmap(3, 2, {RGBQuadColor(1, 2, 3), RGBQuadColor(200, 100, 0)}, [](int x, int) { return x & 1; });
    TGifFile gif;
    gif.AddImageBlock().SetImage(*bmp);
    gif.AddImageBlock().SetImage(*bmp);
    auto bytes = save(gif);
    // Image blocks alone give the older version, and saving also stores it in Version.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
    EXPECT_EQ(gif.Version, "GIF87a");
    // Adding an application block moves the same file to GIF89a on the next save.
    gif.AddApplicationBlock().Identifier = "NETSCAPE";
    bytes = save(gif);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    TGifFile linked;
    linked.AddExtensionBlock();
    linked.AddImageBlock().SetImage(*bmp);
    bytes = save(linked);
    // A lone graphic-control extension is enough to need GIF89a; the file still ends with the 0x3B
    // trailer.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), 0x3B);
}

TEST(GifFile, ImagesLinkToTheExtensionBeforeThem)
{
    TGifFile gif;
    auto& ext = gif.AddExtensionBlock();
    auto& first = gif.AddImageBlock();
    auto& second = gif.AddImageBlock();
    gif.AddExtensionBlock();
    gif.AddApplicationBlock();
    auto& third = gif.AddImageBlock();
    // Blocks are ext(0), first(1), second(2), ext(3), app(4), third(5): an image follows an image
    // at second, so it gets no link, while the application block between Block(3) and third does
    // not break theirs.
    EXPECT_EQ(first.Extension, &ext);
    EXPECT_EQ(second.Extension, nullptr);
    EXPECT_EQ(third.Extension, &static_cast<TGifExtensionBlock&>(gif.Block(3)));
    EXPECT_EQ(gif.ImageCount(), 3);
    // Clear drops the blocks but leaves the global palette at two colours.
    gif.Clear();
    EXPECT_EQ(gif.BlockCount(), 0);
    EXPECT_EQ(gif.GlobalPalette.Count(), 2);
}

TEST(GifFile, ColourTablesArePaddedToTheirPowerOfTwo)
{
    struct Case {
        int colors;
        int bits;
    } cases[] = {{200, 7}, {2, 0}, {16, 3}, {1, 7}};
    for (const auto& c : cases) {
        TGifFile gif;
        gif.GlobalPalette.Clear();
        for (int i = 0; i < c.colors; ++i)
            gif.GlobalPalette.AddColor(RGBQuadColor(std::uint8_t(i + 1), 7, 9), false);
        auto bytes = save(gif);
        // For 200 colours bits is 7, so 256 entries: 13 bytes of header and screen descriptor, 768
        // bytes of table, 1 trailer byte, 782 in all.
        const int entries = 2 << c.bits;
        ASSERT_EQ(bytes.size(), 13u + 3u * std::size_t(entries) + 1u) << c.colors;
        // 0x80 is the global-table flag; the table size bits sit in the low three bits.
        EXPECT_EQ(bytes[10], 0x80 | 0x00 | c.bits); // colour resolution 1: bits 4-6 hold 0
        for (int i = 0; i < entries; ++i) {
            const bool used = i < c.colors;
            // Entries past the used colours are written as zeros, not left out.
            EXPECT_EQ(bytes[13 + 3 * std::size_t(i)], used ? i + 1 : 0) << c.colors << " entry " << i;
            EXPECT_EQ(bytes[14 + 3 * std::size_t(i)], used ? 7 : 0);
        }
    }
}

TEST(GifFile, ImageWithoutLocalTable)
{
    TGifFile gif;
    auto& image = gif.AddImageBlock();
    image.Width = 2;
    image.Height = 1;
    image.Pixels.SetRowLength(2);
    image.Pixels.SetRowCount(1);
    image.Pixels.Row(0)[1] = 1;
    auto bytes = save(gif);
    // Screen (13) and the two-entry global table (6), then the image descriptor.
    const std::size_t at = 13 + 6;
    ASSERT_EQ(bytes[at], 0x2C);
    // Offset 9 of the descriptor (after separator, left, top, width, height) is its packed field:
    // 0x80 clear means no local table follows.
    EXPECT_EQ(bytes[at + 9], 0x07); // no local table flag, size bits 7
    // 2 is the LZW minimum code size for this palette.
    EXPECT_EQ(bytes[at + 10], 2);   // the coded data follows at once: minimum code size
}

TEST(GifFile, ApplicationDataStopsAtTheFirstEmptyLine)
{
    TGifFile gif;
    auto& app = gif.AddApplicationBlock();
    app.Identifier = "NETSCAPE";
    app.AuthenticationCode = "2.0";
    app.DataLines = {"a", "", "b"};
    auto bytes = save(gif);
    const std::size_t at = 13 + 6;
    // Extension introducer and label, block size 11, eight identifier bytes and three
    // authentication bytes, then one sub-block of length 1 holding "a" and the 0 terminator; "b"
    // after the empty line is never written, and 0x3B ends the file.
    const std::vector<std::uint8_t> want = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 1, 'a', 0, 0x3B};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.end()), want);

    // A sub-block length is one byte, so a 256-byte line cannot be stored and the save throws
    // instead of cutting it.
    app.DataLines = {std::string(256, 'x')};
    EXPECT_THROW(save(gif), EGifError);
}

TEST(GifFile, ByteMatrix)
{
    TByteArray2D m;
    m.SetRowLength(10);
    m.SetRowCount(3);
    EXPECT_EQ(m.Size(), 30u);
    // Capacity rounds up: 30 bytes reserve 256, and 300 bytes (30 rows of 10) reserve 512.
    EXPECT_EQ(m.Capacity(), 256u);
    m.SetRowCount(30);
    EXPECT_EQ(m.Capacity(), 512u);
    const std::uint8_t row[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m.CopyRowIn(29, row);
    EXPECT_EQ(m.Row(29)[9], 10);
    // Rows added by growing the row count start out as zeros.
    EXPECT_EQ(m.Row(28)[9], 0);
    // -1 and 30 (one past the last row) are both rejected with the same message.
    for (int bad : {-1, 30}) {
        try {
            m.CopyRowIn(bad, row);
            FAIL() << bad;
        } catch (const EIndexOutOfBounds& e) {
            EXPECT_STREQ(e.what(), "Dynamic array index out of bounds");
        }
    }
}

TEST(GifFile, BlocksDescribeAndReadThemselves)
{
    TGifFile gif;
    auto& app = gif.AddApplicationBlock();
    app.Identifier = "NETSCAPE";
    app.AuthenticationCode = "2.0";
    // NETSCAPE2.0 loop data: sub-block id 1 followed by a little-endian loop count of 0.
    app.DataLines = {std::string("\x01\x00\x00", 3)};
    auto& ext = gif.AddExtensionBlock();
    ext.Delay = 12;
    ext.SetDisposalMethod(2);
    ext.SetTransparentFlag(true);
    ext.TransparentIndex = 3;
    auto bmp = makeBitmap(5, 4, {RGBQuadColor(0, 0, 0), RGBQuadColor(255, 0, 0), RGBQuadColor(0, 0, 255)},
                          [](int x, int y) { return (x + y) % 3; });
    auto& image = gif.AddImageBlock();
    image.SetImage(*bmp);
    image.SetInterlaced(true);

    EXPECT_EQ(app.Describe(), (std::vector<std::string>{"NETSCAPE", "2.0", "contains 1 lines"}));
    EXPECT_EQ(ext.Describe(),
              (std::vector<std::string>{"Transparent", "DisposalMethod : RestoreToBackground", "DelayTime : 12"}));
    // An image's description ends with the lines of the extension linked to it; its palette of
    // three colours is counted as 4.
    EXPECT_EQ(image.Describe(),
              (std::vector<std::string>{"Left: 0, Top: 0, Width: 5, Height: 4", "Interlaced", "ColorCount : 4",
                                        "Transparent", "DisposalMethod : RestoreToBackground", "DelayTime : 12"}));
    gif.ScreenWidth = 5;
    gif.ScreenHeight = 4;
    // The global palette still holds its default two colours.
    EXPECT_EQ(gif.Describe(), (std::vector<std::string>{"ScreenWidth: 5, ScreenHeight: 4", "ColorCount : 2"}));

    // Each block reads back what it wrote.
    plat::ByteWriter w;
    app.Write(w);
    ext.Write(w);
    image.Write(w);
    TGifPlainTextBlock text;
    text.GridWidth = 40;
    text.CellWidth = 8;
    text.TextLines = {"hello"};
    text.Write(w);
    auto bytes = w.take();
    plat::ByteReader r(bytes);
    // Write emits the 0x21 introducer and label, but Read starts after them, so they are skipped;
    // the image separator 0x2C is read by hand instead.
    r.skip(2);
    TGifApplicationBlock app2;
    app2.Read(r);
    EXPECT_EQ(app2.Identifier, "NETSCAPE");
    EXPECT_EQ(app2.DataLines, app.DataLines);
    r.skip(2);
    TGifExtensionBlock ext2;
    ext2.Read(r);
    EXPECT_EQ(ext2.Delay, 12);
    EXPECT_EQ(ext2.DisposalMethod(), 2);
    EXPECT_TRUE(ext2.TransparentFlag());
    EXPECT_EQ(ext2.TransparentIndex, 3);
    ASSERT_EQ(r.u8(), 0x2C);
    TGifImageBlock image2;
    image2.Read(r);
    EXPECT_TRUE(image2.Interlaced());
    ASSERT_EQ(image2.Width, 5);
    for (int y = 0; y < 4; ++y)
        EXPECT_TRUE(std::equal(image.Pixels.Row(y), image.Pixels.Row(y) + 5, image2.Pixels.Row(y))) << y;
    EXPECT_EQ(image2.Palette.Count(), 4);
    EXPECT_EQ(image2.Palette.Entries(1), image.Palette.Entries(1));
    r.skip(2);
    TGifPlainTextBlock text2;
    text2.Read(r);
    EXPECT_EQ(text2.GridWidth, 40);
    EXPECT_EQ(text2.CellWidth, 8);
    EXPECT_EQ(text2.TextLines, text.TextLines);
    EXPECT_TRUE(r.atEnd());

    // An image descriptor claiming far more pixels than its data can hold is refused
    // before anything is allocated.
    const std::vector<std::uint8_t> huge = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0};
    plat::ByteReader hr(huge);
    TGifImageBlock image3;
    EXPECT_THROW(image3.Read(hr), EGifError);
}

TEST(GifFile, IndependentReadersSeeFramesDelaysAndPixels)
{
    // The test is skipped unless all three outside readers are installed.
    SUITE_NEED_READER(testsupport::haveProgram("giftext"), "giftext");
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    SUITE_NEED_READER(!giftest::pythonWithPil().empty(), "python3 with PIL");
    const std::vector<std::uint32_t> colors = {RGBQuadColor(0, 0, 0), RGBQuadColor(255, 0, 0), RGBQuadColor(0, 200, 0),
                                               RGBQuadColor(10, 20, 250), RGBQuadColor(255, 255, 255)};
    auto a = makeBitmap(12, 9, colors, [](int x, int y) { return (x * 3 + y) % 5; });
    auto b = makeBitmap(5, 7, colors, [](int x, int y) { return x == y ? 1 : 4; });
    auto one = makeBitmap(6, 2, colors, [](int, int) { return 3; }); // a frame of one colour
    TGifFile gif;
    gif.ScreenWidth = 12;
    gif.ScreenHeight = 9;
    auto& app = gif.AddApplicationBlock();
    app.Identifier = "NETSCAPE";
    app.AuthenticationCode = "2.0";
    app.DataLines = {std::string("\x01\x00\x00", 3)};
    struct Frame {
        orvik::TWinGBitmap* bmp;
        int left, top, delay, disposal;
        bool interlaced;
    } frames[] = {{a.get(), 0, 0, 5, 2, false}, {b.get(), 7, 2, 100, 1, true}, {one.get(), 3, 4, 250, 3, false}};
    for (const auto& f : frames) {
        auto& ext = gif.AddExtensionBlock();
        ext.Delay = std::uint16_t(f.delay);
        ext.SetDisposalMethod(f.disposal);
        auto& image = gif.AddImageBlock();
        image.SetImage(*f.bmp);
        image.Left = std::uint16_t(f.left);
        image.Top = std::uint16_t(f.top);
        image.SetInterlaced(f.interlaced);
    }
    // Blocks are app(0) then ext/image pairs, so Block(6) is the one-colour frame; SetImage keeps
    // only the colours it uses, giving one.
    EXPECT_EQ(static_cast<TGifImageBlock&>(gif.Block(6)).Palette.Count(), 1);
    testsupport::TempDir dir;
    gif.SaveToFile(dir / "anim.gif");

    // giflib's reader: the structure, block by block.
    std::string text;
    ASSERT_EQ(testsupport::runProgram({"giftext", (dir / "anim.gif").string()}, &text), 0);
    EXPECT_NE(text.find("GIF file terminated normally"), std::string::npos) << text;
    std::regex imageRe(R"(Left = (\d+), Top = (\d+), Width = (\d+), Height = (\d+))");
    std::regex delayRe(R"(DelayTime: (\d+))"), disposalRe(R"(Disposal Mode: (\d+))");
    std::vector<std::string> geometry, delays, disposals;
    for (std::sregex_iterator it(text.begin(), text.end(), imageRe), end; it != end; ++it)
        geometry.push_back((*it)[1].str() + "," + (*it)[2].str() + "," + (*it)[3].str() + "," + (*it)[4].str());
    for (std::sregex_iterator it(text.begin(), text.end(), delayRe), end; it != end; ++it)
        delays.push_back((*it)[1]);
    for (std::sregex_iterator it(text.begin(), text.end(), disposalRe), end; it != end; ++it)
        disposals.push_back((*it)[1]);
    EXPECT_EQ(geometry, (std::vector<std::string>{"0,0,12,9", "7,2,5,7", "3,4,6,2"}));
    EXPECT_EQ(delays, (std::vector<std::string>{"5", "100", "250"}));
    EXPECT_EQ(disposals, (std::vector<std::string>{"2", "1", "3"}));

    // PIL: frame count, durations, disposal and the loop count.
    auto lines = giftest::runPil("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                 "print(im.n_frames, im.info.get('loop'))\n"
                                 "for i in range(im.n_frames):\n im.seek(i); print(im.info.get('duration'), im.disposal_method)",
                                 dir / "anim.gif");
    // PIL reports durations in milliseconds, ten times the stored delay in hundredths (5 becomes
    // 50); "3 0" is the frame count and the loop count from the application data.
    EXPECT_EQ(lines, (std::vector<std::string>{"3 0", "50 2", "1000 1", "2500 3"}));

    // ImageMagick: every frame's own pixels in their drawn colours.
    EXPECT_EQ(imageMagickFrame(dir / "anim.gif", 0), expectedRGBA(*a));
    EXPECT_EQ(imageMagickFrame(dir / "anim.gif", 1), expectedRGBA(*b));
    EXPECT_EQ(imageMagickFrame(dir / "anim.gif", 2), expectedRGBA(*one));
}

TEST(GifFile, ImageWithoutPixelsIsRefusedAndLeavesTheOldFile)
{
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "old.gif", {1, 2, 3});
    TGifFile gif;
    orvik::TWinGBitmap empty;
    // A default bitmap has 0 x 0 pixels, which the coder refuses when the file is saved.
    gif.AddImageBlock().SetImage(empty);
    try {
        gif.SaveToFile(dir / "old.gif");
        FAIL() << "0 x 0 image written";
    } catch (const EGifCoderException& e) {
        EXPECT_NE(std::string(e.what()).find("0 x 0"), std::string::npos) << e.what();
    }
    // The existing file still holds its three bytes, so a failed coding never replaced or emptied
    // it.
    EXPECT_EQ(testsupport::readBytes(dir / "old.gif"), (std::vector<std::uint8_t>{1, 2, 3}));

    // Sizes beyond the format's 16-bit fields are refused, not cut.
    orvik::TWinGBitmap wide(70000, 1);
    // 70000 does not fit the 16-bit width field, so SetImage throws rather than storing a cut-off
    // value.
    EXPECT_THROW(gif.AddImageBlock().SetImage(wide), EGifError);
}
