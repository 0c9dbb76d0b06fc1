#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// Folders of the effective user's own that downloads go into: the update
// checker's channel files, the product update's unpacked bootstrapper, and
// the files fetched for a package folder that others can change. They lie in a base folder that only the effective user
// can write: the main log's folder when it is such a folder, otherwise a
// private folder chosen beside it (Core::Platform::UsablePrivateFolder).
// Folders are made in it by mkdtemp (mode 0700) and kept for reuse by later
// downloads; every kept folder is deleted, links unfollowed, when this
// object goes.
//
// A run that is killed cannot delete its folders, so each folder is held
// locked (flock) from the moment it is made until it is deleted: the lock
// goes with the process however it ends. When a base is chosen, the folders
// of these names that an ended run left there go: real folders of the
// effective user's, mode 0700, that no process holds. The base's own lock
// (shared while a folder is made and locked, exclusive while the leftovers
// are looked for) keeps a folder from being taken for a leftover in the
// instant between its mkdtemp and its lock.
class UpdateFolders {
public:
    UpdateFolders() = default;
    ~UpdateFolders();
    UpdateFolders(const UpdateFolders&) = delete;
    UpdateFolders& operator=(const UpdateFolders&) = delete;

    // Makes the base folder the one for `wanted` (the main log's folder) and
    // returns it; empty when no private folder can be had. The answer for
    // one `wanted` is worked out once, and then the folders ended runs left
    // in that base go (RemoveLeftovers).
    QString UseBase(const QString& wanted);
    const QString& Base() const { return base; }
    // A new folder "<base>/channelXXXXXX", not kept yet; empty when there is
    // no base or none can be made.
    QString NewChannelFolder() { return NewFolder(QStringLiteral("channel")); }
    // A new folder "<base>/<prefix>XXXXXX" (the prefix one of
    // FolderPrefixes()), held locked, not kept yet; empty as above.
    QString NewFolder(const QString& prefix);
    // The prefix of the folder a product update is unpacked into.
    static constexpr const char* updatePrefix = "update";
    // The names the folders begin with: the update check's channel folders,
    // the folders updates are unpacked into and the file receiver's fetch
    // folders.
    static const QStringList& FolderPrefixes();
    // Deletes from `base` the folders that runs which ended left there (see
    // above) and returns them; nothing when another process is making a
    // folder there at that moment.
    static QStringList RemoveLeftovers(const QString& base);
    // With a log-folder prefix each run logs into a folder of its own named
    // by its start: when `base` is such a folder in a private folder of this
    // user, the leftovers of the runs beside it (private folders of that
    // kind) go too, as RemoveLeftovers takes them. Their logs stay.
    static QStringList RemoveLeftoversOfEarlierRunFolders(const QString& base);
    // The folder stays until this object goes.
    void Keep(const QString& folder) { kept.append(folder); }
    // Deletes a folder made here, links unfollowed, and lets its lock go.
    void Remove(const QString& folder);

    const QStringList& Kept() const { return kept; }

private:
    QString wantedBase;
    QString base;
    // Bases made for these downloads alone (not the log folder).
    QStringList madeBases;
    QStringList kept;
    // The open descriptor that holds each folder made here locked.
    QHash<QString, int> leases;
};

} // namespace ZolvaInstaller::InstallClient
