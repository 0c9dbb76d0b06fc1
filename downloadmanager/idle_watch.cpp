/*
 * Moves a request's time-out out of the network layer: the limit travels as an attribute of the
 * request sent, and a timer owned by the reply aborts it after that long without a sign.
 */
#include "downloadmanager/idle_watch.h"

#include "downloadmanager/running_timer.h"

#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

constexpr auto idleLimitAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

int NotedLimit(const QNetworkRequest& request)
{
    return request.attribute(idleLimitAttribute, 0).toInt();
}

} // namespace

QNetworkRequest TakeOverTransferTimeout(const QNetworkRequest& request)
{
    const int limit = request.transferTimeout();
    if (limit <= 0) {
        return request;
    }
    QNetworkRequest sent(request);
    // A limit of 30000 leaves here as time-out 0 and attribute 30000, so only the timer of
    // WatchIdle counts it.
    sent.setTransferTimeout(0);
    sent.setAttribute(idleLimitAttribute, limit);
    return sent;
}

void WatchIdle(QNetworkReply& reply, const QNetworkRequest& request)
{
    const int limit = NotedLimit(request);
    // A reply that has already finished may not emit `finished` again, so nothing would stop the
    // timer.
    if (limit <= 0 || reply.isFinished()) {
        return;
    }
    // Lives and goes with the reply, in its thread.
    auto* idle = new RunningTimer(&reply);
    QObject::connect(idle, &RunningTimer::timeout, &reply, [&reply] {
        if (reply.isRunning()) {
            reply.abort();
        }
    });
    const auto heard = [idle] { idle->Touch(); };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, idle, heard);
    QObject::connect(&reply, &QNetworkReply::readyRead, idle, heard);
    QObject::connect(&reply, &QNetworkReply::downloadProgress, idle, heard);
    QObject::connect(&reply, &QNetworkReply::uploadProgress, idle, heard);
    QObject::connect(&reply, &QNetworkReply::redirected, idle, heard);
    QObject::connect(&reply, &QNetworkReply::finished, idle, &RunningTimer::Stop);
    idle->Start(limit);
}

int IdleLimitOf(const QNetworkReply& transfer)
{
    const int noted = NotedLimit(transfer.request());
    // A request that was never taken over carries no note, so its own time-out answers.
    return noted > 0 ? noted : transfer.request().transferTimeout();
}

} // namespace ZolvaInstaller::Core::DownloadManager
