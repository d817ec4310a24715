#pragma once
// The links of the "&Internet" menu, read from "internet.ini" beside the program.
#include <filesystem>
#include <string>
#include <vector>

namespace vantor {

struct TInternetLink {
    std::string caption;
    std::string target;
};

// The links of a links file in order: [Net] "url0", "url1", ... up to the first missing or
// empty value; a value without "|" is no link. `anyValue` tells whether any value was read
// (the menu shows only then). A missing file has no links.
std::vector<TInternetLink> ReadInternetLinks(const std::filesystem::path& iniFile, bool* anyValue = nullptr);

} // namespace vantor
