#pragma once

#include "downloadmanager/download_fwd.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {

// The installer's only HTTP(S) client. Handles returned by the operations
// have no parent, live in the calling thread and belong to the caller.
// Nothing here throws: every outcome is a NetResponse.
class IDownloadManager : public QObject {
    Q_OBJECT

public:
    ~IDownloadManager() override = default;

    // True when the URL answers within the time; blocks the caller in a
    // local event loop.
    virtual bool CheckInternetConnection(const QString& url, int timeoutMs) = 0;
    // An HTTP POST; the answer arrives through the handle's `finished`.
    virtual IReplyRequest* PostRequest(const QString& url, const QByteArray& body,
                                       const QMap<QByteArray, QByteArray>& headers) = 0;
    // The same with the body sent as UTF-8.
    virtual IReplyRequest* PostRequest(const QString& url, const QString& body,
                                       const QMap<QByteArray, QByteArray>& headers) = 0;
    // An HTTP GET; the answer arrives through the handle's `finished`.
    virtual IReplyRequest* GetRequest(const QString& url, const QMap<QString, QString>& headers) = 0;
    // Streams one URL into one file within the job's bounds; an existing
    // file is replaced only with `overwrite`. The handle takes other limits
    // (ReplyRequestFile::SetBounds) until the caller's thread returns to its
    // event loop.
    virtual ReplyRequestFile* GetFileAsync(const Job& job, bool overwrite) = 0;
    // Starts a multi-file download on a thread of its own; every file keeps
    // to its job's bounds.
    virtual ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) = 0;
    // GetFilesAsync and GetFileAsync, waited for in a local event loop.
    virtual NetResponse GetFiles(const QList<Job>& jobs) = 0;
    virtual NetResponse GetFile(const Job& job, bool overwrite) = 0;
    // The proxy of the whole process: the system configuration (then the
    // environment's https_proxy, http_proxy or all_proxy), one HTTP proxy, or none.
    virtual void SetUseSystemProxy(bool use) = 0;
    virtual void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) = 0;
    virtual void ResetProxy() = 0;
    // Adds or replaces an entry of the process's URL replacement table.
    virtual void SetReplaceUrl(const QString& from, const QString& to) = 0;
    // How often a failed multi-file download is tried again (at most 10).
    virtual void SetDownloadRetryAttempts(qint8 attempts) = 0;
    // Ends the single-file and multi-file downloads in progress, and every
    // one asked for afterwards, with RC_CANCELED: for a run that ends, so
    // that no transfer is waited for. Safe from any thread; each transfer
    // ends in its own thread.
    virtual void AbandonTransfers() = 0;
    // Waits, `timeoutMs` at most, until every multi-file download with a
    // file below `folder` has ended in its lanes (a batch ends once it
    // completed, or once it failed or was cancelled and its handle was
    // deleted): nothing is written there any more. Batches that write
    // elsewhere (an update check's) are not waited for. Whether all of
    // those ended.
    virtual bool WaitForMultiFileDownloadsInto(const QString& folder, int timeoutMs) = 0;
};

} // namespace ZolvaInstaller::Core::DownloadManager
