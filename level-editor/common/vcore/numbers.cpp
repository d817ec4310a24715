/*
 * Converts between doubles and the number texts of the level files. FloatToStr and
 * FormatFixedSignificant start from an exact decimal expansion and round once with roundDigits,
 * half away from zero; the Exact forms take the shortest round-trip digits of to_chars instead.
 * generalForm or the fixed layout then places the digits. StrToDouble and StrToInt trim characters
 * up to the blank and accept only a plain number. Anything else raises EConvertError; StrToIntDef
 * returns its default instead.
 */
#include "level-editor/common/vcore/numbers.h"

#include "level-editor/common/vcore/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vantor {

namespace {

// The exact decimal digits of |value| (41 significant, far more than a double needs to tell a
// tie from a near tie) and the exponent: |value| = d0.d1d2... x 10^exponent.
void exactDigits(double value, std::string& digits, int& exponent)
{
    char buf[96];
    // %.40e of |value| gives a digit, a point, 40 digits and the exponent; the loop keeps the
    // digits and stops at the 'e'.
    std::snprintf(buf, sizeof buf, "%.40e", std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// `keep` leading digits of exact digits, rounded half away from zero as the level editor's number
// texts always were (0.03125 to 4 decimals is 0.0313, not the even 0.0312). A carry out of the
// first digit raises the exponent; keep <= 0 rounds to zero or to one unit of the next place up.
void roundDigits(std::string& digits, int& exponent, int keep)
{
    // Example from FormatFixedSignificant: 0.004 to 2 decimals has exponent -3 and keep 0; its
    // first digit 4 is below 5, so it becomes 0. 0.006 gives '1' with exponent -2, which is 0.01.
    if (keep <= 0) {
        bool up = keep == 0 && !digits.empty() && digits[0] >= '5';
        digits.assign(1, up ? '1' : '0');
        if (up)
            exponent += 1;
        return;
    }
    if (static_cast<std::size_t>(keep) >= digits.size())
        return;
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (!up)
        return;
    // Example: 9.96875 kept to 2 digits: '99' rounds up, both 9s become 0, '1' goes in front and
    // the last digit is dropped, giving '10' with the exponent raised from 0 to 1.
    int i = keep - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
        digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
    } else {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        exponent += 1;
    }
}

// The digits and exponent of |value| rounded to `significant` digits.
void decimalDigits(double value, int significant, std::string& digits, int& exponent)
{
    exactDigits(value, digits, exponent);
    roundDigits(digits, exponent, significant);
}

bool anyNonZeroDigit(const std::string& s)
{
    for (char c : s)
        if (c >= '1' && c <= '9')
            return true;
    return false;
}

std::string nonFinite(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

} // namespace

namespace {

// The general form of FloatToStr for the significant digits of |value| and their exponent.
std::string generalForm(double value, std::string digits, int e)
{
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string r = value < 0 ? "-" : "";
    // e + 1 < -3 means e < -4, so 0.0001 is written '0.0001' but 0.00001 is '1E-5'; at the other
    // end 1e15 has 16 integer digits and is written '1E15'.
    if (e + 1 > 15 || e + 1 < -3) {
        r += digits[0];
        if (digits.size() > 1) {
            r += '.';
            r += digits.substr(1);
        }
        r += 'E';
        if (e < 0)
            r += '-';
        r += std::to_string(std::abs(e));
    } else if (e >= 0) {
        std::size_t intLen = static_cast<std::size_t>(e) + 1;
        // Example: 1200 has digits '12' and e 3, so intLen 4 pads it to '1200'; 12.5 has digits
        // '125' and e 1, giving '12.5'.
        if (digits.size() <= intLen) {
            r += digits;
            r.append(intLen - digits.size(), '0');
        } else {
            r += digits.substr(0, intLen);
            r += '.';
            r += digits.substr(intLen);
        }
    } else {
        r += "0.";
        r.append(static_cast<std::size_t>(-e - 1), '0');
        r += digits;
    }
    return r;
}

} // namespace

std::string FloatToStr(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return "0";
    std::string digits;
    int e = 0;
    // At 15 significant digits 0.1 prints as '0.1' rather than the longer expansion of the double.
    decimalDigits(value, 15, digits, e);
    return generalForm(value, digits, e);
}

std::string FloatToStrExact(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return "0";
    // The fewest digits that read back as this very double ("d.ddde-xx").
    char buf[64];
    // Without a precision to_chars gives the shortest digits that read back as the same double;
    // the scientific form leaves only the digits and the exponent to take.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    if (ec != std::errc())
        return FloatToStr(value);
    std::string digits;
    const char* p = buf;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int e = 0;
    if (p != end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
    return generalForm(value, digits, e);
}

std::string FixedToStrExact(double value, int minDecimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Zero gives '0', followed by a point and minDecimals zeros when minDecimals is positive; -0
    // gives the same.
    if (value == 0)
        return FormatFixedSignificant(0, 10, minDecimals);
    // Tiny values would take hundreds of zeros in fixed notation.
    if (std::fabs(value) < 1e-4)
        return FloatToStrExact(value);
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return FloatToStrExact(value);
    std::string r(buf, end);
    const std::size_t dot = r.find('.');
    const std::size_t decimals = dot == std::string::npos ? 0 : r.size() - dot - 1;
    if (dot == std::string::npos && minDecimals > 0)
        r += '.';
    // Example: 2.5 with minDecimals 3 becomes '2.500'; 7 with 2 goes '7', '7.', '7.00'.
    if (decimals < static_cast<std::size_t>(std::max(minDecimals, 0)))
        r.append(static_cast<std::size_t>(minDecimals) - decimals, '0');
    return r;
}

std::string CoordToStrExact(double v)
{
    // What is left of arithmetic on whole numbers ("495.99999999999994") is written whole.
    const double whole = std::round(v);
    // The tolerance is 1e-9 below 1 and relative above: 495.99999999999994 lies about 6e-14 from
    // 496, well inside 4.96e-7, so '496' is written.
    if (std::fabs(v - whole) <= 1e-9 * std::max(1.0, std::fabs(v)))
        v = whole;
    if (v == 0)
        return "0";
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(std::llround(v));
}

std::string FormatFixedSignificant(double value, int significant, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    std::string body;
    if (value != 0) {
        std::string digits;
        int e = 0;
        exactDigits(value, digits, e);
        // One rounding, at whichever comes first: the last significant digit or the last decimal.
        int keep = std::min(significant, e + decimals + 1);
        roundDigits(digits, e, keep);
        std::string intPart, frac;
        // '0' is left when keep was negative, or keep was 0 and the first digit below 5: the value
        // is too small for the decimals.
        if (digits == "0") {
            intPart = "0";
        } else if (e >= 0) {
            std::size_t intLen = static_cast<std::size_t>(e) + 1;
            intPart = digits.substr(0, std::min(intLen, digits.size()));
            if (intLen > digits.size())
                intPart.append(intLen - digits.size(), '0');
            else
                frac = digits.substr(intLen);
        } else {
            intPart = "0";
            // Example: 0.03125 with 4 decimals has e -2 and keep 3; the digits round to '313' and
            // the fraction is '0' plus '313', so '0.0313'.
            frac.assign(static_cast<std::size_t>(-e - 1), '0');
            frac += digits;
        }
        frac.resize(static_cast<std::size_t>(decimals), '0');
        body = intPart;
        if (decimals > 0) {
            body += '.';
            body += frac;
        }
    } else {
        body = "0";
        if (decimals > 0) {
            body += '.';
            body.append(static_cast<std::size_t>(decimals), '0');
        }
    }
    // Example: -0.00001 to 4 decimals is '0.0000', without a sign.
    if (value < 0 && anyNonZeroDigit(body))
        body.insert(body.begin(), '-');
    return body;
}

namespace {

[[noreturn]] void notAFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void notAnInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool parseInt(std::string_view text, std::int32_t& out)
{
    std::size_t i = 0, n = text.size();
    // Characters up to the blank, control characters included, are trimmed from both ends.
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ')
        --n;
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    int base = 10;
    // '$' or '0x' after the sign selects hexadecimal, so '-$10' is -16.
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        char c = text[i];
        int d;
        if (isDigit(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Stopping just above 2^32 keeps the 64-bit sum from overflowing while '$FFFFFFFF' still
        // fits.
        if (v > (std::int64_t(1) << 32))
            return false;
    }
    if (neg)
        v = -v;
    // Example: '$FFFFFFFF' is 4294967295, above the int32 maximum, so it becomes -1; decimal
    // 4294967295 and '-$FFFFFFFF' fail the range check below.
    if (base == 16 && !neg && v <= 0xFFFFFFFFLL && v > std::numeric_limits<std::int32_t>::max())
        v -= (std::int64_t(1) << 32); // hexadecimal reads as the 32-bit pattern
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

} // namespace

double StrToDouble(std::string_view text)
{
    std::size_t i = 0, n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    while (n > i && static_cast<unsigned char>(text[n - 1]) <= ' ')
        --n;
    std::string norm;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            norm += '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    std::string intDigits, fracDigits;
    // '.5' becomes '0.5' and '5.' becomes '5' for from_chars; a lone '.' has no digits and is
    // refused.
    while (i < n && isDigit(text[i])) {
        intDigits += text[i++];
        ++mantissaDigits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            fracDigits += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        notAFloat(text);
    norm += intDigits.empty() ? "0" : intDigits;
    if (!fracDigits.empty())
        norm += "." + fracDigits;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        std::string exp = "e";
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                exp += '-';
            ++i;
        }
        std::size_t expStart = i;
        while (i < n && isDigit(text[i]))
            exp += text[i++];
        // An exponent needs a digit: '1e' and '1e+' are refused.
        if (i == expStart)
            notAFloat(text);
        norm += exp;
    }
    // Anything after the number, as in '1.5x' or '0x10', is refused.
    if (i != n)
        notAFloat(text);
    double v = 0;
    auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    // Example: '1e-400' gives 0 and '-1e-400' gives -0, since a '-' follows the 'e'; '1e400'
    // raises EConvertError.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large cannot be held.
        std::size_t ePos = norm.find('e');
        if (ePos != std::string::npos && norm.find('-', ePos) != std::string::npos)
            return norm[0] == '-' ? -0.0 : 0.0;
        notAFloat(text);
    }
    if (res.ec != std::errc() || res.ptr != norm.data() + norm.size())
        notAFloat(text);
    return v;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t v = 0;
    if (!parseInt(text, v))
        notAnInteger(text);
    return v;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t def)
{
    std::int32_t v = 0;
    // The same rules as StrToInt; any refused text, also an empty one, gives def.
    return parseInt(text, v) ? v : def;
}

} // namespace vantor
