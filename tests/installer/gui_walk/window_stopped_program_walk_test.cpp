// A package's program that stops itself (SIGSTOP) while the window installs:
// the progress page tells what the run waits on and how to continue it, the
// line goes once the program goes on, and the installation completes.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace window_stopped_program_walk_test {
namespace {

using namespace OfflineProduct;

// The core's post-install program: names itself in `pidFile`, stops itself,
// and once continued leaves "<pidFile>.after".
TestPackageDescription WithStoppingProgram(TestPackageDescription description, const QString& pidFile)
{
    // The process id goes to "$f.part" first and is then renamed, so whoever sees the file finds
    // the whole number in it. The shell stops itself at the kill line, and what follows runs only
    // once it is continued: "$f.after" is therefore the proof that it was. The path stands between
    // single quotes and must not contain one.
    const QByteArray body = QString("f='%1'\n"
                                    "echo $$ > \"$f.part\"\n"
                                    "mv \"$f.part\" \"$f\"\n"
                                    "kill -STOP $$\n"
                                    "echo 'went on' > \"$f.after\"\n"
                                    "exit 0\n")
                                .arg(pidFile)
                                .toUtf8();
    for (TestUnifiedPackage& unit : description.packages) {
        // Only the core is changed. Its payloads gain the script, while its list of custom actions
        // is replaced by this single one, whose file name must match the payload's name.
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("after.sh", body));
            TestCustomAction action;
            action.id = coreId + ".after";
            action.executionType = "post-install";
            action.fileName = "[Payload]/after.sh";
            unit.customActions = {action};
        }
    }
    return description;
}

// Where the program names itself, made before the layout is.
struct ProgramFolder {
    // Declared before the file's path, which is built from it: members are initialised in the
    // order of their declaration.
    TempTree outside;
    QString pidFile = outside.Join("program");
};

// The folder is the first base, not a member, because bases are constructed in order and before
// members: the path must exist when the constructor of GuiWalkTest is given the function that
// writes it into the script. It is also destroyed after the walk's layout.
class WindowStoppedProgram : protected ProgramFolder, public GuiWalkTest {
protected:
    WindowStoppedProgram()
        : GuiWalkTest([this](TestPackageDescription description) {
              return WithStoppingProgram(std::move(description), pidFile);
          })
    {
    }
};

TEST_F(WindowStoppedProgram, TheProgressPageTellsWhatTheRunWaitsOnAndTheInstallCompletesOnceItGoesOn)
{
    // Runs on every way out, a failed ASSERT included, since a stopped program would never end by
    // itself; SIGKILL ends it even while stopped. Text that is no number reads as 0, which must
    // not reach kill: 0 would signal the test's own process group.
    const auto endLeftover = qScopeGuard([&] {
        if (const qint64 pid = ReadFile(pidFile).trimmed().toLongLong(); pid > 0 && ProcessIsRunning(pid)) {
            ::kill(pid_t(pid), SIGKILL);
        }
    });
    // No callback is given, so the test itself never continues the program; the walker is told the
    // file that holds its process id.
    const WalkRun install = Walk("program-stopped", InstallArguments(), {}, {{"ZOLVA_GUI_WALK_HELD", pidFile}});
    ASSERT_FALSE(install.run.crashed) << Describe(install);
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    EXPECT_TRUE(QFileInfo::exists(pidFile + ".after")) << "the program went on once continued";
    // The echo ends the number with a newline, which must go before it is put into the patterns:
    // 4321 gives "process 4321", tying both messages to this very program.
    const QString program = QString::fromUtf8(ReadFile(pidFile).trimmed());
    const QString texts = InstallerLogTexts({install.logs}).join('\n');
    // The quoted text may hold more around the script's name, but the match cannot run past the
    // closing quote. The back end's process id is not known here, so digits are enough.
    EXPECT_TRUE(texts.contains(QRegularExpression(QString("The program '[^']*after\\.sh[^']*' \\(process %1\\) of "
                                                          "the back end \\(process \\d+\\) is stopped; the run waits "
                                                          "until it is continued\\.")
                                                      .arg(program))))
        << Describe(install);
    EXPECT_TRUE(texts.contains(
        QRegularExpression(QString("The program \\(process %1\\) of the back end \\(process \\d+\\) is no longer "
                                   "stopped\\.")
                               .arg(program))))
        << Describe(install);
    EXPECT_TRUE(texts.contains(InstallerClosingLine(0))) << Describe(install);
    EXPECT_FALSE(RegisteredComponents(package).isEmpty());
    CompareWithReferences(install.shots, "program-stopped");
}

} // namespace
} // namespace window_stopped_program_walk_test
} // namespace ZolvaInstaller::Testing
