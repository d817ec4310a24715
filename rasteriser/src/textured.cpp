#include "rasteriser/src/message_hook.h"
#include "rasteriser/src/numeric.h"
#include "rasteriser/src/poly_scan.h"
#include "rasteriser/src/rastel_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rastel {

namespace {

// Axis planes a texture is projected on. A row (r0, r1, r2) stands for the
// normal (r0, r2, r1): +z, -z, +y, -y, +x, -x.
constexpr double DefPlanes[6][3] = {
    {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0},
};

constexpr double DegToRad = 0.017453292222222222;

// Any texture size: two remainders per pixel, by multiplication.
struct GeneralTexels {
    const uint8_t* texels;
    int32_t width;
    WrapBy wrapU, wrapV;
    GeneralTexels(const uint8_t* t, int32_t w, int32_t h) : texels(t), width(w), wrapU(w), wrapV(h) {}
    uint8_t operator()(int32_t iu, int32_t iv) const
    {
        return texels[static_cast<size_t>(wrapU(iu)) + static_cast<size_t>(wrapV(iv)) * static_cast<size_t>(width)];
    }
#if defined(__SSE2__)
    // Four texels, the first in the lowest byte.
    uint32_t four(__m128i iu, __m128i iv) const
    {
        alignas(16) int32_t u[4], v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(u), iu);
        _mm_store_si128(reinterpret_cast<__m128i*>(v), iv);
        return (*this)(u[0], v[0]) | static_cast<uint32_t>((*this)(u[1], v[1])) << 8 |
               static_cast<uint32_t>((*this)(u[2], v[2])) << 16 | static_cast<uint32_t>((*this)(u[3], v[3])) << 24;
    }
#endif
};

// Power-of-two sizes: masks and a shift.
struct PowerOfTwoTexels {
    const uint8_t* texels;
    uint32_t maskU, maskV;
    int shift;
    uint8_t operator()(int32_t iu, int32_t iv) const
    {
        return texels[(static_cast<uint32_t>(iu) & maskU) +
                      (static_cast<size_t>(static_cast<uint32_t>(iv) & maskV) << shift)];
    }
#if defined(__SSE2__)
    uint32_t four(__m128i iu, __m128i iv) const
    {
        // A texture of 2^31 bytes or more cannot be given, so 32 bits hold every index.
        const __m128i at =
            _mm_add_epi32(_mm_and_si128(iu, _mm_set1_epi32(static_cast<int32_t>(maskU))),
                          _mm_sll_epi32(_mm_and_si128(iv, _mm_set1_epi32(static_cast<int32_t>(maskV))),
                                        _mm_cvtsi32_si128(shift)));
        alignas(16) uint32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), at);
        return texels[i[0]] | static_cast<uint32_t>(texels[i[1]]) << 8 | static_cast<uint32_t>(texels[i[2]]) << 16 |
               static_cast<uint32_t>(texels[i[3]]) << 24;
    }
#endif
};

PowerOfTwoTexels powerOfTwoTexels(const DrawTexturedPolygonData& data)
{
    return PowerOfTwoTexels{data.texels, static_cast<uint32_t>(data.textureWidth) - 1u,
                            static_cast<uint32_t>(data.textureHeight) - 1u,
                            std::countr_zero(static_cast<uint32_t>(data.textureWidth))};
}

#if defined(__SSE2__)
// Four pixels at once: where the depth ws is greater than the entry ds (already
// read from dp), the entry becomes ws and the colour the texel at (iu, iv). All
// four texels are read (every index is wrapped into the texture); only the
// passing pixels change, without a branch per pixel.
template <class Lookup>
inline void writeFour(float* dp, uint8_t* cp, __m128 pass, __m128 ws, __m128 ds, __m128i iu, __m128i iv,
                      const Lookup& texel)
{
    _mm_storeu_ps(dp, _mm_or_ps(_mm_and_ps(pass, ws), _mm_andnot_ps(pass, ds)));
    const uint32_t texels = texel.four(iu, iv);
    const __m128i passWords = _mm_packs_epi32(_mm_castps_si128(pass), _mm_castps_si128(pass));
    const uint32_t keep = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(passWords, passWords)));
    uint32_t old;
    std::memcpy(&old, cp, 4);
    const uint32_t merged = (texels & keep) | (old & ~keep);
    std::memcpy(cp, &merged, 4);
}

// Four sums of repeated addition side by side: x + k r for k = 0 .. 3, stepped
// by 4r. Where ExactSteps allows a block, these are the very sums that adding d
// one pixel at a time gives, and the chain from pixel to pixel is gone.
struct FloatLanes {
    __m128 at, step4;
    FloatLanes(float x, float r)
        : at(_mm_add_ps(_mm_set1_ps(x), _mm_mul_ps(_mm_setr_ps(0, 1, 2, 3), _mm_set1_ps(r)))),
          step4(_mm_set1_ps(4.0f * r))
    {
    }
    __m128i trunc() const { return _mm_cvttps_epi32(at); }
    void next() { at = _mm_add_ps(at, step4); }
    float first() const { return _mm_cvtss_f32(at); }
};

struct DoubleLanes {
    __m128d low, high, step4;
    DoubleLanes(double x, double r)
        : low(_mm_add_pd(_mm_set1_pd(x), _mm_mul_pd(_mm_setr_pd(0, 1), _mm_set1_pd(r)))),
          high(_mm_add_pd(_mm_set1_pd(x), _mm_mul_pd(_mm_setr_pd(2, 3), _mm_set1_pd(r)))),
          step4(_mm_set1_pd(4.0 * r))
    {
    }
    __m128i trunc() const { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high)); }
    void next()
    {
        low = _mm_add_pd(low, step4);
        high = _mm_add_pd(high, step4);
    }
    double first() const { return _mm_cvtsd_f64(low); }
};

template <class T>
using Lanes = std::conditional_t<std::is_same_v<T, float>, FloatLanes, DoubleLanes>;

// Truncation of four values, as truncToInt does each.
inline __m128i truncFour(float a, float b, float c, float d)
{
    return _mm_cvttps_epi32(_mm_setr_ps(a, b, c, d));
}

inline __m128i truncFour(double a, double b, double c, double d)
{
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_setr_pd(a, b)), _mm_cvttpd_epi32(_mm_setr_pd(c, d)));
}
#endif

// One span of the per-pixel path: its pixels and the row's values at the next pixel.
struct PerPixelSpan {
    float* dp;
    uint8_t* cp;
    int64_t count;
    int64_t i = 0; // next pixel
    float w, uw, vw, dw, duw, dvw;
};

#if defined(__SSE2__)
// The next four pixels of a span: the values step one pixel at a time as ever; the
// tests, divisions and lookups go four pixels at a time.
template <class Lookup>
inline void perPixelFour(PerPixelSpan& s, float bias, const Lookup& texel)
{
    const float w0 = s.w, w1 = w0 + s.dw, w2 = w1 + s.dw, w3 = w2 + s.dw;
    const float u0 = s.uw, u1 = u0 + s.duw, u2 = u1 + s.duw, u3 = u2 + s.duw;
    const float v0 = s.vw, v1 = v0 + s.dvw, v2 = v1 + s.dvw, v3 = v2 + s.dvw;
    s.w = w3 + s.dw;
    s.uw = u3 + s.duw;
    s.vw = v3 + s.dvw;
    const int64_t i = s.i;
    s.i += 4;
    const __m128 ws = _mm_setr_ps(w0, w1, w2, w3);
    const __m128 ds = _mm_loadu_ps(s.dp + i);
    const __m128 pass = _mm_cmpgt_ps(ws, ds);
    if (_mm_movemask_ps(pass) == 0)
        return;
    const __m128 z = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sub_ps(ws, _mm_set1_ps(bias)));
    const __m128i iu = _mm_cvttps_epi32(_mm_mul_ps(_mm_setr_ps(u0, u1, u2, u3), z));
    const __m128i iv = _mm_cvttps_epi32(_mm_mul_ps(_mm_setr_ps(v0, v1, v2, v3), z));
    writeFour(s.dp + i, s.cp + i, pass, ws, ds, iu, iv, texel);
}
#endif

// The rest of a span.
template <class Lookup>
inline void perPixelFinish(PerPixelSpan& s, float bias, const Lookup& texelGiven)
{
    const Lookup texel = texelGiven; // kept in registers, as in drawRun
#if defined(__SSE2__)
    while (s.i + 4 <= s.count)
        perPixelFour(s, bias, texel);
#endif
    for (; s.i < s.count; ++s.i) {
        if (s.w > s.dp[s.i]) {
            const float z = 1.0f / (s.w - bias);
            s.cp[s.i] = texel(truncToInt(s.uw * z), truncToInt(s.vw * z));
            s.dp[s.i] = s.w;
        }
        s.w += s.dw;
        s.uw += s.duw;
        s.vw += s.dvw;
    }
}

// Two spans of different rows side by side: each steps its values by a chain of
// additions, and two independent chains run at once.
template <class Lookup>
inline void perPixelPair(PerPixelSpan& a, PerPixelSpan& b, float bias, const Lookup& texelGiven)
{
    const Lookup texel = texelGiven; // kept in registers, as in drawRun
#if defined(__SSE2__)
    while (a.i + 4 <= a.count && b.i + 4 <= b.count) {
        perPixelFour(a, bias, texel);
        perPixelFour(b, bias, texel);
    }
#endif
    perPixelFinish(a, bias, texel);
    perPixelFinish(b, bias, texel);
}

bool finite(double v)
{
    return std::isfinite(v);
}

// Everything a span needs, fixed for one polygon.
struct Frame {
    uint8_t* pixels;
    float* depths;
    int32_t width;
    int32_t height;
    float bias;
};

// Draws len pixels from column x with straight steps of u, v and w, cut to the
// frame. w comes back advanced past the whole run.
template <class T, class Lookup>
inline void drawRun(const Frame& f, size_t row, int64_t x, int64_t len, T u, T v, float& w, T du,
                    T dv, float dw, const Lookup& texelGiven)
{
    // A copy the pixel stores cannot reach, so that its fields stay in registers.
    const Lookup texel = texelGiven;
    const int64_t lo = std::max<int64_t>(x, 0);
    const int64_t hi = std::min<int64_t>(x + len, f.width);
    const bool whole = lo == x && hi == x + len;
    float wr = w;
    if (lo > x) {
        const T k = static_cast<T>(lo - x);
        u += du * k;
        v += dv * k;
        wr = static_cast<float>(w + static_cast<double>(dw) * static_cast<double>(lo - x));
    }
    float* dp = f.depths + row;
    uint8_t* cp = f.pixels + row;
    int64_t i = lo;
#if defined(__SSE2__)
    // Where every value of the run stays in one binade (nearly always), the run
    // goes four pixels a step without chains of additions.
    if (hi - lo >= 16 && hi - lo <= (1 << 24)) { // counts exact as float
        const int n = static_cast<int>(hi - lo);
        ExactSteps<float> stepsW(dw);
        ExactSteps<T> stepsU(du), stepsV(dv);
        // u fails most often (a texture's edge at 0, small values crossing many binades).
        if (stepsU.block(u, n) && stepsV.block(v, n) && stepsW.block(wr, n)) {
            FloatLanes ws(wr, stepsW.step());
            Lanes<T> us(u, stepsU.step()), vs(v, stepsV.step());
            for (; i + 4 <= hi; i += 4) {
                const __m128 ds = _mm_loadu_ps(dp + i);
                const __m128 pass = _mm_cmpgt_ps(ws.at, ds);
                const int shown = _mm_movemask_ps(pass);
                if (shown == 0xF) {
                    _mm_storeu_ps(dp + i, ws.at);
                    const uint32_t texels = texel.four(us.trunc(), vs.trunc());
                    std::memcpy(cp + i, &texels, 4);
                } else if (shown != 0) {
                    writeFour(dp + i, cp + i, pass, ws.at, ds, us.trunc(), vs.trunc(), texel);
                }
                ws.next();
                us.next();
                vs.next();
            }
            wr = ws.first();
            u = us.first();
            v = vs.first();
        }
    }
    for (; i + 4 <= hi; i += 4) {
        const float w0 = wr, w1 = w0 + dw, w2 = w1 + dw, w3 = w2 + dw;
        const T u0 = u, u1 = u0 + du, u2 = u1 + du, u3 = u2 + du;
        const T v0 = v, v1 = v0 + dv, v2 = v1 + dv, v3 = v2 + dv;
        wr = w3 + dw;
        u = u3 + du;
        v = v3 + dv;
        const __m128 ws = _mm_setr_ps(w0, w1, w2, w3);
        const __m128 ds = _mm_loadu_ps(dp + i);
        const __m128 pass = _mm_cmpgt_ps(ws, ds);
        if (_mm_movemask_ps(pass) == 0)
            continue;
        writeFour(dp + i, cp + i, pass, ws, ds, truncFour(u0, u1, u2, u3), truncFour(v0, v1, v2, v3), texel);
    }
#endif
    for (; i < hi; ++i) {
        if (wr > dp[i]) {
            dp[i] = wr;
            cp[i] = texel(truncToInt(u), truncToInt(v));
        }
        u += du;
        v += dv;
        wr += dw;
    }
    w = whole ? wr : static_cast<float>(w + static_cast<double>(dw) * static_cast<double>(len));
}

template <class DrawSpan>
inline void scanTextured(const DrawTexturedPolygonData& data, const TextureMapping& mapping, float bias,
                         int32_t height, DrawSpan&& drawSpan)
{
    const int32_t count = data.count;
    const Vertex* world = data.vertices;
    const Vertex* screen = data.vertices + count;
    // Texture coordinates are worked out per edge end, so no vertex count can
    // overrun a table and nothing is allocated.
    ScanPolygon<TexturedPolyEdge>(
        screen, count, height,
        [&](TexturedPolyEdge& e, int32_t from, int32_t to) {
            const Vertex& a = world[from];
            const Vertex& b = world[to];
            e.Create(screen[from], screen[to], mapping.Map(a.p0, a.p1, a.p2), mapping.Map(b.p0, b.p1, b.p2),
                     bias);
        },
        drawSpan);
}

} // namespace

bool IsPowOf2(int32_t n)
{
    return n > 0 && std::has_single_bit(static_cast<uint32_t>(n));
}

TextureMapping::TextureMapping(double nx, double ny, double nz, int32_t rotation, double scaleX,
                               double scaleY, int32_t offsetX, int32_t offsetY)
    : offsetX_(offsetX), offsetY_(offsetY)
{
    double best = 10.0;
    for (int i = 0; i < 6; ++i) {
        const double ex = nx - DefPlanes[i][0];
        const double ey = ny - DefPlanes[i][2];
        const double ez = nz - DefPlanes[i][1];
        const double distance = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (distance < best) { // of equal distances the first row wins
            best = distance;
            plane_ = i;
        }
    }
    const double theta = -static_cast<double>(rotation) * DegToRad;
    cos_ = std::cos(theta);
    sin_ = std::sin(theta);
    // Zero is judged on the upper bits without the sign: a scale of 0 (or one
    // too small to matter) turns both divisions off.
    scaled_ = (upperBits(scaleX) & 0x7FFFFFFF) != 0 && (upperBits(scaleY) & 0x7FFFFFFF) != 0;
    if (scaled_) {
        invScaleX_ = 1.0 / scaleX;
        invScaleY_ = 1.0 / scaleY;
    }
}

TextureVertex TextureMapping::Map(double x, double y, double z) const
{
    float u, v;
    if (plane_ < 2) {
        u = static_cast<float>(x);
        v = static_cast<float>(-y);
    } else if (plane_ < 4) {
        u = static_cast<float>(x);
        v = static_cast<float>(-z);
    } else {
        u = static_cast<float>(y);
        v = static_cast<float>(-z);
    }
    double ru = u * cos_ + v * sin_;
    double rv = v * cos_ - u * sin_;
    if (scaled_) {
        ru *= invScaleX_;
        rv *= invScaleY_;
    }
    return {static_cast<float>(ru + offsetX_), static_cast<float>(rv + offsetY_)};
}

int32_t RastelSystem::CalcSpanLength(double across, double depth, double up) const
{
    double ax = 0.0, ay = up, az = depth;
    double bx = across, by = up, bz = depth;
    Normalize(ax, ay, az);
    Normalize(bx, by, bz);
    double d = ax * bx + ay * by + az * bz;
    if (std::isnan(d))
        return 0;
    d = std::clamp(d, -1.0, 1.0);
    const double angle = std::acos(d);
    const double length =
        std::fabs(angle - 1.5707963) * 0.6366197832271441 * 512.0 * static_cast<double>(spanFactor);
    if (std::isnan(length))
        return 0;
    if (length >= 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(length);
}

int32_t RastelSystem::DrawTexturedPolygon(DrawTexturedPolygonData* data)
{
    if (!initialised)
        return ResultNotInitialised;
    if (data == nullptr)
        return ResultBadSize;
    if (data->size != static_cast<int32_t>(sizeof(DrawTexturedPolygonData))) {
        showMessage("DrawTexturedPolygon Error",
                    invalidSizeText(static_cast<long long>(sizeof(DrawTexturedPolygonData)), data->size));
        return ResultBadSize;
    }
    // Nothing to draw with, or numbers that are not numbers: draw nothing, touch nothing.
    if (data->texels == nullptr || data->textureWidth <= 0 || data->textureHeight <= 0)
        return ResultOk;
    if (!finite(data->normalX) || !finite(data->normalY) || !finite(data->normalZ) ||
        !finite(data->viewNormalAcross) || !finite(data->viewNormalDepth) || !finite(data->viewNormalUp) ||
        !finite(data->scaleX) || !finite(data->scaleY))
        return ResultOk;
    const int32_t count = data->count;
    const Vertex* v = data->vertices;
    if (count > 0 && v == nullptr)
        return ResultOk;
    for (int32_t i = 0; i < count; ++i) {
        if (!finite(v[i].p0) || !finite(v[i].p1) || !finite(v[i].p2) || !finite(v[static_cast<size_t>(count) + i].p1))
            return ResultOk;
    }

    double nx = data->normalX, ny = data->normalY, nz = data->normalZ;
    Normalize(nx, ny, nz);
    data->normalX = nx;
    data->normalY = ny;
    data->normalZ = nz;
    if (count < 3 || !HasPixels())
        return ResultOk;

    if (IsPowOf2(data->textureWidth) && IsPowOf2(data->textureHeight))
        return DrawTexturedPolygonP2(*data);
    const int32_t spanLength = CalcSpanLength(data->viewNormalAcross, data->viewNormalDepth, data->viewNormalUp);
    if (spanLength <= 6)
        return DrawPerfectTexturedPolygon(*data);
    return DrawRunTexturedPolygon<false>(*data, spanLength);
}

// Power-of-two textures: masks and a shift in place of remainders.
int32_t RastelSystem::DrawTexturedPolygonP2(const DrawTexturedPolygonData& data)
{
    const int32_t spanLength = CalcSpanLength(data.viewNormalAcross, data.viewNormalDepth, data.viewNormalUp);
    if (spanLength <= 6)
        return DrawPerfectTexturedPolygon(data);
    return DrawRunTexturedPolygon<true>(data, spanLength);
}

// Exact perspective at every pixel: one division per pixel.
int32_t RastelSystem::DrawPerfectTexturedPolygon(const DrawTexturedPolygonData& data)
{
    const TextureMapping mapping(data.normalX, data.normalY, data.normalZ, data.rotation, data.scaleX,
                                 data.scaleY, data.offsetX, data.offsetY);
    const Frame f{colourBuffer, depthBuffer, width, height, depthBias};
    auto draw = [&](const auto& texel) {
        // Rows are drawn in pairs (they share no pixel); an odd one last on its own.
        PerPixelSpan held{};
        bool holding = false;
        scanTextured(data, mapping, f.bias, f.height,
                     [&](int64_t y, const TexturedPolyEdge& left, const TexturedPolyEdge& right) {
                         TexturedPolyRow row;
                         if (!row.Create(left, right, f.width))
                             return;
                         const size_t at = static_cast<size_t>(f.width) * static_cast<size_t>(f.height - 1 - y) +
                                           static_cast<size_t>(row.x);
                         PerPixelSpan span{f.depths + at, f.pixels + at, row.count, 0,
                                           row.w, row.uw, row.vw, row.dw, row.duw, row.dvw};
                         if (!holding) {
                             held = span;
                             holding = true;
                             return;
                         }
                         perPixelPair(held, span, f.bias, texel);
                         holding = false;
                     });
        if (holding)
            perPixelFinish(held, f.bias, texel);
    };
    if (IsPowOf2(data.textureWidth) && IsPowOf2(data.textureHeight))
        draw(powerOfTwoTexels(data));
    else
        draw(GeneralTexels{data.texels, data.textureWidth, data.textureHeight});
    return ResultOk;
}

// Exact perspective at the ends of runs of spanLength pixels, straight steps inside.
template <bool PowerOfTwo>
int32_t RastelSystem::DrawRunTexturedPolygon(const DrawTexturedPolygonData& data, int32_t spanLength)
{
    const TextureMapping mapping(data.normalX, data.normalY, data.normalZ, data.rotation, data.scaleX,
                                 data.scaleY, data.offsetX, data.offsetY);
    const Frame f{colourBuffer, depthBuffer, width, height, depthBias};
    using Lookup = std::conditional_t<PowerOfTwo, PowerOfTwoTexels, GeneralTexels>;
    const Lookup texel = [&] {
        if constexpr (PowerOfTwo)
            return powerOfTwoTexels(data);
        else
            return GeneralTexels{data.texels, data.textureWidth, data.textureHeight};
    }();
    const int64_t runLength = spanLength;

    scanTextured(data, mapping, f.bias, f.height,
                 [&](int64_t y, const TexturedPolyEdge& left, const TexturedPolyEdge& right) {
                     TexturedPolyRow span;
                     if (!span.CreateRuns(left, right))
                         return;
                     const int64_t n = span.count;
                     const float dw = span.dw;
                     float w = span.w, uw = span.uw, vw = span.vw;
                     const double part = static_cast<double>(runLength) / static_cast<double>(n);
                     const double runW = part * (static_cast<double>(right.w) - left.w);
                     const double runUW = part * (static_cast<double>(right.uw) - left.uw);
                     const double runVW = part * (static_cast<double>(right.vw) - left.vw);
                     int64_t runs = n / runLength;
                     const int64_t remainder = n % runLength;
                     int64_t x = span.x;
                     const size_t row = static_cast<size_t>(f.width) * static_cast<size_t>(f.height - 1 - y);

                     // Runs wholly left of the frame are passed over at once.
                     if (x < 0 && runs > 0) {
                         const int64_t skip = std::min(runs, -x / runLength);
                         if (skip > 0) {
                             const double k = static_cast<double>(skip);
                             w = static_cast<float>(w + static_cast<double>(dw) * runLength * k);
                             uw = static_cast<float>(uw + runUW * k);
                             vw = static_cast<float>(vw + runVW * k);
                             x += skip * runLength;
                             runs -= skip;
                         }
                     }
                     for (; runs > 0 && x < f.width; --runs, x += runLength) {
                         const double z0 = 1.0 / (static_cast<double>(w) - f.bias);
                         const double z1 = 1.0 / (static_cast<double>(w) + runW - f.bias);
                         const double u = uw * z0, v = vw * z0;
                         uw = static_cast<float>(uw + runUW);
                         vw = static_cast<float>(vw + runVW);
                         const double du = (uw * z1 - u) / static_cast<double>(runLength);
                         const double dv = (vw * z1 - v) / static_cast<double>(runLength);
                         drawRun<double>(f, row, x, runLength, u, v, w, du, dv, dw, texel);
                     }
                     if (runs == 0 && remainder > 0 && x < f.width) {
                         // The last pixels end exactly on the right edge's texture position.
                         const float z0 = 1.0f / (w - f.bias);
                         const float u = uw * z0, v = vw * z0;
                         const float rem = static_cast<float>(remainder);
                         const float du = (right.uw / (right.w - f.bias) - u) / rem;
                         const float dv = (right.vw / (right.w - f.bias) - v) / rem;
                         drawRun<float>(f, row, x, remainder, u, v, w, du, dv, dw, texel);
                     }
                 });
    return ResultOk;
}

template int32_t RastelSystem::DrawRunTexturedPolygon<true>(const DrawTexturedPolygonData&, int32_t);
template int32_t RastelSystem::DrawRunTexturedPolygon<false>(const DrawTexturedPolygonData&, int32_t);

} // namespace rastel
