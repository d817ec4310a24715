#pragma once
// 256-colour palettes: raw 768-byte game palettes and "JASC-PAL" text palettes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "texture-editor/core/Streams.h"

namespace dappen {

struct TPaletteEntry {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

// A device-independent bitmap colour: blue, green, red, then the fourth byte.
struct TRGBQuad {
    std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
    bool operator==(const TRGBQuad&) const = default;
};

// A platform palette object: a colour table shared by whoever holds its handle.
struct TLogPalette {
    std::vector<TPaletteEntry> Entries;
};
using HPALETTE = std::shared_ptr<TLogPalette>;

// Base of objects that load and save themselves through streams and files.
class TSubBaseStreamHandler {
public:
    virtual ~TSubBaseStreamHandler() = default;
    virtual void LoadFromFile(const std::filesystem::path& fileName);
    virtual void LoadFromStream(TMemoryStream& stream) = 0;
    virtual void SaveToFile(const std::filesystem::path& fileName);
    virtual void SaveToStream(TMemoryStream& stream) = 0;
};

// Buffered byte writer and reader over a stream.
class TMyWriter {
public:
    explicit TMyWriter(TMemoryStream& stream) : stream_(stream) {}
    ~TMyWriter() { Flush(); }
    void WriteByte(std::uint8_t b);
    void WriteString(const std::string& s);
    void Flush();

private:
    TMemoryStream& stream_;
    Bytes buffer_;
};

class TMyReader {
public:
    explicit TMyReader(TMemoryStream& stream) : stream_(stream) {}
    std::uint8_t ReadByte() { return stream_.ReadU8(); }

private:
    TMemoryStream& stream_;
};

// Splits a stream into tokens of digits, letters and a few signs; anything else separates them.
class TMyParser {
public:
    TMemoryStream& Source;
    bool QuotedTokens = true;
    bool GroupedTokens = false;
    bool LineBreaksToBlanks = true;

    explicit TMyParser(TMemoryStream& source) : Source(source) {}
    static bool IsTokenChar(char c);
    // Skips to the next token character; true at the end of the stream.
    bool SkipToToken();
    std::string NextToken();
};

class TMy256Palette : public TSubBaseStreamHandler {
public:
    std::uint8_t Format = 0; // 0 "JASC-PAL" text, 1 raw 768 bytes
    std::array<TPaletteEntry, 256> Entries{};
    HPALETTE Handle;
    bool OwnsHandle = true;
    std::int32_t RefCount = 1;

    TMy256Palette();
    ~TMy256Palette() override;

    void AddRef() { ++RefCount; }
    // Drops one holder; the last one frees the palette. A null palette is allowed.
    static void Release(TMy256Palette* palette);

    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    virtual void WritePalette(TMyWriter& writer);

    HPALETTE GetHandle();
    void CreateHandle();
    void ReleaseHandle();
    void SetHandle(const HPALETTE& palette);
    void AssignHandleCopy(const HPALETTE& palette);
    HPALETTE GetHandleCopy();
    static HPALETTE CopyPalette(const HPALETTE& palette);
    void ConvertHPaletteToEntries();

    std::uint8_t NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    TRGBQuad RGBQuad(int index) const;
    std::uint32_t Entry(int index) const;

    static std::array<TPaletteEntry, 256> DefaultEntries();
};

} // namespace dappen
