#pragma once

#include "core/platform/volumes.h"

#include <QFileInfo>
#include <QMap>

namespace ZolvaInstaller::Testing {

// Volumes with the answers a test gives: each folder prefix is a volume
// (the longest prefix wins); paths outside every prefix, and paths where
// nothing exists (as for the system), are unusable.
class FakeVolumes : public Core::Platform::IVolumes {
public:
    // `device` 0 leaves the device unknown; two roots with one device are
    // one file system mounted twice. `exact`: the free figure is all a file
    // may take there.
    void Add(const QString& root, qint64 bytesAvailable, const QString& type, bool usable = true, quint64 device = 0,
             bool exact = false)
    {
        volumes.insert(root, Core::Platform::VolumeInfo{usable, root, bytesAvailable, type, device, exact});
    }

    Core::Platform::VolumeInfo VolumeOf(const QString& existingPath) const override
    {
        Core::Platform::VolumeInfo found;
        if (!QFileInfo::exists(existingPath)) {
            return found;
        }
        qsizetype longest = -1;
        for (auto volume = volumes.cbegin(); volume != volumes.cend(); ++volume) {
            const QString& root = volume.key();
            const bool inside = existingPath == root || existingPath.startsWith(root.endsWith('/') ? root : root + '/');
            if (inside && root.size() > longest) {
                longest = root.size();
                found = volume.value();
            }
        }
        return found;
    }

private:
    QMap<QString, Core::Platform::VolumeInfo> volumes;
};

} // namespace ZolvaInstaller::Testing
