#pragma once

#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"

#include <QObject>

namespace ZolvaInstaller::Core::DownloadManager {

// The caller's handle of a multi-file download. It lives in the caller's
// thread and re-emits the controller's signals there; the holder emits
// cancelDownload and resumeDownload to steer the batch. Deleting the handle
// ends a batch that is still running, stopped or waiting for a resume.
class ReplyJobsDownload : public QObject {
    Q_OBJECT

public:
    ReplyJobsDownload() { RegisterDownloadMetaTypes(); }

signals:
    void onProgress(unsigned long long current, unsigned long long total, unsigned long long speed);
    void finished(Core::DownloadManager::NetResponse mNetResponse);
    void onJobComplete(Core::DownloadManager::Job job, Core::DownloadManager::NetResponse mNetResponse);
    // A failed file makes the batch wait `delayMs` before it tries again:
    // `attempt` of `attempts` tries in all is the next.
    void onRetryScheduled(Core::DownloadManager::Job job, int attempt, int attempts, int delayMs);
    // The batch has taken a resumeDownload: every onJobComplete after this
    // one belongs to the resumed run, every one before it to the run that
    // stopped (a file cancelled by that stop may report after the holder
    // asked to resume).
    void resumed();
    void cancelDownload();
    void resumeDownload();
};

} // namespace ZolvaInstaller::Core::DownloadManager
