/*
 * Counts faces per texture into overview rows, matching a caption exactly or without regard to
 * case; each count is kept as decimal text.
 */
#include "level-editor/common/vcore/textureuse.h"

#include "level-editor/common/vcore/numbers.h"
#include "platform/core/strings.h"

#include <cstdint>

namespace vantor {

void CountTextureUse(TTextureUsageList& list, const std::string& texture, bool ignoreCase)
{
    for (TTextureUsageItem& item : list) {
        bool same = ignoreCase ? plat::sameText(item.caption, texture) : item.caption == texture;
        if (same) {
            // A count that does not parse restarts from 0, so "7" becomes "8" and "" becomes "1".
            item.count = std::to_string(static_cast<std::int64_t>(StrToIntDef(item.count, 0)) + 1);
            return;
        }
    }
    list.push_back({texture, "<n/a>", "1"});
}

} // namespace vantor
