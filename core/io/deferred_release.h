#pragma once

#include <QList>
#include <QString>

#include <functional>

class QProcess;

#include <sys/types.h>

namespace ZolvaInstaller::Core::IO {

// Large files about to be removed, held open while their names go and
// closed on a thread of their own. The file system gives a file's blocks
// back when its last reference closes, not when its name goes: for a large
// file that takes milliseconds per ten megabytes (tmpfs frees each page,
// ext4 each extent and its journal records). With the file held, removing
// its name is as quick as for a small one, and the blocks are given back
// while the caller goes on. The name is gone as soon as the caller removed
// it: a process killed after that leaves nothing behind, the system closes
// what it held.
//
// Only regular files of at least `minimumBytes` are held, through a path
// descriptor (never opened for reading, no link at the end of their path
// followed); anything else is left alone and removed as the caller removes
// it.
//
// At the end of a run the closing thread would free the blocks while the
// run's last removals go on, and on ext4 each of those removals then waits
// for the freeing (10-150 ms each for archives of tens of megabytes). From
// KeepUntilReleased() on, what is handed over is kept open instead, until
// ReleaseKept() hands it to the closing thread, the process ends, or a
// program started with StartTakingKept() or StartDetachedTakingKept() takes
// it along, so that
// its blocks are freed when that program ends, after the run. Keeping never
// delays a name's removal, and what is kept holds no name: a process
// killed while it keeps something leaves nothing behind.
class DeferredRelease {
public:
    static constexpr off_t defaultMinimumBytes = 1024 * 1024;

    explicit DeferredRelease(const QList<QString>& paths, off_t minimumBytes = defaultMinimumBytes);
    // Hands what is held to the closing thread.
    ~DeferredRelease();
    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;

    // How many files are held.
    qsizetype HeldCount() const { return held.size(); }

    // Returns once every file handed to the closing thread so far is closed.
    static void WaitForReleases();

    // What is handed over from now on is kept open, not closed.
    static void KeepUntilReleased();
    // Hands what is kept to the closing thread and stops keeping.
    static void ReleaseKept();
    // How many files are kept.
    static qsizetype KeptCount();
    // Starts `process` detached (as QProcess::startDetached) with what is
    // kept open in it as well, then releases what this process kept: the
    // blocks are freed when the started program ends.
    static bool StartDetachedTakingKept(QProcess& process, qint64* pid = nullptr);
    // Calls `start`, which starts a program and tells whether a child was
    // made, with what is kept made inheritable for that instant, then
    // releases what this process kept, as StartDetachedTakingKept does: for
    // a start that needs a child process modifier (QProcess::start).
    static bool StartTakingKept(const std::function<bool()>& start);

private:
    QList<int> held;
};

} // namespace ZolvaInstaller::Core::IO
