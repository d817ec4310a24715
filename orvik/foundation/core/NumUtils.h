#pragma once
// Minimum, maximum, range and bit routines.
#include <cmath>
#include <cstdint>

namespace orvik {

inline std::int32_t MinInteger(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
inline std::int32_t MaxInteger(std::int32_t a, std::int32_t b) { return b < a ? a : b; }
inline std::uint16_t MaxWord(std::uint16_t a, std::uint16_t b) { return b < a ? a : b; }
// The largest of values[0..high]; values[0] when high < 1.
inline std::int32_t MaxOfArray(const std::int32_t* values, int high)
{
    std::int32_t m = values[0];
    for (int i = 1; i <= high; ++i)
        if (values[i] > m)
            m = values[i];
    return m;
}
inline bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return low <= value && value <= high; }
inline std::int32_t EnsureRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return MaxInteger(low, MinInteger(high, value));
}
inline void SetBits(std::uint32_t& flags, std::uint32_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
inline bool TestBits(std::uint32_t flags, std::uint32_t mask) { return (flags & mask) != 0; }
// Equal or unordered values give a.
inline long double MaxFloat(long double a, long double b) { return b > a ? b : a; }
inline long double MinFloat(long double a, long double b) { return b < a ? b : a; }
// Round half to even, as the platform's Round does.
inline std::int64_t Round(double v) { return std::int64_t(std::nearbyint(v)); }

} // namespace orvik
