/*
 * Carries the GUI's actions for an installation from the choice of product to the opening of its
 * guide, and answers the questions its pages ask on the way. Most methods are a single Ask to the
 * installer; the rest add checks on input, folders and links before or after it.
 * StartProductAction or DownloadProductUpdate sets the active product and mode, which
 * StartInstallation and ResumeInstallation then use to choose between an installation and an
 * update download. State shared between calls includes the error counts taken before an action,
 * the file links handed to the GUI, and the proxy fields that SetProxyFromUI applies together.
 */
#include "ui/data_presenter.h"

#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/conversion.h"
#include "core/utils/instance_locations.h"
#include "core/utils/user_identity.h"
#include "downloadmanager/i_download_manager.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/proxy.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>

namespace ZolvaInstaller::InstallClient::UI {

using Core::InstallMode;
using Core::Log;
using Core::Utils::Conversion;

namespace {

QString NativeSizeText(qint64 bytes)
{
    // A double represents whole byte counts exactly up to 2^53, far beyond real package sizes, so
    // the conversion loses nothing that matters.
    return Conversion::SizeToString(double(bytes));
}

// How many of a folder's entries a refusal names.
constexpr qsizetype namedEntries = 3;

// Whether `entry` and everything below it is among `left` (what killed
// installations created); a link is not followed.
bool AllLeftByKilledRuns(const QFileInfo& entry, const QSet<QString>& left)
{
    // The set has to hold absolute paths in the form QDir::cleanPath gives, since entries are
    // looked up by exact text.
    if (!left.contains(QDir::cleanPath(entry.absoluteFilePath()))) {
        return false;
    }
    // A file has nothing below it, and a link is judged by its own path alone, because what it
    // points to may lie outside the folder.
    if (!entry.isDir() || entry.isSymLink()) {
        return true;
    }
    // Hidden and system entries are included so that a user's hidden file also counts. Without the
    // FollowSymlinks flag the iterator does not descend into linked folders.
    QDirIterator below(entry.absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (below.hasNext()) {
        // One foreign entry is enough to keep the whole folder. With "C:/App" and "C:/App/bin" in
        // the set, a file "C:/App/bin/notes.txt" makes the answer false for "C:/App".
        if (!left.contains(QDir::cleanPath(below.next()))) {
            return false;
        }
    }
    return true;
}

// The entries of an existing folder that are not the installer's own (the
// folder of the user logs an earlier installation left, what installations
// killed before their end created and the next back end removes), by name;
// empty for a folder that is missing or empty, or a path that is no folder.
QStringList EntriesOfItsOwn(const QString& path, const QSet<QString>& leftByKilledRuns)
{
    const QFileInfo folder(path);
    // A relative path is not examined, since it would be resolved against the process's current
    // directory; it yields no entries and so causes no refusal here.
    if (!folder.isAbsolute() || !folder.isDir()) {
        return {};
    }
    // Sorting by name gives a stable order, so a repeated refusal of the same folder names the
    // same entries.
    QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // The name is excused only when it is a folder. A plain file of that name is not the
    // installer's log folder and stays in the list.
    if (QFileInfo(QDir(path).filePath(Core::userLogFileFolderName)).isDir()) {
        entries.removeOne(Core::userLogFileFolderName);
    }
    if (!leftByKilledRuns.isEmpty()) {
        entries.removeIf(
            [&](const QString& entry) { return AllLeftByKilledRuns(QFileInfo(QDir(path).filePath(entry)), leftByKilledRuns); });
    }
    return entries;
}

} // namespace

// --- Product and mode.

void DataPresenter::StartProductAction(ProductUIModel* product, InstallMode mode)
{
    Ask("StartProductAction", [product, mode](IInstaller& target) {
        // The running update check is stopped before the active product changes, so that it does
        // not go on alongside the action now chosen.
        target.StopProductUpdateCheck();
        target.SetActiveProductFromModel(product, mode);
        // The active product is set from a null model too, but packages are loaded only when there
        // is a product to load them for.
        if (product) {
            target.LoadProductUnifiedPackages();
        }
    });
}

InstallMode DataPresenter::GetCurrentMode() const
{
    return Ask("GetCurrentMode", [](IInstaller& target) { return target.GetInstallMode(); });
}

void DataPresenter::SetCurrentMode(InstallMode mode)
{
    Ask("SetCurrentMode", [mode](IInstaller& target) { target.SetInstallerMode(mode); });
}

void DataPresenter::SetActionFromDashboard()
{
    // The flag is set outside Ask, so it holds even if clearing the active product fails.
    actionFromDashboard = true;
    Ask("SetActionFromDashboard", [](IInstaller& target) { target.ClearActiveProduct(); });
}

QString DataPresenter::GetCurrentInstanceId() const
{
    return Ask("GetCurrentInstanceId", [](IInstaller& target) {
        const Core::Utils::BaseInstance* instance = target.GetCurrentInstance();
        // The || binds tighter than the conditional operator, so a missing instance and the
        // default one both give an empty id. Only a named, additional instance is shown.
        return !instance || instance->IsDefault() ? QString() : instance->id;
    });
}

// --- Installation run.

void DataPresenter::StartInstallation()
{
    const bool started = Ask("StartInstallation", [this](IInstaller& target) {
        if (!currentProduct) {
            Log::LogError("No active product while installing the product or downloading an update");
            return false;
        }
        // The count is taken before anything starts, so that errors of this run can be told from
        // older ones; UserErrorAfter compares against such a count.
        errorsBeforeRun = target.GetUserInterfaceErrors().size();
        // In update mode this same action downloads the new version, identified by the product's
        // Index, and no installation run begins.
        if (target.GetInstallMode() == InstallMode::Update) {
            target.StartProductUpdateDownload(currentProduct->GetIndex());
            return true;
        }
        // Marked before the start: an installer that cannot start reports
        // the end at once. A product update's download is no run of the
        // installer's and holds nothing of the window.
        SetRunActive(true);
        // A modification's page lists what it changes, against what is
        // installed before it begins.
        selectedComponents.BeginRun(target.GetInstallMode() == InstallMode::Modify);
        target.StartInstallation();
        return true;
    });
    if (!started) {
        // The installer failed before it could start anything: no end will come.
        SetRunActive(false);
    }
}

void DataPresenter::ResumeInstallation()
{
    // Takes the same branch on the mode as StartInstallation, so that what is resumed is the kind
    // of work that was started. A missing product is logged and nothing is resumed.
    Ask("ResumeInstallation", [this](IInstaller& target) {
        if (!currentProduct) {
            Log::LogError("No active product while installing the product or downloading an update");
            return;
        }
        if (target.GetInstallMode() == InstallMode::Update) {
            target.ResumeProductUpdate();
        } else {
            target.ResumeInstallation();
        }
    });
}

void DataPresenter::StartRollback()
{
    Ask("StartRollback", [](IInstaller& target) { target.StartRollback(); });
}

void DataPresenter::ReloadInstaller()
{
    // Set before the reload and independent of its outcome.
    SetRollbackAvailable(true);
    Ask("ReloadInstaller", [](IInstaller& target) { target.Reload(); });
}

void DataPresenter::CheckInternetConnection()
{
    emit costlyActionStarted();
    // Stored before the check starts, so an error that the check adds makes the list longer than
    // this count.
    errorsBeforeCheck = GetUserErrors().size();
    Ask("CheckInternetConnection", [](IInstaller& target) { target.CheckInternetConnection(QString()); });
}

void DataPresenter::OnMainWindowClosing()
{
    Ask("OnMainWindowClosing", [this](IInstaller& target) {
        target.StopProductUpdateCheck();
        // Once sending has begun, the outcome is already being reported, and closing the window
        // must not report a cancellation on top of it.
        if (!statisticsSendingStarted) {
            target.SendStatistics(ExecutionStatus::Cancel);
        }
    });
}

int DataPresenter::GetCurrentOperationIndex() const
{
    return selectedComponents.GetCurrentOperationIndex();
}

// --- Product updates.

void DataPresenter::SetProductUpdatesCheck(bool start)
{
    Ask("SetProductUpdatesCheck", [start](IInstaller& target) {
        if (start) {
            // Starting and stopping share one method so that the GUI can tie the check to a single
            // on/off state.
            target.StartProductUpdateCheck();
        } else {
            target.StopProductUpdateCheck();
        }
    });
}

bool DataPresenter::IsProductUpdatesCheckInProgress() const
{
    return Ask("IsProductUpdatesCheckInProgress",
               [](IInstaller& target) { return target.GetProductUpdateCheckInProgress(); });
}

void DataPresenter::DownloadProductUpdate(ProductUIModel* product)
{
    const bool prepared = Ask("DownloadProductUpdate", [product](IInstaller& target) {
        target.SetActiveProductFromModel(product, InstallMode::Update);
        // Setting the product returns nothing, so this value tells a completed call from a failed
        // one, which leaves prepared false.
        return true;
    });
    if (prepared) {
        // The product and mode must be set before this, because building the sequence asks the
        // installer for its mode when it works out the IDE page. The start signal comes last, so
        // its receivers find the pages ready.
        ConfigurePageSequenceFromDashboard(InstallMode::Update);
        emit canStartInstallation();
    }
}

void DataPresenter::CancelDownloadProductUpdate()
{
    Ask("CancelDownloadProductUpdate", [](IInstaller& target) { target.StopProductUpdate(); });
}

void DataPresenter::ResumeDownloadProductUpdate()
{
    Ask("ResumeDownloadProductUpdate", [](IInstaller& target) { target.ResumeProductUpdate(); });
}

void DataPresenter::RestartWithUpdate(bool syncMode)
{
    Ask("RestartWithUpdate",
        [this, syncMode](IInstaller& target) { target.InstallProductUpdate(updateModeParameters, syncMode); });
}

// --- Installed products.

bool DataPresenter::IsMostRecentlyInstalled(ProductUIModel* product) const
{
    if (!product) {
        Log::LogError("Checking for most recently installed for null product");
        return false;
    }
    // Compares by Index, not by pointer, so a different model object for the same product still
    // matches.
    return product->GetIndex() == mostRecentlyInstalledProduct;
}

// Only looks at whether the links are valid and makes no connection, so it can answer quickly. It
// agrees with GetInfoLink: true here means that method returns a non-empty link, because it falls
// back to an unreachable remote link when there is no local one.
bool DataPresenter::HasInfoLink(ProductUIModel* product) const
{
    if (!product) {
        return false;
    }
    Log::LogInfo("Checking Get Started availability for '{}'", product->GetName());
    const QUrl remote = product->GetRemoteLinkById("gettingstarted");
    if (remote.isValid()) {
        Log::LogInfo("Remote link '{}' is valid. Get Started is available.", remote.toDisplayString());
        return true;
    }
    Log::LogInfo("Remote link '{}' is not valid.", remote.toDisplayString());
    const QUrl local = product->GetLocalGetStartedLink();
    if (local.isValid()) {
        Log::LogInfo("Local link '{}' is valid. Get Started is available.", local.toDisplayString());
        return true;
    }
    Log::LogInfo("Local link '{}' is NOT valid. Get Started is NOT available.", local.toDisplayString());
    return false;
}

// A reachable remote link wins, then a valid local one, then the remote link even though it could
// not be reached, then an empty URL. For example, offline with a local guide gives the local file;
// offline without one gives the remote address.
QUrl DataPresenter::GetInfoLink(ProductUIModel* product) const
{
    if (!product) {
        return {};
    }
    Log::LogInfo("Getting Get Started link for '{}'", product->GetName());
    const QUrl remote = product->GetRemoteLinkById("gettingstarted");
    const QUrl local = product->GetLocalGetStartedLink();
    if (remote.isValid()) {
        Log::LogInfo("Remote link '{}' is valid. Trying to establish the connection.", remote.toDisplayString());
        // The connection is tested only for a valid remote link. If the call fails, the link
        // counts as unreachable and the local one gets its turn.
        const bool reachable = Ask("GetInfoLink", [&remote](IInstaller& target) {
            return target.ReturnInternetConnectionCheckResult(remote.toString(), 1000);
        });
        if (reachable) {
            Log::LogInfo("Connection to '{}' is established. Returning the remote link", remote.toDisplayString());
            return remote;
        }
        Log::LogInfo("Connection to '{}' cannot be established.", remote.toDisplayString());
    }
    if (local.isValid()) {
        Log::LogInfo("Local link '{}' is valid. Returning the local link.", local.toDisplayString());
        // Recorded so that OpenExternalUrl recognises the file when running with administrator
        // rights, where it refuses other local files.
        producedFileLinks.append(local);
        return local;
    }
    Log::LogInfo("Local link '{}' is NOT valid.", local.toDisplayString());
    if (remote.isValid()) {
        Log::LogInfo("Remote link '{}' is valid. Returning the remote link.", remote.toDisplayString());
        return remote;
    }
    Log::LogInfo("Remote link '{}' is NOT valid. Returning empty link.", remote.toDisplayString());
    return {};
}

QUrl DataPresenter::GetLogLink(ProductUIModel* product) const
{
    if (!product) {
        return {};
    }
    const QUrl link = Ask("GetLogLink", [product](IInstaller& target) {
        // QUrl::fromLocalFile turns an empty path into an empty URL, which is not valid, so a
        // product without a log file leaves no record below.
        return QUrl::fromLocalFile(target.GetUserLogFileLocation(product->GetIndex()));
    });
    if (link.isValid()) {
        producedFileLinks.append(link);
    }
    return link;
}

QString DataPresenter::GetInstallLocation(ProductUIModel* product) const
{
    if (!product) {
        return {};
    }
    return Ask("GetInstallLocation",
               [product](IInstaller& target) { return QDir::toNativeSeparators(target.GetProductLocation(product)); });
}

void DataPresenter::OpenInstallLocation(ProductUIModel* product) const
{
    if (!product) {
        Log::LogError("<DataPresenter>: Cannot open the installation folder of a null product");
        return;
    }
    // The path is taken as the installer gives it, since fromLocalFile does not need native
    // separators. GetInstallLocation converts them for display.
    const QString location =
        Ask("OpenInstallLocation", [product](IInstaller& target) { return target.GetProductLocation(product); });
    // An empty location, from a failed call or an unknown folder, opens nothing.
    if (!location.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(location));
    }
}

bool DataPresenter::IsProducedFileLink(const QUrl& url) const
{
    if (producedFileLinks.contains(url)) {
        return true;
    }
    // The current product's guide is accepted even if GetInfoLink never handed it out. The
    // validity test keeps an empty guide from matching an empty URL.
    const QUrl guide = currentProduct ? currentProduct->GetLocalGetStartedLink() : QUrl();
    return guide.isValid() && guide == url;
}

bool DataPresenter::OpenExternalUrl(const QUrl& url) const
{
    return GuardedCall(owner, "OpenExternalUrl", [&] {
        const bool elevated = Core::Utils::HasAdminRights();
        Log::LogInfo("Installer is run as {}", elevated ? "admin" : "Non-admin");
        // A program started for the address may run with the installer's own rights, so an
        // elevated installer opens only a short list of kinds. Without elevation the URL goes to
        // the desktop as it is.
        if (elevated) {
            const QString scheme = url.scheme().toLower();
            const bool web = (scheme == "http" || scheme == "https") && !url.host().isEmpty();
            const bool mail = scheme == "mailto";
            // Being a local file is not enough: the exact URL must be one that this presenter
            // produced earlier or the current product's guide.
            const bool ownFile = url.isLocalFile() && IsProducedFileLink(url);
            if (!url.isValid() || !(web || mail || ownFile)) {
                Log::LogError("<DataPresenter>: Refusing to open '{}' while running with administrator rights: only "
                              "web and mail addresses and the installer's own files are opened",
                              url.toDisplayString());
                return false;
            }
        }
        const bool opened = QDesktopServices::openUrl(url);
        Log::LogInfo("Opening url '{}' returned {}", url.toDisplayString(), opened);
        return opened;
    });
}

// --- Folders.

QString DataPresenter::LocalPath(const QString& value) const
{
    const QUrl url(value);
    return url.isLocalFile() ? url.toLocalFile() : value;
}

void DataPresenter::SetInstallationLocation(const QString& value)
{
    const QString path = QDir::toNativeSeparators(LocalPath(value));
    // A folder that holds files of its own is refused here, where another
    // one can be chosen: once the installation runs, a file of the user's
    // where the product puts one ends it. The current location is left to
    // the installer, which keeps it.
    const QString previous = QDir::cleanPath(GetInstallationLocation());
    // Both sides are compared in cleaned form, so a trailing or differing separator does not make
    // the current folder look like a new one. On Windows "D:\App\" and "D:/App" are the same here.
    if (QDir::cleanPath(path) != previous && RefusedForHoldingFiles(path, previous)) {
        return;
    }
    Ask("SetInstallationLocation", [&path](IInstaller& target) { target.SetInstallationLocation(path); });
}

// True means that the folder was refused and the GUI has already been told, so the caller must not
// pass the path on. False covers missing and empty folders as well as those holding only entries
// that are excused.
bool DataPresenter::RefusedForHoldingFiles(const QString& path, const QString& previous)
{
    // This first pass with an empty set touches only the disk. In the common case of a new or
    // empty folder the installer is not asked at all.
    if (EntriesOfItsOwn(path, {}).isEmpty()) {
        return false;
    }
    // Only a folder that holds something asks what killed runs left.
    const QStringList entries = EntriesOfItsOwn(
        path, Ask("PathsLeftByKilledInstallations",
                  [](IInstaller& target) { return target.PathsLeftByKilledInstallations(); }));
    if (entries.isEmpty()) {
        return false;
    }
    QStringList named;
    // Five entries a to e become 'a', 'b', 'c', ... in the message to the user, which keeps it
    // short for a full folder. The log line below lists all of them.
    for (const QString& entry : entries.mid(0, namedEntries)) {
        named << QString("'%1'").arg(entry);
    }
    if (entries.size() > namedEntries) {
        named << QStringLiteral("...");
    }
    // The two-argument form of arg fills both markers in one pass, so a folder whose name contains
    // "%2" is not altered by the second value.
    Log::LogWarning(QString("The installation directory '%1' is refused, because it already holds files: %2.")
                        .arg(path, entries.join(", ")));
    // The previous location is sent along with the refused one, so the receiver can return to it;
    // the installer's own setting has not been touched.
    emit installationLocationProcessed(SetLocationStatus::FailedDirectoryHoldsFiles, previous, QDir::cleanPath(path),
                                       named.join(", "));
    return true;
}

void DataPresenter::SetDownloadLocation(const QString& value)
{
    const QString path = QDir::toNativeSeparators(LocalPath(value));
    Ask("SetDownloadLocation", [&path](IInstaller& target) { target.SetDownloadLocation(path); });
}

QString DataPresenter::GetInstallationLocation() const
{
    return Ask("GetInstallationLocation", [](IInstaller& target) {
        try {
            return QDir::toNativeSeparators(target.GetActiveProductInstallationLocation());
        } catch (const Core::InvalidOperationException& e) {
            Log::LogWarning(QString("GetInstallationLocation from installer engine has thrown an exception: %1")
                                .arg(e.GetReason()));
            return QString();
        }
    });
}

QString DataPresenter::GetDownloadLocation() const
{
    return Ask("GetDownloadLocation",
               [](IInstaller& target) { return QDir::toNativeSeparators(target.GetDownloadLocation()); });
}

bool DataPresenter::IsInstallDirLocked() const
{
    return Ask("IsInstallDirLocked", [](IInstaller& target) { return target.IsInstallationDirectoryLocked(); });
}

QUrl DataPresenter::GetFileDialogDefaultFolder()
{
    const InstallMode mode = GetCurrentMode();
    // Without a mode it is undecided which of the two folders the dialog is for, so it gets no
    // starting folder.
    if (mode == InstallMode::None) {
        Log::LogWarning("Cannot get install location - current install mode is None!");
        return {};
    }
    QString path = mode == InstallMode::Download ? GetDownloadLocation() : GetInstallationLocation();
    if (path.isEmpty()) {
        return {};
    }
    // Climbs to the nearest folder that exists, since the chosen one is often not created yet. If
    // only "C:/Apps" exists, "C:/Apps/Tool/1" goes to "C:/Apps/Tool" and then to "C:/Apps".
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).dir().absolutePath();
        // The parent of a root is the root itself. Without this break a path on a drive that is
        // not present would loop for ever.
        if (parent == path) {
            break;
        }
        path = parent;
    }
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

QUrl DataPresenter::GetUserHomeFolder() const
{
    return QUrl::fromLocalFile(QDir::homePath());
}

// --- Licence, consent, texts and links.

QString DataPresenter::GetEULAText() const
{
    return Ask("GetEULAText", [](IInstaller& target) {
        // Having no product yet is a normal state and gives an empty text without the warning that
        // the exception below causes.
        if (!target.IsActiveProductSet()) {
            return QString();
        }
        try {
            return target.GetEULAText();
        } catch (const Core::InvalidOperationException& e) {
            Log::LogWarning(
                QString("GetEULAText from installer engine has thrown an exception: %1").arg(e.GetReason()));
            return QString();
        }
    });
}

// A licence that cannot be read cannot be accepted either.
bool DataPresenter::IsEULAProvided() const
{
    return !GetEULAText().isEmpty();
}

QString DataPresenter::GetEulaFilename() const
{
    return Ask("GetEulaFilename", [](IInstaller& target) { return target.GetEulaFilename(); });
}

namespace {

// The name a saved licence gets: its file's, or for a licence given inline
// "license" with the suffix its content suggests; empty without a licence.
QString EulaSaveName(IInstaller& target)
{
    // Only the last part of the path is kept: "C:/pkg/eula.rtf" gives "eula.rtf". Without a file
    // name and without an active product the result is empty, because there is no inline text to
    // look at.
    const QString fileName = QFileInfo(target.GetEulaFilename()).fileName();
    if (!fileName.isEmpty() || !target.IsActiveProductSet()) {
        return fileName;
    }
    const QString text = target.GetEULAText();
    if (text.isEmpty()) {
        return {};
    }
    // The type is guessed from the content alone, as there is no name to go by. Plain text gives
    // "license.txt"; a type with no suffix leaves just "license".
    const QString suffix = QMimeDatabase().mimeTypeForData(text.toUtf8()).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("license") : QStringLiteral("license.") + suffix;
}

} // namespace

QString DataPresenter::GetEulaFileExtension() const
{
    // Takes what follows the last dot of the save name, so "license.txt" gives "txt". It uses the
    // same name as GetEulaDefaultSavePath, which keeps a dialog's filter and its suggested file in
    // step.
    return QFileInfo(Ask("GetEulaFilename", [](IInstaller& target) { return EulaSaveName(target); })).suffix();
}

// Empty while there is no licence to save.
QString DataPresenter::GetEulaDefaultSavePath() const
{
    const QString fileName = Ask("GetEulaFilename", [](IInstaller& target) { return EulaSaveName(target); });
    return fileName.isEmpty() ? QString() : QDir::toNativeSeparators(Core::IO::JoinPath(QDir::homePath(), fileName));
}

bool DataPresenter::SaveEulaAs(const QString& filePath) const
{
    // Accepts the file URL a dialog returns as well as a plain path.
    const QString path = LocalPath(filePath);
    return Ask("SaveEulaAs", [&path](IInstaller& target) { return target.SaveEulaAs(path); });
}

void DataPresenter::SetEulaAccepted(const bool& value)
{
    eulaAccepted = value;
    emit eulaAcceptedChanged();
}

void DataPresenter::SetRecommendedInstallation(const bool& value)
{
    // Signals on every call, even for an unchanged value, unlike the page sequence builders, which
    // check first.
    recommendedInstallation = value;
    emit isRecommendedInstallationChanged();
}

void DataPresenter::SetOpenGetStartedGuide(const bool& value)
{
    openGetStartedGuide = value;
    emit openGetStartedGuideChanged();
}

QString DataPresenter::GetYopaText() const
{
    return Ask("GetYopaText", [](IInstaller& target) { return target.GetYopaText(); });
}

YopaConsentStatus DataPresenter::GetYopaConsentStatus() const
{
    return Ask("GetYopaConsentStatus", [](IInstaller& target) { return target.GetYopaConsentStatus(); });
}

void DataPresenter::SetYopaConsentStatus(YopaConsentStatus status)
{
    Ask("SetYopaConsentStatus", [status](IInstaller& target) { target.SetYopaConsentStatus(status); });
}

QUrl DataPresenter::GetInstallationGuideLink() const
{
    return Ask("GetInstallationGuideLink", [](IInstaller& target) { return target.GetInstallationGuideLink(); });
}

QUrl DataPresenter::GetGeneralDeveloperForumPage() const
{
    return Ask("GetGeneralDeveloperForumPage",
               [](IInstaller& target) { return target.GetGeneralDeveloperForumPage(); });
}

// The installer has no separate FAQ address; the forum page answers it.
QUrl DataPresenter::GetFAQsLink() const
{
    return Ask("GetFAQsLink", [](IInstaller& target) { return target.GetGeneralDeveloperForumPage(); });
}

QStringList DataPresenter::GetUserErrors() const
{
    return Ask("GetUserErrors", [](IInstaller& target) { return target.GetUserInterfaceErrors(); });
}

QString DataPresenter::UserErrorAfter(qsizetype since) const
{
    // A negative count stands for no starting point, so no error is attributed to the action.
    if (since < 0) {
        return QString();
    }
    const QStringList errors = GetUserErrors();
    // Only growth of the list counts as a new error, and only the newest is returned. With since =
    // 2, three errors give the third, while two give an empty text.
    return errors.size() > since ? errors.last() : QString();
}

QString DataPresenter::GetUserErrorsSupportMessage(bool silent) const
{
    return Ask("GetUserErrorsSupportMessage",
               [silent](IInstaller& target) { return target.GetUserInterfaceErrorsSupportMessage(silent); });
}

QString DataPresenter::GetInstallerVersion() const
{
    return Ask("GetInstallerVersion", [](IInstaller& target) {
        const Core::Version version = target.GetInstallerVersion();
        Log::LogInfo("Retrieved installer version {}", version.ToString());
        // A default-constructed version means the installer does not know its own, and an empty
        // text is returned in place of a meaningless number.
        return version == Core::Version() ? QString() : version.ToString();
    });
}

void DataPresenter::CopyToClipboard(const QString& text)
{
    // The clipboard belongs to the GUI application object, so without one, or without a clipboard,
    // the text is dropped quietly.
    if (qGuiApp && QGuiApplication::clipboard()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

// --- Sizes.

QString DataPresenter::GetInstallationSize() const
{
    return Ask("GetInstallationSize",
               [](IInstaller& target) { return NativeSizeText(target.GetInstallationSizeInBytes()); });
}

QString DataPresenter::GetDownloadTotalSize() const
{
    return Ask("GetDownloadTotalSize",
               [](IInstaller& target) { return NativeSizeText(target.GetDownloadTotalSizeEstimationInBytes()); });
}

bool DataPresenter::IsZeroDownloadTotalSize() const
{
    return Ask("IsZeroDownloadTotalSize",
               [](IInstaller& target) { return target.GetDownloadTotalSizeEstimationInBytes() == 0; });
}

// --- Proxy.

void DataPresenter::SetProxyFromUI()
{
    Ask("SetProxyFromUI", [this](IInstaller& target) {
        // Applies the mode, server, port and credentials held in this presenter in one go, so they
        // have to be set before the call.
        Proxy* proxy = target.GetProxy();
        if (!proxy) {
            Log::LogError("Empty proxy object. Cannot set proxy parameters");
            return;
        }
        Core::DownloadManager::IDownloadManager* downloads = proxy->GetDownloadManager();
        switch (proxyMode) {
        case ProxyConfiguration::SystemProxy:
            // The proxy may have no download manager. The configuration is then still stored and
            // announced, and only the direct switch of downloads is left out.
            if (downloads) {
                downloads->SetUseSystemProxy(true);
            }
            proxy->SetConfiguration(ProxyConfiguration::SystemProxy);
            // Signalled after both the download manager and the configuration have been changed,
            // so listeners that read the proxy see the new state.
            emit proxy->ProxyChanged();
            break;
        case ProxyConfiguration::NoProxy:
            if (downloads) {
                // Drops whatever proxy the downloads used before, whether it was the system's or a
                // custom one.
                downloads->ResetProxy();
            }
            proxy->SetConfiguration(ProxyConfiguration::NoProxy);
            emit proxy->ProxyChanged();
            break;
        case ProxyConfiguration::CustomProxy:
            // A port the proxy cannot use is refused rather than cut to 16
            // bits, which would silently point downloads at another port.
            if (proxyPort < 1 || proxyPort > 65535) {
                // As a quint16, 70000 would become 4464. The return comes before anything is
                // changed, so the credentials entered also stay in place for another try with a
                // valid port.
                Log::LogError("<DataPresenter>: Custom proxy port {} is not between 1 and 65535; the proxy is "
                              "left unchanged",
                              proxyPort);
                return;
            }
            Log::LogInfo("Setting custom proxy. Server={} Port={}", proxyServer, proxyPort);
            proxy->SetProxy(proxyServer, quint16(proxyPort), proxyLogin, proxyPassword);
            // The presenter keeps the login and password only until the proxy has received them,
            // so clearing has to follow SetProxy. The server and port are kept.
            if (!proxyLogin.isEmpty()) {
                proxyLogin.clear();
            }
            if (!proxyPassword.isEmpty()) {
                proxyPassword.clear();
            }
            break;
        }
    });
}

} // namespace ZolvaInstaller::InstallClient::UI
