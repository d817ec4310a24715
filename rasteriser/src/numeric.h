#pragma once
// Small numeric helpers shared by the drawing code.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rastel {

// Truncation toward zero that is defined for every input: values outside the
// 32-bit range and NaN give INT32_MIN (what the processor's own conversion gives).
inline int32_t truncToInt(double v)
{
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(v));
#else
    return (v > -2147483649.0 && v < 2147483648.0) ? static_cast<int32_t>(v) : INT32_MIN;
#endif
}

inline int32_t truncToInt(float v)
{
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(v));
#else
    return (v >= -2147483648.0f && v < 2147483648.0f) ? static_cast<int32_t>(v) : INT32_MIN;
#endif
}

// The upper 32 bits of a double as a signed integer: the sign and exponent tests
// the library has always made on doubles.
inline int32_t upperBits(double v)
{
    return static_cast<int32_t>(std::bit_cast<uint64_t>(v) >> 32);
}

// Mathematical remainder in 0 .. size - 1 (size > 0).
inline int32_t wrapIndex(int32_t i, int32_t size)
{
    int32_t r = i % size;
    return r < 0 ? r + size : r;
}

// wrapIndex for one fixed size, without a division: the remainder of the
// 32-bit pattern by multiply and shift (exact for every 32-bit value and
// size), then corrected for negative values, whose pattern is 2^32 too large.
class WrapBy {
public:
    explicit WrapBy(int32_t size)
        : size_(static_cast<uint32_t>(size)),
          magic_(UINT64_MAX / size_ + 1),
          excess_(static_cast<uint32_t>((uint64_t{1} << 32) % size_)),
          powerOfTwo_(std::has_single_bit(size_))
    {
    }
    int32_t operator()(int32_t i) const
    {
        if (powerOfTwo_) // many textures wrap by a power of two on one side only
            return static_cast<int32_t>(static_cast<uint32_t>(i) & (size_ - 1));
#if defined(__SIZEOF_INT128__)
        const uint64_t low = magic_ * static_cast<uint32_t>(i);
        uint32_t r = static_cast<uint32_t>((static_cast<unsigned __int128>(low) * size_) >> 64);
        if (i < 0)
            r = r >= excess_ ? r - excess_ : r + size_ - excess_;
        return static_cast<int32_t>(r);
#else
        return wrapIndex(i, static_cast<int32_t>(size_));
#endif
    }

private:
    uint32_t size_;
    uint64_t magic_;
    uint32_t excess_;
    bool powerOfTwo_;
};

// The fills step their values by repeated addition (x += d at every pixel),
// and the picture depends on every rounding of it. Inside one binade (same sign
// and exponent) every such sum rounds to x + r for one and the same r, unless d
// lies exactly half-way between two neighbours of the binade's grid; so there
// x + k * r, with k * r exact, is the k-th sum itself, and pixels can be taken
// in blocks. Outside those conditions the caller adds one step at a time.
template <class T>
class ExactSteps {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    using Bits = std::conditional_t<std::is_same_v<T, float>, uint32_t, uint64_t>;
    static constexpr int Mantissa = std::is_same_v<T, float> ? 23 : 52;
    static constexpr Bits ExponentMask = std::is_same_v<T, float> ? 0xFF : 0x7FF;
    static constexpr int ExponentBias = std::is_same_v<T, float> ? 127 : 1023;

public:
    explicit ExactSteps(T d) : d_(d) {}

    // True when the n sums after x are x + r, x + 2r, ... x + n r.
    bool block(T x, int n)
    {
        const Bits k = key(x);
        if (k != key_)
            refresh(x, k);
        return valid_ && key(x + static_cast<T>(n) * r_) == key_;
    }
    T step() const { return r_; }

private:
    static Bits key(T x) { return std::bit_cast<Bits>(x) >> Mantissa; }

    void refresh(T x, Bits k)
    {
        key_ = k;
        valid_ = false;
        const int e = static_cast<int>(k & ExponentMask);
        if (e == 0 || e == static_cast<int>(ExponentMask))
            return; // zero, subnormal, infinite or NaN: no fixed grid
        const T y = x + d_;
        if (key(y) != k)
            return; // one step leaves the binade
        r_ = y - x; // exact: both lie on the binade's grid
        // Half the grid's spacing, 2^(e - bias - mantissa - 1), built as a double.
        const int halfUlpExponent = e - ExponentBias - Mantissa - 1 + 1023;
        if (halfUlpExponent <= 0)
            return;
        const double halfUlp = std::bit_cast<double>(static_cast<uint64_t>(halfUlpExponent) << 52);
        valid_ = std::fabs(static_cast<double>(d_) - static_cast<double>(r_)) < halfUlp;
    }

    T d_;
    T r_ = 0;
    Bits key_ = ~Bits{0};
    bool valid_ = false;
};

} // namespace rastel
