// The window as the next run after a removal that was killed once the back
// end had unregistered the product: the removal is completed as the window
// opens, which says so, and the installer then removes itself as after
// the removal of the last product.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/orphans.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_cut_short_walk_test {
namespace {

using namespace OfflineProduct;

class WindowCutShort : public HeldBackEndWalkTest {
protected:
    void SetUp() override { AdoptOrphans(); }

    // The product's removal killed in its last back-end run, after the
    // product's unregistration and before its package cache went.
    void RemovalKilledAfterTheUnregistration()
    {
        const SilentInstallerRuns runs(package);
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
        environment.insert("ZOLVA_FAULT_ARM_TEXT",
                           "WHERE component = (SELECT record_id FROM component WHERE id=='" + productId + "' AND");
        environment.insert("ZOLVA_FAULT_TEXT", ": RemovePackageCache\n");
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        QString logFolder;
        const std::unique_ptr<QProcess> removal =
            runs.Start(runs.ActionArguments("remove", productId, productVersion), environment, logFolder);
        const TestRunResult killed = FinishRun(*removal);
        AwaitOrphans();
        ASSERT_TRUE(killed.crashed || killed.exitCode != 0) << "the removal was cut short";
        ASSERT_EQ(RegisteredComponents(package), QStringList()) << "the kill came after the unregistration";
    }
};

TEST_F(WindowCutShort, TheWindowsStartCompletesARemovalKilledAfterItsUnregistration)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(RemovalKilledAfterTheUnregistration());

    // The window is closed without an action: the run completed the
    // removal, and its code is that of a removal done (as the silent
    // removal's), not the cancel's.
    const WalkRun next = Walk("earlier-run-finished", {});
    AwaitOrphans();
    ASSERT_EQ(next.run.exitCode, 0) << Describe(next);
    const QString texts = InstallerLogTexts({next.logs}).join('\n');
    EXPECT_TRUE(texts.contains("that an earlier run began is completed")) << Describe(next);
    EXPECT_TRUE(texts.contains(InstallerClosingLine(0))) << Describe(next);
    // Nothing is registered any more: the installer goes as after the
    // removal of the last product, and so do the installation folder the
    // install made and the product's caches.
    EXPECT_TRUE(texts.contains("<SelfRemove> Started installer")) << Describe(next);
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
    EXPECT_EQ(QDir(RunPackagesCacheFolder(package)).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(IsPresent(package.InstallerProgram()));
    CompareWithReferences(next.shots, "earlier-run-finished");
}

} // namespace
} // namespace window_cut_short_walk_test
} // namespace ZolvaInstaller::Testing
