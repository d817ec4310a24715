/*
 * Small text helpers, some counting from 1 (MidStr, InStr), plus the Y/N flag conversions and the
 * program's version numbers. StrReplace relies on AnsiLowerCase keeping the length of the text.
 * Most helpers take string_view and return a new std::string, and all of them turn a negative
 * count into zero rather than failing.
 */
#include "level-editor/common/vcore/helpers.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace vantor {

namespace {

// Every byte below 33 counts as blank, which covers space, tabs, line breaks and other control
// bytes.
bool below33(char c) { return static_cast<unsigned char>(c) < 33; }

// A negative count becomes 0, so LeftStr("abc", -1) gives "".
std::size_t clampCount(int n) { return n < 0 ? 0 : static_cast<std::size_t>(n); }

} // namespace

std::string Trim(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && below33(text[b]))
        ++b;
    while (e > b && below33(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string LeftStr(std::string_view text, int n)
{
    // A count beyond the length gives the whole text, so LeftStr("abc", 10) gives "abc".
    return std::string(text.substr(0, std::min(clampCount(n), text.size())));
}

std::string RightStr(std::string_view text, int n)
{
    std::size_t k = std::min(clampCount(n), text.size());
    // For example, RightStr("abcdef", 2): k = 2, the text starts at 4 and the result is "ef".
    return std::string(text.substr(text.size() - k));
}

std::string MidStr(std::string_view text, int start, int n)
{
    // The start counts from 1, and anything below 1 is raised to 1. MidStr("abcdef", 2, 3) starts
    // at index 1 and gives "bcd", and a count running past the end stops at the end.
    if (start < 1)
        start = 1;
    std::size_t from = static_cast<std::size_t>(start - 1);
    if (from >= text.size())
        return {};
    return std::string(text.substr(from, clampCount(n)));
}

int InStr(std::string_view text, std::string_view pattern)
{
    // An empty text gives 0 even for an empty pattern. Otherwise the result counts from 1, so
    // InStr("abc", "c") gives 3 and 0 means not found.
    if (text.empty())
        return 0;
    std::size_t p = text.find(pattern);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string PadRight(std::string_view text, int n)
{
    std::string r(text);
    // Pads with spaces up to n, but a text longer than n is cut down to n.
    r.resize(clampCount(n), ' ');
    return r;
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string r(text);
    for (char& ch : r) {
        unsigned char c = static_cast<unsigned char>(ch);
        // ASCII capitals gain 32. The fixed ranges of higher bytes below are mapped as coded, and
        // every other byte is left as is. Each byte maps to exactly one byte, so the length never
        // changes.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c = static_cast<unsigned char>(c + 32);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            c = static_cast<unsigned char>(c + 16);
        else if (c == 0x9F)
            c = 0xFF;
        ch = static_cast<char>(c);
    }
    return r;
}

std::string StrReplace(std::string_view text, std::string_view pattern, std::string_view replacement,
                       bool caseSensitive)
{
    std::string result(text);
    if (pattern.empty())
        return result;
    std::string pat = caseSensitive ? std::string(pattern) : AnsiLowerCase(pattern);
    // The searched copy: lower-cased once when case does not count, kept in step with the result.
    std::string searched = caseSensitive ? result : AnsiLowerCase(result);
    std::string inserted = caseSensitive ? std::string(replacement) : AnsiLowerCase(replacement);
    std::size_t pos = 0;
    while (pos < result.size()) {
        std::size_t at = searched.find(pat, pos);
        if (at == std::string::npos)
            break;
        // Positions found in the lowered copy are valid in the result only because lowering keeps
        // every length equal. Both copies take the same replacement at the same place so they stay
        // aligned.
        result.replace(at, pattern.size(), replacement);
        searched.replace(at, pattern.size(), inserted);
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" to "aa" in "aa" gives "aaaa".
        pos = at + replacement.size();
    }
    return result;
}

std::string QuoteStr(std::string_view text)
{
    std::string r;
    r.reserve(text.size() + 3);
    r += '"';
    r += text;
    // The trailing space is part of the result: "ab" gives "\"ab\" " (five characters).
    r += "\" ";
    return r;
}

std::string AttributeTextFault(std::string_view key, std::string_view value)
{
    auto holds = [](std::string_view text, char c) { return text.find(c) != std::string_view::npos; };
    // The key is checked before the value, so only the first fault found is returned. An empty
    // result means neither text holds a quote or a line break.
    for (const auto& [text, what] : {std::pair{key, "name"}, std::pair{value, "value"}}) {
        if (holds(text, '"'))
            return std::string("An attribute's ") + what +
                   " cannot hold a double quote (\"): map source has no way to write one.";
        if (holds(text, '\r') || holds(text, '\n'))
            return std::string("An attribute's ") + what +
                   " cannot hold a line break: map source has no way to write one.";
    }
    return {};
}

std::string BoolToYN(bool flag) { return flag ? "Y" : "N"; }

bool YNToBool(std::string_view text)
{
    // Only a leading "n" or "N" gives false, so an empty text, "Y" or any other text gives true.
    return text.empty() || (text[0] != 'n' && text[0] != 'N');
}

namespace {
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 0;
constexpr int kVersionRelease = 126;
constexpr int kVersionBuild = 0;
} // namespace

void GetFileVersion(int& major, int& minor, int& release, int& build)
{
    major = kVersionMajor;
    minor = kVersionMinor;
    release = kVersionRelease;
    build = kVersionBuild;
}

std::string VersionText()
{
    int a, b, c, d;
    GetFileVersion(a, b, c, d);
    // Only the first three numbers are shown, and the build number is left out.
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

std::string ShortFilePath(std::string_view fileName) { return std::string(fileName); }

std::string ShortFolderPath(std::string_view folder)
{
    std::string r(folder);
    // Trailing slashes and backslashes are stripped, but a single-character path such as "/" is
    // kept.
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\'))
        r.pop_back();
    return r;
}

} // namespace vantor
