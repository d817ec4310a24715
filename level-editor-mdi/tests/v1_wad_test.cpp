// Archives with their pictures in memory, damaged archives, and the work archive a map names.
#include "level-editor-mdi/v1core/wadfile.h"

#include "testsupport/testsupport.h"
#include "level-editor/common/vcore/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace vantor1;
using testsupport::TempDir;

namespace {

// Reads a little-endian 32-bit value at byte offset `at`. The top byte is widened to unsigned
// before its 24-bit shift so that shift cannot overflow int. For example, bytes 01 02 00 00 give
// 0x0201 = 513.
std::int32_t le32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::int32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// The full-size picture of the archive's first entry, read straight from the format's layout.
std::vector<std::uint8_t> firstPicture(const std::vector<std::uint8_t>& d, std::int32_t& w, std::int32_t& h)
{
    // The header's word at byte 8 is the directory's offset, and the first directory record starts
    // with the first entry's offset. Within an entry, width sits at +16, height at +20 and the
    // pixel offset, relative to the entry, at +24.
    const std::size_t dir = static_cast<std::size_t>(le32(d, 8));
    const std::size_t entry = static_cast<std::size_t>(le32(d, dir));
    w = le32(d, entry + 16);
    h = le32(d, entry + 20);
    const std::size_t pixels = entry + static_cast<std::size_t>(le32(d, entry + 24));
    // Copies exactly width x height bytes, one colour index per texel, starting at the entry's
    // pixel offset.
    return {d.begin() + static_cast<std::ptrdiff_t>(pixels),
            d.begin() + static_cast<std::ptrdiff_t>(pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
}

// Ownership passes to the caller, which releases the raw pointer into the map's worldspawn.
std::unique_ptr<TQBrush> texturedCube(const std::string& texture)
{
    auto b = std::make_unique<TQBrush>();
    b->MakeCube();
    b->SetAllTextures(texture);
    return b;
}

} // namespace

TEST(Vantor1Wad, PicturesAreReadAndTranslatedThroughThePalette)
{
    const auto path = testsupport::fixture("wad/cr8_czg.wad");
    const auto bytes = testsupport::readBytes(path);
    std::int32_t w = 0, h = 0;
    const auto raw = firstPicture(bytes, w, h);

    // With no palette the pictures stay as stored, so entry 0 must match the bytes read straight
    // from the file.
    TQWadFile plain(path.string(), nullptr);
    ASSERT_EQ(plain.Count(), 21);
    EXPECT_EQ(plain.Width(0), w);
    EXPECT_EQ(plain.Height(0), h);
    EXPECT_EQ(plain.Picture(0), raw);
    std::vector<std::string> names;
    plain.FillStrings(names);
    EXPECT_EQ(names[5], "speedm_1");
    // The name lookup ignores case: "SPEEDM_1" finds the stored "speedm_1".
    EXPECT_TRUE(plain.Contains("SPEEDM_1"));

    vantor::TQPalette palette(testsupport::fixture("palette/palette.lmp").string());
    palette.BuildTranslation();
    TQWadFile translated(path.string(), &palette);
    const auto& pic = translated.Picture(0);
    ASSERT_EQ(pic.size(), raw.size());
    // With a palette, every stored index k must come out as Translation()[k], one texel at a time.
    for (std::size_t k = 0; k < raw.size(); ++k)
        ASSERT_EQ(pic[k], palette.Translation()[raw[k]]) << k;
    // An index past Count() (21 here) yields an empty picture rather than an exception.
    EXPECT_TRUE(translated.Picture(99).empty());
}

TEST(Vantor1Wad, DamagedAndForeignArchivesAreRefused)
{
    // Each damaged or foreign fixture must throw vantor::Exception, and the message must contain
    // the file's path. A constructor that returns counts as a failure.
    for (const char* name : {"wad/bad_magic.wad", "wad/directory_out_of_bounds.wad", "wad/entry_count_too_large.wad",
                             "wad/entry_out_of_bounds.wad", "wad/too_small.wad", "wad/wad3_hl.wad"}) {
        try {
            TQWadFile wad(testsupport::fixture(name).string(), nullptr);
            ADD_FAILURE() << name << " was accepted";
        } catch (const vantor::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(testsupport::fixture(name).string()), std::string::npos) << e.what();
        }
    }
    try {
        TQWadFile wad(testsupport::fixture("wad/bad_magic.wad").string(), nullptr);
    } catch (const vantor::Exception& e) {
        // The wrong-magic case must also say why it was refused.
        EXPECT_NE(std::string(e.what()).find("not a valid WAD file"), std::string::npos);
    }
}

TEST(Vantor1Wad, PictureOutsideItsEntryIsRefused)
{
    TempDir dir;
    auto bytes = testsupport::readBytes(testsupport::fixture("wad/cr8_a_excerpt.wad"));
    // The offset of the first entry, reached through the directory offset at byte 8, as in
    // firstPicture. Bytes 16 to 19 of the entry are its width.
    const std::size_t entry = static_cast<std::size_t>(le32(bytes, le32(bytes, 8)));
    // A width so large that width x height overflows 32 bits.
    bytes[entry + 16] = 0xFF;
    bytes[entry + 17] = 0xFF;
    bytes[entry + 18] = 0xFF;
    bytes[entry + 19] = 0x7F;
    testsupport::writeBytes(dir / "big.wad", bytes);
    // The overflowing size must be refused when the archive is opened, not when the picture is
    // first read.
    EXPECT_THROW(TQWadFile((dir / "big.wad").string(), nullptr), vantor::Exception);
}

TEST(Vantor1Wad, WorkArchiveTakesUsedTexturesFromTheFirstArchiveThatHasThem)
{
    TempDir dir;
    const auto excerpt = dir.copyFixture("wad/cr8_a_excerpt.wad");
    const auto czg = dir.copyFixture("wad/cr8_czg.wad");
    TQWadFile first(excerpt.string(), nullptr), second(czg.string(), nullptr);
    TQMap map;
    // The three names given here become texture names in the map. They all reappear, lower-cased,
    // in the work archive.
    map.NewMap("cr8_czg_1", "ADDED", "speedm_1");
    // A texture that no archive holds is left out of the work archive, so it does not make
    // preparation fail.
    map.Worldspawn()->AddBrush(texturedCube("not_anywhere").release());
    const auto work = dir / "work";
    std::filesystem::create_directory(work);
    // With more than one archive, the used textures are written to vantormain.wad in the work
    // directory. That path is returned and also stored in worldspawn's "wad" key.
    const std::string used = PrepareWad(map, {&first, &second}, work, nullptr);
    EXPECT_EQ(used, (work / "vantormain.wad").string());
    EXPECT_EQ(map.Worldspawn()->Value("wad"), used);
    TQWadFile result(used, nullptr);
    std::vector<std::string> names;
    result.FillStrings(names);
    // Sorted so that only the set of names is checked, not their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"added", "cr8_czg_1", "speedm_1"}));
    // cr8_czg_1 came from the first archive of the list.
    std::vector<std::uint8_t> fromWork, fromFirst;
    ASSERT_TRUE(result.ReadEntry(result.IndexOf("cr8_czg_1"), fromWork));
    ASSERT_TRUE(first.ReadEntry(first.IndexOf("cr8_czg_1"), fromFirst));
    EXPECT_EQ(fromWork, fromFirst);

    // Entries accumulate across levels.
    TQMap other;
    other.NewMap("can-o-jam", "can-o-jam", "can-o-jam");
    // The second map adds can-o-jam to the same file: the three earlier entries stay, giving 4.
    PrepareWad(other, {&first, &second}, work, nullptr);
    TQWadFile again(used, nullptr);
    EXPECT_EQ(again.Count(), 4);
}

TEST(Vantor1Wad, OneArchiveIsNamedAndNothingWritten)
{
    TempDir dir;
    TQWadFile only(testsupport::fixture("wad/cr8_czg.wad").string(), nullptr);
    TQMap map;
    map.NewMap("a", "b", "c");
    // With one archive, its own file is named and nothing is written to the work directory.
    EXPECT_EQ(PrepareWad(map, {&only}, dir.path(), nullptr), only.FileName());
    EXPECT_EQ(map.Worldspawn()->Value("wad"), only.FileName());
    EXPECT_FALSE(std::filesystem::exists(dir / "vantormain.wad"));
    // An empty list returns an empty string and leaves the map's "wad" key as it was.
    EXPECT_EQ(PrepareWad(map, {}, dir.path(), nullptr), "");
    EXPECT_EQ(map.Worldspawn()->Value("wad"), only.FileName());
}

TEST(Vantor1Wad, MutatedArchivesGiveAMessageOrAUsableArchive)
{
    TempDir dir;
    const auto original = testsupport::readBytes(testsupport::fixture("wad/cr8_a_excerpt.wad"));
    const std::uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
    int n = 0;
    // The step of size/97 + 1 visits about 97 positions spread over the file. Each position takes
    // every value in `values` in turn, and n gives each mutated copy its own file name.
    for (std::size_t at = 0; at < original.size(); at += original.size() / 97 + 1)
        for (std::uint8_t value : values) {
            auto bytes = original;
            bytes[at] = value;
            const auto path = dir / ("w" + std::to_string(n++) + ".wad");
            testsupport::writeBytes(path, bytes);
            try {
                TQWadFile wad(path.string(), nullptr);
                // Any archive that opens must give pictures of exactly width x height bytes.
                for (int i = 0; i < wad.Count(); ++i)
                    EXPECT_EQ(wad.Picture(i).size(),
                              static_cast<std::size_t>(wad.Width(i)) * static_cast<std::size_t>(wad.Height(i)));
            } catch (const vantor::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            }
        }
}

TEST(Vantor1Wad, EntriesDrawFittedAndTiled)
{
    TQWadFile wad(testsupport::fixture("wad/cr8_czg.wad").string(), nullptr);
    const int i = 0;
    const std::int32_t w = wad.Width(i), h = wad.Height(i);
    const auto& pic = wad.Picture(i);
    const std::string name = "cr8_czg_1";

    // Room enough: unscaled at the rectangle's corner.
    std::vector<std::uint8_t> big(static_cast<std::size_t>(w + 10) * (h + 10), 0);
    // The target is w + 10 by h + 10, so the picture fits at (5, 5) unscaled. Its first texel
    // lands at row 5, column 5, and its last at row 5 + h - 1, column 5 + w - 1.
    TIndexedTarget t{big.data(), w + 10, h + 10, w + 10};
    ASSERT_TRUE(wad.DrawEntry(name, t, {5, 5, w + 10, h + 10}));
    EXPECT_EQ(big[5 * (w + 10) + 5], pic[0]);
    EXPECT_EQ(big[static_cast<std::size_t>(5 + h - 1) * (w + 10) + 5 + w - 1], pic[pic.size() - 1]);

    // Too small: halved until it fits; nothing outside the halved size is touched.
    std::vector<std::uint8_t> small(static_cast<std::size_t>(w) * h, 0);
    TIndexedTarget s{small.data(), w, h, w};
    // The rectangle is one pixel short each way, so the picture is halved. small[1] takes texel 2
    // (every second texel), and the bottom-right pixel, outside the halved size, stays 0.
    ASSERT_TRUE(wad.DrawEntry(name, s, {0, 0, w - 1, h - 1}));
    EXPECT_EQ(small[0], pic[0]);
    EXPECT_EQ(small[1], pic[2]);
    EXPECT_EQ(small[static_cast<std::size_t>(w) * (h - 1) + w - 1], 0);

    // Tiled: the texel at (x mod w, y mod h) everywhere.
    std::vector<std::uint8_t> tiles(static_cast<std::size_t>(3 * w) * (2 * h), 0);
    TIndexedTarget tt{tiles.data(), 3 * w, 2 * h, 3 * w};
    // The target is three pictures wide and two high. It is sampled every 7th row and every 5th
    // column against the texel at (x mod w, y mod h).
    ASSERT_TRUE(wad.DrawEntryTiled(name, tt, 2 * h, 3 * w));
    for (int y = 0; y < 2 * h; y += 7)
        for (int x = 0; x < 3 * w; x += 5)
            ASSERT_EQ(tiles[static_cast<std::size_t>(y) * 3 * w + x], pic[static_cast<std::size_t>(y % h) * w + x % w]);
    // An unknown name draws nothing and returns false.
    EXPECT_FALSE(wad.DrawEntry("nothing", t, {0, 0, 1, 1}));
}
