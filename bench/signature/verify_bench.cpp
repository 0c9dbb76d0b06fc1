// verify_detached_x509 on a 1 GB file against `openssl dgst -sha256` and
// `openssl cms -verify` on the same files in the same run, and the
// in-process verification of a 4 KB file once the trust store exists
// (goal: under 1 ms a call).

#include "bench/support/comparison.h"
#include "signature/verify_detached.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using ZolvaInstaller::Bench::RunCommand;
using ZolvaInstaller::Bench::ScratchFile;

// Also the bytes counted per iteration for the throughput figures, so it has to stay the size of
// the large file.
constexpr long long largeSize = 1LL << 30;
constexpr long long smallSize = 4096;

// The command's own output is discarded, so the exception carries the command line as the only
// clue to which step failed.
void RunOrThrow(const std::string& command)
{
    if (RunCommand(command + " >/dev/null 2>&1") != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// A signing PKI and the signatures of both data files, made once in a
// private temporary folder that goes at exit; the test root is trusted.
class Fixture {
public:
    // The first call generates the data files, keys and signatures; later calls return the same
    // object. The benchmarks call it before their timing loops, so none of this setup is measured.
    static const Fixture& Get()
    {
        static const Fixture fixture;
        return fixture;
    }

    // Both data files are ready before the constructor body runs, because members are initialised
    // first, and the body signs them.
    const std::string large = ScratchFile("signature-verify-1g.bin", largeSize);
    const std::string small = ScratchFile("signature-verify-4k.bin", smallSize);

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // Derived from the file name alone, so signing and verifying agree on the place:
    // signature-verify-4k.bin gives signature-verify-4k.bin.sig in the private folder, whatever
    // folder the data is in.
    std::string Signature(const std::string& data) const
    {
        return Path(std::filesystem::path(data).filename().string() + ".sig");
    }

    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolva-signature-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder = pattern;
        // The ca section goes into the root certificate and lets it sign others; the codesign
        // section goes into the signer's, which may only sign data and is limited to code signing.
        std::ofstream(Path("ext.cnf")) << "[ca]\nbasicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign\n"
                                          "[codesign]\nbasicConstraints=CA:false\n"
                                          "keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n";
        RunOrThrow("openssl req -new -x509 -newkey rsa:2048 -nodes -keyout " + Path("root.key") +
                   " -subj '/CN=Bench Root/O=Zolva Corporation' -days 30 -config " + Path("ext.cnf") +
                   " -extensions ca -out " + Path("root.pem"));
        RunOrThrow("openssl req -new -newkey rsa:2048 -nodes -keyout " + Path("signer.key") +
                   " -subj '/CN=Bench Signer/O=Zolva Corporation' -out " + Path("signer.csr"));
        // The signer's certificate is issued by the root, so verification has to build a chain of
        // two certificates rather than accept a self-signed one.
        RunOrThrow("openssl x509 -req -in " + Path("signer.csr") + " -CA " + Path("root.pem") + " -CAkey " +
                   Path("root.key") + " -CAcreateserial -days 30 -extfile " + Path("ext.cnf") +
                   " -extensions codesign -out " + Path("signer.pem"));
        for (const std::string* data : {&large, &small}) {
            // Without -nodetach the signature leaves the content out, so each verification must
            // read the data file again. The -binary option keeps openssl from translating line
            // endings, which would change the signed bytes.
            RunOrThrow("openssl cms -sign -binary -outform DER -md sha256 -in " + *data + " -signer " +
                       Path("signer.pem") + " -inkey " + Path("signer.key") + " -out " + Signature(*data));
        }
        std::ifstream in(Path("root.pem"));
        std::ostringstream pem;
        pem << in.rdbuf();
        std::string error;
        // Must succeed before any in-process verification, since the root was created moments ago
        // and is known to no system store.
        if (!addCA(pem.str().c_str(), error)) {
            throw std::runtime_error("the benchmark root was refused: " + error);
        }
    }

    std::string folder;
};

// Runs the in-process verification once per iteration and stops at the first signature that is not
// accepted, so a failing call is not reported as a fast one.
void VerifyOrSkip(benchmark::State& state, const std::string& data)
{
    const Fixture& fixture = Fixture::Get();
    const std::string signature = fixture.Signature(data);
    for (auto _ : state) {
        verify_detached_result result = verify_detached_x509(data.c_str(), signature.c_str(), true);
        const bool verified = result.status == 0;
        // The message is released on every pass, before the result is checked, so the early return
        // does not leak it. The status is read out first.
        std::free(result.message);
        if (!verified) {
            state.SkipWithError("the benchmark signature does not verify");
            return;
        }
    }
}

void BM_VerifyDetached1G(benchmark::State& state)
{
    VerifyOrSkip(state, Fixture::Get().large);
    state.SetBytesProcessed(state.iterations() * largeSize);
}

// Times a whole shell command, so the start-up of the openssl process counts towards the
// reference.
void Reference(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (RunCommand(command + " >/dev/null 2>&1") != 0) {
            state.SkipWithError("the reference command failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * largeSize);
}

void BM_OpensslDgst1G(benchmark::State& state)
{
    Reference(state, "openssl dgst -sha256 " + Fixture::Get().large);
}

void BM_OpensslCmsVerify1G(benchmark::State& state)
{
    // The detached data is passed with -content and the private root with -CAfile. By default
    // openssl cms expects a certificate fit for S/MIME signing; the signer here is restricted to
    // code signing, hence -purpose any.
    const Fixture& fixture = Fixture::Get();
    Reference(state, "openssl cms -verify -binary -inform DER -in " + fixture.Signature(fixture.large) +
                         " -content " + fixture.large + " -CAfile " + fixture.Path("root.pem") +
                         " -no_check_time -purpose any -out /dev/null");
}

// With only 4 KiB to hash, the time mostly shows the fixed cost of a call, which the large file
// hides.
void BM_VerifyDetached4K(benchmark::State& state)
{
    VerifyOrSkip(state, Fixture::Get().small);
    state.SetLabel("goal: under 1 ms a call");
}

// The first iteration of each also warms the page cache.
BENCHMARK(BM_VerifyDetached1G)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
// Wall time is needed because the hashing happens in a child process, whose CPU time does not show
// in the benchmark thread's own.
BENCHMARK(BM_OpensslDgst1G)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_OpensslCmsVerify1G)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
// Reported in microseconds, so the goal of 1 ms reads as 1000 here.
BENCHMARK(BM_VerifyDetached4K)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

// Verification hashes the same bytes and adds the signature check, so the limit leaves 15% for
// that and for noise: if the digest takes 2.0 s, verification may take 2.3 s.
ZOLVA_COMPARE("BM_VerifyDetached1G", "BM_OpensslDgst1G", 1.15);
ZOLVA_COMPARE("BM_VerifyDetached1G", "BM_OpensslCmsVerify1G", 1.0);

}  // namespace
