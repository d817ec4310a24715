#pragma once
// A GIF file held in memory: logical screen, global colour table and a list of blocks
// (application, graphic-control and plain-text extensions, images), built block by block
// and written as GIF87a or GIF89a. Images are filled from 8-bit bitmaps with colours
// chosen by the octree quantiser.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mirel/prog/gif/GifCoder.h"
#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/colour/WinGPal.h"
#include "platform/core/bytes.h"

namespace orvik {
class TWinGBitmap;
}

namespace mirel {

class EIndexOutOfBounds : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A GIF that cannot be made as asked (a size beyond the format's 16-bit fields, a data line
// too long for a sub-block).
class EGifError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Table size bits for a colour table of `count` colours: 2^(n+1) entries are written.
int GifTableSizeBits(int count);

// A growable matrix of bytes; storage grows in steps of 256 bytes, new bytes are zero.
class TByteArray2D {
public:
    void SetRowLength(std::int32_t length);
    void SetRowCount(std::int32_t count);
    std::int32_t RowLength() const { return rowLength_; }
    std::int32_t RowCount() const { return rowCount_; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return storage_.size(); }
    std::uint8_t* Row(std::int32_t r) { return storage_.data() + std::size_t(r) * std::size_t(rowLength_); }
    const std::uint8_t* Row(std::int32_t r) const
    {
        return storage_.data() + std::size_t(r) * std::size_t(rowLength_);
    }
    std::uint8_t* Data() { return storage_.data(); }
    // Copies row-length bytes in; a row outside the matrix is refused.
    void CopyRowIn(std::int32_t r, const std::uint8_t* buffer);

private:
    void resize();
    std::vector<std::uint8_t> storage_;
    std::int32_t rowLength_ = 0;
    std::size_t size_ = 0;
    std::int32_t rowCount_ = 0;
};

class TGifBlock {
public:
    virtual ~TGifBlock() = default;
    // Empties the description and returns it; derived blocks add their lines.
    virtual std::vector<std::string>& Describe();
    // Reads the block's body (after introducer and label, or the image separator).
    virtual void Read(plat::ByteReader&) {}
    virtual void Write(plat::ByteWriter&) {}

protected:
    std::vector<std::string> description_;
};

class TGifApplicationBlock : public TGifBlock {
public:
    std::uint8_t BlockSize = 11;
    std::string Identifier;          // 8 characters
    std::string AuthenticationCode;  // 3 characters
    std::vector<std::string> DataLines; // each the content of one data sub-block

    std::vector<std::string>& Describe() override;
    void Read(plat::ByteReader& r) override;
    void Write(plat::ByteWriter& w) override;
};

// The graphic-control extension.
class TGifExtensionBlock : public TGifBlock {
public:
    std::uint8_t BlockSize = 4;
    std::uint8_t Packed = 0; // bits 2-4 disposal method, bit 0 transparent-colour flag
    std::uint16_t Delay = 0; // hundredths of a second
    std::uint8_t TransparentIndex = 0;
    std::uint8_t Terminator = 0;

    int DisposalMethod() const { return (Packed >> 2) & 7; }
    void SetDisposalMethod(int method) { Packed = std::uint8_t((Packed & ~0x1C) | ((method & 7) << 2)); }
    bool TransparentFlag() const { return Packed & 1; }
    void SetTransparentFlag(bool on) { Packed = std::uint8_t(on ? (Packed | 1) : (Packed & ~1)); }

    std::vector<std::string>& Describe() override;
    void Read(plat::ByteReader& r) override;
    void Write(plat::ByteWriter& w) override;
};

class TGifPlainTextBlock : public TGifBlock {
public:
    std::uint8_t BlockSize = 12;
    std::uint16_t GridLeft = 0, GridTop = 0, GridWidth = 0, GridHeight = 0;
    std::uint8_t CellWidth = 0, CellHeight = 0;
    std::uint8_t ForegroundIndex = 0, BackgroundIndex = 0;
    std::vector<std::string> TextLines;

    void Read(plat::ByteReader& r) override;
    void Write(plat::ByteWriter& w) override;
};

class TGifImageBlock;
using TGifNotifyEvent = std::function<void(TGifImageBlock& sender)>;

class TGifImageBlock : public TGifBlock {
public:
    TGifImageBlock();

    std::uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
    // bit 7 local table, bit 6 interlace, bit 5 sort, bits 0-2 table size
    std::uint8_t Packed = 0;
    orvik::TWinGPalette Palette; // the local colour table
    TByteArray2D Pixels;
    TGifExtensionBlock* Extension = nullptr; // the graphic-control extension before it; not owned

    TGifProgressEvent OnProgress;
    TGifNotifyEvent OnBeforeWrite;
    TGifNotifyEvent OnAfterWrite;

    bool LocalColorTable() const { return Packed & 0x80; }
    void SetLocalColorTable(bool on) { setBit(0x80, on); }
    bool Interlaced() const { return Packed & 0x40; }
    void SetInterlaced(bool on) { setBit(0x40, on); }
    bool Sorted() const { return Packed & 0x20; }
    void SetSorted(bool on) { setBit(0x20, on); }
    int TableSize() const { return Packed & 7; }
    void SetTableSize(int bits) { Packed = std::uint8_t((Packed & ~7) | (bits & 7)); }

    std::vector<std::string>& Describe() override;
    void Read(plat::ByteReader& r) override;
    void Write(plat::ByteWriter& w) override;

    // The whole bitmap becomes the image, with its own quantised local colours.
    void SetImage(orvik::TWinGBitmap& bitmap);
    // A rectangle of the bitmap becomes the image, placed at the rectangle's corner.
    void SetFromBitmap(const orvik::TWinGBitmap& bitmap, const orvik::TRect& rect);

private:
    void setBit(std::uint8_t mask, bool on) { Packed = std::uint8_t(on ? (Packed | mask) : (Packed & ~mask)); }
};

class TGifFile {
public:
    TGifFile();
    virtual ~TGifFile() = default;

    std::string Version = "GIF87a"; // signature and version
    std::uint16_t ScreenWidth = 0, ScreenHeight = 0;
    // bit 7 global table, bits 4-6 colour resolution - 1, bit 3 sort, bits 0-2 table size
    std::uint8_t Packed = 0;
    std::uint8_t BackgroundIndex = 0;
    std::uint8_t AspectRatio = 0;
    orvik::TWinGPalette GlobalPalette;

    TGifProgressEvent OnProgress;
    TGifNotifyEvent OnAfterImageWrite;
    TGifNotifyEvent OnBeforeImageWrite;

    bool GlobalColorTable() const { return Packed & 0x80; }
    void SetGlobalColorTable(bool on) { Packed = std::uint8_t(on ? (Packed | 0x80) : (Packed & ~0x80)); }
    int ColorResolution() const { return ((Packed >> 4) & 7) + 1; }
    void SetColorResolution(int bits) { Packed = std::uint8_t((Packed & ~0x70) | (((bits - 1) & 7) << 4)); }
    bool Sorted() const { return Packed & 0x08; }
    void SetSorted(bool on) { Packed = std::uint8_t(on ? (Packed | 0x08) : (Packed & ~0x08)); }
    int TableSize() const { return Packed & 7; }
    void SetTableSize(int bits) { Packed = std::uint8_t((Packed & ~7) | (bits & 7)); }

    void Clear();
    TGifApplicationBlock& AddApplicationBlock();
    TGifExtensionBlock& AddExtensionBlock();
    TGifImageBlock& AddImageBlock();
    int ImageCount() const;
    int BlockCount() const { return int(blocks_.size()); }
    TGifBlock& Block(int i) { return *blocks_.at(std::size_t(i)); }

    virtual std::vector<std::string>& Describe();

    // The whole file as bytes.
    void SaveToStream(plat::ByteWriter& w);
    // Written through a temporary file and a rename: a failure leaves any old file as it was.
    void SaveToFile(const std::filesystem::path& fileName);

private:
    std::vector<std::unique_ptr<TGifBlock>> blocks_;
    std::vector<std::string> description_;
};

} // namespace mirel
