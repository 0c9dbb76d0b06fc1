// The installer lock across processes: the check takes the lock and keeps
// it; another installer of the same user fails until the holder has ended.
#include "core/utils/single_instance.h"
#include "prerequisites/require_no_other_install.h"

#include "prerequisite_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QProcess>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

// What the probe prints while another process holds the lock: the check's key, type number 1, the
// title with its brackets, then the "done" line. The tests compare the whole output, so an extra
// entry or a probe that stopped before "done" fails as well.
const QString refused = "require-no-other-zolva-install 1 [FixedPrereqErrorBriefOtherInstallActive]\ndone\n";
const QString passed = "require-no-other-zolva-install pass\ndone\n";

// Keeps the rest of the system environment and replaces only the runtime folder. The probe places
// its lock in that folder, so two probes compete only when they are given the same one.
QProcessEnvironment WithRuntimeFolder(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", folder);
    return environment;
}

TEST(NoOtherZolvaInstallTest, ASecondInstallerFailsWhileTheFirstRunsAndPassesOnceItEnded)
{
    TempTree runtime;
    const QProcessEnvironment environment = WithRuntimeFolder(runtime.Path());
    QProcess holder;
    holder.setProcessEnvironment(environment);
    holder.start(PREREQUISITE_PROBE_PROGRAM, {"installer-lock", "--hold"});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray held;
    // Output may arrive in pieces, so it is gathered up to "done", which the probe prints after
    // its check has run. From then on the lock is taken and the next probes can be started. A
    // timeout or an early end also leaves the loop, and the comparison below then fails.
    while (!held.endsWith("done\n") && holder.waitForReadyRead(60000)) {
        held += holder.readAllStandardOutput();
    }
    ASSERT_EQ(QString::fromUtf8(held), passed);

    EXPECT_EQ(OutputOf(PREREQUISITE_PROBE_PROGRAM, {"installer-lock"}, environment), refused);
    EXPECT_EQ(OutputOf(PREREQUISITE_PROBE_PROGRAM, {"installer-lock"}, environment), refused) << "retry while held";

    // End of input ends the probe's --hold loop. The next probe may start only after the holder
    // has finished, or it could still find the lock taken.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(OutputOf(PREREQUISITE_PROBE_PROGRAM, {"installer-lock"}, environment), passed);
}

TEST(NoOtherZolvaInstallTest, AnotherUsersInstallerIsNotSeen)
{
    // The lock is per user: each user's runtime folder holds its own.
    TempTree rootRuntime;
    TempTree userRuntime;
    MakeWorldUsable(qPrintable(userRuntime.Path()));
    // Only root can give the folder to another user, so the expected result is 0 as root and -1
    // otherwise.
    ASSERT_EQ(chown(qPrintable(userRuntime.Path()), 65534, 65534), IsRoot() ? 0 : -1);
    // Has to come after MakeWorldUsable, because Qt accepts a runtime folder only with the rights
    // 0700 and owned by the asking user.
    ASSERT_EQ(chmod(qPrintable(userRuntime.Path()), 0700), 0);
    QProcess holder;
    holder.setProcessEnvironment(WithRuntimeFolder(rootRuntime.Path()));
    holder.start(PREREQUISITE_PROBE_PROGRAM, {"installer-lock", "--hold"});
    ASSERT_TRUE(holder.waitForStarted());
    const ReachableProgram probe(PREREQUISITE_PROBE_PROGRAM);
    const int result = RunAsUser(65534, 65534, [&] {
        return OutputOf(probe, {"installer-lock"}, WithRuntimeFolder(userRuntime.Path())) == passed
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
}

TEST(NoOtherZolvaInstallTest, ALockFileThatCannotBeWrittenBypassesTheCheckWithAWarning)
{
    // A lock file the user cannot write to (another user's, read-only) must
    // never block an installation. (A runtime folder with other rights than
    // 0700 is not used at all: the runtime location then moves elsewhere.)
    TempTree runtime;
    const QString lockFile = runtime.WriteFile(".installer_lock_file", "1\nother\nhost\n");
    ASSERT_EQ(chmod(qPrintable(lockFile), 0444), 0);
    // Only the folder changes its owner. When run as root, the file stays root's, so user 65534
    // meets somebody else's read-only file in a runtime folder of its own.
    ASSERT_EQ(chown(qPrintable(runtime.Path()), 65534, 65534), IsRoot() ? 0 : -1);
    TempTree logs;
    // The probe runs as the other user and must create its log here. If it cannot open the log it
    // returns 3 before printing anything, and the comparison fails.
    MakeWorldUsable(qPrintable(logs.Path()));
    const QString log = logs.Join("probe.log");
    const ReachableProgram probe(PREREQUISITE_PROBE_PROGRAM);
    const int result = RunAsUser(65534, 65534, [&] {
        return OutputOf(probe, {"installer-lock", "--log", log}, WithRuntimeFolder(runtime.Path())) == passed
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    // The probe prints the same "pass" for a free lock, so only this warning shows that the check
    // was bypassed.
    EXPECT_TRUE(LogTexts(log).contains("<SingleInstance> Can't lock file due to insufficient permissions or available "
                                       "disk space, bypass another instance check."))
        << LogTexts(log).join('\n').toStdString();
}

// Runs the kinds inside the test process, where log lines can be read back from a mark and one
// lock object can be asked repeatedly or by several threads.
class NoOtherZolvaInstallInProcessTest : public PrerequisiteTest {};

TEST_F(NoOtherZolvaInstallInProcessTest, AHeldLockPassesAgainWithoutTouchingTheFile)
{
    TempTree runtime;
    EnvironmentGuard environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path().toUtf8());
    // Created after the variable is set, and destroyed before the guard and the folder. The kind
    // gets only a pointer to it, so the lock must also outlive the kind.
    Core::Utils::SingleInstance lock(".installer_lock_file");
    PreRequisiteRequireNoOtherZolvaInstall kind({}, &lock);

    qsizetype mark = Mark();
    EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {})),
              QStringList{"require-no-other-zolva-install: pass"});
    // Taking the lock logs two lines of its own. The second run, in another mode and sequence,
    // must log exactly the three lines of the check and none from the lock.
    EXPECT_EQ(CheckLines(mark).filter("<SingleInstance>").size(), 2);

    mark = Mark();
    EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Remove, PreRequisiteSequence::beforeInstall, {})),
              QStringList{"require-no-other-zolva-install: pass"});
    EXPECT_EQ(CheckLines(mark), (QStringList{
                                    "MESSAGE PreRequisite for no other Zolva install begin "
                                    "[PreRequisiteRequireNoOtherZolvaInstall]",
                                    "MESSAGE PreRequisite for other Zolva install successfully checked",
                                    "MESSAGE PreRequisite for no other Zolva install end "
                                    "[PreRequisiteRequireNoOtherZolvaInstall]",
                                }));
}

TEST_F(NoOtherZolvaInstallInProcessTest, ThreadsOfTheHoldingProcessAllPass)
{
    // The product-load task and the worker thread may ask at the same time;
    // neither may see the other as a second installer.
    TempTree runtime;
    EnvironmentGuard environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path().toUtf8());
    for (int round = 0; round < 20; ++round) {
        // Each round needs a fresh lock under its own name, since one that is already held would
        // no longer exercise the first acquisition.
        Core::Utils::SingleInstance lock(QString(".lock-%1").arg(round));
        std::atomic<int> ready{0};
        std::atomic<int> passes{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                ++ready;
                // Spins until all four threads have arrived, so that they ask for the lock as
                // nearly at once as possible.
                while (ready < 4) {
                }
                passes += lock.EnsureSingle() ? 1 : 0;
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(passes, 4) << "round " << round;
    }
}

TEST_F(NoOtherZolvaInstallInProcessTest, NoOtherInstallAlwaysPassesHere)
{
    // This kind is given no lock, and the exact log comparison below shows that it writes no line
    // about one.
    PreRequisiteRequireNoOtherInstall kind({});
    const qsizetype mark = Mark();
    EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Modify, PreRequisiteSequence::afterLoading, {})),
              QStringList{"require-no-other-install: pass"});
    EXPECT_EQ(CheckLines(mark),
              (QStringList{
                  "MESSAGE PreRequisite for no other install begin [PreRequisiteRequireNoOtherInstall]",
                  "MESSAGE PreRequisite for other install successfully checked",
                  "MESSAGE PreRequisite for no other install end [PreRequisiteRequireNoOtherInstall]",
              }));
}

} // namespace
