// The product update: the facade hands the update checker on its worker
// thread the requests of the user interface and forwards its answers.
#include "installclient/facade/installer.h"

#include "core/utils/single_instance.h"
#include "installclient/update/product_update_checker.h"

namespace ZolvaInstaller::InstallClient {

// Creates the checker and ties it to the facade's signals in both directions. It has to run before
// the methods below: requests emitted earlier reach no checker, and the direct calls use the
// pointer without a test.
void Installer::CreateProductUpdateChecker(const std::function<void(QObject*)>& toWorkerThread)
{
    // A bootstrapper started in sync mode gets the installer's own lock for
    // as long as it runs.
    productUpdateChecker =
        new ProductUpdateChecker(downloadManager.get(), &Core::Utils::ApplicationInstance::InstallerInstance());
    // Qt's default connection picks direct or queued at each emit, by the thread the receiver
    // lives in. Once the checker has been moved, the requests connected below run on its thread,
    // not on the caller's.
    toWorkerThread(productUpdateChecker);
    connect(this, &IInstaller::StartCheckOfProductUpdate, productUpdateChecker, &ProductUpdateChecker::Start);
    connect(this, &IInstaller::StopCheckOfProductUpdate, productUpdateChecker, &ProductUpdateChecker::Stop);
    connect(this, &IInstaller::StartOfProductUpdateDownload, productUpdateChecker,
            &ProductUpdateChecker::DownloadUpdate);
    // Stopping a download and stopping a check end in the same slot.
    connect(this, &IInstaller::StopOfProductUpdateDownload, productUpdateChecker, &ProductUpdateChecker::Stop);
    connect(this, &IInstaller::ResumeProductUpdateDownload, productUpdateChecker, &ProductUpdateChecker::Resume);
    connect(productUpdateChecker, &ProductUpdateChecker::CheckForProductUpdateInProgressChanged, this,
            &IInstaller::CheckForProductUpdateInProgressChanged);
    connect(productUpdateChecker, &ProductUpdateChecker::ProductUpdateCheckFinished, this,
            &IInstaller::CheckOfProductUpdateFinished);
    // The end of an update download arrives as installationCompleted, so whoever listens to that
    // signal hears of downloads too.
    connect(productUpdateChecker, &ProductUpdateChecker::ProductUpdateDownloadFinished, this,
            &IInstaller::installationCompleted);
    connect(productUpdateChecker, &ProductUpdateChecker::DownloadProgress, this, &IInstaller::DownloadProgress);
    connect(productUpdateChecker, &ProductUpdateChecker::FetchStarted, this, &IInstaller::FileFetchStarted);
    connect(productUpdateChecker, &ProductUpdateChecker::FetchEnded, this, &IInstaller::FileFetchEnded);
    connect(productUpdateChecker, &ProductUpdateChecker::FetchRetryScheduled, this,
            &IInstaller::DownloadRetryScheduled);
}

void Installer::StartProductUpdateCheck()
{
    // Only the pointer travels with the signal, so the pool must still exist when a queued slot
    // gets to run.
    emit StartCheckOfProductUpdate(productsPool.get());
}

void Installer::StopProductUpdateCheck()
{
    emit StopCheckOfProductUpdate();
}

bool Installer::GetProductUpdateCheckInProgress()
{
    // A direct call on the caller's thread, unlike the requests that go out as signals.
    return productUpdateChecker->GetCheckForUpdateInProgress();
}

void Installer::StartProductUpdateDownload(const Index& index)
{
    if (RefusedDuringRun("StartProductUpdateDownload")) {
        return;
    }
    emit StartOfProductUpdateDownload(index);
}

// Calls the checker directly, since the caller needs the status as a return value. A refusal
// during a run is returned as Fail and emits nothing here.
ExecutionStatus Installer::InstallProductUpdate(QStringList arguments, bool syncMode)
{
    if (RefusedDuringRun("InstallProductUpdate")) {
        return ExecutionStatus::Fail;
    }
    return productUpdateChecker->InstallUpdate(arguments, syncMode);
}

// Not subject to RefusedDuringRun, unlike starting a download, so a stop gets through at any time.
// The same holds for ResumeProductUpdate.
void Installer::StopProductUpdate()
{
    emit StopOfProductUpdateDownload();
}

void Installer::ResumeProductUpdate()
{
    emit ResumeProductUpdateDownload();
}

} // namespace ZolvaInstaller::InstallClient
