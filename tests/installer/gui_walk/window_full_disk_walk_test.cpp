// The window installing into a folder whose volume runs full while the back
// end writes: the failure page says which volume is full with the back end's
// lines kept apart, the run ends with 1 and nothing stays on the volume.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"

#include <QRegularExpression>

#include <string>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_full_disk_walk_test {
namespace {

// The folder chosen on the volume: a plain name, and one that reads as
// markup where a text is taken for rich text (the failure page names it
// in the back end's error).
struct ChosenFolder {
    const char* test;
    const char* name;
};

class WindowFullDisk : public GuiWalkTest, public ::testing::WithParamInterface<ChosenFolder> {};

TEST_P(WindowFullDisk, TheFailurePageSaysWhichVolumeIsFullAndNothingStays)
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
    // The walk waits for the failure page to read the chosen folder as
    // written.
    const WalkRun walk = Walk(
        "location-full", InstallArguments(), {},
        {{"ZOLVA_GUI_WALK_CHOSEN", volume.Path() + "/" + GetParam().name}, {"ZOLVA_GUI_WALK_VOLATILE", volatileText}});
    ASSERT_FALSE(walk.run.crashed) << Describe(walk);
    EXPECT_EQ(walk.run.exitCode, 1) << Describe(walk);
    EXPECT_TRUE(InstallerLogTexts({walk.logs}).join('\n').contains(InstallerClosingLine(1))) << Describe(walk);
    EXPECT_EQ(InstalledBelow(volume.Path()), QStringList());
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    CompareWithReferences(walk.shots, "location-full");
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowFullDisk,
                         ::testing::Values(ChosenFolder{"Plain", "studio"},
                                           ChosenFolder{"ReadAsMarkup", "studio <i>R&amp;D & co"}),
                         [](const auto& info) { return std::string(info.param.test); });

} // namespace
} // namespace window_full_disk_walk_test
} // namespace ZolvaInstaller::Testing
