/*
 * Splits a silent install into three consecutive durations and gathers them over several runs.
 * Three marker lines come from the installer's main log, the fourth point from the earliest back
 * end log; differences between neighbours give the phases. A run lacking one of these points is
 * only counted as missing, so the printed spreads rest on complete runs.
 */
#include "bench/installer/install_phases.h"

#include "bench/installer/log_times.h"

#include <QDir>

#include <cstdio>

namespace ZolvaInstaller::Bench {

// Launch at 10.0, check passed at 12.5, first back end at 13.0 and end at 20.0 give 2.5, 0.5 and
// 7.0, which add up to the logged span.
std::optional<InstallPhases> ReadInstallPhases(const QString& mainLog, const QString& logFolder)
{
    const QStringList lines = LinesOf(mainLog);
    const std::optional<double> launched = FirstWith(lines, ">>> THE INSTALLER IS LAUNCHED <<<");
    const std::optional<double> passed = FirstWith(lines, "PreRequisite for free disk space passed");
    const std::optional<double> ended = FirstWith(lines, ">>> THE INSTALLER FINISHED WITH CODE");
    // The back ends' logs lie beside the installer's, one per start.
    std::optional<double> firstBackEnd;
    // The listing is sorted by name, not by start, so the earliest time has to be searched for.
    for (const QString& name : QDir(logFolder).entryList({"stk.*.log"}, QDir::Files)) {
        const QStringList backEnd = LinesOf(QDir(logFolder).filePath(name));
        // An unreadable log has no lines, and first() needs at least one.
        const std::optional<double> started = backEnd.isEmpty() ? std::nullopt : TimeOf(backEnd.first());
        if (started && (!firstBackEnd || *started < *firstBackEnd)) {
            firstBackEnd = started;
        }
    }
    if (!launched || !passed || !ended || !firstBackEnd) {
        return std::nullopt;
    }
    return InstallPhases{*passed - *launched, *firstBackEnd - *passed, *ended - *firstBackEnd};
}

void InstallPhaseSpreads::Add(const std::optional<InstallPhases>& phases)
{
    if (!phases) {
        ++missing;
        return;
    }
    // The three lists grow together, so Print can take the size of one as the number of runs.
    untilCheckPassed.push_back(phases->untilCheckPassed * 1000);
    untilFirstBackEnd.push_back(phases->untilFirstBackEnd * 1000);
    untilEnd.push_back(phases->untilEnd * 1000);
}

void InstallPhaseSpreads::Print(const char* label) const
{
    // The temporary byte array lives until the end of the full printf statement, so its pointer
    // stays valid for the call.
    std::printf("%s: phases of %zu of our runs (ms, min/median/max)%s\n", label, untilCheckPassed.size(),
                missing > 0 ? QString(", %1 without the lines that tell them").arg(missing).toUtf8().constData()
                            : "");
    const struct {
        const char* name;
        const std::vector<double>& values;
    } rows[] = {{"start -> space check passed", untilCheckPassed},
                {"check passed -> first back end", untilFirstBackEnd},
                {"first back end -> end", untilEnd}};
    for (const auto& row : rows) {
        const Spread spread = SpreadOf(row.values);
        std::printf("  %-31s %.0f / %.0f / %.0f\n", row.name, spread.min, spread.median, spread.max);
    }
}

}  // namespace ZolvaInstaller::Bench
