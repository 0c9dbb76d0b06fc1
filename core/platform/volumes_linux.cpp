#include "core/platform/volumes.h"

#include <QFile>
#include <QList>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

struct MountEntry {
    QString fileSystemType;
    QByteArray options; // the mount's own, then the file system's
};

// The entry of the mount with this id in the process's mount table; empty
// when it is not there. A line reads "36 35 98:0 /mnt1 /mnt2 rw,noatime
// master:1 - ext3 /dev/root rw,errors=continue": id, parent, device, root,
// mount point, mount options, optional fields up to "-", then the type, the
// source and the file system's options.
MountEntry MountWithId(quint64 mountId)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray id = QByteArray::number(mountId);
    const QByteArray content = table.readAll();
    for (const QByteArray& line : content.split('\n')) {
        if (!line.startsWith(id + ' ')) {
            continue;
        }
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"), 6);
        if (fields.size() < 6 || separator < 0 || separator + 3 >= fields.size()) {
            return {};
        }
        return {QString::fromUtf8(fields[separator + 1]), fields[5] + ',' + fields[separator + 3]};
    }
    return {};
}

// Whether the free figures of the volume holding `existingPath` are exact.
bool ExactFreeSpaceAt(const QString& existingPath)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(existingPath).constData(), 0, STATX_MNT_ID, &status) != 0 ||
        (status.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    const MountEntry mount = MountWithId(status.stx_mnt_id);
    return FreeSpaceIsExact(mount.fileSystemType, mount.options);
}

class MountedVolumes final : public IVolumes {
public:
    VolumeInfo VolumeOf(const QString& existingPath) const override
    {
        const QStorageInfo storage(existingPath);
        VolumeInfo volume;
        volume.usable = storage.isValid() && storage.isReady();
        if (volume.usable) {
            volume.rootPath = storage.rootPath();
            volume.bytesAvailable = storage.bytesAvailable();
            volume.fileSystemType = QString::fromUtf8(storage.fileSystemType());
            struct stat status {};
            if (::stat(QFile::encodeName(existingPath).constData(), &status) == 0) {
                volume.device = quint64(status.st_dev);
            }
            volume.freeSpaceIsExact = ExactFreeSpaceAt(existingPath);
        }
        return volume;
    }
};

} // namespace

bool FreeSpaceIsExact(const QString& fileSystemType, const QByteArray& mountOptions)
{
    // A tmpfs counts its pages against its size and nothing else, unless
    // it keeps quotas ("quota", "usrquota", "grpquota" and their limits).
    if (fileSystemType != QLatin1String("tmpfs")) {
        return false;
    }
    for (const QByteArray& option : mountOptions.split(',')) {
        if (option.contains("quota")) {
            return false;
        }
    }
    return true;
}

const IVolumes& SystemVolumes()
{
    static const MountedVolumes volumes;
    return volumes;
}

} // namespace ZolvaInstaller::Core::Platform
