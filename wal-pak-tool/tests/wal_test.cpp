#include "wal-pak-tool/core/wal.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "wal-pak-tool/tests/helpers.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace pemrose;
using pemrose::test::put32;

TEST(Wal, FixturesOpenWithTheirHeaderAndSaveBackByteForByte)
{
    // Header values read with a separate reader written from the WAL layout.
    struct Case {
        const char* file;
        const char* name;
        std::uint32_t w, h, flags, contents;
        std::int32_t value;
    } cases[] = {
        {"wal/lavatest.wal", "lavatest", 64, 64, 0x9, 0x8, 700},
        {"wal/watertest.wal", "watertest", 64, 64, 0x9, 0x20, 120},
        {"wal/alphamask.wal", "watertest", 64, 64, 0, 0, 0},
        {"wal/b_pv_v1a1.wal", "b_pv_v1a1", 128, 256, 0, 0, 0},
        {"wal/b_rc_v28.wal", "b_rc_v28", 128, 64, 0, 0, 0},
        {"wal/b_rc_v16.wal", "b_rc_v16", 128, 128, 0, 0, 0},
        {"wal/b_rc_v4.wal", "b_rc_v4", 128, 128, 0, 0, 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto original = testsupport::readBytes(testsupport::fixture(c.file));
        WalTexture t = WalTexture::load(testsupport::fixture(c.file));
        EXPECT_EQ(t.name(), c.name);
        EXPECT_EQ(t.width(), c.w);
        EXPECT_EQ(t.height(), c.h);
        EXPECT_EQ(t.flags(), c.flags);
        EXPECT_EQ(t.contents(), c.contents);
        EXPECT_EQ(t.value(), c.value);
        EXPECT_EQ(t.nextFrameName(), "");
        EXPECT_EQ(t.levelSize(3), (c.w / 8) * (c.h / 8));
        EXPECT_EQ(t.level(0)[0], original[100]);
        t.save(dir / "out.wal");
        EXPECT_EQ(testsupport::readBytes(dir / "out.wal"), original);
    }
}

TEST(Wal, NewTextureHasStandardLayoutAndSize)
{
    WalTexture t = WalTexture::create(64, 64);
    EXPECT_EQ(t.offset(0), 100u);
    EXPECT_EQ(t.offset(1), 100u + 4096);
    EXPECT_EQ(t.offset(2), 100u + 4096 + 1024);
    EXPECT_EQ(t.offset(3), 100u + 4096 + 1024 + 256);
    EXPECT_EQ(t.fileBytes().size(), 5540u);
    EXPECT_EQ(walFileSize(64, 64), 5540u);

    // The largest texture whose levels the 32-bit offsets still reach, and one beyond it
    // (refused before anything is allocated).
    EXPECT_LE(walFileSize(32768, 98304), 0xFFFFFFFFull);
    EXPECT_GT(walFileSize(65536, 65536), 0xFFFFFFFFull);
    EXPECT_THROW(WalTexture::create(65536, 65536), plat::FormatError);
    EXPECT_THROW(WalTexture::create(0xFFFFFFF0u, 16), plat::FormatError);
}

namespace {
// A WAL whose levels lie where `offsets` say, each filled with its level number + 1.
std::vector<std::uint8_t> makeWal(std::uint32_t w, std::uint32_t h, std::array<std::uint32_t, 4> offsets, std::size_t fileSize)
{
    std::vector<std::uint8_t> v(32, 0);
    std::memcpy(v.data(), "odd", 3);
    put32(v, w);
    put32(v, h);
    for (auto o : offsets)
        put32(v, o);
    v.resize(fileSize, 0);
    for (int i = 0; i < 4; ++i)
        for (std::uint64_t k = 0; k < std::uint64_t(w >> i) * (h >> i) && offsets[i] + k < fileSize; ++k)
            v[offsets[i] + k] = std::uint8_t(i + 1);
    return v;
}
} // namespace

TEST(Wal, SmallTexturesLoadAndSaveWithoutOverflow)
{
    // 8 x 8: 185 bytes, more than twice its pixel count
    auto bytes = makeWal(8, 8, {100, 164, 180, 184}, 185);
    WalTexture t = WalTexture::fromBytes(bytes, "small.wal");
    EXPECT_EQ(t.level(3)[0], 4);
    EXPECT_EQ(t.fileBytes(), bytes);
}

TEST(Wal, LevelsElsewhereAreKeptAndSavedWhole)
{
    // Levels in reverse order after a gap: the saved file must still hold all of them.
    auto bytes = makeWal(16, 16, {400, 300, 200, 150}, 656);
    WalTexture t = WalTexture::fromBytes(bytes, "odd.wal");
    EXPECT_EQ(t.level(0)[0], 1);
    EXPECT_EQ(t.level(1)[63], 2);
    EXPECT_EQ(t.level(3)[3], 4);
    EXPECT_EQ(t.fileBytes(), bytes);
}

TEST(Wal, DamagedFilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"shorter than the header", std::vector<std::uint8_t>(60, 0)},
        {"no pixels", makeWal(0, 64, {100, 100, 100, 100}, 200)},
        {"level 0 past the end", makeWal(64, 64, {100, 4196, 5220, 5476}, 4000)},
        {"level 3 past the end", makeWal(64, 64, {100, 4196, 5220, 5476}, 5500)},
        {"offset inside the header", makeWal(8, 8, {10, 164, 180, 184}, 185)},
        // 2^31 x 2^31 overflows 32 and 64-bit products taken carelessly
        {"huge size", makeWal(0x80000000u, 0x80000000u, {100, 100, 100, 100}, 300)},
    };
    for (auto& c : cases)
        EXPECT_THROW(WalTexture::fromBytes(c.bytes, c.what), plat::FormatError) << c.what;
    EXPECT_THROW(WalTexture::load("/nonexistent/x.wal"), plat::FileError);
}

TEST(Wal, NamesKeepTheirTerminatingZero)
{
    WalTexture t = WalTexture::create(16, 16);
    EXPECT_TRUE(t.setName("e1u1/floor1"));
    EXPECT_EQ(t.name(), "e1u1/floor1");
    std::string longName(40, 'x');
    EXPECT_FALSE(t.setName(longName));
    EXPECT_EQ(t.name(), std::string(31, 'x'));
    EXPECT_EQ(t.image()[31], 0);
    EXPECT_EQ(t.image()[32], 16);  // the width after the field is untouched

    // A 32-character name from elsewhere keeps its last byte after a shorter name is set.
    std::vector<std::uint8_t> bytes = WalTexture::create(16, 16).fileBytes();
    std::memset(bytes.data(), 'n', 32);
    WalTexture full = WalTexture::fromBytes(bytes, "full.wal");
    EXPECT_EQ(full.name(), std::string(32, 'n'));
    full.setName("ab");
    EXPECT_EQ(full.image()[2], 0);
    EXPECT_EQ(full.image()[31], 'n');
    EXPECT_TRUE(full.setNextFrameName("next"));
    EXPECT_EQ(full.nextFrameName(), "next");
}
