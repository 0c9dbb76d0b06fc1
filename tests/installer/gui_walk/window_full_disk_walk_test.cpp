// The window installing into a folder whose volume runs full while the back
// end writes: the failure page says which volume is full with the back end's
// lines kept apart, the run ends with 1 and nothing stays on the volume.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_full_disk_walk_test {
namespace {

using WindowFullDisk = GuiWalkTest;

TEST_F(WindowFullDisk, TheFailurePageSaysWhichVolumeIsFullAndNothingStays)
{
    // Room for the product's bytes, not for the blocks of its files.
    const SmallTmpfs volume(8);
    if (!volume.IsMounted()) {
        GTEST_SKIP() << "a small volume needs root";
    }
    // The volume's folder is run-specific text too, like the layout's own.
    const QString volatileText = QRegularExpression::escape(package.Root()) + "|" +
                                 QRegularExpression::escape(installRoot.path()) + "|" +
                                 QRegularExpression::escape(volume.Path());
    const WalkRun walk = Walk("location-full", InstallArguments(), {},
                              {{"ZOLVA_GUI_WALK_CHOSEN", volume.Path() + "/studio"},
                               {"ZOLVA_GUI_WALK_VOLATILE", volatileText}});
    ASSERT_FALSE(walk.run.crashed) << Describe(walk);
    EXPECT_EQ(walk.run.exitCode, 1) << Describe(walk);
    EXPECT_TRUE(InstallerLogTexts({walk.logs}).join('\n').contains(InstallerClosingLine(1))) << Describe(walk);
    EXPECT_EQ(InstalledBelow(volume.Path()), QStringList());
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    CompareWithReferences(walk.shots, "location-full");
}

} // namespace
} // namespace window_full_disk_walk_test
} // namespace ZolvaInstaller::Testing
