// Root starts the window from an installer bundle whose folder another user
// can change. The display check starts a copy of the installer program that
// the signed manifest lists; right after its check passes, the installer is
// stopped and the folder's owner puts a program of theirs at its name (a new
// file renamed over it, or written into the file they own). The owner's
// program never runs: the checked bytes are what starts.
#include "tests/installer/installer_runs.h"
#include "tests/support/owner_swap.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace swapped_installer_program_test {
namespace {

constexpr unsigned bundleOwner = 47034;

struct SwapCase {
    const char* name;
    OwnerSwap how;
    // What the run tells: a file of root's that lost its name since its
    // check is not started; a file of the owner's was checked into a private
    // copy, which runs.
    const char* told;
};

// What one window run left.
struct Step {
    bool stopped = false;
    bool swapped = false;
    TestRunResult run;
    QString log;
};

class SwappedInstallerProgram : public ::testing::TestWithParam<SwapCase> {
protected:
    // The bundle's folder (for a rename) or the listed program itself (for
    // a write) belongs to the owner.
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        ASSERT_EQ(::chmod(QFile::encodeName(marks.Path()).constData(), 0777), 0);
        ASSERT_TRUE(QFileInfo(listed).isFile());
        for (QString folder = QFileInfo(listed).absolutePath(); folder.startsWith(package.Root());
             folder = QFileInfo(folder).absolutePath()) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0) << folder.toStdString();
        }
        const QString owned = GetParam().how == OwnerSwap::RenamedOver ? QFileInfo(listed).absolutePath() : listed;
        ASSERT_EQ(QProcess::execute("chown", {QString("%1:%1").arg(bundleOwner), owned}), 0);
    }
    void TearDown() override { RemoveDefaultLogFolder(package); }

    static TestPackageDescription ListingAScript()
    {
        TestPackageDescription description = WithInstaller();
        // The listed program finds no display.
        description.installer->listedScript = "#!/bin/sh\nexit 1\n";
        return description;
    }

    // A window run, stopped once its probe's program has passed its check
    // and is about to start, where the owner swaps the program.
    Step RunSwappingAfterTheCheck()
    {
        QProcessEnvironment environment = package.InstallerEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("USER", RunUserOf(package));
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_TEXT", "GuiModeIsAvailable: starting the checked installer program");
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_STOP", "1");
        QProcess installer;
        installer.setProcessEnvironment(environment);
        installer.setWorkingDirectory(package.Root());
        installer.start(package.InstallerProgram(), {});
        EXPECT_TRUE(installer.waitForStarted());
        Step step;
        step.stopped = WaitUntilStopped(installer);
        if (step.stopped) {
            step.swapped = SwapAsOwner(bundleOwner, listed, ownersProgram, GetParam().how);
            ::kill(static_cast<pid_t>(installer.processId()), SIGCONT);
            step.run = FinishRun(installer);
        } else {
            // It had ended before FinishRun could wait for it.
            step.run = FinishRun(installer);
            step.run.crashed = installer.exitStatus() != QProcess::NormalExit;
        }
        // Until the mode is chosen the log stays in the default folder.
        step.log = InstallerLogTexts({"/tmp/" + RunUserOf(package)}).join('\n');
        return step;
    }

    const TempTree marks;
    const QString ranMark = marks.Join("owners-program-ran");
    const QByteArray ownersProgram = QString("#!/bin/sh\necho ran > '%1'\nexit 0\n").arg(ranMark).toUtf8();
    const TestPackage package{ListingAScript()};
    const QString listed = QFileInfo(package.InstallerProgram()).dir().filePath("listed-installer");
};

TEST_P(SwappedInstallerProgram, TheOwnersProgramNeverRunsAsTheDisplayCheck)
{
    const Step step = RunSwappingAfterTheCheck();
    const std::string told = step.run.standardError.toStdString() + step.log.toStdString();
    ASSERT_TRUE(step.stopped) << "the probe's program never passed its check\n" << told;
    ASSERT_TRUE(step.swapped);
    EXPECT_EQ(ReadFile(listed), ownersProgram) << "the owner's program is at the name";
    EXPECT_FALSE(QFileInfo::exists(ranMark)) << "root ran the owner's program\n" << told;
    EXPECT_FALSE(step.run.crashed) << told;
    EXPECT_EQ(step.run.exitCode, 3) << told;
    EXPECT_TRUE(step.run.standardError.contains(GetParam().told)) << told;
    EXPECT_TRUE(step.log.contains("GuiModeIsAvailable: Gui mode is not available")) << told;
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedInstallerProgram,
                         ::testing::Values(SwapCase{"RenamedOverInTheOwnersFolder", OwnerSwap::RenamedOver,
                                                    "listed-installer' was not started: the program file changed "
                                                    "after its check."},
                                           SwapCase{"WrittenIntoTheOwnersFile", OwnerSwap::WrittenInto,
                                                    "No display can be used for the installer window."}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

} // namespace
} // namespace swapped_installer_program_test
} // namespace ZolvaInstaller::Testing
