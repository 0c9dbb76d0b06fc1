#pragma once

#include "downloadmanager/download_fwd.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"
#include "installclient/enumerations.h"
#include "installclient/sequence/payload_data.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

namespace ZolvaInstaller::InstallClient {

class ChecksumWorker;

// Makes a list of files present and verified at their destinations. Files
// that are there (or have a local copy, or cannot be downloaded) are checked
// first by a checksum worker on a thread of its own; the missing and bad ones
// are then downloaded in one batch by the download manager, each verified as
// soon as it arrives. One ChecksumVerified per destination.
//
// The collector lives in the thread that creates it. Stop and Resume may be
// called from any thread: the work that touches the download or the failure
// bookkeeping is done in the collector's thread.
class PayloadCollector : public QObject {
    Q_OBJECT

public:
    // The manager is not owned and must outlive the collector.
    explicit PayloadCollector(Core::DownloadManager::IDownloadManager* manager);
    // Waits for the checksum thread, a verification in progress included.
    ~PayloadCollector() override;

    PayloadCollector(const PayloadCollector&) = delete;
    PayloadCollector& operator=(const PayloadCollector&) = delete;

    // Starts collection; called once. A destination listed twice is
    // collected once.
    void Start(const QList<PayloadData>& payloads);
    // Cancels everything for good. Done(Cancel) unless already stopped: at
    // once in the collector's thread, soon after from another one.
    void Stop();
    // Asks a download that stopped after a failure to go on.
    void Resume();
    // When stopped, logs `text` and returns true.
    bool IsCancelled(const QString& text) const;

signals:
    void ChecksumVerified(const QString& path, bool ok);
    void DownloadProgress(quint64 current, quint64 total, quint64 speed);
    void FileIntegrityCheckProgress(const QString& filePath, int progress);
    void Done(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void DownloadSuppressed(ZolvaInstaller::InstallClient::ExecutionStatus status);
    void ConnectionError();
    void PayloadDownloadFailed(const QString& url);
    // Downloads of these addresses (as the manifests give them) have begun.
    void DownloadsStarted(const QStringList& urls);
    // The download of `url` failed and is tried again in `delayMs`: try
    // `attempt` of `attempts`.
    void DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);
    // One file arrived whole (before its checksum is checked).
    void PayloadDownloaded(const QString& url, qint64 bytes);

public slots:
    void DownloadJobDone(const Core::DownloadManager::Job& job, Core::DownloadManager::NetResponse response);
    void ExistingFileVerificationCompleted(QString url, QString path, bool ok);
    void ChecksumVerifiedSlot(const QString& path, bool ok);
    void DownloadFinished(Core::DownloadManager::NetResponse response);

private:
    // Starts the download of `jobs`; `stopWhenSuppressed` stops the
    // collector before it reports suppressed downloads.
    void StartDownload(bool stopWhenSuppressed);
    // The bytes the signed lists give for the files of `jobs`; 0 when one
    // of them lists no size.
    quint64 ListedBytesToDownload() const;
    // Stop's work in the collector's thread, once `stopped` is set.
    void FinishStop();
    void ResumeHere();

    QThread checksumThread;
    ChecksumWorker* worker = nullptr;
    Core::DownloadManager::IDownloadManager* downloadManager = nullptr;
    QList<PayloadData> payloads;
    QHash<QString, qsizetype> payloadsByDestination;
    QList<Core::DownloadManager::Job> jobs;
    std::unique_ptr<Core::DownloadManager::ReplyJobsDownload> reply;
    QString failedUrl;
    int existingLeft = 0;
    int existingTotal = 0;
    quint64 payloadsLeft = 0;
    QMetaObject::Connection existingCheckConnection;
    std::atomic<bool> stopped{false};
};

} // namespace ZolvaInstaller::InstallClient
