#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// Makes an existing folder read-only for the life of the object, for the
// superuser too: under root a read-only bind mount of the folder over
// itself, otherwise mode 0555. What the folder holds stays readable.
// IsReadOnly() tells whether a write really fails (a system that lets this
// process mount nothing leaves the folder as it was).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path(QFile::encodeName(path))
    {
        if (geteuid() != 0) {
            changedMode = ::chmod(this->path.constData(), 0555) == 0;
            return;
        }
        if (::mount(this->path.constData(), this->path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            return;
        }
        mounted = true;
        ::mount(nullptr, this->path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    ~ReadOnlyFolder()
    {
        if (mounted) {
            ::umount2(path.constData(), MNT_DETACH);
        }
        if (changedMode) {
            ::chmod(path.constData(), 0755);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool IsReadOnly() const
    {
        QFile probe(QDir(QFile::decodeName(path)).filePath(".write-probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }

private:
    QByteArray path;
    bool mounted = false;
    bool changedMode = false;
};

} // namespace ZolvaInstaller::Testing
