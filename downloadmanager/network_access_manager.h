#pragma once

#include <QNetworkAccessManager>

namespace ZolvaInstaller::Core::DownloadManager {

// The network access object of all download code. While network access is
// suppressed (ZOLVA_SUPPRESS_INTERNET_CONNECTION, read once when the object
// is made) it sends nothing and answers every request with a canned failure:
// HTTP 403 "Suppressed", error ConnectionRefusedError, a short HTML page.
// Otherwise requests go out through the process-wide proxy setting, and a
// request's transfer time-out counts only the time the process runs
// (TakeOverTransferTimeout).
class NetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit NetworkAccessManager(QObject* parent = nullptr);

    bool IsSuppressed() const { return suppressed; }

protected:
    QNetworkReply* createRequest(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    bool suppressed = false;
};

// The body of the canned answer.
extern const char* const suppressedReplyBody;

} // namespace ZolvaInstaller::Core::DownloadManager
