// Files from a local nginx through the download manager's GetFiles, against
// curl fetching the same list in the same run, in alternating rounds
// (ZOLVA_BENCH_PAIRS, default 5): 200 files of 1 MiB and 2000 files of
// 16 KiB against `curl --parallel --parallel-max 8`, and one file of 500 MiB
// with its SHA-256 against `curl -o` plus `openssl dgst -sha256`. Every
// round's result is compared with the served folder (diff). Peak memory is
// reported as counters: our process's peak resident size during our rounds,
// and curl's own peak as /usr/bin/time reports it.
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/alternating_pairs.h"
#include "bench/support/comparison.h"
#include "core/crypto/file_hash.h"
#include "downloadmanager/download_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Bench::LocalNginx;
using ZolvaInstaller::Bench::RunCommand;

struct FileSet {
    std::string name;
    int count;
    long long size;
};

const FileSet kLarge{"large", 200, 1 << 20};
const FileSet kSmall{"small", 2000, 16 << 10};
const FileSet kHuge{"huge", 1, 500ll << 20};

struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "bench_multi_file_download";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        const char* tmp = std::getenv("TMPDIR");
        base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-multi";
        std::filesystem::remove_all(base);
        std::mt19937_64 random(7);
        for (const FileSet* set : {&kLarge, &kSmall, &kHuge}) {
            const std::string folder = base + "/www/" + set->name;
            std::filesystem::create_directories(folder);
            std::vector<unsigned long long> block(size_t(std::min(set->size, 1ll << 20) / 8));
            for (int i = 0; i < set->count; ++i) {
                std::ofstream out(folder + "/f" + std::to_string(i) + ".bin", std::ios::binary);
                for (long long written = 0; written < set->size;) {
                    for (auto& word : block) {
                        word = random();
                    }
                    const long long piece = std::min<long long>(set->size - written, (long long)(block.size() * 8));
                    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(piece));
                    written += piece;
                }
            }
        }
        nginx = std::make_unique<LocalNginx>(base + "/www");
        manager = std::make_unique<DownloadManager>();
    }
    ~Setup()
    {
        manager.reset();
        nginx.reset();
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    std::string Output(const FileSet& set) const { return base + "/out/" + set.name; }
    std::string Served(const FileSet& set) const { return base + "/www/" + set.name; }

    std::unique_ptr<QCoreApplication> app;
    std::string base;
    std::unique_ptr<LocalNginx> nginx;
    std::unique_ptr<DownloadManager> manager;
    double curlPeakMiB = 0;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

// The peak resident size of this process since the last ResetOwnPeak
// (VmHWM; Linux resets it when "5" is written to clear_refs).
double OwnPeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

void ResetOwnPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One round of `download` into an empty output folder: the seconds it took
// (clearing the folder is not timed), negative when it failed.
template <class Download> double TimedRound(Setup& setup, const FileSet& set, Download download)
{
    const std::string output = setup.Output(set);
    std::filesystem::remove_all(output);
    std::filesystem::create_directories(output);
    bool ok = false;
    const double seconds = ZolvaInstaller::Bench::Seconds([&] { ok = download(setup, output); });
    return ok ? seconds : -1;
}

bool GetFiles(Setup& setup, const FileSet& set, const std::string& output)
{
    QList<Job> jobs;
    for (int i = 0; i < set.count; ++i) {
        const std::string file = "/f" + std::to_string(i) + ".bin";
        jobs.append(Job{QString::fromStdString(setup.nginx->Url("/" + set.name + file)),
                        QString::fromStdString(output + file)});
    }
    return setup.manager->GetFiles(jobs).code == RC_OK;
}

// GetFiles, then the SHA-256 of every file the download did not hash on its
// way (a file of several ranges), as the installer checks each payload.
bool GetFilesAndDigests(Setup& setup, const FileSet& set, const std::string& output)
{
    if (!GetFiles(setup, set, output)) {
        return false;
    }
    for (int i = 0; i < set.count; ++i) {
        const QString file = QString::fromStdString(output + "/f" + std::to_string(i) + ".bin");
        try {
            if (ZolvaInstaller::Core::Crypto::FileHash(file, QCryptographicHash::Sha256).isEmpty()) {
                return false;
            }
        } catch (...) {
            return false;
        }
    }
    return true;
}

// The same list through `curl` (`--parallel --parallel-max 8` for several
// files), then `openssl dgst -sha256` of the downloaded files when `digest`.
bool Curl(Setup& setup, const FileSet& set, const std::string& output, bool digest)
{
    const std::string config = setup.base + "/curl-" + set.name + ".txt";
    {
        std::ofstream out(config);
        for (int i = 0; i < set.count; ++i) {
            const std::string file = "/f" + std::to_string(i) + ".bin";
            out << "url = \"" << setup.nginx->Url("/" + set.name + file) << "\"\n"
                << "output = \"" << output << file << "\"\n";
        }
    }
    // /usr/bin/time reports curl's own peak resident size (KiB).
    const std::string peak = setup.base + "/curl-peak.txt";
    const std::string parallel = set.count > 1 ? " --parallel --parallel-max 8" : "";
    if (RunCommand("/usr/bin/time -f %M -o '" + peak + "' curl -s --no-progress-meter -f" + parallel + " --config '" + config + "'") != 0) {
        return false;
    }
    double kib = 0;
    std::ifstream(peak) >> kib;
    setup.curlPeakMiB = std::max(setup.curlPeakMiB, kib / 1024.0);
    return !digest || RunCommand("cd '" + output + "' && openssl dgst -sha256 *.bin >/dev/null") == 0;
}

// Alternating rounds of `ours` and `reference` on `set`; both results must
// equal the served folder. The benchmark's time is our median round; the
// counters hold the reference's median, the median ratio and the peak
// resident sizes (ours: this process's during our rounds, the peak reset
// before them; the reference's: curl's own).
template <class Ours, class Reference>
void PairedCase(benchmark::State& state, const FileSet& set, const std::string& label, double goal, Ours ours,
                Reference reference)
{
    Setup& setup = Shared();
    if (!setup.nginx->IsRunning()) {
        state.SkipWithError(setup.nginx->Error().c_str());
        return;
    }
    bool failed = false;
    const auto checked = [&](double seconds) {
        failed = failed || seconds < 0;
        return std::max(seconds, 0.0);
    };
    for (auto _ : state) {
        setup.curlPeakMiB = 0;
        ResetOwnPeak();
        double oursPeak = 0;
        const ZolvaInstaller::Bench::PairedTimes times = ZolvaInstaller::Bench::RunAlternatingPairs(
            label, ZolvaInstaller::Bench::PairCount(5), goal,
            [&] {
                const double seconds = checked(TimedRound(setup, set, ours));
                oursPeak = std::max(oursPeak, OwnPeakMiB());
                if (RunCommand("diff -rq '" + setup.Served(set) + "' '" + setup.Output(set) + "' >/dev/null") != 0) {
                    failed = true;
                }
                return seconds;
            },
            [&] {
                const double seconds = checked(TimedRound(setup, set, reference));
                if (RunCommand("diff -rq '" + setup.Served(set) + "' '" + setup.Output(set) + "' >/dev/null") != 0) {
                    failed = true;
                }
                return seconds;
            });
        if (failed) {
            state.SkipWithError("a download failed or differs from the served files");
            return;
        }
        state.SetIterationTime(times.ours.median);
        state.counters["reference_ms"] = times.reference.median * 1000;
        state.counters["ratio"] = times.ratio.median;
        state.counters["peak_rss_MiB"] = oursPeak;
        state.counters["reference_peak_rss_MiB"] = setup.curlPeakMiB;
    }
    state.SetBytesProcessed(state.iterations() * set.count * set.size);
}

void BM_GetFiles200x1MiB(benchmark::State& state)
{
    PairedCase(
        state, kLarge, "200 x 1 MiB: GetFiles / curl --parallel --parallel-max 8", 1.2,
        [](Setup& s, const std::string& out) { return GetFiles(s, kLarge, out); },
        [](Setup& s, const std::string& out) { return Curl(s, kLarge, out, false); });
}
void BM_GetFiles2000x16KiB(benchmark::State& state)
{
    PairedCase(
        state, kSmall, "2000 x 16 KiB: GetFiles / curl --parallel --parallel-max 8", 2.0,
        [](Setup& s, const std::string& out) { return GetFiles(s, kSmall, out); },
        [](Setup& s, const std::string& out) { return Curl(s, kSmall, out, false); });
}
// The large file comes in parallel ranges and is hashed once complete, as
// the installer checks it; curl fetches it in one stream and openssl hashes
// it after.
void BM_GetFiles1x500MiB(benchmark::State& state)
{
    PairedCase(
        state, kHuge, "1 x 500 MiB: GetFiles + SHA-256 / curl -o + openssl dgst -sha256", 1.2,
        [](Setup& s, const std::string& out) { return GetFilesAndDigests(s, kHuge, out); },
        [](Setup& s, const std::string& out) { return Curl(s, kHuge, out, true); });
}

BENCHMARK(BM_GetFiles200x1MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_GetFiles2000x16KiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_GetFiles1x500MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
