/*
 * Keeps the one drawing-settings record, built with its defaults on the first call.
 */
#include "level-editor/common/vcore/drawsettings.h"

namespace vantor {

TDrawSettings& DrawSettings()
{
    static TDrawSettings settings;
    return settings;
}

} // namespace vantor
