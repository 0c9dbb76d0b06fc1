#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SignatureBench {

// A private folder under the system's temporary folder, removed with all it
// holds when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string Join(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Writes `size` bytes of pseudo-random data.
void WriteDataFile(const std::string& path, uint64_t size);

// Runs a program (looked up on PATH) with its output discarded; returns the
// exit status and the wall-clock seconds it took.
int RunTimed(const std::vector<std::string>& arguments, double& seconds);

// Fails loudly when a preparation step does not succeed.
void RunOrDie(const std::vector<std::string>& arguments);

// Keeps the shortest of several runs of one contender.
struct BestTime {
    double seconds = 0;
    void Add(double s) { seconds = seconds == 0 || s < seconds ? s : seconds; }
};

void PrintRatio(const char* what, double ours, double reference, double goal);

}  // namespace SignatureBench
