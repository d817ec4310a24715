#pragma once
// In-memory byte streams and the exception classes every texture editor unit shares.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/bytes.h"

namespace dappen {

using Bytes = std::vector<std::uint8_t>;

// The texture editor's failures: the text is what the user is shown.
class EDappenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A read that wants more bytes than the stream holds.
class EReadError : public EDappenError {
public:
    EReadError() : EDappenError("Stream read error") {}
    using EDappenError::EDappenError;
};
// An operation a library kind or item class does not offer.
class EAbstractError : public EDappenError {
public:
    EAbstractError() : EDappenError("Abstract Error") {}
};
// A number outside the range its field can hold.
class ERangeError : public EDappenError {
public:
    ERangeError() : EDappenError("Range check error") {}
};
class EInvalidGraphicOperation : public EDappenError {
public:
    using EDappenError::EDappenError;
};

// The line break inside the texture editor's messages: line feed, then carriage return.
inline constexpr const char* MsgBreak = "\n\r";

// A growable byte buffer with a position, the common currency of libraries and picture items.
class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(Bytes data) : data_(std::move(data)) {}

    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
    std::int64_t Position() const { return pos_; }
    // Any position from 0 on is allowed; reads beyond the end fail, writes beyond it extend the data.
    void SetPosition(std::int64_t p);
    std::int64_t Remaining() const { return pos_ < Size() ? Size() - pos_ : 0; }

    void ReadBuffer(void* dst, std::size_t n);
    void WriteBuffer(const void* src, std::size_t n);
    void Write(const Bytes& b) { WriteBuffer(b.data(), b.size()); }
    // Copies count bytes from src's position into this stream at its position.
    void CopyFrom(TMemoryStream& src, std::int64_t count);
    void Clear();

    const Bytes& Data() const { return data_; }
    Bytes& Data() { return data_; }

    // A bounds-checked reader over the whole data, placed at the current position; after
    // reading fields, hand its position back with SetPosition(r.pos()).
    plat::ByteReader Reader(const std::string& what = "stream") const;

    std::int32_t ReadI32();
    std::uint8_t ReadU8();
    void WriteI32(std::int32_t v);
    void WriteU8(std::uint8_t v) { WriteBuffer(&v, 1); }

    void LoadFromFile(const std::filesystem::path& p);
    // Through a temporary file and a rename: a failed save leaves the old file as it was.
    void SaveToFile(const std::filesystem::path& p) const;

private:
    Bytes data_;
    std::int64_t pos_ = 0;
};

} // namespace dappen
