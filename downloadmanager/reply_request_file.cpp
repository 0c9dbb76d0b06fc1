/*
 * Writes one download block by block into a partial file and decides at the end whether that file
 * becomes the target. Open makes the file, SetBounds arms the limits and Send starts the transfer;
 * the reply's slots and two timers then work on shared flags. Whatever stops a transfer here sets
 * its flag first and then aborts. downloadFileFinished turns the flags into a result code, by
 * which Complete replaces the target or removes the partial file. The member reply names the
 * current transfer; once it is null, timers and late blocks are ignored.
 */
#include "downloadmanager/reply_request_file.h"

#include "core/io/write_refusal.h"
#include "core/log/log.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/idle_watch.h"
#include "downloadmanager/open_partial_file.h"
#include "downloadmanager/partial_file.h"
#include "downloadmanager/redirect_step.h"
#include "downloadmanager/url_text.h"

#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::DownloadManager {

QString FileSaveFailedText(const QString& path)
{
    return QString("Download failed.\nFailed to save file %1 on disk - file system error occurred. Probably you are "
                   "running out of disk space.")
        .arg(path);
}

ReplyRequestFile::~ReplyRequestFile()
{
    // A handle deleted before its result leaves no partial file behind. Once done is set, the
    // file's fate is already decided and it is not touched here.
    if (!done && partFile) {
        file.close();
        partFile->Remove();
    }
}

bool ReplyRequestFile::Open(const QString& path)
{
    target = PartialFile::TargetOf(path);
    QString error;
    if (PartialFile::IsReplaceable(target)) {
        partFile = OpenPartialFile::Create(target, 0, error);
    }
    // QFile gets its own copy of the descriptor and closes that one, while partFile keeps the
    // original for the later Replace. The copy is not inherited by programs the process starts.
    const int descriptor = partFile ? ::fcntl(partFile->Descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    file.setFileName(PartialFile::PathFor(target));
    if (descriptor >= 0 && file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        return true;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    Log::LogWarning("Fail to open file: [{0}]", error.isEmpty() ? PartialFile::PathFor(target) : error);
    if (partFile) {
        partFile->Remove();
        partFile.reset();
    }
    target.clear();
    return false;
}

void ReplyRequestFile::Complete(NetResponse& response)
{
    // Set before anything else: from here on Cancel and both timers do nothing, and the destructor
    // leaves the files alone. For RC_OK the caller has closed the file already, so its buffered
    // data is out before Replace.
    done = true;
    if (response.code != RC_OK) {
        file.close();
        if (partFile) {
            partFile->Remove();
        }
        return;
    }
    QString error;
    // A failed replace turns RC_OK into an error in the caller's response, so Complete has to run
    // before finished is emitted.
    if (!partFile || !partFile->Replace(error)) {
        Log::LogInfo("Download manager: the downloaded file cannot replace [{0}]: {1}", target, error);
        Log::LogUserInterfaceError(FileSaveFailedText(QFileInfo(target).absoluteFilePath()));
        response.code = RC_FILE_SYSTEM_ERROR;
    }
}

void ReplyRequestFile::Send(RedirectedRequest request)
{
    chain.emplace(std::move(request));
    QNetworkReply* transfer = chain->Send();
    if (!transfer) {
        // No transfer means no finish signal, so the clean-up that Complete would do happens here.
        done = true;
        file.close();
        if (partFile) {
            partFile->Remove();
        }
        emit finishedInternalQueued(NetResponse{RC_CANCELED, {}});
        return;
    }
    Listen(transfer);
}

void ReplyRequestFile::Listen(QNetworkReply* transfer)
{
    // After a redirect this points to the new hop. The slots are queued and may run late, so they
    // compare their sender with it to recognise a transfer that no longer counts.
    reply = transfer;
    connect(transfer, &QNetworkReply::errorOccurred, this, &ReplyRequestFile::downloadFailed, Qt::QueuedConnection);
    connect(transfer, &QNetworkReply::readyRead, this, &ReplyRequestFile::downloadFileReadyRead, Qt::QueuedConnection);
    connect(transfer, &QNetworkReply::finished, this, &ReplyRequestFile::downloadFileFinished, Qt::QueuedConnection);
}

bool ReplyRequestFile::FollowRedirect(QNetworkReply& transfer, NetResponse& response)
{
    RedirectStep step;
    if (QNetworkReply* next = chain->Follow(transfer, step)) {
        Log::LogInfo(QString("<GetFileAsync>: '%1' is redirected to '%2'.")
                         .arg(UrlForLog(transfer.url().toString()), UrlForLog(step.target.toString())));
        Listen(next);
        return true;
    }
    if (step.kind == RedirectStep::Kind::Follow) {
        // The access manager went with the download manager.
        response.code = RC_CANCELED;
        return false;
    }
    response.code = RC_REDIRECT_ERROR;
    Log::LogInfo("Download manager: {0}", chain->Trail().RefusalReason(step));
    Log::LogUserInterfaceError(chain->Trail().RefusalText(step, transfer));
    return false;
}

bool ReplyRequestFile::AnswersWithTheFile(QNetworkReply& transfer)
{
    // Both the read slot and the finish slot ask this; the flag keeps the failure from being told
    // twice.
    if (statusError) {
        return false;
    }
    const QVariant attribute = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = attribute.toInt();
    // A 404 passes here because its error code ends the download later. Its body can reach the
    // partial file until then, but Complete removes that file.
    if (!attribute.isValid() || status == 200 || status == 203 || status >= 400 ||
        transfer.error() != QNetworkReply::NoError) {
        // Not HTTP, the file, or an error the network layer tells as such
        // (maybe only once the answer's body is in).
        return true;
    }
    statusError = true;
    Log::LogInfo("Download manager: the answer of HTTP status [{0}] is not the file", status);
    if (status >= 300) {
        Log::LogUserInterfaceError(TransferFailureText(transfer, IdleLimitOf(transfer)));
    } else {
        const QString phrase = transfer.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // A 204 with the phrase "No Content" is shown as "204 No Content"; without a phrase only
        // the number is shown.
        const QString shown = phrase.isEmpty() ? QString::number(status) : QString("%1 %2").arg(status).arg(phrase);
        Log::LogUserInterfaceError(UnusableAnswerText(
            transfer.url(), QString("its HTTP status is %1, not 200 with the whole file").arg(shown)));
    }
    AbortTransfer();
    return false;
}

void ReplyRequestFile::SetBounds(const TransferBounds& limits)
{
    bounds = limits;
    paceTimer.Stop();
    if (bounds.LimitsPace()) {
        // Bytes written before this call do not count for the first window. The unique connection
        // lets the limits be set again without CheckPace running twice per timeout.
        writtenAtWindowStart = written;
        connect(&paceTimer, &RunningTimer::timeout, this, &ReplyRequestFile::CheckPace, Qt::UniqueConnection);
        paceTimer.Start(bounds.windowMs);
    }
    deadlineTimer.Stop();
    if (bounds.HasDeadline()) {
        connect(&deadlineTimer, &RunningTimer::timeout, this, &ReplyRequestFile::DeadlinePassed, Qt::UniqueConnection);
        deadlineTimer.Start(bounds.deadlineMs);
    }
}

void ReplyRequestFile::DeadlinePassed()
{
    if (done || !reply) {
        return;
    }
    slowError = true;
    paceTimer.Stop();
    Log::LogInfo("Download manager: the file is not complete within [{0}] ms, the transfer is cut off at [{1}] bytes",
                 bounds.deadlineMs, written);
    Log::LogUserInterfaceError(BoundsFailureText(reply->url(), bounds, BoundBroken::Deadline));
    AbortTransfer();
}

void ReplyRequestFile::Cancel()
{
    if (done || !reply) {
        return;
    }
    // The flag must be set before the abort: downloadFileFinished reads it to report RC_CANCELED
    // instead of the network layer's own error.
    cancelled = true;
    AbortTransfer();
}

void ReplyRequestFile::CheckPace()
{
    if (done || !reply) {
        paceTimer.Stop();
        return;
    }
    // With minimumBytes at 1000 and a window that began at 5000 bytes, 5999 written bytes end the
    // transfer and 6000 let it go on, with the next window starting at 6000.
    if (written - writtenAtWindowStart < bounds.minimumBytes) {
        slowError = true;
        paceTimer.Stop();
        Log::LogInfo("Download manager: less than [{0}] bytes in [{1}] ms, the transfer is cut off at [{2}] bytes",
                     bounds.minimumBytes, bounds.windowMs, written);
        Log::LogUserInterfaceError(BoundsFailureText(reply->url(), bounds, BoundBroken::Pace));
        AbortTransfer();
        return;
    }
    writtenAtWindowStart = written;
    paceTimer.Restart();
}

void ReplyRequestFile::downloadFileReadyRead()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    const QByteArray data = transfer->readAll();
    // A redirect's body is not the file's.
    if (transfer != reply || RedirectStep::Redirects(*transfer) || writeError || lengthError || boundsError ||
        slowError || cancelled || !AnswersWithTheFile(*transfer)) {
        return;
    }
    const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
    // The announced length is checked as well, so a file that is too long fails before its first
    // block is written. With a limit of 1000, 990 bytes written and a block of 11 break it, while
    // a block of 10 still fits. A negative limit means none.
    if (bounds.maxBytes >= 0 && ((length.isValid() && length.toLongLong() > bounds.maxBytes) ||
                                 written + data.size() > bounds.maxBytes)) {
        boundsError = true;
        Log::LogInfo("Download manager: the file is longer than the [{0}] bytes allowed, the transfer is cut off",
                     bounds.maxBytes);
        Log::LogUserInterfaceError(BoundsFailureText(transfer->url(), bounds, BoundBroken::Length));
        AbortTransfer();
        return;
    }
    // Checked before writing: with a Content-Length of 100 and 90 bytes written, a block of 20
    // ends the transfer and none of it is stored.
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
        emit progress(qulonglong(written), length.isValid() ? length.toULongLong() : 0);
        return;
    }
    // Saved before the logging below, which may change errno; the finish slot uses it to name a
    // full or read-only volume.
    writeErrno = errno;
    writeError = true;
    Log::LogInfo("Write data to file error: received size[{0}] written size[{1}]", data.size(), count);
    AbortTransfer();
}

void ReplyRequestFile::AbortTransfer()
{
    if (reply && reply->isRunning() && !reply->isFinished()) {
        QNetworkReply* running = reply;
        // Cleared before the abort, so the error signal it causes is ignored by downloadFailed.
        // The finish signal is still handled, since that slot checks done and not reply, and it
        // delivers the result. A reply that has already finished is left as it is.
        reply = nullptr;
        running->abort();
    }
}

void ReplyRequestFile::downloadFailed(QNetworkReply::NetworkError error)
{
    if (sender() != reply) {
        // A transfer given up on.
        return;
    }
    if (error != QNetworkReply::NoError) {
        // Blocks, timeouts or a Cancel arriving between the error and the finish now do nothing;
        // the result itself waits for downloadFileFinished.
        reply = nullptr;
        Log::LogInfo("HTTP ERROR: response code: [{0}]", int(error));
    }
    file.close();
}

void ReplyRequestFile::downloadFileFinished()
{
    auto* transfer = qobject_cast<QNetworkReply*>(sender());
    if (!transfer) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    if (done) {
        // The result is out; this transfer was given up on.
        transfer->deleteLater();
        return;
    }
    NetResponse response;
    const int error = transfer->error();
    // A stop made here wins over a redirect: a cancelled or too slow file is not followed to its
    // next address.
    const bool stoppedHere = writeError || lengthError || boundsError || slowError || cancelled;
    if (error == QNetworkReply::NoError && !stoppedHere && chain && RedirectStep::Redirects(*transfer)) {
        transfer->deleteLater();
        if (FollowRedirect(*transfer, response)) {
            return;
        }
        reply = nullptr;
        paceTimer.Stop();
        deadlineTimer.Stop();
        file.close();
        Complete(response);
        emit finished(response);
        return;
    }
    // An answer without a body never came to be read.
    if (!stoppedHere) {
        // The return value is not needed: a 204, for example, sets statusError here, and cutOff
        // below picks it up.
        AnswersWithTheFile(*transfer);
    }
    reply = nullptr;
    paceTimer.Stop();
    deadlineTimer.Stop();
    const QString path = QFileInfo(target).absoluteFilePath();
    if (writeError) {
        response.code = RC_FILE_SYSTEM_ERROR;
        Log::LogUserInterfaceError(FileSaveFailedText(path));
        // The text above guesses; a full or read-only volume is named.
        if (Core::IO::IsVolumeRefusal(writeErrno)) {
            Log::LogUserInterfaceError(Core::IO::WriteRefusal(writeErrno, path));
        }
    }
    const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
    const bool cutOff = boundsError || slowError || cancelled || statusError;
    // When several flags are set, a cancel decides the code first, then length or status, then
    // slowness.
    if (cancelled) {
        response.code = RC_CANCELED;
    } else if (boundsError || statusError) {
        response.code = RC_REQUESTED_CONTENT_ERROR;
    } else if (slowError) {
        response.code = RC_TIMEOUT_ERROR;
    }
    // A transfer without a network error can still be short: 60 bytes written of an announced 100
    // fail here. One that ended with an error is told further down.
    if (!writeError && !cutOff &&
        (lengthError || (error == QNetworkReply::NoError && length.isValid() && written != length.toLongLong()))) {
        response.code = RC_REQUESTED_CONTENT_ERROR;
        Log::LogInfo("Download manager: received [{0}] bytes of a file of [{1}]", written, length.toLongLong());
        Log::LogUserInterfaceError(UnusableAnswerText(
            transfer->url(), lengthError ? QString("the answer is longer than its Content-Length of %1 bytes")
                                               .arg(length.toLongLong())
                                         : QString("the answer ended after %1 of %2 bytes")
                                               .arg(written)
                                               .arg(length.toLongLong())));
    }
    if (error == QNetworkReply::NoError) {
        file.close();
        // Looked at after the close, because the last flush or the close itself can still fail.
        if (file.error() != QFileDevice::NoError && !writeError) {
            response.code = RC_FILE_SYSTEM_ERROR;
            Log::LogUserInterfaceError(FileSaveFailedText(path));
        }
    } else if (lengthError || cutOff) {
        file.close();
    } else {
        file.close();
        if (!writeError) {
            response.code = TransferErrorCode(error);
            Log::LogUserInterfaceError(TransferFailureText(*transfer, IdleLimitOf(*transfer)));
            // A connection that closed mid-file: how much of it came.
            if (length.isValid() && written < length.toLongLong()) {
                Log::LogUserInterfaceError(UnusableAnswerText(
                    transfer->url(),
                    QString("the answer ended after %1 of %2 bytes").arg(written).arg(length.toLongLong())));
            }
        }
        Log::LogInfo("HTTP error string : [{0}] http code [{1}] qt error[{2}]", UrlForLog(transfer->errorString()),
                     transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(), error);
    }
    Log::LogInfo("HTTP response code: [{0}]", error);
    // Before the signal, so that a receiver finds the target already replaced and the final code.
    Complete(response);
    emit finished(response);
    transfer->deleteLater();
}

} // namespace ZolvaInstaller::Core::DownloadManager
