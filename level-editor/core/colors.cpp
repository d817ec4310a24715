/*
 * One drawing-settings object for the whole editor, made on first use.
 */
#include "level-editor/core/colors.h"

namespace vantor {

TDrawSettings& DrawSettings()
{
    static TDrawSettings settings;
    return settings;
}

} // namespace vantor
