#pragma once
// Number texts of the level editors' files: always "." as decimal separator,
// independent of the user's locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

// Shortest general form with at most 15 significant digits: no trailing zeros, a
// decimal point only when needed, exponent form ("1E20", "1.5E-7") for very large or
// very small values.
std::string FloatToStr(double value);
// The same form with the fewest digits that read back as exactly `value` (up to 17): what the
// level files write, so that a level reopened is the level saved.
std::string FloatToStrExact(double value);
// Fixed notation with at least `minDecimals` decimals and as many more as reading back exactly
// needs (values below 1e-4 in the form of FloatToStrExact).
std::string FixedToStrExact(double value, int minDecimals);
// A map source coordinate off the whole numbers: the shortest fixed text that reads back as
// exactly `v` (compilers do not all read exponents); a value within 1e-9 (relative) of a whole
// number is written whole.
std::string CoordToStrExact(double v);
// Rounded to `significant` digits first, then written with exactly `decimals`
// decimals (vertex lines: 10 and 6; template values: 7 and 4).
std::string FormatFixedSignificant(double value, int significant, int decimals);

// Optional sign, digits with an optional ".", optional exponent; blanks around are
// ignored. Anything else raises EConvertError "'%s' is not a valid floating point value".
double StrToDouble(std::string_view text);
// A whole number (optional sign, decimal digits, or "$"/"0x" hexadecimal); anything else
// raises EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
// The whole number, or `def` when the text is not one.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def);

} // namespace vantor
