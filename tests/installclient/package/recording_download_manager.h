#pragma once

#include "downloadmanager/download_manager.h"
#include "downloadmanager/reply_jobs_download.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace ZolvaInstaller::Testing {

// The real download manager with a record of the blocking file downloads it
// was asked for; with `answer` set, those downloads answer that code without
// fetching anything.
class RecordingDownloadManager final : public Core::DownloadManager::IDownloadManager {
public:
    using Job = Core::DownloadManager::Job;
    using NetResponse = Core::DownloadManager::NetResponse;

    NetResponse GetFile(const Job& job, bool overwrite) override
    {
        fileCalls.append(job);
        return answer ? NetResponse{*answer, {}} : real.GetFile(job, overwrite);
    }
    NetResponse GetFiles(const QList<Job>& jobs) override
    {
        filesCalls.append(jobs);
        return answer ? NetResponse{*answer, {}} : real.GetFiles(jobs);
    }

    bool CheckInternetConnection(const QString& url, int timeoutMs) override
    {
        return real.CheckInternetConnection(url, timeoutMs);
    }
    Core::DownloadManager::IReplyRequest* PostRequest(const QString& url, const QByteArray& body,
                                                      const QMap<QByteArray, QByteArray>& headers) override
    {
        return real.PostRequest(url, body, headers);
    }
    Core::DownloadManager::IReplyRequest* PostRequest(const QString& url, const QString& body,
                                                      const QMap<QByteArray, QByteArray>& headers) override
    {
        return real.PostRequest(url, body, headers);
    }
    Core::DownloadManager::IReplyRequest* GetRequest(const QString& url,
                                                     const QMap<QString, QString>& headers) override
    {
        return real.GetRequest(url, headers);
    }
    Core::DownloadManager::IReplyRequest* GetFileAsync(const Job& job, bool overwrite) override
    {
        return real.GetFileAsync(job, overwrite);
    }
    Core::DownloadManager::ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        Core::DownloadManager::ReplyJobsDownload* handle = real.GetFilesAsync(jobs);
        asyncHandles.append(handle);
        return handle;
    }
    void SetUseSystemProxy(bool use) override { real.SetUseSystemProxy(use); }
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        real.SetProxy(host, port, user, password);
    }
    void ResetProxy() override { real.ResetProxy(); }
    void SetReplaceUrl(const QString& from, const QString& to) override { real.SetReplaceUrl(from, to); }
    void SetDownloadRetryAttempts(qint8 attempts) override { real.SetDownloadRetryAttempts(attempts); }

    QList<Job> fileCalls;
    QList<QList<Job>> filesCalls;
    // The handles of the asynchronous multi-file downloads, in order; null
    // once their holder has deleted them.
    QList<QPointer<Core::DownloadManager::ReplyJobsDownload>> asyncHandles;
    std::optional<Core::DownloadManager::ResponseCode> answer;

private:
    Core::DownloadManager::DownloadManager real;
};

} // namespace ZolvaInstaller::Testing
