/*
 * Ties a path that is about to be run to the payload entries that list it, checks an opened file
 * against their checksums, and lends a file the execute permission for as long as a grant object
 * lives. ListingsOf collects what MatchesListings takes. The path helpers compare names, while
 * MatchesListings works on the file the caller has already opened.
 */
#include "stowkeeper/installunits/payload_program.h"

#include "core/log/log.h"
#include "stowkeeper/installunits/unit_paths_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallUnits {

const DataModel::Payload* FindListedPayload(const QString& payloadFolder, const QList<DataModel::Payload>& payloads,
                                            const QString& path)
{
    const QString clean = CleanAbsolutePath(path);
    for (const DataModel::Payload& payload : payloads) {
        if (CleanAbsolutePath(QDir(payloadFolder).filePath(payload.GetFileName())) == clean) {
            // The pointer leads into the caller's list, so it is good only while that list lives
            // unchanged.
            return &payload;
        }
    }
    return nullptr;
}

QList<DataModel::Payload> ListingsOf(const QString& payloadFolder, const QList<DataModel::Payload>& payloads,
                                     const QString& path)
{
    QList<DataModel::Payload> listings;
    for (const DataModel::Payload& payload : payloads) {
        // The one-element list dies with this statement, so the pointer is only compared with null
        // and the entry itself is copied.
        if (FindListedPayload(payloadFolder, {payload}, path) != nullptr) {
            listings.append(payload);
        }
    }
    return listings;
}

bool MatchesListings(Core::Utils::OpenedFile& file, const QList<DataModel::Payload>& listings)
{
    for (const DataModel::Payload& listing : listings) {
        if (!file.Verify(listing.GetCheckSums())) {
            return false;
        }
    }
    return true;
}

bool IsInPayloadFolder(const QString& payloadFolder, const QString& path)
{
    if (IsBelow(CleanAbsolutePath(payloadFolder), CleanAbsolutePath(path))) {
        return true;
    }
    const QString resolvedFolder = QFileInfo(payloadFolder).canonicalFilePath();
    const QString resolvedPath = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for something that does not exist, so a missing file can pass
    // only by the name test above.
    return !resolvedFolder.isEmpty() && !resolvedPath.isEmpty() && IsBelow(resolvedFolder, resolvedPath);
}

ExecutePermissionGrant::ExecutePermissionGrant(const Core::Utils::OpenedFile& opened, bool runsFromOpened)
    : path(opened.Path()), original(QFile::permissions(path)),
      needed(!(runsFromOpened && opened.IsCopy()) && !QFileInfo(path).isExecutable())
{
}

ExecutePermissionGrant::~ExecutePermissionGrant()
{
    if (changed && !QFile::setPermissions(path, original)) {
        Core::Log::LogWarning(QString("Cannot restore the permissions of '%1'.").arg(path));
    }
}

bool ExecutePermissionGrant::Grant()
{
    if (!needed || changed) {
        return true;
    }
    // Mode 0644 becomes 0744 here. After a failure changed stays false, so the destructor restores
    // nothing and a further call tries again.
    changed = QFile::setPermissions(path, original | QFileDevice::ExeOwner);
    return changed;
}

} // namespace ZolvaInstaller::InstallUnits
