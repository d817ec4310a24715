#include "mirel/prog/gif/GifCoder.h"

#include <gtest/gtest.h>

#include <random>

#include "mirel/prog/gif/tests/gif_test_util.h"
#include "testsupport/testsupport.h"

using namespace mirel;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    const std::uint8_t* row(int r) const { return px.data() + std::size_t(r) * std::size_t(w); }
};

std::vector<std::uint8_t> encode(const Picture& p, bool interlaced, int colors, std::vector<int>* rowsAsked = nullptr)
{
    plat::ByteWriter w;
    GifEncode(w, p.w, p.h, interlaced, colors, [&](std::int32_t r, const std::uint8_t*& d) {
        if (rowsAsked)
            rowsAsked->push_back(r);
        d = p.row(r);
    });
    return w.take();
}

Picture decode(const std::vector<std::uint8_t>& data, int w, int h, bool interlaced, std::vector<int>* order = nullptr)
{
    Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h), 0xEE)};
    plat::ByteReader r(data);
    GifDecode(r, w, h, interlaced, [&](std::int32_t row, const std::uint8_t* d) {
        if (order)
            order->push_back(row);
        std::copy(d, d + w, p.px.begin() + long(row) * w);
    });
    EXPECT_TRUE(r.atEnd());
    return p;
}

Picture randomPicture(int w, int h, int colors, unsigned seed)
{
    std::mt19937 rng(seed);
    Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h))};
    for (auto& v : p.px)
        v = std::uint8_t(rng() % unsigned(colors));
    return p;
}

// Palette indices of the first frame as PIL reads them, as hex.
std::string pilIndices(const std::vector<std::uint8_t>& file)
{
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "t.gif", file);
    auto lines = giftest::runPil("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                 "print(im.mode, im.size[0], im.size[1])\nprint(bytes(im.getdata()).hex())",
                                 dir / "t.gif");
    return lines.size() == 2 ? lines[1] : std::string("PIL gave no pixels");
}

} // namespace

TEST(GifCoder, InterlacedRowOrder)
{
    struct Case {
        int height;
        std::vector<int> rows;
    } cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const auto& c : cases) {
        std::vector<int> order = {0};
        std::int32_t pass = 1, row = 0;
        for (std::size_t i = 1; i < c.rows.size(); ++i)
            order.push_back(row = NextInterlacedRow(row, c.height, pass));
        EXPECT_EQ(order, c.rows) << "height " << c.height;
        // Asking past the last row runs out of passes.
        EXPECT_THROW(NextInterlacedRow(row, c.height, pass), EGifCoderException);
    }
    std::int32_t bad = 5;
    try {
        NextInterlacedRow(0, 10, bad);
        FAIL();
    } catch (const EGifCoderException& e) {
        EXPECT_STREQ(e.what(), "Interlace Pass of 5 is out of bounds");
    }
}

TEST(GifCoder, CodeSizesAndFirstCodes)
{
    // Minimum code size: 2 colours still use 2 (clear 4, end 5); 256 colours use 8.
    struct Case {
        int colors;
        int b;
    } cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {16, 4}, {17, 5}, {128, 7}, {129, 8}, {256, 8}};
    Picture one{1, 1, {1}};
    one.px[0] = 0;
    for (const auto& c : cases) {
        auto data = encode(one, false, c.colors);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data[0], c.b) << c.colors << " colours";
        // One pixel: clear, the pixel, end.
        auto codes = giftest::listCodes(data);
        EXPECT_EQ(codes, (std::vector<unsigned>{1u << c.b, 0, (1u << c.b) + 1})) << c.colors << " colours";
    }
}

TEST(GifCoder, RunOfEqualPixelsCodesGrowingStrings)
{
    Picture p{1000, 1, std::vector<std::uint8_t>(1000, 3)};
    auto data = encode(p, false, 4);
    auto codes = giftest::listCodes(data);
    ASSERT_EQ(codes.size(), 47u);
    EXPECT_EQ(codes.front(), 4u);
    EXPECT_EQ(codes.back(), 5u);
    EXPECT_EQ(codes[1], 3u); // the first string is the single pixel
    // Strings of length 2..44 are the entries 6, 7, ... made one after the other.
    for (unsigned k = 2; k <= 44; ++k)
        EXPECT_EQ(codes[k], 6u + (k - 2)) << "string " << k;
    // The last string, 10 pixels, is the entry for the string of length 10.
    EXPECT_EQ(codes[45], 6u + 8u);
    EXPECT_EQ(decode(data, 1000, 1, false).px, p.px);
}

TEST(GifCoder, LastStringOfOnePixelEndsTheData)
{
    Picture p{5, 1, {0, 0, 0, 1, 2}};
    auto codes = giftest::listCodes(encode(p, false, 4));
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 2], 2u);
    EXPECT_EQ(codes.back(), 5u);
}

TEST(GifCoder, RoundTripsThroughOwnDecoderAndPil)
{
    struct Case {
        const char* name;
        Picture pic;
        bool interlaced;
        int colors;
    } cases[] = {
        {"random 256 colours refills the table", randomPicture(300, 200, 256, 1), false, 256},
        {"random 2 colours", randomPicture(97, 13, 2, 2), false, 2},
        {"random 16 colours interlaced", randomPicture(41, 37, 16, 3), true, 16},
        {"interlaced height 5", randomPicture(7, 5, 4, 4), true, 4},
        {"one colour", Picture{20, 3, std::vector<std::uint8_t>(60, 0)}, false, 1},
        {"one pixel", Picture{1, 1, {7}}, false, 8},
        {"long runs", Picture{640, 480, std::vector<std::uint8_t>(640 * 480, 200)}, false, 256},
    };
    bool havePil = testsupport::readerAvailable(!giftest::pythonWithPil().empty(), "python3 with PIL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> asked;
        auto data = encode(c.pic, c.interlaced, c.colors, &asked);
        // Every row is fetched exactly once.
        std::vector<int> sorted = asked;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(int(sorted.size()), c.pic.h);
        for (int i = 0; i < c.pic.h; ++i)
            EXPECT_EQ(sorted[std::size_t(i)], i);
        // Sub-blocks are full but for the last.
        std::size_t p = 1;
        while (data[p] != 0) {
            std::size_t n = data[p];
            p += 1 + n;
            if (data[p] != 0) {
                EXPECT_EQ(n, 255u);
            }
        }
        EXPECT_EQ(p + 1, data.size());

        std::vector<int> order;
        EXPECT_EQ(decode(data, c.pic.w, c.pic.h, c.interlaced, &order).px, c.pic.px);
        EXPECT_EQ(order, asked);
        if (havePil) {
            int bits = 0;
            while ((2 << bits) < c.colors)
                ++bits;
            EXPECT_EQ(pilIndices(giftest::wrapImage(c.pic.w, c.pic.h, bits, c.interlaced, data)),
                      giftest::hex(c.pic.px));
        }
    }
}

TEST(GifCoder, TableRefillsWithClearCodeAtOnce)
{
    auto pic = randomPicture(300, 200, 256, 9);
    auto codes = giftest::listCodes(encode(pic, false, 256));
    int clears = 0;
    for (std::size_t i = 1; i < codes.size(); ++i)
        if (codes[i] == 256) {
            ++clears;
            // A clear code never comes before the table is full: 3839 codes after the previous one.
            EXPECT_GT(i, 3800u);
        }
    EXPECT_GE(clears, 5);
}

TEST(GifCoder, EncoderRefusals)
{
    std::vector<std::uint8_t> row(4, 0);
    auto rowOf = [&](std::int32_t, const std::uint8_t*& d) { d = row.data(); };
    plat::ByteWriter w;
    // An image without pixels is refused instead of reading past its rows.
    for (auto [wd, ht] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}})
        EXPECT_THROW(GifEncode(w, wd, ht, false, 4, rowOf), EGifCoderException);
    // A pixel outside the colour table would be taken for a clear or end code.
    row = {0, 1, 4, 0};
    EXPECT_THROW(GifEncode(w, 4, 1, false, 4, rowOf), EGifCoderException);
    row = {0, 1, 2, 3};
    EXPECT_THROW(GifEncode(w, 4, 1, false, 257, rowOf), EGifCoderException);
    EXPECT_THROW(GifEncode(w, 4, 1, false, 4, [](std::int32_t, const std::uint8_t*& d) { d = nullptr; }),
                 EGifCoderException);
    EXPECT_EQ(w.size(), 0u); // nothing was written by the refused calls

    // Progress starts at 0 and ends at 1 also when the coding fails.
    std::vector<long double> seen;
    EXPECT_THROW(GifEncode(w, 0, 0, false, 4, rowOf, [&](long double f) { seen.push_back(f); }),
                 EGifCoderException);
    EXPECT_EQ(seen, (std::vector<long double>{0.0L, 1.0L}));
}

TEST(GifCoder, ProgressRisesByRows)
{
    auto pic = randomPicture(10, 4, 4, 5);
    std::vector<long double> seen;
    plat::ByteWriter w;
    GifEncode(w, 10, 4, false, 4, [&](std::int32_t r, const std::uint8_t*& d) { d = pic.row(r); },
              [&](long double f) { seen.push_back(f); });
    EXPECT_EQ(seen, (std::vector<long double>{0.0L, 0.25L, 0.5L, 0.75L, 1.0L}));
}

TEST(GifCoder, DecoderRefusesDamagedData)
{
    auto noRow = [](std::int32_t, const std::uint8_t*) {};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        const char* message;
    } cases[] = {
        {"code size 1", {1, 1, 0x00, 0}, "Bad code Size"},
        {"code size 10", {10, 1, 0x00, 0}, "Bad code Size"},
        {"end right after clear", giftest::packCodes(2, {4, 5}), "Bad code"},
        {"code above the next free code", giftest::packCodes(2, {4, 1, 7, 5}), "Bad code"},
    };
    for (const auto& c : cases) {
        plat::ByteReader r(c.data);
        try {
            GifDecode(r, 4, 4, false, noRow);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EGifCoderException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // A full table must be followed by a clear code.
    std::vector<unsigned> codes = {4};
    for (int i = 0; i < 4096 - 6 + 1; ++i)
        codes.push_back(0);
    codes.push_back(0);
    auto data = giftest::packCodes(2, codes);
    plat::ByteReader r(data);
    try {
        GifDecode(r, 4096, 1, false, noRow);
        ADD_FAILURE() << "overflow accepted";
    } catch (const EGifCoderException& e) {
        EXPECT_STREQ(e.what(), "Code size overflow");
    }
    // Data that stops inside its sub-blocks is a format error, never a read past the end.
    auto good = encode(randomPicture(20, 20, 16, 7), false, 16);
    good.resize(good.size() / 2);
    plat::ByteReader cut(good);
    EXPECT_THROW(GifDecode(cut, 20, 20, false, noRow), plat::FormatError);
}

TEST(GifCoder, DecoderIgnoresPixelsBeyondTheImage)
{
    auto pic = randomPicture(8, 8, 4, 11);
    auto data = encode(pic, false, 4);
    // Decoding the same data as a smaller image fills only its rows.
    int rows = 0;
    plat::ByteReader r(data);
    GifDecode(r, 8, 3, true, [&](std::int32_t row, const std::uint8_t*) {
        EXPECT_LT(row, 3);
        ++rows;
    });
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(r.atEnd());
}

TEST(GifCoder, DecoderSurvivesDamagedData)
{
    auto good = encode(randomPicture(40, 30, 64, 21), true, 64);
    std::mt19937 rng(4);
    for (int round = 0; round < 500; ++round) {
        auto bad = good;
        for (int e = 0; e < 1 + int(rng() % 5); ++e)
            bad[rng() % bad.size()] = std::uint8_t(rng());
        if (rng() % 4 == 0)
            bad.resize(rng() % bad.size());
        plat::ByteReader r(bad);
        int rows = 0;
        try {
            GifDecode(r, 40, 30, rng() & 1, [&](std::int32_t row, const std::uint8_t*) {
                ASSERT_GE(row, 0);
                ASSERT_LT(row, 30);
                ++rows;
            });
        } catch (const EGifCoderException&) {
        } catch (const plat::FormatError&) {
        }
        EXPECT_LE(rows, 30);
    }
}

namespace {

// The codes of the string search done the plain way: a scan of the table from the code
// upward, as the coding is defined.
std::vector<unsigned> referenceCodes(const Picture& p, int colors)
{
    int b = 2;
    while ((1 << b) < colors)
        ++b;
    const unsigned clear = 1u << b, firstFree = clear + 2;
    std::vector<unsigned> prefix(4096), suffix(4096), codes;
    unsigned next = firstFree;
    bool full = false;
    std::size_t i = 0;
    const std::size_t total = p.px.size();
    codes.push_back(clear);
    unsigned prev = p.px[i++];
    codes.push_back(prev);
    while (i < total) {
        unsigned c = p.px[i++];
        prefix[next] = prev;
        suffix[next] = c;
        if (++next >= 4096)
            full = true;
        unsigned cur = c;
        while (i < total) {
            unsigned found = 0;
            for (unsigned k = std::max(firstFree, cur + 1); k < next; ++k)
                if (prefix[k] == cur && suffix[k] == p.px[i]) {
                    found = k;
                    break;
                }
            if (!found)
                break;
            cur = found;
            ++i;
        }
        codes.push_back(cur);
        if (full && i < total) {
            codes.push_back(clear);
            next = firstFree;
            full = false;
            prev = p.px[i++];
            codes.push_back(prev);
        } else {
            prev = cur;
        }
    }
    codes.push_back(clear + 1);
    return codes;
}

} // namespace

TEST(GifCoder, StringSearchFindsWhatATableScanFinds)
{
    struct Case {
        int w, h, colors;
        unsigned seed;
    } cases[] = {{120, 90, 256, 1}, {64, 64, 4, 2}, {200, 50, 2, 3}, {33, 17, 16, 4}};
    for (const auto& c : cases) {
        // Random pictures with runs, so that long strings and full tables both occur.
        auto pic = randomPicture(c.w, c.h, c.colors, c.seed);
        for (std::size_t k = 1; k < pic.px.size(); ++k)
            if ((k * 2654435761u >> 28) % 3 == 0)
                pic.px[k] = pic.px[k - 1];
        EXPECT_EQ(giftest::listCodes(encode(pic, false, c.colors)), referenceCodes(pic, c.colors)) << c.colors;
    }
}

// The whole coded data, byte for byte, equals the table-scan codes packed by the
// definition's width rules: on noise of many sizes and colour counts (the table fills
// and is cleared many times) and on flat areas with sparse noise, like rendered frames.
TEST(GifCoder, CodedBytesEqualThoseOfATableScan)
{
    struct Case {
        int w, h, colors;
        unsigned seed;
        bool flat;
    } cases[] = {{320, 240, 256, 5, false}, {160, 120, 64, 6, true},  {97, 61, 3, 7, false},
                 {256, 100, 16, 8, true},   {1, 1, 2, 9, false},     {500, 3, 128, 10, false}};
    for (const auto& c : cases) {
        auto pic = randomPicture(c.w, c.h, c.colors, c.seed);
        if (c.flat) {
            // Bands of one colour with one pixel in 32 off, as a renderer's frame.
            std::mt19937 rng(c.seed);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    pic.px[std::size_t(y * c.w + x)] =
                        std::uint8_t(rng() % 32 == 0 ? rng() % unsigned(c.colors) : (x / 40 + y / 30) % c.colors);
        }
        int b = 2;
        while ((1 << b) < c.colors)
            ++b;
        EXPECT_EQ(encode(pic, false, c.colors), giftest::packCodes(b, referenceCodes(pic, c.colors)))
            << c.w << " x " << c.h << ", " << c.colors << " colours";
    }
}

// The coded data goes after what the writer holds; a refusal late in a large image leaves
// exactly that, and a large image of noise (more data than first room was made for) still
// decodes to itself.
TEST(GifCoder, CodedDataFollowsTheWritersBytesOrNothingDoes)
{
    auto pic = randomPicture(700, 500, 256, 12);
    plat::ByteWriter w;
    w.bytes("GIF", 3);
    GifEncode(w, pic.w, pic.h, false, 256, [&](std::int32_t r, const std::uint8_t*& d) { d = pic.row(r); });
    auto bytes = w.take();
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "GIF");
    EXPECT_EQ(decode(std::vector<std::uint8_t>(bytes.begin() + 3, bytes.end()), pic.w, pic.h, false).px, pic.px);

    pic.px[pic.px.size() - 2] = 200; // outside a table of 128 colours
    for (auto& v : pic.px)
        v &= v == 200 ? 0xFF : 0x7F;
    plat::ByteWriter refused;
    refused.bytes("GIF", 3);
    EXPECT_THROW(GifEncode(refused, pic.w, pic.h, false, 128,
                           [&](std::int32_t r, const std::uint8_t*& d) { d = pic.row(r); }),
                 EGifCoderException);
    EXPECT_EQ(refused.buffer(), (std::vector<std::uint8_t>{'G', 'I', 'F'}));
}
