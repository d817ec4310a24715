#pragma once
// The floating-point control settings in the layout of the x87 control word:
// bits 0-5 exception masks (invalid, denormal, zero divide, overflow, underflow,
// precision; a set bit masks), bits 8-9 precision, bits 10-11 rounding.
// On x86 the x87 word is used as is and its rounding and masks are mirrored into the
// SSE unit (MXCSR), which does the program's double arithmetic; elsewhere the word is
// kept in step with the C floating-point environment (the precision field is then only
// remembered).
#include <cstdint>

namespace mirel {

std::uint16_t GetFPUControlWord();
void SetFPUControlWord(std::uint16_t word);
int GetRoundMode();
int SetRoundMode(int mode);
int GetPrecisionMode();
int SetPrecisionMode(int mode);
int GetExceptionMask();
int SetExceptionMask(int mask);

} // namespace mirel
