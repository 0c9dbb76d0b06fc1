// A rollback of the real back end as root, with a folder of the target that
// belongs to another user: the install replaced a file there and made one,
// then failed; as the rollback begins to remove what it made, that user swaps
// the folder for a link to a folder of root's. The rollback removes and puts
// back nothing through the link, and the run says what it could not restore.
#include "tests/stowkeeper/faults/changed_under_a_run.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString settingsId = "zolva.changed.settings";
const QString baseId = "zolva.changed.base";

// Replaces the base's `etc/app.conf` and makes `etc/new.conf` (its last
// member, so the rollback removes it first); a post-install action then
// fails.
TestUnifiedPackage FailingAfterItsFiles()
{
    TestUnifiedPackage component =
        ZipComponent(settingsId, QList<TestFile>{{"etc/app.conf", "the package's settings\n", false}} + toolFiles +
                                     QList<TestFile>{{"etc/new.conf", "made by the package\n", false}});
    component.payloads << TestPayload::Script("fail.sh", "echo the action fails; exit 3");
    TestCustomAction action;
    action.id = "settings.fail";
    action.fileName = "[Payload]/fail.sh";
    action.executionType = "post-install";
    component.customActions = {action};
    return component;
}

class ChangedDuringARollbackTest : public ChangedUnderARunTest {
protected:
    ChangedDuringARollbackTest()
        : ChangedUnderARunTest(
              {FailingAfterItsFiles(), ZipComponent(baseId, {{"etc/app.conf", "the base's settings\n", false}})})
    {
    }
};

TEST_F(ChangedDuringARollbackTest, AFolderSwappedForALinkKeepsTheLinksTargetAndTheRunSaysWhatStaysUnrestored)
{
    // The base put its settings into the target, a folder of the user's.
    const TestRunResult base = run.Run("install", baseId);
    ASSERT_EQ(base.exitCode, 0) << base.standardError.toStdString();
    const QString etc = QDir(run.installDir).filePath("etc");
    GiveToHelper(run.installDir);
    GiveToHelper(etc);
    // Root's folder holds files of the names the rollback removes and puts back.
    const TempTree outsideTree;
    const QString outside = outsideTree.MakeDir("outside");
    outsideTree.WriteFile("outside/app.conf", "root's settings");
    outsideTree.WriteFile("outside/new.conf", "root's too");
    ::chmod(QFile::encodeName(outsideTree.Path()).constData(), 0755);
    const TreeSnapshot before = SnapshotTree(outside);

    // Stopped at the rollback's first removal in the target.
    const std::unique_ptr<QProcess> install =
        StartStoppedAt("install", run.installDir,
                       {{"ZOLVA_FAULT_ARM_TEXT", "Undoing the installation of"}, {"ZOLVA_FAULT_REMOVE", "1"}});
    ASSERT_TRUE(IsStopped(install->processId()));
    ASSERT_EQ(ReadFile(QDir(etc).filePath("app.conf")), "the package's settings\n") << "the install replaced it";
    ASSERT_EQ(
        SwapFolderForLink(changingUser, QFile::encodeName(etc).toStdString(), QFile::encodeName(outside).toStdString()),
        0);
    const TestRunResult result = Continue(*install);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(outside), before) << "the link's target is untouched";
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains(
        "Rolling back step InstallInstallUnit failed: Rollback could not restore every entry"))
        << result.standardError.toStdString();
    EXPECT_TRUE(result.standardError.contains(QDir(etc).filePath("app.conf"))) << "names what stays unrestored";
    EXPECT_TRUE(QFileInfo(etc).isSymLink()) << "the link itself stays";
    EXPECT_FALSE(IsPresent(QDir(run.installDir).filePath("etc.aside/new.conf")))
        << "the file the install made is removed from the folder it made it in";
    EXPECT_FALSE(IsPresent(QDir(run.installDir).filePath("bin/tool"))) << "the rest is rolled back";
    EXPECT_EQ(run.Owners(settingsId), QStringList());
}

} // namespace
