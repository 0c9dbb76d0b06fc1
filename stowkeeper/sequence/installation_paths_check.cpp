/*
 * Checks installation locations in two passes: the first resolves each path, tests that it can be
 * written and adds its need to its volume, the second compares the sums with the free space. The
 * first problem found is thrown.
 */
#include "stowkeeper/sequence/installation_paths_check.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/utils/conversion.h"
#include "metavariables/meta_variables_manager.h"

#include <QMap>

namespace ZolvaInstaller::Stowkeeper::Sequence {

QString SystemVolumeTable::RootOf(const QString& folder) const
{
    return Core::IO::GetRootPath(folder);
}

quint64 SystemVolumeTable::FreeBytes(const QString& root) const
{
    const qint64 free = Core::IO::GetFreeDiskSpace(root);
    // A negative result becomes 0, because casting it to unsigned would turn it into a huge amount
    // of free space.
    return free > 0 ? static_cast<quint64>(free) : 0;
}

void VerifyInstallationPaths(const QHash<QString, qint64>& needs, MetaVariables::MetaVariablesManager& variables,
                             const IVolumeTable& volumes)
{
    // Ordered by root so that the same tables always report the same volume.
    QMap<QString, quint64> needPerVolume;
    for (auto need = needs.cbegin(); need != needs.cend(); ++need) {
        bool resolved = false;
        const QString path = variables.ResolveAllNames(need.key(), resolved);
        if (!resolved) {
            throw Core::CoreException(QString("Cannot resolve variables in the string '%1'").arg(need.key()));
        }
        // The target folder may not exist yet, so write access and volume are taken from the
        // existing directory found on its path.
        const QString existing = Core::IO::GetExistingDir(path);
        if (existing.isEmpty()) {
            throw Core::CoreException(QString("Failed to get last existing directory in the path '%1'").arg(path));
        }
        if (Core::IO::CheckPath(existing) & Core::IO::PathNotWritable) {
            throw Core::CoreException(QString("Directory '%1' is not writable").arg(existing));
        }
        // Needs on one volume add up: 300 and 500 bytes under the same root require 800 together.
        // A negative need counts as 0 and cannot lower the sum.
        needPerVolume[volumes.RootOf(existing)] += static_cast<quint64>(qMax<qint64>(need.value(), 0));
    }
    for (auto volume = needPerVolume.cbegin(); volume != needPerVolume.cend(); ++volume) {
        const quint64 free = volumes.FreeBytes(volume.key());
        // Free space exactly equal to the need is enough.
        if (free < volume.value()) {
            throw Core::CoreException(
                QString("There is no space in '%1'. Required: %2 bytes. Available: %3 bytes.")
                    .arg(volume.key(), Core::Utils::Conversion::SizeToString(static_cast<double>(volume.value())),
                         Core::Utils::Conversion::SizeToString(static_cast<double>(free))));
        }
    }
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
