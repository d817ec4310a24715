#pragma once
// Text helpers with the Windows-era semantics the suite relies on: ASCII-only
// case folding (8-bit bytes kept as they are), Delphi-style trimming.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

char asciiLower(char c);
char asciiUpper(char c);
std::string lowerCase(std::string_view s);
std::string upperCase(std::string_view s);
// Case-insensitive equality and ordering (ASCII letters only).
bool sameText(std::string_view a, std::string_view b);
int compareText(std::string_view a, std::string_view b);
bool startsWithText(std::string_view s, std::string_view prefix);
bool endsWithText(std::string_view s, std::string_view suffix);
// Removes characters <= ' ' at both ends (Delphi Trim).
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);
// Splits at every occurrence of sep (empty fields kept).
std::vector<std::string> split(std::string_view s, char sep);
// Replaces every occurrence of `from`, optionally ignoring case.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase = false);

} // namespace plat
