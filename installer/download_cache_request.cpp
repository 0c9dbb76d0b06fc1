/*
 * Compares the requested download cache with the facade's current one in a common form, and asks
 * the facade to move only when they differ.
 */
#include "installer/download_cache_request.h"

#include "installclient/facade/i_installer.h"

#include <QDir>

namespace ZolvaInstaller::InstallClient {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

DownloadCacheRequest RequestDownloadCache(IInstaller& installer, const QString& requested, QString& current)
{
    // `current` is left untouched on this path.
    if (requested.isEmpty()) {
        return DownloadCacheRequest::Unchanged;
    }
    current = Native(installer.GetDownloadCacheLocation());
    if (current == Native(requested)) {
        return DownloadCacheRequest::Unchanged;
    }
    // The facade gets the path as requested, not the normalized form used to compare.
    return installer.SetDownloadCacheLocation(requested) ? DownloadCacheRequest::Changed : DownloadCacheRequest::Locked;
}

} // namespace ZolvaInstaller::InstallClient
