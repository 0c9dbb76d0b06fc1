#pragma once

// Where the time of one silent removal went, read from the logs it left: the
// installer's start up to the first back end, the back ends' own work (their
// file removals apart), the removals of the files, the hand-overs from one
// back end to the next (the installer's part and the next one's start up to
// its first line), the installer's clean-up after the last one, the
// self-removing copy's run after the installer's end, and what no log line
// covers (process start and exit, the wait for the copy's closing line).

#include "bench/support/alternating_pairs.h"

#include <QString>

#include <optional>
#include <vector>

namespace ZolvaInstaller::Bench {

struct RemovalPhases {
    // All in seconds.
    double untilFirstBackEnd = 0;
    double backEndWork = 0;       // first to last line of each back end, its file removals apart
    double fileRemovals = 0;      // first to last removed file of each back end
    double betweenBackEnds = 0;   // one back end's last line to the next one's first
    double afterLastBackEnd = 0;  // to the installer's closing line
    double selfRemoval = 0;       // from there to the copy's closing line; 0 without a copy
    double outsideLogs = 0;       // the timed run less the logged span
};

// The phases of the run timed at `seconds` whose main log, self-removal log
// (empty without one) and log folder these are; nothing when a line they
// start or end at is missing.
std::optional<RemovalPhases> ReadRemovalPhases(double seconds, const QString& mainLog, const QString& selfRemovalLog,
                                               const QString& logFolder);

// Collects the phases of several runs and prints their spreads.
class RemovalPhaseSpreads {
public:
    void Add(const std::optional<RemovalPhases>& phases);
    // One line per phase, min/median/max in milliseconds, under `label`.
    void Print(const char* label) const;

private:
    std::vector<RemovalPhases> runs;
    int missing = 0;
};

}  // namespace ZolvaInstaller::Bench
