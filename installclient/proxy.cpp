/*
 * Applies one proxy choice in two forms: the download manager receives host, port and credentials
 * as given, while child processes get them folded into one URL, inside a copy of this process's
 * environment.
 */
#include "installclient/proxy.h"

#include "downloadmanager/i_download_manager.h"

#include <QUrl>

namespace ZolvaInstaller::InstallClient {

namespace {

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

QString Encoded(const QString& text)
{
    // Encoding turns ":" and "@" in a user name or password into escapes, so they cannot be read
    // as the URL's own separators.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

Proxy::Proxy(Core::DownloadManager::IDownloadManager* downloadManager) : downloadManager(downloadManager) {}

QString Proxy::ProxyUrl(const QString& host, quint16 port, const QString& user, const QString& password)
{
    QString scheme = kHttp;
    QString rest = host;
    if (host.startsWith(kHttp, Qt::CaseInsensitive)) {
        rest = host.mid(kHttp.size());
    } else if (host.startsWith(kHttps, Qt::CaseInsensitive)) {
        scheme = kHttps;
        rest = host.mid(kHttps.size());
    }
    const QString portPart = port != 0 ? QString(":%1").arg(port) : QString();
    const QString credentials =
        !user.isEmpty() && !password.isEmpty() ? QString("%1:%2@").arg(Encoded(user), Encoded(password)) : QString();
    return scheme + credentials + rest + portPart;
}

void Proxy::SetProxy(const QString& newHost, quint16 newPort, const QString& user, const QString& password)
{
    if (downloadManager) {
        downloadManager->SetProxy(newHost, newPort, user, password);
    }
    host = newHost;
    port = newPort;
    environment = QProcessEnvironment::systemEnvironment();
    const QString url = ProxyUrl(newHost, newPort, user, password);
    environment.insert("http_proxy", url);
    environment.insert("https_proxy", url);
    configuration = ProxyConfiguration::CustomProxy;
    // Emitted last, so that a slot reading the getters finds the new host, port and environment.
    emit ProxyChanged();
}

} // namespace ZolvaInstaller::InstallClient
