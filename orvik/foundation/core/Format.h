#pragma once
// Delphi-style Format with "." as decimal separator whatever the user's locale:
// %d %u %x %s %f %e %g %n and %%, with optional "-", width and ".precision".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "orvik/foundation/core/OrvikErrors.h"

namespace orvik {

class TFormatArg {
public:
    TFormatArg(int v) : v_(std::int64_t(v)) {}
    TFormatArg(unsigned v) : v_(std::int64_t(v)) {}
    TFormatArg(long v) : v_(std::int64_t(v)) {}
    TFormatArg(long long v) : v_(std::int64_t(v)) {}
    TFormatArg(unsigned long v) : v_(std::int64_t(v)) {}
    TFormatArg(double v) : v_(v) {}
    TFormatArg(float v) : v_(double(v)) {}
    TFormatArg(const char* v) : v_(std::string(v)) {}
    TFormatArg(std::string v) : v_(std::move(v)) {}
    const std::variant<std::int64_t, double, std::string>& value() const { return v_; }

private:
    std::variant<std::int64_t, double, std::string> v_;
};

// EConvertError for a format that does not match its arguments.
std::string Format(const std::string& format, std::initializer_list<TFormatArg> args);

} // namespace orvik
