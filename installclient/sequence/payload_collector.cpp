/*
 * Brings a run's payload files to their destinations and has each one verified. Start hands the
 * entries that may already be present to a checksum worker on its own thread and lists the others
 * for download. Entries that fail that check join the list, and the download begins only once the
 * last check is back; files that arrive go to the same worker. A count of unsettled payloads joins
 * both paths: it falls when a file has its final result, and Done follows at zero. Stop sets a
 * flag, which the slots test before they act on a late result.
 */
#include "installclient/sequence/payload_collector.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "installclient/package/payload_copies_ahead.h"
#include "installclient/sequence/checksum_worker.h"
#include "installclient/sequence/thread_dispatch.h"
#include "stat/single_register.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::DownloadManager::Job;
using Core::DownloadManager::NetResponse;
using Core::DownloadManager::ReplyJobsDownload;

namespace {

const QString onlineFlagField = "OnlineFlag";

// A payload's download brings no more than the size its manifest lists, and
// ends in a time that size allows.
Job DownloadJob(const QString& url, const QString& destination, qint64 listedSize)
{
    return Job{url, destination, Core::DownloadManager::TransferBounds::ForExpectedSize(listedSize)};
}

} // namespace

PayloadCollector::PayloadCollector(Core::DownloadManager::IDownloadManager* manager) : downloadManager(manager)
{
    // Requests and results cross between two threads, and Qt can queue a signal's arguments only
    // when their types are registered.
    RegisterPayloadDataMetaType();
    Core::DownloadManager::RegisterDownloadMetaTypes();
    worker = new ChecksumWorker;
    worker->moveToThread(&checksumThread);
    // The worker goes with its thread. The collector requests work only
    // while it is not stopped, and only its own thread ends the checksum
    // thread, so it never signals a worker that is gone.
    connect(&checksumThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &ChecksumWorker::ChecksumVerified, this, &PayloadCollector::ChecksumVerifiedSlot);
    // The worker's own signals drive its slots: emitted from the collector's thread, they are
    // queued to the checksum thread, because the receiver lives there. A direct call of the slot
    // would hash in the collector's thread.
    connect(worker, &ChecksumWorker::Check, worker, &ChecksumWorker::VerifyDownloaded);
    connect(worker, &ChecksumWorker::CheckExisting, worker, &ChecksumWorker::VerifyExisting);
    // Kept so that this one connection can be cut after the last existing file is checked.
    existingCheckConnection = connect(worker, &ChecksumWorker::ExistingFileVerificationCompleted, this,
                                      &PayloadCollector::ExistingFileVerificationCompleted);
    checksumThread.start(QThread::InheritPriority);
}

PayloadCollector::~PayloadCollector()
{
    Log::LogInfo("<PayloadCollector>: destructor.");
    // quit() takes effect only when the check in progress returns to the event loop, so the wait
    // can last as long as that check. Without it the QThread would be destroyed while running,
    // which Qt does not allow.
    checksumThread.quit();
    checksumThread.wait();
}

bool PayloadCollector::IsCancelled(const QString& text) const
{
    if (!stopped) {
        return false;
    }
    Log::LogInfo(text);
    return true;
}

// Example: of three entries, one exists and two do not. The loop leaves payloadsLeft at 2 and
// existingLeft at 1, and payloadsLeft then becomes 3. If the existing file is right, it drops to 2
// and two downloads start; if it is wrong, it stays 3 and three start.
void PayloadCollector::Start(const QList<PayloadData>& list)
{
    // Holds for a collection that never reaches StartDownload, which sets the field to "online".
    Core::Stat::SingleRegister::Get().RegField(onlineFlagField, "offline");
    payloads.clear();
    payloads.reserve(list.size());
    payloadsByDestination.clear();
    payloadsByDestination.reserve(list.size());
    jobs.clear();
    Log::LogInfo("<PayloadCollector>: Started payloads collecting.");
    payloadsLeft = 0;
    // A Start after Stop collects nothing and emits no Done of its own.
    if (IsCancelled("<PayloadCollector::Start>: payload cancelled.")) {
        return;
    }
    for (const PayloadData& entry : list) {
        // One result per destination: a second entry would never get one of
        // its own, and the download manager refuses a target twice in a batch.
        if (payloadsByDestination.contains(entry.destination)) {
            Log::LogWarning(QString("<PayloadCollector>: '%1' is listed more than once; it is collected once.")
                                .arg(entry.destination));
            continue;
        }
        // The size before the append is the index the entry is about to get.
        payloadsByDestination.insert(entry.destination, payloads.size());
        payloads.append(entry);
        // An entry without an address or destination cannot be downloaded, so the worker's answer
        // is its final result. A named local source is tried before the network.
        if (entry.url.isEmpty() || entry.destination.isEmpty() || !entry.localSource.isEmpty() ||
            QFileInfo::exists(entry.destination)) {
            ++existingLeft;
            emit worker->CheckExisting(entry);
        } else {
            ++payloadsLeft;
            jobs.append(DownloadJob(entry.url, entry.destination, entry.size));
            Log::LogInfo(QString("<PayloadCollector>: download '%1' to '%2'.").arg(entry.url, entry.destination));
        }
        if (IsCancelled("<PayloadCollector::Start>: cancellation requested.")) {
            return;
        }
    }
    // Fixed here as the divisor of the check progress, while existingLeft counts down.
    existingTotal = existingLeft;
    payloadsLeft += quint64(existingLeft);
    if (payloadsLeft == 0) {
        Log::LogWarning("<PayloadCollector>: No payloads to collect. Done.");
        emit Done(ExecutionStatus::Success);
        return;
    }
    if (existingTotal > 0) {
        // The downloads start after the last existing-file check.
        return;
    }
    StartDownload(false);
}

// Takes everything in `jobs` as one batch, so the list must be complete before the call.
// `stopWhenSuppressed` is true when existing files were checked first; the collector is then
// stopped as well as reporting the suppression.
void PayloadCollector::StartDownload(bool stopWhenSuppressed)
{
    Core::Stat::SingleRegister::Get().RegField(onlineFlagField, "online");
    if (Core::Utils::IsInternetSuppressed()) {
        const QString text =
            "<PayloadCollector>: File download has been cancelled due to Internet connection is suppressed";
        Log::Instance().Message(Log::info, true, text);
        Log::Instance().Message(Log::info, false, text);
        Log::LogUserInterfaceError("Because environment variable ZOLVA_SUPPRESS_INTERNET_CONNECTION is set to true, "
                                   "file download was cancelled");
        if (stopWhenSuppressed) {
            Stop();
        }
        emit DownloadSuppressed(ExecutionStatus::Fail);
        return;
    }
    Log::LogInfo("<PayloadCollector>: Start downloading of missing files.");
    reply.reset(downloadManager->GetFilesAsync(jobs));
    QStringList urls;
    for (const Job& job : std::as_const(jobs)) {
        urls << job.url;
    }
    emit DownloadsStarted(urls);
    // The amount is told before any file arrives: the download's own
    // progress comes at its pace, when small files may be in already.
    if (const quint64 listed = ListedBytesToDownload(); listed > 0) {
        emit DownloadProgress(0, listed, 0);
    }
    connect(reply.get(), &ReplyJobsDownload::onJobComplete, this, &PayloadCollector::DownloadJobDone);
    connect(reply.get(), &ReplyJobsDownload::onProgress, this, &PayloadCollector::DownloadProgress);
    connect(reply.get(), &ReplyJobsDownload::finished, this, &PayloadCollector::DownloadFinished);
    // Failures reported before the batch took the resume are the stopped
    // run's (its files cancelled by the stop): they are no new failure.
    connect(reply.get(), &ReplyJobsDownload::resumed, this, [this] { failedUrl.clear(); });
    connect(reply.get(), &ReplyJobsDownload::onRetryScheduled, this,
            [this](const Job& job, int attempt, int attempts, int delayMs) {
                Log::LogInfo(QString("<PayloadCollector>: the download of '%1' is tried again in %2 ms (%3 of %4).")
                                 .arg(job.url)
                                 .arg(delayMs)
                                 .arg(attempt)
                                 .arg(attempts));
                emit DownloadRetryScheduled(job.url, attempt, attempts, delayMs);
            });
}

// One file of unknown size makes the total unknown: sizes 100 and 50 give 150, but 100 and 0 give
// 0, and the caller then announces no amount. A partial sum would promise less than what arrives.
quint64 PayloadCollector::ListedBytesToDownload() const
{
    quint64 listed = 0;
    for (const Job& job : std::as_const(jobs)) {
        const auto found = payloadsByDestination.constFind(job.path);
        if (found == payloadsByDestination.cend() || payloads.at(*found).size <= 0) {
            return 0;
        }
        listed += quint64(payloads.at(*found).size);
    }
    return listed;
}

// Neither outcome lowers payloadsLeft. A file that arrived is counted when its checksum result
// comes back; a failed one stays counted, so Done(Success) cannot be reached while it is missing.
void PayloadCollector::DownloadJobDone(const Job& job, NetResponse response)
{
    if (IsCancelled("<PayloadCollector::DownloadJobDone>: cancellation requested.")) {
        return;
    }
    if (response.code != Core::DownloadManager::RC_OK) {
        Log::LogError(QString("<PayloadCollector>: Download of '%1' is failed with code '%2'. No need to verify the "
                              "checksum, it is failed.")
                          .arg(job.url, Core::DownloadManager::ResponseCodeName(response.code)));
        // Only the first failure is announced; later ones are just logged until a resume clears
        // failedUrl.
        if (failedUrl.isEmpty()) {
            failedUrl = job.url;
            Log::LogInfo(
                QString("<PayloadCollector>: Send payload download failed signal for file '%1'").arg(failedUrl));
            emit PayloadDownloadFailed(failedUrl);
        }
        return;
    }
    Log::LogInfo(
        QString("<PayloadCollector>: Download of '%1' to '%2' is done. Send payload info to the checksum checker.")
            .arg(job.url, job.path));
    emit PayloadDownloaded(job.url, QFileInfo(job.path).size());
    if (const auto found = payloadsByDestination.constFind(job.path); found != payloadsByDestination.cend()) {
        PayloadData downloaded = payloads.at(*found);
        // Set on a copy of the entry. With this digest the worker can judge a SHA-256 payload
        // without reading the file again; when it is empty, the file is hashed from disk.
        downloaded.downloadedSha256 = response.sha256;
        emit worker->Check(downloaded);
    }
}

// A result here is either final and passed on to be counted, or turns the entry into a download.
// In the second case payloadsLeft is left alone, since the final result comes after the download.
void PayloadCollector::ExistingFileVerificationCompleted(QString url, QString path, bool ok)
{
    --existingLeft;
    Log::LogInfo(
        QString("<PayloadCollector>: Existing file '%1' is verified, status %2.").arg(path, ok ? "ok" : "incorrect"));
    Log::LogInfo(QString("<PayloadCollector>: Existing files to check left: %1").arg(existingLeft));
    if (IsCancelled("<PayloadCollector::ExistingFileVerificationCompleted>: cancellation requested.")) {
        return;
    }
    // With four files to check and three left, this reports 25.
    emit FileIntegrityCheckProgress(path, int(double(existingTotal - existingLeft) / double(existingTotal) * 100.0));
    if (ok || url.isEmpty() || path.isEmpty()) {
        ChecksumVerifiedSlot(path, ok);
    } else {
        Log::LogInfo(QString("<PayloadCollector>: Add '%1'->'%2' to download list.").arg(url, path));
        try {
            // The worker leaves a mismatching destination in place, so it is removed here before
            // its download is listed.
            Core::IO::RemoveFile(path);
            const auto listed = payloadsByDestination.constFind(path);
            jobs.append(DownloadJob(url, path, listed != payloadsByDestination.cend() ? payloads.at(*listed).size : 0));
        } catch (const Core::CoreException& exception) {
            Log::LogError(exception.GetReason());
            Stop();
            emit Done(ExecutionStatus::Fail);
            return;
        }
    }
    // The flag is tested again because a slot connected to the signals emitted above may have
    // called Stop.
    if (existingLeft != 0 || stopped) {
        return;
    }
    Log::LogInfo("All existing files are verified.");
    // The copies made during the count that no file took give their space
    // back.
    PayloadCopiesAhead::OfThisRun().Discard();
    disconnect(existingCheckConnection);
    if (jobs.isEmpty()) {
        // Every file had its final result, the last one reported Done(Success).
        Log::LogInfo("<PayloadCollector>: Nothing to download, we are done.");
        return;
    }
    StartDownload(true);
}

// The one place where payloads are counted off: downloaded files come through the worker's signal,
// existing ones through a direct call.
void PayloadCollector::ChecksumVerifiedSlot(const QString& path, bool ok)
{
    if (IsCancelled("<PayloadCollector::ChecksumVerifiedSlot>: cancellation requested.")) {
        return;
    }
    Log::LogInfo(
        QString("<PayloadCollector>: checksum of '%1' is verified. Status: %2'").arg(path, ok ? "ok" : "invalid"));
    // Keeps the count from passing below zero.
    if (payloadsLeft > 0) {
        --payloadsLeft;
    }
    emit ChecksumVerified(path, ok);
    Log::LogInfo(QString("<PayloadCollector>: payloads left %1.").arg(payloadsLeft));
    if (payloadsLeft == 0) {
        Log::LogInfo("<PayloadCollector>: All payloads are processed. Done.");
        // Success means that every payload has its result, not that each is correct: a mismatch is
        // told only by `ok` in ChecksumVerified.
        emit Done(ExecutionStatus::Success);
    }
}

// Reports only a connection that could not be set up; failures of single files went through
// DownloadJobDone. Done is not emitted here, as checksums of the last files may still be pending.
void PayloadCollector::DownloadFinished(NetResponse response)
{
    if (stopped) {
        return;
    }
    if (response.code == Core::DownloadManager::RC_CONNECTION_SETUP_ERROR) {
        emit ConnectionError();
    }
}

void PayloadCollector::Stop()
{
    Log::LogInfo("<PayloadCollector>: stop.");
    // The exchange lets only the first caller continue, so repeated stops cancel once. The flag is
    // set before the rest is dispatched, so results already queued are dropped.
    if (stopped.exchange(true)) {
        return;
    }
    // Safe from any thread: the worker skips the checks still queued.
    checksumThread.requestInterruption();
    RunInThreadOf(this, [this] { FinishStop(); });
}

void PayloadCollector::FinishStop()
{
    // There is no reply while existing files are still being checked.
    if (reply) {
        emit reply->cancelDownload();
    }
    // Does not wait for the check in progress; the destructor does.
    checksumThread.quit();
    emit Done(ExecutionStatus::Cancel);
}

void PayloadCollector::Resume()
{
    // The download belongs to the collector's thread.
    RunInThreadOf(this, [this] { ResumeHere(); });
}

void PayloadCollector::ResumeHere()
{
    Log::LogInfo("<PayloadCollector>: resume.");
    // A stop is final. Before the download has begun there is nothing to resume either, and the
    // call only logs a warning.
    if (!stopped && reply) {
        emit reply->resumeDownload();
        return;
    }
    Log::LogWarning("<PayloadCollector>: can not resume, collecting is stopped or download manager complete execution");
}

} // namespace ZolvaInstaller::InstallClient
