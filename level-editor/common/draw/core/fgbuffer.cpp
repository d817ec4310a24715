/*
 * Keeps an off-screen 8-bit indexed picture for the view panes, with a pen colour, a pen position
 * and routines for lines, boxes, ellipses and triangles. Colours arrive as 0xBBGGRR values and are
 * matched to the nearest index of the buffer's palette. Without a palette they are matched against
 * a default table of reserved colours plus a grey ramp, and the last match is cached until the
 * palette changes. Rows are stored so that y 0 is the last row in memory. Each drawing routine
 * clips to the buffer and does nothing until EnsureSize or SetPalette has created one.
 */
#include "level-editor/common/draw/core/fgbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantor {

namespace {

// Worked values: 5/2 gives 3, -5/2 gives -2, -3/2 gives -1 and -4/3 gives -1. In the last case,
// truncation gives 0 and the nonzero negative remainder lowers it to -1.
std::int64_t roundDiv(__int128 a, __int128 b)
{
    // Nearest integer of a / b for b > 0, halves upward; exact for any 32-bit coordinates.
    __int128 n = 2 * a + b, d = 2 * b;
    __int128 q = n / d;
    if ((n % d != 0) && (n < 0))
        --q;
    return static_cast<std::int64_t>(q);
}

std::int32_t roundUp4(std::int64_t v)
{
    // The size is clamped to 4..kMaxSide and then raised to a multiple of 4: 1023 becomes 1024,
    // 766 becomes 768 and 0 becomes 4.
    v = std::clamp<std::int64_t>(v, 4, TFastGraphBuffer::kMaxSide);
    return static_cast<std::int32_t>((v + 3) / 4 * 4);
}

} // namespace

const TPaletteColors& DefaultDrawColors()
{
    static const TPaletteColors colours = [] {
        TPaletteColors c = SystemReservedColors();
        // Indexes 10 to 245 become a grey ramp from 0 to 255, so index 127 is grey 126. The
        // indexes outside that range keep the reserved colours.
        for (int i = 10; i <= 245; ++i) {
            auto g = static_cast<std::uint8_t>((i - 10) * 255 / 235);
            c[static_cast<std::size_t>(i)] = {g, g, g};
        }
        return c;
    }();
    return colours;
}

void SplitRGB(std::uint32_t colour, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    red = static_cast<std::uint8_t>(colour & 0xFF);
    green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
}

void TFastGraphBuffer::CreateBuffer()
{
    width_ = roundUp4(width_);
    height_ = roundUp4(height_);
    // The size is multiplied in 64 bits, and a zero-filled vector is swapped in, so every earlier
    // pixel is lost.
    std::vector<std::uint8_t> fresh(static_cast<std::size_t>(std::int64_t(width_) * height_), 0);
    pixels_.swap(fresh);
}

void TFastGraphBuffer::FreeBuffer()
{
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<std::uint8_t>().swap(pixels_);
}

void TFastGraphBuffer::SetPalette(const TQPalette* palette)
{
    palette_ = palette;
    // Cached indexes refer to the old palette, so the cache is dropped, and the picture is rebuilt
    // empty.
    lastColourKnown_ = false;
    FreeBuffer();
    CreateBuffer();
}

void TFastGraphBuffer::EnsureSize(std::int32_t width, std::int32_t height)
{
    bool grew = false;
    // The buffer only grows. The stored size is already rounded to a multiple of 4, so a request
    // for 1023 after 1024 does not rebuild it.
    if (width > width_) {
        width_ = std::min(width, kMaxSide);
        grew = true;
    }
    if (height > height_) {
        height_ = std::min(height, kMaxSide);
        grew = true;
    }
    // An empty buffer is created even when the size did not change, which covers the first call.
    if (grew || pixels_.empty()) {
        FreeBuffer();
        CreateBuffer();
    }
}

std::uint8_t TFastGraphBuffer::PixelAt(std::int32_t x, std::int32_t y) const
{
    // Reads outside the picture, or before a buffer exists, give index 0.
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[static_cast<std::size_t>(x + std::int64_t(width_) * (height_ - 1 - y))];
}

const TPaletteColors& TFastGraphBuffer::Colors() const
{
    return palette_ ? palette_->DisplayColors() : DefaultDrawColors();
}

std::uint8_t TFastGraphBuffer::ColorIndex(std::uint32_t colour) const
{
    // Every object of a frame sets its pen, mostly to the colour the one before it set: the
    // last answer is kept (a search of the whole palette otherwise).
    if (lastColourKnown_ && lastColour_ == colour)
        return lastColourIndex_;
    lastColourIndex_ = nearestIndex(colour);
    lastColour_ = colour;
    lastColourKnown_ = true;
    return lastColourIndex_;
}

std::uint8_t TFastGraphBuffer::nearestIndex(std::uint32_t colour) const
{
    TRGB c;
    SplitRGB(colour, c.r, c.g, c.b);
    // With a palette, the match is left to the palette's own search.
    if (palette_)
        return static_cast<std::uint8_t>(palette_->NearestDisplayIndex(c));
    const TPaletteColors& table = Colors();
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < 256; ++i) {
        const TRGB& d = table[static_cast<std::size_t>(i)];
        long dr = long(d.r) - c.r, dg = long(d.g) - c.g, db = long(d.b) - c.b;
        long dist = dr * dr + dg * dg + db * db;
        // The distance is squared RGB distance, and the strict < keeps the lowest index on a tie.
        if (bestDist < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return static_cast<std::uint8_t>(best);
}

void TFastGraphBuffer::Clear()
{
    // The pen also takes the background index until the next SetColor.
    currentColour_ = backgroundColour_;
    std::fill(pixels_.begin(), pixels_.end(), backgroundColour_);
}

void TFastGraphBuffer::SetColor(std::uint32_t colour)
{
    drawingColour_ = ColorIndex(colour);
    currentColour_ = drawingColour_;
}

// Only the index is stored, so it takes effect at the next Clear.
void TFastGraphBuffer::SetBackColor(std::uint32_t colour) { backgroundColour_ = ColorIndex(colour); }

void TFastGraphBuffer::MoveTo(std::int32_t x, std::int32_t y)
{
    // Nothing is drawn here; the next LineTo starts at this position.
    penX_ = x;
    penY_ = y;
}

void TFastGraphBuffer::plot(std::int64_t x, std::int64_t y)
{
    // Coordinates are 64-bit because LineTo's stepped points can lie far outside the 32-bit pane
    // range.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty())
        return;
    pixels_[static_cast<std::size_t>(x + std::int64_t(width_) * (height_ - 1 - y))] = currentColour_;
}

void TFastGraphBuffer::span(std::int64_t y, std::int64_t x1, std::int64_t x2)
{
    if (pixels_.empty() || y < 0 || y >= height_)
        return;
    // Both ends are inclusive and are cut to the row's columns.
    x1 = std::max<std::int64_t>(x1, 0);
    x2 = std::min<std::int64_t>(x2, width_ - 1);
    if (x1 > x2)
        return;
    std::uint8_t* row = pixels_.data() + std::int64_t(width_) * (height_ - 1 - y);
    std::fill(row + x1, row + x2 + 1, currentColour_);
}

void TFastGraphBuffer::LineTo(std::int32_t x, std::int32_t y)
{
    const std::int64_t x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    // The pen moves to the end even when nothing is drawn.
    penX_ = x;
    penY_ = y;
    if (pixels_.empty())
        return;
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    // Ties go to x, so a 45-degree line steps along x.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0) {
        plot(x0, y0);
        return;
    }
    // Point i lies at major m0 + s * i and minor c0 + round(i * dc / n). Only the steps whose
    // point can fall inside the picture are walked, so a line from far outside costs no more
    // than one across the picture.
    const std::int64_t m0 = xMajor ? x0 : y0, c0 = xMajor ? y0 : x0;
    const std::int64_t s = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t dc = xMajor ? dy : dx;
    const double mLimit = (xMajor ? width_ : height_) - 1, cLimit = (xMajor ? height_ : width_) - 1;
    double lo = 0, hi = static_cast<double>(n);
    // restrict narrows [lo, hi] to the step indices i where start + step * i lies within [low,
    // high]. A zero step with its start outside that range empties the interval.
    auto restrict = [&](double start, double step, double low, double high) {
        if (step == 0) {
            if (start < low || start > high)
                hi = -1; // never inside
            return;
        }
        double a = (low - start) / step, b = (high - start) / step;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    restrict(static_cast<double>(m0), static_cast<double>(s), 0, mLimit);
    // The minor range is widened by one on each side to allow for rounding. For the benchmark's
    // far line, n is 32768 and the major range keeps only about 1024 of those steps.
    restrict(static_cast<double>(c0), static_cast<double>(dc) / static_cast<double>(n), -1, cLimit + 1);
    if (lo > hi)
        return;
    std::int64_t i0 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(lo)) - 1);
    // One extra step is kept at each end, clamped to 0..n; plot drops any of them that land
    // outside.
    std::int64_t i1 = std::min<std::int64_t>(n, static_cast<std::int64_t>(std::ceil(hi)) + 1);
    // The minor offset at the first step exactly, then stepped with its remainder:
    // q = floor((2 i dc + n) / 2n), r the remainder in [0, 2n).
    const __int128 twoN = 2 * static_cast<__int128>(n);
    const __int128 num = 2 * static_cast<__int128>(i0) * dc + n;
    // The arithmetic is 128-bit, so i0 times dc cannot overflow.
    std::int64_t q = roundDiv(static_cast<__int128>(i0) * dc, n);
    std::int64_t r = static_cast<std::int64_t>(num - static_cast<__int128>(q) * twoN);
    const std::int64_t step = 2 * dc, modulus = 2 * n;
    for (std::int64_t i = i0; i <= i1; ++i) {
        std::int64_t m = m0 + s * i;
        std::int64_t c = c0 + q;
        if (xMajor)
            plot(m, c);
        else
            plot(c, m);
        // Each step adds 2dc to the numerator. Because the absolute value of dc is at most n, a
        // single carry or borrow keeps r in [0, 2n). For example, n 4 and dc 1 give minor offsets
        // 0, 0, 1, 1 and 1.
        r += step;
        if (r >= modulus) {
            r -= modulus;
            ++q;
        } else if (r < 0) {
            r += modulus;
            --q;
        }
    }
}

void TFastGraphBuffer::FillBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // Rows are clipped here and columns in span. Both corners are inclusive.
    std::int64_t top = std::max<std::int64_t>(y1, 0), bottom = std::min<std::int64_t>(y2, height_ - 1);
    for (std::int64_t row = top; row <= bottom; ++row)
        span(row, x1, x2);
}

void TFastGraphBuffer::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    if (pixels_.empty())
        return;
    // Centre and half-axes as Delphi's div: truncation toward zero, in 64 bits.
    const std::int64_t cx = (std::int64_t(x1) + x2) / 2, cy = (std::int64_t(y1) + y2) / 2;
    const std::int64_t a = std::llabs((std::int64_t(x2) - x1) / 2), b = std::llabs((std::int64_t(y2) - y1) / 2);
    // Nothing is drawn when the whole bounding box lies off the picture.
    if (cx + a < 0 || cx - a >= width_ || cy + b < 0 || cy - b >= height_)
        return;
    // A zero half-axis draws a straight segment: one row from cx - a to cx + a, or a column of
    // one-pixel spans.
    if (a == 0 || b == 0) {
        for (std::int64_t row = std::max<std::int64_t>(cy - b, 0); row <= std::min<std::int64_t>(cy + b, height_ - 1);
             ++row)
            span(row, cx - a, cx + a);
        return;
    }
    // The outline sampled once per row and once per column of the picture it crosses: closed
    // at any size, and bounded by the picture's size however large the ellipse is.
    const double da = static_cast<double>(a), db = static_cast<double>(b);
    for (std::int64_t row = std::max<std::int64_t>(cy - b, 0); row <= std::min<std::int64_t>(cy + b, height_ - 1);
         ++row) {
        double t = static_cast<double>(row - cy) / db;
        // Row samples leave gaps where the outline runs nearly flat, and the column pass fills
        // them. The max guards against 1 - t*t rounding below zero.
        auto off = static_cast<std::int64_t>(std::llround(da * std::sqrt(std::max(0.0, 1 - t * t))));
        plot(cx - off, row);
        plot(cx + off, row);
    }
    for (std::int64_t col = std::max<std::int64_t>(cx - a, 0); col <= std::min<std::int64_t>(cx + a, width_ - 1);
         ++col) {
        double t = static_cast<double>(col - cx) / da;
        auto off = static_cast<std::int64_t>(std::llround(db * std::sqrt(std::max(0.0, 1 - t * t))));
        plot(col, cy - off);
        plot(col, cy + off);
    }
}

void TFastGraphBuffer::Polygon(const TPoint* points, int count)
{
    // The fill covers the triangle of the first three points; count only has to be at least 3.
    if (!points || count < 3 || pixels_.empty())
        return;
    const double px[3] = {double(points[0].x), double(points[1].x), double(points[2].x)};
    const double py[3] = {double(points[0].y), double(points[1].y), double(points[2].y)};
    double minY = std::min({py[0], py[1], py[2]}), maxY = std::max({py[0], py[1], py[2]});
    auto top = static_cast<std::int64_t>(std::max(minY, 0.0));
    auto bottom = static_cast<std::int64_t>(std::min(maxY, double(height_ - 1)));
    for (std::int64_t row = top; row <= bottom; ++row) {
        const double y = static_cast<double>(row);
        double lo = 0, hi = 0;
        bool any = false;
        for (int e = 0; e < 3; ++e) {
            int f = (e + 1) % 3;
            double ya = py[e], yb = py[f];
            // Edges that do not span this row are skipped.
            if (y < std::min(ya, yb) || y > std::max(ya, yb))
                continue;
            double xs[2];
            int k = 0;
            // A horizontal edge on this row adds both of its ends.
            if (ya == yb) {
                xs[k++] = px[e];
                xs[k++] = px[f];
            } else {
                // For example, the edge (0, 0) to (10, 10) crosses row 4 at x = 4.
                xs[k++] = px[e] + (px[f] - px[e]) * (y - ya) / (yb - ya);
            }
            for (int i = 0; i < k; ++i) {
                if (!any) {
                    lo = hi = xs[i];
                    any = true;
                } else {
                    lo = std::min(lo, xs[i]);
                    hi = std::max(hi, xs[i]);
                }
            }
        }
        if (!any)
            continue;
        // The tolerance keeps near-whole crossings, so lo = 4.0000000001 still starts at column 4.
        double from = std::ceil(lo - 1e-9), to = std::floor(hi + 1e-9);
        // Rows lying wholly beyond the sides are skipped, and the clamps come before the integer
        // conversion.
        if (to < 0 || from > width_ - 1)
            continue;
        span(row, static_cast<std::int64_t>(std::max(from, 0.0)),
             static_cast<std::int64_t>(std::min(to, double(width_ - 1))));
    }
}

} // namespace vantor
