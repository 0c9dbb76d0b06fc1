/*
 * Sends a GET or POST and, each time the caller hands back an ended transfer, the request for the
 * next address. The trail decides whether to go on, and SendTo issues each request from the stored
 * template.
 */
#include "downloadmanager/redirected_request.h"

#include <QNetworkReply>
#include <QVariant>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

RedirectedRequest::RedirectedRequest(QNetworkAccessManager& manager, const QNetworkRequest& request,
                                     QNetworkAccessManager::Operation operation, QByteArray body)
    : manager(&manager), request(request), operation(operation), body(std::move(body))
{
    // `this->` is needed: the parameter of the same name hides the member.
    RedirectStep::FollowedByUs(this->request);
}

QNetworkReply* RedirectedRequest::Send()
{
    trail.Clear();
    return SendTo(request.url());
}

QNetworkReply* RedirectedRequest::Follow(const QNetworkReply& transfer, RedirectStep& step)
{
    step = trail.Next(transfer);
    if (step.kind != RedirectStep::Kind::Follow) {
        return nullptr;
    }
    const int status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The change lasts: after a 302 has made it a GET, a later 307 repeats the GET.
    if (operation == QNetworkAccessManager::PostOperation && status != 307 && status != 308) {
        // What the body said goes with the POST.
        operation = QNetworkAccessManager::GetOperation;
        body.clear();
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        request.setRawHeader("Content-Type", QByteArray());
    }
    return SendTo(step.target);
}

QNetworkReply* RedirectedRequest::SendTo(const QUrl& target)
{
    // The QPointer turns null when the access manager is destroyed.
    if (!manager) {
        return nullptr;
    }
    // The copy keeps the first address in `request`, where Send reads it.
    QNetworkRequest next = request;
    next.setUrl(target);
    if (operation == QNetworkAccessManager::PostOperation) {
        return manager->post(next, body);
    }
    return manager->get(next);
}

} // namespace ZolvaInstaller::Core::DownloadManager
