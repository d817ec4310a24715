/*
 * Gives the GIF tests readers and writers that do not use the recorder. wrapImage frames coded
 * image data as a one-image GIF87a file for outside decoders. listCodes turns coded data back into
 * LZW codes, and packCodes writes chosen codes with the same width rules, so tests can build input
 * by hand. The two keep identical entry counters, so a list that ends with the end code and is
 * packed by packCodes reads back unchanged through listCodes. hex spells bytes as text.
 */
#include "mirel/prog/gif/tests/gif_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testsupport/testsupport.h"

namespace giftest {

std::string pythonWithPil() { return testsupport::pythonWithPil(); }

std::vector<std::uint8_t> wrapImage(int w, int h, int tableBits, bool interlaced,
                                    const std::vector<std::uint8_t>& codedData)
{
    std::vector<std::uint8_t> f = {'G', 'I', 'F', '8', '7', 'a'};
    // Little-endian 16-bit field, the byte order GIF uses for all sizes.
    auto u16 = [&](int v) {
        f.push_back(std::uint8_t(v & 0xFF));
        f.push_back(std::uint8_t(v >> 8));
    };
    u16(w);
    u16(h);
    // Sets the global table flag, all colour resolution bits and the table size, with zero
    // background and aspect bytes after it. The 2 << tableBits grey entries follow, so tableBits 2
    // gives 8 entries, (0,0,0) to (7,7,7).
    f.push_back(std::uint8_t(0x80 | 0x70 | tableBits));
    f.push_back(0);
    f.push_back(0);
    for (int i = 0; i < (2 << tableBits); ++i)
        for (int k = 0; k < 3; ++k)
            f.push_back(std::uint8_t(i));
    f.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    // Only the interlace bit may be set, and there is no local table.
    f.push_back(interlaced ? 0x40 : 0);
    f.insert(f.end(), codedData.begin(), codedData.end());
    f.push_back(0x3B);
    return f;
}

std::vector<std::string> runPil(const std::string& script, const std::filesystem::path& file)
{
    std::string py = pythonWithPil();
    std::string out;
    // The script gets the file as argv[1]; a nonzero exit records a failure, but the printed lines
    // are still returned.
    int rc = testsupport::runProgram({py, "-c", script, file.string()}, &out);
    EXPECT_EQ(rc, 0) << "PIL failed on " << file;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<unsigned> listCodes(const std::vector<std::uint8_t>& coded)
{
    std::vector<unsigned> codes;
    if (coded.empty())
        return codes;
    // Joins the sub-blocks: each length byte n is followed by n data bytes, and a zero length ends
    // the data.
    const int b = coded[0];
    std::vector<std::uint8_t> data;
    std::size_t p = 1;
    while (p < coded.size() && coded[p] != 0) {
        std::size_t n = coded[p];
        data.insert(data.end(), coded.begin() + long(p) + 1, coded.begin() + long(p + 1 + n));
        p += 1 + n;
    }
    // For a minimum code size b, the clear code is 2^b and the end code is one above it; codes
    // start b + 1 bits wide, and next is the first free table slot.
    const unsigned clear = 1u << b, end = clear + 1;
    int size = b + 1;
    unsigned next = clear + 2;
    bool first = true;
    std::uint64_t acc = 0;
    int bits = 0;
    std::size_t i = 0;
    for (;;) {
        // Codes are packed least significant bit first across byte boundaries.
        while (bits < size && i < data.size()) {
            acc |= std::uint64_t(data[i++]) << bits;
            bits += 8;
        }
        // Truncated data ends the list without an end code.
        if (bits < size)
            break;
        unsigned c = unsigned(acc & ((1u << size) - 1));
        acc >>= size;
        bits -= size;
        codes.push_back(c);
        if (c == end)
            break;
        if (c == clear) {
            size = b + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        // The first code after a clear adds no table entry, so it neither advances next nor widens
        // the codes.
        if (first) {
            first = false;
            continue;
        }
        // Every other code adds one entry; the width grows when the next code needs more bits.
        if (next < 4096)
            ++next;
        // With b = 2 after a clear, next starts at 6; the second and third codes raise it to 7 and
        // then 8, and 8 = 2^3 makes the fourth code 4 bits wide. next stops at 4096 and the width
        // at 12.
        if (next == (1u << size) && size < 12)
            ++size;
    }
    return codes;
}

std::vector<std::uint8_t> packCodes(int b, const std::vector<unsigned>& codes)
{
    const unsigned clear = 1u << b;
    int size = b + 1;
    unsigned next = clear + 2;
    bool first = true;
    std::vector<std::uint8_t> bytes;
    std::uint64_t acc = 0;
    int bits = 0;
    for (unsigned c : codes) {
        // Each code is written at the width in force before its own table entry, the same order in
        // which listCodes reads.
        acc |= std::uint64_t(c) << bits;
        bits += size;
        while (bits >= 8) {
            bytes.push_back(std::uint8_t(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
        if (c == clear) {
            size = b + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        if (next < 4096)
            ++next;
        if (next == (1u << size) && size < 12)
            ++size;
    }
    // Flushes the last partial byte, padded with zero bits.
    if (bits > 0)
        bytes.push_back(std::uint8_t(acc & 0xFF));
    std::vector<std::uint8_t> out = {std::uint8_t(b)};
    // Sub-blocks hold at most 255 bytes each: 600 bytes become blocks of 255, 255 and 90, followed
    // by the zero terminator.
    for (std::size_t i = 0; i < bytes.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, bytes.size() - i);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        // High nibble first, in lowercase, so 0x3b becomes 3b.
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

} // namespace giftest
