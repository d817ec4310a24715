#include "level-editor/gui/core_integrity.h"

#include "level-editor/core/map.h"

#include "platform/core/strings.h"

namespace vantor {

namespace {

bool listed(const std::vector<TNamedEntity>& list, const std::string& value)
{
    for (const TNamedEntity& e : list)
        if (plat::sameText(e.value, value))
            return true;
    return false;
}

} // namespace

void CheckIntegrity(TQMap& map, TIntegrityChecker& checker, bool visibleOnly)
{
    TCheckReport& report = checker.ReportLines();
    report.clear();
    for (int i = 0; i < map.EntityCount(); ++i)
        map.GetEntity(i)->Check(report, checker, visibleOnly);
    for (int i = 0; i < map.GroupCount(); ++i)
        map.GetGroup(i)->Check(report, checker, visibleOnly);

    for (const TNamedEntity& t : checker.targets)
        if (!listed(checker.targetNames, t.value))
            checker.Report("\"target\" found with no \"targetname\": " + t.value, t.entity);
    for (const TNamedEntity& t : checker.targetNames)
        if (!listed(checker.targets, t.value))
            checker.Report("\"targetname\" found with no \"target\": " + t.value, t.entity);

    if (!checker.playerStartFound)
        checker.Report("no \"info_player_start\" entity found", nullptr);
    if (!checker.levelExitFound)
        checker.Report("no \"trigger_changelevel\" entity found (exits map)", nullptr);
    if (!checker.intermissionFound)
        checker.Report("no \"info_intermission\" entity found", nullptr);

    if (checker.goldKeyFound && !checker.needsGoldKeyFound)
        checker.Report("gold key found, not needed", checker.goldKey);
    if (checker.silverKeyFound && !checker.needsSilverKeyFound)
        checker.Report("silver key found, not needed", checker.silverKey);
    if (checker.needsGoldKeyFound && !checker.goldKeyFound)
        checker.Report("entity needing gold key found, gold key not found", checker.needsGoldKey);
    if (checker.needsSilverKeyFound && !checker.silverKeyFound)
        checker.Report("entity needing silver key found, silver key not found", checker.needsSilverKey);

    if (report.empty())
        checker.Report("no errors found", nullptr);
}

} // namespace vantor
