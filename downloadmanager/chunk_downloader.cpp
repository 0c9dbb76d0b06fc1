/*
 * Stores one byte range of a remote file in a part file, fed by the signals of the QNetworkReply
 * given to SetReply. DataAvailable and DataTransferCompleted find their reply through sender(), so
 * they work only as slots. CheckAnswer judges the headers before the first byte is stored, and may
 * fill in an end and size not known before or switch to streaming. A failure stays in `failure`
 * until the next SetReply, so later steps drop the rest of the body. The result goes out as
 * ChunkDownloadCompleted, or as Redirected when another request is needed.
 */
#include "downloadmanager/chunk_downloader.h"

#include "core/log/log.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/idle_watch.h"
#include "downloadmanager/open_partial_file.h"
#include "downloadmanager/redirect_step.h"
#include "downloadmanager/url_text.h"

#include <QMutex>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <unistd.h>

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

// Writes all of `data` at `offset`; what was written (less than `count`
// when the file system refused the rest).
qint64 WriteAt(int descriptor, const char* data, qint64 count, quint64 offset)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(descriptor, data + done, size_t(count - done), off_t(offset + quint64(done)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 ends the loop too, since trying again could spin forever.
        if (put <= 0) {
            break;
        }
        done += put;
    }
    return done;
}

RangeAnswer AnswerOf(QNetworkReply* transfer)
{
    RangeAnswer answer;
    // Without an HTTP status the attribute is invalid and toInt gives 0.
    answer.status = transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentRange = transfer->rawHeader("Content-Range");
    answer.contentLength = transfer->rawHeader("Content-Length");
    answer.validator = FileValidator::FromHeaders(transfer->rawHeader("ETag"), transfer->rawHeader("Last-Modified"));
    return answer;
}

} // namespace

// Both `start` and `end` belong to the range. A fileSize of RangeQuestion::unknownSize marks a
// first request, whose answer supplies the real end and size.
ChunkDownloader::ChunkDownloader(const QString& url, const QString& path, quint64 start, quint64 end, quint64 fileSize)
    : url(url), path(path), fileMutex(std::make_shared<QMutex>())
{
    question.start = start;
    question.end = end;
    question.fileSize = fileSize;
}

ChunkDownloader::~ChunkDownloader()
{
    AbortTransfer();
}

quint64 ChunkDownloader::Length() const
{
    if (streaming) {
        return written;
    }
    // Both ends count: 100-199 is 100 bytes. No such pair can express zero bytes, hence the
    // separate `empty` flag.
    return empty ? 0 : question.end - question.start + 1;
}

void ChunkDownloader::SetReply(QNetworkReply* transfer)
{
    if (reply && reply != transfer) {
        reply->disconnect(this);
    }
    reply = transfer;
    // A range asked for again is no longer given up: its end is told.
    if (transfer) {
        abandoned.store(false);
    }
    // Each reply starts the range over: its headers are judged anew and its bytes go to the
    // range's start again, so the old count and digest must not carry on.
    answerChecked = false;
    written = 0;
    digest.reset();
    failure = RC_OK;
    serverNotReached = false;
    if (transfer) {
        // Bounds what the reply holds in memory; reading from it makes room for more.
        transfer->setReadBufferSize(readAheadLimit);
    }
}

QByteArray ChunkDownloader::WholeFileSha256() const
{
    // A range of known size must be fully written and span the file, such as 0-99 of 100 bytes. A
    // stream has no size to compare with, so its digest is the whole file's only after the
    // transfer completed with RC_OK.
    const bool complete = streaming || (question.fileSize != RangeQuestion::unknownSize && written == Length() &&
                                        question.start == 0 && question.end + 1 == question.fileSize);
    return digest && complete ? digest->Result() : QByteArray();
}

void ChunkDownloader::AbortTransfer()
{
    if (!reply) {
        return;
    }
    QNetworkReply* transfer = reply;
    // abort() emits finished before it returns. With `reply` cleared and the signals disconnected
    // first, the abort is not reported as a failed download.
    reply = nullptr;
    transfer->disconnect(this);
    transfer->abort();
    transfer->deleteLater();
}

void ChunkDownloader::ClearRedirects()
{
    trail.Clear();
}

void ChunkDownloader::FollowRedirect(const QNetworkReply& transfer)
{
    if (abandoned.load()) {
        // Its file gave the range up: it goes nowhere else.
        failure = RC_CANCELED;
        emit ChunkDownloadCompleted(RC_CANCELED);
        return;
    }
    const RedirectStep step = trail.Next(transfer);
    if (step.kind == RedirectStep::Kind::Follow) {
        Log::LogInfo(QString("%1 is redirected to '%2'").arg(Describe(), UrlForLog(step.target.toString())));
        // No request is made here: the receiver has to start one and hand its reply to SetReply.
        emit Redirected();
        return;
    }
    Log::LogUserInterfaceError(trail.RefusalText(step, transfer));
    Fail(RC_REDIRECT_ERROR, trail.RefusalReason(step));
}

void ChunkDownloader::SetPartFile(std::shared_ptr<OpenPartialFile> file)
{
    // DataAvailable holds this mutex while it writes, so once this returns no more bytes go to the
    // previous file.
    QMutexLocker lock(fileMutex.get());
    partFile = std::move(file);
}

QString ChunkDownloader::Describe() const
{
    return QString("Download file '%1' range %2-%3").arg(url).arg(question.start).arg(question.end);
}

bool ChunkDownloader::CheckAnswer(QNetworkReply* transfer)
{
    // Both slots ask, and DataAvailable does so for every block. Only the first call for a reply
    // does the work; later ones repeat its result from `failure`.
    if (answerChecked) {
        return failure == RC_OK;
    }
    answerChecked = true;
    const RangeAnswer answer = AnswerOf(transfer);
    const RangeVerdict verdict = CheckRangeAnswer(question, answer);
    using Kind = RangeVerdict::Kind;
    const bool learning = question.fileSize == RangeQuestion::unknownSize;
    if (verdict.kind == Kind::Refuse) {
        // A refused status of 300 or more is told to the user as a failed transfer, a lower one as
        // an unusable answer. An abandoned range takes the second way, where the user message is
        // left out.
        if (answer.status >= 300 && !abandoned.load()) {
            Log::LogUserInterfaceError(TransferFailureText(*transfer, IdleLimitOf(*transfer)));
            Fail(IsRedirectRefused(*transfer) ? RC_REDIRECT_ERROR : RC_REQUESTED_CONTENT_ERROR, verdict.why);
        } else {
            FailOnAnswer(verdict.why);
        }
        return false;
    }
    // With the size already known, an accepted answer brings nothing new, so answerHandler is not
    // called.
    if (verdict.kind == Kind::Accept && !learning) {
        return true;
    }
    if (verdict.kind == Kind::Accept) {
        // From here Length() follows the answer: with start 0 and a verdict end of 999, it is 1000
        // even if the file has 5000 bytes.
        question.end = verdict.end;
        question.fileSize = verdict.fileSize;
        empty = verdict.fileSize == 0;
    } else if (verdict.kind == Kind::Stream) {
        streaming = true;
    }
    // Runs before any byte is stored and without fileMutex held, so the handler can still supply
    // the file through SetPartFile.
    const ResponseCode code = answerHandler ? answerHandler(verdict, answer.validator) : RC_OK;
    if (code != RC_OK && abandoned.load()) {
        // The file gave the range up on this answer and said why.
        failure = code;
        emit ChunkDownloadCompleted(code);
        return false;
    }
    if (code != RC_OK) {
        Fail(code, verdict.kind == Kind::Changed ? QString("the file changed on the server")
                                                 : QString("the file cannot be prepared"));
        return false;
    }
    return true;
}

void ChunkDownloader::FailOnAnswer(const QString& why)
{
    if (!abandoned.load()) {
        Log::LogUserInterfaceError(UnusableAnswerText(QUrl(url, QUrl::TolerantMode), why));
    }
    Fail(RC_REQUESTED_CONTENT_ERROR, why);
}

void ChunkDownloader::Fail(ResponseCode code, const QString& why)
{
    // Set before the signal: a slot may call SetReply at once, and its reset to RC_OK must not be
    // overwritten afterwards.
    failure = code;
    Log::LogError(QString("%1 failed: %2").arg(Describe(), why));
    emit ChunkDownloadCompleted(code);
}

void ChunkDownloader::DataAvailable()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    // A signal of a reply that has since been replaced must not write into this range.
    if (!transfer || transfer != reply) {
        return;
    }
    // Redirects are tested before CheckAnswer, which would judge them as the file's own answer.
    // Unwanted bytes are still taken out: left unread they would fill the limited read buffer and
    // stall the transfer before its end.
    if (failure != RC_OK || RedirectStep::Redirects(*transfer) || !CheckAnswer(transfer)) {
        // A redirect's body is not the file's; it is followed once it ends.
        transfer->skip(transfer->bytesAvailable());
        return;
    }
    QMutexLocker lock(fileMutex.get());
    // The part file the download made, through its descriptor: never
    // opened again by its name, which may lead elsewhere by now.
    const std::shared_ptr<OpenPartialFile> file = partFile;
    if (!file) {
        // The mutex is released before signals go out here and below, because a directly connected
        // slot that calls SetPartFile would wait for it forever.
        lock.unlock();
        failure = RC_FILE_SYSTEM_ERROR;
        Log::LogError(QString("Download file '%1' open/seek file error.").arg(path));
        Log::LogUserInterfaceError(SaveFailedText(path, true));
        emit ChunkDownloadCompleted(RC_FILE_SYSTEM_ERROR);
        return;
    }
    // The digest needs the file's bytes in order from the first one, so it starts only at offset 0
    // with nothing written, and only for a range that is the whole file. A known size above
    // inlineDigestLimit gets none; a stream's size shows only as it grows.
    if (!digest && written == 0 && question.start == 0 &&
        (streaming || (question.end + 1 == question.fileSize && Length() <= inlineDigestLimit))) {
        digest = std::make_unique<Crypto::StreamingDigest>(QCryptographicHash::Sha256);
    }
    // Everything the reply holds, in pieces through one buffer per thread, so
    // a fast transfer costs no allocation per block.
    thread_local std::vector<char> piece(256 * 1024);
    const quint64 limit = streaming ? streamLimit : Length();
    // Only what the reply holds: the read that empties it gives the read-ahead
    // room again, and each read past it would send the network layer's thread
    // one more message that it has.
    quint64 stored = 0;
    for (qint64 available = transfer->bytesAvailable(); available > 0; available = transfer->bytesAvailable()) {
        const qint64 count = transfer->read(piece.data(), std::min(available, qint64(piece.size())));
        if (count <= 0) {
            break;
        }
        // Tested before writing, so no excess byte reaches the part file, where it could land in
        // the next range. With 90 of 100 bytes written, a piece of 20 makes 110 and is refused
        // whole.
        if (written + quint64(count) > limit) {
            lock.unlock();
            passedStreamLimit = streaming;
            FailOnAnswer(streaming ? QString("the answer is longer than the %1 bytes allowed").arg(streamLimit)
                                   : QString("the answer is longer than the range"));
            return;
        }
        // pwrite takes its own offset and leaves the file position alone, so ranges can share the
        // descriptor. A range from 1000 with 256 bytes written goes on at 1256.
        const qint64 done = WriteAt(file->Descriptor(), piece.data(), count, question.start + written);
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
        if (digest && written > inlineDigestLimit) {
            digest.reset(); // a streamed file that turns out large
        } else if (digest) {
            digest->Add(piece.data(), size_t(count));
        }
    }
    lock.unlock();
    // Progress is the number of bytes added by this call, not the total, and is told once for all
    // pieces.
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
    // Cleared before any signal, so that a slot can set the next reply and AbortTransfer no longer
    // touches this one. The object stays usable below, as deleteLater waits for the event loop.
    reply = nullptr;
    transfer->deleteLater();
    if (failure != RC_OK) {
        // Already reported.
        emit ChunkDownloadCompleted(failure);
        return;
    }
    const int error = transfer->error();
    if (error == QNetworkReply::NoError && RedirectStep::Redirects(*transfer)) {
        FollowRedirect(*transfer);
        return;
    }
    // An HTTP error status is judged by the answer check first: the 416 that
    // an empty file answers to a first request is that file.
    const bool answered = transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Qt's error codes below 200 are network and proxy failures, where no answer of the server is
    // left to judge.
    const bool emptyFile = error >= 200 && answered && CheckAnswer(transfer) && empty;
    // CheckAnswer may just have failed and reported it; going on would report the transfer error
    // as well.
    if (failure != RC_OK) {
        return;
    }
    if (error != QNetworkReply::NoError && !emptyFile) {
        Log::LogError(QString("HTTP error string : '%1', http code '%2', qt error code [%3]")
                          .arg(UrlForLog(transfer->errorString()),
                               transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString())
                          .arg(error));
        serverNotReached = NeverReachedTheServer(*transfer);
        // A range that its file gave up on has no failure of its own to tell.
        if (!abandoned.load()) {
            Log::LogUserInterfaceError(TransferFailureText(*transfer, IdleLimitOf(*transfer)));
        }
        emit ChunkDownloadCompleted(TransferErrorCode(error));
        return;
    }
    // An answer without a body never triggered DataAvailable, so its headers are judged here for
    // the first time.
    if (!CheckAnswer(transfer)) {
        return;
    }
    // Too many bytes were refused while reading, so a difference here means too few, such as 60 of
    // 100. An empty file passes with 0 of 0.
    if (streaming ? written == 0 : written != Length()) {
        // An empty answer of unknown length is not taken for an empty file.
        FailOnAnswer(QString("the answer ended after %1 of %2 bytes")
                         .arg(written)
                         .arg(streaming ? QString("an unknown number of") : QString::number(Length())));
        return;
    }
    emit ChunkDownloadCompleted(RC_OK);
}

} // namespace ZolvaInstaller::Core::DownloadManager
