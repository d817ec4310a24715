/*
 * Checks the FPU control-word helpers: each field setter must change only its bits and return the
 * old field, the rounding mode must steer real divisions, and on x86 unmasking zero-divide must
 * turn 1/0 into SIGFPE. RestoreFpu writes the saved word back when each test ends, so a failed
 * check cannot leave a mode set for later tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <csetjmp>
#include <cfenv>

#include "mirel/prog/ui/core/FltMath.h"

using namespace mirel;

namespace {
// Puts the control word back whatever a test did to it.
struct RestoreFpu {
    std::uint16_t saved = GetFPUControlWord();
    ~RestoreFpu() { SetFPUControlWord(saved); }
};

// volatile keeps the compiler from working out the quotient at build time, so it is computed under
// the current mode.
double divide(double a, double b)
{
    volatile double x = a, y = b;
    return x / y;
}
} // namespace

TEST(FltMath, FieldSettersReplaceOnlyTheirBitsAndReturnTheOldValue)
{
    RestoreFpu restore;
    const std::uint16_t before = GetFPUControlWord();
    // Rounding sits in bits 10-11, precision in bits 8-9 and the exception masks in bits 0-5.
    EXPECT_EQ(SetRoundMode(3), (before >> 10) & 3);
    EXPECT_EQ(GetFPUControlWord(), (before & 0xF3FF) | 0x0C00);
    EXPECT_EQ(GetRoundMode(), 3);

    const std::uint16_t w = GetFPUControlWord();
    EXPECT_EQ(SetPrecisionMode(0), (w >> 8) & 3);
    EXPECT_EQ(GetFPUControlWord(), w & 0xFCFF);

    const std::uint16_t w2 = GetFPUControlWord();
    EXPECT_EQ(SetExceptionMask(0x3B), w2 & 0x3F);
    EXPECT_EQ(GetFPUControlWord(), (w2 & 0xFFC0) | 0x3B);
}

TEST(FltMath, RoundingModeGovernsTheProgramsArithmetic)
{
    RestoreFpu restore;
    struct Case {
        int mode;
        double expectedOneThirdUp; // sign of (1/3 rounded) - exact: compare two roundings
    };
    SetRoundMode(1); // down
    volatile double down = divide(1.0, 3.0);
    SetRoundMode(2); // up
    volatile double up = divide(1.0, 3.0);
    SetRoundMode(3); // truncate
    volatile double negTrunc = divide(-1.0, 3.0);
    SetRoundMode(1);
    volatile double negDown = divide(-1.0, 3.0);
    SetRoundMode(0);
    EXPECT_LT(down, up);
    // 1/3 is not exact, so rounding down and up give adjacent doubles.
    EXPECT_EQ(std::nextafter(down, 1.0), up);
    EXPECT_GT(negTrunc, negDown); // towards zero beats towards minus infinity
}

#if defined(__x86_64__) || defined(__i386__)
namespace {
sigjmp_buf jump;
// The handler jumps back to sigsetjmp, which was told to save the signal mask so it is restored on
// the way out.
void onFpe(int) { siglongjmp(jump, 1); }
} // namespace

TEST(FltMath, UnmaskingZeroDivideMakesADivisionByZeroRaise)
{
    RestoreFpu restore;
    auto old = std::signal(SIGFPE, onFpe);
    bool raised = false;
    if (sigsetjmp(jump, 1) == 0) {
        SetExceptionMask(GetExceptionMask() & ~0x04);
        volatile double r = divide(1.0, 0.0);
        (void)r;
    } else {
        raised = true;
    }
    // Everything is masked, the flags left by the division cleared and the old handler restored
    // before the checks run.
    SetExceptionMask(0x3F);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::signal(SIGFPE, old);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(std::isinf(divide(1.0, 0.0))); // masked again: infinity
}
#endif
