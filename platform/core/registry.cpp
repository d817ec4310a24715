/*
 * Keeps a per-user store of keys and typed values in one binary file. Each public RegistryKey call
 * loads the whole file into a vector of Key records and finds entries by comparing "\"-separated
 * components without regard to ASCII case. Reads go through loadForRead, which gives an empty
 * store when the file is missing or cannot be parsed. Changes first take StoreLock (an exclusive
 * flock on a side file), then call loadForWrite, change the vector and save it with one atomic
 * rewrite, so the read, change and write of one program are never interleaved with another's. Keys
 * are stored flat with full paths, and a key counts as existing when any stored path lies below
 * it.
 */
#include "platform/core/registry.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

// The whole store lives in one file, read for every call and rewritten atomically for every
// change, so programs that share a key see each other's writes.
//   "QSREG001", u32 key count, then per key: u32 length + path ("\"-joined, as first spelt),
//   u32 value count, then per value: u32 length + name, u8 type, u32 length + data.
constexpr char kMagic[8] = {'Q', 'S', 'R', 'E', 'G', '0', '0', '1'};

// These tags are written as the byte after each value name. readTyped matches them exactly, so a
// value written as an integer reads as absent through readString.
enum ValueType : std::uint8_t { TypeString = 1, TypeBinary = 3, TypeInteger = 4 };

struct Value {
    std::string name;
    std::uint8_t type = TypeString;
    std::vector<std::uint8_t> data;
};

// Holds the path as spelt when the key was first created, with its values in the order they were
// added.
struct Key {
    std::string path;
    std::vector<Value> values;
};

using Store = std::vector<Key>;

fs::path storeDir()
{
    return userConfigDir() / "quake-suite" / "registry";
}

fs::path storeFile()
{
    return storeDir() / "store.reg";
}

// Splits on backslash and drops the empty parts, so "Software\\A\" and "Software\A" both give two
// components and an empty path gives none.
std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> out;
    for (auto& part : split(path, '\\'))
        if (!part.empty())
            out.push_back(part);
    return out;
}

// Joins the first `count` components. Passing SIZE_MAX joins them all, which the constructor uses
// to normalise a path: "\A\\B\" becomes "A\B".
std::string joinComponents(const std::vector<std::string>& parts, std::size_t count)
{
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i)
            s += '\\';
        s += parts[i];
    }
    return s;
}

// Compares component by component with sameText, so "software\a" matches a stored "Software\A"
// whatever separators either one has.
bool samePath(std::string_view a, std::string_view b)
{
    auto pa = components(a);
    auto pb = components(b);
    if (pa.size() != pb.size())
        return false;
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (!sameText(pa[i], pb[i]))
            return false;
    return true;
}

// True when `path` lies strictly below `parent`.
bool isBelow(std::string_view path, std::string_view parent)
{
    // "A\B\C" is below "A" because it has more components and its first one matches; "A" is not
    // below itself. A parent with no components has every non-empty path below it.
    auto pp = components(path);
    auto pr = components(parent);
    if (pp.size() <= pr.size())
        return false;
    for (std::size_t i = 0; i < pr.size(); ++i)
        if (!sameText(pp[i], pr[i]))
            return false;
    return true;
}

// Reads a u32 length and then that many bytes, and checks the length with require before taking
// the bytes.
std::string readSized(ByteReader& r)
{
    std::uint32_t n = r.u32le();
    r.require(n);
    const std::uint8_t* p = r.take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Reads the layout described above, in which counts and lengths come before their items. A short
// read, a wrong magic or trailing bytes go to the reader's failure path.
Store parseStore(const std::vector<std::uint8_t>& bytes)
{
    ByteReader r(bytes, storeFile().string());
    // The remaining length is checked before take, so the magic is never read past the end of a
    // short file.
    if (r.remaining() < sizeof kMagic || std::memcmp(r.take(sizeof kMagic), kMagic, sizeof kMagic) != 0)
        r.fail("not a registry store");
    Store store;
    std::uint32_t keys = r.u32le();
    for (std::uint32_t k = 0; k < keys; ++k) {
        Key key;
        key.path = readSized(r);
        std::uint32_t values = r.u32le();
        for (std::uint32_t v = 0; v < values; ++v) {
            Value val;
            val.name = readSized(r);
            val.type = r.u8();
            std::uint32_t n = r.u32le();
            r.require(n);
            val.data = r.bytes(n);
            key.values.push_back(std::move(val));
        }
        store.push_back(std::move(key));
    }
    // Bytes left after the last key count as damage, so a store is accepted only when its counts
    // account for every byte.
    if (!r.atEnd())
        r.fail("unexpected data after the last key");
    return store;
}

// Writes exactly the layout that parseStore reads, with every size narrowed to u32.
std::vector<std::uint8_t> serialise(const Store& store)
{
    ByteWriter w;
    w.bytes(kMagic, sizeof kMagic);
    w.u32le(static_cast<std::uint32_t>(store.size()));
    auto sized = [&w](const std::string& s) {
        w.u32le(static_cast<std::uint32_t>(s.size()));
        w.bytes(s.data(), s.size());
    };
    for (const Key& k : store) {
        sized(k.path);
        w.u32le(static_cast<std::uint32_t>(k.values.size()));
        for (const Value& v : k.values) {
            sized(v.name);
            w.u8(v.type);
            w.u32le(static_cast<std::uint32_t>(v.data.size()));
            w.bytes(v.data);
        }
    }
    return w.take();
}

// The store as it is on disk; empty when missing or unreadable (reads then find nothing).
Store loadForRead()
{
    std::error_code ec;
    if (!fs::exists(storeFile(), ec))
        return {};
    try {
        return parseStore(readFile(storeFile()));
    } catch (const std::exception&) {
        return {};
    }
}

// Serialises changes between programs: each change holds this lock from its read to its rename.
class StoreLock {
public:
    // The folder is created first because the lock file lives beside the store; if it cannot be
    // created, the change throws FileError before anything is read.
    StoreLock()
    {
        std::error_code ec;
        fs::create_directories(storeDir(), ec);
        if (ec)
            throw FileError("Cannot create the settings folder \"" + storeDir().string() + "\": " + ec.message());
        fd_ = ::open((storeDir() / "store.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock is retried while a signal interrupts it (EINTR). The lock lasts until the
        // descriptor is closed in the destructor, which is at the end of the writing function.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StoreLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is deleted so that each descriptor is closed only once.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

// A damaged store is set aside (not lost) and a fresh one started, so settings can be saved again.
Store loadForWrite()
{
    std::error_code ec;
    if (!fs::exists(storeFile(), ec))
        return {};
    auto bytes = readFile(storeFile()); // an unreadable store stops the change
    // Only FormatError is caught here. The damaged file is renamed to store.reg.damaged, and the
    // change goes on from an empty store, which save then writes as the new file.
    try {
        return parseStore(bytes);
    } catch (const FormatError& e) {
        fs::path aside = storeDir() / "store.reg.damaged";
        fs::rename(storeFile(), aside, ec);
        std::fprintf(stderr, "%s; kept as \"%s\", starting a new settings store\n", e.what(), aside.c_str());
        return {};
    }
}

void save(const Store& store)
{
    writeFileAtomic(storeFile(), serialise(store));
}

// Searches linearly and returns the first key whose path matches by samePath.
Key* findKey(Store& store, std::string_view path)
{
    for (Key& k : store)
        if (samePath(k.path, path))
            return &k;
    return nullptr;
}

// The key and every missing key above it, spelt as first created.
Key& createKey(Store& store, std::string_view path)
{
    // Walks the prefixes from one component up to all of them. For "Software\A\B" it looks up
    // "Software", "Software\A" and "Software\A\B", and adds each one that is missing.
    auto parts = components(path);
    Key* last = nullptr;
    for (std::size_t n = 1; n <= parts.size(); ++n) {
        std::string prefix = joinComponents(parts, n);
        last = findKey(store, prefix);
        if (!last) {
            // Reuse the spelling of the parent that exists.
            std::string spelt = prefix;
            // When "SOFTWARE" is already stored, a new "Software\A" is stored as "SOFTWARE\A", so
            // a key's spelling follows its parent's.
            if (n > 1)
                if (Key* parent = findKey(store, joinComponents(parts, n - 1)))
                    spelt = parent->path + "\\" + parts[n - 1];
            store.push_back({spelt, {}});
            // The pointer is taken after push_back because the vector may move its elements when
            // it grows.
            last = &store.back();
        }
    }
    // A path with no components leaves `last` null, because the loop never ran.
    if (!last) // the root itself
        throw FileError("Cannot write a value at the top of the settings store");
    return *last;
}

const Value* findValue(const Key& key, std::string_view name)
{
    for (const Value& v : key.values)
        if (sameText(v.name, name))
            return &v;
    return nullptr;
}

// Reads the file afresh on each call. A value of another type is reported as absent, just like a
// missing one.
std::optional<std::vector<std::uint8_t>> readTyped(const std::string& path, std::string_view name, std::uint8_t type)
{
    Store store = loadForRead();
    const Key* key = findKey(store, path);
    if (key == nullptr)
        return std::nullopt;
    const Value* v = findValue(*key, name);
    if (!v || v->type != type)
        return std::nullopt;
    return v->data;
}

// The lock is held from the load until save returns. A name that matches without regard to case
// keeps its first spelling and only gets the new type and data; a new name is appended at the end
// of the key's values.
void writeTyped(const std::string& path, std::string_view name, std::uint8_t type, std::vector<std::uint8_t> data)
{
    StoreLock lock;
    Store store = loadForWrite();
    Key& key = createKey(store, path);
    for (Value& v : key.values) {
        if (sameText(v.name, name)) {
            v.type = type;
            v.data = std::move(data);
            save(store);
            return;
        }
    }
    key.values.push_back({std::string(name), type, std::move(data)});
    save(store);
}

} // namespace

// The path is normalised once here, so every later comparison and subKey join starts from the form
// "A\B".
RegistryKey::RegistryKey(std::string path) : path_(joinComponents(components(path), SIZE_MAX)) {}

// True when the key itself is stored or when any stored key lies below it, including ancestors
// that were never stored themselves.
bool RegistryKey::exists() const
{
    Store store = loadForRead();
    for (const Key& k : store)
        if (samePath(k.path, path_) || isBelow(k.path, path_))
            return true;
    return false;
}

std::optional<std::string> RegistryKey::readString(std::string_view name) const
{
    auto d = readTyped(path_, name, TypeString);
    if (!d)
        return std::nullopt;
    return std::string(d->begin(), d->end());
}

// An integer value must be exactly 4 bytes, read as little-endian signed.
std::optional<std::int32_t> RegistryKey::readInteger(std::string_view name) const
{
    auto d = readTyped(path_, name, TypeInteger);
    if (!d || d->size() != 4)
        return std::nullopt;
    ByteReader r(*d);
    return r.i32le();
}

std::optional<std::vector<std::uint8_t>> RegistryKey::readBinary(std::string_view name) const
{
    return readTyped(path_, name, TypeBinary);
}

std::string RegistryKey::readString(std::string_view name, std::string_view def) const
{
    auto v = readString(name);
    return v ? *v : std::string(def);
}

std::int32_t RegistryKey::readInteger(std::string_view name, std::int32_t def) const
{
    auto v = readInteger(name);
    return v ? *v : def;
}

// Any non-zero integer reads as true. A string or binary value of that name reads as the default.
bool RegistryKey::readBool(std::string_view name, bool def) const
{
    auto v = readInteger(name);
    return v ? *v != 0 : def;
}

void RegistryKey::writeString(std::string_view name, std::string_view value)
{
    writeTyped(path_, name, TypeString, std::vector<std::uint8_t>(value.begin(), value.end()));
}

void RegistryKey::writeInteger(std::string_view name, std::int32_t value)
{
    ByteWriter w;
    w.i32le(value);
    writeTyped(path_, name, TypeInteger, w.take());
}

void RegistryKey::writeBool(std::string_view name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void RegistryKey::writeBinary(std::string_view name, const std::vector<std::uint8_t>& value)
{
    writeTyped(path_, name, TypeBinary, value);
}

bool RegistryKey::valueExists(std::string_view name) const
{
    Store store = loadForRead();
    const Key* key = findKey(store, path_);
    return key && findValue(*key, name);
}

// When the key or the value is missing, it returns without saving and the file is left untouched.
// Only the first value whose name matches is removed.
void RegistryKey::deleteValue(std::string_view name)
{
    StoreLock lock;
    Store store = loadForWrite();
    Key* key = findKey(store, path_);
    if (!key)
        return;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (sameText(it->name, name)) {
            key->values.erase(it);
            save(store);
            return;
        }
    }
}

std::vector<std::string> RegistryKey::valueNames() const
{
    Store store = loadForRead();
    std::vector<std::string> out;
    if (const Key* key = findKey(store, path_))
        for (const Value& v : key->values)
            out.push_back(v.name);
    return out;
}

std::vector<std::string> RegistryKey::subKeyNames() const
{
    Store store = loadForRead();
    // `depth` is the number of this key's components, so components(k.path)[depth] is the first
    // part below it. isBelow has already made sure k.path has more parts than that.
    std::size_t depth = components(path_).size();
    std::vector<std::string> out;
    for (const Key& k : store) {
        if (!isBelow(k.path, path_))
            continue;
        std::string child = components(k.path)[depth];
        // Children are kept without regard to case, using the first spelling seen: stored "A\B\C"
        // and "a\b" under "A" give the single name "B".
        bool seen = false;
        for (const auto& s : out)
            seen = seen || sameText(s, child);
        if (!seen)
            out.push_back(child);
    }
    return out;
}

RegistryKey RegistryKey::subKey(std::string_view name) const
{
    // The name is appended as given; the constructor then removes any doubled or trailing
    // separators.
    return RegistryKey(path_ + "\\" + std::string(name));
}

void RegistryKey::deleteSubKey(std::string_view name)
{
    // Without this check, an empty name would make the target this key itself, and the erase would
    // remove this key and everything below it.
    if (components(name).empty())
        return;
    std::string target = path_ + "\\" + std::string(name);
    StoreLock lock;
    Store store = loadForWrite();
    std::size_t before = store.size();
    std::erase_if(store, [&](const Key& k) { return samePath(k.path, target) || isBelow(k.path, target); });
    // The file is rewritten only when something was removed.
    if (store.size() != before)
        save(store);
}

} // namespace plat
