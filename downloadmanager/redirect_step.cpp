/*
 * Classifies a finished transfer as a redirect to follow, one to refuse, or no redirect at all.
 * Redirects and Of both rely on LocationOf, so they agree on what counts as a usable target. No
 * state is kept here: the caller passes in the number of redirects already followed.
 */
#include "downloadmanager/redirect_step.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QVariant>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address the answer's Location names, resolved against the transfer's
// own; empty when there is none.
QUrl LocationOf(const QNetworkReply& transfer)
{
    const QByteArray location = transfer.rawHeader("Location");
    if (location.isEmpty()) {
        return {};
    }
    const QUrl named = QUrl::fromEncoded(location, QUrl::TolerantMode);
    if (!named.isValid()) {
        return {};
    }
    const QUrl target = transfer.url().resolved(named);
    const QString scheme = target.scheme().toLower();
    const bool web = scheme == "http" || scheme == "https";
    // Another scheme or a missing host gives an empty address, which Redirects treats as no
    // redirect.
    return web && target.isValid() && !target.host().isEmpty() ? target : QUrl();
}

} // namespace

bool RedirectStep::Redirects(const QNetworkReply& transfer)
{
    const QVariant status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status attribute is not set when no HTTP answer came, for example after a failed
    // connection.
    return status.isValid() && IsRedirectStatus(status.toInt()) && LocationOf(transfer).isValid();
}

void RedirectStep::FollowedByUs(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

RedirectStep RedirectStep::Of(const QNetworkReply& transfer, int followed)
{
    RedirectStep step;
    if (!Redirects(transfer)) {
        return step;
    }
    step.target = LocationOf(transfer);
    const bool lessSafe = transfer.url().scheme().compare("https", Qt::CaseInsensitive) == 0 &&
                          step.target.scheme().compare("http", Qt::CaseInsensitive) == 0;
    // Tested before the count, so a step down to http is reported as Insecure even at the limit.
    // With 49 redirects followed the next is still allowed; with 50 it is a Loop.
    if (lessSafe) {
        step.kind = Kind::Insecure;
    } else if (followed >= maxRedirects) {
        step.kind = Kind::Loop;
    } else {
        step.kind = Kind::Follow;
    }
    return step;
}

} // namespace ZolvaInstaller::Core::DownloadManager
