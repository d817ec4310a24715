#pragma once
// The level-wide integrity check: every object's own checks, then the unmatched trigger links,
// the missing player start, exit and intermission point, and unmatched keys.
#include "level-editor/common/vcore/checker.h"

namespace vantor {

class TQMap;

// Clears the checker's report and fills it; "no errors found" when nothing was found.
void CheckIntegrity(TQMap& map, TIntegrityChecker& checker, bool visibleOnly);

} // namespace vantor
