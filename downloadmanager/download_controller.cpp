#include "downloadmanager/download_controller.h"

#include "core/log/log.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/download_lane.h"
#include "downloadmanager/network_access_manager.h"
#include "downloadmanager/redirect_step.h"
#include "downloadmanager/tls_policy.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

QMutex checkUrlMutex;
QString checkConnectionUrl;

QString Replaced(const QString& url)
{
    return URLReplacer::instance().GetReplacedUrl(url);
}

// The replaced URL as log lines show it.
QString LoggedUrl(const QString& url)
{
    return UrlForLog(Replaced(url));
}

} // namespace

QString GetCheckConnectionURL()
{
    QMutexLocker lock(&checkUrlMutex);
    return checkConnectionUrl;
}

void SetCheckConnectionURL(const QString& url)
{
    QMutexLocker lock(&checkUrlMutex);
    checkConnectionUrl = url;
}

DownloadController::DownloadController(const QList<Job>& jobs, unsigned char attempts)
    : attempts(qint8(attempts)), remainingAttempts(qint8(attempts))
{
    SetupSslConfiguration();
    RegisterDownloadMetaTypes();
    // The same file twice would be written by two downloaders at once; the
    // batch fetches it once.
    // Two different files for one target would overwrite each other; the
    // later job is refused.
    QHash<QString, QString> urlOfTarget;
    // The jobs taken so far, by URL and target (what makes two jobs the same).
    QSet<std::pair<QString, QString>> taken;
    taken.reserve(jobs.size());
    for (const Job& job : jobs) {
        if (taken.contains({job.url, job.path})) {
            Log::LogWarning(QString("DownloadManager: duplicate job [%1] to [%2] is fetched once")
                                .arg(LoggedUrl(job.url), job.path));
            continue;
        }
        const QString target = job.path.isEmpty() ? QString() : QFileInfo(job.path).absoluteFilePath();
        if (!job.url.isEmpty() && !target.isEmpty()) {
            const auto earlier = urlOfTarget.constFind(target);
            if (earlier != urlOfTarget.cend()) {
                Log::LogError(QString("DownloadManager: job [%1] is refused: its target [%2] is already the target of "
                                      "[%3]")
                                  .arg(LoggedUrl(job.url), job.path, LoggedUrl(*earlier)));
                refusedJobs.append(job);
                continue;
            }
            urlOfTarget.insert(target, job.url);
        }
        taken.insert({job.url, job.path});
        this->jobs.append(job);
    }
}

DownloadController::~DownloadController()
{
    ReleaseLanes();
    delete progressTimer;
    progressTimer = nullptr;
    qDeleteAll(accessManagers);
    accessManagers.clear();
    StopRetryDownloadTimer();
}

void DownloadController::SetupSslConfiguration()
{
    TlsPolicy::Install();
}

QNetworkAccessManager& DownloadController::GetNetworkAccessManager()
{
    QMutexLocker lock(&managersMutex);
    if (accessManagers.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            accessManagers.append(new NetworkAccessManager);
        }
        nextManager = 0;
        return *accessManagers.first();
    }
    nextManager = (nextManager + 1) % accessManagers.size();
    return *accessManagers[nextManager];
}

quint64 DownloadController::AverageSpeed(const QList<quint64>& samples)
{
    quint64 speed = 0;
    for (const quint64 sample : samples) {
        speed += sample / quint64(samples.size());
    }
    return speed;
}

bool DownloadController::CheckInternetConnection(const QString& url, int timeoutMs)
{
    const QString target = url.isEmpty() ? GetCheckConnectionURL() : url;
    if (target.isEmpty()) {
        Log::LogError("DownloadManager URL to check internet connection invalid");
        connectionVerified = false;
        return false;
    }
    const QString replaced = Replaced(target);
    QNetworkRequest request(QUrl(replaced, QUrl::TolerantMode));
    request.setTransferTimeout(timeoutMs);
    // A redirect is an answer: the server can be reached.
    RedirectStep::FollowedByUs(request);
    QNetworkAccessManager& checkManager = GetNetworkAccessManager();
    QNetworkReply* reply = checkManager.head(request);
    checkReply = reply;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    checkReply = nullptr;
    if (!reply->isFinished()) {
        // The thread was told to quit while the check waited.
        reply->disconnect(&loop);
        reply->abort();
    }

    const int error = reply->error();
    Log::LogInfo("DownloadManager: check internet connections status [{}] code [{}] url [{}]",
                 UrlForLog(reply->errorString()), error, UrlForLog(replaced));
    // A server that answers, if only with an error, with redirects that
    // never end or with one to http, can be reached: the download then tells
    // what it answered.
    if (error == 0 || error >= 201 || IsRedirectRefused(*reply)) {
        connectionVerified = true;
    } else {
        connectionVerified = false;
        Log::LogInfo("DownloadManager connection error[{}]", UrlForLog(reply->errorString()));
        if (!shuttingDown) {
            Log::LogUserInterfaceError(ConnectionFailureText(*reply, timeoutMs));
        }
    }
    reply->deleteLater();
    // The files go through their lanes' managers: the check's connection
    // would be one more held to the server for the whole batch.
    checkManager.clearConnectionCache();
    Log::LogInfo("DownloadManager check connection: [{0}]", QString(connectionVerified ? "OK" : "ERROR"));
    return connectionVerified;
}

void DownloadController::StartDownload()
{
    if (shuttingDown) {
        return;
    }
    const bool anyUrl = std::any_of(jobs.cbegin(), jobs.cend(), [](const Job& job) { return !job.url.isEmpty(); });
    if (!anyUrl) {
        // Nothing to fetch: the batch is complete at once.
        Log::LogInfo("DownloadManager: no job with a URL, nothing to download");
        completed = true;
        emit Finished(NetResponse{RC_OK, {}});
        emit DownloadComplete();
        return;
    }
    if (!connectionVerified) {
        for (const Job& job : jobs) {
            if (!job.url.isEmpty()) {
                SetCheckConnectionURL(job.url);
                break;
            }
        }
        const QString checkUrl = GetCheckConnectionURL();
        if (!checkUrl.isEmpty()) {
            const bool reachable = CheckInternetConnection(checkUrl, connectionCheckTimeoutMs);
            if (shuttingDown) {
                Release();
                return;
            }
            if (!reachable) {
                Log::LogError("DownloadManager stop execution due to connection error");
                connectionSetupError = true;
                if (stopped) {
                    // Cancelled while the check waited: that cancel was the result.
                    return;
                }
                emit Finished(NetResponse{RC_CONNECTION_SETUP_ERROR, {}});
                return;
            }
        } else {
            Log::LogWarning("DownloadManager no url to check connection. Incorrect user input");
        }
    }

    completedJobs = 0;
    MakeFileDownloaders();
    for (const Job& job : std::exchange(refusedJobs, {})) {
        refusedCode = RC_FILE_SYSTEM_ERROR;
        emit FileDownloadComplete(job, NetResponse{RC_FILE_SYSTEM_ERROR, {}});
    }
    waiting = fileDownloaders;
    StartUpdateProgressTimer();
    StartMoreFiles();
}

void DownloadController::MakeFileDownloaders()
{
    const auto fetched = std::count_if(jobs.cbegin(), jobs.cend(), [](const Job& job) { return !job.url.isEmpty(); });
    const qsizetype laneCount = std::min<qsizetype>(maxLanes, fetched);
    for (qsizetype i = 0; i < laneCount; ++i) {
        lanes.push_back(Lane{std::make_unique<DownloadLane>(managersPerLane, requestsPerManager), {}});
    }
    qsizetype next = 0;
    for (const Job& job : jobs) {
        if (job.url.isEmpty()) {
            continue;
        }
        Lane& lane = lanes[size_t(next++ % laneCount)];
        auto* downloader = new FileDownloader(job, FileDownloader::unknownSize, lane.lane->Sender());
        downloader->SetTransferTimeout(transferTimeoutMs);
        auto laneRun = std::make_shared<quint32>(batchRun);
        // In the lane, as the result is given: the run it belongs to goes
        // with it. The file is bound into the call: looking the sender up is
        // a walk over every file connected to this controller.
        connect(
            downloader, &IReplyRequest::finished, downloader,
            [this, downloader, laneRun](NetResponse response) {
                const quint32 run = *laneRun;
                QMetaObject::invokeMethod(
                    this, [this, downloader, response, run] { FileCompleted(downloader, response, run); },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        lane.lane->Adopt(downloader);
        lane.files.append(downloader);
        placements.insert(downloader, Placement{lane.lane.get(), std::move(laneRun)});
        fileDownloaders.append(downloader);
    }
}

void DownloadController::ReleaseLanes()
{
    for (Lane& lane : lanes) {
        lane.lane->Run([laneOfFiles = lane.lane.get(), files = lane.files] {
            // A file's end frees a slot: no other file's request may take it.
            laneOfFiles->DropWaitingRequests();
            for (FileDownloader* downloader : files) {
                downloader->disconnect();
                delete downloader;
            }
        });
    }
    lanes.clear();
    placements.clear();
    fileDownloaders.clear();
}

void DownloadController::StartFileRun(FileDownloader* downloader)
{
    const Placement placement = placements.value(downloader);
    placement.lane->Post([downloader, laneRun = placement.run, run = batchRun] {
        *laneRun = run;
        if (downloader->IsExecuted()) {
            downloader->ResumeDownload();
        } else {
            downloader->Execute();
        }
    });
}

void DownloadController::StartMoreFiles()
{
    while (!stopped && !shuttingDown && running.size() < maxFilesInFlight && !waiting.isEmpty()) {
        FileDownloader* downloader = waiting.takeFirst();
        if (downloader->IsDownloaded()) {
            continue;
        }
        running.insert(downloader);
        Log::LogInfo(QString("Get file size and perform download [%1]").arg(LoggedUrl(downloader->GetJob().url)));
        StartFileRun(downloader);
    }
}

quint64 DownloadController::ReceivedBytes() const
{
    quint64 sum = 0;
    for (const FileDownloader* downloader : fileDownloaders) {
        sum += downloader->GetReceivedBytes();
    }
    return sum;
}

quint64 DownloadController::KnownTotalBytes() const
{
    quint64 sum = 0;
    for (const FileDownloader* downloader : fileDownloaders) {
        const quint64 size = downloader->GetFileSize();
        sum += size != FileDownloader::unknownSize ? size : downloader->GetReceivedBytes();
    }
    return sum;
}

void DownloadController::StartUpdateProgressTimer()
{
    if (progressTimer || shuttingDown) {
        return;
    }
    progressTimer = new QTimer;
    connect(progressTimer, &QTimer::timeout, this, &DownloadController::UpdateProgressTimeout);
    progressTimer->start(progressInterval);
    speedSamples.clear();
    currentBytes = ReceivedBytes();
}

void DownloadController::StopUpdateProgressTimer()
{
    if (!progressTimer) {
        return;
    }
    progressTimer->stop();
    progressTimer->disconnect(this);
    progressTimer->deleteLater();
    progressTimer = nullptr;
}

void DownloadController::UpdateProgressTimeout()
{
    const quint64 sum = ReceivedBytes();
    const quint64 previous = currentBytes;
    const quint64 sample = sum > previous ? (sum - previous) * 1000 / quint64(progressInterval) : 0;
    speedSamples.append(sample);
    currentBytes = sum;
    totalBytes = KnownTotalBytes();
    if (speedSamples.size() > maxSpeedSamples) {
        speedSamples.removeFirst();
    }
    emit OnProgress(currentBytes, totalBytes, AverageSpeed(speedSamples));
}

void DownloadController::FileCompleted(FileDownloader* downloader, const NetResponse& mNetResponse, quint32 run)
{
    if (shuttingDown || completed) {
        return;
    }
    const Job job = downloader->GetJob();
    Log::LogInfo(QString("Finished job [%1] status [%2]").arg(LoggedUrl(job.url), ResponseCodeName(mNetResponse.code)));
    if (mNetResponse.code != RC_OK && run != batchRun) {
        // The failure of an earlier run that was queued behind a resume: the
        // file runs again and will report that run's result.
        Log::LogWarning(QString("Ignore result of an earlier run for [%1]").arg(LoggedUrl(job.url)));
        return;
    }
    running.remove(downloader);
    {
        QMutexLocker lock(&completionMutex);
        ++completedJobs;
        Log::LogInfo("Completed jobs [{0}/{1}]", completedJobs.load(), fileDownloaders.size());
    }
    if (mNetResponse.code != RC_OK) {
        ProcessDownloadJobError(mNetResponse, job);
        return;
    }
    succeeded.insert(downloader);
    emit FileDownloadComplete(job, mNetResponse);
    StartMoreFiles();
    CompleteIfAllDownloaded();
}

void DownloadController::CompleteIfAllDownloaded()
{
    QMutexLocker lock(&completionMutex);
    // Complete only once every file's success has been reported: a file is
    // marked downloaded before its queued result arrives here.
    if (completed || stopped || fileDownloaders.isEmpty() || succeeded.size() < fileDownloaders.size()) {
        return;
    }
    completed = true;
    StopUpdateProgressTimer();
    UpdateProgressTimeout();
    // A batch with a refused job has not fetched everything it was given.
    emit Finished(NetResponse{refusedCode, {}});
    emit DownloadComplete();
}

void DownloadController::ProcessDownloadJobError(const NetResponse& response, const Job& job)
{
    Log::LogWarning("ProcessDownloadJobError: file {0}", LoggedUrl(job.url));
    if (stopped) {
        // A result of the stop itself (its cancellations): reported unless the
        // batch waits to be retried, when the file runs again.
        if (!retryPending) {
            ReportFailure(job, response);
        }
        return;
    }
    // The first failure of a run decides for the whole batch. Redirects that
    // lead nowhere are no passing fault: the server would send the same.
    const bool retry = (response.code == RC_ERROR || response.code > RC_FILE_SYSTEM_ERROR) &&
                       response.code != RC_REDIRECT_ERROR && remainingAttempts != 0;
    retryPending = retry;
    if (retry) {
        Log::LogWarning("DownloadManager: Download retry required. remaining attempts: {0}", int(remainingAttempts));
    } else {
        ReportFailure(job, response);
    }
    StopDownload(response, retry);
    if (retry) {
        emit RetryScheduled(job, int(attempts) - int(remainingAttempts) + 1, int(attempts) + 1, retryDelay);
    }
}

void DownloadController::ReportFailure(const Job& job, const NetResponse& response)
{
    // A cancel during the retry wait reports the files itself; their own
    // results of the stop may still be on their way.
    const QString key = job.url + '\n' + job.path;
    if (!reportedFailures.contains(key)) {
        reportedFailures.insert(key);
        emit FileDownloadComplete(job, response);
    }
}

void DownloadController::StopDownload(const NetResponse& response, bool retry)
{
    stopped = true;
    Log::LogInfo("Try to stop all jobs");
    StopUpdateProgressTimer();
    waiting.clear();
    running.clear();
    // Every lane stops its files before the batch goes on: their results of
    // the stop are queued here by then, and none of them runs any more.
    const ResponseCode code = response.code;
    for (const Lane& lane : lanes) {
        QList<std::pair<FileDownloader*, std::shared_ptr<quint32>>> files;
        for (FileDownloader* downloader : lane.files) {
            files.append({downloader, placements.value(downloader).run});
        }
        lane.lane->Run([laneOfFiles = lane.lane.get(), files, code, run = batchRun] {
            // Every file of the lane stops: what waits for a slot is of no
            // use, and would only take the slots the stopped files free.
            laneOfFiles->DropWaitingRequests();
            for (const auto& [downloader, laneRun] : files) {
                *laneRun = run;
                downloader->CancelDownload(code);
            }
        });
    }
    if (retry) {
        StartRetryDownloadTimer();
    } else {
        StopRetryDownloadTimer();
        remainingAttempts = attempts;
        emit Finished(response);
    }
}

void DownloadController::StartRetryDownloadTimer()
{
    --remainingAttempts;
    StopRetryDownloadTimer();
    Log::LogInfo("DownloadManager: Start Retry download timer for {0} ms .Download retry remaining attempts: {1} ",
                 retryDelay, int(remainingAttempts));
    retryTimer = new QTimer;
    retryTimer->setSingleShot(true);
    connect(retryTimer, &QTimer::timeout, this, &DownloadController::ResumeDownload);
    retryTimer->start(retryDelay);
}

void DownloadController::StopRetryDownloadTimer()
{
    Log::LogInfo("DownloadManager: Reset retry download timer");
    if (!retryTimer) {
        return;
    }
    retryTimer->stop();
    retryTimer->disconnect(this);
    delete retryTimer;
    retryTimer = nullptr;
}

void DownloadController::ResumeDownload()
{
    emit Resumed();
    if (shuttingDown || completed) {
        return;
    }
    retryPending = false;
    if (retryTimer && sender() == retryTimer) {
        // The timer that fired is done; keep no pending timer around.
        retryTimer->deleteLater();
        retryTimer = nullptr;
    }
    if (!stopped && !connectionSetupError) {
        Log::LogWarning("Ignore resume download, already in progress");
        return;
    }
    stopped = false;
    ++batchRun;
    reportedFailures.clear();
    StopRetryDownloadTimer();
    if (connectionSetupError) {
        connectionSetupError = false;
        Log::LogInfo("Resume download after network setup error");
        StartDownload();
        return;
    }
    quint32 downloaded = 0;
    for (const FileDownloader* downloader : fileDownloaders) {
        downloaded += downloader->IsDownloaded() ? 1 : 0;
    }
    completedJobs = downloaded;
    Log::LogInfo("Resume download. Completed jobs[{0}/{1}]", downloaded, fileDownloaders.size());
    waiting.clear();
    for (FileDownloader* downloader : fileDownloaders) {
        if (!downloader->IsDownloaded()) {
            waiting.append(downloader);
        }
    }
    running.clear();
    StartMoreFiles();
    StartUpdateProgressTimer();
    CompleteIfAllDownloaded();
}

void DownloadController::ExternalCancel()
{
    if (shuttingDown || completed) {
        return;
    }
    if (stopped && retryTimer) {
        // Waiting for a retry: the retry is dropped and the batch ends cancelled.
        Log::LogInfo("Get external cancel while waiting for a retry.");
        StopRetryDownloadTimer();
        retryPending = false;
        remainingAttempts = attempts;
        emit Finished(NetResponse{RC_CANCELED, {}});
        for (const FileDownloader* downloader : fileDownloaders) {
            if (!downloader->IsDownloaded()) {
                ReportFailure(downloader->GetJob(), NetResponse{RC_CANCELED, {}});
            }
        }
        return;
    }
    if (stopped) {
        Log::LogWarning("Get external cancel, but already stopped");
        return;
    }
    Log::LogInfo("Get external cancel.");
    StopRetryDownloadTimer();
    StopDownload(NetResponse{RC_CANCELED, {}}, false);
    if (checkReply) {
        // A connection check in progress is not waited for either.
        checkReply->abort();
    }
}

void DownloadController::Shutdown()
{
    if (shuttingDown || completed) {
        return;
    }
    Log::LogInfo("DownloadManager: the batch is released, stop all jobs");
    shuttingDown = true;
    stopped = true;
    StopRetryDownloadTimer();
    StopUpdateProgressTimer();
    ReleaseLanes();
    succeeded.clear();
    waiting.clear();
    running.clear();
    if (checkReply) {
        // The connection check returns first; the start then releases the batch.
        checkReply->abort();
        return;
    }
    Release();
}

void DownloadController::Release()
{
    completed = true;
    emit DownloadComplete();
}

} // namespace ZolvaInstaller::Core::DownloadManager
