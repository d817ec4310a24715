#include "mirel/prog/gif/GifCoder.h"

#include <array>
#include <cstdio>
#include <vector>

namespace mirel {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;

std::string format1(const char* fmt, long long v)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Gathers codes least significant bit first into 255-byte sub-blocks.
class BitPacker {
public:
    void put(unsigned code, int bits)
    {
        acc_ |= std::uint32_t(code) << pending_;
        pending_ += bits;
        while (pending_ >= 8) {
            byte(std::uint8_t(acc_ & 0xFF));
            acc_ >>= 8;
            pending_ -= 8;
        }
    }
    void flush()
    {
        if (pending_ > 0)
            byte(std::uint8_t(acc_ & 0xFF));
        acc_ = 0;
        pending_ = 0;
        if (blockLen_ > 0)
            closeBlock();
    }
    void writeTo(plat::ByteWriter& w) const { w.bytes(out_); }

private:
    void byte(std::uint8_t b)
    {
        block_[blockLen_++] = b;
        if (blockLen_ == 255)
            closeBlock();
    }
    void closeBlock()
    {
        out_.push_back(std::uint8_t(blockLen_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockLen_);
        blockLen_ = 0;
    }

    std::uint32_t acc_ = 0;
    int pending_ = 0;
    std::array<std::uint8_t, 255> block_{};
    int blockLen_ = 0;
    std::vector<std::uint8_t> out_; // finished sub-blocks with their length bytes
};

// Calls the progress event with 1 on every way out.
struct FinalProgress {
    const TGifProgressEvent& progress;
    ~FinalProgress()
    {
        if (progress)
            progress(1.0L);
    }
};

} // namespace

std::int32_t NextInterlacedRow(std::int32_t row, std::int32_t height, std::int32_t& pass)
{
    static constexpr std::int32_t step[5] = {0, 8, 8, 4, 2};
    static constexpr std::int32_t first[6] = {0, 0, 4, 2, 1, 0};
    if (pass < 1 || pass > 4)
        throw EGifCoderException(format1("Interlace Pass of %lld is out of bounds", pass));
    std::int32_t next = row + step[pass];
    while (next >= height) {
        ++pass;
        if (pass > 4)
            throw EGifCoderException(format1("Interlace Pass of %lld is out of bounds", pass));
        next = first[pass];
    }
    return next;
}

void GifEncode(plat::ByteWriter& stream, std::int32_t width, std::int32_t height, bool interlaced,
               std::int32_t colorCount, const TGifEncodeRowEvent& getRow, const TGifProgressEvent& progress)
{
    if (progress)
        progress(0.0L);
    FinalProgress final{progress};

    if (width <= 0 || height <= 0)
        throw EGifCoderException("Cannot code an image of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels: it has no pixels");
    if (colorCount > 256)
        throw EGifCoderException(format1("A colour table of %lld colours is larger than 256", colorCount));

    // A table of one colour (or none) is legal in a GIF file: the smallest code size serves it.
    int b = 0;
    while ((1 << b) < colorCount)
        ++b;
    if (b < 2)
        b = 2;

    const unsigned clearCode = 1u << b;
    const unsigned endCode = clearCode + 1;
    const unsigned firstFree = clearCode + 2;
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);

    // Entry i of the table: the string of prefix[i] followed by suffix[i]. The extensions of
    // a code are chained from firstChild through nextSibling, so a search visits only them;
    // each (prefix, suffix) pair is entered once, so the entry found is the one a scan of
    // the whole table would find.
    constexpr std::uint16_t none = 0xFFFF;
    std::array<std::uint16_t, kMaxCodes> prefix;
    std::array<std::uint16_t, kMaxCodes> suffix;
    std::array<std::uint16_t, kMaxCodes> firstChild;
    std::array<std::uint16_t, kMaxCodes> nextSibling;
    int codeSize = b + 1;
    unsigned nextCode = firstFree;
    bool tableFull = false;
    BitPacker bits;

    auto reset = [&] {
        codeSize = b + 1;
        nextCode = firstFree;
        tableFull = false;
        std::fill_n(firstChild.begin(), firstFree, none);
    };

    // Pixel source: rows in coding order.
    const std::uint8_t* rowData = nullptr;
    std::int32_t row = 0;
    std::int32_t pass = 1;
    std::int32_t col = 0;
    std::uint64_t consumed = 0;
    auto fetchRow = [&](std::int32_t r) {
        rowData = nullptr;
        getRow(r, rowData);
        if (!rowData)
            throw EGifCoderException("No pixels were given for row " + std::to_string(r));
        col = 0;
    };
    auto takePixel = [&]() -> unsigned {
        unsigned c = rowData[col++];
        ++consumed;
        if (c >= clearCode)
            throw EGifCoderException("Pixel value " + std::to_string(c) + " in row " + std::to_string(row) +
                                     " lies outside the colour table of " + std::to_string(clearCode) +
                                     " entries");
        if (col == width && consumed < total) {
            if (progress)
                progress(static_cast<long double>(consumed) / static_cast<long double>(total));
            row = interlaced ? NextInterlacedRow(row, height, pass) : row + 1;
            fetchRow(row);
        }
        return c;
    };
    auto peekPixel = [&]() -> unsigned { return rowData[col]; };

    reset();
    bits.put(clearCode, codeSize);
    fetchRow(0);
    unsigned prev = takePixel();
    bits.put(prev, codeSize);

    while (consumed < total) {
        unsigned c = takePixel();
        prefix[nextCode] = std::uint16_t(prev);
        suffix[nextCode] = std::uint16_t(c);
        firstChild[nextCode] = none;
        nextSibling[nextCode] = firstChild[prev];
        firstChild[prev] = std::uint16_t(nextCode);
        ++nextCode;
        if (nextCode >= kMaxCodes)
            tableFull = true;
        else if ((1u << codeSize) < nextCode)
            ++codeSize;

        // Extend the string while the table knows the longer one; an extension of a code
        // is always newer than that code.
        unsigned cur = c;
        while (consumed < total) {
            unsigned p = peekPixel();
            if (p >= clearCode)
                break; // refused by takePixel when it is consumed as a string's start
            unsigned found = 0;
            for (unsigned k = firstChild[cur]; k != none; k = nextSibling[k]) {
                if (suffix[k] == p) {
                    found = k;
                    break;
                }
            }
            if (!found)
                break;
            takePixel();
            cur = found;
        }
        bits.put(cur, codeSize);

        if (tableFull && consumed < total) {
            bits.put(clearCode, codeSize);
            reset();
            prev = takePixel();
            bits.put(prev, codeSize);
        } else {
            prev = cur;
        }
    }
    bits.put(endCode, codeSize);
    bits.flush();

    stream.u8(std::uint8_t(b));
    bits.writeTo(stream);
    stream.u8(0);
}

void GifDecode(plat::ByteReader& stream, std::int32_t width, std::int32_t height, bool interlaced,
               const TGifDecodeRowEvent& putRow, const TGifProgressEvent& progress)
{
    if (progress)
        progress(0.0L);
    FinalProgress final{progress};

    const int b = stream.u8();
    if (b < 2 || b > 9)
        throw EGifCoderException("Bad code Size");

    // The data sub-blocks, joined; a 0-length sub-block ends them.
    std::vector<std::uint8_t> data;
    for (;;) {
        const std::size_t len = stream.u8();
        if (len == 0)
            break;
        const std::uint8_t* p = stream.take(len);
        data.insert(data.end(), p, p + len);
    }
    if (width <= 0 || height <= 0)
        return; // nothing to fill; the data is skipped

    const unsigned clearCode = 1u << b;
    const unsigned endCode = clearCode + 1;
    const unsigned firstFree = clearCode + 2;

    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint8_t, kMaxCodes> firstByte{};
    for (unsigned i = 0; i < clearCode && i < unsigned(kMaxCodes); ++i) {
        suffix[i] = std::uint8_t(i);
        firstByte[i] = std::uint8_t(i);
    }
    std::array<std::uint8_t, kMaxCodes + 1> stack;

    int codeSize = b + 1;
    unsigned nextCode = firstFree;
    unsigned limit = 1u << codeSize;
    bool tableFull = false;
    bool havePrev = false;
    unsigned prev = 0;

    std::vector<std::uint8_t> rowBuf(static_cast<std::size_t>(width));
    std::int32_t rowIndex = 0;
    std::int32_t rowsDone = 0;
    std::int32_t pass = 1;
    std::int32_t col = 0;

    auto emit = [&](std::uint8_t px) {
        if (rowsDone >= height)
            return; // pixels after the last row are ignored
        rowBuf[static_cast<std::size_t>(col++)] = px;
        if (col == width) {
            putRow(rowIndex, rowBuf.data());
            ++rowsDone;
            col = 0;
            if (progress)
                progress(static_cast<long double>(rowsDone) / static_cast<long double>(height));
            if (rowsDone < height)
                rowIndex = interlaced ? NextInterlacedRow(rowIndex, height, pass) : rowIndex + 1;
        }
    };
    auto emitString = [&](unsigned code) {
        int n = 0;
        while (code >= firstFree) {
            stack[n++] = suffix[code];
            code = prefix[code];
        }
        stack[n++] = std::uint8_t(code);
        while (n > 0)
            emit(stack[--n]);
    };

    std::size_t bytePos = 0;
    std::uint32_t acc = 0;
    int pending = 0;
    // Returns false at the end of the data.
    auto readCode = [&](unsigned& code) -> bool {
        while (pending < codeSize) {
            if (bytePos >= data.size())
                return false;
            acc |= std::uint32_t(data[bytePos++]) << pending;
            pending += 8;
        }
        code = acc & ((1u << codeSize) - 1);
        acc >>= codeSize;
        pending -= codeSize;
        return true;
    };
    auto addEntry = [&](unsigned pre, std::uint8_t first) {
        prefix[nextCode] = std::uint16_t(pre);
        suffix[nextCode] = first;
        firstByte[nextCode] = firstByte[pre];
        ++nextCode;
        if (nextCode >= limit) {
            if (codeSize < kMaxCodeBits) {
                limit <<= 1;
                ++codeSize;
            } else {
                tableFull = true;
            }
        }
    };

    unsigned code = 0;
    while (readCode(code)) {
        if (code == endCode)
            break;
        if (code == clearCode) {
            codeSize = b + 1;
            nextCode = firstFree;
            limit = 1u << codeSize;
            tableFull = false;
            do {
                if (!readCode(code))
                    return;
            } while (code == clearCode);
            if (code == endCode)
                throw EGifCoderException("Bad code");
            if (code >= nextCode)
                code = 0;
            emitString(code);
            prev = code;
            havePrev = true;
            continue;
        }
        if (tableFull)
            throw EGifCoderException("Code size overflow");
        if (!havePrev) {
            // Data that does not begin with a clear code: its first code stands alone.
            if (code >= nextCode)
                throw EGifCoderException("Bad code");
            emitString(code);
            prev = code;
            havePrev = true;
            continue;
        }
        if (code < nextCode) {
            emitString(code);
            addEntry(prev, firstByte[code]);
        } else if (code == nextCode) {
            const std::uint8_t f = firstByte[prev];
            addEntry(prev, f);
            emitString(code);
        } else {
            throw EGifCoderException("Bad code");
        }
        prev = code;
    }
}

} // namespace mirel
