#pragma once
// Reading the level project file and the group library file: a positional reader over the
// lines of the file. Numbers that do not parse read as 0; a file that ends before its counted
// objects are complete, or whose brushes name vertices they do not have, is damaged.
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/core/map.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/textfile.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vantor {

// The header of the current layout; a first line that begins with it selects that reader.
inline constexpr const char* kLevelHeader = "VANTOR LEVEL 1.5";
// What the first line of a project in either layout begins with.
inline constexpr const char* kLevelFamily = "VANTOR LEVEL";
bool IsCurrentLevelHeader(const std::string& firstLine);

// Before a file is saved over: the previous file is copied to the same name with `backupExt`
// (an older backup is replaced); without a previous file an old backup of that name goes.
void KeepBackupOf(const std::string& fileName, const std::string& backupExt);

// A damaged level project or group library file.
class ELevelFileError : public Exception {
public:
    using Exception::Exception;
};

class TLevelReader {
public:
    // `kind` names the file in the messages of damage: a group library file shares the level
    // file's blocks.
    TLevelReader(TTextFile& file, TProjectWindow* window, std::string kind = "level file")
        : file_(file), window_(window), kind_(std::move(kind))
    {
    }

    bool AtEnd() const { return file_.EndOfFile(); }
    // The next line; the end of the file here means the file is damaged.
    std::string Line();
    // The value of a Q(key) Q(value) line.
    std::string Value();
    // The leading number of a count line (a negative count, or none, is damage).
    std::int32_t Count();
    // Numbers of the file checked as typed ones of the kind are; one that is not refuses the
    // file, naming the line just read and the field.
    TVec3 Vector(const std::string& text, TFieldKind kind, const std::string& caption) const;
    double Number(const std::string& word, TFieldKind kind, const std::string& field) const;
    // The first line of a block, trimmed; refused unless its first word is `word` (`what`
    // names the block in the message).
    std::string BlockStart(const std::string& word, const std::string& what);
    // Refuses the file, naming the line just read.
    [[noreturn]] void Damaged(const std::string& why) const;

    TProjectWindow* Window() const { return window_; }
    // Groups nest; a file that nests them deeper than this is refused.
    static constexpr int kMaxDepth = 256;
    int depth = 0;

private:
    TTextFile& file_;
    TProjectWindow* window_;
    std::string kind_;
};

// A Q(key) Q(value) line taken apart.
void KeyValue(std::string line, std::string& key, std::string& value);

// Lenient number reading of the level files: what does not parse reads as 0.
double LevelNumber(const std::string& word);
TVec3 LevelVector(const std::string& text);
// The next blank-separated number of `text`, taken off its front.
double NextLevelNumber(std::string& text);

} // namespace vantor
