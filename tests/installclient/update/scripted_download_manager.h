#pragma once

#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/reply_jobs_download.h"

#include <QList>
#include <QPointer>

namespace ZolvaInstaller::Testing {

// A download manager whose multi-file downloads do nothing by themselves:
// it records the jobs of every GetFilesAsync and hands out a handle that the
// test drives (reporting jobs, ending the download). Nothing else is used.
class ScriptedDownloadManager final : public Core::DownloadManager::IDownloadManager {
public:
    using Job = Core::DownloadManager::Job;
    using NetResponse = Core::DownloadManager::NetResponse;

    Core::DownloadManager::ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        calls.append(jobs);
        auto* handle = new Core::DownloadManager::ReplyJobsDownload;
        QObject::connect(handle, &Core::DownloadManager::ReplyJobsDownload::cancelDownload,
                         [this] { ++cancelRequests; });
        handles.append(handle);
        return handle;
    }

    bool CheckInternetConnection(const QString&, int) override { return true; }
    Core::DownloadManager::IReplyRequest* PostRequest(const QString&, const QByteArray&,
                                                      const QMap<QByteArray, QByteArray>&) override
    {
        return nullptr;
    }
    Core::DownloadManager::IReplyRequest* PostRequest(const QString&, const QString&,
                                                      const QMap<QByteArray, QByteArray>&) override
    {
        return nullptr;
    }
    Core::DownloadManager::IReplyRequest* GetRequest(const QString&, const QMap<QString, QString>&) override
    {
        return nullptr;
    }
    Core::DownloadManager::IReplyRequest* GetFileAsync(const Job&, bool) override { return nullptr; }
    NetResponse GetFiles(const QList<Job>&) override { return {Core::DownloadManager::RC_ERROR, {}}; }
    NetResponse GetFile(const Job&, bool) override { return {Core::DownloadManager::RC_ERROR, {}}; }
    void SetUseSystemProxy(bool) override {}
    void SetProxy(const QString&, quint16, const QString&, const QString&) override {}
    void ResetProxy() override {}
    void SetReplaceUrl(const QString&, const QString&) override {}
    void SetDownloadRetryAttempts(qint8) override {}

    // The jobs of each download, in order, and the handles given out (null
    // once the checker deleted them).
    QList<QList<Job>> calls;
    QList<QPointer<Core::DownloadManager::ReplyJobsDownload>> handles;
    int cancelRequests = 0;
};

} // namespace ZolvaInstaller::Testing
