/*
 * Implements bounds-checked field reads over a borrowed byte range and appending writes into an
 * owned buffer. Each ByteReader read first checks the bytes left through require, directly or via
 * take, and only then reads and moves pos_ forward; a short read throws FormatError through fail,
 * which prefixes the reader's label. Multi-byte values are built byte by byte in a fixed order, so
 * the host's byte order does not matter, and floats are the bit patterns of the integer reads.
 * ByteWriter only appends, except patchU32le, which overwrites bytes already written.
 */
#include "platform/core/bytes.h"

#include <bit>

namespace plat {

void ByteReader::fail(const std::string& message) const
{
    throw FormatError(what_ + ": " + message);
}

void ByteReader::require(std::size_t n) const
{
    // Written as a subtraction so that a huge n cannot overflow, relying on pos_ never passing
    // size_. With size_ 10, pos_ 8 and n 4, the check sees 4 > 2 and throws with "needs 4 more
    // bytes, 2 left".
    if (n > size_ - pos_)
        fail("unexpected end of data at offset " + std::to_string(pos_) + " (needs " + std::to_string(n) +
             " more bytes, " + std::to_string(size_ - pos_) + " left)");
}

void ByteReader::seek(std::size_t offset)
{
    if (offset > size_)
        fail("offset " + std::to_string(offset) + " lies beyond the end (" + std::to_string(size_) + " bytes)");
    pos_ = offset;
}

void ByteReader::skip(std::size_t n)
{
    require(n);
    pos_ += n;
}

std::uint8_t ByteReader::u8()
{
    require(1);
    return data_[pos_++];
}

std::uint16_t ByteReader::u16le()
{
    require(2);
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32le()
{
    require(4);
    std::uint32_t v = std::uint32_t(data_[pos_]) | (std::uint32_t(data_[pos_ + 1]) << 8) |
                      (std::uint32_t(data_[pos_ + 2]) << 16) | (std::uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

float ByteReader::f32le() { return std::bit_cast<float>(u32le()); }

double ByteReader::f64le()
{
    // The low word comes first. The bytes of 1.0 (00 00 00 00 00 00 F0 3F) give lo 0 and hi
    // 0x3FF00000.
    std::uint64_t lo = u32le();
    std::uint64_t hi = u32le();
    return std::bit_cast<double>(lo | (hi << 32));
}

std::uint16_t ByteReader::u16be()
{
    require(2);
    std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32be()
{
    require(4);
    std::uint32_t v = (std::uint32_t(data_[pos_]) << 24) | (std::uint32_t(data_[pos_ + 1]) << 16) |
                      (std::uint32_t(data_[pos_ + 2]) << 8) | std::uint32_t(data_[pos_ + 3]);
    pos_ += 4;
    return v;
}

float ByteReader::f32be() { return std::bit_cast<float>(u32be()); }

std::vector<std::uint8_t> ByteReader::bytes(std::size_t n)
{
    const std::uint8_t* p = take(n);
    return std::vector<std::uint8_t>(p, p + n);
}

void ByteReader::read(void* dst, std::size_t n)
{
    const std::uint8_t* p = take(n);
    // A reader with no data gives a null pointer here, and memcpy must not get one even for zero
    // bytes.
    if (n)
        std::memcpy(dst, p, n);
}

const std::uint8_t* ByteReader::take(std::size_t n)
{
    require(n);
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

std::string ByteReader::fixedString(std::size_t n)
{
    const std::uint8_t* p = take(n);
    std::size_t len = 0;
    // All n bytes are consumed whatever the text length. With n 8 and "ab" followed by NULs, the
    // result is "ab" and pos_ moves 8.
    while (len < n && p[len] != 0)
        ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

std::string ByteReader::cString()
{
    std::size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0)
        ++pos_;
    if (pos_ >= size_) {
        // Failing leaves the reader at the text's start, not at the end of the data.
        pos_ = start;
        fail("unterminated text at offset " + std::to_string(start));
    }
    std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    // Steps past the NUL, which the returned text does not include.
    ++pos_;
    return s;
}

void ByteWriter::u16le(std::uint16_t v)
{
    buf_.push_back(static_cast<std::uint8_t>(v));
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32le(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::f32le(float v) { u32le(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::f64le(double v)
{
    std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    u32le(static_cast<std::uint32_t>(b));
    u32le(static_cast<std::uint32_t>(b >> 32));
}

void ByteWriter::u16be(std::uint16_t v)
{
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
    buf_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32be(std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::f32be(float v) { u32be(std::bit_cast<std::uint32_t>(v)); }

void ByteWriter::bytes(const void* src, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(src);
    buf_.insert(buf_.end(), p, p + n);
}

void ByteWriter::fixedString(std::string_view s, std::size_t n)
{
    // "abcdef" with n 4 writes "abcd" with no NUL. "ab" with n 4 writes "ab" and two zeros.
    std::size_t len = s.size() < n ? s.size() : n;
    bytes(s.data(), len);
    zeros(n - len);
}

void ByteWriter::patchU32le(std::size_t offset, std::uint32_t v)
{
    // Only bytes already written can be patched. The buffer never grows here.
    if (offset + 4 > buf_.size())
        throw std::out_of_range("patchU32le beyond the written data");
    for (int i = 0; i < 4; ++i)
        buf_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace plat
