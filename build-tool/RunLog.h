#pragma once
// The lines of the run window: console output split at line ends, tabs
// expanded, a line that arrives in pieces growing in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvh2 {

// Text after a tab starts at the next multiple-of-8 column (columns counted from 1).
std::string ExpandTabs(const std::string& item);
// A chunk of output as text: it ends at the first zero byte.
std::string ChunkText(const std::uint8_t* buffer, std::size_t count);

class TRunLog {
public:
    std::vector<std::string> items;
    // The last character handled was a carriage return (so a CR LF pair, even split across
    // two chunks, starts one new line, while a lone LF or CR starts one too).
    bool lineBreak = false;

    void Clear() { items.clear(); }
    void AppendOutput(std::string_view text);
    // The log file's text: every item followed by CR LF.
    std::string LogText() const;
};

} // namespace tolvh2
