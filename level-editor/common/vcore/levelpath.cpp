/*
 * Normalises a path lexically and keeps the shorter form only when the disk agrees: both spellings
 * missing, or both present and the same file.
 */
#include "level-editor/common/vcore/levelpath.h"

#include <filesystem>

namespace vantor {

std::string WithoutDotSteps(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path given(path);
    const fs::path normal = given.lexically_normal();
    if (normal == given || normal.empty() || normal == ".")
        return path;
    std::error_code ec;
    const bool givenThere = fs::exists(given, ec);
    const bool normalThere = fs::exists(normal, ec);
    // One spelling exists and the other does not, so they name different places.
    if (givenThere != normalThere)
        return path;
    if (givenThere && !fs::equivalent(given, normal, ec))
        return path;
    return normal.string();
}

} // namespace vantor
