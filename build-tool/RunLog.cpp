#include "build-tool/RunLog.h"

namespace tolvh2 {

std::string ExpandTabs(const std::string& item)
{
    std::string s = item;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\t')
            continue;
        // Position of the tab counted from 1; pad until it sits on a multiple of 8.
        std::size_t pos = i + 1;
        std::size_t pad = (8 - pos % 8) % 8;
        s.insert(i, pad, ' ');
        i += pad;
        s[i] = ' ';
    }
    return s;
}

std::string ChunkText(const std::uint8_t* buffer, std::size_t count)
{
    std::size_t n = 0;
    while (n < count && buffer[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(buffer), n);
}

namespace {

// Appends a run without line ends to a line whose tabs are expanded already: each tab lands
// where ExpandTabs of the whole line puts it, and the work is that of the run alone (a line
// that arrives in many pieces must not be gone over again for each).
void AppendExpanded(std::string& line, std::string_view run)
{
    std::size_t from = 0;
    for (;;) {
        std::size_t tab = run.find('\t', from);
        if (tab == std::string_view::npos) {
            line.append(run.substr(from));
            return;
        }
        line.append(run.substr(from, tab - from));
        line.append(8 - line.size() % 8, ' ');
        from = tab + 1;
    }
}

} // namespace

void TRunLog::AppendOutput(std::string_view text)
{
    if (items.empty()) {
        items.emplace_back();
        lineBreak = false;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // A LF right after a CR ends the same line; any other line end starts a new one.
            if (c == '\n' && lineBreak)
                lineBreak = false;
            else {
                lineBreak = c == '\r';
                items.emplace_back();
            }
            ++i;
            continue;
        }
        lineBreak = false;
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos)
            end = text.size();
        AppendExpanded(items.back(), text.substr(i, end - i));
        i = end;
    }
}

std::string TRunLog::LogText() const
{
    std::string out;
    for (const auto& item : items)
        out += item + "\r\n";
    return out;
}

} // namespace tolvh2
