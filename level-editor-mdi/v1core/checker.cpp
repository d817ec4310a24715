/*
 * Walks a level's entities and nested groups. Each brush checks its own textures, problems with
 * single objects are reported, and the shared checker notes which special classes, key-locked
 * objects and target links were seen. CheckMap empties the report lines, visits top-level entities
 * and then groups (CheckGroup recurses depth-first), and leaves the level-wide findings from those
 * notes to ReportLevelFindings.
 */
#include "level-editor-mdi/v1core/checker.h"

#include "level-editor-mdi/v1core/map.h"
#include "platform/core/strings.h"

#include "level-editor-mdi/v1core/model.h"

#include "level-editor/common/vcore/helpers.h"

namespace vantor1 {

bool TIntegrityChecker::NeedsBrushes(const std::string& className) const
{
    // Without a template source no class needs brushes, so any non-world entity that has brushes
    // is reported.
    return templates_ && templates_->NeedsBrushes(className);
}

void CheckEntity(TQEntity& entity, TIntegrityChecker& checker, bool visibleOnly)
{
    const std::int32_t flags = entity.SpawnFlags();
    for (TQBrush* b : entity.Brushes())
        b->CheckTextures(checker, visibleOnly);
    // Brush textures are checked before this test, with visibleOnly passed to each brush. A hidden
    // entity then adds no facts, so its keys, starts and links count as absent.
    if (visibleOnly && !entity.Visible())
        return;
    const std::string cls = entity.ClassName();
    if (!entity.IsWorldspawn()) {
        const std::string k = vantor::QuoteStr(cls);
        const bool needs = checker.NeedsBrushes(cls);
        const bool has = entity.Brushes().Count() > 0;
        if (needs && !has)
            checker.Report("entity " + k + " requires at least one brush", &entity);
        else if (!needs && has)
            checker.Report("entity " + k + " cannot have brushes", &entity);
    } else {
        const TVec3 o = entity.Origin();
        if (o.x != 0 || o.y != 0 || o.z != 0)
            checker.Report("worldspawn entity must have an origin of <0,0,0>", &entity);
    }
    bool button = false;
    if (cls == "info_player_start")
        checker.playerStartFound = true;
    else if (cls == "info_intermission")
        checker.intermissionFound = true;
    else if (cls == "item_key1") {
        checker.silverKeyFound = true;
        checker.silverKey = &entity;
    } else if (cls == "item_key2") {
        checker.goldKeyFound = true;
        checker.goldKey = &entity;
    } else if (cls == "trigger_changelevel")
        checker.levelExitFound = true;
    else if (cls == "func_button")
        button = true;
    if (entity.Brushes().AllNegative())
        checker.Report("entity contains all negative brushes", &entity);
    // Spawnflag bits 8 and 16 mark an entity that needs the gold or silver key; a later such
    // entity replaces the one kept.
    if (flags & 8) {
        checker.needsGoldKeyFound = true;
        checker.needsGoldKey = &entity;
    }
    if (flags & 16) {
        checker.needsSilverKeyFound = true;
        checker.needsSilverKey = &entity;
    }
    bool hasTarget = false;
    for (int i = 0; i < entity.AttributeCount(); ++i) {
        const TQAttribute* a = entity.Attribute(i);
        // Empty values are skipped. Keys match in any letter case, while values are kept as
        // written for matching targets to target names.
        if (a->value.empty())
            continue;
        const std::string key = vantor::AnsiLowerCase(a->key);
        if (key == "target") {
            checker.targets.push_back({a->value, &entity});
            hasTarget = true;
        } else if (key == "targetname") {
            checker.targetNames.push_back({a->value, &entity});
        }
    }
    if (button && !hasTarget)
        checker.Report("func_button entity has missing \"target\"", &entity);
}

void CheckGroup(TQGroup& group, TIntegrityChecker& checker, bool visibleOnly)
{
    for (TQBrush* b : group.Brushes())
        b->CheckTextures(checker, visibleOnly);
    for (TQEntity* e : group.Entities())
        CheckEntity(*e, checker, visibleOnly);
    for (TQGroup* g : group.Groups())
        CheckGroup(*g, checker, visibleOnly);
    // Children are checked in any case; the group's own all-negative test is skipped only when the
    // group is hidden under visibleOnly.
    if (!(visibleOnly && !group.Visible()) && group.Brushes().AllNegative())
        checker.Report("group contains all negative brushes", &group);
}

void CheckMap(TQMap& map, TIntegrityChecker& checker, bool visibleOnly)
{
    // Emptied first so that a repeated check does not append to earlier lines.
    checker.ReportLines().clear();
    for (TQEntity* e : map.Entities())
        CheckEntity(*e, checker, visibleOnly);
    for (TQGroup* g : map.Groups())
        CheckGroup(*g, checker, visibleOnly);
    vantor::ReportLevelFindings(checker);
}

} // namespace vantor1
