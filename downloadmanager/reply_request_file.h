#pragma once

#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/redirected_request.h"
#include "downloadmanager/running_timer.h"
#include "downloadmanager/transfer_bounds.h"

#include <QFile>
#include <QNetworkReply>

#include <memory>
#include <optional>

namespace ZolvaInstaller::Core::DownloadManager {

class OpenPartialFile;

// The handle of a single-file download: the answer is written block by
// block as it arrives to "<target>.part", which replaces the target once the
// answer is complete and right; on any failure it is removed and an existing
// target stays as it was. `finished` carries the code (the body stays
// empty). Any HTTP error answer (4xx, 5xx) is a failure, and so is a file
// whose length differs from the answer's Content-Length (the network layer
// can send a request again by itself after a dropped connection, and then
// delivers the start of the file twice). Its redirects are followed with
// requests of its own (RedirectedRequest): a redirect's body is never
// written, and a loop, or a redirect from https to http, ends the download
// with RC_REDIRECT_ERROR, told with the address asked for.
//
// Only an answer with status 200 (or 203, a 200 that a proxy changed, which
// the file's checksum then judges) is the file: any other that is no error
// and no redirect (a 204, a 206 to a request for the whole file, a 300, a
// 304, a 302 without a Location) writes nothing and fails with RC_REQUESTED_CONTENT_ERROR, told with
// its status.
class ReplyRequestFile : public IReplyRequest {
    Q_OBJECT

public:
    ~ReplyRequestFile() override;

    // Opens the partial file of `target`; false when that fails or the
    // target cannot be replaced.
    bool Open(const QString& target);
    QFile& File() { return file; }
    // Sends the file's request (after Open and SetBounds).
    void Send(RedirectedRequest request);
    // Limits for this file (those of its job to begin with); a file cut off
    // by them ends with RC_REQUESTED_CONTENT_ERROR (too long) or
    // RC_TIMEOUT_ERROR (too slow, or past its deadline, which counts from
    // this call).
    void SetBounds(const TransferBounds& limits);
    // Ends the transfer; `finished` then carries RC_CANCELED.
    void Cancel();

signals:
    // Bytes written so far and the announced length (0 while unknown).
    void progress(qulonglong received, qulonglong total);

public slots:
    void downloadFailed(QNetworkReply::NetworkError error);
    void downloadFileFinished();
    void downloadFileReadyRead();

private:
    void Listen(QNetworkReply* transfer);
    // Follows the redirect `transfer` answered; false when the file ends
    // here instead (`response` then holds why).
    bool FollowRedirect(QNetworkReply& transfer, NetResponse& response);
    void AbortTransfer();
    // Whether `transfer`'s status makes its answer the file; when it does
    // not, the failure is told once and the transfer ends.
    bool AnswersWithTheFile(QNetworkReply& transfer);
    // The pace rule: called at the end of every window.
    void CheckPace();
    void DeadlinePassed();

    void Complete(NetResponse& response);

    QString target;
    // The partial file, made through its folder and written through its
    // descriptor (which `file` holds a copy of).
    std::shared_ptr<OpenPartialFile> partFile;
    QFile file;
    bool done = false;
    bool writeError = false;
    // The system's error number of the write that failed.
    int writeErrno = 0;
    bool lengthError = false;
    bool boundsError = false;
    bool slowError = false;
    bool statusError = false;
    bool cancelled = false;
    qint64 written = 0;
    qint64 writtenAtWindowStart = 0;
    TransferBounds bounds;
    // Both count the time the process runs (a stopped installer reads
    // nothing, which is not the server's fault).
    RunningTimer paceTimer{this};
    RunningTimer deadlineTimer{this};
    QNetworkReply* reply = nullptr;
    std::optional<RedirectedRequest> chain;
};

// The user-visible text when a downloaded file cannot be stored.
QString FileSaveFailedText(const QString& path);

} // namespace ZolvaInstaller::Core::DownloadManager
