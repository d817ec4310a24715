#pragma once
// The line text file behind the level editor's own text files (level projects, group
// libraries, map source, point files), and the tokenisers that take a line apart.
#include "level-editor/common/vcore/vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class UserPrompts;
}

namespace vantor {

class TTextFile {
public:
    static constexpr std::uint16_t ModeRead = 0;
    static constexpr std::uint16_t ModeWrite = 0xFFFF;

    // Mode 0 loads every line at once (a missing or unreadable file raises plat::FileError);
    // mode 65535 starts an empty list for writing; any other mode tells the user
    // "warning: Textfile opened w/ unknown mode" (through `prompts` when given) and keeps an
    // empty list that is never saved.
    TTextFile(std::string fileName, std::uint16_t mode, plat::UserPrompts* prompts = nullptr);

    // Nothing is written by the destructor: a writer that fails half-way leaves the old file.
    ~TTextFile() = default;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    bool EndOfFile() const { return counter_ >= static_cast<int>(lines_.size()); }
    // The line at the counter; past the last line raises EListError.
    std::string ReadLn();
    TVec3 ReadVector();

    void WriteLn(const std::string& text) { lines_.push_back(text); }
    void WriteStr(const std::string& text) { WriteLn(text); }
    void WriteInt(std::int64_t n) { WriteLn(std::to_string(n)); }
    // x, y and z rounded to 10 significant digits, written with 6 decimals.
    void WriteVector(const TVec3& v);

    // Writes the collected lines (CR LF each) in write mode through a temporary file and a
    // rename; does nothing in any other mode. Raises plat::FileError when it cannot write.
    void Save();

    const std::vector<std::string>& Lines() const { return lines_; }
    const std::string& FileName() const { return fileName_; }
    std::uint16_t Mode() const { return mode_; }
    int LineCounter() const { return counter_; }

private:
    std::vector<std::string> lines_;
    int counter_ = 0;
    std::uint16_t mode_;
    std::string fileName_;
};

// Splits text into lines at CR LF, LF or CR; a final terminator adds no empty line.
std::vector<std::string> SplitLines(const std::string& data);

// The tokenisers take a token off the front of `text` and leave the rest there.
void NextWord(std::string& text, std::string& word);
// A bad whole number gives 0.
std::int32_t NextInt(std::string& text);
// A bad number raises EConvertError.
double NextDouble(std::string& text);
void NextQuoted(std::string& text, std::string& token);
// "( x y z )": the bracket words are dropped.
void NextPoint(std::string& text, TVec3& v);

} // namespace vantor
