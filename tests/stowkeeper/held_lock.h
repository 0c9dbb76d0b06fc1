#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// An exclusive lock on a file (the one beside a database), held as another
// run holds it, until the object is gone.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
        : descriptor(open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool Take() const { return descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0; }
    void Release()
    {
        if (descriptor >= 0) {
            close(descriptor);
            descriptor = -1;
        }
    }

private:
    int descriptor;
};

} // namespace ZolvaInstaller::Testing
