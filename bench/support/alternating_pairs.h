#pragma once

// Rounds of our code and a reference that alternate (ours first in odd
// rounds, the reference first in even ones), so that a machine whose load
// changes during the run weighs on both alike. Each round's ratio is
// ours / reference of that round; min, median and max of the times and of
// the ratios are printed together with the machine's load before and after.

#include <functional>
#include <string>
#include <vector>

namespace ZolvaInstaller::Bench {

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

struct PairedTimes {
    Spread ours;      // seconds
    Spread reference; // seconds
    Spread ratio;
};

// The number of rounds: ZOLVA_BENCH_PAIRS, else `fallback`.
int PairCount(int fallback = 9);

// Each callable does one round's work and returns the seconds it took (work
// that must not be timed, such as clearing the previous round's output, is
// left out of that figure). `goal` is the ratio aimed at (0: none).
PairedTimes RunAlternatingPairs(const std::string& label, int pairs, double goal, const std::function<double()>& ours,
                                const std::function<double()>& reference);

// Min, median and max of the values (all 0 for none).
Spread SpreadOf(std::vector<double> values);

// Seconds taken by `work`.
double Seconds(const std::function<void()>& work);

}  // namespace ZolvaInstaller::Bench
