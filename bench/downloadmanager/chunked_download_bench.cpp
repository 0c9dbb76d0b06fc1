// One 1 GiB file from a local nginx through the chunked file downloader,
// against `curl -o` of the same URL in the same run; both outputs are
// compared with the served file (cmp).
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/comparison.h"
#include "downloadmanager/file_downloader.h"
#include "downloadmanager/network_access_manager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Bench::LocalNginx;
using ZolvaInstaller::Bench::RunCommand;
using ZolvaInstaller::Bench::ScratchFile;

constexpr long long kFileSize = 1LL << 30;

struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "bench_chunked_download";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        const std::string& source = ScratchFile("download-1g.bin", kFileSize);
        root = std::filesystem::path(source).parent_path().string() + "/zolva-bench-www";
        std::filesystem::create_directories(root);
        std::filesystem::remove(root + "/big.bin");
        std::filesystem::create_symlink(source, root + "/big.bin");
        nginx = std::make_unique<LocalNginx>(root);
        output = root + "/../zolva-bench-download-out.bin";
    }
    ~Setup()
    {
        nginx.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::remove(output, ignored);
    }

    std::unique_ptr<QCoreApplication> app;
    std::string root;
    std::string output;
    std::unique_ptr<LocalNginx> nginx;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

bool SameAsSource(const std::string& path)
{
    return RunCommand("cmp -s '" + path + "' '" + ScratchFile("download-1g.bin", kFileSize) + "'") == 0;
}

// Times `download` (true when it succeeded) into a fresh output file and
// compares every result with the served file outside the timing.
void TimeDownloads(benchmark::State& state, const std::function<bool(Setup&)>& download)
{
    Setup& setup = Shared();
    if (!setup.nginx->IsRunning()) {
        state.SkipWithError(setup.nginx->Error().c_str());
        return;
    }
    bool identical = true;
    for (auto _ : state) {
        std::filesystem::remove(setup.output);
        if (!download(setup)) {
            state.SkipWithError("download failed");
            return;
        }
        state.PauseTiming();
        identical = identical && SameAsSource(setup.output);
        state.ResumeTiming();
    }
    if (!identical) {
        state.SkipWithError("downloaded file differs from the served one");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_ChunkedDownloader(benchmark::State& state)
{
    // Three access managers in turn, as the multi-file controller hands them out.
    NetworkAccessManager managers[3];
    int next = 0;
    TimeDownloads(state, [&](Setup& setup) {
        const Job job{QString::fromStdString(setup.nginx->Url("/big.bin")), QString::fromStdString(setup.output)};
        FileDownloader downloader(job, quint64(kFileSize),
                                  [&](const QUrl&, const RequestStarter& start) { start(managers[next++ % 3]); });
        QEventLoop loop;
        ResponseCode code = RC_ERROR;
        QObject::connect(&downloader, &IReplyRequest::finished, &loop, [&](NetResponse response) {
            code = response.code;
            loop.quit();
        });
        downloader.Execute();
        loop.exec();
        return code == RC_OK;
    });
}

void BM_CurlDownload(benchmark::State& state)
{
    TimeDownloads(state, [](Setup& setup) {
        return RunCommand("curl -s -f -o '" + setup.output + "' '" + setup.nginx->Url("/big.bin") + "'") == 0;
    });
}

BENCHMARK(BM_ChunkedDownloader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Throughput of at least 0.9 times curl's is a time ratio of at most 1/0.9.
ZOLVA_COMPARE("BM_ChunkedDownloader", "BM_CurlDownload", 1.0 / 0.9);

} // namespace
