/*
 * Brings files to their local paths through the download manager and skips those already there
 * with an accepted checksum. A request passes the path check, the look at the local file, the
 * download and the check of what arrived, and then ends in ProcessResponse, which turns the
 * outcome into signals and the returned answer. FetchFolderFor stands apart from this: it chooses
 * the folder to fetch into and remembers its choice under a mutex.
 */
#include "installclient/package/file_receiver.h"

#include "core/io/replaceable_path.h"
#include "core/log/log.h"
#include "core/utils/checksum_verification.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/job.h"
#include "downloadmanager/transfer_bounds.h"
#include "installclient/package/arrived_file_check.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
namespace Download = Core::DownloadManager;

namespace {

bool IsUsableLocalPath(const QString& localPath)
{
    // A relative path would depend on the process's working directory, and a NUL would cut the
    // name short in system calls, so that another file than the one checked could be meant.
    if (localPath.isEmpty() || !QDir::isAbsolutePath(localPath) || localPath.contains(QChar(0))) {
        Log::LogError(QString("Local path '%1' for the file is not an absolute path.").arg(localPath));
        return false;
    }
    return true;
}

// A file whose size its signed list gives takes no more than that, at a pace
// and within a time that size allows; one without is fetched as before.
Download::Job JobFor(const QString& url, const QString& localPath, qint64 listedSize)
{
    // A size of 0 means that none is listed, and a negative one is treated alike, so neither
    // becomes a bound.
    if (listedSize <= 0) {
        return Download::Job{url, localPath};
    }
    return Download::Job{url, localPath, Download::TransferBounds::ForExpectedSize(listedSize)};
}

bool IsPresentAndAccepted(const QString& localPath, const QList<DataModel::CheckSum>& checkSums)
{
    return QFileInfo(localPath).isFile() && Core::Utils::VerifyFileChecksum(localPath, checkSums);
}

}  // namespace

FileReceiver::FileReceiver(Download::IDownloadManager* downloadManager) : downloadManager(downloadManager) {}

bool FileReceiver::ReceiveFile(const QString& localPath, const QString& url,
                               const QList<DataModel::CheckSum>& checkSums, qint64 listedSize)
{
    Log::LogInfo(QString("Receive file '%1' to '%2'.").arg(url, localPath));
    if (!IsUsableLocalPath(localPath)) {
        return false;
    }
    const bool exists = QFileInfo(localPath).isFile();
    if (exists && Core::Utils::VerifyFileChecksum(localPath, checkSums)) {
        return true;
    }
    if (exists) {
        Log::LogInfo(QString("Checksum of '%1' is incorrect.").arg(localPath));
    }
    // Tested only here because a file already present with an accepted checksum needs no address.
    if (url.isEmpty()) {
        Log::LogError("URL for the file is not specified.");
        return false;
    }
    emit DownloadStarted(url);
    Log::LogInfo(QString("Start downloading '%1' to '%2'.").arg(url, localPath));
    const Download::NetResponse response = downloadManager->GetFile(JobFor(url, localPath, listedSize), true);
    // The arrived file is looked at only after a successful download. When it is refused, the OK
    // response is replaced by a checksum mismatch, so listeners get DownloadError and not
    // Downloaded.
    if (response.code == Download::RC_OK && !KeepArrivedFile(localPath, url, checkSums, listedSize)) {
        return ProcessResponse(Download::NetResponse{Download::RC_CHECKSUM_MISMATCH_ERROR}, {url});
    }
    return ProcessResponse(response, {url});
}

bool FileReceiver::ReceiveFiles(const std::list<FileReceiveInfo>& files)
{
    QList<Download::Job> jobs;
    std::list<FileReceiveInfo> fetched;
    for (const FileReceiveInfo& file : files) {
        if (!IsUsableLocalPath(file.localPath)) {
            // One unusable path refuses the whole batch; as the downloads start only after this
            // loop, nothing has been fetched or announced by then.
            return false;
        }
        if (!IsPresentAndAccepted(file.localPath, file.checkSums)) {
            jobs.append(JobFor(file.url, file.localPath, file.size));
            // Kept beside the jobs because the check after the download needs the checksums, which
            // a job is not given.
            fetched.push_back(file);
        }
    }
    if (jobs.isEmpty()) {
        Log::LogInfo("All requested files are available offline. Nothing to download.");
        return true;
    }
    QStringList urls;
    for (const Download::Job& job : std::as_const(jobs)) {
        urls << job.url;
        emit DownloadStarted(job.url);
    }
    const Download::NetResponse response = downloadManager->GetFiles(jobs);
    if (response.code != Download::RC_OK) {
        // One response covers the whole batch and does not tell which file failed, so the error is
        // signalled for every address in it.
        return ProcessResponse(response, urls);
    }
    bool allKept = true;
    for (const FileReceiveInfo& file : fetched) {
        // KeepArrivedFile stands to the left of && so that it runs for every file. If the second
        // of three is refused, the third is still checked and the result stays false; the other
        // way round the third would be skipped.
        allKept = KeepArrivedFile(file.localPath, file.url, file.checkSums, file.size) && allKept;
    }
    return ProcessResponse(allKept ? response : Download::NetResponse{Download::RC_CHECKSUM_MISMATCH_ERROR}, urls);
}

QString FileReceiver::FetchFolderFor(const QString& folder)
{
    // Cleaning lets "/a/b/" and "/a/./b" share one entry.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Held until the method returns, so that two threads asking for the same folder at once cannot
    // each make one and get different answers.
    const QMutexLocker hold(&fetchFoldersMutex);
    if (const auto known = fetchFolders.constFind(absolute); known != fetchFolders.constEnd()) {
        return *known;
    }
    const QString reason = Core::IO::ReasonFolderToFillIsReplaceable(absolute, ::geteuid());
    if (reason.isEmpty()) {
        fetchFolders.insert(absolute, folder);
        return folder;
    }
    const QString logFile = Log::GetLogFilePath(false);
    ownFolders.UseBase(logFile.isEmpty() ? QDir::temp().filePath("zolva-fetched") : QFileInfo(logFile).absolutePath());
    const QString own = ownFolders.NewFolder(QStringLiteral("fetched"));
    if (own.isEmpty()) {
        Log::LogError(QString("Files of '%1' cannot be fetched: %2, and no folder of this user's own can be made.")
                          .arg(absolute, reason));
        // Nothing is remembered on failure, so the next call for this folder tries again.
        return own;
    }
    ownFolders.Keep(own);
    Log::LogInfo(QString("Files of '%1' are fetched into '%2': %3.").arg(absolute, own, reason));
    fetchFolders.insert(absolute, own);
    return own;
}

// The single response stands for all addresses: a batch of three with one refused file ends in
// three DownloadError signals and false.
bool FileReceiver::ProcessResponse(const Download::NetResponse& response, const QStringList& urls)
{
    if (response.code == Download::RC_OK) {
        Log::LogInfo("The file is downloaded.");
        for (const QString& url : urls) {
            emit Downloaded(url);
        }
        return true;
    }
    Log::LogInfo(QString("File download error with the response code %1.").arg(static_cast<int>(response.code)));
    for (const QString& url : urls) {
        emit DownloadError(url, response.code);
    }
    return false;
}

}  // namespace ZolvaInstaller::InstallClient
