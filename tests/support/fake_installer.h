#pragma once

#include "core/utils/instance_locations.h"
#include "core/version_range.h"
#include "datamodel/display/link_resource.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/component_base_info.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_result.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ZolvaInstaller::Testing {

// What the fake installer answers about one component of the active
// product's graph.
struct FakeComponentState {
    bool selected = false;
    bool installed = false;
    bool disabled = false;
    // Hangs directly under the product and is visible.
    bool topLevel = true;
    // The product itself requires it (a top-level edge of type required).
    bool requiredByProduct = false;
};

// One call of the interface that the fake records with its arguments (an
// Index as its object id, an enumeration as its number).
struct FakeCall {
    QString name;
    QVariantList arguments;
};

// What the fake answers to the queries that are not about components; a
// test sets the fields it needs. Read on the fake's own thread only.
struct FakeAnswers {
    // A product comes with a licence unless a test takes it away.
    QString eulaText = QStringLiteral("The terms of the product.");
    QString eulaFilename;
    bool saveEulaResult = false;
    QString yopaText;
    InstallClient::YopaConsentStatus consent = InstallClient::YopaConsentStatus::Unknown;
    QString supportMessage;
    QUrl installationGuide;
    QUrl developerForum;
    Core::Version installerVersion;
    QString productDescription;
    QString installationLocation;
    QString downloadLocation;
    bool installDirLocked = false;
    qint64 installationSize = 0;
    qint64 downloadSize = 0;
    QString productLocation;
    QString userLogLocation;
    // What GetProductsBaseInfo answers.
    QList<InstallClient::ComponentBaseInfo> productsBaseInfo;
    // CheckInternetConnection answers connectionOk or connectionFailed at
    // once; ReturnInternetConnectionCheckResult returns the second flag.
    bool connectionOk = true;
    // Recorded as a user-visible error before a failed check answers, as
    // the download manager records why it could not connect.
    QString connectionFailureText;
    bool connectionCheckResult = false;
    // LoadProductUnifiedPackages answers with this from a worker thread.
    bool loadSucceeds = true;
    bool updateCheckInProgress = false;
    InstallClient::ExecutionStatus updateInstallResult = InstallClient::ExecutionStatus::Success;
    QMap<InstallClient::Index, std::pair<qint64, qint64>> inclusiveSizes;
    QStringList upgradedVersions;
    // The brief reason a disabled component gives, by its name, where not
    // the default one.
    QMap<QString, QString> disabledReasons;
    // IDE integration; GetIDEName answers "IDE <type number>".
    QList<DataModel::IDEType> ideTypes;
    QList<Core::Version> completeVisualStudio;
    QList<Core::Version> incompleteVisualStudio;
    QList<Core::Version> missingVisualStudio;
    QList<Core::Version> completeBuildTools;
    bool eclipseModifiable = true;
    bool embeddedEclipse = false;
    QList<Core::VersionRange> eclipseVersions;
    QList<Core::VersionRange> xcodeVersions;
    QString eclipsePath;
    QString xcodePath;
    DataModel::EclipseSource eclipseSource = DataModel::EclipseSource::none;
    DataModel::XCodeSource xcodeSource = DataModel::XCodeSource::none;
    // The selected versions; a change is announced as the installer does.
    QStringList selectedVisualStudio;
    QStringList selectedBuildTools;
    // Not empty: SetEclipsePath / SetXCodePath refuse every path with this
    // text (eclipsePathRejected / xcodePathRejected) and keep the old one.
    QString eclipsePathRejection;
    QString xcodePathRejection;
    // UpdateIDEIntegrationAfterComponentSelection answers from a worker
    // thread unless held; EmitIdeIntegrationUpdated answers later.
    bool holdIdeAnswer = false;
    // Null: GetCurrentInstance answers the default instance.
    std::shared_ptr<Core::Utils::BaseInstance> instance;
    InstallClient::Proxy* proxy = nullptr;
};

// An installer facade whose answers a test scripts: the active product and
// its components (1 to thousands, each with its selection, installed,
// disabled and top-level state and its dependencies), the installed
// products with their versions and links, the operations of the coming
// installation and the install mode. The component queries fail as the
// real installer's do (InvalidOperationException) without a graph or for a
// component not in it. Every call of the interface is counted, in total and
// by name; signals can be emitted from a worker thread, so that receivers
// get them queued as they do from the real installer's worker. Everything
// not scripted answers with an empty or default value.
class FakeInstaller : public InstallClient::IInstaller {
public:
    using Index = InstallClient::Index;
    using ComponentUIModel = InstallClient::ComponentUIModel;
    using ProductUIModel = InstallClient::ProductUIModel;
    using ComponentBaseInfo = InstallClient::ComponentBaseInfo;
    using ExecutionStatus = InstallClient::ExecutionStatus;
    using Product = InstallClient::Product;
    using Proxy = InstallClient::Proxy;
    using SelfRemover = InstallClient::SelfRemover;
    using CutShortFinish = InstallClient::CutShortFinish;
    using YopaConsentStatus = InstallClient::YopaConsentStatus;

    explicit FakeInstaller(QObject* parent = nullptr);
    ~FakeInstaller() override;

    // --- Scripting the active product's components.
    std::shared_ptr<ComponentUIModel> AddComponent(const Index& index, const QString& name,
                                                   FakeComponentState state = {});
    // With a rich-text description, drawn as a radio button when
    // `mutuallyExclusive`; its display version is the index's unless
    // `displayVersion` gives another (an empty one: none).
    std::shared_ptr<ComponentUIModel> AddComponent(const Index& index, const QString& name,
                                                   const QString& htmlDescription, FakeComponentState state,
                                                   bool mutuallyExclusive = false,
                                                   const std::optional<QString>& displayVersion = std::nullopt);
    // `count` components "component.0000", "component.0001", ... of version
    // "1.<n>", named "Component <n>", in that order, every third one with
    // the language "en-us"; `state` is called with each number.
    QList<std::shared_ptr<ComponentUIModel>> AddComponents(int count,
                                                           const std::function<FakeComponentState(int)>& state = {});
    void AddDependency(const std::shared_ptr<ComponentUIModel>& from, const std::shared_ptr<ComponentUIModel>& to,
                       DataModel::DependencyType type);
    QList<std::shared_ptr<ComponentUIModel>> Components() const { return components; }
    FakeComponentState& State(const ComponentUIModel& component);
    // The component stays a row but the graph no longer knows it.
    void RemoveFromGraph(const ComponentUIModel& component);
    // The product has no components any more.
    void ClearComponents();
    // Without a graph every component query fails.
    void SetGraphLoaded(bool loaded) { graphLoaded = loaded; }

    // --- Scripting products, installation and mode.
    // `links` as a product manifest gives them (a "gettingstarted" one is the
    // product's Get Started guide).
    void SetActiveProduct(const Index& index, const QString& name, const QList<DataModel::LinkResource>& links = {});
    std::shared_ptr<ProductUIModel> AddInstalledProduct(const Index& index, const QString& name,
                                                        const QList<DataModel::LinkResource>& links = {},
                                                        const QString& versionText = QString(),
                                                        const QString& description = QString());
    void ClearInstalledProducts() { installedProducts.clear(); }
    // The object ids StartInstallation announces with ReadyToStartInstallation.
    void SetOperations(const QStringList& operationIds) { operations = operationIds; }
    // The install mode, without the signal SetInstallerMode sends.
    void SetMode(Core::InstallMode mode) { installMode = mode; }
    FakeAnswers answers;

    // --- Scripting prerequisites. The after-loading sequence is answered
    // within CheckPrerequisites, as the real installer does; the others from
    // a worker thread, or, while held, only by AnswerPrerequisites.
    void SetPrerequisiteResults(DataModel::PreRequisiteSequence sequence, DataModel::PreRequisiteType type,
                                const QList<PreRequisiteManager::PreRequisiteResult>& results);
    void HoldPrerequisiteAnswers(bool hold) { holdPrerequisiteAnswers = hold; }
    void AnswerPrerequisites(DataModel::PreRequisiteSequence sequence);
    void EmitIdeIntegrationUpdated();

    // --- Failing: while on, every call of the interface throws
    // InvalidOperationException "<FakeInstaller>: <method> fails." (it is
    // still counted and recorded).
    void SetFailing(bool failing) { failingCalls = failing; }

    // --- Calls and threads.
    long long CallCount() const { return totalCalls.load(); }
    int CallCount(const char* name) const;
    void ResetCallCounts();
    // The recorded calls in order (methods with arguments that matter and
    // every call that changes state); the arguments of the last call of
    // one name, empty when there was none.
    QList<FakeCall> Calls() const;
    QVariantList LastArguments(const char* name) const;
    QStringList CallNames() const;
    // Runs `emitSignals` on a new thread and waits for it to end; receivers
    // on this thread get what it emits as queued calls.
    void EmitFromWorkerThread(const std::function<void(FakeInstaller&)>& emitSignals);

    // --- The interface.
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
    const QString& GetYopaText() const override;
    const QString& GetYopaPlainText() const override;
    const QString& GetEULAText() override;
    QStringList GetUserInterfaceErrors() const override;
    QString GetUserInterfaceErrorsSupportMessage(bool silent) const override;
    const QUrl& GetInstallationGuideLink() const override;
    const QUrl& GetGeneralDeveloperForumPage() const override;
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
    QList<std::pair<QString, InstallClient::DisableState>> DisabledAmong(const QList<QString>& ids) const override;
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
    // Nothing is downloaded here.
    void AbandonTransfers() override {}
    void CheckInternetConnection(const QString& url) override;
    bool ReturnInternetConnectionCheckResult(const QString& url, int timeout) override;
    Core::InstallMode GetInstallMode() override;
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
    void SendStatistics(ExecutionStatus status) override;
    void OpenUserLogFile() override;
    void CopyRemoveUserLogFiles(ExecutionStatus status) override;
    void StartInstallation() override;
    void ResumeInstallation() override;

private:
    void Count(const char* name) const;
    void Record(const char* name, const QVariantList& arguments = {}) const;
    // The state of the component's node; throws as the real installer does.
    const FakeComponentState& NodeOf(const ComponentUIModel* component, const char* nullMessage) const;

    MetaVariables::MetaVariablesManager variables;
    QList<std::shared_ptr<ComponentUIModel>> components;
    // By object id, as the real installer finds nodes by the view model's
    // index; the ids of the fake's own view models are made once.
    QHash<QString, FakeComponentState> states;
    QHash<const ComponentUIModel*, QString> ownObjectIds;
    bool graphLoaded = true;
    std::optional<std::pair<Index, QString>> activeProduct;
    QList<DataModel::LinkResource> activeProductLinks;
    QList<std::shared_ptr<ProductUIModel>> installedProducts;
    QStringList operations;
    Core::InstallMode installMode = Core::InstallMode::None;
    QMap<std::pair<int, int>, QList<PreRequisiteManager::PreRequisiteResult>> prerequisiteResults;
    bool holdPrerequisiteAnswers = false;
    std::atomic<bool> failingCalls{false};
    Core::Utils::BaseInstance defaultInstance{QString()};

    QString emptyText;
    QUrl emptyUrl;
    QList<PreRequisiteManager::PreRequisiteResult> noResults;

    std::atomic<long long> totalCalls{0};
    mutable QMutex countLock;
    mutable QHash<const char*, int> callsByName;
    mutable QList<FakeCall> calls;
};

} // namespace ZolvaInstaller::Testing
