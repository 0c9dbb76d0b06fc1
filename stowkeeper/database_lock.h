#pragma once

#include <QString>

namespace ZolvaInstaller::Stowkeeper {

// The lock of one cache database: an exclusive lock on a file beside the
// database (Core::stowkeeperLockFileName), held by every run that opens the
// database to write, whichever user runs it and whatever its runtime folder.
// It is the only lock that keeps back-end runs apart. The operating system drops
// the lock when the holder ends, however it ends.
//
// The lock fails closed: a run that cannot take it does not touch the
// database.
class DatabaseLock {
public:
    static constexpr const char* heldText = "Another instance of stowkeeper is running. Exiting.";

    DatabaseLock() = default;
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock for the database file `databaseFile` (its folder is
    // made when missing), without waiting; keeps a lock this object already
    // holds for it, releases one it held for another database first. Throws Core::InvalidOperationException
    // with heldText when another process holds it, and with the lock file
    // and the reason when the lock file cannot be made or locked.
    void Take(const QString& databaseFile);
    void Release();

    // Empty until Take succeeded.
    QString GetPath() const { return path; }

private:
    QString path;
    int descriptor = -1;
};

} // namespace ZolvaInstaller::Stowkeeper
