// The fixed cost of a back-end start: the real back end run with a command
// line it refuses once its log is open (start-up, translations, the log's
// first lines, the parser) against a minimal program linked with the same
// libraries (bench/stowkeeper/minimal_program.cpp), started the same way in
// alternating rounds (ZOLVA_BENCH_PAIRS rounds of 20 starts each, default 9).
#include "bench/support/alternating_pairs.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartsPerRound = 20;

// Seconds taken by `count` runs of `argv`, each waited for.
double TimeStarts(const std::vector<std::string>& arguments, int count)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start " + arguments.front());
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) {
            throw std::runtime_error(arguments.front() + " did not end with 3");
        }
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    return taken.count();
}

void BM_BackEndStart(benchmark::State& state)
{
    const std::filesystem::path logs = std::filesystem::temp_directory_path() / "zolva-bench-backend-start";
    for (auto _ : state) {
        std::filesystem::remove_all(logs);
        std::filesystem::create_directories(logs);
        const std::vector<std::string> backEnd{ZOLVA_STOWKEEPER_PROGRAM, "--action=install",
                                               "--log-dir=" + logs.string()};
        const std::vector<std::string> minimal{ZOLVA_MINIMAL_PROGRAM};
        const ZolvaInstaller::Bench::PairedTimes times = ZolvaInstaller::Bench::RunAlternatingPairs(
            "back-end start / minimal program with the same libraries", ZolvaInstaller::Bench::PairCount(), 3.0,
            [&] {
                const double seconds = TimeStarts(backEnd, kStartsPerRound);
                std::filesystem::remove_all(logs);
                std::filesystem::create_directories(logs);
                return seconds;
            },
            [&] { return TimeStarts(minimal, kStartsPerRound); });
        state.SetIterationTime(times.ours.median / kStartsPerRound);
        state.counters["minimal_ms"] = times.reference.median / kStartsPerRound * 1000;
        state.counters["ratio"] = times.ratio.median;
    }
    std::filesystem::remove_all(logs);
}

}  // namespace

BENCHMARK(BM_BackEndStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
