#include "downloadmanager/reply_request.h"

#include "core/log/log.h"
#include "downloadmanager/url_text.h"

#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

void ReplyRequest::HTTPRequestFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        Log::LogError("Download manager: null sender pointer");
        return;
    }
    NetResponse response;
    const int error = reply->error();
    if (error != QNetworkReply::NoError) {
        response.code = TransferErrorCode(error);
        response.body = reply->readAll();
        Log::LogInfo("HTTP error string : [{0}] http code [{1}] qt code [{2}]", UrlForLog(reply->errorString()),
                     reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(), error);
    } else {
        response.body = reply->readAll();
    }
    Log::LogInfo("DM response code: [{0}]", error);
    emit finished(response);
    reply->deleteLater();
}

} // namespace ZolvaInstaller::Core::DownloadManager
