#include "core/utils/process_search.h"
#include "core/utils/single_instance.h"

#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// A sleeping child started from a copy of sleep(1) at a path of the test's own.
class NamedSleeper {
public:
    explicit NamedSleeper(const TempTree& temp)
        : name("zolva-sleeper-" + QUuid::createUuid().toString(QUuid::Id128).left(10)), path(temp.Join(name))
    {
        QFile::copy("/bin/sleep", path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        process.start(path, {"30"});
        process.waitForStarted();
    }
    ~NamedSleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    const QString name;
    const QString path;
    QProcess process;
};

TEST(ProcessSearch, FindsAProcessByAnyPartOfItsPath)
{
    TempTree temp;
    NamedSleeper sleeper(temp);
    const QList<Utils::ProcessInfo> found = Utils::SearchProcessesByFileName({sleeper.name, sleeper.name.left(8),
                                                                              sleeper.name.toUpper()});
    QList<Utils::ProcessInfo> ours;
    for (const auto& process : found) {
        if (process.pid == sleeper.process.processId()) {
            ours.append(process);
        }
    }
    ASSERT_EQ(ours.size(), 2) << "once per matching name; the upper-case name must not match";
    EXPECT_EQ(ours[0].path, sleeper.path);
    EXPECT_TRUE(Utils::GetProcessList(sleeper.name).contains(sleeper.path));
    EXPECT_TRUE(Utils::GetProcessList(QCoreApplication::applicationFilePath()).size() >= 1);
}

TEST(ProcessSearch, KillByNameEndsTheMatchingProcess)
{
    TempTree temp;
    NamedSleeper sleeper(temp);
    EXPECT_EQ(Utils::KillProcessByName(sleeper.name), 1);
    ASSERT_TRUE(sleeper.process.waitForFinished(5000));
    EXPECT_EQ(sleeper.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Utils::KillProcessByName("no-such-process-" + QUuid::createUuid().toString()), 0);
}

TEST(ProcessSearch, DangerousTargetsAreRefused)
{
    EXPECT_EQ(Utils::KillProcessByName(""), 0) << "an empty name matches every process";
    EXPECT_FALSE(Utils::KillProcess(0));
    EXPECT_FALSE(Utils::KillProcess(-1));
    EXPECT_FALSE(Utils::KillProcess(getpid()));
    EXPECT_FALSE(Utils::KillProcess(0x7ffffff0));
    EXPECT_FALSE(Utils::IsOtherInstallActive());
}

// Starts the holder program and waits for its verdict; further environment
// variables (a fault library to preload, say) go to the holder only.
struct Holder {
    explicit Holder(const QString& lockName, const QMap<QString, QString>& environment = {})
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
            variables.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(variables);
        process.start(INSTANCE_HOLDER_PROGRAM, {lockName});
        process.waitForReadyRead(10000);
        verdict = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~Holder()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
    QString verdict;
};

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstIsGone)
{
    const QString lockName = ".zolva_test_lock_" + QUuid::createUuid().toString(QUuid::Id128);
    {
        Holder first(lockName);
        ASSERT_EQ(first.verdict, "locked");
        Holder second(lockName);
        EXPECT_EQ(second.verdict, "refused");

        first.process.kill();  // leaves a stale lock file behind
        first.process.waitForFinished();
        Holder third(lockName);
        EXPECT_EQ(third.verdict, "locked");
    }
    Utils::SingleInstance mine(lockName);
    EXPECT_TRUE(mine.EnsureSingle());
    EXPECT_TRUE(mine.EnsureSingle());
    {
        Holder other(lockName);
        EXPECT_EQ(other.verdict, "refused");
    }
    mine.Release();
    Holder afterRelease(lockName);
    EXPECT_EQ(afterRelease.verdict, "locked");
}

// A holder killed at any point of taking the lock, or while it holds it,
// leaves nothing that blocks the next program, and the next one holds the
// lock as firmly: a third is refused while it lives.
struct KilledHolderCase {
    const char* name;
    int killAtWrite; // the holder dies at this change of the lock file; 0: killed while holding it
};

class KilledHolderTest : public ::testing::TestWithParam<KilledHolderCase> {};

TEST_P(KilledHolderTest, LeavesNoLockBehind)
{
    const QString lockName = ".zolva_test_lock_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString lockPath = Utils::SingleInstance(lockName).GetLockFilePath();
    {
        const int killAt = GetParam().killAtWrite;
        Holder killed(lockName, killAt ? QMap<QString, QString>{{"LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY},
                                                                {"ZOLVA_FAULT_PATH", lockName},
                                                                {"ZOLVA_FAULT_KILL_AT", QString::number(killAt)}}
                                       : QMap<QString, QString>{});
        if (killAt) {
            killed.process.waitForFinished(10000);
            ASSERT_EQ(killed.verdict, QString()) << "died before it could answer";
        } else {
            ASSERT_EQ(killed.verdict, "locked");
            killed.process.kill();
            killed.process.waitForFinished(10000);
        }
        ASSERT_EQ(killed.process.state(), QProcess::NotRunning);
        ASSERT_EQ(killed.process.exitStatus(), QProcess::CrashExit);
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath)) << "the killed holder had created the lock file";

    Holder next(lockName);
    EXPECT_EQ(next.verdict, "locked");
    Holder third(lockName);
    EXPECT_EQ(third.verdict, "refused");
}

INSTANTIATE_TEST_SUITE_P(Points, KilledHolderTest,
                         ::testing::Values(KilledHolderCase{"BeforeItWroteItsName", 1},
                                           KilledHolderCase{"WhileHoldingTheLock", 0}),
                         [](const ::testing::TestParamInfo<KilledHolderCase>& info) {
                             return std::string(info.param.name);
                         });

// Sets environment variables and the working folder, and puts them back.
class RunPlace {
public:
    RunPlace(const QMap<QString, QString>& variables, const QString& folder) : folder(QDir::currentPath())
    {
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            saved.insert(it.key(), qEnvironmentVariableIsSet(it.key().toLatin1()) ? qgetenv(it.key().toLatin1())
                                                                                    : std::optional<QByteArray>());
            qputenv(it.key().toLatin1(), it.value().toLocal8Bit());
        }
        QDir::setCurrent(folder);
    }
    ~RunPlace()
    {
        QDir::setCurrent(folder);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value()) {
                qputenv(it.key().toLatin1(), *it.value());
            } else {
                qunsetenv(it.key().toLatin1());
            }
        }
    }
    RunPlace(const RunPlace&) = delete;
    RunPlace& operator=(const RunPlace&) = delete;

private:
    const QString folder;
    QMap<QString, std::optional<QByteArray>> saved;
};

// A link, or another user's file, at the lock's name is never opened for
// writing (it would be truncated and written through), and the check then
// refuses rather than letting the program run beside another; so does a
// lock path that is relative, as when root is refused every runtime folder
// (a user's XDG_RUNTIME_DIR passed on, a "runtime-root" another user made
// first) and the name would count from whatever working folder it has.
TEST(SingleInstance, ALinkOrAnotherUsersFileAtTheLocksNameIsNeverWritten)
{
    TempTree temp;
    const QString lockName = ".zolva_test_lock_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString target = temp.WriteFile("target.txt", "keep me");
    const QString runtime = temp.MakeDir("runtime");
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::link(target, QDir(runtime).filePath(lockName)));
    {
        const RunPlace place({{"XDG_RUNTIME_DIR", runtime}}, temp.Path());
        Utils::SingleInstance instance(lockName);
        ASSERT_EQ(instance.GetLockFilePath(), QDir(runtime).filePath(lockName));
        EXPECT_FALSE(instance.EnsureSingle());
        EXPECT_FALSE(instance.IsHeld());
    }
    EXPECT_EQ(ReadFile(target), "keep me");
    if (!IsRoot()) {
        GTEST_SKIP() << "refusing root a runtime folder, and another user's file, need root";
    }

    // Another user's file at the name, where that user may write too.
    ASSERT_TRUE(QFile::remove(QDir(runtime).filePath(lockName)));
    const QString foreign = temp.WriteFile("runtime/" + lockName, "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    {
        const RunPlace place({{"XDG_RUNTIME_DIR", runtime}}, temp.Path());
        EXPECT_FALSE(Utils::SingleInstance(lockName).EnsureSingle());
    }
    EXPECT_EQ(ReadFile(foreign), "theirs");

    // No usable runtime folder: the user's one and the fallback another
    // user made first.
    const QString users = temp.MakeDir("users-runtime");
    const QString tmp = temp.MakeDir("tmp");
    const QString taken = temp.MakeDir("tmp/runtime-root");
    for (const QString& folder : {users, taken}) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString work = temp.MakeDir("work");
    ASSERT_TRUE(QFile::link(target, QDir(work).filePath(lockName)));
    {
        const RunPlace place({{"XDG_RUNTIME_DIR", users}, {"TMPDIR", tmp}}, work);
        Utils::SingleInstance instance(lockName);
        if (QDir::isAbsolutePath(instance.GetLockFilePath())) {
            GTEST_SKIP() << "this Qt found a runtime folder anyway: " << instance.GetLockFilePath().toStdString();
        }
        EXPECT_FALSE(instance.EnsureSingle());
    }
    EXPECT_EQ(ReadFile(target), "keep me");
    EXPECT_TRUE(QFileInfo(QDir(work).filePath(lockName)).isSymLink());
}

// A lock placed beside the state it guards: without a place every attempt
// is refused (never a relative path); placed, its folder is made; objects
// placed in one folder exclude each other whatever runtime folder their
// process has; and a holder that removes the file (the state went) lets the
// next taker lock a new file there, which excludes the others again.
TEST(SingleInstance, APlacedLockExcludesAcrossRuntimeFoldersAndSurvivesItsRemoval)
{
    TempTree temp;
    const QString lockName = ".zolva_test_lock_" + QUuid::createUuid().toString(QUuid::Id128);
    Utils::SingleInstance unplaced(QString(), lockName);
    EXPECT_FALSE(unplaced.EnsureSingle());
    EXPECT_TRUE(unplaced.GetLockFilePath().isEmpty());

    const QString state = temp.Join("state/stowkeeper");
    Utils::SingleInstance first(QString(), lockName);
    first.PlaceIn(state);
    ASSERT_TRUE(first.EnsureSingle());
    EXPECT_TRUE(QFileInfo(QDir(state).filePath(lockName)).isFile());

    Utils::SingleInstance second(state, lockName);
    Utils::SingleInstance third(state, lockName);
    EXPECT_FALSE(second.EnsureSingle());

    first.RemoveLockFile();
    EXPECT_TRUE(first.IsHeld()) << "held until released, on a file without a name";
    EXPECT_FALSE(IsPresent(QDir(state).filePath(lockName)));
    first.Release();
    ASSERT_TRUE(second.EnsureSingle());
    EXPECT_FALSE(third.EnsureSingle()) << "the new file excludes as the old one did";
    EXPECT_FALSE(first.EnsureSingle());

    // Placed elsewhere, a held lock is let go: the state it guarded is not
    // the new one.
    second.PlaceIn(temp.Join("other"));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(third.EnsureSingle());
}

TEST(SingleInstance, LockFileThatCannotBeWrittenBypassesTheCheck)
{
    // With no room for file content (as on a full disk) the lock file cannot
    // be written; the program then goes on as if it were alone.
    const QString lockName = ".zolva_test_lock_" + QUuid::createUuid().toString(QUuid::Id128);
    const int result = RunUnprivileged([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit noRoom {0, 0};
        setrlimit(RLIMIT_FSIZE, &noRoom);
        Utils::SingleInstance instance(lockName);
        return instance.EnsureSingle() && !QFileInfo(instance.GetLockFilePath()).size() ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
