#pragma once
// The library file model: a container of named entries whose data are byte streams.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "texture-editor/core/Streams.h"

namespace dappen {

// An owning list of objects: when OwnsItems is set, destroying the list frees its items.
template <class T>
class TMyList {
public:
    bool OwnsItems = true;

    TMyList() = default;
    TMyList(const TMyList&) = delete;
    TMyList& operator=(const TMyList&) = delete;
    ~TMyList()
    {
        if (OwnsItems)
            FreeItems();
    }

    int Count() const { return static_cast<int>(items_.size()); }
    T* Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    T* operator[](int i) const { return Items(i); }
    // Appends; with OwnsItems the list now owns the item.
    int Add(T* item)
    {
        items_.push_back(item);
        return Count() - 1;
    }
    int Add(std::unique_ptr<T> item) { return Add(item.release()); }
    void Insert(int i, T* item) { items_.insert(items_.begin() + i, item); }
    // Takes the item out without freeing it.
    T* Extract(int i)
    {
        T* p = Items(i);
        items_.erase(items_.begin() + i);
        return p;
    }
    void Delete(int i) { Extract(i); }
    int IndexOf(const T* item) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    void Capacity(int n)
    {
        if (n < 0)
            throw EDappenError("List capacity out of bounds (" + std::to_string(n) + ")");
        items_.reserve(static_cast<std::size_t>(n));
    }
    // Frees every item, last first, taking each out of the list.
    void FreeItems()
    {
        while (!items_.empty()) {
            T* p = items_.back();
            items_.pop_back();
            delete p;
        }
    }
    // Empties the list without freeing.
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

// Entry type codes.
inline constexpr std::int32_t etConsolePicture = 0x20001;
inline constexpr std::int32_t etFlatPicture = 0x20002;
inline constexpr std::int32_t etMipTexture = 0x20003;
inline constexpr std::int32_t etPalette = 0x20004;

// The description of one entry.
class TLibFileEntryInfo {
public:
    std::string Id;
    std::int32_t Size = 0;
    std::int32_t TypeCode = 0;

    virtual ~TLibFileEntryInfo() = default;
    virtual void Assign(const TLibFileEntryInfo& source)
    {
        Id = source.Id;
        Size = source.Size;
        TypeCode = source.TypeCode;
    }
};

// Library capabilities, by bit number.
enum TLibFileCapability : int {
    lcWriteFile = 0,
    lcSaveToFile = 1,
    lcDirectory = 2,
    lcEntryStream = 3,
    lcExportEntry = 4,
    lcRemove = 5,
    lcAdd = 6,
    lcReplace = 7,
    lcRename = 8,
};

class TLibFileCapabilities {
public:
    std::uint16_t Bits = 0;
    TLibFileCapabilities() = default;
    explicit TLibFileCapabilities(std::uint16_t bits) : Bits(bits) {}
    TLibFileCapabilities(std::initializer_list<TLibFileCapability> caps)
    {
        for (auto c : caps)
            Bits = static_cast<std::uint16_t>(Bits | (1u << c));
    }
    bool Contains(TLibFileCapability c) const { return (Bits >> c) & 1u; }
    bool operator==(const TLibFileCapabilities&) const = default;
};

// Any kind of library. Operations a kind does not offer fail with the abstract-method error;
// callers test Capabilities first.
class TLibFile {
public:
    TLibFile() = default;
    TLibFile(const TLibFile&) = delete;
    TLibFile& operator=(const TLibFile&) = delete;
    virtual ~TLibFile() = default;

    virtual std::vector<std::string> GetIdList() const { throw EAbstractError(); }
    virtual std::unique_ptr<TMyList<TLibFileEntryInfo>> GetEntryList() const { throw EAbstractError(); }
    virtual std::unique_ptr<TLibFileEntryInfo> GetEntryInfo(const std::string& /*id*/) const
    {
        throw EAbstractError();
    }
    virtual bool EntryExists(const std::string& /*id*/) const { throw EAbstractError(); }
    // The library's own stream of the entry, at position 0, or nullptr; the library keeps it.
    virtual TMemoryStream* GetEntryStream(const std::string& /*id*/) { throw EAbstractError(); }
    virtual void ExportEntry(const std::string& /*id*/, TMemoryStream& /*target*/) { throw EAbstractError(); }
    virtual void Remove(const std::string& /*id*/) { throw EAbstractError(); }
    // The library takes the stream; id comes back as stored.
    virtual void Add(std::string& /*id*/, std::int32_t /*typeCode*/, std::unique_ptr<TMemoryStream> /*stream*/)
    {
        throw EAbstractError();
    }
    virtual void Replace(const std::string& /*id*/, std::int32_t /*typeCode*/,
                         std::unique_ptr<TMemoryStream> /*stream*/)
    {
        throw EAbstractError();
    }
    virtual void Rename(const std::string& /*oldId*/, std::string& /*newId*/) { throw EAbstractError(); }
    // The same by place in the directory: two entries may share an id (a compiled level may hold
    // two textures of one name), and each is reached by its own place. Out of range: nullptr.
    virtual std::unique_ptr<TLibFileEntryInfo> GetEntryInfoAt(int /*index*/) const { throw EAbstractError(); }
    virtual TMemoryStream* GetEntryStreamAt(int /*index*/) { throw EAbstractError(); }
    virtual void ReplaceAt(int /*index*/, std::int32_t /*typeCode*/, std::unique_ptr<TMemoryStream> /*stream*/)
    {
        throw EAbstractError();
    }
    virtual void WriteFile(const std::filesystem::path& /*fileName*/) { throw EAbstractError(); }
    virtual void LoadFromFile(const std::filesystem::path& /*fileName*/) { throw EAbstractError(); }
    virtual void LoadFromStream(TMemoryStream& /*stream*/) { throw EAbstractError(); }
    virtual void SaveToFile(const std::filesystem::path& /*fileName*/) { throw EAbstractError(); }
    virtual void SaveToStream(TMemoryStream& /*stream*/) { throw EAbstractError(); }
    virtual TLibFileCapabilities Capabilities() const { return {}; }
};

// A library whose directory is kept in memory.
class TLibInternalDirFile : public TLibFile {
public:
    TMyList<TLibFileEntryInfo> Entries;

    ~TLibInternalDirFile() override;
    virtual void Clear();

    int IndexOf(const std::string& id) const;
    static void NormalizeId(std::string& id);

    std::vector<std::string> GetIdList() const override;
    std::unique_ptr<TMyList<TLibFileEntryInfo>> GetEntryList() const override;
    std::unique_ptr<TLibFileEntryInfo> GetEntryInfo(const std::string& id) const override;
    std::unique_ptr<TLibFileEntryInfo> GetEntryInfoAt(int index) const override;
    // The first entry of that id; GetEntryStreamAt gives an entry's own stream at position 0.
    TMemoryStream* GetEntryStream(const std::string& id) override { return GetEntryStreamAt(IndexOf(id)); }
    bool EntryExists(const std::string& id) const override;
    void Rename(const std::string& oldId, std::string& newId) override;
    void LoadFromFile(const std::filesystem::path& fileName) override;
    void SaveToFile(const std::filesystem::path& fileName) override;
};

} // namespace dappen
