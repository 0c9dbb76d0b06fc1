/*
 * Runs one request to its end and hands the whole answer over in memory. Send starts the chain and
 * Listen attaches the finish handler to its reply. A followed redirect passes the next reply to
 * Listen again, so the handler runs once per hop and emits the result only for the last one. The
 * chain and the completion line are kept between hops.
 */
#include "downloadmanager/reply_request.h"

#include "core/log/log.h"
#include "downloadmanager/net_response.h"
#include "downloadmanager/url_text.h"

#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

void ReplyRequest::Send(RedirectedRequest request, const QString& completed)
{
    chain.emplace(std::move(request));
    completedLine = completed;
    QNetworkReply* reply = chain->Send();
    if (!reply) {
        // Without a reply nothing would ever call HTTPRequestFinished, so the cancelled result is
        // reported from here.
        emit finishedInternalQueued(NetResponse{RC_CANCELED, {}});
        return;
    }
    Listen(reply);
}

void ReplyRequest::Listen(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::finished, this, &ReplyRequest::HTTPRequestFinished, Qt::QueuedConnection);
}

void ReplyRequest::HTTPRequestFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    // The reply stays alive until control is back in the event loop, so Follow and the reads below
    // can still use it.
    reply->deleteLater();
    NetResponse response;
    const int error = reply->error();
    if (error == QNetworkReply::NoError && chain && RedirectStep::Redirects(*reply)) {
        RedirectStep step;
        if (QNetworkReply* next = chain->Follow(*reply, step)) {
            Log::LogInfo(QString("DownloadManager: '%1' is redirected to '%2'.")
                             .arg(UrlForLog(reply->url().toString()), UrlForLog(step.target.toString())));
            Listen(next);
            return;
        }
        // Follow can approve a step and still return no reply; the kind tells that cancel from a
        // redirect that was refused.
        if (step.kind == RedirectStep::Kind::Follow) {
            // The access manager went with the download manager.
            response.code = RC_CANCELED;
        } else {
            response.code = RC_REDIRECT_ERROR;
            response.body = reply->readAll();
            Log::LogInfo("Download manager: the request is not followed further: {0}",
                         UrlForLog(chain->Trail().RefusalText(step, *reply)));
        }
    } else if (error != QNetworkReply::NoError) {
        response.code = TransferErrorCode(error);
        response.body = reply->readAll();
        Log::LogInfo("HTTP error string : [{0}] http code [{1}] qt code [{2}]", UrlForLog(reply->errorString()),
                     reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(), error);
    } else {
        response.body = reply->readAll();
    }
    if (!completedLine.isEmpty()) {
        Log::LogInfo(completedLine);
    }
    Log::LogInfo("DM response code: [{0}]", error);
    emit finished(response);
}

} // namespace ZolvaInstaller::Core::DownloadManager
