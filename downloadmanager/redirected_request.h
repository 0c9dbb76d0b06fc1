#pragma once

#include "downloadmanager/redirect_trail.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// A GET or POST that follows its redirects with requests of its own, each
// address asked for once (the network layer's own following sends a request
// again now and then; RedirectStep). A 301, 302 or 303 makes a POST a GET
// without its body, as browsers and the network layer do; a 307 or 308
// sends the same request, body and all, to the new address. Every request
// carries the first one's headers and transfer time-out.
class RedirectedRequest {
public:
    RedirectedRequest(QNetworkAccessManager& manager, const QNetworkRequest& request,
                      QNetworkAccessManager::Operation operation, QByteArray body = {});

    // Sends the first request; null when the access manager is gone.
    QNetworkReply* Send();
    // After `transfer` ended with an answer that redirects: `step` tells
    // where it leads, and for a Follow the next request is sent and
    // returned (null for any other step, or when the access manager is
    // gone).
    QNetworkReply* Follow(const QNetworkReply& transfer, RedirectStep& step);

    const RedirectTrail& Trail() const { return trail; }
    QNetworkAccessManager::Operation Operation() const { return operation; }

private:
    QNetworkReply* SendTo(const QUrl& target);

    QPointer<QNetworkAccessManager> manager;
    QNetworkRequest request;
    QNetworkAccessManager::Operation operation;
    QByteArray body;
    RedirectTrail trail;
};

} // namespace ZolvaInstaller::Core::DownloadManager
