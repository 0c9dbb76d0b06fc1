// Cancelling in the window while the back end works: the test holds the
// action's back end stopped at a chosen write (the fault shim), the walker
// presses Cancel and confirms, then lets the back end go on. What the run
// then does and what the window says must match the silent mode's answer
// to a Ctrl-C at the same point.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_cancel_walk_test {
namespace {

using namespace OfflineProduct;

using WindowCancel = HeldBackEndWalkTest;

// Cancel pressed while the removal's last back-end run (the product's own)
// works: nothing is left to stop, so the removal ends as an uninterrupted
// one, the window says it is complete, and the installer then removes
// itself as after any removal of the last product.
TEST_F(WindowCancel, CancelDuringTheRemovalsLastBackEndRunCompletesTheRemoval)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    // The product's run, after its unregistration, as it starts to take the
    // package cache.
    const QMap<QString, QString> stopAt = HoldingTheBackEnd(
        {{"ZOLVA_FAULT_ARM_TEXT",
          "WHERE component = (SELECT record_id FROM component WHERE id=='" + productId + "' AND"},
         {"ZOLVA_FAULT_TEXT", ": RemovePackageCache\n"}});
    const WalkRun removal = Walk("remove-cancelled", {}, NameTheHeldBackEnd(), stopAt);
    ASSERT_EQ(removal.run.exitCode, 0) << Describe(removal);
    const QString texts = InstallerLogTexts({removal.logs}).join('\n');
    EXPECT_TRUE(texts.contains("Installer start rollback")) << "the window asked to stop";
    EXPECT_TRUE(texts.contains("the stop comes after the run's last change")) << Describe(removal);
    EXPECT_TRUE(texts.contains(InstallerClosingLine(0)));
    EXPECT_TRUE(texts.contains("<SelfRemove> Started installer")) << "the installer goes as after any last removal";
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_FALSE(IsPresent(package.InstallerProgram()));
    CompareWithReferences(removal.shots, "remove-cancelled");
}

// Cancel pressed while an earlier back-end run of the removal (its first
// component's) works: that run ends, the removal stops there with 2, the
// window says what stays, the installer stays, and the next removal
// finishes the job.
TEST_F(WindowCancel, CancelDuringAnEarlierRunOfTheRemovalStopsItAndTheNextRemovalFinishesIt)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const QStringList registered = RegisteredComponents(package);
    const WalkRun stopped = Walk("remove-stopped", {}, NameTheHeldBackEnd(),
                                 HoldingTheBackEnd({{"ZOLVA_FAULT_TEXT", ": RemovePackageCache\n"}}));
    ASSERT_EQ(stopped.run.exitCode, 2) << Describe(stopped);
    const QString texts = InstallerLogTexts({stopped.logs}).join('\n');
    EXPECT_TRUE(texts.contains(InstallerClosingLine(2)));
    EXPECT_FALSE(texts.contains("<SelfRemove> Started installer")) << "the product is still registered";
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    const QStringList left = RegisteredComponents(package);
    EXPECT_TRUE(left.contains(productId)) << left.join(' ').toStdString();
    EXPECT_LT(left.size(), registered.size()) << "the run in progress ended as it should";
    CompareWithReferences(stopped.shots, "remove-stopped");

    QFile::remove(heldFile);
    const WalkRun again = Walk("remove", {});
    ASSERT_EQ(again.run.exitCode, 0) << Describe(again);
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_FALSE(IsPresent(package.InstallerProgram()));
}

// Cancel pressed while a modification writes the files of the component it
// adds: that component goes again, the product stays as it was installed,
// and the window says so.
TEST_F(WindowCancel, CancelDuringAModificationTakesBackWhatItAddedAndKeepsTheProduct)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const QStringList registered = RegisteredComponents(package);
    ASSERT_FALSE(registered.contains(samplesId));
    const QStringList installed = InstalledBelow(installDir);
    const WalkRun modify = Walk("modify-cancelled", {}, NameTheHeldBackEnd(),
                                // As it writes a sample; the removal that
                                // takes the component back writes none.
                                HoldingTheBackEnd({{"ZOLVA_GUI_WALK_ADD", samplesId},
                                                   {"ZOLVA_FAULT_PATH", installDir + "/samples/"},
                                                   {"ZOLVA_FAULT_TEXT", "int main(void)"}}));
    ASSERT_EQ(modify.run.exitCode, 2) << Describe(modify);
    EXPECT_TRUE(InstallerLogTexts({modify.logs}).join('\n').contains(InstallerClosingLine(2)));
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(RegisteredComponents(package), registered);
    EXPECT_EQ(InstalledBelow(installDir), installed);
    CompareWithReferences(modify.shots, "modify-cancelled");
}

// Cancel pressed while a repair writes the core's files back: the step in
// progress ends, the repair stops, the window says the product stays
// installed, and the next repair brings the file back.
TEST_F(WindowCancel, CancelDuringARepairKeepsTheProductAndTheNextRepairFinishesIt)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const QStringList registered = RegisteredComponents(package);
    const QString lost = QDir(installDir).filePath("bin/studio");
    ASSERT_TRUE(QFile::remove(lost));

    const WalkRun repair =
        Walk("repair-cancelled", {}, NameTheHeldBackEnd(), HoldingTheBackEnd({{"ZOLVA_FAULT_PATH", installDir + "/bin/"}}));
    ASSERT_EQ(repair.run.exitCode, 2) << Describe(repair);
    const QString texts = InstallerLogTexts({repair.logs}).join('\n');
    EXPECT_TRUE(texts.contains("Installer start rollback")) << "the window asked to stop";
    EXPECT_TRUE(texts.contains(InstallerClosingLine(2)));
    EXPECT_FALSE(texts.contains("<SelfRemove> Started installer")) << "the product stays, and so does the installer";
    EXPECT_TRUE(RunningBackEnds(package).isEmpty()) << "no back-end run is left behind";
    EXPECT_EQ(RegisteredComponents(package), registered);
    CompareWithReferences(repair.shots, "repair-cancelled");

    QFile::remove(heldFile);
    QFile::remove(lost);
    const WalkRun again = Walk("repair", {});
    ASSERT_EQ(again.run.exitCode, 0) << Describe(again);
    EXPECT_EQ(ReadFile(lost), InstalledFiles(coreId).value("bin/studio"));
    EXPECT_EQ(RegisteredComponents(package), registered);
}

} // namespace
} // namespace window_cancel_walk_test
} // namespace ZolvaInstaller::Testing
