/*
 * Waits in the constructor for an exclusive flock and gives it up by closing the descriptor in the
 * destructor; when open or flock fails, descriptor stays -1 and IsHeld is false.
 */
#include "deploy-ledger/history_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ZolvaInstaller::DeployLedger {

HistoryLock::HistoryLock(const std::string& historyPath) : path(historyPath + ".lock")
{
    const int opened = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (opened < 0) {
        return;
    }
    int locked;
    // A signal handler that runs during the wait ends flock with EINTR, so the wait starts again.
    do {
        locked = flock(opened, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(opened);
        return;
    }
    descriptor = opened;
}

HistoryLock::~HistoryLock()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
}

}  // namespace ZolvaInstaller::DeployLedger
