// The cup install unit against the shell tools doing the same work, in the
// same run, on one package of 20,000 files of 4 KiB and 5 files of 50 MiB in
// a tar archive with a signed file list:
// - install into an empty folder against `sha256sum` of the archive plus
//   `tar -xf` of it (goal 1.3);
// - repair of an intact installation (it only hashes) against `sha256sum`
//   of every installed file (goal 1.2);
// - removal by the file list (the archive gone, the list read from the
//   package's cache folder) against `rm -rf` of the same tree (goal 1.2).
// Our runs log as the back end does: a main log file at debug level. Each of
// our benchmarks reports the peak resident memory of its runs (goal: under
// 200 MB). ZOLVA_BENCH_SCALE (default 1) scales the number and size of the
// files; ZOLVA_BENCH_DIR chooses the folder (default: the temporary folder).

#include "bench/stowkeeper/bench_archive_writing.h"
#include "bench/support/comparison.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/payload/check_sum.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/installunits/cup_install_unit.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

using namespace ZolvaInstaller;
using Bench::AddMember;
using Bench::Check;
using Bench::Content;
using Bench::ReadAll;

namespace {

double Scale()
{
    const char* scale = std::getenv("ZOLVA_BENCH_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

int SmallFiles()
{
    // A scale of 0.01 gives 200 files; max keeps at least one when the scale is tiny or not a
    // number, which atof reads as 0.
    return std::max(1, int(20000 * Scale()));
}

qint64 LargeSize()
{
    // Never below 1 MiB: at scale 0.01 the 50 MiB shrink to 524,288 bytes and are raised to
    // 1,048,576.
    return std::max<qint64>(1 << 20, qint64((50 << 20) * Scale()));
}

struct PackageFile {
    QString name;
    qint64 size;
};

QList<PackageFile> Files()
{
    QList<PackageFile> files;
    for (int i = 0; i < SmallFiles(); ++i) {
        // Integer division puts 200 files in each folder: file 399 goes to module1, file 400 to
        // module2.
        files.append({QString("root/module%1/file%2.dat").arg(i / 200).arg(i), 4096});
    }
    for (int i = 0; i < 5; ++i) {
        files.append({QString("root/data/large%1.bin").arg(i), LargeSize()});
    }
    return files;
}

QByteArray FileList(const QList<PackageFile>& files)
{
    QByteArray json = R"({"id": "bench.cup.filelist", "version": "1.0", "type": "filelistmanifest", "files": [)";
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The hash is taken from content generated again with the same index and size as the
        // archive member gets in the CupBench constructor. Changing one of the two calls alone
        // makes the list disagree with the archive.
        const QByteArray hash =
            QCryptographicHash::hash(Content(int(i), files.at(i).size), QCryptographicHash::Sha256).toHex();
        json += (i ? ",\n" : "\n") + QByteArray(R"({"fileName": ")") + files.at(i).name.toUtf8() + R"(", "sha256": ")" +
                hash + "\"}";
    }
    // All names from Files() start with "root/", the key that is mapped to the install folder
    // here.
    json += R"(], "folderMapping": {"root": "[InstallDir]"}})";
    return json;
}

// The package, the folders of both sides and the log, made once.
struct CupBench {
    // Declared first because the paths below are built from it, and members are initialised in
    // declaration order. Its destructor removes the whole tree, log and archive included.
    QTemporaryDir work{qEnvironmentVariable("ZOLVA_BENCH_DIR", QDir::tempPath()) + "/zolva-cup-bench-XXXXXX"};
    QString payload = work.filePath("payload");
    QString archivePath = payload + "/content.cup";
    QString ours = work.filePath("ours");
    QString cache = work.filePath("cache/bench.cup,v=1.0");
    QString reference = work.filePath("reference");
    QString pristine = work.filePath("pristine");
    QList<DataModel::CheckSum> checksums;

    CupBench()
    {
        Testing::TrustTestRoot();
        QDir().mkpath(payload);
        QDir().mkpath(work.filePath("tmp"));
        const QList<PackageFile> files = Files();
        const QString listPath = work.filePath("filelist.json");
        {
            // The inner scope closes the file, which flushes it, before SignFile reads it by path.
            QFile list(listPath);
            if (!list.open(QIODevice::WriteOnly) || list.write(FileList(files)) < 0) {
                throw std::runtime_error("cannot write the file list");
            }
        }
        Testing::SignFile(listPath);

        struct archive* a = archive_write_new();
        Check(a, archive_write_set_format_pax_restricted(a));
        Check(a, archive_write_open_filename(a, archivePath.toUtf8().constData()));
        // The list and its signature go in ahead of the contents. Both are read back from disk, so
        // the archive holds exactly the bytes that were signed.
        AddMember(a, "filelist.json", ReadAll(listPath));
        AddMember(a, "filelist.json.sig", ReadAll(listPath + ".sig"));
        for (qsizetype i = 0; i < files.size(); ++i) {
            AddMember(a, files.at(i).name, Content(int(i), files.at(i).size));
        }
        // Closing writes the end of the archive, so the checksum below has to be taken after it.
        Check(a, archive_write_close(a));
        archive_write_free(a);

        DataModel::CheckSum checksum;
        checksum.SetValue(
            QString::fromLatin1(QCryptographicHash::hash(ReadAll(archivePath), QCryptographicHash::Sha256).toHex()));
        checksums = {checksum};

        Core::Log::OpenLogFile(work.filePath("bench.log"), false, false);
        Core::Log::SetDebugLogLevel(true);
    }

    // Each call makes a new unit with its own variables, so nothing set during one operation
    // carries over to the next through them. An archive name other than the default points the
    // unit at a file that the constructor did not create in the payload folder.
    std::unique_ptr<InstallUnits::CupInstallUnit> Unit(const QString& archiveName = "content.cup") const
    {
        auto variables = std::make_shared<MetaVariables::MetaVariablesManager>();
        variables->SetVariable("InstallDir", ours);
        variables->SetVariable("TempFolder", work.filePath("tmp"));
        variables->SetVariable("UnifiedPackagesCache", cache);
        return std::make_unique<InstallUnits::CupInstallUnit>(payload, archiveName, checksums, variables);
    }

    void Run(benchmark::State& state, const std::function<void()>& operation) const
    {
        // A CoreException marks the benchmark as failed with its reason instead of ending the
        // whole program; exceptions of other types pass through.
        try {
            operation();
        } catch (const Core::CoreException& e) {
            state.SkipWithError(e.GetReason().toStdString().c_str());
        }
    }

    void Clear(const QString& folder) const
    {
        QDir(folder).removeRecursively();
        // Pending disk writes are flushed here, in the untimed part, so that they do not slow the
        // measured operation that follows.
        sync();
    }
};

const CupBench& Setup()
{
    // Built on the first call, which the benchmarks make before their timing loop, and then
    // shared. The folders in it therefore carry state from one benchmark to the next.
    static const CupBench bench;
    return bench;
}

// Resets the peak resident memory of this process (Linux: "5" to clear_refs).
void ResetPeakMemory()
{
    // The temporary stream is destroyed at the end of the statement, which flushes the write, so
    // the peak is reset before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this value in kB after the six characters of the label: 204800 kB
        // becomes 200 MiB. Without such a line the result is 0.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

void ReportPeak(benchmark::State& state, double peak)
{
    state.counters["peak_MiB"] = peak;
}

void Shell(benchmark::State& state, const std::string& command)
{
    if (ZolvaInstaller::Bench::RunCommand(command) != 0) {
        state.SkipWithError(("failed: " + command).c_str());
    }
}

void BM_CupInstall(benchmark::State& state)
{
    const CupBench& bench = Setup();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Clear(bench.ours);
        // The cache goes as well, so each round installs without anything left by the round
        // before.
        bench.Clear(bench.work.filePath("cache"));
        // Reset after the clearing, so that the peak covers the install plus what the process
        // already holds at this point.
        ResetPeakMemory();
        state.ResumeTiming();
        bench.Run(state, [&] { bench.Unit()->Install({}); });
        state.PauseTiming();
        // The highest of the rounds is kept, not the last; reading it stays outside the timing.
        peak = std::max(peak, PeakMemoryMiB());
        state.ResumeTiming();
    }
    ReportPeak(state, peak);
}

void BM_Sha256sumAndTar(benchmark::State& state)
{
    const CupBench& bench = Setup();
    const std::string archive = bench.archivePath.toStdString();
    const std::string out = bench.reference.toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        bench.Clear(bench.reference);
        // Clear removed the folder itself, and tar -C needs an existing one.
        QDir().mkpath(bench.reference);
        state.ResumeTiming();
        // Joined with && so that a failure of either tool gives a non-zero status and Shell
        // reports it.
        Shell(state, "sha256sum '" + archive + "' > /dev/null && tar -xf '" + archive + "' -C '" + out + "'");
    }
}

void BM_CupRepairIntact(benchmark::State& state)
{
    const CupBench& bench = Setup();
    bench.Clear(bench.ours);
    // One untimed install supplies the intact tree that all repair rounds work on. The tree is
    // left in place afterwards for BM_Sha256sumOfInstalledFiles.
    bench.Run(state, [&] { bench.Unit()->Install({}); });
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakMemory();
        state.ResumeTiming();
        bench.Run(state, [&] { bench.Unit()->Repair({}); });
        state.PauseTiming();
        peak = std::max(peak, PeakMemoryMiB());
        state.ResumeTiming();
    }
    ReportPeak(state, peak);
}

void BM_Sha256sumOfInstalledFiles(benchmark::State& state)
{
    // Hashes what BM_CupRepairIntact left in this folder and installs nothing itself, so it has to
    // run after that benchmark and before BM_CupRemove clears the folder.
    const std::string out = Setup().ours.toStdString();
    for (auto _ : state) {
        Shell(state, "find '" + out + "' -type f -print0 | xargs -0 sha256sum > /dev/null");
    }
}

void BM_CupRemove(benchmark::State& state)
{
    const CupBench& bench = Setup();
    bench.Clear(bench.ours);
    bench.Run(state, [&] { bench.Unit()->Install({}); });
    // The target must not exist: cp -a into an existing folder would put the copy one level
    // deeper, inside it.
    bench.Clear(bench.pristine);
    // Each round removes the tree, so a copy is kept to restore it from; copying avoids a full
    // install per round. BM_RmRf uses the same copy.
    Shell(state, "cp -a '" + bench.ours.toStdString() + "' '" + bench.pristine.toStdString() + "'");
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Clear(bench.ours);
        // The sync comes before the clock resumes, so writing the copied files to disk is not
        // charged to the removal.
        Shell(state, "cp -a '" + bench.pristine.toStdString() + "' '" + bench.ours.toStdString() + "' && sync");
        ResetPeakMemory();
        state.ResumeTiming();
        // As in a removal after the payload is gone: the list comes from the cache folder.
        bench.Run(state, [&] { bench.Unit("gone.cup")->Uninstall({}); });
        state.PauseTiming();
        peak = std::max(peak, PeakMemoryMiB());
        state.ResumeTiming();
    }
    ReportPeak(state, peak);
}

void BM_RmRf(benchmark::State& state)
{
    const CupBench& bench = Setup();
    const std::string out = bench.reference.toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        bench.Clear(bench.reference);
        // Starts from the copy made by BM_CupRemove, so both sides delete the same tree; that
        // benchmark has to run first.
        Shell(state, "cp -a '" + bench.pristine.toStdString() + "' '" + out + "' && sync");
        state.ResumeTiming();
        Shell(state, "rm -rf '" + out + "'");
    }
}

// Registration order is run order, and some references use folders left by the benchmark before
// them. Real time is used because the shell tools work in child processes, whose CPU time is not
// this process's own.
BENCHMARK(BM_CupInstall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256sumAndTar)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CupRepairIntact)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256sumOfInstalledFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CupRemove)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RmRf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The names must match the benchmark functions exactly: a pair with a name that is not found among
// the results is left out of the printout without a message.
ZOLVA_COMPARE("BM_CupInstall", "BM_Sha256sumAndTar", 1.3);
ZOLVA_COMPARE("BM_CupRepairIntact", "BM_Sha256sumOfInstalledFiles", 1.2);
ZOLVA_COMPARE("BM_CupRemove", "BM_RmRf", 1.2);

} // namespace
