#pragma once
// What the user sees of a font, independent of which font the machine resolves it to.
#include <QFont>

namespace testsupport {
// True when narrow and wide characters, digits, punctuation and spaces all take one advance width,
// as columns of text need. Fontconfig does not flag every such font as fixed pitch, so this
// measures instead of asking.
bool everyCharacterOneWidth(const QFont& font);
}
