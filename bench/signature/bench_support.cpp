/*
 * Support for timing external programs: private scratch folders, reproducible input files, child
 * processes run with their output discarded, and a printed verdict on two timings. RunOrDie is
 * built on RunTimed and turns a nonzero result into an exception, for steps whose duration does
 * not matter. Failures to create a folder or start a preparation step also surface as exceptions,
 * while RunTimed itself reports through its return value.
 */
#include "bench/signature/bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace SignatureBench {

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the real
    // folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zolva-signature-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void WriteDataFile(const std::string& path, uint64_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The fixed seed gives the same bytes on every run.
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(1 << 17);
    for (uint64_t written = 0; written < size;) {
        for (auto& word : block) {
            word = random();
        }
        // A block is 1 MiB, and the last one is cut to fit: 1,500,000 bytes are written as
        // 1,048,576 and then 451,424.
        const uint64_t part = std::min<uint64_t>(size - written, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(part));
        written += part;
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Returns -1 when the program cannot be spawned, leaving seconds untouched, or when a signal ended
// it. The time includes process start-up.
int RunTimed(const std::vector<std::string>& arguments, double& seconds)
{
    std::vector<char*> argv;
    // The pointers borrow from the caller's strings, which outlive the child's start; the list
    // must end with a null.
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RunOrDie(const std::vector<std::string>& arguments)
{
    double ignored = 0;
    if (RunTimed(arguments, ignored) != 0) {
        std::string line;
        for (const auto& argument : arguments) {
            line += argument + " ";
        }
        throw std::runtime_error("failed: " + line);
    }
}

void PrintRatio(const char* what, double ours, double reference, double goal)
{
    const double ratio = ours / reference;
    std::printf("%s: ours %.3f s, reference %.3f s, ratio %.3f (goal <= %.2f) %s\n", what, ours, reference, ratio,
                goal, ratio <= goal ? "OK" : "MISSED");
}

}  // namespace SignatureBench
