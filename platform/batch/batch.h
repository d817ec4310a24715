#pragma once
// The command interpreter for the batch files the suite writes ("qbuild.bat", "TOLVBUILD.BAT").
//
// Usage: batrun [--hold] FILE.BAT [args]
//   Runs FILE.BAT in the current folder; %0 is FILE.BAT as given, %1..%9 and %* the args.
//   The exit code is the batch's: the errorlevel when it ends or the number given to "exit".
//   --hold (for a terminal window that closes when batrun ends): unless the batch ended in an
//   answered "pause", batrun then shows the batch's exit code and waits for Enter.
//
// Lines: "@" hides one line, "echo on"/"echo off"/"echo text"/"echo.", "prompt", "rem",
// ":label" and "goto label" (also "goto :eof"), "if [not] errorlevel N command",
// "if [not] exist path command", "copy src [dst]" (wildcards allowed in src), "del pattern"
// ("*" and "?" as DOS reads them), "cd [path]", "pause" (waits for a key or a line on standard
// input), "exit [/b] [N]", "cls", "title"; a bare drive ("C:") is a no-op.
// Any other line runs a program: the words become its argument vector, "a b" is one word with
// the quotes removed, and no shell sees the line. The program is looked up without regard to
// case in the current folder, then along PATH; "name.exe" also finds "name" when no such ".exe"
// exists, and a bare "name" also finds "name.exe", "name.com" or "name.bat". A program that
// cannot be found or started reports the usual message and sets errorlevel 9009; otherwise the
// errorlevel is its exit status. A ".bat" found that way takes over, as in the Windows shell.
// A program path with blanks ("/home/u/hexen ii/h2.exe +map x", written where Windows had a short
// path without blanks) is found too: when the first word is a path that names no program, the
// shortest run of leading words that names one is the program.
// A line longer than 8191 characters after expansion ends the batch ("The input line is too
// long.", errorlevel 1), as in the Windows shell.
// In paths and program arguments "\" is a separator and a drive path ("c:\quake") means the
// same path under the home folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Where the interpreter and the programs it starts read and write.
struct BatchIo {
    int in = 0;
    int out = 1;
    int err = 2;
};

// What a batch changes outside the interpreter. The defaults act on the system; a caller that
// must not run or change anything (the fuzzer, a dry run) passes its own.
class BatchActions {
public:
    virtual ~BatchActions() = default;
    // Runs `exe` in `dir` with the handles of `io` and waits; the exit status as an errorlevel.
    // When the program could not be started, `startError` gets the errno value.
    virtual int runProgram(const std::filesystem::path& exe, const std::vector<std::string>& argv,
                           const std::filesystem::path& dir, const BatchIo& io, int& startError);
    // Copies one file over `to`, whole or not at all (throws FileError).
    virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to);
    // Deletes one file: 0, or the errno value.
    virtual int removeFile(const std::filesystem::path& file);
};

class BatchInterpreter {
public:
    // The errorlevel after a program that could not be found or started (the Windows shell's).
    static constexpr int kProgramNotFound = 9009;

    // `actions` (kept, not owned) does the running, copying and deleting; null means the system.
    explicit BatchInterpreter(std::filesystem::path currentDir, BatchIo io = {}, BatchActions* actions = nullptr);

    // Stops a batch after this many lines have run, counted across the batches it hands over
    // to (0, the default: no limit). A batch may loop with goto; a caller that must end sets one.
    void setLineLimit(std::size_t lines) { lineLimit_ = lines; }

    // Runs a batch file (found without regard to case); returns the batch's exit code.
    int runFile(const std::string& file, const std::vector<std::string>& args);
    // Runs batch text as if read from a file named `name`.
    int runText(const std::string& text, const std::string& name, const std::vector<std::string>& args);

    const std::filesystem::path& currentDir() const { return currentDir_; }
    int errorLevel() const { return errorLevel_; }
    bool echoOn() const { return echo_; }
    // True when the batch's last output was a "pause" that has been answered: nothing shown,
    // run or complained about after it (command lines echoed after it do not count).
    bool endedInPause() const { return endedInPause_; }

    // Words of a line: split at blanks, "a b" one word with the quotes removed.
    static std::vector<std::string> splitWords(std::string_view line);
    // The program a line names, looked up as described above.
    std::optional<std::filesystem::path> findProgram(const std::string& name) const;
    // A path from a batch line, relative to the current folder, each missing part matched
    // without regard to case.
    std::filesystem::path resolvePath(const std::string& path) const;

private:
    struct Script;
    enum class Flow { Next, Goto, End };

    int run(Script& script);
    Flow execute(Script& script, std::string line, std::size_t& next, bool expanded = false);
    Flow runProgram(Script& script, const std::vector<std::string>& words);
    void cmdEcho(std::string_view rest);
    void cmdCopy(const std::vector<std::string>& words);
    void cmdDel(const std::vector<std::string>& words);
    void cmdCd(const std::vector<std::string>& words);
    void cmdPause();
    void say(std::string_view text);
    void complain(std::string_view text);
    std::string promptText() const;
    std::string expand(const Script& script, std::string_view line) const;

    std::filesystem::path currentDir_;
    BatchIo io_;
    BatchActions* actions_;
    std::size_t lineLimit_ = 0;
    std::size_t linesRun_ = 0;
    int errorLevel_ = 0;
    bool echo_ = true;
    bool endedInPause_ = false;
    std::string prompt_ = "$P$G";
    int depth_ = 0;
    std::optional<int> exitCode_;
};

} // namespace plat
