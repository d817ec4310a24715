#pragma once
// Picture items: the common base, the headerless console picture, the sized ".lmp" picture
// and the placeholders for entries that cannot be shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "texture-editor/core/Graphics.h"
#include "texture-editor/core/PaletteUnit.h"

namespace dappen {

// Clipboard format names.
inline constexpr const char* cfSubFlatGraphic = "Sub Flat Graphic";
inline constexpr const char* cfFlatGraphic = "Flat Graphic";
inline constexpr const char* cfFlatSizeGraphic = "Flat Size Graphic";
inline constexpr const char* cfMipMapGraphic = "MipMap Graphic";
inline constexpr const char* cfPaletteGraphic = "Palette Graphic";

class TSubFlatGraphic : public TGraphic {
public:
    int Width = 0;
    int Height = 0;
    bool HasHeader = false;

    TSubFlatGraphic() = default;
    ~TSubFlatGraphic() override;

    void Assign(const TGraphic& source) override;
    int GetHeight() const override { return Height; }
    int GetWidth() const override { return Width; }
    void SetHeight(int value) override;
    void SetWidth(int value) override;

    // The palette held, or a new default one when none is.
    virtual TMy256Palette* GetPalette();
    // Holds another palette (one more reference); null drops the held one.
    virtual void SetPalette(TMy256Palette* palette);
    TMy256Palette* HeldPalette() const { return Palette; }

    virtual TClipboardData SaveToClipboardFormat();
    virtual void LoadFromClipboardFormat(const TClipboardData& data);
    // The clipboard format this class puts and accepts.
    virtual std::string ClipboardFormat() const { return cfSubFlatGraphic; }
    std::string ClassName() const override { return "TSubFlatGraphic"; }

protected:
    TMy256Palette* Palette = nullptr;
};

// Builds a bitmap of width x height from that many palette indices at the stream's position.
std::unique_ptr<TBitmap> Create256ColorBitmapFromStream(TMemoryStream& stream, TMy256Palette& palette, int width,
                                                        int height);

// A console picture: pixel bytes only, its size given from outside.
class TFlatGraphic : public TSubFlatGraphic {
public:
    std::unique_ptr<TBitmap> DisplayBitmap;
    std::optional<Bytes> Pixels;

    TFlatGraphic() = default;
    ~TFlatGraphic() override;

    void Assign(const TGraphic& source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    void SetHeight(int value) override;
    void SetWidth(int value) override;
    void SetPalette(TMy256Palette* palette) override;
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    // A picture in a file of its own carries its size header, so that it reads back.
    void LoadFromFile(const std::filesystem::path& fileName) override;
    void SaveToFile(const std::filesystem::path& fileName) override;
    TClipboardData SaveToClipboardFormat() override;
    void LoadFromClipboardFormat(const TClipboardData& data) override;
    std::string ClipboardFormat() const override { return cfFlatGraphic; }
    std::string ClassName() const override { return "TFlatGraphic"; }

    virtual TBitmap& GetDisplayBitmap();
    virtual void SetFromBitmap(const TBitmap& bitmap);
};

// A flat picture with its width and height header (".lmp").
class TFlatSizeGraphic : public TFlatGraphic {
public:
    TFlatSizeGraphic() { HasHeader = true; }
    void LoadFromStream(TMemoryStream& stream) override;
    void SaveToStream(TMemoryStream& stream) override;
    TClipboardData SaveToClipboardFormat() override;
    void LoadFromClipboardFormat(const TClipboardData& data) override;
    std::string ClipboardFormat() const override { return cfFlatSizeGraphic; }
    std::string ClassName() const override { return "TFlatSizeGraphic"; }
};

// A fixed picture of the program's own, shown in place of an entry.
class TStaticFlatGraphic : public TSubFlatGraphic {
public:
    TBitmap Bitmap;

    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool GetEmpty() const override { return Bitmap.Empty(); }
    void LoadFromStream(TMemoryStream&) override {}
    void SaveToStream(TMemoryStream&) override {}
    std::string ClassName() const override { return "TStaticFlatGraphic"; }

protected:
    void TakeBitmap(TBitmap bitmap);
};

// An entry of a kind the program does not know.
class TUnknownGraphic : public TStaticFlatGraphic {
public:
    TUnknownGraphic();
    std::string ClassName() const override { return "TUnknownGraphic"; }
};

// An entry whose data could not be read.
class TBrokenGraphic : public TStaticFlatGraphic {
public:
    TBrokenGraphic();
    std::string ClassName() const override { return "TBrokenGraphic"; }
};

// The program's bitmap resources: "UNKNOWN" and "BROKEN" (64 x 64) and "NEW" (32 x 32), 16 colours each.
TBitmap ResourceBitmap(const std::string& name);

} // namespace dappen
