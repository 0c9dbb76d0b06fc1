// Many files from a local nginx through the download manager's GetFiles,
// against `curl --parallel --parallel-max 8` of the same list in the same
// run: 200 files of 1 MiB and 2000 files of 16 KiB. Both results are compared
// with the served folder (diff). Peak memory is reported as counters: our
// process's peak resident size (and its growth over the set-up), and curl's
// own peak as /usr/bin/time reports it.
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/comparison.h"
#include "downloadmanager/download_manager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
        for (const FileSet* set : {&kLarge, &kSmall}) {
            const std::string folder = base + "/www/" + set->name;
            std::filesystem::create_directories(folder);
            std::vector<unsigned long long> block(size_t(set->size / 8));
            for (int i = 0; i < set->count; ++i) {
                for (auto& word : block) {
                    word = random();
                }
                std::ofstream out(folder + "/f" + std::to_string(i) + ".bin", std::ios::binary);
                out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(set->size));
            }
        }
        nginx = std::make_unique<LocalNginx>(base + "/www");
        manager = std::make_unique<DownloadManager>();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        baselineMiB = double(usage.ru_maxrss) / 1024.0;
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
    double baselineMiB = 0;
    double curlPeakMiB = 0;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

// The peak resident size of this process so far.
double OwnPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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

void BM_GetFiles200x1MiB(benchmark::State& state)
{
    TimeBatch(state, kLarge, [](Setup& s, const std::string& out) { return GetFiles(s, kLarge, out); });
    state.counters["peak_rss_MiB"] = OwnPeakMiB();
    state.counters["rss_growth_MiB"] = OwnPeakMiB() - Shared().baselineMiB;
}
void BM_CurlParallel200x1MiB(benchmark::State& state)
{
    Shared().curlPeakMiB = 0;
    TimeBatch(state, kLarge, [](Setup& s, const std::string& out) { return CurlParallel(s, kLarge, out); });
    state.counters["peak_rss_MiB"] = Shared().curlPeakMiB;
}
void BM_GetFiles2000x16KiB(benchmark::State& state)
{
    TimeBatch(state, kSmall, [](Setup& s, const std::string& out) { return GetFiles(s, kSmall, out); });
    state.counters["peak_rss_MiB"] = OwnPeakMiB();
    state.counters["rss_growth_MiB"] = OwnPeakMiB() - Shared().baselineMiB;
}
void BM_CurlParallel2000x16KiB(benchmark::State& state)
{
    Shared().curlPeakMiB = 0;
    TimeBatch(state, kSmall, [](Setup& s, const std::string& out) { return CurlParallel(s, kSmall, out); });
    state.counters["peak_rss_MiB"] = Shared().curlPeakMiB;
}

BENCHMARK(BM_GetFiles200x1MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlParallel200x1MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GetFiles2000x16KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlParallel2000x16KiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

ZOLVA_COMPARE("BM_GetFiles200x1MiB", "BM_CurlParallel200x1MiB", 1.2);
ZOLVA_COMPARE("BM_GetFiles2000x16KiB", "BM_CurlParallel2000x16KiB", 1.2);

} // namespace
