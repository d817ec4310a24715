#pragma once
// WAD2 texture archives, read whole into memory and written anew on saving.
#include <cstdint>
#include <memory>
#include <string>

#include "texture-editor/core/LibFileUnit.h"
#include "platform/core/prompts.h"

namespace dappen {

class TWadEntryInfo : public TLibFileEntryInfo {
public:
    std::int32_t FilePos = 0;
    std::int32_t FullSize = 0;
    std::uint8_t WadType = 0;
    std::uint8_t Compression = 0;

    void Assign(const TLibFileEntryInfo& source) override;
};

class TQuickWadEntryInfo : public TWadEntryInfo {
public:
    // The entry's bytes; copies share them, only the archive drops them.
    std::shared_ptr<TMemoryStream> Stream;

    void Assign(const TLibFileEntryInfo& source) override;
};

// Type byte <-> type code ("@" palette, "B" flat picture, "D" mip texture, "E" console picture).
std::int32_t WadTypeToTypeCode(std::uint8_t wadType);
std::uint8_t TypeCodeToWadType(std::int32_t typeCode);

class TQuickWadFile : public TLibInternalDirFile {
public:
    // Where the warning about discarded directory records is shown; may be null.
    plat::UserPrompts* Prompts = nullptr;
    // The last such warning, empty when the last load had none.
    std::string LastWarning;

    TQuickWadFile() = default;
    ~TQuickWadFile() override;

    void Clear() override;
    virtual void Load(TMemoryStream& stream);
    virtual void ReadDirectory(TMemoryStream& stream, std::int64_t start, std::int32_t count);

    std::unique_ptr<TMyList<TLibFileEntryInfo>> GetEntryList() const override;
    std::unique_ptr<TLibFileEntryInfo> GetEntryInfoAt(int index) const override;
    TMemoryStream* GetEntryStreamAt(int index) override;
    void Add(std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream) override;
    void Replace(const std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream) override;
    void ReplaceAt(int index, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream) override;
    void Remove(const std::string& id) override;
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    TLibFileCapabilities Capabilities() const override;

    TQuickWadEntryInfo* Entry(int i) const { return static_cast<TQuickWadEntryInfo*>(Entries[i]); }
};

} // namespace dappen
