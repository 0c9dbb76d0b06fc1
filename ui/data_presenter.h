#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/engine/object_index.h"
#include "installclient/enumerations.h"
#include "ui/guarded_call.h"
#include "ui/models/components_level_filter_model.h"
#include "ui/models/components_model.h"
#include "ui/models/components_selection_filter_model.h"
#include "ui/models/installed_products_filter_model.h"
#include "ui/models/installed_products_model.h"
#include "ui/models/steps_filter_model.h"
#include "ui/models/steps_model.h"
#include "ui/payload_tally.h"
#include "ui/ui_enums.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

Q_MOC_INCLUDE("datamodel/display/display.h")
Q_MOC_INCLUDE("installclient/installerstate/install_progress.h")
Q_MOC_INCLUDE("installclient/package/component_ui_model.h")
Q_MOC_INCLUDE("installclient/package/product_ui_model.h")

namespace ZolvaInstaller::DataModel {
class Display;
}
namespace ZolvaInstaller::InstallClient {
class ComponentUIModel;
class IInstaller;
class IInstallProgressInfo;
class ProductUIModel;
} // namespace ZolvaInstaller::InstallClient

namespace ZolvaInstaller::InstallClient::UI {

// The installer window's view model. It holds the installer facade (not
// owned), owns the item models the pages show, keeps the few values only the
// window needs (form fields, check boxes, the product installed last),
// turns installer signals into its own signals and model updates, and wraps
// every installer call the pages make with the conversions they need.
// QML reaches it only through QmlLayer.
//
// No installer error leaves a public operation or a slot: each logs one
// error line and answers its neutral value (false, empty text, address or
// list), so a failing query cannot end the program inside the event loop.
// A presenter built without installer stays inert and answers neutrally.
//
// Lives on the main thread; installer signals from the installer's worker
// arrive queued. No locks.
class DataPresenter : public QObject {
    Q_OBJECT

public:
    class PrerequisitesController;

    explicit DataPresenter(IInstaller* installer, QObject* parent = nullptr);
    ~DataPresenter() override;
    DataPresenter(const DataPresenter&) = delete;
    DataPresenter& operator=(const DataPresenter&) = delete;

    // --- Models and run state.
    ProductUIModel* GetCurrentProduct() const { return currentProduct.get(); }
    ComponentsModel* GetCurrentProductComponents() { return &currentProductComponents; }
    ComponentsLevelFilterModel* GetCurrentProductTopLevelComponents() { return &currentProductTopLevelComponents; }
    ComponentsSelectionFilterModel* GetSelectedComponents() { return &selectedComponents; }
    InstalledProductsFilterModel* GetInstalledProducts() { return &installedProducts; }
    StepsFilterModel* GetSteps() { return &wizardSteps; }
    double GetScaleFactor() const { return 1.0; }
    bool IsOfflineMode() const { return offlineMode; }
    bool IsInstallActionInProgress() const { return installActionInProgress; }
    void SetInstallActionInProgress(const bool& value);
    bool IsRollbackAvailable() const { return rollbackAvailable; }
    void SetRollbackAvailable(bool value);
    // From the window's start of a run (an installation, modification,
    // removal, repair or download) until the installer reports its end:
    // what would change the package, mode or product under it stays
    // disabled.
    bool IsRunActive() const { return runActive; }
    void SetRunActive(bool value);

    // --- Product and mode.
    void StartProductAction(ProductUIModel* product, Core::InstallMode mode);
    Core::InstallMode GetCurrentMode() const;
    void SetCurrentMode(Core::InstallMode mode);
    void SetActionFromDashboard();
    bool IsActionFromDashboard() const { return actionFromDashboard; }
    QString GetCurrentInstanceId() const;

    // --- Installation run.
    void StartInstallation();
    void ResumeInstallation();
    void StartRollback();
    void ReloadInstaller();
    void CheckInternetConnection();
    void OnMainWindowClosing();
    int GetCurrentOperationIndex() const;

    // --- Product updates.
    void SetProductUpdatesCheck(bool start);
    bool IsProductUpdatesCheckInProgress() const;
    void DownloadProductUpdate(ProductUIModel* product);
    void CancelDownloadProductUpdate();
    void ResumeDownloadProductUpdate();
    void RestartWithUpdate(bool syncMode);
    void SetUpdateModeParameters(const QStringList& parameters) { updateModeParameters = parameters; }

    // --- Installed products (dashboard).
    bool IsMostRecentlyInstalled(ProductUIModel* product) const;
    bool HasInfoLink(ProductUIModel* product) const;
    QUrl GetInfoLink(ProductUIModel* product) const;
    QUrl GetLogLink(ProductUIModel* product) const;
    QString GetInstallLocation(ProductUIModel* product) const;
    void OpenInstallLocation(ProductUIModel* product) const;
    // Opens `url` with the desktop's handler. While the installer runs
    // elevated only web and mail addresses and the log and guide files this
    // presenter itself links to are opened; anything else is logged and
    // refused (false), so a page cannot start a program as the superuser.
    bool OpenExternalUrl(const QUrl& url) const;

    // --- Folders.
    void SetInstallationLocation(const QString& value);
    void SetDownloadLocation(const QString& value);
    QString GetInstallationLocation() const;
    QString GetDownloadLocation() const;
    bool IsInstallDirLocked() const;
    QUrl GetFileDialogDefaultFolder();
    QUrl GetUserHomeFolder() const;

    // --- Licence, consent, texts and links.
    QString GetEULAText() const;
    bool IsEULAProvided() const;
    QString GetEulaFilename() const;
    QString GetEulaFileExtension() const;
    QString GetEulaDefaultSavePath() const;
    bool SaveEulaAs(const QString& filePath) const;
    bool GetEulaAccepted() const { return eulaAccepted; }
    void SetEulaAccepted(const bool& value);
    bool GetRecommendedInstallation() const { return recommendedInstallation; }
    void SetRecommendedInstallation(const bool& value);
    bool GetOpenGetStartedGuide() const { return openGetStartedGuide; }
    void SetOpenGetStartedGuide(const bool& value);
    QString GetYopaText() const;
    YopaConsentStatus GetYopaConsentStatus() const;
    void SetYopaConsentStatus(YopaConsentStatus status);
    QUrl GetInstallationGuideLink() const;
    QUrl GetGeneralDeveloperForumPage() const;
    QUrl GetFAQsLink() const;
    QStringList GetUserErrors() const;
    // The newest user-visible error of those recorded after the first
    // `since`; empty when there is none or `since` is negative.
    QString UserErrorAfter(qsizetype since) const;
    QString GetUserErrorsSupportMessage(bool silent) const;
    QString GetInstallerVersion() const;
    void CopyToClipboard(const QString& text);

    // --- Sizes.
    QString GetInstallationSize() const;
    QString GetDownloadTotalSize() const;
    bool IsZeroDownloadTotalSize() const;

    // --- Proxy form. The login and password are dropped once a custom
    // proxy is applied; the proxy object keeps them.
    ProxyConfiguration GetProxyMode() const { return proxyMode; }
    void SetProxyMode(ProxyConfiguration mode) { proxyMode = mode; }
    QString GetProxyServer() const { return proxyServer; }
    void SetProxyServer(const QString& value) { proxyServer = value; }
    int GetProxyPort() const { return proxyPort; }
    void SetProxyPort(int value) { proxyPort = value; }
    QString GetProxyLogin() const { return proxyLogin; }
    void SetProxyLogin(const QString& value) { proxyLogin = value; }
    QString GetProxyPassword() const { return proxyPassword; }
    void SetProxyPassword(const QString& value) { proxyPassword = value; }
    // Applies the form; a custom port outside 1 to 65535 is refused with an
    // error line and nothing is applied.
    void SetProxyFromUI();

    // --- Page sequences.
    void ConfigurePageSequenceFromStartup(Core::InstallMode mode);
    void ConfigurePageSequenceFromWelcome(Core::InstallMode mode, bool isCustomInstall);
    void ConfigurePageSequenceFromDashboard(Core::InstallMode mode);

    // --- IDE integration.
    PageState IDEPageState() const;
    bool IsIDEIntegrationAvailable() const;
    QStringList GetIDEIntegrationList() const;
    QStringList GetCompleteVisualStudioVersions() const;
    QStringList GetIncompleteVisualStudioVersions() const;
    QStringList GetMissingVisualStudioVersions() const;
    QStringList GetCompleteVisualStudioBuildToolsVersions() const;
    QString GetSupportedVisualStudioVersionsText() const;
    QString GetVisualStudioName(const QString& version) const;
    QString GetVisualStudioBuildToolsName(const QString& version) const;
    bool IsVisualStudioVersionSelected(const QString& version) const;
    bool IsVisualStudioBuildToolsVersionSelected(const QString& version) const;
    bool IsEmbeddedEclipseAvailable() const;
    bool IsEclipseSupported() const;
    bool IsXCodeSupported() const;
    QString GetSupportedEclipseVersions() const;
    QString GetSupportedXcodeVersions() const;
    QString GetEclipsePath() const;
    QString GetXCodePath() const;
    DataModel::EclipseSource GetEclipseSource() const;
    DataModel::XCodeSource GetXCodeSource() const;
    QString GetCustomEclipseError() const { return customEclipseError; }
    QString GetCustomXcodeError() const { return customXcodeError; }
    bool IsValidIDESelection() const;
    void SetEclipsePath(const QString& value);
    void SetXCodePath(const QString& value);
    void SetEclipseSource(DataModel::EclipseSource source);
    void SetXCodeSource(DataModel::XCodeSource source);
    void SetVisualStudioVersionSelected(const QString& version, bool selected);
    void SetVisualStudioBuildToolsVersionSelected(const QString& version, bool selected);
    void ClearIDEErrors();
    // Refreshes the IDE data for the final selection, then emits
    // checkIdeFinished once, however often it is called before the answer.
    void OnComponentSelectionMade();

    // --- Prerequisites checklist.
    void CheckPrerequisites();
    void CheckPrerequisitesAfterComponentSelection();
    void CheckPrerequisitesBeforeInstall();
    void RecheckPrerequisites();
    bool DoPrerequisitesAllowInstallation() const;
    bool IsListPrerequisitesEmpty() const;
    QStringList GetCriticalPrerequisites() const;
    QStringList GetWarningPrerequisites() const;
    bool AreAfterLoadingPrerequisitesPresent() const;

    // --- Component selection and queries; rows are rows of the top-level
    // list.
    void SelectComponentByData(ComponentUIModel* component, const QList<int>& parentsToAlsoSelect);
    void SelectComponentByIndexInProduct(int componentIndex);
    void TryDeselectComponentByData(ComponentUIModel* component, const QList<int>& ignoredParentIndecies);
    void TryDeselectComponentByIndexInProduct(int componentIndex);
    void DeselectComponents(const QList<ComponentUIModel*>& componentsToRemove);
    bool IsComponentSelected(ComponentUIModel* component);
    bool IsComponentInstalled(ComponentUIModel* componentData);
    bool IsIndexedComponentInstalled(int componentIndex);
    bool IsComponentDisabled(int componentIndex);
    bool IsComponentDisabled(ComponentUIModel* component);
    QString GetComponentDisabledReasonBrief(int componentIndex);
    QString GetComponentDisabledReasonFull(int componentIndex);
    QString GetComponentDisabledReasonBrief(ComponentUIModel* component);
    bool IsValidComponentSelection() const;
    bool HasVisibleComponents() const;
    QStringList GetUpgradedComponentVersions(ComponentUIModel* component) const;

signals:
    void detectedVisualStudioVersionsChanged();
    void installationSummaryModelChanged();
    void currentProductChanged();
    void eulaAcceptedChanged();
    void installationLocationChanged();
    void downloadLocationChanged();
    void eclipsePathChanged();
    void eclipsePathProcessed();
    void xcodePathChanged();
    void selectedVisualStudioVersionsChanged();
    void selectedVisualStudioBuildToolsVersionsChanged();
    void componentsDeselectionTried(const ZolvaInstaller::InstallClient::Index& clickedComponent,
                                    const QList<ZolvaInstaller::InstallClient::Index>& requiredParents,
                                    const QList<ZolvaInstaller::InstallClient::Index>& recommendedAndOptionalParents);
    void prerequisitesChanged();
    void yopaConsentStatusChanged();
    void installedProductsChanged();
    void installModeChanged();
    void wizardStepsChanged();
    void installationSizeChanged();
    void downloadSizeChanged();
    void proxyModeChanged();
    void eclipseSourceChanged();
    void xcodeSourceChanged();
    void ideSelectionChanged();
    void openGetStartedGuideChanged();
    void installationLocationProcessed(ZolvaInstaller::InstallClient::SetLocationStatus status,
                                       const QString& previousValue, const QString& requestedValue,
                                       const QString& restrictedSymbolsMessage);
    void downloadLocationProcessed(ZolvaInstaller::InstallClient::SetLocationStatus status,
                                   const QString& requestedValue);
    void prerequisitesCheckSucceeded(bool afterLoadingPrerequisitesIncluded, bool isAfterComponentsPrerequisites);
    void prerequisitesCheckFailed(bool afterLoadingPrerequisitesIncluded, bool isAfterComponentsPrerequisites);
    void connectionOk();
    // `reason` is what the installer recorded of the failed check, when the
    // window asked for it; empty otherwise.
    void connectionFailed(const QString& reason);
    void fileDownloadFailed(const QString& url);
    // The download of `url` failed and is tried again in `seconds`: try
    // `attempt` of `attempts`; `reason` is what the installer recorded of
    // the failure (empty when nothing).
    void downloadRetryScheduled(const QString& url, const QString& reason, int attempt, int attempts, int seconds);
    // The file of `url` has arrived whole.
    void payloadDownloaded(const QString& url);
    // The run waits on a program (the back end, a package's program, by its
    // command line) that was stopped, until it is continued (process `pid`).
    void runWaitsOnStoppedProgram(const QString& program, qint64 pid);
    // The run no longer waits on the stopped process `pid`: it was
    // continued or has ended.
    void runNoLongerWaitsOnStoppedProgram(qint64 pid);
    void installationProgressChanged(double percentage);
    void installOperationMessageChanged(const QString& message);
    void installProgressChanged(const QString& message, double percentage);
    void integrityCheckProgressChanged(const QString& filePath, int progress);
    void downloadProgressChanged(const QString& current, const QString& total, const QString& speed, double progress);
    void installActionCompleted(ZolvaInstaller::InstallClient::ProductUIModel* product,
                                ZolvaInstaller::Core::InstallMode action,
                                ZolvaInstaller::InstallClient::ExecutionStatus status);
    void checkIdeFinished(bool isListPrerequisitesEmpty);
    void costlyActionStarted();
    void notifyAboutDependencies(const QList<ZolvaInstaller::InstallClient::ComponentUIModel*>& indeciesToRemove,
                                 const QStringList& requiredDependents, const QStringList& recommendedDependents);
    void componentsSelectionChanged();
    void componentsSizesChanged();
    void currentOperationIndexChanged();
    void productUpdatesCheckStatusChanged();
    void productUpdatesCheckFinished();
    void installActionInProgressChanged();
    void rollbackAvailableChanged();
    void runActiveChanged();
    void isRecommendedInstallationChanged();
    void canStartInstallation();
    void canResumeInstallation();
    void eclipsePathRejected();
    void xcodePathRejected();

private slots:
    void initializeFromInstaller();
    void initializeCurrentProduct();
    void initializeComponentModels();
    void initializePrerequisites();
    void initializeInstalledProducts();
    void onInstallActionCompleted(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void onPrerequisitesChecked(ZolvaInstaller::DataModel::PreRequisiteSequence sequence);
    void onProductLoaded(bool productLoadingResult);
    void onProxyChanged();
    void
    onComponentsDeselectionWarning(const ZolvaInstaller::InstallClient::Index& clicked,
                                   const QList<ZolvaInstaller::InstallClient::Index>& requiredParents,
                                   const QList<ZolvaInstaller::InstallClient::Index>& recommendedAndOptionalParents);
    void onComponentsDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onInstallOperationStarted(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo> progressInfo,
                                   bool disableRollback);
    void onDownloadProgressChanged(qulonglong current, qulonglong total, qulonglong speed);
    void onDownloadsStarted(const QStringList& urls);
    void onPayloadDownloaded(const QString& url);
    void onFileIntegrityCheckProgressChanged(const QString& filePath, int progress);
    void onStatisticsSent();
    void onIdeIntegrationUpdated();
    void onProductUpdatesChecked(
        ZolvaInstaller::InstallClient::ExecutionStatus status,
        const QMap<ZolvaInstaller::InstallClient::Index, ZolvaInstaller::DataModel::Display>& updatesInfo);
    void setRollbackUnavailable();
    void clearEclipsePathError();
    void clearXcodePathError();

private:
    // Who a guarded call names in its error line.
    static constexpr const char* owner = "DataPresenter";

    // Runs `body` on the installer; no installer or an installer error
    // ends as one error line and the neutral result.
    template <class Body> auto Ask(const char* operation, Body&& body) const
    {
        return GuardedCallOn(owner, operation, "installer", installer, std::forward<Body>(body));
    }

    void ConnectInstaller();
    void ReplaceCurrentProduct();
    void StartChecklist(const QList<DataModel::PreRequisiteSequence>& checklist);
    // The installer checks again before installing when the location
    // changes after such a check: its answer replaces the lists shown, and
    // neither moves the pages on nor starts the installation.
    void FollowLocationChange();
    void LogPageSequence() const;
    // Refuses `path` when it is an existing folder holding files of its own
    // (the user logs of an earlier installation aside): says so as a refused
    // installation location, the folder before it being `previous`.
    bool RefusedForHoldingFiles(const QString& path, const QString& previous);
    QString LocalPath(const QString& value) const;
    // A file link this presenter handed out, or the current product's local
    // getting-started guide.
    bool IsProducedFileLink(const QUrl& url) const;
    ComponentUIModel* TopLevelComponent(int row, const char* caller) const;
    QList<Index> TopLevelIndexes(ComponentUIModel* component, const QList<int>& rows) const;
    bool TopLevelRole(int row, int role) const;

    QString proxyServer;
    int proxyPort = 0;
    QString proxyLogin;
    QString proxyPassword;
    IInstaller* installer;
    bool offlineMode;
    bool eulaAccepted = false;
    bool recommendedInstallation = false;
    bool openGetStartedGuide = false;
    QStringList updateModeParameters;
    std::unique_ptr<ProductUIModel> currentProduct;
    ProxyConfiguration proxyMode = ProxyConfiguration::SystemProxy;
    ComponentsModel currentProductComponents;
    ComponentsLevelFilterModel currentProductTopLevelComponents;
    ComponentsSelectionFilterModel selectedComponents;
    std::unique_ptr<PrerequisitesController> prerequisites;
    bool followingLocationChange = false;
    InstalledProductsModel installedProductsSource;
    InstalledProductsFilterModel installedProducts;
    StepsModel wizardStepsSource;
    StepsFilterModel wizardSteps;
    Index mostRecentlyInstalledProduct;
    bool statisticsSendingStarted = false;
    bool installActionInProgress = false;
    bool rollbackAvailable = true;
    bool runActive = false;
    // How many user-visible errors there were when the window started the
    // run or the connection check; -1 when it did not.
    qsizetype errorsBeforeRun = -1;
    qsizetype errorsBeforeCheck = -1;
    bool actionFromDashboard = false;
    QString customEclipseError;
    QString customXcodeError;
    // File links handed out by GetLogLink and GetInfoLink, which
    // OpenExternalUrl may open even while elevated.
    mutable QList<QUrl> producedFileLinks;
    // The payloads of the run's downloads, and the last bytes reported, so
    // that the download bar fills only once every payload has arrived.
    PayloadTally payloads;
    quint64 downloadedBytes = 0;
    quint64 downloadTotalBytes = 0;
};

} // namespace ZolvaInstaller::InstallClient::UI
