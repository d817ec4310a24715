#pragma once
// Free string routines of the level editors. Positions count from 1.
#include <string>
#include <string_view>

namespace vantor {

// Without leading and trailing characters below 33.
std::string Trim(std::string_view text);
std::string LeftStr(std::string_view text, int n);
std::string RightStr(std::string_view text, int n);
std::string MidStr(std::string_view text, int start, int n);
// Position (from 1) of the first occurrence, 0 when absent or the text is empty.
int InStr(std::string_view text, std::string_view pattern);
// Padded with blanks or cut to exactly n characters.
std::string PadRight(std::string_view text, int n);
// Every occurrence replaced; inserted text is never scanned again.
std::string StrReplace(std::string_view text, std::string_view pattern, std::string_view replacement,
                       bool caseSensitive);
// Lower case in the Windows Western code page (accented letters included).
std::string AnsiLowerCase(std::string_view text);

// '"' text '"' and one blank: the key and the value of a level file's key/value line.
std::string QuoteStr(std::string_view text);
// Why an attribute's key or value cannot be taken, or empty when it can: map source has no
// escape for a double quote or a line break, and the compilers refuse the whole map.
std::string AttributeTextFault(std::string_view key, std::string_view value);
std::string BoolToYN(bool flag);
bool YNToBool(std::string_view text);

// The program's version: a constant of the build (there is no version resource).
void GetFileVersion(int& major, int& minor, int& release, int& build);
std::string VersionText();

// Paths for batch files. There are no 8.3 names here: the path is given back unchanged
// (its case kept), nothing on disk is probed or created.
std::string ShortFilePath(std::string_view fileName);
// The folder unchanged but without a trailing separator.
std::string ShortFolderPath(std::string_view folder);

} // namespace vantor
