#pragma once
// The integrity check's record for this edition: the common facts and report, and which
// classes need brushes.
#include "level-editor/common/vcore/checker.h"

#include <string>
#include <vector>

namespace vantor1 {

class TQEntity;
class TQGroup;
class TQMap;
class TTemplateSource;

class TIntegrityChecker : public vantor::TIntegrityChecker {
public:
    // `templates` answers whether a class needs brushes (none: no class does).
    TIntegrityChecker(const std::vector<std::string>& knownTextures, vantor::TCheckReport& report,
                      const TTemplateSource* templates)
        : vantor::TIntegrityChecker(knownTextures, report), templates_(templates)
    {
    }

    bool NeedsBrushes(const std::string& className) const;

private:
    const TTemplateSource* templates_;
};

void CheckEntity(TQEntity& entity, TIntegrityChecker& checker, bool visibleOnly);
void CheckGroup(TQGroup& group, TIntegrityChecker& checker, bool visibleOnly);
// The whole level: every entity and top-level group, then the unmatched links, the missing
// player start, exit and intermission, the unpaired keys; "no errors found" when all is well.
void CheckMap(TQMap& map, TIntegrityChecker& checker, bool visibleOnly);

} // namespace vantor1
