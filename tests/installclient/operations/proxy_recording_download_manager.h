#pragma once

#include "downloadmanager/i_download_manager.h"

#include <QList>
#include <QString>

#include <tuple>

namespace ZolvaInstaller::Testing {

// A download manager that only records the proxy calls it gets; nothing
// reaches the network or the process's proxy settings.
class ProxyRecordingDownloadManager final : public Core::DownloadManager::IDownloadManager {
public:
    using Job = Core::DownloadManager::Job;
    using NetResponse = Core::DownloadManager::NetResponse;

    bool CheckInternetConnection(const QString&, int) override { return false; }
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
    Core::DownloadManager::ReplyJobsDownload* GetFilesAsync(const QList<Job>&) override { return nullptr; }
    NetResponse GetFiles(const QList<Job>&) override { return {}; }
    NetResponse GetFile(const Job&, bool) override { return {}; }
    void SetUseSystemProxy(bool use) override { systemProxyCalls.append(use); }
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        proxyCalls.append({host, port, user, password});
    }
    void ResetProxy() override { ++resetCalls; }
    void SetReplaceUrl(const QString&, const QString&) override {}
    void SetDownloadRetryAttempts(qint8) override {}

    QList<std::tuple<QString, quint16, QString, QString>> proxyCalls;
    QList<bool> systemProxyCalls;
    int resetCalls = 0;
};

} // namespace ZolvaInstaller::Testing
