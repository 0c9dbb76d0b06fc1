/*
 * Filters and reorders the names of the supported ciphers and makes the result, with TLS 1.2 as
 * the lowest version, the default configuration. Install does this once, under a mutex. The flag
 * is set last, so IsInstalled, which takes no lock, turns true only after the default has been
 * replaced.
 */
#include "downloadmanager/tls_policy.h"

#include <QMutex>
#include <QSslCipher>
#include <QSslConfiguration>

#include <atomic>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

std::atomic<bool> sslConfigurationDone{false};
QMutex setupMutex;

bool Kept(const QString& name)
{
    const QString upper = name.toUpper();
    // Only the end of the name counts: "ECDHE-RSA-AES128-SHA" goes, while a name ending in
    // "SHA256" or "SHA384" passes this test.
    if (upper.endsWith("MD5") || upper.endsWith("SHA")) {
        return false;
    }
    if (upper.contains("RC4") || upper.contains("3DES") || upper.contains("DES")) {
        return false;
    }
    // Finite-field Diffie-Hellman and static ECDH go; ECDHE stays.
    return !upper.contains("DH") || upper.contains("ECDHE");
}

} // namespace

const QStringList& TlsPolicy::PreferredCiphers()
{
    static const QStringList preferred = {
        "TLS_AES_256_GCM_SHA384",       "TLS_AES_128_GCM_SHA256",        "TLS_AES_128_CCM_SHA256",
        "TLS_CHACHA20_POLY1305_SHA256", "ECDHE-RSA-AES256-GCM-SHA384",   "ECDHE-ECDSA-AES256-GCM-SHA384",
        "ECDHE-RSA-AES128-GCM-SHA256",  "ECDHE-ECDSA-AES128-GCM-SHA256",
    };
    return preferred;
}

QStringList TlsPolicy::FilterCiphers(const QStringList& supported)
{
    QStringList kept;
    for (const QString& name : supported) {
        if (Kept(name)) {
            kept.append(name);
        }
    }
    const QStringList& preferred = PreferredCiphers();
    // Walking backwards and prepending leaves the most preferred name in front. A preferred name
    // absent from `kept` is not added, and one listed twice ends up there once.
    for (auto it = preferred.crbegin(); it != preferred.crend(); ++it) {
        if (kept.removeAll(*it) > 0) {
            kept.prepend(*it);
        }
    }
    return kept;
}

void TlsPolicy::Install()
{
    QMutexLocker lock(&setupMutex);
    if (sslConfigurationDone) {
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    QStringList names;
    for (const QSslCipher& cipher : QSslConfiguration::supportedCiphers()) {
        names.append(cipher.name());
    }
    configuration.setCiphers(FilterCiphers(names).join(':'));
    QSslConfiguration::setDefaultConfiguration(configuration);
    sslConfigurationDone = true;
}

bool TlsPolicy::IsInstalled()
{
    return sslConfigurationDone;
}

} // namespace ZolvaInstaller::Core::DownloadManager
