/*
 * Keeps the history of one request's redirects and words the message when they end in a refusal.
 * Clear must come before a new request, because the first address is recorded only while the count
 * is 0.
 */
#include "downloadmanager/redirect_trail.h"

#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/url_text.h"

#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

void RedirectTrail::Clear()
{
    asked.clear();
    target.clear();
    count = 0;
}

RedirectStep RedirectTrail::Next(const QNetworkReply& transfer)
{
    // Still 0 before the first redirect, so later transfers do not overwrite the original address.
    if (count == 0) {
        asked = transfer.url();
    }
    const RedirectStep step = RedirectStep::Of(transfer, count);
    // A refused step changes neither count nor target, so RefusalReason reports the redirects
    // really followed.
    if (step.kind == RedirectStep::Kind::Follow) {
        ++count;
        target = step.target;
    }
    return step;
}

QString RedirectTrail::RefusalText(const RedirectStep& step, const QNetworkReply& transfer) const
{
    return step.kind == RedirectStep::Kind::Insecure ? InsecureRedirectText(asked, step.target)
                                                     : RedirectLoopText(asked, transfer.url());
}

QString RedirectTrail::RefusalReason(const RedirectStep& step) const
{
    return step.kind == RedirectStep::Kind::Insecure
               ? QString("a redirect from https to '%1' is not followed").arg(UrlForLog(step.target.toString()))
               : QString("still redirected after %1 redirects").arg(count);
}

} // namespace ZolvaInstaller::Core::DownloadManager
