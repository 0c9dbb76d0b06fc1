/*
 * Turns QML reads, calls and assignments into calls on the presenter and turns the presenter's
 * changes back into QML updates. A property read or an invokable call enters through a method of
 * QmlLayer, which wraps the work in a callable and hands it to Forward; Forward passes it with the
 * presenter pointer to GuardedCallOn. News travels the other way as signals, and a NOTIFY signal
 * makes QML call the getter again, since no value is cached here. Most actions return void, so
 * their progress and outcome have to be picked up from signals.
 */
#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/enumerations.h"
#include "ui/guarded_call.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

// The model classes are just forward-declared below, but the code moc generates needs their full
// definitions to register the pointer types used in properties, invokable methods and signals.
// These lines put the includes into the generated source and spare everyone who includes this
// header. A new model type in a property or invokable signature needs its own line here.
Q_MOC_INCLUDE("installclient/package/component_ui_model.h")
Q_MOC_INCLUDE("installclient/package/product_ui_model.h")
Q_MOC_INCLUDE("ui/models/components_level_filter_model.h")
Q_MOC_INCLUDE("ui/models/components_model.h")
Q_MOC_INCLUDE("ui/models/components_selection_filter_model.h")
Q_MOC_INCLUDE("ui/models/installed_products_filter_model.h")
Q_MOC_INCLUDE("ui/models/steps_filter_model.h")

namespace ZolvaInstaller::InstallClient {
class ComponentUIModel;
class ProductUIModel;
} // namespace ZolvaInstaller::InstallClient

namespace ZolvaInstaller::InstallClient::UI {

class ComponentsLevelFilterModel;
class ComponentsModel;
class ComponentsSelectionFilterModel;
// Has no Q_MOC_INCLUDE line because it appears just in the constructor and a private field, which
// moc does not describe to QML. Code that calls into the presenter still needs its full header.
class DataPresenter;
class InstalledProductsFilterModel;
class StepsFilterModel;

// The one object the installer window's QML binds to ("installerData"): a
// flat surface of properties, invokable methods and signals, each passed
// one-to-one to the data presenter, whose signals it relays. It keeps no
// state and owns nothing; models and view models it hands out stay the
// presenter's. Two calls differ from plain forwarding: GetUserErrors puts
// the support message first and turns the run's plain-text errors into rich
// text that shows them as written, RestartWithUpdate starts the update
// detached.
//
// No exception reaches QML: a failing call logs one error line and
// answers its neutral value, and a facade built without presenter answers
// every call that way. Main thread only.
class QmlLayer : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool EulaAccepted READ GetEulaAccepted WRITE SetEulaAccepted NOTIFY eulaAcceptedChanged)
    Q_PROPERTY(QString InstallationLocation READ GetInstallationLocation WRITE SetInstallationLocation NOTIFY
                   installationLocationChanged)
    Q_PROPERTY(
        QString DownloadLocation READ GetDownloadLocation WRITE SetDownloadLocation NOTIFY downloadLocationChanged)
    Q_PROPERTY(bool EclipseSupport READ IsEclipseSupported CONSTANT)
    Q_PROPERTY(bool XCodeSupport READ IsXCodeSupported CONSTANT)
    Q_PROPERTY(QString SupportedEclipseVersions READ GetSupportedEclipseVersions CONSTANT)
    Q_PROPERTY(QString SupportedXcodeVersions READ GetSupportedXcodeVersions CONSTANT)
    Q_PROPERTY(QString EclipsePath READ GetEclipsePath WRITE SetEclipsePath NOTIFY eclipsePathChanged)
    Q_PROPERTY(QString XCodePath READ GetXCodePath WRITE SetXCodePath NOTIFY xcodePathChanged)
    Q_PROPERTY(ZolvaInstaller::DataModel::EclipseSource EclipseSource READ GetEclipseSource WRITE SetEclipseSource
                   NOTIFY eclipseSourceChanged)
    Q_PROPERTY(ZolvaInstaller::DataModel::XCodeSource XCodeSource READ GetXCodeSource WRITE SetXCodeSource NOTIFY
                   xcodeSourceChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::YopaConsentStatus YopaConsentStatus READ GetYopaConsentStatus WRITE
                   SetYopaConsentStatus NOTIFY yopaConsentStatusChanged)
    Q_PROPERTY(QString InstallationSize READ GetInstallationSize NOTIFY installationSizeChanged)
    Q_PROPERTY(QString DownloadTotalSize READ GetDownloadTotalSize NOTIFY downloadSizeChanged)
    Q_PROPERTY(bool ZeroDownloadTotalSize READ IsZeroDownloadTotalSize NOTIFY downloadSizeChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::ProxyConfiguration ProxyMode READ GetProxyMode WRITE SetProxyMode NOTIFY
                   proxyModeChanged)
    Q_PROPERTY(QString ProxyServer READ GetProxyServer WRITE SetProxyServer)
    Q_PROPERTY(int ProxyPort READ GetProxyPort WRITE SetProxyPort)
    Q_PROPERTY(QString ProxyLogin READ GetProxyLogin WRITE SetProxyLogin)
    Q_PROPERTY(QString ProxyPassword READ GetProxyPassword WRITE SetProxyPassword)
    Q_PROPERTY(QUrl InstallationGuideLink READ GetInstallationGuideLink CONSTANT)
    Q_PROPERTY(QUrl GeneralDeveloperForumPage READ GetGeneralDeveloperForumPage CONSTANT)
    Q_PROPERTY(QUrl FAQsLink READ GetFAQsLink CONSTANT)
    Q_PROPERTY(ZolvaInstaller::Core::InstallMode CurrentMode READ GetCurrentMode WRITE SetCurrentMode NOTIFY
                   installModeChanged)
    Q_PROPERTY(bool ValidComponentsSelection READ IsValidComponentSelection NOTIFY componentsSelectionChanged)
    Q_PROPERTY(bool ValidIDESelection READ IsValidIDESelection NOTIFY ideSelectionChanged)
    Q_PROPERTY(QString CustomEclipseError READ GetCustomEclipseError NOTIFY ideSelectionChanged)
    Q_PROPERTY(QString CustomXcodeError READ GetCustomXcodeError NOTIFY ideSelectionChanged)
    Q_PROPERTY(bool InstallDirLocked READ IsInstallDirLocked NOTIFY currentProductChanged)
    Q_PROPERTY(int CurrentOperationIndex READ GetCurrentOperationIndex NOTIFY currentOperationIndexChanged)
    Q_PROPERTY(bool ProductUpdatesCheckInProgress READ IsProductUpdatesCheckInProgress WRITE SetProductUpdatesCheck
                   NOTIFY productUpdatesCheckStatusChanged)
    Q_PROPERTY(bool InstallActionInProgress READ IsInstallActionInProgress WRITE SetInstallActionInProgress NOTIFY
                   installActionInProgressChanged)
    Q_PROPERTY(
        bool RollbackAvailable READ IsRollbackAvailable WRITE SetRollbackAvailable NOTIFY rollbackAvailableChanged)
    Q_PROPERTY(bool RunActive READ IsRunActive NOTIFY runActiveChanged)
    Q_PROPERTY(bool EULAProvided READ IsEULAProvided NOTIFY currentProductChanged)
    Q_PROPERTY(bool IsRecommendedInstallation READ GetRecommendedInstallation WRITE SetRecommendedInstallation NOTIFY
                   isRecommendedInstallationChanged)
    Q_PROPERTY(bool OpenGetStartedGuide READ GetOpenGetStartedGuide WRITE SetOpenGetStartedGuide NOTIFY
                   openGetStartedGuideChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::ProductUIModel* CurrentProduct READ GetCurrentProduct NOTIFY
                   currentProductChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::UI::ComponentsSelectionFilterModel* SelectedComponents READ
                   GetSelectedComponents NOTIFY installationSummaryModelChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::UI::ComponentsModel* CurrentProductComponents READ
                   GetCurrentProductComponents NOTIFY currentProductChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::UI::ComponentsLevelFilterModel* CurrentProductTopLevelComponents READ
                   GetCurrentProductTopLevelComponents NOTIFY currentProductChanged)
    Q_PROPERTY(QStringList CriticalPrerequisites READ GetCriticalPrerequisites NOTIFY prerequisitesChanged)
    Q_PROPERTY(QStringList WarningPrerequisites READ GetWarningPrerequisites NOTIFY prerequisitesChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::UI::InstalledProductsFilterModel* InstalledProducts READ
                   GetInstalledProducts NOTIFY installedProductsChanged)
    Q_PROPERTY(ZolvaInstaller::InstallClient::UI::StepsFilterModel* WizardSteps READ GetSteps NOTIFY wizardStepsChanged)
    Q_PROPERTY(QString CurrentInstanceId READ GetCurrentInstanceId)

public:
    // Accepts a null presenter. The parent governs the lifetime of this facade, not that of the
    // presenter, so the presenter has to be kept alive separately. The default for parent makes
    // this callable with one argument, and explicit stops a presenter pointer from converting
    // silently into a facade.
    explicit QmlLayer(DataPresenter* presenter, QObject* parent = nullptr);

    // --- Property accessors that are not invokable methods as well.
    bool GetEulaAccepted() const;
    void SetEulaAccepted(bool value);
    QString GetInstallationLocation() const;
    QString GetDownloadLocation() const;
    // Backs a CONSTANT property, as do IsXCodeSupported, the two supported-version texts and the
    // three link getters. QML may read such a value once and keep it, so the answer must be
    // settled before the first binding reads it and must not change afterwards.
    bool IsEclipseSupported() const;
    bool IsXCodeSupported() const;
    QString GetSupportedEclipseVersions() const;
    QString GetSupportedXcodeVersions() const;
    QString GetEclipsePath() const;
    QString GetXCodePath() const;
    ZolvaInstaller::DataModel::EclipseSource GetEclipseSource() const;
    ZolvaInstaller::DataModel::XCodeSource GetXCodeSource() const;
    ZolvaInstaller::InstallClient::YopaConsentStatus GetYopaConsentStatus() const;
    QString GetInstallationSize() const;
    QString GetDownloadTotalSize() const;
    // The total size goes to QML as display text, which is awkward to compare with zero, so the
    // test has a property of its own. Both share downloadSizeChanged and are therefore read again
    // together.
    bool IsZeroDownloadTotalSize() const;
    ZolvaInstaller::InstallClient::ProxyConfiguration GetProxyMode() const;
    // The server, port, login and password properties have no NOTIFY signal. A binding to them
    // shows the value from its last evaluation, and proxyModeChanged announces the mode alone, so
    // a page that needs current values has to read them afresh.
    QString GetProxyServer() const;
    void SetProxyServer(const QString& value);
    int GetProxyPort() const;
    void SetProxyPort(int value);
    QString GetProxyLogin() const;
    void SetProxyLogin(const QString& value);
    QString GetProxyPassword() const;
    void SetProxyPassword(const QString& value);
    QUrl GetInstallationGuideLink() const;
    QUrl GetGeneralDeveloperForumPage() const;
    QUrl GetFAQsLink() const;
    ZolvaInstaller::Core::InstallMode GetCurrentMode() const;
    bool IsValidComponentSelection() const;
    // Shares ideSelectionChanged with the two custom-path error texts below, so one emission
    // refreshes both the verdict and the messages that go with it.
    bool IsValidIDESelection() const;
    QString GetCustomEclipseError() const;
    QString GetCustomXcodeError() const;
    // Tied to currentProductChanged, like IsEULAProvided and the component models of the current
    // product. A change of the lock while the product stays the same reaches bindings just when
    // that signal is emitted.
    bool IsInstallDirLocked() const;
    bool IsProductUpdatesCheckInProgress() const;
    // Writer of the ProductUpdatesCheckInProgress property; moc finds it by this exact name, so
    // renaming it means changing the property declaration too.
    void SetProductUpdatesCheck(bool value);
    bool IsInstallActionInProgress() const;
    void SetInstallActionInProgress(bool value);
    bool IsRollbackAvailable() const;
    void SetRollbackAvailable(bool value);
    // Read-only for QML, unlike the in-progress and rollback flags above, which QML may also
    // assign. It has its own signal, so it must not be taken for another name of
    // InstallActionInProgress.
    bool IsRunActive() const;
    bool IsEULAProvided() const;
    bool GetRecommendedInstallation() const;
    void SetRecommendedInstallation(bool value);
    bool GetOpenGetStartedGuide() const;
    void SetOpenGetStartedGuide(bool value);
    // This and the other model getters are reached through properties and are deliberately best
    // left without Q_INVOKABLE: the QML engine takes ownership of a parentless QObject returned by
    // an invokable method and may garbage-collect it, whereas an object read from a property keeps
    // its C++ owner.
    ZolvaInstaller::InstallClient::ProductUIModel* GetCurrentProduct() const;
    ZolvaInstaller::InstallClient::UI::ComponentsSelectionFilterModel* GetSelectedComponents() const;
    ZolvaInstaller::InstallClient::UI::ComponentsModel* GetCurrentProductComponents() const;
    ZolvaInstaller::InstallClient::UI::ComponentsLevelFilterModel* GetCurrentProductTopLevelComponents() const;
    QStringList GetCriticalPrerequisites() const;
    QStringList GetWarningPrerequisites() const;
    ZolvaInstaller::InstallClient::UI::InstalledProductsFilterModel* GetInstalledProducts() const;
    // QML knows this as WizardSteps; the accessor's name differs from the property's.
    ZolvaInstaller::InstallClient::UI::StepsFilterModel* GetSteps() const;
    // Its property has neither NOTIFY nor CONSTANT, so it suits a read at the moment of use. A
    // binding would not follow a later change.
    QString GetCurrentInstanceId() const;

    // --- Products, links and results.
    Q_INVOKABLE double GetScaleFactor() const;
    Q_INVOKABLE bool IsOfflineMode() const;
    // A null in QML arrives as a null pointer in this and the other calls that take a product or
    // component. Being methods with an argument, they are not refreshed by a NOTIFY signal of
    // their own; a binding needs another reason to evaluate again.
    Q_INVOKABLE bool IsMostRecentlyInstalled(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    Q_INVOKABLE bool HasInfoLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    Q_INVOKABLE QUrl GetInfoLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    Q_INVOKABLE QUrl GetLogLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    Q_INVOKABLE bool OpenExternalUrl(const QUrl& url) const;
    // The view must render the entries as rich text, otherwise markup and escapes become visible.
    // Code that counts errors has to allow for the leading support message.
    Q_INVOKABLE QStringList GetUserErrors() const;
    Q_INVOKABLE void OpenInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    // Asks about the given product, whereas GetInstallationLocation backs the editable
    // InstallationLocation property and takes no product.
    Q_INVOKABLE QString GetInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel* product) const;
    Q_INVOKABLE void CopyToClipboard(const QString& text);
    Q_INVOKABLE QString GetInstallerVersion() const;

    // --- Components.
    Q_INVOKABLE void TryDeselectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel* component,
                                                const QList<int>& ignoredParentIndecies);
    // Returns nothing, so QML cannot learn from the call whether the component was deselected. It
    // has to watch the selection signals or ask IsComponentSelected.
    Q_INVOKABLE void TryDeselectComponentByIndexInProduct(int componentIndex);
    Q_INVOKABLE void
    DeselectComponents(const QList<ZolvaInstaller::InstallClient::ComponentUIModel*>& componentsToRemove);
    Q_INVOKABLE void SelectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel* component,
                                           const QList<int>& parentsToAlsoSelect);
    Q_INVOKABLE void SelectComponentByIndexInProduct(int componentIndex);
    Q_INVOKABLE bool IsComponentSelected(ZolvaInstaller::InstallClient::ComponentUIModel* component);
    Q_INVOKABLE bool IsIndexedComponentInstalled(int componentIndex);
    Q_INVOKABLE bool IsComponentInstalled(ZolvaInstaller::InstallClient::ComponentUIModel* componentData);
    Q_INVOKABLE bool IsComponentDisabled(int componentIndex);
    // QML chooses between the overloads by argument: a number such as 3 goes to the index version,
    // a component object to this one.
    Q_INVOKABLE bool IsComponentDisabled(ZolvaInstaller::InstallClient::ComponentUIModel* component);
    // QML takes the overload declared last when a component object fits
    // neither better: as with IsComponentDisabled, the one for an object
    // comes second, so that a dependency row gets its own reason rather
    // than that of the first card.
    Q_INVOKABLE QString GetComponentDisabledReasonBrief(int componentIndex);
    Q_INVOKABLE QString GetComponentDisabledReasonBrief(ZolvaInstaller::InstallClient::ComponentUIModel* component);
    // Has an index version alone, so a row that holds just a component object needs the
    // component's index in the product to ask for the full text.
    Q_INVOKABLE QString GetComponentDisabledReasonFull(int componentIndex);
    Q_INVOKABLE bool HasVisibleComponents() const;
    Q_INVOKABLE void OnComponentSelectionMade();
    Q_INVOKABLE QStringList
    GetUpgradedComponentVersions(ZolvaInstaller::InstallClient::ComponentUIModel* component) const;

    // --- IDE integration.
    Q_INVOKABLE QStringList GetIDEIntegrationList() const;
    Q_INVOKABLE bool IsIDEIntegrationAvailable() const;
    Q_INVOKABLE QStringList GetCompleteVisualStudioVersions() const;
    Q_INVOKABLE QStringList GetIncompleteVisualStudioVersions() const;
    Q_INVOKABLE QStringList GetMissingVisualStudioVersions() const;
    Q_INVOKABLE QString GetSupportedVisualStudioVersionsText() const;
    Q_INVOKABLE QStringList GetCompleteVisualStudioBuildToolsVersions() const;
    Q_INVOKABLE QString GetVisualStudioName(const QString& version) const;
    Q_INVOKABLE QString GetVisualStudioBuildToolsName(const QString& version) const;
    Q_INVOKABLE bool IsEmbeddedEclipseAvailable() const;
    // Depends on an argument and so cannot be a property. QML has to ask again when
    // selectedVisualStudioVersionsChanged arrives; the Build Tools query below has its own
    // counterpart signal.
    Q_INVOKABLE bool IsVisualStudioVersionSelected(const QString& version) const;
    Q_INVOKABLE bool IsVisualStudioBuildToolsVersionSelected(const QString& version) const;
    Q_INVOKABLE void ClearIDEErrors();
    // Serves both as the writer of the EclipsePath property and as a method QML can call, as do
    // the three setters after it. Both routes end in the same code, so a change here affects
    // assignments as well as calls.
    Q_INVOKABLE void SetEclipsePath(const QString& value);
    Q_INVOKABLE void SetXCodePath(const QString& value);
    Q_INVOKABLE void SetEclipseSource(ZolvaInstaller::DataModel::EclipseSource value);
    Q_INVOKABLE void SetXCodeSource(ZolvaInstaller::DataModel::XCodeSource value);
    Q_INVOKABLE void SetVisualStudioVersionSelected(const QString& version, bool selected);
    Q_INVOKABLE void SetVisualStudioBuildToolsVersionSelected(const QString& version, bool selected);

    // --- Page flow and actions.
    Q_INVOKABLE int GetCurrentOperationIndex() const;
    Q_INVOKABLE bool DoPrerequisitesAllowInstallation() const;
    Q_INVOKABLE void ConfigurePageSequenceFromDashboard(ZolvaInstaller::Core::InstallMode mode);
    Q_INVOKABLE void ConfigurePageSequenceFromStartup(ZolvaInstaller::Core::InstallMode mode);
    Q_INVOKABLE void ConfigurePageSequenceFromWelcome(ZolvaInstaller::Core::InstallMode mode, bool isCustomInstall);
    Q_INVOKABLE void StartProductAction(ZolvaInstaller::InstallClient::ProductUIModel* product,
                                        ZolvaInstaller::Core::InstallMode mode);
    Q_INVOKABLE void SetCurrentMode(ZolvaInstaller::Core::InstallMode mode);
    Q_INVOKABLE void StartInstallation();
    Q_INVOKABLE void ResumeInstallation();
    Q_INVOKABLE void StartRollback();
    Q_INVOKABLE void ReloadInstaller();
    Q_INVOKABLE void OnMainWindowClosing();
    // Takes no argument and has no counterpart here that clears the mark. The mark is not stored
    // in this object; IsActionFromDashboard asks for it through the presenter.
    Q_INVOKABLE void SetActionFromDashboard();
    Q_INVOKABLE bool IsActionFromDashboard() const;

    // --- Prerequisites.
    Q_INVOKABLE void RecheckPrerequisites();
    Q_INVOKABLE void CheckPrerequisites();
    Q_INVOKABLE void CheckPrerequisitesAfterComponentSelection();
    Q_INVOKABLE void CheckPrerequisitesBeforeInstall();

    // --- Locations, files and texts.
    Q_INVOKABLE QUrl GetFileDialogDefaultFolder();
    Q_INVOKABLE QUrl GetUserHomeFolder() const;
    Q_INVOKABLE void SetInstallationLocation(const QString& value);
    Q_INVOKABLE void SetDownloadLocation(const QString& value);
    Q_INVOKABLE QString GetEULAText() const;
    Q_INVOKABLE QString GetYopaText() const;
    Q_INVOKABLE bool SaveEulaAs(const QString& filePath) const;
    Q_INVOKABLE QString GetEulaDefaultSavePath() const;
    Q_INVOKABLE QString GetEulaFileExtension() const;
    Q_INVOKABLE QString GetEulaFilename() const;

    // --- Product updates, consent, proxy.
    Q_INVOKABLE void DownloadProductUpdate(ZolvaInstaller::InstallClient::ProductUIModel* currentProduct);
    // Names no product, and neither does the resume call, so which download is meant depends on
    // what the presenter already holds.
    Q_INVOKABLE void CancelDownloadProductUpdate();
    // Because the update starts detached, its process does not end with the installer that
    // launched it.
    Q_INVOKABLE void RestartWithUpdate();
    Q_INVOKABLE void ResumeDownloadProductUpdate();
    Q_INVOKABLE void SetYopaConsentStatus(ZolvaInstaller::InstallClient::YopaConsentStatus status);
    Q_INVOKABLE void SetProxyMode(ZolvaInstaller::InstallClient::ProxyConfiguration mode);
    Q_INVOKABLE void SetProxyFromUI();
    // The answer does not come back from the call; connectionOk or connectionFailed, the latter
    // with a reason, carries it.
    Q_INVOKABLE void CheckInternetConnection();

signals:
    // Belongs to no property, so bindings do not react to it by themselves; a handler must call
    // the Visual Studio version queries again. QML derives the handler name from the signal: this
    // one is handled by onDetectedVisualStudioVersionsChanged.
    void detectedVisualStudioVersionsChanged();
    void installationSummaryModelChanged();
    void currentProductChanged();
    void eulaAcceptedChanged();
    void installationLocationChanged();
    void downloadLocationChanged();
    void eclipsePathChanged();
    // Spelled with a small c although the property is XCodePath, so the QML handler is
    // onXcodePathChanged. The same holds for xcodeSourceChanged.
    void xcodePathChanged();
    void selectedVisualStudioVersionsChanged();
    void selectedVisualStudioBuildToolsVersionsChanged();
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
    // Carries the previous value besides the requested one, so a handler can put the old location
    // back into the page. The download counterpart below has no previous value, and its handler
    // must have remembered it.
    void installationLocationProcessed(ZolvaInstaller::InstallClient::SetLocationStatus status,
                                       const QString& previousValue, const QString& requestedValue,
                                       const QString& restrictedSymbolsMessage);
    void downloadLocationProcessed(ZolvaInstaller::InstallClient::SetLocationStatus status,
                                   const QString& requestedValue);
    // Has the same two flags in the same order as prerequisitesCheckFailed. Both are plain bools,
    // so swapping them would compile unnoticed and make handlers mistake one kind of check for
    // another.
    void prerequisitesCheckSucceeded(bool afterLoadingPrerequisitesIncluded, bool isAfterComponentsPrerequisites);
    void prerequisitesCheckFailed(bool afterLoadingPrerequisitesIncluded, bool isAfterComponentsPrerequisites);
    void connectionOk();
    void connectionFailed(const QString& reason);
    void downloadRetryScheduled(const QString& url, const QString& reason, int attempt, int attempts, int seconds);
    void payloadDownloaded(const QString& url);
    void runWaitsOnStoppedProgram(const QString& program, qint64 pid);
    // Carries the process id without the program name, so a handler has to remember the id from
    // runWaitsOnStoppedProgram to know which notice to withdraw.
    void runNoLongerWaitsOnStoppedProgram(qint64 pid);
    void fileDownloadFailed(const QString& url);
    void installationProgressChanged(double percentage);
    void installOperationMessageChanged(const QString& message);
    void integrityCheckProgressChanged(const QString& filePath, int progress);
    // The first three values are ready-made texts for display, while progress is the number to use
    // for a bar.
    void downloadProgressChanged(const QString& current, const QString& total, const QString& speed, double progress);
    // Types are written with their full namespaces here and in the other signatures because moc
    // records them as text. A shortened name can fail to match the registered type when QML or a
    // string-based connection looks it up.
    void installActionCompleted(ZolvaInstaller::InstallClient::ProductUIModel* product,
                                ZolvaInstaller::Core::InstallMode action,
                                ZolvaInstaller::InstallClient::ExecutionStatus status);
    void checkIdeFinished(bool isListPrerequisitesEmpty);
    void costlyActionStarted();
    // Despite its name, indeciesToRemove holds component pointers, not numbers. It has the list
    // type DeselectComponents takes, so a handler can pass it on unchanged once the user agrees.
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
    // A notification without a value, although its name reads like a query; the same goes for
    // canResumeInstallation.
    void canStartInstallation();
    void canResumeInstallation();

private:
    // Bindings depend on this relay: a NOTIFY signal that is declared above but not connected to
    // its presenter signal leaves its properties showing old values in QML.
    void ConnectPresenter();
    // Runs `body` on the presenter; no presenter or a presenter error ends
    // as one error line and the neutral result.
    template <class Body> auto Forward(const char* operation, Body&& body) const
    {
        // The return type is deduced from the guarded call, so one helper serves every accessor: a
        // body that yields an int gives an int, and a void body works too because returning a void
        // expression is legal. Plain auto returns by value, so no reference into the presenter
        // escapes. The neutral result has the same type as a real one, which means a caller cannot
        // tell a failure from the return value; the operation name should therefore identify the
        // method.
        return GuardedCallOn("QmlLayer", operation, "data presenter", presenter, std::forward<Body>(body));
    }

    // A raw pointer that is not reset when the presenter is destroyed. Forward can recognise a
    // null pointer but not a dangling one, so the presenter must outlive each call made through
    // this object. Constness of the methods covers the pointer and not the presenter behind it,
    // which is why const methods such as OpenInstallLocation can still trigger actions.
    DataPresenter* presenter;
};

} // namespace ZolvaInstaller::InstallClient::UI
