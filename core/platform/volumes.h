#pragma once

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
};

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
