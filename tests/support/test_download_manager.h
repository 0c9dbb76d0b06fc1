/*
 * Forwards download manager calls to an optional target and gives a fixed answer when there is
 * none. The choice is made anew in each call by testing `target`, so a derived class can override
 * the calls it wants to watch and leave the rest to this one. The answers without a target come
 * from two protected members that are read at call time, which lets a test change them between
 * calls.
 */
#pragma once

#include "downloadmanager/i_download_manager.h"

namespace ZolvaInstaller::Testing {

// A download manager for tests. With a target every call goes there; without
// one nothing reaches the network or the process's settings: no request or
// download starts (their handles are null), no connection is seen and the
// blocking downloads answer `downloadAnswer` at once. Tests derive from it to
// record or drive the calls they look at.
class TestDownloadManager : public Core::DownloadManager::IDownloadManager {
public:
    using Job = Core::DownloadManager::Job;
    using NetResponse = Core::DownloadManager::NetResponse;
    using IReplyRequest = Core::DownloadManager::IReplyRequest;
    using ReplyJobsDownload = Core::DownloadManager::ReplyJobsDownload;
    using Headers = QMap<QByteArray, QByteArray>;

    // The target is borrowed: nothing here deletes it, so it must outlive this object.
    explicit TestDownloadManager(IDownloadManager* target = nullptr) : target(target) {}

    bool CheckInternetConnection(const QString& url, int timeoutMs) override
    {
        return target ? target->CheckInternetConnection(url, timeoutMs) : connected;
    }
    // The byte and text overloads are forwarded separately, so the target sees the same overload
    // the caller chose. Without a target the caller receives a null handle and must check it
    // before connecting to it.
    IReplyRequest* PostRequest(const QString& url, const QByteArray& body, const Headers& headers) override
    {
        return target ? target->PostRequest(url, body, headers) : nullptr;
    }
    IReplyRequest* PostRequest(const QString& url, const QString& body, const Headers& headers) override
    {
        return target ? target->PostRequest(url, body, headers) : nullptr;
    }
    IReplyRequest* GetRequest(const QString& url, const QMap<QString, QString>& headers) override
    {
        return target ? target->GetRequest(url, headers) : nullptr;
    }
    Core::DownloadManager::ReplyRequestFile* GetFileAsync(const Job& job, bool overwrite) override
    {
        return target ? target->GetFileAsync(job, overwrite) : nullptr;
    }
    ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        return target ? target->GetFilesAsync(jobs) : nullptr;
    }
    NetResponse GetFiles(const QList<Job>& jobs) override
    {
        return target ? target->GetFiles(jobs) : NetResponse{downloadAnswer, {}};
    }
    NetResponse GetFile(const Job& job, bool overwrite) override
    {
        return target ? target->GetFile(job, overwrite) : NetResponse{downloadAnswer, {}};
    }
    void SetUseSystemProxy(bool use) override
    {
        // Without a target the setting is dropped and not remembered; the setters below do the
        // same.
        if (target) {
            target->SetUseSystemProxy(use);
        }
    }
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        if (target) {
            target->SetProxy(host, port, user, password);
        }
    }
    void ResetProxy() override
    {
        if (target) {
            target->ResetProxy();
        }
    }
    void SetReplaceUrl(const QString& from, const QString& to) override
    {
        if (target) {
            target->SetReplaceUrl(from, to);
        }
    }
    void SetDownloadRetryAttempts(qint8 attempts) override
    {
        if (target) {
            target->SetDownloadRetryAttempts(attempts);
        }
    }
    void AbandonTransfers() override
    {
        if (target) {
            target->AbandonTransfers();
        }
    }
    bool WaitForMultiFileDownloadsInto(const QString& folder, int timeoutMs) override
    {
        // With no target nothing was started, so the wait succeeds at once whatever the folder or
        // timeout. The null test comes first and keeps the call from reaching a null pointer.
        return target == nullptr || target->WaitForMultiFileDownloadsInto(folder, timeoutMs);
    }

protected:
    // Starts as offline; a derived class sets it to true to let code past its connection check.
    bool connected = false;
    Core::DownloadManager::ResponseCode downloadAnswer = Core::DownloadManager::RC_OK;

private:
    IDownloadManager* target;
};

} // namespace ZolvaInstaller::Testing
