#pragma once
// What the per-object checks of the integrity check fill: the report lines, each carrying the
// object it concerns, and the checker record with the facts found on the way.
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

class TQMovable;

struct TReportLine {
    std::string text;
    TQMovable* object = nullptr;
};
using TCheckReport = std::vector<TReportLine>;

// An entity's "target" or "targetname" value; the entity is either edition's own.
struct TNamedEntity {
    std::string value;
    TQMovable* entity = nullptr;
};

class TIntegrityChecker {
public:
    // The texture names are not owned; the report receives the lines of every check.
    TIntegrityChecker(const std::vector<std::string>& knownTextures, TCheckReport& report)
        : knownTextures_(knownTextures), report_(report)
    {
    }

    // Texture names compare without regard to case.
    bool KnownTexture(const std::string& name) const;
    void Report(const std::string& text, TQMovable* object) { report_.push_back({text, object}); }
    TCheckReport& ReportLines() { return report_; }

    bool playerStartFound = false;
    bool intermissionFound = false;
    bool goldKeyFound = false;
    bool needsGoldKeyFound = false;
    bool silverKeyFound = false;
    bool needsSilverKeyFound = false;
    bool levelExitFound = false;
    TQMovable* goldKey = nullptr;
    TQMovable* silverKey = nullptr;
    TQMovable* needsGoldKey = nullptr;
    TQMovable* needsSilverKey = nullptr;
    std::vector<TNamedEntity> targets;
    std::vector<TNamedEntity> targetNames;

private:
    const std::vector<std::string>& knownTextures_;
    TCheckReport& report_;
};

// What the whole level lacks once every object has been checked: the "target" and "targetname"
// values without a partner, the missing player start, exit and intermission, the unpaired keys;
// "no errors found" when the report is still empty.
void ReportLevelFindings(TIntegrityChecker& checker);

} // namespace vantor
