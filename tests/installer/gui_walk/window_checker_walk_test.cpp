// The window closed while a component's prerequisite checker runs before
// the installation, under the busy overlay: the header's close asks as
// elsewhere and Quit closes the window while the checker still runs; the
// run then ends with the cancel's code, nothing installed and nothing of the
// checker left, and the next installation through the window completes.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace window_checker_walk_test {
namespace {

using namespace OfflineProduct;

// A checker that, while `ids` is not there, starts a child, writes its own
// id and the child's into `ids` and waits for `go`; once `ids` is there it
// passes at once.
QByteArray WaitingChecker(const QString& ids)
{
    return QString("ids='%1'\n"
                   "if [ -e \"$ids\" ]; then exit 0; fi\n"
                   "sleep 4000 & child=$!\n"
                   "echo \"$$ $child\" > \"$ids.part\"\n"
                   "mv \"$ids.part\" \"$ids\"\n"
                   "while [ ! -e \"$ids.go\" ]; do sleep 0.05; done\n"
                   "exit 1\n")
        .arg(ids)
        .toUtf8();
}

// The core checks itself before the install with that checker ("check.sh").
TestPackageDescription WithWaitingChecker(TestPackageDescription description, const QString& ids)
{
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("check.sh", WaitingChecker(ids)));
            unit.extraMembers["preRequisites"] =
                R"({"custom": [{"fileName": "[Payload]/check.sh", "executeAtMode": ["install"],
                                "executeAtSequence": ["before-install"],
                                "ids": [{"id": "zolva.studio.core.checked", "type": "critical"}]}]})";
        }
    }
    return description;
}

// Where the checker names itself, made before the layout is.
struct CheckerFolder {
    TempTree outside;
    QString ids = outside.Join("ids");
};

class WindowChecker : protected CheckerFolder, public GuiWalkTest {
protected:
    WindowChecker()
        : GuiWalkTest([this](TestPackageDescription description) {
              return WithWaitingChecker(std::move(description), ids);
          })
    {
        // The walks' payloads come from the server; the checker runs from
        // the package folder, as an offline package has it.
        for (const TestUnifiedPackage& unit : package.Description().packages) {
            for (const TestPayload& payload : unit.payloads) {
                if (payload.fileName == "check.sh") {
                    const QString checker = package.PayloadPath(unit.id, payload.fileName);
                    WriteFileAt(checker, payload.content);
                    QFile::setPermissions(checker, QFile::permissions(checker) | QFile::ExeOwner);
                }
            }
        }
    }

    // The walk waits for the checker's file.
    QMap<QString, QString> WaitingForTheChecker() const { return {{"ZOLVA_GUI_WALK_HELD", ids}}; }
};

TEST_F(WindowChecker, TheWindowClosesWhileACheckerRunsAndNothingIsInstalled)
{
    QList<qint64> started;
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : started) {
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });
    const QString logs = QDir(package.LogFolder()).filePath("checker-closed");
    bool closedWhileChecking = false;
    const WalkRun closed = Walk(
        "checker-closed", InstallArguments(),
        [&](const QProcess& walker) {
            // The window goes while the checker still runs; then the
            // checker is let go.
            WaitUntil([&] { return QFileInfo::exists(ids) || walker.state() == QProcess::NotRunning; }, 300000);
            for (const QByteArray& id : ReadFile(ids).simplified().split(' ')) {
                started << id.toLongLong();
            }
            WaitUntil(
                [&] {
                    return InstallerLogTexts({logs}).join('\n').contains("<Installer> The main window is closed.") ||
                           walker.state() == QProcess::NotRunning;
                },
                300000);
            closedWhileChecking = InstallerLogTexts({logs}).join('\n').contains("The main window is closed.") &&
                                  !started.isEmpty() && ProcessIsRunning(started.first());
            WriteFileAt(ids + ".go", "");
        },
        WaitingForTheChecker());
    ASSERT_EQ(started.size(), 2) << "the checker did not run: " << Describe(closed);
    EXPECT_TRUE(closedWhileChecking) << Describe(closed);
    ASSERT_FALSE(closed.run.crashed) << Describe(closed);
    EXPECT_EQ(closed.run.exitCode, 2) << Describe(closed);
    for (const qint64 pid : started) {
        EXPECT_FALSE(ProcessIsRunning(pid)) << pid << " is left running: " << Describe(closed);
    }
    const QString texts = InstallerLogTexts({closed.logs}).join('\n');
    EXPECT_TRUE(texts.contains(InstallerClosingLine(2))) << Describe(closed);
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
    CompareWithReferences(closed.shots, "checker-closed");

    // The checker passes now: the same installation completes.
    const WalkRun install = Walk("install", InstallArguments());
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    EXPECT_FALSE(RegisteredComponents(package).isEmpty());
}

} // namespace
} // namespace window_checker_walk_test
} // namespace ZolvaInstaller::Testing
