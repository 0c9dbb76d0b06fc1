/*
 * Gathers the space the package needs at each installation location and has
 * VerifyInstallationPaths check it against the volumes. A failed check leaves Execute as an
 * exception.
 */
#include "stowkeeper/sequence/install_paths_verification_step.h"

#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/installation_paths_check.h"
#include "stowkeeper/sequence/step_data.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

// In the initializer `volumes` means the parameter, not the member. An empty pointer is replaced
// by a SystemVolumeTable, so Execute can dereference the member without a test.
InstallPathsVerificationStep::InstallPathsVerificationStep(DataManager* dataManager, const QString& name,
                                                           std::shared_ptr<const IVolumeTable> volumes)
    : BaseSequenceStep(dataManager, name),
      volumes(volumes ? std::move(volumes) : std::make_shared<SystemVolumeTable>())
{
}

InstallPathsVerificationStep::~InstallPathsVerificationStep() = default;

void InstallPathsVerificationStep::Execute()
{
    DataManager& data = *GetDataManager();
    QHash<QString, qint64> needs;
    // The keys may still hold variables; the check below resolves them with the package's
    // variables.
    DataModel::GetInstallationPathSpace(LoadedUnifiedPackageManifest(data), needs);
    VerifyInstallationPaths(needs, *data.packageVariables, *volumes);
}

void InstallPathsVerificationStep::Rollback()
{
    Core::Log::LogInfo(QString("Rollback for %1. Nothing to do.").arg(GetName()));
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
