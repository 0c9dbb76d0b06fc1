// The window started with a package of one product and no product named:
// its first page is that product's, and the walk installs it as a walk that
// names the product does, page for page.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/offline_product_package.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_package_only_walk_test {
namespace {

using namespace OfflineProduct;
using WindowPackageOnly = GuiWalkTest;

TEST_F(WindowPackageOnly, ThePackagesOneProductIsOfferedWithoutBeingNamed)
{
    const WalkRun install = Walk("install", {"--package-path", package.PackageFolder()});
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    CompareWithReferences(install.shots, "install");
    EXPECT_EQ(RegisteredComponents(package), (QStringList{productId, coreId, docsId, pluginsId}));
    EXPECT_FALSE(InstalledBelow(installDir).isEmpty());
}

} // namespace
} // namespace window_package_only_walk_test
} // namespace ZolvaInstaller::Testing
