#pragma once
// The picture formats of skin import and export: one filer whose data is an 8-bit bitmap,
// with BMP, PCX and JPEG (".jpg" and ".jpeg") formats.
#include <cstdint>
#include <vector>

#include "orvik/foundation/core/FmtFiler.h"
#include "orvik/foundation/core/WinGComp.h"

namespace orvik {

class TWinGPalette;

class TBitmapFiler : public TImpExpFiler {
public:
    TBitmapFiler();
    ~TBitmapFiler() override;

    // The program's picture filer, made on first use with its four formats.
    static TBitmapFiler* Instance() { return AccessInstance<TBitmapFiler>(1); }
    static void ReleaseInstance();

    // The target bitmap; made (and owned) when none is set.
    TWinGBitmap& Bitmap();
    bool HasBitmap() const { return bitmap_ != nullptr; }
    // The filer does not own a bitmap given here; an owned one is freed first.
    void SetBitmap(TWinGBitmap* bitmap);

    void ExportByFileName(const std::string& fileName) override;

    bool ResizeBitmap = false;  // the target takes the picture's size before drawing
    bool SmoothStretch = false; // average the covered pixels when stretching
    bool UsePalette = false;    // the target takes the picture's palette before drawing
    bool QuantizeColors = false;
    bool StretchToFit = false;  // stretch over the whole target, else copy from the top-left

    // Draws an 8-bit picture into the target with the options above.
    void DrawPicture(const TWinGBitmap& picture);

private:
    TWinGBitmap* bitmap_ = nullptr;
    bool ownsBitmap_ = false;
};

class TBitmapFormat : public TImpExpFormat {
public:
    explicit TBitmapFormat(TBitmapFiler& filer) : filer_(filer) {}
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }

protected:
    TBitmapFiler& filer_;
};

class TBMPFormat : public TBitmapFormat {
public:
    using TBitmapFormat::TBitmapFormat;
    void GetDescription(std::string& text) override { text = "Windows Bitmap"; }
    void GetExtension(std::string& text) override { text = "bmp"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

class TPCXFormat : public TBitmapFormat {
public:
    using TBitmapFormat::TBitmapFormat;
    void GetDescription(std::string& text) override { text = "Zsoft Paintbrush"; }
    void GetExtension(std::string& text) override { text = "pcx"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

class TJPGFormat : public TBitmapFormat {
public:
    using TBitmapFormat::TBitmapFormat;
    void GetDescription(std::string& text) override { text = "JPEG Image"; }
    void GetExtension(std::string& text) override { text = "jpg"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

class TJPEGFormat : public TJPGFormat {
public:
    using TJPGFormat::TJPGFormat;
    void GetExtension(std::string& text) override { text = "jpeg"; }
};

// A picture decoded from a file: 8-bit indices with a colour table, or red-green-blue triples.
struct TDecodedPicture {
    int Width = 0;
    int Height = 0;
    bool TrueColor = false;
    std::vector<std::uint32_t> Colors; // RGBQUAD colour table of an indexed picture
    std::vector<std::uint8_t> Pixels;  // rows from the top: indices, or 3 bytes a pixel
};

// Any uncompressed Windows bitmap (1, 4, 8, 16, 24 or 32 bits a pixel).
TDecodedPicture DecodeBMP(const std::uint8_t* data, std::size_t size);
// A JPEG picture: with `colors` 0 in true colour, else reduced by the decoder to that many colours.
TDecodedPicture DecodeJPEG(const std::uint8_t* data, std::size_t size, int colors);
// JPEG with the encoder's default settings.
std::vector<std::uint8_t> EncodeJPEG(const std::uint8_t* rgb, int width, int height);

// An 8-bit bitmap of the picture; true colour is reduced by the octree quantiser.
void PictureToBitmap(const TDecodedPicture& picture, TWinGBitmap& bitmap);

} // namespace orvik
