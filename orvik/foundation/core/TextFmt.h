#pragma once
// Replaces parameter names written between "%%[" and "]" by values looked up by name,
// and the tick difference of the 32-bit millisecond counter.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class UserPrompts;
}

namespace orvik {

class TTextFormatter {
public:
    TTextFormatter() = default;
    virtual ~TTextFormatter() = default;
    // The value of the first "name=value" line whose name matches in any case; empty if none.
    virtual std::string GetValue(const std::string& name) const;
    // The text with every parameter replaced; a parameter without its closing delimiter
    // reports "Invalid parameter format found" (through Prompts when set) and returns the text.
    virtual std::string Format(const std::string& text);

    bool Enabled = true;
    std::vector<std::string> Values;
    std::string ClosingDelimiter = "]";
    std::string OpeningDelimiter = "%%[";
    plat::UserPrompts* Prompts = nullptr;
    // The last problem reported by Format (empty when none).
    std::string LastError;
};

// The program's formatter.
TTextFormatter& TextFormatter();

inline double UnsignedToFloat(std::uint32_t value) { return double(value); }
double TimerTickDifference(std::uint32_t start, std::uint32_t end);

} // namespace orvik
