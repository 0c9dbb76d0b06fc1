// Digesting a 512 MB file through the library's digest and file helper,
// against `openssl dgst -sha256` on the same file in the same run.

#include "bench/signature/bench_support.h"
#include "signature/digest.h"
#include "signature/file_helper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr uint64_t fileSize = 512ull << 20;
std::string dataPath;
SignatureBench::BestTime ours;
SignatureBench::BestTime reference;

double DigestWithLibrary()
{
    const auto start = std::chrono::steady_clock::now();
    FileHelper file(dataPath);
    Digest digest(soapWrap::HashAlgorithm::SHA256);
    std::vector<unsigned char> chunk(FileHelper::GetBufferSize());
    const auto size = static_cast<uint64_t>(FileHelper::GetSize(dataPath));
    for (uint64_t offset = 0; offset < size;) {
        const int64_t got = file.Read(chunk.data(), offset, std::min<uint64_t>(chunk.size(), size - offset));
        if (got <= 0) {
            break;
        }
        digest.Update(chunk.data(), static_cast<size_t>(got));
        offset += static_cast<uint64_t>(got);
    }
    benchmark::DoNotOptimize(digest.GetValue());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LibraryDigest(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = DigestWithLibrary();
        ours.Add(seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

void OpensslDgst(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        if (SignatureBench::RunTimed({"openssl", "dgst", "-sha256", dataPath}, seconds) != 0) {
            state.SkipWithError("openssl dgst failed");
            return;
        }
        reference.Add(seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}

BENCHMARK(LibraryDigest)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpensslDgst)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    SignatureBench::ScratchFolder scratch;
    dataPath = scratch.Join("data.bin");
    SignatureBench::WriteDataFile(dataPath, fileSize);
    DigestWithLibrary();  // bring the file into the page cache for both contenders
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SignatureBench::PrintRatio("SHA-256 of 512 MB, library / openssl dgst", ours.seconds, reference.seconds, 1.1);
    return 0;
}
