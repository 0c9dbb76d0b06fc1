// verify_detached_x509 on a 1 GB file against `openssl dgst -sha256` and
// `openssl cms -verify` on the same files in the same run, and the
// in-process verification of a 4 KB file once the trust store exists.

#include "bench/signature/bench_support.h"
#include "signature/verify_detached.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr uint64_t largeSize = 1ull << 30;
constexpr uint64_t smallSize = 4096;

struct Files {
    std::string root;
    std::string large;
    std::string small;
};
Files files;
SignatureBench::BestTime ours;
SignatureBench::BestTime dgst;
SignatureBench::BestTime cms;
double smallSeconds = 0;

void MakePki(const SignatureBench::ScratchFolder& scratch)
{
    const std::string ext = scratch.Join("ext.cnf");
    std::ofstream(ext) << "[ca]\nbasicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign\n"
                          "[codesign]\nbasicConstraints=CA:false\nkeyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=codeSigning\n";
    const std::string key = scratch.Join("root.key");
    files.root = scratch.Join("root.pem");
    SignatureBench::RunOrDie({"openssl", "req", "-new", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-subj", "/CN=Bench Root/O=Zolva Corporation", "-days", "30", "-config", ext,
                              "-extensions", "ca", "-out", files.root});
    SignatureBench::RunOrDie({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                              scratch.Join("signer.key"), "-subj", "/CN=Bench Signer/O=Zolva Corporation", "-out",
                              scratch.Join("signer.csr")});
    SignatureBench::RunOrDie({"openssl", "x509", "-req", "-in", scratch.Join("signer.csr"), "-CA", files.root,
                              "-CAkey", key, "-CAcreateserial", "-days", "30", "-extfile", ext, "-extensions",
                              "codesign", "-out", scratch.Join("signer.pem")});
}

void Sign(const SignatureBench::ScratchFolder& scratch, const std::string& data)
{
    SignatureBench::RunOrDie({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-in",
                              data, "-signer", scratch.Join("signer.pem"), "-inkey", scratch.Join("signer.key"),
                              "-out", data + ".sig"});
}

double VerifyOnce(const std::string& data)
{
    const auto start = std::chrono::steady_clock::now();
    verify_detached_result result = verify_detached_x509(data.c_str(), (data + ".sig").c_str(), true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool signedOk = result.status == 0;
    std::free(result.message);
    if (!signedOk) {
        throw std::runtime_error("the benchmark signature does not verify");
    }
    return seconds;
}

void VerifyLarge(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = VerifyOnce(files.large);
        ours.Add(seconds);
        state.SetIterationTime(seconds);
    }
}

void ReferenceRun(benchmark::State& state, SignatureBench::BestTime& best, const std::vector<std::string>& command)
{
    for (auto _ : state) {
        double seconds = 0;
        if (SignatureBench::RunTimed(command, seconds) != 0) {
            state.SkipWithError("the reference command failed");
            return;
        }
        best.Add(seconds);
        state.SetIterationTime(seconds);
    }
}

void OpensslDgst(benchmark::State& state)
{
    ReferenceRun(state, dgst, {"openssl", "dgst", "-sha256", files.large});
}

void OpensslCmsVerify(benchmark::State& state)
{
    ReferenceRun(state, cms,
                 {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", files.large + ".sig", "-content",
                  files.large, "-CAfile", files.root, "-no_check_time", "-purpose", "any", "-out", "/dev/null"});
}

void VerifySmall(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const double seconds = VerifyOnce(files.small);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    smallSeconds = total / static_cast<double>(state.iterations());
}

BENCHMARK(VerifyLarge)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpensslDgst)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpensslCmsVerify)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VerifySmall)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    SignatureBench::ScratchFolder scratch;
    MakePki(scratch);
    files.large = scratch.Join("large.bin");
    files.small = scratch.Join("small.bin");
    SignatureBench::WriteDataFile(files.large, largeSize);
    SignatureBench::WriteDataFile(files.small, smallSize);
    Sign(scratch, files.large);
    Sign(scratch, files.small);

    std::ifstream in(files.root);
    std::ostringstream pem;
    pem << in.rdbuf();
    std::string error;
    if (!addCA(pem.str().c_str(), error)) {
        std::fprintf(stderr, "the benchmark root was refused: %s\n", error.c_str());
        return 1;
    }
    VerifyOnce(files.large);  // the trust store exists and the file is in the page cache from here on

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SignatureBench::PrintRatio("1 GB, verify_detached_x509 / openssl dgst -sha256", ours.seconds, dgst.seconds, 1.15);
    SignatureBench::PrintRatio("1 GB, verify_detached_x509 / openssl cms -verify", ours.seconds, cms.seconds, 1.0);
    std::printf("4 KB in-process verification: %.1f us per call (goal < 1000 us) %s\n", smallSeconds * 1e6,
                smallSeconds < 1e-3 ? "OK" : "MISSED");
    return 0;
}
