#pragma once

#include "downloadmanager/i_reply_request.h"

#include <QFile>
#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

// The handle of a single-file download: the answer is written to the file
// block by block as it arrives; `finished` carries the code (the body stays
// empty). Any HTTP error answer (4xx, 5xx) is a failure, and so is a file
// whose length differs from the answer's Content-Length (the network layer
// can send a request again by itself after a dropped connection, and then
// delivers the start of the file twice).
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
    void AbortTransfer();

    QFile file;
    bool writeError = false;
    bool lengthError = false;
    qint64 written = 0;
    QNetworkReply* reply = nullptr;
};

// The user-visible text when a downloaded file cannot be stored.
QString FileSaveFailedText(const QString& path);

} // namespace ZolvaInstaller::Core::DownloadManager
