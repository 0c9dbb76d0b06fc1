// Whole runs through the facade on a signed test package with the real back
// end: the installer manifest names the back end's folder, HOME is the
// package's own, the test root is trusted and every payload comes from the
// HTTP test server on 127.0.0.1. The facade is driven as the silent
// installer drives it, from the configuration to the reactions that follow
// the end of a run.
#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "installclient/facade/installer.h"
#include "installclient/package/self_remover.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_result.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/environment_guard.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/recorded_state.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::Testing {
namespace {

using Core::InstallMode;
using InstallClient::ExecutionStatus;
using InstallClient::IInstaller;
using InstallClient::Installer;

const QString productId = "zolva.studio";
const QString productVersion = "2024.1";
const QString productLanguage = "en-us";
const QString productObjectId = "zolva.studio,v=2024.1,l=en-us";
const QString coreId = "zolva.studio.core";
const QString docsId = "zolva.studio.docs";
const QString bootstrapperProgram = "bootstrapper.app/Contents/MacOS/bootstrapper";

// Generous guards against a run that never ends; the runs end in seconds.
constexpr int runTimeoutMs = 240000;

TestUnifiedPackage InStudioFolder(TestUnifiedPackage package)
{
    package.installDirId = "zolva.studio.dir";
    package.installDirPerMachine = QString("[%1]/apps/zolva-studio").arg(Core::userHomeVariableName);
    package.installDirPerUser = package.installDirPerMachine;
    return package;
}

TestUnifiedPackage ZipComponent(const QString& id, const QString& archive, const QList<TestFile>& files)
{
    TestUnifiedPackage component;
    component.id = id;
    component.type = "zip";
    component.payloads = {TestPayload::Zip(archive, files)};
    return InStudioFolder(component);
}

// A product with two zip components in one installation folder; their
// payloads are listed under `payloadUrl`.
TestPackageDescription Studio(const QString& payloadUrl)
{
    TestPackageDescription description;
    description.id = "zolva.studio.package";
    description.version = productVersion;
    description.productLineId = productId;
    description.payloadUrl = payloadUrl;
    TestUnifiedPackage product;
    product.id = productId;
    product.version = productVersion;
    product.type = "product";
    product.language = productLanguage;
    product.display = TestDisplay{"Zolva Studio", productVersion, {}};
    for (const QString& id : {coreId, docsId}) {
        TestDependency dependency;
        dependency.id = id;
        product.dependencies.append(dependency);
    }
    description.packages = {
        InStudioFolder(product),
        ZipComponent(coreId, "core.zip",
                     {{"bin/studio", "#!/bin/sh\necho studio\n", true}, {"share/core.txt", "core\n", false}}),
        ZipComponent(docsId, "docs.zip", {{"docs/guide.txt", "guide\n", false}}),
    };
    TestContentManifest top;
    top.packages = {productId, coreId, docsId};
    description.contentManifests = {top};
    description.state = TestStateManifest{};
    description.downloadConfig = TestDownloadConfig{productId, productVersion, {}};
    description.installer = TestInstaller{};
    // What a download-only run puts beside the packages to install them with.
    TestBootstrapper bootstrapper;
    bootstrapper.url = payloadUrl + "/bootstrapper.zip";
    bootstrapper.files = {{bootstrapperProgram, "#!/bin/sh\nexit 0\n", true}};
    description.bootstrapper = bootstrapper;
    return description;
}

// What a facade reported of its runs.
struct RunSpies {
    explicit RunSpies(Installer& installer)
        : completed(&installer, &IInstaller::installationCompleted),
          unavailable(&installer, &IInstaller::rollbackUnavailable)
    {
    }
    QSignalSpy completed;
    QSignalSpy unavailable;
};

class InstallerEndToEndTest : public LogLinesTest {
protected:
    // The package `describe` gives for the payloads' address.
    explicit InstallerEndToEndTest(TestPackageDescription (*describe)(const QString& payloadUrl) = Studio)
        : package(describe(server.Url("/pkg")))
    {
        // This process and the back-end runs it starts share the package's
        // environment: its HOME and runtime folder, the test root trusted.
        const QProcessEnvironment wanted = package.Environment();
        for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
            if (!wanted.contains(name)) {
                environment.Unset(name.toUtf8());
            }
        }
        for (const QString& name : wanted.keys()) {
            environment.Set(name.toUtf8(), wanted.value(name).toUtf8());
        }
        environment.Unset("SUDO_USER").Unset("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
        // The payloads exist only on the test server.
        server.Serve("/pkg/bootstrapper.zip", ReadFile(package.BootstrapperArchivePath()));
        for (const TestUnifiedPackage& unified : package.Description().packages) {
            for (const TestPayload& payload : unified.payloads) {
                const QString path = package.PayloadPath(unified.id, payload.fileName);
                server.Serve(PayloadRoute(unified.id, payload.fileName), ReadFile(path));
                QFile::remove(path);
            }
        }
    }

    void SetUp() override
    {
        LogLinesTest::SetUp();
        Core::Log::SetDebugLogLevel(true);
        // The user logs the facade opens go to the test's folder, not to the
        // working folder of the test process; the main log moves there too.
        ASSERT_TRUE(Core::Log::UpdateLocation(Core::LogNamingPolicyFixedFolder(package.Root() + "/logs")));
        logPath = Core::Log::GetLogFilePath(false);
        TrustTestRoot();
        Core::Log::ClearUserInterfaceErrors();
    }
    void TearDown() override
    {
        Core::Log::ClearUserInterfaceErrors();
        LogLinesTest::TearDown();
    }

    QByteArray PayloadRoute(const QString& id, const QString& fileName) const
    {
        return ("/pkg/" + package.PayloadUrlPath(id, fileName)).toUtf8();
    }

    // A facade configured as the installer configures it, its user log
    // following the active product and the log reaction connected first.
    std::unique_ptr<Installer> MakeInstaller() const
    {
        auto installer = std::make_unique<Installer>(package.InstallerManifestPath());
        QObject::connect(installer.get(), &IInstaller::installationCompleted, installer.get(),
                         &IInstaller::CopyRemoveUserLogFiles);
        QObject::connect(installer.get(), &IInstaller::currentProductChanged, installer.get(),
                         &IInstaller::OpenUserLogFile);
        installer->CreateInstanceObject(QString());
        installer->SetLogDir(QFileInfo(logPath).absolutePath());
        EXPECT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
        // The sandbox installer folder stands for the running installer's.
        installer->GetMetaVariables()->SetVariable(Core::installerLocationVariableName, package.InstallerFolder());
        return installer;
    }

    // Makes the product active in `mode` and builds its graph; in install
    // and download modes with the test package loaded first (unless
    // `loadPackage` is false), otherwise from the installer cache.
    void Activate(Installer& installer, InstallMode mode, bool loadPackage = true) const
    {
        if (loadPackage && (mode == InstallMode::Install || mode == InstallMode::Download)) {
            installer.LoadPackage(package.PackageFolder());
        }
        installer.LoadInstallerCache();
        ASSERT_EQ(installer.SetActiveProduct(productId, productVersion, productLanguage, mode), 0);
        QSignalSpy loaded(&installer, &IInstaller::LoadProductUnifiedPackagesComplete);
        installer.LoadProductUnifiedPackages();
        ASSERT_TRUE(loaded.wait(runTimeoutMs));
        ASSERT_TRUE(loaded.first().at(0).toBool());
    }

    // Selects everything and runs the checks before the installation.
    static void SelectAndCheck(Installer& installer)
    {
        installer.SelectAllComponents(true);
        QSignalSpy checked(&installer, &IInstaller::PrerequisitesChecked);
        installer.CheckPrerequisitesBeforeInstall();
        ASSERT_TRUE(checked.wait(runTimeoutMs));
        EXPECT_EQ(checked.first().at(0).value<DataModel::PreRequisiteSequence>(),
                  DataModel::PreRequisiteSequence::beforeInstall);
        QStringList critical;
        for (const PreRequisiteManager::PreRequisiteResult& result : installer.GetCriticalPrerequisites()) {
            critical.append(result.GetTitle() + ": " + result.GetDescription());
        }
        EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
    }

    // Installs everything as the silent installer does, the product taken
    // from the test package; returns the log mark from right before the
    // run's start.
    qsizetype InstallEverything(Installer& installer, RunSpies& spies) const
    {
        Activate(installer, InstallMode::Install);
        SelectAndCheck(installer);
        const qsizetype mark = Mark();
        installer.StartInstallation();
        EXPECT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();
        return mark;
    }

    // Waits for the end of the run and for the reactions queued behind it.
    static ExecutionStatus AwaitEnd(RunSpies& spies)
    {
        if (spies.completed.isEmpty() && !spies.completed.wait(runTimeoutMs)) {
            ADD_FAILURE() << "no installationCompleted";
            return ExecutionStatus::Unknown;
        }
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(spies.completed.size(), 1);
        return spies.completed.first().at(0).value<ExecutionStatus>();
    }

    QString InstallDir() const { return package.Home() + "/apps/zolva-studio"; }
    QString Database() const { return RunDatabaseFile(package); }
    QStringList Components() const { return SqliteRows(Database(), "SELECT id FROM component ORDER BY id"); }
    QString UserLogName(const QString& mode) const { return QString("%1.%2.log").arg(mode, productObjectId); }

    HttpTestServer server;
    TestPackage package;
    EnvironmentGuard environment;
};

TEST_F(InstallerEndToEndTest, AnInstallThenItsRemovalLeaveTheFilesRowsAndLogsTheyShould)
{
    const QStringList payloadFiles{"bin/studio", "share/core.txt", "docs/guide.txt"};
    const QString cache = package.Home() + (IsRoot() ? "/machine" : "/user") + "/installer/cache/zolva.installer";
    {
        const auto installer = MakeInstaller();
        RunSpies spies(*installer);
        const qsizetype mark = InstallEverything(*installer, spies);
        ASSERT_FALSE(HasFailure());

        for (const QString& file : payloadFiles) {
            EXPECT_TRUE(QFileInfo(InstallDir() + "/" + file).isFile()) << file.toStdString();
        }
        EXPECT_TRUE(QFileInfo(InstallDir() + "/bin/studio").isExecutable());
        EXPECT_EQ(Components(), (QStringList{productId, coreId, docsId}));
        EXPECT_EQ(SqliteRows(Database(), "SELECT id, version, installer_id FROM package"),
                  QStringList{"zolva.studio.package|2024.1|zolva.installer"});

        // The package's copy in the installer cache, its state naming the
        // user log's copy, which lies in the installation's logs folder.
        const QString cachedPackage = cache + "/zolva.studio.package,v=2024.1";
        EXPECT_TRUE(QFileInfo(cachedPackage + "/" + Core::packageManifestFileName).isFile());
        const QJsonObject state =
            QJsonDocument::fromJson(ReadFile(cachedPackage + "/" + Core::stateManifestFileName)).object();
        const QString logCopy = InstallDir() + "/logs/" + UserLogName("install");
        EXPECT_EQ(state.value("settings").toObject().value("userLogFilePath").toString(), logCopy);
        EXPECT_TRUE(QFileInfo(logCopy).isFile());
        EXPECT_TRUE(ReadFile(logCopy).contains("Product installation directory is"));
        EXPECT_EQ(ReadFile(package.Home() + "/zolva/yopa").trimmed(), "0");

        const QStringList lines = LinesSince(mark);
        const QList<QString> reactions{"User log file is copied to '" + logCopy + "'.",
                                       "SendStatistics: Anonymous statistics was not sent: no consent",
                                       "homeDir = '" + package.Home() + "'",
                                       "Saving Yopa consent status 'No' to file '" + package.Home() + "/zolva/yopa'"};
        qsizetype previous = -1;
        for (const QString& reaction : reactions) {
            const qsizetype at = lines.indexOf(QRegularExpression("^[A-Z]+ " + QRegularExpression::escape(reaction) + "$"));
            EXPECT_GT(at, previous) << reaction.toStdString() << "\n" << lines.join('\n').toStdString();
            previous = at;
        }
        EXPECT_EQ(spies.unavailable.size(), 0);

        // The installer's package still refers to it: nothing of it or of the
        // back end may go.
        EXPECT_TRUE(installer->GetSelfRemover().GetLocationsToRemove().isEmpty());
    }

    const auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Remove);
    RunSpies spies(*installer);
    const qsizetype mark = Mark();
    installer->StartInstallation();
    ASSERT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();

    for (const QString& file : payloadFiles) {
        EXPECT_FALSE(QFileInfo::exists(InstallDir() + "/" + file)) << file.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(InstallDir() + "/logs")) << "the copies and the folder they left empty";
    EXPECT_TRUE(Components().isEmpty()) << Components().join('\n').toStdString();
    for (const char* table : {"component_owner", "install_dir", "package"}) {
        EXPECT_TRUE(SqliteRows(Database(), QString("SELECT * FROM %1").arg(table)).isEmpty()) << table;
    }

    // Nothing refers to the installer or the back end any more: both go,
    // with the installer's cache and the database file.
    const QMap<QString, QString> locations = installer->GetSelfRemover().GetLocationsToRemove();
    EXPECT_EQ(locations.value("installerLocation"), package.InstallerFolder());
    EXPECT_EQ(locations.value("installerCacheLocation"), cache);
    EXPECT_EQ(locations.value("stowkeeperLocation"), package.StowkeeperFolder());
    EXPECT_EQ(locations.value("stowkeeperDataBaseLocation"), Database());
}

// The window offers an installed product with its actions; choosing one
// makes it active. An install killed after its registration and before its
// end left no state manifest: it is there, as that end would have written
// it, once the window has made the product active, before any run.
TEST_F(InstallerEndToEndTest, AProductTheWindowOffersAfterAnInstallCutShortBeforeItsStateGetsItRecorded)
{
    const QString state = package.Home() + (IsRoot() ? "/machine" : "/user") +
                          "/installer/cache/zolva.installer/zolva.studio.package,v=2024.1/" +
                          Core::stateManifestFileName;
    QString recorded;
    {
        const auto installer = MakeInstaller();
        RunSpies spies(*installer);
        InstallEverything(*installer, spies);
        ASSERT_FALSE(HasFailure());
        recorded = RecordedStateOf(state);
        ASSERT_EQ(recorded.count("\"installState\":\"Installed\""), 3) << recorded.toStdString();
    }
    ASSERT_TRUE(QFile::remove(state));

    for (const InstallMode mode : {InstallMode::Modify, InstallMode::Repair, InstallMode::Remove}) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(!QFileInfo::exists(state) || QFile::remove(state));
        const auto installer = MakeInstaller();
        installer->LoadInstallerCache();
        const QList<std::shared_ptr<InstallClient::ProductUIModel>> offered = installer->GetInstalledProducts();
        ASSERT_EQ(offered.size(), 1);
        installer->SetActiveProductFromModel(offered.first().get(), mode);
        EXPECT_TRUE(installer->IsActiveProductSet());
        EXPECT_EQ(RecordedStateOf(state), recorded);
    }

    // A cache folder whose copy of the package is gone gets no state
    // manifest: beside nothing it would make every later load fail.
    ASSERT_TRUE(QFile::remove(state));
    const QString cachedPackage = QFileInfo(state).absolutePath() + "/" + Core::packageManifestFileName;
    ASSERT_TRUE(QFile::remove(cachedPackage));
    const auto installer = MakeInstaller();
    installer->LoadInstallerCache();
    for (const auto& offered : installer->GetInstalledProducts()) {
        installer->SetActiveProductFromModel(offered.get(), InstallMode::Modify);
    }
    EXPECT_FALSE(QFileInfo::exists(state));
}

TEST_F(InstallerEndToEndTest, ARollbackDuringAHeldDownloadUndoesWhatWasInstalled)
{
    // The second archive's answer stops after its headers until released.
    server.AddFault(PayloadRoute(docsId, "docs.zip"), HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    const auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Install);
    SelectAndCheck(*installer);
    const TreeSnapshot before = SnapshotTree(package.Home() + "/apps");
    RunSpies spies(*installer);
    QStringList order;
    QObject::connect(installer.get(), &IInstaller::rollbackUnavailable, [&] { order.append("rollbackUnavailable"); });
    QObject::connect(installer.get(), &IInstaller::installationCompleted,
                     [&](ExecutionStatus status) { order.append(InstallClient::ExecutionStatusName(status)); });

    installer->StartInstallation();
    // The first component is unpacked while the second one's download is held.
    ASSERT_TRUE(WaitUntil(
        [&] { return server.StalledCount() > 0 && QFileInfo::exists(InstallDir() + "/share/core.txt"); },
        runTimeoutMs));
    installer->StartRollback();
    const ExecutionStatus status = AwaitEnd(spies);
    server.ReleaseStalls();

    EXPECT_EQ(status, ExecutionStatus::Cancel);
    ASSERT_EQ(order.size(), 2) << order.join(", ").toStdString();
    EXPECT_EQ(order.first(), "rollbackUnavailable");
    EXPECT_EQ(SnapshotTree(package.Home() + "/apps"), before);
    EXPECT_FALSE(QFileInfo::exists(InstallDir() + "/bin/studio"));
    EXPECT_TRUE(Components().isEmpty()) << Components().join('\n').toStdString();
}

const QString samplesId = "zolva.studio.samples";

// The studio with two optional components: its documentation and samples.
TestPackageDescription StudioWithChoices(const QString& payloadUrl)
{
    TestPackageDescription description = Studio(payloadUrl);
    description.packages.append(ZipComponent(samplesId, "samples.zip", {{"samples/hello.c", "int main() {}\n", false}}));
    TestUnifiedPackage& product = description.packages.first();
    product.dependencies.last().type = "optional"; // the documentation
    TestDependency samples;
    samples.id = samplesId;
    samples.type = "optional";
    product.dependencies.append(samples);
    description.contentManifests.first().packages.append(samplesId);
    return description;
}

class InstallerModifyTest : public InstallerEndToEndTest {
protected:
    InstallerModifyTest() : InstallerEndToEndTest(StudioWithChoices) {}

    // Selects exactly these components and runs the checks.
    static void Choose(Installer& installer, const QList<QString>& ids)
    {
        QList<QString> notSelected;
        ASSERT_TRUE(installer.SelectComponentsByList(ids, notSelected)) << notSelected.join(' ').toStdString();
        QSignalSpy checked(&installer, &IInstaller::PrerequisitesChecked);
        installer.CheckPrerequisitesBeforeInstall();
        ASSERT_TRUE(checked.wait(runTimeoutMs));
        EXPECT_TRUE(installer.GetCriticalPrerequisites().isEmpty());
    }
};

// A modify that drops the documentation and adds the samples, whose
// download fails. The facade reports the file, and the front end rolls the
// run back as the silent installer does; nothing installed is lost: the
// documentation keeps its files and rows, nothing of the samples is there.
TEST_F(InstallerModifyTest, AModifyWhoseAddedDownloadFailsKeepsWhatItWouldHaveRemoved)
{
    {
        const auto installer = MakeInstaller();
        RunSpies spies(*installer);
        Activate(*installer, InstallMode::Install);
        Choose(*installer, {coreId, docsId});
        const qsizetype mark = Mark();
        installer->StartInstallation();
        ASSERT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();
        ASSERT_EQ(Components(), (QStringList{productId, coreId, docsId}));
    }
    const TreeSnapshot installed = SnapshotTree(InstallDir());
    const QStringList rows = SqliteRows(Database(), "SELECT * FROM component ORDER BY id");
    ASSERT_TRUE(QFileInfo(InstallDir() + "/docs/guide.txt").isFile());
    HttpFault missing = HttpFault::Make(HttpFault::Kind::Status);
    missing.status = 404;
    server.AddFault(PayloadRoute(samplesId, "samples.zip"), missing);

    const auto installer = MakeInstaller();
    RunSpies spies(*installer);
    Activate(*installer, InstallMode::Modify);
    Choose(*installer, {coreId, samplesId});
    QStringList failedDownloads;
    QObject::connect(installer.get(), &IInstaller::PayloadDownloadFailed, installer.get(), [&](const QString& url) {
        failedDownloads.append(url);
        installer->StartRollback();
    });
    const qsizetype mark = Mark();
    installer->StartInstallation();
    const ExecutionStatus status = AwaitEnd(spies);

    EXPECT_EQ(status, ExecutionStatus::Rollback) << LevelSince(mark, "ERROR").join('\n').toStdString();
    ASSERT_EQ(failedDownloads.size(), 1);
    EXPECT_TRUE(failedDownloads.first().endsWith("/samples.zip")) << failedDownloads.first().toStdString();
    EXPECT_FALSE(LevelSince(mark, "ERROR").filter("samples.zip").isEmpty());
    EXPECT_EQ(Components(), (QStringList{productId, coreId, docsId}));
    EXPECT_EQ(SqliteRows(Database(), "SELECT * FROM component ORDER BY id"), rows);
    EXPECT_FALSE(QFileInfo::exists(InstallDir() + "/samples"));
    // The installation folder as it was, the logs the runs keep aside.
    TreeSnapshot after = SnapshotTree(InstallDir());
    TreeSnapshot before = installed;
    for (TreeSnapshot* tree : {&after, &before}) {
        for (auto entry = tree->begin(); entry != tree->end();) {
            entry = entry.key().startsWith("logs") ? tree->erase(entry) : std::next(entry);
        }
    }
    EXPECT_EQ(after, before);
}

TEST_F(InstallerEndToEndTest, WhatWouldPullTheRunFromUnderItIsRefusedUntilItHasEnded)
{
    server.AddFault(PayloadRoute(docsId, "docs.zip"), HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    const auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Install);
    SelectAndCheck(*installer);
    RunSpies spies(*installer);
    QSignalSpy modeChanges(installer.get(), &IInstaller::installModeChanged);
    QSignalSpy productChanges(installer.get(), &IInstaller::currentProductChanged);
    QSignalSpy reloads(installer.get(), &IInstaller::installedProductsChanged);

    installer->StartInstallation();
    ASSERT_TRUE(WaitUntil([&] { return server.StalledCount() > 0; }, runTimeoutMs));
    const qsizetype mark = Mark();
    installer->Reload();
    installer->SetInstallerMode(InstallMode::None);
    installer->SetInstallerMode(InstallMode::Remove);
    EXPECT_EQ(installer->SetActiveProduct(productId, productVersion, productLanguage, InstallMode::Download), 5);
    EXPECT_EQ(installer->SetActiveProduct(productId, productVersion, productLanguage), 5);
    installer->ClearActiveProduct();
    installer->LoadPackage(package.PackageFolder());
    installer->LoadInstallerCache();
    installer->LoadProductUnifiedPackages();
    installer->StartInstallation();
    // Finishing a cut-short run would take the running install's downloads;
    // a new location would make its state manifest name a folder its files
    // are not in; a selection change would change what it installs.
    EXPECT_FALSE(installer->FinishCutShortRun(InstallMode::Install).selfRemovalDue);
    const InstallClient::CutShortFinish removal = installer->FinishCutShortRun(InstallMode::Remove);
    EXPECT_FALSE(removal.selfRemovalDue);
    EXPECT_TRUE(removal.removalsCompleted.isEmpty() && removal.removalsLeft.isEmpty());
    const QString location = installer->GetActiveProductInstallationLocation();
    QSignalSpy locationAnswers(installer.get(), &IInstaller::InstallationLocationProcessed);
    installer->SetInstallationLocation(package.Home() + "/elsewhere");
    ASSERT_EQ(locationAnswers.size(), 1);
    EXPECT_EQ(locationAnswers[0][0].value<InstallClient::SetLocationStatus>(),
              InstallClient::SetLocationStatus::FailedDirectoryLocked);
    EXPECT_EQ(installer->GetActiveProductInstallationLocation(), location);
    const QString cache = installer->GetDownloadCacheLocation();
    EXPECT_FALSE(installer->SetDownloadCacheLocation(package.Home() + "/other-cache"));
    EXPECT_EQ(installer->GetDownloadCacheLocation(), cache);
    installer->SelectAllComponents(false);
    installer->CheckPrerequisitesBeforeInstall();

    EXPECT_EQ(installer->GetInstallMode(), InstallMode::Install);
    EXPECT_TRUE(installer->IsActiveProductSet());
    EXPECT_EQ(modeChanges.size() + productChanges.size() + reloads.size(), 0);
    const QStringList warnings = LevelSince(mark, "WARNING");
    for (const char* refused : {"Reload", "SetInstallerMode", "SetActiveProduct", "LoadPackage", "LoadInstallerCache",
                                "LoadProductUnifiedPackages", "FinishCutShortRun", "SetInstallationLocation",
                                "SetDownloadCacheLocation", "SelectAllComponents", "CheckPrerequisitesBeforeInstall"}) {
        EXPECT_TRUE(warnings.contains(QString("%1 is refused: an installation is running.").arg(refused)))
            << refused << "\n" << warnings.join('\n').toStdString();
    }

    server.ReleaseStalls();
    EXPECT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();
    EXPECT_EQ(spies.completed.size(), 1);
    EXPECT_TRUE(QFileInfo(InstallDir() + "/docs/guide.txt").isFile());
    EXPECT_FALSE(QFileInfo::exists(package.Home() + "/elsewhere"));
    EXPECT_EQ(Components(), (QStringList{productId, coreId, docsId}));
    // The run has ended: the mode can change again.
    installer->SetInstallerMode(InstallMode::None);
    EXPECT_EQ(installer->GetInstallMode(), InstallMode::None);
}

TEST_F(InstallerEndToEndTest, AFacadeDestroyedDuringARunRollsItBackFirst)
{
    server.AddFault(PayloadRoute(docsId, "docs.zip"), HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Install);
    SelectAndCheck(*installer);
    const TreeSnapshot before = SnapshotTree(package.Home() + "/apps");

    installer->StartInstallation();
    ASSERT_TRUE(WaitUntil(
        [&] { return server.StalledCount() > 0 && QFileInfo::exists(InstallDir() + "/share/core.txt"); },
        runTimeoutMs));
    installer.reset();
    server.ReleaseStalls();

    EXPECT_EQ(SnapshotTree(package.Home() + "/apps"), before);
    EXPECT_TRUE(Components().isEmpty()) << Components().join('\n').toStdString();
    for (const char* table : {"component_owner", "install_dir", "package"}) {
        EXPECT_TRUE(SqliteRows(Database(), QString("SELECT * FROM %1").arg(table)).isEmpty()) << table;
    }
}

TEST_F(InstallerEndToEndTest, ARollbackAskedForBeforeARunLeavesThatRunAlone)
{
    const auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Install);
    SelectAndCheck(*installer);
    RunSpies spies(*installer);
    installer->StartRollback();
    EXPECT_EQ(spies.unavailable.size(), 0);

    const qsizetype mark = Mark();
    installer->StartInstallation();
    EXPECT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(InstallDir() + "/docs/guide.txt").isFile());
}

TEST_F(InstallerEndToEndTest, ADownloadOnlyRunReportsItsFolderAndLeavesAnInstallablePackage)
{
    const QString downloads = package.Root() + "/offline";
    const auto installer = MakeInstaller();
    Activate(*installer, InstallMode::Download);
    installer->SelectAllComponents(true);
    installer->SetDownloadLocation(downloads);
    RunSpies spies(*installer);
    QString reportedAtStart = "not asked";
    QObject::connect(installer.get(), &IInstaller::installOperationStarted, installer.get(),
                     [&] {
                         if (reportedAtStart == "not asked") {
                             reportedAtStart = installer->GetActiveProductDownloadLocation();
                         }
                     });

    installer->StartInstallation();
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), QString()) << "nothing reported yet";
    const qsizetype mark = Mark();
    ASSERT_EQ(AwaitEnd(spies), ExecutionStatus::Success) << LevelSince(mark, "ERROR").join('\n').toStdString();

    const QString folder = installer->GetActiveProductDownloadLocation();
    EXPECT_EQ(folder, downloads + "/zolva.studio.package,v=2024.1");
    EXPECT_EQ(reportedAtStart, folder) << "reported before the first operation";
    const QJsonObject config =
        QJsonDocument::fromJson(ReadFile(folder + "/packages/" + Core::downloadConfigurationManifestFileName))
            .object();
    ASSERT_FALSE(config.isEmpty()) << FilesBelow(folder).join('\n').toStdString();
    QStringList named;
    for (const QJsonValue& entry : config.value("packages").toArray()) {
        named.append(entry.toObject().value("id").toString());
    }
    named.sort();
    EXPECT_EQ(named, (QStringList{coreId, docsId})) << QJsonDocument(config).toJson().toStdString();
    EXPECT_EQ(config.value("startupProduct").toObject().value("id").toString(), productId);
    EXPECT_TRUE(QFileInfo(folder + "/" + bootstrapperProgram).isExecutable())
        << FilesBelow(folder).join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(InstallDir())) << "nothing installed";
    EXPECT_TRUE(Components().isEmpty());

    // The result is an offline package: with the server gone it names its
    // product and installs it.
    server.StopListening();
    const auto offline = MakeInstaller();
    offline->LoadPackage(folder + "/packages");
    QString id, version, language;
    offline->GetActiveProductFromDownloadConfig(id, version, language);
    EXPECT_EQ(QStringList({id, version, language}), QStringList({productId, productVersion, productLanguage}));
    Activate(*offline, InstallMode::Install, false);
    SelectAndCheck(*offline);
    RunSpies offlineSpies(*offline);
    offline->StartInstallation();
    EXPECT_EQ(AwaitEnd(offlineSpies), ExecutionStatus::Success);
    EXPECT_TRUE(QFileInfo(InstallDir() + "/docs/guide.txt").isFile());
}

TEST_F(InstallerEndToEndTest, TheInternetCheckOfAConfiguredFacadeAsksTheServer)
{
    const auto installer = MakeInstaller();
    HttpTestServer closed;
    const QString closedUrl = closed.Url("/ping");
    closed.StopListening();
    server.Serve("/ping", "pong");
    struct Case {
        const char* name;
        QString url;
        bool ok;
    };
    for (const Case& check : {Case{"the payload server", server.Url("/ping"), true},
                              Case{"a closed port", closedUrl, false}}) {
        SCOPED_TRACE(check.name);
        QSignalSpy ok(installer.get(), &IInstaller::connectionOk);
        QSignalSpy failed(installer.get(), &IInstaller::connectionFailed);
        installer->CheckInternetConnection(check.url);
        EXPECT_EQ(ok.size(), check.ok ? 1 : 0);
        EXPECT_EQ(failed.size(), check.ok ? 0 : 1);
    }
    QStringList asked;
    for (const HttpRequestRecord& request : server.Requests()) {
        asked.append(QString::fromUtf8(request.target));
    }
    EXPECT_TRUE(asked.contains("/ping")) << asked.join('\n').toStdString();
}

} // namespace
} // namespace ZolvaInstaller::Testing
