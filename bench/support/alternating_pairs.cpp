/*
 * Times our code against a reference in alternating rounds and prints how they compare.
 * RunAlternatingPairs collects one time per side and one ratio per round, reduces each series with
 * SpreadOf, and sets the machine's load before and after beside the figures. The callables return
 * their own seconds, so they decide what is timed.
 */
#include "bench/support/alternating_pairs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace ZolvaInstaller::Bench {

namespace {

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return one + " (5 min " + five + ")";
}

}  // namespace

Spread SpreadOf(std::vector<double> values)
{
    // Sorting works on the by-value copy, so the caller's order is kept. For 4, 1, 3, 2 the median
    // is (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return {};
    }
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

int PairCount(int fallback)
{
    const char* value = std::getenv("ZOLVA_BENCH_PAIRS");
    const int count = value ? std::atoi(value) : fallback;
    // A value of 0, a negative one or text that atoi reads as 0 still gives one round.
    return std::max(1, count);
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

PairedTimes RunAlternatingPairs(const std::string& label, int pairs, double goal, const std::function<double()>& ours,
                                const std::function<double()>& reference)
{
    const std::string loadBefore = LoadAverage();
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    std::vector<double> ratios;
    for (int round = 0; round < pairs; ++round) {
        double a = 0;
        double b = 0;
        // Counting starts at 0, so ours goes first in the first round; with 9 rounds it leads 5
        // times.
        if (round % 2 == 0) {
            a = ours();
            b = reference();
        } else {
            b = reference();
            a = ours();
        }
        oursTimes.push_back(a);
        referenceTimes.push_back(b);
        // Dividing within the round cancels load that slows both sides: 2 s / 1 s and 4 s / 2 s
        // both give 2. A reference time of 0 gives ratio 0 instead of a division by zero.
        ratios.push_back(b > 0 ? a / b : 0);
    }
    const PairedTimes result{SpreadOf(oursTimes), SpreadOf(referenceTimes), SpreadOf(ratios)};
    std::printf("%s: %d alternating pairs, load %s -> %s\n", label.c_str(), pairs, loadBefore.c_str(),
                LoadAverage().c_str());
    std::printf("  ours      min/median/max %.3f / %.3f / %.3f s\n", result.ours.min, result.ours.median,
                result.ours.max);
    std::printf("  reference min/median/max %.3f / %.3f / %.3f s\n", result.reference.min, result.reference.median,
                result.reference.max);
    std::printf("  ratio     min/median/max %.3f / %.3f / %.3f", result.ratio.min, result.ratio.median,
                result.ratio.max);
    if (goal > 0) {
        std::printf(" (goal <= %.2f: %s)", goal, result.ratio.median <= goal ? "met" : "NOT met");
    }
    std::printf("\n");
    std::fflush(stdout);
    return result;
}

}  // namespace ZolvaInstaller::Bench
