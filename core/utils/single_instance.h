#pragma once

#include <QString>

#include <chrono>
#include <mutex>

namespace ZolvaInstaller::Core::Utils {

// Keeps a second copy of a program from running for the same user at the
// same time, through a lock file in the user's runtime folder.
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
    explicit SingleInstance(const QString& lockFileName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock (or the lock file cannot be
    // opened at all); false when another process holds it, and when the
    // lock path is relative (no runtime folder) or names a link or anything
    // but a regular file of this user, which is never opened for writing.
    bool EnsureSingle();
    // EnsureSingle, asked again until it holds or `timeout` has passed
    // (another process that ends within it lets this one go on).
    bool EnsureSingleWithin(std::chrono::milliseconds timeout);
    // Whether this object holds the lock now; false also when EnsureSingle
    // let the caller go on without a lock file.
    bool IsHeld();
    void Release();

    QString GetLockFilePath() const { return path; }

private:
    const QString path;
    std::mutex mutex;        // guards lockDescriptor
    int lockDescriptor = -1; // open and locked while this object holds the lock
};

namespace ApplicationInstance {
// The installer's process-wide lock, named installerLockFileName, in the
// runtime folder as it is when first asked for.
SingleInstance& InstallerInstance();
} // namespace ApplicationInstance

}  // namespace ZolvaInstaller::Core::Utils
