/*
 * Gives byte-string helpers that fold and compare case only for ASCII letters, trim control bytes
 * and spaces, split, replace, and cut UTF-8 text without breaking a character. Bytes above 127 are
 * never changed by the case functions, so 8-bit text passes through as it is.
 */
#include "platform/core/strings.h"
#include "platform/core/utf8.h"

namespace plat {

// Only 'A'–'Z' and 'a'–'z' are shifted, by 32; every other byte is returned unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string lowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = asciiLower(c);
    return r;
}

std::string upperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = asciiUpper(c);
    return r;
}

int compareText(std::string_view a, std::string_view b)
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Both bytes are upper-cased and then compared as unsigned, so bytes above 127 sort after
        // ASCII. "abc" against "ABD" gives -1 because 'C' < 'D'.
        unsigned char x = static_cast<unsigned char>(asciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(asciiUpper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one string is a prefix of the other, the shorter one sorts first: "ab" against "ABC"
    // gives -1.
    return a.size() < b.size() ? -1 : 1;
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareText(a, b) == 0;
}

bool startsWithText(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && sameText(s.substr(0, prefix.size()), prefix);
}

bool endsWithText(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && sameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string trimLeft(std::string_view s)
{
    std::size_t i = 0;
    // Every byte up to and including the space is trimmed, control bytes among them; bytes above
    // 127 are kept.
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return std::string(s.substr(i));
}

std::string trimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ')
        --n;
    return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) { return trimRight(trimLeft(s)); }

std::string cutUtf8(std::string_view s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return std::string(s);
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The lead byte of the character the cut falls in, at most three bytes back.
    std::size_t lead = maxBytes;
    // Walks back from the byte at the cut over at most three continuation bytes (10xxxxxx). s has
    // more than maxBytes bytes here, so at(maxBytes) is always in range.
    while (lead > 0 && maxBytes - lead < 3 && (at(lead) & 0xC0) == 0x80)
        --lead;
    // When the byte at the cut is not a continuation byte, the cut already lies between two
    // characters.
    if (lead == maxBytes)
        return std::string(s.substr(0, maxBytes));
    const unsigned char c = at(lead);
    // For "aé" (61 C3 A9) with maxBytes 2, lead is 1 and C3 gives a length of 2. The following A9
    // is a continuation, and 1+2 > 2, so only "a" is returned.
    const std::size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
    bool whole = length > 1 && lead + length <= s.size();
    for (std::size_t i = lead + 1; whole && i < lead + length; ++i)
        whole = (at(i) & 0xC0) == 0x80;
    // Only a real UTF-8 character that runs past the cut is left out whole.
    if (whole && lead + length > maxBytes)
        return std::string(s.substr(0, lead));
    // A malformed sequence, or a cut that falls on a lone byte, is cut at maxBytes as it is.
    return std::string(s.substr(0, maxBytes));
}

std::vector<std::string> split(std::string_view s, char sep)
{
    // Always returns at least one part: "" gives [""], "a\" gives ["a", ""], and separators next
    // to each other give empty parts.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t i = s.find(sep, start);
        if (i == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, i - start));
        start = i + 1;
    }
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase)
{
    // An empty `from` returns the input unchanged, since matching it would never move `i` forward.
    if (from.empty())
        return std::string(s);
    std::string out;
    std::size_t i = 0;
    // Matches are found left to right and do not overlap: replacing "aa" by "b" in "aaa" gives
    // "ba".
    while (i < s.size()) {
        bool match = i + from.size() <= s.size() &&
                     (ignoreCase ? sameText(s.substr(i, from.size()), from) : s.substr(i, from.size()) == from);
        if (match) {
            out.append(to);
            i += from.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

} // namespace plat
