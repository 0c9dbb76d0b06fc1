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
#include <map>
#include <stdexcept>
#include <string>

using namespace ZolvaInstaller::Core;

namespace {

constexpr int kRemoverFiles = 100000;
constexpr int kRemoverFolders = 1000;
constexpr int kBackupFiles = 20000;
constexpr int kBackupFolders = 200;
constexpr int kBackupFileSize = 4096;

std::map<std::string, double> secondsPerRun;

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

template <class Body>
void TimeRuns(benchmark::State& state, const char* name, const std::function<void()>& prepare, Body body)
{
    double total = 0;
    for (auto _ : state) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        body();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    secondsPerRun[name] = total / state.iterations();
}

void Fresh(const QString& path)
{
    QDir(path).removeRecursively();
}

void BM_FileRemover(benchmark::State& state)
{
    const QString copy = Space().Path("remover_copy");
    TimeRuns(
        state, "remover",
        [&] {
            Run("cp", {"-a", RemoverTemplate(), copy});
        },
        [&] {
            Utils::FileRemover remover(copy, {}, true);
            remover.Execute();
            if (QFileInfo::exists(copy)) {
                throw std::runtime_error("the remover left the tree behind");
            }
        });
}

void BM_RmRf(benchmark::State& state)
{
    const QString copy = Space().Path("remover_copy");
    TimeRuns(
        state, "rm -rf",
        [&] {
            Run("cp", {"-a", RemoverTemplate(), copy});
        },
        [&] {
            Run("rm", {"-rf", copy});
        });
}

void BM_BackupCreate(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    Run("cp", {"-a", BackupTemplate(), directory});
    TimeRuns(
        state, "backup create", [&] { Fresh(backup); },
        [&] {
            Utils::BackupManager manager(directory, {});
            if (manager.CreateBackup(backup) != ReturnCode::Success) {
                throw std::runtime_error("backup creation failed");
            }
        });
    Fresh(backup);
    Fresh(directory);
}

void BM_CpCreate(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    Run("cp", {"-a", BackupTemplate(), directory});
    TimeRuns(
        state, "cp -a create", [&] { Fresh(backup); },
        [&] {
            Run("cp", {"-a", directory, backup});
        });
    Fresh(backup);
    Fresh(directory);
}

// A restore copies everything back into an emptied directory and then
// deletes the backup; the reference does the same with cp -a and rm -rf.
void BM_BackupRestore(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    std::unique_ptr<Utils::BackupManager> manager;
    TimeRuns(
        state, "backup restore",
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
        });
    Fresh(directory);
}

void BM_CpRestore(benchmark::State& state)
{
    const QString directory = Space().Path("app");
    const QString backup = Space().Path("app_backup");
    TimeRuns(
        state, "cp -a restore",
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

BENCHMARK(BM_FileRemover)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RmRf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupCreate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpCreate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupRestore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpRestore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void PrintRatio(const char* ours, const char* reference)
{
    const auto a = secondsPerRun.find(ours);
    const auto b = secondsPerRun.find(reference);
    if (a != secondsPerRun.end() && b != secondsPerRun.end() && b->second > 0) {
        std::printf("%-16s / %-16s = %.2f (goal: at most 1.5)\n", ours, reference, a->second / b->second);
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
    PrintRatio("remover", "rm -rf");
    PrintRatio("backup create", "cp -a create");
    PrintRatio("backup restore", "cp -a restore");
    Log::SetThreadLogger(nullptr);
    return 0;
}
