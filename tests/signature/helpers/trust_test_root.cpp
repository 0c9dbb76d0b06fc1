// Test-only preload library: makes a process that uses the signature
// library trust the PEM certificate named by ZOLVA_TEST_TRUSTED_ROOT_PEM, so
// tests can run other programs against their own test PKI. It is never
// installed and never linked into a program.

#include "signature/verify_detached.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The entry function of the program the library is loaded into; a program
// without the signature code (a tool a test starts with the same
// environment) has none, and is left alone.
extern "C" __attribute__((weak)) bool addCA(const char* pem, std::string& error);

namespace {

__attribute__((constructor)) void TrustTestRoot()
{
    const char* path = std::getenv("ZOLVA_TEST_TRUSTED_ROOT_PEM");
    if (path == nullptr || *path == '\0' || addCA == nullptr) {
        return;
    }
    std::ifstream in(path);
    std::ostringstream pem;
    pem << in.rdbuf();
    std::string error;
    if (!addCA(pem.str().c_str(), error)) {
        std::fprintf(stderr, "test root %s refused: %s\n", path, error.c_str());
        std::abort();
    }
}

}  // namespace
