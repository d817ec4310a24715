/*
 * Reads the Net section of a profile file into caption and target pairs and falls back to two
 * built-in entries when nothing parses. Command ids in a fixed range map in order onto those
 * entries.
 */
#include "wal-pak-tool/core/links.h"

#include "platform/core/profile.h"

namespace pemrose {

bool parseLinkValue(const std::string& value, LinkItem& item)
{
    // Splits on bars, skips empty fields and stops at two: "Docs||x|y" gives caption Docs and
    // target x, and "a|b" takes b from the text left at the end.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : value) {
        if (c == '|') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
            if (parts.size() == 2)
                break;
        } else {
            cur += c;
        }
    }
    if (parts.size() < 2 && !cur.empty())
        parts.push_back(cur);
    if (parts.size() < 2)
        return false;
    item.caption = parts[0];
    item.target = parts[1];
    return true;
}

std::vector<LinkItem> builtInLinks()
{
    return {{"Thimbrel WebSite", "https://www.thimbrel.example/"},
            {"Corbane WebSite", "https://www.corbane.example/"}};
}

std::vector<LinkItem> readLinks(const std::filesystem::path& iniFile)
{
    std::vector<LinkItem> links;
    if (std::filesystem::exists(iniFile)) {
        plat::ProfileFile ini(iniFile);
        // A key named .Error. ends the scan; .Error. is also the read default, so a value that
        // cannot be read fails to parse and is skipped.
        for (const std::string& key : ini.keys("Net")) {
            if (key == ".Error.")
                break;
            LinkItem item;
            if (parseLinkValue(ini.readString("Net", key, ".Error."), item))
                links.push_back(item);
        }
    }
    // The built-in entries appear only when the file is missing or none of its values parsed.
    if (links.empty())
        links = builtInLinks();
    return links;
}

const LinkItem* linkForCommand(const std::vector<LinkItem>& links, int id)
{
    if (id < kFirstLinkId || id > kLastLinkId)
        return nullptr;
    // Ids map in order: kFirstLinkId+1 gives the second link, and ids beyond the list give null.
    std::size_t index = std::size_t(id - kFirstLinkId);
    return index < links.size() ? &links[index] : nullptr;
}

} // namespace pemrose
