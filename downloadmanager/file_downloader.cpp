#include "downloadmanager/file_downloader.h"

#include "core/io/file_operations.h"
#include "core/log/log.h"
#include "downloadmanager/chunk_downloader.h"
#include "downloadmanager/url_replacer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace ZolvaInstaller::Core::DownloadManager {

FileDownloader::FileDownloader(const Job& job, quint64 fileSize, ManagerProvider managerProvider)
    : job(job), url(URLReplacer::instance().GetReplacedUrl(job.url)), fileSize(fileSize),
      managerProvider(std::move(managerProvider))
{
}

FileDownloader::~FileDownloader()
{
    ClearChunks();
}

void FileDownloader::ClearChunks()
{
    QList<std::shared_ptr<ChunkDownloader>> old;
    {
        QMutexLocker lock(&chunksMutex);
        old.swap(chunks);
    }
    for (const auto& chunk : old) {
        chunk->disconnect(this);
        chunk->AbortTransfer();
    }
}

QList<ByteRange> FileDownloader::SplitRanges(quint64 fileSize, quint64& chunkSize, quint64 maxChunksCount)
{
    if (chunkSize == 0) {
        chunkSize = defaultChunkSize;
    }
    if (maxChunksCount > 0 && maxChunksCount * chunkSize < fileSize) {
        chunkSize = fileSize / maxChunksCount;
    }
    QList<ByteRange> ranges;
    for (quint64 offset = 0; offset < fileSize; offset += chunkSize) {
        ranges.append({offset, offset + std::min(chunkSize, fileSize - offset) - 1});
    }
    return ranges;
}

QList<ByteRange> FileDownloader::PendingRanges() const
{
    QMutexLocker lock(&chunksMutex);
    QList<ByteRange> ranges;
    for (const auto& chunk : chunks) {
        ranges.append({chunk->GetStart(), chunk->GetEnd()});
    }
    return ranges;
}

void FileDownloader::Finish(ResponseCode code)
{
    emit finished(NetResponse{code, {}});
}

void FileDownloader::Execute()
{
    executed = true;
    stopped = false;
    downloaded = false;
    split = false;
    receivedBytes = 0;
    ClearChunks();
    Log::LogInfo(QString("Start file download '%1'").arg(url));

    QFile file;
    if (!IsSizeKnown() || !IO::CreatePathAndOpenFile(&file, job.path, QIODevice::WriteOnly) ||
        !file.resize(qint64(fileSize))) {
        file.close();
        Log::LogError(QString("Download file '%1' resize error.").arg(job.path));
        Log::LogUserInterfaceError(QString("Download failed.\nFailed to save file %1 on disk - file system error "
                                           "occurred. Probably you are running out of disk space.")
                                       .arg(job.path));
        CancelDownload(RC_FILE_SYSTEM_ERROR);
        return;
    }
    file.close();

    if (fileSize == 0) {
        Log::LogInfo(QString("File size is 0 '%1', no needs to download").arg(job.path));
        split = true;
        downloaded = true;
        Finish(RC_OK);
        return;
    }

    const bool resized = maxChunksCount > 0 && maxChunksCount * chunkSize < fileSize;
    const QList<ByteRange> ranges = SplitRanges(fileSize, chunkSize, maxChunksCount);
    if (resized) {
        Log::LogInfo(QString("Resize chunk size to [%1] for file '%2").arg(chunkSize).arg(job.path));
    }
    QList<std::shared_ptr<ChunkDownloader>> requested;
    {
        QMutexLocker lock(&chunksMutex);
        for (const ByteRange& range : ranges) {
            chunks.append(std::make_shared<ChunkDownloader>(job, range.start, range.end, fileSize));
        }
        requested = chunks;
        split = true;
    }
    for (const auto& chunk : requested) {
        DownloadChunk(chunk);
    }
}

void FileDownloader::DownloadChunk(const std::shared_ptr<ChunkDownloader>& chunk)
{
    if (stopped) {
        Log::LogInfo("Download stopped, skip chunk download.");
        return;
    }
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    const QByteArray range =
        "bytes=" + QByteArray::number(chunk->GetStart()) + "-" + QByteArray::number(chunk->GetEnd());
    request.setRawHeader("Range", range);
    // A range must arrive byte for byte as stored, never re-encoded.
    request.setRawHeader("Accept-Encoding", "identity");
    // Counts from the request on, so a server that never sends its first byte
    // ends like one that stalls in the middle.
    request.setTransferTimeout(transferTimeoutMs);
    Log::LogInfo(QString("Download file chunk of '%1', range '%2'.").arg(url, QString::fromLatin1(range)));

    QNetworkReply* reply = managerProvider().get(request);
    // Bounded: the network layer reads ahead at most this much of a range
    // (and no more than the range, so small ranges stay cheap).
    reply->setReadBufferSize(qint64(std::min<quint64>(chunk->Length(), 256 * 1024)));
    chunk->SetReply(reply);
    chunk->disconnect(this);
    connect(reply, &QNetworkReply::readyRead, chunk.get(), &ChunkDownloader::DataAvailable);
    connect(reply, &QNetworkReply::finished, chunk.get(), &ChunkDownloader::DataTransferCompleted);
    connect(
        chunk.get(), &ChunkDownloader::UpdateProgress, this,
        [this](unsigned long long bytes) { receivedBytes += bytes; }, Qt::DirectConnection);
    std::weak_ptr<ChunkDownloader> weak = chunk;
    connect(
        chunk.get(), &ChunkDownloader::ChunkDownloadCompleted, this,
        [this, weak](ResponseCode code) {
            const std::shared_ptr<ChunkDownloader> held = weak.lock();
            if (!held) {
                return;
            }
            if (code != RC_OK) {
                CancelDownload(code);
            } else {
                OnChunkDownloaded(held);
            }
        },
        Qt::DirectConnection);
}

void FileDownloader::OnChunkDownloaded(const std::shared_ptr<ChunkDownloader>& chunk)
{
    qsizetype remaining = 0;
    {
        QMutexLocker lock(&chunksMutex);
        chunks.removeAll(chunk);
        remaining = chunks.size();
    }
    Log::LogInfo(QString("Download file '%1' to '%2' remaining chunks [%3].").arg(url, job.path).arg(remaining));
    // A range that completes after the file was stopped is kept as done; the
    // run has already reported its result.
    if (remaining == 0 && !stopped) {
        downloaded = true;
        receivedBytes = fileSize;
        Finish(RC_OK);
    }
}

void FileDownloader::CancelDownload(ResponseCode code)
{
    if (downloaded) {
        Log::LogWarning(QString("Cancel download file called, but file is already downloaded: '%1'").arg(url));
        return;
    }
    if (stopped) {
        Log::LogWarning(QString("Cancel download file called, but file download is already stopped: '%1'").arg(url));
        return;
    }
    stopped = true;
    QList<std::shared_ptr<ChunkDownloader>> running;
    {
        QMutexLocker lock(&chunksMutex);
        running = chunks;
    }
    for (const auto& chunk : running) {
        if (QNetworkReply* reply = chunk->GetReply()) {
            reply->abort();
        }
    }
    Finish(code);
}

void FileDownloader::ResumeDownload()
{
    Log::LogInfo(QString("Resume download file: '%1'").arg(url));
    if (downloaded) {
        Log::LogWarning(QString("Resume download file: Already downloaded: '%1'").arg(url));
        Finish(RC_OK);
        return;
    }
    if (!executed) {
        // Stopped before it ever started (its batch was cancelled while the
        // size was asked for): a resume is its first run.
        Execute();
        return;
    }
    if (!stopped) {
        Log::LogError(QString("Resume download file: download was not stopped: '%1'").arg(url));
        return;
    }
    stopped = false;
    QList<std::shared_ptr<ChunkDownloader>> pending;
    {
        QMutexLocker lock(&chunksMutex);
        pending = chunks;
    }
    if (!split) {
        Execute();
        return;
    }
    if (pending.isEmpty()) {
        // Every range finished while the file was stopped.
        downloaded = true;
        receivedBytes = fileSize;
        Finish(RC_OK);
        return;
    }
    quint64 unfinished = 0;
    for (const auto& chunk : pending) {
        unfinished += chunk->Length();
    }
    receivedBytes = fileSize - unfinished;
    for (const auto& chunk : pending) {
        DownloadChunk(chunk);
    }
}

} // namespace ZolvaInstaller::Core::DownloadManager
