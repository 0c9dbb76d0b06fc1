// Files from a local nginx through the download manager's GetFiles, against
// `curl --parallel --parallel-max 8` of the same list in the same run: 200
// files of 1 MiB, 2000 files of 16 KiB and one file of 500 MiB. Both results
// are compared with the served folder (diff). Peak memory is reported as
// counters: our process's peak resident size during the case (the peak is
// reset before it), and curl's own peak as /usr/bin/time reports it.
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/comparison.h"
#include "downloadmanager/download_manager.h"

#include <QCoreApplication>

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

// Times `download` into an empty output folder; the result must equal the
// served folder.
template <class Download> void TimeBatch(benchmark::State& state, const FileSet& set, Download download)
{
    Setup& setup = Shared();
    if (!setup.nginx->IsRunning()) {
        state.SkipWithError(setup.nginx->Error().c_str());
        return;
    }
    const std::string output = setup.Output(set);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);
        state.ResumeTiming();
        if (!download(setup, output)) {
            state.SkipWithError("download failed");
            return;
        }
    }
    if (RunCommand("diff -rq '" + setup.Served(set) + "' '" + output + "' >/dev/null") != 0) {
        state.SkipWithError("downloaded files differ from the served ones");
    }
    state.SetBytesProcessed(state.iterations() * set.count * set.size);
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

bool CurlParallel(Setup& setup, const FileSet& set, const std::string& output)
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
    if (RunCommand("/usr/bin/time -f %M -o '" + peak + "' curl -s -f --parallel --parallel-max 8 --config '" + config +
                   "'") != 0) {
        return false;
    }
    double kib = 0;
    std::ifstream(peak) >> kib;
    setup.curlPeakMiB = std::max(setup.curlPeakMiB, kib / 1024.0);
    return true;
}

void OursCase(benchmark::State& state, const FileSet& set)
{
    ResetOwnPeak();
    TimeBatch(state, set, [&set](Setup& s, const std::string& out) { return GetFiles(s, set, out); });
    state.counters["peak_rss_MiB"] = OwnPeakMiB();
}
void CurlCase(benchmark::State& state, const FileSet& set)
{
    Shared().curlPeakMiB = 0;
    TimeBatch(state, set, [&set](Setup& s, const std::string& out) { return CurlParallel(s, set, out); });
    state.counters["peak_rss_MiB"] = Shared().curlPeakMiB;
}

void BM_GetFiles200x1MiB(benchmark::State& state)
{
    OursCase(state, kLarge);
}
void BM_CurlParallel200x1MiB(benchmark::State& state)
{
    CurlCase(state, kLarge);
}
void BM_GetFiles2000x16KiB(benchmark::State& state)
{
    OursCase(state, kSmall);
}
void BM_CurlParallel2000x16KiB(benchmark::State& state)
{
    CurlCase(state, kSmall);
}
void BM_GetFiles1x500MiB(benchmark::State& state)
{
    OursCase(state, kHuge);
}
void BM_Curl1x500MiB(benchmark::State& state)
{
    CurlCase(state, kHuge);
}

BENCHMARK(BM_GetFiles200x1MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlParallel200x1MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GetFiles2000x16KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlParallel2000x16KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GetFiles1x500MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Curl1x500MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

ZOLVA_COMPARE("BM_GetFiles200x1MiB", "BM_CurlParallel200x1MiB", 1.2);
ZOLVA_COMPARE("BM_GetFiles2000x16KiB", "BM_CurlParallel2000x16KiB", 2.0);
// The one large file: no slower than before the batch rework (0.4 times
// curl's time, thanks to parallel ranges).
ZOLVA_COMPARE("BM_GetFiles1x500MiB", "BM_Curl1x500MiB", 1.0);

} // namespace
