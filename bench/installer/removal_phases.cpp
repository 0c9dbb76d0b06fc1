/*
 * Splits the measured time of a silent removal into seven phases and gathers them over several
 * runs. Each back end log is reduced to a span, the spans are put in order of start, and the
 * phases are the pieces within, between and around them, with the main log and the self-removing
 * copy's log giving the outer points. What the logs do not cover is the remainder, so the phases
 * of one run add up to its measured time.
 */
#include "bench/installer/removal_phases.h"

#include "bench/installer/log_times.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ZolvaInstaller::Bench {

namespace {

// first and last are times of day, fileRemovals is a duration; all are in seconds.
struct BackEndSpan {
    double first = 0;
    double last = 0;
    double fileRemovals = 0;
};

// Each back end's span, in the order they ran; their logs lie beside the
// installer's, one per start.
std::vector<BackEndSpan> BackEndSpans(const QString& logFolder)
{
    std::vector<BackEndSpan> spans;
    for (const QString& name : QDir(logFolder).entryList({"stk.*.log"}, QDir::Files)) {
        const QStringList lines = LinesOf(QDir(logFolder).filePath(name));
        const std::optional<double> first = lines.isEmpty() ? std::nullopt : TimeOf(lines.first());
        const std::optional<double> last = LastTime(lines);
        // A log left out here has no phase of its own; its time falls into the gap around it.
        if (!first || !last) {
            continue;
        }
        // The removal lanes write in parallel: their first and last lines
        // bound the removals, whatever their order in the file.
        double fromRemoval = 0;
        double toRemoval = 0;
        bool anyRemoval = false;
        for (const QString& line : lines) {
            if (!line.contains("<RemoveFile>: file '")) {
                continue;
            }
            if (const std::optional<double> at = TimeOf(line)) {
                // The first removal sets both bounds, since 0 would win every min. Removals at
                // 5.0, 7.5 and 6.0 give 2.5; one or none gives 0.
                fromRemoval = anyRemoval ? std::min(fromRemoval, *at) : *at;
                toRemoval = anyRemoval ? std::max(toRemoval, *at) : *at;
                anyRemoval = true;
            }
        }
        spans.push_back({*first, *last, toRemoval - fromRemoval});
    }
    // The caller's gaps between neighbours need the order of start, while the listing is sorted by
    // name.
    std::sort(spans.begin(), spans.end(), [](const BackEndSpan& a, const BackEndSpan& b) { return a.first < b.first; });
    return spans;
}

}  // namespace

std::optional<RemovalPhases> ReadRemovalPhases(double seconds, const QString& mainLog, const QString& selfRemovalLog,
                                               const QString& logFolder)
{
    const QStringList lines = LinesOf(mainLog);
    const std::optional<double> launched = FirstWith(lines, ">>> THE INSTALLER IS LAUNCHED <<<");
    const std::optional<double> ended = LastWith(lines, ">>> THE INSTALLER FINISHED WITH CODE");
    const std::vector<BackEndSpan> spans = BackEndSpans(logFolder);
    // Without a copy its end equals the installer's, which makes selfRemoval 0. When a copy's log
    // is named but lacks the closing line, the whole run is dropped.
    std::optional<double> copyEnded = ended;
    if (!selfRemovalLog.isEmpty()) {
        copyEnded = LastWith(LinesOf(selfRemovalLog), ">>> THE INSTALLER FINISHED WITH CODE");
    }
    // front() and back() below need at least one span.
    if (!launched || !ended || !copyEnded || spans.empty()) {
        return std::nullopt;
    }
    RemovalPhases phases;
    phases.untilFirstBackEnd = spans.front().first - *launched;
    for (size_t index = 0; index < spans.size(); ++index) {
        phases.fileRemovals += spans[index].fileRemovals;
        phases.backEndWork += spans[index].last - spans[index].first - spans[index].fileRemovals;
        if (index > 0) {
            phases.betweenBackEnds += spans[index].first - spans[index - 1].last;
        }
    }
    phases.afterLastBackEnd = *ended - spans.back().last;
    phases.selfRemoval = *copyEnded - *ended;
    // Launch at 10, a back end from 11 to 15 with 3 of removals, end at 16, copy's end at 18 and
    // 8.5 measured give 1 + 1 + 3 + 0 + 1 + 2 + 0.5 = 8.5.
    phases.outsideLogs = seconds - (*copyEnded - *launched);
    return phases;
}

void RemovalPhaseSpreads::Add(const std::optional<RemovalPhases>& phases)
{
    if (phases) {
        runs.push_back(*phases);
    } else {
        ++missing;
    }
}

void RemovalPhaseSpreads::Print(const char* label) const
{
    std::printf("%s: phases of %zu of our runs (ms, min/median/max)%s\n", label, runs.size(),
                missing > 0 ? QString(", %1 without the lines that tell them").arg(missing).toUtf8().constData()
                            : "");
    // Pointers to members let one loop collect any phase from the stored runs; a new phase needs a
    // row here to be printed.
    const std::pair<const char*, double RemovalPhases::*> rows[] = {
        {"start -> first back end", &RemovalPhases::untilFirstBackEnd},
        {"back ends' own work", &RemovalPhases::backEndWork},
        {"their file removals", &RemovalPhases::fileRemovals},
        {"between back ends", &RemovalPhases::betweenBackEnds},
        {"last back end -> installer's end", &RemovalPhases::afterLastBackEnd},
        {"self-removing copy", &RemovalPhases::selfRemoval},
        {"outside the logs", &RemovalPhases::outsideLogs}};
    for (const auto& [name, member] : rows) {
        std::vector<double> values;
        for (const RemovalPhases& run : runs) {
            // Runs are stored in seconds and become milliseconds only here.
            values.push_back(run.*member * 1000);
        }
        const Spread spread = SpreadOf(values);
        std::printf("  %-33s %.0f / %.0f / %.0f\n", name, spread.min, spread.median, spread.max);
    }
}

}  // namespace ZolvaInstaller::Bench
