#pragma once
// Small numeric helpers shared by the drawing code.
#include <bit>
#include <cstdint>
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

} // namespace rastel
