#pragma once
// Number formatting and reading for the numeric edit controls, independent of the
// user's locale ("." is the decimal separator, "," the thousands separator).
#include <optional>
#include <string>

namespace mirel {

// Formats with a picture of up to three sections "positive;negative;zero" made of
// "0" (required digit), "#" (optional digit), "." and "," (thousands), other text kept
// before and after the number. An empty picture gives the general form (up to 15
// significant digits, no trailing zeros).
std::string FormatFloat(const std::string& picture, long double value);

// Whole text as a number; nullopt when it is not one. Leading "+" or "-" allowed.
std::optional<long double> TextToFloat(const std::string& text);
std::optional<int> TextToInt(const std::string& text);

// Round half to even, whatever rounding mode the floating-point unit is set to.
long double RoundHalfEven(long double v);

} // namespace mirel
