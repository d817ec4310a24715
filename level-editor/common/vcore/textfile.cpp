/*
 * Reads a whole text file into a list of lines, or collects lines to write out, and keeps a
 * counter that ReadLn advances through the list. The free tokenisers each cut their token off the
 * front of the string they are given, so a series of calls walks along one line.
 */
#include "level-editor/common/vcore/textfile.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/numbers.h"

#include "platform/core/files.h"
#include "platform/core/prompts.h"

namespace vantor {

std::vector<std::string> SplitLines(const std::string& data)
{
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < data.size()) {
        char c = data[i];
        // CR LF counts as a single break, so "a\r\nb\n\nc" gives "a", "b", "" and "c".
        if (c == '\r' || c == '\n') {
            lines.push_back(data.substr(start, i - start));
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break becomes a line of its own, while "a\n" gives only "a".
    if (start < data.size())
        lines.push_back(data.substr(start));
    return lines;
}

TTextFile::TTextFile(std::string fileName, std::uint16_t mode, plat::UserPrompts* prompts)
    : mode_(mode), fileName_(std::move(fileName))
{
    if (mode_ == ModeRead) {
        lines_ = SplitLines(plat::readTextFile(fileName_));
    } else if (mode_ != ModeWrite) {
        if (prompts)
            prompts->message("Vantor", "warning: Textfile opened w/ unknown mode", plat::PromptIcon::Warning);
    }
}

std::string TTextFile::ReadLn()
{
    if (counter_ < 0 || counter_ >= static_cast<int>(lines_.size()))
        ListIndexError(counter_);
    // The post-increment makes the next call return the following line.
    return lines_[static_cast<std::size_t>(counter_++)];
}

TVec3 TTextFile::ReadVector()
{
    std::string line = ReadLn();
    TVec3 v;
    // Reads three space-separated numbers; a bad or missing one raises.
    v.x = NextDouble(line);
    v.y = NextDouble(line);
    v.z = NextDouble(line);
    return v;
}

void TTextFile::WriteVector(const TVec3& v)
{
    // Six decimals at least, and every digit reading back exactly needs: a corner cut short
    // moves its faces' planes, which then no longer merge with their neighbours'.
    WriteLn(FixedToStrExact(v.x, 6) + " " + FixedToStrExact(v.y, 6) + " " + FixedToStrExact(v.z, 6));
}

void TTextFile::Save()
{
    if (mode_ != ModeWrite)
        return;
    std::string data;
    for (const std::string& l : lines_) {
        data += l;
        // Every line ends with CR LF, the last one included.
        data += "\r\n";
    }
    plat::writeFileAtomic(fileName_, data);
}

void NextWord(std::string& text, std::string& word)
{
    // Only a single space is looked for, but the remainder is trimmed, so runs of spaces between
    // words are skipped.
    std::size_t p = text.find(' ');
    if (p == std::string::npos) {
        word = text;
        text.clear();
    } else {
        word = text.substr(0, p);
        text = Trim(std::string_view(text).substr(p + 1));
    }
}

std::int32_t NextInt(std::string& text)
{
    std::string w;
    NextWord(text, w);
    return StrToIntDef(w, 0);
}

double NextDouble(std::string& text)
{
    std::string w;
    NextWord(text, w);
    return StrToDouble(w);
}

void NextQuoted(std::string& text, std::string& token)
{
    // The first non-blank character is dropped as the opening quote without being checked; ` "my
    // group" 5` gives the token "my group" and leaves "5".
    std::string t = Trim(text);
    if (!t.empty())
        t.erase(0, 1);
    std::size_t q = t.find('"');
    // Without a closing quote the token is the whole rest of the text.
    if (q == std::string::npos) {
        token = t;
        text.clear();
    } else {
        token = t.substr(0, q);
        text = Trim(std::string_view(t).substr(q + 1));
    }
}

void NextPoint(std::string& text, TVec3& v)
{
    std::string w;
    // For "( 1 2 3 )" the first word read is "(", then the three numbers, then the ")" word.
    NextWord(text, w);
    v.x = NextDouble(text);
    v.y = NextDouble(text);
    v.z = NextDouble(text);
    NextWord(text, w);
}

} // namespace vantor
