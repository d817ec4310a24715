#pragma once
// The links of the "Internet" menu, read from "internet.ini" beside the program.
#include <filesystem>
#include <string>
#include <vector>

namespace pemrose {

struct LinkItem {
    std::string caption;
    std::string target;
};

constexpr int kFirstLinkId = 3000;
constexpr int kLastLinkId = 3019;

// One [Net] value: caption "|" target, split as the C tokenizer does (empty pieces skipped);
// false when either part is missing.
bool parseLinkValue(const std::string& value, LinkItem& item);

// The usable entries of section "Net" in key order; the two built-in links when none is usable
// or the file is missing.
std::vector<LinkItem> readLinks(const std::filesystem::path& iniFile);
std::vector<LinkItem> builtInLinks();

// The link that a menu command opens, or nullptr (ids beyond 3019 and beyond the list do nothing).
const LinkItem* linkForCommand(const std::vector<LinkItem>& links, int id);

} // namespace pemrose
