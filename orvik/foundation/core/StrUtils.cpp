/*
 * Implements the string, path and integer-list helpers declared in the header. Each routine
 * returns a new string rather than changing its argument. SplitTrailingNumber is the parser used
 * by the bool form of StripTrailingNumber and by TrailingNumber. Path conversions are plain
 * character swaps, and ProgramDir asks the platform layer. TIntList wraps a vector and checks
 * indexes, throwing EListError.
 */
#include "orvik/foundation/core/StrUtils.h"

#include <charconv>

#include "platform/core/paths.h"
#include "platform/core/strings.h"

namespace orvik {

// The cast keeps bytes of 128 and above from reading as negative and counting as white space.
// Control characters count as white space.
bool IsWhiteSpace(char c) { return static_cast<unsigned char>(c) < 33; }

std::string RemoveWhiteSpace(const std::string& text)
{
    std::string r;
    for (char c : text)
        if (!IsWhiteSpace(c))
            r += c;
    return r;
}

std::string TrimLeadingChar(const std::string& text, char c)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == c)
        ++i;
    return text.substr(i);
}

std::string TrimTrailingChar(const std::string& text, char c)
{
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == c)
        --n;
    return text.substr(0, n);
}

// Trailing characters are trimmed after leading ones. For example, "xxaxx" with 'x' gives "a".
std::string TrimChar(const std::string& text, char c) { return TrimTrailingChar(TrimLeadingChar(text, c), c); }

// The count is 8-bit, so at most 255 characters are produced.
std::string RepeatChar(char c, std::uint8_t count) { return std::string(count, c); }

bool SplitTrailingNumber(const std::string& text, std::string& base, std::int32_t& number)
{
    std::size_t k = text.size();
    // k moves left over the final run of digits. For example, "Layer12" stops at k = 5, giving
    // base "Layer" and number 12.
    while (k >= 1 && text[k - 1] >= '0' && text[k - 1] <= '9')
        --k;
    if (k < text.size()) {
        std::int32_t v = 0;
        auto [p, ec] = std::from_chars(text.data() + k, text.data() + text.size(), v);
        // from_chars fails with out-of-range for a run that exceeds 32 bits, such as
        // "x3000000000", and this throws instead of wrapping.
        if (ec != std::errc() || p != text.data() + text.size())
            throw EConvertError("'" + text.substr(k) + "' is not a valid integer value");
        base = text.substr(0, k);
        number = v;
        return true;
    }
    number = -1;
    base = text;
    return false;
}

bool StripTrailingNumber(const std::string& text, std::string& base)
{
    std::int32_t n;
    return SplitTrailingNumber(text, base, n);
}

// Cuts the digits without parsing them, so a long digit run never throws here.
std::string StripTrailingNumber(const std::string& text)
{
    std::size_t k = text.size();
    while (k >= 1 && text[k - 1] >= '0' && text[k - 1] <= '9')
        --k;
    return text.substr(0, k);
}

std::int32_t TrailingNumber(const std::string& text)
{
    std::string base;
    std::int32_t n;
    // The result is -1 when there are no trailing digits, and an overflowing run throws.
    SplitTrailingNumber(text, base, n);
    return n;
}

std::string NonDigitPrefix(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9'))
        ++i;
    return text.substr(0, i);
}

std::string ValueAfterEquals(const std::string& line)
{
    std::size_t p = line.find('=');
    // Splits at the first "=", so "a=b=c" gives "b=c".
    return p == std::string::npos ? std::string() : line.substr(p + 1);
}

double StrToFloatDef(const std::string& text, double def)
{
    std::string t = plat::trim(text);
    if (t.empty())
        return def;
    const char* b = t.data();
    // from_chars does not accept a leading "+", so one is skipped.
    if (*b == '+')
        ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
    // The whole trimmed text must parse, so "1.5x" returns def.
    if (ec != std::errc() || p != t.data() + t.size())
        return def;
    return v;
}

std::string BackslashesToSlashes(const std::string& text)
{
    std::string r = text;
    for (char& c : r)
        if (c == '\\')
            c = '/';
    return r;
}

std::string SlashesToBackslashes(const std::string& text)
{
    std::string r = text;
    for (char& c : r)
        if (c == '/')
            c = '\\';
    return r;
}

std::string AddBackslash(const std::string& path)
{
    // An empty path stays empty instead of becoming "/".
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    return path + '/';
}

std::string ExtractFileBaseName(const std::string& path)
{
    std::size_t s = path.find_last_of("/\\");
    std::string name = s == std::string::npos ? path : path.substr(s + 1);
    // Cuts at the first dot of the name, so "a.tar.gz" gives "a".
    std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ProgramDir() { return AddBackslash(plat::programDir().string()); }

void TIntList::check(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TIntList::Add(std::int32_t value)
{
    values_.push_back(value);
    // Returns the index of the new element.
    return Count() - 1;
}

void TIntList::Delete(int index)
{
    check(index);
    values_.erase(values_.begin() + index);
}

std::int32_t TIntList::Items(int index) const
{
    check(index);
    return values_[std::size_t(index)];
}

} // namespace orvik
