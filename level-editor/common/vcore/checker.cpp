#include "level-editor/common/vcore/checker.h"

#include "platform/core/strings.h"

namespace vantor {

bool TIntegrityChecker::KnownTexture(const std::string& name) const
{
    for (const std::string& t : knownTextures_)
        if (plat::sameText(t, name))
            return true;
    return false;
}

} // namespace vantor
