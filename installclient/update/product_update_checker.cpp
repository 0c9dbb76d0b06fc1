/*
 * Finds newer versions of installed products in two stages, first through channel manifests, then
 * through the package manifests chosen from them. A stage is a download followed by an analysis,
 * and signals connected to the object's own slots pass control on. downloadJobs holds the files to
 * fetch, while productChannels and productPackages tie products to their manifests. Both downloads
 * share one routine, driven by a DownloadStage table. failedFetches and fetchRefused outlast a
 * single download and shape the final status. Start resets a check, Stop cancels it, and
 * ProductUpdateCheckFinished reports the outcome.
 */
#include "installclient/update/product_update_checker.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/platform_info.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/channel_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "downloadmanager/reply_request_file.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"
#include "installclient/package/arrived_file_check.h"
#include "installclient/package/manifest_wrapper.h"
#include "installclient/package/package.h"
#include "manifestloader/manifest_file_loading.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::DownloadManager::Job;
using Core::DownloadManager::NetResponse;
using Core::DownloadManager::ReplyJobsDownload;
using DataModel::ManifestType;

// What differs between the channel download and the package download: log texts, connections,
// slots and signals. StartDownload, StartDownloadJobs and DownloadFinished take one of the two
// tables and otherwise run the same code. The texts start, setupError, removeFailed,
// removeCompleted, restart and failed are formatted with one argument and need a %1.
struct ProductUpdateChecker::DownloadStage {
    const char* cancelled;
    const char* suppressed;
    const char* start;
    const char* endCancelled;
    const char* succeeded;
    const char* setupError;
    const char* failedLoad; // null: not logged
    const char* removeFailed;
    const char* removeCompleted;
    const char* restart;
    const char* allRemoved;
    const char* failed;
    // Pointers to members, used as this->*stage.x, so that a constant table can name the
    // connections, slots and signals of whichever object runs the download.
    QMetaObject::Connection ProductUpdateChecker::*finishedConnection;
    QMetaObject::Connection ProductUpdateChecker::*jobConnection;
    void (ProductUpdateChecker::*finishedSlot)(NetResponse);
    void (ProductUpdateChecker::*jobSlot)(Job, NetResponse);
    // `over` tells that the download is finished with and leads to the deletion of its handle;
    // `next` starts the analysis and is emitted after a usable end alone.
    void (ProductUpdateChecker::*over)();
    void (ProductUpdateChecker::*next)();
};

// The values are matched to the struct's fields by position. Neighbouring texts, the two
// connections and the two signals have the same types, so a swapped pair would still compile and
// show up as a wrong log line or a wrong step.
const ProductUpdateChecker::DownloadStage ProductUpdateChecker::channelStage{
    "<ProductUpdateChecker::ChannelManifestsDownload> cancellation requested.",
    "<ProductUpdateChecker::ChannelManifestsDownload> Channel manifest download has been cancelled due to Internet "
    "connection is suppressed",
    "<ProductUpdateChecker::ChannelManifestsDownload> Start download, jobs count %1",
    "<ProductUpdateChecker::ChannelManifestsDownloadConnection>: cancellation requested.",
    "<ProductUpdateChecker::ChannelManifestsDownloadConnection> download finished successfully.",
    "<ProductUpdateChecker::ChannelManifestsDownloadFinished> download failed with response code '%1'.",
    "<ProductUpdateChecker::ChannelManifestsDownload>: Failed to load channel manifests",
    "<ProductUpdateChecker::ChannelManifestsDownload>: Remove failed job: '%1'",
    "<ProductUpdateChecker::ChannelManifestsDownload> Remove completed job: '%1'",
    "<ProductUpdateChecker::ChannelManifestsDownload> Restart download, jobs count %1",
    "<ProductUpdateChecker::ChannelManifestsDownload> all jobs removed",
    "<ProductUpdateChecker::ChannelManifestsDownload> download failed with response code '%1'.",
    &ProductUpdateChecker::channelFinishedConnection,
    &ProductUpdateChecker::channelJobConnection,
    &ProductUpdateChecker::ChannelManifestsDownloadFinished,
    &ProductUpdateChecker::ChannelManifestsJobComplete,
    &ProductUpdateChecker::ChannelManifestFinished,
    &ProductUpdateChecker::StartChannelManifestsAnalysis,
};

// failedLoad is null here, so DownloadFinished leaves that log line out for this stage.
const ProductUpdateChecker::DownloadStage ProductUpdateChecker::packageStage{
    "<ProductUpdateChecker::PackageManifestsDownload> cancellation requested.",
    "<ProductUpdateChecker::PackageManifestsDownload> Package manifest download has been cancelled due to Internet "
    "connection is suppressed",
    "<ProductUpdateChecker::PackageManifestsDownload>: Start download, jobs count %1",
    "<ProductUpdateChecker::PackageManifestsDownload> cancellation requested.",
    "<ProductUpdateChecker::PackageManifestsDownload> download finished successfully.",
    "<ProductUpdateChecker::PackageManifestsDownloadFinished> download failed with response code '%1'.",
    nullptr,
    "<ProductUpdateChecker::PackageManifestsDownload> Remove failed job: '%1'",
    "<ProductUpdateChecker::PackageManifestsDownload> Remove completed job: '%1'",
    "<ProductUpdateChecker::PackageManifestsDownload> Restart download, jobs count %1",
    "<ProductUpdateChecker::PackageManifestsDownload> all jobs removed",
    "<ProductUpdateChecker::PackageManifestsDownload> download failed with response code '%1'.",
    &ProductUpdateChecker::packageFinishedConnection,
    &ProductUpdateChecker::packageJobConnection,
    &ProductUpdateChecker::PackageManifestsDownloadFinished,
    &ProductUpdateChecker::PackageManifestsJobComplete,
    &ProductUpdateChecker::PackageManifestFinished,
    &ProductUpdateChecker::StartPackageManifestsAnalysis,
};

namespace {

// The verified documents of one analysis stage by URL: products that share a
// manifest share one load and its verdict.
template <class T> class LoadedManifests {
public:
    // The document of `data`'s local file, loaded and verified on first use
    // (against the listed checksums, else the detached signature); throws
    // the holder's core exception, the same one again for later products.
    T* Get(const ManifestData& data)
    {
        // Keyed by URL, not by local file: two products that name the same URL get one load, and
        // the second call goes straight to the stored entry.
        auto found = entries.find(data.url);
        if (found == entries.end()) {
            ManifestIntegrityData integrity;
            integrity.manifestPath = data.ManifestFile();
            integrity.manifestUrl = data.url;
            integrity.manifestCheckSums = data.checkSums;
            Entry entry;
            entry.holder = std::make_shared<ManifestWrapper<T>>(integrity);
            try {
                // Called here for its effect: it makes the load happen now, so that a failure can
                // be caught and stored with the entry.
                entry.holder->GetManifest();
            } catch (const Core::CoreException& exception) {
                entry.error = exception.GetReason();
            }
            // Stored after a failure as well, which keeps a bad manifest from being loaded again
            // for the next product. The copy in the map shares the holder with `entry`.
            found = entries.insert(data.url, entry);
        }
        if (found->error) {
            throw Core::CoreException(*found->error);
        }
        return found->holder->GetManifest();
    }

private:
    struct Entry {
        std::shared_ptr<ManifestWrapper<T>> holder;
        std::optional<QString> error;
    };
    QHash<QString, Entry> entries;
};

// Whether the local file is there and passes the listed checksums and, for
// a manifest, its detached signature.
bool IsValidCopy(const QString& file, const QList<DataModel::CheckSum>& checkSums, bool signedFile)
{
    // The tests run from left to right and stop at the first that fails, so no checksum or
    // signature is worked out for a file that is absent.
    return QFileInfo::exists(file) && Core::Utils::VerifyFileChecksum(file, checkSums) &&
           (!signedFile || Core::Utils::Signature::Verify(file));
}

} // namespace

ProductUpdateChecker::ProductUpdateChecker(Core::DownloadManager::IDownloadManager* downloadManager,
                                           Core::Utils::SingleInstance* singleInstance)
    : downloadManager(downloadManager), singleInstance(singleInstance)
{
    // Qt has to know these types to carry them as arguments of a queued signal, for example to a
    // receiver in another thread. A new argument type in a signal needs its own line here.
    Core::DownloadManager::RegisterDownloadMetaTypes();
    qRegisterMetaType<ExecutionStatus>("ExecutionStatus");
    qRegisterMetaType<Index>("Index");
    qRegisterMetaType<QMap<Index, DataModel::Display>>("QMap<Index, DataModel::Display>");
    qRegisterMetaType<UnifiedObjectsPool<Product>*>();
    // The object listens to its own signals: emitting one of these four is how a step starts the
    // next. Within the object's own thread such a connection calls the slot directly, so the next
    // step may run to its end before the emit returns.
    connect(this, &ProductUpdateChecker::StartChannelManifestsDownload, this,
            &ProductUpdateChecker::ChannelManifestsDownload);
    connect(this, &ProductUpdateChecker::StartChannelManifestsAnalysis, this,
            &ProductUpdateChecker::ChannelManifestsAnalysis);
    connect(this, &ProductUpdateChecker::StartPackageManifestsDownload, this,
            &ProductUpdateChecker::PackageManifestsDownload);
    connect(this, &ProductUpdateChecker::StartPackageManifestsAnalysis, this,
            &ProductUpdateChecker::PackageManifestsAnalysis);
}

ProductUpdateChecker::~ProductUpdateChecker()
{
    // A download still running would go on writing into the folders that
    // are removed with this object; deleting its handle ends it.
    delete activeDownload.data();
    // Deleting a null handle does nothing, so an object that never downloaded needs no test.
    delete updateDownload.data();
    // An update downloaded and never started is of no use to a later run.
    RemoveUpdateDirectory();
}

void ProductUpdateChecker::SetCheckForUpdateInProgress(bool value)
{
    // exchange returns the previous value, so the signal goes out on a real change: setting true
    // on a running check emits nothing, true to false emits once.
    if (checkInProgress.exchange(value) != value) {
        emit CheckForProductUpdateInProgressChanged();
    }
}

// Tests the request and logs the given text in one go. Callers return without reporting a result,
// because Stop has already emitted the Cancel status; a second report would end the check twice
// for the listeners.
bool ProductUpdateChecker::IsCancelled(const QString& text) const
{
    if (!cancelRequested) {
        return false;
    }
    Log::LogInfo(text);
    return true;
}

// Resets what belongs to one check and starts the first stage. channelManifests and
// packageManifests are not cleared: they remember the folder of each manifest by URL, so a later
// check can reuse a copy that is still good. The confirmed sets are cleared, which makes each
// remembered copy pass its test again.
void ProductUpdateChecker::Start(UnifiedObjectsPool<Product>* products)
{
    if (checkInProgress) {
        Log::LogInfo("<ProductUpdateChecker::Start> check for product update is already in progress, skip.");
        return;
    }
    SetCheckForUpdateInProgress(true);
    cancelRequested = false;
    productChannels.clear();
    productUpdates.clear();
    downloadJobs.clear();
    confirmedChannels.clear();
    confirmedPackages.clear();
    listedFetches.clear();
    keptFetches.clear();
    failedFetches.clear();
    fetchRefused = false;
    if (activeDownload && (channelFinishedConnection || packageFinishedConnection)) {
        // The download of a check that was stopped has not ended yet: its end
        // belongs to no check any more.
        for (QMetaObject::Connection* connection :
             {&channelFinishedConnection, &channelJobConnection, &packageFinishedConnection, &packageJobConnection}) {
            disconnect(*connection);
        }
        connect(activeDownload.data(), &ReplyJobsDownload::finished, activeDownload.data(), &QObject::deleteLater);
    }
    // From here on a Stop reaches the download of the new check and not the one left over from the
    // stopped check.
    activeDownload = nullptr;
    this->products = products;

    const QString logFile = Log::GetLogFilePath(false);
    // With a log at /logs/run.log the manifest folders get /logs as their base; without a log
    // file, a folder below the temporary directory serves.
    const QString logFolder =
        logFile.isEmpty() ? QDir::temp().filePath("zolva-update-check") : QFileInfo(logFile).absolutePath();
    folders.UseBase(logFolder);
    Log::LogInfo("<ProductUpdateChecker::Start> Start process of product update check.");
    if (products) {
        products->Traverse([&](Product* product) { AddProductChannel(product); });
    }

    // Without products or channels both lists are empty, and the check ends at once with Success
    // and an empty result.
    GoOn(&ProductUpdateChecker::StartChannelManifestsDownload, &ProductUpdateChecker::StartChannelManifestsAnalysis,
         !productChannels.isEmpty());
}

// Picks the next step after jobs were gathered. Waiting jobs go to the download, which leads to
// the analysis itself. With no jobs but something to analyse, the local copies are all valid and
// the analysis starts directly. With neither, the check ends here: Fail if a fetched file was
// refused on the way, else Success.
void ProductUpdateChecker::GoOn(void (ProductUpdateChecker::*download)(), void (ProductUpdateChecker::*analysis)(),
                                bool anythingToAnalyse)
{
    if (!downloadJobs.isEmpty()) {
        emit(this->*download)();
    } else if (anythingToAnalyse) {
        emit(this->*analysis)();
    } else {
        // Cleared before the result is emitted, so that a listener may call Start from its slot
        // without being turned away as already in progress.
        SetCheckForUpdateInProgress(false);
        emit ProductUpdateCheckFinished(fetchRefused ? ExecutionStatus::Fail : ExecutionStatus::Success, {});
    }
}

// Ties an installed product to the first usable channel manifest its package includes and queues
// the fetch if needed. A failure stays with this product: it is logged, and the traversal in Start
// goes on with the next one.
void ProductUpdateChecker::AddProductChannel(Product* product)
{
    if (!product || !product->GetIsInstalled() || !product->GetPackage()) {
        return;
    }
    try {
        Package* package = product->GetPackage();
        const DataModel::PackageManifest* manifest = package->GetManifest();
        if (!manifest) {
            return;
        }
        const QString productId = product->GetProductManifest()->GetObjectId();
        Log::LogInfo(QString("<ProductUpdateChecker::Start> Analyze product '%1', with package '%2'.")
                         .arg(productId, package->GetObjectId()));
        for (const std::shared_ptr<DataModel::ManifestReference>& include : manifest->GetIncludes()) {
            if (!include || include->GetType() != ManifestType::channelmanifest) {
                continue;
            }
            // The path is left empty for now. The name is judged first, so that no folder is made
            // for a reference that is going to be skipped.
            ManifestData data = ManifestData::FromPayloads(include->GetPayloads(), QString());
            if (!data.IsUsable()) {
                if (!data.url.isEmpty() && !data.fileName.isEmpty()) {
                    Log::LogWarning(QString("<ProductUpdateChecker::Start> Channel manifest name '%1' of product '%2' "
                                            "leaves its folder, skipping it.")
                                        .arg(data.fileName, productId));
                }
                continue;
            }
            // Three cases: a URL not seen before gets its own folder and a job; one known from an
            // earlier check is tested again; one confirmed in this check is left alone. Two
            // products sharing a channel therefore cause one fetch.
            if (!channelManifests.contains(data.url)) {
                data.path = folders.NewChannelFolder();
                if (data.path.isEmpty()) {
                    Log::LogError(QString("<ProductUpdateChecker::Start> Can't create a folder for channel manifest "
                                          "'%1' of product '%2', skipping it.")
                                      .arg(data.url, productId));
                    continue;
                }
                folders.Keep(data.path);
                AddDownloadJob(channelManifests, data);
            } else if (!confirmedChannels.contains(data.url)) {
                // Known from an earlier check: fetched again only when its
                // copy is gone or damaged (a stopped download, say).
                AddDownloadJob(channelManifests, channelManifests.value(data.url));
            }
            confirmedChannels.insert(data.url);
            // The stored entry is used and not `data`, whose path is still empty when the URL was
            // already known. The version range travels with it and later limits which packages may
            // be offered.
            productChannels.insert(product, {channelManifests.value(data.url), include->GetPackageVersion()});
            Log::LogInfo(QString("<ProductUpdateChecker::Start> Add channelmanifest with url '%1' for product '%2'.")
                             .arg(data.url, productId));
            // One channel for a product: the first that gets this far wins. The cases skipped
            // above go on to the next include.
            break;
        }
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("<ProductUpdateChecker::Start> Can't process package: %1.").arg(exception.GetReason()));
    }
}

// The listed size sets the limit when there is one, else the ceiling does: a listed 5000 gives
// bounds for 5000 bytes, a listed 0 gives bounds for `ceiling`. The slowest accepted pace comes
// from the members and does not depend on the size.
Core::DownloadManager::TransferBounds ProductUpdateChecker::FetchBounds(qint64 listedSize, qint64 ceiling) const
{
    Core::DownloadManager::TransferBounds bounds =
        Core::DownloadManager::TransferBounds::ForExpectedSize(listedSize > 0 ? listedSize : ceiling);
    bounds.minimumBytes = updatePaceBytes;
    bounds.windowMs = updatePaceWindowMs;
    return bounds;
}

// Remembers the manifest under its URL and queues whatever is not validly there. The two files are
// tested apart, so between none and two jobs result. `data` must already have its final path,
// because the local file names, which also key the fetch tables, are built from it.
void ProductUpdateChecker::AddDownloadJob(QHash<QString, ManifestData>& manifests, const ManifestData& data)
{
    manifests.insert(data.url, data);
    const QString file = data.ManifestFile();
    if (!IsValidCopy(file, data.checkSums, true)) {
        // Nothing longer than the listed size, or than any manifest that
        // could be loaded, is written.
        downloadJobs.append(Job{data.url, file, FetchBounds(data.size, ManifestFileLoading::maxManifestFileSize)});
        // Keyed by the local path, which is also the job's path: KeepFetched looks the checksums
        // and size up by it when the file arrives.
        listedFetches.insert(file, Listed{data.checkSums, data.size});
        Log::LogInfo(QString("Add download job for '%1'").arg(data.url));
        // The copy that failed the test goes away now, so that a fetch that fails later does not
        // leave it lying there as if it were the new file.
        Core::IO::RemoveFile(file);
    }
    // A reference without a signature file is complete at this point; the manifest job, if any,
    // stands alone.
    if (data.signatureUrl.isEmpty() || data.signatureFileName.isEmpty()) {
        return;
    }
    const QString signature = data.SignatureFile();
    if (signature.isEmpty()) {
        Log::LogWarning(QString("Signature file name '%1' of '%2' leaves its folder, not fetched")
                            .arg(data.signatureFileName, data.url));
        return;
    }
    // Tested by its checksums alone, since a signature file has no signature of its own.
    if (!IsValidCopy(signature, data.signatureCheckSums, false)) {
        downloadJobs.append(Job{data.signatureUrl, signature, FetchBounds(data.signatureSize, signatureFetchLimit)});
        listedFetches.insert(signature, Listed{data.signatureCheckSums, data.signatureSize});
        Log::LogInfo(QString("Add download job for '%1'").arg(data.signatureUrl));
        Core::IO::RemoveFile(signature);
    }
}

void ProductUpdateChecker::ChannelManifestsDownload()
{
    StartDownload(channelStage);
}

void ProductUpdateChecker::PackageManifestsDownload()
{
    StartDownload(packageStage);
}

// Entry of both downloads. It runs the tests that are made once for a stage and empties the lists
// of finished jobs; restarts go straight to StartDownloadJobs and skip this part.
void ProductUpdateChecker::StartDownload(const DownloadStage& stage)
{
    if (IsCancelled(stage.cancelled)) {
        return;
    }
    if (Core::Utils::IsInternetSuppressed()) {
        Log::Instance().Message(Log::info, true, QString(stage.suppressed));
        Log::Instance().Message(Log::info, false, QString(stage.suppressed));
        FailCheck();
        return;
    }
    failedJobs.clear();
    completedJobs.clear();
    Log::LogDebug(QString(stage.start).arg(downloadJobs.size()));
    StartDownloadJobs(stage);
}

void ProductUpdateChecker::StartDownloadJobs(const DownloadStage& stage)
{
    // Reset for each download, restarts included, so that an unreachable server is judged anew.
    serverNotReached = false;
    // Told before the download can end.
    for (const Job& job : std::as_const(downloadJobs)) {
        emit FetchStarted(job.url);
    }
    activeDownload = downloadManager->GetFilesAsync(downloadJobs);
    // No handle means no finished signal will come, so the check has to be ended here. FetchEnded
    // balances the FetchStarted sent above for each job.
    if (!activeDownload) {
        for (const Job& job : std::as_const(downloadJobs)) {
            emit FetchEnded(job.url);
        }
        Log::LogError(QString(stage.failed).arg(int(Core::DownloadManager::RC_ERROR)));
        FailCheck();
        emit ConnectionError();
        return;
    }
    // The connections are kept in the stage's members: DownloadFinished cuts them, and Start and
    // Stop read them to tell whether a download is still being listened to.
    this->*stage.finishedConnection =
        connect(activeDownload.data(), &ReplyJobsDownload::finished, this, stage.finishedSlot);
    this->*stage.jobConnection = connect(activeDownload.data(), &ReplyJobsDownload::onJobComplete, this, stage.jobSlot);
    // This object is the context of the lambda, so the connection ends with it and `this` cannot
    // dangle.
    connect(activeDownload.data(), &ReplyJobsDownload::onRetryScheduled, this,
            [this](const Job& job, int attempt, int attempts, int delayMs) {
                Log::LogInfo(QString("<ProductUpdateChecker>: the download of '%1' is tried again in %2 ms (%3 of %4).")
                                 .arg(Core::DownloadManager::UrlForLog(job.url))
                                 .arg(delayMs)
                                 .arg(attempt)
                                 .arg(attempts));
                emit FetchRetryScheduled(job.url, attempt, attempts, delayMs);
            });
    // Deletion waits for `over`. A restart replaces activeDownload without emitting it, so the
    // handles of earlier rounds stay until the stage ends and are then deleted together.
    connect(this, stage.over, activeDownload.data(), &QObject::deleteLater);
}

void ProductUpdateChecker::ChannelManifestsJobComplete(Job job, NetResponse response)
{
    JobComplete(job, response);
}

void ProductUpdateChecker::PackageManifestsJobComplete(Job job, NetResponse response)
{
    JobComplete(job, response);
}

// Sorts a reported job. Received and kept goes to completedJobs; received but refused, or failed,
// goes to failedJobs. A cancelled job goes to neither list, so DownloadFinished still finds it in
// downloadJobs and can fetch it again.
void ProductUpdateChecker::JobComplete(const Job& job, const NetResponse& response)
{
    emit FetchEnded(job.url);
    if (response.code == Core::DownloadManager::RC_OK) {
        if (!KeepFetched(job)) {
            failedJobs.append(job);
            return;
        }
        completedJobs.append(job);
    } else if (response.code != Core::DownloadManager::RC_CANCELED) {
        // A server that cannot be reached was told as such, once; a file
        // of it tells nothing more, and neither do the files the download
        // then stopped.
        if (response.serverNotReached) {
            // Say three files come from a server that is down: the first report sets this flag,
            // and the two that follow with a connection setup error are passed over in silence.
            // One that fails with a different code is still told.
            serverNotReached = true;
        } else if (!serverNotReached || response.code != Core::DownloadManager::RC_CONNECTION_SETUP_ERROR) {
            TellFailedFetch(job, response);
        }
        // failedJobs is emptied at every restart, but this set lasts until the next Start, so the
        // analysis still learns of a file that failed in an earlier round.
        failedFetches.insert(job.path);
        failedJobs.append(job);
    }
}

void ProductUpdateChecker::TellFailedFetch(const Job& job, const NetResponse& response) const
{
    static constexpr const char* failedText =
        QT_TRANSLATE_NOOP("UserVisibleStrings", "[UpdateCheckFileNotReceived|File[%1]|Address[%2]|Arrived[%3]]");
    // The download named the server and why; this names the file.
    const QString asked =
        Core::DownloadManager::UrlForLog(Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(job.url));
    // A negative count of arrived bytes is shown as 0.
    Log::LogUserInterfaceError(Core::UserVisibleStringsBase::Translate(failedText)
                                   .arg(QFileInfo(job.path).fileName(), asked,
                                        QString::number(std::max<qint64>(response.arrived, 0))));
}

void ProductUpdateChecker::ChannelManifestsDownloadFinished(NetResponse response)
{
    DownloadFinished(channelStage, response);
}

void ProductUpdateChecker::PackageManifestsDownloadFinished(NetResponse response)
{
    DownloadFinished(packageStage, response);
}

// Decides how a stage goes on once its download ends: cancelled, usable, server not reachable,
// worth a restart, or failed. The connections are cut first, so that no late signal of this handle
// is taken for one of the next round.
void ProductUpdateChecker::DownloadFinished(const DownloadStage& stage, const NetResponse& response)
{
    using namespace Core::DownloadManager;
    disconnect(this->*stage.finishedConnection);
    disconnect(this->*stage.jobConnection);
    // Jobs the download did not report on are not fetched any more.
    for (const Job& job : std::as_const(downloadJobs)) {
        emit FetchEnded(job.url);
    }
    if (IsCancelled(stage.endCancelled)) {
        // No result is reported, as Stop has done that. `over` is still needed, since it is what
        // has the handle deleted.
        emit(this->*stage.over)();
        return;
    }
    // A single refused file does not hold the others back: the next stage starts, and the analysis
    // meets that file again in failedFetches. downloadJobs keeps its entries, which tell the
    // analysis that something was fetched.
    if (response.code == RC_OK || response.code == RC_CANCELED) {
        Log::LogInfo(stage.succeeded);
        emit(this->*stage.over)();
        emit(this->*stage.next)();
        return;
    }
    // Without a connection a restart would meet the same end, so the check fails at once.
    if (response.code == RC_CONNECTION_SETUP_ERROR) {
        Log::LogError(QString(stage.setupError).arg(int(response.code)));
        failedJobs.clear();
        completedJobs.clear();
        SetCheckForUpdateInProgress(false);
        // Emitted before the result: a listener that starts a new check from its slot would
        // otherwise have the fresh download deleted by this signal too.
        emit(this->*stage.over)();
        emit ProductUpdateCheckFinished(ExecutionStatus::Fail, {});
        emit ConnectionError();
        return;
    }
    if (stage.failedLoad) {
        Log::LogDebug(stage.failedLoad);
    }
    // Jobs that were reported are taken out, whatever their outcome, so what remains are those the
    // download left undone. With 5 jobs, 1 failed and 2 completed, the restart below fetches 2.
    for (const Job& job : std::as_const(failedJobs)) {
        Log::LogDebug(QString(stage.removeFailed).arg(job.path));
        downloadJobs.removeAll(job);
    }
    for (const Job& job : std::as_const(completedJobs)) {
        Log::LogDebug(QString(stage.removeCompleted).arg(job.path));
        downloadJobs.removeAll(job);
    }
    // A download that reported none of its jobs made no progress; starting
    // it again could go on for ever.
    const bool progressed = !failedJobs.isEmpty() || !completedJobs.isEmpty();
    // With 3 jobs, 1 failed and 2 completed, nothing remains to fetch, and the stage ends as
    // failed further down. As a restart has to remove at least one job first, the number of rounds
    // is bounded by the number of jobs.
    if (!downloadJobs.isEmpty() && progressed) {
        failedJobs.clear();
        completedJobs.clear();
        Log::LogDebug(QString(stage.restart).arg(downloadJobs.size()));
        StartDownloadJobs(stage);
        return;
    }
    Log::LogDebug(stage.allRemoved);
    Log::LogError(QString(stage.failed).arg(int(response.code)));
    SetCheckForUpdateInProgress(false);
    emit(this->*stage.over)();
    emit ProductUpdateCheckFinished(ExecutionStatus::Fail, {});
    emit ConnectionError();
}

void ProductUpdateChecker::FailCheck()
{
    SetCheckForUpdateInProgress(false);
    emit ProductUpdateCheckFinished(ExecutionStatus::Fail, {});
}

// Holds an arrived file against the checksums and size listed for its path. A refusal marks the
// whole check through fetchRefused, which later keeps it from ending as a plain Success, and the
// path through failedFetches, which keeps the analysis from using the manifest.
bool ProductUpdateChecker::KeepFetched(const Job& job)
{
    const Listed listed = listedFetches.value(job.path);
    if (!KeepArrivedFile(job.path, job.url, listed.checkSums, listed.size)) {
        fetchRefused = true;
        failedFetches.insert(job.path);
        return false;
    }
    keptFetches.insert(job.path);
    return true;
}

// Called before a manifest is loaded. One failed file of the pair is enough to refuse both, since
// a new manifest beside a missing or refused signature must not be used. An empty signature path
// means there is none and is passed over.
void ProductUpdateChecker::ThrowIfFetchFailed(const ManifestData& data) const
{
    for (const QString& file : {data.ManifestFile(), data.SignatureFile()}) {
        if (!file.isEmpty() && failedFetches.contains(file)) {
            throw Core::CoreException(QString("'%1' was not received as signed; it is not used.").arg(file));
        }
    }
}

// Called when an analysis could not use a manifest. It adds a message where the download has not
// given one, and marks the check as refused if a file of the pair was fetched in this check. A
// copy that was already on disk changes neither.
void ProductUpdateChecker::TellUnusableFetch(const ManifestData& data, const QString& reason)
{
    static constexpr const char* unusableText = QT_TRANSLATE_NOOP(
        "UserVisibleStrings", "[UpdateCheckFileUnusable|File[%1]|Address[%2]|Arrived[%3]|Reason[%4]]");
    // An empty signature path finds nothing here, because jobs are made for non-empty paths alone.
    if (failedFetches.contains(data.ManifestFile()) || failedFetches.contains(data.SignatureFile())) {
        // Its fetch in this check failed, and the download told why.
        fetchRefused = true;
        return;
    }
    // The manifest and its signature file decide together: each that came
    // from the server in this check is named.
    const std::pair<QString, QString> fetched[] = {{data.ManifestFile(), data.url},
                                                   {data.SignatureFile(), data.signatureUrl}};
    for (const auto& [file, url] : fetched) {
        if (file.isEmpty() || !keptFetches.contains(file)) {
            continue;
        }
        const QString asked =
            Core::DownloadManager::UrlForLog(Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(url));
        Log::LogUserInterfaceError(
            Core::UserVisibleStringsBase::Translate(unusableText)
                .arg(QFileInfo(file).fileName(), asked, QString::number(QFileInfo(file).size()), reason));
        fetchRefused = true;
    }
}

// Looks in each product's channel for the newest package that fits and gathers the package
// manifests to fetch. An exception ends the turn of one product; the loop goes on with the others,
// and GoOn then picks the next step from what was gathered.
void ProductUpdateChecker::ChannelManifestsAnalysis()
{
    if (IsCancelled("<ProductUpdateChecker::ChannelManifestsAnalysis> cancellation requested.")) {
        return;
    }
    // Emptied here and filled again below, so that packages found by an earlier check do not reach
    // the package stage.
    productPackages.clear();
    // Read before the list is emptied, as the same list then takes the package jobs. It decides
    // whether the files of a failed manifest are deleted.
    const bool downloaded = !downloadJobs.isEmpty();
    downloadJobs.clear();
    LoadedManifests<DataModel::ChannelManifest> channels;
    for (auto entry = productChannels.cbegin(); entry != productChannels.cend(); ++entry) {
        Product* product = entry.key();
        const ManifestData& data = entry.value().first;
        const Core::VersionRange& range = entry.value().second;
        const QString productId = product->GetProductManifest()->GetObjectId();
        Log::LogInfo(QString("<ProductUpdateChecker::ChannelManifestsAnalysis> Analyze channelmanifest '%1', for "
                             "product '%2'.")
                         .arg(data.url, productId));
        try {
            ThrowIfFetchFailed(data);
            const DataModel::ChannelManifest* channel = channels.Get(data);
            const DataModel::PackageManifest* installed = product->GetPackage()->GetManifest();
            // Starts at the installed version and rises with each match, so the highest version
            // within the range wins whatever the order. Installed 1.0, published 1.2, 1.5 and 1.4
            // with a range ending at 1.4: 1.2 is taken, 1.5 is out of range, 1.4 replaces 1.2. An
            // equal version is not newer, and the product is left out.
            Core::Version best = installed->GetVersion();
            std::shared_ptr<DataModel::ManifestReference> chosen;
            for (const std::shared_ptr<DataModel::ManifestReference>& published : channel->GetPackages()) {
                if (published && published->GetType() == ManifestType::packagemanifest &&
                    published->GetId() == installed->GetId() && published->GetVersion() > best &&
                    range.MatchRange(published->GetVersion())) {
                    chosen = published;
                    best = published->GetVersion();
                }
            }
            if (!chosen) {
                continue;
            }
            // The package manifest is meant for the folder of its channel manifest; FreeFolderFor
            // moves it elsewhere if its names are taken there.
            ManifestData package = ManifestData::FromPayloads(chosen->GetPayloads(), data.path);
            if (!package.IsUsable()) {
                continue;
            }
            Log::LogInfo(QString("<ProductUpdateChecker::ChannelManifestsAnalysis> Found newer package '%1'.")
                             .arg(chosen->GetObjectId()));
            // The same three cases as for channels: unknown, known from an earlier check, and
            // confirmed in this one. The last needs no job, because the first product that chose
            // this package has already added it.
            if (!packageManifests.contains(package.url)) {
                package.path = FreeFolderFor(package);
                if (package.path.isEmpty()) {
                    continue;
                }
                AddDownloadJob(packageManifests, package);
            } else if (!confirmedPackages.contains(package.url)) {
                AddDownloadJob(packageManifests, packageManifests.value(package.url));
            }
            confirmedPackages.insert(package.url);
            productPackages.insert(product, packageManifests.value(package.url));
            Log::LogInfo(QString("<ProductUpdateChecker::ChannelManifestsAnalysis> add packagemanifest with url '%1', "
                                 "for product '%2'.")
                             .arg(package.url, productId));
        } catch (const Core::CoreException& exception) {
            Log::LogError(
                QString("<ProductUpdateChecker::ChannelManifestsAnalysis> Channel manifest loading failed: %1")
                    .arg(exception.GetReason()));
            TellUnusableFetch(data, exception.GetReason());
            // `data` belongs to productChannels, not to channelManifests, so it stays valid while
            // the entry in channelManifests is removed.
            DropFailedManifest(channelManifests, data, downloaded,
                               "<ProductUpdateChecker::ChannelManifestsAnalysis> exception occured during removal of "
                               "channel manifest: '%1'");
        }
    }

    GoOn(&ProductUpdateChecker::StartPackageManifestsDownload, &ProductUpdateChecker::StartPackageManifestsAnalysis,
         !productPackages.isEmpty());
}

// Keeps two manifests from sharing a local file. Two packages of one channel may both be called
// package.json; the second would overwrite the first and fail its checksums. The proposed folder
// is returned when both names are free in it, a new one when either is taken, and an empty string
// when no folder can be made.
QString ProductUpdateChecker::FreeFolderFor(const ManifestData& data)
{
    const QString file = data.ManifestFile();
    const QString signature = data.SignatureFile();
    bool taken = false;
    for (const QHash<QString, ManifestData>* table : {&channelManifests, &packageManifests}) {
        for (const ManifestData& held : *table) {
            // The manifest's own entry is no conflict.
            if (held.url == data.url) {
                continue;
            }
            const QStringList heldFiles{held.ManifestFile(), held.SignatureFile()};
            // The signature is compared when there is one. Two manifests without signatures both
            // have an empty path here and would otherwise count as a clash.
            taken = taken || heldFiles.contains(file) || (!signature.isEmpty() && heldFiles.contains(signature));
        }
    }
    if (!taken) {
        return data.path;
    }
    const QString folder = folders.NewChannelFolder();
    if (folder.isEmpty()) {
        Log::LogError(QString("<ProductUpdateChecker::ChannelManifestsAnalysis> Can't create a folder for package "
                              "manifest '%1', skipping it.")
                          .arg(data.url));
        return {};
    }
    folders.Keep(folder);
    return folder;
}

// Forgets a manifest that could not be used, so that the next check treats its URL as new and does
// not start from the bad entry. The files are deleted only if this stage fetched something.
void ProductUpdateChecker::DropFailedManifest(QHash<QString, ManifestData>& manifests, const ManifestData& data,
                                              bool removeFiles, const QString& removalWarning)
{
    if (removeFiles) {
        try {
            Core::IO::RemoveFile(data.ManifestFile());
            if (const QString signature = data.SignatureFile(); !signature.isEmpty()) {
                Core::IO::RemoveFile(signature);
            }
        } catch (const Core::CoreException& exception) {
            // A file that cannot be deleted is no reason to stop; the entry is removed all the
            // same.
            Log::LogWarning(removalWarning.arg(exception.GetReason()));
        }
    }
    manifests.remove(data.url);
}

// Last step of a check: finds the product each package manifest offers, records the updates and
// reports the result. As in the channel analysis, an exception costs one product its turn and not
// the whole check. Without a product pool the loop does not run and the result is empty.
void ProductUpdateChecker::PackageManifestsAnalysis()
{
    if (IsCancelled("<ProductUpdateChecker::PackageManifestsAnalysis> cancellation requested.")) {
        return;
    }
    const bool downloaded = !downloadJobs.isEmpty();
    QMap<Index, DataModel::Display> result;
    LoadedManifests<DataModel::PackageManifest> packages;
    for (auto entry = productPackages.cbegin(); products && entry != productPackages.cend(); ++entry) {
        Product* product = entry.key();
        // RecordUpdate also records other products that wait for the same manifest, so this one
        // may have been dealt with in an earlier turn.
        if (result.contains(product->GetIndex())) {
            continue;
        }
        const ManifestData& data = entry.value();
        const QString packageFile = data.ManifestFile();
        const QString productId = product->GetProductManifest()->GetObjectId();
        // Raised to the highest installed version of the same product and language. With 1.0 and
        // 1.2 side by side, a published 1.1 is no update for 1.0, because something newer is
        // already there.
        Core::Version baseline = product->GetVersion();
        products->Traverse(product->GetId(), [&](Product* other) {
            if (other && other->GetIsInstalled() && other->GetLanguage() == product->GetLanguage() &&
                other->GetVersion() > baseline) {
                baseline = other->GetVersion();
            }
        });
        try {
            ThrowIfFetchFailed(data);
            const DataModel::PackageManifest* manifest = packages.Get(data);
            Log::LogInfo(QString("<ProductUpdateChecker::PackageManifestsAnalysis> Analyze packagemanifest '%1', for "
                                 "product '%2'.")
                             .arg(data.url, productId));
            std::shared_ptr<DataModel::UnifiedPackageManifest> target;
            for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& published : manifest->GetPackages()) {
                if (published && published->GetType() == ManifestType::product &&
                    published->GetId() == product->GetId() && published->GetLanguage() == product->GetLanguage() &&
                    published->GetVersion() > baseline) {
                    // The first match in the manifest's order is taken; unlike in the channel
                    // analysis, versions are not compared with each other.
                    target = published;
                    break;
                }
            }
            if (!target) {
                Log::LogInfo(QString("<ProductUpdateChecker::PackageManifestsAnalysis> There is no update for product "
                                     "'%1' in '%2'.")
                                 .arg(productId, data.url));
                continue;
            }
            // Offers the target to each product with its id, so that several installed versions
            // waiting for the same manifest are served in one turn.
            products->Traverse(target->GetId(), [&](Product* candidate) {
                RecordUpdate(candidate, data, *manifest, *target, packageFile, result);
            });
        } catch (const Core::CoreException& exception) {
            Log::LogError(
                QString("<ProductUpdateChecker::PackageManifestsAnalysis> Package manifest loading failed: %1")
                    .arg(exception.GetReason()));
            TellUnusableFetch(data, exception.GetReason());
            DropFailedManifest(packageManifests, data, downloaded,
                               "<ProductUpdateChecker::PackageManifestsAnalysis> exception occured during removal of "
                               "package manifest: '%1'");
        }
    }
    SetCheckForUpdateInProgress(false);
    // A check that had to refuse what a server sent has not checked
    // everything it was asked to; the updates it found stay known.
    const ExecutionStatus status = !fetchRefused      ? ExecutionStatus::Success
                                   : result.isEmpty() ? ExecutionStatus::Fail
                                                      : ExecutionStatus::SuccessWithFail;
    emit ProductUpdateCheckFinished(status, result);
}

// Records `target` as the update of one installed product, together with the bootstrapper archive
// that brings it. Versions are not compared here: the caller has already made sure that the target
// is newer than the highest installed version of that language.
void ProductUpdateChecker::RecordUpdate(Product* candidate, const ManifestData& data,
                                        const DataModel::PackageManifest& manifest,
                                        const DataModel::UnifiedPackageManifest& target, const QString& packageFile,
                                        QMap<Index, DataModel::Display>& result)
{
    const auto recorded = productPackages.constFind(candidate);
    // The candidate must have chosen this very manifest in the channel analysis. A product with
    // the same id whose channel led to another URL is left to its own turn.
    if (!candidate || recorded == productPackages.cend() || recorded->url != data.url || !candidate->GetIsInstalled() ||
        candidate->GetLanguage() != target.GetLanguage()) {
        return;
    }
    const QString candidateId = candidate->GetProductManifest()->GetObjectId();
    bool found = false;
    for (const std::shared_ptr<DataModel::ManifestReference>& include : manifest.GetIncludes()) {
        if (!include || include->GetType() != ManifestType::bootstrapper || include->GetPayloads().isEmpty()) {
            continue;
        }
        const DataModel::Payload first = include->GetPayloads().first();
        // ManifestData is used here for its path check: with the archive as its file name,
        // ManifestFile tells whether the name stays inside the manifest's folder. The signature
        // fields stay empty.
        ManifestData archive;
        archive.url = first.GetUrl();
        archive.fileName = first.GetFileName();
        archive.checkSums = first.GetCheckSums();
        archive.size = first.GetSize();
        archive.path = data.path;
        if (archive.ManifestFile().isEmpty()) {
            Log::LogWarning(QString("<ProductUpdateChecker::PackageManifestsAnalysis> Bootstrapper archive name '%1' "
                                    "leaves its folder, skipping it")
                                .arg(archive.fileName));
            continue;
        }
        // The loop does not stop at a match. A later usable bootstrapper is inserted under the
        // same keys again.
        found = true;
        result.insert(candidate->GetIndex(), target.GetDisplay());
        Log::LogInfo(QString("<ProductUpdateChecker::PackageManifestsAnalysis> Product '%1' can be updated to '%2'.")
                         .arg(candidateId, target.GetObjectId()));
        // Two keys are in play: the installed product's index leads to the update and its archive,
        // and the update's own index leads to the local package manifest.
        const Index update{target.GetId(), target.GetVersion(), target.GetLanguage()};
        productUpdates.insert(candidate->GetIndex(), {update, archive});
        updatePackageManifests.insert(update, packageFile);
    }
    if (!found) {
        Log::LogWarning(QString("<ProductUpdateChecker::PackageManifestsAnalysis> Bootstrapper was not found for "
                                "updating '%1' to '%2', skipping")
                            .arg(candidateId, target.GetObjectId()));
    }
}

// Ends a running check or update download with the Cancel status. The steps that are under way
// notice cancelRequested at their next test and return without a report of their own.
void ProductUpdateChecker::Stop()
{
    Log::LogInfo("<ProductUpdateChecker::Stop> Reqeusted cancellation of check for product update process.");
    // A repeated call reports nothing more; Start clears the flag for the next check.
    if (cancelRequested) {
        return;
    }
    // A valid connection shows that the download is still being listened to. One that has ended
    // had its connections cut in DownloadFinished and needs no cancelling.
    if (activeDownload && (channelFinishedConnection || packageFinishedConnection)) {
        emit activeDownload->cancelDownload();
    }
    if (updateDownload && updateFinishedConnection) {
        updateDownload->Cancel();
    }
    cancelRequested = true;
    // One of two reports goes out: the end of the update download if an update was launched, else
    // the end of the check.
    if (updateLaunched) {
        emit ProductUpdateDownloadFinished(ExecutionStatus::Cancel);
    } else {
        SetCheckForUpdateInProgress(false);
        emit ProductUpdateCheckFinished(ExecutionStatus::Cancel, {});
    }
}

} // namespace ZolvaInstaller::InstallClient
