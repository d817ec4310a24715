/*
 * Walks the [Net] keys url0, url1, ... of a profile file until the first empty value, splitting
 * each value at its first "|" into caption and target.
 */
#include "level-editor/common/vcore/internetlinks.h"

#include "platform/core/profile.h"

#include <system_error>

namespace vantor {

std::vector<TInternetLink> ReadInternetLinks(const std::filesystem::path& iniFile, bool* anyValue)
{
    std::vector<TInternetLink> links;
    bool any = false;
    std::error_code ec;
    // With an error_code this reports false instead of throwing, so an unreadable path counts as
    // no file.
    if (std::filesystem::is_regular_file(iniFile, ec)) {
        plat::ProfileFile ini(iniFile);
        for (int i = 0;; ++i) {
            std::string value = ini.readString("Net", "url" + std::to_string(i), "");
            if (value.empty())
                break;
            any = true;
            std::size_t bar = value.find('|');
            if (bar != std::string::npos)
                links.push_back({value.substr(0, bar), value.substr(bar + 1)});
        }
    }
    if (anyValue)
        *anyValue = any;
    return links;
}

} // namespace vantor
