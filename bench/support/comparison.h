#pragma once

// Benchmarks that compare our code with a reference (a tool or library doing
// the same work in the same run). Register pairs with ZOLVA_COMPARE; the main
// of bench/support prints each pair's time ratio (ours / reference) after
// the run, so a goal such as "at most 1.1" can be read off directly.

#include <string>
#include <vector>

namespace ZolvaInstaller::Bench {

struct Comparison {
    std::string ours;
    std::string reference;
    double goal;  // the ratio we aim to stay under; 0 for none
};

std::vector<Comparison>& Comparisons();

struct ComparisonRegistrar {
    ComparisonRegistrar(const char* ours, const char* reference, double goal)
    {
        Comparisons().push_back({ours, reference, goal});
    }
};

// Runs a shell command and returns its exit status (for reference tools).
int RunCommand(const std::string& command);

// A file of `size` bytes of pseudo-random content in the temporary folder,
// created on first use and removed at exit.
const std::string& ScratchFile(const std::string& name, long long size);

}  // namespace ZolvaInstaller::Bench

#define ZOLVA_COMPARE_CONCAT2(a, b) a##b
#define ZOLVA_COMPARE_CONCAT(a, b) ZOLVA_COMPARE_CONCAT2(a, b)
#define ZOLVA_COMPARE(ours, reference, goal)                                                        \
    static ::ZolvaInstaller::Bench::ComparisonRegistrar ZOLVA_COMPARE_CONCAT(zolvaComparison, __LINE__)( \
        ours, reference, goal)
