/*
 * Gives one thread a working folder of its own and later puts the earlier one back. Both ways in
 * detach the thread from the folder shared by the process, open the current folder as a descriptor
 * and only then change folder. The descriptor is kept only if the change holds, and the destructor
 * returns through it.
 */
#include "core/platform/thread_working_folder.h"

#include <QByteArray>
#include <QFile>

#include <climits>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

// Whether the calling thread has its own working folder (and file creation
// mask), no longer shared with the other threads of the process.
bool ThreadHasOwnFolder()
{
    // Asked once per thread, and a refusal is remembered as well: later calls on that thread then
    // give up without trying again.
    thread_local const bool own = ::unshare(CLONE_FS) == 0;
    return own;
}

} // namespace

ThreadWorkingFolder::ThreadWorkingFolder(const QString& folder)
{
    if (folder.isEmpty() || !ThreadHasOwnFolder()) {
        return;
    }
    const int saved = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (saved < 0) {
        return;
    }
    const QByteArray native = QFile::encodeName(folder);
    if (::chdir(native.constData()) != 0) {
        ::close(saved);
        return;
    }
    char entered[PATH_MAX];
    // The system reports the folder with links resolved and no trailing slash, so "/data/link" or
    // "/data/real/" does not match "/data/real" and the move is undone.
    if (::getcwd(entered, sizeof entered) == nullptr || native != entered) {
        [[maybe_unused]] const int back = ::fchdir(saved);
        ::close(saved);
        return;
    }
    previous = saved;
}

bool ThreadWorkingFolder::MoveTo(int descriptor)
{
    // A second move keeps the folder saved by the first, so the destructor still returns to where
    // the thread began.
    if (previous >= 0) {
        return ::fchdir(descriptor) == 0;
    }
    if (!ThreadHasOwnFolder()) {
        return false;
    }
    const int saved = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (saved < 0) {
        return false;
    }
    if (::fchdir(descriptor) != 0) {
        ::close(saved);
        return false;
    }
    previous = saved;
    return true;
}

ThreadWorkingFolder::~ThreadWorkingFolder()
{
    if (previous >= 0) {
        [[maybe_unused]] const int back = ::fchdir(previous);
        ::close(previous);
    }
}

} // namespace ZolvaInstaller::Core::Platform
