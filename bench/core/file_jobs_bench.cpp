// Times the file remover against `rm -rf`, and backup creation and restore
// against `cp -a`, on the same trees in the same run, and prints the ratios.
//
//   file_jobs_bench [--with-log] [google benchmark options]
//
// --with-log keeps a log file open, as the programs do, so every removed or
// copied file also writes its log lines.

#include "core/log/log.h"
#include "core/utils/backup_manager.h"
#include "core/utils/file_remover.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace ZolvaInstaller::Core;

namespace {

constexpr int kRemoverFiles = 100000;
constexpr int kRemoverFolders = 1000;
constexpr int kBackupFiles = 20000;
constexpr int kBackupFolders = 200;
constexpr int kBackupFileSize = 4096;

std::map<std::string, double> ratios;

void Run(const QString& program, const QStringList& arguments)
{
    if (QProcess::execute(program, arguments) != 0) {
        throw std::runtime_error(QString("%1 %2 failed").arg(program, arguments.join(' ')).toStdString());
    }
}

void MakeTree(const QString& root, int files, int folders, int size)
{
    const QByteArray content(size, 'z');
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = QString("%1/folder%2").arg(root).arg(folder);
        QDir().mkpath(path);
        for (int file = folder; file < files; file += folders) {
            QFile out(QString("%1/file%2.dat").arg(path).arg(file));
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != size) {
                throw std::runtime_error("cannot write the tree");
            }
        }
        QFile::link(QString("file%1.dat").arg(folder), path + "/link");
    }
}

// One folder per benchmark with a template tree that each run copies.
struct Workspace {
    QTemporaryDir dir{QDir::currentPath() + "/file_jobs_bench-XXXXXX"};
    QString Path(const QString& name) const { return dir.filePath(name); }
};

Workspace& Space()
{
    static Workspace space;
    return space;
}

const QString& RemoverTemplate()
{
    static const QString path = [] {
        const QString root = Space().Path("remover_template");
        MakeTree(root, kRemoverFiles, kRemoverFolders, 0);
        return root;
    }();
    return path;
}

const QString& BackupTemplate()
{
    static const QString path = [] {
        const QString root = Space().Path("backup_template");
        MakeTree(root, kBackupFiles, kBackupFolders, kBackupFileSize);
        return root;
    }();
    return path;
}

// One timed run: the preparation is not timed, and the disk is synced
// before the clock starts, so earlier writes do not slow the run down.
double TimeOnce(const std::function<void()>& prepare, const std::function<void()>& body)
{
    prepare();
    sync();
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e9;
}

// Runs our code and the reference in turns, so that both see the same load
// on the machine. The benchmark's time is ours; the counters hold the
// reference's time and the ratio of the totals.
void Compare(benchmark::State& state, const std::string& name, const std::function<void()>& prepareOurs,
             const std::function<void()>& ours, const std::function<void()>& prepareReference,
             const std::function<void()>& reference)
{
    double oursTotal = 0;
    double referenceTotal = 0;
    for (auto _ : state) {
        const double seconds = TimeOnce(prepareOurs, ours);
        oursTotal += seconds;
        referenceTotal += TimeOnce(prepareReference, reference);
        state.SetIterationTime(seconds);
    }
    state.counters["reference_ms"] = 1000 * referenceTotal / state.iterations();
    state.counters["ratio"] = oursTotal / referenceTotal;
    ratios[name] = oursTotal / referenceTotal;
}

void Fresh(const QString& path)
{
    QDir(path).removeRecursively();
}

void BM_FileRemoverVsRmRf(benchmark::State& state)
{
    const QString copy = Space().Path("remover_copy");
    const auto prepare = [&] { Run("cp", {"-a", RemoverTemplate(), copy}); };
    Compare(
        state, "remover vs rm -rf", prepare,
        [&] {
            Utils::FileRemover remover(copy, {}, true);
            remover.Execute();
            if (QFileInfo::exists(copy)) {
                throw std::runtime_error("the remover left the tree behind");
            }
        },
        prepare,
        [&] {
            Run("rm", {"-rf", copy});
        });
}

void BM_BackupCreateVsCp(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    Run("cp", {"-a", BackupTemplate(), directory});
    const auto prepare = [&] { Fresh(backup); };
    Compare(
        state, "backup create vs cp -a", prepare,
        [&] {
            Utils::BackupManager manager(directory, {});
            if (manager.CreateBackup(backup) != ReturnCode::Success) {
                throw std::runtime_error("backup creation failed");
            }
        },
        prepare,
        [&] {
            Run("cp", {"-a", directory, backup});
        });
    Fresh(backup);
    Fresh(directory);
}

// A restore copies everything back into an emptied directory and then
// deletes the backup; the reference does the same with cp -a and rm -rf.
void BM_BackupRestoreVsCp(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    std::unique_ptr<Utils::BackupManager> manager;
    Compare(
        state, "backup restore vs cp -a and rm -rf",
        [&] {
            Fresh(directory);
            Run("cp", {"-a", BackupTemplate(), directory});
            manager = std::make_unique<Utils::BackupManager>(directory, QList<QString>());
            if (manager->CreateBackup(backup) != ReturnCode::Success) {
                throw std::runtime_error("backup creation failed");
            }
            Fresh(directory);
            QDir().mkpath(directory);
        },
        [&] {
            if (manager->Restore() != ReturnCode::Success || QFileInfo::exists(backup)) {
                throw std::runtime_error("restore failed");
            }
        },
        [&] {
            Fresh(directory);
            Fresh(backup);
            Run("cp", {"-a", BackupTemplate(), backup});
            QDir().mkpath(directory);
        },
        [&] {
            Run("cp", {"-a", backup + "/.", directory});
            Run("rm", {"-rf", backup});
        });
    Fresh(directory);
}

BENCHMARK(BM_FileRemoverVsRmRf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupCreateVsCp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupRestoreVsCp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void PrintRatios()
{
    for (const auto& [name, ratio] : ratios) {
        std::printf("%-44s ours / reference = %.2f (goal: at most 1.5)\n", name.c_str(), ratio);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool withLog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-log") == 0) {
            withLog = true;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * (argc - i));
            --argc;
            break;
        }
    }
    if (withLog) {
        Log::SetThreadLogger(Log::CreateLogger("bench", Space().Path("bench.log")));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    Log::SetThreadLogger(nullptr);
    return 0;
}
