// The window started from a terminal that went away, or with its output
// piped into a program that quit ("| head"): whatever the run writes to its
// console goes nowhere (the walker itself writes a line there during the
// removal, from the installer's process), and the installation, the removal
// through the window and the self-removal after it still run to their ends
// with their own exit codes.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace window_console_walk_test {
namespace {

class WindowClosedConsole : public GuiWalkTest {
protected:
    // A walk whose standard output and standard error are a pipe that
    // nobody reads any more once the walk has started.
    WalkRun WalkIntoClosedPipe(const QString& name, const QStringList& arguments)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        outputDescriptor = ends[1];
        const WalkRun walk = Walk(name, arguments, [&](const QProcess& walker) {
            static_cast<void>(walker);
            ::close(ends[1]);
            ::close(ends[0]);
        });
        outputDescriptor = -1;
        return walk;
    }
};

TEST_F(WindowClosedConsole, AnInstallAndARemovalWhoseConsoleWentAwayComplete)
{
    const WalkRun install = WalkIntoClosedPipe("install", InstallArguments());
    ASSERT_FALSE(install.run.crashed) << Describe(install);
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    const QString installLog = InstallerLogTexts({install.logs}).join('\n');
    EXPECT_TRUE(installLog.contains(InstallerClosingLine(0))) << Describe(install);
    EXPECT_FALSE(InstalledBelow(installDir).isEmpty());
    EXPECT_FALSE(RegisteredComponents(package).isEmpty());

    const WalkRun remove = WalkIntoClosedPipe("remove", {});
    ASSERT_FALSE(remove.run.crashed) << Describe(remove);
    ASSERT_EQ(remove.run.exitCode, 0) << Describe(remove);
    const QString removeLog = InstallerLogTexts({remove.logs}).join('\n');
    EXPECT_TRUE(removeLog.contains(InstallerClosingLine(0))) << Describe(remove);
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_FALSE(IsPresent(package.InstallerProgram())) << "the self-removal ran to its end";
    EXPECT_TRUE(RunningBackEnds(package).isEmpty());
}

} // namespace
} // namespace window_console_walk_test
} // namespace ZolvaInstaller::Testing
