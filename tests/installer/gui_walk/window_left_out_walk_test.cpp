// Components that their install condition leaves out on this machine: the
// card of a recommended one says so on the component page, and so does its
// body once opened, instead of a sentence that stops where the reason should
// be; an optional one is disabled with the same words as soon as the user
// selects it, instead of being dropped without a word when the run starts.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_left_out_walk_test {
namespace {

using namespace OfflineProduct;

class WindowLeftOut : public GuiWalkTest {
protected:
    WindowLeftOut()
        : GuiWalkTest([](TestPackageDescription description) {
              // Installed only where a variable nobody sets says "yes".
              for (TestUnifiedPackage& unit : description.packages) {
                  if (unit.id == samplesId || unit.id == docsId) {
                      unit.extraMembers.insert("installCondition", R"({"expression": "[WithSamples] == 'yes'"})");
                  }
              }
              return description;
          })
    {
    }
};

TEST_F(WindowLeftOut, TheCardsOfComponentsTheirConditionLeavesOutSayWhy)
{
    const WalkRun walk = Walk("left-out", InstallArguments(), {}, {{"ZOLVA_GUI_WALK_LEFT_OUT", docsId}, {"ZOLVA_GUI_WALK_ADD", samplesId}});
    ASSERT_FALSE(walk.run.crashed) << Describe(walk);
    EXPECT_EQ(walk.run.exitCode, 2) << Describe(walk);
    EXPECT_TRUE(InstallerLogTexts({walk.logs}).join('\n').contains(InstallerClosingLine(2))) << Describe(walk);
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    CompareWithReferences(walk.shots, "left-out");
}

} // namespace
} // namespace window_left_out_walk_test
} // namespace ZolvaInstaller::Testing
