/*
 * Formats long doubles through a picture string and reads text as numbers, always with "." as the
 * decimal point. FormatFloat splits the picture on unquoted semicolons and picks a section by the
 * value's sign and zeroness. formatSection then finds that section's run of "0", "#", "." and ",".
 * It rounds half to even at the run's decimal count, trims and pads the digits and groups
 * thousands. An empty picture goes to general instead. TextToFloat and TextToInt trim spaces, take
 * a leading sign and refuse any text that does not parse completely.
 */
#include "mirel/prog/ui/core/FloatFmt.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mirel {

// Splits the value into floor and fraction, so the FPU rounding mode never enters. An exact half
// goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3, fmod(-3, 2)
// is -1, so the result is -2.
long double RoundHalfEven(long double v)
{
    long double f = std::floor(v);
    long double d = v - f;
    if (d > 0.5L)
        return f + 1;
    if (d < 0.5L)
        return f;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

namespace {

// Up to 15 significant digits, so 1e20 comes out of to_chars as "1e+20" and leaves as "1E20".
std::string general(long double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    // to_chars: a point whatever the user's locale (printf writes the locale's comma).
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, written.ptr);
    // Negative zero is collapsed so zero has one printed form.
    if (s == "-0")
        s = "0";
    // %g writes "1e+20"; the general form uses upper case and no "+".
    for (auto& c : s)
        if (c == 'e')
            c = 'E';
    // Only the plus after E is dropped; negative exponents keep their minus, as in "1E-7".
    auto e = s.find("E+");
    if (e != std::string::npos)
        s.erase(e + 1, 1);
    return s;
}

// Quote characters stay in each section so formatSection can still tell literal text from
// placeholders. "0.00;;zero" gives three sections, the middle one empty, which FormatFloat then
// skips.
std::vector<std::string> sections(const std::string& picture)
{
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : picture) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.back() += c;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Drops the quote marks and keeps what they enclose; an unclosed quote runs to the end of the
// text.
std::string unquote(const std::string& s)
{
    std::string r;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                r += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            r += c;
        }
    }
    return r;
}

std::string formatSection(const std::string& sec, long double v, bool withSign)
{
    // Find the placeholder run outside quotes.
    std::size_t first = std::string::npos, last = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        char c = sec[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '0' || c == '#' || c == '.' || c == ',') {
            if (first == std::string::npos)
                first = i;
            last = i;
        }
    }
    if (first == std::string::npos)
        return unquote(sec);
    std::string run = sec.substr(first, last - first + 1);
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool thousands = false, point = false;
    // A "," sets grouping only before the point, and "#" before the point adds nothing. "#,##0.00"
    // gives intZeros 1, fracZeros 2 and thousands on.
    for (char c : run) {
        if (c == '.')
            point = true;
        else if (c == ',')
            thousands = !point || thousands;
        else if (c == '0')
            (point ? fracZeros : intZeros)++;
        else if (c == '#' && point)
            fracHashes++;
    }
    int decimals = fracZeros + fracHashes;
    long double a = std::fabs(v);
    // Rounding is done on the value scaled to a whole number. 0.125 with "0.00" scales to 12.5,
    // which rounds to 12.
    long double scale = std::pow(10.0L, decimals);
    long double scaled = RoundHalfEven(a * scale);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.0Lf", scaled);
    std::string digits = buf;
    // Pads so at least one integer digit remains: scaled 12 with two decimals becomes "012", then
    // ip "0" and fp "12".
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string ip = digits.substr(0, digits.size() - decimals);
    std::string fp = digits.substr(digits.size() - decimals);
    // Trailing zeros are trimmed only down to the "0" count. 1.5 with "0.0##" gives fp "500",
    // trimmed to "5".
    while (static_cast<int>(fp.size()) > fracZeros && !fp.empty() && fp.back() == '0')
        fp.pop_back();
    // An all-zero ip becomes empty here. Without a "0" before the point, 0.5 with "#.0" prints
    // ".5".
    ip.erase(0, ip.find_first_not_of('0'));
    if (static_cast<int>(ip.size()) < intZeros)
        ip.insert(0, intZeros - ip.size(), '0');
    // Groups of three from the right: 1234567 becomes 1,234,567.
    if (thousands && ip.size() > 3) {
        std::string t;
        int n = 0;
        for (auto it = ip.rbegin(); it != ip.rend(); ++it) {
            if (n && n % 3 == 0)
                t.insert(t.begin(), ',');
            t.insert(t.begin(), *it);
            ++n;
        }
        ip = t;
    }
    std::string num = ip;
    if (!fp.empty())
        num += "." + fp;
    // The sign test uses the rounded result, so -0.001 with "0.00" prints "0.00" with no minus.
    bool isZero = scaled == 0;
    // Only the first section adds a minus; a negative section must write any sign in its own text.
    if (withSign && v < 0 && !isZero)
        num = "-" + num;
    // Literal text before the first and after the last placeholder is kept, with quotes removed.
    return unquote(sec.substr(0, first)) + num + unquote(sec.substr(last + 1));
}

} // namespace

// The zero section is chosen on the exact value, not the rounded one, and wins over the negative
// section. "0.00;(0.00)" with -2 gives "(2.00)". An empty second or third section falls back to
// the first, which adds a minus itself.
std::string FormatFloat(const std::string& picture, long double value)
{
    if (picture.empty())
        return general(value);
    auto secs = sections(picture);
    if (value == 0 && secs.size() >= 3 && !secs[2].empty())
        return formatSection(secs[2], value, false);
    if (value < 0 && secs.size() >= 2 && !secs[1].empty())
        return formatSection(secs[1], value, false);
    return formatSection(secs[0], value, true);
}

// Only spaces are trimmed. Requiring a digit or point after the sign, and allowing only digit,
// point, e, E and sign characters, refuses "inf" and "nan". Parsing is in double, so the result
// has double precision. Out-of-range text or trailing characters, as in "1e", give nullopt.
std::optional<long double> TextToFloat(const std::string& text)
{
    std::string s = text;
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.erase(0, 1);
    }
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.'))
        return std::nullopt;
    // Only digits, one point and one exponent with optional sign.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' ||
              c == '-'))
            return std::nullopt;
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return neg ? -static_cast<long double>(d) : static_cast<long double>(d);
}

// Reads into long long and refuses anything outside int, so "2147483648" fails. One leading "+" is
// removed, "+-5" and "++5" are refused, and a "-" is left for from_chars.
std::optional<int> TextToInt(const std::string& text)
{
    std::string s = text;
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (!s.empty() && s[0] == '+') {
        s.erase(0, 1);
        if (!s.empty() && s[0] == '-')
            return std::nullopt;
    }
    if (s.empty() || s[0] == '+')
        return std::nullopt;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace mirel
