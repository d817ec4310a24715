/*
 * Implements the bitmap size check, nearest-pixel stretching and clipped filling on a bitmap
 * canvas, and the in-memory clipboard. Also implements the graphic base's file round trip and its
 * change notification. Subclasses supply LoadFromStream and SaveToStream; LoadFromFile and
 * SaveToFile only route whole files through a memory stream into them.
 */
#include "texture-editor/core/Graphics.h"

#include <algorithm>

namespace dappen {

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

// Both sides are widened to 64 bits before multiplying, so 65536 x 65536 (2^32 pixels) hits the
// 2^28 limit instead of wrapping. A zero side gives an empty bitmap. All old pixels are replaced
// by default TRGBQuad values.
void TBitmap::SetSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw EDappenError("Invalid bitmap size");
    const std::uint64_t n = std::uint64_t(width) * std::uint64_t(height);
    if (n > (std::uint64_t(1) << 28))
        throw EDappenError("Bitmap too large");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(n), TRGBQuad{});
}

void TBitmapCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    const int w = RectWidth(rect), h = RectHeight(rect);
    if (w <= 0 || h <= 0 || bitmap.Empty())
        return;
    // Only the part of the rectangle that lies on the target is visited.
    const int y0 = std::max(0, -rect.Top), y1 = std::min(h, target_.Height() - rect.Top);
    const int x0 = std::max(0, -rect.Left), x1 = std::min(w, target_.Width() - rect.Left);
    for (int y = y0; y < y1; ++y) {
        // The source row is y * sourceHeight / h, truncated and computed in 64 bits. For example,
        // a 64-row bitmap drawn over 128 rows takes target rows 0 and 1 from source row 0.
        const int sy = static_cast<int>(std::int64_t(y) * bitmap.Height() / h);
        for (int x = x0; x < x1; ++x) {
            const int sx = static_cast<int>(std::int64_t(x) * bitmap.Width() / w);
            target_.SetPixel(rect.Left + x, rect.Top + y, bitmap.Pixel(sx, sy));
        }
    }
}

void TBitmapCanvas::FillRect(const TRect& rect, TRGBQuad color)
{
    // Right and Bottom are exclusive, and the rectangle is clipped to the target, so an off-bitmap
    // rectangle writes nothing.
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, target_.Height()); ++y)
        for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, target_.Width()); ++x)
            target_.SetPixel(x, y, color);
}

std::optional<TClipboardData> TMemoryClipboard::GetData(const std::string& format) const
{
    auto it = data_.find(format);
    if (it == data_.end())
        return std::nullopt;
    return it->second;
}

void TMemoryClipboard::SetData(const TClipboardData& data)
{
    // Putting something on the clipboard replaces what was there.
    data_.clear();
    bitmap_.reset();
    // The data is keyed by its own format name, so GetData for any other name now returns nullopt.
    data_[data.Format] = data;
}

void TGraphic::Assign(const TGraphic& source)
{
    throw EDappenError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

void TGraphic::LoadFromFile(const std::filesystem::path& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::filesystem::path& fileName)
{
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

// Modified is set before OnChange runs, so a handler already sees it; nothing here ever clears it.
void TGraphic::Changed()
{
    Modified = true;
    if (OnChange)
        OnChange(*this);
}

} // namespace dappen
