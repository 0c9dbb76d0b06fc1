#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// Folders of the effective user's own that downloads go into: the update
// checker's channel files, and the files fetched for a package folder that
// others can change. They lie in a base folder that only the effective user
// can write: the main log's folder when it is such a folder, otherwise a
// private folder chosen beside it (Core::Platform::UsablePrivateFolder).
// Folders are made in it by mkdtemp (mode 0700) and kept for reuse by later
// downloads; every kept folder is deleted, links unfollowed, when this
// object goes.
class UpdateFolders {
public:
    UpdateFolders() = default;
    ~UpdateFolders();
    UpdateFolders(const UpdateFolders&) = delete;
    UpdateFolders& operator=(const UpdateFolders&) = delete;

    // Makes the base folder the one for `wanted` (the main log's folder) and
    // returns it; empty when no private folder can be had. The answer for
    // one `wanted` is worked out once.
    QString UseBase(const QString& wanted);
    const QString& Base() const { return base; }
    // A new folder "<base>/channelXXXXXX", not kept yet; empty when there is
    // no base or none can be made.
    QString NewChannelFolder() const { return NewFolder(QStringLiteral("channel")); }
    // A new folder "<base>/<prefix>XXXXXX", not kept yet; empty as above.
    QString NewFolder(const QString& prefix) const;
    // The folder stays until this object goes.
    void Keep(const QString& folder) { kept.append(folder); }
    // Deletes a folder that was not kept.
    static void Remove(const QString& folder);

    const QStringList& Kept() const { return kept; }

private:
    QString wantedBase;
    QString base;
    // Bases made for these downloads alone (not the log folder).
    QStringList madeBases;
    QStringList kept;
};

} // namespace ZolvaInstaller::InstallClient
