#pragma once
// Edge steppers and the polygon scan shared by the flat and textured fills.
#include <rastel/rastel.h>

#include "rasteriser/src/rastel_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rastel {

// Step given to an empty edge; never used to draw.
constexpr float EmptyEdgeStep = 100000.0f;

// Rows and positions are kept in 64 bits so that no vertex, however far off
// the frame, can overflow them.
struct ShadedPolyEdge {
    int64_t y = 0;     // current row
    int64_t rows = 0;  // rows left to draw
    float x = 0, w = 0, dx = 0, dw = 0;

    // Edge from a to b; covers rows a.y .. b.y - 1. False when it has no rows.
    bool Create(const Vertex& a, const Vertex& b, float bias)
    {
        const float wa = static_cast<float>(1.0 / a.p1);
        const float wb = static_cast<float>(1.0 / b.p1);
        y = a.y;
        rows = static_cast<int64_t>(b.y) - a.y;
        x = static_cast<float>(a.x);
        w = wa + bias;
        if (rows <= 0) {
            dx = dw = EmptyEdgeStep;
            return false;
        }
        dx = static_cast<float>(static_cast<double>(static_cast<int64_t>(b.x) - a.x) / rows);
        dw = static_cast<float>((static_cast<double>(wb) - wa) / rows);
        return true;
    }

    bool ClipVertical(int64_t top, int64_t bottom)
    {
        if (y < top) {
            const int64_t d = top - y;
            x = static_cast<float>(x + static_cast<double>(d) * dx);
            w = static_cast<float>(w + static_cast<double>(d) * dw);
            rows -= d;
            y = top;
        }
        if (y + rows > bottom)
            rows = bottom - y;
        return rows != 0;
    }

    void Step()
    {
        ++y;
        --rows;
        x += dx;
        w += dw;
    }
};

// As ShadedPolyEdge, carrying u/z and v/z (without the bias) as well.
struct TexturedPolyEdge {
    int64_t y = 0;
    int64_t rows = 0;
    float x = 0, w = 0, dx = 0, dw = 0, uw = 0, vw = 0, duw = 0, dvw = 0;

    bool Create(const Vertex& a, const Vertex& b, TextureVertex ta, TextureVertex tb, float bias)
    {
        const float wa = static_cast<float>(1.0 / a.p1);
        const float wb = static_cast<float>(1.0 / b.p1);
        const float uwa = ta.u * wa, vwa = ta.v * wa;
        const float uwb = tb.u * wb, vwb = tb.v * wb;
        y = a.y;
        rows = static_cast<int64_t>(b.y) - a.y;
        x = static_cast<float>(a.x);
        w = wa + bias;
        uw = uwa;
        vw = vwa;
        if (rows <= 0) {
            dx = dw = duw = dvw = EmptyEdgeStep;
            return false;
        }
        const double r = static_cast<double>(rows);
        dx = static_cast<float>(static_cast<double>(static_cast<int64_t>(b.x) - a.x) / r);
        dw = static_cast<float>((static_cast<double>(wb) - wa) / r);
        duw = static_cast<float>((static_cast<double>(uwb) - uwa) / r);
        dvw = static_cast<float>((static_cast<double>(vwb) - vwa) / r);
        return true;
    }

    bool ClipVertical(int64_t top, int64_t bottom)
    {
        if (y < top) {
            const double d = static_cast<double>(top - y);
            x = static_cast<float>(x + d * dx);
            w = static_cast<float>(w + d * dw);
            uw = static_cast<float>(uw + d * duw);
            vw = static_cast<float>(vw + d * dvw);
            rows -= top - y;
            y = top;
        }
        if (y + rows > bottom)
            rows = bottom - y;
        return rows != 0;
    }

    void Step()
    {
        ++y;
        --rows;
        x += dx;
        w += dw;
        uw += duw;
        vw += dvw;
    }
};

// Pixel columns [start, end) of a span from edge position lx to rx, cut to the
// frame's columns 0 .. width - 1. Pixel k is covered when lx <= k < rx rounded
// up at both ends: a span from 2.0 to 5.0 covers 2, 3 and 4.
struct SpanColumns {
    int32_t start = 0; // first column drawn, inside the frame
    int32_t end = 0;   // one past the last column drawn
    float firstColumn = 0; // ceil(lx) before the cut
    float lastColumn = 0;  // ceil(rx) before the cut
    bool empty() const { return end <= start; }
};

inline SpanColumns spanColumns(float lx, float rx, int32_t width)
{
    SpanColumns s;
    s.firstColumn = std::ceil(lx);
    s.lastColumn = std::ceil(rx);
    const float a = std::max(s.firstColumn, 0.0f);
    const float b = std::min(s.lastColumn, static_cast<float>(width));
    if (!(b > a))
        return s;
    s.start = static_cast<int32_t>(a);
    s.end = static_cast<int32_t>(b);
    return s;
}

// The span stepper of the flat fill: one row from the left edge to the right,
// cut to the frame's columns, its depth taken at whole columns.
struct ShadedPolyRow {
    int32_t x = 0;     // current column
    int32_t count = 0; // pixels left
    float w = 0, dw = 0;

    bool Create(const ShadedPolyEdge& left, const ShadedPolyEdge& right, int32_t width)
    {
        const SpanColumns cols = spanColumns(left.x, right.x, width);
        if (cols.empty())
            return false;
        dw = static_cast<float>((static_cast<double>(right.w) - left.w) / (static_cast<double>(right.x) - left.x));
        w = static_cast<float>(left.w + static_cast<double>(dw) * (cols.start - static_cast<double>(left.x)));
        x = cols.start;
        count = cols.end - cols.start;
        return true;
    }
};

// The span stepper of the textured fills. Positions are 64-bit: the run paths
// keep a span's own start, which may lie far outside the frame.
struct TexturedPolyRow {
    int64_t x = 0;
    int64_t count = 0;
    float w = 0, uw = 0, vw = 0, dw = 0, duw = 0, dvw = 0;

    // Per pixel: cut to the frame, every value taken at the first column drawn.
    bool Create(const TexturedPolyEdge& left, const TexturedPolyEdge& right, int32_t width)
    {
        const SpanColumns cols = spanColumns(left.x, right.x, width);
        if (cols.empty())
            return false;
        const double k = 1.0 / (static_cast<double>(right.x) - left.x);
        dw = static_cast<float>((static_cast<double>(right.w) - left.w) * k);
        duw = static_cast<float>((static_cast<double>(right.uw) - left.uw) * k);
        dvw = static_cast<float>((static_cast<double>(right.vw) - left.vw) * k);
        const double s = cols.start - static_cast<double>(left.x);
        w = static_cast<float>(left.w + dw * s);
        uw = static_cast<float>(left.uw + duw * s);
        vw = static_cast<float>(left.vw + dvw * s);
        x = cols.start;
        count = cols.end - cols.start;
        return true;
    }

    // For runs: the whole span from ceil(left.x) to ceil(right.x), starting with
    // the left edge's own values; only w steps per pixel.
    bool CreateRuns(const TexturedPolyEdge& left, const TexturedPolyEdge& right)
    {
        const float first = std::ceil(left.x);
        const float last = std::ceil(right.x);
        if (!(last > first))
            return false;
        x = static_cast<int64_t>(first);
        count = static_cast<int64_t>(last) - x;
        if (count <= 0)
            return false;
        dw = static_cast<float>((static_cast<double>(right.w) - left.w) / static_cast<double>(count));
        w = left.w;
        uw = left.uw;
        vw = left.vw;
        duw = dvw = 0;
        return true;
    }
};

// Scans a convex polygon given clockwise on the screen: from the top vertex the
// left edge walks backwards through the array and the right edge forwards; each
// is replaced by the next one when it runs out of rows. Rows are cut to
// 0 .. height - 2. makeEdge(edge, from, to) builds and clips one edge;
// drawSpan(y, left, right) draws one row. Both are inlined into the loop.
template <class Edge, class MakeEdge, class DrawSpan>
inline void ScanPolygon(const Vertex* v, int32_t count, int32_t height, MakeEdge&& makeEdge,
                        DrawSpan&& drawSpan)
{
    if (count < 3)
        return;
    int32_t top = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (v[i].y < v[top].y || (v[i].y == v[top].y && v[i].x < v[top].x))
            top = i;
    }
    auto prev = [count](int32_t i) { return i == 0 ? count - 1 : i - 1; };
    auto next = [count](int32_t i) { return i == count - 1 ? 0 : i + 1; };
    const int64_t bottom = static_cast<int64_t>(height) - 1;

    Edge left, right;
    int32_t leftEnd = prev(top);
    int32_t rightEnd = next(top);
    makeEdge(left, top, leftEnd);
    left.ClipVertical(0, bottom);
    makeEdge(right, top, rightEnd);
    right.ClipVertical(0, bottom);

    int64_t edgesLeft = static_cast<int64_t>(count) - 2;
    while (edgesLeft > 0) {
        if (left.rows <= 0) {
            const int32_t from = leftEnd;
            leftEnd = prev(from);
            makeEdge(left, from, leftEnd);
            left.ClipVertical(0, bottom);
            --edgesLeft;
        }
        if (right.rows <= 0) {
            const int32_t from = rightEnd;
            rightEnd = next(from);
            makeEdge(right, from, rightEnd);
            right.ClipVertical(0, bottom);
            --edgesLeft;
        }
        for (int64_t n = std::min(left.rows, right.rows); n > 0; --n) {
            drawSpan(left.y, left, right);
            left.Step();
            right.Step();
        }
    }
}

} // namespace rastel
