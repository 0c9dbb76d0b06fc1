#pragma once

#include "downloadmanager/i_reply_request.h"

namespace ZolvaInstaller::Core::DownloadManager {

// The handle of a GET or POST: `finished` carries the code and the answer's
// body (also the server's error page).
class ReplyRequest : public IReplyRequest {
    Q_OBJECT

public slots:
    void HTTPRequestFinished();
};

} // namespace ZolvaInstaller::Core::DownloadManager
