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
        items.back() = ExpandTabs(items.back() + std::string(text.substr(i, end - i)));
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
