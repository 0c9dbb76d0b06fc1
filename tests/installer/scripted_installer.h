#pragma once

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "datamodel/display/display.h"
#include "installclient/package/self_remover.h"
#include "installer/install_executor.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_result.h"
#include "tests/support/fake_installer.h"
#include "tests/support/log_test_support.h"

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace ZolvaInstaller::Testing {

// The recorded calls ("Name argument ...") of the facade operation `name`.
inline QStringList CallsNamed(const QStringList& calls, const QString& name)
{
    QStringList found;
    for (const QString& call : calls) {
        if (call == name || call.startsWith(name + " ")) {
            found << call;
        }
    }
    return found;
}

// A facade for the silent run whose answers a test scripts and whose calls
// it reads back. Requests that the real facade answers later (graph loading,
// prerequisite checks, the installation, statistics) are answered through
// the event loop, as queued signals are.
class ScriptedInstaller : public FakeInstaller {
public:
    using ExecutionStatus = InstallClient::ExecutionStatus;
    using SetLocationStatus = InstallClient::SetLocationStatus;
    using Result = PreRequisiteManager::PreRequisiteResult;

    // How StartInstallation goes on.
    enum class Installation { Ends, LosesConnection, FailsDownload };

    // --- The script.
    Core::ReturnCode configuration = Core::ReturnCode::Success;
    bool packageLoads = true;
    int activeProductAnswer = 0;
    bool graphLoads = true;
    // What starting a downloaded update answers.
    ExecutionStatus updateLaunch = ExecutionStatus::Success;
    // The ids the graph knows; the selection calls report the others.
    QStringList knownComponents{"a", "b", "c"};
    QList<Result> criticalForProduct;
    QList<Result> critical;
    QList<Result> warnings;
    SetLocationStatus locationAnswer = SetLocationStatus::Changed;
    // The product that locks the installation folder, passed with the answer
    // when set.
    QString lockingProduct;
    Installation installation = Installation::Ends;
    ExecutionStatus installationStatus = ExecutionStatus::Success;
    // The status the facade reports when a rollback it was asked for ends.
    ExecutionStatus rollbackStatus = ExecutionStatus::Success;
    QString installationLocation = "/opt/zolva/suite";
    // The download cache in force, and whether it may be changed.
    QString downloadCache = "/var/cache/zolva/downloads";
    bool downloadCacheLocked = false;
    // The answer of the update check, and the products it found an update for.
    ExecutionStatus updateCheckStatus = ExecutionStatus::Success;
    QMap<InstallClient::Index, DataModel::Display> updates;
    // Whether the end of statistics sending is reported (after the end of
    // the installation and after SendStatistics).
    bool reportsStatistics = true;
    // Reports it within the call instead of from the event loop.
    bool reportsStatisticsAtOnce = false;

    // --- What happened, in order: "Name argument ...".
    QStringList calls;
    // The instance the facade was made for, once it was.
    std::optional<QString> instance;

    using FakeInstaller::SetActiveProduct;

    Core::ReturnCode LoadConfigurationManifests(bool perMachine) override
    {
        Record("LoadConfigurationManifests", perMachine ? "per-machine" : "per-user");
        return configuration;
    }
    void LoadPackage(const QString& path) override
    {
        Record("LoadPackage", path);
        if (!packageLoads) {
            throw Core::IO::IOException("no package manifest in " + path);
        }
    }
    void CreateInstanceObject(const QString& instanceId) override { instance = instanceId; }
    void LoadInstallerCache() override { Record("LoadInstallerCache"); }
    QString GetDownloadCacheLocation() const override { return downloadCache; }
    bool SetDownloadCacheLocation(const QString& path) override
    {
        Record("SetDownloadCacheLocation", path);
        return !downloadCacheLocked;
    }
    int SetActiveProduct(const QString& id, const QString& version, const QString& language,
                         Core::InstallMode mode) override
    {
        Record("SetActiveProduct", id, version, language, QString::number(static_cast<int>(mode)));
        SetMode(mode);
        return activeProductAnswer;
    }
    void LoadProductUnifiedPackages() override
    {
        Record("LoadProductUnifiedPackages");
        Later([this] { emit LoadProductUnifiedPackagesComplete(graphLoads); });
    }
    QList<Result> GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType type) const override
    {
        return type == DataModel::PreRequisiteType::critical ? criticalForProduct : QList<Result>();
    }
    const QList<Result>& GetCriticalPrerequisites() const override { return critical; }
    const QList<Result>& GetWarningPrerequisites() const override { return warnings; }
    void SelectAllComponents(bool syncMode) override { Record("SelectAllComponents", syncMode ? "sync" : "async"); }
    bool SelectComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) override
    {
        Record("SelectComponentsByList", ids.join(':'));
        return Known(ids, notSelected);
    }
    bool AddComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) override
    {
        Record("AddComponentsByList", ids.join(':'));
        return Known(ids, notSelected);
    }
    void SetInstallationLocation(const QString& path) override
    {
        Record("SetInstallationLocation", path);
        Later([this, path] {
            if (!lockingProduct.isEmpty()) {
                lockVariables.SetVariable(Core::productLockDirectoryVariableName, lockingProduct);
            }
            emit InstallationLocationProcessed(locationAnswer, installationLocation, path, "no '*' please",
                                               lockingProduct.isEmpty() ? nullptr : &lockVariables);
        });
    }
    QString GetActiveProductInstallationLocation() const override { return installationLocation; }
    void SetDownloadLocation(const QString& path) override { Record("SetDownloadLocation", path); }
    void CheckPrerequisitesAfterComponentSelection() override
    {
        Record("CheckPrerequisitesAfterComponentSelection");
        Later([this] { emit PrerequisitesChecked(DataModel::PreRequisiteSequence::afterComponentSelection); });
    }
    void CheckPrerequisitesBeforeInstall() override
    {
        Record("CheckPrerequisitesBeforeInstall");
        Later([this] { emit PrerequisitesChecked(DataModel::PreRequisiteSequence::beforeInstall); });
    }
    void StartInstallation() override
    {
        Record("StartInstallation");
        switch (installation) {
        case Installation::Ends:
            Later([this] { EndInstallation(installationStatus); });
            break;
        case Installation::LosesConnection:
            Later([this] { emit connectionFailed(); });
            break;
        case Installation::FailsDownload:
            Later([this] { emit PayloadDownloadFailed("http://127.0.0.1:1/payload.bin: 404"); });
            break;
        }
    }
    void StartRollback() override
    {
        Record("StartRollback");
        Later([this] { EndInstallation(rollbackStatus); });
    }
    void SendStatistics(ExecutionStatus status) override
    {
        Record("SendStatistics", QString::number(static_cast<int>(status)));
        ReportStatistics();
    }
    void SetVisualStudioVersionSelected(const Core::Version& version, bool selected) override
    {
        Record("SetVisualStudioVersionSelected", version.ToString(), selected ? "1" : "0");
    }
    void SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected) override
    {
        Record("SetVisualStudioBuildToolsVersionSelected", version.ToString(), selected ? "1" : "0");
    }
    void SetEclipseSource(const DataModel::EclipseSource& source) override
    {
        Record("SetEclipseSource", QString::number(static_cast<int>(source)));
    }
    bool SetEclipsePath(const QString& path) override
    {
        Record("SetEclipsePath", path);
        return true;
    }
    bool SetXCodePath(const QString& path) override
    {
        Record("SetXCodePath", path);
        return true;
    }
    void SetXCodeSource(const DataModel::XCodeSource& source) override
    {
        Record("SetXCodeSource", QString::number(static_cast<int>(source)));
    }
    void SetYopaConsentStatus(const YopaConsentStatus& status) override
    {
        Record("SetYopaConsentStatus", QString::number(static_cast<int>(status)));
    }
    void StartProductUpdateCheck() override
    {
        Record("StartProductUpdateCheck");
        Later([this] { emit CheckOfProductUpdateFinished(updateCheckStatus, updates); });
    }
    // The download of an update ends as an installation does.
    void StartProductUpdateDownload(const InstallClient::Index& index) override
    {
        Record("StartProductUpdateDownload", std::get<0>(index));
        Later([this] { EndInstallation(installationStatus); });
    }
    ExecutionStatus InstallProductUpdate(QStringList arguments, bool syncMode) override
    {
        Record("InstallProductUpdate", arguments.join(' '), syncMode ? "sync" : "async");
        return updateLaunch;
    }
    SelfRemover GetSelfRemover() override
    {
        Record("GetSelfRemover");
        throw Core::InvalidOperationException("<Installer>: GetSelfRemover is not available yet.");
    }

protected:
    template <class... Texts> void Record(const QString& name, const Texts&... texts)
    {
        QStringList parts{name};
        (parts.append(texts), ...);
        calls << parts.join(' ');
    }
    void Later(std::function<void()> answer) { QTimer::singleShot(0, this, std::move(answer)); }
    void EndInstallation(ExecutionStatus status)
    {
        Record("emit installationCompleted", QString::number(static_cast<int>(status)));
        emit installationCompleted(status);
        ReportStatistics();
    }

private:
    MetaVariables::MetaVariablesManager lockVariables;

    // Every sending starts; its end is reported as set above.
    void ReportStatistics()
    {
        emit StatisticsSendingStarted();
        if (reportsStatistics && reportsStatisticsAtOnce) {
            emit StatisticsSendingFinished();
        } else if (reportsStatistics) {
            Later([this] { emit StatisticsSendingFinished(); });
        }
    }
    bool Known(const QList<QString>& ids, QList<QString>& notSelected) const
    {
        for (const QString& id : ids) {
            if (!knownComponents.contains(id)) {
                notSelected << id;
            }
        }
        return notSelected.isEmpty();
    }
};

// A test of an executor over a scripted facade of type `Facade`: every
// facade the executor makes is set up by `script` and kept as `current`.
template <class Facade> class ScriptedFacadeTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        InstallClient::InstallExecutor::SetInstallerFactory([this](const QString&) {
            auto facade = std::make_unique<Facade>();
            current = facade.get();
            script(*facade);
            return facade;
        });
    }
    void TearDown() override
    {
        InstallClient::InstallExecutor::SetInstallerFactory(nullptr);
        MainLogTest::TearDown();
    }

    std::function<void(Facade&)> script = [](Facade&) {};
    Facade* current = nullptr;
};

} // namespace ZolvaInstaller::Testing
