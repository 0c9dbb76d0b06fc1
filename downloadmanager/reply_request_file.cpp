#include "downloadmanager/reply_request_file.h"

#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "downloadmanager/partial_file.h"
#include "downloadmanager/url_text.h"

#include <QFileInfo>

namespace ZolvaInstaller::Core::DownloadManager {

QString FileSaveFailedText(const QString& path)
{
    return QString("Download failed.\nFailed to save file %1 on disk - file system error occurred. Probably you are "
                   "running out of disk space.")
        .arg(path);
}

ReplyRequestFile::~ReplyRequestFile()
{
    if (!done && !target.isEmpty()) {
        file.close();
        QFile::remove(file.fileName());
    }
}

bool ReplyRequestFile::Open(const QString& path)
{
    target = PartialFile::TargetOf(path);
    file.setFileName(PartialFile::PathFor(target));
    if (PartialFile::IsReplaceable(target) && IO::CreatePathAndOpenFile(&file, file.fileName(), QIODevice::WriteOnly)) {
        return true;
    }
    target.clear();
    file.setFileName(path);
    return false;
}

void ReplyRequestFile::Complete(NetResponse& response)
{
    done = true;
    if (response.code != RC_OK) {
        file.remove();
        return;
    }
    QString error;
    if (!PartialFile::Replace(file.fileName(), target, error)) {
        Log::LogInfo("Download manager: the downloaded file cannot replace [{0}]: {1}", target, error);
        Log::LogUserInterfaceError(FileSaveFailedText(QFileInfo(target).absoluteFilePath()));
        response.code = RC_FILE_SYSTEM_ERROR;
    }
}

void ReplyRequestFile::downloadFileReadyRead()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    const QByteArray data = transfer->readAll();
    if (writeError || lengthError) {
        return;
    }
    const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && written + data.size() > length.toLongLong()) {
        lengthError = true;
        Log::LogInfo("Download manager: the answer is longer than its Content-Length [{0}]", length.toLongLong());
        AbortTransfer();
        return;
    }
    const qint64 count = file.write(data);
    // A full disk may show only when the block leaves the file's buffer.
    if (count == data.size() && file.flush()) {
        written += count;
        return;
    }
    writeError = true;
    Log::LogInfo("Write data to file error: received size[{0}] written size[{1}]", data.size(), count);
    AbortTransfer();
}

void ReplyRequestFile::AbortTransfer()
{
    if (reply && reply->isRunning() && !reply->isFinished()) {
        QNetworkReply* running = reply;
        reply = nullptr;
        running->abort();
    }
}

void ReplyRequestFile::downloadFailed(QNetworkReply::NetworkError error)
{
    if (error != QNetworkReply::NoError) {
        reply = nullptr;
        Log::LogInfo("HTTP ERROR: response code: [{0}]", int(error));
    }
    file.close();
}

void ReplyRequestFile::downloadFileFinished()
{
    reply = nullptr;
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    NetResponse response;
    const int error = transfer->error();
    const QString path = QFileInfo(target).absoluteFilePath();
    if (writeError) {
        response.code = RC_FILE_SYSTEM_ERROR;
        Log::LogUserInterfaceError(FileSaveFailedText(path));
    }
    const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
    if (!writeError &&
        (lengthError || (error == QNetworkReply::NoError && length.isValid() && written != length.toLongLong()))) {
        response.code = RC_REQUESTED_CONTENT_ERROR;
        Log::LogInfo("Download manager: received [{0}] bytes of a file of [{1}]", written, length.toLongLong());
    }
    if (error == QNetworkReply::NoError) {
        file.close();
        if (file.error() != QFileDevice::NoError && !writeError) {
            response.code = RC_FILE_SYSTEM_ERROR;
            Log::LogUserInterfaceError(FileSaveFailedText(path));
        }
    } else if (lengthError) {
        file.close();
    } else {
        file.close();
        if (!writeError) {
            response.code = TransferErrorCode(error);
        }
        Log::LogInfo("HTTP error string : [{0}] http code [{1}] qt error[{2}]", UrlForLog(transfer->errorString()),
                     transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(), error);
    }
    Log::LogInfo("HTTP response code: [{0}]", error);
    Complete(response);
    emit finished(response);
    transfer->deleteLater();
}

} // namespace ZolvaInstaller::Core::DownloadManager
