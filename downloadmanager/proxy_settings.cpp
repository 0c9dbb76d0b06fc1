/*
 * Holds one proxy choice for the process behind a mutex and answers each request's proxy query
 * from it. The setters replace mode, proxy and bypass list together, so a reader under the lock
 * sees one consistent choice. ProxyFactory sits in front of ProxiesFor and caches only the
 * system's answers, so a switch to a fixed proxy or to none takes effect at the next query.
 */
#include "downloadmanager/proxy_settings.h"

#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

struct State {
    QMutex mutex;
    ProxySettings::Mode mode = ProxySettings::Mode::System;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QStringList bypass;
};

// Built on first use, which C++ makes thread-safe, so no start-up order matters.
State& Shared()
{
    static State state;
    return state;
}

// The entry without a port after it ("host:port", "[v6]:port", "a.b.c.d:port").
QString WithoutPort(QString entry)
{
    // "[::1]:8080" gives "::1"; without a closing bracket the entry stays as it is.
    if (entry.startsWith('[')) {
        const qsizetype close = entry.indexOf(']');
        return close > 0 ? entry.mid(1, close - 1) : entry;
    }
    // Exactly one colon marks a port: "host:8080" gives "host", while a bare "::1" has more than
    // one and stays whole.
    if (entry.count(':') == 1) {
        entry.truncate(entry.indexOf(':'));
    }
    return entry;
}

} // namespace

ProxySettings& ProxySettings::Instance()
{
    static ProxySettings settings;
    return settings;
}

void ProxySettings::UseSystem()
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    state.mode = Mode::System;
    state.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    state.bypass.clear();
}

void ProxySettings::UseNone()
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    state.mode = Mode::None;
    state.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    state.bypass.clear();
}

void ProxySettings::UseProxy(const QNetworkProxy& proxy, const QStringList& bypass)
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    state.mode = Mode::Proxy;
    state.proxy = proxy;
    state.bypass = bypass;
}

ProxySettings::Mode ProxySettings::GetMode() const
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    return state.mode;
}

QNetworkProxy ProxySettings::GetProxy() const
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    return state.proxy;
}

QStringList ProxySettings::GetBypass() const
{
    State& state = Shared();
    QMutexLocker lock(&state.mutex);
    return state.bypass;
}

QList<QNetworkProxy> ProxySettings::ProxiesFor(const QNetworkProxyQuery& query) const
{
    State& state = Shared();
    Mode mode;
    QNetworkProxy proxy;
    QStringList bypass;
    {
        // The lock covers only the copying, so a slow system lookup below does not block the
        // setters and getters.
        QMutexLocker lock(&state.mutex);
        mode = state.mode;
        proxy = state.proxy;
        bypass = state.bypass;
    }
    switch (mode) {
    case Mode::System:
        return QNetworkProxyFactory::systemProxyForQuery(query);
    case Mode::None:
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    case Mode::Proxy:
        break;
    }
    if (Bypasses(query.peerHostName(), bypass)) {
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    return {proxy};
}

QStringList ProxySettings::ParseNoProxy(const QString& value)
{
    static const QRegularExpression separators("[,\\s]+");
    QStringList entries;
    // A run of commas and blanks is one separator: "a.com, B.com" gives "a.com" and "b.com".
    for (const QString& entry : value.split(separators, Qt::SkipEmptyParts)) {
        entries.append(entry.toLower());
    }
    return entries;
}

bool ProxySettings::Bypasses(const QString& host, const QStringList& entries)
{
    QString name = host.toLower();
    // A bracketed IPv6 host is bared here, since the entries lose their brackets in WithoutPort
    // too.
    if (name.startsWith('[') && name.endsWith(']')) {
        name = name.mid(1, name.size() - 2);
    }
    // An unknown host matches nothing, not even "*".
    if (name.isEmpty()) {
        return false;
    }
    // Null when the host is a name. An address is compared only with addresses and subnets, a name
    // only with names.
    const QHostAddress address(name);
    for (const QString& raw : entries) {
        if (raw == "*") {
            return true;
        }
        if (!address.isNull()) {
            const auto subnet = QHostAddress::parseSubnet(raw);
            if (raw.contains('/') && subnet.first.protocol() != QAbstractSocket::UnknownNetworkLayerProtocol) {
                if (address.isInSubnet(subnet)) {
                    return true;
                }
                continue;
            }
            // Mapped forms of an address count; 127.0.0.1 and ::1 stay apart.
            if (QHostAddress(WithoutPort(raw))
                    .isEqual(address, QHostAddress::ConvertV4MappedToIPv4 | QHostAddress::ConvertV4CompatToIPv4)) {
                return true;
            }
            continue;
        }
        QString entry = WithoutPort(raw);
        while (entry.startsWith('.')) {
            entry.remove(0, 1);
        }
        // The added dot keeps the match on label borders: "example.com" covers "a.example.com" but
        // not "myexample.com".
        if (!entry.isEmpty() && (name == entry || name.endsWith('.' + entry))) {
            return true;
        }
    }
    return false;
}

QList<QNetworkProxy> ProxyFactory::queryProxy(const QNetworkProxyQuery& query)
{
    if (ProxySettings::Instance().GetMode() != ProxySettings::Mode::System) {
        return ProxySettings::Instance().ProxiesFor(query);
    }
    // Asking the system costs a round trip to its proxy library for every
    // request; one answer per scheme, host and port serves the life of this
    // access object (one batch, or the manager's single requests).
    const QUrl url = query.url();
    // The query type is part of the key, so different kinds of query for one address do not share
    // an answer.
    const QString key = url.scheme() + "://" + url.host() + ":" + QString::number(url.port()) + "/" +
                        QString::number(int(query.queryType()));
    QMutexLocker lock(&cacheMutex);
    const auto cached = systemAnswers.constFind(key);
    if (cached != systemAnswers.cend()) {
        return *cached;
    }
    // Unlocked during the lookup so that other queries can use the cache. Two threads may then ask
    // for the same key, and the later insert replaces the earlier one.
    lock.unlock();
    const QList<QNetworkProxy> answer = ProxySettings::Instance().ProxiesFor(query);
    lock.relock();
    // If the mode has changed by now, the answer may be that of the other mode and is not kept as
    // the system's.
    if (ProxySettings::Instance().GetMode() == ProxySettings::Mode::System) {
        systemAnswers.insert(key, answer);
    }
    return answer;
}

} // namespace ZolvaInstaller::Core::DownloadManager
