/*
 * Expands parameters in text from the formatter's "name=value" lines, offers one shared formatter
 * for the program, and measures elapsed ticks across a wrap of the 32-bit counter.
 */
#include "orvik/foundation/core/TextFmt.h"

#include "platform/core/prompts.h"
#include "platform/core/strings.h"

namespace orvik {

std::string TTextFormatter::GetValue(const std::string& name) const
{
    for (const std::string& line : Values) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && plat::sameText(line.substr(0, eq), name))
            return line.substr(eq + 1);
    }
    return {};
}

std::string TTextFormatter::Format(const std::string& text)
{
    LastError.clear();
    if (!Enabled || OpeningDelimiter.empty() || text.find(OpeningDelimiter) == std::string::npos)
        return text;
    std::string result, rest = text;
    std::size_t p;
    while ((p = rest.find(OpeningDelimiter)) != std::string::npos) {
        result += rest.substr(0, p);
        rest = rest.substr(p + OpeningDelimiter.size());
        std::size_t q = rest.find(ClosingDelimiter);
        // An empty closing delimiter is refused too, since searching for it would match at once.
        if (q == std::string::npos || ClosingDelimiter.empty()) {
            LastError = "Invalid parameter format found";
            if (Prompts)
                Prompts->message("Error", LastError, plat::PromptIcon::Error);
            return text;
        }
        std::string name;
        // Bytes up to 32 are dropped from the name: with Values {"Name=Bob"}, "Hi %%[ Name ]!"
        // becomes "Hi Bob!".
        for (char c : rest.substr(0, q))
            if (static_cast<unsigned char>(c) > 32)
                name += c;
        result += GetValue(name);
        rest = rest.substr(q + ClosingDelimiter.size());
    }
    return result + rest;
}

TTextFormatter& TextFormatter()
{
    static TTextFormatter f;
    return f;
}

double TimerTickDifference(std::uint32_t start, std::uint32_t end)
{
    // After a wrap, start 4294967290 and end 5 give 11.
    return end >= start ? double(end - start) : double(end) + 4294967296.0 - double(start);
}

} // namespace orvik
