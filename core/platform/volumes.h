#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ZolvaInstaller::Core::Platform {

// One mounted volume as the checks see it.
struct VolumeInfo {
    // False when the volume cannot be determined or is not ready; the other
    // fields are then not meaningful.
    bool usable = false;
    QString rootPath;
    qint64 bytesAvailable = 0;
    // The system's name of the file-system type ("ext4", "tmpfs", ...).
    QString fileSystemType;
    // The file system's device number; 0 when unknown. A file system
    // mounted at several places (bind mounts) has one device number, so its
    // free space is counted once.
    quint64 device = 0;
    // True when the free bytes are exactly what a file may still take
    // there: a file system that holds its files in memory within a set size
    // and enforces no quota (tmpfs without quota options). Elsewhere a
    // quota, reserved blocks or the disk's own accounting can refuse space
    // that the free figure shows, and only taking it proves it is there.
    bool freeSpaceIsExact = false;
};

// Whether a file system of this type mounted with these options (the
// mount's and the file system's, comma-separated) keeps exact free figures
// as VolumeInfo::freeSpaceIsExact describes.
bool FreeSpaceIsExact(const QString& fileSystemType, const QByteArray& mountOptions);

// The volumes of the machine. The checks take one as a parameter, so tests
// can give them volumes of any type and size.
class IVolumes {
public:
    virtual ~IVolumes() = default;
    // The volume that holds `existingPath` (an existing file or folder).
    virtual VolumeInfo VolumeOf(const QString& existingPath) const = 0;
};

// The real volumes, from the system's mount table.
const IVolumes& SystemVolumes();

} // namespace ZolvaInstaller::Core::Platform
