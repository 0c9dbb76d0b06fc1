#pragma once

#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/job.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

class QNetworkAccessManager;

namespace ZolvaInstaller::Core::DownloadManager {

class ChunkDownloader;

// Gives the access manager for the next request; called once per request.
using ManagerProvider = std::function<QNetworkAccessManager&()>;

// The first and last byte (inclusive) of one range of a file.
struct ByteRange {
    quint64 start;
    quint64 end;

    friend bool operator==(const ByteRange& a, const ByteRange& b) { return a.start == b.start && a.end == b.end; }
};

// Fetches one file in consecutive byte ranges requested all at once: the
// target is created at its full size and every range writes at its own
// offset as its data arrives. One result per run through `finished`; a
// stopped download can be resumed, each unfinished range from its first byte.
class FileDownloader : public IReplyRequest {
    Q_OBJECT

public:
    static constexpr quint64 unknownSize = std::numeric_limits<quint64>::max();
    static constexpr quint64 defaultChunkSize = 64ull * 1024 * 1024;
    static constexpr quint64 defaultMaxChunksCount = 255;
    static constexpr int defaultTransferTimeoutMs = 30000;

    FileDownloader(const Job& job, quint64 fileSize, ManagerProvider managerProvider);
    ~FileDownloader() override;

    // Starts the whole file from scratch.
    void Execute();
    // Stops the download and reports `code`.
    void CancelDownload(ResponseCode code);
    // Continues a stopped download.
    void ResumeDownload();

    bool IsDownloaded() const { return downloaded; }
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

    // The ranges a file of `fileSize` bytes is split into. When more than
    // `maxChunksCount` ranges of `chunkSize` would be needed, `chunkSize`
    // grows to fileSize / maxChunksCount (rounded down), and a remainder
    // forms one more range.
    static QList<ByteRange> SplitRanges(quint64 fileSize, quint64& chunkSize, quint64 maxChunksCount);

private:
    void DownloadChunk(const std::shared_ptr<ChunkDownloader>& chunk);
    void OnChunkDownloaded(const std::shared_ptr<ChunkDownloader>& chunk);
    void Finish(ResponseCode code);
    void ClearChunks();

    std::atomic<quint64> receivedBytes{0};
    Job job;
    QString url;
    quint64 fileSize;
    ManagerProvider managerProvider;
    std::atomic<bool> stopped{false};
    mutable QMutex chunksMutex;
    QList<std::shared_ptr<ChunkDownloader>> chunks;
    bool executed = false;
    bool split = false;
    quint64 maxChunksCount = defaultMaxChunksCount;
    quint64 chunkSize = defaultChunkSize;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    std::atomic<bool> downloaded{false};
};

} // namespace ZolvaInstaller::Core::DownloadManager
