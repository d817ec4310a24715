/*
 * Holds a level as its header plus fifteen lump streams. Lump 2 is the texture lump; its directory
 * is limited to 1024 slots, and each slot becomes an entry that owns its texture bytes through a
 * shared stream. Entry casts stored entries to the mip entry type without checking.
 */
#pragma once
// The texture lump of a compiled Quake level (version 29) as a library of mip textures.
#include <array>
#include <cstdint>
#include <memory>

#include "texture-editor/core/LibFileUnit.h"

namespace dappen {

class TBspMipEntryInfo : public TLibFileEntryInfo {
public:
    // Holds the texture's full bytes, name field included; it is empty for a missing slot.
    std::shared_ptr<TMemoryStream> Stream;

    void Assign(const TLibFileEntryInfo& source) override;
};

struct TBspLump {
    std::int32_t Offset = 0;
    std::int32_t Length = 0;
};

struct TBspHeader {
    std::int32_t Version = 0;
    std::array<TBspLump, 15> Lumps{};
};

inline constexpr int BspVersion = 29;
// 4 bytes of version plus 15 lumps of two 4-byte fields: 4 + 15 * 8 = 124.
inline constexpr int BspHeaderSize = 124;
inline constexpr int BspTextureLump = 2;
inline constexpr int BspMaxTextures = 1024;

class TQuickBspFile : public TLibInternalDirFile {
public:
    TBspHeader Header;
    TMyList<TMemoryStream> Lumps;

    TQuickBspFile() = default;
    ~TQuickBspFile() override;

    void Clear() override;
    TMemoryStream* GetEntryStreamAt(int index) override;
    void Replace(const std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream) override;
    void ReplaceAt(int index, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream) override;
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    TLibFileCapabilities Capabilities() const override;

    TBspMipEntryInfo* Entry(int i) const { return static_cast<TBspMipEntryInfo*>(Entries[i]); }
};

} // namespace dappen
