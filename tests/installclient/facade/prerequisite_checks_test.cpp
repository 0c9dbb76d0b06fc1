// The prerequisite checks the facade sends to the checker on its worker
// thread: what each request carries, the one request at a time, and the
// request skipped meanwhile that is sent once the workers are free.
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/active_product_test.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::InstallMode;
using DataModel::PreRequisiteSequence;
using InstallClient::DisableState;
using InstallClient::IInstaller;
using InstallClient::InstallerInternals;
using InstallClient::SetLocationStatus;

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
    installer->SetDownloadLocation(home + "/downloads");
    const struct {
        InstallMode mode;
        bool conditionsRun;
        // The compiler's 2 KiB, and the tools' 4 KiB while they may still
        // be installed; removing frees and adds nothing there.
        int64_t installDirBytes;
    } cases[] = {
        {InstallMode::Install, true, 2048},
        {InstallMode::Modify, true, 2048},
        {InstallMode::Remove, false, 0},
        {InstallMode::Download, false, 6144},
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
        const QString keys = sizes.keys().join(", ");
        EXPECT_EQ(sizes.value(installDir), c.installDirBytes) << keys.toStdString();
        // The payloads are counted where this mode puts them.
        const QString location =
            c.mode == InstallMode::Download ? installer->GetDownloadLocation() : installer->GetDownloadCacheLocation();
        EXPECT_TRUE(sizes.contains(location)) << location.toStdString() << " in " << keys.toStdString();
        // Every run writes the temporary folder and the cache database's
        // folder: their volumes are checked too, each under its own entry.
        // The database's path names the user's home: its folder is the one
        // the name resolves to, never one below the working folder.
        ASSERT_TRUE(InstallerInternals::DatabaseFile(*installer).contains('['));
        const QString databaseFolder = QFileInfo(installer->GetMetaVariables()->ResolveAllNames(
                                                     InstallerInternals::DatabaseFile(*installer)))
                                           .absolutePath();
        ASSERT_TRUE(databaseFolder.startsWith(QString::fromUtf8(home))) << databaseFolder.toStdString();
        for (const QString& folder : sizes.keys()) {
            EXPECT_FALSE(folder.contains('[') || folder.startsWith(QDir::currentPath() + '/'))
                << folder.toStdString();
        }
        EXPECT_GE(sizes.value(Core::IO::GetTempLocation()), InstallClient::SizeFilter::temporaryFolderReserve)
            << keys.toStdString();
        EXPECT_GE(sizes.value(databaseFolder), InstallClient::SizeFilter::databaseFolderReserve)
            << databaseFolder.toStdString() << " in " << keys.toStdString();
        EXPECT_EQ(CommonCheckIds(request[0][4].value<DataModel::PreRequisites>()), QStringList{"common.check"});

        ASSERT_TRUE(checked.wait());
        Settle();
        ASSERT_EQ(checked.size(), 1);
        EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
        EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
        EXPECT_EQ(Ids(installer->GetWarningPrerequisites()).contains("common.check"), c.mode != InstallMode::Download);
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

// A before-install check that fails while it counts the bytes reaches the
// caller and leaves no request pending: the next directory change goes to
// the worker.
TEST_F(PrerequisiteChecksTest, ABeforeInstallCheckThatThrowsLeavesTheWorkersFree)
{
    // The directory change of the first case gives the components their own
    // directories, so that case comes first.
    const struct {
        const char* what;
        InstallMode mode;
        std::function<void()> spoil;
    } cases[] = {
        {"an installation directory with an unknown variable", InstallMode::Modify,
         [&] { loadedPackage->GetPackageVariables()->SetVariable("InstallDir", "[NoSuchVariable]/zolva"); }},
        {"a download location with an unknown variable", InstallMode::Download,
         [&] { installer->SetDownloadLocation(home + "/[NoSuchVariable]/downloads"); }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerInternals::SetInstallMode(*installer, c.mode);
        c.spoil();
        QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
        EXPECT_THROW(installer->CheckPrerequisitesBeforeInstall(), Core::CoreException);
        EXPECT_TRUE(request.isEmpty());
        EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));

        loadedPackage->GetPackageVariables()->SetVariable("InstallDir", installDir);
        QSignalSpy processed(installer.get(),
                             SIGNAL(InstallationLocationProcessed(SetLocationStatus, QString, QString, QString,
                                                                  MetaVariables::MetaVariablesManager*)));
        const qsizetype mark = Mark();
        installer->SetInstallationLocation(QString("%1/elsewhere-%2").arg(home).arg(round++));
        ASSERT_TRUE(processed.wait());
        EXPECT_NE(processed.first().at(0).value<SetLocationStatus>(), SetLocationStatus::Skipped);
        EXPECT_TRUE(LevelSince(mark, "WARNING").filter("Skip").isEmpty());
        Settle();
    }
}

// A check asked for while an installation-directory change is with the
// worker is skipped, and sent once the change has been answered.
TEST_F(PrerequisiteChecksTest, ACheckAskedDuringADirectoryChangeFollowsIt)
{
    InstallerInternals::SetInstallMode(*installer, InstallMode::Install);
    QSignalSpy processed(installer.get(),
                         SIGNAL(InstallationLocationProcessed(SetLocationStatus, QString, QString, QString,
                                                              MetaVariables::MetaVariablesManager*)));
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    {
        Testing::WorkerHold hold(Checker());
        installer->SetInstallationLocation(home + "/elsewhere");
        ASSERT_TRUE(InstallerInternals::WorkerRequestPending(*installer));
        const qsizetype mark = Mark();
        installer->CheckPrerequisitesAfterComponentSelection();
        EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{"Skip CheckPrerequisitesAfterComponentSelection"});
        QCoreApplication::processEvents();
        EXPECT_TRUE(checked.isEmpty());
    }
    ASSERT_TRUE(checked.wait());
    Settle();
    EXPECT_EQ(processed.size(), 1);
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::afterComponentSelection);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

// The checks before installing answer for the folders of one location: a
// new location after such a check makes the facade check again, with the
// new folder's bytes. Folders the facade made for a location it gave up go
// when they are empty; a folder the user made stays; the facade's end takes
// the last one away when no run has started.
TEST_F(PrerequisiteChecksTest, ANewLocationIsCheckedAgainAndTheEmptyFoldersMadeForOldOnesGo)
{
    InstallerInternals::SetInstallMode(*installer, InstallMode::Install);
    QSignalSpy processed(installer.get(),
                         SIGNAL(InstallationLocationProcessed(SetLocationStatus, QString, QString, QString,
                                                              MetaVariables::MetaVariablesManager*)));
    QSignalSpy request(installer.get(), &IInstaller::PreRequisitesCheckBeforeInstall);
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    const auto moveTo = [&](const QString& folder) {
        processed.clear();
        installer->SetInstallationLocation(folder);
        ASSERT_TRUE(processed.wait());
        ASSERT_EQ(processed.first().at(0).value<SetLocationStatus>(), SetLocationStatus::Changed);
        Settle();
    };

    moveTo(home + "/first/made");
    EXPECT_TRUE(QFileInfo(home + "/first/made").isDir());
    EXPECT_TRUE(request.isEmpty()) << "no check before installing has answered yet";

    installer->CheckPrerequisitesBeforeInstall();
    ASSERT_TRUE(checked.wait());
    Settle();
    ASSERT_EQ(request.size(), 1);
    const auto firstSizes = request[0][3].value<QHash<QString, int64_t>>();
    EXPECT_TRUE(firstSizes.contains(home + "/first/made"));

    const QString mine = home + "/mine";
    ASSERT_TRUE(QDir().mkpath(mine));
    const struct {
        QString folder;
        QStringList gone;
        QStringList kept;
    } steps[] = {
        {home + "/second", {home + "/first"}, {}},
        {mine, {home + "/second"}, {}},
        {home + "/third", {}, {mine}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.folder.toStdString());
        request.clear();
        checked.clear();
        moveTo(step.folder);
        if (checked.isEmpty()) {
            ASSERT_TRUE(checked.wait());
        }
        Settle();
        ASSERT_EQ(request.size(), 1) << "checked again without being asked";
        const auto sizes = request[0][3].value<QHash<QString, int64_t>>();
        EXPECT_GT(sizes.value(step.folder), 0) << sizes.keys().join(", ").toStdString();
        EXPECT_EQ(checked[0][0].value<PreRequisiteSequence>(), PreRequisiteSequence::beforeInstall);
        for (const QString& gone : step.gone) {
            EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
        }
        for (const QString& kept : step.kept) {
            EXPECT_TRUE(QFileInfo(kept).isDir()) << kept.toStdString();
        }
    }

    // Something written into the location keeps it; the empty one goes with
    // the facade when no run has started.
    installer.reset();
    EXPECT_FALSE(QFileInfo::exists(home + "/third"));
    EXPECT_TRUE(QFileInfo(mine).isDir());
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
