#pragma once

#include <QHash>
#include <QMutex>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QStringList>

namespace ZolvaInstaller::Core::DownloadManager {

// The proxy choice of the whole process, which every NetworkAccessManager
// asks for each request (through its own ProxyFactory): the system
// configuration, no proxy, or one HTTP proxy with the hosts that bypass it.
// Unlike Qt's application proxy it also applies to loopback hosts, so that a
// proxy named by the environment governs every request that no_proxy does
// not exclude.
class ProxySettings {
public:
    enum class Mode { System, None, Proxy };

    static ProxySettings& Instance();

    void UseSystem();
    void UseNone();
    // `bypass`: the entries of a no_proxy list (see Bypasses).
    void UseProxy(const QNetworkProxy& proxy, const QStringList& bypass = {});

    Mode GetMode() const;
    QNetworkProxy GetProxy() const;
    QStringList GetBypass() const;

    QList<QNetworkProxy> ProxiesFor(const QNetworkProxyQuery& query) const;

    // The entries of a no_proxy value: separated by commas or blanks, in
    // lower case, empty ones dropped.
    static QStringList ParseNoProxy(const QString& value);
    // Whether `host` bypasses the proxy: "*" bypasses every host; an address
    // bypasses its own address or, as "a.b.c.d/n", its subnet; a name
    // bypasses itself and its sub-domains (a leading dot is ignored). A port
    // after the entry is ignored. Letter case does not matter.
    static bool Bypasses(const QString& host, const QStringList& entries);

    ProxySettings(const ProxySettings&) = delete;
    ProxySettings& operator=(const ProxySettings&) = delete;

private:
    ProxySettings() = default;
};

// Gives a network access object the process's proxy choice. The system's
// answer is kept per scheme, host and port for the factory's life.
class ProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    QMutex cacheMutex;
    QHash<QString, QList<QNetworkProxy>> systemAnswers;
};

} // namespace ZolvaInstaller::Core::DownloadManager
