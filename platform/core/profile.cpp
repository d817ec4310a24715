#include "platform/core/profile.h"

#include "platform/core/files.h"
#include "platform/core/strings.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {

namespace {

// One line of the file as it stands, with what it means to the profile reader.
struct Line {
    enum Kind { Other, Section, Value } kind = Other;
    std::string text; // the line as read, without its terminator
    std::string name; // section or key name, trimmed
    std::string value; // for Value lines: the text after the first "=", trimmed
};

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Windows drops one pair of matching quotes around a value.
std::string unquote(std::string v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

Line parseLine(std::string text)
{
    Line l;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == '[') {
        std::size_t close = text.find(']', i + 1);
        std::size_t end = close == std::string::npos ? text.size() : close;
        l.kind = Line::Section;
        l.name = trim(std::string_view(text).substr(i + 1, end - i - 1));
    } else if (i < text.size() && text[i] != ';') {
        std::size_t eq = text.find('=', i);
        if (eq != std::string::npos) {
            l.kind = Line::Value;
            l.name = trim(std::string_view(text).substr(i, eq - i));
            l.value = unquote(trim(std::string_view(text).substr(eq + 1)));
        }
    }
    l.text = std::move(text);
    return l;
}

std::vector<Line> splitLines(const std::string& data)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < data.size()) {
        char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(parseLine(data.substr(start, i - start)));
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < data.size())
        lines.push_back(parseLine(data.substr(start)));
    return lines;
}

// The file's lines, or none when it does not exist or cannot be read (reads then give defaults).
std::vector<Line> loadLines(const fs::path& path)
{
    try {
        return splitLines(readTextFile(path));
    } catch (const FileError&) {
        return {};
    }
}

} // namespace

// The lines of a profile read once from its text.
struct ProfileLines {
    std::vector<Line> lines;

    // What a read sees: the held text, or the file as it is now.
    static std::shared_ptr<const ProfileLines> of(const ProfileFile& f)
    {
        if (f.held_)
            return f.held_;
        return std::make_shared<const ProfileLines>(ProfileLines{loadLines(f.path_)});
    }
    static void save(ProfileFile& f, const std::vector<Line>& lines);
};

namespace {

// Like loadLines, but a file that exists and cannot be read stops a write: rewriting it
// from nothing would lose its content.
std::vector<Line> loadLinesForWrite(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return {};
    return splitLines(readTextFile(path));
}

void saveLines(const fs::path& path, const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines) {
        out += l.text;
        out += "\r\n";
    }
    writeFileAtomic(path, out);
}

} // namespace

void ProfileLines::save(ProfileFile& f, const std::vector<Line>& lines)
{
    saveLines(f.path_, lines);
    if (f.held_)
        f.held_ = std::make_shared<const ProfileLines>(ProfileLines{lines});
}

namespace {

// Index of the first header line of `section`, or npos.
std::size_t findSection(const std::vector<Line>& lines, std::string_view section)
{
    // Blanks round a name are not part of it, in the file or in the caller's text.
    const std::string name = trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameText(lines[i].name, name))
            return i;
    return std::string::npos;
}

// One past the last line of the section that starts at `header`.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header)
{
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

std::size_t findKey(const std::vector<Line>& lines, std::size_t header, std::string_view key)
{
    const std::string name = trim(key);
    std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Value && sameText(lines[i].name, name))
            return i;
    return std::string::npos;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name or value that would read back as something else, or add lines to the file, is refused
// rather than written.
void checkWritable(const fs::path& path, std::string_view section, std::string_view key, std::string_view value)
{
    auto refuse = [&](const std::string& why) {
        throw FileError("Cannot write to \"" + path.string() + "\": " + why);
    };
    if (hasLineBreak(section) || section.find(']') != std::string_view::npos)
        refuse("the section name \"" + std::string(section) + "\" cannot be stored in a profile file");
    if (hasLineBreak(key) || key.find('=') != std::string_view::npos || trim(key).empty() ||
        trim(key).front() == ';' || trim(key).front() == '[')
        refuse("the key name \"" + std::string(key) + "\" cannot be stored in a profile file");
    if (hasLineBreak(value))
        refuse("the value of \"" + std::string(key) + "\" holds a line break");
}

std::optional<int> parseInteger(const std::string& s)
{
    std::string_view v = s;
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 1 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty())
        return std::nullopt;
    long long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (ec != std::errc() || p != v.data() + v.size())
        return std::nullopt;
    if (negative)
        n = -n;
    // Hex texts may spell the full 32-bit pattern ("$FFFFFFFF" is -1), as Delphi reads them.
    if (base == 16 && !negative && n > 0x7FFFFFFFLL && n <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<std::uint32_t>(n));
    if (n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

ProfileFile::ProfileFile(fs::path path) : path_(std::move(path)) {}

ProfileFile::ProfileFile(fs::path path, std::string_view text)
    : path_(std::move(path)), held_(std::make_shared<const ProfileLines>(ProfileLines{splitLines(std::string(text))}))
{
}

ProfileFile ProfileFile::readOnce(fs::path path)
{
    try {
        const std::string text = readTextFile(path);
        return ProfileFile(std::move(path), text);
    } catch (const FileError&) {
        return ProfileFile(std::move(path), std::string_view());
    }
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const auto held = ProfileLines::of(*this);
    const std::vector<Line>& lines = held->lines;
    std::size_t h = findSection(lines, section);
    if (h == std::string::npos)
        return std::string(def);
    std::size_t k = findKey(lines, h, key);
    if (k == std::string::npos)
        return std::string(def);
    return lines[k].value;
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    if (!valueExists(section, key))
        return def;
    auto n = parseInteger(readString(section, key, ""));
    return n ? *n : def;
}

bool ProfileFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    checkWritable(path_, section, key, value);
    auto lines = loadLinesForWrite(path_);
    std::string k = trim(key);
    std::string v(value); // written as given; readers trim
    std::size_t h = findSection(lines, section);
    if (h == std::string::npos) {
        if (!lines.empty() && !trim(lines.back().text).empty())
            lines.push_back(parseLine(""));
        std::string header = "[";
        header.append(section);
        header += ']';
        lines.push_back(parseLine(std::move(header)));
        lines.push_back(parseLine(k + "=" + v));
    } else {
        std::size_t at = findKey(lines, h, key);
        if (at != std::string::npos) {
            // The key keeps the spelling it has in the file.
            lines[at] = parseLine(lines[at].name + "=" + v);
        } else {
            // A new key goes after the section's last non-blank line, before the blank
            // lines that separate it from the next section.
            std::size_t end = sectionEnd(lines, h);
            while (end > h + 1 && trim(lines[end - 1].text).empty())
                --end;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), parseLine(k + "=" + v));
        }
    }
    ProfileLines::save(*this, lines);
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::deleteKey(std::string_view section, std::string_view key)
{
    auto lines = loadLinesForWrite(path_);
    std::size_t h = findSection(lines, section);
    if (h == std::string::npos)
        return;
    std::size_t at = findKey(lines, h, key);
    if (at == std::string::npos)
        return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    ProfileLines::save(*this, lines);
}

void ProfileFile::eraseSection(std::string_view section)
{
    auto lines = loadLinesForWrite(path_);
    bool changed = false;
    // Every copy of the section goes, as Windows does when a file repeats one.
    for (std::size_t h = findSection(lines, section); h != std::string::npos; h = findSection(lines, section)) {
        std::size_t end = sectionEnd(lines, h);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(h), lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    if (changed)
        ProfileLines::save(*this, lines);
}

bool ProfileFile::sectionExists(std::string_view section) const
{
    const auto held = ProfileLines::of(*this);
    const std::vector<Line>& lines = held->lines;
    return findSection(lines, section) != std::string::npos;
}

bool ProfileFile::valueExists(std::string_view section, std::string_view key) const
{
    const auto held = ProfileLines::of(*this);
    const std::vector<Line>& lines = held->lines;
    std::size_t h = findSection(lines, section);
    return h != std::string::npos && findKey(lines, h, key) != std::string::npos;
}

std::vector<std::string> ProfileFile::sections() const
{
    std::vector<std::string> out;
    const auto held = ProfileLines::of(*this);
    for (const Line& l : held->lines) {
        if (l.kind != Line::Section)
            continue;
        bool seen = false;
        for (const auto& s : out)
            seen = seen || sameText(s, l.name);
        if (!seen)
            out.push_back(l.name);
    }
    return out;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (auto& [k, v] : sectionValues(section))
        out.push_back(k);
    return out;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::sectionValues(std::string_view section) const
{
    const auto held = ProfileLines::of(*this);
    const std::vector<Line>& lines = held->lines;
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t h = findSection(lines, section);
    if (h == std::string::npos)
        return out;
    std::size_t end = sectionEnd(lines, h);
    for (std::size_t i = h + 1; i < end; ++i) {
        if (lines[i].kind != Line::Value)
            continue;
        bool seen = false;
        for (const auto& kv : out)
            seen = seen || sameText(kv.first, lines[i].name);
        if (!seen)
            out.emplace_back(lines[i].name, lines[i].value);
    }
    return out;
}

} // namespace plat
