// The payload collector downloading 200 files of 50 MiB from a local nginx
// and verifying each as it arrives, against curl (--parallel-max 8) alone and
// curl followed by sha256sum of the same files, in the same run. The served
// files are hard links of one file, so the case needs room for the
// downloads only; it is skipped, with the reason, when the scratch folder
// ($TMPDIR or /tmp) has less than 11 GiB free. Goal: verification overlaps
// the downloads, so the collector takes at most 1.1 times the download time
// plus the time to hash one file (counter "goal_ratio" at most 1).
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/comparison.h"
#include "downloadmanager/download_manager.h"
#include "installclient/sequence/payload_collector.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace ZolvaInstaller;
using Bench::LocalNginx;
using Bench::RunCommand;
using InstallClient::ExecutionStatus;
using InstallClient::PayloadCollector;
using InstallClient::PayloadData;

constexpr int kCount = 200;
// This is 52,428,800 bytes, a whole number of the 1 MiB blocks that Setup writes, so the served
// file ends at exactly this size.
constexpr long long kSize = 50ll << 20;
// 200 files of 50 MiB are 10,000 MiB, about 9.8 GiB, so 11 GiB also holds the one served file and
// leaves over 1 GiB spare.
constexpr unsigned long long kRoomNeeded = 11ull << 30;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// State shared by the three benchmarks. When skipReason is set, nginx and manager may be null, so
// a benchmark has to go through Skipped before it uses them.
struct Setup {
    Setup()
    {
        // QCoreApplication keeps references to argc and argv, so both are static and outlive it.
        static int argc = 1;
        static char name[] = "bench_payload_download";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        const char* tmp = std::getenv("TMPDIR");
        const std::string scratch = tmp && *tmp ? tmp : "/tmp";
        std::error_code error;
        const auto space = std::filesystem::space(scratch, error);
        // The error_code overload does not throw, so a folder that cannot be queried also ends in
        // a skip.
        if (error || space.available < kRoomNeeded) {
            skipReason = "the scratch folder " + scratch + " has less than 11 GiB free";
            // base is still empty here, which tells the destructor that there is no folder to
            // remove.
            return;
        }
        base = scratch + "/zolva-bench-payload-download";
        // Names left by an interrupted run would make create_hard_link throw.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base + "/www");
        const std::string first = base + "/www/f0.bin";
        {
            // The inner scope closes the stream, so the whole content is written out before the
            // file is hashed and served.
            std::ofstream out(first, std::ios::binary);
            std::mt19937_64 random(11);
            // 131,072 words of 8 bytes make a block of 1 MiB, so 50 rounds of the loop write the
            // file. The fixed seed above gives the same bytes in every run.
            std::vector<unsigned long long> block(1 << 17);
            for (long long written = 0; written < kSize; written += (long long)(block.size() * 8)) {
                for (auto& word : block) {
                    word = random();
                }
                out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
            }
        }
        for (int i = 1; i < kCount; ++i) {
            std::filesystem::create_hard_link(first, base + "/www/f" + std::to_string(i) + ".bin");
        }
        // All the names lead to the same data, so this one checksum serves for all 200 entries.
        QFile file(QString::fromStdString(first));
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        checksum = QString::fromLatin1(hash.result().toHex());
        nginx = std::make_unique<LocalNginx>(base + "/www");
        if (!nginx->IsRunning()) {
            skipReason = "nginx: " + nginx->Error();
        }
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
    }
    ~Setup()
    {
        // The manager goes before the server it downloads from, and the server before its folder.
        // As a member, app is destroyed after this body, so the manager is gone before the
        // application object.
        manager.reset();
        nginx.reset();
        if (!base.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(base, ignored);
        }
    }

    std::string Output() const { return base + "/out"; }
    std::string Url(int i) const { return nginx->Url("/f" + std::to_string(i) + ".bin"); }
    std::string File(int i) const { return "/f" + std::to_string(i) + ".bin"; }

    // Keeps a run from finding the files of an earlier one, and keeps one set of downloads on the
    // disk at a time, which kRoomNeeded counts on.
    void FreshOutput() const
    {
        std::filesystem::remove_all(Output());
        std::filesystem::create_directories(Output());
    }

    std::unique_ptr<QCoreApplication> app;
    std::string base;
    std::string skipReason;
    QString checksum;
    std::unique_ptr<LocalNginx> nginx;
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
    double curlSeconds = 0;
    double hashOneSeconds = 0;
};

// Built on the first call and kept until the program exits, so the files are made once and
// curlSeconds and hashOneSeconds reach the benchmarks that run later.
Setup& Shared()
{
    static Setup setup;
    return setup;
}

// On true the state already carries the reason, and the caller must return without entering its
// timing loop.
bool Skipped(benchmark::State& state)
{
    if (Shared().skipReason.empty()) {
        return false;
    }
    state.SkipWithError(Shared().skipReason.c_str());
    return true;
}

bool Collect(Setup& setup)
{
    QList<PayloadData> entries;
    for (int i = 0; i < kCount; ++i) {
        PayloadData entry;
        entry.url = QString::fromStdString(setup.Url(i));
        entry.destination = QString::fromStdString(setup.Output() + setup.File(i));
        entry.checksum = setup.checksum;
        entries.append(entry);
    }
    PayloadCollector collector(setup.manager.get());
    int correct = 0;
    // Quitting a loop that is not yet running has no effect. If the collector ends within Start,
    // this flag keeps exec from waiting for a signal that has already come.
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&collector, &PayloadCollector::ChecksumVerified, [&](const QString&, bool ok) { correct += ok; });
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&collector, &PayloadCollector::Done, end);
    QObject::connect(&collector, &PayloadCollector::PayloadDownloadFailed, end);
    QObject::connect(&collector, &PayloadCollector::ConnectionError, end);
    collector.Start(entries);
    if (!ended) {
        loop.exec();
    }
    // The two failure signals need no result of their own: they end the wait, and a count below
    // 200 makes the run fail.
    return correct == kCount;
}

bool Curl(Setup& setup)
{
    const std::string config = setup.base + "/curl.txt";
    {
        // The scope closes the config file before curl reads it. Each url line is paired with the
        // output line after it.
        std::ofstream out(config);
        for (int i = 0; i < kCount; ++i) {
            out << "url = \"" << setup.Url(i) << "\"\noutput = \"" << setup.Output() << setup.File(i) << "\"\n";
        }
    }
    return RunCommand("curl -s -f --parallel --parallel-max 8 --config '" + config + "'") == 0;
}

// Measures time only: the hashes are discarded, not compared. xargs without -P runs one sha256sum
// at a time, so the files are hashed one after another.
bool Sha256sumAll(Setup& setup)
{
    return RunCommand("find '" + setup.Output() + "' -type f -print0 | xargs -0 sha256sum >/dev/null") == 0;
}

// Times `run` into a fresh output folder each iteration; the mean seconds of
// a run, or a negative value when a run failed (the state then says why).
template <class Run> double TimeRuns(benchmark::State& state, Run run, const char* failure)
{
    Setup& setup = Shared();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.FreshOutput();
        state.ResumeTiming();
        // A clock of its own gives the mean as a return value, which the goal needs; it starts
        // after the folder is cleared, so that work is left out here too.
        const auto start = std::chrono::steady_clock::now();
        if (!run(setup)) {
            state.SkipWithError(failure);
            return -1;
        }
        total += Seconds(start);
    }
    state.SetBytesProcessed(state.iterations() * kCount * kSize);
    return total / double(state.iterations());
}

void BM_CurlAlone200x50MiB(benchmark::State& state)
{
    if (Skipped(state)) {
        return;
    }
    Setup& setup = Shared();
    setup.curlSeconds = TimeRuns(state, Curl, "curl failed");
    if (setup.curlSeconds < 0) {
        return;
    }
    // Runs after the timing loop, so hashing one file does not add to the reported curl time.
    const auto start = std::chrono::steady_clock::now();
    RunCommand("sha256sum '" + setup.base + "/www/f0.bin' >/dev/null");
    setup.hashOneSeconds = Seconds(start);
    state.counters["hash_one_s"] = setup.hashOneSeconds;
}

void BM_CurlThenSha256sum200x50MiB(benchmark::State& state)
{
    if (Skipped(state)) {
        return;
    }
    TimeRuns(
        state, [](Setup& setup) { return Curl(setup) && Sha256sumAll(setup); }, "curl or sha256sum failed");
}

void BM_PayloadCollector200x50MiB(benchmark::State& state)
{
    if (Skipped(state)) {
        return;
    }
    Setup& setup = Shared();
    const double ours = TimeRuns(state, Collect, "a file was not downloaded correct");
    // curlSeconds is 0 if the curl benchmark was filtered out and negative if it failed; either
    // way there is no goal to compare with.
    if (ours > 0 && setup.curlSeconds > 0) {
        // With curl at 10 s and one hash at 0.1 s the limit is 1.1 * 10.1 = 11.11 s, so a
        // collector time of 10.6 s gives about 0.95.
        state.counters["goal_ratio"] = ours / (1.1 * (setup.curlSeconds + setup.hashOneSeconds));
    }
}

// curl alone first: its time and the one-file hash make the goal.
BENCHMARK(BM_CurlAlone200x50MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// Real time is used because curl and sha256sum work in child processes, whose CPU time is not that
// of this thread.
BENCHMARK(BM_CurlThenSha256sum200x50MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PayloadCollector200x50MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

ZOLVA_COMPARE("BM_PayloadCollector200x50MiB", "BM_CurlAlone200x50MiB", 0);
ZOLVA_COMPARE("BM_PayloadCollector200x50MiB", "BM_CurlThenSha256sum200x50MiB", 0);

} // namespace
