/*
 * Edits the process's own proxy variables in place, one function adding a missing scheme and the
 * other overwriting the value; both walk the same list of names.
 */
#include "stowkeeper/proxy_environment.h"

#include <QByteArray>
#include <QString>

namespace ZolvaInstaller::Stowkeeper {

namespace {

constexpr const char* proxyVariables[] = {"http_proxy", "https_proxy"};

} // namespace

void NormalizeProxyEnvironment()
{
    for (const char* name : proxyVariables) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (value.isEmpty() || value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            continue;
        }
        qputenv(name, QString("http://%1").arg(value).toUtf8());
    }
}

void ClearProxyEnvironment()
{
    for (const char* name : proxyVariables) {
        qputenv(name, QByteArrayLiteral("00000000:00000000@0000000.00:0"));
    }
}

} // namespace ZolvaInstaller::Stowkeeper
