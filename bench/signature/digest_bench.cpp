// Digesting a 512 MB file through the library's digest and file helper,
// against `openssl dgst -sha256` on the same file in the same run.

#include "bench/support/comparison.h"
#include "signature/digest.h"
#include "signature/file_helper.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr long long fileSize = 512LL << 20;

const std::string& File()
{
    return ZolvaInstaller::Bench::ScratchFile("signature-digest-512m.bin", fileSize);
}

void BM_LibraryDigestSha256(benchmark::State& state)
{
    const std::string& path = File();
    for (auto _ : state) {
        FileHelper file(path);
        Digest digest(soapWrap::HashAlgorithm::SHA256);
        std::vector<unsigned char> chunk(FileHelper::GetBufferSize());
        const auto size = static_cast<uint64_t>(FileHelper::GetSize(path));
        for (uint64_t offset = 0; offset < size;) {
            const int64_t got = file.Read(chunk.data(), offset, std::min<uint64_t>(chunk.size(), size - offset));
            if (got <= 0) {
                break;
            }
            digest.Update(chunk.data(), static_cast<size_t>(got));
            offset += static_cast<uint64_t>(got);
        }
        benchmark::DoNotOptimize(digest.GetValue());
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void BM_OpensslDgstSha256(benchmark::State& state)
{
    const std::string command = "openssl dgst -sha256 " + File() + " >/dev/null";
    for (auto _ : state) {
        if (ZolvaInstaller::Bench::RunCommand(command) != 0) {
            state.SkipWithError("openssl dgst failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

// The first run of each brings the file into the page cache for both.
BENCHMARK(BM_LibraryDigestSha256)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_OpensslDgstSha256)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

ZOLVA_COMPARE("BM_LibraryDigestSha256", "BM_OpensslDgstSha256", 1.1);

}  // namespace
