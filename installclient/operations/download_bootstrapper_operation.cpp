/*
 * Fetches one archive, checks it against its checksums and unpacks it into the folder it was
 * downloaded to. Run either refuses early or starts an asynchronous transfer, whose end leads
 * through TransferFinished to VerifyAndUnpack. The flag pending is set while a started transfer
 * still owes a Finished: Finish clears it, and without it Cancel and TransferFinished do nothing.
 * A failed transfer leaves it set, so the operation can still be cancelled or run again.
 */
#include "installclient/operations/download_bootstrapper_operation.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/checked_payload.h"
#include "core/utils/platform_info.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/reply_jobs_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;
using Core::DownloadManager::NetResponse;
using Core::DownloadManager::ReplyJobsDownload;

namespace {

void LogExtractionFailure(const QString& reason)
{
    const QString text = QString("Exception occured during extraction of bootstrapper archive: '%1'").arg(reason);
    Log::LogUserError(text);
}

// Removes whatever lies at `path` (a file, a link as a link, a folder tree
// whose links are removed as links), so the download starts from nothing.
bool ClearArchivePath(const QString& path)
{
    const QFileInfo entry(path);
    // QFileInfo::exists follows links and is false for a link whose target is gone. The second
    // test finds such a link, which would otherwise stay at the path the download writes to.
    if (!entry.exists() && !entry.isSymLink()) {
        return true;
    }
    // QFileInfo::isDir follows links too, so a link to a folder counts as a folder. The link test
    // sends it to QFile::remove, which deletes the link and leaves the target's content alone.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) {
        Log::LogError(QString("<DownloadBootstrapperOperation> Cannot remove '%1' before the download.").arg(path));
    }
    return removed;
}

} // namespace

// The URL also goes to IOperation as the id, which is why GetDescription can build its text from
// GetId.
DownloadBootstrapperOperation::DownloadBootstrapperOperation(const QString& url, const QString& downloadLocation,
                                                             const QList<DataModel::CheckSum>& checkSums,
                                                             Core::DownloadManager::IDownloadManager* downloadManager)
    : IOperation(url), url(url), downloadLocation(downloadLocation), checkSums(checkSums),
      downloadManager(downloadManager)
{
}

DownloadBootstrapperOperation::~DownloadBootstrapperOperation()
{
    // Deleting the handle ends a transfer that still runs.
    delete reply.data();
}

std::unique_ptr<InstallProgressBase> DownloadBootstrapperOperation::GetProgressInfo() const
{
    return std::make_unique<InstallProgressBase>("Downloading bootstrapper");
}

QString DownloadBootstrapperOperation::GetDescription() const
{
    return QString("Download %1").arg(GetId());
}

void DownloadBootstrapperOperation::Run()
{
    if (Core::Utils::IsInternetSuppressed()) {
        const QString text =
            "Running bootstrapper download has been cancelled due to Internet connection is suppressed";
        Log::Instance().Message(Log::info, true, text);
        Log::Instance().Message(Log::info, false, text);
        Log::LogUserInterfaceError(
            "Because environment variable ZOLVA_SUPPRESS_INTERNET_CONNECTION is set to true, file download was "
            "cancelled");
        Finish(OperationCompletionStatus::Fail);
        return;
    }
    // Whatever is unpacked here is the product's own program: it is never
    // taken without a checksum to hold it against.
    if (checkSums.isEmpty()) {
        Log::LogUserError(QString("<DownloadBootstrapperOperation> No checksum is listed for the bootstrapper "
                                  "archive '%1'; it is not downloaded.")
                              .arg(url));
        Finish(OperationCompletionStatus::Fail);
        return;
    }
    Log::LogInfo(QString("Downloading '%1' to '%2'.").arg(url, downloadLocation));
    // The path is judged before anything is created: when the first test objects, the second is
    // not evaluated and no folder is made.
    if (Core::IO::IsPathMaliciousRecursive(downloadLocation) ||
        !Core::IO::CreateProtectedDirectory(downloadLocation, false)) {
        Finish(OperationCompletionStatus::Fail);
        return;
    }
    const QString archivePath = Core::IO::JoinPath(downloadLocation, archiveName);
    if (!ClearArchivePath(archivePath)) {
        Finish(OperationCompletionStatus::Fail);
        return;
    }
    // The old handle is let go before the flags are reset. Otherwise a late report of the earlier
    // transfer could meet pending set and cancelled cleared, and pass for the new one's.
    ReleaseReply();
    cancelled = false;
    pending = true;
    reply = downloadManager->GetFilesAsync({Core::DownloadManager::Job{url, archivePath}});
    connect(reply, &ReplyJobsDownload::finished, this, [this, handle = reply.data()](const NetResponse& response) {
        // A report of a transfer that a newer one replaced is not ours.
        if (handle == reply) {
            TransferFinished(response);
        }
    });
}

void DownloadBootstrapperOperation::TransferFinished(const NetResponse& response)
{
    // Cancel has reported already; what the transfer says now changes nothing.
    if (cancelled || !pending) {
        return;
    }
    // Only ConnectionError is emitted here, without Finish, so pending stays true. That is what
    // lets a later Cancel get past its own check and report the end.
    if (response.code != Core::DownloadManager::RC_OK) {
        Log::LogWarning("Bootstrapper downloading failed. Emit ConnectionError signal.");
        emit ConnectionError();
        return;
    }
    VerifyAndUnpack(Core::IO::JoinPath(downloadLocation, archiveName));
}

void DownloadBootstrapperOperation::VerifyAndUnpack(const QString& archivePath)
{
    try {
        Log::LogInfo(QString("Finished downloading '%1' to '%2'.").arg(url, downloadLocation));
        // Unpacked are the bytes that passed, whatever is put at the
        // archive's name in the download location afterwards.
        const std::unique_ptr<Core::Utils::CheckedPayload> checked =
            Core::Utils::CheckedPayload::Open(archivePath, checkSums);
        // A null payload means that the archive did not pass. Nothing is unpacked then, and the
        // operation ends with Fail below without an extraction message.
        const bool ok = checked != nullptr;
        if (ok) {
            const std::unique_ptr<Core::Archive::IArchive> archive =
                Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
            archive->Extract(checked->ReadPath(), downloadLocation);
            // The handler reports its failures instead of throwing, and has
            // already removed what the failed extraction created.
            if (archive->GetStatus() != Core::ReturnCode::Success) {
                // Throwing brings a failure the handler only reported to the same place as a
                // thrown one, so both are logged and finished by the handlers below. The archive's
                // path stands in when the handler gives no text.
                throw Core::CoreException(archive->GetErrorMessage().isEmpty()
                                              ? QString("The archive '%1' could not be extracted.").arg(archivePath)
                                              : archive->GetErrorMessage());
            }
        }
        // Reached after a good extraction and after a failed check alike, and before Finished, so
        // a listener does not find the archive still waiting to be removed. An exception skips
        // this step; ClearArchivePath clears the name at the next Run.
        Core::IO::RemoveFile(archivePath);
        Finish(ok ? OperationCompletionStatus::Success : OperationCompletionStatus::Fail);
    } catch (const Core::CoreException& exception) {
        LogExtractionFailure(exception.GetReason());
        Finish(OperationCompletionStatus::Fail);
    } catch (const std::exception& exception) {
        // what() returns plain bytes, which are decoded here in the system's local encoding.
        LogExtractionFailure(QString::fromLocal8Bit(exception.what()));
        Finish(OperationCompletionStatus::Fail);
    }
}

void DownloadBootstrapperOperation::Cancel()
{
    if (!reply || !pending) {
        return;
    }
    // Set before the transfer is told to stop, because its finished signal may arrive while the
    // next line still runs. TransferFinished then returns at once instead of emitting
    // ConnectionError for a transfer that was cancelled on purpose.
    cancelled = true;
    emit reply->cancelDownload();
    Finish(OperationCompletionStatus::Cancel);
}

void DownloadBootstrapperOperation::Finish(OperationCompletionStatus status)
{
    // Cleared before the signal, so a slot of Finished that calls Cancel finds nothing pending and
    // cannot cause a second report.
    pending = false;
    emit Finished(status);
}

void DownloadBootstrapperOperation::ReleaseReply()
{
    if (reply) {
        reply->disconnect(this);
        // The deletion is deferred because Run may be called from a slot of ConnectionError, which
        // is emitted while the old handle's own finished signal is being delivered. Deleting the
        // sender at that point would pull it away under its caller.
        reply->deleteLater();
        reply = nullptr;
    }
}

} // namespace ZolvaInstaller::InstallClient::Operations
