// A package's program that fails once in a step after the install, run by
// the real installer and back end: a post-install program at a repair, a
// pre-remove program at a removal. The run ends with 1 and says which
// program ended with which code and what it printed; the installation stays
// as it was (registered, its files in place), save what the run said it had
// done already (a removal keeps the components it removed before); the same
// command succeeds once the program does. And a pre-remove program that
// empties the installation folder itself leaves a removal that completes.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace package_program_steps_test {
namespace {

using namespace OfflineProduct;

struct StepCase {
    const char* name;
    const char* executionType;
    const char* action; // the command that meets the program
    QByteArray runs;    // what the program's runs marked by the failed step
    QStringList done;   // the components the failed step had finished and keeps
};

class ProgramInAStep : public ::testing::Test {
protected:
    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(*package);
        return QFileInfo::exists(database) ? SqliteRows(database, "SELECT id FROM component ORDER BY id")
                                           : QStringList();
    }

    TempTree outside;
    HttpTestServer server;
    std::unique_ptr<TestPackage> package;
    QString installDir;
};

class ProgramFailingInAStep : public ProgramInAStep, public ::testing::WithParamInterface<StepCase> {};

// The offline product whose core runs `body` (the payload "step.sh") as a
// program of `executionType`.
TestPackageDescription WithCoreProgram(const QString& serverUrl, const QString& executionType, const QByteArray& body)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("step.sh", body));
            TestCustomAction action;
            action.id = coreId + ".step";
            action.executionType = executionType;
            action.fileName = "[Payload]/step.sh";
            unit.customActions = {action};
        }
    }
    return description;
}

TEST_P(ProgramFailingInAStep, IsToldWithItsCodeAndTheInstallationStaysAsItWas)
{
    const StepCase& step = GetParam();
    // Fails while the file `failing` exists, after the install.
    const QString failing = outside.Join("failing");
    const QString ran = outside.Join("ran");
    const QByteArray body = QString("echo ran >> '%1'\n"
                                    "if [ -e '%2' ]; then echo 'the step broke here' >&2; exit 3; fi\n"
                                    "exit 0\n")
                                .arg(ran, failing)
                                .toUtf8();
    package = std::make_unique<TestPackage>(WithCoreProgram(server.Url(""), step.executionType, body));
    ServePackageFolder(server, *package);
    SilentInstallerRuns runs(*package);
    installDir = QDir(package->Root()).filePath("install");

    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QStringList installed = Installed();
    const QStringList registered = Registered();
    ASSERT_FALSE(registered.isEmpty());

    WriteFileAt(failing, "");
    const QStringList command = runs.ActionArguments(step.action, productId, productVersion, installDir);
    const SilentRunResult failed = runs.Run(command);
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    const QString console = failed.standardOutput + failed.standardError;
    EXPECT_TRUE(console.contains(QRegularExpression("The application '[^']*step\\.sh' ended with code 3\\.")))
        << Described(failed);
    EXPECT_TRUE(console.contains("the step broke here")) << Described(failed);
    EXPECT_EQ(ReadFile(ran), step.runs) << "the program ran in the step";
    QStringList kept = installed;
    QStringList keptRegistered = registered;
    for (const QString& name : InstalledNames(step.done)) {
        kept.removeAll(name);
    }
    for (const QString& id : step.done) {
        keptRegistered.removeAll(id);
        EXPECT_TRUE(console.contains("What is already done is kept")) << Described(failed);
    }
    EXPECT_EQ(Installed(), kept) << Described(failed);
    EXPECT_EQ(Registered(), keptRegistered);
    EXPECT_TRUE(RunningBackEnds(*package).isEmpty());

    ASSERT_TRUE(QFile::remove(failing));
    const SilentRunResult again = runs.Run(command);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
}

INSTANTIATE_TEST_SUITE_P(Steps, ProgramFailingInAStep,
                         ::testing::Values(StepCase{"PostInstallAtARepair", "post-install", "repair", "ran\nran\n", {}},
                                           StepCase{"PreRemoveAtARemoval", "pre-remove", "remove", "ran\n",
                                                    {pluginsId}}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

// A pre-remove program that empties the installation folder itself (it runs
// there) leaves the removal nothing to remove of the core: the removal
// completes, and nothing of the product is left or registered.
TEST_F(ProgramInAStep, APreRemoveProgramThatEmptiesTheInstallationFolderLeavesARemovalThatCompletes)
{
    package = std::make_unique<TestPackage>(
        WithCoreProgram(server.Url(""), "pre-remove", "rm -rf bin share plugins\nexit 0\n"));
    ServePackageFolder(server, *package);
    SilentInstallerRuns runs(*package);
    installDir = QDir(package->Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    ASSERT_FALSE(Installed().isEmpty());

    const SilentRunResult remove = runs.Run(runs.ActionArguments("remove", productId, productVersion));
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(Installed(), QStringList()) << Described(remove);
    EXPECT_EQ(Registered(), QStringList());
    EXPECT_TRUE(RunningBackEnds(*package).isEmpty());
}

// A component added by a modify whose post-install program fails: the modify
// ends with 1 and names the program and its code, the added component is
// rolled back, the installed ones stay as they were; the same modify
// succeeds once the program does.
TEST_F(ProgramInAStep, APostInstallProgramOfAComponentAddedByAModifyThatFailsLeavesTheInstallationAsItWas)
{
    const QString failing = outside.WriteFile("failing");
    const QByteArray body =
        QString("if [ -e '%1' ]; then echo 'the modify broke here' >&2; exit 5; fi\nexit 0\n").arg(failing).toUtf8();
    package = std::make_unique<TestPackage>(WithPostInstallProgram(server.Url(""), samplesId, "step.sh", body));
    ServePackageFolder(server, *package);
    SilentInstallerRuns runs(*package);
    installDir = QDir(package->Root()).filePath("install");
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QStringList installed = Installed();
    const QStringList registered = Registered();
    ASSERT_EQ(installed, InstalledNames({coreId, docsId, pluginsId}));

    const QStringList modify = runs.ActionArguments("modify", productId, productVersion) +
                               QStringList{"--components", componentIds.join(':')};
    const SilentRunResult failed = runs.Run(modify);
    EXPECT_EQ(failed.exitCode, 1) << Described(failed);
    const QString console = failed.standardOutput + failed.standardError;
    EXPECT_TRUE(console.contains(QRegularExpression("The application '[^']*step\\.sh' ended with code 5\\.")))
        << Described(failed);
    EXPECT_TRUE(console.contains("the modify broke here")) << Described(failed);
    EXPECT_EQ(Installed(), installed) << Described(failed);
    EXPECT_EQ(Registered(), registered);
    EXPECT_TRUE(RunningBackEnds(*package).isEmpty());

    ASSERT_TRUE(QFile::remove(failing));
    const SilentRunResult again = runs.Run(modify);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
}

} // namespace
} // namespace package_program_steps_test
} // namespace ZolvaInstaller::Testing
