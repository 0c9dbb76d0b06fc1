/*
 * Stands between QML and the DataPresenter, which holds the values and does the work. Signals
 * travel one way: the constructor has ConnectPresenter tie presenter signals to this object's
 * signals of the same name, so that QML can listen here. Calls travel the other way: each accessor
 * or action gives Forward its own name and a lambda that calls the presenter's method of that name
 * and returns any answer. GetUserErrors does more on the way out, turning plain error texts into
 * rich text through ErrorAsRichText.
 */
#include "ui/qml_layer.h"

#include "core/log/log.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"
#include "ui/data_presenter.h"

#include <QRegularExpression>

namespace ZolvaInstaller::InstallClient::UI {

namespace {

// A run's error as the failure page's rich text: the errors are plain text
// (a path may hold '<' or '&'), so every character shows as written; a web
// address in it becomes a link, and its line breaks stay breaks.
QString ErrorAsRichText(const QString& error)
{
    // Up to the first blank, quote or angle bracket; a sentence's closing
    // punctuation is not part of the address.
    static const QRegularExpression address(R"(https?://[^\s<>"']+?(?=[.,;:!?)\]]*(?:[\s<>"']|$)))");
    // The index in written marks how much of the error is already in text. For an address that
    // starts at 4 and ends before 20 in an error of 21 characters, the loop adds characters 0 to
    // 3, then the link, and leaves written at 20; the last character is added after the loop.
    QString text;
    qsizetype written = 0;
    // Matches come from left to right without overlap, so written only grows and no character is
    // added twice.
    for (const QRegularExpressionMatch& match : address.globalMatch(error)) {
        // The match ends where nothing but closing punctuation stands before a blank, a quote, an
        // angle bracket or the end. That punctuation is looked at but not captured, so a full stop
        // after the address falls into the next plain piece.
        const QString url = match.captured();
        text += error.mid(written, match.capturedStart() - written).toHtmlEscaped();
        // The address is escaped for the attribute as well as for the shown text, since a quote or
        // '&' has a meaning in both. A percent escape in it survives, because arg does not scan
        // the text it has just inserted.
        text += QString("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
        written = match.capturedEnd();
    }
    // An error without an address skips the loop and is escaped as a whole here.
    text += error.mid(written).toHtmlEscaped();
    // This has to come last: a break tag put in before the escaping would be shown as text.
    return text.replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

// Without a presenter the object is still built, but it relays nothing, because ConnectPresenter
// is not reached.
QmlLayer::QmlLayer(DataPresenter* presenter, QObject* parent) : QObject(parent), presenter(presenter)
{
    if (!presenter) {
        Core::Log::LogError("Cannot initialize qml layer: data presenter is null");
        return;
    }
    Core::Log::LogInfo("Connecting to data presenter signals...");
    ConnectPresenter();
}

// Each connection joins a signal to a signal, so the arguments pass through unchanged and no slot
// is needed. The member pointers let the compiler check that both signatures fit. A new presenter
// signal needs its own line here before QML can hear it through this object. Call this once: the
// connections are not marked unique, so a second call would make every relayed signal arrive
// twice.
void QmlLayer::ConnectPresenter()
{
    connect(presenter, &DataPresenter::detectedVisualStudioVersionsChanged, this,
            &QmlLayer::detectedVisualStudioVersionsChanged);
    connect(presenter, &DataPresenter::installationSummaryModelChanged, this,
            &QmlLayer::installationSummaryModelChanged);
    connect(presenter, &DataPresenter::currentProductChanged, this, &QmlLayer::currentProductChanged);
    connect(presenter, &DataPresenter::eulaAcceptedChanged, this, &QmlLayer::eulaAcceptedChanged);
    connect(presenter, &DataPresenter::installationLocationChanged, this, &QmlLayer::installationLocationChanged);
    connect(presenter, &DataPresenter::downloadLocationChanged, this, &QmlLayer::downloadLocationChanged);
    connect(presenter, &DataPresenter::eclipsePathChanged, this, &QmlLayer::eclipsePathChanged);
    connect(presenter, &DataPresenter::xcodePathChanged, this, &QmlLayer::xcodePathChanged);
    connect(presenter, &DataPresenter::selectedVisualStudioVersionsChanged, this,
            &QmlLayer::selectedVisualStudioVersionsChanged);
    connect(presenter, &DataPresenter::selectedVisualStudioBuildToolsVersionsChanged, this,
            &QmlLayer::selectedVisualStudioBuildToolsVersionsChanged);
    connect(presenter, &DataPresenter::prerequisitesChanged, this, &QmlLayer::prerequisitesChanged);
    connect(presenter, &DataPresenter::yopaConsentStatusChanged, this, &QmlLayer::yopaConsentStatusChanged);
    connect(presenter, &DataPresenter::installedProductsChanged, this, &QmlLayer::installedProductsChanged);
    connect(presenter, &DataPresenter::installModeChanged, this, &QmlLayer::installModeChanged);
    // Moves of the current step are not relayed here; StepsFilterModel, which GetSteps returns,
    // raises currentStepChanged itself.
    connect(presenter, &DataPresenter::wizardStepsChanged, this, &QmlLayer::wizardStepsChanged);
    connect(presenter, &DataPresenter::installationSizeChanged, this, &QmlLayer::installationSizeChanged);
    connect(presenter, &DataPresenter::downloadSizeChanged, this, &QmlLayer::downloadSizeChanged);
    // The mode is the one proxy setting with a relay. Server, port, login and password have none,
    // so QML has to read them again when it needs fresh values.
    connect(presenter, &DataPresenter::proxyModeChanged, this, &QmlLayer::proxyModeChanged);
    connect(presenter, &DataPresenter::eclipseSourceChanged, this, &QmlLayer::eclipseSourceChanged);
    connect(presenter, &DataPresenter::xcodeSourceChanged, this, &QmlLayer::xcodeSourceChanged);
    connect(presenter, &DataPresenter::ideSelectionChanged, this, &QmlLayer::ideSelectionChanged);
    connect(presenter, &DataPresenter::openGetStartedGuideChanged, this, &QmlLayer::openGetStartedGuideChanged);
    // Each location has two signals, a changed one above and a processed one here, and they are
    // relayed separately. A listener to one of them does not hear the other.
    connect(presenter, &DataPresenter::installationLocationProcessed, this, &QmlLayer::installationLocationProcessed);
    connect(presenter, &DataPresenter::downloadLocationProcessed, this, &QmlLayer::downloadLocationProcessed);
    // The outcome of a check comes as one of two signals instead of a return value, so a page that
    // waits for a check has to handle both.
    connect(presenter, &DataPresenter::prerequisitesCheckSucceeded, this, &QmlLayer::prerequisitesCheckSucceeded);
    connect(presenter, &DataPresenter::prerequisitesCheckFailed, this, &QmlLayer::prerequisitesCheckFailed);
    connect(presenter, &DataPresenter::connectionOk, this, &QmlLayer::connectionOk);
    connect(presenter, &DataPresenter::connectionFailed, this, &QmlLayer::connectionFailed);
    connect(presenter, &DataPresenter::downloadRetryScheduled, this, &QmlLayer::downloadRetryScheduled);
    connect(presenter, &DataPresenter::payloadDownloaded, this, &QmlLayer::payloadDownloaded);
    // This signal and the next belong together: a page that reacts to the start of the wait needs
    // the second one to take its notice down again.
    connect(presenter, &DataPresenter::runWaitsOnStoppedProgram, this, &QmlLayer::runWaitsOnStoppedProgram);
    connect(presenter, &DataPresenter::runNoLongerWaitsOnStoppedProgram, this,
            &QmlLayer::runNoLongerWaitsOnStoppedProgram);
    connect(presenter, &DataPresenter::fileDownloadFailed, this, &QmlLayer::fileDownloadFailed);
    connect(presenter, &DataPresenter::installationProgressChanged, this, &QmlLayer::installationProgressChanged);
    connect(presenter, &DataPresenter::installOperationMessageChanged, this, &QmlLayer::installOperationMessageChanged);
    connect(presenter, &DataPresenter::integrityCheckProgressChanged, this, &QmlLayer::integrityCheckProgressChanged);
    connect(presenter, &DataPresenter::downloadProgressChanged, this, &QmlLayer::downloadProgressChanged);
    connect(presenter, &DataPresenter::installActionCompleted, this, &QmlLayer::installActionCompleted);
    connect(presenter, &DataPresenter::checkIdeFinished, this, &QmlLayer::checkIdeFinished);
    connect(presenter, &DataPresenter::costlyActionStarted, this, &QmlLayer::costlyActionStarted);
    connect(presenter, &DataPresenter::notifyAboutDependencies, this, &QmlLayer::notifyAboutDependencies);
    connect(presenter, &DataPresenter::componentsSelectionChanged, this, &QmlLayer::componentsSelectionChanged);
    connect(presenter, &DataPresenter::componentsSizesChanged, this, &QmlLayer::componentsSizesChanged);
    connect(presenter, &DataPresenter::currentOperationIndexChanged, this, &QmlLayer::currentOperationIndexChanged);
    connect(presenter, &DataPresenter::productUpdatesCheckStatusChanged, this,
            &QmlLayer::productUpdatesCheckStatusChanged);
    connect(presenter, &DataPresenter::productUpdatesCheckFinished, this, &QmlLayer::productUpdatesCheckFinished);
    connect(presenter, &DataPresenter::installActionInProgressChanged, this, &QmlLayer::installActionInProgressChanged);
    connect(presenter, &DataPresenter::rollbackAvailableChanged, this, &QmlLayer::rollbackAvailableChanged);
    connect(presenter, &DataPresenter::runActiveChanged, this, &QmlLayer::runActiveChanged);
    connect(presenter, &DataPresenter::isRecommendedInstallationChanged, this,
            &QmlLayer::isRecommendedInstallationChanged);
    // These two come from the presenter to QML. StartInstallation and ResumeInstallation are the
    // calls in the other direction; nothing in the layer links a signal to its call.
    connect(presenter, &DataPresenter::canStartInstallation, this, &QmlLayer::canStartInstallation);
    connect(presenter, &DataPresenter::canResumeInstallation, this, &QmlLayer::canResumeInstallation);
}

// --- Property accessors.

bool QmlLayer::GetEulaAccepted() const
{
    // The name given to Forward is plain text that the compiler does not compare with the method,
    // so a rename has to change it as well. The lambda takes a non-const presenter even in const
    // methods such as this one: const covers this object, not the presenter it points to.
    return Forward("GetEulaAccepted", [](DataPresenter& target) { return target.GetEulaAccepted(); });
}

void QmlLayer::SetEulaAccepted(bool value)
{
    // The lambda holds value by reference, so it may run only while this call lasts. Nothing is
    // emitted here; eulaAcceptedChanged reaches QML when the presenter raises its own signal.
    Forward("SetEulaAccepted", [&value](DataPresenter& target) { target.SetEulaAccepted(value); });
}

// The matching setter, SetInstallationLocation, stands further down with the other location calls.
QString QmlLayer::GetInstallationLocation() const
{
    return Forward("GetInstallationLocation", [](DataPresenter& target) { return target.GetInstallationLocation(); });
}

QString QmlLayer::GetDownloadLocation() const
{
    return Forward("GetDownloadLocation", [](DataPresenter& target) { return target.GetDownloadLocation(); });
}

// No signal named for this answer is relayed in ConnectPresenter, so a binding is not told under
// that name if it changes. The same goes for the Xcode counterpart and the supported version
// texts.
bool QmlLayer::IsEclipseSupported() const
{
    return Forward("IsEclipseSupported", [](DataPresenter& target) { return target.IsEclipseSupported(); });
}

bool QmlLayer::IsXCodeSupported() const
{
    return Forward("IsXCodeSupported", [](DataPresenter& target) { return target.IsXCodeSupported(); });
}

QString QmlLayer::GetSupportedEclipseVersions() const
{
    return Forward("GetSupportedEclipseVersions",
                   [](DataPresenter& target) { return target.GetSupportedEclipseVersions(); });
}

QString QmlLayer::GetSupportedXcodeVersions() const
{
    return Forward("GetSupportedXcodeVersions",
                   [](DataPresenter& target) { return target.GetSupportedXcodeVersions(); });
}

// The path and the source are separate values with separate signals, eclipsePathChanged and
// eclipseSourceChanged. Setting one through this layer sends the presenter nothing about the
// other.
QString QmlLayer::GetEclipsePath() const
{
    return Forward("GetEclipsePath", [](DataPresenter& target) { return target.GetEclipsePath(); });
}

QString QmlLayer::GetXCodePath() const
{
    return Forward("GetXCodePath", [](DataPresenter& target) { return target.GetXCodePath(); });
}

ZolvaInstaller::DataModel::EclipseSource QmlLayer::GetEclipseSource() const
{
    return Forward("GetEclipseSource", [](DataPresenter& target) { return target.GetEclipseSource(); });
}

ZolvaInstaller::DataModel::XCodeSource QmlLayer::GetXCodeSource() const
{
    return Forward("GetXCodeSource", [](DataPresenter& target) { return target.GetXCodeSource(); });
}

ZolvaInstaller::InstallClient::YopaConsentStatus QmlLayer::GetYopaConsentStatus() const
{
    return Forward("GetYopaConsentStatus", [](DataPresenter& target) { return target.GetYopaConsentStatus(); });
}

// The size arrives as text, so QML can show it but should not calculate with it.
QString QmlLayer::GetInstallationSize() const
{
    return Forward("GetInstallationSize", [](DataPresenter& target) { return target.GetInstallationSize(); });
}

QString QmlLayer::GetDownloadTotalSize() const
{
    return Forward("GetDownloadTotalSize", [](DataPresenter& target) { return target.GetDownloadTotalSize(); });
}

// GetDownloadTotalSize answers with text, so this gives QML a way to test for zero without reading
// a number out of that text. The relayed signal for the download size is downloadSizeChanged.
bool QmlLayer::IsZeroDownloadTotalSize() const
{
    return Forward("IsZeroDownloadTotalSize", [](DataPresenter& target) { return target.IsZeroDownloadTotalSize(); });
}

ZolvaInstaller::InstallClient::ProxyConfiguration QmlLayer::GetProxyMode() const
{
    return Forward("GetProxyMode", [](DataPresenter& target) { return target.GetProxyMode(); });
}

QString QmlLayer::GetProxyServer() const
{
    return Forward("GetProxyServer", [](DataPresenter& target) { return target.GetProxyServer(); });
}

// Server, port, login and password each go to the presenter in a call of their own, so between two
// of these calls it holds a mix of new and old values.
void QmlLayer::SetProxyServer(const QString& value)
{
    Forward("SetProxyServer", [&value](DataPresenter& target) { target.SetProxyServer(value); });
}

int QmlLayer::GetProxyPort() const
{
    return Forward("GetProxyPort", [](DataPresenter& target) { return target.GetProxyPort(); });
}

// The number is passed on as it comes, with no check here that it lies in the range of port
// numbers.
void QmlLayer::SetProxyPort(int value)
{
    Forward("SetProxyPort", [&value](DataPresenter& target) { target.SetProxyPort(value); });
}

QString QmlLayer::GetProxyLogin() const
{
    return Forward("GetProxyLogin", [](DataPresenter& target) { return target.GetProxyLogin(); });
}

void QmlLayer::SetProxyLogin(const QString& value)
{
    Forward("SetProxyLogin", [&value](DataPresenter& target) { target.SetProxyLogin(value); });
}

// The password goes back to QML as plain text, just as the presenter returns it, so keep it out of
// logs and of texts on the page.
QString QmlLayer::GetProxyPassword() const
{
    return Forward("GetProxyPassword", [](DataPresenter& target) { return target.GetProxyPassword(); });
}

void QmlLayer::SetProxyPassword(const QString& value)
{
    Forward("SetProxyPassword", [&value](DataPresenter& target) { target.SetProxyPassword(value); });
}

QUrl QmlLayer::GetInstallationGuideLink() const
{
    return Forward("GetInstallationGuideLink", [](DataPresenter& target) { return target.GetInstallationGuideLink(); });
}

QUrl QmlLayer::GetGeneralDeveloperForumPage() const
{
    return Forward("GetGeneralDeveloperForumPage",
                   [](DataPresenter& target) { return target.GetGeneralDeveloperForumPage(); });
}

QUrl QmlLayer::GetFAQsLink() const
{
    return Forward("GetFAQsLink", [](DataPresenter& target) { return target.GetFAQsLink(); });
}

// The relayed signal for this value is installModeChanged, not one named after the getter.
ZolvaInstaller::Core::InstallMode QmlLayer::GetCurrentMode() const
{
    return Forward("GetCurrentMode", [](DataPresenter& target) { return target.GetCurrentMode(); });
}

// This validity answer and the one for the IDE selection are asked for, not pushed: the signals to
// ask again on are componentsSelectionChanged and ideSelectionChanged.
bool QmlLayer::IsValidComponentSelection() const
{
    return Forward("IsValidComponentSelection",
                   [](DataPresenter& target) { return target.IsValidComponentSelection(); });
}

bool QmlLayer::IsValidIDESelection() const
{
    return Forward("IsValidIDESelection", [](DataPresenter& target) { return target.IsValidIDESelection(); });
}

// The text is returned as the presenter gives it; only GetUserErrors turns errors into rich text,
// so markup characters are not escaped here.
QString QmlLayer::GetCustomEclipseError() const
{
    return Forward("GetCustomEclipseError", [](DataPresenter& target) { return target.GetCustomEclipseError(); });
}

QString QmlLayer::GetCustomXcodeError() const
{
    return Forward("GetCustomXcodeError", [](DataPresenter& target) { return target.GetCustomXcodeError(); });
}

bool QmlLayer::IsInstallDirLocked() const
{
    return Forward("IsInstallDirLocked", [](DataPresenter& target) { return target.IsInstallDirLocked(); });
}

// The names differ across this value: the setter is SetProductUpdatesCheck and the relayed signal
// productUpdatesCheckStatusChanged. A search for one of them misses the others.
bool QmlLayer::IsProductUpdatesCheckInProgress() const
{
    return Forward("IsProductUpdatesCheckInProgress",
                   [](DataPresenter& target) { return target.IsProductUpdatesCheckInProgress(); });
}

void QmlLayer::SetProductUpdatesCheck(bool value)
{
    Forward("SetProductUpdatesCheck", [&value](DataPresenter& target) { target.SetProductUpdatesCheck(value); });
}

bool QmlLayer::IsInstallActionInProgress() const
{
    return Forward("IsInstallActionInProgress",
                   [](DataPresenter& target) { return target.IsInstallActionInProgress(); });
}

// QML can write this flag as well as read it, so its value does not come from the presenter's own
// work alone.
void QmlLayer::SetInstallActionInProgress(bool value)
{
    Forward("SetInstallActionInProgress",
            [&value](DataPresenter& target) { target.SetInstallActionInProgress(value); });
}

bool QmlLayer::IsRollbackAvailable() const
{
    return Forward("IsRollbackAvailable", [](DataPresenter& target) { return target.IsRollbackAvailable(); });
}

void QmlLayer::SetRollbackAvailable(bool value)
{
    Forward("SetRollbackAvailable", [&value](DataPresenter& target) { target.SetRollbackAvailable(value); });
}

// There is no setter beside this one, unlike the two flags before it: QML can read whether a run
// is active and follow runActiveChanged, but cannot set it through this object.
bool QmlLayer::IsRunActive() const
{
    return Forward("IsRunActive", [](DataPresenter& target) { return target.IsRunActive(); });
}

bool QmlLayer::IsEULAProvided() const
{
    return Forward("IsEULAProvided", [](DataPresenter& target) { return target.IsEULAProvided(); });
}

bool QmlLayer::GetRecommendedInstallation() const
{
    return Forward("GetRecommendedInstallation",
                   [](DataPresenter& target) { return target.GetRecommendedInstallation(); });
}

// The relayed signal is isRecommendedInstallationChanged, with an "is" that neither accessor has.
void QmlLayer::SetRecommendedInstallation(bool value)
{
    Forward("SetRecommendedInstallation",
            [&value](DataPresenter& target) { target.SetRecommendedInstallation(value); });
}

bool QmlLayer::GetOpenGetStartedGuide() const
{
    return Forward("GetOpenGetStartedGuide", [](DataPresenter& target) { return target.GetOpenGetStartedGuide(); });
}

void QmlLayer::SetOpenGetStartedGuide(bool value)
{
    Forward("SetOpenGetStartedGuide", [&value](DataPresenter& target) { target.SetOpenGetStartedGuide(value); });
}

// The pointer is passed through as the presenter returns it, null included, and is neither stored
// nor given a parent here. QML has to test it before use and fetch it again after
// currentProductChanged instead of keeping an old one.
ZolvaInstaller::InstallClient::ProductUIModel* QmlLayer::GetCurrentProduct() const
{
    return Forward("GetCurrentProduct", [](DataPresenter& target) { return target.GetCurrentProduct(); });
}

// Three component models are offered: this selection filter, the whole components model and the
// top-level filter. A row number from one view is not an index for another, so it must not be
// carried across without mapping.
ZolvaInstaller::InstallClient::UI::ComponentsSelectionFilterModel* QmlLayer::GetSelectedComponents() const
{
    return Forward("GetSelectedComponents", [](DataPresenter& target) { return target.GetSelectedComponents(); });
}

ZolvaInstaller::InstallClient::UI::ComponentsModel* QmlLayer::GetCurrentProductComponents() const
{
    return Forward("GetCurrentProductComponents",
                   [](DataPresenter& target) { return target.GetCurrentProductComponents(); });
}

ZolvaInstaller::InstallClient::UI::ComponentsLevelFilterModel* QmlLayer::GetCurrentProductTopLevelComponents() const
{
    return Forward("GetCurrentProductTopLevelComponents",
                   [](DataPresenter& target) { return target.GetCurrentProductTopLevelComponents(); });
}

// These texts are handed on without escaping, unlike the errors in GetUserErrors, so markup in
// them reaches the page as markup. The relayed prerequisitesChanged is the signal to read both
// lists again.
QStringList QmlLayer::GetCriticalPrerequisites() const
{
    return Forward("GetCriticalPrerequisites", [](DataPresenter& target) { return target.GetCriticalPrerequisites(); });
}

QStringList QmlLayer::GetWarningPrerequisites() const
{
    return Forward("GetWarningPrerequisites", [](DataPresenter& target) { return target.GetWarningPrerequisites(); });
}

ZolvaInstaller::InstallClient::UI::InstalledProductsFilterModel* QmlLayer::GetInstalledProducts() const
{
    return Forward("GetInstalledProducts", [](DataPresenter& target) { return target.GetInstalledProducts(); });
}

// This is the filter model, so its rows are the visible window and not the whole sequence. Its
// GoNext, GoBack, GoCurrent and GetPageState still work on the whole StepsModel behind it. After
// wizardStepsChanged, fetch the model again.
ZolvaInstaller::InstallClient::UI::StepsFilterModel* QmlLayer::GetSteps() const
{
    return Forward("GetSteps", [](DataPresenter& target) { return target.GetSteps(); });
}

QString QmlLayer::GetCurrentInstanceId() const
{
    return Forward("GetCurrentInstanceId", [](DataPresenter& target) { return target.GetCurrentInstanceId(); });
}

// --- Products, links and results.

double QmlLayer::GetScaleFactor() const
{
    return Forward("GetScaleFactor", [](DataPresenter& target) { return target.GetScaleFactor(); });
}

bool QmlLayer::IsOfflineMode() const
{
    return Forward("IsOfflineMode", [](DataPresenter& target) { return target.IsOfflineMode(); });
}

// The product comes from QML and is handed on unchecked, so a null pointer reaches the presenter
// as null. This holds for the other methods that take a product too.
bool QmlLayer::IsMostRecentlyInstalled(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    return Forward("IsMostRecentlyInstalled",
                   [&](DataPresenter& target) { return target.IsMostRecentlyInstalled(product); });
}

// Separate from GetInfoLink, so that a page can decide whether to show the link without looking at
// the URL itself.
bool QmlLayer::HasInfoLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    return Forward("HasInfoLink", [&](DataPresenter& target) { return target.HasInfoLink(product); });
}

QUrl QmlLayer::GetInfoLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    return Forward("GetInfoLink", [&](DataPresenter& target) { return target.GetInfoLink(product); });
}

QUrl QmlLayer::GetLogLink(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    return Forward("GetLogLink", [&](DataPresenter& target) { return target.GetLogLink(product); });
}

// The bool is the presenter's own answer; this layer does not look at the URL or report a failure,
// so the caller has to use the result.
bool QmlLayer::OpenExternalUrl(const QUrl& url) const
{
    return Forward("OpenExternalUrl", [&](DataPresenter& target) { return target.OpenExternalUrl(url); });
}

// The first entry is the support message and the errors follow in their order, so two errors give
// three entries. Without errors the list still has one entry: its length, not its emptiness, tells
// whether something failed.
QStringList QmlLayer::GetUserErrors() const
{
    return Forward("GetUserErrors", [](DataPresenter& target) {
        QStringList errors;
        for (const QString& error : target.GetUserErrors()) {
            errors << ErrorAsRichText(error);
        }
        // Added after the loop so that it does not pass through ErrorAsRichText: markup in the
        // support message stays markup, while the errors are escaped.
        errors.prepend(target.GetUserErrorsSupportMessage(false));
        return errors;
    });
}

void QmlLayer::OpenInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    Forward("OpenInstallLocation", [&](DataPresenter& target) { target.OpenInstallLocation(product); });
}

QString QmlLayer::GetInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel* product) const
{
    return Forward("GetInstallLocation", [&](DataPresenter& target) { return target.GetInstallLocation(product); });
}

void QmlLayer::CopyToClipboard(const QString& text)
{
    Forward("CopyToClipboard", [&](DataPresenter& target) { target.CopyToClipboard(text); });
}

QString QmlLayer::GetInstallerVersion() const
{
    return Forward("GetInstallerVersion", [](DataPresenter& target) { return target.GetInstallerVersion(); });
}

// --- Components.

void QmlLayer::TryDeselectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel* component,
                                          const QList<int>& ignoredParentIndecies)
{
    // Nothing comes back to tell whether the component was dropped. QML reads the state with
    // IsComponentSelected or waits for the relayed componentsSelectionChanged. The list of parent
    // indices is passed on as given.
    Forward("TryDeselectComponentByData",
            [&](DataPresenter& target) { target.TryDeselectComponentByData(component, ignoredParentIndecies); });
}

// A component can be named by its model or by its index in the product, and each way has its own
// presenter method. The index counts in the product, not in a filtered view, and its range is not
// checked here.
void QmlLayer::TryDeselectComponentByIndexInProduct(int componentIndex)
{
    Forward("TryDeselectComponentByIndexInProduct",
            [&](DataPresenter& target) { target.TryDeselectComponentByIndexInProduct(componentIndex); });
}

// The whole list goes over in one call, so the presenter can treat it as one change; a loop over
// the single-component call would hand it one change at a time.
void QmlLayer::DeselectComponents(const QList<ZolvaInstaller::InstallClient::ComponentUIModel*>& componentsToRemove)
{
    Forward("DeselectComponents", [&](DataPresenter& target) { target.DeselectComponents(componentsToRemove); });
}

// The second argument names parents to select along with the component, whereas the list in
// TryDeselectComponentByData names parents to ignore. The two lists are not interchangeable.
void QmlLayer::SelectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel* component,
                                     const QList<int>& parentsToAlsoSelect)
{
    Forward("SelectComponentByData",
            [&](DataPresenter& target) { target.SelectComponentByData(component, parentsToAlsoSelect); });
}

void QmlLayer::SelectComponentByIndexInProduct(int componentIndex)
{
    Forward("SelectComponentByIndexInProduct",
            [&](DataPresenter& target) { target.SelectComponentByIndexInProduct(componentIndex); });
}

bool QmlLayer::IsComponentSelected(ZolvaInstaller::InstallClient::ComponentUIModel* component)
{
    return Forward("IsComponentSelected", [&](DataPresenter& target) { return target.IsComponentSelected(component); });
}

// The index and model forms of this question have different names, unlike the overloaded
// IsComponentDisabled below.
bool QmlLayer::IsIndexedComponentInstalled(int componentIndex)
{
    return Forward("IsIndexedComponentInstalled",
                   [&](DataPresenter& target) { return target.IsIndexedComponentInstalled(componentIndex); });
}

bool QmlLayer::IsComponentInstalled(ZolvaInstaller::InstallClient::ComponentUIModel* componentData)
{
    return Forward("IsComponentInstalled",
                   [&](DataPresenter& target) { return target.IsComponentInstalled(componentData); });
}

// The argument's type picks the presenter's overload: an int asks by index, a pointer by model.
// Both overloads give Forward the same name, so that name alone does not tell them apart.
bool QmlLayer::IsComponentDisabled(int componentIndex)
{
    return Forward("IsComponentDisabled",
                   [&](DataPresenter& target) { return target.IsComponentDisabled(componentIndex); });
}

bool QmlLayer::IsComponentDisabled(ZolvaInstaller::InstallClient::ComponentUIModel* component)
{
    return Forward("IsComponentDisabled", [&](DataPresenter& target) { return target.IsComponentDisabled(component); });
}

QString QmlLayer::GetComponentDisabledReasonBrief(ZolvaInstaller::InstallClient::ComponentUIModel* component)
{
    return Forward("GetComponentDisabledReasonBrief",
                   [&](DataPresenter& target) { return target.GetComponentDisabledReasonBrief(component); });
}

QString QmlLayer::GetComponentDisabledReasonBrief(int componentIndex)
{
    return Forward("GetComponentDisabledReasonBrief",
                   [&](DataPresenter& target) { return target.GetComponentDisabledReasonBrief(componentIndex); });
}

// The full reason is offered by index only, while the brief one can also be asked for with a
// component model.
QString QmlLayer::GetComponentDisabledReasonFull(int componentIndex)
{
    return Forward("GetComponentDisabledReasonFull",
                   [&](DataPresenter& target) { return target.GetComponentDisabledReasonFull(componentIndex); });
}

bool QmlLayer::HasVisibleComponents() const
{
    return Forward("HasVisibleComponents", [](DataPresenter& target) { return target.HasVisibleComponents(); });
}

// Selecting or deselecting a component does not call this; QML has to report that the choice is
// made in a call of its own.
void QmlLayer::OnComponentSelectionMade()
{
    Forward("OnComponentSelectionMade", [](DataPresenter& target) { target.OnComponentSelectionMade(); });
}

// The answer is a list, so QML has to be ready for none, one or several versions.
QStringList QmlLayer::GetUpgradedComponentVersions(ZolvaInstaller::InstallClient::ComponentUIModel* component) const
{
    return Forward("GetUpgradedComponentVersions",
                   [&](DataPresenter& target) { return target.GetUpgradedComponentVersions(component); });
}

// --- IDE integration.

QStringList QmlLayer::GetIDEIntegrationList() const
{
    return Forward("GetIDEIntegrationList", [](DataPresenter& target) { return target.GetIDEIntegrationList(); });
}

bool QmlLayer::IsIDEIntegrationAvailable() const
{
    return Forward("IsIDEIntegrationAvailable",
                   [](DataPresenter& target) { return target.IsIDEIntegrationAvailable(); });
}

// Visual Studio versions come in three separate lists, complete, incomplete and missing. The
// relayed signal for detected versions is detectedVisualStudioVersionsChanged, after which all
// three should be read again.
QStringList QmlLayer::GetCompleteVisualStudioVersions() const
{
    return Forward("GetCompleteVisualStudioVersions",
                   [](DataPresenter& target) { return target.GetCompleteVisualStudioVersions(); });
}

QStringList QmlLayer::GetIncompleteVisualStudioVersions() const
{
    return Forward("GetIncompleteVisualStudioVersions",
                   [](DataPresenter& target) { return target.GetIncompleteVisualStudioVersions(); });
}

QStringList QmlLayer::GetMissingVisualStudioVersions() const
{
    return Forward("GetMissingVisualStudioVersions",
                   [](DataPresenter& target) { return target.GetMissingVisualStudioVersions(); });
}

QString QmlLayer::GetSupportedVisualStudioVersionsText() const
{
    return Forward("GetSupportedVisualStudioVersionsText",
                   [](DataPresenter& target) { return target.GetSupportedVisualStudioVersionsText(); });
}

QStringList QmlLayer::GetCompleteVisualStudioBuildToolsVersions() const
{
    return Forward("GetCompleteVisualStudioBuildToolsVersions",
                   [](DataPresenter& target) { return target.GetCompleteVisualStudioBuildToolsVersions(); });
}

// The version string is the key for the name, for the selected test and for the selection setter,
// so QML should pass it on unchanged. Build Tools have parallel methods, and a version must go to
// the family it came from.
QString QmlLayer::GetVisualStudioName(const QString& version) const
{
    return Forward("GetVisualStudioName", [&](DataPresenter& target) { return target.GetVisualStudioName(version); });
}

QString QmlLayer::GetVisualStudioBuildToolsName(const QString& version) const
{
    return Forward("GetVisualStudioBuildToolsName",
                   [&](DataPresenter& target) { return target.GetVisualStudioBuildToolsName(version); });
}

bool QmlLayer::IsEmbeddedEclipseAvailable() const
{
    return Forward("IsEmbeddedEclipseAvailable",
                   [](DataPresenter& target) { return target.IsEmbeddedEclipseAvailable(); });
}

// Visual Studio and its Build Tools are asked about through different presenter methods and have
// different relayed signals, so a selection in one says nothing here about the other.
bool QmlLayer::IsVisualStudioVersionSelected(const QString& version) const
{
    return Forward("IsVisualStudioVersionSelected",
                   [&](DataPresenter& target) { return target.IsVisualStudioVersionSelected(version); });
}

bool QmlLayer::IsVisualStudioBuildToolsVersionSelected(const QString& version) const
{
    return Forward("IsVisualStudioBuildToolsVersionSelected",
                   [&](DataPresenter& target) { return target.IsVisualStudioBuildToolsVersionSelected(version); });
}

// Clears through the presenter without saying which error; no argument limits it to Eclipse or
// Xcode.
void QmlLayer::ClearIDEErrors()
{
    Forward("ClearIDEErrors", [](DataPresenter& target) { target.ClearIDEErrors(); });
}

// Sends the path alone. If the choice of source has to change with it, QML must call
// SetEclipseSource too.
void QmlLayer::SetEclipsePath(const QString& value)
{
    Forward("SetEclipsePath", [&](DataPresenter& target) { target.SetEclipsePath(value); });
}

void QmlLayer::SetXCodePath(const QString& value)
{
    Forward("SetXCodePath", [&](DataPresenter& target) { target.SetXCodePath(value); });
}

void QmlLayer::SetEclipseSource(ZolvaInstaller::DataModel::EclipseSource value)
{
    Forward("SetEclipseSource", [&](DataPresenter& target) { target.SetEclipseSource(value); });
}

void QmlLayer::SetXCodeSource(ZolvaInstaller::DataModel::XCodeSource value)
{
    Forward("SetXCodeSource", [&](DataPresenter& target) { target.SetXCodeSource(value); });
}

// The flag gives the wanted state and is no toggle, so a repeated call with the same values asks
// for the same result.
void QmlLayer::SetVisualStudioVersionSelected(const QString& version, bool selected)
{
    Forward("SetVisualStudioVersionSelected",
            [&](DataPresenter& target) { target.SetVisualStudioVersionSelected(version, selected); });
}

void QmlLayer::SetVisualStudioBuildToolsVersionSelected(const QString& version, bool selected)
{
    Forward("SetVisualStudioBuildToolsVersionSelected",
            [&](DataPresenter& target) { target.SetVisualStudioBuildToolsVersionSelected(version, selected); });
}

// --- Page flow and actions.

int QmlLayer::GetCurrentOperationIndex() const
{
    return Forward("GetCurrentOperationIndex", [](DataPresenter& target) { return target.GetCurrentOperationIndex(); });
}

// The answer holds for the moment of the call. After another check has reported success or failure
// it has to be asked for again.
bool QmlLayer::DoPrerequisitesAllowInstallation() const
{
    return Forward("DoPrerequisitesAllowInstallation",
                   [](DataPresenter& target) { return target.DoPrerequisitesAllowInstallation(); });
}

// StepsModel has no dashboard sequence for Install and raises CoreException for that mode, so QML
// should not ask for it from the dashboard.
void QmlLayer::ConfigurePageSequenceFromDashboard(ZolvaInstaller::Core::InstallMode mode)
{
    Forward("ConfigurePageSequenceFromDashboard",
            [&](DataPresenter& target) { target.ConfigurePageSequenceFromDashboard(mode); });
}

// In StepsModel a start-up request for Update matches no case and leaves the sequence as it was,
// without an error.
void QmlLayer::ConfigurePageSequenceFromStartup(ZolvaInstaller::Core::InstallMode mode)
{
    Forward("ConfigurePageSequenceFromStartup",
            [&](DataPresenter& target) { target.ConfigurePageSequenceFromStartup(mode); });
}

// From the welcome page StepsModel knows Install and Download only and raises CoreException for
// other modes. The flag is passed on beside the mode for the presenter to judge.
void QmlLayer::ConfigurePageSequenceFromWelcome(ZolvaInstaller::Core::InstallMode mode, bool isCustomInstall)
{
    Forward("ConfigurePageSequenceFromWelcome",
            [&](DataPresenter& target) { target.ConfigurePageSequenceFromWelcome(mode, isCustomInstall); });
}

// Product and mode travel in one call, so the presenter never sees the new mode with the previous
// product, as it could with two separate setters.
void QmlLayer::StartProductAction(ZolvaInstaller::InstallClient::ProductUIModel* product,
                                  ZolvaInstaller::Core::InstallMode mode)
{
    Forward("StartProductAction", [&](DataPresenter& target) { target.StartProductAction(product, mode); });
}

void QmlLayer::SetCurrentMode(ZolvaInstaller::Core::InstallMode mode)
{
    Forward("SetCurrentMode", [&](DataPresenter& target) { target.SetCurrentMode(mode); });
}

// Returns no result. What happens in the run comes back through relayed signals such as
// installationProgressChanged, installOperationMessageChanged and installActionCompleted, so
// connect to them before calling.
void QmlLayer::StartInstallation()
{
    Forward("StartInstallation", [](DataPresenter& target) { target.StartInstallation(); });
}

void QmlLayer::ResumeInstallation()
{
    Forward("ResumeInstallation", [](DataPresenter& target) { target.ResumeInstallation(); });
}

// Whether a rollback is on offer is a separate question, IsRollbackAvailable; this method does not
// ask it before passing the request on.
void QmlLayer::StartRollback()
{
    Forward("StartRollback", [](DataPresenter& target) { target.StartRollback(); });
}

void QmlLayer::ReloadInstaller()
{
    Forward("ReloadInstaller", [](DataPresenter& target) { target.ReloadInstaller(); });
}

void QmlLayer::OnMainWindowClosing()
{
    Forward("OnMainWindowClosing", [](DataPresenter& target) { target.OnMainWindowClosing(); });
}

// Takes no value, so through this object the mark can be set but not cleared.
// IsActionFromDashboard reads it back.
void QmlLayer::SetActionFromDashboard()
{
    Forward("SetActionFromDashboard", [](DataPresenter& target) { target.SetActionFromDashboard(); });
}

bool QmlLayer::IsActionFromDashboard() const
{
    return Forward("IsActionFromDashboard", [](DataPresenter& target) { return target.IsActionFromDashboard(); });
}

// --- Prerequisites.

void QmlLayer::RecheckPrerequisites()
{
    Forward("RecheckPrerequisites", [](DataPresenter& target) { target.RecheckPrerequisites(); });
}

// The recheck, this check, the one after component selection and the one before installation are
// separate presenter calls. None returns a result; the outcome is heard through
// prerequisitesCheckSucceeded or prerequisitesCheckFailed.
void QmlLayer::CheckPrerequisites()
{
    Forward("CheckPrerequisites", [](DataPresenter& target) { target.CheckPrerequisites(); });
}

void QmlLayer::CheckPrerequisitesAfterComponentSelection()
{
    Forward("CheckPrerequisitesAfterComponentSelection",
            [](DataPresenter& target) { target.CheckPrerequisitesAfterComponentSelection(); });
}

void QmlLayer::CheckPrerequisitesBeforeInstall()
{
    Forward("CheckPrerequisitesBeforeInstall", [](DataPresenter& target) { target.CheckPrerequisitesBeforeInstall(); });
}

// --- Locations, files and texts.

QUrl QmlLayer::GetFileDialogDefaultFolder()
{
    return Forward("GetFileDialogDefaultFolder",
                   [](DataPresenter& target) { return target.GetFileDialogDefaultFolder(); });
}

// Folders for dialogs are QUrl, while the locations below are set as QString. No conversion is
// made here, so a URL picked in a dialog has to become a path before it is passed on, if a path is
// what the presenter needs.
QUrl QmlLayer::GetUserHomeFolder() const
{
    return Forward("GetUserHomeFolder", [](DataPresenter& target) { return target.GetUserHomeFolder(); });
}

// Returns nothing, so a refused or adjusted value is not visible at the call. Read
// GetInstallationLocation again after the relayed signals for the location.
void QmlLayer::SetInstallationLocation(const QString& value)
{
    Forward("SetInstallationLocation", [&](DataPresenter& target) { target.SetInstallationLocation(value); });
}

void QmlLayer::SetDownloadLocation(const QString& value)
{
    Forward("SetDownloadLocation", [&](DataPresenter& target) { target.SetDownloadLocation(value); });
}

QString QmlLayer::GetEULAText() const
{
    return Forward("GetEULAText", [](DataPresenter& target) { return target.GetEULAText(); });
}

QString QmlLayer::GetYopaText() const
{
    return Forward("GetYopaText", [](DataPresenter& target) { return target.GetYopaText(); });
}

// False is the only sign of failure that comes back here, with no reason, so a page that ignores
// the result cannot tell the user that nothing was saved.
bool QmlLayer::SaveEulaAs(const QString& filePath) const
{
    return Forward("SaveEulaAs", [&](DataPresenter& target) { return target.SaveEulaAs(filePath); });
}

QString QmlLayer::GetEulaDefaultSavePath() const
{
    return Forward("GetEulaDefaultSavePath", [](DataPresenter& target) { return target.GetEulaDefaultSavePath(); });
}

QString QmlLayer::GetEulaFileExtension() const
{
    return Forward("GetEulaFileExtension", [](DataPresenter& target) { return target.GetEulaFileExtension(); });
}

QString QmlLayer::GetEulaFilename() const
{
    return Forward("GetEulaFilename", [](DataPresenter& target) { return target.GetEulaFilename(); });
}

// --- Product updates, consent, proxy.

void QmlLayer::DownloadProductUpdate(ZolvaInstaller::InstallClient::ProductUIModel* currentProduct)
{
    Forward("DownloadProductUpdate", [&](DataPresenter& target) { target.DownloadProductUpdate(currentProduct); });
}

void QmlLayer::CancelDownloadProductUpdate()
{
    Forward("CancelDownloadProductUpdate", [](DataPresenter& target) { target.CancelDownloadProductUpdate(); });
}

// The installer exits after the update's program has started, so it is
// never awaited here.
void QmlLayer::RestartWithUpdate()
{
    Forward("RestartWithUpdate", [](DataPresenter& target) { target.RestartWithUpdate(false); });
}

void QmlLayer::ResumeDownloadProductUpdate()
{
    Forward("ResumeDownloadProductUpdate", [](DataPresenter& target) { target.ResumeDownloadProductUpdate(); });
}

// Passed on as given; the relayed yopaConsentStatusChanged is the signal to read the status again.
void QmlLayer::SetYopaConsentStatus(ZolvaInstaller::InstallClient::YopaConsentStatus status)
{
    Forward("SetYopaConsentStatus", [&](DataPresenter& target) { target.SetYopaConsentStatus(status); });
}

// Sends the mode alone; the server, port and login data keep the values last sent through their
// own setters.
void QmlLayer::SetProxyMode(ZolvaInstaller::InstallClient::ProxyConfiguration mode)
{
    Forward("SetProxyMode", [&](DataPresenter& target) { target.SetProxyMode(mode); });
}

// Carries no values, so the proxy fields that should count must have been sent to the presenter by
// their setters before this call.
void QmlLayer::SetProxyFromUI()
{
    Forward("SetProxyFromUI", [](DataPresenter& target) { target.SetProxyFromUI(); });
}

// The answer comes as connectionOk or connectionFailed, not as a return value.
void QmlLayer::CheckInternetConnection()
{
    Forward("CheckInternetConnection", [](DataPresenter& target) { target.CheckInternetConnection(); });
}

} // namespace ZolvaInstaller::InstallClient::UI
