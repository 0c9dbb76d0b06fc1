/*
 * Copies the package manifest, its signature file and the payloads marked for caching into the
 * package's cache folder, and takes the copies back on rollback. Execute and Rollback share the
 * copy member, so both must run on the same step object.
 */
#include "stowkeeper/sequence/create_package_cache_step.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/utils/signature_check.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/step_data.h"

#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

void CreatePackageCacheStep::Execute()
{
    Log::LogInfo(QString("Starting step '%1'.").arg(GetName()));
    const DataManager& data = *GetDataManager();
    // The folder of the manifest is the source for every name, payloads included.
    const QString source = QFileInfo(data.unifiedPackageManifestPath).absolutePath();
    const QString target = PackageCacheFolder(data);
    Log::LogInfo(QString("<CreatePackageCacheStep>: Unified package cache location is '%1'.").arg(target));

    QList<QString> names{Core::manifestFileName, Core::Utils::Signature::GetFileName(Core::manifestFileName)};
    for (const DataModel::Payload& payload : LoadedUnifiedPackageManifest(data).GetPayloads()) {
        // If a.msi is marked for caching and b.msi is not, the list holds the manifest, its
        // signature and a.msi.
        if (payload.GetCache()) {
            names.append(payload.GetFileName());
        }
    }
    copy.Copy(source, target, names);
    Log::LogInfo(QString("Step '%1' completed.").arg(GetName()));
}

void CreatePackageCacheStep::Rollback()
{
    Log::LogInfo(QString("Starting step '%1' rollback.").arg(GetName()));
    const QString target = PackageCacheFolder(*GetDataManager());
    Log::LogInfo(QString("<CreatePackageCacheStep>: unified package cache location is '%1'.").arg(target));
    // A missing folder means there is nothing to undo, so it is not reported as an error.
    if (!QFileInfo::exists(target)) {
        Log::LogInfo(QString("<CreatePackageCacheStep>: '%1' does not exist.").arg(target));
    } else if (!copy.Undo()) {
        // A failed undo is logged and not thrown, so this step's rollback still finishes.
        Log::LogError(QString("<CreatePackageCacheStep>: failed to remove '%1' ").arg(target));
    } else {
        Log::LogInfo(QString("<CreatePackageCacheStep>: what was copied to '%1' is removed.").arg(target));
    }
    Log::LogInfo(QString("Step '%1' rollback completed.").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
