/*
 * Tests the bitmap filer and the BMP, PCX and JPEG decoders by comparing pixels as flat
 * red-green-blue byte triples. The helpers build PPM input, flatten a palettised TWinGBitmap to
 * triples through its colour table, and get ImageMagick's reading of the same file, so any two
 * sources can be compared with one EXPECT_EQ. Filer points a TBitmapFiler at its own target bitmap
 * before any import or export. Tests that need external programs guard themselves with
 * SUITE_NEED_READER or readerAvailable. The damaged-file cases hand-build headers byte by byte and
 * check the exact exception text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orvik/colour/BmpFiler.h"
#include "orvik/colour/Pcx.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/colour/WinGPal.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// A binary PPM with maxval 255.
std::vector<std::uint8_t> ppm(int w, int h, const std::vector<std::uint8_t>& rgb)
{
    // The header is magic, width, height and maxval, each ended by a newline, with raw pixel bytes
    // after it. For example, ppm(2, 1, ...) gives the 11-byte head "P6\n2 1\n255\n".
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
}

// Red-green-blue bytes of a picture file as ImageMagick reads it.
std::vector<std::uint8_t> imageMagickRGB(const std::filesystem::path& file)
{
    std::string out;
    // "rgb:-" makes convert write headerless 8-bit triples to standard output, which matches
    // bitmapRGB's layout. A nonzero exit records a failure but still returns whatever output was
    // captured.
    EXPECT_EQ(testsupport::runProgram({"convert", file.string(), "-depth", "8", "rgb:-"}, &out), 0);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::vector<std::uint8_t> bitmapRGB(const TWinGBitmap& bmp)
{
    std::vector<std::uint8_t> v;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            // Each stored pixel is a palette index, so the colour comes from the bitmap's colour
            // table and not from the byte itself.
            auto q = bmp.ColorTableEntry(bmp.Rows(y)[x]);
            v.insert(v.end(), {QuadRed(q), QuadGreen(q), QuadBlue(q)});
        }
    return v;
}

std::vector<std::uint8_t> sixteenColours(int w, int h)
{
    static const std::uint8_t c[16][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                          {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255},
                                          {128, 0, 0},   {0, 128, 0},   {0, 0, 128},   {128, 128, 0},
                                          {0, 128, 128}, {128, 0, 128}, {128, 128, 128}, {64, 32, 16}};
    std::vector<std::uint8_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column pairs share a colour and each row shifts by three. For example, x = 5, y = 2
            // gives (2 + 6) % 16 = 8, which is (128, 0, 0). On the 13 x 7 picture the indexes 0 to
            // 24 reach all 16 colours, which a 4-bit bitmap can still hold.
            const auto* p = c[(x / 2 + y * 3) % 16];
            v.insert(v.end(), p, p + 3);
        }
    return v;
}

// Palette use and resizing default to on. The stretch test turns both off so that the target keeps
// its own size and colour table.
struct Filer {
    TBitmapFiler filer;
    TWinGBitmap target;
    Filer(bool usePalette = true, bool resize = true)
    {
        filer.SetBitmap(&target);
        filer.UsePalette = usePalette;
        filer.ResizeBitmap = resize;
    }
};

} // namespace

TEST(ColourFiler, FormatsAndFilters)
{
    // Instance hands back one shared filer on every call. BMP, PCX and JPEG are registered, with
    // JPEG under two extensions, which makes four formats. Only the import filter ends with an
    // "All" entry.
    TBitmapFiler& filer = *TBitmapFiler::Instance();
    EXPECT_EQ(TBitmapFiler::Instance(), &filer);
    ASSERT_EQ(filer.FormatCount(), 4);
    EXPECT_EQ(filer.ImportFilter(),
              "Windows Bitmap (*.bmp)|*.bmp|Zsoft Paintbrush (*.pcx)|*.pcx|JPEG Image (*.jpg)|*.jpg|"
              "JPEG Image (*.jpeg)|*.jpeg|All (*.bmp,*.pcx,*.jpg,*.jpeg)|*.bmp;*.pcx;*.jpg;*.jpeg");
    EXPECT_EQ(filer.ExportFilter(), "Windows Bitmap (*.bmp)|*.bmp|Zsoft Paintbrush (*.pcx)|*.pcx|"
                                    "JPEG Image (*.jpg)|*.jpg|JPEG Image (*.jpeg)|*.jpeg");
    // A filer that was never given a bitmap must throw before it creates the file, which the
    // existence check after the catch confirms.
    TBitmapFiler fresh;
    testsupport::TempDir dir;
    try {
        fresh.ExportByFileName((dir / "x.bmp").string());
        FAIL();
    } catch (const EImpExpError& e) {
        EXPECT_STREQ(e.what(), "Nothing to save, bitmap not assigned");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
}

TEST(ColourFiler, ReadsBitmapsOfEveryDepth)
{
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    SUITE_NEED_READER(testsupport::haveProgram("ppmtobmp"), "netpbm");
    testsupport::TempDir dir;
    const int w = 13, h = 7;
    testsupport::writeBytes(dir / "c16.ppm", ppm(w, h, sixteenColours(w, h)));
    // x * 20 runs 0 to 240 and y * 30 runs 0 to 180, so all 91 pixels differ. That is too many for
    // 4 bits and needs an 8-bit palette.
    std::vector<std::uint8_t> many; // 91 colours
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            many.insert(many.end(), {std::uint8_t(x * 20), std::uint8_t(y * 30), std::uint8_t((x + y) * 7)});
    testsupport::writeBytes(dir / "c91.ppm", ppm(w, h, many));
    std::vector<std::uint8_t> bw;
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k)
            bw.push_back(i % 3 ? 255 : 0);
    testsupport::writeBytes(dir / "bw.ppm", ppm(w, h, bw));
    // netpbm writes the palette layouts, ImageMagick the masked and run-length coded ones.
    const std::string d = dir.path().string() + "/";
    struct Case {
        const char* name;
        std::string command;
        // The value expected in the file's bit-count byte.
        int bits;
    } cases[] = {
        {"24-bit", "convert " + d + "c16.ppm -type TrueColor BMP3:" + d + "out.bmp", 24},
        {"32-bit with colour masks",
         "convert " + d + "c91.ppm -alpha set -channel A -evaluate set 50% +channel BMP:" + d + "out.bmp", 32},
        {"16-bit 565", "convert " + d + "c91.ppm -define bmp:subtype=RGB565 BMP:" + d + "out.bmp", 16},
        {"8-bit", "ppmtobmp -bpp 8 " + d + "c91.ppm > " + d + "out.bmp", 8},
        {"8-bit run-length coded",
         "ppmtobmp -bpp 8 " + d + "c91.ppm > " + d + "p8.bmp && convert " + d + "p8.bmp -compress RLE BMP3:" + d +
             "out.bmp",
         8},
        {"4-bit", "ppmtobmp -bpp 4 " + d + "c16.ppm > " + d + "out.bmp", 4},
        {"1-bit", "ppmtobmp -bpp 1 " + d + "bw.ppm > " + d + "out.bmp", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command goes through sh so that redirection and && work. Tool chatter on standard
        // error is discarded.
        ASSERT_EQ(testsupport::runProgram({"sh", "-c", "(" + c.command + ") 2>/dev/null"}), 0);
        auto bytes = testsupport::readBytes(dir / "out.bmp");
        ASSERT_GT(bytes.size(), 30u);
        // Byte 28 is the low byte of the bit count after the 14-byte file header. Byte 30 starts
        // the compression field, and a nonzero value there proves that run-length coding was
        // really written.
        EXPECT_EQ(bytes[28], c.bits); // each layout is really covered
        if (std::string(c.name).find("run-length") != std::string::npos) {
            EXPECT_NE(bytes[30], 0);
        }
        Filer f;
        f.filer.ImportByFileName((dir / "out.bmp").string());
        ASSERT_EQ(f.target.Width(), w);
        ASSERT_EQ(f.target.Height(), h);
        EXPECT_EQ(bitmapRGB(f.target), imageMagickRGB(dir / "out.bmp"));
    }
}

TEST(ColourFiler, SkinBitmapFixturesAndOurExportsAgreeWithImageMagick)
{
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    testsupport::TempDir dir;
    for (const char* name : {"md2/faerie2.bmp", "md2/sydney.bmp"}) {
        SCOPED_TRACE(name);
        Filer f;
        f.filer.ImportByFileName(testsupport::fixture(name).string());
        EXPECT_EQ(bitmapRGB(f.target), imageMagickRGB(testsupport::fixture(name)));
        // Written back as BMP and PCX, read by ImageMagick with the same pixels.
        for (const char* ext : {"bmp", "pcx"}) {
            const auto out = dir / (std::string("skin.") + ext);
            // The extension alone picks the writer, so one bitmap is saved as BMP and then as PCX.
            f.filer.ExportByFileName(out.string());
            EXPECT_EQ(imageMagickRGB(out), bitmapRGB(f.target)) << ext;
        }
    }
}

TEST(ColourFiler, StretchCopyAndPaletteMatching)
{
    testsupport::TempDir dir;
    // A 4 x 4 picture of four 2 x 2 blocks.
    TWinGBitmap pic(4, 4);
    std::array<std::uint32_t, 256> table{};
    table[1] = RGBQuadColor(250, 0, 0);
    table[2] = RGBQuadColor(0, 250, 0);
    table[3] = RGBQuadColor(0, 0, 250);
    table[4] = RGBQuadColor(250, 250, 250);
    pic.SetColorTable(table);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pic.Rows(y)[x] = std::uint8_t(1 + (x / 2) + 2 * (y / 2));
    TMemoryStream pcx;
    WritePCX(pcx, pic);
    testsupport::writeBytes(dir / "p.pcx", pcx.Data());

    // Target with a palette of its own: pure red, green, blue, white at 10 to 13.
    auto makeTarget = [](TWinGBitmap& t, int w, int h) {
        t.SetSize(w, h);
        std::array<std::uint32_t, 256> own{};
        own[10] = RGBQuadColor(255, 0, 0);
        own[11] = RGBQuadColor(0, 255, 0);
        own[12] = RGBQuadColor(0, 0, 255);
        own[13] = RGBQuadColor(255, 255, 255);
        for (int i = 14; i < 256; ++i)
            own[std::size_t(i)] = RGBQuadColor(90, 90, 90);
        t.SetColorTable(own);
    };
    {
        Filer f(false, false);
        makeTarget(f.target, 8, 8);
        // The 4 x 4 source is stretched over 8 x 8, so each 2 x 2 block becomes 4 x 4. For
        // example, pixel (5, 2) expects 10 + 1 + 0 = 11, which is green.
        f.filer.StretchToFit = true;
        f.filer.ImportByFileName((dir / "p.pcx").string());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(f.target.Rows(y)[x], 10 + (x / 4) + 2 * (y / 4)) << x << "," << y;
    }
    {
        Filer f(false, false);
        makeTarget(f.target, 2, 2);
        // Without stretching or resizing, the 2 x 2 target receives only the red top-left block,
        // so every pixel is 10.
        f.filer.ImportByFileName((dir / "p.pcx").string());
        // Only the top-left part of the target's size arrives.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(f.target.Rows(y)[x], 10);
    }
}

TEST(ColourFiler, JpegRoundTrip)
{
    testsupport::TempDir dir;
    // A smooth true-colour picture drawn through a 256-colour palette.
    Filer f;
    f.target.SetSize(64, 48);
    std::array<std::uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = RGBQuadColor(std::uint8_t(i), std::uint8_t((i * 3) & 255), std::uint8_t(255 - i));
    f.target.SetColorTable(table);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            f.target.Rows(y)[x] = std::uint8_t(x * 4 + y / 12);
    const auto original = bitmapRGB(f.target);
    f.filer.ExportByFileName((dir / "a.jpg").string());
    f.filer.ExportByFileName((dir / "a.jpeg").string());
    const auto jpg = testsupport::readBytes(dir / "a.jpg");
    // Both extensions must give the same encoder output. The first two bytes checked after it are
    // the JPEG start-of-image marker.
    EXPECT_EQ(jpg, testsupport::readBytes(dir / "a.jpeg"));
    ASSERT_GT(jpg.size(), 4u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);

    // The decoder reduces the picture to 236 colours.
    auto decoded = DecodeJPEG(jpg.data(), jpg.size(), 236);
    EXPECT_EQ(decoded.Colors.size(), 236u);
    Filer back;
    back.filer.ImportByFileName((dir / "a.jpeg").string());
    ASSERT_EQ(back.target.Width(), 64);
    ASSERT_EQ(back.target.Height(), 48);
    const auto got = bitmapRGB(back.target);
    double err = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        err += std::abs(int(got[i]) - int(original[i]));
    // The mean absolute error per byte allows for lossy coding together with the reduction to 236
    // colours.
    EXPECT_LT(err / double(got.size()), 12.0);
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%m %w %h", (dir / "a.jpg").string()}, &out), 0);
        EXPECT_EQ(out, "JPEG 64 48");
    }
    // Grey and progressive pictures of other writers.
    if (testsupport::readerAvailable("convert")) {
        // ImageMagick makes a greyscale JPEG and a progressive one, which are layouts this encoder
        // does not write itself.
        ASSERT_EQ(testsupport::runProgram({"convert", "-size", "20x10", "gradient:", "-colorspace", "Gray",
                                           (dir / "grey.jpg").string()}),
                  0);
        ASSERT_EQ(testsupport::runProgram({"convert", "-size", "30x20", "gradient:red-blue", "-interlace", "JPEG",
                                           (dir / "progressive.jpg").string()}),
                  0);
        for (const char* name : {"grey.jpg", "progressive.jpg"}) {
            Filer other;
            other.filer.ImportByFileName((dir / name).string());
            const auto theirs = imageMagickRGB(dir / name);
            const auto ours = bitmapRGB(other.target);
            ASSERT_EQ(ours.size(), theirs.size()) << name;
            double diff = 0;
            for (std::size_t i = 0; i < ours.size(); ++i)
                diff += std::abs(int(ours[i]) - int(theirs[i]));
            EXPECT_LT(diff / double(ours.size()), 6.0) << name;
        }
    }
    // Quantised in true colour instead.
    Filer quant;
    quant.filer.QuantizeColors = true;
    // With quantising on, the import goes through a true-colour reduction. Only the width is
    // checked.
    quant.filer.ImportByFileName((dir / "a.jpg").string());
    EXPECT_EQ(quant.target.Width(), 64);
}

TEST(ColourFiler, DamagedPicturesAreRefused)
{
    testsupport::TempDir dir;
    // Builds a BMP with a 'BM' file header and a 40-byte info header starting at 14. The pixel
    // offset is written at 10 (low two bytes only), width at 18, height at 22, planes 1 at 26, bit
    // count at 28 and compression at 30. Every other byte up to total is zero.
    auto bmpHeader = [](int w, int h, int bits, int compression, std::uint32_t offBits, std::size_t total) {
        std::vector<std::uint8_t> f(total, 0);
        f[0] = 'B';
        f[1] = 'M';
        f[10] = std::uint8_t(offBits);
        f[11] = std::uint8_t(offBits >> 8);
        f[14] = 40;
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k)
                f[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
        };
        put32(18, std::uint32_t(w));
        put32(22, std::uint32_t(h));
        f[26] = 1;
        f[28] = std::uint8_t(bits);
        put32(30, std::uint32_t(compression));
        return f;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* message;
    } cases[] = {
        {"not a bitmap", std::vector<std::uint8_t>(60, 'x'), "Unable to load bitmap, Corrupt bitmap file header"},
        {"too short", {'B', 'M', 0}, "Hit end of stream while reading bitmap file header"},
        {"JPEG inside", bmpHeader(4, 4, 24, 4, 54, 1200), "Unable to load bitmap, bitmap must be uncompressed"},
        {"run-length 24-bit", bmpHeader(4, 4, 24, 1, 54, 1200), "Unable to load bitmap, bitmap must be uncompressed"},
        {"bits missing", bmpHeader(100, 100, 24, 0, 54, 200), "Unable to load bitmap, End of file encountered while reading bitmap bits"},
        {"colour table missing", bmpHeader(4, 4, 8, 0, 1078, 100), "Unable to load bitmap, End of file encountered while reading bitmap colors"},
        {"no pixels", bmpHeader(0, 4, 24, 0, 54, 100), "Unable to load bitmap, a bitmap of 0 x 4 pixels holds no picture"},
        {"huge", bmpHeader(100000, 100000, 24, 0, 54, 100), "Unable to load bitmap, a bitmap of 100000 x 100000 pixels is too large"},
    };
    for (const auto& c : cases) {
        try {
            DecodeBMP(c.file.data(), c.file.size());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EBitmapFormatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // A 4-bit run-length coded bitmap (no writer at hand makes one): a run of alternating
    // 1 and 2 on the bottom row, a literal 3 4 5 6 on the top row.
    {
        // Compression 2 with 4 bits is the run-length layout. The offset 118 leaves room for a
        // 16-entry colour table.
        auto f = bmpHeader(4, 2, 4, 2, 14 + 40 + 64, 14 + 40 + 64);
        for (int i = 0; i < 16; ++i)
            f[54 + 4 * std::size_t(i)] = std::uint8_t(i * 16); // blue = 16 x index
        // The pair 4, 0x12 is a run of four pixels alternating 1 and 2, and 0, 0 ends the line.
        // Then 0, 4 starts four literal pixels packed into 0x34 0x56, and 0, 1 ends the bitmap.
        // Rows are stored bottom first, so the decoded top row is 3 4 5 6.
        const std::uint8_t codes[] = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1};
        f.insert(f.end(), std::begin(codes), std::end(codes));
        auto pic = DecodeBMP(f.data(), f.size());
        ASSERT_FALSE(pic.TrueColor);
        EXPECT_EQ(pic.Pixels, (std::vector<std::uint8_t>{3, 4, 5, 6, 1, 2, 1, 2}));
        // Entry 5's blue is 16 x 5 = 80.
        EXPECT_EQ(pic.Colors[5], RGBQuadColor(0, 0, 80));
        // Cut inside its codes.
        f.resize(f.size() - 5);
        EXPECT_THROW(DecodeBMP(f.data(), f.size()), EBitmapFormatError);
    }
    // A cut JPEG is refused by the decoder's own message, not a crash, an exit or a picture
    // filled out with grey; so is one whose data stops at an early end marker. Only a file
    // that lacks nothing but its end marker still loads.
    std::vector<std::uint8_t> rgb(32 * 32 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7 + i / 96);
    auto jpg = EncodeJPEG(rgb.data(), 32, 32);
    ASSERT_GT(jpg.size(), 1000u);
    // Cutting 300 bytes and then appending the FF D9 end marker makes data that stops at an early
    // end marker.
    std::vector<std::uint8_t> endedEarly(jpg.begin(), jpg.end() - 300);
    endedEarly.insert(endedEarly.end(), {0xFF, 0xD9});
    struct Cut {
        std::vector<std::uint8_t> bytes;
        const char* message; // null: any of the decoder's messages; "": loads
    } cuts[] = {
        {{jpg.begin(), jpg.begin() + 2}, nullptr},
        {{jpg.begin(), jpg.begin() + 20}, nullptr},
        {{jpg.begin(), jpg.begin() + std::ptrdiff_t(jpg.size() / 2)}, nullptr},
        {{jpg.begin(), jpg.end() - 300}, "Unable to load JPEG picture, Premature end of JPEG file"},
        {endedEarly, "Unable to load JPEG picture, Corrupt JPEG data: premature end of data segment"},
        {{jpg.begin(), jpg.end() - 2}, ""},
        {jpg, ""},
    };
    for (const Cut& c : cuts) {
        try {
            auto pic = DecodeJPEG(c.bytes.data(), c.bytes.size(), 236);
            // Holds only for entries whose message is the empty string, which are the ones meant
            // to load.
            EXPECT_TRUE(c.message && !*c.message) << "a cut JPEG of " << c.bytes.size() << " bytes loaded";
            EXPECT_EQ(pic.Width, 32);
        } catch (const EInvalidGraphic& e) {
            if (c.message)
                EXPECT_EQ(std::string(e.what()), c.message) << c.bytes.size();
            else
                EXPECT_EQ(std::string(e.what()).rfind("Unable to load JPEG picture, ", 0), 0u) << e.what();
        }
    }
    std::vector<std::uint8_t> garbage(100, 7);
    // A hundred bytes of 7 carry no JPEG marker at all.
    EXPECT_THROW(DecodeJPEG(garbage.data(), garbage.size(), 0), EInvalidGraphic);
}
