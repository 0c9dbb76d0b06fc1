#pragma once

#include <QString>

class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// What the user reads about a transfer that ended with an error: the
// server (host and port), and the HTTP status, the network error or the wait
// that expired. `timeoutMs` is the longest wait without data (0: none).
QString TransferFailureText(const QNetworkReply& transfer, int timeoutMs);

// The same for the check whether the download server can be reached.
QString ConnectionFailureText(const QNetworkReply& check, int timeoutMs);

} // namespace ZolvaInstaller::Core::DownloadManager
