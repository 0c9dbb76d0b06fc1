#pragma once

#include "downloadmanager/download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "tests/support/test_download_manager.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace ZolvaInstaller::Testing {

// The real download manager with a record of the blocking file downloads it
// was asked for; with `answer` set, those downloads answer that code without
// fetching anything.
class RecordingDownloadManager final : public TestDownloadManager {
public:
    RecordingDownloadManager() : TestDownloadManager(&real) {}

    NetResponse GetFile(const Job& job, bool overwrite) override
    {
        fileCalls.append(job);
        return answer ? NetResponse{*answer, {}} : TestDownloadManager::GetFile(job, overwrite);
    }
    NetResponse GetFiles(const QList<Job>& jobs) override
    {
        filesCalls.append(jobs);
        return answer ? NetResponse{*answer, {}} : TestDownloadManager::GetFiles(jobs);
    }
    ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        ReplyJobsDownload* handle = TestDownloadManager::GetFilesAsync(jobs);
        asyncHandles.append(handle);
        return handle;
    }

    QList<Job> fileCalls;
    QList<QList<Job>> filesCalls;
    // The handles of the asynchronous multi-file downloads, in order; null
    // once their holder has deleted them.
    QList<QPointer<ReplyJobsDownload>> asyncHandles;
    std::optional<Core::DownloadManager::ResponseCode> answer;

private:
    Core::DownloadManager::DownloadManager real;
};

} // namespace ZolvaInstaller::Testing
