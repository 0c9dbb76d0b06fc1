// What the install, repair and remove actions do around their step
// sequences, seen through real back-end runs.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

namespace step_sequence_actions_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// This package has no dependencies and installs; the other one asks for a package that the product
// does not contain.
const QString toolsId = "zolva.actions.tools";
const QString dependentId = "zolva.actions.dependent";

TestPackageDescription Description()
{
    TestUnifiedPackage dependent = ZipComponent(dependentId, libraryFiles);
    // The range starts at 1.0 inclusive and has no upper end, which the error message words as
    // "version 1.0 or later".
    dependent.dependencies = {{"zolva.actions.missing", "[1.0,)", "required", {}}};
    return ProductWith({ZipComponent(toolsId, toolFiles), dependent});
}

// GoogleTest creates the fixture anew for each test, so every test starts with its own run and no
// package installed by another.
class StepSequenceActionsTest : public ::testing::Test {
protected:
    BackEndRun run{Description()};

    QStringList LastLogTexts() const
    {
        // With no log file yet the result is an empty list, since last() must not be called on an
        // empty one.
        const QStringList logs = BackEndLogFiles(run.package.LogFolder());
        return logs.isEmpty() ? QStringList() : LogTexts(logs.last());
    }
};

TEST_F(StepSequenceActionsTest, AFailedDependencyCheckRollsBackTheStepsBeforeItAndInstallsNothing)
{
    const TestRunResult install = run.Run("install", dependentId);
    EXPECT_EQ(install.exitCode, 1);
    // The line about the log file is taken out first, which lets the rest be compared as a whole.
    EXPECT_EQ(WithoutLogFileLine(install.standardError),
              "Error: Sequence execution failed.\nStep CheckDependencies failed: Required packages are not installed: "
              "zolva.actions.missing (version 1.0 or later).\n");
    EXPECT_FALSE(IsPresent(run.installDir));
    EXPECT_EQ(run.AllRows("component_owner"), QStringList());

    const QStringList texts = LastLogTexts();
    // Rollback goes backwards: the failed step comes first, then the steps that ran before it. The
    // positions of the three lines in the log show that order.
    const qsizetype dependencies = texts.indexOf("No specific rollback functionality for CheckDependencies");
    const qsizetype paths = texts.indexOf("Rollback for InstallPathsVerification. Nothing to do.");
    const qsizetype payload = texts.indexOf("Rollback for ValidatePayload. Nothing to do.");
    // indexOf() gives -1 for a missing line. Checking the first position is enough, because each
    // later one must be greater than the one before it and so cannot be -1 either.
    ASSERT_GE(dependencies, 0) << texts.join('\n').toStdString();
    EXPECT_LT(dependencies, paths);
    EXPECT_LT(paths, payload);
    EXPECT_FALSE(texts.contains("Install sequence - done."));
}

TEST_F(StepSequenceActionsTest, ARepairDoesNotWriteToTheDatabase)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    const QString database = RunDatabaseFile(run.package);
    // Taken after the install, which does write to the database, so only the repair lies between
    // the two hashes.
    const QByteArray before = QCryptographicHash::hash(ReadFile(database), QCryptographicHash::Sha256);

    const TestRunResult repair = run.Run("repair", toolsId);
    // An assertion, because a repair that failed early would leave the database unchanged too and
    // the hash comparison would then prove nothing.
    ASSERT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(QCryptographicHash::hash(ReadFile(database), QCryptographicHash::Sha256), before);
    EXPECT_TRUE(LastLogTexts().contains("the unified package is repaired."));
}

TEST_F(StepSequenceActionsTest, InstallAndRemoveLogTheirStagesInOrder)
{
    ASSERT_EQ(run.Run("install", toolsId).exitCode, 0);
    QStringList texts = LastLogTexts();
    const qsizetype installStart = texts.indexOf("Run install sequence");
    const qsizetype installed = texts.indexOf("Unified package is installed and registered in DB.");
    // Rules out -1, which would otherwise satisfy the comparison on the next line.
    EXPECT_GE(installStart, 0);
    EXPECT_LT(installStart, installed);

    // The files, then the registration, then the caches that hold the
    // manifest a later removal would need while the package is registered.
    ASSERT_EQ(run.Run("remove", toolsId).exitCode, 0);
    // From here on the positions refer to the log of the removal and cannot be compared with those
    // of the install.
    texts = LastLogTexts();
    // Finds a step's line by its start and end, leaving the text in between open. Both returns
    // must have the same type for the lambda to compile, hence the explicit qsizetype for the -1
    // of a step that never ran.
    const auto step = [&texts](const QString& name) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts[i].startsWith("Executing step ") && texts[i].endsWith(": " + name)) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    // Its lines tell a reader which part a kill stopped: the files are
    // removed, then the registration goes, then the caches.
    const qsizetype files = step("UninstallInstallUnit");
    const qsizetype unregistering = step("UnregisterUnifiedPackage");
    const qsizetype removed = texts.indexOf("Unified package is removed.");
    const qsizetype announced = texts.indexOf("Un-register component");
    const qsizetype unregistered = texts.indexOf("Unified package is unregistered.");
    const qsizetype unregisteredToo = texts.indexOf("Unified package is un-registered.");
    const qsizetype caches = step("RemovePackageCache");
    EXPECT_GE(texts.indexOf("Run remove sequence"), 0);
    EXPECT_GE(files, 0);
    EXPECT_LT(files, unregistering);
    EXPECT_LT(unregistering, removed);
    // Stricter than the other order checks: nothing may be logged between these two lines.
    EXPECT_EQ(announced, removed + 1);
    EXPECT_LT(announced, unregistered);
    EXPECT_LT(unregistered, unregisteredToo);
    EXPECT_LT(unregisteredToo, caches);
    // The two stages are reported separately, so a single line claiming both must not appear.
    EXPECT_EQ(texts.indexOf("Unified package is removed and un-registered."), -1);
}

} // namespace

}  // namespace step_sequence_actions_test
