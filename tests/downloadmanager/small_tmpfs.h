#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// A tiny tmpfs mounted on a private folder for the life of the object: a
// real full disk for write tests. Mounting needs root.
class SmallTmpfs {
public:
    explicit SmallTmpfs(int kibibytes)
    {
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
        mounted = geteuid() == 0 &&
                  mount("tmpfs", folder.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0;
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

private:
    QTemporaryDir folder;
    bool mounted = false;
};

} // namespace ZolvaInstaller::Testing
