/*
 * Turns a failed or unusable download into the text the user reads. TransferFailureText tries the
 * causes in order (refused redirect, proxy, HTTP status, expired wait, server not reached, other
 * network error) and the first match decides, so a test moved up or down changes the message.
 * ConnectionFailureText shares the proxy and wait steps but words the rest for a reachability
 * check. The other text functions serve callers who already know the cause. No state is kept here:
 * the proxy is looked up in ProxySettings when a text is made, so it reflects the settings of that
 * moment.
 */
#include "downloadmanager/download_failure_text.h"

#include "core/user_visible_strings_base.h"
#include "downloadmanager/net_response.h"
#include "downloadmanager/proxy_settings.h"
#include "downloadmanager/url_replacer.h"
#include "downloadmanager/url_text.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

// The macro only marks the literal for translation; the lookup happens when Translate gets the
// key. The numbers in a template fix the argument order: here %1 is the host and %2 the status.
constexpr const char* httpStatusText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedHttpStatus|Host[%1]|Status[%2]]");
constexpr const char* noDataText = QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedNoData|Host[%1]|Seconds[%2]]");
constexpr const char* networkErrorText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedNetworkError|Host[%1]|Reason[%2]]");
constexpr const char* unusableAnswerText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedUnusableAnswer|Host[%1]|Reason[%2]]");
constexpr const char* redirectLoopText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedRedirectLoop|Host[%1]|Address[%2]|Last[%3]]");
constexpr const char* insecureRedirectText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedInsecureRedirect|Host[%1]|Address[%2]|Target[%3]]");
constexpr const char* noConnectionText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedNoConnection|Host[%1]|Reason[%2]]");
constexpr const char* noAnswerText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedNoAnswer|Host[%1]|Seconds[%2]]");
constexpr const char* tooLongText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedTooLong|Host[%1]|Bytes[%2]]");
constexpr const char* tooSlowText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedTooSlow|Host[%1]|Bytes[%2]|Seconds[%3]]");
constexpr const char* deadlineText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedDeadline|Host[%1]|Seconds[%2]]");
constexpr const char* httpStatusThroughProxyText = QT_TRANSLATE_NOOP(
    "UserVisibleStrings", "[DownloadFailedHttpStatusThroughProxy|Host[%1]|Status[%2]|Proxy[%3]]");
constexpr const char* proxyAsksCredentialsText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedProxyAsksCredentials|Host[%1]|Proxy[%2]]");
constexpr const char* proxyRefusedCredentialsText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedProxyRefusedCredentials|Host[%1]|Proxy[%2]]");
constexpr const char* proxyFailedText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadFailedProxy|Host[%1]|Proxy[%2]|Reason[%3]]");
constexpr const char* otherBytesText = QT_TRANSLATE_NOOP(
    "UserVisibleStrings", "[DownloadedFileOtherBytes|File[%1]|Address[%2]|Arrived[%3]|Listed[%4]]");
constexpr const char* otherBytesUnlistedSizeText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[DownloadedFileOtherBytesNoSize|File[%1]|Address[%2]|Arrived[%3]]");

QString HostOf(const QUrl& url)
{
    return url.port() > 0 ? QString("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

// The reply's own address, which after followed redirects is the last one and not the one first
// asked for.
QString HostOf(const QNetworkReply& transfer)
{
    return HostOf(transfer.url());
}

QString Seconds(int milliseconds)
{
    // Four significant digits: 1500 gives "1.5" and 30000 gives "30". From 10000 seconds on this
    // format would turn to an exponent, which is why long spans go through WholeSeconds.
    return QString::number(double(milliseconds) / 1000.0, 'g', 4);
}

// Hours as well as fractions, without an exponent.
QString WholeSeconds(int milliseconds)
{
    // An int of milliseconds has at most ten digits, so twelve keep it exact: 36000000 gives
    // "36000".
    return QString::number(double(milliseconds) / 1000.0, 'g', 12);
}

// Qt ends a transfer whose wait expired as cancelled.
bool WaitExpired(const QNetworkReply& transfer, int timeoutMs)
{
    // With a timeout of 0 no wait was set, so a cancelled transfer is not read as an expired one.
    // With a timeout, a transfer the program itself aborted carries the same error code, so ask
    // this only about transfers that were not cancelled on purpose.
    return timeoutMs > 0 && (transfer.error() == QNetworkReply::OperationCanceledError ||
                             transfer.error() == QNetworkReply::TimeoutError);
}

QString Filled(const char* key, const QString& first, const QString& second)
{
    // Both values go in with one arg call. Chained calls would search the first value for place
    // markers too, and a "%20" in an address would be taken for one.
    return UserVisibleStringsBase::Translate(key).arg(first, second);
}

// The proxy a request to `url` goes through, as the process's proxy choice
// gives it: host and port, never its credentials.
std::optional<QNetworkProxy> ProxyFor(const QUrl& url)
{
    // The first entry that names a real proxy wins. Entries for a direct connection or for the
    // application default are passed over, so an empty result means there is no proxy to name.
    for (const QNetworkProxy& proxy : ProxySettings::Instance().ProxiesFor(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy ||
            proxy.hostName().isEmpty()) {
            continue;
        }
        return proxy;
    }
    return std::nullopt;
}

QString HostOf(const QNetworkProxy& proxy)
{
    // A proxy's port is unsigned and 0 when not set, unlike the -1 of a QUrl.
    return proxy.port() > 0 ? QString("%1:%2").arg(proxy.hostName()).arg(proxy.port()) : proxy.hostName();
}

// What a transfer that failed at its proxy tells: a proxy that wants a user
// name and password (none given, or not those it takes), or one that cannot
// be used at all (a connection that was never made goes to the proxy, not
// to the server). Empty for any other failure.
QString ProxyFailureText(const QNetworkReply& transfer)
{
    const int error = transfer.error();
    const QUrl asked = transfer.request().url();
    // Qt numbers its proxy errors in one block, so the two ends of the range cover the codes
    // between them, the request for credentials included.
    const bool atProxy = error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
    if (!atProxy && !NeverReachedTheServer(transfer)) {
        return {};
    }
    const std::optional<QNetworkProxy> proxy = ProxyFor(asked);
    // A refused connection or unknown host with no proxy in use is the server's failure: the empty
    // text hands it back to the caller's later tests.
    if (!atProxy && !proxy) {
        return {};
    }
    // Qt can report a proxy error while the settings name no proxy for this address; the text then
    // shows "?" as the proxy.
    const QString proxyHost = proxy ? HostOf(*proxy) : QString("?");
    if (error == QNetworkReply::ProxyAuthenticationRequiredError) {
        // The user name alone decides: a proxy set without one is told as asking for credentials,
        // not as refusing them.
        const bool credentialsGiven = proxy && !proxy->user().isEmpty();
        return Filled(credentialsGiven ? proxyRefusedCredentialsText : proxyAsksCredentialsText, HostOf(asked),
                      proxyHost);
    }
    return UserVisibleStringsBase::Translate(proxyFailedText)
        .arg(HostOf(asked), proxyHost, UrlForLog(transfer.errorString()));
}

} // namespace

// A mismatch with Qt's codes stops the build, so code that compares with these constants agrees
// with the tests below, which use Qt's names.
static_assert(redirectLoopError == QNetworkReply::TooManyRedirectsError);
static_assert(insecureRedirectError == QNetworkReply::InsecureRedirectError);

bool IsRedirectLoop(const QNetworkReply& transfer)
{
    return transfer.error() == QNetworkReply::TooManyRedirectsError;
}

bool IsRedirectRefused(const QNetworkReply& transfer)
{
    return IsRedirectLoop(transfer) || transfer.error() == QNetworkReply::InsecureRedirectError;
}

bool NeverReachedTheServer(const QNetworkReply& transfer)
{
    // A status means that an HTTP answer arrived, whatever error followed it.
    if (transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return false;
    }
    switch (transfer.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    // Expired waits land here as well; WaitExpired tells those.
    default:
        return false;
    }
}

QString BoundsFailureText(const QUrl& url, const TransferBounds& bounds, BoundBroken broken)
{
    switch (broken) {
    case BoundBroken::Length:
        return Filled(tooLongText, HostOf(url), QString::number(bounds.maxBytes));
    case BoundBroken::Pace:
        return UserVisibleStringsBase::Translate(tooSlowText)
            .arg(HostOf(url), QString::number(bounds.minimumBytes), WholeSeconds(bounds.windowMs));
    case BoundBroken::Deadline:
        // The deadline text stands after the switch, so the function returns a text on every path
        // and the switch needs no default.
        break;
    }
    return UserVisibleStringsBase::Translate(deadlineText).arg(HostOf(url), WholeSeconds(bounds.deadlineMs));
}

QString OtherBytesArrivedText(const QString& fileName, const QString& url, qint64 arrived, qint64 listed)
{
    const QString asked = UrlForLog(URLReplacer::instance().GetReplacedUrl(url));
    // Zero or a negative size counts as not listed, and the shorter template leaves it out.
    if (listed > 0) {
        return UserVisibleStringsBase::Translate(otherBytesText)
            .arg(fileName, asked, QString::number(arrived), QString::number(listed));
    }
    return UserVisibleStringsBase::Translate(otherBytesUnlistedSizeText).arg(fileName, asked, QString::number(arrived));
}

QString UnusableAnswerText(const QUrl& url, const QString& why)
{
    return Filled(unusableAnswerText, HostOf(url), UrlForLog(why));
}

QString RedirectLoopText(const QUrl& asked, const QUrl& last)
{
    return UserVisibleStringsBase::Translate(redirectLoopText)
        .arg(HostOf(asked), UrlForLog(asked.toString()), UrlForLog(last.toString()));
}

QString InsecureRedirectText(const QUrl& asked, const QUrl& target)
{
    return UserVisibleStringsBase::Translate(insecureRedirectText)
        .arg(HostOf(asked), UrlForLog(asked.toString()), UrlForLog(target.toString()));
}

QString TransferFailureText(const QNetworkReply& transfer, int timeoutMs)
{
    if (IsRedirectRefused(transfer)) {
        // Its last answer is a redirect too, whose status says nothing of
        // what went wrong; the transfer's address is where it led.
        const QUrl asked = transfer.request().url();
        return IsRedirectLoop(transfer) ? RedirectLoopText(asked, transfer.url())
                                        : InsecureRedirectText(asked, transfer.url());
    }
    // Must come before the status test: a proxy's request for credentials can carry a status of
    // its own (407), which would otherwise be shown as an HTTP status from the server.
    if (const QString atProxy = ProxyFailureText(transfer); !atProxy.isEmpty()) {
        return atProxy;
    }
    const QVariant status = transfer.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Below 300 the answer began well and something else broke it. A 200 whose data then stopped
    // goes on to the wait test and is told as missing data, not as "200".
    if (status.isValid() && status.toInt() >= 300) {
        const QString phrase = transfer.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // The phrase can be missing, as HTTP/2 sends none: the text shows "404 Not Found" or just
        // "404".
        const QString shown = phrase.isEmpty() ? status.toString() : QString("%1 %2").arg(status.toString(), phrase);
        // Through a proxy the answer may be the proxy's own (a refused login,
        // a server it cannot reach): the user reads that it came that way.
        if (const std::optional<QNetworkProxy> proxy = ProxyFor(transfer.url())) {
            return UserVisibleStringsBase::Translate(httpStatusThroughProxyText)
                .arg(HostOf(transfer), shown, HostOf(*proxy));
        }
        return Filled(httpStatusText, HostOf(transfer), shown);
    }
    if (WaitExpired(transfer, timeoutMs)) {
        return Filled(noDataText, HostOf(transfer), Seconds(timeoutMs));
    }
    // Reached only when no proxy is set for the address asked for; with one, ProxyFailureText has
    // already answered.
    if (NeverReachedTheServer(transfer)) {
        return Filled(noConnectionText, HostOf(transfer), UrlForLog(transfer.errorString()));
    }
    return Filled(networkErrorText, HostOf(transfer), UrlForLog(transfer.errorString()));
}

QString ConnectionFailureText(const QNetworkReply& check, int timeoutMs)
{
    if (const QString atProxy = ProxyFailureText(check); !atProxy.isEmpty()) {
        return atProxy;
    }
    if (WaitExpired(check, timeoutMs)) {
        return Filled(noAnswerText, HostOf(check), Seconds(timeoutMs));
    }
    // Unlike TransferFailureText, the check tells whatever error is left as a missing connection,
    // an HTTP error status included.
    return Filled(noConnectionText, HostOf(check), UrlForLog(check.errorString()));
}

} // namespace ZolvaInstaller::Core::DownloadManager
