/*
 * Checks plat::ByteReader and plat::ByteWriter against hand-built buffers: fixed-width reads in
 * both byte orders, bounds checks that throw FormatError without moving the position, and a writer
 * whose output reads back through the reader.
 */
#include "platform/core/bytes.h"

#include <gtest/gtest.h>

using plat::ByteReader;
using plat::ByteWriter;
using plat::FormatError;

TEST(ByteReader, ReadsLittleAndBigEndianFields)
{
    std::vector<std::uint8_t> d = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3f, 'W', 'A', 'D', '2', 0, 0xff};
    ByteReader r(d);
    EXPECT_EQ(r.u32le(), 0x04030201u);
    EXPECT_FLOAT_EQ(r.f32le(), 1.0f);
    // Five bytes are consumed and the string stops at the zero byte, so of the 14 bytes 4 + 4 + 5
    // are read and 1 is left.
    EXPECT_EQ(r.fixedString(5), "WAD2");
    EXPECT_EQ(r.remaining(), 1u);
    r.seek(0);
    EXPECT_EQ(r.u16be(), 0x0102);
    EXPECT_EQ(r.i32be(), 0x03040000);
}

TEST(ByteReader, RefusesEveryReadPastTheEnd)
{
    std::vector<std::uint8_t> d = {1, 2, 3};
    ByteReader r(d, "test.wad");
    EXPECT_THROW(r.u32le(), FormatError);
    EXPECT_EQ(r.pos(), 0u) << "a failed read must not move";
    EXPECT_THROW(r.seek(4), FormatError);
    EXPECT_NO_THROW(r.seek(3));
    EXPECT_THROW(r.u8(), FormatError);
    EXPECT_FALSE(r.contains(2, 2));
    EXPECT_TRUE(r.contains(1, 2));
    // The largest offset plus 2 wraps to 1, which a plain sum check would accept.
    EXPECT_FALSE(r.contains(0xffffffffffffffffull, 2)) << "offset + length must not overflow";
    try {
        ByteReader(d, "test.wad").bytes(10);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("test.wad"), std::string::npos);
    }
}

TEST(ByteWriter, RoundTripsThroughTheReader)
{
    ByteWriter w;
    w.i32le(-5);
    w.f32be(2.5f);
    w.fixedString("averyveryverylongname", 16);
    w.fixedString("ab", 4);
    // Overwrites the -5 written first, so the reader sees 7.
    w.patchU32le(0, 7);
    auto buf = w.take();
    ASSERT_EQ(buf.size(), 4u + 4u + 16u + 4u);
    ByteReader r(buf);
    EXPECT_EQ(r.i32le(), 7);
    EXPECT_FLOAT_EQ(r.f32be(), 2.5f);
    EXPECT_EQ(r.fixedString(16), "averyveryverylon");
    EXPECT_EQ(r.fixedString(4), "ab");
}
