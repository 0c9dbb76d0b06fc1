#pragma once

#include "downloadmanager/download_controller.h"
#include "downloadmanager/i_download_manager.h"
#include "downloadmanager/network_access_manager.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class QThread;

namespace ZolvaInstaller::Core::DownloadManager {

// Takes the host name out of a text that may start with "http://" or
// "https://" (in any letter case); at most one prefix is cut.
QString RemoveScheme(const QString& host);

// The one implementation of IDownloadManager. Its own requests (GET, POST,
// single files) go through an access object of the thread that made it;
// every multi-file download runs in a controller on a thread of its own,
// its files in a few lanes with threads and access managers of theirs. A
// new manager turns on the system proxy configuration, and the proxy named by
// https_proxy, http_proxy or all_proxy when one is set (no_proxy names the
// hosts that bypass it). Destroying the manager ends the multi-file
// downloads it started and waits for their threads.
class DownloadManager : public IDownloadManager {
    Q_OBJECT

public:
    DownloadManager();
    ~DownloadManager() override;

    bool CheckInternetConnection(const QString& url, int timeoutMs) override;
    IReplyRequest* PostRequest(const QString& url, const QByteArray& body,
                               const QMap<QByteArray, QByteArray>& headers) override;
    IReplyRequest* PostRequest(const QString& url, const QString& body,
                               const QMap<QByteArray, QByteArray>& headers) override;
    IReplyRequest* GetRequest(const QString& url, const QMap<QString, QString>& headers) override;
    ReplyRequestFile* GetFileAsync(const Job& job, bool overwrite) override;
    ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override;
    NetResponse GetFiles(const QList<Job>& jobs) override;
    NetResponse GetFile(const Job& job, bool overwrite) override;
    void SetUseSystemProxy(bool use) override;
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) override;
    void ResetProxy() override;
    void SetReplaceUrl(const QString& from, const QString& to) override;
    void SetDownloadRetryAttempts(qint8 attempts) override;
    void AbandonTransfers() override;
    bool WaitForMultiFileDownloadsInto(const QString& folder, int timeoutMs) override;

    qint8 GetDownloadRetryAttempts() const { return retryAttempts; }
    // Delay before a failed multi-file download is retried, and between its
    // progress reports, for the downloads started afterwards.
    void SetRetryDelay(int milliseconds) { retryDelay = milliseconds; }
    void SetProgressInterval(int milliseconds) { progressInterval = milliseconds; }
    // How long a range request of a multi-file download may go without data,
    // and how long its connection check waits.
    void SetTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }
    void SetConnectionCheckTimeout(int milliseconds) { connectionCheckTimeoutMs = milliseconds; }

    // The transfer time-out of GET, POST and single-file requests.
    static constexpr int requestTimeoutMs = 10000;

signals:
    // Tells the running multi-file downloads to end (the manager goes away).
    void releaseDownloads();
    // Tells the transfers in progress to end cancelled (AbandonTransfers).
    void abandonTransfers();

private:
    void setUseEnviromentProxySettings(bool use);

    NetworkAccessManager networkAccessManager;
    const quint8 maxRetryAttempts = 10;
    qint8 retryAttempts = 2;
    int retryDelay;
    int progressInterval = 2000;
    int transferTimeoutMs = 30000;
    int connectionCheckTimeoutMs = CheckInternetConnectionTimeout;
    QList<QPointer<QThread>> downloadThreads;
    std::atomic<bool> abandoned{false};

    // The multi-file downloads whose thread has not ended yet, each with
    // the files it writes (clean absolute paths): their lanes may still
    // write one. Shared with the batches, which may end after the manager.
    struct RunningDownloads {
        std::mutex mutex;
        std::condition_variable ended;
        quint64 lastBatch = 0;
        std::map<quint64, QStringList> targets;
    };
    std::shared_ptr<RunningDownloads> runningDownloads = std::make_shared<RunningDownloads>();
};

} // namespace ZolvaInstaller::Core::DownloadManager
