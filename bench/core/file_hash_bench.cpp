// Hashing a 1 GB file with our file hashing against `openssl dgst` on the
// same file.
#include "bench/support/comparison.h"
#include "core/crypto/file_hash.h"

#include <benchmark/benchmark.h>

namespace {

using ZolvaInstaller::Bench::RunCommand;
using ZolvaInstaller::Bench::ScratchFile;

// The LL suffix keeps the byte totals below in 64 bits: three iterations already make 3221225472
// bytes.
constexpr long long kFileSize = 1LL << 30;

// Both sides take their path from here, which keeps them on the same file. They call it before
// their loops, so any preparation stays untimed.
const std::string& File()
{
    return ScratchFile("hash-1g.bin", kFileSize);
}

void FileHash(benchmark::State& state, QCryptographicHash::Algorithm algorithm)
{
    const QString path = QString::fromStdString(File());
    for (auto _ : state) {
        // The digest is not used, so DoNotOptimize keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(ZolvaInstaller::Core::Crypto::FileHash(path, algorithm));
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void OpensslDgst(benchmark::State& state, const char* digest)
{
    // For "sha256" this gives "openssl dgst -sha256 <path> >/dev/null". The measured time includes
    // starting the process.
    const std::string command = std::string("openssl dgst -") + digest + " " + File() + " >/dev/null";
    for (auto _ : state) {
        if (RunCommand(command) != 0) {
            state.SkipWithError("openssl dgst failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_FileHashSha256(benchmark::State& state) { FileHash(state, QCryptographicHash::Sha256); }
void BM_OpensslSha256(benchmark::State& state) { OpensslDgst(state, "sha256"); }
void BM_FileHashSha512(benchmark::State& state) { FileHash(state, QCryptographicHash::Sha512); }
void BM_OpensslSha512(benchmark::State& state) { OpensslDgst(state, "sha512"); }

// Wall time is used because the openssl work happens in a child process and would be missing from
// this process's CPU time.
BENCHMARK(BM_FileHashSha256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpensslSha256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FileHashSha512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpensslSha512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

ZOLVA_COMPARE("BM_FileHashSha256", "BM_OpensslSha256", 1.1);
ZOLVA_COMPARE("BM_FileHashSha512", "BM_OpensslSha512", 1.1);

}  // namespace
