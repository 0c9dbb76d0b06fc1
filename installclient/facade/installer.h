#pragma once

#include "datamodel/display/media_resource.h"
#include "installclient/engine/graph_mutex.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/location_folders.h"
#include "prerequisites/prerequisite_result.h"
#include "stat/data_source.h"

#include <QFuture>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
}
namespace ZolvaInstaller::Core::Utils {
class InstallerInstance;
}
namespace ZolvaInstaller::DataModel {
class InstallerManifest;
template <class T> class RoleDependentData;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::InstallClient {

class ComponentData;
class ComponentSelector;
class IDEIntegrationSetter;
class IFileReceiver;
class InstallationDirectorySetter;
class PreRequisitesChecker;
class ProductUpdateChecker;
class SizeFilter;
class Stowkeeper;
class UserTechnicalDirs;
namespace InstallerState {
class BaseStrategy;
class IInstallStrategy;
class ISequenceExecutorFactory;
} // namespace InstallerState
template <class T> class GraphNode;
using ComponentNode = GraphNode<ComponentData>;

// The installer facade: one object per installer run, created by the
// run-mode executor with the path of the installer manifest. It owns the
// manifest, the root meta-variables, the pools of packages and products, the
// back-end handle, the instances, the download manager, the file receiver,
// the strategy of the install mode and five workers that live on its own
// worker thread. Requests reach the workers as queued signals and their
// answers come back the same way; at most one installation-directory,
// prerequisite or IDE-integration request is with them at a time.
class Installer : public IInstaller {
    Q_OBJECT

public:
    // Loads and verifies the installer manifest and starts the worker
    // thread; throws Core::CoreException (the reason also among the
    // user-interface errors) when the manifest cannot be used, and then no
    // thread is left running.
    explicit Installer(const QString& installerManifestPath, QObject* parent = nullptr);
    // Stops the worker thread, waiting for a request it is running, then
    // releases everything, products before their packages.
    ~Installer() override;

    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Loads the installer manifest and sets the first variables, the consent
    // texts and the help links (called by the constructor).
    void Initialize();
    // The folder handed to the back end for its logs.
    void SetLogDir(const QString& path);

    // Loads one package folder with its products; Core::IO::IOException when
    // it has no manifest or its signature fails.
    Package* CreatePackage(const QString& path);
    // Pools the package's products and fills their installed state.
    void LoadProductsFromPackage(Package* package);
    // Makes `product` (owned by the products pool, or null) the active one.
    void SetActiveProduct(Product* product);
    // Always null.
    Package* GetActivePackage() const { return nullptr; }

    // The root variables manager that packages take as their parent.
    MetaVariables::MetaVariablesManager* GetMetaVariables() const { return metaVariables.get(); }

    // IInstaller
    std::unique_ptr<ProductUIModel> CreateProductModel(Product* product, bool withComponents) const override;
    Core::ReturnCode LoadConfigurationManifests(bool perMachine) override;
    void CreateInstanceObject(const QString& instanceId) override;
    void LoadInstallerCache() override;
    void LoadProductUnifiedPackages() override;
    void StartProductUpdateCheck() override;
    void StopProductUpdateCheck() override;
    bool GetProductUpdateCheckInProgress() override;
    void StartProductUpdateDownload(const Index& index) override;
    ExecutionStatus InstallProductUpdate(QStringList arguments, bool syncMode) override;
    void StopProductUpdate() override;
    void ResumeProductUpdate() override;
    qint64 GetDownloadTotalSizeEstimationInBytes() const override;
    qint64 GetInstallationSizeInBytes() const override;
    const QString& GetYopaText() const override { return yopaText; }
    const QString& GetYopaPlainText() const override { return yopaPlainText; }
    const QString& GetEULAText() override;
    QStringList GetUserInterfaceErrors() const override;
    QString GetUserInterfaceErrorsSupportMessage(bool silent) const override;
    const QUrl& GetInstallationGuideLink() const override { return installationGuideLink; }
    const QUrl& GetGeneralDeveloperForumPage() const override { return generalDeveloperForumPage; }
    std::pair<QString, int> GetSplashScreen() const override;
    QStringList GetInstallerIcon() const override;
    std::unique_ptr<ProductUIModel> GetActiveProductModel() const override;
    void SetActiveProductFromModel(ProductUIModel* model, Core::InstallMode mode) override;
    int SetActiveProduct(const QString& id, const QString& version, const QString& language) override;
    int SetActiveProduct(const QString& id, const QString& version, const QString& language,
                         Core::InstallMode mode) override;
    void ClearActiveProduct() override;
    void GetActiveProductFromDownloadConfig(QString& id, QString& version, QString& language) override;
    QString GetActiveProductInstallationLocation() const override;
    QString GetActiveProductRestrictedSymbols() const override;
    QString GetActiveProductDownloadLocation() const override;
    void SetInstallationLocation(const QString& path) override;
    bool IsInstallationDirectoryLocked() const override;
    void SelectComponent(const Index& component, const QList<Index>& parents) override;
    void SelectAllComponents(bool syncMode) override;
    bool SelectComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) override;
    bool AddComponentsByList(const QList<QString>& ids, QList<QString>& notSelected) override;
    QList<std::pair<QString, DisableState>> DisabledAmong(const QList<QString>& ids) const override;
    void DeselectComponent(const Index& component) override;
    void TryToDeselectComponent(const Index& component, const QList<Index>& parentsToIgnore) override;
    QString GetDownloadLocation() const override;
    void SetDownloadLocation(const QString& path) override;
    bool IsDownloadCacheLocationLocked() const override;
    QString GetDownloadCacheLocation() const override;
    void SetDownloadCacheLocation() override;
    bool SetDownloadCacheLocation(const QString& path) override;
    YopaConsentStatus GetYopaConsentStatus() const override;
    void SetYopaConsentStatus(const YopaConsentStatus& status) override;
    QList<ComponentBaseInfo> GetProductsBaseInfo() const override;
    QList<QString> GetInstancesIds() const override;
    Core::Utils::BaseInstance* GetCurrentInstance() const override;
    QList<ComponentBaseInfo> GetComponentsBaseInfo() const override;
    QList<ComponentBaseInfo> GetComponentsBaseInfoTree() const override;
    QString GetLogFolderPrefix() const override;
    bool GetAdminRightsRequired() const override;
    Proxy* GetProxy() override;
    void SetReplaceUrl(const QString& from, const QString& to) override;
    void CheckPrerequisites(DataModel::PreRequisiteSequence sequence) override;
    void CheckPrerequisitesAfterComponentSelection() override;
    void CheckPrerequisitesBeforeInstall() override;
    void CheckPrerequisitesAfterLoading() override;
    void StartRollback() override;
    void AbandonTransfers() override;
    void CheckInternetConnection(const QString& url) override;
    bool ReturnInternetConnectionCheckResult(const QString& url, int timeout) override;
    Core::InstallMode GetInstallMode() override { return installMode; }
    SelfRemover GetSelfRemover() override;
    CutShortFinish FinishCutShortRun(Core::InstallMode mode) override;
    QSet<QString> PathsLeftByKilledInstallations() const override;
    Core::Version GetInstallerVersion() override;
    QList<DataModel::CheckSum> GetInstallerCheckSums() override;
    Core::Version GetStowkeeperVersion() override;
    void LogInstallerInfo() override;
    const QList<PreRequisiteManager::PreRequisiteResult>& GetCriticalPrerequisites() const override;
    const QList<PreRequisiteManager::PreRequisiteResult>& GetWarningPrerequisites() const override;
    const QList<PreRequisiteManager::PreRequisiteResult>& GetWarningRetryPrerequisites() const override;
    QList<PreRequisiteManager::PreRequisiteResult>
    GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType type) const override;
    QList<PreRequisiteManager::PreRequisiteResult>
    GetPrerequisitesForSequence(DataModel::PreRequisiteSequence sequence,
                                DataModel::PreRequisiteType type) const override;
    QList<std::shared_ptr<ProductUIModel>> GetInstalledProducts() const override;
    QString GetProductLocation(ProductUIModel* model) const override;
    bool IsActiveProductSet() const override;
    QString GetUserLogFileLocation(const Index& product) const override;
    bool IsComponentInstalled(ComponentUIModel* component) const override;
    bool IsComponentSelected(ComponentUIModel* component) const override;
    bool IsTopLevelVisibleComponent(ComponentUIModel* component,
                                    const QList<DataModel::DependencyType>& types) const override;
    bool IsComponentDisabled(ComponentUIModel* component) const override;
    QString GetComponentDisabledReasonBrief(ComponentUIModel* component) const override;
    QString GetComponentDisabledReasonFull(ComponentUIModel* component) const override;
    QMap<Index, std::pair<qint64, qint64>> FetchComponentInclusiveSizes() const override;
    QStringList GetUpgradedVersions(const Index& component) const override;
    void SetConsoleMode(bool consoleMode) override;
    void SetIgnoreErrors(bool ignore) override;
    void SetInstallerMode(Core::InstallMode mode) override;
    void LoadPackage(const QString& path) override;
    void Reload() override;
    bool SaveEulaAs(const QString& path) const override;
    QString GetEulaFilename() const override;
    void UpdateIDEIntegrationAfterComponentSelection() override;
    QList<DataModel::IDEType> GetAvailableIDETypes() const override;
    QString GetIDEName(DataModel::IDEType type) const override;
    QString GetVisualStudioName(const QString& version) const override;
    QString GetVisualStudioBuildToolsName(const QString& version) const override;
    QList<Core::Version> GetCompleteVisualStudioVersions() const override;
    QList<Core::Version> GetIncompleteVisualStudioVersions() const override;
    QList<Core::Version> GetMissingVisualStudioVersions() const override;
    bool IsVisualStudioVersionSelected(const Core::Version& version) const override;
    void SetVisualStudioVersionSelected(const Core::Version& version, bool selected) override;
    QList<Core::Version> GetCompleteVisualStudioBuildToolsVersions() const override;
    bool IsVisualStudioBuildToolsVersionSelected(const Core::Version& version) const override;
    void SetVisualStudioBuildToolsVersionSelected(const Core::Version& version, bool selected) override;
    bool IsEclipseIntegrationModifiable() const override;
    QList<Core::VersionRange> GetSupportedEclipseVersions() const override;
    QString GetEclipsePath(bool userVisible) const override;
    bool SetEclipsePath(const QString& path) override;
    DataModel::EclipseSource GetEclipseSource() const override;
    void SetEclipseSource(const DataModel::EclipseSource& source) override;
    bool IsEmbeddedEclipseAvailable() const override;
    bool IsCustomEclipseTargetSupported() const override;
    bool IsEmbeddedEclipseTargetSupported() const override;
    QList<Core::VersionRange> GetSupportedXCodeVersions() const override;
    QString GetXCodePath() const override;
    bool SetXCodePath(const QString& path) override;
    DataModel::XCodeSource GetXCodeSource() const override;
    void SetXCodeSource(const DataModel::XCodeSource& source) override;
    void CreateUserTechnicalDirectories() override;

public slots:
    void SendStatistics(ExecutionStatus status) override;
    void SaveYopaConsentStatusFile();
    void OpenUserLogFile() override;
    void CopyRemoveUserLogFiles(ExecutionStatus status) override;
    void StartInstallation() override;
    void ResumeInstallation() override;

private slots:
    void ProcessSetInstallationLocationResult(const QString& previousValue, const QString& requestedValue,
                                              const QString& restrictedSymbolsMessage, SetLocationStatus status);
    void ProcessPreRequisitesResults(const PreRequisiteManager::ExecutedPrerequisites& prerequisitesResults,
                                     DataModel::PreRequisiteSequence preRequisiteSequence);
    // The worker's checks were called off: the request ends without a result.
    void ProcessPreRequisitesCalledOff(DataModel::PreRequisiteSequence preRequisiteSequence);
    void UpdateComponentsSize();
    void CalculateSizeFilter();
    void ResetSizeFilter();
    void ProcessUpdateIDEIntegrationResults();

private:
    friend struct InstallerInternals; // read by the tests
    // Runs the before-install checks again for a new location once they
    // have answered for an earlier one (never during or after a run).
    void RecheckBeforeInstall();

    // Construction (installer.cpp).
    void CreateWorkers();

    // The one request with the workers. A requester first asks whether to
    // skip (true, after the warning "Skip <requester>", while a request is
    // pending), then marks its request sent right before it emits it; every
    // result slot releases it first.
    bool SkipWorkerRequest(const char* requester) const;
    void MarkWorkerRequestSent();
    void ReleaseWorkerRequest();

    // A role-dependent location as this run reads it (perMachine forced by
    // the argument of LoadConfigurationManifests, else the process's rights).
    QString ByRole(const DataModel::RoleDependentData<QString>& location, bool perMachine) const;

    // Read by the selection's install-condition check on the worker thread.
    std::atomic<Core::InstallMode> installMode{Core::InstallMode::None};
    QThread workerThread;
    std::atomic<bool> workerRequestPending{false};
    ComponentSelector* componentSelector = nullptr;
    InstallationDirectorySetter* installationDirectorySetter = nullptr;
    PreRequisitesChecker* preRequisitesChecker = nullptr;
    IDEIntegrationSetter* ideIntegrationSetter = nullptr;
    ProductUpdateChecker* productUpdateChecker = nullptr;
    QString installerManifestPath;
    DataModel::MediaResource splashScreenResource;
    std::unique_ptr<DataModel::InstallerManifest> installerManifest;
    std::shared_ptr<MetaVariables::MetaVariablesManager> metaVariables;
    std::unique_ptr<UnifiedObjectsPool<Package>> packagesPool;
    std::unique_ptr<ProductsPool> productsPool;
    std::unique_ptr<Stowkeeper> stowkeeperHandle;
    std::unique_ptr<UserTechnicalDirs> userTechnicalDirs;
    Product* activeProduct = nullptr;
    QString instanceId;
    std::unique_ptr<InstallerState::BaseStrategy> strategy;
    std::unique_ptr<Core::DownloadManager::IDownloadManager> downloadManager;
    std::unique_ptr<Proxy> proxy;
    std::unique_ptr<Core::Utils::InstallerInstance> currentInstance;
    std::unique_ptr<Core::Utils::LocationInstances> locationInstances;
    QString logDir;
    QString downloadLocation;
    QString packagePath;
    QString downloadCacheLocation;
    // Folders made for installation locations; the empty ones go when the
    // location is given up or the facade ends without a run that succeeded
    // (a failed or cancelled first install rolled back into an empty folder).
    LocationFolders locationFolders;
    // The installation folder that an install of the product being removed
    // made (read from its note when the removal starts, before the product's
    // cache goes); only that folder goes once its logs have.
    QString installDirMadeByInstall;
    bool installationRunStarted = false;
    bool installationRunSucceeded = false;
    // A before-install check has answered: a new installation location
    // makes it run again, so that its result follows the location.
    bool beforeInstallChecked = false;
    bool downloadCacheLocationLocked = false;
    bool ignoreErrors = false;
    std::unique_ptr<SizeFilter> sizeFilter;
    std::unique_ptr<IFileReceiver> fileReceiver;
    QString yopaText;
    QString yopaPlainText;
    QString eulaProductId;
    QString eulaText;
    YopaConsentStatus yopaConsentStatus = YopaConsentStatus::Unknown;
    bool yopaConsentStatusModified = false;
    QList<PreRequisiteManager::PreRequisiteResult> criticalPrerequisites;
    QList<PreRequisiteManager::PreRequisiteResult> warningPrerequisites;
    QList<PreRequisiteManager::PreRequisiteResult> warningRetryPrerequisites;
    QList<PreRequisiteManager::PreRequisiteResult> postponedComponentsPrerequisites;
    QUrl installationGuideLink;
    QUrl generalDeveloperForumPage;
    QString activeProductDownloadLocation;

    // Product update (installer_update.cpp).

    // Creates the update checker on the worker thread (moved there by
    // `toWorkerThread`) and wires it to the facade's signals.
    void CreateProductUpdateChecker(const std::function<void(QObject*)>& toWorkerThread);

    // Prerequisite results (installer_prerequisites.cpp) and IDE
    // integration (installer_ide.cpp).

    // Sorts the results of one run of `sequence` into the three lists (which
    // it empties first) and emits PrerequisitesChecked; the first result of
    // an id wins. After loading it also keeps the results that concern
    // components only, which return with the after-selection results while
    // one of their components is selected.
    void ProcessPreRequisitesResultsSync(const PreRequisiteManager::ExecutedPrerequisites& results,
                                         DataModel::PreRequisiteSequence sequence);
    void FillPostponedComponentsPrerequisites(const QList<PreRequisiteManager::PreRequisiteResult>& results);
    QList<PreRequisiteManager::PreRequisiteResult> GetPostponedComponentsPrerequisites() const;
    // The list of results of `type`.
    const QList<PreRequisiteManager::PreRequisiteResult>& PrerequisitesOfType(DataModel::PreRequisiteType type) const;
    // Makes sure the size filter exists for the active product and reads the
    // current download folder and install mode, without running it.
    void PrepareSizeFilter();
    // Marks the request sent and emits it through `emitRequest`; should that
    // throw, the mark goes again and the exception passes on.
    void SendWorkerRequest(const std::function<void()>& emitRequest);
    // A check or IDE update skipped while another request was with the
    // workers is remembered, once per kind, and sent after an answer frees
    // them (from the event loop, after the answering slot has returned).
    enum SkippedRequest : unsigned {
        skippedAfterSelectionCheck = 1,
        skippedBeforeInstallCheck = 2,
        skippedIDEUpdate = 4,
    };
    void SendSkippedRequests();
    unsigned skippedRequests = 0;
    // Sets "EclipseDefaultPath" to the Eclipse folder of the latest earlier
    // installation of the active product's line (install mode only).
    void FetchLatestEclipsePath();

    // Selection, sizes, the component lists and the graph lock
    // (installer_selection.cpp, installer_components.cpp).
    //
    // Every graph has one lock (ComponentGraph::mutex). The workers take it
    // for each request, the filter pipelines and the size filter for their
    // run, and this thread for every query and direct selection call, so no
    // thread reads a graph another one is changing. A graph that a pool task
    // is building is not touched here at all until its end has arrived.
public:
    // Appends the product's visible components down to `depth` levels, each
    // once, with its visible dependencies as separate models; builds the
    // graph when it has none. Nothing for a null product, one whose graph
    // cannot be built or one whose graph load is running.
    void CollectUIVisibleComponents(Product* product, QList<std::shared_ptr<ComponentUIModel>>& components,
                                    int depth) const;

private:
    // Called on this thread by the graph load: `product` (null: none) is
    // the one whose graph a pool task builds from now until the task's end
    // has arrived here. Meanwhile that product has no graph for the queries,
    // the listings of it answer empty and nothing here builds its graph.
    void SetProductGraphLoading(Product* product);
    bool IsProductGraphLoading(const Product* product) const;
    // The active product's graph; null without a product or graph, or while
    // the graph load of the product runs.
    ComponentGraph* ActiveGraph() const;
    // The same, or InvalidOperationException "<Installer>: Cannot get active
    // product's graph: active product or graph is null."
    ComponentGraph* RequireActiveGraph() const;
    // The product's graph, built here when it has none; null when that is
    // impossible or its load runs.
    ComponentGraph* GraphForListing(Product* product) const;
    void CollectVisibleChildren(ComponentNode* node, QList<std::shared_ptr<ComponentUIModel>>& components,
                                std::set<Index>& seen, int depth) const;
    void CollectComponentBaseInfoVisibleChildren(ComponentNode* node, QList<ComponentBaseInfo>& components,
                                                 int depth) const;
    // Brings the install states of the active product's graph up to date
    // (with the database and the state manifest, when there are any).
    void RefreshInstalledStates(ComponentGraph* graph) const;
    // The root of the active graph with its install states refreshed, held
    // by `hold`; null when there is nothing to list.
    ComponentNode* BaseInfoRoot(std::unique_lock<GraphMutex>& hold) const;
    ComponentNode* getNodeForComponentModel(ComponentUIModel* model) const;

    std::atomic<Product*> productGraphLoading{nullptr};

    // Packages, products, the active product, the install mode and the
    // graph load (installer_packages.cpp, installer_products.cpp,
    // installer_mode.cpp, installer_product_load.cpp).
    //
    // One graph load runs at a time, on a pool thread. Changing the active
    // product or the mode waits for it first, and so does a product model
    // of the product being loaded; the load holds the graph's lock from the
    // moment the graph exists.
public:
    // Prepares the active product's graph for the install mode: searchers,
    // default selection, folders, installed state, locks, coexistence,
    // prerequisites (after-loading results), IDE data, install conditions
    // and sizes. InvalidOperationException "<Installer>: ..." for a missing
    // product, graph, package, back end, database, manifest or variables;
    // a failing filter's exception passes on.
    void ApplyDefaultFilters();
    // In install mode, selects what the package's download-only
    // configuration lists and computes sizes and IDE data for it, without
    // signals.
    void ApplyDownloadOnlySelection();
    // Makes the executors of the strategies' sequences (null: the standard
    // executor, which is also the default).
    void SetSequenceExecutorFactory(std::shared_ptr<InstallerState::ISequenceExecutorFactory> factory);

private:
    friend struct InstallerProductLoadInternals; // read by the tests

    // The strategy of `mode`, or null for a mode that has none.
    std::unique_ptr<InstallerState::BaseStrategy> CreateStrategy(Core::InstallMode mode);
    // The pooled product with exactly this index, or null after the error
    // line "Failed to find product ...".
    Product* FindPooledProduct(const QString& id, const QString& version, const QString& language) const;
    // The filters of `mode` on the product's built graph (the part of
    // ApplyDefaultFilters that needs no active product); the after-loading
    // prerequisite results go to `results`.
    void ApplyFilters(Product& product, Core::InstallMode mode, PreRequisiteManager::ExecutedPrerequisites& results);
    // The task of LoadProductUnifiedPackages; never throws.
    bool LoadActiveProductGraph();
    // Returns once no graph load runs.
    void WaitForProductLoad() const;

    mutable QFuture<bool> productLoad;
    // Counts the loads started, so only the last one's end clears the mark
    // of the product being loaded.
    quint64 productLoadNumber = 0;
    std::shared_ptr<InstallerState::ISequenceExecutorFactory> sequenceExecutors;
    // When set, the graph load runs it first (tests make the task fail).
    std::function<void()> productLoadFault;

    // Texts, usage statistics and the consent file (installer_texts.cpp,
    // installer_statistics.cpp, installer_consent.cpp).
public:
    // Reads the consent file while the status is still Unknown, so that a
    // choice made in this run wins over the stored one.
    void LoadYopaConsentStatusFile();
    // Takes the temporary files that consent writes killed before their
    // rename left; writes nothing.
    void RemoveAbandonedYopaConsentTemporaries() const;
    // The consent answer of a run whose end was cut short, saved by the
    // rerun that finishes it.
    void SaveCutShortRunConsent();
    // How the statistics tell the maker's network from the outside: the
    // system's name look-ups unless another probe is handed in.
    void SetStatisticsSourceProbe(const Core::Stat::SourceProbe& probe) { statisticsSourceProbe = probe; }
    // How long the statistics wait for that probe before they give up.
    void SetStatisticsSourceBudget(int milliseconds) { statisticsSourceBudgetMs = milliseconds; }

private:
    // The consent file's path; empty, after the error line, when the home
    // folder's variable cannot be resolved.
    // The active product's licence as stored: its file when the manifest
    // names one, else the manifest's inline Base64 data; false (logged)
    // when neither can be read.
    bool ReadEula(QByteArray& data) const;
    QString YopaFilePath() const;
    // Registers the run's fields and writes them to both logs; false (after
    // the warning) when the mode has no name.
    bool RegisterStatisticsFields(ExecutionStatus status);
    // The second half of SendStatistics, once the source is known.
    void PostStatistics(bool external);

    Core::Stat::SourceProbe statisticsSourceProbe = Core::Stat::SourceProbe::System();
    // Within the few seconds the executors wait for the statistics.
    int statisticsSourceBudgetMs = 3000;

    // User logs, technical folders and uninstall data (installer_logs.cpp,
    // installer_self_remover.cpp).
public:
    // Sets "ArpSize" (KiB) and "InstallerFilePath" for the back end's
    // add/remove-programs record of a product that has one.
    void CalculateARPData();

private:
    // After an installation, modification or repair that left the product
    // installed: the user log's copy in "<installation>/logs" and its path
    // in the package's state manifest in the installer cache.
    void CopyUserLogFile();
    // After a successful removal: the product's log copies and the folders
    // they leave empty, up to the installation folder at most.
    void RemoveUserLogCopies();

    // Run control (installer_run.cpp).
    //
    // One run at a time: from the queued Execute until the strategy's
    // completion has reached this thread, the strategy is the running one
    // and a further StartInstallation starts nothing.
private slots:
    // The strategy's download folder, delivered here by value.
    void AssignActiveProductDownloadLocation(const QString& path);
    // Before a run: for a removal, whether an install of the product made
    // its installation folder; for an install, whether the window made the
    // folder chosen (so that the run notes it as made).
    void NoteInstallFolderOrigin(Package& package, const QString& installerCache);
    // The active product's folder in the installer cache, where the note of
    // its made installation folder lies; empty when it cannot be named.
    QString ActiveProductCacheFolder() const;
    // Removes that note (and the cache folder it leaves empty) when the folder
    // it names is gone: a location given up or one never installed into.
    void ForgetNoteOfGoneLocation() const;
    void ForwardDownloadProgress(qint64 current, quint64 total, quint64 speed);
    // Ends the run, then reports it as installationCompleted.
    void FinishRun(ExecutionStatus status);

private:
    // The current instance's installer cache below the installer's id, made
    // absolute; InvalidOperationException without an instance or manifest.
    QString InstallerCacheLocation() const;

    // True, with a warning naming `operation`, while a run is active: what
    // changes the mode, the active product or the pools would pull them from
    // under the running strategy.
    bool RefusedDuringRun(const char* operation) const;
    // Marks the end of the strategy's run; called on the strategy's thread.
    void MarkRunEnded();
    // Stops the running strategy as a cancel does and blocks until it ended.
    void StopRunAndWait();
    // Holding the installer's lock: removes the package folders of the
    // download cache that no registration of this instance names, nor one
    // of another instance sharing the cache, nor (with `keepActiveProduct`)
    // a package of the active product's graph, which the run may fill
    // (installer_debris.cpp). Runs cut short leave them, and so does a
    // removal that found its package no longer registered.
    void RemoveUnclaimedDownloadCaches(bool keepActiveProduct);
    // A run killed outright has no end that takes back what it put into a
    // download cache others can change: a run refused before its start takes
    // the package folders a run made there that nothing claims
    // (RemoveUnclaimedDownloadCaches). Nothing is looked at, and no lock is
    // taken, without a folder a run made there or without the back end's
    // handle that tells what is registered.
    void RemoveRunFoldersFromACacheOfOthers();
    // Why the run may not use its download cache: one that is, holds or lies
    // in the package folder would have the run write into the package, which
    // it only reads. Empty when the cache may be used.
    QString DownloadCacheRefusal() const;
    // Holding the installer's lock, before a product is made active for an
    // action: writes the state manifest of every pooled product that an
    // install of this installer registered in the cache database, with its
    // copy of the package in this installer's cache, and that has no state
    // manifest there: the install was killed after the registration and
    // before its end. It is written as that end would have written it, and
    // a loaded package of that folder takes it as its state manifest, as a
    // run after the whole install finds it (installer_cut_short_install.cpp).
    // Returns how many were written.
    int RecordStatesOfCutShortInstalls();
    // The pooled products whose copy of the package in this installer's
    // cache (`cacheRoot`) holds a state manifest recording the product
    // installed while the cache database no longer registers it: their
    // removal was cut short after the unregistration. Asks the database
    // when called, so it is called holding the installer's lock
    // (installer_cut_short_removal.cpp).
    QList<Product*> ProductsUnregisteredByCutShortRemovals(const QString& cacheRoot) const;
    // Holding the installer's lock: finishes the removal of each of those
    // products as its end would have: the back end is run for the product
    // (it takes what is left of the product's caches), then the copy goes.
    // A copy whose back-end run failed stays for the next run; a copy that
    // no longer gives the product's graph (its deletion, which follows the
    // back end's runs, was cut short) goes at once. Returns the packages
    // whose copy went; `finish` gets the products whose removal was
    // completed and those whose removal could not be.
    QList<const Package*> FinishRemovalsCutShortAfterUnregistration(const QString& cacheRoot, CutShortFinish& finish);
    // Runs the back end's removal of the product, unregistered, with the
    // product manifest of its built graph's root, and waits for its end;
    // whether it succeeded.
    bool FinishBackEndRemovalOf(Product& product);
    // Holding the installer's lock: ends the deletion of each copy in the
    // installer cache (`cacheRoot`) that a removal had begun when it was cut
    // short (named for it, whatever it had taken: its product can no longer
    // be loaded from it). `finish` gets each such product that the database
    // does not register as completed, or as left when the rest of its copy
    // cannot be removed. Returns how many copies went.
    int FinishCopiesBeingRemoved(const QString& cacheRoot, CutShortFinish& finish);
    // Whether the current cache database holds no row that refers to the
    // back end (installer_self_remover.cpp).
    bool BackEndDatabaseIsEmpty() const;
    // The current cache database's file, `resolved` false (and the text as
    // far as it went) when its path names an unknown variable.
    QString BackEndDatabaseFile(bool& resolved) const;
    // This installer's own folder of the installer cache, which its installs
    // fill and only its self-removal takes (needs the instance object).
    QString InstallerCacheFolder() const;

    QPointer<InstallerState::IInstallStrategy> runningStrategy;
    // Set by the strategy's thread when its run ends, so that the facade can
    // wait for the end without its own event loop.
    std::mutex runEndMutex;
    std::condition_variable runEndCondition;
    bool runEnded = true;
};

// Writes the IDEs the package's installation is integrated with to the user
// log and then to the main log, one line each, between a heading and an end
// line.
void DumpIDEToUserLogFile(Package* package);

} // namespace ZolvaInstaller::InstallClient
