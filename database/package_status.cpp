/*
 * Works out whether a package is installed. The database lookup fills the registrations and gives
 * a first answer, then the detect condition may replace that answer, and the package type has the
 * last word. The steps share one PackageStatus and write to the same flag, so the lookup has to
 * run first; run later, it would overwrite what the condition found.
 */
#include "database/package_status.h"

#include "core/log/log.h"
#include "database/condition_handler.h"
#include "database/db/cache_database.h"
#include "datamodel/package/unified_package_manifest.h"

namespace ZolvaInstaller::StowkeeperCommon {

void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database, const QString& id, const QString& version,
                                              const QString& language, PackageStatus& status)
{
    status.states = database.GetComponentStateByObjectId(id, version, language);
    status.isInstalled = !status.states.isEmpty();
}

void GetPackageInstallStatusFromCacheDatabase(DB::CacheDatabase& database,
                                              const DataModel::UnifiedPackageManifest& manifest, PackageStatus& status)
{
    GetPackageInstallStatusFromCacheDatabase(database, manifest.GetId(), manifest.GetVersion().ToString(),
                                             manifest.GetLanguage(), status);
}

void GetPackageInstallStatusFromDetectCondition(const DataModel::UnifiedPackageManifest& manifest,
                                                MetaVariables::MetaVariablesManager& variables, PackageStatus& status)
{
    const DataModel::DetectionCondition condition = manifest.GetDetectionCondition();
    DetectConditionHandler handler(condition, variables);
    switch (handler.Evaluate()) {
    // With no condition the flag keeps its value, so a package found in the database stays
    // installed.
    case ConditionResult::None:
        Core::Log::LogInfo(
            QString("<GetPackageInstallStatusFromDetectCondition> There is no condition to evaluate for the package %1")
                .arg(manifest.GetId()));
        break;
    case ConditionResult::Failed:
        Core::Log::LogError(
            QString("<GetPackageInstallStatusFromDetectCondition> Evaluation of condition for the package %1 failed")
                .arg(manifest.GetId()));
        break;
    case ConditionResult::True:
        status.isInstalled = true;
        break;
    // A false condition overrules the database: states may hold one registration while isInstalled
    // is false.
    case ConditionResult::False:
        status.isInstalled = false;
        break;
    }
}

void UpdatePackageInstallStatus(const DataModel::UnifiedPackageManifest& manifest,
                                MetaVariables::MetaVariablesManager& variables, PackageStatus& status)
{
    GetPackageInstallStatusFromDetectCondition(manifest, variables, status);
    const DataModel::ManifestType type = manifest.GetType();
    // This comes last because a true condition would otherwise set the flag again: for an msi
    // package with one registration and a true condition, the flag goes from true to true to
    // false.
    if (type == DataModel::ManifestType::msi || type == DataModel::ManifestType::rpm) {
        status.isInstalled = false;
    }
}

} // namespace ZolvaInstaller::StowkeeperCommon
