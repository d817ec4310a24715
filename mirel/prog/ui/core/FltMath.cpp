/*
 * Implements the control-word accessors in two ways. On x86 they read and write the real x87 word
 * and copy its masks and rounding into MXCSR. Elsewhere they keep a stored word whose rounding
 * field is read from and written to the C floating-point environment. The field getters go through
 * GetFPUControlWord; the field setters read the word, replace one field and return its old value.
 */
#include "mirel/prog/ui/core/FltMath.h"

#include <cfenv>

namespace mirel {

#if defined(__i386__) || defined(__x86_64__)

std::uint16_t GetFPUControlWord()
{
    std::uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

void SetFPUControlWord(std::uint16_t word)
{
    __asm__ __volatile__("fldcw %0" : : "m"(word));
#if defined(__SSE__) || defined(__x86_64__)
    std::uint32_t csr;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
    // MXCSR: masks at bits 7-12 in the x87 order, rounding at bits 13-14 in the x87 encoding.
    csr &= ~((0x3Fu << 7) | (3u << 13));
    // Word 0x037F carries masks 0x3F and rounding 0, which becomes 0x1F80 in MXCSR.
    csr |= (std::uint32_t(word & 0x3F) << 7) | (std::uint32_t((word >> 10) & 3) << 13);
    // Clear pending flags so unmasking does not fire on an old event.
    csr &= ~0x3Fu;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(csr));
#endif
}

#else

namespace {
std::uint16_t& storedWord()
{
    // All six mask bits set, precision field 3, rounding field 0.
    static std::uint16_t w = 0x037F;
    return w;
}
} // namespace

std::uint16_t GetFPUControlWord()
{
    // Rounding is read back from fegetround, so changes made through fesetround show here; an
    // unknown mode reads as 0.
    std::uint16_t w = storedWord() & ~std::uint16_t(0x0C00);
    switch (std::fegetround()) {
    case FE_DOWNWARD: w |= 1 << 10; break;
    case FE_UPWARD: w |= 2 << 10; break;
    case FE_TOWARDZERO: w |= 3 << 10; break;
    default: break;
    }
    return w;
}

void SetFPUControlWord(std::uint16_t word)
{
    storedWord() = word;
    static const int modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    // Fields 0 to 3 map to nearest, down, up and toward zero, as in the x87 encoding.
    std::fesetround(modes[(word >> 10) & 3]);
}

#endif

int GetRoundMode() { return (GetFPUControlWord() >> 10) & 3; }

int SetRoundMode(int mode)
{
    std::uint16_t w = GetFPUControlWord();
    int old = (w >> 10) & 3;
    // The mode is masked to two bits, so 5 sets rounding 1.
    SetFPUControlWord(std::uint16_t((w & 0xF3FF) | ((mode & 3) << 10)));
    return old;
}

int GetPrecisionMode() { return (GetFPUControlWord() >> 8) & 3; }

int SetPrecisionMode(int mode)
{
    std::uint16_t w = GetFPUControlWord();
    int old = (w >> 8) & 3;
    SetFPUControlWord(std::uint16_t((w & 0xFCFF) | ((mode & 3) << 8)));
    return old;
}

int GetExceptionMask() { return GetFPUControlWord() & 0x3F; }

int SetExceptionMask(int mask)
{
    std::uint16_t w = GetFPUControlWord();
    int old = w & 0x3F;
    SetFPUControlWord(std::uint16_t((w & 0xFFC0) | (mask & 0x3F)));
    return old;
}

} // namespace mirel
