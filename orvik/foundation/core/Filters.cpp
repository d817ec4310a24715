/*
 * Keeps the registry of streamable classes and implements the stream filters. An object is written
 * as a length byte, its class name and its own fields; reading looks the name up and lets the
 * class record create and load the object. TBufferedFilter keeps its own position and size plus a
 * window of up to bufSize bytes from bufStart_. Only FillBuffer and FlushBuffer touch the inner
 * stream, and they seek it only when streamPos_, its known position, differs from where they need
 * it.
 */
#include "orvik/foundation/core/Filters.h"

#include <algorithm>
#include <cstring>

#include "platform/core/strings.h"

namespace orvik {

namespace {
// A function-local static, so the list exists whenever the first registration runs, even during
// static initialisation.
std::vector<const TStreamableClass*>& registry()
{
    static std::vector<const TStreamableClass*> list;
    return list;
}
std::string cut63(const std::string& s) { return s.substr(0, 63); }
} // namespace

const TStreamableClass& TStreamable::StaticClass()
{
    static const TStreamableClass cls = MakeStreamableClass<TStreamable>("TStreamable", nullptr);
    return cls;
}

void TStreamable::Load(TFilter& filter) { filter.ObjectLoaded(this); }
void TStreamable::Store(TFilter&) {}

void RegisterStreamable(const TStreamableClass& cls)
{
    auto& list = registry();
    // Walks up the parents: a class already listed ends the walk, as does TStreamable. A class
    // whose first 63 characters match a registered name in any case is skipped, but its parents
    // are still visited.
    for (const TStreamableClass* c = &cls; c; c = c->Parent) {
        if (std::find(list.begin(), list.end(), c) != list.end())
            break;
        bool sameName = std::any_of(list.begin(), list.end(), [&](const TStreamableClass* r) {
            return plat::sameText(cut63(r->Name), cut63(c->Name));
        });
        if (!sameName)
            list.push_back(c);
        if (c == &TStreamable::StaticClass())
            break;
    }
}

const TStreamableClass* FindStreamable(const std::string& name)
{
    // Compares whole names, not the 63-character cut; the first match in registration order wins.
    for (const TStreamableClass* c : registry())
        if (plat::sameText(c->Name, name))
            return c;
    return nullptr;
}

const TStreamableClass& GetStreamable(const std::string& name)
{
    const TStreamableClass* c = FindStreamable(name);
    if (!c)
        throw EStreamableException(name + " not registered as streamable");
    return *c;
}

std::vector<const TStreamableClass*> RegisteredStreamables() { return registry(); }

// ---- TFilter

TFilter::TFilter(TStream* stream, bool ownsStream) : ownsStream_(ownsStream), stream_(stream) {}

TFilter::~TFilter()
{
    if (ownsStream_)
        delete stream_;
    stream_ = nullptr;
}

std::int64_t TFilter::Read(void* buffer, std::int64_t count) { return stream_ ? stream_->Read(buffer, count) : 0; }

std::int64_t TFilter::Write(const void* buffer, std::int64_t count)
{
    return stream_ ? stream_->Write(buffer, count) : 0;
}

std::int64_t TFilter::Seek(std::int64_t offset, int origin) { return stream_ ? stream_->Seek(offset, origin) : 0; }

// When the inner stream is itself a filter, the notice is passed down so nested filters see it
// too.
void TFilter::ObjectLoaded(TStreamable* object)
{
    if (auto* inner = dynamic_cast<TFilter*>(stream_))
        inner->ObjectLoaded(object);
}

void TFilter::SetStream(TStream* stream)
{
    if (stream == stream_)
        return;
    if (ownsStream_)
        delete stream_;
    stream_ = stream;
}

TStreamable* TFilter::ReadObject()
{
    // The single length byte limits names to 255 characters, the same cut WriteObject makes.
    std::uint8_t len = ReadU8();
    std::string name(len, '\0');
    ReadBuffer(name.data(), len);
    return GetStreamable(name).Load(*this);
}

void TFilter::WriteObject(TStreamable& object)
{
    std::string name = object.ClassType().Name.substr(0, 255);
    WriteU8(std::uint8_t(name.size()));
    WriteBuffer(name.data(), std::int64_t(name.size()));
    object.Store(*this);
}

// ---- TBufferedFilter

TBufferedFilter::TBufferedFilter(TStream* stream, std::uint16_t bufSize, bool ownsStream)
    : TFilter(stream, ownsStream)
{
    if (bufSize == 0)
        throw EStreamError("Buffer size of 0 not allowed");
    bufSize_ = bufSize;
    buffer_.resize(bufSize);
    attach();
}

TBufferedFilter::~TBufferedFilter()
{
    try {
        if (stream_)
            FlushBuffer();
    } catch (...) {
    }
}

void TBufferedFilter::resetBuffer()
{
    bufCount_ = 0;
    bufStart_ = position_;
    bufEnd_ = bufStart_ + bufSize_;
}

void TBufferedFilter::attach()
{
    dirty_ = false;
    if (stream_) {
        size_ = stream_->GetSize();
        position_ = stream_->GetPosition();
        // A non-empty stream must yield its first byte, because filling the buffer reads; the
        // position is restored afterwards.
        if (size_ > 0) {
            stream_->Seek(0, soFromBeginning);
            std::uint8_t probe;
            if (stream_->Read(&probe, 1) != 1)
                throw EStreamError("Buffering of write only stream might cause problems");
            stream_->Seek(position_, soFromBeginning);
        }
    } else {
        position_ = size_ = 0;
    }
    streamPos_ = position_;
    resetBuffer();
}

void TBufferedFilter::SetStream(TStream* stream)
{
    if (stream_)
        FlushBuffer();
    TFilter::SetStream(stream);
    attach();
}

void TBufferedFilter::FillBuffer()
{
    const std::int64_t e = bufStart_ + bufCount_;
    if (e >= size_ || !stream_)
        return;
    if (streamPos_ != e)
        stream_->Seek(e, soFromBeginning);
    // Example: bufStart 100, bufCount 4, bufSize 16 and size 110 give e 104 and want min(12, 6) =
    // 6, so bufCount becomes 10 and streamPos 110; a negative read counts as 0.
    const std::int64_t want = std::min<std::int64_t>(bufSize_ - bufCount_, size_ - e);
    const std::int64_t got = std::max<std::int64_t>(stream_->Read(buffer_.data() + bufCount_, want), 0);
    bufCount_ += got;
    streamPos_ = bufStart_ + bufCount_;
}

void TBufferedFilter::FlushBuffer()
{
    // A clean buffer is skipped; a dirty one is written whole from bufStart_, read bytes included.
    if (!dirty_ || bufCount_ <= 0 || !stream_)
        return;
    if (streamPos_ != bufStart_)
        stream_->Seek(bufStart_, soFromBeginning);
    const std::int64_t written = stream_->Write(buffer_.data(), bufCount_);
    // Records the stream's real position so the next access seeks correctly; dirty_ stays set.
    if (written != bufCount_) {
        streamPos_ = stream_->GetPosition();
        throw EStreamError("Unable to flush buffer.");
    }
    dirty_ = false;
    streamPos_ = bufStart_ + bufCount_;
}

std::int64_t TBufferedFilter::Read(void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // A position outside the window flushes it and starts a new window there; a partly filled
    // window is topped up first.
    if (position_ < bufStart_ || position_ > bufEnd_ - 1) {
        FlushBuffer();
        resetBuffer();
        FillBuffer();
    } else if (bufCount_ < bufSize_) {
        FillBuffer();
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    // Example: bufSize 16, window 0 to 15 full, position 10, count 10: six bytes are copied, the
    // window moves to 16 and is filled, then four more are copied. An empty window after filling
    // means end of stream, so fewer bytes may be returned.
    while (done < count && bufCount_ != 0) {
        const std::int64_t avail = bufStart_ + bufCount_ - position_;
        if (avail > 0) {
            const std::int64_t n = std::min(avail, count - done);
            std::memcpy(out + done, buffer_.data() + (position_ - bufStart_), std::size_t(n));
            position_ += n;
            done += n;
        }
        if (position_ >= bufStart_ + bufCount_) {
            FlushBuffer();
            resetBuffer();
            FillBuffer();
        }
    }
    return done;
}

std::int64_t TBufferedFilter::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // A new window is not filled, since the writes replace its bytes; a gap before the position
    // must hold stream data, because the flush writes every byte from bufStart_ to the end of the
    // valid bytes.
    if (position_ < bufStart_ || position_ > bufEnd_ - 1) {
        FlushBuffer();
        resetBuffer();
    } else if (bufStart_ + bufCount_ < position_) {
        FillBuffer(); // the gap takes the stream's bytes
    }
    auto* in = static_cast<const std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        dirty_ = true;
        const std::int64_t n = std::min(bufEnd_ - position_, count - done);
        std::memcpy(buffer_.data() + (position_ - bufStart_), in + done, std::size_t(n));
        position_ += n;
        done += n;
        size_ = std::max(size_, position_);
        bufCount_ = std::max(bufCount_, position_ - bufStart_);
        // Reaching the window's end flushes it and starts the next; count is returned whole, while
        // a failed flush raises instead.
        if (position_ >= bufEnd_) {
            FlushBuffer();
            resetBuffer();
        }
    }
    return count;
}

std::int64_t TBufferedFilter::Seek(std::int64_t offset, int origin)
{
    std::int64_t p = position_;
    switch (origin) {
    case soFromBeginning: p = offset; break;
    case soFromCurrent: p = position_ + offset; break;
    case soFromEnd: p = size_ + offset; break;
    default: break;
    }
    // Only the logical position moves, clamped to 0 through size_: with size 50, Seek(-10,
    // soFromEnd) gives 40 and Seek(100, soFromBeginning) gives 50. An unknown origin keeps the
    // position.
    position_ = std::clamp<std::int64_t>(p, 0, size_);
    return position_;
}

// ---- TBufFileStream

namespace {
TStream* openForBuffering(const std::filesystem::path& fileName, std::uint16_t mode)
{
    // The low four bits hold the access mode; write-only becomes read-write with the other bits
    // kept, since the buffer reads the file.
    if (mode != fmCreate && (mode & 0x0F) == fmOpenWrite)
        mode = std::uint16_t((mode & ~0x0F) | fmOpenReadWrite);
    return new TFileStream(fileName, mode);
}
} // namespace

TBufFileStream::TBufFileStream(const std::filesystem::path& fileName, std::uint16_t mode, std::uint16_t bufSize)
    : TBufferedFilter(openForBuffering(fileName, mode), bufSize, true)
{
}

} // namespace orvik
