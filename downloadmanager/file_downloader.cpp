#include "downloadmanager/file_downloader.h"

#include "core/log/log.h"
#include "downloadmanager/chunk_downloader.h"
#include "downloadmanager/open_partial_file.h"
#include "downloadmanager/partial_file.h"
#include "downloadmanager/redirect_step.h"
#include "downloadmanager/reply_request_file.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

FileDownloader::FileDownloader(const Job& job, quint64 fileSize, RequestSender requestSender)
    : job(job), url(URLReplacer::instance().GetReplacedUrl(job.url)), loggedUrl(UrlForLog(url)),
      target(PartialFile::TargetOf(job.path)), partialPath(PartialFile::PathFor(target)), fileSize(fileSize),
      requestSender(std::move(requestSender))
{
    connect(&deadlineTimer, &RunningTimer::timeout, this, [this] { CutOff(BoundBroken::Deadline); });
    connect(&paceTimer, &RunningTimer::timeout, this, &FileDownloader::CheckPace);
}

QString FileDownloader::PartialPath(const QString& path)
{
    return PartialFile::PathFor(path);
}

FileDownloader::~FileDownloader()
{
    // No range of the file may start while it goes.
    stopped = true;
    ++sendRound;
    ClearChunks();
    if (!downloaded && executed && partFile) {
        partFile->Remove();
    }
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
        chunk->SetAnswerHandler({});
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

void FileDownloader::StartClocks()
{
    arrivedBytes = 0;
    arrivedAtWindowStart = 0;
    const TransferBounds& bounds = job.bounds;
    if (bounds.HasDeadline()) {
        deadlineTimer.Start(bounds.deadlineMs);
    }
    if (bounds.LimitsPace()) {
        paceTimer.Start(bounds.windowMs);
    }
}

void FileDownloader::StopClocks()
{
    deadlineTimer.Stop();
    paceTimer.Stop();
}

void FileDownloader::CheckPace()
{
    if (arrivedBytes - arrivedAtWindowStart < quint64(job.bounds.minimumBytes)) {
        CutOff(BoundBroken::Pace);
        return;
    }
    arrivedAtWindowStart = arrivedBytes;
    paceTimer.Restart();
}

void FileDownloader::CutOff(BoundBroken broken)
{
    StopClocks();
    if (downloaded || stopped) {
        return;
    }
    ReportCutOff(broken);
    CancelDownload(broken == BoundBroken::Length ? RC_REQUESTED_CONTENT_ERROR : RC_TIMEOUT_ERROR);
}

void FileDownloader::ReportCutOff(BoundBroken broken)
{
    const TransferBounds& bounds = job.bounds;
    switch (broken) {
    case BoundBroken::Length:
        Log::LogError(
            QString("Download file '%1' is longer than the [%2] bytes allowed").arg(loggedUrl).arg(bounds.maxBytes));
        break;
    case BoundBroken::Pace:
        Log::LogError(QString("Download file '%1' gained less than [%2] bytes in [%3] ms, the transfer is cut off at "
                              "[%4] bytes")
                          .arg(loggedUrl)
                          .arg(bounds.minimumBytes)
                          .arg(bounds.windowMs)
                          .arg(arrivedBytes));
        break;
    case BoundBroken::Deadline:
        Log::LogError(
            QString("Download file '%1' is not complete within [%2] ms, the transfer is cut off at [%3] bytes")
                .arg(loggedUrl)
                .arg(bounds.deadlineMs)
                .arg(arrivedBytes));
        break;
    }
    Log::LogUserInterfaceError(BoundsFailureText(QUrl(url, QUrl::TolerantMode), bounds, broken));
}

bool FileDownloader::LongerThanAllowed(quint64 size)
{
    return job.bounds.LimitsLength() && size != unknownSize && size > quint64(job.bounds.maxBytes);
}

void FileDownloader::Finish(ResponseCode code, const QByteArray& sha256)
{
    StopClocks();
    NetResponse response{code, {}, sha256};
    if (code != RC_OK) {
        response.arrived = qint64(receivedBytes.load());
        response.serverNotReached = std::exchange(notReached, false);
    }
    emit finished(response);
}

std::shared_ptr<ChunkDownloader> FileDownloader::MakeChunk(quint64 start, quint64 end)
{
    auto chunk = std::make_shared<ChunkDownloader>(loggedUrl, partialPath, start, end, fileSize);
    chunk->SetValidator(validator);
    chunk->SetPartFile(partFile);
    if (job.bounds.LimitsLength()) {
        chunk->SetStreamLimit(quint64(job.bounds.maxBytes));
    }
    return chunk;
}

bool FileDownloader::PreparePartialFile()
{
    // The finished file replaces the target by a rename, which must never
    // put a file in the place of a device, a folder or the like.
    if (!PartialFile::IsReplaceable(target)) {
        Log::LogError(QString("Download file '%1': the target '%2' is not a regular file").arg(loggedUrl, job.path));
        Log::LogUserInterfaceError(FileSaveFailedText(job.path));
        return false;
    }
    const quint64 size = IsSizeKnown() ? fileSize.load() : 0;
    QString error;
    // A file that starts over is made again in the folder of the one before.
    partFile = partFile ? partFile->Renewed(size, error) : OpenPartialFile::Create(target, size, error);
    if (!partFile) {
        Log::LogError(QString("Download file '%1' resize error: %2").arg(job.path, error));
        Log::LogUserInterfaceError(FileSaveFailedText(job.path));
        return false;
    }
    // Every range writes through this one descriptor, the ranges made
    // before the file (the first one of a file of unknown size) included.
    QMutexLocker lock(&chunksMutex);
    for (const auto& chunk : chunks) {
        chunk->SetPartFile(partFile);
    }
    return true;
}

void FileDownloader::Execute()
{
    StartClocks();
    Run();
}

void FileDownloader::Run()
{
    ++sendRound;
    executed = true;
    stopped = false;
    downloaded = false;
    split = false;
    restartPending = false;
    receivedBytes = 0;
    ClearChunks();
    Log::LogInfo(QString("Start file download '%1'").arg(loggedUrl));
    if (LongerThanAllowed(fileSize)) {
        CutOff(BoundBroken::Length);
        return;
    }
    quint64 first = chunkSize == 0 ? defaultChunkSize : chunkSize;
    if (IsSizeKnown()) {
        if (!PreparePartialFile()) {
            CancelDownload(RC_FILE_SYSTEM_ERROR);
            return;
        }
        if (fileSize == 0) {
            Log::LogInfo(QString("File size is 0 '%1', no needs to download").arg(job.path));
            split = true;
            if (CompleteTarget()) {
                Finish(RC_OK);
            }
            return;
        }
        if (!validator.IsEmpty() || wholeOnly) {
            RequestRanges(0);
            return;
        }
        // Ranges asked for at once could each be of another version: the
        // first one tells the version, and the size again.
        first = std::min(first, fileSize.load());
        fileSize = unknownSize;
    }
    // The first range alone; its answer tells the size, and the rest
    // follows (OnAnswer).
    validator = {};
    const auto chunk = MakeChunk(0, first - 1);
    {
        QMutexLocker lock(&chunksMutex);
        chunks.append(chunk);
    }
    DownloadChunk(chunk);
}

void FileDownloader::RequestRanges(quint64 from)
{
    if (wholeOnly) {
        const auto whole = MakeChunk(from, fileSize - 1);
        {
            QMutexLocker lock(&chunksMutex);
            chunks.append(whole);
            split = true;
        }
        DownloadChunk(whole);
        return;
    }
    const quint64 remaining = fileSize - from;
    const bool resized = maxChunksCount > 0 && maxChunksCount * chunkSize < remaining;
    const QList<ByteRange> ranges = SplitRanges(remaining, chunkSize, maxChunksCount);
    if (resized) {
        Log::LogInfo(QString("Resize chunk size to [%1] for file '%2").arg(chunkSize).arg(job.path));
    }
    QList<std::shared_ptr<ChunkDownloader>> requested;
    for (const ByteRange& range : ranges) {
        requested.append(MakeChunk(from + range.start, from + range.end));
    }
    {
        QMutexLocker lock(&chunksMutex);
        chunks.append(requested);
        split = true;
    }
    for (const auto& chunk : requested) {
        DownloadChunk(chunk);
    }
}

ResponseCode FileDownloader::OnAnswer(const RangeVerdict& verdict, const FileValidator& answered)
{
    using Kind = RangeVerdict::Kind;
    if (verdict.kind == Kind::Changed) {
        restartPending = true;
        restartSize = verdict.fileSize;
        restartValidator = answered;
        return RC_REQUESTED_CONTENT_ERROR;
    }
    // The first answer of the file.
    if (verdict.kind == Kind::Accept && LongerThanAllowed(verdict.fileSize)) {
        // The range's end cancels the file.
        ReportCutOff(BoundBroken::Length);
        AbandonChunks();
        return RC_REQUESTED_CONTENT_ERROR;
    }
    if (verdict.kind == Kind::Accept && answered.IsEmpty() && verdict.end + 1 < verdict.fileSize) {
        return FetchWhole(verdict.fileSize);
    }
    // Its own range, should it be requested again, names the version from
    // now on as well.
    validator = answered;
    {
        QMutexLocker lock(&chunksMutex);
        for (const auto& chunk : chunks) {
            chunk->SetValidator(validator);
        }
    }
    fileSize = verdict.kind == Kind::Stream ? unknownSize : verdict.fileSize;
    if (!PreparePartialFile()) {
        return RC_FILE_SYSTEM_ERROR;
    }
    if (verdict.kind == Kind::Stream) {
        Log::LogInfo(
            QString("Download file '%1': the server tells no size, the file is read to its end").arg(loggedUrl));
        split = true;
        return RC_OK;
    }
    Log::LogInfo(QString("Download file '%1' size [%2]").arg(loggedUrl).arg(fileSize.load()));
    if (verdict.end + 1 < fileSize) {
        RequestRanges(verdict.end + 1);
    } else {
        split = true;
    }
    return RC_OK;
}

void FileDownloader::AbandonChunks()
{
    QMutexLocker lock(&chunksMutex);
    for (const auto& chunk : chunks) {
        chunk->Abandon();
    }
}

ResponseCode FileDownloader::FetchWhole(quint64 size)
{
    Log::LogInfo(QString("Download file '%1': the server names no version of the file, it is fetched whole in one "
                         "request")
                     .arg(loggedUrl));
    wholeOnly = true;
    restartPending = true;
    restartSize = size;
    restartValidator = {};
    AbandonChunks();
    return RC_CANCELED;
}

void FileDownloader::DownloadChunk(const std::shared_ptr<ChunkDownloader>& chunk, bool redirected)
{
    if (stopped) {
        Log::LogInfo("Download stopped, skip chunk download.");
        return;
    }
    if (!redirected) {
        chunk->ClearRedirects();
    }
    QNetworkRequest request(redirected ? chunk->RedirectedTo() : QUrl(url, QUrl::TolerantMode));
    // Each redirect is a request of the range's own: when the network layer
    // follows one, it now and then sends the request before it again.
    RedirectStep::FollowedByUs(request);
    const QByteArray range =
        "bytes=" + QByteArray::number(chunk->GetStart()) + "-" + QByteArray::number(chunk->GetEnd());
    request.setRawHeader("Range", range);
    const FileValidator& sent = chunk->GetValidator();
    if (!sent.IfRangeValue().isEmpty()) {
        // The range only of the version the file started with; another
        // version comes whole (200) and starts the file over.
        request.setRawHeader("If-Range", sent.IfRangeValue());
    }
    // A range must arrive byte for byte as stored, never re-encoded.
    request.setRawHeader("Accept-Encoding", "identity");
    // Counts from the request on, so a server that never sends its first byte
    // ends like one that stalls in the middle.
    request.setTransferTimeout(transferTimeoutMs);
    // HTTP/1.1 only: the network layer's HTTP/2 client keeps what a stream
    // delivers regardless of the read-buffer limit below (a 500 MiB file in
    // 64 MiB ranges took 661 MiB of memory), and was slower as well.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    Log::LogInfo(QString("Download file chunk of '%1', range '%2'.").arg(loggedUrl, QString::fromLatin1(range)));

    std::weak_ptr<ChunkDownloader> weak = chunk;
    requestSender(request.url(), [file = QPointer<FileDownloader>(this), weak, request,
                                  round = sendRound](QNetworkAccessManager& manager) -> QNetworkReply* {
        const std::shared_ptr<ChunkDownloader> held = weak.lock();
        if (!file || !held || file->stopped || file->sendRound != round) {
            return nullptr;
        }
        return file->StartChunk(held, manager, request);
    });
}

QNetworkReply* FileDownloader::StartChunk(const std::shared_ptr<ChunkDownloader>& chunk, QNetworkAccessManager& manager,
                                          const QNetworkRequest& request)
{
    QNetworkReply* reply = manager.get(request);
    // The range bounds how far the network layer reads ahead of it.
    chunk->SetReply(reply);
    chunk->disconnect(this);
    connect(reply, &QNetworkReply::readyRead, chunk.get(), &ChunkDownloader::DataAvailable);
    connect(reply, &QNetworkReply::finished, chunk.get(), &ChunkDownloader::DataTransferCompleted);
    connect(
        chunk.get(), &ChunkDownloader::UpdateProgress, this,
        [this](unsigned long long bytes) {
            receivedBytes += bytes;
            arrivedBytes += bytes;
        },
        Qt::DirectConnection);
    chunk->SetAnswerHandler(
        [this](const RangeVerdict& verdict, const FileValidator& answered) { return OnAnswer(verdict, answered); });
    std::weak_ptr<ChunkDownloader> weak = chunk;
    connect(
        chunk.get(), &ChunkDownloader::Redirected, this,
        [this, weak] {
            if (const std::shared_ptr<ChunkDownloader> held = weak.lock()) {
                DownloadChunk(held, true);
            }
        },
        Qt::DirectConnection);
    connect(
        chunk.get(), &ChunkDownloader::ChunkDownloadCompleted, this,
        [this, weak](ResponseCode code) {
            if (const std::shared_ptr<ChunkDownloader> held = weak.lock()) {
                OnChunkCompleted(held, code);
            }
        },
        Qt::DirectConnection);
    return reply;
}

void FileDownloader::OnChunkCompleted(const std::shared_ptr<ChunkDownloader>& chunk, ResponseCode code)
{
    if (restartPending) {
        // Whatever the other ranges do now belongs to the old version; the
        // file starts over once this range has left its own code.
        QMetaObject::invokeMethod(this, &FileDownloader::StartOver, Qt::QueuedConnection);
        return;
    }
    if (code != RC_OK && chunk->PassedStreamLimit()) {
        CutOff(BoundBroken::Length);
    } else if (code != RC_OK) {
        notReached = !stopped && chunk->ServerNotReached();
        CancelDownload(code);
    } else {
        OnChunkDownloaded(chunk);
    }
}

void FileDownloader::StartOver()
{
    if (!restartPending || stopped || downloaded) {
        return;
    }
    restartPending = false;
    fileSize = restartSize;
    validator = restartValidator;
    if (wholeOnly) {
        Run();
        return;
    }
    if (++restarts > maxRestarts) {
        Log::LogError(QString("Download file '%1' keeps changing on the server").arg(loggedUrl));
        CancelDownload(RC_REQUESTED_CONTENT_ERROR);
        return;
    }
    Log::LogWarning(QString("Download file '%1' changed on the server, start it over").arg(loggedUrl));
    Run();
}

bool FileDownloader::CompleteTarget()
{
    QString error;
    if (!partFile || !partFile->Replace(error)) {
        Log::LogError(
            QString("Download file '%1': '%2' cannot replace '%3': %4").arg(loggedUrl, partialPath, job.path, error));
        Log::LogUserInterfaceError(FileSaveFailedText(job.path));
        CancelDownload(RC_FILE_SYSTEM_ERROR);
        return false;
    }
    downloaded = true;
    receivedBytes = fileSize.load();
    return true;
}

void FileDownloader::OnChunkDownloaded(const std::shared_ptr<ChunkDownloader>& chunk)
{
    qsizetype remaining = 0;
    {
        QMutexLocker lock(&chunksMutex);
        chunks.removeAll(chunk);
        remaining = chunks.size();
    }
    if (chunk->IsStreaming()) {
        fileSize = chunk->Written();
    }
    Log::LogInfo(QString("Download file '%1' to '%2' remaining chunks [%3].").arg(loggedUrl, job.path).arg(remaining));
    // A range that completes after the file was stopped is kept as done; the
    // run has already reported its result.
    if (remaining == 0 && !stopped && CompleteTarget()) {
        restarts = 0;
        // A file that came whole in this one range was hashed on its way.
        Finish(RC_OK, chunk->WholeFileSha256());
    }
}

void FileDownloader::CancelDownload(ResponseCode code)
{
    if (downloaded) {
        Log::LogWarning(QString("Cancel download file called, but file is already downloaded: '%1'").arg(loggedUrl));
        return;
    }
    if (stopped) {
        Log::LogWarning(
            QString("Cancel download file called, but file download is already stopped: '%1'").arg(loggedUrl));
        return;
    }
    stopped = true;
    ++sendRound;
    restartPending = false;
    QList<std::shared_ptr<ChunkDownloader>> running;
    {
        QMutexLocker lock(&chunksMutex);
        running = chunks;
    }
    for (const auto& chunk : running) {
        chunk->Abandon();
        if (QNetworkReply* reply = chunk->GetReply()) {
            reply->abort();
        }
    }
    Finish(code);
}

void FileDownloader::ResumeDownload()
{
    Log::LogInfo(QString("Resume download file: '%1'").arg(loggedUrl));
    if (downloaded) {
        Log::LogWarning(QString("Resume download file: Already downloaded: '%1'").arg(loggedUrl));
        Finish(RC_OK);
        return;
    }
    if (!executed) {
        // Stopped before it ever started (its batch was cancelled before its
        // turn): a resume is its first run.
        Execute();
        return;
    }
    if (!stopped) {
        Log::LogError(QString("Resume download file: download was not stopped: '%1'").arg(loggedUrl));
        return;
    }
    if (validator.IsEmpty()) {
        // Nothing tells whether the ranges that arrived are of the version
        // the server has now.
        wholeOnly = false;
        fileSize = unknownSize;
        Execute();
        return;
    }
    stopped = false;
    StartClocks();
    QList<std::shared_ptr<ChunkDownloader>> pending;
    {
        QMutexLocker lock(&chunksMutex);
        pending = chunks;
    }
    // Before the size was known, a streamed file, or a file missing its
    // partial file: everything again.
    const bool streamed = std::any_of(pending.cbegin(), pending.cend(), [](const auto& c) { return c->IsStreaming(); });
    if (!split || !IsSizeKnown() || streamed || !partFile || !partFile->IsInPlace()) {
        Execute();
        return;
    }
    if (pending.isEmpty()) {
        // Every range finished while the file was stopped.
        if (CompleteTarget()) {
            Finish(RC_OK);
        }
        return;
    }
    quint64 unfinished = 0;
    for (const auto& chunk : pending) {
        unfinished += chunk->Length();
    }
    receivedBytes = fileSize.load() - unfinished;
    for (const auto& chunk : pending) {
        DownloadChunk(chunk);
    }
}

} // namespace ZolvaInstaller::Core::DownloadManager
