/*
 * A byte vector with a read and write position. Reads are checked against Remaining and throw
 * EReadError when short. Writes grow the vector as needed. Integer reads go through a
 * bounds-checked plat::ByteReader, and the position is taken back from it. Files are read whole
 * and written through an atomic platform write.
 */
#include "texture-editor/core/Streams.h"

#include <cstring>

#include "platform/core/files.h"

namespace dappen {

void TMemoryStream::SetPosition(std::int64_t p)
{
    if (p < 0)
        throw EReadError("Stream seek error");
    pos_ = p;
}

void TMemoryStream::ReadBuffer(void* dst, std::size_t n)
{
    // A zero-length read returns before the check, so it succeeds even at or past the end.
    if (n == 0)
        return;
    if (static_cast<std::uint64_t>(Remaining()) < n)
        throw EReadError();
    std::memcpy(dst, data_.data() + pos_, n);
    pos_ += static_cast<std::int64_t>(n);
}

void TMemoryStream::WriteBuffer(const void* src, std::size_t n)
{
    if (n == 0)
        return;
    // Writing past the end fills the gap with zeros: size 10, position 20, 4 bytes written gives
    // size 24 with bytes 10 to 19 zero.
    std::size_t end = static_cast<std::size_t>(pos_) + n;
    if (end > data_.size())
        data_.resize(end, 0);
    std::memcpy(data_.data() + pos_, src, n);
    pos_ = static_cast<std::int64_t>(end);
}

void TMemoryStream::CopyFrom(TMemoryStream& src, std::int64_t count)
{
    if (count < 0 || src.Remaining() < count)
        throw EReadError();
    // Both streams advance by count: the target through WriteBuffer, the source here.
    const std::uint8_t* p = src.data_.data() + src.pos_;
    WriteBuffer(p, static_cast<std::size_t>(count));
    src.pos_ += count;
}

void TMemoryStream::Clear()
{
    data_.clear();
    pos_ = 0;
}

plat::ByteReader TMemoryStream::Reader(const std::string& what) const
{
    plat::ByteReader r(data_, what);
    // The position is clamped to the size, since a stream may sit past its end after SetPosition.
    r.seek(static_cast<std::size_t>(pos_ < Size() ? pos_ : Size()));
    return r;
}

std::int32_t TMemoryStream::ReadI32()
{
    if (Remaining() < 4)
        throw EReadError();
    auto r = Reader();
    std::int32_t v = r.i32le();
    pos_ = static_cast<std::int64_t>(r.pos());
    return v;
}

std::uint8_t TMemoryStream::ReadU8()
{
    if (Remaining() < 1)
        throw EReadError();
    auto r = Reader();
    std::uint8_t v = r.u8();
    pos_ = static_cast<std::int64_t>(r.pos());
    return v;
}

void TMemoryStream::WriteI32(std::int32_t v)
{
    plat::ByteWriter w;
    w.i32le(v);
    Write(w.buffer());
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& p)
{
    data_ = plat::readFile(p);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::filesystem::path& p) const
{
    plat::writeFileAtomic(p, data_);
}

} // namespace dappen
