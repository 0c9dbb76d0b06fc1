#pragma once

// Generated manifest files of the loading benchmarks: their place in the
// temporary folder, their removal at exit and reading them back whole.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ZolvaInstaller::Bench {

inline std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-" + name;
}

// Removes the file when the program ends.
struct ScratchPath {
    std::string path;
    ~ScratchPath() { std::remove(path.c_str()); }
};

inline std::string ReadAll(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    if (file) {
        std::fseek(file, 0, SEEK_END);
        text.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
    }
    return text;
}

} // namespace ZolvaInstaller::Bench
