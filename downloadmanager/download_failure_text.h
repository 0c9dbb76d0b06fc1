#pragma once

#include "downloadmanager/transfer_bounds.h"

#include <QString>

class QNetworkReply;
class QUrl;

namespace ZolvaInstaller::Core::DownloadManager {

// What the user reads about a transfer that ended with an error: the
// server (host and port), and the HTTP status, the network error or the wait
// that expired. `timeoutMs` is the longest wait without data (0: none). A
// redirect loop, and a redirect from https to http, are told as such, with
// the address asked for and where its last redirect led; a server that was
// never reached as the connection check tells it. A failure at the proxy
// names the proxy (host and port): one that wants a user name and password,
// one that did not take those given, one that cannot be used; an HTTP
// status that came through a proxy says so.
QString TransferFailureText(const QNetworkReply& transfer, int timeoutMs);

// Whether the transfer ended before it reached the server: the connection
// was refused, the host is not known, the network is down.
bool NeverReachedTheServer(const QNetworkReply& transfer);

// Whether the transfer ended because its redirects never ended: the server
// answered, but never with the file.
bool IsRedirectLoop(const QNetworkReply& transfer);
// Whether it ended because its redirects were not followed to the end: a
// loop, or a redirect from https to http, which is never followed. Either
// way the server answered, and would answer the same again.
bool IsRedirectRefused(const QNetworkReply& transfer);

// The same for a request whose redirects its maker followed: `asked` is the
// address it asked for first; for a loop `last` is where its last redirect
// led, for a redirect from https to http the address it leads to.
QString RedirectLoopText(const QUrl& asked, const QUrl& last);
QString InsecureRedirectText(const QUrl& asked, const QUrl& target);

// The same for the check whether the download server can be reached (a
// proxy that fails it is named as above).
QString ConnectionFailureText(const QNetworkReply& check, int timeoutMs);

// The same for an answer that cannot be used as the file's bytes: `why`
// says what the server sent (an answer that ended early, a range other than
// the one asked for, a length that does not fit).
QString UnusableAnswerText(const QUrl& url, const QString& why);

// The same for a file from `url` cut off by one of its bounds: longer than
// allowed, too slow a pace, or past its deadline.
enum class BoundBroken { Length, Pace, Deadline };
QString BoundsFailureText(const QUrl& url, const TransferBounds& bounds, BoundBroken broken);

// What the user reads about a file that arrived whole but whose bytes are
// not those the package was signed with: the file's name, the address it
// was fetched from (as the request asked for it, replacements applied), how
// many bytes arrived and how many its signed list gives (0: none given).
QString OtherBytesArrivedText(const QString& fileName, const QString& url, qint64 arrived, qint64 listed);

} // namespace ZolvaInstaller::Core::DownloadManager
