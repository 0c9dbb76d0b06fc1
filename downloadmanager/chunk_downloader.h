#pragma once

#include "core/crypto/streaming_digest.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"
#include "downloadmanager/range_answer.h"
#include "downloadmanager/redirect_trail.h"

#include <QCryptographicHash>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QMutex;
class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

class OpenPartialFile;

// One byte range of a file being downloaded: it writes the data of its range
// request at the range's own offset of the (pre-sized) partial file. Only an
// answer that CheckRangeAnswer takes is written; anything else fails the
// range instead of writing a wrong file.
//
// The first range of a file whose size is not known yet learns it: its
// answer goes to the file's handler, which prepares the file (or starts
// over when the file changed on the server) before any byte is written.
class ChunkDownloader : public QObject {
    Q_OBJECT

public:
    // Called with an answer that the file has to act on: the first answer
    // of a file (Accept with its size, or Stream), or a Changed file. RC_OK
    // lets the range go on; any other code fails it with that code.
    using AnswerHandler = std::function<ResponseCode(const RangeVerdict& verdict, const FileValidator& answered)>;

    // `path` names the file written to, for messages; `fileSize` the size
    // of the whole file (RangeQuestion::unknownSize for a first request).
    ChunkDownloader(const QString& url, const QString& path, quint64 start, quint64 end, quint64 fileSize);
    ~ChunkDownloader() override;

    quint64 GetStart() const { return question.start; }
    quint64 GetEnd() const { return question.end; }
    // The bytes the range holds (0 for an empty file, what arrived for a
    // streamed one).
    quint64 Length() const;
    quint64 Written() const { return written; }
    bool IsStreaming() const { return streaming; }

    // The most bytes a range hashes as they arrive (a whole file in one range
    // of the default size): a larger file comes in several ranges and is
    // hashed once it is complete.
    static constexpr quint64 inlineDigestLimit = 64 * 1024 * 1024;
    // The most a range's transfer reads ahead of what the range has written.
    static constexpr qint64 readAheadLimit = 256 * 1024;
    // The SHA-256 of everything the current transfer wrote, when that is a
    // whole file of at most inlineDigestLimit bytes (the range starts at 0
    // and ends with the file) and the transfer is complete; empty otherwise.
    QByteArray WholeFileSha256() const;

    // The If-Range the request sends; `handler` gets the answers above.
    void SetValidator(const FileValidator& validator) { question.validator = validator; }
    const FileValidator& GetValidator() const { return question.validator; }
    void SetAnswerHandler(AnswerHandler handler) { answerHandler = std::move(handler); }
    // The open part file the range writes to, at its own offset; a range
    // that gets data without one fails.
    void SetPartFile(std::shared_ptr<OpenPartialFile> file);
    // The most bytes a streamed answer (one of unknown length) may bring; a
    // longer one fails the range.
    void SetStreamLimit(quint64 bytes) { streamLimit = bytes; }
    bool PassedStreamLimit() const { return passedStreamLimit; }
    // The current transfer ended before it reached the server.
    bool ServerNotReached() const { return serverNotReached; }

    // The running transfer of the range, replaced by every new request; the
    // range only listens to the current one, and bounds its read-ahead.
    QNetworkReply* GetReply() const { return reply; }
    // Marks the range as given up by its file, before its transfer is
    // aborted: its end is then no failure of its own.
    void Abandon() { abandoned.store(true); }
    void SetReply(QNetworkReply* transfer);
    // Stops listening to the current transfer and aborts it.
    void AbortTransfer();

    // The range follows its redirects itself (its requests are marked with
    // RedirectStep::FollowedByUs): where the last one led, empty before the
    // first, and how many it followed. A request of the range from the
    // file's own address starts with ClearRedirects.
    const QUrl& RedirectedTo() const { return trail.Target(); }
    int Redirects() const { return trail.Count(); }
    void ClearRedirects();

    friend bool operator==(const ChunkDownloader& a, const ChunkDownloader& b)
    {
        return a.question.start == b.question.start && a.question.end == b.question.end;
    }

signals:
    void ChunkDownloadCompleted(Core::DownloadManager::ResponseCode code);
    // The answer redirected to RedirectedTo(): the range is to be asked for
    // there.
    void Redirected();
    void UpdateProgress(unsigned long long bytesReceived);

public slots:
    void DataAvailable();
    void DataTransferCompleted();

private:
    // Checks the answer once its headers are there; false when the range
    // failed (or was given up) instead.
    bool CheckAnswer(QNetworkReply* transfer);
    void Fail(ResponseCode code, const QString& why);
    // Fail for an answer that cannot be used, telling the user `why` unless
    // the file gave the range up.
    void FailOnAnswer(const QString& why);
    QString Describe() const;
    // Follows the redirect `transfer` answered, or fails the range when it
    // would loop or lead from https to http.
    void FollowRedirect(const QNetworkReply& transfer);

    QString url;
    QString path;
    std::shared_ptr<OpenPartialFile> partFile;
    std::shared_ptr<QMutex> fileMutex;
    RangeQuestion question;
    bool empty = false;
    bool streaming = false;
    quint64 streamLimit = RangeQuestion::unknownSize;
    bool passedStreamLimit = false;
    bool serverNotReached = false;
    AnswerHandler answerHandler;
    QNetworkReply* reply = nullptr;
    // The redirects the range's request followed so far.
    RedirectTrail trail;

    // State of the current transfer.
    bool answerChecked = false;
    quint64 written = 0;
    // Set up by the first block of a transfer that holds a whole small file.
    std::unique_ptr<Crypto::StreamingDigest> digest;
    ResponseCode failure = RC_OK;
    std::atomic<bool> abandoned{false};
};

} // namespace ZolvaInstaller::Core::DownloadManager
