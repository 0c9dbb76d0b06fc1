#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// A tiny tmpfs mounted on a private folder for the life of the object: a
// real full disk for write tests. Mounting needs root and a system that lets
// this process mount; where it cannot, FullFile() names /dev/full instead,
// which refuses every write with the same "no space" error.
class SmallTmpfs {
public:
    // `flags`: mount flags such as MS_NOEXEC.
    explicit SmallTmpfs(int kibibytes, unsigned long flags = 0)
    {
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
        mounted = geteuid() == 0 &&
                  mount("tmpfs", folder.path().toLocal8Bit().constData(), "tmpfs", flags, options.constData()) == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted) {
            umount2(folder.path().toLocal8Bit().constData(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool IsMounted() const { return mounted; }
    QString Path() const { return folder.path(); }
    // A file name whose writes run out of space.
    QString FullFile(const QString& name) const { return mounted ? folder.path() + "/" + name : "/dev/full"; }

private:
    QTemporaryDir folder;
    bool mounted = false;
};

} // namespace ZolvaInstaller::Testing
