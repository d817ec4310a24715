#pragma once
// The texture overview of a level: how many faces use each texture.
#include <string>
#include <vector>

namespace vantor {

// The texture overview: one row per texture, its caption and the two further columns
// (size, then the number of faces that use it).
struct TTextureUsageItem {
    std::string caption;
    std::string size;
    std::string count;
};
using TTextureUsageList = std::vector<TTextureUsageItem>;
// Adds one face that uses `texture`: the first row whose caption equals it (without regard to
// case when `ignoreCase`) counts one more; otherwise a new row "<n/a>", "1".
void CountTextureUse(TTextureUsageList& list, const std::string& texture, bool ignoreCase);

} // namespace vantor
