// The prerequisite checks the facade sends to the checker on its worker
// thread: what each request carries, the one request at a time, and the
// request skipped meanwhile that is sent once the workers are free.
#include "core/core_exception.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/active_product_test.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::InstallMode;
using DataModel::PreRequisiteSequence;
using InstallClient::DisableState;
using InstallClient::IInstaller;
using InstallClient::InstallerInternals;

namespace {

QStringList Ids(const QList<PreRequisiteManager::PreRequisiteResult>& results)
{
    QStringList ids;
    for (const auto& result : results) {
        ids << result.GetId().GetId();
    }
    return ids;
}

QStringList CommonCheckIds(const DataModel::PreRequisites& block)
{
    QStringList ids;
    for (const DataModel::CustomPreRequisite& check : block.GetCustomPreRequisites()) {
        for (const DataModel::PreRequisiteId& id : check.GetPreRequisiteIds()) {
            ids << id.GetId();
        }
    }
    return ids;
}

class PrerequisiteChecksTest : public Testing::ActiveProductTest {
protected:
    void SetUp() override
    {
        ActiveProductTest::SetUp();
        InstallClient::Select(*graph, graph->root, false);
        installDir = home + "/zolva";
        loadedPackage->GetPackageVariables()->SetVariable("InstallDir", installDir);
    }

    QString installDir;
};

TEST_F(PrerequisiteChecksTest, AfterTheSelectionTheCheckerAnswersOnce)
{
    InstallerInternals::SetInstallMode(*installer, InstallMode::Install);
    QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckAfterComponentSelection);
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);

    installer->CheckPrerequisitesAfterComponentSelection();
    EXPECT_TRUE(InstallerInternals::WorkerRequestPending(*installer));
    ASSERT_EQ(request.size(), 1);
    EXPECT_EQ(request[0][0].value<MetaVariables::MetaVariablesManager*>(), installer->GetMetaVariables());
    EXPECT_EQ(request[0][1].value<InstallClient::ComponentGraph*>(), graph);
    EXPECT_EQ(request[0][2].value<InstallMode>(), InstallMode::Install);
    EXPECT_EQ(CommonCheckIds(request[0][3].value<DataModel::PreRequisites>()), QStringList{"common.check"});

    ASSERT_TRUE(checked.wait());
    Settle();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::afterComponentSelection);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
    EXPECT_TRUE(Ids(installer->GetWarningPrerequisites()).contains("common.check"));
}

// Before installing, the components whose install conditions fail are
// disabled first (only in the modes that install), so their bytes are not
// counted; then the bytes per folder and the common checks go to the
// checker.
TEST_F(PrerequisiteChecksTest, BeforeInstallingTheSizesAndCommonChecksGoToTheChecker)
{
    const struct {
        InstallMode mode;
        bool conditionsRun;
    } cases[] = {
        {InstallMode::Install, true},
        {InstallMode::Modify, true},
        {InstallMode::Remove, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Node("zolva.tools")->SetDisableState(DisableState::notDisabled, QString(), QString());
        InstallClient::Select(*graph, graph->root, false);
        InstallerInternals::SetInstallMode(*installer, c.mode);
        QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
        QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);

        installer->CheckPrerequisitesBeforeInstall();
        ASSERT_EQ(request.size(), 1);
        EXPECT_EQ(Node("zolva.tools")->disableState == DisableState::disabledByInstallCondition, c.conditionsRun);
        EXPECT_EQ(request[0][0].value<MetaVariables::MetaVariablesManager*>(), installer->GetMetaVariables());
        EXPECT_EQ(request[0][1].value<InstallClient::ComponentGraph*>(), graph);
        EXPECT_EQ(request[0][2].value<InstallMode>(), c.mode);
        const auto sizes = request[0][3].value<QHash<QString, int64_t>>();
        // The compiler's 2 KiB; the tools' 4 KiB would count only while
        // they may be installed. Removing frees and adds nothing there.
        EXPECT_EQ(sizes.value(installDir), c.conditionsRun ? 2048 : 0) << sizes.keys().join(", ").toStdString();
        EXPECT_TRUE(sizes.contains(installer->GetDownloadCacheLocation())) << sizes.keys().join(", ").toStdString();
        EXPECT_EQ(CommonCheckIds(request[0][4].value<DataModel::PreRequisites>()), QStringList{"common.check"});

        ASSERT_TRUE(checked.wait());
        Settle();
        ASSERT_EQ(checked.size(), 1);
        EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
        EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
        EXPECT_TRUE(Ids(installer->GetWarningPrerequisites()).contains("common.check"));
    }
}

// With the worker busy a second request is skipped with its warning and no
// answer, then sent as soon as the first answer has arrived: a selection
// change always gets its checks.
TEST_F(PrerequisiteChecksTest, ARequestSkippedWhileTheWorkerIsBusyIsSentAfterTheAnswer)
{
    InstallerInternals::SetInstallMode(*installer, InstallMode::Install);
    QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckAfterComponentSelection);
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    {
        Testing::WorkerHold hold(Checker());
        installer->CheckPrerequisitesAfterComponentSelection();
        const qsizetype mark = Mark();
        installer->CheckPrerequisitesAfterComponentSelection();
        installer->CheckPrerequisitesAfterComponentSelection();
        EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList(2, "Skip CheckPrerequisitesAfterComponentSelection"));
        EXPECT_EQ(request.size(), 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(checked.isEmpty());
    }
    // The two skipped ones are one request.
    while (checked.size() < 2) {
        ASSERT_TRUE(checked.wait());
    }
    Settle();
    EXPECT_EQ(checked.size(), 2);
    EXPECT_EQ(request.size(), 2);
    for (const QList<QVariant>& answer : checked) {
        EXPECT_EQ(answer[0].value<PreRequisiteSequence>(), PreRequisiteSequence::afterComponentSelection);
    }
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

// A before-install check that fails on its way to the worker reaches the
// caller and leaves no request pending.
TEST_F(PrerequisiteChecksTest, ABeforeInstallCheckThatThrowsLeavesTheWorkersFree)
{
    InstallerInternals::SetInstallMode(*installer, InstallMode::Modify);
    loadedPackage->GetPackageVariables()->SetVariable("InstallDir", "[NoSuchVariable]/zolva");
    QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
    Node("zolva.tools")->SetDisableState(DisableState::notDisabled, QString(), QString());

    EXPECT_THROW(installer->CheckPrerequisitesBeforeInstall(), Core::CoreException);
    EXPECT_TRUE(request.isEmpty());
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));

    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    const qsizetype mark = Mark();
    installer->CheckPrerequisitesAfterComponentSelection();
    ASSERT_TRUE(checked.wait());
    EXPECT_TRUE(LevelSince(mark, "WARNING").filter("Skip").isEmpty());
}

TEST_F(PrerequisiteChecksTest, WithoutAGraphTheChecksThrowAndSendNothing)
{
    installer->SetActiveProduct(nullptr);
    QSignalSpy afterSelection(installer.get(), &IInstaller::PreRequisitesCheckAfterComponentSelection);
    QSignalSpy beforeInstall(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
    for (PreRequisiteSequence sequence :
         {PreRequisiteSequence::afterComponentSelection, PreRequisiteSequence::beforeInstall}) {
        try {
            installer->CheckPrerequisites(sequence);
            ADD_FAILURE() << "no exception for sequence " << int(sequence);
        } catch (const Core::InvalidOperationException& exception) {
            EXPECT_EQ(exception.GetReason(),
                      "<Installer>: Cannot get active product's graph: active product or graph is null.");
        }
    }
    EXPECT_TRUE(afterSelection.isEmpty());
    EXPECT_TRUE(beforeInstall.isEmpty());
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

} // namespace
