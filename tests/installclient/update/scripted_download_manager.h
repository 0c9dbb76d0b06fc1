#pragma once

#include "downloadmanager/reply_jobs_download.h"
#include "tests/support/test_download_manager.h"

#include <QList>
#include <QPointer>

namespace ZolvaInstaller::Testing {

// A download manager whose multi-file downloads do nothing by themselves:
// it records the jobs of every GetFilesAsync and hands out a handle that the
// test drives (reporting jobs, ending the download). It sees a connection,
// its blocking downloads fail, and nothing else is used.
class ScriptedDownloadManager final : public TestDownloadManager {
public:
    ScriptedDownloadManager()
    {
        connected = true;
        downloadAnswer = Core::DownloadManager::RC_ERROR;
    }

    ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        calls.append(jobs);
        auto* handle = new ReplyJobsDownload;
        QObject::connect(handle, &ReplyJobsDownload::cancelDownload, [this] { ++cancelRequests; });
        handles.append(handle);
        return handle;
    }

    // The jobs of each download, in order, and the handles given out (null
    // once the checker deleted them).
    QList<QList<Job>> calls;
    QList<QPointer<ReplyJobsDownload>> handles;
    int cancelRequests = 0;
};

} // namespace ZolvaInstaller::Testing
