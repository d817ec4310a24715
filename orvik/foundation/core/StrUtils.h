#pragma once
// Character trimming, repetition and trailing-number routines, a list of integers,
// and the path routines of the library (paths use "/"; a "\" read from a file also separates).
#include <cstdint>
#include <string>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"

namespace orvik {

// ---- StrUtils
bool IsWhiteSpace(char c);
std::string RemoveWhiteSpace(const std::string& text);
std::string TrimLeadingChar(const std::string& text, char c);
std::string TrimTrailingChar(const std::string& text, char c);
std::string TrimChar(const std::string& text, char c);
std::string RepeatChar(char c, std::uint8_t count);
inline std::string Spaces(std::uint8_t count) { return RepeatChar(' ', count); }
inline std::string StrPasNil(const std::string* s) { return s ? *s : std::string(); }
// base = text before the final run of digits, number = that run (EConvertError when too
// long for 32 bits); false, -1 and the whole text when the text does not end in a digit.
bool SplitTrailingNumber(const std::string& text, std::string& base, std::int32_t& number);
bool StripTrailingNumber(const std::string& text, std::string& base);
std::string StripTrailingNumber(const std::string& text);
std::int32_t TrailingNumber(const std::string& text);
std::string NonDigitPrefix(const std::string& text);
std::string ValueAfterEquals(const std::string& line);
// The text as a number with "." as decimal separator; def when it is not one.
double StrToFloatDef(const std::string& text, double def);

// ---- FileUtil
std::string BackslashesToSlashes(const std::string& text);
std::string SlashesToBackslashes(const std::string& text);
// The path with a "/" appended unless empty or already ending in a separator.
std::string AddBackslash(const std::string& path);
std::string ExtractFileBaseName(const std::string& path);
// The program folder, ending in "/".
std::string ProgramDir();

// ---- IntLists
class TIntList {
public:
    int Add(std::int32_t value);
    void Delete(int index);
    std::int32_t Items(int index) const;
    int Count() const { return int(values_.size()); }

private:
    void check(int index) const;
    std::vector<std::int32_t> values_;
};

} // namespace orvik
