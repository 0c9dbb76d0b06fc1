#pragma once

#include "downloadmanager/redirect_step.h"

#include <QString>
#include <QUrl>

class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// The redirects one request has followed so far, for the requests that
// follow them themselves (RedirectStep): the address it asked for first,
// where the last redirect led and how many there were. A range of a file
// and a single request (GET, POST, a single file) keep one each.
class RedirectTrail {
public:
    // A new request from the address itself.
    void Clear();
    // The step after `transfer`, whose answer redirects: a Follow is counted,
    // and Target() is where the request goes next.
    RedirectStep Next(const QNetworkReply& transfer);
    // What the user reads when the trail ends at `step` (a loop, or a
    // redirect from https to http) after `transfer`.
    QString RefusalText(const RedirectStep& step, const QNetworkReply& transfer) const;
    // The same for the log: what ended the request.
    QString RefusalReason(const RedirectStep& step) const;

    const QUrl& Asked() const { return asked; }
    const QUrl& Target() const { return target; }
    int Count() const { return count; }

private:
    QUrl asked;
    QUrl target;
    int count = 0;
};

} // namespace ZolvaInstaller::Core::DownloadManager
