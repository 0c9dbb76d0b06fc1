// The file remover against `rm -rf`, and backup creation and restore against
// `cp -a`, on the same trees in the same run. The "WithLog" variants keep a
// log file open, as the programs do, so every file removed or copied also
// writes its log lines.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "core/utils/backup_manager.h"
#include "core/utils/file_remover.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

using namespace ZolvaInstaller::Core;
using ZolvaInstaller::Bench::RunCommand;

// Each folder gets 100 files in both trees: 100000 / 1000 for the remover and 20000 / 200 for the
// backup. The backup tree holds 81920000 bytes of content.
constexpr int kRemoverFiles = 100000;
constexpr int kRemoverFolders = 1000;
constexpr int kBackupFiles = 20000;
constexpr int kBackupFolders = 200;
constexpr int kBackupFileSize = 4096;

// A nonzero exit status becomes an exception, so a failed preparation or reference command cannot
// pass as a fast run.
void Shell(const QString& command)
{
    if (RunCommand(command.toStdString()) != 0) {
        throw std::runtime_error("failed: " + command.toStdString());
    }
}

QString Quoted(const QString& path)
{
    return "'" + path + "'";
}

// If `to` already exists as a folder, cp places the source inside it instead of making `to` the
// copy. Callers must therefore make sure that the target is gone. The -a option keeps links as
// links.
void CopyTree(const QString& from, const QString& to)
{
    Shell("cp -a " + Quoted(from) + " " + Quoted(to));
}

void Fresh(const QString& path)
{
    QDir(path).removeRecursively();
}

// Folders of files (each with one link beside them) below `root`.
void MakeTree(const QString& root, int files, int folders, int size)
{
    const QByteArray content(size, 'z');
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = QString("%1/folder%2").arg(root).arg(folder);
        QDir().mkpath(path);
        // Files are dealt out in turn: with 1000 folders, folder 7 gets file7, file1007, file2007
        // and so on. File numbers are thus unique across the tree, and the first file in a folder
        // carries the folder's own number.
        for (int file = folder; file < files; file += folders) {
            QFile out(QString("%1/file%2.dat").arg(path).arg(file));
            // With size 0 the content is empty and a write of 0 bytes counts as success, which is
            // how the remover's tree gets its empty files.
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != size) {
                throw std::runtime_error("cannot write the tree");
            }
        }
        // The target is relative and names the folder's first file, so in a copied tree the link
        // points into the copy and not back to the template. This needs at least as many files as
        // folders.
        QFile::link(QString("file%1.dat").arg(folder), path + "/link");
    }
}

QString SpacePath(const QString& name)
{
    // One folder serves the whole program and is deleted with everything in it at exit. Benchmarks
    // share names below it, such as "app", so each must leave those names free for the next.
    static QTemporaryDir space(QDir::tempPath() + "/zolva-bench-file-jobs-XXXXXX");
    return space.filePath(name);
}

// The tree is built once, on the first call, and is then only copied from. That call comes from a
// prepare step, so building it is not timed.
const QString& RemoverTemplate()
{
    static const QString path = [] {
        MakeTree(SpacePath("remover_template"), kRemoverFiles, kRemoverFolders, 0);
        return SpacePath("remover_template");
    }();
    return path;
}

const QString& BackupTemplate()
{
    static const QString path = [] {
        MakeTree(SpacePath("backup_template"), kBackupFiles, kBackupFolders, kBackupFileSize);
        return SpacePath("backup_template");
    }();
    return path;
}

// Keeps a log file open for the calling thread while it lives.
class OpenLog {
public:
    explicit OpenLog(bool open)
    {
        if (open) {
            Log::SetThreadLogger(Log::CreateLogger("bench", SpacePath("bench.log")));
        }
    }
    ~OpenLog()
    {
        // This runs even if the constructor opened nothing. It clears the thread's logger instead
        // of restoring an earlier one, so nested objects would switch off the outer log. The
        // logger is detached before its file is deleted.
        Log::SetThreadLogger(nullptr);
        QFile::remove(SpacePath("bench.log"));
    }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;
};

// Times `body` once per iteration. The preparation is not timed, and the
// disk is synced before the clock starts so earlier writes do not slow the
// timed part down.
void TimeRuns(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& body)
{
    // `prepare` runs before every iteration because `body` uses up or changes what it works on.
    for (auto _ : state) {
        prepare();
        sync();
        QElapsedTimer timer;
        timer.start();
        body();
        // The library expects seconds: 250000000 ns becomes 0.25. The value only counts for
        // benchmarks registered with UseManualTime, as all those below are.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

void Remover(benchmark::State& state, bool withLog)
{
    const QString copy = SpacePath("remover_copy");
    // The log stays open across all iterations. The copying in the prepare step is done by cp in
    // another process, so it adds no log lines.
    OpenLog log(withLog);
    TimeRuns(state, [&] { CopyTree(RemoverTemplate(), copy); },
             [&] {
                 Utils::FileRemover remover(copy, {}, true);
                 remover.Execute();
                 // This check also guards the next iteration, whose cp would otherwise nest its
                 // copy inside the leftover folder.
                 if (QFileInfo::exists(copy)) {
                     throw std::runtime_error("the remover left the tree behind");
                 }
             });
}

void BM_FileRemover(benchmark::State& state) { Remover(state, false); }
void BM_FileRemoverWithLog(benchmark::State& state) { Remover(state, true); }

void BM_RmRf(benchmark::State& state)
{
    const QString copy = SpacePath("remover_copy");
    TimeRuns(state, [&] { CopyTree(RemoverTemplate(), copy); }, [&] { Shell("rm -rf " + Quoted(copy)); });
}

void BackupCreate(benchmark::State& state, bool withLog)
{
    const QString directory = SpacePath("app");
    const QString backup = SpacePath("app_backup");
    // One copy serves all iterations, since creating a backup only needs the backup path cleared
    // again.
    CopyTree(BackupTemplate(), directory);
    OpenLog log(withLog);
    TimeRuns(state, [&] { Fresh(backup); },
             [&] {
                 Utils::BackupManager manager(directory, {});
                 if (manager.CreateBackup(backup) != ReturnCode::Success) {
                     throw std::runtime_error("backup creation failed");
                 }
             });
    // Both names are used again by the later backup benchmarks, where a leftover folder would make
    // cp nest its copy.
    Fresh(backup);
    Fresh(directory);
}

void BM_BackupCreate(benchmark::State& state) { BackupCreate(state, false); }
void BM_BackupCreateWithLog(benchmark::State& state) { BackupCreate(state, true); }

void BM_CpCreate(benchmark::State& state)
{
    const QString directory = SpacePath("app");
    const QString backup = SpacePath("app_backup");
    CopyTree(BackupTemplate(), directory);
    TimeRuns(state, [&] { Fresh(backup); }, [&] { CopyTree(directory, backup); });
    Fresh(backup);
    Fresh(directory);
}

// A restore copies everything back into the emptied directory and then
// deletes the backup; the reference does the same with cp -a and rm -rf.
void BackupRestore(benchmark::State& state, bool withLog)
{
    const QString directory = SpacePath("app");
    const QString backup = SpacePath("app_backup");
    // Lives outside the lambdas because the manager that creates the backup in the untimed step is
    // the one that restores it in the timed step.
    std::unique_ptr<Utils::BackupManager> manager;
    OpenLog log(withLog);
    TimeRuns(
        state,
        [&] {
            Fresh(directory);
            CopyTree(BackupTemplate(), directory);
            // The empty list is spelled out because make_unique cannot forward a bare {}.
            manager = std::make_unique<Utils::BackupManager>(directory, QList<QString>());
            if (manager->CreateBackup(backup) != ReturnCode::Success) {
                throw std::runtime_error("backup creation failed");
            }
            // Emptying the folder after the backup forces the restore to bring back every file.
            // The folder itself is made again so that the restore starts from an existing, empty
            // one.
            Fresh(directory);
            QDir().mkpath(directory);
        },
        [&] {
            // The backup must be gone for the run to count, which also leaves its path free for
            // the next iteration's CreateBackup.
            if (manager->Restore() != ReturnCode::Success || QFileInfo::exists(backup)) {
                throw std::runtime_error("restore failed");
            }
        });
    Fresh(directory);
}

void BM_BackupRestore(benchmark::State& state) { BackupRestore(state, false); }
void BM_BackupRestoreWithLog(benchmark::State& state) { BackupRestore(state, true); }

void BM_CpRestore(benchmark::State& state)
{
    const QString directory = SpacePath("app");
    const QString backup = SpacePath("app_backup");
    TimeRuns(
        state,
        [&] {
            Fresh(directory);
            Fresh(backup);
            // A plain copy of the template takes the place of the backup, so the reference moves
            // the same files.
            CopyTree(BackupTemplate(), backup);
            QDir().mkpath(directory);
        },
        [&] { Shell("cp -a " + Quoted(backup) + "/. " + Quoted(directory) + " && rm -rf " + Quoted(backup)); });
    Fresh(directory);
}

// Manual time makes the library report what TimeRuns measured, leaving out the copying and syncing
// between runs.
BENCHMARK(BM_FileRemover)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_FileRemoverWithLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RmRf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BackupCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BackupCreateWithLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_CpCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BackupRestore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BackupRestoreWithLog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_CpRestore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The variants with and without a log are held against the same reference, so the cost of logging
// counts against the remover and the backup manager.
ZOLVA_COMPARE("BM_FileRemover", "BM_RmRf", 1.5);
ZOLVA_COMPARE("BM_FileRemoverWithLog", "BM_RmRf", 1.5);
ZOLVA_COMPARE("BM_BackupCreate", "BM_CpCreate", 1.5);
ZOLVA_COMPARE("BM_BackupCreateWithLog", "BM_CpCreate", 1.5);
ZOLVA_COMPARE("BM_BackupRestore", "BM_CpRestore", 1.5);
ZOLVA_COMPARE("BM_BackupRestoreWithLog", "BM_CpRestore", 1.5);

}  // namespace
