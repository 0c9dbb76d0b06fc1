#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/object_index.h"
#include "installclient/facade/cut_short_finish.h"
#include "installclient/enumerations.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <utility>

// The meta-object code needs the full types behind the pointers and values
// its signals carry; users of the interface do not.
Q_MOC_INCLUDE("core/utils/instance_locations.h")
Q_MOC_INCLUDE("datamodel/display/display.h")
Q_MOC_INCLUDE("datamodel/prerequisites/prerequisites.h")
Q_MOC_INCLUDE("installclient/engine/component_graph.h")
Q_MOC_INCLUDE("installclient/engine/unified_objects_pool.h")
Q_MOC_INCLUDE("installclient/installerstate/install_progress.h")
Q_MOC_INCLUDE("installclient/package/package.h")
Q_MOC_INCLUDE("installclient/package/product.h")
Q_MOC_INCLUDE("metavariables/meta_variables_manager.h")

namespace ZolvaInstaller::Core {
class VersionRange;
}
namespace ZolvaInstaller::Core::Utils {
class BaseInstance;
class LocationInstances;
} // namespace ZolvaInstaller::Core::Utils
namespace ZolvaInstaller::DataModel {
class CheckSum;
class Display;
class PreRequisites;
} // namespace ZolvaInstaller::DataModel
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::PreRequisiteManager {
class PreRequisiteResult;
}

namespace ZolvaInstaller::InstallClient {

class ComponentBaseInfo;
class ComponentUIModel;
enum class DisableState : qint32;
class IInstallProgressInfo;
class Package;
class Product;
class ProductUIModel;
class Proxy;
class SelfRemover;
struct ComponentGraph;
template <class T> class UnifiedObjectsPool;

// The pool of the loaded products.
using ProductsPool = UnifiedObjectsPool<Product>;

// The one interface through which the run-mode executors and the user
// interface drive an installer run: configuration, packages and products,
// the active product and install mode, selection and locations,
// prerequisites, IDE integration, product updates, the installation itself,
// statistics and user logs. Every operation is called on the object's own
// thread; requests that a worker answers go out as signals and come back as
// signals. Objects returned by plain pointer stay owned by the installer;
// models returned in smart pointers belong to the caller.
class IInstaller : public QObject {
    Q_OBJECT

public:
    ~IInstaller() override = default;
    IInstaller(const IInstaller&) = delete;
    IInstaller& operator=(const IInstaller&) = delete;

    // Products and configuration.
    virtual std::unique_ptr<ProductUIModel> CreateProductModel(Product* product, bool withComponents) const = 0;
    virtual Core::ReturnCode LoadConfigurationManifests(bool perMachine) = 0;
    virtual void CreateInstanceObject(const QString& instanceId) = 0;
    virtual void LoadInstallerCache() = 0;
    virtual void LoadProductUnifiedPackages() = 0;

    // Product updates.
    virtual void StartProductUpdateCheck() = 0;
    virtual void StopProductUpdateCheck() = 0;
    virtual bool GetProductUpdateCheckInProgress() = 0;
    virtual void StartProductUpdateDownload(const Index& index) = 0;
    virtual ExecutionStatus InstallProductUpdate(QStringList arguments, bool syncMode) = 0;
    virtual void StopProductUpdate() = 0;
    virtual void ResumeProductUpdate() = 0;

    // Sizes, texts and links.
    virtual qint64 GetDownloadTotalSizeEstimationInBytes() const = 0;
    virtual qint64 GetInstallationSizeInBytes() const = 0;
    virtual const QString& GetYopaText() const = 0;
    virtual const QString& GetYopaPlainText() const = 0;
    virtual const QString& GetEULAText() = 0;
    virtual QStringList GetUserInterfaceErrors() const = 0;
    virtual QString GetUserInterfaceErrorsSupportMessage(bool silent) const = 0;
    virtual const QUrl& GetInstallationGuideLink() const = 0;
    virtual const QUrl& GetGeneralDeveloperForumPage() const = 0;
    virtual std::pair<QString, int> GetSplashScreen() const = 0;
    virtual QStringList GetInstallerIcon() const = 0;

    // The active product. SetActiveProduct answers 0 when the product was
    // set, 1 when it is installed already (install mode), 2 when it is not
    // installed (modify, repair, remove, update), 3 when no product has the
    // index, 4 for a mode that is not supported and 5 while a run is active
    // (the mode, the active product and the packages stay as they are until
    // the run has ended). Outside a run and for any mode but a listing, it
    // first writes the state manifest that an install killed after its
    // registration left unwritten, for every product it finds so.
    virtual std::unique_ptr<ProductUIModel> GetActiveProductModel() const = 0;
    virtual void SetActiveProductFromModel(ProductUIModel* model, Core::InstallMode mode) = 0;
    virtual int SetActiveProduct(const QString& id, const QString& version, const QString& language) = 0;
    virtual int SetActiveProduct(const QString& id, const QString& version, const QString& language,
                                 Core::InstallMode mode) = 0;
    virtual void ClearActiveProduct() = 0;
    virtual void GetActiveProductFromDownloadConfig(QString& id, QString& version, QString& language) = 0;

    // Installation location and selection.
    virtual QString GetActiveProductInstallationLocation() const = 0;
    virtual QString GetActiveProductRestrictedSymbols() const = 0;
    virtual QString GetActiveProductDownloadLocation() const = 0;
    virtual void SetInstallationLocation(const QString& path) = 0;
    virtual bool IsInstallationDirectoryLocked() const = 0;
    virtual void SelectComponent(const Index& component, const QList<Index>& parents) = 0;
    virtual void SelectAllComponents(bool syncMode) = 0;
    virtual bool SelectComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) = 0;
    virtual bool AddComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) = 0;
    // The components among `ids` that this machine does not let the run
    // take (an install condition that does not hold, a failed prerequisite,
    // a newer version installed), each with why, in the order of `ids`.
    virtual QList<std::pair<QString, DisableState>> DisabledAmong(const QList<QString>& ids) const = 0;
    virtual void DeselectComponent(const Index& component) = 0;
    virtual void TryToDeselectComponent(const Index& component, const QList<Index>& parentsToIgnore) = 0;

    // Download locations.
    virtual QString GetDownloadLocation() const = 0;
    virtual void SetDownloadLocation(const QString& path) = 0;
    virtual bool IsDownloadCacheLocationLocked() const = 0;
    virtual QString GetDownloadCacheLocation() const = 0;
    virtual void SetDownloadCacheLocation() = 0;
    virtual bool SetDownloadCacheLocation(const QString& path) = 0;

    // Consent, listings and instances.
    virtual YopaConsentStatus GetYopaConsentStatus() const = 0;
    virtual void SetYopaConsentStatus(const YopaConsentStatus& status) = 0;
    virtual QList<ComponentBaseInfo> GetProductsBaseInfo() const = 0;
    virtual QList<QString> GetInstancesIds() const = 0;
    virtual Core::Utils::BaseInstance* GetCurrentInstance() const = 0;
    virtual QList<ComponentBaseInfo> GetComponentsBaseInfo() const = 0;
    virtual QList<ComponentBaseInfo> GetComponentsBaseInfoTree() const = 0;
    virtual QString GetLogFolderPrefix() const = 0;
    virtual bool GetAdminRightsRequired() const = 0;
    virtual Proxy* GetProxy() = 0;
    virtual void SetReplaceUrl(const QString& from, const QString& to) = 0;

    // Prerequisites and run control.
    virtual void CheckPrerequisites(DataModel::PreRequisiteSequence sequence) = 0;
    virtual void CheckPrerequisitesAfterComponentSelection() = 0;
    virtual void CheckPrerequisitesBeforeInstall() = 0;
    virtual void CheckPrerequisitesAfterLoading() = 0;
    virtual void StartRollback() = 0;
    // Ends every download in progress (manifests, signature files,
    // payloads, updates) and every later one as cancelled, for a run that
    // ends before its installation began: nothing is waited for, nor a copy
    // of a payload made while the free disk space is counted.
    virtual void AbandonTransfers() = 0;
    virtual void CheckInternetConnection(const QString& url) = 0;
    virtual bool ReturnInternetConnectionCheckResult(const QString& url, int timeout) = 0;
    virtual Core::InstallMode GetInstallMode() = 0;
    virtual SelfRemover GetSelfRemover() = 0;
    // Called when a command in `mode` is refused because a run of it that
    // was cut short after its work left nothing for it to do (an install of
    // a registered product; a removal of a product no longer registered or
    // no longer known at all): takes the
    // installer's lock as a run does and finishes what the killed run left
    // (an install's consent answer; a removal's download caches, and for a
    // product it had unregistered the back end's caches of the product and
    // the installer's copy of its package). Whatever the mode, first takes
    // the folders that runs which ended left in a download cache others can
    // change and nothing claims. Says what it finished (see CutShortFinish).
    virtual CutShortFinish FinishCutShortRun(Core::InstallMode mode) = 0;
    // The paths that back-end installations killed before their end
    // created (Operations::PathsLeftByKilledInstallations): the next back
    // end removes them before it writes, so a folder holding only these
    // holds nothing of the user's.
    virtual QSet<QString> PathsLeftByKilledInstallations() const = 0;

    // Versions of the installer and the back end.
    virtual Core::Version GetInstallerVersion() = 0;
    virtual QList<DataModel::CheckSum> GetInstallerCheckSums() = 0;
    virtual Core::Version GetStowkeeperVersion() = 0;
    virtual void LogInstallerInfo() = 0;

    // Prerequisite results.
    virtual const QList<PreRequisiteManager::PreRequisiteResult>& GetCriticalPrerequisites() const = 0;
    virtual const QList<PreRequisiteManager::PreRequisiteResult>& GetWarningPrerequisites() const = 0;
    virtual const QList<PreRequisiteManager::PreRequisiteResult>& GetWarningRetryPrerequisites() const = 0;
    virtual QList<PreRequisiteManager::PreRequisiteResult>
    GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType type) const = 0;
    virtual QList<PreRequisiteManager::PreRequisiteResult>
    GetPrerequisitesForSequence(DataModel::PreRequisiteSequence sequence, DataModel::PreRequisiteType type) const = 0;

    // Installed products and components.
    virtual QList<std::shared_ptr<ProductUIModel>> GetInstalledProducts() const = 0;
    virtual QString GetProductLocation(ProductUIModel* model) const = 0;
    virtual bool IsActiveProductSet() const = 0;
    virtual QString GetUserLogFileLocation(const Index& product) const = 0;
    virtual bool IsComponentInstalled(ComponentUIModel* component) const = 0;
    virtual bool IsComponentSelected(ComponentUIModel* component) const = 0;
    virtual bool IsTopLevelVisibleComponent(ComponentUIModel* component,
                                            const QList<DataModel::DependencyType>& types) const = 0;
    virtual bool IsComponentDisabled(ComponentUIModel* component) const = 0;
    virtual QString GetComponentDisabledReasonBrief(ComponentUIModel* component) const = 0;
    virtual QString GetComponentDisabledReasonFull(ComponentUIModel* component) const = 0;
    virtual QMap<Index, std::pair<qint64, qint64>> FetchComponentInclusiveSizes() const = 0;
    virtual QStringList GetUpgradedVersions(const Index& component) const = 0;

    // Run settings and packages.
    virtual void SetConsoleMode(bool consoleMode) = 0;
    virtual void SetIgnoreErrors(bool ignore) = 0;
    virtual void SetInstallerMode(Core::InstallMode mode) = 0;
    virtual void LoadPackage(const QString& path) = 0;
    virtual void Reload() = 0;
    virtual bool SaveEulaAs(const QString& path) const = 0;
    virtual QString GetEulaFilename() const = 0;

    // IDE integration.
    virtual void UpdateIDEIntegrationAfterComponentSelection() = 0;
    virtual QList<DataModel::IDEType> GetAvailableIDETypes() const = 0;
    virtual QString GetIDEName(DataModel::IDEType type) const = 0;
    virtual QString GetVisualStudioName(const QString& version) const = 0;
    virtual QString GetVisualStudioBuildToolsName(const QString& version) const = 0;
    virtual QList<Core::Version> GetCompleteVisualStudioVersions() const = 0;
    virtual QList<Core::Version> GetIncompleteVisualStudioVersions() const = 0;
    virtual QList<Core::Version> GetMissingVisualStudioVersions() const = 0;
    virtual bool IsVisualStudioVersionSelected(const Core::Version& version) const = 0;
    virtual void SetVisualStudioVersionSelected(const Core::Version& version, bool selected) = 0;
    virtual QList<Core::Version> GetCompleteVisualStudioBuildToolsVersions() const = 0;
    virtual bool IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const = 0;
    virtual void SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected) = 0;
    virtual bool IsEclipseIntegrationModifiable() const = 0;
    virtual QList<Core::VersionRange> GetSupportedEclipseVersions() const = 0;
    virtual QString GetEclipsePath(bool userVisible) const = 0;
    virtual bool SetEclipsePath(const QString& path) = 0;
    virtual DataModel::EclipseSource GetEclipseSource() const = 0;
    virtual void SetEclipseSource(const DataModel::EclipseSource& source) = 0;
    virtual bool IsEmbeddedEclipseAvailable() const = 0;
    virtual bool IsCustomEclipseTargetSupported() const = 0;
    virtual bool IsEmbeddedEclipseTargetSupported() const = 0;
    virtual QList<Core::VersionRange> GetSupportedXCodeVersions() const = 0;
    virtual QString GetXCodePath() const = 0;
    virtual bool SetXCodePath(const QString& path) = 0;
    virtual DataModel::XCodeSource GetXCodeSource() const = 0;
    virtual void SetXCodeSource(const DataModel::XCodeSource& source) = 0;

    virtual void CreateUserTechnicalDirectories() = 0;

public slots:
    virtual void SendStatistics(ExecutionStatus status) = 0;
    virtual void OpenUserLogFile() = 0;
    virtual void CopyRemoveUserLogFiles(ExecutionStatus status) = 0;
    virtual void StartInstallation() = 0;
    virtual void ResumeInstallation() = 0;

signals:
    void LoadProductUnifiedPackagesComplete(bool);
    void currentProductChanged();
    void InitializeDirectorySetter(Core::Utils::LocationInstances* locationInstances,
                                   Core::Utils::BaseInstance* currentInstance);
    void InstallationDirectorySetRequested(ComponentGraph* graph, const QString& installDirValue);
    void InstallationLocationProcessed(SetLocationStatus status, QString previousValue, QString requestedValue,
                                       QString restrictedSymbolsMessage,
                                       MetaVariables::MetaVariablesManager* vars = nullptr);
    void InstallationLocationChanged();
    void DownloadLocationProcessed(SetLocationStatus status, QString requestedValue);
    void DownloadLocationChanged();
    void yopaConsentStatusChanged();
    void installModeChanged();
    void CheckForProductUpdateInProgressChanged();
    void PreRequisitesCheckAfterComponentSelection(MetaVariables::MetaVariablesManager* metaVariablesManager,
                                                   ComponentGraph* componentGraph, Core::InstallMode installMode,
                                                   DataModel::PreRequisites commonPreRequisites);
    void PreRequisitesCheckBeforeInstall(MetaVariables::MetaVariablesManager* metaVariablesManager,
                                         ComponentGraph* componentGraph, Core::InstallMode installMode,
                                         QHash<QString, int64_t> directorySizes,
                                         DataModel::PreRequisites commonPreRequisites);
    void PrerequisitesChecked(DataModel::PreRequisiteSequence);
    // The checks of the sequence were called off before they ended (a
    // termination signal, or the run abandoned before its installation):
    // nothing was decided and nothing passed; the run ends as cancelled.
    void PrerequisitesCalledOff(DataModel::PreRequisiteSequence);
    void DownloadProgress(qulonglong current, qulonglong total, qulonglong speed);
    void FileIntegrityCheckProgress(QString filePath, int progress);
    void StatisticsSendingStarted();
    void StatisticsSendingFinished();
    void connectionOk();
    void connectionFailed();
    void PayloadDownloadFailed(const QString& url);
    // Downloads of these addresses (as the manifests give them) have begun.
    void DownloadsStarted(const QStringList& urls);
    // The download of a file the installer needs besides the payloads (a
    // manifest, a signature file, a file fetched before the run, a file of
    // the update check, the update's archive) begins, and has ended either
    // way.
    void FileFetchStarted(const QString& url);
    void FileFetchEnded(const QString& url);
    // The download of `url` failed and is tried again in `delayMs`: try
    // `attempt` of `attempts`.
    void DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);
    void PayloadDownloaded(const QString& url, qint64 bytes);
    void ReadyToStartInstallation(QStringList operations);
    void installOperationStarted(std::shared_ptr<IInstallProgressInfo> progressInfo, bool disableRollback);
    void installationCompleted(ExecutionStatus status);
    // The run waits on a program (the back end, a package's program) that
    // was stopped (by SIGSTOP) and goes on once it is continued; said once
    // per stop.
    void RunWaitsOnStoppedProgram(const QString& program, qint64 pid);
    // The stop told for `pid` is over: the program was continued or has
    // ended.
    void RunNoLongerWaitsOnStoppedProgram(qint64 pid);
    // A back end of the run was ended by a signal from outside the run (a
    // service manager, kill) before it finished its step.
    void RunBackEndEndedBySignal(qint64 pid, int signalNumber);
    void rollbackUnavailable();
    void installedProductsChanged();
    void RequestComponentSelection(ComponentGraph* graph, const Index& nodeToSelect,
                                   const QList<Index>& parentsToSelect);
    void RequestAllComponentsSelection(ComponentGraph* graph, bool syncMode = false);
    void RequestComponentDeselection(ComponentGraph* graph, const Index& nodeToDeselect);
    void TryComponentDeselection(ComponentGraph* graph, const Index& nodeToDeselect,
                                 const QList<Index>& parentsToIgnore);
    void ComponentsSelectionChanged();
    void ComponentsDeselectionTried(const Index& component, const QList<Index>& requiredParents,
                                    const QList<Index>& recommendedAndOptionalParents);
    void ComponentsSizeChanged();
    void StartCheckOfProductUpdate(ProductsPool* productsPool);
    void StopCheckOfProductUpdate();
    void StartOfProductUpdateDownload(const Index& index);
    void StopOfProductUpdateDownload();
    void ResumeProductUpdateDownload();
    // Declared for listeners; nothing emits it.
    void StartOfProductUpdateInstallation();
    void CheckOfProductUpdateFinished(ExecutionStatus status, QMap<Index, DataModel::Display>);
    // Declared for listeners; nothing emits it.
    void ProductUpdateFinished(ExecutionStatus status);
    void SetIDEIntegrationAfterComponentSelection(ComponentGraph* graph, Core::InstallMode installMode,
                                                  Package* package);
    void ideIntegrationUpdated();
    void eclipsePathChanged();
    void eclipsePathProcessed();
    void eclipsePathRejected(const QString& message);
    void xcodePathChanged();
    void xcodePathRejected(const QString& message);
    void eclipseSourceChanged();
    void xcodeSourceChanged();
    void selectedVisualStudioVersionsChanged();
    void selectedVisualStudioBuildToolsVersionsChanged();
    void ProductDataLoadingStarted() const;

protected:
    explicit IInstaller(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace ZolvaInstaller::InstallClient
