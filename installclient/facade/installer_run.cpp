// Starting, stopping and resuming the run of the install mode's strategy,
// and the internet checks.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/io/deferred_release.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/io/replaceable_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/platform_info.h"
#include "datamodel/documents/installer_manifest.h"
#include "downloadmanager/i_download_manager.h"
#include "installclient/installerstate/base_strategy.h"
#include "installclient/package/made_install_folder_note.h"
#include "installclient/package/package.h"
#include "installclient/package/payload_copies_ahead.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// How long CheckInternetConnection waits for an answer.
constexpr int internetCheckTimeoutMs = 10000;

} // namespace

QString Installer::InstallerCacheLocation() const
{
    if (!currentInstance) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot get installer cache: instance object is not created.");
    }
    if (!installerManifest) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot get installer cache: installer manifest is not loaded.");
    }
    const QString folder = MetaVariables::Render(currentInstance->GetInstallerCacheDir(), *metaVariables);
    return Core::IO::GetAbsolutePath(Core::IO::JoinPath(folder, installerManifest->GetId()));
}

void Installer::StartInstallation()
{
    LoadYopaConsentStatusFile();
    if (!strategy) {
        Log::LogError("Installer mode is not set. Nothing to start.");
        emit installationCompleted(ExecutionStatus::Fail);
        return;
    }
    // A run goes from the queued Execute to the strategy's completion; a
    // second start meanwhile would configure the strategy under its own
    // running sequence.
    if (runningStrategy) {
        Log::LogWarning("Installation is already running. Nothing to start.");
        return;
    }

    activeProductDownloadLocation.clear();
    installationRunStarted = true;

    // The connections are made once per strategy, whatever the number of
    // runs: each of its signals reaches the facade once.
    const auto unique = [](Qt::ConnectionType type) { return Qt::ConnectionType(type | Qt::UniqueConnection); };
    connect(strategy.get(), &InstallerState::IInstallStrategy::OperationStarted, this,
            &IInstaller::installOperationStarted, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::WaitsOnStoppedProgram, this,
            &IInstaller::RunWaitsOnStoppedProgram, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::NoLongerWaitsOnStoppedProgram, this,
            &IInstaller::RunNoLongerWaitsOnStoppedProgram, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::BackEndEndedBySignal, this,
            &IInstaller::RunBackEndEndedBySignal, unique(Qt::AutoConnection));
    // The folder comes by value to this thread, the only one that reads and
    // writes it.
    connect(strategy.get(), &InstallerState::IInstallStrategy::DownloadLocationResultAssigned, this,
            &Installer::AssignActiveProductDownloadLocation, unique(Qt::QueuedConnection));

    const QString installerCache = InstallerCacheLocation();
    Log::LogDebug(QString("Setting to strategy instanceId '%1'").arg(instanceId));
    strategy->SetInstanceId(instanceId);
    strategy->SetCacheLocations(installerCache, GetDownloadCacheLocation());

    if (!activeProduct) {
        Log::LogError("<Installer>: Cannot read active product graph and package: active product is null.");
        emit installationCompleted(ExecutionStatus::Fail);
        return;
    }

    if (const QString refusal = DownloadCacheRefusal(); !refusal.isEmpty()) {
        // The reason of the failure, for the console and the window alike.
        Log::LogUserInterfaceError(refusal);
        emit installationCompleted(ExecutionStatus::Fail);
        return;
    }

    // What an earlier run of this process kept of removed archives is freed
    // before this one counts free space; then what runs cut short left,
    // before this run writes anything there.
    const bool keptArchives = Core::IO::DeferredRelease::KeptCount() > 0;
    Core::IO::DeferredRelease::ReleaseKept();
    if (keptArchives) {
        Core::IO::DeferredRelease::WaitForReleases();
    }
    RemoveUnclaimedDownloadCaches(true);

    metaVariables->ClearUpdatableValues();
    CalculateARPData();

    const auto both = [](const QString& text) {
        Log::Instance().Message(Log::info, true, text);
        Log::LogInfo(text);
    };
    both(QString("Product installation directory is %1").arg(GetActiveProductInstallationLocation()));
    if (const qint64 download = GetDownloadTotalSizeEstimationInBytes(); download > 0) {
        both(QString("Product download size required: %1 bytes").arg(download));
    }
    if (const qint64 installation = GetInstallationSizeInBytes(); installation > 0) {
        both(QString("Product installation size required: %1 bytes").arg(installation));
    }

    Package* package = activeProduct->GetPackage();
    if (package) {
        package->ResolveEmbeddedEclipsePath();
        DumpIDEToUserLogFile(package);
        NoteInstallFolderOrigin(*package, installerCache);
    }

    // Runs on the worker thread, before the copy that holds the note of the
    // folder's origin goes: a kill between the two leaves the copy, and the
    // next run's finish of the removal does this step.
    strategy->SetInstallFolderCleanUp([this] { RemoveUserLogCopies(); });
    strategy->SetInstallerId(installerManifest->GetId());
    strategy->SetPackage(package);
    strategy->SetGraph(activeProduct->GetGraph());
    strategy->SetDownloadManager(downloadManager.get());
    strategy->SetLogDir(Core::IO::GetAbsolutePath(logDir));
    strategy->SetIgnoreErrors(ignoreErrors);
    if (stowkeeperHandle) {
        strategy->SetStowkeeperLocation(Core::IO::GetAbsolutePath(stowkeeperHandle->GetStowkeeperLocation()));
        strategy->SetStowkeeperCheckSums(stowkeeperHandle->GetStowkeeperCheckSums());
        strategy->SetCacheDatabase(stowkeeperHandle->GetDB());
    }
    strategy->SetDownloadLocation(GetDownloadLocation());

    connect(strategy.get(), &InstallerState::IInstallStrategy::ReadyToStart, this,
            &IInstaller::ReadyToStartInstallation, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::ExecutionCompleted, this, &Installer::FinishRun,
            unique(Qt::AutoConnection));
    // The end is also marked where it happens, for a facade that must wait
    // for it without returning to its event loop.
    connect(strategy.get(), &InstallerState::IInstallStrategy::ExecutionCompleted, this, &Installer::MarkRunEnded,
            unique(Qt::DirectConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::DownloadProgress, this,
            &Installer::ForwardDownloadProgress, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::ConnectionError, this, &IInstaller::connectionFailed,
            unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::PayloadDownloadFailed, this,
            &IInstaller::PayloadDownloadFailed, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::PayloadDownloaded, this,
            &IInstaller::PayloadDownloaded, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::DownloadRetryScheduled, this,
            &IInstaller::DownloadRetryScheduled, unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::DownloadsStarted, this, &IInstaller::DownloadsStarted,
            unique(Qt::AutoConnection));
    connect(strategy.get(), &InstallerState::IInstallStrategy::FileIntegrityCheckProgress, this,
            &IInstaller::FileIntegrityCheckProgress, unique(Qt::AutoConnection));

    // Once on the worker thread the strategy stays there; only this thread
    // can hand it over the first time.
    if (strategy->thread() != &workerThread) {
        strategy->moveToThread(&workerThread);
    }
    runningStrategy = strategy.get();
    {
        const std::lock_guard<std::mutex> hold(runEndMutex);
        runEnded = false;
    }
    QMetaObject::invokeMethod(strategy.get(), "Execute", Qt::QueuedConnection);
}

void Installer::NoteInstallFolderOrigin(Package& package, const QString& installerCache)
{
    const QString installDir = QDir::cleanPath(GetActiveProductInstallationLocation());
    if (installMode == Core::InstallMode::Remove) {
        const MadeInstallFolderNote note(Core::IO::JoinPath(installerCache, package.GetObjectId()));
        installDirMadeByInstall = note.Names(installDir) ? installDir : QString();
        return;
    }
    // A folder made when the location was set counts as the run's.
    MetaVariables::MetaVariablesManager* variables = package.GetPackageVariables();
    if (!variables) {
        return;
    }
    if (locationFolders.Kept().contains(installDir)) {
        variables->SetVariable(MadeInstallFolderNote::chosenFolderVariableName, installDir);
    } else {
        variables->UnsetVariable(MadeInstallFolderNote::chosenFolderVariableName);
    }
}

void Installer::AssignActiveProductDownloadLocation(const QString& path)
{
    activeProductDownloadLocation = path;
}

void Installer::ForwardDownloadProgress(qint64 current, quint64 total, quint64 speed)
{
    emit DownloadProgress(current < 0 ? 0 : qulonglong(current), total, speed);
}

void Installer::FinishRun(ExecutionStatus status)
{
    runningStrategy = nullptr;
    // The run filled the cache folders of the packages it removed as well;
    // one whose package no longer was registered stays unless it goes here.
    if (status == ExecutionStatus::Success || status == ExecutionStatus::SuccessWithFail) {
        installationRunSucceeded = true;
        // The archives removed here are freed after the run's last file
        // work, by the self-removing copy when one starts (its mark's sync
        // and these removals would otherwise wait while ext4 frees and
        // discards their blocks): see InstallExecutor::SelfRemove.
        Core::IO::DeferredRelease::KeepUntilReleased();
        RemoveUnclaimedDownloadCaches(false);
    } else if (const QString reason = GetDownloadCacheLocation().isEmpty()
                                          ? QString()
                                          : Core::IO::ReasonFolderToFillIsReplaceable(GetDownloadCacheLocation(),
                                                                                     ::geteuid());
               !reason.isEmpty()) {
        // A run that did not get its packages registered takes back what it
        // put into a cache others can change rather than leave its folders
        // there for a later run: in a cache of the user's own they stay, so
        // that the next try resumes from them.
        Log::LogInfo(QString("The download cache '%1' is not this user's alone (%2): what the run fetched there "
                             "and nothing registers is removed.")
                         .arg(GetDownloadCacheLocation(), reason));
        // The run's downloads end with it, each in its own threads (the
        // sequence lets go of them as it ends): a file still arriving would
        // land in a folder after the clean-up took it. Only those into the
        // cache are waited for: an update check running meanwhile writes
        // elsewhere and keeps its own time.
        if (!downloadManager->WaitForMultiFileDownloadsInto(GetDownloadCacheLocation(), 30000)) {
            Log::LogWarning("A download into the download cache has not ended after 30 s: the cache is cleaned up "
                            "regardless.");
        }
        RemoveUnclaimedDownloadCaches(false);
    }
    emit installationCompleted(status);
}

void Installer::MarkRunEnded()
{
    {
        const std::lock_guard<std::mutex> hold(runEndMutex);
        runEnded = true;
    }
    runEndCondition.notify_all();
}

bool Installer::RefusedDuringRun(const char* operation) const
{
    if (!runningStrategy) {
        return false;
    }
    Log::LogWarning(
        QString("%1 is refused: an installation is running.").arg(QLatin1String(operation)));
    return true;
}

void Installer::StopRunAndWait()
{
    if (!runningStrategy) {
        return;
    }
    Log::LogWarning("The installer is closing during an installation: stopping it and waiting for its end.");
    runningStrategy->Stop();
    std::unique_lock<std::mutex> hold(runEndMutex);
    runEndCondition.wait(hold, [this] { return runEnded; });
}

void Installer::StartRollback()
{
    Log::LogInfo("Installer start rollback");
    if (!strategy) {
        Log::LogError("Installer failed to start rollback. Installer mode is not specified");
        return;
    }
    // A stop mark set outside a run would cancel the next run at its start.
    if (!runningStrategy) {
        Log::LogWarning("Installer does not start rollback: no installation is running.");
        return;
    }
    emit rollbackUnavailable();
    strategy->Stop();
}

void Installer::AbandonTransfers()
{
    downloadManager->AbandonTransfers();
    // The copies made while the free disk space is counted are transfers
    // too: a large one is not waited out.
    PayloadCopiesAhead::OfThisRun().Abandon();
}

void Installer::ResumeInstallation()
{
    Log::LogInfo("Installer resume installation");
    if (!strategy) {
        Log::LogError("Installer failed to resume installation. Installer mode is not specified");
        return;
    }
    strategy->Resume();
}

void Installer::CheckInternetConnection(const QString& url)
{
    if (Core::Utils::IsInternetSuppressed()) {
        emit connectionOk();
        return;
    }
    if (downloadManager->CheckInternetConnection(url, internetCheckTimeoutMs)) {
        emit connectionOk();
    } else {
        emit connectionFailed();
    }
}

bool Installer::ReturnInternetConnectionCheckResult(const QString& url, int timeout)
{
    return downloadManager->CheckInternetConnection(url, timeout);
}

} // namespace ZolvaInstaller::InstallClient
