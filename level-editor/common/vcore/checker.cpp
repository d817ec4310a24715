/*
 * Checks an integrity checker's collected facts once every object has been looked at. The
 * per-object checks fill the checker's flags, key pointers and the "target" and "targetname"
 * lists. ReportLevelFindings then reads those and appends level-wide lines through Report.
 */
#include "level-editor/common/vcore/checker.h"

#include "platform/core/strings.h"

namespace vantor {

bool TIntegrityChecker::KnownTexture(const std::string& name) const
{
    // A linear scan of the texture list, using plat::sameText for each comparison.
    for (const std::string& t : knownTextures_)
        if (plat::sameText(t, name))
            return true;
    return false;
}

namespace {

bool listed(const std::vector<TNamedEntity>& list, const std::string& value)
{
    for (const TNamedEntity& e : list)
        if (plat::sameText(e.value, value))
            return true;
    return false;
}

} // namespace

void ReportLevelFindings(TIntegrityChecker& checker)
{
    // Each list is matched against the other on every entry, so a repeated unmatched value gets
    // one line per entity that carries it. A pointer to that entity goes with the line.
    for (const TNamedEntity& t : checker.targets)
        if (!listed(checker.targetNames, t.value))
            checker.Report("\"target\" found with no \"targetname\": " + t.value, t.entity);
    for (const TNamedEntity& t : checker.targetNames)
        if (!listed(checker.targets, t.value))
            checker.Report("\"targetname\" found with no \"target\": " + t.value, t.entity);

    // Lines that concern the whole level carry a null object.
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

    // This test must stay last, because it also sees the lines the per-object checks reported
    // before this call.
    if (checker.ReportLines().empty())
        checker.Report("no errors found", nullptr);
}

} // namespace vantor
