/*
 * Runs each entity's and group's own check into the checker's report, then adds the level-wide
 * findings.
 */
#include "level-editor/gui/core_integrity.h"

#include "level-editor/core/map.h"


namespace vantor {

void CheckIntegrity(TQMap& map, TIntegrityChecker& checker, bool visibleOnly)
{
    TCheckReport& report = checker.ReportLines();
    // Cleared first so lines from an earlier check do not remain.
    report.clear();
    for (int i = 0; i < map.EntityCount(); ++i)
        map.GetEntity(i)->Check(report, checker, visibleOnly);
    for (int i = 0; i < map.GroupCount(); ++i)
        map.GetGroup(i)->Check(report, checker, visibleOnly);

    ReportLevelFindings(checker);
}

} // namespace vantor
