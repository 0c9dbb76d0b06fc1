#pragma once

#include "downloadmanager/i_reply_request.h"

#include <QFile>
#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

// The handle of a single-file download: the answer is written to the file
// block by block as it arrives; `finished` carries the code (the body stays
// empty). Any HTTP error answer (4xx, 5xx) is a failure.
class ReplyRequestFile : public IReplyRequest {
    Q_OBJECT

public:
    QFile& File() { return file; }
    void SetReply(QNetworkReply* transfer) { reply = transfer; }

public slots:
    void downloadFailed(QNetworkReply::NetworkError error);
    void downloadFileFinished();
    void downloadFileReadyRead();

private:
    QFile file;
    bool writeError = false;
    QNetworkReply* reply = nullptr;
};

// The user-visible text when a downloaded file cannot be stored.
QString FileSaveFailedText(const QString& path);

} // namespace ZolvaInstaller::Core::DownloadManager
