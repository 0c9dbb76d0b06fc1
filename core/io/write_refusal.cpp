/*
 * Sorts out the errno values that come from a volume or its limits and words them for a message.
 * WriteRefusal gets the mount point from VolumeOf, which starts at the nearest existing folder,
 * since the file to be written may not exist yet.
 */
#include "core/io/write_refusal.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace ZolvaInstaller::Core::IO {

namespace {

// The mount point of the volume that holds the path, or the path itself
// when nothing of it exists.
QString VolumeOf(const QString& path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent; without this the climb would never end.
        if (parent == existing) {
            break;
        }
        existing = parent;
    }
    const QStorageInfo volume(existing);
    return volume.isValid() ? volume.rootPath() : path;
}

} // namespace

bool IsVolumeRefusal(int error)
{
    // These four codes each have a case in WriteRefusal; keep the two in step.
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

QString WriteRefusal(int error, const QString& path)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOSPC:
        return QString("%1: the volume mounted at '%2' is full").arg(system, VolumeOf(path));
    case EDQUOT:
        return QString("%1: a disk quota applies on the volume mounted at '%2'").arg(system, VolumeOf(path));
    // Names the path itself, as the limit concerns the file's size and not the room on the volume.
    case EFBIG:
        return QString("%1: a file size limit applies to '%2'").arg(system, path);
    case EROFS:
        return QString("%1: the volume mounted at '%2' is read-only").arg(system, VolumeOf(path));
    default:
        return system;
    }
}

} // namespace ZolvaInstaller::Core::IO
