// Payloads from a local nginx through the payload collector (download and
// checksum verification of every file) and through the download manager
// alone, against curl in alternating pairs: 2,000 files of 16 KiB against
// `curl --parallel --parallel-max 8`, one file of 500 MiB against `curl -o`.
// Each pair prints min/median/max of both sides and of the ratio, and the
// machine's load (bench/support/alternating_pairs.h). Every collector round
// must report every file correct (the collector runs with the debug log
// open, as in the installer); the last round of each side is compared
// with the served files.
#include "bench/downloadmanager/local_nginx.h"
#include "bench/support/alternating_pairs.h"
#include "bench/support/comparison.h"
#include "downloadmanager/download_manager.h"
#include "core/crypto/file_hash.h"
#include "core/log/log.h"
#include "installclient/sequence/payload_collector.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using namespace ZolvaInstaller;
using Bench::LocalNginx;
using Bench::RunAlternatingPairs;
using Core::DownloadManager::Job;
using InstallClient::PayloadCollector;
using InstallClient::PayloadData;

// The name is used as the folder under www and under the output folders, as the key of the
// checksum and as the start of the counter names, so it must differ between sets.
struct FileSet {
    std::string name;
    int count;
    long long size;
};

// 2000 files of 16 KiB are only 31.25 MiB, so the cost per file weighs heavily here.
// BM_PayloadTransfer tells the sets apart by address, so pass these objects on, not copies.
const FileSet kSmall{"small", 2000, 16 << 10};
const FileSet kHuge{"huge", 1, 500ll << 20};

// The leading slash lets the result be appended both to a folder path and to a URL path.
std::string FileName(int i)
{
    return "/f" + std::to_string(i) + ".bin";
}

// Prepares both file sets, the server and the manager once for all rounds. Whether nginx came up
// is left for the benchmark to check before it asks for a URL.
struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "bench_payload_transfer";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        const char* tmp = std::getenv("TMPDIR");
        base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-payload-transfer";
        std::filesystem::remove_all(base);
        // One file of each size, served under every name as a hard link.
        for (const FileSet* set : {&kSmall, &kHuge}) {
            // content is the path of the file, not its bytes. Hard links cannot cross file
            // systems, so this file and base must be on the same one, or create_hard_link throws.
            const std::string& content = Bench::ScratchFile("payload-transfer-" + set->name, set->size);
            const std::string folder = base + "/www/" + set->name;
            std::filesystem::create_directories(folder);
            for (int i = 0; i < set->count; ++i) {
                std::filesystem::create_hard_link(content, folder + FileName(i));
            }
            // One hash per set is enough, since every name in the set links to the same data.
            checksums[set->name] =
                Core::Crypto::FileHashAsString(QString::fromStdString(content), QCryptographicHash::Sha256);
        }
        nginx = std::make_unique<LocalNginx>(base + "/www");
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
    }
    ~Setup()
    {
        // Downloads end before the server does, and the server before its folder is removed; app,
        // destroyed after this body, outlives both.
        manager.reset();
        nginx.reset();
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    std::string Served(const FileSet& set) const { return base + "/www/" + set.name; }
    // There are two sides, "ours" and "curl". The collector and the manager both write to "ours",
    // so each replaces the files of the other.
    std::string Output(const FileSet& set, const std::string& side) const
    {
        return base + "/out-" + side + "/" + set.name;
    }
    std::string Url(const FileSet& set, int i) const { return nginx->Url("/" + set.name + FileName(i)); }

    std::unique_ptr<QCoreApplication> app;
    std::string base;
    std::map<std::string, QString> checksums;
    std::unique_ptr<LocalNginx> nginx;
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
};

// Clearing the folder also matters for CheckOutputs, whose recursive diff would report a leftover
// file as a difference.
void FreshFolder(const std::string& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

// The main log at debug level, as the installer writes it during a run;
// its lines per file are counted.
struct DebugLog {
    explicit DebugLog(const std::string& path) : path(QString::fromStdString(path))
    {
        // An old log is removed first, so that Lines counts this round alone. The parameter hides
        // the member of the same name, hence this->path.
        QFile::remove(this->path);
        // Without the variable the path is "/", which already exists, so nothing is created.
        std::filesystem::create_directories(qEnvironmentVariable("ZOLVA_BENCH_LOGS", "/").toStdString());
        Core::Log::OpenLogFile(this->path, false, false);
        Core::Log::SetDebugLogLevel(true);
    }
    // With ZOLVA_BENCH_LOGS set, the log of the last round is kept there.
    ~DebugLog()
    {
        // The log is closed before it is copied, so the kept file is complete.
        Core::Log::SetDebugLogLevel(false);
        Core::Log::CloseLogFile(false);
        const QString folder = qEnvironmentVariable("ZOLVA_BENCH_LOGS");
        if (!folder.isEmpty()) {
            const QString kept = folder + "/collector-" + QFileInfo(path).fileName();
            // QFile::copy does not overwrite, so the log kept from an earlier round has to go
            // first. For the small set the name is collector-small.log.
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
    }
    qint64 Lines() const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll().count('\n');
    }
    QString path;
};

// Every file through the collector, downloaded and then verified, with the
// debug log open as in a run of the installer.
double Collect(Setup& setup, const FileSet& set)
{
    // Opened before and closed after the timed part, so the time includes writing the log lines
    // but not opening, counting or keeping the log.
    const DebugLog log(setup.base + "/" + set.name + ".log");
    const std::string output = setup.Output(set, "ours");
    FreshFolder(output);
    QList<PayloadData> entries;
    for (int i = 0; i < set.count; ++i) {
        PayloadData entry;
        entry.url = QString::fromStdString(setup.Url(set, i));
        entry.destination = QString::fromStdString(output + FileName(i));
        entry.checksum = setup.checksums[set.name];
        entries.append(entry);
    }
    int correct = 0;
    // The collector is created and destroyed inside the timed call, while the manager is reused
    // across rounds.
    const double seconds = Bench::Seconds([&] {
        PayloadCollector collector(setup.manager.get());
        QEventLoop loop;
        QObject::connect(&collector, &PayloadCollector::ChecksumVerified,
                         [&](const QString&, bool ok) { correct += ok ? 1 : 0; });
        // A queued quit is delivered once exec runs. A direct one would be lost if the signal came
        // during Start, and exec would then wait forever.
        QObject::connect(&collector, &PayloadCollector::Done, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QObject::connect(&collector, &PayloadCollector::PayloadDownloadFailed, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        QObject::connect(&collector, &PayloadCollector::ConnectionError, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        collector.Start(entries);
        loop.exec();
    });
    // The failure signals also just end the loop, so this count is what tells a good round from a
    // bad one. An exception is used because the return value is the time.
    if (correct != set.count) {
        throw std::runtime_error("the collector verified " + std::to_string(correct) + " of " +
                                 std::to_string(set.count) + " files");
    }
    std::printf("  (collector: %.1f log lines per file)\n", double(log.Lines()) / set.count);
    return seconds;
}

// Every file through the download manager alone, without verification.
double GetFiles(Setup& setup, const FileSet& set)
{
    const std::string output = setup.Output(set, "ours");
    FreshFolder(output);
    QList<Job> jobs;
    for (int i = 0; i < set.count; ++i) {
        jobs.append(Job{QString::fromStdString(setup.Url(set, i)), QString::fromStdString(output + FileName(i))});
    }
    bool ok = false;
    // No event loop is needed here: the result code comes back from the call itself, and the time
    // ends when it returns.
    const double seconds =
        Bench::Seconds([&] { ok = setup.manager->GetFiles(jobs).code == Core::DownloadManager::RC_OK; });
    if (!ok) {
        throw std::runtime_error("the download manager failed");
    }
    return seconds;
}

// The single file goes on the command line, as a plain curl download; the many files go through a
// config file with up to 8 transfers at once.
double Curl(Setup& setup, const FileSet& set)
{
    const std::string output = setup.Output(set, "curl");
    FreshFolder(output);
    std::string command;
    if (set.count == 1) {
        command = "curl -s -S -f -o '" + output + FileName(0) + "' '" + setup.Url(set, 0) + "'";
    } else {
        const std::string config = setup.base + "/curl-" + set.name + ".txt";
        // The stream closes at the end of this branch, so the config file is complete before curl
        // starts below.
        std::ofstream out(config);
        for (int i = 0; i < set.count; ++i) {
            out << "url = \"" << setup.Url(set, i) << "\"\noutput = \"" << output << FileName(i) << "\"\n";
        }
        command = "curl -s -S -f --parallel --parallel-max 8 --config '" + config + "' 2>/dev/null";
    }
    int status = 0;
    // Only the command is timed; clearing the folder and writing the config file are already done.
    const double seconds = Bench::Seconds([&] { status = Bench::RunCommand(command); });
    if (status != 0) {
        throw std::runtime_error("curl failed: " + command);
    }
    return seconds;
}

// Compares names and contents in both directions, so a missing, extra or altered file fails. It
// needs the output of both sides, so run it after a full series of pairs.
void CheckOutputs(const Setup& setup, const FileSet& set)
{
    for (const char* side : {"ours", "curl"}) {
        if (Bench::RunCommand("diff -rq '" + setup.Served(set) + "' '" + setup.Output(set, side) + "' >/dev/null") !=
            0) {
            throw std::runtime_error(std::string(side) + ": the downloaded files differ from the served ones");
        }
    }
}

// For the key "small_collector" the counter is named small_collector_ratio_median.
void Report(benchmark::State& state, const std::string& key, const Bench::PairedTimes& times)
{
    state.counters[key + "_ratio_median"] = times.ratio.median;
}

void BM_PayloadTransfer(benchmark::State& state)
{
    // Static, so the files are prepared on the first call and before the timing loop, and are
    // reused if the function is called again.
    static Setup setup;
    if (!setup.nginx->IsRunning()) {
        state.SkipWithError(setup.nginx->Error().c_str());
        return;
    }
    const int pairs = Bench::PairCount();
    try {
        for (auto _ : state) {
            for (const FileSet* set : {&kSmall, &kHuge}) {
                const std::string what = set == &kSmall ? "2000 x 16 KiB" : "1 x 500 MiB";
                const std::string curl = set == &kSmall ? "curl --parallel --parallel-max 8" : "curl -o";
                // The goal is looser for the small files: if curl takes 1 s, a ratio of 2.0 stands
                // for 2 s, while 1.1 for the huge file stands for 1.1 s.
                const double goal = set == &kSmall ? 2.0 : 1.1;
                const auto reference = [&] { return Curl(setup, *set); };
                Report(state, set->name + "_collector",
                       RunAlternatingPairs(what + ": payload collector (download + verification) / " + curl, pairs,
                                           goal, [&] { return Collect(setup, *set); }, reference));
                // Checked before the manager's rounds start, because GetFiles clears the "ours"
                // folder that the collector has just filled.
                CheckOutputs(setup, *set);
                Report(state, set->name + "_manager",
                       RunAlternatingPairs(what + ": download manager alone / " + curl, pairs, goal,
                                           [&] { return GetFiles(setup, *set); }, reference));
                CheckOutputs(setup, *set);
            }
        }
    } catch (const std::exception& failure) {
        // Failed rounds and failed checks arrive here as exceptions, and their text becomes the
        // reason shown for the benchmark.
        state.SkipWithError(failure.what());
    }
}

// One iteration is enough because the pairs are repeated inside it; real time counts the work of
// the curl processes as well.
BENCHMARK(BM_PayloadTransfer)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
