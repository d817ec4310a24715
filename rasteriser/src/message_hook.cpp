/*
 * Sends library messages to the user in a fixed order: an installed hook first, then a function
 * the host program exports under RASTEL_SHOW_MESSAGE_SYMBOL, found at run time, then standard
 * error. The hook is one function-local static, so setMessageHook and showMessage share it, and
 * exchanging it hands back the previous hook for restoring.
 */
#include "rasteriser/src/message_hook.h"

#include "rastel/rastel.h"

#include <cstdio>
#include <dlfcn.h>
#include <utility>

namespace rastel {

namespace {

void writeToStandardError(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

MessageHook& currentHook()
{
    static MessageHook hook;
    return hook;
}

} // namespace

MessageHook setMessageHook(MessageHook hook)
{
    return std::exchange(currentHook(), std::move(hook));
}

void showMessage(const std::string& caption, const std::string& text)
{
    const MessageHook& hook = currentHook();
    if (hook) {
        hook(caption, text);
        return;
    }
    // The host program shows messages itself when it has a window system.
    if (void* sym = ::dlsym(RTLD_DEFAULT, RASTEL_SHOW_MESSAGE_SYMBOL)) {
        reinterpret_cast<RastelShowMessageFunc>(sym)(caption.c_str(), text.c_str());
        return;
    }
    writeToStandardError(caption, text);
}

std::string invalidSizeText(long long expected, long long found)
{
    // 96 bytes hold the fixed text and two signed 64-bit numbers with room to spare.
    char text[96];
    std::snprintf(text, sizeof text, "Invalid structure size.  Expected: %lld.  Found: %lld.", expected, found);
    return text;
}

} // namespace rastel
