// The archive unit's repair against the shell tools doing the same work, in
// the same run: a tgz package of 5,000 files of 4 KiB installed, 10% of its
// files deleted before each round, then
// - our repair (it checks every target against what the installation
//   recorded and extracts only what is missing)
// - against `sha256sum` of every installed file plus
//   `tar -xzf --skip-old-files` of the archive (goal 1.3).
// ZOLVA_BENCH_SCALE (default 1) scales the number of files; ZOLVA_BENCH_DIR
// chooses the folder (default: the temporary folder).

#include "bench/stowkeeper/bench_archive_writing.h"
#include "bench/support/comparison.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/payload/check_sum.h"
#include "stowkeeper/installunits/archive_install_unit.h"
#include "stowkeeper/installunits/i_install_unit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ZolvaInstaller;

namespace {

int FileCount()
{
    const char* scale = std::getenv("ZOLVA_BENCH_SCALE");
    return std::max(10, int(5000 * (scale ? std::atof(scale) : 1.0)));
}

QString Name(int index)
{
    return QString("module%1/file%2.dat").arg(index / 100).arg(index);
}

struct RepairBench {
    QTemporaryDir work{qEnvironmentVariable("ZOLVA_BENCH_DIR", QDir::tempPath()) + "/zolva-repair-bench-XXXXXX"};
    QString archivePath = work.filePath("payload/content.tgz");
    QString ours = work.filePath("ours");
    QString listFile = work.filePath("cache/bench.tgz,v=1.0/filelist-bench.cache");
    QString reference = work.filePath("reference");
    QList<DataModel::CheckSum> checksums;

    RepairBench()
    {
        QDir().mkpath(work.filePath("payload"));
        struct archive* a = archive_write_new();
        Bench::Check(a, archive_write_set_format_pax_restricted(a));
        Bench::Check(a, archive_write_add_filter_gzip(a));
        Bench::Check(a, archive_write_open_filename(a, archivePath.toUtf8().constData()));
        for (int i = 0; i < FileCount(); ++i) {
            Bench::AddMember(a, Name(i), Bench::Content(i, 4096));
        }
        Bench::Check(a, archive_write_close(a));
        archive_write_free(a);

        DataModel::CheckSum checksum;
        checksum.SetValue(QString::fromLatin1(
            QCryptographicHash::hash(Bench::ReadAll(archivePath), QCryptographicHash::Sha256).toHex()));
        checksums = {checksum};

        Core::Log::OpenLogFile(work.filePath("bench.log"), false, false);
        Core::Log::SetDebugLogLevel(true);
        Unit()->Install(Parameters());
        QDir().mkpath(reference);
        if (Bench::RunCommand("tar -xzf '" + archivePath.toStdString() + "' -C '" + reference.toStdString() + "'") !=
            0) {
            throw std::runtime_error("tar failed");
        }
    }

    std::unique_ptr<InstallUnits::ArchiveInstallUnit> Unit() const
    {
        return std::make_unique<InstallUnits::ArchiveInstallUnit>(archivePath, checksums, ours);
    }

    QMap<QString, QString> Parameters() const { return {{InstallUnits::fileListCacheParameter, listFile}}; }

    // Every tenth file gone, as a user or a cleaner would leave it.
    static void DeleteTenth(const QString& folder)
    {
        for (int i = 0; i < FileCount(); i += 10) {
            QFile::remove(QDir(folder).filePath(Name(i)));
        }
        sync();
    }
};

const RepairBench& Setup()
{
    static const RepairBench bench;
    return bench;
}

void BM_ArchiveRepair(benchmark::State& state)
{
    const RepairBench& bench = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        RepairBench::DeleteTenth(bench.ours);
        state.ResumeTiming();
        try {
            bench.Unit()->Repair(bench.Parameters());
        } catch (const Core::CoreException& e) {
            state.SkipWithError(e.GetReason().toStdString().c_str());
        }
    }
}

void BM_Sha256sumAndTarSkipOld(benchmark::State& state)
{
    const RepairBench& bench = Setup();
    const std::string out = bench.reference.toStdString();
    const std::string command = "find '" + out + "' -type f -print0 | xargs -0 sha256sum > /dev/null && tar -xzf '" +
                                bench.archivePath.toStdString() + "' --skip-old-files -C '" + out + "'";
    for (auto _ : state) {
        state.PauseTiming();
        RepairBench::DeleteTenth(bench.reference);
        state.ResumeTiming();
        if (Bench::RunCommand(command) != 0) {
            state.SkipWithError("the reference failed");
        }
    }
}

BENCHMARK(BM_ArchiveRepair)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sha256sumAndTarSkipOld)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

ZOLVA_COMPARE("BM_ArchiveRepair", "BM_Sha256sumAndTarSkipOld", 1.3);

} // namespace
