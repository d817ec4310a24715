#pragma once
// What the picture items draw with and move through: bitmaps, a canvas interface, the
// graphic base with its change notification, and the clipboard interface.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "texture-editor/core/PaletteUnit.h"
#include "texture-editor/core/Streams.h"

namespace dappen {

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};
inline int RectWidth(const TRect& r) { return r.Right - r.Left; }
inline int RectHeight(const TRect& r) { return r.Bottom - r.Top; }

// A true-colour picture, top row first, with the palette it came with (if any).
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // Refuses sizes whose pixel count does not fit in memory sensibly.
    void SetSize(int width, int height);

    TRGBQuad Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int x, int y, TRGBQuad c) { pixels_[Index(x, y)] = c; }
    const std::vector<TRGBQuad>& Pixels() const { return pixels_; }
    std::vector<TRGBQuad>& Pixels() { return pixels_; }

    HPALETTE Palette;

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_ = 0, height_ = 0;
    std::vector<TRGBQuad> pixels_;
};

// Where picture items draw. The windows implement it on the screen; TBitmapCanvas draws into a bitmap.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    // Copies the bitmap stretched over the rectangle, each target pixel taking its nearest source pixel.
    virtual void StretchDraw(const TRect& rect, const TBitmap& bitmap) = 0;
    virtual void FillRect(const TRect& rect, TRGBQuad color) = 0;
};

class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& target) : target_(target) {}
    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;
    void FillRect(const TRect& rect, TRGBQuad color) override;

private:
    TBitmap& target_;
};

// One clipboard transfer: the registered format's name, its bytes, and the palette that goes with them.
struct TClipboardData {
    std::string Format;
    Bytes Data;
    HPALETTE Palette;
};

// The program's clipboard, as the windows see it.
class TClipboardAccess {
public:
    virtual ~TClipboardAccess() = default;
    virtual bool HasFormat(const std::string& format) const = 0;
    virtual std::optional<TClipboardData> GetData(const std::string& format) const = 0;
    virtual void SetData(const TClipboardData& data) = 0;
    virtual bool HasBitmap() const = 0;
    virtual std::optional<TBitmap> GetBitmap() const = 0;
};

// A clipboard that lives in memory: for tests, and as the fallback of a session without a desktop.
class TMemoryClipboard : public TClipboardAccess {
public:
    bool HasFormat(const std::string& format) const override { return data_.count(format) != 0; }
    std::optional<TClipboardData> GetData(const std::string& format) const override;
    void SetData(const TClipboardData& data) override;
    bool HasBitmap() const override { return bitmap_.has_value(); }
    std::optional<TBitmap> GetBitmap() const override { return bitmap_; }
    void SetBitmap(const TBitmap& b)
    {
        data_.clear();
        bitmap_ = b;
    }

private:
    std::map<std::string, TClipboardData> data_;
    std::optional<TBitmap> bitmap_;
};

// The base of every picture: a size, drawing, a byte format and a change notification.
class TGraphic {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic() = default;

    std::function<void(TGraphic&)> OnChange;
    bool Modified = false;

    virtual void Assign(const TGraphic& source);
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int value) = 0;
    virtual void SetWidth(int value) = 0;
    virtual void LoadFromFile(const std::filesystem::path& fileName);
    virtual void SaveToFile(const std::filesystem::path& fileName);
    virtual void LoadFromStream(TMemoryStream& stream) = 0;
    virtual void SaveToStream(TMemoryStream& stream) = 0;
    virtual std::string ClassName() const = 0;

protected:
    virtual void Changed();
};

} // namespace dappen
