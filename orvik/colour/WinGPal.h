#pragma once
// Colour machinery of 8-bit pictures: the palette (with an optional identity mode that
// keeps the 20 static system colours at 0-9 and 246-255), the colour map with its 64 light
// rows and 256 x 256 blend table ("colormap.lmp"), the index remap between palettes and the
// octree colour quantiser.
//
// Three 32-bit colour packings occur and must not be mixed up:
//   RGBQUAD (RGBQuadColor): blue low, then green, red, 0 - palette entries are kept this way;
//   TColor (RGB): red low, then green, blue - TWinGPalette::Colors;
//   palette-relative (PaletteRGB): TColor with 2 in the top byte - TWinGPalette::ColorRef.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/foundation/core/WinGComp.h"

namespace orvik {

class TStream;
class TWinGBitmap;

inline constexpr TColor PaletteRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return 0x02000000u | RGB(r, g, b);
}
inline constexpr std::uint32_t ColorRefToRGBQuad(TColor c)
{
    return RGBQuadColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The flag every entry written by the palette carries (the platform's no-collapse flag).
inline constexpr std::uint8_t PC_NOCOLLAPSE = 4;

class TWinGPalette {
public:
    static constexpr int SystemReserved = 10;

    TWinGPalette();
    TWinGPalette(const TWinGPalette&) = delete;
    TWinGPalette& operator=(const TWinGPalette&) = delete;

    void Clear();
    // Index of the colour written (or, with reuse, of an equal entry), -1 when full.
    int AddColor(std::uint32_t rgbQuad, bool reuse);
    int AddColorRef(bool reuse, TColor color) { return AddColor(ColorRefToRGBQuad(color), reuse); }
    void SetColors(const std::uint32_t* colors, int count);
    void GetColors(std::uint32_t* colors, int count) const;
    void SetEntry(int index, std::uint32_t rgbQuad);

    std::uint32_t Entries(int index) const { return entries_[std::size_t(index & 255)]; }
    TColor Colors(int index) const;
    TColor ColorRef(int index) const;
    // Entries in use, not counting the ten low system colours in identity mode.
    int Count() const { return identity_ ? count_ - SystemReserved : count_; }
    // Entries in use from index 0, the ten low system colours included.
    int RawCount() const { return count_; }
    bool Identity() const { return identity_; }

    // The platform palette: made from the entries on first use and kept until a change.
    HPALETTE Handle();
    void DropHandle() { handle_.reset(); }
    // The entry of the platform palette nearest to a colour (least squared RGB distance,
    // lowest index on ties).
    int NearestIndex(TColor color);
    // The index in lo..hi nearest to (r, g, b); components may exceed 255. Black gives 0.
    int NearestInRange(int r, int g, int b, int lo, int hi) const;

    void Assign(const TWinGPalette* source);
    void AssignHandle(const HPALETTE& palette);
    void SetIdentity(bool on);
    // Copies for display: into an identity palette, dark entries (brightness below 20) are
    // skipped; returns how many were skipped.
    int AssignForDisplay(const TWinGPalette& source);
    int AssignColors(const TWinGPalette& source) { return AssignForDisplay(source); }
    static int Brightness(std::uint32_t rgbQuad);

    // 768 raw bytes: 256 triples red, green, blue.
    void LoadFromFile(const std::filesystem::path& fileName);
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(const std::uint8_t* triples, std::size_t size);
    // The built-in palette "PALETTE" (the Quake palette).
    void LoadFromResource(const std::string& name = "PALETTE");

    // The 768-byte red-green-blue array, refreshed from the entries.
    const std::uint8_t* RGBTriples();

    // The 20 static system colours of identity mode (index 0-9 and 246-255), RGBQUAD order.
    static std::uint32_t SystemColor(int index);

private:
    HPALETTE handle_;
    bool identity_ = false;
    std::array<std::uint8_t, 768> rgb_{};
    int reserved_ = 0;
    int count_ = 0;
    std::array<PALETTEENTRY, 256> description_{};
    std::array<std::uint32_t, 256> entries_{};
};

// Light rows and blend table worked out from a palette (shared between colour maps).
struct TWinGColorTables;
class TWinGPaletteMap;

class TWinGColorMap {
public:
    static constexpr int LightRows = 64;
    static constexpr std::size_t LightTableSize = 64 * 256 + 1;
    static constexpr std::size_t BlendTableSize = 256 * 256;

    TWinGColorMap();
    ~TWinGColorMap();
    TWinGColorMap(const TWinGColorMap&) = delete;
    TWinGColorMap& operator=(const TWinGColorMap&) = delete;

    void Assign(const TWinGColorMap* source);
    void SetLightTable(const std::uint8_t* bytes);
    void SetBlendTable(const std::uint8_t* bytes);
    // The source's blend table with every entry passed through remap (none: as it is).
    void AssignBlendTable(const TWinGColorMap& source, const TWinGPaletteMap* remap);

    // "colormap.lmp": 64 light rows of 256 bytes, then the fullbright count. A short file is
    // refused and leaves the colour map as it was. Palette and blend table are not touched.
    void LoadFromFile(const std::filesystem::path& fileName);
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(const std::uint8_t* data, std::size_t size);
    // The built-in colour map: calculated from the palette with 32 fullbright colours.
    void LoadFromResource(const std::string& name = "COLORMAP");

    // Light rows and blend table from the palette: nearest entry among 1..254, unclamped.
    void CalcLightTable();
    // The same with hue-keeping clamping and the octree's nearest index over every entry.
    void Calculate();
    // The blend table alone from the palette, as CalcLightTable makes it; the light rows stay.
    void CalcBlendTable();

    // 256 x 320 picture: light rows, then blend rows; owned by the colour map.
    TWinGBitmap& GetPicture();

    std::uint8_t Light(int row, int index) const { return lightTable_[std::size_t(row) * 256 + std::size_t(index)]; }
    std::uint8_t Blend(int a, int b) const
    {
        ensureBlend();
        return blendTable_[std::size_t(a) * 256 + std::size_t(b)];
    }
    std::uint8_t* LightTable() { return lightTable_.data(); }
    const std::uint8_t* LightTable() const { return lightTable_.data(); }
    std::uint8_t* BlendTable()
    {
        ensureBlend();
        return blendTable_.data();
    }
    const std::uint8_t* BlendTable() const
    {
        ensureBlend();
        return blendTable_.data();
    }

    TWinGPalette& Palette() { return palette_; }
    const TWinGPalette& Palette() const { return palette_; }

    std::int32_t FullbrightCount = 32;
    long double BrightnessRange = 2.0L;

private:
    template <class Nearest, class Prepare>
    void buildLightRows(Nearest nearest, Prepare prepare);
    template <class Nearest>
    void buildBlendTable(Nearest nearest);
    // The tables for this palette and settings, worked out once and then shared; the blend
    // table only when first read.
    std::shared_ptr<const TWinGColorTables> calculatedTables(bool calculate);
    void applyTables(bool calculate);
    // A calculated blend table is four fifths of the work and opening a model never reads
    // it: it is copied in from the shared tables (through the remap, if any) on first read.
    // Until then, and until anything sets it, the blend table is one value throughout
    // (`blendFill_`, zero for a new map) and holds no storage: the skins' and the editor's
    // maps are made and assigned on every open, and most are never blended with.
    void ensureBlend() const
    {
        if (pendingBlend_)
            fillBlend();
        else if (blendTable_.empty())
            blendTable_.assign(BlendTableSize, blendFill_);
    }
    void fillBlend() const;

    std::unique_ptr<TWinGBitmap> picture_;
    std::vector<std::uint8_t> lightTable_;
    TWinGPalette palette_;
    mutable std::vector<std::uint8_t> blendTable_; // empty: every entry is blendFill_
    std::uint8_t blendFill_ = 0;
    mutable std::shared_ptr<const TWinGColorTables> pendingBlend_;
    std::array<std::uint8_t, 256> pendingRemap_{};
    bool remapPending_ = false;
};

// Forgets the light rows and blend tables worked out so far in the process (they are kept for
// the palettes seen last), so that a measurement sees what a first load costs.
void DropCalculatedColorTables();

// Scales a colour down by its largest component when that exceeds 255 (keeps the hue).
void ClampColorHue(int& r, int& g, int& b);

class TWinGPaletteMap {
public:
    TWinGPaletteMap() { Identity(); }
    void Identity();
    std::uint8_t& operator[](int i) { return table_[std::size_t(i & 255)]; }
    std::uint8_t operator[](int i) const { return table_[std::size_t(i & 255)]; }
    std::array<std::uint8_t, 256>& Table() { return table_; }

    void RemapBits(std::uint8_t* pixels, std::size_t count, std::uint32_t* histogram) const;
    void RemapStream(TStream& stream, std::uint32_t* histogram) const;
    static void Histogram(const std::uint8_t* pixels, std::size_t count, std::uint32_t* histogram);
    void RemapLightTable(const TWinGColorMap& source, TWinGColorMap& target) const;
    void ApplyToPalette(const TWinGPalette& source, TWinGPalette& target) const;
    void ApplyLightRow(const TWinGColorMap& colorMap, int row);
    void BuildNearest(TWinGPalette& from, TWinGPalette& to);
    void CopyRange(std::uint8_t dest, std::uint8_t src, bool reverse, std::uint8_t count);
    void RestrictTo(const std::bitset<256>& excluded, TWinGPalette& palette);

private:
    std::array<std::uint8_t, 256> table_{};
};

// Octree colour quantiser: up to MaxColors representative colours of pictures or palettes,
// and, built from one palette, an approximate nearest-colour search.
class TWinGColorQuantizer {
public:
    TWinGColorQuantizer();
    ~TWinGColorQuantizer();
    TWinGColorQuantizer(const TWinGColorQuantizer&) = delete;
    TWinGColorQuantizer& operator=(const TWinGColorQuantizer&) = delete;

    void Clear();
    // 8-bit pictures: every colour used weighs one, however often it occurs.
    void AddBitmaps(TWinGBitmap* const* bitmaps, int highIndex);
    // True-colour pixels (red, green, blue triples), weighted by frequency; no palette built.
    void AddRGBPixels(const std::uint8_t* rgb, std::size_t pixelCount);
    void AddBitmapColors(TWinGPalette* const* palettes, int highIndex);
    void AddPalette(TWinGPalette& palette);
    void BuildPalette();
    int NearestIndex(int r, int g, int b) const;
    const std::uint32_t* GetColors();
    int ColorCount() const { return colorCount_; }
    // Colour i of the palette the tree yields (red, green, blue).
    const std::uint8_t* Color(int i) const { return &colors_[std::size_t(i) * 3]; }

    std::int32_t MaxDepth = 8;
    std::int32_t MaxColors = 256;

    struct Node;

private:
    Node* newNode(int level);
    void insert(Node*& slot, int r, int g, int b, int level, std::uint8_t index);
    void insertReduced(int r, int g, int b);
    bool reduce(); // false when no inner node is left to merge
    void freeNode(Node* node);
    void walk(Node* node);

    std::int32_t colorCount_ = 0;
    std::array<Node*, 9> reducible_{};
    std::array<std::uint32_t, 256> buffer_{};
    Node* root_ = nullptr;
    std::array<std::uint8_t, 768> colors_{};
};

// Fills `palette` with at most 256 colours chosen by the octree for the pictures.
void CreateQuantizedPalette(TWinGBitmap* const* bitmaps, int highIndex, TWinGPalette& palette);
// The same for one true-colour picture (red, green, blue triples).
void CreateQuantizedPaletteRGB(const std::uint8_t* rgb, std::size_t pixelCount, TWinGPalette& palette);

} // namespace orvik
