#pragma once

#include <QString>

#include <chrono>
#include <mutex>

namespace ZolvaInstaller::Core::Utils {

// Keeps a second copy of a program from running at the same time, through a
// lock file in a folder: the user's runtime folder, or the folder of the
// state the copies share (the installer's lock lies beside the back end's
// database, so that every session, terminal, service or scheduled run over
// that state meets the same lock whatever its runtime folder).
//
// The lock is the operating system's exclusive lock on that file, held
// through an open descriptor: the system drops it the moment the holder
// ends, however it ends, so a lock left by a process that no longer runs
// never blocks a later one, while a live holder always does. The file
// itself stays; it names the last holder (process id, program, host) for
// the log.
//
// Several threads of one process may ask at once (the product-load task and
// the worker thread both run the installer's check): the object guards
// itself, so one of them takes the lock and the other sees it held.
class SingleInstance {
public:
    // In the user's runtime folder.
    explicit SingleInstance(const QString& lockFileName);
    // In `folder` (made when the lock is first taken); an empty folder
    // leaves the lock without a place, and every attempt is refused until
    // PlaceIn gives it one.
    SingleInstance(const QString& folder, const QString& lockFileName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock (or the lock file cannot be
    // opened at all); false when another process holds it, when the lock has
    // no place, and when the lock path is relative (no runtime folder) or
    // names a link or anything but a regular file of this user, which is
    // never opened for writing.
    bool EnsureSingle();
    // EnsureSingle, asked again until it holds or `timeout` has passed
    // (another process that ends within it lets this one go on).
    bool EnsureSingleWithin(std::chrono::milliseconds timeout);
    // Whether this object holds the lock now; false also when EnsureSingle
    // let the caller go on without a lock file.
    bool IsHeld();
    void Release();
    // Puts the lock file into `folder` from now on. A lock held in another
    // folder is released first (the state it guarded is not this one).
    void PlaceIn(const QString& folder);
    // Removes the lock file while this object holds it (a removal of the
    // state it guards takes the folder too); the lock on the file without a
    // name stays held until Release. A process that opened the file before
    // finds, once it holds the lock, that its file has no name any more and
    // tries again (see EnsureSingle).
    void RemoveLockFile();

    QString GetLockFilePath();

private:
    const QString lockFileName;
    QString path;
    std::mutex mutex;        // guards path and lockDescriptor
    int lockDescriptor = -1; // open and locked while this object holds the lock
};

namespace ApplicationInstance {
// The installer's process-wide lock, named installerLockFileName. It has no
// place until the installer knows the back end's database: it lies in the
// folder of the default instance's database (PlaceInstallerLock).
SingleInstance& InstallerInstance();
void PlaceInstallerLock(const QString& folder);
} // namespace ApplicationInstance

}  // namespace ZolvaInstaller::Core::Utils
