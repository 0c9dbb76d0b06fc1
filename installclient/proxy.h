#pragma once

#include "installclient/enumerations.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {
class IDownloadManager;
}

namespace ZolvaInstaller::InstallClient {

// The user's proxy choice for one run, carried to the installer's own HTTP
// client and to the back-end runs that download. The facade owns the one
// object; everyone else borrows it. Changed on the main thread before a run
// starts; not locked.
class Proxy : public QObject {
    Q_OBJECT

public:
    explicit Proxy(Core::DownloadManager::IDownloadManager* downloadManager);

    // Makes `host` (with or without "http://" or "https://", in any letter
    // case) the proxy of the download manager and of every back-end child
    // started afterwards, and emits ProxyChanged. Credentials are used only
    // when both are given.
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password);

    ProxyConfiguration GetConfiguration() const { return configuration; }
    // For the user interface, which switches the download manager itself
    // when it chooses the system proxy or none.
    void SetConfiguration(ProxyConfiguration value) { configuration = value; }
    // The download manager the proxy configures, for the same purpose; may
    // be null.
    Core::DownloadManager::IDownloadManager* GetDownloadManager() const { return downloadManager; }
    // The host exactly as given to SetProxy, scheme included.
    QString GetHost() const { return host; }
    quint16 GetPort() const { return port; }
    // Empty before SetProxy; then the environment of this process at that
    // moment with "http_proxy" and "https_proxy" set to the proxy's URL.
    const QProcessEnvironment& GetEnvironment() const { return environment; }

    // The value of both proxy variables for a proxy: the scheme in lower
    // case ("http://" when the host has none), user and password
    // percent-encoded, the host, and ":port" unless the port is 0.
    static QString ProxyUrl(const QString& host, quint16 port, const QString& user, const QString& password);

signals:
    void ProxyChanged();

private:
    ProxyConfiguration configuration = ProxyConfiguration::SystemProxy;
    Core::DownloadManager::IDownloadManager* downloadManager;
    QString host;
    quint16 port = 0;
    QProcessEnvironment environment;
};

} // namespace ZolvaInstaller::InstallClient
