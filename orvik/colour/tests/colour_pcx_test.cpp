/*
 * Checks the PCX reader and writer against files built by hand, files made by the netpbm and
 * ImageMagick tools, and files from the writer itself. Pictures reach the reader as bytes, through
 * ReadPCX on a stream or ReadPCXBytes on a buffer. bitmapColours turns each pixel's palette index
 * into its colour, so two bitmaps holding the same picture with different palette orders still
 * compare equal. ppm and parsePpm carry pictures to and from the external tools as binary P6
 * files. pcxFile builds headers field by field for the refusal cases, which also check that a
 * refused file leaves the target bitmap unchanged.
 */
#include <gtest/gtest.h>

#include "orvik/colour/Pcx.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// A plain colour triple with defaulted equality, so whole pictures compare with == on vectors of
// it.
struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A binary PPM (P6) with maxval 255.
std::vector<std::uint8_t> ppm(int w, int h, const std::vector<Rgb>& px)
{
    // The header is followed by three raw bytes per pixel in row order; px is written as given, so
    // its size should be w * h.
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<std::uint8_t> out(head.begin(), head.end());
    for (auto c : px)
        out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

// Pixels of a P6 file (as netpbm writes it: header fields separated by whitespace).
std::vector<Rgb> parsePpm(const std::string& data, int& w, int& h)
{
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        return data.substr(start, pos - start);
    };
    // The magic and maxval are checked with EXPECT, so a mismatch is reported while parsing still
    // goes on.
    EXPECT_EQ(token(), "P6");
    w = std::stoi(token());
    h = std::stoi(token());
    EXPECT_EQ(token(), "255");
    // Exactly one whitespace byte follows the maxval before the binary data; skipping more would
    // swallow a first pixel byte that happens to look like whitespace.
    ++pos;
    std::vector<Rgb> px;
    // Only complete triples are taken; trailing bytes short of a whole pixel are dropped.
    for (; pos + 2 < data.size() + 0 && pos + 2 <= data.size() - 1 + 1; pos += 3)
        px.push_back(Rgb{std::uint8_t(data[pos]), std::uint8_t(data[pos + 1]), std::uint8_t(data[pos + 2])});
    return px;
}

// Colours rather than indices, in row order: the same picture stored with another palette order
// compares equal.
std::vector<Rgb> bitmapColours(const TWinGBitmap& bmp)
{
    std::vector<Rgb> px;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            auto q = bmp.ColorTableEntry(bmp.Rows(y)[x]);
            px.push_back(Rgb{QuadRed(q), QuadGreen(q), QuadBlue(q)});
        }
    return px;
}

// Colour index (x / 3 + y * 5) % 16, so each row has runs of three equal pixels and each row
// starts five colours further on; at x = 7, y = 2 the index is 12, which is (0, 128, 128).
std::vector<Rgb> sixteenColourPicture(int w, int h)
{
    static const Rgb colours[16] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                    {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255},
                                    {128, 0, 0},   {0, 128, 0},   {0, 0, 128},   {128, 128, 0},
                                    {0, 128, 128}, {128, 0, 128}, {128, 128, 128}, {64, 32, 16}};
    std::vector<Rgb> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(colours[(x / 3 + y * 5) % 16]);
    return px;
}

// A PCX header with the given fields, followed by `data`.
std::vector<std::uint8_t> pcxFile(int version, int bits, int w, int h, int planes, int bytesPerLine,
                                  const std::vector<std::uint8_t>& data, bool withPalette = true)
{
    // A 128-byte header in which every field not set below stays 0, Xmin and Ymin included, so the
    // width is exactly w.
    std::vector<std::uint8_t> f(128, 0);
    // Byte 0 is the PCX mark 10 and byte 2 the run-length coding flag 1.
    f[0] = 10;
    f[1] = std::uint8_t(version);
    f[2] = 1;
    f[3] = std::uint8_t(bits);
    // Xmax and Ymax hold the last pixel's coordinate, little-endian: w = 300 stores 299 as bytes
    // 43 and 1.
    f[8] = std::uint8_t((w - 1) & 0xFF);
    f[9] = std::uint8_t((w - 1) >> 8);
    f[10] = std::uint8_t((h - 1) & 0xFF);
    f[11] = std::uint8_t((h - 1) >> 8);
    // The 16-colour header palette at bytes 16..63 holds i * 5 in byte i, so entry 15 is (225,
    // 230, 235).
    for (int i = 0; i < 48; ++i)
        f[16 + std::size_t(i)] = std::uint8_t(i * 5);
    f[65] = std::uint8_t(planes);
    f[66] = std::uint8_t(bytesPerLine & 0xFF);
    f[67] = std::uint8_t(bytesPerLine >> 8);
    f.insert(f.end(), data.begin(), data.end());
    if (withPalette) {
        // The trailing 256-colour palette is the mark 12 and then 768 bytes; byte i holds i / 3,
        // so entry n is (n, n, n).
        f.push_back(12);
        for (int i = 0; i < 768; ++i)
            f.push_back(std::uint8_t(i / 3));
    }
    return f;
}

} // namespace

TEST(ColourPcx, ReadsTheQuake2ColourMapLikeImageMagick)
{
    auto bytes = testsupport::readBytes(testsupport::fixture("picture/q2_colormap.pcx"));
    // At least the header, the palette mark and 768 palette bytes must be present.
    ASSERT_GT(bytes.size(), 128u + 769u);
    TMemoryStream stream(bytes);
    TWinGBitmap bmp;
    ReadPCX(stream, bmp);
    // Size from the header's own fields; palette from the last 768 bytes.
    const int w = (bytes[8] | bytes[9] << 8) - (bytes[4] | bytes[5] << 8) + 1;
    // Xmax - Xmin + 1 and Ymax - Ymin + 1 are read from bytes 4..11 independently of the reader,
    // so the reader's own size is checked against them.
    const int h = (bytes[10] | bytes[11] << 8) - (bytes[6] | bytes[7] << 8) + 1;
    EXPECT_EQ(bmp.Width(), w);
    EXPECT_EQ(bmp.Height(), h);
    // The last 768 bytes are the palette, and each of its 256 entries must reach the colour table
    // unchanged.
    const std::size_t pal = bytes.size() - 768;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(bmp.ColorTableEntry(i), RGBQuadColor(bytes[pal + 3 * i], bytes[pal + 3 * i + 1], bytes[pal + 3 * i + 2]));
    // The rest of the test needs ImageMagick's convert; -depth 8 makes it write a P6 with maxval
    // 255, which is what parsePpm expects.
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    std::string out;
    ASSERT_EQ(testsupport::runProgram({"convert", testsupport::fixture("picture/q2_colormap.pcx").string(), "-depth",
                                       "8", "ppm:-"},
                                      &out),
              0);
    int pw = 0, ph = 0;
    auto theirs = parsePpm(out, pw, ph);
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
    // Every pixel's colour must match the colour convert decodes for it.
    EXPECT_TRUE(theirs == bitmapColours(bmp));
}

TEST(ColourPcx, ReadsNetpbmPictures)
{
    // The whole test needs netpbm's ppmtopcx.
    SUITE_NEED_READER(testsupport::haveProgram("ppmtopcx"), "netpbm");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int w, h;
        int bits, planes; // expected header fields, to be sure each layout is covered
    } cases[] = {
        {"8-bit", {"-8bit"}, 37, 11, 8, 1},
        {"16 colours in four planes, odd width", {"-planes=4"}, 29, 9, 1, 4},
        {"16 colours packed in one plane", {"-packed"}, 21, 5, 4, 1},
        {"4 colours in two planes", {"-planes=2"}, 19, 4, 1, 2},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto px = sixteenColourPicture(c.w, c.h);
        // A picture with two bits per pixel in all holds at most four colours, so the 16-colour
        // picture is first reduced to black, red, green or blue by its strongest channel.
        if (c.bits * c.planes == 2)
            for (auto& p : px)
                p = p.r > 100 ? Rgb{255, 0, 0} : p.g > 100 ? Rgb{0, 255, 0} : p.b > 100 ? Rgb{0, 0, 255} : Rgb{0, 0, 0};
        testsupport::writeBytes(dir / "in.ppm", ppm(c.w, c.h, px));
        // The command runs through sh -c so the tool's output can be redirected into out.pcx and
        // its messages dropped.
        std::vector<std::string> argv = {"sh", "-c"};
        std::string cmd = "ppmtopcx";
        for (auto& o : c.options)
            cmd += " " + o;
        cmd += " '" + (dir / "in.ppm").string() + "' > '" + (dir / "out.pcx").string() + "' 2>/dev/null";
        argv.push_back(cmd);
        ASSERT_EQ(testsupport::runProgram(argv), 0);
        auto bytes = testsupport::readBytes(dir / "out.pcx");
        ASSERT_GT(bytes.size(), 128u);
        if (c.bits * c.planes == 2) {
            // Two bits in all are refused with the depth message.
            TWinGBitmap bmp;
            try {
                // This call must throw; reaching the next line means a 2 bpp picture was accepted.
                ReadPCXBytes(bytes.data(), bytes.size(), bmp);
                ADD_FAILURE() << "2 bpp accepted";
            } catch (const EInvalidGraphic& e) {
                EXPECT_STREQ(e.what(), "Unable to load PCX file, This is a 2 bpp PCX file, but 8 bpp required");
            }
            continue;
        }
        // Header bytes 3 (bits per pixel) and 65 (planes) confirm that the option produced the
        // layout the case is meant to cover.
        EXPECT_EQ(bytes[3], c.bits);
        EXPECT_EQ(bytes[65], c.planes);
        TWinGBitmap bmp;
        ReadPCXBytes(bytes.data(), bytes.size(), bmp);
        ASSERT_EQ(bmp.Width(), c.w);
        ASSERT_EQ(bmp.Height(), c.h);
        // The eight-bit, packed and four-plane layouts must all decode to exactly the colours that
        // went in.
        EXPECT_TRUE(bitmapColours(bmp) == px);
    }
}

TEST(ColourPcx, WrittenPicturesReadByNetpbmAndImageMagick)
{
    // Runs of every length, bytes of 192 and above alone and in runs, odd and even widths.
    for (int w : {3, 64, 130}) {
        SCOPED_TRACE(w);
        TWinGBitmap bmp(w, 7);
        // Every entry has a different red, so the 256 colours are distinct and any index mix-up
        // shows as a colour difference.
        std::array<std::uint32_t, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = RGBQuadColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
        bmp.SetColorTable(table);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < w; ++x)
                bmp.Rows(y)[x] = std::uint8_t(y == 0 ? 200 : y == 1 ? x : y == 2 ? (x < 100 ? 7 : 250) : (x * y) / 5);
        auto bytes = WritePCXBytes(bmp);
        // The header's bytes per line are the width rounded up to an even number: 3 gives 4, while
        // 64 and 130 stay as they are.
        EXPECT_EQ(bytes[66] | bytes[67] << 8, (w + 1) & ~1);
        // Ours back.
        TWinGBitmap back;
        // The writer's own file must read back to the same colours before any external reader is
        // tried.
        ReadPCXBytes(bytes.data(), bytes.size(), back);
        EXPECT_TRUE(bitmapColours(back) == bitmapColours(bmp));
        testsupport::TempDir dir;
        testsupport::writeBytes(dir / "ours.pcx", bytes);
        for (const std::vector<std::string>& reader :
             {std::vector<std::string>{"pcxtoppm", (dir / "ours.pcx").string()},
              std::vector<std::string>{"convert", (dir / "ours.pcx").string(), "-depth", "8", "ppm:-"}}) {
            // Each external reader is run only when it is installed; a missing one is passed over
            // without failing.
            if (!testsupport::readerAvailable(reader[0]))
                continue;
            std::string out;
            ASSERT_EQ(testsupport::runProgram(reader, &out), 0) << reader[0];
            int pw = 0, ph = 0;
            auto theirs = parsePpm(out, pw, ph);
            EXPECT_EQ(pw, w) << reader[0];
            EXPECT_EQ(ph, 7);
            EXPECT_TRUE(theirs == bitmapColours(bmp)) << reader[0];
        }
    }
}

TEST(ColourPcx, RunLengthCoding)
{
    struct Case {
        std::vector<std::uint8_t> line;
        std::vector<std::uint8_t> coded;
    } cases[] = {
        {{5}, {5}},
        {{200}, {193, 200}},
        {{5, 5, 5, 6}, {195, 5, 6}},
        {std::vector<std::uint8_t>(63, 9), {255, 9}},
        {std::vector<std::uint8_t>(64, 9), {255, 9, 9}},
        {std::vector<std::uint8_t>(130, 250), {255, 250, 255, 250, 196, 250}},
    };
    // A run or any byte of 192 and above is coded as the count byte 192 + n followed by the value:
    // three fives give 195, 5, and a lone 200 still takes 193, 200 because a literal that large
    // would read as a count. Runs stop at 63 (count byte 255): 64 nines give a full run and one
    // literal, and 130 bytes of 250 give 63 + 63 + 4, the last count byte being 196.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        // The coded bytes are appended to out.
        EncodePCXLine(out, c.line.data(), int(c.line.size()));
        EXPECT_EQ(out, c.coded) << c.line.size();
    }
}

TEST(ColourPcx, HeaderAndDataAreCheckedAgainstTheFile)
{
    // Each file targets one check: "data ends early" has 6 data bytes before its palette where 3
    // rows of 4 need 12, so row 2 is cut; "run without its value" ends on count byte 195 in the
    // last of four one-byte plane lines; in "size far beyond the data" a single run of 63 (byte
    // 255) covers almost none of 60000 x 9000 pixels.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message; // nullptr: loads
    } cases[] = {
        {"not PCX", std::vector<std::uint8_t>(900, 0), "Not a valid PCX file"},
        {"shorter than the header", std::vector<std::uint8_t>(20, 10), "Not a valid PCX file"},
        {"version 3", pcxFile(3, 8, 2, 2, 1, 2, {1, 2, 3, 4}), "This is a version 3 PCX file, but version 2 or 5 required"},
        {"24-bit", pcxFile(5, 8, 2, 2, 3, 2, {}), "Unable to load PCX file, This is a 24 bpp PCX file, but 8 bpp required"},
        {"line too long", pcxFile(5, 8, 2, 2, 1, 65522, {}), "PCX is too big to load"},
        {"width beyond bytes per line", pcxFile(5, 8, 10, 2, 1, 4, std::vector<std::uint8_t>(20, 1)),
         "Unable to load PCX file, 4 bytes per line cannot hold a row of 10 pixels"},
        {"no palette", pcxFile(5, 8, 2, 2, 1, 2, {1, 2, 3, 4}, false),
         "Unable to load PCX file, it is too short to hold its 256-colour palette"},
        {"data ends early", pcxFile(5, 8, 4, 3, 1, 4, {1, 2, 3, 4, 5, 6}),
         "Unable to load PCX file, its data ends in row 2 of 3"},
        {"run without its value", pcxFile(5, 1, 8, 1, 4, 1, {1, 2, 195}, false),
         "Unable to load PCX file, its data ends in row 1 of 1"},
        {"size far beyond the data", pcxFile(5, 8, 60000, 9000, 1, 60000, {255, 1}),
         "Unable to load PCX file, its data is too short for a picture of 60000 x 9000"},
        {"higher than a bitmap", pcxFile(5, 8, 1, 20000, 1, 2, {255, 1}),
         "Unable to load PCX file, a picture of 20000 rows is higher than 10001"},
        {"run crossing the line end", pcxFile(5, 8, 4, 2, 1, 4, {198, 7, 1, 2}), nullptr},
    };
    for (const auto& c : cases) {
        // Every case starts from a 3 x 3 bitmap with one marked pixel, so a refusal can be shown
        // to leave the bitmap as it was.
        TWinGBitmap bmp(3, 3);
        bmp.Rows(0)[0] = 42;
        try {
            ReadPCXBytes(c.file.data(), c.file.size(), bmp);
            EXPECT_EQ(c.message, nullptr) << c.name << ": accepted";
        } catch (const EInvalidGraphic& e) {
            // A refusal in a case marked as loading fails here and prints the reader's message.
            ASSERT_NE(c.message, nullptr) << c.name << ": " << e.what();
            EXPECT_STREQ(e.what(), c.message) << c.name;
            EXPECT_EQ(bmp.Width(), 3) << c.name << ": a refused file changed the bitmap";
            EXPECT_EQ(bmp.Rows(0)[0], 42) << c.name;
        }
    }
    // The run of six carried into the second row.
    TWinGBitmap bmp;
    // A run of six sevens (count byte 198) starts in a row of four pixels: four fill row 1 and two
    // carry into row 2, followed by the literals 1 and 2.
    auto f = pcxFile(5, 8, 4, 2, 1, 4, {198, 7, 1, 2});
    ReadPCXBytes(f.data(), f.size(), bmp);
    const std::uint8_t want[2][4] = {{7, 7, 7, 7}, {7, 7, 1, 2}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bmp.Rows(y)[x], want[y][x]) << x << "," << y;
}

TEST(ColourPcx, HeaderEdgeCases)
{
    // Xmin beyond Xmax still gives the absolute difference + 1.
    auto f = pcxFile(5, 8, 1, 1, 1, 4, {1, 2, 3, 0});
    f[4] = 2; // Xmin 2, Xmax 0: three pixels
    TWinGBitmap bmp;
    ReadPCXBytes(f.data(), f.size(), bmp);
    // The width is |0 - 2| + 1 = 3, and the third pixel is the third data byte.
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Rows(0)[2], 3);
    // Four-bit pictures take the 16 colours of the header.
    // Plane lines F0, CC, AA, 80 (bytes of 192 and above coded as runs of one).
    auto planar = pcxFile(5, 1, 8, 1, 4, 2, {0xC1, 0xF0, 0, 0xC1, 0xCC, 0, 0xAA, 0, 0x80, 0}, false);
    // There are four one-bit planes of 2 bytes per line, and pixel x takes bit 7 - x of each plane
    // line, with plane k giving bit k of the index. At x = 1, F0 and CC have the bit set while AA
    // and 80 do not, so the index is 1 + 2 = 3.
    ReadPCXBytes(planar.data(), planar.size(), bmp);
    ASSERT_EQ(bmp.Width(), 8);
    const std::uint8_t want[8] = {15, 3, 5, 1, 6, 2, 4, 0};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(bmp.Rows(0)[x], want[x]) << x;
    // Entry 15 comes from header bytes 61..63, which hold 225, 230, 235; entry 16 lies beyond the
    // 16 header colours and stays 0.
    EXPECT_EQ(bmp.ColorTableEntry(15), RGBQuadColor(225, 230, 235));
    EXPECT_EQ(bmp.ColorTableEntry(16), 0u);

    // Nothing to write for an empty bitmap.
    TWinGBitmap empty;
    EXPECT_THROW(WritePCXBytes(empty), EInvalidGraphic);
}

TEST(ColourPcx, PictureObjectLoadsAndSaves)
{
    testsupport::TempDir dir;
    TPCXImage image;
    // A round trip through files: the picture is loaded, saved into the temporary folder and
    // loaded again from a file stream.
    image.LoadFromFile(testsupport::fixture("picture/q2_colormap.pcx"));
    EXPECT_GT(image.Width(), 0);
    image.SaveToFile(dir / "copy.pcx");
    TPCXImage back;
    TFileStream file(dir / "copy.pcx", fmOpenRead);
    back.LoadFromStream(file);
    ASSERT_EQ(back.Width(), image.Width());
    ASSERT_EQ(back.Height(), image.Height());
    EXPECT_TRUE(bitmapColours(back.Bitmap()) == bitmapColours(image.Bitmap()));
    // A palette file is not a PCX, so it must be refused with EInvalidGraphic.
    EXPECT_THROW(back.LoadFromFile(testsupport::fixture("palette/palette.lmp")), EInvalidGraphic);
    EXPECT_EQ(back.Width(), image.Width()); // a refused file leaves the picture
}
