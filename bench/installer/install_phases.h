#pragma once

// Where the time of one silent install went, read from the logs it left: the
// installer's start up to the passed free disk space check (the count of
// what the run needs included), from there to the first back end's first
// log line, and from there to the installer's last line. The whole run's
// time hides which of them a change cut; these tell it.

#include "bench/support/alternating_pairs.h"

#include <QString>

#include <optional>
#include <vector>

namespace ZolvaInstaller::Bench {

struct InstallPhases {
    double untilCheckPassed = 0;    // seconds
    double untilFirstBackEnd = 0;   // seconds after the check passed
    double untilEnd = 0;            // seconds after the first back end started
};

// The phases of the run whose main log and log folder these are; nothing
// when one of the lines they start or end at is missing.
std::optional<InstallPhases> ReadInstallPhases(const QString& mainLog, const QString& logFolder);

// Collects the phases of several runs and prints their spreads.
class InstallPhaseSpreads {
public:
    void Add(const std::optional<InstallPhases>& phases);
    // One line per phase, min/median/max in milliseconds, under `label`.
    void Print(const char* label) const;

private:
    std::vector<double> untilCheckPassed;
    std::vector<double> untilFirstBackEnd;
    std::vector<double> untilEnd;
    int missing = 0;
};

}  // namespace ZolvaInstaller::Bench
