#pragma once

#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/redirected_request.h"

#include <QString>

#include <optional>

namespace ZolvaInstaller::Core::DownloadManager {

// The handle of a GET or POST: `finished` carries the code and the answer's
// body (also the server's error page). Its redirects are followed with
// requests of its own (RedirectedRequest); a loop, or a redirect from https
// to http, ends it with RC_REDIRECT_ERROR and the last answer's body.
class ReplyRequest : public IReplyRequest {
    Q_OBJECT

public:
    // Sends `request`; once it has an answer that does not redirect, the
    // info line `completed` is written (none when it is empty) and
    // `finished` is emitted.
    void Send(RedirectedRequest request, const QString& completed = {});

public slots:
    void HTTPRequestFinished();

private:
    void Listen(QNetworkReply* reply);

    std::optional<RedirectedRequest> chain;
    QString completedLine;
};

} // namespace ZolvaInstaller::Core::DownloadManager
