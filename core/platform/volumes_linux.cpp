#include "core/platform/volumes.h"

#include <QFile>
#include <QStorageInfo>

#include <sys/stat.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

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
        }
        return volume;
    }
};

} // namespace

const IVolumes& SystemVolumes()
{
    static const MountedVolumes volumes;
    return volumes;
}

} // namespace ZolvaInstaller::Core::Platform
