// A folder mounted over itself with "noexec" while the object lives, so that
// no program in it may run (needs root).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

namespace ZolvaInstaller::Testing {

class NoProgramsIn {
public:
    explicit NoProgramsIn(const QString& folder) : path(QFile::encodeName(folder))
    {
        mounted = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_NOEXEC, nullptr) != 0) {
            ::umount2(path.constData(), MNT_DETACH);
            mounted = false;
        }
    }
    ~NoProgramsIn()
    {
        if (mounted) {
            ::umount2(path.constData(), MNT_DETACH);
        }
    }
    NoProgramsIn(const NoProgramsIn&) = delete;
    NoProgramsIn& operator=(const NoProgramsIn&) = delete;

    bool IsMounted() const { return mounted; }

private:
    QByteArray path;
    bool mounted = false;
};

} // namespace ZolvaInstaller::Testing
