// Damaged copies of valid inputs: every reader must either accept them or refuse them with
// its own error, and what it accepts must be safe to use.
#include "wal-pak-tool/core/bitmap.h"
#include "wal-pak-tool/tests/helpers.h"
#include "wal-pak-tool/core/pak.h"
#include "wal-pak-tool/core/wal.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace pemrose;

namespace {
// Returns a damaged copy of v with 1 to 4 random edits; the copy is taken by value, and editing
// stops early once a truncation leaves it empty.
std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> v, std::mt19937& rng)
{
    int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits && !v.empty(); ++i) {
        switch (rng() % 4) {
        case 0:
            v[rng() % v.size()] = std::uint8_t(rng());
            break;
        case 1:  // a header field set to an extreme
            if (v.size() > 70) {
                // Picks a byte offset in the first 64 bytes, either on a 4-byte boundary or 2 past
                // it so the value straddles two fields; for example 5 and an odd draw give 20, an
                // even draw gives 22.
                std::size_t at = (rng() % 16) * 4 + (rng() % 2 ? 0 : 2);
                std::uint32_t x = std::array<std::uint32_t, 4>{0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}[rng() % 4];
                // Writes the chosen value little-endian, clipped at the end of the buffer.
                for (int k = 0; k < 4 && at + k < v.size(); ++k)
                    v[at + k] = std::uint8_t(x >> (8 * k));
            }
            break;
        case 2:
            // Truncates to any length from 0 up to the full size.
            v.resize(rng() % (v.size() + 1));
            break;
        default:
            // Appends up to 63 copies of one random byte.
            v.insert(v.end(), rng() % 64, std::uint8_t(rng()));
            break;
        }
    }
    return v;
}
} // namespace

TEST(Robustness, DamagedTexturesAndPictures)
{
    // A fixed seed makes every round's damage repeat from run to run.
    std::mt19937 rng(1234);
    ColorMap m = test::greyMap();
    auto wal = testsupport::readBytes(testsupport::fixture("wal/watertest.wal"));
    auto bmp8 = test::makeBmp(20, 12, 8, std::vector<std::array<std::uint8_t, 3>>(256, {50, 60, 70}), [](int x, int y) { return std::uint32_t(x * y); });
    auto bmp4 = test::makeBmp(9, 7, 4, std::vector<std::array<std::uint8_t, 3>>(16, {9, 9, 9}), [](int x, int) { return std::uint32_t(x); });
    for (int round = 0; round < 400; ++round) {
        try {
            WalTexture t = WalTexture::fromBytes(mutate(wal, rng), "w");
            // Touches every byte that levelSize claims for each of the four levels, so an accepted
            // texture whose levels reach past its data is exercised here.
            for (int l = 0; l < 4; ++l)
                for (std::size_t k = 0; k < t.levelSize(l); ++k)
                    (void)t.level(l)[k];
            ASSERT_LE(t.fileBytes().size(), t.image().size());
            ApplyLightness(t, m, m.candidates(PaletteMode::AllColors), 3);
        } catch (const plat::FormatError&) {
        }
        // Both the 8-bit and the 4-bit bitmap get a fresh mutation in each round.
        for (const auto* src : {&bmp8, &bmp4}) {
            try {
                DibPicture pic = parseBmpFile(mutate(*src, rng), "b");
                std::optional<WalTexture> cur = WalTexture::create(64, 64);
                importPicture(cur, pic, PictureSource::File, true, "x", "", m, m.candidates(PaletteMode::AllColors), {});
            } catch (const plat::FormatError&) {
            }
        }
    }
}

TEST(Robustness, DamagedArchives)
{
    std::mt19937 rng(99);
    testsupport::TempDir dir;
    auto pak = testsupport::readBytes(testsupport::fixture("pak/idpak.pak"));
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        auto bytes = mutate(pak, rng);
        // damage the directory more often than the data
        if (round % 2 && bytes.size() > 45394 + 64)
            bytes[45394 + rng() % 704] = std::uint8_t(rng());
        // The archive reader opens by path, so each damaged copy goes through a file.
        testsupport::writeBytes(dir / "m.pak", bytes);
        PakArchive a;
        try {
            a.open(dir / "m.pak");
        } catch (const plat::FormatError&) {
            // Refused archives are skipped; the checks below apply only to accepted ones.
            continue;
        }
        ++opened;
        for (CPakEntry* e : a.entriesInSaveOrder())
            ASSERT_EQ(a.loadData(*e).size(), std::size_t(e->length));
        // Saving and reopening sit outside any try, so a FormatError from either fails the test.
        a.save(dir / "saved.pak");
        PakArchive b;
        b.open(dir / "saved.pak");
        ASSERT_EQ(b.fileCount, a.fileCount);
    }
    // Guards against damage so heavy that almost nothing is accepted and the checks above never
    // run.
    EXPECT_GT(opened, 10);
}
