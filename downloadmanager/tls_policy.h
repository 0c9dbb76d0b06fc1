#pragma once

#include <QStringList>

namespace ZolvaInstaller::Core::DownloadManager {

// The process's TLS policy: TLS 1.2 or later, and a cipher list without weak
// ciphers that starts with the preferred ones. It replaces Qt's default TLS
// configuration once; peer verification and certificate authorities stay as
// they are.
class TlsPolicy {
public:
    // The preferred ciphers, most preferred first.
    static const QStringList& PreferredCiphers();

    // The names of `supported` that the policy keeps, preferred ones first
    // (in their own order), the rest in the order given. Filtering ignores
    // letter case; finding the preferred names does not.
    static QStringList FilterCiphers(const QStringList& supported);

    // Installs the policy as the process default the first time it is
    // called; later calls, from any thread, change nothing.
    static void Install();
    static bool IsInstalled();
};

} // namespace ZolvaInstaller::Core::DownloadManager
