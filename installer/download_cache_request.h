#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

class IInstaller;

// What became of a download cache asked for on the command line.
enum class DownloadCacheRequest {
    // Nothing asked for, or the facade's location already (after cleaning
    // and with native separators, letter case counting).
    Unchanged,
    Changed,
    // The facade keeps its location (packages of this installer lie there).
    Locked,
};

// Moves the facade's download cache to `requested` when that differs from
// the current one; `current` receives the location before the request, as
// a native path.
DownloadCacheRequest RequestDownloadCache(IInstaller& installer, const QString& requested, QString& current);

} // namespace ZolvaInstaller::InstallClient
