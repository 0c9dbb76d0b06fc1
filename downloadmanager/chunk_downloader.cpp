#include "downloadmanager/chunk_downloader.h"

#include "core/log/log.h"
#include "downloadmanager/url_replacer.h"

#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QRegularExpression>

#include <vector>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

QString SaveFailedText(const QString& path, bool diskSpace)
{
    QString text = QString("Download failed.\nFailed to save file %1 on disk - file system error occurred.").arg(path);
    if (diskSpace) {
        text += " Probably you are running out of disk space.";
    }
    return text;
}

} // namespace

ChunkDownloader::ChunkDownloader(const Job& job, quint64 start, quint64 end, quint64 fileSize)
    : url(URLReplacer::instance().GetReplacedUrl(job.url)), path(job.path), file(std::make_shared<QFile>(job.path)),
      fileMutex(std::make_shared<QMutex>()), start(start), end(end), fileSize(fileSize)
{
}

ChunkDownloader::~ChunkDownloader()
{
    AbortTransfer();
}

void ChunkDownloader::SetReply(QNetworkReply* transfer)
{
    if (reply && reply != transfer) {
        reply->disconnect(this);
    }
    reply = transfer;
    answerChecked = false;
    written = 0;
    failure = RC_OK;
}

void ChunkDownloader::AbortTransfer()
{
    if (!reply) {
        return;
    }
    QNetworkReply* transfer = reply;
    reply = nullptr;
    transfer->disconnect(this);
    transfer->abort();
    transfer->deleteLater();
    QMutexLocker lock(fileMutex.get());
    if (opened) {
        file->close();
        opened = false;
    }
}

QString ChunkDownloader::CheckAnswer(QNetworkReply* transfer) const
{
    const int status = transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 206) {
        return QString("the server answered the range request with status %1 instead of 206").arg(status);
    }
    static const QRegularExpression form("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$",
                                         QRegularExpression::CaseInsensitiveOption);
    const QString header = QString::fromLatin1(transfer->rawHeader("Content-Range"));
    const QRegularExpressionMatch match = form.match(header);
    if (!match.hasMatch() || match.captured(1).toULongLong() != start || match.captured(2).toULongLong() != end ||
        (match.captured(3) != "*" && match.captured(3).toULongLong() != fileSize)) {
        return QString("the answer's Content-Range '%1' is not the range asked for (bytes %2-%3/%4)")
            .arg(header)
            .arg(start)
            .arg(end)
            .arg(fileSize);
    }
    return {};
}

void ChunkDownloader::Fail(ResponseCode code, const QString& why)
{
    failure = code;
    Log::LogError(QString("Download file '%1' range %2-%3 failed: %4").arg(url).arg(start).arg(end).arg(why));
    emit ChunkDownloadCompleted(code);
}

void ChunkDownloader::DataAvailable()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer || transfer != reply) {
        return;
    }
    if (failure != RC_OK) {
        transfer->readAll();
        return;
    }
    if (!answerChecked) {
        answerChecked = true;
        const QString why = CheckAnswer(transfer);
        if (!why.isEmpty()) {
            transfer->readAll();
            Fail(RC_REQUESTED_CONTENT_ERROR, why);
            return;
        }
    }
    QMutexLocker lock(fileMutex.get());
    if (!opened) {
        if (file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            if (file->seek(qint64(start))) {
                opened = true;
            } else {
                file->close();
            }
        }
        if (!opened) {
            lock.unlock();
            failure = RC_FILE_SYSTEM_ERROR;
            Log::LogError(QString("Download file '%1' open/seek file error.").arg(path));
            Log::LogUserInterfaceError(SaveFailedText(path, true));
            emit ChunkDownloadCompleted(RC_FILE_SYSTEM_ERROR);
            return;
        }
    }
    // Everything the reply holds, in pieces through one buffer per thread, so
    // a fast transfer costs no allocation per block.
    thread_local std::vector<char> piece(256 * 1024);
    quint64 stored = 0;
    for (;;) {
        const qint64 count = transfer->read(piece.data(), qint64(piece.size()));
        if (count <= 0) {
            break;
        }
        if (written + quint64(count) > Length()) {
            lock.unlock();
            Fail(RC_REQUESTED_CONTENT_ERROR, QString("the answer is longer than the range"));
            return;
        }
        const qint64 done = file->write(piece.data(), count);
        if (done != count) {
            lock.unlock();
            failure = RC_FILE_SYSTEM_ERROR;
            Log::LogError("Write data to file error: received size[{0}] written size[{1}]", count, done);
            Log::LogUserInterfaceError(SaveFailedText(path, false));
            emit ChunkDownloadCompleted(RC_FILE_SYSTEM_ERROR);
            return;
        }
        written += quint64(count);
        stored += quint64(count);
    }
    lock.unlock();
    if (stored > 0) {
        emit UpdateProgress(stored);
    }
}

void ChunkDownloader::DataTransferCompleted()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer) {
        return;
    }
    if (transfer != reply) {
        transfer->deleteLater();
        return;
    }
    reply = nullptr;
    {
        QMutexLocker lock(fileMutex.get());
        if (opened) {
            file->close();
            opened = false;
        }
    }
    ResponseCode code = failure;
    const int error = transfer->error();
    if (code == RC_OK && error != QNetworkReply::NoError) {
        Log::LogError(
            QString("HTTP error string : '%1', http code '%2', qt error code [%3]")
                .arg(transfer->errorString(), transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString())
                .arg(error));
        code = TransferErrorCode(error);
    } else if (code == RC_OK) {
        const QString why = answerChecked ? QString() : CheckAnswer(transfer);
        if (!why.isEmpty() || written != Length()) {
            code = RC_REQUESTED_CONTENT_ERROR;
            Log::LogError(
                QString("Download file '%1' range %2-%3 failed: %4")
                    .arg(url)
                    .arg(start)
                    .arg(end)
                    .arg(why.isEmpty() ? QString("received %1 of %2 bytes").arg(written).arg(Length()) : why));
        }
    }
    transfer->deleteLater();
    emit ChunkDownloadCompleted(code);
}

} // namespace ZolvaInstaller::Core::DownloadManager
