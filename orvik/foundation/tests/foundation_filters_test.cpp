/*
 * Tests the streamable-class registry and the buffered filter streams. An object is written as a
 * length-prefixed class name followed by its own data, and it is rebuilt by looking that name up
 * in the registry, ignoring case. TBufferedFilter is compared with a plain memory stream under
 * random seeks, reads and writes. It is also checked for when its writes reach the stream beneath
 * and for its error cases. TProbeStream counts the calls that reach that stream and can refuse
 * reads or cut writes short, and TBufFileStream is checked on a real file opened for writing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "orvik/foundation/core/Filters.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// Stores the base-class state first and then sides, and loads them in the same order.
class TShape : public TStreamable {
public:
    static const TStreamableClass& StaticClass()
    {
        static const TStreamableClass cls = MakeStreamableClass<TShape>("TShape", &TStreamable::StaticClass());
        return cls;
    }
    const TStreamableClass& ClassType() const override { return StaticClass(); }
    void Load(TFilter& f) override
    {
        TStreamable::Load(f);
        sides = f.ReadI32();
    }
    void Store(TFilter& f) override
    {
        TStreamable::Store(f);
        f.WriteI32(sides);
    }
    int sides = 0;
};

// Adds only its own class entry, so it reads and writes exactly like TShape.
class TSquare : public TShape {
public:
    static const TStreamableClass& StaticClass()
    {
        static const TStreamableClass cls = MakeStreamableClass<TSquare>("TSquare", &TShape::StaticClass());
        return cls;
    }
    const TStreamableClass& ClassType() const override { return StaticClass(); }
};

// Registers a name equal to TSquare's apart from case, to show that the registry keeps one entry
// per name.
class TOtherSquare : public TShape {
public:
    static const TStreamableClass& StaticClass()
    {
        static const TStreamableClass cls = MakeStreamableClass<TOtherSquare>("tsquare", &TShape::StaticClass());
        return cls;
    }
};

// Counts the calls that reach it; can be made write-only or short-writing.
class TProbeStream : public TMemoryStream {
public:
    int reads = 0, writes = 0;
    bool writeOnly = false;
    // Negative means no limit; otherwise each Write passes at most this many bytes on.
    std::int64_t writeLimit = -1;
    std::int64_t Read(void* b, std::int64_t n) override
    {
        ++reads;
        // While writeOnly is set, reads return nothing although the data is still there.
        return writeOnly ? 0 : TMemoryStream::Read(b, n);
    }
    std::int64_t Write(const void* b, std::int64_t n) override
    {
        ++writes;
        if (writeLimit >= 0 && n > writeLimit)
            n = writeLimit;
        return TMemoryStream::Write(b, n);
    }
};

} // namespace

TEST(Streamable, RegistryAndObjects)
{
    RegisterStreamable(TSquare::StaticClass());
    // Registering TSquare also registered its ancestors, and names match regardless of case.
    EXPECT_EQ(FindStreamable("tshape"), &TShape::StaticClass()); // ancestor registered too
    EXPECT_EQ(FindStreamable("TSTREAMABLE"), &TStreamable::StaticClass());
    const auto before = RegisteredStreamables().size();
    RegisterStreamable(TOtherSquare::StaticClass()); // same name in other case: nothing new
    EXPECT_EQ(RegisteredStreamables().size(), before);
    // The class registered first under the name stays the one found.
    EXPECT_EQ(FindStreamable("TSquare"), &TSquare::StaticClass());

    TMemoryStream mem;
    {
        TFilter f(&mem);
        TSquare sq;
        sq.sides = 4;
        f.WriteObject(sq);
    }
    // One length byte, the seven characters of "TSquare" and the four-byte sides value.
    EXPECT_EQ(mem.GetSize(), 1 + 7 + 4);
    EXPECT_EQ(mem.Data()[0], 7);
    mem.SetPosition(0);
    TFilter f(&mem);
    std::unique_ptr<TStreamable> obj(f.ReadObject());
    auto* sq = dynamic_cast<TSquare*>(obj.get());
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->sides, 4);

    TMemoryStream bad;
    // Hand-built record: a length of 5 and a class name that was never registered.
    bad.WriteU8(5);
    bad.WriteBuffer("TNope", 5);
    bad.SetPosition(0);
    TFilter fb(&bad);
    try {
        delete fb.ReadObject();
        FAIL();
    } catch (const EStreamableException& e) {
        EXPECT_STREQ(e.what(), "TNope not registered as streamable");
    }
}

TEST(BufferedFilter, MatchesPlainStreamUnderRandomUse)
{
    // Buffer sizes range from a single byte, smaller than most transfers, to more than the whole
    // stream.
    for (std::uint16_t bufSize : {1, 3, 7, 16, 4096}) {
        SCOPED_TRACE(bufSize);
        std::mt19937 rng(bufSize);
        auto* inner = new TMemoryStream;
        std::vector<std::uint8_t> seed(50);
        for (auto& b : seed)
            b = std::uint8_t(rng());
        inner->WriteBuffer(seed.data(), 50);
        inner->SetPosition(0);
        TMemoryStream ref(seed);
        {
            TBufferedFilter f(inner, bufSize, true);
            for (int op = 0; op < 400; ++op) {
                int kind = int(rng() % 3);
                if (kind == 0) {
                    // Targets run from -10 to 79, so some fall before the start or past the end;
                    // the filter must clamp them to [0, size] as the reference does.
                    std::int64_t to = std::int64_t(rng() % 90) - 10;
                    std::int64_t a = f.Seek(to, soFromBeginning);
                    std::int64_t clamped = std::clamp<std::int64_t>(to, 0, ref.GetSize());
                    ref.SetPosition(clamped);
                    ASSERT_EQ(a, clamped);
                } else if (kind == 1) {
                    std::uint8_t data[20];
                    int n = int(rng() % 20);
                    for (int i = 0; i < n; ++i)
                        data[i] = std::uint8_t(rng());
                    // Writes past the end grow the stream, and GetSize must show this even while
                    // the bytes are only buffered.
                    ASSERT_EQ(f.Write(data, n), n);
                    ref.Write(data, n);
                } else {
                    std::uint8_t a[20] = {}, b[20] = {};
                    int n = int(rng() % 20);
                    std::int64_t ga = f.Read(a, n), gb = ref.Read(b, n);
                    ASSERT_EQ(ga, gb);
                    // Only the bytes actually read are compared.
                    ASSERT_EQ(std::memcmp(a, b, std::size_t(ga)), 0);
                }
                ASSERT_EQ(f.GetSize(), ref.GetSize());
            }
            // After the flush, the stream beneath must hold exactly the reference bytes.
            f.FlushBuffer();
            auto* m = static_cast<TMemoryStream*>(f.Stream());
            EXPECT_EQ(m->Data(), ref.Data());
        }
    }
}

TEST(BufferedFilter, WritesStayBufferedUntilFlush)
{
    TProbeStream inner;
    {
        TBufferedFilter f(&inner, 64);
        const char text[] = "0123456789";
        f.Write(text, 10);
        f.Seek(0, soFromBeginning);
        // The ten bytes and the seek back stayed in the buffer; nothing reached the stream
        // beneath.
        EXPECT_EQ(inner.writes, 0);
        EXPECT_EQ(inner.GetSize(), 0);
        char back[10];
        EXPECT_EQ(f.Read(back, 10), 10);
        EXPECT_EQ(std::memcmp(back, text, 10), 0);
        // Seeking clamps to [0, Size].
        EXPECT_EQ(f.Seek(100, soFromBeginning), 10);
        EXPECT_EQ(f.Seek(-5, soFromBeginning), 0);
        // The size is 10, so three bytes back from the end is position 7.
        EXPECT_EQ(f.Seek(-3, soFromEnd), 7);
    }
    // Destroying the filter flushed the buffer.
    EXPECT_EQ(inner.GetSize(), 10); // flushed when the filter went

    // A partial overwrite beyond the buffered data keeps the bytes in between.
    TMemoryStream base(std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    {
        TBufferedFilter f(&base, 16);
        f.Write("X", 1);
        f.Seek(5, soFromBeginning);
        f.Write("Y", 1);
    }
    // X lands at 0 and Y at 5, while c, d, e, g and h from the original data remain.
    EXPECT_EQ(std::string(base.Data().begin(), base.Data().end()), "XbcdeYgh");
}

TEST(BufferedFilter, Failures)
{
    TMemoryStream m;
    try {
        // The constructor rejects a zero buffer size.
        TBufferedFilter f(&m, 0);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Buffer size of 0 not allowed");
    }
    TProbeStream wo;
    wo.WriteBuffer("abc", 3);
    // Set after writing, so the stream holds data but returns none from Read; the filter refuses
    // to buffer such a stream.
    wo.writeOnly = true;
    try {
        TBufferedFilter f(&wo, 8);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Buffering of write only stream might cause problems");
    }
    TProbeStream shortW;
    shortW.writeLimit = 2;
    TBufferedFilter f(&shortW, 8);
    // Six bytes are buffered, but the stream beneath accepts only two per Write.
    f.Write("abcdef", 6);
    try {
        f.FlushBuffer();
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Unable to flush buffer.");
    }
    // A failed flush leaves the buffer marked dirty.
    EXPECT_TRUE(f.Dirty());
    // Lifting the limit lets the flush at f's destruction complete.
    shortW.writeLimit = -1;
}

TEST(BufFileStream, WriteOnlyOpensReadWrite)
{
    testsupport::TempDir tmp;
    testsupport::writeText(tmp / "f.bin", "hello world");
    {
        // Opened write-only with a four-byte buffer, yet the test reads back from it.
        TBufFileStream f(tmp / "f.bin", fmOpenWrite, 4);
        f.Seek(6, soFromBeginning);
        f.Write("W", 1);
        f.Seek(0, soFromBeginning);
        char c[5];
        EXPECT_EQ(f.Read(c, 5), 5);
        EXPECT_EQ(std::string(c, 5), "hello");
    }
    // Only the byte at position 6 changed.
    EXPECT_EQ(testsupport::readText(tmp / "f.bin"), "hello World");
    // Opening a missing file for reading throws EFOpenError.
    EXPECT_THROW(TBufFileStream(tmp / "missing.bin", fmOpenRead, 16), EFOpenError);
}
