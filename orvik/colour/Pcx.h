#pragma once
// PCX pictures (ZSoft run-length format) into and from the 8-bit bitmap: 8-bit pictures
// with their 256-colour palette at the end, and 16-colour pictures in bit planes with the
// header's palette. Nothing a file says is trusted: sizes are checked against the data.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/WinGComp.h"

namespace orvik {

class TStream;

// A picture file that cannot be read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Reads a PCX picture that fills the stream from its position to its end; the bitmap is
// changed only when the whole picture was read.
void ReadPCX(TStream& stream, TWinGBitmap& bitmap);
void ReadPCXBytes(const std::uint8_t* data, std::size_t size, TWinGBitmap& bitmap);
// Writes the bitmap as an 8-bit version-5 picture at the stream's position.
void WritePCX(TStream& stream, const TWinGBitmap& bitmap);
std::vector<std::uint8_t> WritePCXBytes(const TWinGBitmap& bitmap);

inline void LoadPCXFromStream(TStream& stream, TWinGBitmap& bitmap) { ReadPCX(stream, bitmap); }
inline void SavePCXToStream(TStream& stream, const TWinGBitmap& bitmap) { WritePCX(stream, bitmap); }

// Run-length coding of one line: runs of at most 63; a single byte below 192 stands alone.
void EmitPCXRun(std::vector<std::uint8_t>& out, std::uint8_t value, int count);
void EncodePCXLine(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, int count);

// A picture object over one 8-bit bitmap, for generic picture loading ("pcx", "Zsoft Paintbrush").
class TPCXImage {
public:
    static constexpr const char* Extension = "pcx";
    static constexpr const char* Description = "Zsoft Paintbrush";

    TWinGBitmap& Bitmap() { return bitmap_; }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
    void Assign(const TPCXImage& other) { bitmap_.Assign(other.bitmap_); }
    void Assign(const TWinGBitmap& other) { bitmap_.Assign(other); }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::filesystem::path& fileName);
    void SaveToFile(const std::filesystem::path& fileName) const;

private:
    TWinGBitmap bitmap_;
};

} // namespace orvik
