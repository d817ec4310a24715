/*
 * Implements the general stream operations on top of the virtual Read, Write and Seek, plus a
 * vector-backed memory stream and a file-descriptor stream. The buffer methods turn a short
 * transfer into EReadError or EWriteError, and the integer helpers use little-endian byte order.
 * GetSize finds the size by seeking to the end and back. Errors from the platform file layer are
 * rethrown as EFOpenError or EFCreateError. ReadToEnd reads chunks until Read returns nothing.
 */
#include "orvik/foundation/core/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/files.h"

namespace orvik {

void TStream::SetSize(std::int64_t)
{
    // The default stream has a fixed size; TMemoryStream and TFileStream override this.
    throw EStreamError("Stream size cannot be changed");
}

std::int64_t TStream::GetSize()
{
    // The size is taken from a seek to the end, and the caller's position is put back afterwards.
    std::int64_t pos = Seek(0, soFromCurrent);
    std::int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    // A count of zero skips the Read call altogether.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    // A count of 0 copies the whole source from its start. Any other count copies from the
    // source's current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::int64_t result = count;
    // The buffer is capped at 65537 bytes. For example, a count of 100000 is copied as 65537 bytes
    // and then 34463 bytes.
    std::vector<std::uint8_t> buf(std::size_t(std::min<std::int64_t>(count, 65536)) + 1);
    while (count > 0) {
        std::int64_t n = std::min<std::int64_t>(count, std::int64_t(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        count -= n;
    }
    return result;
}

std::uint8_t TStream::ReadU8()
{
    std::uint8_t v;
    ReadBuffer(&v, 1);
    return v;
}

std::uint16_t TStream::ReadU16()
{
    std::uint8_t b[2];
    ReadBuffer(b, 2);
    // Little-endian order: the bytes 0x34, 0x12 give 0x1234.
    return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t TStream::ReadU32()
{
    std::uint8_t b[4];
    ReadBuffer(b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

void TStream::WriteU16(std::uint16_t v)
{
    std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    WriteBuffer(b, 2);
}

void TStream::WriteU32(std::uint32_t v)
{
    std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

// ---- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    // A negative position or a count of zero or less reads nothing.
    if (pos_ < 0 || count <= 0)
        return 0;
    std::int64_t avail = std::int64_t(data_.size()) - pos_;
    if (avail <= 0)
        return 0;
    std::int64_t n = std::min(count, avail);
    std::memcpy(buffer, data_.data() + pos_, std::size_t(n));
    pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (pos_ < 0 || count <= 0)
        return 0;
    // Writing past the end grows the vector, and any gap left by an earlier seek is zero-filled by
    // resize.
    std::int64_t end = pos_ + count;
    if (end > std::int64_t(data_.size()))
        data_.resize(std::size_t(end));
    std::memcpy(data_.data() + pos_, buffer, std::size_t(count));
    pos_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, int origin)
{
    // Seek does not clamp, and an unknown origin only reports the position. A position outside the
    // data makes Read return 0.
    switch (origin) {
    case soFromBeginning: pos_ = offset; break;
    case soFromCurrent: pos_ += offset; break;
    case soFromEnd: pos_ = std::int64_t(data_.size()) + offset; break;
    default: break;
    }
    return pos_;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    data_.resize(std::size_t(newSize));
    // The position is pulled back so it does not lie beyond the new end.
    if (pos_ > newSize)
        pos_ = newSize;
}

void TMemoryStream::Clear()
{
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    std::int64_t size = stream.GetSize();
    // Data is read into a separate vector, so a throwing ReadBuffer leaves the old contents in
    // place.
    std::vector<std::uint8_t> d(std::size_t(std::max<std::int64_t>(size, 0)));
    stream.ReadBuffer(d.data(), std::int64_t(d.size()));
    data_ = std::move(d);
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& fileName)
{
    try {
        data_ = plat::readFile(fileName);
    } catch (const plat::FileError& e) {
        throw EFOpenError(e.what());
    }
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) const
{
    stream.WriteBuffer(data_.data(), std::int64_t(data_.size()));
}

void TMemoryStream::SaveToFile(const std::filesystem::path& fileName) const
{
    try {
        plat::writeFileAtomic(fileName, data_);
    } catch (const plat::FileError& e) {
        throw EFCreateError(e.what());
    }
}

// ---- TFileStream

TFileStream::TFileStream(const std::filesystem::path& fileName, std::uint16_t mode) : fileName_(fileName)
{
    // fmCreate creates the file or truncates an existing one, with mode 0666 subject to the umask.
    if (mode == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName.string() + "\": " + plat::systemErrorText(errno));
        return;
    }
    // Only the low four bits select the access mode; higher bits are not used here.
    if ((mode & 0x0F) == fmOpenRead) {
        // Through the shared open: a pipe or a device is refused before a read can wait on it.
        try {
            fd_ = plat::openRegularFile(fileName);
        } catch (const plat::FileError& e) {
            throw EFOpenError(e.what());
        }
        return;
    }
    int flags;
    switch (mode & 0x0F) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: throw EFOpenError("Cannot open file \"" + fileName.string() + "\": invalid mode");
    }
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError("Cannot open file \"" + fileName.string() + "\": " + plat::systemErrorText(errno));
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        // The loop retries on EINTR and stops at end of file or on an error, returning the partial
        // count. ReadBuffer turns that into EReadError.
        ssize_t n = ::read(fd_, p + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    auto* p = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, int origin)
{
    int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd_, off_t(offset), whence);
    // A failed lseek reports -1.
    return r < 0 ? -1 : std::int64_t(r);
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (::ftruncate(fd_, off_t(newSize)) != 0)
        throw EStreamError("Cannot change the size of \"" + fileName_.string() + "\": " + plat::systemErrorText(errno));
    // As in the memory stream, the position is kept within the new size.
    if (GetPosition() > newSize)
        SetPosition(newSize);
}

std::vector<std::uint8_t> ReadToEnd(TStream& stream)
{
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[16384];
    for (;;) {
        // The stream is read from its current position until Read returns zero or less.
        const std::int64_t n = stream.Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

} // namespace orvik
