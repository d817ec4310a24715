#pragma once
// Where the library's messages to the user go. The default writes them to
// standard error; a program with a window system installs its own hook.
#include <functional>
#include <string>

namespace rastel {

using MessageHook = std::function<void(const std::string& caption, const std::string& text)>;

// Installs a hook and returns the previous one; an empty hook restores the default.
MessageHook setMessageHook(MessageHook hook);

// Shows one message with a caption and a single OK.
void showMessage(const std::string& caption, const std::string& text);

// "Invalid structure size.  Expected: <expected>.  Found: <found>."
std::string invalidSizeText(long long expected, long long found);

} // namespace rastel
