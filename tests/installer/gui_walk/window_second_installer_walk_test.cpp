// Another installer of the same user started while the window shows its
// welcome page: it is refused, saying that another installer runs, and
// changes nothing; the window's installation then completes.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_second_installer_walk_test {
namespace {

using namespace OfflineProduct;
using WindowSecondInstaller = GuiWalkTest;

TEST_F(WindowSecondInstaller, ASilentInstallWhileTheWindowShowsIsRefusedAndTheWindowsInstallCompletes)
{
    // Made for the same package as the window's run, so the two installers compete over one
    // product and one set of registrations.
    const SilentInstallerRuns silentRuns(package);
    SilentRunResult silent;
    QStringList installedMeanwhile;
    QStringList registeredMeanwhile;
    // The callback only fills these variables; they are checked after the walk has returned. Until
    // the welcome page has shown they keep their starting values.
    bool welcomeShown = false;
    const WalkRun walk = Walk("install-after-another", InstallArguments(),
                              [&](const QProcess&) {
                                  // The walker makes the file once its welcome page shows.
                                  welcomeShown = QTest::qWaitFor([&] { return QFile::exists(heldFile); }, 120000);
                                  if (welcomeShown) {
                                      silent = silentRuns.Run(
                                          silentRuns.ActionArguments("install", productId, productVersion, installDir));
                                      // Both lists are taken before the held file goes. After the
                                      // walk the folder and the registrations hold the window's
                                      // own installation, and a trace of the silent run could no
                                      // longer be told apart.
                                      installedMeanwhile = InstalledBelow(installDir);
                                      registeredMeanwhile = RegisteredComponents(package);
                                  }
                                  // Removed on a timeout too, not only after a silent run.
                                  QFile::remove(heldFile);
                              },
                              {{"ZOLVA_GUI_WALK_HELD", heldFile}});
    // Comes first, because without the welcome page the silent run never started and the two empty
    // lists below would pass without proving anything.
    ASSERT_TRUE(welcomeShown) << Describe(walk);
    // A refusal ends with 1, as a failed run does, and not with the 2 of a cancelled one.
    EXPECT_EQ(silent.exitCode, 1) << silent.standardError.toStdString();
    EXPECT_TRUE(silent.standardError.contains(
        "Another installer is running. Wait until it has finished, or close it, and try again."))
        << silent.standardError.toStdString();
    EXPECT_EQ(installedMeanwhile, QStringList());
    EXPECT_EQ(registeredMeanwhile, QStringList());

    ASSERT_EQ(walk.run.exitCode, 0) << Describe(walk);
    EXPECT_TRUE(InstallerLogTexts({walk.logs}).join('\n').contains(InstallerClosingLine(0))) << Describe(walk);
    // The product is registered under its own id beside its three default components; the list
    // comparison also depends on their order.
    EXPECT_EQ(RegisteredComponents(package), (QStringList{productId, coreId, docsId, pluginsId}));
    EXPECT_FALSE(InstalledBelow(installDir).isEmpty());
}

} // namespace
} // namespace window_second_installer_walk_test
} // namespace ZolvaInstaller::Testing
