#pragma once
// The real map compiler (ericw-tools' qbsp beside the checkout, ../shared/peers/map-compiler) as
// the judge of an exported map source: it runs on a copy of the map in a temporary folder, under
// a time limit, and its figures are read from what it prints.
//   SUITE_NEED_QBSP();
//   auto run = testsupport::runQbsp(exported, testsupport::QbspGame::Quake);
//   EXPECT_TRUE(run.ok()) << run.output;
//   EXPECT_EQ(run.uniquePlanes, 146);
#include "testsupport/testsupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

enum class QbspGame { Quake, Quake2, Hexen2 };

struct QbspRun {
    bool started = false;  // qbsp was found and ran
    bool timedOut = false; // stopped at the time limit
    int exitCode = -1;
    std::string output;    // what it printed (stdout and stderr), without its progress bars
    int uniquePlanes = -1; // "N unique planes"
    int brushes = -1;      // "N brushes" (after the map is read)
    int entities = -1;     // "N entities"
    bool leaked = false;   // the level is not sealed
    // Lines that stop or spoil the build: errors, "Line is incomplete", "Brush with duplicate plane".
    std::vector<std::string> errors;
    bool lineIncomplete = false;
    bool duplicatePlane = false;
    // Finished with exit code 0, in time and without an error line.
    bool ok() const { return started && !timedOut && exitCode == 0 && errors.empty(); }
};

// Where the compiler lies; whether it is there and runs.
std::filesystem::path qbspPath();
bool haveQbsp();

// Compiles a copy of `map` (-notex, plus -q2bsp or -hexen2) in a fresh temporary folder, which
// is removed afterwards; a run longer than `timeLimitSeconds` is killed and fails the test.
QbspRun runQbsp(const std::filesystem::path& map, QbspGame game = QbspGame::Quake, int timeLimitSeconds = 60);
// The same for map source held as text.
QbspRun runQbspOnText(const std::string& mapText, QbspGame game = QbspGame::Quake, int timeLimitSeconds = 60);

} // namespace testsupport

// Ends the current test when qbsp is missing: a failure in CI, a skip with a message elsewhere.
#define SUITE_NEED_QBSP() SUITE_NEED_READER(::testsupport::haveQbsp(), "qbsp (" + ::testsupport::qbspPath().string() + ")")
