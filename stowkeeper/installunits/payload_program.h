#pragma once

#include "core/utils/opened_file.h"
#include "datamodel/payload/payload.h"

#include <QFileDevice>
#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallUnits {

// What the back end checks before it runs a program or library a package
// brought, shared by the executable unit and the custom actions.

// The payload whose file (inside the payload folder) is `path`, compared as
// clean absolute paths; null when the path names none of them.
const DataModel::Payload* FindListedPayload(const QString& payloadFolder, const QList<DataModel::Payload>& payloads,
                                            const QString& path);

// The payload entries of the package that list the file at `path`.
QList<DataModel::Payload> ListingsOf(const QString& payloadFolder, const QList<DataModel::Payload>& payloads,
                                     const QString& path);

// Whether the open file passes the checksums of every entry in `listings`
// (true for none): what is checked is the file that is then started.
bool MatchesListings(Core::Utils::OpenedFile& file, const QList<DataModel::Payload>& listings);

// Whether the path lies below the payload folder, by name or once links are
// resolved.
bool IsInPayloadFolder(const QString& payloadFolder, const QString& path);

// Gives a file that this process cannot execute the execute permission for
// its owner, and puts the permissions it had back when the object goes out of
// scope, on every path. A file that is executable already is left alone, and
// so is one whose private copy is what runs (another user's file: the copy
// has the permission, and the user's file is never changed);
// `runsFromOpened` false: the program is started by its path.
class ExecutePermissionGrant {
public:
    explicit ExecutePermissionGrant(const Core::Utils::OpenedFile& opened, bool runsFromOpened = true);
    ~ExecutePermissionGrant();
    ExecutePermissionGrant(const ExecutePermissionGrant&) = delete;
    ExecutePermissionGrant& operator=(const ExecutePermissionGrant&) = delete;

    // Whether the file lacked the permission when the object was made.
    bool IsNeeded() const { return needed; }
    // Adds the permission when it is needed; false when that failed.
    bool Grant();

private:
    QString path;
    QFileDevice::Permissions original;
    bool needed = false;
    bool changed = false;
};

} // namespace ZolvaInstaller::InstallUnits
