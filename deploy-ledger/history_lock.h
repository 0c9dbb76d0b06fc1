#pragma once

#include <string>

namespace ZolvaInstaller::DeployLedger {

// An exclusive lock on the history, held for the life of the object: a lock
// file beside the history (history path + ".lock") locked with flock. Runs
// that start together wait for each other here, so each one reads the
// history the previous one wrote. The lock file stays in place; removing it
// would let a waiting run lock a file that a new run no longer sees.
class HistoryLock {
public:
    explicit HistoryLock(const std::string& historyPath);
    ~HistoryLock();
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

    bool IsHeld() const { return descriptor >= 0; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    int descriptor = -1;
};

}  // namespace ZolvaInstaller::DeployLedger
