/*
 * A software rasterizer for model faces on 8-bit palette targets, depth-tested against a 16-bit z
 * buffer where smaller is nearer and 0xFFFF is empty. Callers fill the vertex, texture-coordinate
 * and face arrays, set the target and skin, clear the z buffer and compute out codes, then call
 * RenderFaces. For each face, RenderFaces builds closed corners, culls by winding, clips to the
 * target and fills: front faces go through the shared edge table (edges_, edgeLow_, edgeHigh_)
 * into the span fillers, while back and selected faces use FillFlatPolygon. Outlines go through a
 * Wu line walk. PickFace reuses the corner building to find the nearest face under a pixel.
 */
#include "mirel/prog/render/MdlRend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace mirel {

namespace {

// Tables of 1/n and 2/n for n = 1 to 1024, stored at index n - 1.
constexpr std::array<float, 1024> makeOneOverN()
{
    std::array<float, 1024> a{};
    for (int n = 1; n <= 1024; ++n) {
        // Rounded half up to six decimals.
        double scaled = 1000000.0 / n + 0.5;
        // For n = 3, 333333.33 + 0.5 truncates to 333333, giving 0.333333; for n = 1024, 976.5625
        // + 0.5 gives 977, so 0.000977.
        a[std::size_t(n - 1)] = float(double(std::int64_t(scaled)) / 1000000.0);
    }
    return a;
}

// Each entry is exactly twice the rounded 1/n entry, not 2/n rounded on its own.
constexpr std::array<float, 1024> makeTwoOverN(const std::array<float, 1024>& one)
{
    std::array<float, 1024> a{};
    for (std::size_t i = 0; i < 1024; ++i)
        a[i] = 2.0f * one[i];
    return a;
}

// Round to nearest, ties to even, as the platform's Round.
inline int rnd(float v)
{
    // NaN and values beyond ±2e9 saturate to ±2e9 (NaN to the negative end) instead of overflowing
    // int; inside that range, lrint rounds in the current mode, so under the default 2.5 gives 2
    // and 3.5 gives 4.
    if (!(v > -2.0e9f && v < 2.0e9f))
        return v > 0 ? 2000000000 : -2000000000;
    return int(std::lrint(v));
}
// The same for doubles, as used by clipping and picking.
inline int rndd(double v)
{
    if (!(v > -2.0e9 && v < 2.0e9))
        return v > 0 ? 2000000000 : -2000000000;
    return int(std::lrint(v));
}

// Clamps to the 16-bit depth range before storing.
inline std::uint16_t depth16(int z) { return std::uint16_t(std::clamp(z, 0, 65535)); }

// Milliseconds on the steady clock, summed into EdgeTime and SpanTime.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

const std::array<float, 1024> OneOverN = makeOneOverN();
const std::array<float, 1024> TwoOverN = makeTwoOverN(OneOverN);

// ---- arrays and buffers

template <class T>
static void growTo(std::vector<T>& v, int& count, int n)
{
    // Negative counts act as zero. Storage grows in whole blocks of 256 (n = 300 reserves 512) and
    // never shrinks, while every slot from the old count up to n is reset to T{}, so growing after
    // a shrink yields fresh elements.
    if (n < 0)
        n = 0;
    if (std::size_t(n) > v.size())
        v.resize((std::size_t(n) + 255) / 256 * 256);
    for (int i = count; i < n; ++i)
        v[std::size_t(i)] = T{};
    count = n;
}

void TRenderer::SetVertexCount(int n) { growTo(vertices_, vertexCount_, n); }
void TRenderer::SetTexCoordCount(int n) { growTo(texCoords_, texCoordCount_, n); }
void TRenderer::SetFaceCount(int n) { growTo(faces_, faceCount_, n); }

// Borrows the caller's row pointers. Z buffer rows are padded to a multiple of 4 (width 5 becomes
// 8), and the buffer is rebuilt only when that padded width or the height changes; its contents
// are reset only by ClearZBuffer.
void TRenderer::SetTarget(std::uint8_t* const* rows, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    targetRows_ = rows;
    targetWidth_ = width;
    targetHeight_ = height;
    const int rowWidth = (width + 3) & ~3;
    if (height == zBufferHeight_ && rowWidth == zBufferRowWidth_)
        return;
    zBufferHeight_ = height;
    zBufferRowWidth_ = rowWidth;
    zBuffer_.resize(std::size_t(height) * std::size_t(rowWidth));
    zRows_.resize(std::size_t(height));
    // zRows_ point into zBuffer_, so they are recomputed after every resize.
    for (int y = 0; y < height; ++y)
        zRows_[std::size_t(y)] = zBuffer_.data() + std::size_t(y) * std::size_t(rowWidth);
}

void TRenderer::SetSkin(const std::uint8_t* const* rows, int width, int height)
{
    // Only the pointers are kept; a null skinRows_ makes RenderFaces use flat front fills.
    skinRows_ = rows;
    skinWidth_ = std::max(width, 0);
    skinHeight_ = std::max(height, 0);
}

// 0xFFFF is the farthest depth; every fill draws only where its depth is smaller, with lines
// allowed a small tolerance.
void TRenderer::ClearZBuffer() { std::fill(zBuffer_.begin(), zBuffer_.end(), std::uint16_t(0xFFFF)); }

void TRenderer::ComputeOutCodes()
{
    // Y grows downward: bit 1 means left of the target, 2 right, 4 below the last row and 8 above
    // row 0. BuildCorners copies these bits into each corner's Flags, so they must be current
    // before RenderFaces.
    for (int i = 0; i < vertexCount_; ++i) {
        TScreenVertex& v = vertices_[std::size_t(i)];
        std::uint8_t c = 0;
        if (v.X < 0)
            c |= 1;
        if (v.X >= targetWidth_)
            c |= 2;
        if (v.Y >= targetHeight_)
            c |= 4;
        if (v.Y < 0)
            c |= 8;
        v.OutCode = c;
    }
}

// Overwrites OutCode with codes relative to the point (px, py): bit 1 when the vertex lies left of
// it, 2 right, 4 below and 8 above. FaceOutside then tells whether all of a face's corners lie on
// one side of the point.
void TRenderer::ComputePointCodes(int px, int py)
{
    for (int i = 0; i < vertexCount_; ++i) {
        TScreenVertex& v = vertices_[std::size_t(i)];
        std::uint8_t c = 0;
        if (px > v.X)
            c |= 1;
        if (px < v.X)
            c |= 2;
        if (py < v.Y)
            c |= 4;
        if (py > v.Y)
            c |= 8;
        v.OutCode = c;
    }
}

bool TRenderer::FaceOutside(const TRenderFace& face) const
{
    // ANDs the corner codes, so a bit that survives every corner means the whole face lies beyond
    // that side. A face with no corners keeps 15 and counts as outside, as does any bad vertex
    // index.
    int code = 15;
    const int n = std::min<int>(face.CornerCount, 8);
    for (int k = 0; k < n; ++k) {
        int vi = face.Corners[k].Vertex;
        if (vi < 0 || vi >= vertexCount_)
            return true;
        code &= vertices_[std::size_t(vi)].OutCode;
    }
    return code != 0;
}

std::uint8_t TRenderer::texel(int s, int t) const
{
    // Coordinates are clamped into the skin; with an empty skin both become 0, and skinRows_ must
    // be set.
    s = std::clamp(s, 0, std::max(skinWidth_ - 1, 0));
    t = std::clamp(t, 0, std::max(skinHeight_ - 1, 0));
    return skinRows_[t][s];
}

// ---- corners and clipping

bool TRenderer::BuildCorners(const TRenderFace& face, std::vector<TRenderCorner>& corners) const
{
    // Uses at most 8 corners and fails on a vertex index out of range.
    corners.clear();
    const int n = std::min<int>(face.CornerCount, 8);
    for (int k = 0; k < n; ++k) {
        const TRenderCornerRef& ref = face.Corners[k];
        if (ref.Vertex < 0 || ref.Vertex >= vertexCount_)
            return false;
        const TScreenVertex& v = vertices_[std::size_t(ref.Vertex)];
        TRenderCorner c;
        c.X = v.X;
        c.Y = v.Y;
        // Depth is clamped to 0 to 65535 and light to 0 to 63, the rows of the colour tables.
        c.Z = std::clamp(v.Z, 0, 65535);
        c.Light = std::clamp(v.Light, 0, 63);
        // The out code goes into Flags shifted left by 12; ClipPolygon reads each corner's side
        // from Flags.
        c.Flags = std::int32_t(v.OutCode & 15) << 12;
        if (ref.TexCoord >= 0 && ref.TexCoord < texCoordCount_) {
            const TRenderTexCoord& tc = texCoords_[std::size_t(ref.TexCoord)];
            c.S = tc.S;
            c.T = tc.T;
            // On a back-skin face, seam coordinates move right by half the skin width, for example
            // by 148 on a 296-wide skin.
            if (face.BackSkin && tc.OnSeam)
                c.S += skinWidth_ / 2;
        } else if (skinRows_) {
            // A skinned renderer needs texture coordinates on every corner; without a skin, S and
            // T keep their defaults.
            return false;
        }
        corners.push_back(c);
    }
    if (corners.empty())
        return false;
    // Closes the loop: n corners become n + 1 entries, which facing, ClipPolygon and PickFace
    // expect.
    corners.push_back(corners.front());
    return true;
}

// The cross product of the first two edges: its sign gives the winding, and zero means the first
// three corners are collinear. Corners (0,0), (4,0), (0,4) give 4·4 − 0·0 = 16, which RenderFaces
// treats as front-facing.
static long long facing(const std::vector<TRenderCorner>& c)
{
    if (c.size() < 3)
        return 0;
    return (long long)(c[1].X - c[0].X) * (c[2].Y - c[0].Y) - (long long)(c[1].Y - c[0].Y) * (c[2].X - c[0].X);
}

void TRenderer::ClipPolygon(std::vector<TRenderCorner>& corners) const
{
    // Input is closed (first repeated at the end); drop the repeat for the clipping stages.
    bool any = false;
    for (const TRenderCorner& c : corners)
        if (c.Flags & cfOutMask)
            any = true;
    if (!corners.empty())
        corners.pop_back();
    // A polygon wholly inside skips clipping but is still returned open.
    if (!any)
        return;

    const int w = targetWidth_, h = targetHeight_;
    auto outcode = [&](const TRenderCorner& c) {
        std::int32_t f = 0;
        if (c.X < 0)
            f |= cfLeft;
        if (c.X >= w)
            f |= cfRight;
        if (c.Y >= h)
            f |= cfBelow;
        if (c.Y < 0)
            f |= cfAbove;
        return f;
    };
    struct Limit {
        std::int32_t bit;
        bool vertical;
        int value;
    };
    // Clips one side at a time, in the order left, right, below, above, against the inclusive
    // pixel limits 0 and w - 1 or h - 1.
    const Limit limits[4] = {{cfLeft, true, 0}, {cfRight, true, w - 1}, {cfBelow, false, h - 1}, {cfAbove, false, 0}};
    auto intersect = [&](const TRenderCorner& a, const TRenderCorner& b, const Limit& lim) {
        TRenderCorner r;
        double u;
        if (lim.vertical) {
            // u runs from the entering corner a toward the previous corner b. With a at X = -4 and
            // b at X = 6, the left limit gives u = 4 / 10 = 0.4, so Y, Z, S, T and Light move 40%
            // of the way from a.
            u = double(lim.value - a.X) / double(b.X - a.X);
            r.X = lim.value;
            r.Y = rndd(a.Y + u * (b.Y - a.Y));
        } else {
            u = double(lim.value - a.Y) / double(b.Y - a.Y);
            r.Y = lim.value;
            r.X = rndd(a.X + u * (b.X - a.X));
        }
        r.Z = rndd(a.Z + u * (b.Z - a.Z));
        r.S = rndd(a.S + u * (b.S - a.S));
        r.T = rndd(a.T + u * (b.T - a.T));
        r.Light = rndd(a.Light + u * (b.Light - a.Light));
        // New corners carry cfClipped, which DrawPolygonOutline uses to skip border edges, plus
        // fresh side flags for the later stages.
        r.Flags = cfClipped | outcode(r);
        return r;
    };
    std::vector<TRenderCorner> in = corners, out;
    for (const Limit& lim : limits) {
        out.clear();
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TRenderCorner& a = in[i];               // entering corner
            const TRenderCorner& b = in[(i + n - 1) % n]; // previous corner
            // Emits the crossing whenever the edge from b to a crosses this side, then a itself if
            // it is inside, so cyclic order is kept.
            const bool aIn = !(a.Flags & lim.bit), bIn = !(b.Flags & lim.bit);
            if (aIn != bIn)
                out.push_back(intersect(a, b, lim));
            if (aIn)
                out.push_back(a);
        }
        in.swap(out);
        // A polygon wholly beyond one side vanishes, and the later stages are skipped.
        if (in.empty())
            break;
    }
    // Merge consecutive equal positions, the last and the first counting as consecutive.
    corners.clear();
    for (const TRenderCorner& c : in)
        if (corners.empty() || corners.back().X != c.X || corners.back().Y != c.Y)
            corners.push_back(c);
    // The result is an open list with no repeated end.
    while (corners.size() > 1 && corners.back().X == corners.front().X && corners.back().Y == corners.front().Y)
        corners.pop_back();
}

// ---- spans

void TRenderer::BuildEdgeTable(const std::vector<TRenderCorner>& corners)
{
    // Scan-converts an open corner list. Each edge walks its rows from the upper end to the lower
    // end inclusive, writing into Side[1] for downward edges and Side[0] for upward ones. In the
    // front face (0,0), (4,0), (0,4), the downward edge (4,0)→(0,4) is the right one, so the span
    // fillers read Side[0] as left. edgeLow_ and edgeHigh_ bound the rows written and stay at h
    // and -1 when no row is written.
    const int h = targetHeight_;
    if (edges_.size() < std::size_t(h))
        edges_.resize(std::size_t(h));
    edgeLow_ = h;
    edgeHigh_ = -1;
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const TRenderCorner& a = corners[k];
        const TRenderCorner& b = corners[(k + 1) % n];
        if (a.Y == b.Y)
            continue;
        const bool down = b.Y > a.Y;
        const TRenderCorner& top = down ? a : b;
        const TRenderCorner& bot = down ? b : a;
        const int side = down ? 1 : 0;
        const int dy = bot.Y - top.Y;
        const float step = Reciprocal(dy);
        const float dX = (bot.X - top.X) * step, dZ = float(bot.Z - top.Z) * step,
                    dL = float(bot.Light - top.Light) * step, dS = float(bot.S - top.S) * step,
                    dT = float(bot.T - top.T) * step;
        float x = float(top.X), z = float(top.Z), l = float(top.Light), s = float(top.S), t = float(top.T);
        for (int y = top.Y; y <= bot.Y; ++y) {
            // Rows off the target are stepped but not stored, so later rows keep their correct
            // values.
            if (y >= 0 && y < h) {
                edges_[std::size_t(y)].Side[side] = EdgeValues{x, z, l, s, t};
                edgeLow_ = std::min(edgeLow_, y);
                edgeHigh_ = std::max(edgeHigh_, y);
            }
            x += dX;
            z += dZ;
            l += dL;
            s += dS;
            t += dT;
        }
    }
}

// Fills half-open spans xl to xr - 1 from the edge table; rows whose left end is not before their
// right end, as in back faces, draw nothing.
void TRenderer::FillFlatSpan(std::uint8_t color)
{
    if (!SpanColorTable)
        return;
    for (int y = edgeLow_; y <= edgeHigh_; ++y) {
        const EdgeValues& a = edges_[std::size_t(y)].Side[0];
        const EdgeValues& b = edges_[std::size_t(y)].Side[1];
        int xl = rnd(a.X), xr = rnd(b.X);
        if (xl >= xr)
            continue;
        const float step = Reciprocal(xr - xl);
        const float dz = (b.Z - a.Z) * step, dl = (b.Light - a.Light) * step;
        float z = a.Z, l = a.Light;
        // Guard the ends against rounding past the target.
        if (xl < 0) {
            z += dz * float(-xl);
            l += dl * float(-xl);
            xl = 0;
        }
        xr = std::min(xr, targetWidth_);
        std::uint8_t* row = targetRows_[y];
        std::uint16_t* zr = zRows_[std::size_t(y)];
        for (int x = xl; x < xr; ++x, z += dz, l += dl) {
            const std::uint16_t d = depth16(rnd(z));
            // Draws only where strictly nearer, so equal depth keeps the earlier pixel. The colour
            // entry is the light row times 256 plus the palette index; light 10 and colour 7 read
            // entry 2567.
            if (zr[x] > d) {
                zr[x] = d;
                row[x] = SpanColorTable[std::clamp(rnd(l), 0, 63) * 256 + color];
            }
        }
    }
}

// Samples once per pixel pair: steps of two pixels use TwoReciprocal, and each sample's depth and
// colour go to both x and x + 1. For xl = 3 and xr = 8, samples fall at 3, 5 and 7, and 7 is drawn
// alone. The pair follows the first pixel's depth test; if that pixel is off-target or hidden, the
// second is tested by itself.
void TRenderer::FillTexturedSpan()
{
    if (!SpanColorTable || !skinRows_)
        return;
    for (int y = edgeLow_; y <= edgeHigh_; ++y) {
        const EdgeValues& a = edges_[std::size_t(y)].Side[0];
        const EdgeValues& b = edges_[std::size_t(y)].Side[1];
        const int xl = rnd(a.X), xr = rnd(b.X);
        if (xl >= xr)
            continue;
        const int n = xr - xl;
        const float step = TwoReciprocal(n);
        const float dz = (b.Z - a.Z) * step, dl = (b.Light - a.Light) * step, ds = (b.S - a.S) * step,
                    dt = (b.T - a.T) * step;
        float z = a.Z, l = a.Light, s = a.S, t = a.T;
        std::uint8_t* row = targetRows_[y];
        std::uint16_t* zr = zRows_[std::size_t(y)];
        const int w = targetWidth_;
        // There is no left clamp; steps with x off the target only advance the values.
        for (int x = xl; x < xr; x += 2, z += dz, l += dl, s += ds, t += dt) {
            const std::uint16_t d = depth16(rnd(z));
            const std::uint8_t c = SpanColorTable[std::clamp(rnd(l), 0, 63) * 256 + texel(rnd(s), rnd(t))];
            const bool pair = x + 1 < xr;
            if (x >= 0 && x < w && zr[x] > d) {
                zr[x] = d;
                row[x] = c;
                if (pair && x + 1 < w) {
                    zr[x + 1] = d;
                    row[x + 1] = c;
                }
            } else if (pair && x + 1 >= 0 && x + 1 < w && zr[x + 1] > d) {
                zr[x + 1] = d;
                row[x + 1] = c;
            }
        }
    }
}

// Runs after FillTexturedSpan on the same edge table, per pixel rather than per pair. It redraws
// each visible pixel with its own sample and writes the lit colour from RecordColorTable into
// RecordRows at the skin texel the pixel came from.
void TRenderer::FillRecordingSpan()
{
    if (!SpanColorTable || !skinRows_ || !RecordRows || !RecordColorTable)
        return;
    for (int y = edgeLow_; y <= edgeHigh_; ++y) {
        const EdgeValues& a = edges_[std::size_t(y)].Side[0];
        const EdgeValues& b = edges_[std::size_t(y)].Side[1];
        const int xl = rnd(a.X), xr = rnd(b.X);
        if (xl >= xr)
            continue;
        const int n = xr - xl;
        const float step = Reciprocal(n), pairStep = TwoReciprocal(n);
        const float dz = (b.Z - a.Z) * step, dl = (b.Light - a.Light) * step, ds = (b.S - a.S) * step,
                    dt = (b.T - a.T) * step;
        const float pdz = (b.Z - a.Z) * pairStep;
        float z = a.Z, l = a.Light, s = a.S, t = a.T;
        std::uint8_t* row = targetRows_[y];
        std::uint16_t* zr = zRows_[std::size_t(y)];
        for (int x = xl; x < xr; ++x, z += dz, l += dl, s += ds, t += dt) {
            if (x < 0 || x >= targetWidth_)
                continue;
            // Visible where the stored depth is still the one the textured span gave this
            // pixel's pair (or nearer than anything drawn since).
            const std::uint16_t pairDepth = depth16(rnd(a.Z + pdz * float((x - xl) / 2)));
            // Pixel x belongs to pair (x - xl) / 2: with xl = 3, pixels 3 and 4 use depth a.Z and
            // pixels 5 and 6 use a.Z + pdz. A stored depth smaller than that means something
            // nearer covers the pixel.
            if (pairDepth > zr[x])
                continue;
            const int si = std::clamp(rnd(s), 0, std::max(skinWidth_ - 1, 0));
            const int ti = std::clamp(rnd(t), 0, std::max(skinHeight_ - 1, 0));
            const int index = std::clamp(rnd(l), 0, 63) * 256 + skinRows_[ti][si];
            // Keeps the nearer of the stored depth and this pixel's own depth.
            zr[x] = std::min(zr[x], depth16(rnd(z)));
            row[x] = SpanColorTable[index];
            RecordRows[ti][si] = RecordColorTable[index];
        }
    }
}

// Keeps its own edge table in a per-thread static reused between calls, with double interpolation
// rounded per row. It orders each row's two sides by X, so either winding fills, which is why back
// faces, selected faces and vertex squares use it. Rows and columns are clamped to the target, so
// unclipped input is accepted, and unlike the span fillers the X range is inclusive.
void TRenderer::FillFlatPolygon(const std::vector<TRenderCorner>& corners, std::uint8_t color)
{
    const int h = targetHeight_, w = targetWidth_;
    if (h <= 0 || w <= 0 || corners.size() < 2)
        return;
    struct Side {
        float X = 0, Z = 0;
    };
    struct Row {
        Side side[2];
    };
    static thread_local std::vector<Row> table;
    if (table.size() < std::size_t(h))
        table.resize(std::size_t(h));
    int low = h, high = -1;
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const TRenderCorner& a = corners[k];
        const TRenderCorner& b = corners[(k + 1) % n];
        if (a.Y == b.Y)
            continue;
        const bool down = b.Y > a.Y;
        const TRenderCorner& top = down ? a : b;
        const TRenderCorner& bot = down ? b : a;
        const int side = down ? 1 : 0;
        const double dy = double(bot.Y) - top.Y;
        const int y0 = std::max(top.Y, 0), y1 = std::min(bot.Y, h - 1);
        for (int y = y0; y <= y1; ++y) {
            const double u = (y - top.Y) / dy;
            table[std::size_t(y)].side[side] = Side{float(rndd(top.X + u * (bot.X - top.X))),
                                                    float(rndd(top.Z + u * (double(bot.Z) - top.Z)))};
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    for (int y = low; y <= high; ++y) {
        const Side& s0 = table[std::size_t(y)].side[0];
        const Side& s1 = table[std::size_t(y)].side[1];
        const int xa = rnd(s0.X), xb = rnd(s1.X);
        const Side& left = xa <= xb ? s0 : s1;
        const Side& right = xa <= xb ? s1 : s0;
        int x0 = std::min(xa, xb), x1 = std::max(xa, xb);
        // Depth slope across the row; a one-pixel row keeps left.Z.
        const float slope = x0 == x1 ? 0.0f : (right.Z - left.Z) / float(x1 - x0);
        float z = left.Z;
        if (x0 < 0) {
            z += slope * float(-x0);
            x0 = 0;
        }
        x1 = std::min(x1, w - 1);
        std::uint8_t* row = targetRows_[y];
        std::uint16_t* zr = zRows_[std::size_t(y)];
        // Compares the unrounded depth strictly against the stored value, and rounds only for
        // storage.
        for (int x = x0; x <= x1; ++x, z += slope)
            if (float(zr[x]) > z) {
                zr[x] = depth16(rnd(z));
                row[x] = color;
            }
    }
}

// ---- lines

void TRenderer::linePixel(int x, int y, float depth, const std::uint8_t* table, int row, std::uint8_t color)
{
    // A line pixel passes even when up to 5 units behind the stored depth, so a line lying on a
    // just-filled surface, whose rounded depth may differ slightly, still draws; it then stores
    // its own depth. The colour comes from table row `row`, clamped to 0 to 63.
    if (x < 0 || y < 0 || x >= targetWidth_ || y >= targetHeight_)
        return;
    const int d = std::clamp(rnd(depth), 0, 65535);
    std::uint16_t& stored = zRows_[std::size_t(y)][x];
    if (d - 5 <= int(stored)) {
        stored = std::uint16_t(d);
        targetRows_[y][x] = table[std::clamp(row, 0, 63) * 256 + color];
    }
}

namespace {
// Wu's line walk. plot(x, y, depth, weight): weight 0..31 for the primary pixel, -1 for a
// full pixel; the caller decides what to draw of each pair.
template <class Plot>
void wuLine(TRenderCorner a, TRenderCorner b, Plot plot)
{
    // Walks downward: the endpoints are swapped so a is the upper one, and xdir holds the
    // horizontal direction.
    if (a.Y > b.Y)
        std::swap(a, b);
    int x0 = a.X, y0 = a.Y;
    long long dx = (long long)b.X - a.X;
    const int xdir = dx >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    long long dy = (long long)b.Y - a.Y;
    const long long len = std::max(dx, dy);
    const float zstep = len > 0 ? float(b.Z - a.Z) / float(len) : 0.0f;
    float z = float(a.Z);
    // Both endpoints are plotted as full pixels.
    plot(x0, y0, z, -1, 0, 0);
    // Horizontal, vertical and exact diagonal lines are drawn with full pixels only.
    if (dy == 0) {
        while (dx-- != 0) {
            x0 += xdir;
            z += zstep;
            plot(x0, y0, z, -1, 0, 0);
        }
        return;
    }
    if (dx == 0) {
        do {
            ++y0;
            z += zstep;
            plot(x0, y0, z, -1, 0, 0);
        } while (--dy != 0);
        return;
    }
    if (dx == dy) {
        do {
            x0 += xdir;
            ++y0;
            z += zstep;
            plot(x0, y0, z, -1, 0, 0);
        } while (--dy != 0);
        return;
    }
    // acc is a 16-bit fraction along the minor axis, and adj = minor / major × 65536; a wrap,
    // where acc is no longer above its old value, steps the minor axis. With dx = 3 and dy = 8,
    // adj is 24576, so acc runs 24576, 49152, then wraps to 8192 and x moves. acc >> 11 gives the
    // weight 0 to 31, and the neighbour offset is (xdir, 0) for steep lines and (0, 1) for flat
    // ones.
    std::uint16_t acc = 0;
    if (dy > dx) {
        const std::uint16_t adj = std::uint16_t((std::uint64_t(dx) << 16) / std::uint64_t(dy));
        // --dy runs major − 1 interior steps; the final endpoint is plotted exactly below.
        while (--dy) {
            const std::uint16_t prev = acc;
            acc = std::uint16_t(acc + adj);
            if (acc <= prev)
                x0 += xdir;
            ++y0;
            z += zstep;
            plot(x0, y0, z, acc >> 11, xdir, 0);
        }
    } else {
        const std::uint16_t adj = std::uint16_t((std::uint64_t(dy) << 16) / std::uint64_t(dx));
        while (--dx) {
            const std::uint16_t prev = acc;
            acc = std::uint16_t(acc + adj);
            if (acc <= prev)
                ++y0;
            x0 += xdir;
            z += zstep;
            plot(x0, y0, z, acc >> 11, 0, 1);
        }
    }
    plot(b.X, b.Y, float(b.Z), -1, 0, 0);
}
} // namespace

// Expects count + 1 corners, closed. Each step draws one pixel at line row 32: the primary pixel
// while the weight is under 16, otherwise its neighbour, so the line keeps to the nearer pixel of
// the pair.
void TRenderer::DrawPolygonOutline(const TRenderCorner* corners, int count, std::uint8_t color)
{
    if (!LineColorTable || !corners)
        return;
    for (int i = 0; i < count; ++i) {
        const TRenderCorner& a = corners[i];
        const TRenderCorner& b = corners[i + 1];
        if ((a.Flags & cfClipped) && (b.Flags & cfClipped) && (a.X == b.X || a.Y == b.Y))
            continue; // lies on the clipping border
        wuLine(a, b, [&](int x, int y, float z, int weight, int px, int py) {
            if (weight < 16)
                linePixel(x, y, z, LineColorTable, 32, color);
            else
                linePixel(x + px, y + py, z, LineColorTable, 32, color);
        });
    }
}

// Expects count + 1 corners. Both pixels of each pair are shaded, at rows 16 + weight and 16 + (31
// − weight), since weight ^ 31 equals 31 − weight for 0 to 31; weight 24 gives rows 40 and 23.
// Full pixels use row 16.
void TRenderer::DrawLine3D(const TRenderCorner* corners, int count, std::uint8_t color)
{
    if (!LineColorTable || !corners)
        return;
    for (int i = 0; i < count; ++i)
        wuLine(corners[i], corners[i + 1], [&](int x, int y, float z, int weight, int px, int py) {
            if (weight < 0) {
                linePixel(x, y, z, LineColorTable, 16, color);
                return;
            }
            linePixel(x, y, z, LineColorTable, 16 + weight, color);
            linePixel(x + px, y + py, z, LineColorTable, 16 + (weight ^ 31), color);
        });
}

// ---- frames and picking

void TRenderer::RenderFaces()
{
    // The timers restart on every call and sum over all filled front faces.
    EdgeTime = 0;
    SpanTime = 0;
    // Without a target, nothing is drawn.
    if (!targetRows_ || targetWidth_ <= 0 || targetHeight_ <= 0)
        return;
    std::vector<TRenderCorner> corners;
    corners.reserve(24);
    for (int f = 0; f < faceCount_; ++f) {
        const TRenderFace& face = faces_[std::size_t(f)];
        // For each face: closed corners, winding from the first three, clipping (which opens the
        // list again) and a closed copy for outlines. Faces with collinear first corners, or that
        // clip to fewer than three corners, are skipped.
        if (!BuildCorners(face, corners))
            continue;
        const long long cross = facing(corners);
        if (cross == 0)
            continue;
        ClipPolygon(corners);
        if (corners.size() < 3)
            continue;
        std::vector<TRenderCorner> closed = corners;
        closed.push_back(corners.front());
        const int segments = int(corners.size());
        // Selected faces ignore winding and fill flat with SelectionColorIndex.
        if (face.Selected) {
            FillFlatPolygon(corners, SelectionColorIndex);
            DrawPolygonOutline(closed.data(), segments, OutlineColorIndex);
        } else if (cross > 0) {
            if (FillFaces) {
                double t0 = nowMs();
                BuildEdgeTable(corners);
                double t1 = nowMs();
                EdgeTime += float(t1 - t0);
                if (!skinRows_) {
                    FillFlatSpan(FrontColorIndex);
                } else {
                    FillTexturedSpan();
                    if (Recording)
                        FillRecordingSpan();
                }
                SpanTime += float(nowMs() - t1);
            }
            if (DrawOutlines)
                DrawPolygonOutline(closed.data(), segments, OutlineColorIndex);
        } else {
            // Back faces use FillFlatPolygon because the span fillers draw nothing for their
            // winding.
            if (FillBackFaces)
                FillFlatPolygon(corners, BackColorIndex);
            if (DrawBackOutlines)
                DrawPolygonOutline(closed.data(), segments, OutlineColorIndex);
        }
    }
    // Vertices are drawn after all faces, depth-tested against them.
    if (!DrawVertices)
        return;
    for (int i = 0; i < vertexCount_; ++i) {
        const TScreenVertex& v = vertices_[std::size_t(i)];
        // Vertices with any out-code bit, or hidden, are skipped.
        if (v.OutCode != 0 || v.Hidden)
            continue;
        const std::uint8_t color = v.Marked ? SelectionColorIndex : VertexColorIndex;
        const int z = std::clamp(v.Z, 0, 65535);
        // VertexSize d draws a (2d + 1)-pixel square through FillFlatPolygon, so d = 2 covers 5 by
        // 5; a size of 0 or less plots one pixel, which is allowed at equal depth.
        if (VertexSize > 0) {
            const int d = VertexSize;
            TRenderCorner c;
            c.Z = z;
            std::vector<TRenderCorner> sq(4, c);
            sq[0].X = v.X - d, sq[0].Y = v.Y - d;
            sq[1].X = v.X + d, sq[1].Y = v.Y - d;
            sq[2].X = v.X + d, sq[2].Y = v.Y + d;
            sq[3].X = v.X - d, sq[3].Y = v.Y + d;
            FillFlatPolygon(sq, color);
        } else if (v.X >= 0 && v.Y >= 0 && v.X < targetWidth_ && v.Y < targetHeight_) {
            std::uint16_t& stored = zRows_[std::size_t(v.Y)][v.X];
            if (z <= int(stored)) {
                stored = std::uint16_t(z);
                targetRows_[v.Y][v.X] = color;
            }
        }
    }
}

// Finds the nearest face covering pixel (x, y) among the windings that `sides` allows (sideFront,
// sideBack) and returns its interpolated S and T. It works on unclipped corners in double
// precision, for row y only. Each candidate is tested strictly against the z buffer and lowers it,
// so later faces must be nearer to win, and picking changes the buffer. It returns false with face
// -1 outside the target or when no z buffer rows exist.
bool TRenderer::PickFace(int sides, int x, int y, int& s, int& t, int& face)
{
    face = -1;
    const int h = targetHeight_, w = targetWidth_;
    if (x < 0 || y < 0 || x >= w || y >= h || zRows_.empty())
        return false;
    std::vector<TRenderCorner> corners;
    for (int f = 0; f < faceCount_; ++f) {
        if (!BuildCorners(faces_[std::size_t(f)], corners))
            continue;
        const long long cross = facing(corners);
        if (cross == 0)
            continue;
        if (!((cross > 0 && (sides & sideFront)) || (cross < 0 && (sides & sideBack))))
            continue;
        // Only row y matters: find where the upward and the downward edges cross it.
        struct Hit {
            bool set = false;
            double X = 0, Z = 0, S = 0, T = 0;
        } up, down;
        // When an edge direction crosses row y more than once, the last such edge wins.
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            const TRenderCorner& a = corners[k];
            const TRenderCorner& b = corners[k + 1];
            if (a.Y == b.Y)
                continue;
            const bool isDown = b.Y > a.Y;
            const TRenderCorner& top = isDown ? a : b;
            const TRenderCorner& bot = isDown ? b : a;
            if (y < top.Y || y > bot.Y)
                continue;
            const double u = double(y - top.Y) / double(bot.Y - top.Y);
            Hit& hit = isDown ? down : up;
            hit.set = true;
            hit.X = top.X + u * (double(bot.X) - top.X);
            hit.Z = top.Z + u * (double(bot.Z) - top.Z);
            hit.S = top.S + u * (double(bot.S) - top.S);
            hit.T = top.T + u * (double(bot.T) - top.T);
        }
        if (!up.set || !down.set)
            continue;
        const int l = rndd(up.X), r = rndd(down.X);
        double z, ss, tt;
        // A zero-width row counts only at that exact column, and only when the downward edge lies
        // right of the upward one; the upward edge's values are then used.
        if (l == r) {
            if (!(down.X > up.X) || x != l)
                continue;
            z = up.Z;
            ss = up.S;
            tt = up.T;
        } else {
            const int lo = std::min(l, r), hi = std::max(l, r);
            if (x < lo || x > hi)
                continue;
            // Interpolates from the hit with the smaller rounded X toward the other.
            const Hit& first = l < r ? up : down;
            const Hit& second = l < r ? down : up;
            const double u = double(x - lo) / double(hi - lo);
            z = first.Z + u * (second.Z - first.Z);
            ss = first.S + u * (second.S - first.S);
            tt = first.T + u * (second.T - first.T);
        }
        const int zi = std::clamp(rndd(z), 0, 65535);
        std::uint16_t& stored = zRows_[std::size_t(y)][x];
        if (zi < int(stored)) {
            stored = std::uint16_t(zi);
            face = f;
            s = rndd(ss);
            t = rndd(tt);
        }
    }
    return face != -1;
}

} // namespace mirel
