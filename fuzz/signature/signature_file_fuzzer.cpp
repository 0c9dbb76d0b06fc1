// Random signature bytes against a fixed data file, through the entry
// function: every input must end in a status and a message, never in a
// crash, a hang or a read out of bounds.

#include "signature/verify_detached.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string folder;
std::string dataPath;
std::string signaturePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zolva-signature-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    folder = pattern;
    dataPath = folder + "/data.bin";
    signaturePath = dataPath + ".sig";
    std::ofstream(dataPath, std::ios::binary) << "The data file every fuzzed signature is checked against.\n";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream signature(signaturePath, std::ios::binary | std::ios::trunc);
        signature.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const bool checkCertificate = size % 2 == 0;
    verify_detached_result result = verify_detached_x509(dataPath.c_str(), signaturePath.c_str(), checkCertificate);
    if (result.status < 0 || result.status > 5 || (result.message == nullptr && result.status != 5)) {
        std::abort();
    }
    std::free(result.message);
    return 0;
}
