#pragma once

#include "downloadmanager/download_lane.h"
#include "downloadmanager/file_downloader.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>
#include <vector>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace ZolvaInstaller::Core::DownloadManager {

// The time-out of a batch's connection check in milliseconds; the delay
// before a batch is retried is the same by default.
constexpr int CheckInternetConnectionTimeout = 10000;

// The URL that connection checks use when they are given none: the first
// job URL of the latest batch that started without a verified connection.
// Shared by all controllers of the process.
QString GetCheckConnectionURL();
void SetCheckConnectionURL(const QString& url);

// Runs one multi-file download in a thread of its own: checks once that the
// network is reachable, downloads a bounded number of files at a time, each
// in ranges (its first answer tells its size), reports progress every
// interval, the end of every job and of the batch, retries a failed batch
// after a delay while attempts remain, and obeys cancel and resume. Only the
// end of the whole batch (DownloadComplete) ends the thread; after a failure
// or a cancel the controller waits for a resume, or for Shutdown.
//
// The files themselves run in a few lanes (DownloadLane: threads with their
// own access managers), each file in one lane for its whole life; the
// controller's thread only decides and reports. A stop waits until every
// lane has stopped its files, so that no file of the stopped run goes on
// afterwards; a start or a resume is only posted to the file's lane.
class DownloadController : public QObject {
    Q_OBJECT

public:
    DownloadController(const QList<Job>& jobs, unsigned char attempts);
    ~DownloadController() override;

    // Installs the process's TLS policy once.
    static void SetupSslConfiguration();

    // Sends a HEAD to `url` (or to the shared check URL when it is empty) and
    // waits for the answer in a local event loop: true when the server
    // answered at all, an HTTP error included.
    bool CheckInternetConnection(const QString& url, int timeoutMs);

    // The next of three access managers, in turn: those of the connection
    // check (the files use their lanes' managers).
    QNetworkAccessManager& GetNetworkAccessManager();

    // How many lanes a batch spreads its files over (fewer for a batch of
    // fewer files), how many access managers each lane has, and how many
    // requests run through each manager at once. A manager opens no more
    // connections to a server than it runs requests there, so a batch holds
    // at most maxConnectionsPerServer to one server or proxy, as many as a
    // batch on one thread did with three managers of six connections each.
    static constexpr qsizetype maxLanes = 3;
    static constexpr int managersPerLane = 2;
    static constexpr int requestsPerManager = 3;
    static constexpr int maxConnectionsPerServer = 18;
    static_assert(maxLanes * managersPerLane * requestsPerManager <= maxConnectionsPerServer);

    // Milliseconds between progress ticks (2000) and before a retry (10000);
    // set before the thread starts.
    void SetProgressInterval(int milliseconds) { progressInterval = milliseconds; }
    int GetProgressInterval() const { return progressInterval; }
    void SetRetryDelay(int milliseconds) { retryDelay = milliseconds; }
    // How long a range request may go without data, and how long the
    // batch's connection check waits (10000).
    void SetTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }
    void SetConnectionCheckTimeout(int milliseconds) { connectionCheckTimeoutMs = milliseconds; }
    int GetRetryDelay() const { return retryDelay; }

    // The speed shown for the kept samples (bytes per second): the sum of
    // each sample divided by their number, each quotient rounded down.
    static quint64 AverageSpeed(const QList<quint64>& samples);

signals:
    void OnProgress(unsigned long long current, unsigned long long total, unsigned long long speed);
    void Finished(Core::DownloadManager::NetResponse mNetResponse);
    void FileDownloadComplete(Core::DownloadManager::Job job, Core::DownloadManager::NetResponse mNetResponse);
    void DownloadComplete();
    // A failed file makes the batch wait `delayMs` before it tries again:
    // `attempt` of `attempts` tries in all is the next.
    void RetryScheduled(Core::DownloadManager::Job job, int attempt, int attempts, int delayMs);
    // A resume was taken (whether or not there was anything to resume): the
    // results reported after it are the resumed run's.
    void Resumed();

public slots:
    void StartDownload();
    void ResumeDownload();
    void ExternalCancel();
    void UpdateProgressTimeout();
    // Ends the batch quietly, whatever state it is in, and lets controller
    // and thread go (DownloadComplete). Run when the holder's handle or the
    // download manager goes away.
    void Shutdown();

private:
    // A lane and the files it was given.
    struct Lane {
        std::unique_ptr<DownloadLane> lane;
        QList<FileDownloader*> files;
    };
    // Where a file runs, and the batch run its lane last started or stopped
    // it in (read and written only in the lane's thread): each result of the
    // file is tagged with it as it is given.
    struct Placement {
        DownloadLane* lane = nullptr;
        std::shared_ptr<quint32> run;
    };

    // Makes the lanes and the files of the jobs with a URL.
    void MakeFileDownloaders();
    // Deletes the files in their lanes, then ends the lanes.
    void ReleaseLanes();
    // Starts (or resumes) a file in its lane, in the batch's current run.
    void StartFileRun(FileDownloader* downloader);
    // The end of one file's run, tagged with the batch run it belongs to.
    void FileCompleted(FileDownloader* downloader, const NetResponse& mNetResponse, quint32 run);
    // Starts waiting files while fewer than maxFilesInFlight run.
    void StartMoreFiles();
    void ProcessDownloadJobError(const NetResponse& response, const Job& job);
    // Reports a job's failure once per run.
    void ReportFailure(const Job& job, const NetResponse& response);
    void StopDownload(const NetResponse& response, bool retry);
    void StartRetryDownloadTimer();
    void StopRetryDownloadTimer();
    void StartUpdateProgressTimer();
    void StopUpdateProgressTimer();
    void CompleteIfAllDownloaded();
    quint64 ReceivedBytes() const;
    // The sizes of the files that know theirs, plus what the others have
    // received.
    quint64 KnownTotalBytes() const;
    void Release();

    std::atomic<bool> stopped{false};
    std::atomic<bool> connectionSetupError{false};
    bool connectionVerified = false;
    QList<QNetworkAccessManager*> accessManagers;
    qsizetype nextManager = 0;
    QMutex managersMutex;
    QMutex completionMutex;
    std::atomic<quint32> completedJobs{0};
    QList<FileDownloader*> fileDownloaders;
    std::vector<Lane> lanes;
    QHash<const FileDownloader*, Placement> placements;
    // The batch's run: a resume begins a new one. A failure tagged with an
    // earlier run is a result of that run's stop, queued behind the resume.
    quint32 batchRun = 0;
    // The files whose success has been reported; the batch is complete when
    // it holds every file.
    QSet<const FileDownloader*> succeeded;
    // The files of the current run not started yet, and those running; at
    // most maxFilesInFlight run at once, so a large batch neither queues all
    // its requests at once nor keeps every file's transfer state.
    QList<FileDownloader*> waiting;
    // The jobs (URL and target) whose failure this run has reported.
    QSet<QString> reportedFailures;
    QSet<const FileDownloader*> running;
    qsizetype maxFilesInFlight = 96;
    int transferTimeoutMs = FileDownloader::defaultTransferTimeoutMs;
    std::atomic<quint64> currentBytes{0};
    std::atomic<quint64> totalBytes{0};
    QTimer* progressTimer = nullptr;
    QTimer* retryTimer = nullptr;
    int progressInterval = 2000;
    int retryDelay = CheckInternetConnectionTimeout;
    int connectionCheckTimeoutMs = CheckInternetConnectionTimeout;
    QList<quint64> speedSamples;
    int maxSpeedSamples = 5;
    QList<Job> jobs;
    // Jobs whose target another job of the batch already has; each is
    // reported as failed when the batch starts, and the batch then ends with
    // refusedCode.
    QList<Job> refusedJobs;
    ResponseCode refusedCode = RC_OK;
    qint8 attempts;
    qint8 remainingAttempts;
    std::atomic<bool> retryPending{false};

    QNetworkReply* checkReply = nullptr;
    bool shuttingDown = false;
    bool completed = false;
};

} // namespace ZolvaInstaller::Core::DownloadManager
