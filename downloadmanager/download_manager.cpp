/*
 * Starts HTTP requests and downloads and gives the caller a handle that reports the result. Single
 * requests and files go through one access manager, while a batch gets a DownloadController in a
 * thread of its own, tied to its handle by signals. GetFile and GetFiles wait for the asynchronous
 * calls in a local event loop. Two pieces of state cross threads: the abandoned flag, which stops
 * running and later file transfers, and runningDownloads, which keeps a batch's target paths under
 * a mutex until its thread ends. The proxy choice holds for the whole process.
 */
#include "downloadmanager/download_manager.h"

#include "core/commandline/credential_mask.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "core/utils/payload_integrity.h"
#include "downloadmanager/download_controller.h"
#include "downloadmanager/proxy_settings.h"
#include "downloadmanager/redirected_request.h"
#include "downloadmanager/reply_jobs_download.h"
#include "downloadmanager/reply_request.h"
#include "downloadmanager/reply_request_file.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <unistd.h>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

QNetworkRequest RequestFor(const QString& url)
{
    // The replacement is looked up as the request is built, so a later SetReplaceUrl does not
    // touch requests already made. Tolerant mode lets Qt mend small slips in an address, such as a
    // space.
    QNetworkRequest request(QUrl(URLReplacer::instance().GetReplacedUrl(url), QUrl::TolerantMode));
    // Counts time without data, not the whole transfer: a slow answer that keeps sending is not
    // cut off by it.
    request.setTransferTimeout(DownloadManager::requestTimeoutMs);
    return request;
}

// The first of the proxy variables that is set and not empty.
QByteArray EnvironmentProxy()
{
    // The order is the precedence. With https_proxy and http_proxy both set, the first serves both
    // kinds of address, as only one proxy is configured.
    for (const char* name : {"https_proxy", "http_proxy", "all_proxy"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

QString EnvironmentNoProxy()
{
    // The first value that is not empty is taken whole; the two lists are not merged.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// "The folder '<folder>' cannot be written: <reason>." for the nearest
// existing folder of `path` when this user may not write in it or enter
// it; empty otherwise.
QString UnwritableFolderText(const QString& path)
{
    if (path.isEmpty()) {
        return {};
    }
    const QString folder = IO::GetExistingDir(QFileInfo(path).absolutePath());
    // Creating a file in a folder takes both write and search permission. A failed access call
    // leaves its reason in errno, which the text below reads, so put no call that may change errno
    // between them.
    if (folder.isEmpty() || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0) {
        return {};
    }
    return QString("The folder '%1' cannot be written: %2.")
        .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString RemoveScheme(const QString& host)
{
    for (const char* scheme : {"http://", "https://"}) {
        if (host.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return host.mid(qsizetype(qstrlen(scheme)));
        }
    }
    return host;
}

DownloadManager::DownloadManager() : retryDelay(CheckInternetConnectionTimeout)
{
    // Result types must be known to Qt before a queued signal can carry them between threads.
    RegisterDownloadMetaTypes();
    SetUseSystemProxy(true);
}

DownloadManager::~DownloadManager()
{
    // Asks the batches to shut down before the waits below; without it, wait would block until
    // each download ended by itself.
    emit releaseDownloads();
    for (const QPointer<QThread>& thread : downloadThreads) {
        // A thread that already deleted itself has left a null pointer. For the others the queued
        // deletion cannot run while this thread is blocked here, so they are deleted by hand.
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

bool DownloadManager::CheckInternetConnection(const QString& url, int timeoutMs)
{
    // A controller without jobs, used in the calling thread for this one check and gone on return.
    DownloadController controller({}, 2);
    return controller.CheckInternetConnection(url, timeoutMs);
}

IReplyRequest* DownloadManager::PostRequest(const QString& url, const QByteArray& body,
                                            const QMap<QByteArray, QByteArray>& headers)
{
    // Has no parent and is not deleted here: the caller disposes of it, as GetFile does with
    // deleteLater.
    auto* handle = new ReplyRequest;
    QNetworkRequest request = RequestFor(url);
    // The log lines get the address in the form UrlForLog gives, and neither headers nor body.
    const QString target = UrlForLog(request.url().toString());
    Log::LogInfo(QString("DownloadManager: Begin post request to '%1'.").arg(target));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        request.setRawHeader(it.key(), it.value());
    }
    handle->Send(RedirectedRequest(networkAccessManager, request, QNetworkAccessManager::PostOperation, body),
                 QString("DownloadManager: Completed post request to '%1'.").arg(target));
    return handle;
}

IReplyRequest* DownloadManager::PostRequest(const QString& url, const QString& body,
                                            const QMap<QByteArray, QByteArray>& headers)
{
    // Converts the body to UTF-8 and leaves the rest to the overload for bytes.
    IDownloadManager* self = this;
    return self->PostRequest(url, body.toUtf8(), headers);
}

IReplyRequest* DownloadManager::GetRequest(const QString& url, const QMap<QString, QString>& headers)
{
    auto* handle = new ReplyRequest;
    QNetworkRequest request = RequestFor(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    handle->Send(RedirectedRequest(networkAccessManager, request, QNetworkAccessManager::GetOperation));
    return handle;
}

ReplyRequestFile* DownloadManager::GetFileAsync(const Job& job, bool overwrite)
{
    auto* handle = new ReplyRequestFile;
    // A refused request still gets a handle and a result. The caller can connect only after this
    // returns, so the result goes out through finishedInternalQueued instead of a direct finished.
    if (abandoned.load()) {
        Log::LogInfo(QString("<GetFileAsync>: '%1' is not requested: the transfers are abandoned.")
                         .arg(UrlForLog(URLReplacer::instance().GetReplacedUrl(job.url))));
        emit handle->finishedInternalQueued(NetResponse{RC_CANCELED, {}});
        return handle;
    }
    // The order matters: Open is reached only with a path that is free or may be overwritten, so
    // an existing file is left untouched when overwrite is false.
    if (job.path.isEmpty() || (QFileInfo::exists(job.path) && !overwrite) || !handle->Open(job.path)) {
        Log::LogUserInterfaceError(FileSaveFailedText(QFileInfo(job.path).absoluteFilePath()));
        // The text above guesses; a folder the user may not write in (or
        // enter) is the reason itself.
        if (const QString reason = UnwritableFolderText(job.path); !reason.isEmpty()) {
            Log::LogUserInterfaceError(reason);
        }
        emit handle->finishedInternalQueued(NetResponse{RC_FILE_SYSTEM_ERROR, {}});
        return handle;
    }
    QNetworkRequest request = RequestFor(job.url);
    // The file as stored, so that its length is the answer's Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    Log::LogInfo(QString("<GetFileAsync>: request '%1'.").arg(UrlForLog(request.url().toString())));
    // Set before Send, so the limits are in place when the first bytes come.
    handle->SetBounds(job.bounds);
    handle->Send(RedirectedRequest(networkAccessManager, request, QNetworkAccessManager::GetOperation));
    // Delivered in the handle's thread; a call that came between the check
    // above and this connection is caught by the second check.
    connect(this, &DownloadManager::abandonTransfers, handle, &ReplyRequestFile::Cancel);
    if (abandoned.load()) {
        handle->Cancel();
    }
    return handle;
}

ReplyJobsDownload* DownloadManager::GetFilesAsync(const QList<Job>& jobs)
{
    Log::LogInfo("DownloadManager::GetFilesAsync");
    auto* handle = new ReplyJobsDownload;
    auto* controller = new DownloadController(jobs, quint8(retryAttempts));
    // Plain calls into the controller are in order only until the thread starts; afterwards it is
    // reached through signals and queued calls.
    controller->SetRetryDelay(retryDelay);
    controller->SetProgressInterval(progressInterval);
    controller->SetTransferTimeout(transferTimeoutMs);
    controller->SetConnectionCheckTimeout(connectionCheckTimeoutMs);
    auto* thread = new QThread;
    controller->moveToThread(thread);

    // The signal is emitted in the new thread, where the controller lives by now, so the download
    // starts there and not in the caller's thread.
    connect(thread, &QThread::started, controller, &DownloadController::StartDownload);
    connect(handle, &ReplyJobsDownload::cancelDownload, controller, &DownloadController::ExternalCancel);
    connect(handle, &ReplyJobsDownload::resumeDownload, controller, &DownloadController::ResumeDownload);
    connect(controller, &DownloadController::FileDownloadComplete, handle, &ReplyJobsDownload::onJobComplete);
    connect(controller, &DownloadController::OnProgress, handle, &ReplyJobsDownload::onProgress);
    connect(controller, &DownloadController::Finished, handle, &ReplyJobsDownload::finished);
    connect(controller, &DownloadController::RetryScheduled, handle, &ReplyJobsDownload::onRetryScheduled);
    connect(controller, &DownloadController::Resumed, handle, &ReplyJobsDownload::resumed);
    // Quit is thread-safe and called at once, so the thread ends even while
    // the caller's thread waits for it.
    connect(controller, &DownloadController::DownloadComplete, thread, &QThread::quit, Qt::DirectConnection);
    // The thread has been told to quit by now, but Qt still carries out pending deferred deletions
    // as a thread ends, so the controller is deleted in its own thread.
    connect(controller, &DownloadController::DownloadComplete, controller, &QObject::deleteLater);
    // The thread object belongs to the thread that called this, so its deletion needs that
    // thread's event loop; where the loop no longer runs, the destructor takes over.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A batch whose handle or manager goes away ends.
    connect(handle, &QObject::destroyed, controller, &DownloadController::Shutdown);
    connect(this, &DownloadManager::releaseDownloads, controller, &DownloadController::Shutdown);
    connect(this, &DownloadManager::abandonTransfers, controller, &DownloadController::ExternalCancel);

    // Emitted in the batch's own thread once its lanes stopped every file
    // (WaitForMultiFileDownloadsInto).
    quint64 batch = 0;
    {
        QStringList targets;
        for (const Job& job : jobs) {
            // Absolute and cleaned paths, "/a/b/../c" as "/a/c", so that the wait can compare them
            // with a folder in the same form.
            targets << QDir::cleanPath(QFileInfo(job.path).absoluteFilePath());
        }
        const std::lock_guard<std::mutex> hold(runningDownloads->mutex);
        // Counted up under the lock, so batches with the same targets still have entries of their
        // own.
        batch = ++runningDownloads->lastBatch;
        runningDownloads->targets.emplace(batch, targets);
    }
    // Runs in the ending thread itself. A queued call would be stuck while the caller's thread
    // blocks in WaitForMultiFileDownloadsInto, and the entry would stay. The lambda holds a copy
    // of runningDownloads and does not touch the manager.
    connect(
        thread, &QThread::finished, thread,
        [running = runningDownloads, batch] {
            const std::lock_guard<std::mutex> hold(running->mutex);
            running->targets.erase(batch);
            running->ended.notify_all();
        },
        Qt::DirectConnection);

    // Pointers to threads already deleted have turned null; dropping them keeps the list from
    // growing with each batch.
    downloadThreads.removeAll(QPointer<QThread>());
    downloadThreads.append(thread);
    thread->start(QThread::InheritPriority);
    // An abandoned batch is started and then cancelled, so it ends along the usual path. The start
    // signal is emitted before the thread's event loop runs, so this queued call comes after
    // StartDownload.
    if (abandoned.load()) {
        // After its start, in its thread.
        QMetaObject::invokeMethod(controller, &DownloadController::ExternalCancel, Qt::QueuedConnection);
    }
    return handle;
}

NetResponse DownloadManager::GetFiles(const QList<Job>& jobs)
{
    QEventLoop loop;
    IDownloadManager* self = this;
    ReplyJobsDownload* handle = self->GetFilesAsync(jobs);
    NetResponse result;
    connect(handle, &ReplyJobsDownload::finished, handle, [&result](NetResponse response) { result = response; });
    // Connected after the lambda and queued, so the result is stored before the loop ends, and a
    // quit that came before exec would not be lost.
    connect(handle, &ReplyJobsDownload::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Other events of this thread are handled during the wait, so its slots and timers can run
    // before GetFiles returns.
    loop.exec();
    handle->deleteLater();
    return result;
}

NetResponse DownloadManager::GetFile(const Job& job, bool overwrite)
{
    QEventLoop loop;
    IDownloadManager* self = this;
    IReplyRequest* handle = self->GetFileAsync(job, overwrite);
    NetResponse result;
    connect(
        handle, &IReplyRequest::finished, handle, [&result](NetResponse response) { result = response; },
        Qt::DirectConnection);
    // Also ends the wait for a file that could not be opened or was abandoned, since GetFileAsync
    // reports those through the handle too.
    connect(handle, &IReplyRequest::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    handle->deleteLater();
    return result;
}

void DownloadManager::AbandonTransfers()
{
    // The flag goes up before the signal. A GetFileAsync call that connects too late for the
    // signal then finds the flag at its second check; the other way round it could miss both. Only
    // the first call logs, but later calls signal again.
    if (!abandoned.exchange(true)) {
        Log::LogInfo("DownloadManager: the transfers in progress are abandoned, and every later one.");
    }
    emit abandonTransfers();
}

bool DownloadManager::WaitForMultiFileDownloadsInto(const QString& folder, int timeoutMs)
{
    // The same form as the recorded targets, without which the comparison would miss matches.
    const QString below = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const auto writesThere = [&below](const auto& batch) {
        return std::any_of(batch.second.cbegin(), batch.second.cend(), [&below](const QString& target) {
            return Utils::PayloadIntegrityDetail::IsInside(target, below);
        });
    };
    std::unique_lock<std::mutex> hold(runningDownloads->mutex);
    // Returns true at once if no batch writes below the folder, and false if one still does when
    // the time is up. It stops no batch itself, and it blocks the thread without handling events,
    // so batches must be able to end without this thread.
    return runningDownloads->ended.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        return std::none_of(runningDownloads->targets.cbegin(), runningDownloads->targets.cend(), writesThere);
    });
}

void DownloadManager::SetUseSystemProxy(bool use)
{
    Log::LogInfo("DownloadManager use system proxy: [{0}]", use);
    QNetworkProxyFactory::setUseSystemConfiguration(use);
    // The system's choice comes first and the environment may replace it below. With no proxy
    // variable set it stays; with https_proxy set that proxy takes over; with `use` false the call
    // below ends in ResetProxy.
    if (use) {
        ProxySettings::Instance().UseSystem();
    }
    setUseEnviromentProxySettings(use);
}

void DownloadManager::setUseEnviromentProxySettings(bool use)
{
    Log::LogInfo("DownloadManager set use enviroment proxy settings: [{0}]", use);
    IDownloadManager* self = this;
    if (!use) {
        self->ResetProxy();
        return;
    }
    QString value = QString::fromLocal8Bit(EnvironmentProxy());
    // Leaves the current choice alone rather than resetting it.
    if (value.isEmpty()) {
        return;
    }
    // Without a scheme QUrl would read "proxy:3128" as scheme "proxy" and path "3128", and the
    // host would be empty.
    if (!value.contains("://")) {
        value.prepend("http://");
    }
    const QUrl url(value);
    int port = url.port();
    if (port <= 0) {
        port = 8080;
    }
    // A proxy address holds special characters encoded; the login needs them plain, so "p%40ss"
    // becomes "p@ss".
    self->SetProxy(url.host(), quint16(port), url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
    const QStringList bypass = ProxySettings::ParseNoProxy(EnvironmentNoProxy());
    if (!bypass.isEmpty() && ProxySettings::Instance().GetMode() == ProxySettings::Mode::Proxy) {
        Log::LogInfo(QString("DownloadManager: hosts that bypass the proxy: [%1]").arg(bypass.join(',')));
        // SetProxy has just stored the proxy without a bypass list, so the same proxy is stored
        // again with one. This has to follow SetProxy, which would drop the list.
        ProxySettings::Instance().UseProxy(ProxySettings::Instance().GetProxy(), bypass);
    }
}

void DownloadManager::SetProxy(const QString& host, quint16 port, const QString& user, const QString& password)
{
    QNetworkProxy proxy(QNetworkProxy::HttpProxy);
    // QNetworkProxy expects a bare host name, while callers may pass an address with a scheme.
    proxy.setHostName(RemoveScheme(host));
    proxy.setPort(port);
    const QString shown = CommandLine::MaskCredentials(host);
    Log::Instance().Message(Log::info, true, "Proxy configuration is set to [{0}:{1}]", shown, int(port));
    Log::Instance().Message(Log::info, false, "Proxy configuration is set to [{0}:{1}]", shown, int(port));
    // Both parts are needed. With a user name alone the proxy is used without a login, and a
    // refusal is then told as a proxy that asks for credentials.
    if (!user.isEmpty() && !password.isEmpty()) {
        Log::LogInfo("DownloadManager set proxy login/password");
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    // Qt's own proxy and ProxySettings are set together: the failure texts read the latter, and
    // would name the wrong proxy if the two differed.
    QNetworkProxy::setApplicationProxy(proxy);
    ProxySettings::Instance().UseProxy(proxy);
}

void DownloadManager::ResetProxy()
{
    Log::LogInfo("DownloadManager reset proxy settings");
    // An explicit direct connection, recorded in both places as in SetProxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    ProxySettings::Instance().UseNone();
}

void DownloadManager::SetReplaceUrl(const QString& from, const QString& to)
{
    URLReplacer::instance().SetReplacement(from, to);
}

void DownloadManager::SetDownloadRetryAttempts(qint8 attempts)
{
    // A negative count would let a failing batch retry (almost) for ever.
    if (attempts >= 0 && attempts <= qint8(maxRetryAttempts)) {
        retryAttempts = attempts;
    }
}

} // namespace ZolvaInstaller::Core::DownloadManager
