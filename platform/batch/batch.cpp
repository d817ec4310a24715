/*
 * Runs DOS batch scripts on a POSIX system. A script's text is split into lines, and run walks
 * them through execute, which skips labels, strips "@", expands % references, echoes the line when
 * echo is on, and then dispatches on the first word to a built-in command or to runProgram.
 * Windows paths are converted and resolved case-insensitively against the interpreter's current
 * folder, which "cd" changes. errorLevel_, exitCode_, echo_, prompt_, depth_ and the line counter
 * persist from line to line and into nested batches; calling another batch runs it to completion
 * and ends the caller. Copying, deleting and starting programs go through a BatchActions object,
 * whose default forks and execs programs, copies whole files and unlinks.
 */
#include "platform/batch/batch.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

// One running batch: its name and arguments feed % expansion, and goto searches its lines for
// labels.
struct BatchInterpreter::Script {
    std::string name;                  // %0
    std::vector<std::string> args;     // %1 ...
    std::vector<std::string> lines;
};

namespace {

constexpr int kNotFound = BatchInterpreter::kProgramNotFound;
// Bound on depth_ in runProgram: a batch called past this depth is not run and the caller ends
// with errorlevel 1.
constexpr int kMaxNesting = 16;
// The Windows shell's longest command line after expansion; batches that hand their arguments
// on twice over would otherwise double them at every level.
constexpr std::size_t kMaxLine = 8191;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Loops because write may take only part of the text; an interrupted write is retried, while any
// other error drops the rest without a report.
void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// "\r\n", a lone "\r" and a lone "\n" each end one line, so "a\r\nb\rc" gives "a", "b", "c"; a
// last line without a terminator is kept, and a trailing terminator adds no empty line.
std::vector<std::string> splitLines(const std::string& data)
{
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < data.size()) {
        if (data[i] == '\r' || data[i] == '\n') {
            lines.push_back(data.substr(start, i - start));
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < data.size())
        lines.push_back(data.substr(start));
    return lines;
}

// The next word of `line` from `pos` (quotes removed), or nullopt at the end.
std::optional<std::string> nextWord(std::string_view line, std::size_t& pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size())
        return std::nullopt;
    std::string word;
    bool quoted = false;
    // A quote toggles quoting and is dropped, so blanks between quotes stay in the word: a" b"c
    // gives the single word "a bc".
    while (pos < line.size() && (quoted || !isBlank(line[pos]))) {
        if (line[pos] == '"')
            quoted = !quoted;
        else
            word += line[pos];
        ++pos;
    }
    return word;
}

// The rest of the line after any blanks at pos, unsplit, for commands that take their argument
// whole.
std::string restFrom(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    return std::string(line.substr(pos));
}

bool isDriveOnly(std::string_view s)
{
    std::string t = trim(s);
    // A bare drive such as "c:" is a drive change, which execute treats as a no-op.
    return t.size() == 2 && t[1] == ':' && ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
}

// "\" becomes "/" and "c:\x" maps under the home folder.
std::string convertPath(const std::string& s)
{
    // Only a letter, a colon and a slash make a rooted Windows path; "c:x" or "\x" only get their
    // backslashes turned.
    if (s.size() >= 3 && s[1] == ':' && (s[2] == '\\' || s[2] == '/') &&
        ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
        return fromWindowsPath(s);
    return toSlashes(s);
}

bool hasWildcard(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

// DOS wildcard match without regard to case: "*" any run, "?" one character, or none at the
// end of the name or before a dot ("x.h?" matches "x.h" and "x.h1"; "a?b" matches "a.b").
// Worked from the end of the pattern, one row of name positions at a time, so that patterns
// with many stars take time in proportion to the two lengths multiplied, never more.
bool matchFrom(std::string_view pattern, std::string_view name)
{
    const std::size_t n = name.size();
    // next[ni]: pattern from pi + 1 matches name from ni; row[ni]: pattern from pi does.
    std::vector<char> next(n + 1, 0), row(n + 1, 0);
    // Row for the empty pattern rest: it matches only the empty name rest.
    next[n] = 1;
    bool onlyMarksAfter = true; // the pattern after pi holds nothing but "?"
    for (std::size_t pi = pattern.size(); pi-- > 0;) {
        const char p = pattern[pi];
        // A "?" may match nothing only when every pattern character after it is "?" or the next
        // one is a dot: in "x.h?" against "x.h" the last "?" has nothing after it, so it takes the
        // empty tail.
        const bool atEnd = onlyMarksAfter || pattern[pi + 1] == '.';
        // Walks the name from the end so that row[ni + 1] is already done when a "*" needs it: the
        // star either matches nothing (next[ni]) or takes name[ni] and stays on the same pattern
        // character.
        for (std::size_t ni = n + 1; ni-- > 0;) {
            const bool more = ni < n;
            bool m;
            if (p == '*')
                m = next[ni] || (more && row[ni + 1]);
            else if (p == '?')
                m = (more && next[ni + 1]) || (atEnd && next[ni]);
            else
                m = more && asciiLower(p) == asciiLower(name[ni]) && next[ni + 1];
            row[ni] = m ? 1 : 0;
        }
        // The finished row becomes the next row for the pattern character before it; after the
        // last pass, next[0] says whether the whole pattern matched the whole name.
        std::swap(row, next);
        onlyMarksAfter = onlyMarksAfter && p == '?';
    }
    return next[0] != 0;
}

// A name without an extension matches as if it ended in a dot, as DOS reads it: "*.*" and "*.?"
// take "readme" too, while "x.h?" still needs its "h".
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    if (matchFrom(pattern, name))
        return true;
    // Only names without any dot are tried again, so "a.b" is never matched as "a.b.".
    return name.find('.') == std::string_view::npos && matchFrom(pattern, std::string(name) + ".");
}

// Splits a command's words into its switches (from `known`, any case) and the rest. Only the
// known switches count: an absolute path also begins with "/".
std::vector<std::string> options(const std::vector<std::string>& words, std::initializer_list<std::string_view> known,
                                 std::vector<std::string>* rest)
{
    std::vector<std::string> opts;
    // Starts at 1 to skip the command word; switches come back lower-cased and the other words
    // keep their order in rest.
    for (std::size_t i = 1; i < words.size(); ++i) {
        bool isOption = false;
        for (auto k : known)
            isOption = isOption || sameText(words[i], k);
        if (isOption)
            opts.push_back(lowerCase(words[i]));
        else
            rest->push_back(words[i]);
    }
    return opts;
}

bool isRegularFile(const fs::path& p)
{
    std::error_code ec;
    // The error_code form gives false for a missing or unreadable path instead of throwing.
    return fs::is_regular_file(p, ec);
}

bool isDirectory(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isExecutable(const fs::path& p)
{
    // Needs both a regular file and execute permission, so a folder named like a program is passed
    // over.
    return isRegularFile(p) && ::access(p.c_str(), X_OK) == 0;
}

bool isBatch(const fs::path& p)
{
    return sameText(p.extension().string(), ".bat") || sameText(p.extension().string(), ".cmd");
}

// An argument with blanks comes back in quotes, so that it stays one word as it was given.
std::string quoted(const std::string& arg)
{
    // An argument that already holds a quote is left as given; "a b" becomes "\"a b\"".
    if (arg.find_first_of(" \t") == std::string::npos || arg.find('"') != std::string::npos)
        return arg;
    return "\"" + arg + "\"";
}

std::optional<int> parseNumber(std::string_view s)
{
    int n = 0;
    // The whole word must be a number that fits in an int: "3x", "" and values out of range give
    // nullopt.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return n;
}

} // namespace

BatchInterpreter::BatchInterpreter(fs::path currentDir, BatchIo io, BatchActions* actions)
    : currentDir_(std::move(currentDir)), io_(io), actions_(actions)
{
    // Function-local static: every interpreter made without actions shares this one default
    // object.
    static BatchActions system;
    if (!actions_)
        actions_ = &system;
}

std::vector<std::string> BatchInterpreter::splitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (auto w = nextWord(line, pos))
        words.push_back(std::move(*w));
    return words;
}

fs::path BatchInterpreter::resolvePath(const std::string& path) const
{
    fs::path given(convertPath(path));
    // Relative paths are taken against currentDir_ at the time of the call, so the same text
    // resolves elsewhere after "cd".
    return resolveCaseInsensitive(given.is_absolute() ? given : currentDir_ / given);
}

std::optional<fs::path> BatchInterpreter::findProgram(const std::string& name) const
{
    std::string n = convertPath(name);
    if (n.empty())
        return std::nullopt;
    std::string ext = lowerCase(fs::path(n).extension().string());
    // The name as written is tried first, then with ".exe", ".com" and ".bat" when it has no
    // extension; in each folder the first candidate found wins.
    std::vector<std::string> candidates{fs::path(n).filename().string()};
    if (ext.empty()) {
        for (const char* e : {".exe", ".com", ".bat"})
            candidates.push_back(candidates[0] + e);
    } else if (ext == ".exe" || ext == ".com") {
        // Programs of this suite have no ".exe" on Linux.
        candidates.push_back(fs::path(n).stem().string());
    }
    auto lookIn = [&](const fs::path& dir) -> std::optional<fs::path> {
        for (const auto& c : candidates) {
            auto found = findCaseInsensitive(dir, c);
            // A ".bat" or ".cmd" file need only be a regular file, since it is read rather than
            // executed; everything else must be executable.
            if (found && (isExecutable(*found) || (isRegularFile(*found) && isBatch(*found))))
                return found;
        }
        return std::nullopt;
    };
    // A name with a slash is looked up only in its own folder, never along PATH.
    if (n.find('/') != std::string::npos) {
        fs::path whole = resolvePath(n);
        return lookIn(whole.parent_path());
    }
    // The current folder comes before PATH; an empty PATH entry means the current folder and a
    // relative one is taken from it.
    if (auto f = lookIn(currentDir_))
        return f;
    const char* path = std::getenv("PATH");
    for (const auto& dir : split(path ? path : "", ':')) {
        fs::path d = dir.empty() ? currentDir_ : fs::path(dir);
        if (d.is_relative())
            d = currentDir_ / d;
        if (auto f = lookIn(d))
            return f;
    }
    return std::nullopt;
}

void BatchInterpreter::say(std::string_view text)
{
    // Any new output means the batch no longer ends in a pause.
    endedInPause_ = false;
    writeAll(io_.out, text);
}

void BatchInterpreter::complain(std::string_view text)
{
    endedInPause_ = false;
    std::string t(text);
    t += "\n";
    writeAll(io_.err, t);
}

std::string BatchInterpreter::promptText() const
{
    std::string out;
    for (std::size_t i = 0; i < prompt_.size(); ++i) {
        // A "$" at the very end is copied literally; after any other "$", the code character is
        // consumed and an unknown code produces nothing.
        if (prompt_[i] != '$' || i + 1 >= prompt_.size()) {
            out += prompt_[i];
            continue;
        }
        switch (asciiUpper(prompt_[++i])) {
        case 'P': out += currentDir_.string(); break;
        case 'G': out += '>'; break;
        case 'L': out += '<'; break;
        case 'B': out += '|'; break;
        case 'Q': out += '='; break;
        case 'S': out += ' '; break;
        case '$': out += '$'; break;
        case '_': out += '\n'; break;
        case 'N': break; // no drives here
        default: break;
        }
    }
    return out;
}

std::string BatchInterpreter::expand(const Script& script, std::string_view line) const
{
    std::string out;
    // "%%" gives "%", "%0" the script name, "%1" to "%9" the arguments quoted when they hold
    // blanks, a missing argument nothing, and "%*" all arguments joined by single blanks; any
    // other "%" is kept. With args {"a b", "c"}, "x %1 %2 %3" becomes x "a b" c followed by a
    // blank.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        char c = line[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c >= '0' && c <= '9') {
            std::size_t n = static_cast<std::size_t>(c - '0');
            if (n == 0)
                out += script.name;
            else if (n <= script.args.size())
                out += quoted(script.args[n - 1]);
            ++i;
        } else if (c == '*') {
            for (std::size_t a = 0; a < script.args.size(); ++a) {
                if (a)
                    out += ' ';
                out += quoted(script.args[a]);
            }
            ++i;
        } else {
            out += '%';
        }
    }
    return out;
}

int BatchInterpreter::runFile(const std::string& file, const std::vector<std::string>& args)
{
    fs::path p = resolvePath(file);
    std::string text;
    try {
        text = readTextFile(p);
    } catch (const FileError&) {
        complain("The batch file cannot be found.");
        return 1;
    }
    return runText(text, file, args);
}

int BatchInterpreter::runText(const std::string& text, const std::string& name, const std::vector<std::string>& args)
{
    endedInPause_ = false;
    // Also clears endedInPause_, so a fresh run starts with no pause behind it.
    Script script{name, args, splitLines(text)};
    return run(script);
}

int BatchInterpreter::run(Script& script)
{
    // exitCode_ is set only by "exit" or a called batch; when it is empty the last errorlevel is
    // the result.
    exitCode_.reset();
    std::size_t next = 0;
    while (next < script.lines.size()) {
        // A lineLimit_ of 0 means no limit; linesRun_ is not reset here, so lines of nested
        // batches count toward the same limit.
        if (lineLimit_ != 0 && ++linesRun_ > lineLimit_) {
            complain("The batch was stopped after " + std::to_string(lineLimit_) + " lines.");
            errorLevel_ = 1;
            exitCode_ = 1;
            break;
        }
        // next moves on before execute, so a goto can replace it with the line after its label.
        std::size_t at = next++;
        if (execute(script, script.lines[at], next) == Flow::End)
            break;
    }
    return exitCode_ ? *exitCode_ : errorLevel_;
}

BatchInterpreter::Flow BatchInterpreter::execute(Script& script, std::string raw, std::size_t& next, bool expanded)
{
    std::size_t start = 0;
    while (start < raw.size() && isBlank(raw[start]))
        ++start;
    // A line whose first non-blank is ":" is a label, including "::" comment lines, and does
    // nothing when reached.
    if (start < raw.size() && raw[start] == ':')
        return Flow::Next; // a label
    bool quiet = false;
    while (start < raw.size() && (raw[start] == '@' || isBlank(raw[start]))) {
        quiet = quiet || raw[start] == '@';
        ++start;
    }
    // expanded is true for the command of an "if", which was expanded once already; expanding
    // again would turn a "%%1" from the script into the first argument.
    std::string line = expanded ? raw.substr(start) : expand(script, std::string_view(raw).substr(start));
    // The limit is checked after expansion, since arguments such as "%*" can make a short line
    // long.
    if (line.size() > kMaxLine) {
        complain("The input line is too long.");
        errorLevel_ = 1;
        return Flow::End;
    }
    if (trim(line).empty())
        return Flow::Next;
    // The echo of a command line is not output of its own: a line echoed after the last
    // "pause" leaves nothing new to read.
    if (echo_ && !quiet)
        writeAll(io_.out, "\n" + promptText() + line + "\n");

    std::size_t pos = 0;
    // The command word ends at a blank, or for "echo" also at "." or ":" ("echo." prints a blank line).
    std::size_t wordEnd = 0;
    // "echo.hi" and "echo:hi" give the head "echo" with ".hi" or ":hi" left for cmdEcho.
    while (wordEnd < line.size() && !isBlank(line[wordEnd]) && line[wordEnd] != '.' && line[wordEnd] != ':')
        ++wordEnd;
    std::string head = lowerCase(std::string_view(line).substr(0, wordEnd));
    if (head == "echo") {
        cmdEcho(std::string_view(line).substr(wordEnd));
        return Flow::Next;
    }
    if (isDriveOnly(line))
        return Flow::Next;

    auto first = nextWord(line, pos);
    if (!first)
        return Flow::Next;
    std::string cmd = lowerCase(*first);
    // words still holds the command word at index 0; the commands below skip it.
    std::vector<std::string> words = splitWords(line);

    if (cmd == "rem" || cmd == "::")
        return Flow::Next;
    if (cmd == "cls" || cmd == "title")
        return Flow::Next;
    if (cmd == "prompt") {
        prompt_ = restFrom(line, pos);
        if (prompt_.empty())
            prompt_ = "$P$G";
        return Flow::Next;
    }
    if (cmd == "goto") {
        auto target = nextWord(line, pos);
        std::string label = target ? *target : "";
        // "goto :loop" and "goto loop" both look for "loop"; "eof" in any case ends the batch.
        while (!label.empty() && label.front() == ':')
            label.erase(0, 1);
        if (sameText(label, "eof"))
            return Flow::End;
        for (std::size_t i = 0; i < script.lines.size(); ++i) {
            std::string l = trimLeft(script.lines[i]);
            if (l.empty() || l[0] != ':')
                continue;
            // A label's name ends at its first blank, and the search starts from the top of the
            // script, so the first matching label wins.
            std::size_t e = 1;
            while (e < l.size() && !isBlank(l[e]))
                ++e;
            if (sameText(l.substr(1, e - 1), label)) {
                next = i + 1;
                return Flow::Goto;
            }
        }
        // An unknown label ends the batch with errorlevel 1.
        complain("The system cannot find the batch label specified - " + label);
        errorLevel_ = 1;
        return Flow::End;
    }
    if (cmd == "if") {
        auto w = nextWord(line, pos);
        bool negate = false;
        // "/i" is accepted and skipped; only the "errorlevel" and "exist" tests set cond, and any
        // other test word is reported as a syntax error.
        if (w && sameText(*w, "/i"))
            w = nextWord(line, pos);
        if (w && sameText(*w, "not")) {
            negate = true;
            w = nextWord(line, pos);
        }
        std::optional<bool> cond;
        if (w && sameText(*w, "errorlevel")) {
            auto n = nextWord(line, pos);
            if (auto level = n ? parseNumber(*n) : std::nullopt)
                cond = errorLevel_ >= *level;
        } else if (w && sameText(*w, "exist")) {
            if (auto p = nextWord(line, pos)) {
                std::error_code ec;
                fs::path target = resolvePath(*p);
                // With a wildcard, any entry of the folder that matches counts, files and folders
                // alike; an unreadable folder gives false.
                if (hasWildcard(target.filename().string())) {
                    cond = false;
                    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec))
                        if (wildcardMatch(target.filename().string(), it->path().filename().string()))
                            cond = true;
                } else {
                    cond = fs::exists(target, ec);
                }
            }
        }
        std::string command = restFrom(line, pos);
        if (!cond || command.empty()) {
            complain("The syntax of the command is incorrect.");
            errorLevel_ = 1;
            return Flow::End;
        }
        // Runs the command when the test result differs from negate, that is when the test holds
        // without "not" or fails with it.
        if (*cond != negate) {
            // The command after the test is not echoed again.
            return execute(script, "@" + command, next, true);
        }
        return Flow::Next;
    }
    if (cmd == "exit") {
        std::vector<std::string> rest;
        // "/b" is dropped; the first other word sets errorlevel if it is a number, and "exit"
        // alone keeps the current errorlevel as the exit code.
        options(words, {"/b"}, &rest);
        if (!rest.empty()) {
            if (auto n = parseNumber(rest[0]))
                errorLevel_ = *n;
        }
        exitCode_ = errorLevel_;
        return Flow::End;
    }
    if (cmd == "copy") {
        cmdCopy(words);
        return Flow::Next;
    }
    if (cmd == "del" || cmd == "erase") {
        cmdDel(words);
        return Flow::Next;
    }
    if (cmd == "cd" || cmd == "chdir") {
        // "cd" takes the rest of the line as one path, blanks included.
        std::string p = restFrom(line, pos);
        // A "/d" switch is dropped only when a blank or the end follows it, so a path such as
        // "/data" is kept.
        if (startsWithText(p, "/d") && (p.size() == 2 || isBlank(p[2])))
            p = restFrom(p, 2);
        // Quotes are removed wherever they occur, since the path is one argument anyway.
        std::erase(p, '"');
        std::vector<std::string> args{*first};
        if (!trim(p).empty())
            args.push_back(trimRight(p));
        cmdCd(args);
        return Flow::Next;
    }
    if (cmd == "pause") {
        cmdPause();
        return Flow::Next;
    }
    return runProgram(script, words);
}

void BatchInterpreter::cmdEcho(std::string_view rest)
{
    // rest starts at the character after "echo": a blank, ".", ":" or nothing.
    if (rest.empty() || trim(rest).empty()) {
        // "echo." or "echo:" with nothing after prints an empty line, while "echo" or "echo "
        // reports the echo state.
        if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
            say("\n");
            return;
        }
        say(echo_ ? "ECHO is on.\n" : "ECHO is off.\n");
        return;
    }
    // Drops the one separator character: "echo.hi" prints "hi", and "echo  x" prints " x".
    std::string_view text = rest.substr(1);
    // On and off are switches only after a blank, so "echo.off" prints "off".
    if (rest.front() == ' ' || rest.front() == '\t') {
        std::string word = lowerCase(trim(text));
        if (word == "on") {
            echo_ = true;
            return;
        }
        if (word == "off") {
            echo_ = false;
            return;
        }
    }
    say(std::string(text) + "\n");
}

void BatchInterpreter::cmdCopy(const std::vector<std::string>& words)
{
    std::vector<std::string> rest;
    // The switches are recognised so that they are not taken as paths; they have no effect.
    options(words, {"/y", "/-y", "/b", "/a", "/v", "/z", "/l"}, &rest);
    if (rest.empty() || rest.size() > 2) {
        complain("The syntax of the command is incorrect.");
        errorLevel_ = 1;
        return;
    }
    fs::path src = resolvePath(rest[0]);
    std::vector<fs::path> sources;
    std::error_code ec;
    if (hasWildcard(src.filename().string())) {
        for (fs::directory_iterator it(src.parent_path(), ec), end; !ec && it != end; it.increment(ec))
            if (isRegularFile(it->path()) && wildcardMatch(src.filename().string(), it->path().filename().string()))
                sources.push_back(it->path());
        // Sorted so that files are copied in a fixed order.
        std::sort(sources.begin(), sources.end());
    } else if (isRegularFile(src)) {
        sources.push_back(src);
    }
    if (sources.empty()) {
        complain("The system cannot find the file specified.");
        say("        0 file(s) copied.\n");
        errorLevel_ = 1;
        return;
    }
    // Without a destination, files go into the current folder.
    fs::path dst = rest.size() == 2 ? resolvePath(rest[1]) : currentDir_;
    bool intoFolder = isDirectory(dst);
    // Several sources need an existing folder; a single source may go onto a file path that exists
    // or not.
    if (!intoFolder && sources.size() > 1) {
        complain("Cannot copy several files onto one file: " + dst.string());
        say("        0 file(s) copied.\n");
        errorLevel_ = 1;
        return;
    }
    int copied = 0;
    bool failed = false;
    for (const fs::path& s : sources) {
        fs::path target = intoFolder ? fixedFileIn(dst, s.filename().string()) : dst;
        // Copying a file onto itself leaves it as it is and counts as done.
        if (fs::exists(target, ec) && fs::equivalent(s, target, ec)) {
            ++copied;
            continue;
        }
        try {
            actions_->copyFile(s, target);
            ++copied;
        } catch (const FileError& e) {
            complain(e.what());
            failed = true;
        }
    }
    say("        " + std::to_string(copied) + " file(s) copied.\n");
    // Errorlevel 1 if any copy failed, even when others succeeded.
    errorLevel_ = failed ? 1 : 0;
}

void BatchInterpreter::cmdDel(const std::vector<std::string>& words)
{
    std::vector<std::string> rest;
    // Switches are ignored; each pattern is handled on its own, a missing one is reported without
    // stopping the rest, and errorLevel_ changes only on a syntax error.
    options(words, {"/q", "/f", "/p", "/s"}, &rest);
    if (rest.empty()) {
        complain("The syntax of the command is incorrect.");
        errorLevel_ = 1;
        return;
    }
    for (const auto& pattern : rest) {
        fs::path p = resolvePath(pattern);
        std::vector<fs::path> victims;
        std::error_code ec;
        if (hasWildcard(p.filename().string())) {
            for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
                if (isRegularFile(it->path()) && wildcardMatch(p.filename().string(), it->path().filename().string()))
                    victims.push_back(it->path());
        } else if (isDirectory(p)) {
            complain("Folders are not deleted: " + p.string());
            continue;
        } else if (fs::exists(fs::symlink_status(p, ec))) {
            victims.push_back(p);
        }
        if (victims.empty()) {
            complain("Could Not Find " + p.string());
            continue;
        }
        for (const auto& v : victims)
            if (int e = actions_->removeFile(v))
                complain(v.string() + " - " + systemErrorText(e));
    }
}

void BatchInterpreter::cmdCd(const std::vector<std::string>& words)
{
    // "cd" alone prints the current folder.
    if (words.size() < 2) {
        say(currentDir_.string() + "\n");
        return;
    }
    fs::path target = resolvePath(words[1]);
    if (!isDirectory(target)) {
        complain("The system cannot find the path specified.");
        errorLevel_ = 1;
        return;
    }
    currentDir_ = target;
}

void BatchInterpreter::cmdPause()
{
    say("Press any key to continue . . . ");
    // Read byte by byte so that no input meant for later programs is swallowed.
    char c = 0;
    // On a terminal, canonical mode and echo are turned off so that one keypress returns without
    // Enter, and the old settings are restored after the read.
    if (::isatty(io_.in)) {
        termios old {};
        bool raw = ::tcgetattr(io_.in, &old) == 0;
        if (raw) {
            termios t = old;
            t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            ::tcsetattr(io_.in, TCSANOW, &t);
        }
        while (::read(io_.in, &c, 1) < 0 && errno == EINTR) {
        }
        if (raw)
            ::tcsetattr(io_.in, TCSANOW, &old);
    } else {
        // Otherwise reads up to and including a newline or the end of input, so each piped line
        // answers one pause.
        for (;;) {
            ssize_t n = ::read(io_.in, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
        }
    }
    say("\n");
    // Set after the last say, which would clear it.
    endedInPause_ = true;
}

BatchInterpreter::Flow BatchInterpreter::runProgram(Script&, const std::vector<std::string>& lineWords)
{
    // Whatever the program writes comes after any earlier "pause".
    endedInPause_ = false;
    std::vector<std::string> words = lineWords;
    auto program = findProgram(words[0]);
    // The batch files name programs by their short (8.3) path, which has no blanks on Windows;
    // here the path is unchanged and may hold blanks ("~/hexen ii/h2.exe"). When the first word
    // is a path that names no program, the shortest run of leading words that does is the program.
    if (!program && words[0].find_first_of("/\\") != std::string::npos) {
        std::string joined = words[0];
        for (std::size_t n = 1; n < words.size(); ++n) {
            joined += ' ';
            joined += words[n];
            if (auto found = findProgram(joined)) {
                program = found;
                words.erase(words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(n) + 1);
                words[0] = joined;
                break;
            }
        }
    }
    if (!program) {
        complain("'" + words[0] + "' is not recognized as an internal or external command,\n"
                                  "operable program or batch file.");
        // A missing program sets errorlevel kProgramNotFound but the batch goes on.
        errorLevel_ = kNotFound;
        return Flow::Next;
    }
    std::vector<std::string> args;
    for (std::size_t i = 1; i < words.size(); ++i)
        args.push_back(convertPath(words[i]));

    if (isBatch(*program)) {
        // Another batch takes over; this one does not continue after it.
        if (depth_ >= kMaxNesting) {
            complain("Batch files call each other too deeply: " + program->string());
            errorLevel_ = 1;
            return Flow::End;
        }
        std::string text;
        try {
            text = readTextFile(*program);
        } catch (const FileError& e) {
            complain(e.what());
            errorLevel_ = 1;
            return Flow::End;
        }
        Script inner{words[0], args, splitLines(text)};
        ++depth_;
        int code = run(inner);
        --depth_;
        // The called batch's result becomes both the exit code and the errorlevel, and Flow::End
        // makes the caller return that same value.
        exitCode_ = code;
        errorLevel_ = code;
        return Flow::End;
    }

    // argv[0] is the name as written (converted), not the path that was found.
    std::vector<std::string> argv{convertPath(words[0])};
    argv.insert(argv.end(), args.begin(), args.end());
    int startError = 0;
    const int status = actions_->runProgram(*program, argv, currentDir_, io_, startError);
    // A nonzero startError means the program never ran, which counts as not found.
    if (startError != 0) {
        complain("Cannot run " + program->string() + ": " + systemErrorText(startError));
        errorLevel_ = kNotFound;
        return Flow::Next;
    }
    errorLevel_ = status;
    return Flow::Next;
}

int BatchActions::runProgram(const fs::path& program, const std::vector<std::string>& argvText, const fs::path& currentDir,
                             const BatchIo& io, int& startError)
{
    // execv needs non-const char pointers, so the strings are copied into storage that stays alive
    // until the exec.
    std::vector<std::string> argvCopy = argvText;
    std::vector<char*> argv;
    for (auto& a : argvCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; it closes unused on success.
    int report[2];
    // O_CLOEXEC closes the write end on a successful exec, so the parent reads end of input; a
    // failed chdir or exec writes its errno instead.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        startError = errno;
        return 0;
    }
    // Strings are built before the fork so that the child only duplicates, closes, changes folder
    // and execs.
    std::string dir = currentDir.string();
    std::string exe = program.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        // dup2 is skipped when a handle is already the standard one, so that the later close does
        // not shut it.
        if (io.in != 0)
            ::dup2(io.in, 0);
        if (io.out != 1)
            ::dup2(io.out, 1);
        if (io.err != 2)
            ::dup2(io.err, 2);
        // The program sees only its three standard handles.
        for (int fd : {io.in, io.out, io.err})
            if (fd > 2)
                ::close(fd);
        int err = 0;
        if (::chdir(dir.c_str()) != 0)
            err = errno;
        else {
            ::execv(exe.c_str(), argv.data());
            err = errno;
        }
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        startError = errno;
        ::close(report[0]);
        return 0;
    }
    int childErr = 0;
    ssize_t got;
    // Reads before waiting: this returns once the exec succeeds or the child reports its error.
    while ((got = ::read(report[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A full int from the child means the start failed; an errno of 0 becomes ENOEXEC so that
    // startError is never 0 in this case.
    if (got == static_cast<ssize_t>(sizeof childErr)) {
        startError = childErr != 0 ? childErr : ENOEXEC;
        return 0;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

void BatchActions::copyFile(const fs::path& from, const fs::path& to)
{
    // The whole file is read into memory first; a FileError reaches cmdCopy, which reports it and
    // counts the copy as failed.
    writeFileAtomic(to, readFile(from));
}

int BatchActions::removeFile(const fs::path& file)
{
    // Returns 0 on success or the errno, which cmdDel turns into a message.
    return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

} // namespace plat
