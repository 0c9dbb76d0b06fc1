/*
 * Answers whether a folder is barred as an installation target by comparing it with two lists. The
 * constructor fills one with the root and the homes, which match only themselves, and the other
 * with the application bundle, which also matches everything below it; AddOwnedFolder extends the
 * second. Homes, owned folders and the path asked about go through the same resolving step, so
 * plain string comparison is enough.
 */
#include "installclient/package/reserved_installation_folders.h"

#include "core/platform/user_home.h"
#include "core/utils/user_identity.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

// The clean path with the links of its existing part resolved, so that a
// link to the home folder is the home folder.
QString Resolved(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Walks up to the nearest existing ancestor and collects the missing names: for
    // "/home/al/new/app" with only "/home/al" present, the rest becomes "/new/app". A relative
    // path that runs out of slashes is returned merely cleaned.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) {
            return QDir::cleanPath(path);
        }
        rest = existing.mid(slash) + rest;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // The ancestor "/" joined with "/app" gives "//app", which the second cleaning turns into
    // "/app".
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

bool IsAtOrBelow(const QString& folder, const QString& path)
{
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

} // namespace

ReservedInstallationFolders::ReservedInstallationFolders()
{
    exactFolders << QStringLiteral("/");
    for (const QString& home : {QDir::homePath(), Core::Platform::RealUserHomeFolder()}) {
        if (!home.isEmpty() && QDir::isAbsolutePath(home)) {
            exactFolders << Resolved(home);
        }
    }
    AddOwnedFolder(Core::Utils::ApplicationBundlePath());
}

void ReservedInstallationFolders::AddOwnedFolder(const QString& folder)
{
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) {
        const QString resolved = Resolved(folder);
        // The root belongs to nobody; holding everything below it would
        // refuse every folder.
        if (resolved != QLatin1String("/")) {
            ownedFolders << resolved;
        }
    }
}

bool ReservedInstallationFolders::Contains(const QString& absolutePath) const
{
    const QString path = Resolved(absolutePath);
    if (exactFolders.contains(path)) {
        return true;
    }
    for (const QString& owned : ownedFolders) {
        if (IsAtOrBelow(owned, path)) {
            return true;
        }
    }
    return false;
}

} // namespace ZolvaInstaller::InstallClient
