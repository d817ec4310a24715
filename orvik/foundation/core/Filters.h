#pragma once
// Streamable objects re-created from their registered class name, and stream filters:
// TFilter forwards to an inner stream (owned or borrowed), TBufferedFilter puts a
// read/write buffer in front of it, TBufFileStream is a buffered filter over a file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orvik/foundation/core/Streams.h"

namespace orvik {

class EStreamableException : public Exception {
public:
    using Exception::Exception;
};

class TStreamable;
class TFilter;

// A class that streams can re-create by name: its name, its parent class and its
// virtual constructor (creates the object and lets it read itself from the filter).
struct TStreamableClass {
    std::string Name;
    const TStreamableClass* Parent = nullptr;
    std::function<TStreamable*(TFilter&)> Load;
};

// Builds the class record of T, whose default constructor makes an empty object.
template <class T>
TStreamableClass MakeStreamableClass(std::string name, const TStreamableClass* parent)
{
    return TStreamableClass{std::move(name), parent, [](TFilter& f) -> TStreamable* {
                                T* obj = new T();
                                try {
                                    obj->Load(f);
                                } catch (...) {
                                    delete obj;
                                    throw;
                                }
                                return obj;
                            }};
}

class TStreamable : public TObject {
public:
    static const TStreamableClass& StaticClass();
    virtual const TStreamableClass& ClassType() const { return StaticClass(); }
    // Called on a new object: tells the filter; descendants read their fields after this.
    virtual void Load(TFilter& filter);
    // Writes nothing; descendants write their fields after this.
    virtual void Store(TFilter& filter);
};

// Registers the class and its ancestors up to TStreamable (a class whose name, cut to
// 63 characters, is already registered in any case is not added twice).
void RegisterStreamable(const TStreamableClass& cls);
const TStreamableClass* FindStreamable(const std::string& name);
// As FindStreamable; "<name> not registered as streamable" when unknown.
const TStreamableClass& GetStreamable(const std::string& name);
// The registered classes in registration order (for tests and diagnostics).
std::vector<const TStreamableClass*> RegisteredStreamables();

class TFilter : public TStream {
public:
    explicit TFilter(TStream* stream, bool ownsStream = false);
    ~TFilter() override;
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

    virtual void ObjectLoaded(TStreamable* object);
    // Frees an owned inner stream, then takes the new one (the ownership flag stays).
    virtual void SetStream(TStream* stream);
    // A class name (length byte and characters), then the object's own data.
    // The caller owns the returned object.
    virtual TStreamable* ReadObject();
    virtual void WriteObject(TStreamable& object);

    TStream* Stream() const { return stream_; }
    bool OwnsStream() const { return ownsStream_; }
    void SetOwnsStream(bool owns) { ownsStream_ = owns; }

protected:
    bool ownsStream_ = false;
    TStream* stream_ = nullptr;
};

class TBufferedFilter : public TFilter {
public:
    // bufSize 1 to 65535; 0 is refused.
    TBufferedFilter(TStream* stream, std::uint16_t bufSize, bool ownsStream = false);
    // Flushes; a flush that fails here is lost, so callers that must know call FlushBuffer first.
    ~TBufferedFilter() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() override { return size_; }
    void SetStream(TStream* stream) override;

    virtual void FillBuffer();
    virtual void FlushBuffer();

    std::uint16_t BufSize() const { return bufSize_; }
    bool Dirty() const { return dirty_; }

private:
    void attach();
    void resetBuffer();

    std::int64_t streamPos_ = 0;
    std::int64_t size_ = 0;
    std::int64_t bufCount_ = 0;
    std::int64_t bufEnd_ = 0;
    std::vector<std::uint8_t> buffer_;
    bool dirty_ = false;
    std::uint16_t bufSize_ = 0;
    std::int64_t bufStart_ = 0;
    std::int64_t position_ = 0;
};

// A buffered filter over a file it opens and owns; write-only is opened read-write,
// because the buffer reads what lies between the writes.
class TBufFileStream : public TBufferedFilter {
public:
    TBufFileStream(const std::filesystem::path& fileName, std::uint16_t mode, std::uint16_t bufSize);
};

} // namespace orvik
