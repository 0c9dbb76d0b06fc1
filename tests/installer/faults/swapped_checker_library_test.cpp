// Root installs from a package folder that another user owns, whose core
// component checks the machine with a function of a library it ships. The
// owner puts another library at the checker's name while the installer
// checks it: at each moment in turn from the start of the check on (each
// line that says the library's checksum is correct), the installer is
// stopped, the owner swaps the library and the installer goes on. The
// owner's library is never loaded: a swap before the checked bytes were read
// fails the check, one after it changes nothing and the checked library
// answers.
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/owner_swap.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace swapped_checker_library_test {
namespace {

using namespace OfflineProduct;

constexpr unsigned packageOwner = 47033;

// The package with a library checker: the test library of check functions,
// whose function answers with its parameters (none: nothing fails).
TestPackageDescription WithLibraryChecker(const QString& serverUrl)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Plain("check.so", ReadFile(CHECKER_FUNCTIONS_LIBRARY)));
            unit.extraMembers["preRequisites"] =
                R"({"custom": [{"fileName": "[Payload]/check.so", "function": "CheckEchoParameters",
                                "executeAtMode": ["install"], "executeAtSequence": ["before-install"],
                                "ids": [{"id": "zolva.studio.core.checked", "type": "critical"}]}]})";
        }
    }
    return description;
}

// What a run left, read before its package goes.
struct Step {
    bool stopped = false;
    SilentRunResult run;
    QString log;
    std::string described;
};

// One install, stopped at the `at`-th line since the check began that says
// the checker's checksum is correct, where the owner swaps the library.
Step InstallSwappingAt(int at, const QString& loadedMark)
{
    HttpTestServer server;
    TestPackage package(WithLibraryChecker(server.Url("")));
    ServePackageFolder(server, package);
    EXPECT_EQ(::chmod(QFile::encodeName(package.Root()).constData(), 0755), 0);
    EXPECT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}), 0);
    const QString checker = package.PayloadPath(coreId, "check.so");
    SilentInstallerRuns runs(package);
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_PATH", package.LogFolder());
    environment.insert("ZOLVA_FAULT_ARM_TEXT", "Custom preRequisite begin");
    environment.insert("ZOLVA_FAULT_TEXT", "check.so' is correct.");
    environment.insert("ZOLVA_FAULT_KILL_AT", QString::number(at));
    environment.insert("ZOLVA_FAULT_STOP", "1");
    environment.insert("ZOLVA_TEST_SWAPPED_MARK", loadedMark);
    const QString installDir = QDir(package.Root()).filePath("install");
    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), environment, logs);
    EXPECT_TRUE(installer->waitForStarted());
    Step step;
    step.stopped = WaitUntilStopped(*installer);
    if (step.stopped) {
        const bool swapped = SwapAsOwner(packageOwner, checker, ReadFile(SWAPPED_LIBRARY), OwnerSwap::RenamedOver);
        ::kill(static_cast<pid_t>(installer->processId()), SIGCONT);
        EXPECT_TRUE(swapped) << "at " << at;
    }
    step.run = SilentInstallerRuns::Finish(*installer, logs);
    if (!step.stopped) {
        // It had ended before Finish waited for it.
        step.run.crashed = installer->exitStatus() != QProcess::NormalExit;
    }
    step.log = QString::fromUtf8(ReadFile(step.run.mainLog));
    step.described = Described(step.run);
    if (step.stopped) {
        EXPECT_EQ(ReadFile(checker), ReadFile(SWAPPED_LIBRARY)) << "the owner's library is at the name";
    }
    return step;
}

const QString passedLine = "Check for id = [zolva.studio.core.checked] skipped";

TEST(SwappedCheckerLibraryOfAnotherUser, IsNeverLoadedWhateverMomentOfTheCheckItIsSwappedAt)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const TempTree marks;
    const QString loadedMark = marks.Join("swapped-library-loaded");
    QString lastAnswer;
    int at = 1;
    for (;; ++at) {
        ASSERT_LT(at, 10) << "the check never ended";
        const Step step = InstallSwappingAt(at, loadedMark);
        const QString& log = step.log;
        EXPECT_FALSE(step.run.crashed) << "at " << at << ": " << step.described;
        EXPECT_FALSE(QFileInfo::exists(loadedMark)) << "at " << at << ": the owner's library was loaded\n"
                                                     << step.described;
        if (!step.stopped) {
            EXPECT_EQ(step.run.exitCode, 0) << step.described;
            EXPECT_TRUE(log.contains(passedLine)) << step.described;
            break;
        }
        // A swap before the bytes were read fails the checker; after it,
        // the checked library answers.
        const bool refused = log.contains("check.so' does not match its checksum");
        lastAnswer = refused ? "refused" : log.contains(passedLine) ? "passed" : "neither";
        EXPECT_NE(lastAnswer, "neither") << "at " << at << ": " << step.described;
    }
    ASSERT_GT(at, 1) << "the check never said the library was correct";
    // The last moment is after the bytes were checked, before they were
    // loaded.
    EXPECT_EQ(lastAnswer, "passed");
}

} // namespace
} // namespace swapped_checker_library_test
} // namespace ZolvaInstaller::Testing
