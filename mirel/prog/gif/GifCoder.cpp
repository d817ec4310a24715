#include "mirel/prog/gif/GifCoder.h"

#include <algorithm>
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

// Writes one image's coded data at the end of a byte buffer: the minimum code size, then
// codes gathered least significant bit first into 255-byte sub-blocks, then the 0 that ends
// them. Until finish() the buffer is given back as it was, so a coding that fails leaves
// nothing half written.
class BitPacker {
public:
    BitPacker(std::vector<std::uint8_t>& out, std::uint8_t minCodeSize, std::size_t expected)
        : out_(out), start_(out.size())
    {
        out_.resize(start_ + std::max<std::size_t>(expected, 64));
        base_ = out_.data();
        end_ = out_.size();
        at_ = start_;
        base_[at_++] = minCodeSize;
        blockStart_ = at_++; // the first sub-block's length byte
    }
    ~BitPacker()
    {
        if (!finished_)
            out_.resize(start_);
    }
    BitPacker(const BitPacker&) = delete;
    BitPacker& operator=(const BitPacker&) = delete;

    void put(unsigned code, int bits)
    {
        if (end_ - at_ < 8)
            grow();
        acc_ |= std::uint64_t(code) << pending_;
        pending_ += bits;
        while (pending_ >= 8) {
            byte(std::uint8_t(acc_ & 0xFF));
            acc_ >>= 8;
            pending_ -= 8;
        }
    }
    // Pending bits form one last byte; the last sub-block is closed and the 0 written.
    void finish()
    {
        if (end_ - at_ < 8)
            grow();
        if (pending_ > 0)
            byte(std::uint8_t(acc_ & 0xFF));
        if (blockLen_ > 0)
            closeBlock();
        base_[blockStart_] = 0; // the slot kept for the next length byte ends the data
        out_.resize(blockStart_ + 1);
        finished_ = true;
    }

private:
    void byte(std::uint8_t b)
    {
        base_[at_++] = b;
        if (++blockLen_ == 255)
            closeBlock();
    }
    void closeBlock()
    {
        base_[blockStart_] = std::uint8_t(blockLen_);
        blockStart_ = at_++;
        blockLen_ = 0;
    }
    void grow()
    {
        out_.resize(out_.size() * 2);
        base_ = out_.data();
        end_ = out_.size();
    }

    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::uint8_t* base_ = nullptr;
    std::size_t at_ = 0, end_ = 0, blockStart_ = 0;
    std::uint64_t acc_ = 0;
    int pending_ = 0;
    int blockLen_ = 0;
    bool finished_ = false;
};

[[noreturn]] void throwPixelOutsideTable(unsigned value, std::int32_t row, unsigned tableSize)
{
    throw EGifCoderException("Pixel value " + std::to_string(value) + " in row " + std::to_string(row) +
                             " lies outside the colour table of " + std::to_string(tableSize) + " entries");
}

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

    // The string table as a hash from (prefix code, suffix byte) to code, open addressing
    // in four times as many slots as codes. Each pair is entered once (a string is entered only
    // when the search for it failed), so the code found is the one a scan of the table
    // would find; and an extension is always newer than its prefix.
    constexpr unsigned kSlots = 4 * kMaxCodes;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu; // never an entry: its prefix would equal its code
    std::array<std::uint32_t, kSlots> slots;      // (prefix << 8 | suffix) << 12 | code
    auto slotOf = [](std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - 14); };
    static_assert(kSlots == 1u << 14);
    auto findEntry = [&](unsigned prefixCode, unsigned suffixByte) -> unsigned {
        const std::uint32_t key = std::uint32_t(prefixCode) << 8 | suffixByte;
        for (std::uint32_t h = slotOf(key);; h = (h + 1) & (kSlots - 1)) {
            const std::uint32_t e = slots[h];
            if (e == kEmpty)
                return 0;
            if ((e >> 12) == key)
                return e & 0xFFF;
        }
    };
    auto addEntry = [&](unsigned prefixCode, unsigned suffixByte, unsigned code) {
        const std::uint32_t key = std::uint32_t(prefixCode) << 8 | suffixByte;
        std::uint32_t h = slotOf(key);
        while (slots[h] != kEmpty)
            h = (h + 1) & (kSlots - 1);
        slots[h] = key << 12 | code;
    };
    int codeSize = b + 1;
    unsigned nextCode = firstFree;
    bool tableFull = false;
    // Room for most frames at once (noise needs more, 12 bits a pixel at most); more is
    // made when needed.
    BitPacker bits(stream.buffer(), std::uint8_t(b), std::size_t(std::min<std::uint64_t>(total / 2 + 1024, 1u << 24)));

    auto reset = [&] {
        codeSize = b + 1;
        nextCode = firstFree;
        tableFull = false;
        slots.fill(kEmpty);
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
    auto nextRow = [&] {
        if (progress)
            progress(static_cast<long double>(consumed) / static_cast<long double>(total));
        row = interlaced ? NextInterlacedRow(row, height, pass) : row + 1;
        fetchRow(row);
    };
    auto takePixel = [&]() -> unsigned {
        unsigned c = rowData[col++];
        ++consumed;
        if (c >= clearCode)
            throwPixelOutsideTable(c, row, clearCode);
        if (col == width && consumed < total)
            nextRow();
        return c;
    };

    reset();
    bits.put(clearCode, codeSize);
    fetchRow(0);
    unsigned prev = takePixel();
    bits.put(prev, codeSize);

    while (consumed < total) {
        unsigned c = takePixel();
        addEntry(prev, c, nextCode);
        ++nextCode;
        if (nextCode >= kMaxCodes)
            tableFull = true;
        else if ((1u << codeSize) < nextCode)
            ++codeSize;

        // Extend the string while the table knows the longer one; an extension of a code
        // is always newer than that code.
        unsigned cur = c;
        while (consumed < total) {
            // Along the current row; a pixel outside the table stops the string and is
            // refused by takePixel when it is consumed as a string's start.
            std::int32_t x = col;
            for (; x < width; ++x) {
                const unsigned p = rowData[x];
                if (p >= clearCode)
                    break;
                const unsigned found = findEntry(cur, p);
                if (!found)
                    break;
                cur = found;
            }
            if (x == col)
                break;
            // The pixels taken but the row's last; that one through takePixel, which
            // reports progress and fetches the next row.
            const std::int32_t taken = x - col;
            const bool rowEnd = x == width;
            consumed += std::uint64_t(taken - (rowEnd ? 1 : 0));
            col += taken - (rowEnd ? 1 : 0);
            if (!rowEnd)
                break;
            takePixel();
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
    bits.finish();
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
