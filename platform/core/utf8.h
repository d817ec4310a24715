#pragma once
// Cutting names to a field's length in bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The first maxBytes bytes of s, one character shorter when the cut would fall inside a UTF-8
// character; bytes that are no UTF-8 (a Latin-1 name) are cut where they stand.
std::string cutUtf8(std::string_view s, std::size_t maxBytes);

} // namespace plat
