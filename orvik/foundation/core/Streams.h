#pragma once
// Byte streams of the model library: the abstract stream with Delphi semantics
// (Read/Write return the bytes moved, Seek clamps nothing by itself), a growable
// memory stream and a file stream opened by mode.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"

namespace orvik {

// Root of the library's polymorphic objects; containers free their items through it.
class TObject {
public:
    virtual ~TObject() = default;
};

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File modes: the access part in the low four bits, as on Windows.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
inline constexpr std::uint16_t fmCreate = 0xFFFF;

class TStream : public TObject {
public:
    // Moves up to count bytes; returns how many moved (fewer only at the end or on failure).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual void SetSize(std::int64_t newSize);

    std::int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soFromBeginning); }
    virtual std::int64_t GetSize();

    // Exact reads and writes: "Stream read error" / "Stream write error" when short.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies count bytes from source (count 0: the whole source from its start).
    std::int64_t CopyFrom(TStream& source, std::int64_t count);

    // Little-endian helpers.
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    void WriteU8(std::uint8_t v) { WriteBuffer(&v, 1); }
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    void SetSize(std::int64_t newSize) override;
    std::int64_t GetSize() override { return std::int64_t(data_.size()); }

    void Clear();
    std::uint8_t* Memory() { return data_.data(); }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::filesystem::path& fileName);
    void SaveToStream(TStream& stream) const;
    // Written through a temporary file and a rename: the old file survives a failure.
    void SaveToFile(const std::filesystem::path& fileName) const;

private:
    std::vector<std::uint8_t> data_;
    std::int64_t pos_ = 0;
};

// A file opened with a mode: fmCreate creates or empties it; otherwise the low four
// bits give read (0), write (1) or read-write (2) access.
class TFileStream : public TStream {
public:
    TFileStream(const std::filesystem::path& fileName, std::uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    void SetSize(std::int64_t newSize) override;

    const std::filesystem::path& FileName() const { return fileName_; }

private:
    int fd_ = -1;
    std::filesystem::path fileName_;
};

// Everything from the stream's position to its end.
std::vector<std::uint8_t> ReadToEnd(TStream& stream);

} // namespace orvik
