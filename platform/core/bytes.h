#pragma once
// Bounds-checked reading and writing of binary file layouts, field by field.
// Nothing from a file is trusted: every read checks the bytes actually there.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A file or buffer that does not hold what its layout says.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size, std::string what = "data")
        : data_(data), size_(size), what_(std::move(what)) {}
    explicit ByteReader(const std::vector<std::uint8_t>& v, std::string what = "data")
        : ByteReader(v.data(), v.size(), std::move(what)) {}

    std::size_t size() const { return size_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    const std::uint8_t* data() const { return data_; }

    // Moves to an absolute offset; the offset may equal size() (end), never beyond.
    void seek(std::size_t offset);
    void skip(std::size_t n);
    // Throws FormatError unless n bytes remain at the current position.
    void require(std::size_t n) const;
    // True when [offset, offset+length) lies inside the data (no overflow).
    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }

    std::uint8_t u8();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16le();
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
    std::uint32_t u32le();
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    float f32le();
    double f64le();
    std::uint16_t u16be();
    std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
    std::uint32_t u32be();
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
    float f32be();

    // Copies n bytes out.
    std::vector<std::uint8_t> bytes(std::size_t n);
    void read(void* dst, std::size_t n);
    // A fixed-size text field: n bytes, cut at the first NUL.
    std::string fixedString(std::size_t n);
    // A NUL-terminated text; throws when no NUL comes before the end.
    std::string cString();
    // A view of n bytes at the current position; advances.
    const std::uint8_t* take(std::size_t n);

    // Throws FormatError with "<what>: <message>".
    [[noreturn]] void fail(const std::string& message) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::string what_ = "data";
};

class ByteWriter {
public:
    std::vector<std::uint8_t>& buffer() { return buf_; }
    const std::vector<std::uint8_t>& buffer() const { return buf_; }
    std::vector<std::uint8_t> take() { return std::move(buf_); }
    std::size_t size() const { return buf_.size(); }

    void u8(std::uint8_t v) { buf_.push_back(v); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16le(std::uint16_t v);
    void i16le(std::int16_t v) { u16le(static_cast<std::uint16_t>(v)); }
    void u32le(std::uint32_t v);
    void i32le(std::int32_t v) { u32le(static_cast<std::uint32_t>(v)); }
    void f32le(float v);
    void f64le(double v);
    void u16be(std::uint16_t v);
    void i16be(std::int16_t v) { u16be(static_cast<std::uint16_t>(v)); }
    void u32be(std::uint32_t v);
    void i32be(std::int32_t v) { u32be(static_cast<std::uint32_t>(v)); }
    void f32be(float v);
    void bytes(const void* src, std::size_t n);
    void bytes(const std::vector<std::uint8_t>& v) { bytes(v.data(), v.size()); }
    // Writes s cut or NUL-padded to exactly n bytes.
    void fixedString(std::string_view s, std::size_t n);
    void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
    // Overwrites a little-endian 32-bit value already written (headers known only at the end).
    void patchU32le(std::size_t offset, std::uint32_t v);

private:
    std::vector<std::uint8_t> buf_;
};

} // namespace plat
