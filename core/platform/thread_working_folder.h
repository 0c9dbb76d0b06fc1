#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Platform {

// The calling thread works in `folder` while the object lives, and only this
// thread: the other threads keep the process's working folder. Relative paths
// this thread hands to the system then start at the folder, which spares a
// walk from the root (and a look at every folder on the way) in each call.
// Active() is false, and nothing changed, when the thread cannot have a
// working folder of its own, the folder cannot be entered, or the folder
// entered is not known by exactly that path (a link on the way, a path that
// is not canonical). The thread returns to its previous working folder when
// the object goes.
class ThreadWorkingFolder {
public:
    explicit ThreadWorkingFolder(const QString& folder);
    // Not active until MoveTo.
    ThreadWorkingFolder() = default;
    ~ThreadWorkingFolder();
    ThreadWorkingFolder(const ThreadWorkingFolder&) = delete;
    ThreadWorkingFolder& operator=(const ThreadWorkingFolder&) = delete;

    bool Active() const { return previous >= 0; }
    // The calling thread works in the open folder `descriptor` from now on
    // (the folder itself, wherever it was moved or whatever its path leads
    // to now). False, and the thread's working folder as it was, when the
    // thread cannot have one of its own or the folder cannot be entered.
    bool MoveTo(int descriptor);

private:
    int previous = -1;  // the previous working folder, while active
};

} // namespace ZolvaInstaller::Core::Platform
