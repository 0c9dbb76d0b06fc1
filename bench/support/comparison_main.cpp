/*
 * Supplies the main program of the comparing benchmarks. Pairs register themselves during static
 * initialisation; main then runs the benchmarks through a reporter that remembers their times and
 * prints a ratio for each pair that has both. Scratch files made along the way are kept by name
 * and deleted at exit.
 */
#include "bench/support/comparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

namespace ZolvaInstaller::Bench {

std::vector<Comparison>& Comparisons()
{
    // A function-local static exists from the first call on, so registrars in other source files
    // can add to it before main, whatever the initialisation order.
    static std::vector<Comparison> comparisons;
    return comparisons;
}

int RunCommand(const std::string& command)
{
    return std::system(command.c_str());
}

namespace {

struct ScratchFiles {
    std::map<std::string, std::string> paths;
    // Runs with the destruction of statics at normal exit.
    ~ScratchFiles()
    {
        for (const auto& [name, path] : paths) {
            std::remove(path.c_str());
        }
    }
};

ScratchFiles& Scratch()
{
    static ScratchFiles files;
    return files;
}

// Collects each benchmark's real time per iteration while printing as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as the mean of repeated runs are passed over; with repetitions the
            // last one's time stays.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The function name lacks suffixes such as "/iterations:3", so it matches the
                // plain names given to ZOLVA_COMPARE. The time is in the benchmark's own unit, so
                // both sides of a pair need the same unit.
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

const std::string& ScratchFile(const std::string& name, long long size)
{
    // The name alone is the key, so one name has to go with one size. Map entries do not move,
    // which keeps returned references valid.
    auto& paths = Scratch().paths;
    const auto found = paths.find(name);
    if (found != paths.end()) {
        return found->second;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The fixed seed gives the same bytes in every run.
    std::mt19937_64 random(42);
    std::vector<unsigned long long> block(1 << 17);
    for (long long written = 0; written < size;) {
        for (auto& word : block) {
            word = random();
        }
        // The block holds 1 MiB, so 1.5 MiB is written as 1 MiB and then 0.5 MiB.
        const long long chunk = std::min<long long>(size - written, block.size() * sizeof(block[0]));
        out.write(reinterpret_cast<const char*>(block.data()), chunk);
        written += chunk;
    }
    return paths.emplace(name, path).first->second;
}

}  // namespace ZolvaInstaller::Bench

int main(int argc, char** argv)
{
    using namespace ZolvaInstaller::Bench;
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Comparison& comparison : Comparisons()) {
        const auto ours = reporter.times.find(comparison.ours);
        const auto reference = reporter.times.find(comparison.reference);
        // A benchmark left out by a filter has no time, so its pair is skipped.
        if (ours == reporter.times.end() || reference == reporter.times.end() || reference->second <= 0) {
            continue;
        }
        const double ratio = ours->second / reference->second;
        std::printf("ratio %s / %s = %.3f", comparison.ours.c_str(), comparison.reference.c_str(), ratio);
        if (comparison.goal > 0) {
            std::printf(" (goal <= %.2f: %s)", comparison.goal, ratio <= comparison.goal ? "met" : "NOT met");
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    // A missed goal shows in the printed text only; the exit status stays 0.
    return 0;
}
