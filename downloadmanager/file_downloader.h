#pragma once

#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/job.h"
#include "downloadmanager/range_answer.h"
#include "downloadmanager/request_slots.h"
#include "downloadmanager/running_timer.h"

#include <QList>
#include <QMutex>
#include <QUrl>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

namespace ZolvaInstaller::Core::DownloadManager {

class ChunkDownloader;
class OpenPartialFile;

// Lets a request to `target` go when it may: runs the starter it is given,
// at once or later, with the access manager to use; called once per request.
using RequestSender = std::function<void(const QUrl& target, RequestStarter)>;

// The first and last byte (inclusive) of one range of a file.
struct ByteRange {
    quint64 start;
    quint64 end;

    friend bool operator==(const ByteRange& a, const ByteRange& b) { return a.start == b.start && a.end == b.end; }
};

// Fetches one file in consecutive byte ranges: the file is written as
// "<target>.part" at its full size, every range at its own offset as its data
// arrives, and renamed to the target once complete, so a failed download
// leaves an existing target as it was. A file whose size is not known starts
// with its first range alone and learns the size from the answer (a server
// that ignores ranges sends the whole file there); the other ranges follow at
// once, each with If-Range, so a file that changes on the server meanwhile
// starts over instead of being spliced. A file whose answer names no version
// (neither ETag nor Last-Modified) cannot be told from another version in a
// later range: it comes in one request for the whole file, and a resume
// starts it over. The job's bounds hold for every run (TransferBounds). One
// result per run through `finished`; a stopped download can be resumed, each
// unfinished range from its first byte. The partial file goes when the
// downloader goes unfinished.
class FileDownloader : public IReplyRequest {
    Q_OBJECT

public:
    static constexpr quint64 unknownSize = RangeQuestion::unknownSize;
    // How often a file that changes on the server is started over.
    static constexpr int maxRestarts = 3;
    static constexpr quint64 defaultChunkSize = 64ull * 1024 * 1024;
    static constexpr quint64 defaultMaxChunksCount = 255;
    static constexpr int defaultTransferTimeoutMs = 30000;

    FileDownloader(const Job& job, quint64 fileSize, RequestSender requestSender);
    ~FileDownloader() override;

    // Starts the whole file from scratch (a size given to the constructor
    // is then learnt again with the file's version from its first range).
    void Execute();
    // Stops the download and reports `code`.
    void CancelDownload(ResponseCode code);
    // Continues a stopped download.
    void ResumeDownload();

    bool IsDownloaded() const { return downloaded; }
    // Started at least once.
    bool IsExecuted() const { return executed; }
    bool IsStopped() const { return stopped; }
    const Job& GetJob() const { return job; }
    quint64 GetFileSize() const { return fileSize; }
    void SetFileSize(quint64 size) { fileSize = size; }
    bool IsSizeKnown() const { return fileSize != unknownSize; }
    quint64 GetReceivedBytes() const { return receivedBytes; }

    // Range size and count limits, and how long a range transfer may go
    // without data (also before its first byte). Set before Execute.
    quint64 GetChunkSize() const { return chunkSize; }
    void SetChunkSize(quint64 size) { chunkSize = size; }
    void SetMaxChunksCount(quint64 count) { maxChunksCount = count; }
    void SetTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }

    // The ranges not yet finished.
    QList<ByteRange> PendingRanges() const;
    // Where the file is written until it is complete.
    static QString PartialPath(const QString& path);

    // The ranges a file of `fileSize` bytes is split into. When more than
    // `maxChunksCount` ranges of `chunkSize` would be needed, `chunkSize`
    // grows to fileSize / maxChunksCount (rounded down), and a remainder
    // forms one more range.
    static QList<ByteRange> SplitRanges(quint64 fileSize, quint64& chunkSize, quint64 maxChunksCount);

private:
    // Asks for the range's request; it goes once the sender lets it, unless
    // the file has stopped or started over by then. To the file's address,
    // or, for `redirected`, to where the range's last redirect led.
    void DownloadChunk(const std::shared_ptr<ChunkDownloader>& chunk, bool redirected = false);
    QNetworkReply* StartChunk(const std::shared_ptr<ChunkDownloader>& chunk, QNetworkAccessManager& manager,
                              const QNetworkRequest& request);
    void OnChunkDownloaded(const std::shared_ptr<ChunkDownloader>& chunk);
    void OnChunkCompleted(const std::shared_ptr<ChunkDownloader>& chunk, ResponseCode code);
    ResponseCode OnAnswer(const RangeVerdict& verdict, const FileValidator& answered);
    // The file again, in one request, for it names no version.
    ResponseCode FetchWhole(quint64 size);
    // Execute without starting the bounds' clocks again.
    void Run();
    void StartClocks();
    void StopClocks();
    void CheckPace();
    void CutOff(BoundBroken broken);
    void ReportCutOff(BoundBroken broken);
    bool LongerThanAllowed(quint64 size);
    void AbandonChunks();
    std::shared_ptr<ChunkDownloader> MakeChunk(quint64 start, quint64 end);
    void RequestRanges(quint64 from);
    bool PreparePartialFile();
    bool CompleteTarget();
    void StartOver();
    // `sha256`: the digest of the whole file as it arrived, when known.
    void Finish(ResponseCode code, const QByteArray& sha256 = {});
    void ClearChunks();

    std::atomic<quint64> receivedBytes{0};
    Job job;
    QString url;
    QString loggedUrl;
    QString target;
    QString partialPath;
    // The part file of the current attempt, made by PreparePartialFile; the
    // ranges write through it.
    std::shared_ptr<OpenPartialFile> partFile;
    FileValidator validator;
    int restarts = 0;
    // The file changed on the server (or names no version, `wholeOnly`): its
    // size and version to start over with.
    bool restartPending = false;
    // The range whose failure stops the file never reached the server.
    bool notReached = false;
    bool wholeOnly = false;
    quint64 restartSize = 0;
    FileValidator restartValidator;
    // Read by the batch's thread for its progress while the file runs.
    std::atomic<quint64> fileSize;
    RequestSender requestSender;
    // Counts the file's stops and starts: a range's request that waited for
    // its turn across one is not sent.
    quint64 sendRound = 0;
    std::atomic<bool> stopped{false};
    mutable QMutex chunksMutex;
    QList<std::shared_ptr<ChunkDownloader>> chunks;
    bool executed = false;
    bool split = false;
    quint64 maxChunksCount = defaultMaxChunksCount;
    quint64 chunkSize = defaultChunkSize;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    std::atomic<bool> downloaded{false};
    // Both count the time the process runs: a stopped installer reads
    // nothing, which is not the server's fault.
    RunningTimer deadlineTimer{this};
    RunningTimer paceTimer{this};
    // Bytes that arrived in this run, restarts included, and at the start of
    // the pace window.
    quint64 arrivedBytes = 0;
    quint64 arrivedAtWindowStart = 0;
};

} // namespace ZolvaInstaller::Core::DownloadManager
